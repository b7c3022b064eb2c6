#pragma once

#include "components/common/search_data/search_vo.h"
#include "components/desktop/data_table/conditions/condition_builder.h"
#include "components/desktop/data_table/table_row_button.h"
#include "components/desktop/navigation/side_nav_frame.h"
#include "model/search_data_snapshot.h"
#include "pages/desktop/table/workspace_list_state.h"
#include "utils/decimal.h"
#include "utils/json_value.h"

#include <QCoroTask>
#include <QList>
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
class SearchDataHolder;
class StockVo;
class TableSearchArea;
struct DataColumn;
struct DataTableRow;

namespace stock_list {

// The quick keys of the series and product filters. They read like constant names but are
// what the server is sent (other lists send "simple#typeId", "simple#itemId" and
// "itemId#itemName"); kept once here.
inline const QString kTypeIdKey = QStringLiteral("typeIdKey");
inline const QString kItemIdKey = QStringLiteral("itemIdKey");
inline const QString kItemNameKey = QStringLiteral("itemNameKey");
// The raw parameter of a stock type page.
inline const QString kStockTypeParam = QStringLiteral("keyStockType");

// The shipment actions of a final-stock row, each only when its condition holds.
QList<RowButtonItem> buildFinalStockShipmentActions(bool sendAnywhere, bool orderlessShipment,
                                                    const std::optional<QString>& finalItemId, bool mayReturn,
                                                    bool mayShip, std::function<QCoro::Task<>()> onDirectReturn,
                                                    std::function<QCoro::Task<>()> onDirectShipment,
                                                    std::function<QCoro::Task<>()> onOrderReturn,
                                                    std::function<QCoro::Task<>()> onOrderShipment);
// A final-stock row: shipment actions first, then menu actions, then the rest into the menu.
QList<RowButtonItem> buildStockRowActions(QList<RowButtonItem> actions, const std::optional<QString>& finalItemId);

// What a row's actions depend on besides the record.
struct RowContext {
    bool sendAnywhere = false;
    bool orderlessShipment = false;
    // `UserDetailBLoC.hasPermission` (right, managed area, key).
    std::function<bool(const QString& right, const std::optional<QString>& areaId, const QString& key)> hasPermission;
    bool mayReadTasks = false;
    // The product of "添加订单" is in the local item dictionary.
    std::function<bool(const QString& itemId)> itemKnown;
};
// The row's actions in their final order, each calling `run` with its label.
QList<RowButtonItem> rowActions(const StockVo& record, const RowContext& context,
                                const std::function<QCoro::Task<>(QString label)>& run);

// "已转交数": the available amount less the stock amount.
Decimal distributedAmount(const StockVo& record);
// The eleven conditions of "更多查询".
QList<ConditionPropPtr> conditions();
QStringList columnLabels();
// The stock type, or the preset condition, a route gives the page.
std::optional<QString> routeStockType(const QVariantMap& arguments);
QList<SearchVoPtr> routeConditions(const QVariantMap& arguments);

// A node as list cells show it: its type badge, then its name and "-" part name on one line.
// The node's name with its part ("成品库-左件").
QString nodeNameText(const QString& name, const std::optional<QString>& partName);
QWidget* nodeNameCell(const std::optional<QString>& type, const QString& name,
                      const std::optional<QString>& partName, QWidget* parent);

}  // namespace stock_list

// The stock balances of the tenant's nodes, optionally of one stock type: search area with
// export, the paged table with totals, and per row the inventory, order, shipment and record
// actions.
class StockListPage : public QWidget {
    Q_OBJECT
public:
    StockListPage(BlocProvider& provider, AppClock& clock, std::optional<QString> stockType = std::nullopt,
                  QList<SearchVoPtr> initialConditions = {}, std::optional<SearchDataSnapshot> snapshot = std::nullopt,
                  QWidget* parent = nullptr);
    ~StockListPage() override;

    const std::shared_ptr<SearchDataHolder>& holder() const { return _holder; }
    BasicDataSourceAsync* dataSource() const { return _source; }
    BasicDataTable* table() const { return _table; }
    TableSearchArea* searchArea() const { return _searchArea; }
    QPushButton* exportButton() const { return _export; }

    QCoro::Task<> runAction(QString label, JsonObject row);
    void reload();

    static void registerRoute(RoutePageRegistry& screens);

private:
    QList<DataColumn> tableColumns(AppClock& clock);
    QList<RowButtonItem> rowActions(const DataTableRow& row);
    stock_list::RowContext rowContext() const;

    BlocProvider& _provider;
    WorkspaceListState _listState;
    std::shared_ptr<SearchDataHolder> _holder;
    QList<ConditionPropPtr> _conditions;
    BasicDataSourceAsync* _source;
    TableSearchArea* _searchArea = nullptr;
    BasicDataTable* _table = nullptr;
    QPushButton* _export = nullptr;
};

// The frame of "/stock": the pane of the five stock lists beside the chosen list.
class StockPage : public SideNavFrame {
    Q_OBJECT
public:
    StockPage(QWidget* child, SideNavRouting routing, QWidget* parent = nullptr);
    static QList<SideNavItem> buildItems();
    static void registerRoute(RoutePageRegistry& screens);
};
