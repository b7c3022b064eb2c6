#pragma once

#include "utils/json_value.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QWidget>
#include <memory>
#include <optional>

class AppClock;
class BasicDataSourceAsync;
class BasicDataTable;
class QLabel;
class SearchDataHolder;
class StockAllocationVo;

// One row action of the history: its label and whether it waits in the overflow menu.
struct FeedbackHistoryAction {
    QString label;
    bool inMore = false;
    friend bool operator==(const FeedbackHistoryAction&, const FeedbackHistoryAction&) = default;
};

namespace feedback_history {

// "加工人员" for confirmed reports, repair and defect-stock reports; "撤销" always, in the menu
// for a record already cancelled.
QList<FeedbackHistoryAction> actions(const StockAllocationVo& record);
// Whether the row shows its link mark.
bool showsLinkMark(const StockAllocationVo& record);
// The quantity's look: colour and whether it is struck through.
std::pair<QString, bool> quantityLook(const StockAllocationVo& record);
// The namespace and id of the record's counterparty; an empty namespace for none.
std::pair<QString, QString> counterparty(const StockAllocationVo& record);

}  // namespace feedback_history

// Today's totals of the history's search: "今日合计" and "辅助数量".
class FeedbackHistoryTotals : public QWidget {
    Q_OBJECT
public:
    explicit FeedbackHistoryTotals(std::shared_ptr<SearchDataHolder> holder, QWidget* parent = nullptr);
    QCoro::Task<> reload();
    QString shownText() const;

private:
    std::shared_ptr<SearchDataHolder> _holder;
    QLabel* _text = nullptr;
    quint64 _request = 0;
};

// The node's confirmed movements of one type in a server-paged table, with today's totals
// and the row actions "加工人员" and "撤销".
class FeedbackHistoryList : public QWidget {
    Q_OBJECT
public:
    FeedbackHistoryList(QString nodeId, QString allocType, AppClock& clock, QWidget* parent = nullptr);
    ~FeedbackHistoryList() override;

    BasicDataSourceAsync* dataSource() const { return _source; }
    BasicDataTable* table() const { return _table; }
    FeedbackHistoryTotals* totals() const { return _totals; }
    const std::shared_ptr<SearchDataHolder>& holder() const { return _holder; }
    bool hasReadRight() const { return _hasRead; }

    // The row actions, as the buttons run them.
    QCoro::Task<> openUpdate(JsonObject record);
    QCoro::Task<> cancel(JsonObject record);

private:
    QWidget* actionCell(const JsonObject& record, QWidget* parent);
    void reload();

    QString _nodeId;
    QString _allocType;
    bool _hasRead = false;
    bool _totalsCurrent = false;
    std::shared_ptr<SearchDataHolder> _holder;
    BasicDataSourceAsync* _source = nullptr;
    BasicDataTable* _table = nullptr;
    FeedbackHistoryTotals* _totals = nullptr;
};
