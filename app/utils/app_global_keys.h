#pragma once

#include <QObject>
#include <QPointer>

// A handle through which code without a screen of its own finds a live one. The screen
// binds itself when it is built; the key forgets it when it is destroyed. The core sees
// screens as plain objects; the UI casts them back to widgets.
class GlobalKey {
public:
    enum Detached { detached };

    GlobalKey() = default;
    // A key that never binds anything.
    explicit GlobalKey(Detached) : _detached(true) {}
    GlobalKey(const GlobalKey&) = delete;
    GlobalKey& operator=(const GlobalKey&) = delete;

    void bind(QObject* screen) {
        if (!_detached)
            _screen = screen;
    }
    void unbind(const QObject* screen) {
        if (_screen == screen)
            _screen = nullptr;
    }
    // The bound screen, or nullptr when none is mounted.
    QObject* current() const { return _screen.data(); }
    bool isMounted() const { return !_screen.isNull(); }

private:
    const bool _detached = false;
    QPointer<QObject> _screen;
};

// The keys belong to the installed app scope.
// The home shell page, once a user is in.
GlobalKey& homeKey();
// The login page; notices fall back to it when no home page is mounted.
GlobalKey& loginNavigatorKey();
