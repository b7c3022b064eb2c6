#include "pages/desktop/login_page.h"

#include "components/desktop/common/window_buttons.h"
#include "components/desktop/navigation/route_page_registry.h"
#include "components/desktop/navigation/router.h"
#include "components/desktop/version_checker/version_checker.h"
#include "components/mobile/mobile_enter_service.h"
#include "dao/http_exception.h"
#include "dao/sys_dao.h"
#include "model/sys/tenant_vo.h"
#include "model/sys/user_detail_vo.h"
#include "pages/desktop/login/create_tenant_form.h"
#include "pages/desktop/login/login_consent_dialog.h"
#include "pages/desktop/login/login_controls.h"
#include "pages/desktop/login/login_mode_form.h"
#include "pages/desktop/login/login_settings.h"
#include "pages/desktop/login/tenant_test_data_controller.h"
#include "pages/desktop/login/tenant_test_data_dialog.h"
#include "pages/desktop/shell_extensions.h"
#include "state/bloc_provider.h"
#include "state/live_data_session.h"
#include "state/local_tenant_bloc.h"
#include "state/user_detail_bloc.h"
#include "utils/anchored_regex.h"
#include "utils/app_clock.h"
#include "utils/app_global_keys.h"
#include "utils/app_text_styles.h"
#include "utils/debug_print.h"
#include "utils/detached_task.h"
#include "utils/errors.h"
#include "utils/info_utils.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QScrollArea>
#include <QUrl>
#include <QVBoxLayout>
#include <QWindow>

namespace {

const QString& loginPageHomeLocation() {
    static const QString location = QStringLiteral("/home");
    return location;
}

using LoginPageCancelRemoteSupport = decltype(LoginPageOptions::cancelRemoteSupport);

// Best effort: a failure is only written to the debug output.
QCoro::Task<> loginPageCancelRemoteSupport(LoginPageCancelRemoteSupport cancel, bool loggedIn) {
    if (!cancel)
        co_return;
    try {
        co_await cancel(loggedIn);
    } catch (...) {
        debugPrint(QStringLiteral("取消遗留远程协助请求失败: ") + describeError(std::current_exception()));
    }
}

bool loginPageIsClientFailure(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const HttpException&) {
        return true;
    } catch (...) {
        return false;
    }
}

QLabel* loginPageLabel(const QString& objectName, const QString& text, const TextStyle& style,
                       QWidget* parent, const QString& colour = QString()) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(objectName);
    label->setFont(style.font);
    if (!colour.isEmpty())
        label->setStyleSheet(QStringLiteral("color: %1;").arg(colour));
    return label;
}

// The empty part of the header strip: pressing in it moves the window.
class LoginPageDragArea : public QWidget {
public:
    explicit LoginPageDragArea(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("loginDragArea"));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    }

protected:
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton) {
            if (QWindow* handle = window()->windowHandle())
                handle->startSystemMove();
        }
        QWidget::mousePressEvent(event);
    }
};

// The body's background: a bright, quiet wash that covers the whole body.
class LoginPageBackground : public QWidget {
public:
    explicit LoginPageBackground(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("loginBackground"));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        QLinearGradient wash(0, 0, width(), height());
        wash.setColorAt(0, QColor::fromRgb(0xEE, 0xF4, 0xFF));
        wash.setColorAt(0.55, QColor::fromRgb(0xF7, 0xFA, 0xFF));
        wash.setColorAt(1, QColor::fromRgb(0xE3, 0xEE, 0xFB));
        painter.fillRect(rect(), wash);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0x37, 0x80, 0xF4, 18));
        painter.drawEllipse(QPointF(width() * 0.12, height() * 0.85), width() * 0.28, width() * 0.28);
        painter.setBrush(QColor(0x6E, 0xA8, 0xFF, 22));
        painter.drawEllipse(QPointF(width() * 0.92, height() * 0.08), width() * 0.22, width() * 0.22);
    }
};

