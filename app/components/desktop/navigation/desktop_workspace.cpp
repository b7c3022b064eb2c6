#include "components/desktop/navigation/desktop_workspace.h"

#include "components/desktop/navigation/desktop_workspace_dialog.h"

#include <QMetaObject>
#include <QVBoxLayout>
#include <algorithm>

void workspaceMicrotask(QObject* context, std::function<void()> call) {
    QMetaObject::invokeMethod(context, std::move(call), Qt::QueuedConnection);
}

// ---- WorkspaceObserver -------------------------------------------------------------

void WorkspaceObserver::didPush(NavigatorRoute* route, NavigatorRoute* previous) {
    // A fresh navigator (no previous route) starts its list anew.
    if (!previous)
        routes.clear();
    routes.append(route);
    changed();
}

void WorkspaceObserver::didPop(NavigatorRoute* route, NavigatorRoute*) {
    routes.removeAll(QPointer<NavigatorRoute>(route));
    changed();
}

void WorkspaceObserver::didRemove(NavigatorRoute* route, NavigatorRoute*) {
    routes.removeAll(QPointer<NavigatorRoute>(route));
    changed();
}

void WorkspaceObserver::didReplace(NavigatorRoute* newRoute, NavigatorRoute* oldRoute) {
    const qsizetype at = oldRoute ? routes.indexOf(QPointer<NavigatorRoute>(oldRoute)) : -1;
    if (at >= 0)
        routes[at] = newRoute;
    else
        routes.append(newRoute);
    changed();
}

void WorkspaceObserver::changed() {
    routes.removeAll(QPointer<NavigatorRoute>());
    if (onChanged)
        onChanged(routes);
}

// ---- DesktopWorkspaceOwner ---------------------------------------------------------

DesktopWorkspaceOwner::DesktopWorkspaceOwner(DesktopWorkspaceSession* session, NavigatorKey* navigatorKey,
                                             int generation)
    : QObject(session)
    , _session(session)
    , _navigatorKey(navigatorKey)
    , _generation(generation)
    , _observer(session->_observers.at(navigatorKey).get())
    , _routes(_observer->routes) {}

NavigatorRoute* DesktopWorkspaceOwner::topRoute() const {
    for (qsizetype i = _routes.size() - 1; i >= 0; --i) {
        if (_routes[i])
            return _routes[i];
    }
    return nullptr;
}

bool DesktopWorkspaceOwner::retired() const {
    return _retiredFlag || !_session->_bound;
}

bool DesktopWorkspaceOwner::mounted() const {
    return _navigatorKey && _navigatorKey->isMounted() && !retired();
}

bool DesktopWorkspaceOwner::rootBlocked() const {
    return _session->_rootBlocked;
}

bool DesktopWorkspaceOwner::interactive() const {
    return _active && mounted() && !rootBlocked();
}

bool DesktopWorkspaceOwner::branchBlocked() const {
    return std::any_of(_routes.begin(), _routes.end(),
                       [](const QPointer<NavigatorRoute>& r) { return r && r->isPopup(); });
}

bool DesktopWorkspaceOwner::pageVisible() const {
    return interactive() && !branchBlocked();
}

void DesktopWorkspaceOwner::setActive(bool value) {
    if (value == _active)
        return;
    _active = value;
    markChanged();
}

bool DesktopWorkspaceOwner::requestBack() {
    if (!interactive())
        return false;
    auto* route = qobject_cast<WorkspaceDialogRoute*>(topRoute());
    if (!route || !route->handle())
        return false;
    route->handle()->dismiss();
    return true;
}

void DesktopWorkspaceOwner::markChanged() {
    _session->notify();
    if (_released || _notifyPending)
        return;
    _notifyPending = true;
    QPointer<DesktopWorkspaceOwner> self(this);
    workspaceMicrotask(this, [self] {
        if (!self)
            return;
        self->_notifyPending = false;
        if (!self->_released)
            Q_EMIT self->changed();
    });
}

void DesktopWorkspaceOwner::routesChanged(const WorkspaceRouteList& routes) {
    _routes = routes;
    markChanged();
    // A completed dialog that waited to be the top route may close now.
    QPointer<DesktopWorkspaceOwner> self(this);
    workspaceMicrotask(this, [self] {
        if (!self)
            return;
        QList<QPointer<WorkspaceDialogHandle>> dialogs;
        for (WorkspaceDialogHandle* h : self->_dialogs)
            dialogs.prepend(h);
        for (const QPointer<WorkspaceDialogHandle>& h : dialogs) {
            if (h)
                h->flush();
        }
    });
}

