#include "components/mobile/product/forms/flow_form_mobile_screens.h"

#include "components/desktop/navigation/route_page_registry.h"
#include "components/desktop/product/forms/flow_form_screens.h"
#include "components/mobile/product/forms/outwarehs_stock_dialog_mobile.h"
#include "utils/app_clock.h"

void registerFlowFormMobileScreens(RoutePageRegistry& screens) {
    screens.registerScreen(QStringLiteral("OutwarehsStockDialogMobile"),
                           [](const RoutePageContext& context, QWidget* parent) -> QWidget* {
                               std::optional<StockOutFormInputs> inputs = stockOutFormInputsOf(context.extra);
                               if (!inputs)
                                   return RoutePageRegistry::placeholder(context, parent);
                               return new OutwarehsStockDialogMobile(std::move(*inputs), AppClock::system(), parent);
                           });
}