// The login page's test-data controller, made anew whenever another user signs in.
struct LoginPageTestData {
    QPointer<QWidget> page;
    std::optional<QString> userId;
    std::shared_ptr<DesktopTenantTestDataController> controller;

    ~LoginPageTestData() {
        if (controller)
            controller->dispose();
    }

    std::shared_ptr<DesktopTenantTestDataController> controllerFor(const UserDetailVo& user, QWidget* context) {
        if (controller && userId == user.id)
            return controller;
        if (controller)
            controller->dispose();
        userId = user.id;
        QPointer<QWidget> current = page;
        controller = DesktopTenantTestDataController::createForLoginPage(
            BlocProvider::of(context), [current]() -> QWidget* { return current.data(); },
            [](bool loggedIn) -> QCoro::Task<> {
                if (const auto& cancel = ShellExtensions::instance().cancelRemoteSupport)
                    co_await cancel(loggedIn);
            });
        return controller;
    }
};

}  // namespace

LoginPage::LoginPage(BlocProvider& provider, Options options, QWidget* parent)
    : QWidget(parent)
    , _provider(provider)
    , _options(std::move(options))
    , _clock(_options.clock ? *_options.clock : AppClock::system()) {
    setObjectName(QStringLiteral("loginPage"));
    loginNavigatorKey().bind(this);
    if (!_options.tenantActions) {
        // One test-data controller per signed-in user, released with the page or the user.
        auto testData = std::make_shared<LoginPageTestData>();
        testData->page = this;
        _options.tenantActions = [testData](const UserDetailVo& user, const TenantVo& tenant,
                                            QWidget* parent) -> QWidget* {
            if (tenant.clearAllow != QStringLiteral("Y"))
                return nullptr;
            return DesktopTenantTestDataActions::create(tenant, testData->controllerFor(user, parent), {}, parent);
        };
    }

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // Header strip: publisher caption, drag area, window buttons.
    auto* header = new QWidget(this);
    header->setObjectName(QStringLiteral("loginHeader"));
    header->setFixedHeight(40);
    header->setAttribute(Qt::WA_StyledBackground);
    header->setStyleSheet(QStringLiteral("QWidget#loginHeader { background: white; }"));
    auto* headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(8, 0, 0, 0);
    headerLayout->setSpacing(0);
    headerLayout->addWidget(loginPageLabel(QStringLiteral("loginPublisherCaption"),
                                           LoginSettings::publisherCaption(), AppTextStyles::caption(),
                                           header, QStringLiteral("#FF969CA6")));
    headerLayout->addWidget(_options.dragArea ? _options.dragArea(header) : new LoginPageDragArea(header), 1);
    if (_options.windowButtons)
        headerLayout->addWidget(_options.windowButtons(header));
    layout->addWidget(header);

    // Body: the background, the card of the current face and the update bar.
    auto* body = new QScrollArea(this);
    body->setObjectName(QStringLiteral("loginBody"));
    body->setFrameShape(QFrame::NoFrame);
    body->setWidgetResizable(true);
    auto* background = new LoginPageBackground(body);
    auto* backgroundLayout = new QVBoxLayout(background);
    backgroundLayout->setContentsMargins(20, 20, 20, 20);
    backgroundLayout->setSpacing(0);
    backgroundLayout->addStretch();
    _cardHost = new QVBoxLayout();
    _cardHost->setContentsMargins(0, 0, 0, 0);
    backgroundLayout->addLayout(_cardHost);
    if (_options.versionChecker) {
        // The gap belongs to the checker, so that a hidden checker leaves the card centred.
        QWidget* checker = _options.versionChecker(background);
        checker->setContentsMargins(0, 20, 0, 0);
        backgroundLayout->addWidget(checker, 0, Qt::AlignHCenter);
    }
    backgroundLayout->addStretch();
    body->setWidget(background);
    layout->addWidget(body, 1);

    connect(&_provider.userDetailBLoC(), &UserDetailBLoC::changed, this, &LoginPage::rebuild);
    connect(&_provider.loadingBLoC(), &SingleValBLoCBase::changed, this, &LoginPage::rebuild);
    connect(&_provider.initFailure(), &ValueNotifierBase::changed, this, &LoginPage::rebuild);
    rebuild();
}

