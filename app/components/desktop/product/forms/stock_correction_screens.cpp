#include "components/desktop/product/forms/stock_correction_screens.h"

#include "components/common/product/node_operation_receipt.h"
#include "components/desktop/navigation/navigator.h"
#include "components/desktop/navigation/route_page_registry.h"
#include "components/desktop/navigation/router.h"
#include "components/desktop/product/drawer/order_right_drawer.h"
#include "components/desktop/product/forms/allocation_dialog.h"
#include "components/desktop/product/forms/customer_flow_dialogs.h"
#include "components/desktop/product/forms/customer_material_dialog.h"
#include "components/desktop/product/forms/inventory_dialog.h"
#include "components/desktop/product/forms/repair_dialogs.h"
#include "components/desktop/product/forms/scrap_add_dialog.h"
#include "components/desktop/product/node_evo/button/card_button_define.h"
#include "components/desktop/product/node_evo/operation/node_operation_launcher.h"
#include "components/desktop/product/view/production_dialogs.h"
#include "model/biz/item_vo.h"
#include "model/biz/stock_vo.h"
#include "model/biz/task_vo.h"

#include <QCoroFuture>
#include <QCoroTask>
#include <QVariant>

namespace {

// The stock record behind a node of the order drawer.
std::shared_ptr<StockVo> stockCorrectionStockOf(const std::shared_ptr<NodeVo>& node) {
    if (!node)
        return nullptr;
    if (auto stock = std::dynamic_pointer_cast<StockVo>(node))
        return stock;
    return std::make_shared<StockVo>(StockVo::fromJson(node->toJson()));
}

StockFormRequest stockCorrectionRequestOf(const RoutePageContext& context) {
    if (context.extra.canConvert<StockFormRequest>())
        return context.extra.value<StockFormRequest>();
    StockFormRequest request;
    if (context.extra.canConvert<OrderDialogRequest>()) {
        const OrderDialogRequest order = context.extra.value<OrderDialogRequest>();
        request.stock = stockCorrectionStockOf(order.stockNode);
        request.orders = order.orders;
        if (order.item)
            request.itemId = order.item->id;
    }
    return request;
}

InventoryDialogInputs stockCorrectionInventoryInputs(const StockFormRequest& request) {
    InventoryDialogInputs inputs;
    inputs.preferredBatchId = request.preferredBatchId;
    inputs.itemId = request.itemId;
    inputs.allocType = request.allocType.isEmpty() ? QStringLiteral("RP") : request.allocType;
    inputs.countMode = request.countMode;
    inputs.stock = request.stock;
    inputs.onCompleted = request.onCompleted;
    inputs.routeNodeIds = request.routeNodeIds;
    inputs.preset = request.preset;
    inputs.fixedBatch = request.fixedBatch;
    return inputs;
}

PairMovementInputs stockCorrectionPairInputs(const StockFormRequest& request) {
    PairMovementInputs inputs;
    inputs.itemId = request.itemId;
    inputs.preferredBatchId = request.preferredBatchId;
    inputs.source = request.stock;
    inputs.target = request.target;
    inputs.onCompleted = request.onCompleted;
    return inputs;
}

RepairDialogInputs stockCorrectionRepairInputs(const StockFormRequest& request) {
    RepairDialogInputs inputs;
    inputs.stock = request.stock;
    inputs.itemId = request.itemId;
    inputs.preferredBatchId = request.preferredBatchId;
    inputs.task = request.task;
    inputs.onCompleted = request.onCompleted;
    return inputs;
}

using StockFormBuilder = std::function<QWidget*(const StockFormRequest&, QWidget*)>;

QList<std::pair<QString, StockFormBuilder>> stockCorrectionBuilders() {
    QList<std::pair<QString, StockFormBuilder>> out;
    out.append({QStringLiteral("DirectCustomerShipmentDialog"), [](const StockFormRequest& r, QWidget* parent) {
                    return new DirectCustomerShipmentDialog(r.stock, r.itemId, r.preferredBatchId, parent);
                }});
    out.append({QStringLiteral("DirectCustomerReturnDialog"), [](const StockFormRequest& r, QWidget* parent) {
                    return new DirectCustomerReturnDialog(r.stock, r.itemId, parent);
                }});
    out.append({QStringLiteral("OutwarehsOrderDialog"), [](const StockFormRequest& r, QWidget* parent) {
                    return new OutwarehsOrderDialog(r.preferredBatchId, r.stock, r.orders, parent);
                }});
    out.append({QStringLiteral("InwarehsOrderDialog"), [](const StockFormRequest& r, QWidget* parent) {
                    return new InwarehsOrderDialog(r.stock, r.orders, parent);
                }});
    out.append({QStringLiteral("OutwarehsLazyOrderDialog"), [](const StockFormRequest& r, QWidget* parent) {
                    return new OutwarehsLazyOrderDialog(r.stock, r.itemIds, parent);
                }});
    out.append({QStringLiteral("InwarehsLazyOrderDialog"), [](const StockFormRequest& r, QWidget* parent) {
                    return new InwarehsLazyOrderDialog(r.stock, r.itemIds, parent);
                }});
    out.append({QStringLiteral("AllocationDialog"), [](const StockFormRequest& r, QWidget* parent) {
                    return new AllocationDialog(stockCorrectionPairInputs(r), parent);
                }});
    out.append({QStringLiteral("BadReturnDialog"), [](const StockFormRequest& r, QWidget* parent) {
                    return new BadReturnDialog(stockCorrectionPairInputs(r), parent);
                }});
    out.append({QStringLiteral("InventoryDialog"), [](const StockFormRequest& r, QWidget* parent) {
                    return new InventoryDialog(stockCorrectionInventoryInputs(r), parent);
                }});
    out.append({QStringLiteral("ScrapAddDialog"), [](const StockFormRequest& r, QWidget* parent) {
                    return new ScrapAddDialog(r.stock, r.itemId, r.preferredBatchId, parent);
                }});
    out.append({QStringLiteral("RepairAddDialog"), [](const StockFormRequest& r, QWidget* parent) {
                    return new RepairAddDialog(stockCorrectionRepairInputs(r), nullptr, parent);
                }});
    out.append({QStringLiteral("RepairUpdateDialog"), [](const StockFormRequest& r, QWidget* parent) {
                    return new RepairUpdateDialog(stockCorrectionRepairInputs(r), nullptr, parent);
                }});
    out.append({QStringLiteral("CustomerMaterialDialog"), [](const StockFormRequest& r, QWidget* parent) {
                    return new CustomerMaterialDialog(r.itemId, r.stock, r.routeNodeIds, r.onCompleted, parent);
                }});
    return out;
}

StockFormBuilder stockCorrectionBuilder(const QString& screen) {
    for (const auto& [name, builder] : stockCorrectionBuilders()) {
        if (name == screen)
            return builder;
    }
    return {};
}

// The card's inputs as a request for one screen.
StockFormRequest stockCorrectionRequestOf(const NodeOperationLaunchInputs& in, NodeOperationReceiptCallback onReceipt) {
    StockFormRequest request;
    request.stock = in.stock;
    request.target = in.target;
    request.itemId = in.itemId;
    request.preferredBatchId = in.focusBatchId;
    if (in.task)
        request.task = std::make_shared<TaskVo>(*in.task);
    request.routeNodeIds = in.batchRoute;
    if (onReceipt)
        request.onCompleted = [onReceipt](const NodeOperationReceipt& receipt) { onReceipt(receipt); };
    return request;
}

using StockFormAdjust = std::function<void(StockFormRequest&, const NodeOperationLaunchInputs&)>;

// The full page a form has on the mobile layout; empty when it has none.
QString stockCorrectionMobilePage(const QString& screen) {
    if (screen == QStringLiteral("InventoryDialog") || screen == QStringLiteral("RepairUpdateDialog"))
        return screen + QStringLiteral("Mobile");
    if (screen == QStringLiteral("DirectCustomerShipmentDialog"))
        return QStringLiteral("DirectCustomerShipmentPageMobile");
    if (screen == QStringLiteral("DirectCustomerReturnDialog"))
        return QStringLiteral("DirectCustomerReturnPageMobile");
    return QString();
}

// A free coroutine: everything it needs lives in its own frame.
QCoro::Task<std::optional<bool>> stockCorrectionOpen(QString screen, StockFormAdjust adjust,
                                                     NodeOperationLaunchInputs in,
                                                     NodeOperationReceiptCallback onReceipt) {
    if (!in.context || !in.stock)
        co_return std::nullopt;
    StockFormRequest request = stockCorrectionRequestOf(in, std::move(onReceipt));
    if (adjust)
        adjust(request, in);
    // On the mobile layout a form with a page opens as that page.
    const QString page = in.mobile ? stockCorrectionMobilePage(screen) : QString();
    if (!page.isEmpty() && router().screens().hasScreen(page)) {
        if (Navigator* navigator = Navigator::of(in.context.data())) {
            auto pushed = pushNodeFormPage(navigator, page, QVariant::fromValue(std::move(request)));
            co_return co_await std::move(pushed);
        }
    }
    StockFormBuilder build = stockCorrectionBuilder(screen);
    WorkspaceContentBuilder builder = [build, request](QWidget* parent) -> QWidget* { return build(request, parent); };
    QCoro::Task<std::optional<QVariant>> shown = showProductionDialog(in.context.data(), std::move(builder));
    const std::optional<QVariant> result = co_await std::move(shown);
    if (!result)
        co_return std::nullopt;
    co_return std::optional<bool>(result->toBool());
}

NodeOperationOpener stockCorrectionOpener(const QString& screen, StockFormAdjust adjust) {
    return [screen, adjust](NodeOperationLaunchInputs in, NodeOperationReceiptCallback onReceipt) {
        return stockCorrectionOpen(screen, adjust, std::move(in), std::move(onReceipt));
    };
}

}  // namespace

