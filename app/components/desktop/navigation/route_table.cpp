#include "components/desktop/navigation/route_table.h"

#include <QStringList>

RouteDefinition RouteDefinition::page(QString path, QString screen, QVariantMap arguments) {
    RouteDefinition route;
    route.path = std::move(path);
    route.screen = std::move(screen);
    route.arguments = std::move(arguments);
    return route;
}

RouteDefinition RouteDefinition::redirect(QString path, QString target) {
    RouteDefinition route;
    route.path = std::move(path);
    route.redirectTo = std::move(target);
    return route;
}

RouteDefinition RouteDefinition::nestedFrame(QString frameScreen, std::vector<RouteDefinition> children) {
    RouteDefinition route;
    route.screen = std::move(frameScreen);
    route.frame = true;
    route.children = std::move(children);
    return route;
}

namespace {

QVariantMap appRoutesStockType(const QString& type) {
    return {{QStringLiteral("stockType"), type}};
}

QVariantMap appRoutesAllocTypes(const QStringList& types) {
    return {{QStringLiteral("types"), types}};
}

AppRouteTable appRoutesBuild() {
    using R = RouteDefinition;
    AppRouteTable t;
    t.login = R::page(QStringLiteral("/"), QStringLiteral("LoginPage"));

    t.branches.push_back({QStringLiteral("/home"),
                          {R::page(QStringLiteral("/home"), QStringLiteral("ProductionPage")),
                           R::page(QStringLiteral("/item/add"), QStringLiteral("AddItemPage")),
                           R::page(QStringLiteral("/item/edit"), QStringLiteral("AddItemPage"))}});
    t.branches.push_back(
        {QStringLiteral("/workbenches"),
         {R::page(QStringLiteral("/workbenches"), QStringLiteral("WorkbenchesPage")),
          R::redirect(QStringLiteral("/workbenches/card"), QStringLiteral("/workbenches")),
          R::redirect(QStringLiteral("/workbenches/table"), QStringLiteral("/workbenches"))}});
    t.branches.push_back({QStringLiteral("/agent"),
                          {R::page(QStringLiteral("/agent"), QStringLiteral("AgentWorkspaceEntry"))}});
    t.branches.push_back({QStringLiteral("/machine_status"),
                          {R::page(QStringLiteral("/machine_status"), QStringLiteral("MachineStatusPage"))}});

    QVariantMap badCondition{{QStringLiteral("presetCondition"),
                              QVariantMap{{QStringLiteral("kind"), QStringLiteral("decimal")},
                                          {QStringLiteral("key"), QStringLiteral("simple#badAmount#GT")},
                                          {QStringLiteral("label"), QStringLiteral("不良数")},
                                          {QStringLiteral("value"), 0}}}};
    t.branches.push_back(
        {QStringLiteral("/stock"),
         {R::nestedFrame(
             QStringLiteral("StockPage"),
             {R::page(QStringLiteral("/stock/FG"), QStringLiteral("StockListPage"),
                      appRoutesStockType(QStringLiteral("FG"))),
              R::page(QStringLiteral("/stock/SFG"), QStringLiteral("StockListPage"),
                      appRoutesStockType(QStringLiteral("SFG"))),
              R::page(QStringLiteral("/stock/RM"), QStringLiteral("StockListPage"),
                      appRoutesStockType(QStringLiteral("RM"))),
              R::page(QStringLiteral("/stock/bad"), QStringLiteral("StockListPage"), badCondition),
              R::page(QStringLiteral("/stock"), QStringLiteral("StockListPage"))})}});

    t.branches.push_back(
        {QStringLiteral("/allocation"),
         {R::nestedFrame(
             QStringLiteral("AllocationPage"),
             {R::page(QStringLiteral("/allocation"), QStringLiteral("AllocOrderListPage")),
              R::page(QStringLiteral("/allocation/purchase"), QStringLiteral("AllocPurchaseListPage")),
              R::page(QStringLiteral("/allocation/outsource"), QStringLiteral("AllocOutsourceListPage")),
              R::page(QStringLiteral("/allocation/product"), QStringLiteral("AllocProductListPage"),
                      appRoutesAllocTypes({QStringLiteral("CS"), QStringLiteral("RS"), QStringLiteral("CST"),
                                           QStringLiteral("RST")})),
              R::page(QStringLiteral("/allocation/repair"), QStringLiteral("AllocProductListPage"),
                      appRoutesAllocTypes({QStringLiteral("CX"), QStringLiteral("RX")})),
              R::page(QStringLiteral("/allocation/alloc"), QStringLiteral("AllocProductListPage"),
                      appRoutesAllocTypes({QStringLiteral("CD"), QStringLiteral("RD")})),
              R::page(QStringLiteral("/allocation/inventory"), QStringLiteral("AllocInventoryListPage"),
                      appRoutesAllocTypes({QStringLiteral("RP"), QStringLiteral("CP")})),
              R::page(QStringLiteral("/allocation/scrap"), QStringLiteral("AllocInventoryListPage"),
                      appRoutesAllocTypes({QStringLiteral("CB"), QStringLiteral("RB")})),
              R::page(QStringLiteral("/allocation/all"), QStringLiteral("AllocAllListPage"))})}});

    t.branches.push_back({QStringLiteral("/process"),
                          {R::page(QStringLiteral("/process"), QStringLiteral("ProcessListPage"))}});
    t.branches.push_back({QStringLiteral("/orders"),
                          {R::page(QStringLiteral("/orders"), QStringLiteral("OrderListPage")),
                           R::page(QStringLiteral("/orders/add"), QStringLiteral("AddOrderPage"))}});
    t.branches.push_back(
        {QStringLiteral("/customer_receivable"),
         {R::page(QStringLiteral("/customer_receivable"), QStringLiteral("CustomerReceivablePage"))}});

    const std::vector<std::pair<const char*, const char*>> basicLocal{
        {"", "ItemListPage"},
        {"/attri", "AttriListPage"},
        {"/attrival", "AttrivalListPage"},
        {"/customer", "CustomerListPage"},
        {"/partner", "PartnerListPage"},
        {"/supplier", "SupplierListPage"},
        {"/item_series", "ItemSeriesListPage"},
        {"/managed_area", "ManagedAreaListPage"},
        {"/factory_area", "FactoryAreaListPage"},
        {"/shelf", "ShelfListPage"},
        {"/calendar", "CalendarPage"},
        {"/team", "TeamListPage"},
        {"/material_type", "MaterialTypeListPage"},
        {"/material_series", "MaterialSeriesListPage"},
        {"/unit", "UnitListPage"},
        {"/process_template", "ProcessTemplateListPage"},
        {"/employe_type", "EmployeTypeListPage"},
        {"/employe", "EmployeListPage"},
        {"/machine", "MachineListPage"},
        {"/tooling", "ToolingListPage"},
        {"/machine_type", "MachineTypeListPage"},
    };
    std::vector<RouteDefinition> basicRoutes;
    for (const auto& [suffix, screen] : basicLocal)
        basicRoutes.push_back(
            R::page(QStringLiteral("/basic_local") + QLatin1String(suffix), QLatin1String(screen)));
    t.branches.push_back({QStringLiteral("/basic_local"),
                          {R::nestedFrame(QStringLiteral("BasicLocalPage"), std::move(basicRoutes))}});

    t.branches.push_back(
        {QStringLiteral("/config"),
         {R::nestedFrame(
             QStringLiteral("ConfigPage"),
             {R::page(QStringLiteral("/config"), QStringLiteral("UserListPage")),
              R::page(QStringLiteral("/config/user_leave"), QStringLiteral("UserLeaveListPage")),
              R::page(QStringLiteral("/config/role"), QStringLiteral("RoleListPage")),
              R::page(QStringLiteral("/config/ai_config"), QStringLiteral("AiConfigPage")),
              R::page(QStringLiteral("/config/ai_accounts"), QStringLiteral("AiAccountPage")),
              R::page(QStringLiteral("/config/ai_funds"), QStringLiteral("AiFundsPage")),
              R::page(QStringLiteral("/config/ai_consumption"), QStringLiteral("AiConsumptionPage"))})}});
    return t;
}

// Depth-first search for the exact path; `chain` receives the frame and the route.
bool appRoutesFind(const std::vector<RouteDefinition>& routes, const QString& path,
                   std::vector<const RouteDefinition*>& chain) {
    for (const RouteDefinition& route : routes) {
        if (!route.frame && route.path == path) {
            chain.push_back(&route);
            return true;
        }
        chain.push_back(&route);
        if (appRoutesFind(route.children, path, chain))
            return true;
        chain.pop_back();
    }
    return false;
}

// Only frames are kept in a chain besides the matched route itself.
std::vector<const RouteDefinition*> appRoutesFramesAndLeaf(const std::vector<const RouteDefinition*>& chain) {
    std::vector<const RouteDefinition*> kept;
    for (size_t i = 0; i < chain.size(); ++i) {
        if (i + 1 == chain.size() || chain[i]->frame)
            kept.push_back(chain[i]);
    }
    return kept;
}

QString appRoutesFirstPath(const std::vector<RouteDefinition>& routes) {
    for (const RouteDefinition& route : routes) {
        if (!route.frame && !route.path.isEmpty())
            return route.path;
        const QString inner = appRoutesFirstPath(route.children);
        if (!inner.isEmpty())
            return inner;
    }
    return {};
}

QString appRoutesWithQuery(const QString& target, const QString& location) {
    const qsizetype q = location.indexOf(QLatin1Char('?'));
    if (q < 0 || target.contains(QLatin1Char('?')))
        return target;
    return target + location.mid(q);
}

}  // namespace

