#pragma once

#include "utils/theme_provider.h"

#include <QLocale>
#include <QObject>
#include <QSize>
#include <QWidget>
#include <optional>

class AppRouter;
class Navigator;

// The app's theme holder: the accent colour and the locale. One per app scope; the app
// root sets the locale, which nothing else changes.
class AppThemeNotifier : public QObject {
    Q_OBJECT
public:
    static AppThemeNotifier& instance();

    const AccentColor& accentColor() const { return _accent; }
    const std::optional<QLocale>& locale() const { return _locale; }
    // Stores the locale and tells the listeners.
    void setLocale(const std::optional<QLocale>& locale);

Q_SIGNALS:
    void changed();

private:
    AppThemeNotifier();
    AccentColor _accent;
    std::optional<QLocale> _locale;
};

// The desktop app: the root of the screen tree below the app-wide state holder. It fixes
// the light theme and the application style sheet, the zh_CN locale, places the agent host
// (when one is plugged in) and the router's root navigator, and lets the card listener read
// cards only inside an enterprise.
class MyApp : public QWidget {
    Q_OBJECT
public:
    explicit MyApp(AppRouter& router, QWidget* parent = nullptr);

    static QString title() { return QStringLiteral("澈岭A3"); }
    // Screens are laid out against this size and never scaled.
    static QSize designSize() { return {1904, 1072}; }
    // Cards are read only inside an enterprise (tenant id not 0) and never on the login page.
    static bool cardListenerEnabled(qint64 tenantId, const QString& locationPath);
    // Builds the light theme, stores it in ThemeProvider and applies it to the application.
    static AppTheme applyLightTheme();

    Navigator* rootNavigator() const { return _root; }

private:
    AppRouter& _router;
    Navigator* _root = nullptr;
};
