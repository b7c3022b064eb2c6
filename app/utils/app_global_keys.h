#pragma once

#include <QPointer>
#include <QWidget>

// A handle through which code without a widget of its own finds a live screen.
// The screen binds itself when it is built; the key forgets it when it is destroyed.
class GlobalKey {
public:
    GlobalKey() = default;
    GlobalKey(const GlobalKey&) = delete;
    GlobalKey& operator=(const GlobalKey&) = delete;

    void bind(QWidget* widget) { _widget = widget; }
    void unbind(const QWidget* widget) {
        if (_widget == widget)
            _widget = nullptr;
    }
    // The bound screen, or nullptr when none is mounted.
    QWidget* currentWidget() const { return _widget.data(); }
    bool isMounted() const { return !_widget.isNull(); }

private:
    QPointer<QWidget> _widget;
};

// The home shell page, once a user is in.
GlobalKey& homeKey();
// The login page; notices fall back to it when no home page is mounted.
GlobalKey& loginNavigatorKey();
