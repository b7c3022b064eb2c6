#include "pages/desktop/desktop_workspace_dialog.h"

#include "pages/desktop/desktop_workspace.h"
#include "utils/async.h"

#include <QPromise>
#include <QVBoxLayout>

const EnumTable<WorkspaceDialogRejection>& workspaceDialogRejections() {
    static const EnumTable<WorkspaceDialogRejection> table{
        {WorkspaceDialogRejection::unsupportedPlatform, QStringLiteral("unsupportedPlatform"), 0, QString()},
        {WorkspaceDialogRejection::staleSource, QStringLiteral("staleSource"), 1, QString()},
        {WorkspaceDialogRejection::retired, QStringLiteral("retired"), 2, QString()},
        {WorkspaceDialogRejection::inactive, QStringLiteral("inactive"), 3, QString()},
        {WorkspaceDialogRejection::rootBlocked, QStringLiteral("rootBlocked"), 4, QString()},
        {WorkspaceDialogRejection::unmounted, QStringLiteral("unmounted"), 5, QString()},
        {WorkspaceDialogRejection::finishing, QStringLiteral("finishing"), 6, QString()},
    };
    return table;
}

WorkspaceDialogUnavailable::WorkspaceDialogUnavailable(WorkspaceDialogRejection reason)
    : _reason(reason)
    , _message(QStringLiteral("WorkspaceDialogUnavailable(WorkspaceDialogRejection.") +
               workspaceDialogRejections().name(reason) + QStringLiteral(")"))
    , _utf8(_message.toUtf8()) {}

QFuture<QVariant> failedWorkspaceDialogFuture(WorkspaceDialogRejection reason) {
    return failedFuture<QVariant>(std::make_exception_ptr(WorkspaceDialogUnavailable(reason)));
}

bool isDesktopPlatform() {
#if defined(Q_OS_WIN) || defined(Q_OS_MACOS) || defined(Q_OS_LINUX)
    return true;
#else
    return false;
#endif
}

// ---- WorkspaceDialogHandle ---------------------------------------------------------

WorkspaceDialogHandle::WorkspaceDialogHandle(DesktopWorkspaceOwner* owner)
    : QObject(owner), _owner(owner), _promise(std::make_shared<QPromise<QVariant>>()) {
    _promise->start();
}

WorkspaceDialogHandle::~WorkspaceDialogHandle() {
    // A handle that goes with its session never leaves its opener waiting.
    if (!_settled) {
        _settled = true;
        _promise->setException(
            std::make_exception_ptr(WorkspaceDialogUnavailable(WorkspaceDialogRejection::retired)));
        _promise->finish();
    }
}

WorkspaceDialogRoute* WorkspaceDialogHandle::route() const {
    return _route.data();
}

QFuture<QVariant> WorkspaceDialogHandle::future() const {
    return _promise->future();
}

bool WorkspaceDialogHandle::isAlive() const {
    return !_settled && _owner && !_owner->retired();
}

bool WorkspaceDialogHandle::visible() const {
    return isAlive() && _owner->interactive() && _route && _owner->topRoute() == _route.data();
}

bool WorkspaceDialogHandle::canClose() const {
    return isAlive() && !_saving && !_finishing;
}

bool WorkspaceDialogHandle::canSubmit() const {
    return visible() && !_saving && !_finishing;
}

void WorkspaceDialogHandle::notifyHandle() {
    if (!_disposed)
        Q_EMIT changed();
}

void WorkspaceDialogHandle::setSaving(bool value) {
    if (!isAlive() || value == _saving)
        return;
    _saving = value;
    notifyHandle();
    _owner->session()->notify();
}

bool WorkspaceDialogHandle::complete(const QVariant& result) {
    if (!isAlive() || _finishing)
        return false;
    _finishing = true;
    _result = result;
    notifyHandle();
    flush();
    return true;
}

bool WorkspaceDialogHandle::dismiss() {
    if (!visible() || !canClose())
        return false;
    return complete();
}

void WorkspaceDialogHandle::settleWith(const QVariant& value) {
    if (_settled)
        return;
    _settled = true;
    _promise->addResult(value);
    _promise->finish();
}

void WorkspaceDialogHandle::flush() {
    if (!isAlive() || !_finishing || !_route)
        return;
    if (_owner->topRoute() != _route.data())
        return;
    // A dialog opened later whose exit transition still runs goes first.
    const QList<WorkspaceDialogHandle*>& dialogs = _owner->dialogs();
    const qsizetype at = dialogs.indexOf(this);
    for (qsizetype i = at + 1; i < dialogs.size(); ++i) {
        WorkspaceDialogHandle* later = dialogs[i];
        if (later->_settled && later->_route && later->_route->hasTransition())
            return;
    }
    settleWith(_result);
    Navigator* navigator = _route->navigator();
    if (!navigator)
        return;
    if (!_route->hasTransition() || !_owner->active()) {
        navigator->removeRoute(_route, _result);
    } else {
        _route->_completingWithTransition = true;
        navigator->pop(_result);
    }
}

void WorkspaceDialogHandle::retire() {
    if (_settled) {
        finishHiddenReverse();
        return;
    }
    _settled = true;
    _promise->setException(
        std::make_exception_ptr(WorkspaceDialogUnavailable(WorkspaceDialogRejection::retired)));
    _promise->finish();
    if (_route && _route->navigator())
        _route->navigator()->removeRoute(_route);
}

void WorkspaceDialogHandle::ownerChanged() {
    notifyHandle();
    finishHiddenReverse();
}

