#pragma once

#include "model/biz/stock_allocation_vo.h"

#include <QCoroTask>
#include <QFrame>
#include <QFuture>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <optional>
#include <utility>

class MobileCardActionBar;
class QLabel;
class QVBoxLayout;

namespace allocation_mobile {

// The two texts of a price display: "12.5 元/个" and "(62.5 元)"; "无权限" alone without the
// right; nothing without a price. The amount is shown without its sign.
std::pair<QString, QString> priceTexts(const std::optional<Decimal>& price, const QString& unitName,
                                       const std::optional<Decimal>& total, bool permitted,
                                       const QString& currency = QStringLiteral("元"),
                                       const QString& noRightText = QStringLiteral("无权限"));

// Processing-record editing on the lists of every family ("all") and of one production
// family (types RS, CST, RX in force, whatever the node).
bool feedbackEditableAll(const StockAllocationVo& record);
bool feedbackEditableProduct(const StockAllocationVo& record);

}  // namespace allocation_mobile

// Unit price and amount under the price right of the list.
class ShowPriceInfoMobile : public QWidget {
    Q_OBJECT
public:
    ShowPriceInfoMobile(const std::optional<Decimal>& price, const std::optional<QString>& pricingUnitId,
                        const std::optional<Decimal>& totalPrice, bool permitted, bool struck,
                        QWidget* parent = nullptr);
    QString shownText() const;

private:
    QLabel* _first = nullptr;
    QLabel* _second = nullptr;
};

// "已关联" with its action for a present task reference, else a grey "-".
class AllocationTaskStatusChipMobile : public QWidget {
    Q_OBJECT
public:
    AllocationTaskStatusChipMobile(const std::optional<QString>& taskId, std::function<void()> onTap,
                                   QWidget* parent = nullptr);
    QString shownText() const { return _text; }
    void tap();

protected:
    void mouseReleaseEvent(class QMouseEvent* event) override;

private:
    QString _text;
    std::function<void()> _onTap;
};

// The node lines of a movement with the managed areas in a right-hand column.
class NodetargetCard : public QWidget {
    Q_OBJECT
public:
    explicit NodetargetCard(const StockAllocationVo& allocation, QWidget* parent = nullptr);
    QStringList lineTexts() const { return _lines; }

private:
    QStringList _lines;
};

// The sheet of a movement's tasks ("派工单"): one task card per loaded task. The task cards
// are screens of the task pages ("TaskCard"), built by name.
class AllocationTaskSheet : public QFrame {
    Q_OBJECT
public:
    explicit AllocationTaskSheet(QStringList taskIds, QWidget* parent = nullptr);
    QCoro::Task<> refreshTasks();
    QString stateText() const;
    int cardCount() const { return _cards; }

private Q_SLOTS:
    void onCardRefresh();

private:
    void showMessage(const QString& text);

    QStringList _taskIds;
    QVBoxLayout* _body = nullptr;
    QPointer<QWidget> _content;
    QLabel* _message = nullptr;
    int _cards = 0;
    quint64 _serial = 0;
};

// Opens the task sheet for the trimmed, distinct, non-blank ids; nothing for none.
QCoro::Task<> showAllocationTaskSheetMobile(QWidget* context, QStringList taskIds);

// Pushes the strict edit of a movement as a full page; true after a save.
QFuture<QVariant> pushUpdateAllocationPageMobile(QWidget* context, const StockAllocationVo& allocation,
                                                 std::optional<QString> fallbackUnitId);

// One stock movement as a card of the mobile movement lists.
class AllocationMobileCard : public QFrame {
    Q_OBJECT
public:
    AllocationMobileCard(StockAllocationVo allocationVo, bool feedbackEditable, QString listType,
                         std::function<QCoro::Task<>()> onRefresh, QWidget* parent = nullptr);

    const StockAllocationVo& allocationVo() const { return _vo; }
    MobileCardActionBar* actionBar() const { return _actions; }
    // The captions of the two-column rows, in order.
    QStringList rowLabels() const { return _labels; }

    QCoro::Task<> cancelAllocation();
    QCoro::Task<> editAllocation();

private:
    void addRow(QVBoxLayout* box, const QString& leftLabel, QWidget* left, const QString& rightLabel, QWidget* right);
    QWidget* transferObject(bool withResponsibility);
    QWidget* feedbackCell();

    StockAllocationVo _vo;
    bool _feedbackEditable;
    QString _listType;
    std::function<QCoro::Task<>()> _onRefresh;
    MobileCardActionBar* _actions = nullptr;
    QStringList _labels;
};
