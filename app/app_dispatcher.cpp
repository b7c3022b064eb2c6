#include "app_dispatcher.h"

#include "components/desktop/navigation/router.h"
#include "dao/sys_dao.h"
#include "pages/desktop/my_app.h"
#include "state/bloc_provider.h"
#include "state/user_detail_bloc.h"
#include "utils/debug_print.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

QString AppDispatcher::deviceCheckLine() {
    return QStringLiteral("AppDispatcher device check: platform=windows, isTablet=") +
           (SysDao::isTablet ? QStringLiteral("true") : QStringLiteral("false")) +
           QStringLiteral(", deviceIdiom=") + appDeviceIdioms().name(SysDao::deviceIdiom()) +
           QStringLiteral(", uiTarget=desktop");
}

QWidget* AppDispatcher::build(BlocProvider& provider, QWidget* parent) {
    debugPrint(deviceCheckLine());
    Q_UNUSED(provider);
    return new MyApp(router(), parent);
}

StartupPage::StartupPage(BlocProvider& provider, QWidget* parent) : QWidget(parent), _provider(provider) {
    setObjectName(QStringLiteral("startupPage"));
    _stack = new QStackedWidget(this);

    _waiting = new QWidget(_stack);
    _waiting->setObjectName(QStringLiteral("startupWaitingView"));
    auto* busy = new QProgressBar(_waiting);
    busy->setRange(0, 0);
    busy->setTextVisible(false);
    busy->setMaximumWidth(240);
    auto* waitingText = new QLabel(QStringLiteral("正在加载..."), _waiting);
    waitingText->setAlignment(Qt::AlignCenter);
    auto* waitingLayout = new QVBoxLayout(_waiting);
    waitingLayout->addStretch();
    waitingLayout->addWidget(busy, 0, Qt::AlignHCenter);
    waitingLayout->addWidget(waitingText);
    waitingLayout->addStretch();

    _failure = new QWidget(_stack);
    _failure->setObjectName(QStringLiteral("startupFailureView"));
    _failureMessage = new QLabel(_failure);
    _failureMessage->setObjectName(QStringLiteral("startupFailureMessage"));
    _failureMessage->setAlignment(Qt::AlignCenter);
    _failureMessage->setWordWrap(true);
    auto* retry = new QPushButton(QStringLiteral("重试"), _failure);
    retry->setObjectName(QStringLiteral("startupRetryButton"));
    connect(retry, &QPushButton::clicked, this, [this] { _provider.retryInit(); });
    auto* failureLayout = new QVBoxLayout(_failure);
    failureLayout->addStretch();
    failureLayout->addWidget(_failureMessage);
    failureLayout->addWidget(retry, 0, Qt::AlignHCenter);
    failureLayout->addStretch();

    _main = new QWidget(_stack);
    _main->setObjectName(QStringLiteral("startupMainView"));
    _user = new QLabel(_main);
    _user->setObjectName(QStringLiteral("startupSignedInUser"));
    _user->setAlignment(Qt::AlignCenter);
    auto* mainLayout = new QVBoxLayout(_main);
    mainLayout->addWidget(_user);

    _stack->addWidget(_waiting);
    _stack->addWidget(_failure);
    _stack->addWidget(_main);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_stack);

    connect(&provider.loadingBLoC(), &SingleValBLoCBase::changed, this, &StartupPage::refresh);
    connect(&provider.initFailure(), &ValueNotifierBase::changed, this, &StartupPage::refresh);
    connect(&provider.userDetailBLoC(), &UserDetailBLoC::changed, this, &StartupPage::refresh);
    refresh();
}

void StartupPage::refresh() {
    const QString failure = _provider.initFailure().value();
    if (!failure.isEmpty()) {
        _failureMessage->setText(failure);
        _stack->setCurrentWidget(_failure);
        return;
    }
    if (_provider.loadingBLoC().value()) {
        _stack->setCurrentWidget(_waiting);
        return;
    }
    const UserDetailVo& user = _provider.userDetailBLoC().value();
    _user->setText(user.id ? QStringLiteral("当前用户：") + user.name.value_or(QString())
                           : QStringLiteral("未登录"));
    _stack->setCurrentWidget(_main);
}
