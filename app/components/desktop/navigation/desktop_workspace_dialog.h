#pragma once

#include "components/desktop/navigation/navigator.h"
#include "utils/enum_table.h"

#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QWidget>
#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

class DesktopWorkspaceOwner;
class WorkspaceDialogRoute;

// Why a workspace dialog could not be opened or was closed without a result.
enum class WorkspaceDialogRejection {
    unsupportedPlatform,
    staleSource,
    retired,
    inactive,
    rootBlocked,
    unmounted,
    finishing
};
const EnumTable<WorkspaceDialogRejection>& workspaceDialogRejections();

// The failure of a workspace dialog's future; its text is
// "WorkspaceDialogUnavailable(WorkspaceDialogRejection.<reason>)".
class WorkspaceDialogUnavailable : public std::exception {
public:
    explicit WorkspaceDialogUnavailable(WorkspaceDialogRejection reason);
    WorkspaceDialogRejection reason() const { return _reason; }
    const QString& message() const { return _message; }
    const char* what() const noexcept override { return _utf8.constData(); }

private:
    WorkspaceDialogRejection _reason;
    QString _message;
    QByteArray _utf8;
};

// A future that has already failed with WorkspaceDialogUnavailable.
QFuture<QVariant> failedWorkspaceDialogFuture(WorkspaceDialogRejection reason);

// What a workspace dialog's content holds to ask whether it may act, to mark itself
// saving and to complete itself. Made only by showDesktopWorkspaceDialog.
class WorkspaceDialogHandle : public QObject {
    Q_OBJECT
public:
    ~WorkspaceDialogHandle() override;

    DesktopWorkspaceOwner* owner() const { return _owner.data(); }
    WorkspaceDialogRoute* route() const;
    // What the opener awaits: the completed value (invalid for none) or the failure.
    QFuture<QVariant> future() const;

    bool saving() const { return _saving; }
    bool finishing() const { return _finishing; }
    bool settled() const { return _settled; }
    bool disposed() const { return _disposed; }
    const QVariant& result() const { return _result; }

    bool isAlive() const;
    // Alive, the branch interactive, and this dialog the branch's top route.
    bool visible() const;
    bool canClose() const;
    bool canSubmit() const;

    void setSaving(bool value);
    // Closes with `result` as soon as the dialog is the branch's top route.
    bool complete(const QVariant& result = {});
    // complete without a result, when visible and closable.
    bool dismiss();

Q_SIGNALS:
    void changed();

private:
    friend class DesktopWorkspaceOwner;
    friend class WorkspaceDialogRoute;
    friend QFuture<QVariant> showDesktopWorkspaceDialog(
        bool, std::function<QWidget*(QWidget*, WorkspaceDialogHandle*)>, DesktopWorkspaceOwner*, QWidget*,
        WorkspaceDialogHandle*, std::chrono::milliseconds, NavigatorRoute::TransitionApplier);
    explicit WorkspaceDialogHandle(DesktopWorkspaceOwner* owner);

    void attachRoute(WorkspaceDialogRoute* route);
    void flush();
    void retire();
    void release();
    void ownerChanged();
    void finishHiddenReverse();
    void settleWith(const QVariant& value);
    void notifyHandle();

    QPointer<DesktopWorkspaceOwner> _owner;
    QPointer<WorkspaceDialogRoute> _route;
    std::shared_ptr<QPromise<QVariant>> _promise;
    bool _saving = false;
    bool _finishing = false;
    bool _settled = false;
    bool _disposed = false;
    QVariant _result;
};

// The modal route of a workspace dialog on its branch navigator.
class WorkspaceDialogRoute : public PopupRoute {
    Q_OBJECT
public:
    WorkspaceDialogRoute(WorkspaceDialogHandle* handle, Builder builder, bool barrierDismissible);

    WorkspaceDialogHandle* handle() const { return _handle.data(); }
    bool completingWithTransition() const { return _completingWithTransition; }

    bool escapePressed(bool autoRepeat) override;

protected:
    bool willPop() const override;
    bool didPop(const QVariant& result) override;
    void didComplete(const QVariant& result) override;

private:
    friend class WorkspaceDialogHandle;
    QPointer<WorkspaceDialogHandle> _handle;
    bool _completingWithTransition = false;
};

// The area around a workspace dialog's content: controls inside find their dialog here.
class WorkspaceDialogScope : public QWidget {
    Q_OBJECT
public:
    WorkspaceDialogScope(WorkspaceDialogHandle* handle, QWidget* parent = nullptr);
    WorkspaceDialogHandle* handle() const { return _handle.data(); }

    // The handle of the nearest workspace dialog around `context`, or null.
    static WorkspaceDialogHandle* maybeOf(const QWidget* context);

private:
    QPointer<WorkspaceDialogHandle> _handle;
};

using WorkspaceDialogBuilder = std::function<QWidget*(QWidget* parent, WorkspaceDialogHandle* handle)>;

// Opens a modal dialog on `owner`'s branch navigator for a request from `context`.
// Never throws: a refused request answers a future failed with WorkspaceDialogUnavailable.
// The future gives the completed value, an invalid QVariant when the dialog was dismissed,
// or WorkspaceDialogUnavailable(retired) when a retirement closed it.
QFuture<QVariant> showDesktopWorkspaceDialog(bool barrierDismissible, WorkspaceDialogBuilder builder,
                                             DesktopWorkspaceOwner* owner, QWidget* context,
                                             WorkspaceDialogHandle* opener = nullptr,
                                             std::chrono::milliseconds transitionDuration = {},
                                             NavigatorRoute::TransitionApplier transition = {});

// Whether the app runs on a desktop platform.
bool isDesktopPlatform();

// The typed value of a dialog future: none for a dismissed dialog; failures pass through.
template <class T>
QFuture<std::optional<T>> workspaceDialogResult(QFuture<QVariant> future) {
    return future.then([](const QVariant& value) -> std::optional<T> {
        if (!value.isValid() || !value.canConvert<T>())
            return std::nullopt;
        return value.value<T>();
    });
}
