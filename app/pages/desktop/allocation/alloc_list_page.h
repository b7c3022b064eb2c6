#pragma once

#include "components/desktop/data_table/conditions/condition_builder.h"
#include "components/desktop/data_table/total_summary.h"
#include "model/search_data_snapshot.h"
#include "pages/desktop/table/workspace_list_state.h"
#include "utils/json_value.h"

#include <QCoroTask>
#include <QList>
#include <QSet>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class AppClock;
class BasicDataSourceAsync;
class BasicDataTable;
class BlocProvider;
class QPushButton;
class RoutePageRegistry;
struct RoutePageContext;
class SearchDataHolder;
class StockAllocationVo;
class TableSearchArea;
class TotalSummary;
struct DataColumn;

// The cells a movement list can show.
enum class AllocCell {
    serial,
    orderCode,
    product,
    nodeTarget,
    purchaseNode,
    counterpart,             // employee, supplier, customer, partner
    counterpartWithSource,   // employee, customer, partner and the material source
    counterpartNoSupplier,   // employee, customer, partner
    customer,
    supplier,
    partner,
    type,
    quantity,
    secQuantity,
    price,
    batch,
    batchWhenId,  // taps only with a batch id
    task,
    shelf,
    processMemo,
    memo,
    status,
    actions,
};

struct AllocListColumn {
    QString label;
    int width = 0;  // 0: a share of the rest
    AllocCell cell = AllocCell::memo;
    bool centred = false;
    bool right = false;
};

// A search field of the row above the table.
struct AllocTopField {
    enum class Kind { text, local, dictionary, item };
    Kind kind = Kind::text;
    QString key;  // the item field's id key ("simple#itemId")
    QString label;
    QString placeholder;
    QString source;  // local namespace or dictionary
    std::optional<QSet<QString>> allowed;
};

// How the last cell is built.
enum class AllocActionCell { allFeedback, productFeedback, oneLink, inventoryTwoLinks };

// Everything that tells one movement list from another.
struct AllocListDefinition {
    QString screen;
    // Sent with every list, totals and export request, kept when conditions are cleared.
    JsonObject rawParameters;
    // The price right of the amount column for every row; none: the row's own rule.
    std::optional<QString> pagePriceRight;
    QList<AllocTopField> topFields;
    std::function<QList<ConditionPropPtr>()> conditions;
    QList<AllocListColumn> columns;
    QList<SummaryEntry> totals;
    int leadingGap = 200;
    int exportProfile = 103;
    bool exportNeedsRight = false;
    double fontSize = 13;
    AllocActionCell actionCell = AllocActionCell::oneLink;
    bool takesSnapshot = false;
};

// What an opener gives a movement list.
struct AllocListInputs {
    std::optional<JsonObject> initialParames;
    std::optional<QString> taskId;
    QStringList allocTypes;
    // The tenant lets shipments leave from any node (order list).
    bool sendAnywhere = true;
};

namespace alloc_list {

// The six lists by screen name: "AllocAllListPage", "AllocOrderListPage",
// "AllocPurchaseListPage", "AllocOutsourceListPage", "AllocProductListPage",
// "AllocInventoryListPage".
QStringList screens();
std::optional<AllocListDefinition> definition(const QString& screen, const AllocListInputs& inputs);
// The inputs of a routed or opened list from its route arguments ("types", "taskId",
// "initialParames").
AllocListInputs inputsFromArguments(const QVariantMap& arguments);
// The same for a screen opened by name: its arguments, or a task's record list request
// (`MachineTaskRecordListRequest`) as its extra.
AllocListInputs inputsFromContext(const RoutePageContext& context);

}  // namespace alloc_list

// A stock-movement list: search row and "更多查询", the server-paged table with a checkbox
// column, the footer with " 打印" and the totals, the export button, and per row change
// log, cancel, strict edit and (on some lists) the processing-staff feedback.
class AllocListPage : public QWidget {
    Q_OBJECT
public:
    AllocListPage(AllocListDefinition definition, BlocProvider& provider, AppClock& clock,
                  std::optional<SearchDataSnapshot> savedSearch = std::nullopt, QWidget* parent = nullptr);
    ~AllocListPage() override;

    const AllocListDefinition& definition() const { return _definition; }
    bool hasResource() const { return _hasResource; }
    const std::shared_ptr<SearchDataHolder>& holder() const { return _holder; }
    const QList<ConditionPropPtr>& conditions() const { return _conditions; }
    BasicDataSourceAsync* dataSource() const { return _source; }
    BasicDataTable* table() const { return _table; }
    TableSearchArea* searchArea() const { return _searchArea; }
    QPushButton* exportButton() const { return _export; }
    QPushButton* printButton() const { return _print; }
    TotalSummary* totals() const { return _totals; }
    // The ticked rows' records in the order they were ticked.
    std::vector<StockAllocationVo> selectedRecords() const;

    QCoro::Task<> openChangeLog(JsonObject row);
    QCoro::Task<> cancelRecord(JsonObject row);
    QCoro::Task<> editRecord(JsonObject row);
    QCoro::Task<> editFeedback(JsonObject row);
    QCoro::Task<> print();
    QCoro::Task<> openExport();

    // Registers the six lists' screens (the typed ones also as the "/allocation" routes).
    static void registerRoutes(RoutePageRegistry& screens);

private:
    QList<DataColumn> tableColumns();
    QWidget* cell(const AllocListColumn& column, const JsonObject& row, QWidget* parent);
    QWidget* actionCell(const JsonObject& row, QWidget* parent);
    void followSelection();
    void reload();

    AllocListDefinition _definition;
    BlocProvider& _provider;
    AppClock& _clock;
    bool _hasResource;
    WorkspaceListState _listState;
    std::shared_ptr<SearchDataHolder> _holder;
    QList<ConditionPropPtr> _conditions;
    BasicDataSourceAsync* _source = nullptr;
    TableSearchArea* _searchArea = nullptr;
    BasicDataTable* _table = nullptr;
    QPushButton* _export = nullptr;
    QPushButton* _print = nullptr;
    TotalSummary* _totals = nullptr;
    QList<JsonObject> _selectionOrder;
};
