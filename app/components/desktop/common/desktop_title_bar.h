#pragma once

#include <QWidget>

class AppBarLeading;
class AppRouter;
class BlocProvider;
class DesktopWorkspaceSession;
class QLabel;
class SseConnectionHealthVisibility;
class WindowButtons;
class WindowDragArea;

// The home page's own title bar (the system one is hidden), 40 high: the workspace back
// button, the publisher caption, the live-sync health dot while live data is active, a
// drag area, and the window buttons.
class DesktopTitleBar : public QWidget {
    Q_OBJECT
public:
    DesktopTitleBar(BlocProvider& provider, AppRouter& router, DesktopWorkspaceSession& session,
                    QWidget* parent = nullptr);

    AppBarLeading* backButton() const { return _back; }
    SseConnectionHealthVisibility* health() const { return _health; }
    WindowDragArea* dragArea() const { return _drag; }
    WindowButtons* windowButtons() const { return _buttons; }

    // The short publisher name shown beside the back button (the "company" setting).
    static QString publisherCaption();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    AppBarLeading* _back;
    QLabel* _caption;
    SseConnectionHealthVisibility* _health;
    WindowDragArea* _drag;
    WindowButtons* _buttons;
};
