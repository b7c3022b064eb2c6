#include "login_test_fixture.h"

#include "pages/desktop/login/login_controls.h"
#include "pages/desktop/login/login_settings.h"
#include "pages/desktop/login_page.h"
#include "utils/json_writer.h"

#include "fake_clock.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

namespace {

const QString loginPageTestSignInPath = QStringLiteral("login_check");
const QString loginPageTestAccessPath = QStringLiteral("application/g/load_user_force.ajax");

class LoginPageTest : public LoginTest {
protected:
    void TearDown() override {
        page.reset();
        LoginTest::TearDown();
    }

    // The page over a started state holder, shown at the design size.
    LoginPage& showPage() {
        LoginPage::Options options;
        options.navigate = [this](const QString& location) { locations << location; };
        options.openUrl = [this](const QString& url) { openedUrls << url; };
        options.clock = &clock;
        options.cancelRemoteSupport = [cancels = remoteSupportCancels](bool loggedIn) -> QCoro::Task<> {
            cancels->append(loggedIn);
            co_return;
        };
        page = std::make_unique<LoginPage>(*provider, std::move(options));
        page->resize(1904, 1072);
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
        QTest::keyClicks(edit, text);
    }
    void click(const QString& name) {
        QWidget* w = find(name);
        ASSERT_NE(w, nullptr) << name.toStdString();
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
        processEventsFor(std::chrono::milliseconds(0));
    }
    QStringList errorToasts() const {
        QStringList texts;
        for (InfoBar* bar : page->findChildren<InfoBar*>()) {
            if (bar->isVisible() && bar->severity() == AdaptiveSeverity::error)
                texts << bar->text();
        }
        return texts;
    }
    void routeSignIn(JsonObject signedIn = user()) {
        server.route(QStringLiteral("POST"), loginPageTestSignInPath,
                     [signedIn](const RecordedRequest& request) {
                         if (request.json()[u"password"] != JsonValue("secret"))
                             return FakeReply::failure(QStringLiteral("用户名或密码错误"));
                         return FakeReply::success(JsonValue(signedIn), QStringLiteral("登录成功"));
                     });
    }
    void startSignedOut() {
        routeSignedOut();
        start();
        notices.clear();
    }
    void startSignedIn() {
        routeSignedIn();
        start();
    }
    void saveScreenshot(const QString& name) {
        const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/../screenshots");
        QDir().mkpath(folder);
        EXPECT_TRUE(page->grab().save(folder + QLatin1Char('/') + name));
    }

    FakeClock clock;
    std::unique_ptr<LoginPage> page;
    QStringList locations;
    QStringList openedUrls;
    // The flags of the remote-support cancels; outlives the page.
    std::shared_ptr<QList<bool>> remoteSupportCancels = std::make_shared<QList<bool>>();
};

TEST_F(LoginPageTest, TheMobileNumberCheckIgnoresSeparatorsAndKnowsTheCarrierPrefixes) {
    struct Case {
        const char* text;
        bool valid;
    };
    for (const Case& c : {Case{"13812345678", true}, Case{"138 1234 5678", true}, Case{"138-1234-5678", true},
                          Case{"19912345678", true}, Case{"16212345678", true}, Case{"12812345678", false},
                          Case{"1381234567", false}, Case{"138123456789", false}, Case{"14412345678", false},
                          Case{"19412345678", false}, Case{"23812345678", false}, Case{"", false}}) {
        EXPECT_EQ(LoginPage::isValidMobileNumber(QString::fromUtf8(c.text)), c.valid) << c.text;
    }
}

TEST_F(LoginPageTest, StartUpShowsTheWaitingCardThenTheEnterprisesOfAStillValidSession) {
    auto gate = newGate();
    server.route(QStringLiteral("application/g/update_tenant_list.ajax"), [gate](const RecordedRequest&) {
        gate->pass();
        return FakeReply::json(JsonValue(user()));
    });
    BlocProvider::Options options;
    options.liveData = &liveData;
    provider = std::make_unique<BlocProvider>(std::move(options));
    showPage();

    EXPECT_EQ(page->face(), LoginPage::Face::waiting);
    QWidget* card = find(QStringLiteral("loginWaitingCard"));
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->size(), QSize(130, 130));
    ASSERT_NE(find<QLabel>(QStringLiteral("loginWaitingText")), nullptr);
    EXPECT_EQ(find<QLabel>(QStringLiteral("loginWaitingText"))->text(), QStringLiteral("初始化中..."));

