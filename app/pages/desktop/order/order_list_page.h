#pragma once

#include "components/desktop/data_table/conditions/condition_builder.h"
#include "components/desktop/data_table/row_button_item.h"
#include "model/biz/order_vo.h"
#include "model/search_data_snapshot.h"
#include "model/sys/prop_define_vo.h"
#include "pages/desktop/table/workspace_list_state.h"
#include "utils/decimal.h"
#include "utils/json_value.h"

#include <QColor>
#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class AppClock;
class BasicDataSourceAsync;
class BasicDataTable;
class BlocProvider;
class ItemVo;
class QLabel;
class QPushButton;
class RoutePageRegistry;
class SearchDataHolder;
class StockVo;
class TableSearchArea;
struct DataColumn;
struct DataTableRow;

namespace order_list {

// One row action: enabled by the order's status; `inMore` always in the "更多" menu.
struct RowAction {
    QString label;
    bool enabled = true;
    bool inMore = false;
};
// The actions of an order in their order ("取消强制完成" only for a force-finished one).
QList<RowAction> rowActions(const std::optional<QString>& sts);
// The post and question of a status action; none for the other actions.
struct StatusPost {
    QString path;
    QString question;
    QString title = QStringLiteral("提示");
};
std::optional<StatusPost> statusPost(const QString& action);
// What is still to ship: ordered less shipped, never below zero.
Decimal waitingAmount(const OrderVo& order);
// The delivery date display: the order drawer's colours for open orders ("Y", "B", "U"),
// the normal colour for the others; "未填写" in orange without a date.
struct DeliveryState {
    QString text;
    std::optional<QColor> color;
    bool overdue = false;
};
DeliveryState deliveryState(const std::optional<QString>& finishDate, const QDateTime& now,
                            const std::optional<QString>& sts);
// The six conditions of "更多查询".
QList<ConditionPropPtr> conditions();
// A custom property's minimum width: its list width raised to 100, 100 without one.
int flexibleMinWidth(std::optional<double> width);
// The column headings, custom properties in their places.
QStringList columnLabels(const std::vector<PropDefineVo>& itemExtend, const std::vector<PropDefineVo>& orderContent);

// The shipment dialog's node lookup: the product's final node (resolved when not handed in),
// then its stock record. A failure's text, or the record.
struct ShipmentStock {
    std::shared_ptr<StockVo> stock;
    QString error;
};
struct ShipmentLookup {
    // The product's final node id; none when the product is unknown or has none.
    std::function<QCoro::Task<std::optional<QString>>(QString itemId)> realRootId;
    // The stock reply of "biz/stock/r/load.ajax?nodeId=…"; none on failure.
    std::function<QCoro::Task<std::optional<JsonObject>>(QString path)> load;
    // Whether the dialog still wants the answer.
    std::function<bool()> alive;
    static ShipmentLookup app(BlocProvider& provider);
};
QCoro::Task<ShipmentStock> loadShipmentStock(OrderVo order, std::optional<QString> realRootId, ShipmentLookup lookup);

}  // namespace order_list

// The dialog that finds an order's stock node and then shows the order shipment dialog for
// it; a failure shows its text and a close button.
class OrderShipmentLoadingDialog : public QWidget {
    Q_OBJECT
public:
    // Builds the shipment dialog for the stock record and the order.
    using ShipmentBuilder = std::function<QWidget*(std::shared_ptr<StockVo> stock, const OrderVo& order, QWidget* parent)>;
    OrderShipmentLoadingDialog(OrderVo order, std::optional<QString> realRootId, order_list::ShipmentLookup lookup,
                               ShipmentBuilder builder, QWidget* parent = nullptr);

    bool loading() const { return _loading; }
    QLabel* messageLabel() const { return _message; }
    QWidget* shipment() const { return _shipment; }
    QPushButton* closeButton() const { return _close; }

private:
    QCoro::Task<> load(order_list::ShipmentLookup lookup);

    OrderVo _order;
    std::optional<QString> _realRootId;
    ShipmentBuilder _builder;
    bool _loading = true;
    QWidget* _box = nullptr;
    QLabel* _message = nullptr;
    QWidget* _shipment = nullptr;
    QPushButton* _close = nullptr;
};

// The customer order list: search area, paged table with totals, create, import and export;
// per order progress, shipment, submission, editing, change log, movements, force finish
// (and its undo), deletion and revocation.
class OrderListPage : public QWidget {
    Q_OBJECT
public:
    // What the page opens outside itself; the app's by default.
    struct Ports {
        // Each answers whether the list should reload.
        std::function<QCoro::Task<bool>(OrderListPage& page, OrderVo order, std::optional<QString> realRootId)>
            ship;
        std::function<QCoro::Task<bool>(OrderListPage& page, OrderVo order)> edit;
        std::function<QCoro::Task<bool>(OrderListPage& page, OrderVo order, std::optional<QString> realRootId)>
            progress;
        std::function<QCoro::Task<>(OrderListPage& page, OrderVo order)> movements;
        std::function<QCoro::Task<>(OrderListPage& page, OrderVo order)> changeLog;
        std::function<QCoro::Task<bool>(OrderListPage& page)> create;
        std::function<QCoro::Task<>(OrderListPage& page)> import;
        static Ports app();
    };
    OrderListPage(BlocProvider& provider, AppClock& clock, std::shared_ptr<ItemVo> item = nullptr,
                  std::optional<SearchDataSnapshot> snapshot = std::nullopt, Ports ports = Ports::app(),
                  QWidget* parent = nullptr);
    ~OrderListPage() override;

    bool hasResource() const { return _hasResource; }
    bool hasOrderPriceR() const { return _hasOrderPriceR; }
    const QDateTime& referenceTime() const { return _now; }
    int minTableWidth() const { return _minTableWidth; }
    const std::shared_ptr<SearchDataHolder>& holder() const { return _holder; }
    BasicDataSourceAsync* dataSource() const { return _source.get(); }
    BasicDataTable* table() const { return _table; }
    TableSearchArea* searchArea() const { return _searchArea; }
    QPushButton* createButton() const { return _create; }
    QPushButton* exportButton() const { return _export; }
    WorkspaceListState& listState() { return _listState; }
    BlocProvider& provider() const { return _provider; }

    // One row action by its label, as its link or menu entry runs it.
    QCoro::Task<> runAction(QString label, JsonObject row);
    void reload();

    static void registerRoute(RoutePageRegistry& screens);

private:
    QList<DataColumn> tableColumns();
    QList<RowButtonItem> rowActions(const DataTableRow& row);
    QCoro::Task<> post(order_list::StatusPost post, QString id);
    std::optional<QString> realRootOf(const OrderVo& order) const;

    BlocProvider& _provider;
    Ports _ports;
    std::vector<PropDefineVo> _orderProps;
    std::vector<PropDefineVo> _itemProps;
    bool _hasResource;
    bool _hasOrderPriceR;
    bool _cached;
    QDateTime _now;
    int _minTableWidth = 0;
    WorkspaceListState _listState;
    std::shared_ptr<SearchDataHolder> _holder;
    QList<ConditionPropPtr> _conditions;
    std::shared_ptr<BasicDataSourceAsync> _source;
    TableSearchArea* _searchArea = nullptr;
    BasicDataTable* _table = nullptr;
    QPushButton* _create = nullptr;
    QPushButton* _export = nullptr;
};
