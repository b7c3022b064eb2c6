#pragma once

#include "components/common/tag/biz_tag_stock_bind_controller.h"
#include "components/desktop/product/tag/biz_tag_binder.h"

#include <QCoroTask>
#include <QFrame>
#include <QPointer>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <optional>

class BizTagCardScanBLoC;
class BizTagCardScanRegistration;
class QLabel;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;
class WorkspaceControlState;
struct BizTagCardScanEvent;

// "标签发卡": binds NFC cards to the stock batches of a node, one tag binder per batch;
// cards read while it is interactive go to the selected batch, "保存绑定" writes them all.
class BizTagStockBindDialog : public QFrame {
    Q_OBJECT
public:
    static constexpr qint64 scanPriority = 100;

    struct Services {
        BizTagStockBindController::Operations operations;
        BizTagBinderServices binder;
        // None: no card reading.
        BizTagCardScanBLoC* scanHub = nullptr;
        // The unit's name and an amount shown in a unit (base amount, unit id).
        std::function<QString(const std::optional<QString>& unitId)> unitName;
        std::function<QString(const Decimal& baseAmount, const std::optional<QString>& unitId)> amountText;
        // Completes the dialog with the result (true after a save, false on "取消").
        std::function<void(QWidget* dialog, bool saved)> close;

        static Services fromApp(const QObject* context);
    };

    BizTagStockBindDialog(std::shared_ptr<StockVo> stock, QString itemId, std::optional<QString> batchId,
                          bool defaultBatch, Services services, QWidget* parent = nullptr);
    ~BizTagStockBindDialog() override;

    BizTagStockBindController& controller() const { return *_controller; }
    QCoro::Task<bool> handleGlobalCardScan(BizTagCardScanEvent event);
    QCoro::Task<> save();
    bool scanRegistered() const { return _registration != nullptr; }

    QPushButton* saveButton() const { return _save; }
    QPushButton* cancelButton() const { return _cancel; }
    QLabel* emptyText() const { return _empty; }
    // The batch card of a key, and its binder.
    QWidget* batchCard(const QString& key) const;
    BizTagBinder* binder(const QString& key) const;
    QLabel* batchState(const QString& key) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct BatchView {
        QFrame* card = nullptr;
        QLabel* mark = nullptr;
        QLabel* title = nullptr;
        QLabel* state = nullptr;
        BizTagBinder* binder = nullptr;
    };

    void buildBatches();
    void refresh();
    BizTagBinderOptions binderOptions(const StockBatchVo& batch) const;
    bool mounted() const;

    Services _services;
    std::unique_ptr<BizTagStockBindController> _controller;
    WorkspaceControlState* _state = nullptr;
    std::unique_ptr<BizTagCardScanRegistration> _registration;
    QStackedWidget* _pages = nullptr;
    QWidget* _loadingView = nullptr;
    QWidget* _listView = nullptr;
    QVBoxLayout* _list = nullptr;
    QLabel* _empty = nullptr;
    QPushButton* _cancel = nullptr;
    QPushButton* _save = nullptr;
    std::map<QString, BatchView> _views;
    bool _built = false;
};

// Opens the dialog over `context` and answers true when the cards were saved.
QCoro::Task<bool> showBizTagStockBindDialog(QWidget* context, std::shared_ptr<StockVo> stock, QString itemId,
                                            std::optional<QString> batchId = std::nullopt,
                                            bool defaultBatch = false);
