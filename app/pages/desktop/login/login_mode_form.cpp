#include "pages/desktop/login/login_mode_form.h"

#include "pages/desktop/login/login_controls.h"
#include "pages/desktop/login/smscode_input.h"
#include "pages/desktop/login_page.h"
#include "utils/app_text_styles.h"
#include "utils/detached_task.h"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

QLabel* loginModeFormLabel(const QString& objectName, const QString& text, const TextStyle& style,
                           QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(objectName);
    label->setFont(style.font);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

}  // namespace

LoginModeForm::LoginModeForm(LoginPage& page, int mode, QWidget* parent)
    : QWidget(parent), _page(&page), _mode(mode) {
    setObjectName(QStringLiteral("loginModeForm"));
    const bool registering = mode == 2;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);

    layout->addWidget(
        loginModeFormLabel(QStringLiteral("loginTitle"),
                           registering ? QStringLiteral("创建个人账号") : QStringLiteral("忘记密码"),
                           AppTextStyles::subtitle(), this));
    if (registering) {
        QLabel* note = loginModeFormLabel(
            QStringLiteral("loginRegisterNote"),
            QStringLiteral("个人账号仅用于身份验证；需由所属企业管理员邀请后才能访问企业数据。"),
            AppTextStyles::style(12, 400), this);
        note->setWordWrap(true);
        note->setStyleSheet(QStringLiteral("color: #FF969CA6;"));
        layout->addWidget(note);
    }

    _username = new LoginTextField(QStringLiteral("loginUsername"), QStringLiteral("请输入手机号"), this);
    _username->input()->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    _username->setInitialText(page.username());
    _username->setValidator([this, registering](const QString& text) {
        // The reset form checks the number in its own mode only; registration always.
        const bool applies = registering || (_page && _page->mode() == 1);
        return applies && !LoginPage::isValidMobileNumber(text) ? QStringLiteral("请输入手机号") : QString();
    });
    connect(_username, &LoginTextField::edited, this, [this](const QString& text) {
        if (_page)
            _page->setUsername(text);
    });
    layout->addWidget(_username);

    _smscode = new SmscodeInput([this] { return _page ? _page->username().value_or(QString()) : QString(); },
                                [this](const QString& text) {
                                    if (_page)
                                        _page->setSmscode(text);
                                },
                                page.clock(), this);
    layout->addWidget(_smscode);

    _password =
        new LoginTextField(QStringLiteral("loginPassword"),
                           registering ? QStringLiteral("请输入密码") : QStringLiteral("请输入新密码"), this);
    _password->setHiddenText(true);
    _password->setInitialText(page.password());
    _password->setValidator(
        [](const QString& text) { return text.isEmpty() ? QStringLiteral("请输入登录密码") : QString(); });
    connect(_password, &LoginTextField::edited, this, [this](const QString& text) {
        if (_page)
            _page->setPassword(text);
    });
    layout->addWidget(_password);

    if (registering) {
        auto* name = new LoginTextField(QStringLiteral("loginViewname"), QStringLiteral("请输入姓名"), this);
        name->setInitialText(page.viewname());
        connect(name, &LoginTextField::edited, this, [this](const QString& text) {
            if (_page)
                _page->setViewname(text);
        });
        layout->addWidget(name);
    }

    _submit = new LoginBusyButton(QStringLiteral("loginModeSubmitButton"),
                                  registering ? QStringLiteral("完成创建") : QStringLiteral("重置并登录"),
                                  true, this);
    connect(_submit, &QPushButton::clicked, this, &LoginModeForm::submit);
    layout->addWidget(_submit);

    auto* back = new LoginLinkButton(QStringLiteral("loginBackToPasswordLink"),
                                     QStringLiteral("返回密码登录"), 14, this);
    connect(back, &QPushButton::clicked, this, [this] {
        if (_page)
            _page->setMode(0);
    });
    layout->addWidget(back, 0, Qt::AlignHCenter);
}

bool LoginModeForm::validateForm() {
    bool valid = _username->validate();
    valid = _smscode->validate() && valid;
    valid = _password->validate() && valid;
    return valid;
}

void LoginModeForm::submit() {
    if (_running || !_page || !validateForm())
        return;
    _running = true;
    _submit->setBusy(true);
    startDetached([](QPointer<LoginModeForm> self, QPointer<LoginPage> page) -> QCoro::Task<> {
        co_await page->signIn();
        if (!self)
            co_return;
        self->_running = false;
        self->_submit->setBusy(false);
    }(QPointer<LoginModeForm>(this), _page));
}