LoginPage::~LoginPage() {
    loginNavigatorKey().unbind(this);
}

bool LoginPage::isValidMobileNumber(const QString& text) {
    static const QRegularExpression nonDigits(QStringLiteral("\\D+"));
    static const QRegularExpression mobile =
        anchoredRegex(QStringLiteral("1(3\\d|4[5-9]|5[0-35-9]|6[2567]|7[0-8]|8\\d|9[0-35-9])\\d{8}"));
    QString digits = text;
    digits.remove(nonDigits);
    return digits.size() == 11 && digits.startsWith(u'1') && mobile.match(digits).hasMatch();
}

void LoginPage::registerRoute(RoutePageRegistry& screens) {
    screens.registerScreen(QStringLiteral("LoginPage"), [](const RoutePageContext&, QWidget* parent) {
        Options options;
        options.navigate = [](const QString& location) { router().go(location); };
        options.cancelRemoteSupport = [](bool loggedIn) -> QCoro::Task<> {
            // Read at the call: the remote-support subsystem may plug its guard in later.
            if (const auto& cancel = ShellExtensions::instance().cancelRemoteSupport)
                co_await cancel(loggedIn);
        };
        options.windowButtons = [](QWidget* header) -> QWidget* { return new WindowButtons(header); };
        options.dragArea = [](QWidget* header) -> QWidget* { return new WindowDragArea(header); };
        options.versionChecker = [](QWidget* parent) -> QWidget* {
            VersionCheckerOptions checker;
            checker.downloadFolder = VersionChecker::defaultDownloadFolder();
            checker.publisherSubject = VersionChecker::defaultPublisherSubject();
            checker.installer = ShellExtensions::instance().installer.get();
            return new VersionChecker(BlocProvider::of(parent).userDetailBLoC(), std::move(checker), parent);
        };
        return static_cast<QWidget*>(new LoginPage(BlocProvider::of(parent), std::move(options), parent));
    });
}

void LoginPage::setMode(int mode) {
    if (_mode == mode)
        return;
    _mode = mode;
    rebuild();
}

void LoginPage::setAgreed(bool agreed) {
    _agreed = agreed;
    if (_consentCheck && _consentCheck->isChecked() != agreed)
        _consentCheck->setChecked(agreed);
}

void LoginPage::setCreatingEnterprise(bool creating) {
    if (_creatingEnterprise == creating)
        return;
    _creatingEnterprise = creating;
    rebuild();
}

// ---- faces --------------------------------------------------------------------------

void LoginPage::rebuild() {
    if (_card) {
        // Rebuilds may come from a control of the old card; it goes once its handler is done.
        _card->hide();
        _cardHost->removeWidget(_card);
        _card->deleteLater();
    }
    _usernameField = nullptr;
    _passwordField = nullptr;
    _signInButton = nullptr;
    _consentCheck = nullptr;
    _enterButtons.clear();

    QWidget* parent = _cardHost->parentWidget();
    const UserDetailVo& user = _provider.userDetailBLoC().value();
    if (!user.id) {
        if (_provider.loadingBLoC().value()) {
            _face = Face::waiting;
            _card = buildWaitingCard(parent);
        } else {
            _face = Face::signIn;
            _card = buildSignInCard(parent);
        }
    } else {
        _face = Face::signedIn;
        _card = buildSignedInView(parent);
    }
    _cardHost->addWidget(_card, 0, Qt::AlignHCenter);
    _card->show();
}

