#pragma once

#include "components/desktop/data_table/conditions/condition_builder.h"
#include "model/search_data_snapshot.h"
#include "pages/desktop/table/workspace_list_state.h"
#include "utils/json_value.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <memory>
#include <optional>

class AppClock;
class BasicDataSourceAsync;
class BasicDataTable;
class BlocProvider;
class QLabel;
class QPushButton;
class QToolButton;
class RoutePageRegistry;
class SearchDataHolder;
class TableSearchArea;
struct DataColumn;
struct DataTableRow;

namespace process_list {

// The summary fields of an active "groupFields" condition; none in detail mode.
std::optional<QStringList> summaryFields(const SearchDataHolder& holder);
// The shown columns: every column in detail mode, else those of the chosen fields ("工价"
// only when product, process and type are all chosen).
QStringList columnLabels(const std::optional<QStringList>& fields);
// "变更记录" (always in the menu), "工价配置", "修改", "结算", "取消结算", "撤销记录",
// "查看流转记录", enabled by the record's status.
struct RowAction {
    QString label;
    bool enabled = true;
    bool inMore = false;
};
QList<RowAction> rowActions(const std::optional<QString>& sts);
// The post and question of a status action; none for the others.
struct StatusPost {
    QString path;
    QString question;
};
std::optional<StatusPost> statusPost(const QString& action);
// The confirmation of a "批量操作" entry over `count` records.
QString batchQuestion(bool settle, qint64 count);
QString batchPath(bool settle);
// The "更多查询" conditions.
QList<ConditionPropPtr> conditions();

}  // namespace process_list

// The month and report date of a record, on at most two lines.
class DesktopProcessMonthCell : public QWidget {
    Q_OBJECT
public:
    DesktopProcessMonthCell(const QString& month, const QString& filledDate, QWidget* parent = nullptr);
    QLabel* monthLabel() const { return _month; }
    QLabel* dateLabel() const { return _date; }

private:
    QLabel* _month = nullptr;
    QLabel* _date = nullptr;
};

// The processing records: one row per record, or sums by the chosen summary fields; per
// record its corrections, prices, settlement and movements; settlement of the selected
// rows and, by the last loaded search, of every record found.
class ProcessListPage : public QWidget {
    Q_OBJECT
public:
    struct Filter {
        std::optional<QString> nodeId;
        std::optional<QString> taskId;
        std::optional<QString> batchId;
    };
    ProcessListPage(BlocProvider& provider, AppClock& clock, Filter filter = {},
                    std::optional<SearchDataSnapshot> snapshot = std::nullopt, QWidget* parent = nullptr);
    ~ProcessListPage() override;

    bool hasResource() const { return _hasResource; }
    bool hasProductPriceR() const { return _hasProductPriceR; }
    bool detailMode() const;
    bool anySelected() const;
    const std::shared_ptr<SearchDataHolder>& holder() const { return _holder; }
    BasicDataSourceAsync* dataSource() const { return _source.get(); }
    BasicDataTable* table() const { return _table; }
    QToolButton* batchButton() const { return _batch; }
    QPushButton* settleSelectedButton() const { return _settleSelected; }
    QPushButton* exportButton() const { return _export; }

    QCoro::Task<> runAction(QString label, JsonObject row);
    // "按搜索结果结算" / "按搜索结果重算总价" over the last completed load's search.
    QCoro::Task<> runBatch(bool settle);
    // " 批量结算" of the selected rows.
    QCoro::Task<> settleSelected();
    void reload();

    static void registerRoute(RoutePageRegistry& screens);

private:
    QList<DataColumn> tableColumns();
    QWidget* actionCell(const DataTableRow& row, QWidget* parent);
    void onDataChanged();

    BlocProvider& _provider;
    bool _hasResource;
    bool _hasProductPriceR;
    bool _cached;
    WorkspaceListState _listState;
    std::shared_ptr<SearchDataHolder> _holder;
    QList<ConditionPropPtr> _conditions;
    std::shared_ptr<BasicDataSourceAsync> _source;
    // The search of the last completed load and its count, what "批量操作" acts on.
    std::optional<JsonObject> _loadedSearch;
    qint64 _loadedTotal = 0;
    TableSearchArea* _searchArea = nullptr;
    BasicDataTable* _table = nullptr;
    QToolButton* _batch = nullptr;
    QPushButton* _settleSelected = nullptr;
    QPushButton* _export = nullptr;
};
