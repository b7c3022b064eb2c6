#include "components/desktop/product/node_evo/node_evo_tasks.h"

#include "components/desktop/common/workspace_business_window.h"
#include "components/desktop/navigation/route_page_registry.h"
#include "components/desktop/navigation/router.h"
#include "components/desktop/navigation/workspace_controls.h"
#include "model/biz/stock_vo.h"

#include <QScreen>
#include <QVariantMap>

void showNodeEvoTasks(QWidget* context, const StockVo& node) {
    if (!context || !node.id)
        return;
    RoutePageContext screen;
    screen.screen = QStringLiteral("WorkbenchesCard");
    screen.extra = QVariantMap{{QStringLiteral("nodeId"), *node.id}};
    WorkspaceContentBuilder builder = [screen](QWidget* parent) {
        QWidget* page = router().screens().build(screen, parent);
        if (QScreen* display = parent->screen()) {
            const QSize size = display->availableSize() * 0.9;
            page->setMaximumSize(size);
            page->resize(size);
        }
        return page;
    };
    openWorkspaceBusinessView(context, std::move(builder), DesktopWorkspaceControls::maybeOf(context));
}