QWidget* LoginPage::buildWaitingCard(QWidget* parent) {
    const QString failure = _provider.initFailure().value();
    if (failure.isEmpty()) {
        QFrame* card = loginCard(QStringLiteral("loginWaitingCard"), parent);
        card->setFixedSize(130, 130);
        auto* layout = new QVBoxLayout(card);
        layout->setContentsMargins(8, 8, 8, 8);
        layout->addWidget(new LoginPlaceholder(QStringLiteral("loginWaiting"),
                                               LoginPlaceholder::Kind::waiting, QStringLiteral("初始化中..."),
                                               card));
        return card;
    }
    // A fatal start-up failure: say so and offer another try instead of waiting for ever.
    QFrame* card = loginCard(QStringLiteral("loginWaitingCard"), parent);
    card->setFixedWidth(400);
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(16);
    QLabel* text = loginPageLabel(QStringLiteral("loginInitFailure"), failure, AppTextStyles::body(), card,
                                  QStringLiteral("#FFD13438"));
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignCenter);
    layout->addWidget(text);
    auto* retry =
        new LoginBusyButton(QStringLiteral("loginInitRetryButton"), QStringLiteral("重试"), true, card);
    connect(retry, &QPushButton::clicked, this, [this] { _provider.retryInit(); });
    layout->addWidget(retry);
    return card;
}

QWidget* LoginPage::buildSignInCard(QWidget* parent) {
    QFrame* card = loginCard(QStringLiteral("loginSignInCard"), parent);
    card->setFixedWidth(400);
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(32, 28, 32, 24);
    layout->setSpacing(0);
    if (_mode == 0)
        layout->addWidget(buildPasswordForm(card));
    else if (_options.modeForm)
        layout->addWidget(_options.modeForm(*this, _mode, card));
    else
        layout->addWidget(new LoginModeForm(*this, _mode, card));
    return card;
}

QWidget* LoginPage::buildPasswordForm(QWidget* parent) {
    auto* form = new QWidget(parent);
    form->setObjectName(QStringLiteral("loginPasswordForm"));
    auto* layout = new QVBoxLayout(form);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);

    QLabel* title =
        loginPageLabel(QStringLiteral("loginTitle"), QStringLiteral("登录"), AppTextStyles::subtitle(), form);
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);

    _usernameField =
        new LoginTextField(QStringLiteral("loginUsername"), QStringLiteral("请输入手机号"), form);
    _usernameField->input()->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    _usernameField->setInitialText(_username);
    _usernameField->setValidator([this](const QString& text) {
        return _mode == 0 && !isValidMobileNumber(text) ? QStringLiteral("请输入手机号") : QString();
    });
    connect(_usernameField, &LoginTextField::edited, this, [this](const QString& text) { _username = text; });
    layout->addWidget(_usernameField);

    _passwordField = new LoginTextField(QStringLiteral("loginPassword"), QStringLiteral("请输入密码"), form);
    _passwordField->setHiddenText(true);
    _passwordField->setInitialText(_password);
    _passwordField->setValidator([this](const QString& text) {
        return _mode == 0 && text.isEmpty() ? QStringLiteral("请输入登录密码") : QString();
    });
    connect(_passwordField, &LoginTextField::edited, this, [this](const QString& text) { _password = text; });
    // Enter signs in without validating the form.
    connect(_passwordField, &LoginTextField::submitted, this, &LoginPage::signInAction);
    layout->addWidget(_passwordField);

    _signInButton =
        new LoginBusyButton(QStringLiteral("loginSubmitButton"), QStringLiteral("登录"), true, form);
    _signInButton->setBusy(_signingIn);
    connect(_signInButton, &QPushButton::clicked, this, [this] {
        if (validateForm())
            signInAction();
    });
    layout->addWidget(_signInButton);

    auto* consent = new QWidget(form);
    consent->setObjectName(QStringLiteral("loginConsentRow"));
    auto* consentLayout = new QHBoxLayout(consent);
    consentLayout->setContentsMargins(0, 0, 0, 0);
    consentLayout->setSpacing(4);
    _consentCheck = new QCheckBox(consent);
    _consentCheck->setObjectName(QStringLiteral("loginConsentCheck"));
    _consentCheck->setChecked(_agreed);
    connect(_consentCheck, &QCheckBox::toggled, this, [this](bool checked) { _agreed = checked; });
    consentLayout->addWidget(_consentCheck);
    consentLayout->addWidget(loginAgreementLinks(
                                 QStringLiteral("loginConsentRow"), QStringLiteral("我已阅读并同意 "),
                                 [this](const QString& url) { openUrl(url); }, consent),
                             1);
    layout->addWidget(consent);

    auto* links = new QHBoxLayout();
    auto* registration =
        new LoginLinkButton(QStringLiteral("loginRegisterLink"), QStringLiteral("创建个人账号"), 14, form);
    auto* forgot =
        new LoginLinkButton(QStringLiteral("loginForgotLink"), QStringLiteral("忘记密码"), 14, form);
    connect(registration, &QPushButton::clicked, this, [this] { setMode(2); });
    connect(forgot, &QPushButton::clicked, this, [this] { setMode(1); });
    links->addWidget(registration);
    links->addStretch();
    links->addWidget(forgot);
    layout->addLayout(links);
    return form;
}

