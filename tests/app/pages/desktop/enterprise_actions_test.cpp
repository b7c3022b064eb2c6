#include "pages/desktop/enterprise_actions.h"

#include "dao/http_exception.h"
#include "pages/desktop/enterprise_action_menu.h"
#include "utils/errors.h"

#include "home_page_fixture.h"

#include <QPushButton>
#include <QTest>

namespace {

// Ports that record every step in order; single steps can be made to fail or to answer.
struct RecordingPorts {
    QStringList calls;
    QString location = QStringLiteral("/home");
    bool mounted = true;
    bool confirm = true;
    // Runs inside repairLocalCache before the reset callback; may throw.
    std::function<void()> repairFailure;
    // Makes the page unmounted when this step has run.
    QString unmountAfter;

    void step(const QString& name) {
        calls << name;
        if (name == unmountAfter)
            mounted = false;
    }

    EnterpriseActionPorts ports() {
        EnterpriseActionPorts p;
        p.retireWorkspace = [this] { step(QStringLiteral("retire")); };
        p.cancelRemoteSupport = [this](bool loggedIn) -> QCoro::Task<> {
            step(QStringLiteral("cancelRemoteSupport:") +
                 (loggedIn ? QStringLiteral("true") : QStringLiteral("false")));
            co_return;
        };
        p.stopRealtime = [this]() -> QCoro::Task<> {
            step(QStringLiteral("stopRealtime"));
            co_return;
        };
        p.repairLocalCache = [this](std::function<QCoro::Task<>()> beforeReset) -> QCoro::Task<> {
            step(QStringLiteral("repair"));
            if (repairFailure)
                repairFailure();
            co_await beforeReset();
            step(QStringLiteral("stopRealtimeAfterRepair"));
        };
        p.doLogout = [this]() -> QCoro::Task<> {
            step(QStringLiteral("doLogout"));
            co_return;
        };
        p.noLoginAfterFrame = [this] { step(QStringLiteral("noLogin")); };
        p.confirmRepair = [this]() -> QCoro::Task<bool> {
            step(QStringLiteral("confirm"));
            co_return confirm;
        };
        p.location = [this] { return location; };
        p.go = [this](const QString& to) {
            step(QStringLiteral("go:") + to);
            location = to;
        };
        p.mounted = [this] { return mounted; };
        p.showSuccess = [this](const QString& text) { step(QStringLiteral("success:") + text); };
        p.showError = [this](const QString& text) { step(QStringLiteral("error:") + text); };
        return p;
    }
};

}  // namespace

TEST(EnterpriseActionsTest, SwitchRetiresCancelsStopsThenLeaves) {
    RecordingPorts r;
    awaitTask(EnterpriseActions::switchTenant(r.ports()));
    EXPECT_EQ(r.calls, (QStringList{"retire", "cancelRemoteSupport:true", "stopRealtime", "go:/"}));

    RecordingPorts gone;
    gone.unmountAfter = QStringLiteral("cancelRemoteSupport:true");
    awaitTask(EnterpriseActions::switchTenant(gone.ports()));
    EXPECT_EQ(gone.calls, (QStringList{"retire", "cancelRemoteSupport:true"}))
        << "an unmounted page stops there";
}

TEST(EnterpriseActionsTest, LogoutCancelsRemoteSupportBeforeTheServerLogout) {
    RecordingPorts r;
    awaitTask(EnterpriseActions::logout(r.ports()));
    EXPECT_EQ(r.calls, (QStringList{"retire", "cancelRemoteSupport:true", "doLogout", "noLogin"}));

    RecordingPorts gone;
    gone.unmountAfter = QStringLiteral("doLogout");
    awaitTask(EnterpriseActions::logout(gone.ports()));
    EXPECT_FALSE(gone.calls.contains(QStringLiteral("noLogin")));
}

