#include "components/desktop/product/forms/flow_form_screens.h"

#include "components/desktop/navigation/route_page_registry.h"
#include "components/desktop/product/forms/inwaresh_outsource_dialog.h"
#include "components/desktop/product/forms/inwaresh_purchase_dialog.h"
#include "components/desktop/product/forms/outwarehs_batch_dialog.h"
#include "components/desktop/product/forms/outwarehs_stock_dialog.h"
#include "utils/app_clock.h"

namespace {

// Without the nodes it works on a form cannot stand.
template <class Inputs>
bool flowFormScreensReady(const Inputs& inputs) {
    return inputs.node != nullptr;
}
template <>
bool flowFormScreensReady(const StockOutFormInputs& inputs) {
    return inputs.node && inputs.nextNode;
}

template <class Inputs, class Dialog>
void flowFormScreensRegister(RoutePageRegistry& screens, const QString& name) {
    screens.registerScreen(name, [](const RoutePageContext& context, QWidget* parent) -> QWidget* {
        if (!context.extra.canConvert<Inputs>())
            return RoutePageRegistry::placeholder(context, parent);
        const Inputs inputs = context.extra.value<Inputs>();
        if (!flowFormScreensReady(inputs))
            return RoutePageRegistry::placeholder(context, parent);
        return new Dialog(inputs, AppClock::system(), parent);
    });
}

}  // namespace

void registerFlowFormScreens(RoutePageRegistry& screens) {
    flowFormScreensRegister<PurchaseFormInputs, InwareshPurchaseDialog>(screens,
                                                                        QStringLiteral("InwareshPurchaseDialog"));
    flowFormScreensRegister<OutsourceFormInputs, InwareshOutsourceDialog>(
        screens, QStringLiteral("InwareshOutsourceDialog"));
    flowFormScreensRegister<PickingFormInputs, OutwarehsBatchDialog>(screens, QStringLiteral("OutwarehsBatchDialog"));
    flowFormScreensRegister<StockOutFormInputs, OutwarehsStockDialog>(screens, QStringLiteral("OutwarehsStockDialog"));
}
