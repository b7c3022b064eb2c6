#include "components/desktop/product/node_evo/operation/node_operation_launcher.h"

#include "components/desktop/product/node_evo/operation/node_operation_preview.h"
#include "components/desktop/product/state/product_view_state.h"
#include "utils/app_scope.h"

NodeOperationOpeners& NodeOperationOpeners::instance() {
    return AppScope::require().service<NodeOperationOpeners>();
}

QCoro::Task<> NodeOperationResultCapture::complete(NodeOperationPreview& preview, bool success) {
    if (!success)
        co_return;
    auto refresh = preview.previewAndRefresh(_receipt);
    co_await std::move(refresh);
}

NodeOperationLauncher::NodeOperationLauncher(ProductViewState& view) : _view(&view) {}

// Each launch copies the view before its first wait: the launcher itself may be gone by then.
QCoro::Task<bool> NodeOperationLauncher::openDesktopView(std::function<QCoro::Task<>()> opener) {
    if (!_view || _view->operationPreviewing())
        co_return false;
    auto open = opener();
    co_await std::move(open);
    co_return true;
}

QCoro::Task<> NodeOperationLauncher::openDesktop(
    std::function<QCoro::Task<std::optional<bool>>(NodeOperationReceiptCallback)> opener,
    std::function<void()> afterSuccess) {
    QPointer<ProductViewState> view = _view;
    if (!view || view->operationPreviewing())
        co_return;
    auto capture = std::make_shared<NodeOperationResultCapture>();
    NodeOperationReceiptCallback callback = [capture](NodeOperationReceipt receipt) {
        capture->capture(std::move(receipt));
    };
    auto open = opener(std::move(callback));
    const bool success = (co_await std::move(open)).value_or(false);
    if (!view)
        co_return;
    auto complete = capture->complete(NodeOperationPreview::of(*view), success);
    co_await std::move(complete);
    if (success && afterSuccess)
        afterSuccess();
}

QCoro::Task<> NodeOperationLauncher::openDesktopWithoutReceipt(
    std::function<QCoro::Task<std::optional<bool>>()> opener, std::function<void()> afterSuccess) {
    QPointer<ProductViewState> view = _view;
    if (!view || view->operationPreviewing())
        co_return;
    auto open = opener();
    const bool success = (co_await std::move(open)).value_or(false);
    if (!success || !view)
        co_return;
    auto refresh = NodeOperationPreview::of(*view).previewAndRefresh(std::nullopt);
    co_await std::move(refresh);
    if (afterSuccess)
        afterSuccess();
}
