#include "components/mobile/product/forms/stock_correction_mobile_screens.h"

#include "components/desktop/navigation/route_page_registry.h"
#include "components/desktop/product/forms/stock_correction_screens.h"
#include "components/mobile/product/forms/customer_flow_editor_mobile.h"
#include "components/mobile/product/forms/inventory_dialog_mobile.h"
#include "components/mobile/product/forms/repair_update_dialog_mobile.h"
#include "model/biz/stock_vo.h"
#include "model/biz/task_vo.h"

#include <QVariant>
#include <functional>

namespace {

StockFormRequest stockCorrectionMobileRequestOf(const RoutePageContext& context) {
    return context.extra.canConvert<StockFormRequest>() ? context.extra.value<StockFormRequest>()
                                                        : StockFormRequest();
}

using StockCorrectionMobileBuilder = std::function<QWidget*(const StockFormRequest&, QWidget*)>;

QList<std::pair<QString, StockCorrectionMobileBuilder>> stockCorrectionMobileBuilders() {
    QList<std::pair<QString, StockCorrectionMobileBuilder>> out;
    out.append({QStringLiteral("InventoryDialogMobile"), [](const StockFormRequest& r, QWidget* parent) {
                    InventoryDialogInputs inputs;
                    inputs.preferredBatchId = r.preferredBatchId;
                    inputs.itemId = r.itemId;
                    inputs.allocType = r.allocType.isEmpty() ? QStringLiteral("RP") : r.allocType;
                    inputs.countMode = r.countMode;
                    inputs.stock = r.stock;
                    inputs.onCompleted = r.onCompleted;
                    inputs.routeNodeIds = r.routeNodeIds;
                    return new InventoryDialogMobile(std::move(inputs), parent);
                }});
    out.append({QStringLiteral("RepairUpdateDialogMobile"), [](const StockFormRequest& r, QWidget* parent) {
                    RepairDialogInputs inputs;
                    inputs.stock = r.stock;
                    inputs.itemId = r.itemId;
                    inputs.preferredBatchId = r.preferredBatchId;
                    inputs.task = r.task;
                    inputs.onCompleted = r.onCompleted;
                    return new RepairUpdateDialogMobile(std::move(inputs), nullptr, parent);
                }});
    out.append({QStringLiteral("DirectCustomerShipmentPageMobile"), [](const StockFormRequest& r, QWidget* parent) {
                    return new DirectCustomerShipmentPageMobile(r.stock, r.itemId, r.preferredBatchId, parent);
                }});
    out.append({QStringLiteral("DirectCustomerReturnPageMobile"), [](const StockFormRequest& r, QWidget* parent) {
                    return new DirectCustomerReturnPageMobile(r.stock, r.itemId, parent);
                }});
    return out;
}

}  // namespace

void registerStockCorrectionMobileScreens(RoutePageRegistry& screens) {
    for (const auto& [name, builder] : stockCorrectionMobileBuilders()) {
        StockCorrectionMobileBuilder build = builder;
        screens.registerScreen(name, [build](const RoutePageContext& context, QWidget* parent) -> QWidget* {
            return build(stockCorrectionMobileRequestOf(context), parent);
        });
    }
}
