#include "utils/info_utils.h"

#include "utils/app_clock.h"
#include "utils/app_global_keys.h"
#include "utils/app_scope.h"
#include "utils/log_util.h"

namespace {

struct InfoUtilsHooks {
    AppClock* clock = nullptr;
    InfoUtils::NoticePresenter presenter;
    std::function<void()> signedOut;
    std::function<void(QObject*)> loginNavigator;
};

// The hooks of the installed app scope; none without one.
const InfoUtilsHooks& infoUtilsHooks() {
    static const InfoUtilsHooks none;
    AppScope* scope = AppScope::current();
    const InfoUtilsHooks* hooks = scope ? scope->find<InfoUtilsHooks>() : nullptr;
    return hooks ? *hooks : none;
}

InfoUtilsHooks& infoUtilsInstalledHooks() {
    return AppScope::require().service<InfoUtilsHooks>();
}

}  // namespace

const EnumTable<AdaptiveSeverity>& adaptiveSeverities() {
    static const EnumTable<AdaptiveSeverity> table{
        {AdaptiveSeverity::info, QStringLiteral("info"), 0, QStringLiteral("信息")},
        {AdaptiveSeverity::success, QStringLiteral("success"), 1, QStringLiteral("成功")},
        {AdaptiveSeverity::warning, QStringLiteral("warning"), 2, QStringLiteral("警告")},
        {AdaptiveSeverity::error, QStringLiteral("error"), 3, QStringLiteral("错误")},
    };
    return table;
}

// ---- InfoUtils --------------------------------------------------------------

InfoUtils::Presentation InfoUtils::presentation(AdaptiveSeverity severity) {
    using std::chrono::seconds;
    switch (severity) {
        case AdaptiveSeverity::info:
            return {QStringLiteral("信息"), seconds(6)};
        case AdaptiveSeverity::success:
            return {QStringLiteral("成功"), seconds(6)};
        case AdaptiveSeverity::warning:
            return {QStringLiteral("警告"), seconds(8)};
        case AdaptiveSeverity::error:
            return {QStringLiteral("错误"), seconds(10)};
    }
    return {QStringLiteral("信息"), seconds(6)};
}

void InfoUtils::message(const QString& text, AdaptiveSeverity severity, InfoAlignment alignment) {
    const NoticePresenter present = infoUtilsHooks().presenter;
    if (!present || !present(text, severity, alignment))
        LogUtil::debugOutput(QStringLiteral("桌面端 Context 为空，无法弹出 InfoBa"));
}

void InfoUtils::info(const QString& text, InfoAlignment alignment) {
    message(text, AdaptiveSeverity::info, alignment);
}

void InfoUtils::success(const QString& text, InfoAlignment alignment) {
    message(text, AdaptiveSeverity::success, alignment);
}

void InfoUtils::warning(const QString& text, InfoAlignment alignment) {
    message(text, AdaptiveSeverity::warning, alignment);
}

void InfoUtils::error(const QString& text, InfoAlignment alignment) {
    message(text, AdaptiveSeverity::error, alignment);
}

void InfoUtils::noLogin() {
    if (const std::function<void()> publish = infoUtilsHooks().signedOut)
        publish();
    if (QObject* home = homeKey().current())
        goToLogin(home);
}

void InfoUtils::setNoticePresenter(NoticePresenter presenter) {
    infoUtilsInstalledHooks().presenter = std::move(presenter);
}

void InfoUtils::setClock(AppClock* clock) {
    infoUtilsInstalledHooks().clock = clock;
}

AppClock& InfoUtils::clock() {
    AppClock* clock = infoUtilsHooks().clock;
    return clock ? *clock : AppClock::system();
}

void InfoUtils::setSignedOutPublisher(std::function<void()> publisher) {
    infoUtilsInstalledHooks().signedOut = std::move(publisher);
}

void InfoUtils::setLoginNavigator(std::function<void(QObject*)> navigator) {
    infoUtilsInstalledHooks().loginNavigator = std::move(navigator);
}

void InfoUtils::goToLogin(QObject* from) {
    if (const std::function<void(QObject*)> navigate = infoUtilsHooks().loginNavigator)
        navigate(from);
}
