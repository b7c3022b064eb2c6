#include "pages/desktop/allocation/allocation_page.h"

#include "components/desktop/navigation/navigator.h"
#include "components/desktop/navigation/route_page_registry.h"
#include "components/desktop/navigation/router.h"
#include "pages/desktop/allocation/alloc_list_page.h"

AllocationPage::AllocationPage(QWidget* child, SideNavRouting routing, QWidget* parent)
    : SideNavFrame(QStringLiteral("allocation"), buildItems(), child, std::move(routing), parent) {}

QList<SideNavItem> AllocationPage::buildItems() {
    const auto e = [](const char* label, const char* route) {
        return SideNavItem{QString::fromUtf8(label), QString::fromUtf8(route)};
    };
    return {e("订单发/退", "/allocation"),
            e("采购入/退", "/allocation/purchase"),
            e("委外出入", "/allocation/outsource"),
            {},
            e("生产流转记录", "/allocation/product"),
            e("返修流转记录", "/allocation/repair"),
            e("调拨流转记录", "/allocation/alloc"),
            {},
            e("盘点记录", "/allocation/inventory"),
            e("不良回退记录", "/allocation/scrap"),
            {},
            e("完整流转记录", "/allocation/all")};
}

void AllocationPage::registerRoutes(RoutePageRegistry& screens) {
    screens.registerScreen(QStringLiteral("AllocationPage"), [](const RoutePageContext& context, QWidget* parent) {
        SideNavRouting routing;
        routing.location = [] { return router().location(); };
        routing.go = [](const QString& route) { router().go(route); };
        auto* page = new AllocationPage(context.innerNavigator, std::move(routing), parent);
        QObject::connect(&router(), &AppRouter::locationChanged, page, &AllocationPage::refreshSelection);
        return static_cast<QWidget*>(page);
    });
    AllocListPage::registerRoutes(screens);
}
