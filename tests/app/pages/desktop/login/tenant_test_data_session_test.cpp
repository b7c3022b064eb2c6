#include "login_test_fixture.h"

#include "pages/desktop/login/tenant_test_data_controller.h"
#include "pages/desktop/login_page.h"

#include <QCoreApplication>
#include <QDir>
#include <QToolButton>

#include <QWidget>

namespace {

class TenantTestDataSessionTest : public LoginTest {
protected:
    void enter(qint64 tenantId) {
        LoginPending<bool> entry(MobileEnterService::prepareTenant(*provider, tenantId));
        ASSERT_TRUE(entry.wait());
        ASSERT_FALSE(entry.failed()) << entry.errorText().toStdString();
        settle();
    }
    void routeChoose() {
        server.route(QStringLiteral("application/g/choose_tenant.ajax"), [](const RecordedRequest& request) {
            return FakeReply::success(
                JsonObject{{QStringLiteral("tenantId"), request.queryValue(QStringLiteral("tenantId")).toLongLong()}});
        });
    }
};

}  // namespace

TEST_F(TenantTestDataSessionTest, LeaveDropsTheEnterpriseAndKeepsOnlyTheUsersOwnDetails) {
    routeSignedIn();
    routeAccess();
    start();
    enter(101);
    ASSERT_EQ(provider->localTenantBLoC().value(), 101);
    ASSERT_TRUE(provider->userDetailBLoC().value().tenantModel);
    QWidget page;
    page.setProperty("blocProvider", QVariant::fromValue<QObject*>(provider.get()));
    auto cancels = std::make_shared<QList<bool>>();
    DesktopTenantTestDataSession session(
        *provider, [&page]() -> QWidget* { return &page; }, dio->dio(), [cancels](bool loggedIn) -> QCoro::Task<> {
            cancels->append(loggedIn);
            co_return;
        });
    awaitTask(session.leave());
    EXPECT_EQ(*cancels, QList<bool>{true});
    EXPECT_EQ(provider->localTenantBLoC().value(), 0);
    EXPECT_FALSE(MobileEnterService::selectedTenantId(*provider));
    const UserDetailVo& user = provider->userDetailBLoC().value();
    EXPECT_EQ(user.id, QStringLiteral("u-1"));
    EXPECT_EQ(user.username, QStringLiteral("13800000000"));
    EXPECT_EQ(user.useDays, 42);
    ASSERT_TRUE(user.tenantList);
    EXPECT_EQ(user.tenantList->size(), 2u);
    EXPECT_FALSE(user.tenantModel);
    EXPECT_FALSE(user.tenantId);
    EXPECT_FALSE(user.resources);
}

TEST_F(TenantTestDataSessionTest, RecoverReloadsTheTargetAndTheListThenLeavesAgain) {
    routeSignedIn();
    routeAccess();
    routeChoose();
    start();
    QWidget page;
    page.setProperty("blocProvider", QVariant::fromValue<QObject*>(provider.get()));
    QPointer<QWidget> context(&page);
    DesktopTenantTestDataSession session(*provider, [context]() -> QWidget* { return context.data(); }, dio->dio());
    server.clearRequests();
    awaitTask(session.recover(102));
    settle();
    const auto choose = server.lastRequest(QStringLiteral("application/g/choose_tenant.ajax"));
    ASSERT_TRUE(choose);
    EXPECT_EQ(choose->queryValue(QStringLiteral("tenantId")), QStringLiteral("102"));
    // The list is read without a tenant after the target was prepared.
    const auto lists = server.requests(QStringLiteral("application/g/update_tenant_list.ajax"));
    ASSERT_GE(lists.size(), 2);
    EXPECT_EQ(lists.last().header("data-tenant"), QByteArray());
    EXPECT_EQ(provider->localTenantBLoC().value(), 0);
    EXPECT_FALSE(MobileEnterService::selectedTenantId(*provider));
    EXPECT_EQ(provider->userDetailBLoC().value().tenantList->size(), 2u);

    // Without the login page the refresh fails, and the enterprise is still left.
    DesktopTenantTestDataSession closed(*provider, []() -> QWidget* { return nullptr; }, dio->dio());
    try {
        awaitTask(closed.recover(102));
        FAIL() << "a closed list was refreshed";
    } catch (const StateError& error) {
        EXPECT_EQ(error.message(), QStringLiteral("tenant_list_closed"));
    }
    EXPECT_EQ(provider->localTenantBLoC().value(), 0);
}

TEST_F(TenantTestDataSessionTest, LoginPageShowsTheMenuOnFlaggedEnterprisesOnly) {
    JsonObject flagged = tenant(101, QStringLiteral("甲厂"));
    flagged.insert(QStringLiteral("clearAllow"), QStringLiteral("Y"));
    JsonObject other = tenant(102, QStringLiteral("乙厂"));
    other.insert(QStringLiteral("clearAllow"), QStringLiteral("N"));
    const JsonObject signedIn = user(JsonArray{JsonValue(flagged), JsonValue(other)});
    server.route(QStringLiteral("application/g/update_tenant_list.ajax"),
                 [signedIn](const RecordedRequest&) { return FakeReply::json(JsonValue(signedIn)); });
    start();
    LoginPage page(*provider);
    page.resize(1000, 700);
    page.show();
    processEventsFor(std::chrono::milliseconds(0));
    ASSERT_EQ(page.face(), LoginPage::Face::signedIn);
    auto* menu = page.findChild<QToolButton*>(QStringLiteral("tenant-data-menu-101"));
    ASSERT_TRUE(menu);
    EXPECT_TRUE(menu->isEnabled());
    EXPECT_FALSE(page.findChild<QToolButton*>(QStringLiteral("tenant-data-menu-102")));
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/../screenshots");
    QDir().mkpath(folder);
    EXPECT_TRUE(page.grab().save(folder + QStringLiteral("/tenant_data_login_menu.png")));
}

// The service answers the list with the user detail itself and "success" beside its fields;
// the refresh publishes it (the demo's refresh after a round reported itself unfinished).
TEST_F(TenantTestDataSessionTest, TheListReplyIsTheUserDetailBesideItsSuccessFlag) {
    routeSignedIn();
    routeAccess();
    routeChoose();
    start();
    server.route(QStringLiteral("application/g/update_tenant_list.ajax"), [](const RecordedRequest&) {
        JsonObject body = user(JsonArray{JsonValue(tenant(101, QStringLiteral("甲厂"))), JsonValue(tenant(102, QStringLiteral("乙厂"))),
                                         JsonValue(tenant(103, QStringLiteral("丙厂")))});
        body.insert(QStringLiteral("success"), true);
        return FakeReply::json(JsonValue(std::move(body)));
    });
    QWidget page;
    page.setProperty("blocProvider", QVariant::fromValue<QObject*>(provider.get()));
    QPointer<QWidget> context(&page);
    DesktopTenantTestDataSession session(*provider, [context]() -> QWidget* { return context.data(); }, dio->dio());
    awaitTask(session.recover(102));
    settle();
    ASSERT_TRUE(provider->userDetailBLoC().value().tenantList);
    EXPECT_EQ(provider->userDetailBLoC().value().tenantList->size(), 3u);
    EXPECT_EQ(provider->localTenantBLoC().value(), 0);
}
