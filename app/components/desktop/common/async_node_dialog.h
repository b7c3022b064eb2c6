#pragma once

#include "model/basic/node_change_notify_vo.h"
#include "model/sys/common_message.h"

#include <QCoroTask>
#include <QFrame>
#include <functional>
#include <optional>

class CommonDialogButton;
class QPushButton;
class QVBoxLayout;

// What the node sync dialog reaches outside itself.
struct AsyncNodeDialogServices {
    // "basic/item_node/r/change_notify_list.ajax"; none when the read failed.
    std::function<QCoro::Task<std::optional<QList<NodeChangeNotifyVo>>>()> loadList;
    // Asks for confirmation, then posts the sync of one product (an item id) or of all (none);
    // none when the user cancelled.
    std::function<QCoro::Task<std::optional<CommonMessage>>(std::optional<QString> itemId)> confirmAndSync;
    // The app-wide count of pending product-node changes.
    std::function<void(qint64)> setPendingCount;
    // The product's name for a row ("" while unknown).
    std::function<QString(const QString& itemId)> itemName;
    // Pushing node configuration to products writes it: only with the node write right.
    bool canSync = false;
};

// The products with pending node changes, synchronised one by one or all at once. Loads run
// one at a time; changes announced during a load cause one more load after it.
class AsyncNodeDialog : public QFrame {
    Q_OBJECT
public:
    explicit AsyncNodeDialog(AsyncNodeDialogServices services, QWidget* parent = nullptr);

    // The list (called on open and for each "pending.changed" event of "node-change").
    QCoro::Task<> selectList();
    bool loading() const { return _loading; }
    const QList<NodeChangeNotifyVo>& rows() const { return _rows; }
    QList<QPushButton*> rowSyncButtons() const { return _rowButtons; }
    QPushButton* syncAllButton() const;
    QCoro::Task<> sync(std::optional<QString> itemId);

private:
    void rebuild();

    AsyncNodeDialogServices _services;
    bool _loading = false;
    bool _reloadPending = false;
    QList<NodeChangeNotifyVo> _rows;
    QVBoxLayout* _list;
    QList<QPushButton*> _rowButtons;
    CommonDialogButton* _footer;
};