    gate->open();
    ASSERT_TRUE(waitUntil([&] { return page->face() == LoginPage::Face::signedIn; }));
    EXPECT_NE(find(QStringLiteral("loginTenantCard-101")), nullptr);
    EXPECT_NE(find(QStringLiteral("loginTenantCard-102")), nullptr);
    EXPECT_EQ(server.requestCount(loginPageTestSignInPath), 0);
}

TEST_F(LoginPageTest, AStartWithoutSessionEndsOnTheSignInCard) {
    startSignedOut();
    showPage();
    EXPECT_EQ(page->face(), LoginPage::Face::signIn);
    EXPECT_NE(find(QStringLiteral("loginSignInCard")), nullptr);
    EXPECT_EQ(find<QLabel>(QStringLiteral("loginTitle"))->text(), QStringLiteral("登录"));
    EXPECT_EQ(input(QStringLiteral("loginUsername"))->placeholderText(), QStringLiteral("请输入手机号"));
    EXPECT_EQ(input(QStringLiteral("loginPassword"))->placeholderText(), QStringLiteral("请输入密码"));
    EXPECT_EQ(input(QStringLiteral("loginPassword"))->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(find<QCheckBox>(QStringLiteral("loginConsentCheck"))->isChecked());
    saveScreenshot(QStringLiteral("login_page_sign_in.png"));
}

TEST_F(LoginPageTest, InvalidFieldsShowTheirMessagesAndSendNothing) {
    struct Case {
        const char* username;
        const char* password;
        const char* usernameMessage;
        const char* passwordMessage;
    };
    for (const Case& c :
         {Case{"", "", "请输入手机号", "请输入登录密码"}, Case{"12812345678", "secret", "请输入手机号", ""},
          Case{"1381234567", "secret", "请输入手机号", ""}, Case{"13812345678", "", "", "请输入登录密码"}}) {
        SCOPED_TRACE(c.username);
        page.reset();
        newCase();
        startSignedOut();
        routeSignIn();
        showPage();
        type(QStringLiteral("loginUsername"), QString::fromUtf8(c.username));
        type(QStringLiteral("loginPassword"), QString::fromUtf8(c.password));
        click(QStringLiteral("loginSubmitButton"));
        EXPECT_EQ(fieldMessage(QStringLiteral("loginUsername")), QString::fromUtf8(c.usernameMessage));
        EXPECT_EQ(fieldMessage(QStringLiteral("loginPassword")), QString::fromUtf8(c.passwordMessage));
        processEventsFor(std::chrono::milliseconds(20));
        EXPECT_EQ(server.requestCount(loginPageTestSignInPath), 0);
        EXPECT_EQ(page->face(), LoginPage::Face::signIn);
    }
}

TEST_F(LoginPageTest, SignInSendsTheFormAsTypedAndShowsTheEnterprises) {
    startSignedOut();
    routeSignIn();
    showPage();
    type(QStringLiteral("loginUsername"), QStringLiteral("138 0000 0000"));
    type(QStringLiteral("loginPassword"), QStringLiteral("secret"));
    click(QStringLiteral("loginSubmitButton"));
    ASSERT_TRUE(waitUntil([&] { return page->face() == LoginPage::Face::signedIn; }));

    const auto request = server.lastRequest(loginPageTestSignInPath);
    ASSERT_TRUE(request.has_value());
    EXPECT_EQ(request->method, QStringLiteral("POST"));
    EXPECT_EQ(request->queryValue(QStringLiteral("remember-me")), QStringLiteral("true"));
    EXPECT_EQ(JsonWriter::write(request->json()),
              QStringLiteral("{\"username\":\"138 0000 0000\",\"password\":\"secret\",\"smscode\":null,"
                             "\"viewname\":null,\"mode\":0}"));
    EXPECT_EQ(find<QLabel>(QStringLiteral("loginUserName"))->text(), QStringLiteral("13800000000"));
    EXPECT_EQ(find<QLabel>(QStringLiteral("loginUseDays"))->text(), QStringLiteral("累积登录：42 天"));
    auto* name = find<LoginElidedLabel>(QStringLiteral("loginTenantName-101"));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->text(), QStringLiteral("甲厂"));
    EXPECT_NE(find(QStringLiteral("loginEnterButton-102")), nullptr);
    // No enterprise was current: the first of the list becomes it.
    EXPECT_EQ(provider->localTenantBLoC().value(), 101);
    EXPECT_EQ(tenantHeader(), QStringLiteral("101"));
    // The password never reaches the debug output.
    for (const QString& line : debug())
        EXPECT_FALSE(line.contains(QStringLiteral("secret"))) << line.toStdString();
    saveScreenshot(QStringLiteral("login_page_enterprises.png"));
}

