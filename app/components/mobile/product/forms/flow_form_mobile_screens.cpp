#include "components/mobile/product/forms/flow_form_mobile_screens.h"

#include "components/common/machine_status/machine_status_form_requests.h"
#include "components/desktop/navigation/route_page_registry.h"
#include "components/desktop/product/forms/flow_form_screens.h"
#include "components/mobile/product/forms/inwarehs_stock_dialog_mobile.h"
#include "components/mobile/product/forms/outwarehs_stock_dialog_mobile.h"
#include "model/biz/stock_vo.h"
#include "model/biz/task_vo.h"
#include "utils/app_clock.h"

namespace {

// The report page's inputs: its own, or a task's report from the task actions (the loaded
// node and the task, splitting off); none without a node.
std::optional<ProductionReportInputs> flowFormMobileReportInputs(const QVariant& extra) {
    std::optional<ProductionReportInputs> inputs;
    if (extra.metaType() == QMetaType::fromType<MachineTaskFormRequest>()) {
        const auto request = extra.value<MachineTaskFormRequest>();
        inputs.emplace();
        inputs->node = request.stock;
        if (!request.itemId.isEmpty())
            inputs->belongItemId = request.itemId;
        inputs->task = std::make_shared<TaskVo>(request.task);
    } else if (extra.canConvert<ProductionReportInputs>()) {
        inputs = extra.value<ProductionReportInputs>();
    }
    // The report needs a node with its unit.
    if (!inputs || !inputs->node || !inputs->node->unitId || inputs->node->unitId->isEmpty())
        return std::nullopt;
    return inputs;
}

}  // namespace

void registerFlowFormMobileScreens(RoutePageRegistry& screens) {
    screens.registerScreen(QStringLiteral("OutwarehsStockDialogMobile"),
                           [](const RoutePageContext& context, QWidget* parent) -> QWidget* {
                               std::optional<StockOutFormInputs> inputs = stockOutFormInputsOf(context.extra);
                               if (!inputs)
                                   return RoutePageRegistry::placeholder(context, parent);
                               return new OutwarehsStockDialogMobile(std::move(*inputs), AppClock::system(), parent);
                           });
    screens.registerScreen(QStringLiteral("InwarehsStockDialogMobile"),
                           [](const RoutePageContext& context, QWidget* parent) -> QWidget* {
                               std::optional<ProductionReportInputs> inputs =
                                   flowFormMobileReportInputs(context.extra);
                               if (!inputs)
                                   return RoutePageRegistry::placeholder(context, parent);
                               return new InwarehsStockDialogMobile(std::move(*inputs), AppClock::system(), parent);
                           });
}
