#include "pages/desktop/config/config_page.h"

#include "components/desktop/navigation/navigator.h"
#include "components/desktop/navigation/route_page_registry.h"
#include "components/desktop/navigation/router.h"
#include "state/bloc_provider.h"
#include "state/local_tenant_bloc.h"
#include "state/user_detail_bloc.h"

ConfigPage::ConfigPage(QWidget* child, ConfigPageOptions options, QWidget* parent)
    : SideNavFrame(QStringLiteral("config"), buildItems(options.aiOpsAllowed), child,
                   {std::move(options.location), std::move(options.go)}, parent) {}

QList<ConfigNavItem> ConfigPage::buildItems(bool aiOpsAllowed) {
    QList<ConfigNavItem> items{
        {QStringLiteral("在职用户"), QStringLiteral("/config")},
        {QStringLiteral("离职用户"), QStringLiteral("/config/user_leave")},
        {},
        {QStringLiteral("角色管理"), QStringLiteral("/config/role")},
    };
    if (aiOpsAllowed) {
        items << ConfigNavItem{}
              << ConfigNavItem{QStringLiteral("AI 配置"), QStringLiteral("/config/ai_config")}
              << ConfigNavItem{QStringLiteral("租户账户表"), QStringLiteral("/config/ai_accounts")}
              << ConfigNavItem{QStringLiteral("AI 资金管理"), QStringLiteral("/config/ai_funds")}
              << ConfigNavItem{QStringLiteral("AI 消费与异常"), QStringLiteral("/config/ai_consumption")};
    }
    return items;
}

void ConfigPage::registerRoute(RoutePageRegistry& screens) {
    screens.registerScreen(
        QStringLiteral("ConfigPage"), [](const RoutePageContext& context, QWidget* parent) {
            BlocProvider& provider = BlocProvider::of(parent);
            ConfigPageOptions options;
            options.location = [] { return router().location(); };
            options.go = [](const QString& route) { router().go(route); };
            options.aiOpsAllowed = provider.localTenantBLoC().value() == 1 &&
                                   provider.userDetailBLoC().hasResource(QStringLiteral("support_s"));
            auto* page = new ConfigPage(context.innerNavigator, std::move(options), parent);
            QObject::connect(&router(), &AppRouter::locationChanged, page, &ConfigPage::refreshSelection);
            return static_cast<QWidget*>(page);
        });
}
