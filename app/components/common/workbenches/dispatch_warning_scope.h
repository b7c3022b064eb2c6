#pragma once

#include "components/desktop/navigation/workspace_controls.h"
#include "model/biz/task_vo.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

class AppDio;
class BlocProvider;
class DispatchResourceWarningDao;
class DispatchWarningController;
class FactoryStatusSseSource;
class FactoryStatusSseSubscription;

// What a scope reaches outside itself.
struct DispatchWarningScopePorts {
    BlocProvider* provider = nullptr;  // user details, tenant, toasts
    AppDio* dio = nullptr;             // warnings and the dispatch-invalidation notices
    std::shared_ptr<FactoryStatusSseSource> events;  // none: no live events
    std::function<void(const QString&)> reportError;

    static DispatchWarningScopePorts app(BlocProvider& provider);
};

// The invisible frame around a list of task cards: it owns the warning controller, reads
// the warnings of the list it is handed (once per turn of the event loop, however many
// triggers), drops them when dispatch data changes and asks the owner to reload. A change of
// the user, the tenant or the workspace retires it until the owner hands it a new list.
class DispatchWarningScope : public QWidget {
    Q_OBJECT
public:
    using TaskList = std::shared_ptr<const QList<TaskVo>>;

    DispatchWarningScope(DispatchWarningScopePorts ports, std::function<QCoro::Task<>()> reload,
                         QWidget* parent = nullptr);
    ~DispatchWarningScope() override;

    // The controller of the nearest scope around `context`, or null.
    static DispatchWarningController* maybeOf(const QWidget* context);

    void setChild(QWidget* child);
    // The owner's list and loading flag; another list object than before starts a new read.
    void setTasks(TaskList tasks, bool loading);

    DispatchWarningController* controller() const { return _controller.get(); }
    bool retired() const { return _retired; }
    bool readQueued() const { return _readQueued; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void retire();
    void queueRead();
    void runQueuedRead();
    bool sourceAlive() const;
    void bindWorkspace();
    void handleInvalidation(const QString& tenant);

    DispatchWarningScopePorts _ports;
    std::function<QCoro::Task<>()> _reload;
    std::unique_ptr<DispatchResourceWarningDao> _dao;
    std::unique_ptr<DispatchWarningController> _controller;
    TaskList _tasks = std::make_shared<const QList<TaskVo>>();
    bool _loading = false;
    bool _retired = false;
    bool _readQueued = false;
    bool _disposed = false;
    WorkspaceControlSourcePtr _source;
    QPointer<DesktopWorkspaceControls> _controls;
    std::shared_ptr<FactoryStatusSseSubscription> _events;
};
