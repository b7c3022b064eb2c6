#pragma once

#include "components/desktop/navigation/desktop_workspace.h"
#include "components/desktop/navigation/desktop_workspace_dialog.h"

#include <QComboBox>
#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <type_traits>

// Where a control lives in the workspace: its branch owner, the workspace dialog it sits
// in (none on a branch page), and whether its surroundings let it act. Compared by
// identity; a new source is made whenever one of the three changes.
class WorkspaceControlSource {
public:
    WorkspaceControlSource(DesktopWorkspaceOwner* owner, WorkspaceDialogHandle* dialog, bool enabled);

    DesktopWorkspaceOwner* owner() const { return _owner.data(); }
    WorkspaceDialogHandle* dialog() const { return _dialog.data(); }
    bool hasDialog() const { return _hasDialog; }
    bool enabled() const { return _enabled; }

    std::shared_ptr<const WorkspaceControlSource> withEnabled(bool enabled) const;
    // The owner is neither retired nor unmounted, and the dialog (when there is one) alive.
    bool alive() const;
    // Enabled and alive, and the dialog visible (or, on a page, the page visible).
    bool interactive() const;

    // Same owner, same dialog (both none counts as the same).
    bool sameOwnerAndDialog(const WorkspaceControlSource& other) const;

private:
    QPointer<DesktopWorkspaceOwner> _owner;
    QPointer<WorkspaceDialogHandle> _dialog;
    bool _hasDialog;
    bool _enabled;
};

using WorkspaceControlSourcePtr = std::shared_ptr<const WorkspaceControlSource>;

// Hands a control source down to the controls inside it. Branch pages put one around their
// content (their owner, no dialog, enabled); a dialog with tabs puts one around each tab,
// enabled only for the tab shown.
class DesktopWorkspaceControls : public QWidget {
    Q_OBJECT
public:
    explicit DesktopWorkspaceControls(WorkspaceControlSourcePtr source = {}, bool enabled = true,
                                      QWidget* parent = nullptr);

    const WorkspaceControlSourcePtr& source() const { return _source; }
    bool controlsEnabled() const { return _enabled; }
    // Tells the dependants when the source is another object or `enabled` changed.
    void setSource(WorkspaceControlSourcePtr source);
    void setControlsEnabled(bool enabled);
    void setChild(QWidget* child);

    QWidget* child() const { return _child.data(); }

    // A branch page's controls, placed in `parent`: the owner of the branch scope around
    // them, no dialog, enabled; they follow the scope when a new owner takes its place
    // (after a retirement). The router wraps every branch page this way.
    static DesktopWorkspaceControls* forPage(QWidget* parent);
    static DesktopWorkspaceControls* wrapPage(QWidget* page, QWidget* parent);

    // The nearest controls around `context`, or null.
    static DesktopWorkspaceControls* nearest(const QWidget* context);
    // The source for a control at `context`: inside a workspace dialog, that dialog with
    // its owner (enabled by the nearest controls, else true); outside, the nearest
    // controls' source with their enabled flag; otherwise none.
    static WorkspaceControlSourcePtr maybeOf(const QWidget* context);

Q_SIGNALS:
    void changed();

private:
    void followScope();

    WorkspaceControlSourcePtr _source;
    bool _enabled;
    QPointer<QWidget> _child;
};

// What every control state of the desktop screens applies: one answer to "may this control
// act now", the request generation that voids late results, and the reaction when the
// answer turns to no (conceal: hide popups, let go of the focus). Owned by the control.
class WorkspaceControlState : public QObject {
    Q_OBJECT
public:
    explicit WorkspaceControlState(QWidget* control, std::function<void()> conceal = {});
    ~WorkspaceControlState() override;

    QWidget* control() const { return _control.data(); }
    const WorkspaceControlSourcePtr& controlSource() const { return _source; }
    int controlGeneration() const { return _generation; }

    bool controlInteractive() const;
    // A check for a request whose result is applied later: true only while the control is
    // mounted, no newer generation began, the source has the same owner and dialog, and
    // the control is interactive.
    std::function<bool()> captureControlRequest();
    void invalidateWorkspaceControlRequests() { ++_generation; }
    // Rebinds to the source of the control's surroundings (done on reparenting, showing
    // and whenever the nearest controls change).
    void didChangeDependencies();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void bindTo(WorkspaceControlSourcePtr source);
    void unbind();
    void controlChanged();

    QPointer<QWidget> _control;
    std::function<void()> _conceal;
    // Set while the constructor binds: the owner is still building the control, which has
    // nothing to conceal and whose members the conceal callback may not reach yet.
    bool _constructing = false;
    WorkspaceControlSourcePtr _source;
    int _generation = 0;
    QPointer<DesktopWorkspaceControls> _controls;
    QMetaObject::Connection _controlsConnection;
    QList<QMetaObject::Connection> _sourceConnections;
};

// Runs `request` only while the control at `context` stays interactive: fails with
// WorkspaceDialogUnavailable(inactive) without running it, and drops its result with
// staleSource when the control lost its place while it ran. Outside the workspace it just
// runs the request.
template <class T>
QCoro::Task<T> executeWorkspaceControlRequest(QWidget* context, std::function<QCoro::Task<T>()> request);

// A combo box whose list opens only while the control may act. Its open list stands on
// its navigator as a popup route; hiding the branch, blocking the root or retiring the
// workspace closes it.
class WorkspaceComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit WorkspaceComboBox(QWidget* parent = nullptr);
    ~WorkspaceComboBox() override;

    WorkspaceControlState* controlState() const { return _state; }
    void showPopup() override;
    void hidePopup() override;
    bool listOpen() const { return _listRoute != nullptr; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void conceal();
    void dropListRoute();

    WorkspaceControlState* _state;
    QPointer<NavigatorRoute> _listRoute;
    bool _filterInstalled = false;
};

// ---- template implementation ----

namespace workspace_controls_detail {
// Watches the source's owner while a request runs; `lost` turns true for good when the
// owner stops being interactive or the source stops being alive.
class RequestWatch {
public:
    explicit RequestWatch(WorkspaceControlSourcePtr source);
    ~RequestWatch();
    RequestWatch(const RequestWatch&) = delete;
    RequestWatch& operator=(const RequestWatch&) = delete;
    bool lost() const { return *_lost; }

private:
    WorkspaceControlSourcePtr _source;
    std::shared_ptr<bool> _lost;
    QMetaObject::Connection _connection;
};
// Throws staleSource unless the control at `context` still has an interactive source of
// the same owner and the watch never saw it lose its place.
void requireFreshSource(const QPointer<QWidget>& context, const WorkspaceControlSource& source,
                        const RequestWatch& watch);
}  // namespace workspace_controls_detail

template <class T>
QCoro::Task<T> executeWorkspaceControlRequest(QWidget* context, std::function<QCoro::Task<T>()> request) {
    WorkspaceControlSourcePtr source = DesktopWorkspaceControls::maybeOf(context);
    if (!source) {
        if constexpr (std::is_void_v<T>) {
            co_await request();
            co_return;
        } else {
            co_return co_await request();
        }
    }
    if (!source->interactive())
        throw WorkspaceDialogUnavailable(WorkspaceDialogRejection::inactive);
    QPointer<QWidget> ctx(context);
    workspace_controls_detail::RequestWatch watch(source);
    if constexpr (std::is_void_v<T>) {
        co_await request();
        workspace_controls_detail::requireFreshSource(ctx, *source, watch);
    } else {
        T result = co_await request();
        workspace_controls_detail::requireFreshSource(ctx, *source, watch);
        co_return result;
    }
}
