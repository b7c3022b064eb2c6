#pragma once

#include "model/biz/stock_allocation_vo.h"

#include <QCoroTask>
#include <QFrame>
#include <optional>

class QGridLayout;
class QLabel;
class QPushButton;
class QWidget;

namespace update_allocation {
// The read-only type text: the type's dictionary name, else the raw code, else "未知".
QString typeText(const std::optional<QString>& allocType, const QString& dictionaryText);
// The path that reloads one movement, its id encoded.
QString loadPath(const QString& id);
}  // namespace update_allocation

// The strict correction of a movement in force: report date, shelf, secondary quantity,
// memo and, by type and right, the customer item code, the unit price and the process note.
// It edits a copy and sends the whole record. The record is read again first; until that
// read succeeds "保存" stays disabled (a failed read offers "重试"), so that an older copy
// never overwrites newer fields.
class UpdateAllocationDialog : public QFrame {
    Q_OBJECT
public:
    UpdateAllocationDialog(const StockAllocationVo& allocation, std::optional<QString> fallbackUnitId,
                           QWidget* parent = nullptr);

    const StockAllocationVo& allocationVo() const { return _vo; }
    bool canEditPrice() const { return _canEditPrice; }
    bool loadFailed() const { return _loadFailed; }
    QPushButton* saveButton() const { return _save; }
    QPushButton* retryButton() const { return _retry; }
    // The captions of the fields shown, in order.
    QStringList fieldLabels() const;

    QCoro::Task<> reload();
    QCoro::Task<bool> save();
    // What the price input hands back.
    void onPriceChanged(const std::optional<Decimal>& price, const std::optional<QString>& unitId,
                        const std::optional<QString>& traderId, const std::optional<QString>& customerItemCode);

private:
    void initPermissions();
    void rebuildForm();
    void refreshButtons();

    StockAllocationVo _vo;
    std::optional<QString> _fallbackUnitId;
    bool _rightsDone = false;
    bool _canEditPrice = false;
    std::optional<QString> _traderId;
    QString _traderKind = QStringLiteral("partner");
    bool _loading = false;
    bool _loadFailed = false;
    bool _saving = false;
    QWidget* _form = nullptr;
    QGridLayout* _grid = nullptr;
    QLabel* _message = nullptr;
    QPushButton* _retry = nullptr;
    QPushButton* _save = nullptr;
    QStringList _labels;
};