TEST_F(LoginPageTest, SignInKeepsACurrentEnterpriseAndARefusalKeepsTheSignInCard) {
    startSignedOut();
    routeSignIn();
    provider->localTenantBLoC().update(102);
    showPage();
    type(QStringLiteral("loginUsername"), QStringLiteral("13800000000"));
    type(QStringLiteral("loginPassword"), QStringLiteral("wrong"));
    click(QStringLiteral("loginSubmitButton"));
    ASSERT_TRUE(waitUntil([&] { return server.requestCount(loginPageTestSignInPath) == 1; }));
    processEventsFor(std::chrono::milliseconds(50));
    EXPECT_EQ(page->face(), LoginPage::Face::signIn);
    EXPECT_EQ(notices, QStringList{QStringLiteral("用户名或密码错误")});
    // The typed values stay; the button is usable again.
    EXPECT_EQ(input(QStringLiteral("loginUsername"))->text(), QStringLiteral("13800000000"));
    ASSERT_TRUE(waitUntil([&] { return find(QStringLiteral("loginSubmitButton"))->isEnabled(); }));

    input(QStringLiteral("loginPassword"))->clear();
    type(QStringLiteral("loginPassword"), QStringLiteral("secret"));
    click(QStringLiteral("loginSubmitButton"));
    ASSERT_TRUE(waitUntil([&] { return page->face() == LoginPage::Face::signedIn; }));
    EXPECT_EQ(provider->localTenantBLoC().value(), 102);
}

TEST_F(LoginPageTest, WithoutConsentTheButtonAsksForItAndConfirmingOnlyChecksTheBox) {
    startSignedOut();
    routeSignIn();
    showPage();
    type(QStringLiteral("loginUsername"), QStringLiteral("13800000000"));
    type(QStringLiteral("loginPassword"), QStringLiteral("secret"));
    click(QStringLiteral("loginConsentCheck"));
    ASSERT_FALSE(page->agreed());

    click(QStringLiteral("loginSubmitButton"));
    ASSERT_NE(find(QStringLiteral("loginConsentDialog")), nullptr);
    EXPECT_LE(find(QStringLiteral("loginConsentBox"))->width(), 368);
    click(QStringLiteral("loginConsentTermsLink"));
    EXPECT_EQ(openedUrls.value(0), LoginSettings::termsOfUseDocumentUrl());
    click(QStringLiteral("loginConsentConfirm"));
    EXPECT_EQ(find(QStringLiteral("loginConsentDialog")), nullptr);
    EXPECT_TRUE(find<QCheckBox>(QStringLiteral("loginConsentCheck"))->isChecked());
    processEventsFor(std::chrono::milliseconds(50));
    EXPECT_EQ(server.requestCount(loginPageTestSignInPath), 0);

    // "取消" and a click on the barrier close the dialog without checking anything.
    click(QStringLiteral("loginConsentCheck"));
    click(QStringLiteral("loginSubmitButton"));
    click(QStringLiteral("loginConsentCancel"));
    EXPECT_EQ(find(QStringLiteral("loginConsentDialog")), nullptr);
    click(QStringLiteral("loginSubmitButton"));
    QWidget* barrier = find(QStringLiteral("loginConsentDialog"));
    ASSERT_NE(barrier, nullptr);
    QTest::mouseClick(barrier, Qt::LeftButton, {}, QPoint(5, 5));
    processEventsFor(std::chrono::milliseconds(0));
    EXPECT_EQ(find(QStringLiteral("loginConsentDialog")), nullptr);
    EXPECT_FALSE(page->agreed());

    click(QStringLiteral("loginConsentCheck"));
    click(QStringLiteral("loginSubmitButton"));
    ASSERT_TRUE(waitUntil([&] { return page->face() == LoginPage::Face::signedIn; }));
    EXPECT_EQ(server.requestCount(loginPageTestSignInPath), 1);
}