TEST(EnterpriseActionsTest, RepairOrderAndItsFailures) {
    RecordingPorts onLogin;
    onLogin.location = QStringLiteral("/");
    awaitTask(EnterpriseActions::repairLocalCache(onLogin.ports()));
    EXPECT_TRUE(onLogin.calls.isEmpty()) << "nothing happens on the login page";

    RecordingPorts cancelled;
    cancelled.confirm = false;
    awaitTask(EnterpriseActions::repairLocalCache(cancelled.ports()));
    EXPECT_EQ(cancelled.calls, QStringList{"confirm"});

    RecordingPorts ok;
    awaitTask(EnterpriseActions::repairLocalCache(ok.ports()));
    EXPECT_EQ(ok.calls, (QStringList{"confirm", "retire", "repair", "go:/", "stopRealtimeAfterRepair",
                                     QStringLiteral("success:本地缓存修复完成。")}));

    RecordingPorts failed;
    failed.repairFailure = [] {
        throw StateError(QStringLiteral("Reliable Local-cache failed to initialize"));
    };
    awaitTask(EnterpriseActions::repairLocalCache(failed.ports()));
    EXPECT_EQ(failed.calls.last(),
              QStringLiteral("error:本地缓存修复失败：Reliable Local-cache failed to initialize"));

    RecordingPorts transport;
    transport.repairFailure = [] {
        throw HttpException(HttpErrorKind::connectionError, HttpRequest(), QStringLiteral("refused"));
    };
    awaitTask(EnterpriseActions::repairLocalCache(transport.ports()));
    EXPECT_FALSE(transport.calls.last().startsWith(QStringLiteral("error:")))
        << "the client reported it already";

    RecordingPorts afterLeaving;
    afterLeaving.unmountAfter = QStringLiteral("go:/");
    afterLeaving.repairFailure = [] {};
    EnterpriseActionPorts ports = afterLeaving.ports();
    ports.repairLocalCache = [&afterLeaving](std::function<QCoro::Task<>()> beforeReset) -> QCoro::Task<> {
        afterLeaving.step(QStringLiteral("repair"));
        co_await beforeReset();
        throw StateError(QStringLiteral("reset failed"));
    };
    awaitTask(EnterpriseActions::repairLocalCache(ports));
    EXPECT_EQ(afterLeaving.calls.last(), QStringLiteral("go:/")) << "no toast once the page is gone";
}

TEST(EnterpriseActionsTest, NamesShownInTheMenu) {
    UserDetailVo detail;
    EXPECT_EQ(EnterpriseActions::currentTenantName(detail), QStringLiteral("企业操作"));
    TenantVo blank;
    blank.name = QStringLiteral("   ");
    detail.tenantModel = blank;
    EXPECT_EQ(EnterpriseActions::currentTenantName(detail), QStringLiteral("企业操作"));
    EXPECT_EQ(EnterpriseActions::avatarText(EnterpriseActions::currentTenantName(detail)),
              QStringLiteral("企"));
    TenantVo named;
    named.name = QStringLiteral(" 澈岭工厂 ");
    detail.tenantModel = named;
    EXPECT_EQ(EnterpriseActions::currentTenantName(detail), QStringLiteral("澈岭工厂"));
    EXPECT_EQ(EnterpriseActions::avatarText(QStringLiteral("澈岭工厂")), QStringLiteral("澈"));
    EXPECT_EQ(EnterpriseActions::avatarText(QStringLiteral("𠀀厂")), QStringLiteral("𠀀"));

    struct Case {
        std::optional<QString> name;
        std::optional<QString> username;
        QString account;
    };
    for (const Case& c : std::vector<Case>{
             {QStringLiteral("张三"), QStringLiteral(" "), QStringLiteral("张三")},
             {QStringLiteral(" "), std::nullopt, QStringLiteral("当前登录用户")},
             {QStringLiteral("张三"), QStringLiteral("13800000000"), QStringLiteral("张三（13800000000）")},
             {std::nullopt, QStringLiteral("13800000000"), QStringLiteral("13800000000")},
         }) {
        UserDetailVo user;
        user.name = c.name;
        user.username = c.username;
        EXPECT_EQ(EnterpriseActions::currentUserAccount(user), c.account);
    }
}

