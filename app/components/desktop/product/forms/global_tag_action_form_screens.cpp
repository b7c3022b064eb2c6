#include "components/desktop/product/forms/global_tag_action_form_screens.h"

#include "components/desktop/navigation/route_page_registry.h"
#include "components/desktop/product/forms/inwaresh_stock_dialog.h"
#include "components/desktop/product/tag/global_tag_action_forms.h"
#include "model/biz/stock_vo.h"
#include "utils/app_clock.h"

void registerGlobalTagActionFormScreens(RoutePageRegistry& screens) {
    const QString name = QStringLiteral("InwareshStockDialog");
    if (screens.hasScreen(name))
        return;
    screens.registerScreen(name, [](const RoutePageContext& context, QWidget* parent) -> QWidget* {
        if (!context.extra.canConvert<GlobalTagActionFormRequest>())
            return RoutePageRegistry::placeholder(context, parent);
        const auto request = context.extra.value<GlobalTagActionFormRequest>();
        if (!request.node)
            return RoutePageRegistry::placeholder(context, parent);
        InwareshStockDialogInputs inputs;
        inputs.node = request.node;
        inputs.belongItemId = request.belongItemId;
        inputs.focusBatchId = request.focusBatchId;
        inputs.task = request.task;
        inputs.materialSourceType = request.materialSourceType;
        inputs.presetTags = request.presetTags;
        inputs.splitEnabled = request.splitEnabled;
        return new InwareshStockDialog(std::move(inputs), AppClock::system(), parent);
    });
}
