#include "pages/desktop/allocation/allocation_page.h"

#include "components/desktop/navigation/navigator.h"
#include "components/desktop/navigation/route_page_registry.h"
#include "components/desktop/navigation/router.h"
#include "components/mobile/allocation/alloc_card_pages.h"
#include "pages/desktop/allocation/alloc_list_page.h"
#include "utils/app_clock.h"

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
    // The mobile lists, opened by name with the same arguments ("taskId", "types",
    // "initialParames") and "title".
    for (const auto& [name, kind] : {std::pair{"AllocAllCardPage", AllocCardKind::all},
                                     std::pair{"AllocOutsourceCardPage", AllocCardKind::outsource},
                                     std::pair{"AllocPurchaseCardPage", AllocCardKind::purchase},
                                     std::pair{"AllocProductcardPage", AllocCardKind::product}}) {
        const AllocCardKind k = kind;
        screens.registerScreen(QString::fromUtf8(name), [k](const RoutePageContext& context, QWidget* parent) -> QWidget* {
            const AllocListInputs inputs = alloc_list::inputsFromContext(context);
            AllocCardPageArgs args;
            args.kind = k;
            args.initialParames = inputs.initialParames;
            args.taskId = inputs.taskId;
            args.allocTypes = inputs.allocTypes;
            args.title = context.arguments.value(QStringLiteral("title")).toString();
            return new AllocCardPage(std::move(args), AppClock::system(), parent);
        });
    }
}