QCoro::Task<std::optional<bool>> pushNodeFormPage(Navigator* navigator, QString page, QVariant extra) {
    RoutePageContext screen;
    screen.screen = page;
    screen.extra = std::move(extra);
    QFuture<QVariant> closed = navigator->push(new PageRoute(
        page, [screen](QWidget* parent) -> QWidget* { return router().screens().build(screen, parent); }));
    co_await closed;
    const QVariant result = closed.isValid() && closed.resultCount() > 0 ? closed.result() : QVariant();
    if (!result.isValid())
        co_return std::nullopt;
    co_return std::optional<bool>(result.toBool());
}

void registerStockCorrectionScreens(RoutePageRegistry& screens) {
    for (const auto& [name, builder] : stockCorrectionBuilders()) {
        StockFormBuilder build = builder;
        screens.registerScreen(name, [build](const RoutePageContext& context, QWidget* parent) -> QWidget* {
            return build(stockCorrectionRequestOf(context), parent);
        });
    }
}

void registerStockCorrectionOpeners(NodeOperationOpeners& openers) {
    using Id = NodeCardButtonId;
    openers.set(Id::sendOrder, stockCorrectionOpener(QStringLiteral("OutwarehsOrderDialog"),
                                                     [](StockFormRequest& r, const NodeOperationLaunchInputs& in) {
                                                         r.orders = in.sendOrders;
                                                     }));
    openers.set(Id::returnOrder, stockCorrectionOpener(QStringLiteral("InwarehsOrderDialog"),
                                                       [](StockFormRequest& r, const NodeOperationLaunchInputs& in) {
                                                           r.orders = in.backOrders;
                                                       }));
    openers.set(Id::directCustomerShipment, stockCorrectionOpener(QStringLiteral("DirectCustomerShipmentDialog"), {}));
    openers.set(Id::directCustomerReturn, stockCorrectionOpener(QStringLiteral("DirectCustomerReturnDialog"), {}));
    openers.set(Id::stockTransfer, stockCorrectionOpener(QStringLiteral("AllocationDialog"), {}));
    openers.set(Id::badReturn, stockCorrectionOpener(QStringLiteral("BadReturnDialog"), {}));
    openers.set(Id::inventory, stockCorrectionOpener(QStringLiteral("InventoryDialog"),
                                                     [](StockFormRequest& r, const NodeOperationLaunchInputs&) {
                                                         r.allocType = QStringLiteral("RP");
                                                         r.countMode = true;
                                                     }));
    openers.set(Id::inventoryLoss, stockCorrectionOpener(QStringLiteral("InventoryDialog"),
                                                         [](StockFormRequest& r, const NodeOperationLaunchInputs&) {
                                                             r.allocType = QStringLiteral("CP");
                                                         }));
    openers.set(Id::inventoryProfit, stockCorrectionOpener(QStringLiteral("InventoryDialog"),
                                                           [](StockFormRequest& r, const NodeOperationLaunchInputs&) {
                                                               r.allocType = QStringLiteral("RP");
                                                           }));
    openers.set(Id::scrap, stockCorrectionOpener(QStringLiteral("ScrapAddDialog"), {}));
    openers.set(Id::repairStart, stockCorrectionOpener(QStringLiteral("RepairAddDialog"), {}));
    openers.set(Id::repairFeedback, stockCorrectionOpener(QStringLiteral("RepairUpdateDialog"), {}));
    openers.set(Id::customerMaterialIn, stockCorrectionOpener(QStringLiteral("CustomerMaterialDialog"), {}));
}