const AppRouteTable& AppRoutes::table() {
    static const AppRouteTable t = appRoutesBuild();
    return t;
}

QString AppRoutes::pathOf(const QString& location) {
    qsizetype end = location.size();
    for (QChar stop : {QLatin1Char('?'), QLatin1Char('#')}) {
        const qsizetype at = location.indexOf(stop);
        if (at >= 0 && at < end)
            end = at;
    }
    QString path = location.left(end);
    if (path.isEmpty())
        path = QStringLiteral("/");
    return path;
}

RouteMatch AppRoutes::match(const AppRouteTable& table, const QString& path) {
    RouteMatch m;
    if (path == table.login.path) {
        m.kind = RouteMatch::Kind::login;
        m.chain.push_back(&table.login);
        return m;
    }
    for (size_t i = 0; i < table.branches.size(); ++i) {
        std::vector<const RouteDefinition*> chain;
        if (appRoutesFind(table.branches[i].routes, path, chain)) {
            m.kind = RouteMatch::Kind::shell;
            m.branchIndex = static_cast<int>(i);
            m.chain = appRoutesFramesAndLeaf(chain);
            return m;
        }
    }
    return m;
}

QString AppRoutes::defaultLocation(const ShellBranchSpec& branch) {
    return appRoutesFirstPath(branch.routes);
}