QWidget* LoginPage::buildSignedInView(QWidget* parent) {
    const UserDetailVo& user = _provider.userDetailBLoC().value();
    QFrame* card = loginCard(QStringLiteral("loginSignedInCard"), parent);
    card->setFixedSize(480, 560);
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(24, 24, 24, 20);
    layout->setSpacing(0);

    // User card.
    auto* userRow = new QHBoxLayout();
    userRow->setSpacing(14);
    userRow->addWidget(new LoginAvatar(70, card));
    auto* names = new QVBoxLayout();
    names->setSpacing(6);
    names->addStretch();
    names->addWidget(loginPageLabel(QStringLiteral("loginUserName"),
                                    user.username.value_or(QStringLiteral("...")), AppTextStyles::bodyLarge(),
                                    card));
    names->addWidget(loginPageLabel(
        QStringLiteral("loginUseDays"),
        user.useDays ? QStringLiteral("累积登录：") + QString::number(*user.useDays) + QStringLiteral(" 天")
                     : QStringLiteral("..."),
        AppTextStyles::caption(), card, QStringLiteral("#FF6B7280")));
    names->addStretch();
    userRow->addLayout(names, 1);
    // The button is the page's child, so the page is there whenever it runs the action.
    userRow->addWidget(new LoginRefreshButton(
        QStringLiteral("loginRefreshButton"), [this] { return refresh(); }, _clock, card));
    auto* logoutButton =
        new LoginBusyButton(QStringLiteral("loginLogoutButton"), QStringLiteral("退出"), false, card);
    connect(logoutButton, &QPushButton::clicked, this,
            [this, button = QPointer<LoginBusyButton>(logoutButton)] {
                if (button)
                    button->setBusy(true);
                startDetached(logout());
            });
    userRow->addWidget(logoutButton, 0, Qt::AlignVCenter);
    layout->addLayout(userRow);
    layout->addSpacing(20);

    // The list: the create-enterprise view, the empty state or the enterprise cards.
    if (_creatingEnterprise) {
        layout->addWidget(_options.createEnterpriseView ? _options.createEnterpriseView(*this, card)
                                                        : createEnterpriseView(*this, card),
                          1);
    } else if (!user.tenantList || user.tenantList->empty()) {
        layout->addWidget(
            new LoginPlaceholder(QStringLiteral("loginNoTenants"), LoginPlaceholder::Kind::empty,
                                 QStringLiteral("暂无企业 ～"), card),
            1);
    } else {
        layout->addWidget(buildTenantList(user, card), 1);
    }
    layout->addSpacing(20);

    auto* footer = new QHBoxLayout();
    footer->setSpacing(6);
    footer->addStretch();
    auto* create = new LoginLinkButton(QStringLiteral("loginCreateEnterpriseLink"),
                                       QStringLiteral("创建企业"), 14, card);
    connect(create, &QPushButton::clicked, this, [this] { setCreatingEnterprise(true); });
    footer->addWidget(create);
    footer->addWidget(loginPageLabel(QStringLiteral("loginOrText"), QStringLiteral("或"),
                                     AppTextStyles::body(), card, QStringLiteral("#FF969CA6")));
    footer->addWidget(loginPageLabel(QStringLiteral("loginWaitInviteText"), QStringLiteral("等待管理员邀请"),
                                     AppTextStyles::body(), card, QStringLiteral("#FF969CA6")));
    footer->addStretch();
    layout->addLayout(footer);
    return card;
}

