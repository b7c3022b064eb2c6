#include "pages/desktop/my_app.h"

#include "components/desktop/navigation/router.h"
#include "pages/desktop/app_screens.h"
#include "pages/desktop/app_style_sheet.h"
#include "pages/desktop/home_page.h"
#include "pages/desktop/shell_extensions.h"
#include "state/bloc_provider.h"
#include "state/local_tenant_bloc.h"
#include "utils/errors.h"
#include "utils/info_utils.h"
#include "widgets/info_bar.h"

#include <QApplication>
#include "utils/app_scope.h"

#include <QPointer>
#include <QVBoxLayout>

AppThemeNotifier& AppThemeNotifier::instance() {
    return AppScope::require().service<AppThemeNotifier>(
        [] { return std::unique_ptr<AppThemeNotifier>(new AppThemeNotifier); });
}

AppThemeNotifier::AppThemeNotifier() : _accent(AppTheme::light().accent) {}

void AppThemeNotifier::setLocale(const std::optional<QLocale>& locale) {
    _locale = locale;
    Q_EMIT changed();
}

bool MyApp::cardListenerEnabled(qint64 tenantId, const QString& locationPath) {
    return tenantId != 0 && locationPath != QStringLiteral("/");
}

AppTheme MyApp::applyLightTheme() {
    AppTheme theme = AppTheme::light();
    theme.accent = AppThemeNotifier::instance().accentColor();
    ThemeProvider::setTheme(theme);
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
        AppStyleSheet::apply(*app, theme);
    return theme;
}

MyApp::MyApp(AppRouter& router, QWidget* parent) : QWidget(parent), _router(router) {
    setObjectName(QStringLiteral("myApp"));
    applyLightTheme();
    // Chinese always, although English is among the supported locales.
    const QLocale chinese(QLocale::Chinese, QLocale::China);
    QLocale::setDefault(chinese);
    setLocale(chinese);
    AppThemeNotifier::instance().setLocale(chinese);

    registerAppScreens(router.screens());
    router.setShellPageFactory(
        [](AppRouter& r, DesktopWorkspaceContainer* container, QWidget* parent) -> QWidget* {
            return new HomePage(BlocProvider::of(parent), r, container, parent);
        });
    QPointer<AppRouter> routerGuard(&router);
    InfoBar::presentNotices();
    InfoUtils::setLoginNavigator([routerGuard](QObject*) {
        if (routerGuard)
            routerGuard->go(QStringLiteral("/"));
    });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    ShellExtensions& extensions = ShellExtensions::instance();
    QWidget* holder = this;
    if (extensions.wrapWithAgentHost) {
        auto* host = new QWidget(this);
        auto* hostLayout = new QVBoxLayout(host);
        hostLayout->setContentsMargins(0, 0, 0, 0);
        holder = host;
    }
    _root = router.createRootNavigator(holder);
    if (holder != this) {
        holder->layout()->addWidget(_root);
        layout->addWidget(extensions.wrapWithAgentHost(holder, this));
    } else {
        layout->addWidget(_root);
    }
    if (extensions.installCardListener) {
        QPointer<MyApp> self(this);
        extensions.installCardListener(this, [self, routerGuard] {
            if (!self || !routerGuard)
                return false;
            try {
                return cardListenerEnabled(BlocProvider::of(self).localTenantBLoC().value(),
                                           routerGuard->path());
            } catch (const StateError&) {
                return false;
            }
        });
    }
}
