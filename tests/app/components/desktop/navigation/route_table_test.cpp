#include "components/desktop/navigation/route_table.h"

#include <gtest/gtest.h>

namespace {

const AppRouteTable& table() {
    return AppRoutes::table();
}

RouteRedirectContext mountedWith(std::optional<QSet<QString>> rights) {
    return RouteRedirectContext{true, std::move(rights)};
}

}  // namespace

TEST(RouteTableTest, BranchIndexForPath) {
    struct Case {
        QString path;
        std::optional<int> index;
    };
    const std::vector<Case> cases{
        {QStringLiteral("/stock"), 4},
        {QStringLiteral("/stock/FG"), 4},
        {QStringLiteral("/item/edit"), 0},
        {QStringLiteral("/basic_local/unit"), 9},
        {QStringLiteral("/config/ai_funds"), 10},
        {QStringLiteral("/workbenches/card"), 1},
        {QStringLiteral("/agent"), 2},
        {QStringLiteral("/"), std::nullopt},
        {QStringLiteral("/stock/unknown"), std::nullopt},
        {QStringLiteral("/home/"), std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AppRoutes::mainShellBranchIndexForPath(table(), c.path), c.index) << c.path.toStdString();
}

TEST(RouteTableTest, BranchesInOrderWithTheirDefaultLocations) {
    const QStringList roots{"/home",       "/workbenches", "/agent",  "/machine_status",      "/stock",
                            "/allocation", "/process",     "/orders", "/customer_receivable", "/basic_local",
                            "/config"};
    ASSERT_EQ(table().branches.size(), static_cast<size_t>(roots.size()));
    for (qsizetype i = 0; i < roots.size(); ++i) {
        const ShellBranchSpec& branch = table().branches[i];
        EXPECT_EQ(branch.rootPath, roots[i]);
        const QString expected =
            branch.rootPath == QStringLiteral("/stock") ? QStringLiteral("/stock/FG") : roots[i];
        EXPECT_EQ(AppRoutes::defaultLocation(branch), expected) << roots[i].toStdString();
    }
}

TEST(RouteTableTest, MatchesExactlyAndReportsFramesAndArguments) {
    RouteMatch bad = AppRoutes::match(table(), QStringLiteral("/stock/bad"));
    ASSERT_EQ(bad.kind, RouteMatch::Kind::shell);
    ASSERT_NE(bad.frame(), nullptr);
    EXPECT_EQ(bad.frame()->screen, QStringLiteral("StockPage"));
    EXPECT_EQ(bad.leaf()->screen, QStringLiteral("StockListPage"));
    const QVariantMap condition = bad.leaf()->arguments.value(QStringLiteral("presetCondition")).toMap();
    EXPECT_EQ(condition.value(QStringLiteral("key")).toString(), QStringLiteral("simple#badAmount#GT"));
    EXPECT_EQ(condition.value(QStringLiteral("label")).toString(), QStringLiteral("不良数"));
    EXPECT_EQ(condition.value(QStringLiteral("value")).toInt(), 0);

    const RouteMatch all = AppRoutes::match(table(), QStringLiteral("/stock"));
    EXPECT_TRUE(all.leaf()->arguments.isEmpty()) << "all stock types";

    const RouteMatch product = AppRoutes::match(table(), QStringLiteral("/allocation/product"));
    EXPECT_EQ(product.leaf()->arguments.value(QStringLiteral("types")).toStringList(),
              (QStringList{"CS", "RS", "CST", "RST"}));
    EXPECT_EQ(AppRoutes::match(table(), QStringLiteral("/allocation/scrap")).leaf()->screen,
              QStringLiteral("AllocInventoryListPage"));

    const RouteMatch home = AppRoutes::match(table(), QStringLiteral("/item/add"));
    EXPECT_EQ(home.frame(), nullptr);
    EXPECT_EQ(home.branchIndex, 0);

    EXPECT_EQ(AppRoutes::match(table(), QStringLiteral("/")).kind, RouteMatch::Kind::login);
    EXPECT_EQ(AppRoutes::match(table(), QStringLiteral("/basic_local/")).kind, RouteMatch::Kind::none);

    int basicRoutes = 0;
    for (const RouteDefinition& r : table().branches[9].routes.front().children) {
        EXPECT_TRUE(r.path.startsWith(QStringLiteral("/basic_local")));
        ++basicRoutes;
    }
    EXPECT_EQ(basicRoutes, 21);
}

TEST(RouteTableTest, RedirectsOfWorkbenchesAndAgent) {
    const RouteResolution card =
        AppRoutes::resolve(table(), QStringLiteral("/workbenches/card"), mountedWith({}));
    EXPECT_EQ(card.location, QStringLiteral("/workbenches"));
    EXPECT_EQ(card.match.leaf()->screen, QStringLiteral("WorkbenchesPage"));
    EXPECT_EQ(AppRoutes::resolve(table(), QStringLiteral("/workbenches/table?x=1"), mountedWith({})).location,
              QStringLiteral("/workbenches?x=1"));

    struct Case {
        RouteRedirectContext context;
        QString expected;
    };
    const std::vector<Case> cases{
        {mountedWith(std::nullopt), QStringLiteral("/home")},
        {mountedWith(QSet<QString>{QStringLiteral("basic_node_r")}), QStringLiteral("/home")},
        {mountedWith(QSet<QString>{QStringLiteral("ai_billing_self_r")}), QStringLiteral("/agent")},
        {mountedWith(QSet<QString>{QStringLiteral("ai_billing_tenant_r")}), QStringLiteral("/agent")},
        {mountedWith(QSet<QString>{QStringLiteral("ai_agent_workspace_r")}), QStringLiteral("/agent")},
        {RouteRedirectContext{false, QSet<QString>{QStringLiteral("ai_agent_workspace_r")}},
         QStringLiteral("/home")},
    };
    for (const Case& c : cases) {
        const RouteResolution r = AppRoutes::resolve(table(), QStringLiteral("/agent"), c.context);
        EXPECT_EQ(r.location, c.expected);
        EXPECT_TRUE(r.error.isEmpty());
    }
}

TEST(RouteTableTest, RedirectLoopsStopWithAnError) {
    AppRouteTable looping;
    looping.login = RouteDefinition::page(QStringLiteral("/"), QStringLiteral("LoginPage"));
    looping.branches.push_back({QStringLiteral("/a"),
                                {RouteDefinition::redirect(QStringLiteral("/a"), QStringLiteral("/b")),
                                 RouteDefinition::redirect(QStringLiteral("/b"), QStringLiteral("/a"))}});
    const RouteResolution r = AppRoutes::resolve(looping, QStringLiteral("/a"), {});
    EXPECT_FALSE(r.error.isEmpty());
    EXPECT_EQ(r.match.kind, RouteMatch::Kind::none);
}

TEST(RouteTableTest, PathOfALocation) {
    EXPECT_EQ(AppRoutes::pathOf(QStringLiteral("/stock?type=FG#top")), QStringLiteral("/stock"));
    EXPECT_EQ(AppRoutes::pathOf(QString()), QStringLiteral("/"));
    EXPECT_EQ(AppRoutes::pathOf(QStringLiteral("/orders/add")), QStringLiteral("/orders/add"));
}
