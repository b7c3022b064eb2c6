#pragma once

#include <QString>
#include <QWidget>

class BlocProvider;
class QLabel;
class QPushButton;
class QStackedWidget;

// The root screen under the app-wide state holder: picks the user interface, which on
// this platform is always the desktop app.
class AppDispatcher {
public:
    // Writes the device check to the debug output and builds the desktop app.
    static QWidget* build(BlocProvider& provider, QWidget* parent);
    static QString deviceCheckLine();
};

// The desktop app's first page until the app shell's screens take its place: a waiting
// view while the app-wide state holder loads, the start-up failure with a way to retry,
// then the (still empty) main page.
class StartupPage : public QWidget {
    Q_OBJECT
public:
    StartupPage(BlocProvider& provider, QWidget* parent = nullptr);

private:
    void refresh();

    BlocProvider& _provider;
    QStackedWidget* _stack = nullptr;
    QWidget* _waiting = nullptr;
    QWidget* _failure = nullptr;
    QWidget* _main = nullptr;
    QLabel* _failureMessage = nullptr;
    QLabel* _user = nullptr;
};