void WorkspaceDialogHandle::finishHiddenReverse() {
    if (!_settled || !_route || !_route->hasTransition() || !_owner || _owner->active())
        return;
    QPointer<WorkspaceDialogHandle> self(this);
    workspaceMicrotask(this, [self] {
        if (!self || self->_disposed || !self->_owner || self->_owner->active() || !self->_route)
            return;
        if (Navigator* navigator = self->_route->hostNavigator())
            navigator->finishExit(self->_route);
    });
}

void WorkspaceDialogHandle::release() {
    QPointer<DesktopWorkspaceOwner> owner = _owner;
    if (owner) {
        disconnect(owner, nullptr, this, nullptr);
        owner->_dialogs.removeAll(this);
        owner->session()->notify();
    }
    if (!_disposed) {
        _disposed = true;
        deleteLater();
    }
    if (!owner)
        return;
    owner->tryRelease();
    workspaceMicrotask(owner, [owner] {
        if (!owner)
            return;
        QList<QPointer<WorkspaceDialogHandle>> dialogs;
        for (WorkspaceDialogHandle* h : owner->_dialogs)
            dialogs.prepend(h);
        for (const QPointer<WorkspaceDialogHandle>& h : dialogs) {
            if (h)
                h->flush();
        }
    });
}

void WorkspaceDialogHandle::attachRoute(WorkspaceDialogRoute* route) {
    _route = route;
    _owner->_dialogs.append(this);
    connect(_owner, &DesktopWorkspaceOwner::changed, this, &WorkspaceDialogHandle::ownerChanged);
    connect(route, &NavigatorRoute::disposed, this, &WorkspaceDialogHandle::release);
}

// ---- WorkspaceDialogRoute ----------------------------------------------------------

WorkspaceDialogRoute::WorkspaceDialogRoute(WorkspaceDialogHandle* handle, Builder builder,
                                           bool barrierDismissible)
    : PopupRoute(QStringLiteral("workspaceDialog"), std::move(builder), barrierDismissible)
    , _handle(handle) {}

bool WorkspaceDialogRoute::willPop() const {
    return _handle && _handle->visible() && _handle->canClose();
}

bool WorkspaceDialogRoute::didPop(const QVariant& result) {
    if (_completingWithTransition)
        return true;
    if (!_handle || !(_handle->visible() && _handle->canClose()))
        return false;
    _handle->settleWith(result);
    return true;
}

void WorkspaceDialogRoute::didComplete(const QVariant& result) {
    if (_handle)
        _handle->settleWith(result);
}

bool WorkspaceDialogRoute::escapePressed(bool autoRepeat) {
    if (!_handle || !_handle->owner() || !_handle->owner()->interactive())
        return false;
    if (!autoRepeat && _handle->visible())
        _handle->dismiss();
    return true;
}

// ---- WorkspaceDialogScope ----------------------------------------------------------

WorkspaceDialogScope::WorkspaceDialogScope(WorkspaceDialogHandle* handle, QWidget* parent)
    : QWidget(parent), _handle(handle) {
    setObjectName(QStringLiteral("workspaceDialogScope"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
}

WorkspaceDialogHandle* WorkspaceDialogScope::maybeOf(const QWidget* context) {
    for (const QWidget* w = context; w; w = w->parentWidget()) {
        if (auto* scope = qobject_cast<const WorkspaceDialogScope*>(w))
            return scope->handle();
    }
    return nullptr;
}

// ---- showDesktopWorkspaceDialog ----------------------------------------------------

QFuture<QVariant> showDesktopWorkspaceDialog(bool barrierDismissible, WorkspaceDialogBuilder builder,
                                             DesktopWorkspaceOwner* owner, QWidget* context,
                                             WorkspaceDialogHandle* opener,
                                             std::chrono::milliseconds transitionDuration,
                                             NavigatorRoute::TransitionApplier transition) {
    using R = WorkspaceDialogRejection;
    if (!isDesktopPlatform())
        return failedWorkspaceDialogFuture(R::unsupportedPlatform);
    if (!isWidgetMounted(context))
        return failedWorkspaceDialogFuture(R::staleSource);
    if (!owner || owner->retired())
        return failedWorkspaceDialogFuture(R::retired);
    if (!owner->mounted())
        return failedWorkspaceDialogFuture(R::unmounted);
    if (!owner->active())
        return failedWorkspaceDialogFuture(R::inactive);
    if (owner->rootBlocked())
        return failedWorkspaceDialogFuture(R::rootBlocked);
    WorkspaceDialogHandle* from = opener ? opener : WorkspaceDialogScope::maybeOf(context);
    if (from && (!from->isAlive() || from->finishing() || from->owner() != owner))
        return failedWorkspaceDialogFuture(R::finishing);
    // A context inside a scope has a scope; a scope with a released owner counts as another.
    for (const QWidget* w = context; w; w = w->parentWidget()) {
        if (auto* scope = qobject_cast<const DesktopWorkspaceScope*>(w)) {
            if (scope->owner() != owner)
                return failedWorkspaceDialogFuture(R::staleSource);
            break;
        }
    }

    auto* handle = new WorkspaceDialogHandle(owner);
    QPointer<WorkspaceDialogHandle> weak(handle);
    auto* route = new WorkspaceDialogRoute(
        handle,
        [weak, builder = std::move(builder)](QWidget* parent) -> QWidget* {
            auto* scope = new WorkspaceDialogScope(weak.data(), parent);
            if (builder && weak) {
                if (QWidget* content = builder(scope, weak.data())) {
                    content->setParent(scope);
                    scope->layout()->addWidget(content);
                }
            }
            return scope;
        },
        barrierDismissible);
    if (transitionDuration.count() > 0 && transition)
        route->setTransition(transitionDuration, std::move(transition));
    handle->attachRoute(route);
    QFuture<QVariant> future = handle->future();
    owner->navigatorKey()->currentNavigator()->push(route);
    return future;
}
