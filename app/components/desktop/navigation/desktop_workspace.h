#pragma once

#include "components/desktop/navigation/navigator.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class DesktopWorkspaceSession;
class WorkspaceDialogHandle;

using WorkspaceRouteList = QList<QPointer<NavigatorRoute>>;

// Who the workspace was opened for: the signed-in user and the tenant.
struct WorkspaceIdentity {
    QString userId;
    qint64 tenantId = 0;
    friend bool operator==(const WorkspaceIdentity&, const WorkspaceIdentity&) = default;
};

// Mirrors one navigator's route stack (push, pop, remove, replace) and reports every change.
class WorkspaceObserver : public NavigatorObserver {
public:
    std::function<void(const WorkspaceRouteList&)> onChanged;
    WorkspaceRouteList routes;

    void didPush(NavigatorRoute* route, NavigatorRoute* previous) override;
    void didPop(NavigatorRoute* route, NavigatorRoute* previous) override;
    void didRemove(NavigatorRoute* route, NavigatorRoute* previous) override;
    void didReplace(NavigatorRoute* newRoute, NavigatorRoute* oldRoute) override;

private:
    void changed();
};

// The bookkeeping of one shell branch: whether it is shown, what stands on its navigator,
// which workspace dialogs it holds, and whether it may still act. Made only by the session;
// retired on logout, enterprise switch and local-cache repair, and disposed once the last
// of its dialogs has left its navigator.
class DesktopWorkspaceOwner : public QObject {
    Q_OBJECT
public:
    DesktopWorkspaceSession* session() const { return _session; }
    NavigatorKey* navigatorKey() const { return _navigatorKey; }
    int generation() const { return _generation; }
    WorkspaceObserver* observer() const { return _observer; }
    // Open workspace dialogs of this branch, oldest first.
    const QList<WorkspaceDialogHandle*>& dialogs() const { return _dialogs; }
    // The branch navigator's stack, bottom first, as last reported.
    const WorkspaceRouteList& routes() const { return _routes; }
    NavigatorRoute* topRoute() const;
    bool active() const { return _active; }
    bool released() const { return _released; }

    bool retired() const;
    bool mounted() const;
    bool rootBlocked() const;
    bool interactive() const;
    // A popup (dialog, menu, list) stands on the branch navigator.
    bool branchBlocked() const;
    // The branch's own page is on top and may act.
    bool pageVisible() const;
    void setActive(bool value);
    // Asks the top workspace dialog to close; true when the top route is one (whether or
    // not it closed), false otherwise or when the branch is not interactive.
    bool requestBack();

Q_SIGNALS:
    // Coalesced: at most one per event-loop turn.
    void changed();

private:
    friend class DesktopWorkspaceSession;
    friend class WorkspaceDialogHandle;
    DesktopWorkspaceOwner(DesktopWorkspaceSession* session, NavigatorKey* navigatorKey, int generation);

    void markChanged();
    void routesChanged(const WorkspaceRouteList& routes);
    void retire();
    void tryRelease();

    DesktopWorkspaceSession* _session;
    NavigatorKey* _navigatorKey;
    int _generation;
    WorkspaceObserver* _observer;
    QList<WorkspaceDialogHandle*> _dialogs;
    WorkspaceRouteList _routes;
    bool _active = false;
    bool _retiredFlag = false;
    bool _notifyPending = false;
    bool _released = false;
};

// The one workspace of the app run: an owner per shell branch, an observer per navigator,
// the identity the owners were opened for, and whether a popup blocks the whole app.
class DesktopWorkspaceSession : public QObject {
    Q_OBJECT
public:
    explicit DesktopWorkspaceSession(QObject* parent = nullptr);
    ~DesktopWorkspaceSession() override;

    // The owner of a branch, made on first use (found by branch key alone).
    DesktopWorkspaceOwner* owner(const QString& branchKey, NavigatorKey* navigatorKey);
    // The observer to register on a branch navigator, made on first use per navigator key.
    WorkspaceObserver* branchObserver(const QString& branchKey, NavigatorKey* navigatorKey);
    // The observer to register on the root navigator.
    WorkspaceObserver* rootObserver() const { return _rootObserver.get(); }
    // The current owners, in the order they were made.
    QList<DesktopWorkspaceOwner*> owners() const;

    bool rootBlocked() const { return _rootBlocked; }
    bool bound() const { return _bound; }
    bool retiring() const { return _retiring; }
    bool disposed() const { return _disposed; }
    int generation() const { return _generation; }
    const std::optional<WorkspaceIdentity>& identity() const { return _identity; }

    // Binds the workspace to (user, tenant); another identity retires everything first.
    void bindIdentity(const std::optional<WorkspaceIdentity>& identity);
    // Retires every owner and its dialogs; the session stays unbound until bindIdentity.
    void retire();
    // retire, then forgets the branch stacks: the branch navigators are about to go.
    void detachShell();
    // retire; no notifications afterwards.
    void dispose();

Q_SIGNALS:
    // Coalesced: at most one per event-loop turn.
    void changed();

private:
    friend class DesktopWorkspaceOwner;
    friend class WorkspaceDialogHandle;
    void notify();
    void rootChanged(const WorkspaceRouteList& routes);

    std::unique_ptr<WorkspaceObserver> _rootObserver;
    std::vector<std::pair<QString, DesktopWorkspaceOwner*>> _owners;
    std::map<NavigatorKey*, std::unique_ptr<WorkspaceObserver>> _observers;
    bool _retiring = false;
    bool _bound = false;
    std::optional<WorkspaceIdentity> _identity;
    int _generation = 0;
    bool _rootBlocked = false;
    bool _disposed = false;
    bool _notifyPending = false;
};

// The branch area around a branch navigator (and around each workspace dialog's content,
// through its navigator): screens below find their branch owner here.
class DesktopWorkspaceScope : public QWidget {
    Q_OBJECT
public:
    explicit DesktopWorkspaceScope(QWidget* parent = nullptr);

    DesktopWorkspaceOwner* owner() const { return _owner.data(); }
    void setOwner(DesktopWorkspaceOwner* owner);
    // The single child shown in the scope (the branch navigator).
    void setChild(QWidget* child);

    // The owner of the nearest scope around `context`, or null.
    static DesktopWorkspaceOwner* maybeOf(const QWidget* context);
    // The nearest scope around `context`, or null.
    static DesktopWorkspaceScope* nearest(const QWidget* context);

Q_SIGNALS:
    // Another owner took this scope's place.
    void ownerReplaced();

private:
    QPointer<DesktopWorkspaceOwner> _owner;
};

// Schedules `call` for after the current event (the workspace's microtask); dropped when
// `context` is gone by then.
void workspaceMicrotask(QObject* context, std::function<void()> call);