TEST_F(LoginPageTest, EnterInThePasswordFieldSignsInWithoutValidatingTheForm) {
    startSignedOut();
    routeSignIn();
    showPage();
    // Never typed a number: the request is not due.
    type(QStringLiteral("loginPassword"), QStringLiteral("secret"));
    QTest::keyClick(input(QStringLiteral("loginPassword")), Qt::Key_Return);
    processEventsFor(std::chrono::milliseconds(20));
    EXPECT_EQ(errorToasts(), QStringList{QStringLiteral("用户名或密码不能为空")});
    EXPECT_TRUE(fieldMessage(QStringLiteral("loginUsername")).isEmpty());
    EXPECT_EQ(server.requestCount(loginPageTestSignInPath), 0);

    // Without consent Enter opens the dialog instead.
    type(QStringLiteral("loginUsername"), QStringLiteral("13800000000"));
    page->setAgreed(false);
    QTest::keyClick(input(QStringLiteral("loginPassword")), Qt::Key_Return);
    EXPECT_NE(find(QStringLiteral("loginConsentDialog")), nullptr);
    click(QStringLiteral("loginConsentConfirm"));

    QTest::keyClick(input(QStringLiteral("loginPassword")), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return page->face() == LoginPage::Face::signedIn; }));
}

TEST_F(LoginPageTest, ATransportFailureOfTheSignInShowsNothingOfItsOwn) {
    startSignedOut();
    server.route(QStringLiteral("POST"), loginPageTestSignInPath,
                 [](const RecordedRequest&) { return FakeReply::text(502, "bad gateway"); });
    showPage();
    type(QStringLiteral("loginUsername"), QStringLiteral("13800000000"));
    type(QStringLiteral("loginPassword"), QStringLiteral("secret"));
    click(QStringLiteral("loginSubmitButton"));
    ASSERT_TRUE(waitUntil([&] { return debug().contains(QStringLiteral("登录网络异常")); }));
    // Its cause follows it.
    EXPECT_EQ(debug().filter(QStringLiteral("Sign-in request failed: ")).size(), 1)
        << debug().join(u'\n').toStdString();
    EXPECT_EQ(page->face(), LoginPage::Face::signIn);
    EXPECT_TRUE(errorToasts().isEmpty());
    ASSERT_TRUE(waitUntil([&] { return find(QStringLiteral("loginSubmitButton"))->isEnabled(); }));
}

TEST_F(LoginPageTest, AUserWithoutEnterprisesSeesTheEmptyListAndTheInvitationRow) {
    startSignedOut();
    routeSignIn(user(JsonArray()));
    showPage();
    type(QStringLiteral("loginUsername"), QStringLiteral("13800000000"));
    type(QStringLiteral("loginPassword"), QStringLiteral("secret"));
    click(QStringLiteral("loginSubmitButton"));
    ASSERT_TRUE(waitUntil([&] { return page->face() == LoginPage::Face::signedIn; }));
    ASSERT_NE(find<QLabel>(QStringLiteral("loginNoTenantsText")), nullptr);
    EXPECT_EQ(find<QLabel>(QStringLiteral("loginNoTenantsText"))->text(), QStringLiteral("暂无企业 ～"));
    EXPECT_EQ(find<QPushButton>(QStringLiteral("loginCreateEnterpriseLink"))->text(),
              QStringLiteral("创建企业"));
    EXPECT_EQ(find<QLabel>(QStringLiteral("loginOrText"))->text(), QStringLiteral("或"));
    EXPECT_EQ(find<QLabel>(QStringLiteral("loginWaitInviteText"))->text(), QStringLiteral("等待管理员邀请"));
    EXPECT_EQ(provider->localTenantBLoC().value(), 0);
}

