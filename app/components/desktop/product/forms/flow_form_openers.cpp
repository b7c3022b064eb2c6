#include "components/desktop/product/forms/flow_form_openers.h"

#include "components/common/product/node_operation_receipt.h"
#include "components/desktop/product/forms/inwaresh_outsource_dialog.h"
#include "components/desktop/product/forms/inwaresh_purchase_dialog.h"
#include "components/desktop/product/forms/outwarehs_batch_dialog.h"
#include "components/desktop/product/forms/outwarehs_stock_dialog.h"
#include "components/desktop/product/node_evo/button/card_button_define.h"
#include "components/desktop/product/node_evo/operation/node_operation_launcher.h"
#include "components/desktop/product/view/production_dialogs.h"
#include "model/biz/stock_vo.h"
#include "model/biz/task_vo.h"
#include "utils/app_clock.h"

#include <QCoroTask>
#include <QVariant>

namespace {

// Shows the form the builder makes as a production dialog; its answer, none when closed.
QCoro::Task<std::optional<bool>> flowFormOpenerShow(QWidget* context, WorkspaceContentBuilder builder) {
    QCoro::Task<std::optional<QVariant>> shown = showProductionDialog(context, std::move(builder));
    const std::optional<QVariant> result = co_await std::move(shown);
    if (!result)
        co_return std::nullopt;
    co_return std::optional<bool>(result->toBool());
}

std::function<void(const NodeOperationReceipt&)> flowFormOpenerReceipt(NodeOperationReceiptCallback onReceipt) {
    return [onReceipt](const NodeOperationReceipt& receipt) {
        if (onReceipt)
            onReceipt(receipt);
    };
}

QCoro::Task<std::optional<bool>> flowFormOpenPurchase(bool returnMode, NodeOperationLaunchInputs in,
                                                      NodeOperationReceiptCallback onReceipt) {
    if (!in.context || !in.stock)
        co_return std::nullopt;
    InwareshPurchaseDialogInputs inputs;
    inputs.node = in.stock;
    inputs.belongItemId = in.itemId;
    inputs.allocType = returnMode ? QStringLiteral("CGT") : QStringLiteral("RG");
    if (!returnMode) {
        inputs.physicalBatchRouteNodeIds = in.batchRoute;
        if (in.task)
            inputs.task = std::make_shared<TaskVo>(*in.task);
        inputs.onOperationReceipt = flowFormOpenerReceipt(onReceipt);
    }
    WorkspaceContentBuilder builder = [inputs](QWidget* parent) -> QWidget* {
        return new InwareshPurchaseDialog(inputs, AppClock::system(), parent);
    };
    auto shown = flowFormOpenerShow(in.context.data(), std::move(builder));
    co_return co_await std::move(shown);
}

NodeOperationOpener flowFormPurchaseOpener(bool returnMode) {
    return [returnMode](NodeOperationLaunchInputs in, NodeOperationReceiptCallback onReceipt) {
        return flowFormOpenPurchase(returnMode, std::move(in), std::move(onReceipt));
    };
}

// An outsourcing node's "入库" opens the outsourcing receipt; any other node's goes on to
// the opener registered before (the production report).
QCoro::Task<std::optional<bool>> flowFormOpenProductIn(NodeOperationOpener previous, NodeOperationLaunchInputs in,
                                                       NodeOperationReceiptCallback onReceipt) {
    if (!in.stock || in.stock->type != QStringLiteral("Outsource")) {
        if (!previous)
            co_return std::nullopt;
        auto opened = previous(std::move(in), std::move(onReceipt));
        co_return co_await std::move(opened);
    }
    if (!in.context)
        co_return std::nullopt;
    InwareshOutsourceDialogInputs inputs;
    inputs.node = in.stock;
    inputs.belongItemId = in.itemId;
    inputs.focusBatchId = in.focusBatchId;
    inputs.physicalBatchRouteNodeIds = in.batchRoute;
    if (in.task)
        inputs.task = std::make_shared<TaskVo>(*in.task);
    inputs.onOperationReceipt = flowFormOpenerReceipt(onReceipt);
    WorkspaceContentBuilder builder = [inputs](QWidget* parent) -> QWidget* {
        return new InwareshOutsourceDialog(inputs, AppClock::system(), parent);
    };
    auto shown = flowFormOpenerShow(in.context.data(), std::move(builder));
    co_return co_await std::move(shown);
}

NodeOperationOpener flowFormProductInOpener(NodeOperationOpener previous) {
    return [previous](NodeOperationLaunchInputs in, NodeOperationReceiptCallback onReceipt) {
        return flowFormOpenProductIn(previous, std::move(in), std::move(onReceipt));
    };
}

// "领料": the node's materials, picked for an outsourcing node as "CW", else as "CS".
QCoro::Task<std::optional<bool>> flowFormPickingOpener(NodeOperationLaunchInputs in,
                                                       NodeOperationReceiptCallback onReceipt) {
    if (!in.context || !in.stock)
        co_return std::nullopt;
    OutwarehsBatchDialogInputs inputs;
    inputs.node = in.stock;
    inputs.allocType = in.stock->type == QStringLiteral("Outsource") ? QStringLiteral("CW") : QStringLiteral("CS");
    inputs.belongItemId = in.itemId.value_or(QString());
    inputs.focusBatchId = in.focusBatchId;
    inputs.onOperationReceipt = flowFormOpenerReceipt(onReceipt);
    WorkspaceContentBuilder builder = [inputs](QWidget* parent) -> QWidget* {
        return new OutwarehsBatchDialog(inputs, AppClock::system(), parent);
    };
    auto shown = flowFormOpenerShow(in.context.data(), std::move(builder));
    co_return co_await std::move(shown);
}

// "出料": the node's stock to the node after it.
QCoro::Task<std::optional<bool>> flowFormStockOutOpener(NodeOperationLaunchInputs in,
                                                        NodeOperationReceiptCallback onReceipt) {
    if (!in.context || !in.stock || !in.successor)
        co_return std::nullopt;
    OutwarehsStockDialogInputs inputs;
    inputs.node = in.stock;
    inputs.nextNode = in.successor;
    inputs.belongItemId = in.itemId;
    inputs.focusBatchId = in.focusBatchId;
    inputs.onOperationReceipt = flowFormOpenerReceipt(onReceipt);
    WorkspaceContentBuilder builder = [inputs](QWidget* parent) -> QWidget* {
        return new OutwarehsStockDialog(inputs, AppClock::system(), parent);
    };
    auto shown = flowFormOpenerShow(in.context.data(), std::move(builder));
    co_return co_await std::move(shown);
}

}  // namespace

void registerFlowFormOpeners(NodeOperationOpeners& openers) {
    openers.set(NodeCardButtonId::purchaseIn, flowFormPurchaseOpener(false));
    openers.set(NodeCardButtonId::purchaseReturn, flowFormPurchaseOpener(true));
    openers.set(NodeCardButtonId::materialOut, flowFormPickingOpener);
    openers.set(NodeCardButtonId::stockOut, flowFormStockOutOpener);
    openers.set(NodeCardButtonId::productIn, flowFormProductInOpener(openers.find(NodeCardButtonId::productIn)));
}
