// The tag reconciliation side of the board controller: running a task, following it by polling
// and by server events, and the group lists of a completed task.
#include "components/common/machine_status/machine_status_controller.h"

#include "dao/machine_status_dao.h"
#include "services/sse/factory_status_sse_source.h"
#include "utils/app_clock.h"
#include "utils/detached_task.h"
#include "utils/errors.h"

#include <QPointer>
#include <chrono>
#include <exception>
#include <vector>

namespace {

constexpr std::chrono::milliseconds machineStatusReconciliationPollInterval{800};
const QString machineStatusReconciliationTopic = QStringLiteral("tag-reconciliation");

bool machineStatusReconciliationUnsupported(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const UnsupportedError&) {
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace

QString MachineStatusController::_reconciliationTaskId() const {
    return _state.reconciliationTask() ? _state.reconciliationTask()->id : QString();
}

bool MachineStatusController::_readyForReconciliationEvents() const {
    return !_disposed && _reconciliationEventsOn && _reconciliationRestoreFinished &&
           !hasForegroundRefreshBlocker();
}

void MachineStatusController::_raiseReconciliationListCounters() {
    ++_groupPageCounter;
    ++_canvasCounter;
    ++_countCounter;
    ++_focusCounter;
    ++_selectionCounter;
}

void MachineStatusController::_dropReconciliationResult(bool clearTask) {
    MachineStatusBoardState::Changes c;
    c.isReconciliationMode = false;
    c.reconciliationGroups = std::vector<TagReconciliationGroup>{};
    c.reconciliationCanvasGroups = std::vector<TagReconciliationGroup>{};
    c.reconciliationTotal = 0;
    c.reconciliationCounts = TagReconciliationCounts{};
    c.clearSelectedReconciliationGroup = true;
    c.clearReconciliationTask = clearTask;
    _update(std::move(c));
}

// ---------------------------------------------------------------- events

void MachineStatusController::_subscribeTagReconciliationSse() {
    if (!_eventSource || !_options.canReadTagReconciliation || !_options.enableTagReconciliationSse ||
        _reconciliationSubscription)
        return;
    QPointer<MachineStatusController> self(this);
    _reconciliationSubscription = _eventSource->subscribe(
        {QStringLiteral("status.changed")},
        [self](const SseTopicSignal& signal) {
            if (self)
                self->_handleTagReconciliationSignal(signal);
        },
        machineStatusReconciliationTopic);
    _sessionStopListener = _eventSource->listenForSessionStop([self] {
        if (self)
            self->_handleSseSessionStopped();
    });
}

void MachineStatusController::_cancelTagReconciliationSubscription() {
    if (_reconciliationSubscription)
        _reconciliationSubscription->cancel();
    if (_sessionStopListener)
        _sessionStopListener->cancel();
    _reconciliationSubscription.reset();
    _sessionStopListener.reset();
    _reconciliationPendingSignal = false;
    _reconciliationPendingClear = false;
    _latestLoadWantedAgain = false;
}

void MachineStatusController::_handleSseSessionStopped() {
    if (_disposed)
        return;
    ++_latestRequestCounter;
    ++_pollCounter;
    ++_restoreCounter;
    _latestLoadRunning = false;
    _cancelTagReconciliationSubscription();
    _subscribeTagReconciliationSse();
}

void MachineStatusController::_handleTagReconciliationSignal(const SseTopicSignal& signal) {
    if (!_options.canReadTagReconciliation || signal.fromThisClient)
        return;
    if (_readyForReconciliationEvents())
        _requestLatestTagReconciliation();
    else
        _reconciliationPendingSignal = true;
}

void MachineStatusController::_requestLatestTagReconciliation() {
    if (!_options.canReadTagReconciliation) {
        _reconciliationPendingSignal = false;
        return;
    }
    if (!_readyForReconciliationEvents()) {
        _reconciliationPendingSignal = true;
        return;
    }
    if (_latestLoadRunning) {
        _latestLoadWantedAgain = true;
        return;
    }
    const qint64 number = ++_latestRequestCounter;
    _latestLoadRunning = true;
    startDetached(_loadLatestTagReconciliation(number));
}

QCoro::Task<> MachineStatusController::_loadLatestTagReconciliation(qint64 number) {
    QPointer<MachineStatusController> self(this);
    try {
        auto loading = _dao.loadLatestTagReconciliation();
        std::optional<TagReconciliationTask> task = co_await std::move(loading);
        if (!self)
            co_return;
        if (_disposed || !_reconciliationEventsOn || number != _latestRequestCounter) {
            if (!_disposed && (!_reconciliationEventsOn || !_reconciliationRestoreFinished))
                _reconciliationPendingSignal = true;
        } else if (hasForegroundRefreshBlocker()) {
            _reconciliationPendingSignal = true;
        } else {
            auto applying = _applyLatestTagReconciliation(std::move(task), number);
            co_await std::move(applying);
        }
    } catch (...) {
        // The next event asks again.
    }
    if (!self || number != _latestRequestCounter)
        co_return;
    _latestLoadRunning = false;
    if (_latestLoadWantedAgain) {
        _latestLoadWantedAgain = false;
        _requestLatestTagReconciliation();
    }
}

QCoro::Task<> MachineStatusController::_applyLatestTagReconciliation(
    std::optional<TagReconciliationTask> task, qint64 number) {
    if (!task) {
        if (_state.reconciliationTask() || _state.isReconciliationMode()) {
            ++_pollCounter;
            if (!hasForegroundRefreshBlocker()) {
                auto clearing = _clearTagReconciliation(number);
                co_await std::move(clearing);
            } else {
                _reconciliationPendingClear = true;
            }
        }
        co_return;
    }
    _reconciliationPendingClear = false;
    const bool isNew = task->id != _reconciliationTaskId();
    if (isNew || !task->isCompleted())
        _discardPendingTagReconciliationGroupMutations();
    if (task->isRunning()) {
        if (isNew)
            _dropReconciliationResult(false);
        MachineStatusBoardState::Changes c;
        c.reconciliationTask = *task;
        c.isLoadingReconciliation = true;
        _update(std::move(c));
        if (isNew)
            startDetached(_pollTagReconciliation(task->id));
        co_return;
    }
    if (task->isCompleted()) {
        if (isNew) {
            _dropReconciliationResult(false);
            MachineStatusBoardState::Changes c;
            c.reconciliationTask = *task;
            c.isLoadingReconciliation = false;
            _update(std::move(c));
        }
        if (task->anomalyGroups < 1 || (!isNew && _state.isReconciliationMode())) {
            MachineStatusBoardState::Changes c;
            c.reconciliationTask = *task;
            c.isLoadingReconciliation = false;
            _update(std::move(c));
            co_return;
        }
        auto entering = _enterCompletedReconciliation(std::move(*task));
        co_await std::move(entering);
        co_return;
    }
    _setInactiveTagReconciliationTask(*task);
}

void MachineStatusController::_setInactiveTagReconciliationTask(const TagReconciliationTask& task) {
    _discardPendingTagReconciliationGroupMutations();
    ++_pollCounter;
    _raiseReconciliationListCounters();
    _dropReconciliationResult(false);
    MachineStatusBoardState::Changes c;
    c.reconciliationTask = task;
    c.isLoadingReconciliation = false;
    _update(std::move(c));
}

QCoro::Task<> MachineStatusController::_clearTagReconciliation(qint64 number) {
    const auto current = [this, number] {
        return !_disposed && _reconciliationEventsOn && number == _latestRequestCounter;
    };
    if (!current()) {
        _reconciliationPendingSignal = true;
        co_return;
    }
    _discardPendingTagReconciliationGroupMutations();
    _raiseReconciliationListCounters();
    QPointer<MachineStatusController> self(this);
    bool reloaded = true;
    try {
        auto reloading = refresh();
        co_await std::move(reloading);
    } catch (...) {
        reloaded = false;
    }
    if (!self)
        co_return;
    if (!reloaded || !current()) {
        _reconciliationPendingSignal = true;
        co_return;
    }
    _dropReconciliationResult(true);
    MachineStatusBoardState::Changes c;
    c.isLoadingReconciliation = false;
    _update(std::move(c));
}

void MachineStatusController::_drainPendingTagReconciliationSignal() {
    if (!_reconciliationPendingSignal || !_reconciliationEventsOn || !_reconciliationRestoreFinished)
        return;
    _reconciliationPendingSignal = false;
    _requestLatestTagReconciliation();
}

void MachineStatusController::_drainPendingTagReconciliationClear() {
    if (!_reconciliationPendingClear || _disposed || !_reconciliationEventsOn ||
        hasForegroundRefreshBlocker())
        return;
    _reconciliationPendingClear = false;
    startDetached(_clearTagReconciliation(_latestRequestCounter));
}

// ---------------------------------------------------------------- run

QCoro::Task<> MachineStatusController::startTagReconciliation(QStringList managedAreaIds) {
    if (!_options.canUseTagReconciliation || managedAreaIds.isEmpty() || _state.isLoadingReconciliation())
        co_return;
    MachineStatusBoardState::Changes c;
    c.isLoadingReconciliation = true;
    c.clearSelectedReconciliationGroup = true;
    _update(std::move(c));
    QPointer<MachineStatusController> self(this);
    try {
        auto starting = _dao.startTagReconciliation(managedAreaIds);
        TagReconciliationTask task = co_await std::move(starting);
        if (!self || _disposed)
            co_return;
        if (task.id != _reconciliationTaskId())
            _discardPendingTagReconciliationGroupMutations();
        MachineStatusBoardState::Changes started;
        started.reconciliationTask = task;
        started.isLoadingReconciliation = task.isRunning();
        _update(std::move(started));
        if (task.isCompleted()) {
            auto entering = _enterCompletedReconciliation(std::move(task));
            co_await std::move(entering);
        } else if (task.isRunning()) {
            startDetached(_pollTagReconciliation(task.id));
        }
    } catch (...) {
        if (!self || _disposed)
            co_return;
        MachineStatusBoardState::Changes failed;
        failed.isLoadingReconciliation = false;
        _update(std::move(failed));
    }
}

QCoro::Task<> MachineStatusController::retryTagReconciliation() {
    if (!_state.reconciliationTask())
        co_return;
    QStringList ids;
    for (const TagReconciliationManagedArea& area : _state.reconciliationTask()->managedAreas) {
        if (!area.id.isEmpty())
            ids.append(area.id);
    }
    if (ids.isEmpty())
        co_return;
    auto starting = startTagReconciliation(std::move(ids));
    co_await std::move(starting);
}

QCoro::Task<> MachineStatusController::_pollTagReconciliation(QString taskId) {
    const qint64 poll = ++_pollCounter;
    QPointer<MachineStatusController> self(this);
    AppClock& clock = _options.clock ? *_options.clock : AppClock::system();
    const auto current = [&] {
        return self && !_disposed && poll == _pollCounter && _reconciliationTaskId() == taskId;
    };
    while (current()) {
        if (!_state.reconciliationTask() || !_state.reconciliationTask()->isRunning())
            co_return;
        auto waiting = clock.sleep(machineStatusReconciliationPollInterval);
        co_await std::move(waiting);
        if (!current())
            co_return;
        try {
            auto loading = _dao.loadTagReconciliationTask(taskId);
            TagReconciliationTask task = co_await std::move(loading);
            if (!current())
                co_return;
            MachineStatusBoardState::Changes c;
            c.reconciliationTask = task;
            c.isLoadingReconciliation = task.isRunning();
            _update(std::move(c));
            if (task.isCompleted()) {
                auto entering = _enterCompletedReconciliation(std::move(task));
                co_await std::move(entering);
                co_return;
            }
            if (task.status == u"FAILED")
                co_return;
        } catch (...) {
            if (current()) {
                MachineStatusBoardState::Changes c;
                c.isLoadingReconciliation = false;
                _update(std::move(c));
            }
            co_return;
        }
    }
}

QCoro::Task<> MachineStatusController::_enterCompletedReconciliation(TagReconciliationTask task) {
    if (task.id != _reconciliationTaskId())
        _discardPendingTagReconciliationGroupMutations();
    const QString taskId = task.id;
    MachineStatusBoardState::Changes c;
    c.reconciliationTask = std::move(task);
    c.isLoadingReconciliation = true;
    c.isReconciliationMode = true;
    c.isEditing = false;
    c.activeReconciliationFilter = TagReconciliationFilter::tagConflict;
    _update(std::move(c));
    auto counting = _loadTagReconciliationCounts(taskId);
    co_await std::move(counting);
    auto canvas = _loadTagReconciliationCanvasGroups();
    co_await std::move(canvas);
    auto page = loadTagReconciliationGroups(1);
    co_await std::move(page);
}

QCoro::Task<> MachineStatusController::restoreTagReconciliation() {
    QPointer<MachineStatusController> self(this);
    if (!_options.canReadTagReconciliation) {
        _reconciliationRestoreFinished = true;
        co_return;
    }
    if (!_state.reconciliationTask() && !_state.isLoadingReconciliation()) {
        const qint64 restore = _restoreCounter;
        try {
            auto loading = _dao.loadLatestTagReconciliation();
            std::optional<TagReconciliationTask> task = co_await std::move(loading);
            if (!self)
                co_return;
            if (!_disposed && restore == _restoreCounter && task) {
                MachineStatusBoardState::Changes c;
                c.reconciliationTask = *task;
                c.isLoadingReconciliation = task->isRunning();
                _update(std::move(c));
                if (task->isRunning()) {
                    startDetached(_pollTagReconciliation(task->id));
                } else if (task->isCompleted() && task->anomalyGroups > 0) {
                    auto entering = _enterCompletedReconciliation(std::move(*task));
                    co_await std::move(entering);
                }
            }
        } catch (...) {
            const std::exception_ptr error = std::current_exception();
            if (self && !machineStatusReconciliationUnsupported(error) && !_disposed) {
                MachineStatusBoardState::Changes c;
                c.isLoadingReconciliation = false;
                _update(std::move(c));
            }
        }
        if (!self)
            co_return;
    }
    _reconciliationRestoreFinished = true;
    _drainPendingTagReconciliationSignal();
    _drainPendingTagReconciliationClear();
}

QCoro::Task<> MachineStatusController::refreshTagReconciliationSnapshot() {
    if (!_state.reconciliationTask() || !_state.reconciliationTask()->isCompleted() ||
        _state.isLoadingReconciliation() || hasPendingTagReconciliationGroupMutation())
        co_return;
    const QString taskId = _reconciliationTaskId();
    const std::optional<QString> selected = _state.selectedReconciliationGroupKey();
    ++_groupPageCounter;
    MachineStatusBoardState::Changes loading;
    loading.isLoadingReconciliation = true;
    _update(std::move(loading));
    QPointer<MachineStatusController> self(this);
    try {
        auto reading = _dao.loadTagReconciliationTask(taskId);
        TagReconciliationTask task = co_await std::move(reading);
        if (!self || _disposed || _reconciliationTaskId() != taskId)
            co_return;
        if (task.isCompleted()) {
            MachineStatusBoardState::Changes c;
            c.reconciliationTask = task;
            _update(std::move(c));
            auto counting = _loadTagReconciliationCounts(taskId);
            co_await std::move(counting);
            auto canvas = _loadTagReconciliationCanvasGroups();
            co_await std::move(canvas);
            auto page = loadTagReconciliationGroups(1);
            co_await std::move(page);
            if (!self)
                co_return;
            const auto& groups = _state.reconciliationGroups();
            if (selected && _state.selectedReconciliationGroupKey() == selected &&
                std::none_of(groups.begin(), groups.end(),
                             [&](const TagReconciliationGroup& g) { return g.key() == *selected; })) {
                MachineStatusBoardState::Changes c2;
                c2.clearSelectedReconciliationGroup = true;
                _update(std::move(c2));
            }
        } else {
            std::exception_ptr reloadFailure;
            try {
                auto reloading = refresh();
                co_await std::move(reloading);
            } catch (...) {
                reloadFailure = std::current_exception();
            }
            if (!self)
                co_return;
            if (_reconciliationTaskId() == taskId)
                _setInactiveTagReconciliationTask(task);
            if (reloadFailure)
                std::rethrow_exception(reloadFailure);
        }
    } catch (...) {
        if (self && !_disposed && _reconciliationTaskId() == taskId) {
            MachineStatusBoardState::Changes c;
            c.isLoadingReconciliation = false;
            _update(std::move(c));
        }
    }
}

QCoro::Task<> MachineStatusController::recheckAllTagReconciliationGroups() {
    if (!_state.reconciliationTask() || !_state.reconciliationTask()->isCompleted() ||
        _state.isLoadingReconciliation() || hasPendingTagReconciliationGroupMutation())
        co_return;
    MachineStatusBoardState::Changes loading;
    loading.isLoadingReconciliation = true;
    loading.clearSelectedReconciliationGroup = true;
    _update(std::move(loading));
    QPointer<MachineStatusController> self(this);
    try {
        auto rechecking = _dao.recheckAllTagReconciliation(_reconciliationTaskId());
        TagReconciliationTask task = co_await std::move(rechecking);
        if (!self || _disposed)
            co_return;
        const QString taskId = task.id;
        MachineStatusBoardState::Changes c;
        c.reconciliationTask = std::move(task);
        _update(std::move(c));
        auto counting = _loadTagReconciliationCounts(taskId);
        co_await std::move(counting);
        auto canvas = _loadTagReconciliationCanvasGroups();
        co_await std::move(canvas);
        auto page = loadTagReconciliationGroups(1);
        co_await std::move(page);
    } catch (...) {
        if (self && !_disposed) {
            MachineStatusBoardState::Changes c;
            c.isLoadingReconciliation = false;
            _update(std::move(c));
        }
    }
}

QCoro::Task<> MachineStatusController::exitTagReconciliationMode() {
    if (!_options.canUseTagReconciliation || hasPendingTagReconciliationGroupMutation() ||
        !_state.isReconciliationMode())
        co_return;
    QPointer<MachineStatusController> self(this);
    if (_state.reconciliationTask()) {
        try {
            auto abandoning = _dao.abandonTagReconciliation(_reconciliationTaskId());
            const CommonMessage reply = co_await std::move(abandoning);
            // A refused abandonment keeps the task on the server: the board stays on it too.
            if (!reply.success)
                co_return;
        } catch (...) {
            co_return;
        }
        if (!self || _disposed)
            co_return;
    }
    auto reloading = refresh();
    co_await std::move(reloading);
    if (!self)
        co_return;
    _dropReconciliationResult(true);
}

// ---------------------------------------------------------------- groups

bool MachineStatusController::hasPendingTagReconciliationGroupMutation() const {
    const QString taskId = _reconciliationTaskId();
    if (!_state.reconciliationTask())
        return false;
    for (const auto& [key, mutation] : _pendingGroupMutations) {
        if (mutation.taskId == taskId)
            return true;
    }
    return false;
}

void MachineStatusController::_discardPendingTagReconciliationGroupMutations() {
    _pendingGroupMutations.clear();
}

QCoro::Task<> MachineStatusController::loadTagReconciliationGroups(qint64 page) {
    if (!_state.reconciliationTask() || !_state.reconciliationTask()->isCompleted())
        co_return;
    const qint64 counter = ++_groupPageCounter;
    const QString taskId = _reconciliationTaskId();
    const TagReconciliationFilter filter = _state.activeReconciliationFilter();
    MachineStatusBoardState::Changes loading;
    loading.isLoadingReconciliation = true;
    _update(std::move(loading));
    QPointer<MachineStatusController> self(this);
    const auto current = [&] {
        return self && !_disposed && counter == _groupPageCounter && _reconciliationTaskId() == taskId &&
               _state.activeReconciliationFilter() == filter;
    };
    try {
        auto reading = _dao.loadTagReconciliationGroups(filter, taskId, page, 30);
        TagReconciliationPage<TagReconciliationGroup> result = co_await std::move(reading);
        if (!current())
            co_return;
        std::vector<TagReconciliationGroup> list;
        if (page > 1)
            list.assign(_state.reconciliationGroups().begin(), _state.reconciliationGroups().end());
        list.insert(list.end(), result.items.begin(), result.items.end());
        qint64 total = result.total;
        for (const auto& [countFilter, count] : _state.reconciliationCounts()) {
            if (countFilter == filter)
                total = count;
        }
        MachineStatusBoardState::Changes c;
        c.reconciliationGroups = std::move(list);
        c.reconciliationTotal = total;
        c.isLoadingReconciliation = false;
        c.isReconciliationMode = true;
        _update(std::move(c));
    } catch (...) {
        if (current()) {
            MachineStatusBoardState::Changes c;
            c.isLoadingReconciliation = false;
            _update(std::move(c));
        }
    }
}

QCoro::Task<> MachineStatusController::_loadTagReconciliationCounts(QString taskId) {
    if (hasPendingTagReconciliationGroupMutation())
        co_return;
    const qint64 counter = ++_countCounter;
    QPointer<MachineStatusController> self(this);
    // The three requests go out together; each is awaited, then a failure of any fails the step.
    const std::vector<TagReconciliationFilter> filters{TagReconciliationFilter::tagConflict,
                                                       TagReconciliationFilter::uncovered,
                                                       TagReconciliationFilter::ignored};
    std::vector<QCoro::Task<TagReconciliationPage<TagReconciliationGroup>>> requests;
    for (const TagReconciliationFilter filter : filters)
        requests.push_back(_dao.loadTagReconciliationGroups(filter, taskId, 1, 1));
    TagReconciliationCounts counts;
    std::exception_ptr failure;
    for (std::size_t i = 0; i < requests.size(); ++i) {
        try {
            const TagReconciliationPage<TagReconciliationGroup> page = co_await std::move(requests[i]);
            counts.emplace_back(filters[i], page.total);
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
        }
    }
    if (failure)
        std::rethrow_exception(failure);
    if (!self || _disposed || counter != _countCounter || _reconciliationTaskId() != taskId ||
        hasPendingTagReconciliationGroupMutation())
        co_return;
    qint64 total = 0;
    for (const auto& [filter, count] : counts) {
        if (filter == _state.activeReconciliationFilter())
            total = count;
    }
    MachineStatusBoardState::Changes c;
    c.reconciliationCounts = std::move(counts);
    c.reconciliationTotal = total;
    _update(std::move(c));
}

QCoro::Task<> MachineStatusController::_loadTagReconciliationCanvasGroups() {
    const QString areaId = _currentAreaId();
    if (!_state.reconciliationTask() || areaId.isEmpty())
        co_return;
    const QString taskId = _reconciliationTaskId();
    const qint64 counter = ++_canvasCounter;
    QPointer<MachineStatusController> self(this);
    try {
        auto reading = _dao.loadTagReconciliationCanvasGroups(areaId, taskId);
        std::vector<TagReconciliationGroup> groups = co_await std::move(reading);
        if (!self || _disposed || counter != _canvasCounter || _reconciliationTaskId() != taskId ||
            _currentAreaId() != areaId)
            co_return;
        MachineStatusBoardState::Changes c;
        c.reconciliationCanvasGroups = std::move(groups);
        _update(std::move(c));
    } catch (const UnsupportedError&) {
        // A port without canvas groups keeps the list.
    }
}