TEST_F(LoginPageTest, EnteringAnEnterpriseGoesHomeOnceItIsPrepared) {
    startSignedIn();
    auto gate = newGate();
    routeAccess(gate);
    showPage();
    ASSERT_EQ(page->face(), LoginPage::Face::signedIn);

    click(QStringLiteral("loginEnterButton-102"));
    ASSERT_TRUE(waitUntil([&] { return gate->arrived() == 1; }));
    auto* button = find<LoginBusyButton>(QStringLiteral("loginEnterButton-102"));
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->isBusy());
    EXPECT_FALSE(button->isEnabled());
    EXPECT_TRUE(locations.isEmpty());

    gate->open();
    ASSERT_TRUE(waitUntil([&] { return !locations.isEmpty(); }));
    EXPECT_EQ(locations, QStringList{QStringLiteral("/home")});
    EXPECT_EQ(provider->localTenantBLoC().value(), 102);
    EXPECT_EQ(server.lastRequest(loginPageTestAccessPath)->header("data-tenant"), QByteArray("102"));
}

TEST_F(LoginPageTest, AnEnterpriseWhoseAccessIsRefusedKeepsTheUserOnTheList) {
    startSignedIn();
    server.route(loginPageTestAccessPath, [](const RecordedRequest&) {
        return FakeReply::failure(QStringLiteral("您已不是该企业成员"));
    });
    showPage();
    click(QStringLiteral("loginEnterButton-101"));
    ASSERT_TRUE(waitUntil([&] { return !errorToasts().isEmpty(); }));
    EXPECT_EQ(errorToasts(), QStringList{QStringLiteral("进入企业失败：无法确认企业访问权限")});
    EXPECT_TRUE(notices.contains(QStringLiteral("您已不是该企业成员")));
    EXPECT_TRUE(locations.isEmpty());
    EXPECT_EQ(page->face(), LoginPage::Face::signedIn);
    ASSERT_TRUE(waitUntil([&] { return find(QStringLiteral("loginEnterButton-101"))->isEnabled(); }));
}

TEST_F(LoginPageTest, AnEntryOvertakenByAnotherDoesNotGoHome) {
    startSignedIn();
    auto gate = newGate();
    routeAccess(gate);
    showPage();
    click(QStringLiteral("loginEnterButton-101"));
    ASSERT_TRUE(waitUntil([&] { return gate->arrived() == 1; }));
    click(QStringLiteral("loginEnterButton-102"));
    gate->release();
    ASSERT_TRUE(waitUntil([&] { return gate->arrived() == 2; }));
    processEventsFor(std::chrono::milliseconds(30));
    // The first entry has ended, dropped; only the second may go home.
    EXPECT_TRUE(locations.isEmpty());
    gate->release();
    ASSERT_TRUE(waitUntil([&] { return !locations.isEmpty(); }));
    processEventsFor(std::chrono::milliseconds(30));
    EXPECT_EQ(locations, QStringList{QStringLiteral("/home")});
    EXPECT_EQ(provider->localTenantBLoC().value(), 102);
}

TEST_F(LoginPageTest, AFailedRefreshFallsBackToTheSignInCard) {
    startSignedIn();
    showPage();
    ASSERT_EQ(page->face(), LoginPage::Face::signedIn);
    routeSignedOut();
    click(QStringLiteral("loginRefreshButton"));
    ASSERT_TRUE(waitUntil([&] { return page->face() == LoginPage::Face::signIn; }));
}

