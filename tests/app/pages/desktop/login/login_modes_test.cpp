#include "login_test_fixture.h"

#include "pages/desktop/login/create_tenant_form.h"
#include "pages/desktop/login/login_controls.h"
#include "pages/desktop/login/login_mode_form.h"
#include "pages/desktop/login/smscode_input.h"
#include "pages/desktop/login_page.h"
#include "utils/json_reader.h"

#include "fake_clock.h"

#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

namespace {

const QString loginModesSignInPath = QStringLiteral("login_check");
const QString loginModesSmsPath = QStringLiteral("application/anon/generate_smscode.ajax");
const QString loginModesInsertPath = QStringLiteral("application/g/insert.do");

// The reset and registration forms, the SMS code field and the create-enterprise view on
// the real login page against the fixture server.
class LoginModesTest : public LoginTest {
protected:
    void TearDown() override {
        page.reset();
        LoginTest::TearDown();
    }

    LoginPage& showPage() {
        LoginPage::Options options;
        options.clock = &clock;
        options.cancelRemoteSupport = [](bool) -> QCoro::Task<> { co_return; };
        page = std::make_unique<LoginPage>(*provider, std::move(options));
        page->resize(1280, 860);
        page->show();
        processEventsFor(std::chrono::milliseconds(0));
        return *page;
    }
    template <class T = QWidget>
    T* find(const QString& name) const {
        for (T* w : page->findChildren<T*>(name)) {
            if (w->isVisibleTo(page.get()))
                return w;
        }
        return nullptr;
    }
    QLineEdit* input(const QString& field) const { return find<QLineEdit>(field + QStringLiteral("Input")); }
    QString fieldMessage(const QString& field) const {
        QLabel* label = find<QLabel>(field + QStringLiteral("Message"));
        return label ? label->text() : QString();
    }
    void type(const QString& field, const QString& text) {
        QLineEdit* edit = input(field);
        ASSERT_NE(edit, nullptr) << field.toStdString();
        edit->setFocus();
        // QTest types ASCII only: Chinese text arrives as one edit.
        edit->setText(edit->text() + text);
        Q_EMIT edit->textEdited(edit->text());
    }
    void click(const QString& name) {
        QWidget* w = find(name);
        ASSERT_NE(w, nullptr) << name.toStdString();
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
        processEventsFor(std::chrono::milliseconds(0));
    }
    void routeSmscode() {
        server.route(loginModesSmsPath, [](const RecordedRequest&) { return FakeReply::success(); });
    }
    void routeSignIn() {
        server.route(QStringLiteral("POST"), loginModesSignInPath, [](const RecordedRequest&) {
            return FakeReply::success(JsonValue(user()), QStringLiteral("登录成功"));
        });
    }
    void startSignedOut() {
        routeSignedOut();
        start();
        notices.clear();
    }
    void saveScreenshot(const QString& name) {
        const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/../screenshots");
        QDir().mkpath(folder);
        EXPECT_TRUE(page->grab().save(folder + QLatin1Char('/') + name));
    }
    SmscodeInput* smscode() const { return find<SmscodeInput>(QStringLiteral("smscodeInput")); }

