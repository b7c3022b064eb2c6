#pragma once

#include "components/common/tag/biz_tag_stock_bind_controller.h"
#include "components/mobile/common/form/mobile_sheet_overlay.h"
#include "components/mobile/product/tag/biz_tag_binder_mobile.h"

#include <QCoroTask>
#include <QString>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <optional>

class BizTagCardScanBLoC;
class BizTagCardScanRegistration;
class QFrame;
class QLabel;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;
struct BizTagCardScanEvent;

// "标签发卡" as a full mobile page: the batches of the node with a mobile tag binder each,
// the first batch preselected, and "保存绑定" at the end of the list. It answers true
// through `closed` after a save, false when the user goes back.
class BizTagStockBindPageMobile : public QWidget {
    Q_OBJECT
public:
    static constexpr qint64 scanPriority = 100;

    struct Services {
        BizTagStockBindController::Operations operations;
        BizTagBinderMobileServices binder;
        BizTagCardScanBLoC* scanHub = nullptr;
        std::function<QString(const std::optional<QString>& unitId)> unitName;
        std::function<QString(const Decimal& baseAmount, const std::optional<QString>& unitId)> amountText;

        static Services fromApp(const QObject* context);
    };

    BizTagStockBindPageMobile(std::shared_ptr<StockVo> stock, QString itemId, Services services,
                              QWidget* parent = nullptr);
    ~BizTagStockBindPageMobile() override;

    BizTagStockBindController& controller() const { return *_controller; }
    QCoro::Task<bool> handleGlobalCardScan(BizTagCardScanEvent event);
    QCoro::Task<> save();

    QPushButton* saveButton() const { return _save; }
    QPushButton* backButton() const { return _back; }
    QLabel* emptyText() const { return _empty; }
    BizTagBinderMobile* binder(const QString& key) const;
    QWidget* batchCard(const QString& key) const;

    // Shows the page over the context's window; answers true after a save.
    static QCoro::Task<bool> open(QWidget* context, std::shared_ptr<StockVo> stock, QString itemId);

Q_SIGNALS:
    void closed(bool saved);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct BatchView {
        QFrame* card = nullptr;
        QLabel* mark = nullptr;
        QLabel* state = nullptr;
        BizTagBinderMobile* binder = nullptr;
    };

    void buildBatches();
    void refresh();
    BizTagBinderOptions binderOptions(const StockBatchVo& batch) const;

    Services _services;
    std::unique_ptr<BizTagStockBindController> _controller;
    std::unique_ptr<BizTagCardScanRegistration> _registration;
    QPushButton* _back = nullptr;
    QStackedWidget* _pages = nullptr;
    QWidget* _listView = nullptr;
    QVBoxLayout* _list = nullptr;
    QLabel* _empty = nullptr;
    QPushButton* _save = nullptr;
    std::map<QString, BatchView> _views;
    bool _built = false;
};
