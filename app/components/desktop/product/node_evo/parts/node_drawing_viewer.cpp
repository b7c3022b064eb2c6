#include "components/desktop/product/node_evo/parts/node_drawing_viewer.h"

#include "components/desktop/navigation/router.h"
#include "components/desktop/navigation/workspace_controls.h"
#include "components/desktop/product/view/production_dialogs.h"
#include "components/mobile/common/file/mobile_drawing_viewer_screen.h"
#include "model/biz/stock_vo.h"
#include "utils/app_device_idiom.h"

#include <QCoroFuture>
#include <QWidget>

namespace {

QCoro::Task<> nodeDrawingViewerDialog(QWidget* context, std::function<QWidget*(QWidget*)> content) {
    auto shown = showProductionDialogOrPage(context, std::move(content));
    co_await std::move(shown);
}

QCoro::Task<> nodeDrawingViewerPage(QWidget* context, std::function<QWidget*(QWidget*)> content) {
    QFuture<QVariant> page = pushMaterialPage(context, std::move(content));
    try {
        co_await page;
    } catch (...) {
        // A page that cannot be pushed has nothing to report.
    }
}

}  // namespace

NodeDrawingViewerPorts NodeDrawingViewerPorts::app() {
    NodeDrawingViewerPorts ports;
    ports.desktop = isDesktop();
    // The one drawing viewer the app has; it lists, previews, uploads and deletes.
    ports.viewer = [](QString nodeId, std::function<void(int)> onCount, bool scale,
                      QWidget* parent) -> QWidget* {
        return new MobileDrawingViewerScreen(std::move(nodeId), std::move(onCount), scale,
                                             DrawingViewerServices::app(), parent);
    };
    ports.showDialog = nodeDrawingViewerDialog;
    ports.pushPage = nodeDrawingViewerPage;
    ports.controlAlive = [](QWidget* context) -> std::function<bool()> {
        const WorkspaceControlSourcePtr source = DesktopWorkspaceControls::maybeOf(context);
        if (!source)
            return {};
        return [source] { return source->alive(); };
    };
    return ports;
}

QCoro::Task<> showNodeDrawingViewer(QWidget* context, std::function<void(int count)> onCount, bool scale,
                                    std::shared_ptr<StockVo> node, NodeDrawingViewerPorts ports) {
    if (!node || !node->id || !ports.viewer)
        co_return;
    std::function<bool()> alive = ports.controlAlive ? ports.controlAlive(context) : std::function<bool()>();
    QPointer<QWidget> caller(context);
    auto wrapped = [caller, alive, onCount = std::move(onCount)](int count) {
        if (!caller || (alive && !alive()) || !onCount)
            return;
        onCount(count);
    };
    auto viewer = ports.viewer;
    const QString nodeId = *node->id;
    std::function<QWidget*(QWidget*)> content = [viewer, nodeId, wrapped, scale](QWidget* parent) {
        return viewer(nodeId, wrapped, scale, parent);
    };
    auto& show = ports.desktop ? ports.showDialog : ports.pushPage;
    if (!show)
        co_return;
    auto shown = show(context, std::move(content));
    co_await std::move(shown);
}