std::optional<int> AppRoutes::mainShellBranchIndexForPath(const AppRouteTable& table, const QString& path) {
    for (size_t i = 0; i < table.branches.size(); ++i) {
        if (routesContainExactPath(table.branches[i].routes, path))
            return static_cast<int>(i);
    }
    return std::nullopt;
}

bool AppRoutes::routesContainExactPath(const std::vector<RouteDefinition>& routes, const QString& path) {
    for (const RouteDefinition& route : routes) {
        if (!route.frame && route.path == path)
            return true;
        if (routesContainExactPath(route.children, path))
            return true;
    }
    return false;
}

bool AppRoutes::hasAgentEntryAccess(const std::optional<QSet<QString>>& rights) {
    if (!rights)
        return false;
    return rights->contains(QStringLiteral("ai_agent_workspace_r")) ||
           rights->contains(QStringLiteral("ai_billing_self_r")) ||
           rights->contains(QStringLiteral("ai_billing_tenant_r"));
}

std::optional<QString> AppRoutes::agentRedirect(const RouteRedirectContext& context) {
    if (!context.rootMounted)
        return QStringLiteral("/home");
    if (hasAgentEntryAccess(context.rights))
        return std::nullopt;
    return QStringLiteral("/home");
}

RouteResolution AppRoutes::resolve(const AppRouteTable& table, const QString& location,
                                   const RouteRedirectContext& context, int limit) {
    RouteResolution r;
    r.location = location.isEmpty() ? QStringLiteral("/") : location;
    QStringList seen{r.location};
    for (int hops = 0;; ++hops) {
        r.match = match(table, pathOf(r.location));
        const RouteDefinition* leaf = r.match.leaf();
        std::optional<QString> target;
        if (leaf && !leaf->redirectTo.isEmpty())
            target = appRoutesWithQuery(leaf->redirectTo, r.location);
        else if (leaf && leaf->path == QStringLiteral("/agent"))
            target = agentRedirect(context);
        if (!target)
            return r;
        if (hops >= limit || seen.contains(*target)) {
            r.error = QStringLiteral("redirect loop: ") + seen.join(QStringLiteral(" => ")) +
                      QStringLiteral(" => ") + *target;
            r.match = {};
            return r;
        }
        seen << *target;
        r.location = *target;
    }
}
