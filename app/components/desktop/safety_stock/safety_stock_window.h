#pragma once

#include <QPointer>
#include <QString>

class DesktopWorkspaceOwner;
class NavigatorRoute;
class QWidget;
class WorkspaceDialogHandle;

// Whether a safety-stock page may still take a result: it is mounted, its workspace owner,
// dialog and route (those it had) are still there, and neither the client's "data-tenant"
// header nor the signed-in user record changed since the page first looked.
class SafetyStockWindow {
public:
    explicit SafetyStockWindow(QWidget* page) : _page(page) {}

    // Takes the surroundings it lacks so far; fixes the tenant and user once.
    void takeContext();
    bool windowAlive() const;
    void unmount() { _mounted = false; }

private:
    QPointer<QWidget> _page;
    bool _mounted = true;
    bool _fixed = false;
    bool _hadOwner = false;
    bool _hadDialog = false;
    bool _hadRoute = false;
    QPointer<DesktopWorkspaceOwner> _owner;
    QPointer<WorkspaceDialogHandle> _dialog;
    QPointer<NavigatorRoute> _route;
    QString _tenant;
    int _userRevision = -1;
};