QWidget* LoginPage::buildTenantList(const UserDetailVo& user, QWidget* parent) {
    auto* area = new QScrollArea(parent);
    area->setObjectName(QStringLiteral("loginTenantList"));
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget(area);
    content->setObjectName(QStringLiteral("loginTenantListContent"));
    content->setStyleSheet(QStringLiteral("QWidget#loginTenantListContent { background: white; }"));
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 4, 0);
    layout->setSpacing(10);
    for (const std::optional<TenantVo>& tenant : *user.tenantList)
        layout->addWidget(buildTenantCard(user, tenant.value_or(TenantVo()), content));
    layout->addStretch();
    area->setWidget(content);
    return area;
}

QWidget* LoginPage::buildTenantCard(const UserDetailVo& user, const TenantVo& tenant, QWidget* parent) {
    const QString suffix = tenant.id ? QString::number(*tenant.id) : QString();
    auto* card = new QFrame(parent);
    card->setObjectName(QStringLiteral("loginTenantCard-") + suffix);
    card->setAttribute(Qt::WA_StyledBackground);
    card->setStyleSheet(QStringLiteral("QFrame#%1 { background: #FFF7F9FC; border: 1px solid #FFE5EAF2; "
                                       "border-radius: 8px; }")
                            .arg(card->objectName()));
    card->setMinimumHeight(60);
    auto* layout = new QHBoxLayout(card);
    layout->setContentsMargins(16, 10, 12, 10);
    layout->setSpacing(10);
    layout->addWidget(new LoginElidedLabel(QStringLiteral("loginTenantName-") + suffix,
                                           tenant.name.value_or(QStringLiteral("企业名称")),
                                           AppTextStyles::style(16, 400).font, card),
                      1);
    if (_options.tenantActions) {
        if (QWidget* actions = _options.tenantActions(user, tenant, card))
            layout->addWidget(actions);
    }
    auto* enter = new LoginBusyButton(QStringLiteral("loginEnterButton-") + suffix,
                                      QStringLiteral("进入企业"), true, card);
    enter->setMinimumHeight(32);
    if (tenant.id) {
        const qint64 id = *tenant.id;
        enter->setBusy(_enteringTenants.contains(id));
        _enterButtons.insert(id, enter);
        connect(enter, &QPushButton::clicked, this, [this, id] { startEnterTenant(id); });
    } else {
        enter->setEnabled(false);
    }
    layout->addWidget(enter);
    return card;
}

// ---- actions ------------------------------------------------------------------------

bool LoginPage::validateForm() {
    bool valid = true;
    for (LoginTextField* field : {_usernameField.data(), _passwordField.data()}) {
        if (field && !field->validate())
            valid = false;
    }
    return valid;
}

void LoginPage::signInAction() {
    if (_agreed)
        startSignIn();
    else
        openConsentDialog();
}

void LoginPage::openConsentDialog() {
    if (_consentDialog)
        return;
    _consentDialog = new LoginConsentDialog(
        this, [this] { setAgreed(true); }, [this](const QString& url) { openUrl(url); });
}

void LoginPage::startSignIn() {
    // One request at a time: Enter while the button spins does not send another.
    if (_signingIn)
        return;
    _signingIn = true;
    if (_signInButton)
        _signInButton->setBusy(true);
    startDetached([](QPointer<LoginPage> self) -> QCoro::Task<> {
        co_await self->signIn();
        if (!self)
            co_return;
        self->_signingIn = false;
        if (self->_signInButton)
            self->_signInButton->setBusy(false);
    }(QPointer<LoginPage>(this)));
}