    FakeClock clock;
    std::unique_ptr<LoginPage> page;
};

TEST_F(LoginModesTest, TheSmsCountdownRunsSixtySecondsAndSendsOnlyForANumber) {
    struct Case {
        const char* number;
        int requests;
    };
    for (const Case& c : {Case{"", 0}, Case{"138 0000 0000", 1}}) {
        SCOPED_TRACE(c.number);
        page.reset();
        newCase();
        startSignedOut();
        routeSmscode();
        showPage();
        click(QStringLiteral("loginForgotLink"));
        type(QStringLiteral("loginUsername"), QString::fromUtf8(c.number));
        ASSERT_NE(smscode(), nullptr);
        click(QStringLiteral("smscodeSendButton"));
        EXPECT_EQ(smscode()->countdown(), 60);
        EXPECT_EQ(find<QLabel>(QStringLiteral("smscodeCountdown"))->text(), QStringLiteral("60s"));
        EXPECT_EQ(find(QStringLiteral("smscodeSendButton")), nullptr);
        ASSERT_TRUE(waitUntil([&] { return server.requestCount(loginModesSmsPath) == c.requests; }));
        if (c.requests) {
            // The number goes as typed.
            EXPECT_EQ(server.lastRequest(loginModesSmsPath)->queryValue(QStringLiteral("username")),
                      QString::fromUtf8(c.number));
            saveScreenshot(QStringLiteral("login_reset_countdown.png"));
        }
        // A second press meanwhile sends nothing and does not restart the count.
        smscode()->sendMsg();
        clock.advance(std::chrono::seconds(1));
        EXPECT_EQ(find<QLabel>(QStringLiteral("smscodeCountdown"))->text(), QStringLiteral("59s"));
        clock.advance(std::chrono::seconds(58));
        EXPECT_EQ(find<QLabel>(QStringLiteral("smscodeCountdown"))->text(), QStringLiteral("1s"));
        clock.advance(std::chrono::seconds(1));
        EXPECT_NE(find(QStringLiteral("smscodeSendButton")), nullptr);
        EXPECT_EQ(find(QStringLiteral("smscodeCountdown")), nullptr);
        EXPECT_EQ(clock.pendingTimers(), 0);
        processEventsFor(std::chrono::milliseconds(20));
        EXPECT_EQ(server.requestCount(loginModesSmsPath), c.requests);
    }
}

TEST_F(LoginModesTest, LeavingTheModeDropsTheCodeFieldAndItsTimer) {
    startSignedOut();
    routeSmscode();
    showPage();
    click(QStringLiteral("loginRegisterLink"));
    type(QStringLiteral("loginSmscode"), QStringLiteral("4321"));
    click(QStringLiteral("smscodeSendButton"));
    EXPECT_EQ(clock.pendingTimers(), 1);
    click(QStringLiteral("loginBackToPasswordLink"));
    processEventsFor(std::chrono::milliseconds(0));
    EXPECT_EQ(clock.pendingTimers(), 0);
    clock.advance(std::chrono::seconds(2));
    // Back in the mode the field is empty and ready, while the page keeps the former code.
    click(QStringLiteral("loginRegisterLink"));
    EXPECT_EQ(input(QStringLiteral("loginSmscode"))->text(), QString());
    EXPECT_NE(find(QStringLiteral("smscodeSendButton")), nullptr);
    EXPECT_EQ(page->smscode(), QStringLiteral("4321"));
}

TEST_F(LoginModesTest, EmptyOrInvalidFieldsKeepTheRequestBack) {
    struct Case {
        int mode;
        const char* number;
        const char* code;
        const char* password;
        const char* numberMessage;
        const char* codeMessage;
        const char* passwordMessage;
    };
    for (const Case& c : {Case{1, "", "", "", "请输入手机号", "此字段为必填项", "请输入登录密码"},
                          Case{1, "12812345678", "1234", "new", "请输入手机号", "", ""},
                          Case{2, "13812345678", "", "pw", "", "此字段为必填项", ""},
                          Case{2, "13812345678", "1234", "", "", "", "请输入登录密码"}}) {
        SCOPED_TRACE(c.number);
        page.reset();
        newCase();
        startSignedOut();
        routeSignIn();
        showPage();
        page->setMode(c.mode);
        type(QStringLiteral("loginUsername"), QString::fromUtf8(c.number));
        type(QStringLiteral("loginSmscode"), QString::fromUtf8(c.code));
        type(QStringLiteral("loginPassword"), QString::fromUtf8(c.password));
        click(QStringLiteral("loginModeSubmitButton"));
        EXPECT_EQ(fieldMessage(QStringLiteral("loginUsername")), QString::fromUtf8(c.numberMessage));
        EXPECT_EQ(fieldMessage(QStringLiteral("loginSmscode")), QString::fromUtf8(c.codeMessage));
        EXPECT_EQ(fieldMessage(QStringLiteral("loginPassword")), QString::fromUtf8(c.passwordMessage));
        processEventsFor(std::chrono::milliseconds(20));
        EXPECT_EQ(server.requestCount(loginModesSignInPath), 0);
    }
}

TEST_F(LoginModesTest, ResetAndRegistrationSignInWithTheirModeWhateverTheConsent) {
    struct Case {
        int mode;
        const char* button;
        const char* viewname;
    };
    for (const Case& c : {Case{1, "重置并登录", nullptr}, Case{2, "完成创建", "李四"}}) {
        SCOPED_TRACE(c.mode);
        page.reset();
        newCase();
        startSignedOut();
        routeSignIn();
        showPage();
        page->setAgreed(false);
        page->setMode(c.mode);
        EXPECT_EQ(find<QPushButton>(QStringLiteral("loginModeSubmitButton"))->text(),
                  QString::fromUtf8(c.button));
        type(QStringLiteral("loginUsername"), QStringLiteral("13812345678"));
        type(QStringLiteral("loginSmscode"), QStringLiteral("2468"));
        type(QStringLiteral("loginPassword"), QStringLiteral("new-secret"));
        if (c.viewname)
            type(QStringLiteral("loginViewname"), QString::fromUtf8(c.viewname));
        if (c.mode == 2)
            saveScreenshot(QStringLiteral("login_register_form.png"));
        click(QStringLiteral("loginModeSubmitButton"));
        ASSERT_TRUE(waitUntil([&] { return page->face() == LoginPage::Face::signedIn; }));
        const JsonValue body = server.lastRequest(loginModesSignInPath)->json();
        EXPECT_EQ(body[u"mode"], JsonValue(c.mode));
        EXPECT_EQ(body[u"username"], JsonValue("13812345678"));
        EXPECT_EQ(body[u"password"], JsonValue("new-secret"));
        EXPECT_EQ(body[u"smscode"], JsonValue("2468"));
        if (c.viewname) {
            EXPECT_EQ(body[u"viewname"], JsonValue(QString::fromUtf8(c.viewname)));
        }
    }
}

TEST_F(LoginModesTest, ANameTypedForRegistrationTravelsWithALaterPasswordSignIn) {
    startSignedOut();
    routeSignIn();
    showPage();
    click(QStringLiteral("loginRegisterLink"));
    EXPECT_NE(find(QStringLiteral("loginRegisterNote")), nullptr);
    type(QStringLiteral("loginViewname"), QStringLiteral("王五"));
    click(QStringLiteral("loginBackToPasswordLink"));
    type(QStringLiteral("loginUsername"), QStringLiteral("13812345678"));
    type(QStringLiteral("loginPassword"), QStringLiteral("secret"));
    click(QStringLiteral("loginSubmitButton"));
    ASSERT_TRUE(waitUntil([&] { return server.requestCount(loginModesSignInPath) == 1; }));
    const JsonValue body = server.lastRequest(loginModesSignInPath)->json();
    EXPECT_EQ(body[u"mode"], JsonValue(0));
    EXPECT_EQ(body[u"viewname"], JsonValue("王五"));
}

// ---- create enterprise ----------------------------------------------------------------

class CreateTenantTest : public LoginModesTest {
protected:
    void startSignedIn() {
        routeSignedIn();
        start();
    }
};

TEST_F(CreateTenantTest, AnEmptyNameIsRefusedOnlyWhenCreating) {
    startSignedIn();
    server.route(loginModesInsertPath, [](const RecordedRequest&) { return FakeReply::success(); });
    showPage();
    click(QStringLiteral("loginCreateEnterpriseLink"));
    ASSERT_NE(find(QStringLiteral("createEnterpriseView")), nullptr);
    // Leaving the field does not check it.
    input(QStringLiteral("createTenantName"))->setFocus();
    find(QStringLiteral("createTenantButton"))->setFocus();
    EXPECT_EQ(fieldMessage(QStringLiteral("createTenantName")), QString());
    click(QStringLiteral("createTenantButton"));
    EXPECT_EQ(fieldMessage(QStringLiteral("createTenantName")), QStringLiteral("请输入企业名称"));
    processEventsFor(std::chrono::milliseconds(20));
    EXPECT_EQ(server.requestCount(loginModesInsertPath), 0);
    saveScreenshot(QStringLiteral("login_create_enterprise.png"));
}

TEST_F(CreateTenantTest, CreatingReturnsToTheReloadedListOrKeepsTheOldOneWhenTheReloadFails) {
    for (bool reloadFails : {false, true}) {
        SCOPED_TRACE(reloadFails);
        page.reset();
        newCase();
        startSignedIn();
        server.route(loginModesInsertPath, [](const RecordedRequest&) { return FakeReply::success(); });
        server.route(QStringLiteral("application/g/update_tenant_list.ajax"),
                     [reloadFails](const RecordedRequest&) {
                         if (reloadFails)
                             return FakeReply::text(500, "down");
                         return FakeReply::json(
                             JsonValue(user(JsonArray{JsonValue(tenant(101, QStringLiteral("甲厂"))),
                                                      JsonValue(tenant(102, QStringLiteral("乙厂"))),
                                                      JsonValue(tenant(103, QStringLiteral("新厂")))})));
                     });
        showPage();
        click(QStringLiteral("loginCreateEnterpriseLink"));
        type(QStringLiteral("createTenantName"), QStringLiteral("新厂"));
        click(QStringLiteral("createTenantButton"));
        ASSERT_TRUE(waitUntil([&] { return find(QStringLiteral("loginTenantCard-101")) != nullptr; }));
        ASSERT_TRUE(waitUntil([&] {
            return server.requestCount(QStringLiteral("application/g/update_tenant_list.ajax")) >= 2;
        }));
        processEventsFor(std::chrono::milliseconds(20));
        EXPECT_EQ(server.lastRequest(loginModesInsertPath)->json(),
                  JsonReader::parse(R"({"tenantVo":{"name":"新厂","city":null},"initData":false})"));
        if (!reloadFails) {
            ASSERT_TRUE(waitUntil([&] { return find(QStringLiteral("loginTenantCard-103")) != nullptr; }));
        }
        processEventsFor(std::chrono::milliseconds(50));
        EXPECT_EQ(find(QStringLiteral("loginTenantCard-103")) != nullptr, !reloadFails);
        EXPECT_EQ(page->face(), LoginPage::Face::signedIn);
    }
}

TEST_F(CreateTenantTest, ARefusalKeepsTheFormAndBackLeavesWithoutSending) {
    startSignedIn();
    server.route(loginModesInsertPath,
                 [](const RecordedRequest&) { return FakeReply::failure(QStringLiteral("名称已存在")); });
    showPage();
    click(QStringLiteral("loginCreateEnterpriseLink"));
    type(QStringLiteral("createTenantName"), QStringLiteral("甲厂"));
    click(QStringLiteral("createTenantButton"));
    ASSERT_TRUE(waitUntil([&] { return server.requestCount(loginModesInsertPath) == 1; }));
    ASSERT_TRUE(
        waitUntil([&] { return !find<LoginBusyButton>(QStringLiteral("createTenantButton"))->isBusy(); }));
    EXPECT_EQ(input(QStringLiteral("createTenantName"))->text(), QStringLiteral("甲厂"));
    EXPECT_TRUE(page->creatingEnterprise());

    click(QStringLiteral("loginBackToTenantsLink"));
    EXPECT_FALSE(page->creatingEnterprise());
    click(QStringLiteral("loginCreateEnterpriseLink"));
    EXPECT_EQ(input(QStringLiteral("createTenantName"))->text(), QString());
    EXPECT_EQ(server.requestCount(loginModesInsertPath), 1);
}

}  // namespace
