#pragma once

#include <QPointer>
#include <QPushButton>

class AppRouter;
class DesktopWorkspaceOwner;
class DesktopWorkspaceSession;
class Navigator;

// The workspace's back button in the title bar: closes the active branch's top workspace
// dialog, else takes the router's back step. Enabled while nothing blocks the whole app
// and there is a dialog to close or a page to go back from.
class AppBarLeading : public QPushButton {
    Q_OBJECT
public:
    AppBarLeading(AppRouter& router, DesktopWorkspaceSession& session, QWidget* parent = nullptr);

    // The first branch owner that is shown, or null.
    DesktopWorkspaceOwner* activeOwner() const;
    // Re-reads the workspace and the router.
    void refresh();
    void press();

private:
    void watchRoot();

    AppRouter& _router;
    DesktopWorkspaceSession& _session;
    QPointer<Navigator> _watchedRoot;
};
