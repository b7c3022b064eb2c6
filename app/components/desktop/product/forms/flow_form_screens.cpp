#include "components/desktop/product/forms/flow_form_screens.h"

#include "components/common/machine_status/machine_status_form_requests.h"
#include "components/desktop/navigation/route_page_registry.h"
#include "components/desktop/product/forms/inwaresh_outsource_dialog.h"
#include "components/desktop/product/forms/inwaresh_purchase_dialog.h"
#include "components/desktop/product/forms/outwarehs_batch_dialog.h"
#include "components/desktop/product/forms/outwarehs_stock_dialog.h"
#include "components/desktop/product/tag/global_tag_action_forms.h"
#include "model/biz/stock_vo.h"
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

// The machine status board and the tag action dialog open the forms with their own
// requests (a task's form, a lot's or a read tag's stock-out): they are read as the form's inputs.
template <class Request>
std::optional<Request> flowFormScreensRequest(const QVariant& extra) {
    if (extra.metaType() != QMetaType::fromType<Request>())
        return std::nullopt;
    return extra.value<Request>();
}

std::optional<QString> flowFormScreensText(const QString& text) {
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

std::shared_ptr<TaskVo> flowFormScreensTask(const MachineTaskFormRequest& request) {
    return std::make_shared<TaskVo>(request.task);
}

// The inputs a board's request stands for; none for any other value.
template <class Inputs>
std::optional<Inputs> flowFormScreensFromRequest(const QVariant&);

template <>
std::optional<PurchaseFormInputs> flowFormScreensFromRequest(const QVariant& extra) {
    if (const auto request = flowFormScreensRequest<GlobalTagActionFormRequest>(extra)) {
        PurchaseFormInputs inputs;
        inputs.node = request->node;
        if (!request->allocType.isEmpty())
            inputs.allocType = request->allocType;
        inputs.belongItemId = request->belongItemId;
        inputs.task = request->task;
        inputs.presetTags = request->presetTags;
        return inputs;
    }
    if (const auto request = flowFormScreensRequest<MachineTaskFormRequest>(extra)) {
        PurchaseFormInputs inputs;
        inputs.node = request->stock;
        if (!request->allocType.isEmpty())
            inputs.allocType = request->allocType;
        // Without an item the form takes the task's.
        inputs.belongItemId = flowFormScreensText(request->itemId);
        inputs.task = flowFormScreensTask(*request);
        return inputs;
    }
    return std::nullopt;
}

template <>
std::optional<OutsourceFormInputs> flowFormScreensFromRequest(const QVariant& extra) {
    if (const auto request = flowFormScreensRequest<GlobalTagActionFormRequest>(extra)) {
        OutsourceFormInputs inputs;
        inputs.node = request->node;
        inputs.belongItemId = request->belongItemId;
        inputs.focusBatchId = request->focusBatchId;
        inputs.task = request->task;
        inputs.materialSourceType = request->materialSourceType;
        inputs.presetTags = request->presetTags;
        inputs.splitEnabled = request->splitEnabled;
        return inputs;
    }
    if (const auto request = flowFormScreensRequest<MachineTaskFormRequest>(extra)) {
        OutsourceFormInputs inputs;
        inputs.node = request->stock;
        inputs.belongItemId = flowFormScreensText(request->itemId);
        inputs.task = flowFormScreensTask(*request);
        return inputs;
    }
    return std::nullopt;
}

template <>
std::optional<PickingFormInputs> flowFormScreensFromRequest(const QVariant& extra) {
    if (const auto request = flowFormScreensRequest<MachineTaskFormRequest>(extra)) {
        PickingFormInputs inputs;
        inputs.node = request->stock;
        if (!request->allocType.isEmpty())
            inputs.allocType = request->allocType;
        inputs.belongItemId = request->itemId;
        inputs.taskId = request->task.id;
        inputs.partnerId = request->partnerId;
        return inputs;
    }
    return std::nullopt;
}

template <>
std::optional<StockOutFormInputs> flowFormScreensFromRequest(const QVariant& extra) {
    if (const auto request = flowFormScreensRequest<GlobalTagActionFormRequest>(extra)) {
        StockOutFormInputs inputs;
        inputs.node = request->node;
        inputs.nextNode = request->nextNode;
        inputs.belongItemId = request->belongItemId;
        inputs.focusBatchId = request->focusBatchId;
        inputs.presetTags = request->presetTags;
        inputs.splitEnabled = request->splitEnabled;
        return inputs;
    }
    if (const auto request = flowFormScreensRequest<ShelfLotFormRequest>(extra)) {
        StockOutFormInputs inputs;
        inputs.node = request->source;
        inputs.nextNode = request->target;
        inputs.belongItemId = flowFormScreensText(request->itemId);
        inputs.focusBatchId = request->batchId;
        for (const BizTagVo& tag : request->tags)
            inputs.presetTags.push_back(std::make_shared<BizTagVo>(tag));
        inputs.splitEnabled = request->splitTags;
        return inputs;
    }
    return std::nullopt;
}

template <class Inputs>
std::optional<Inputs> flowFormScreensInputs(const QVariant& extra) {
    if (auto converted = flowFormScreensFromRequest<Inputs>(extra))
        return converted;
    if (!extra.canConvert<Inputs>())
        return std::nullopt;
    return extra.value<Inputs>();
}

template <class Inputs, class Dialog>
void flowFormScreensRegister(RoutePageRegistry& screens, const QString& name) {
    screens.registerScreen(name, [](const RoutePageContext& context, QWidget* parent) -> QWidget* {
        const std::optional<Inputs> inputs = flowFormScreensInputs<Inputs>(context.extra);
        if (!inputs || !flowFormScreensReady(*inputs))
            return RoutePageRegistry::placeholder(context, parent);
        return new Dialog(*inputs, AppClock::system(), parent);
    });
}

}  // namespace

void registerFlowFormScreens(RoutePageRegistry& screens) {
    flowFormScreensRegister<PurchaseFormInputs, InwareshPurchaseDialog>(
        screens, QStringLiteral("InwareshPurchaseDialog"));
    flowFormScreensRegister<OutsourceFormInputs, InwareshOutsourceDialog>(
        screens, QStringLiteral("InwareshOutsourceDialog"));
    flowFormScreensRegister<PickingFormInputs, OutwarehsBatchDialog>(screens,
                                                                     QStringLiteral("OutwarehsBatchDialog"));
    flowFormScreensRegister<StockOutFormInputs, OutwarehsStockDialog>(screens,
                                                                      QStringLiteral("OutwarehsStockDialog"));
}

std::optional<StockOutFormInputs> stockOutFormInputsOf(const QVariant& extra) {
    std::optional<StockOutFormInputs> inputs = flowFormScreensInputs<StockOutFormInputs>(extra);
    if (!inputs || !flowFormScreensReady(*inputs))
        return std::nullopt;
    return inputs;
}