QCoro::Task<> LoginPage::signIn() {
    QPointer<LoginPage> self(this);
    if (!_username || !_password) {
        InfoUtils::error(QStringLiteral("用户名或密码不能为空"));
        co_return;
    }
    // Taken now: a leftover remote-support request is cancelled after a successful
    // sign-in even when the page has gone meanwhile.
    const LoginPageCancelRemoteSupport cancel = _options.cancelRemoteSupport;
    CommonMessage reply;
    try {
        reply = co_await SysDao::doLogin(_username, _mode, _password, _smscode, _viewname);
    } catch (...) {
        // The client has shown the failure. Its text names the request, never its body,
        // so the password stays out of the log.
        debugPrint(QStringLiteral("登录网络异常"));
        debugPrint(QStringLiteral("Sign-in request failed: ") + describeError(std::current_exception()));
        co_return;
    }
    if (!reply.success)
        co_return;
    co_await loginPageCancelRemoteSupport(cancel, true);
    if (!self)
        co_return;
    UserDetailVo user;
    try {
        user = UserDetailVo::fromJson(reply.result);
    } catch (...) {
        debugPrint(QStringLiteral("登录网络异常"));
        debugPrint(QStringLiteral("Sign-in reply unreadable: ") + describeError(std::current_exception()));
        co_return;
    }
    _provider.userDetailBLoC().update(user);
    if (user.tenantList && !user.tenantList->empty() && _provider.localTenantBLoC().value() == 0) {
        const std::optional<TenantVo>& first = user.tenantList->front();
        if (first && first->id)
            _provider.localTenantBLoC().update(*first->id);
    }
}

void LoginPage::startEnterTenant(qint64 tenantId) {
    if (_enteringTenants.contains(tenantId))
        return;
    _enteringTenants.insert(tenantId);
    if (auto button = _enterButtons.value(tenantId))
        button->setBusy(true);
    startDetached(enterTenant(tenantId));
}

QCoro::Task<> LoginPage::enterTenant(qint64 tenantId) {
    QPointer<LoginPage> self(this);
    _enteringTenants.insert(tenantId);
    co_await cancelRemoteSupport(_provider.userDetailBLoC().value().id.has_value());
    if (!self)
        co_return;
    bool prepared = false;
    std::exception_ptr failure;
    try {
        prepared = co_await MobileEnterService::prepareTenant(_provider, tenantId);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    _enteringTenants.remove(tenantId);
    if (auto button = _enterButtons.value(tenantId))
        button->setBusy(false);
    if (failure) {
        // The client reports its own failures.
        if (!loginPageIsClientFailure(failure))
            InfoUtils::error(QStringLiteral("进入企业失败：") + describeError(failure));
        co_return;
    }
    // Only the entry that is still the selection goes on: another enterprise chosen
    // meanwhile is being prepared and goes to the home page itself.
    if (!prepared || MobileEnterService::selectedTenantId(_provider) != tenantId ||
        _provider.localTenantBLoC().value() != tenantId)
        co_return;
    if (_options.navigate)
        _options.navigate(loginPageHomeLocation());
}

QCoro::Task<> LoginPage::refresh() {
    QPointer<LoginPage> self(this);
    UserDetailVo user = co_await SysDao::updateTenantModel(this);
    if (!self)
        co_return;
    _provider.userDetailBLoC().update(std::move(user));
}

QCoro::Task<> LoginPage::logout() {
    QPointer<LoginPage> self(this);
    co_await cancelRemoteSupport(true);
    if (!self)
        co_return;
    BlocProvider* provider = &_provider;
    std::function<QCoro::Task<>()> stopSession = [provider] { return provider->session().stopRealtime(); };
    co_await SysDao::doLogout(std::move(stopSession));
    if (!self)
        co_return;
    _provider.userDetailBLoC().update(UserDetailVo());
}

QCoro::Task<> LoginPage::cancelRemoteSupport(bool loggedIn) {
    return loginPageCancelRemoteSupport(_options.cancelRemoteSupport, loggedIn);
}

void LoginPage::openUrl(const QString& url) {
    if (_options.openUrl)
        _options.openUrl(url);
    else
        QDesktopServices::openUrl(QUrl(url));
}