TEST_F(LoginPageTest, LogoutEndsTheSessionAndShowsTheSignInCard) {
    startSignedIn();
    server.route(QStringLiteral("logout"), [](const RecordedRequest&) { return FakeReply::success(); });
    showPage();
    click(QStringLiteral("loginLogoutButton"));
    ASSERT_TRUE(waitUntil([&] { return page->face() == LoginPage::Face::signIn; }));
    EXPECT_EQ(server.requestCount(QStringLiteral("logout")), 1);
    EXPECT_FALSE(provider->userDetailBLoC().value().id.has_value());
}

TEST_F(LoginPageTest, TheModeLinksKeepTheTypedValues) {
    startSignedOut();
    showPage();
    type(QStringLiteral("loginUsername"), QStringLiteral("13800000000"));
    click(QStringLiteral("loginForgotLink"));
    EXPECT_EQ(page->mode(), 1);
    EXPECT_EQ(find<QLabel>(QStringLiteral("loginTitle"))->text(), QStringLiteral("忘记密码"));
    click(QStringLiteral("loginBackToPasswordLink"));
    click(QStringLiteral("loginRegisterLink"));
    EXPECT_EQ(page->mode(), 2);
    EXPECT_EQ(find<QLabel>(QStringLiteral("loginTitle"))->text(), QStringLiteral("创建个人账号"));
    click(QStringLiteral("loginBackToPasswordLink"));
    EXPECT_EQ(page->mode(), 0);
    EXPECT_EQ(input(QStringLiteral("loginUsername"))->text(), QStringLiteral("13800000000"));
    EXPECT_EQ(page->username(), QStringLiteral("13800000000"));
}

}  // namespace

TEST_F(LoginPageTest, EnterPressedAgainWhileTheSignInRunsSendsNoSecondRequest) {
    startSignedOut();
    auto gate = newGate();
    server.route(QStringLiteral("POST"), loginPageTestSignInPath, [gate](const RecordedRequest&) {
        gate->pass();
        return FakeReply::success(JsonValue(user()), QStringLiteral("登录成功"));
    });
    showPage();
    type(QStringLiteral("loginUsername"), QStringLiteral("13800000000"));
    type(QStringLiteral("loginPassword"), QStringLiteral("secret"));
    QTest::keyClick(input(QStringLiteral("loginPassword")), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return gate->arrived() == 1; }));
    QTest::keyClick(input(QStringLiteral("loginPassword")), Qt::Key_Return);
    QTest::keyClick(input(QStringLiteral("loginPassword")), Qt::Key_Enter);
    processEventsFor(std::chrono::milliseconds(50));

    gate->open();
    ASSERT_TRUE(waitUntil([&] { return page->face() == LoginPage::Face::signedIn; }));
    processEventsFor(std::chrono::milliseconds(50));
    EXPECT_EQ(server.requestCount(loginPageTestSignInPath), 1);
    EXPECT_EQ(*remoteSupportCancels, QList<bool>{true});
}

TEST_F(LoginPageTest, ASignInAnsweredAfterThePageWentStillCancelsTheLeftoverRemoteSupport) {
    startSignedOut();
    auto gate = newGate();
    server.route(QStringLiteral("POST"), loginPageTestSignInPath, [gate](const RecordedRequest&) {
        gate->pass();
        return FakeReply::success(JsonValue(user()), QStringLiteral("登录成功"));
    });
    showPage();
    type(QStringLiteral("loginUsername"), QStringLiteral("13800000000"));
    type(QStringLiteral("loginPassword"), QStringLiteral("secret"));
    click(QStringLiteral("loginSubmitButton"));
    ASSERT_TRUE(waitUntil([&] { return gate->arrived() == 1; }));
    page.reset();

    gate->open();
    ASSERT_TRUE(waitUntil([&] { return !remoteSupportCancels->isEmpty(); }));
    EXPECT_EQ(*remoteSupportCancels, QList<bool>{true});
    // Nothing after the cancel runs for the gone page.
    processEventsFor(std::chrono::milliseconds(50));
    EXPECT_EQ(provider->localTenantBLoC().value(), 0);
}