using EnterpriseMenuTest = HomePageTest;

TEST_F(EnterpriseMenuTest, MenuEntriesRunTheirFlows) {
    RecordingPorts r;
    home->enterpriseActionPorts() = r.ports();
    QTest::mouseClick(home->enterpriseCapsule(), Qt::LeftButton);
    QPointer<EnterpriseActionMenu> menu = home->enterpriseMenu();
    ASSERT_TRUE(menu);
    EXPECT_TRUE(menu->isVisible());
    for (const char* name : {"enterpriseMenuSwitch", "enterpriseMenuRepair", "enterpriseMenuShare",
                             "enterpriseMenuDiagnostics", "enterpriseMenuLogout"})
        EXPECT_TRUE(menu->entry(QLatin1String(name))) << name;
    EXPECT_EQ(menu->entry(QStringLiteral("enterpriseMenuLogout"))->text(), QStringLiteral("退出登录"));
    QTest::mouseClick(menu->entry(QStringLiteral("enterpriseMenuSwitch")), Qt::LeftButton);
    settleEvents();
    EXPECT_TRUE(menu.isNull() || !menu->isVisible()) << "a click closes the menu";
    ASSERT_TRUE(waitUntil([&] { return r.calls.contains(QStringLiteral("go:/")); }));
    EXPECT_EQ(r.calls.first(), QStringLiteral("retire"));
}

TEST_F(EnterpriseMenuTest, RepairDialogAnswers) {
    // Cancel and the close button change nothing; "开始修复" goes on.
    for (const char* button : {"repairCancelButton", "dialogCloseButton", "repairConfirmButton"}) {
        RecordingPorts r;
        EnterpriseActionPorts ports = r.ports();
        ports.confirmRepair = home->enterpriseActionPorts().confirmRepair;
        home->enterpriseActionPorts() = ports;
        home->showEnterpriseActionMenu();
        QTest::mouseClick(home->enterpriseMenu()->entry(QStringLiteral("enterpriseMenuRepair")),
                          Qt::LeftButton);
        settleEvents();
        ASSERT_TRUE(session.rootBlocked()) << "the question stands over the whole app";
        QWidget* dialog = router->rootNavigator()->topRoute()->widget()->findChild<QWidget*>(
            QStringLiteral("repairLocalCacheDialog"));
        ASSERT_TRUE(dialog);
        // A click outside does not close it.
        QTest::mouseClick(router->rootNavigator()->topRoute()->widget(), Qt::LeftButton, {}, QPoint(2, 2));
        settleEvents();
        ASSERT_TRUE(session.rootBlocked());
        QTest::mouseClick(dialog->findChild<QPushButton*>(QLatin1String(button)), Qt::LeftButton);
        settleEvents();
        EXPECT_FALSE(session.rootBlocked());
        const bool goesOn = QLatin1String(button) == QLatin1String("repairConfirmButton");
        EXPECT_EQ(r.calls.contains(QStringLiteral("retire")), goesOn) << button;
    }
}

TEST_F(EnterpriseMenuTest, SwitchTenantReturnsToLoginStillSignedIn) {
    // The real steps of the home page, with the server and live data of the fixture.
    home->showEnterpriseActionMenu();
    QTest::mouseClick(home->enterpriseMenu()->entry(QStringLiteral("enterpriseMenuSwitch")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return router->location() == QStringLiteral("/"); }));
    settleEvents();
    EXPECT_TRUE(home.isNull());
    EXPECT_FALSE(session.bound());
    EXPECT_TRUE(provider->userDetailBLoC().value().id.has_value()) << "still signed in";
    EXPECT_FALSE(provider->liveDataActive().value());
}