void DesktopWorkspaceOwner::retire() {
    if (_retiredFlag)
        return;
    _retiredFlag = true;
    _active = false;
    QList<QPointer<WorkspaceDialogHandle>> dialogs;
    for (WorkspaceDialogHandle* h : _dialogs)
        dialogs.prepend(h);
    for (const QPointer<WorkspaceDialogHandle>& h : dialogs) {
        if (h)
            h->retire();
    }
    markChanged();
    QPointer<DesktopWorkspaceOwner> self(this);
    workspaceMicrotask(this, [self] {
        if (self && self->_dialogs.isEmpty())
            self->tryRelease();
    });
}

void DesktopWorkspaceOwner::tryRelease() {
    if (_released || !_retiredFlag || !_dialogs.isEmpty())
        return;
    _released = true;
    deleteLater();
}

// ---- DesktopWorkspaceSession -------------------------------------------------------

DesktopWorkspaceSession::DesktopWorkspaceSession(QObject* parent)
    : QObject(parent), _rootObserver(std::make_unique<WorkspaceObserver>()) {
    _rootObserver->onChanged = [this](const WorkspaceRouteList& routes) { rootChanged(routes); };
}

DesktopWorkspaceSession::~DesktopWorkspaceSession() {
    _disposed = true;
    _retiring = true;
}

DesktopWorkspaceOwner* DesktopWorkspaceSession::owner(const QString& branchKey, NavigatorKey* navigatorKey) {
    branchObserver(branchKey, navigatorKey);
    for (const auto& [key, owner] : _owners) {
        if (key == branchKey)
            return owner;
    }
    auto* made = new DesktopWorkspaceOwner(this, navigatorKey, _generation);
    _owners.emplace_back(branchKey, made);
    return made;
}

WorkspaceObserver* DesktopWorkspaceSession::branchObserver(const QString& branchKey,
                                                           NavigatorKey* navigatorKey) {
    auto it = _observers.find(navigatorKey);
    if (it != _observers.end())
        return it->second.get();
    auto observer = std::make_unique<WorkspaceObserver>();
    observer->onChanged = [this, branchKey, navigatorKey](const WorkspaceRouteList& routes) {
        if (_retiring || _disposed)
            return;
        owner(branchKey, navigatorKey)->routesChanged(routes);
    };
    WorkspaceObserver* raw = observer.get();
    _observers.emplace(navigatorKey, std::move(observer));
    return raw;
}

QList<DesktopWorkspaceOwner*> DesktopWorkspaceSession::owners() const {
    QList<DesktopWorkspaceOwner*> list;
    for (const auto& entry : _owners)
        list << entry.second;
    return list;
}

void DesktopWorkspaceSession::bindIdentity(const std::optional<WorkspaceIdentity>& identity) {
    if (_bound && identity == _identity)
        return;
    retire();
    _identity = identity;
    _bound = identity.has_value();
}

void DesktopWorkspaceSession::retire() {
    ++_generation;
    _bound = false;
    _retiring = true;
    const auto owners = _owners;
    for (const auto& entry : owners)
        entry.second->retire();
    _owners.clear();
    _retiring = false;
    notify();
}

void DesktopWorkspaceSession::detachShell() {
    retire();
    for (auto& entry : _observers)
        entry.second->routes.clear();
}

void DesktopWorkspaceSession::dispose() {
    retire();
    _disposed = true;
}

void DesktopWorkspaceSession::notify() {
    if (_disposed || _notifyPending)
        return;
    _notifyPending = true;
    QPointer<DesktopWorkspaceSession> self(this);
    workspaceMicrotask(this, [self] {
        if (!self)
            return;
        self->_notifyPending = false;
        if (!self->_disposed)
            Q_EMIT self->changed();
    });
}

void DesktopWorkspaceSession::rootChanged(const WorkspaceRouteList& routes) {
    const bool blocked = std::any_of(routes.begin(), routes.end(),
                                     [](const QPointer<NavigatorRoute>& r) { return r && r->isPopup(); });
    if (blocked == _rootBlocked)
        return;
    _rootBlocked = blocked;
    for (const auto& entry : _owners)
        entry.second->markChanged();
    notify();
}

// ---- DesktopWorkspaceScope ---------------------------------------------------------

DesktopWorkspaceScope::DesktopWorkspaceScope(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
}

void DesktopWorkspaceScope::setOwner(DesktopWorkspaceOwner* owner) {
    if (_owner == owner)
        return;
    _owner = owner;
    Q_EMIT ownerReplaced();
}

void DesktopWorkspaceScope::setChild(QWidget* child) {
    layout()->addWidget(child);
}

DesktopWorkspaceOwner* DesktopWorkspaceScope::maybeOf(const QWidget* context) {
    DesktopWorkspaceScope* scope = nearest(context);
    return scope ? scope->owner() : nullptr;
}

DesktopWorkspaceScope* DesktopWorkspaceScope::nearest(const QWidget* context) {
    for (const QWidget* w = context; w; w = w->parentWidget()) {
        if (auto* scope = qobject_cast<const DesktopWorkspaceScope*>(w))
            return const_cast<DesktopWorkspaceScope*>(scope);
    }
    return nullptr;
}
