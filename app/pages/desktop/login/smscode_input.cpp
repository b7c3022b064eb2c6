#include "pages/desktop/login/smscode_input.h"

#include "dao/sys_dao.h"
#include "pages/desktop/login/login_controls.h"
#include "utils/app_clock.h"
#include "utils/app_text_styles.h"
#include "utils/debug_print.h"
#include "utils/detached_task.h"
#include "utils/errors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// The client reports a refused or failed request itself; the countdown goes on regardless.
QCoro::Task<> smscodeInputRequest(QString phone) {
    try {
        auto request = SysDao::generateSmscode(std::move(phone));
        co_await std::move(request);
    } catch (...) {
        debugPrint(QStringLiteral("获取验证码失败: ") + describeError(std::current_exception()));
    }
}

}  // namespace

SmscodeInput::SmscodeInput(std::function<QString()> getPhone,
                           std::function<void(const QString&)> onCodeChanged, AppClock& clock,
                           QWidget* parent)
    : QWidget(parent)
    , _getPhone(std::move(getPhone))
    , _onCodeChanged(std::move(onCodeChanged))
    , _clock(clock) {
    setObjectName(QStringLiteral("smscodeInput"));
    _field = new LoginTextField(QStringLiteral("loginSmscode"), QStringLiteral("请输入验证码"), this);
    _field->input()->setInputMethodHints(Qt::ImhDigitsOnly);
    _field->setInitialText(_code);
    _field->setValidator(
        [](const QString& text) { return text.isEmpty() ? QStringLiteral("此字段为必填项") : QString(); });
    connect(_field, &LoginTextField::edited, this, [this](const QString& text) {
        _code = text;
        if (_onCodeChanged)
            _onCodeChanged(text);
    });

    // The button and the countdown sit inside the line edit, at its right end.
    QLineEdit* input = _field->input();
    auto* trailing = new QHBoxLayout(input);
    trailing->setContentsMargins(0, 0, 10, 0);
    trailing->addStretch();
    _send = new LoginLinkButton(QStringLiteral("smscodeSendButton"), QStringLiteral("获取验证码"), 14, input);
    _send->setCursor(Qt::PointingHandCursor);
    connect(_send, &QPushButton::clicked, this, &SmscodeInput::sendMsg);
    trailing->addWidget(_send);
    _countdownLabel = new QLabel(input);
    _countdownLabel->setObjectName(QStringLiteral("smscodeCountdown"));
    _countdownLabel->setFont(AppTextStyles::body().font);
    _countdownLabel->setStyleSheet(QStringLiteral("color: #FF969CA6;"));
    trailing->addWidget(_countdownLabel);
    input->setTextMargins(0, 0, 96, 0);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_field);
    showCountdown();
}

SmscodeInput::~SmscodeInput() = default;

bool SmscodeInput::validate() {
    return _field->validate();
}

void SmscodeInput::sendMsg() {
    if (_countdown >= 1)
        return;
    startTimer();
    const QString phone = _getPhone ? _getPhone() : QString();
    if (!phone.isEmpty())
        startDetached(smscodeInputRequest(phone));
}

void SmscodeInput::startTimer() {
    _countdown = countdownSeconds;
    showCountdown();
    scheduleTick();
}

void SmscodeInput::scheduleTick() {
    // The timer belongs to the field: destroying the field cancels it. The tick runs as a
    // queued call, so the next timer never replaces the one whose callback is running.
    _timer = _clock.singleShot(std::chrono::seconds(1), [this] {
        QMetaObject::invokeMethod(this, &SmscodeInput::tick, Qt::QueuedConnection);
    });
}

void SmscodeInput::tick() {
    --_countdown;
    showCountdown();
    if (_countdown >= 1)
        scheduleTick();
    else
        _timer.reset();
}

void SmscodeInput::showCountdown() {
    const bool counting = _countdown >= 1;
    _send->setVisible(!counting);
    _send->setEnabled(!counting);
    _countdownLabel->setVisible(counting);
    _countdownLabel->setText(counting ? QString::number(_countdown) + QStringLiteral("s") : QString());
}
