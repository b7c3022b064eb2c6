#include "components/common/workbenches/dispatch_warning_scope.h"

#include "dao/app_dio.h"
#include "dao/dispatch/dispatch_resource_warning_dao.h"
#include "dao/dispatch/dispatch_warning_invalidation.h"
#include "services/dispatch/dispatch_warning_controller.h"
#include "services/sse/factory_status_sse_source.h"
#include "state/bloc_provider.h"
#include "state/live_data_session.h"
#include "state/local_tenant_bloc.h"
#include "state/user_detail_bloc.h"
#include "utils/detached_task.h"
#include "utils/info_utils.h"

#include <QVBoxLayout>

DispatchWarningScopePorts DispatchWarningScopePorts::app(BlocProvider& provider) {
    DispatchWarningScopePorts ports;
    ports.provider = &provider;
    ports.dio = &AppDio::instance();
    if (SseEventManager* manager = provider.session().sseManager())
        ports.events = std::make_shared<SseManagerFactoryStatusSource>(*manager);
    ports.reportError = [](const QString& text) { InfoUtils::error(text); };
    return ports;
}

DispatchWarningScope::DispatchWarningScope(DispatchWarningScopePorts ports, std::function<QCoro::Task<>()> reload,
                                           QWidget* parent)
    : QWidget(parent), _ports(std::move(ports)), _reload(std::move(reload)) {
    setObjectName(QStringLiteral("dispatch-warning-scope"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    _dao = std::make_unique<DispatchResourceWarningDao>(*_ports.dio, _ports.reportError);
    QPointer<DispatchWarningScope> self(this);
    _controller = std::make_unique<DispatchWarningController>(
        [self] { return self && !self->_disposed && !self->_retired && self->sourceAlive(); }, *_dao,
        [self]() -> QVariant {
            if (!self || !self->_ports.provider)
                return {};
            BlocProvider& p = *self->_ports.provider;
            return QVariantList{p.userDetailBLoC().revision(), p.localTenantBLoC().revision()};
        });
    if (BlocProvider* p = _ports.provider) {
        connect(&p->userDetailBLoC(), &SingleValBLoCBase::changed, this, &DispatchWarningScope::retire);
        connect(&p->localTenantBLoC(), &SingleValBLoCBase::changed, this, &DispatchWarningScope::retire);
    }
    if (_ports.dio)
        connect(&_ports.dio->dispatchWarnings(), &DispatchWarningInvalidation::changes, this,
                &DispatchWarningScope::handleInvalidation);
    if (_ports.events) {
        _events = _ports.events->subscribe(
            {QStringLiteral("snapshot.changed")},
            [self](const SseTopicSignal&) {
                if (!self || self->_retired || !self->sourceAlive())
                    return;
                self->_controller->invalidate();
                self->queueRead();
            },
            QStringLiteral("factory-machine"));
    }
    queueRead();
}

DispatchWarningScope::~DispatchWarningScope() {
    _disposed = true;
    if (_events)
        _events->cancel();
    _controller->dispose();
}

DispatchWarningController* DispatchWarningScope::maybeOf(const QWidget* context) {
    for (const QWidget* w = context; w; w = w->parentWidget()) {
        if (const auto* scope = qobject_cast<const DispatchWarningScope*>(w))
            return scope->controller();
    }
    return nullptr;
}

void DispatchWarningScope::setChild(QWidget* child) {
    layout()->addWidget(child);
}

void DispatchWarningScope::setTasks(TaskList tasks, bool loading) {
    if (!tasks)
        tasks = std::make_shared<const QList<TaskVo>>();
    const bool wasLoading = _loading;
    _loading = loading;
    if (tasks != _tasks) {
        _tasks = std::move(tasks);
        _controller->invalidate();
        _retired = false;
        queueRead();
    } else if (loading && !wasLoading) {
        _controller->invalidate();
    }
}

void DispatchWarningScope::retire() {
    _retired = true;
    _controller->invalidate(true);
}

bool DispatchWarningScope::sourceAlive() const {
    return !_source || _source->alive();
}

void DispatchWarningScope::queueRead() {
    if (_readQueued)
        return;
    _readQueued = true;
    // Every trigger of this turn of the event loop comes down to one read.
    QMetaObject::invokeMethod(this, &DispatchWarningScope::runQueuedRead, Qt::QueuedConnection);
}

void DispatchWarningScope::runQueuedRead() {
    _readQueued = false;
    if (_disposed || _loading || _retired)
        return;
    startDetached(_controller->read(*_tasks));
}

void DispatchWarningScope::handleInvalidation(const QString& tenant) {
    if (_disposed || _retired || !sourceAlive() || tenant.isNull() || !_ports.provider)
        return;
    if (tenant != QString::number(_ports.provider->localTenantBLoC().value()))
        return;
    _controller->invalidate();
    if (!_reload)
        return;
    // The reload's failure is its own business: the next list brings the next read.
    auto reload = [](std::function<QCoro::Task<>()> run) -> QCoro::Task<> {
        try {
            co_await run();
        } catch (...) {
        }
    };
    startDetached(reload(_reload));
}

void DispatchWarningScope::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    bindWorkspace();
}

void DispatchWarningScope::bindWorkspace() {
    if (!_controls) {
        _controls = DesktopWorkspaceControls::nearest(this);
        if (_controls)
            connect(_controls, &DesktopWorkspaceControls::changed, this, &DispatchWarningScope::bindWorkspace);
    }
    WorkspaceControlSourcePtr source = DesktopWorkspaceControls::maybeOf(this);
    if (source == _source || (source && _source && source->sameOwnerAndDialog(*_source)))
        return;
    const bool hadSource = _source != nullptr;
    _source = std::move(source);
    if (hadSource)
        retire();
}
