// The tag reconciliation side of the board controller: running a task, following it by polling
// and by server events, and the group lists of a completed task.
#include "components/common/machine_status/machine_status_controller.h"

#include "dao/machine_status_dao.h"
#include "services/sse/factory_status_sse_source.h"
#include "utils/app_clock.h"
#include "utils/detached_task.h"
#include "utils/errors.h"
#include "utils/info_utils.h"

#include <QPointer>
#include <algorithm>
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
    // A restore still on the wire must not put an older (or no) task over this one.
    ++_restoreCounter;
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
            // A reply without a task reads as a task without an id.
            if (!_disposed && restore == _restoreCounter && task && !task->id.isEmpty()) {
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
        list = _mergePendingTagReconciliationGroups(filter, std::move(list));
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
        c.reconciliationCanvasGroups = _mergePendingCanvasGroups(std::move(groups), areaId);
        _update(std::move(c));
    } catch (const UnsupportedError&) {
        // A port without canvas groups keeps the list.
    }
}

qint64 MachineStatusController::_countOf(TagReconciliationFilter filter) const {
    for (const auto& [countFilter, count] : _state.reconciliationCounts()) {
        if (countFilter == filter)
            return count;
    }
    return 0;
}

std::vector<TagReconciliationGroup> MachineStatusController::_mergePendingTagReconciliationGroups(
    TagReconciliationFilter filter, std::vector<TagReconciliationGroup> list) const {
    const QString taskId = _reconciliationTaskId();
    for (const auto& [key, mutation] : _pendingGroupMutations) {
        if (mutation.taskId != taskId)
            continue;
        std::erase_if(list, [&](const TagReconciliationGroup& g) { return g.key() == key; });
        if (mutation.group.hasFilter(filter))
            list.insert(list.begin(), mutation.group);
    }
    return list;
}

namespace {
bool machineStatusReconciliationInArea(const TagReconciliationGroup& group, const QString& areaId) {
    return !group.ignored &&
           std::any_of(group.locations.begin(), group.locations.end(),
                       [&](const TagReconciliationLocation& l) { return l.factoryAreaId == areaId; });
}
}  // namespace

std::vector<TagReconciliationGroup> MachineStatusController::_mergePendingCanvasGroups(
    std::vector<TagReconciliationGroup> list, const QString& areaId) const {
    const QString taskId = _reconciliationTaskId();
    for (const auto& [key, mutation] : _pendingGroupMutations) {
        if (mutation.taskId != taskId)
            continue;
        std::erase_if(list, [&](const TagReconciliationGroup& g) { return g.key() == key; });
        if (machineStatusReconciliationInArea(mutation.group, areaId))
            list.push_back(mutation.group);
    }
    return list;
}

std::vector<TagReconciliationGroup> MachineStatusController::_groupsAfterMutation(
    const SharedList<TagReconciliationGroup>& list, const TagReconciliationGroup& group,
    TagReconciliationFilter filter, qsizetype position) {
    std::vector<TagReconciliationGroup> copy;
    for (const TagReconciliationGroup& g : list) {
        if (g.key() != group.key())
            copy.push_back(g);
    }
    if (group.hasFilter(filter)) {
        const auto at = std::clamp<qsizetype>(position, 0, static_cast<qsizetype>(copy.size()));
        copy.insert(copy.begin() + at, group);
    }
    return copy;
}

std::vector<TagReconciliationGroup> MachineStatusController::_canvasGroupsAfterMutation(
    const TagReconciliationGroup& group) const {
    std::vector<TagReconciliationGroup> copy;
    for (const TagReconciliationGroup& g : _state.reconciliationCanvasGroups()) {
        if (g.key() != group.key())
            copy.push_back(g);
    }
    if (machineStatusReconciliationInArea(group, _currentAreaId()))
        copy.push_back(group);
    return copy;
}

bool MachineStatusController::isTagReconciliationGroupMutationPending(const QString& key) const {
    const PendingGroupMutation* mutation = _pendingGroupMutations.find(key);
    return _state.reconciliationTask() && mutation && mutation->taskId == _reconciliationTaskId();
}

QCoro::Task<> MachineStatusController::setTagReconciliationFilter(TagReconciliationFilter filter) {
    if (filter == _state.activeReconciliationFilter() && !_state.reconciliationGroups().isEmpty())
        co_return;
    ++_focusCounter;
    ++_selectionCounter;
    MachineStatusBoardState::Changes c;
    c.activeReconciliationFilter = filter;
    c.reconciliationGroups = std::vector<TagReconciliationGroup>{};
    c.reconciliationTotal = _countOf(filter);
    c.isLoadingReconciliation = true;
    c.clearSelectedReconciliationGroup = true;
    _update(std::move(c));
    auto loading = loadTagReconciliationGroups(1);
    co_await std::move(loading);
}

void MachineStatusController::selectTagReconciliationGroup(const QString& key) {
    ++_focusCounter;
    ++_selectionCounter;
    const auto& groups = _state.reconciliationGroups();
    if (std::none_of(groups.begin(), groups.end(),
                     [&](const TagReconciliationGroup& g) { return g.key() == key; }))
        return;
    MachineStatusBoardState::Changes c;
    if (_state.selectedReconciliationGroupKey() == key)
        c.clearSelectedReconciliationGroup = true;
    else
        c.selectedReconciliationGroupKey = key;
    _update(std::move(c));
}

QCoro::Task<> MachineStatusController::focusTagReconciliationCanvasGroup(TagReconciliationGroup group) {
    ++_selectionCounter;
    const QString key = group.key();
    if (_state.selectedReconciliationGroupKey() == key) {
        ++_focusCounter;
        MachineStatusBoardState::Changes c;
        c.clearSelectedReconciliationGroup = true;
        _update(std::move(c));
        co_return;
    }
    const qint64 focus = ++_focusCounter;
    const TagReconciliationFilter target = group.hasFilter(TagReconciliationFilter::tagConflict)
                                               ? TagReconciliationFilter::tagConflict
                                               : TagReconciliationFilter::uncovered;
    QPointer<MachineStatusController> self(this);
    if (target != _state.activeReconciliationFilter()) {
        MachineStatusBoardState::Changes c;
        c.activeReconciliationFilter = target;
        c.reconciliationGroups = std::vector<TagReconciliationGroup>{};
        c.reconciliationTotal = _countOf(target);
        c.isLoadingReconciliation = true;
        c.clearSelectedReconciliationGroup = true;
        _update(std::move(c));
        auto loading = loadTagReconciliationGroups(1);
        co_await std::move(loading);
    }
    if (!self || _disposed || focus != _focusCounter)
        co_return;
    std::vector<TagReconciliationGroup> list{group};
    for (const TagReconciliationGroup& g : _state.reconciliationGroups()) {
        if (g.key() != key)
            list.push_back(g);
    }
    bool counted = false;
    qint64 total = 0;
    for (const auto& [countFilter, count] : _state.reconciliationCounts()) {
        if (countFilter == target) {
            counted = true;
            total = count;
        }
    }
    MachineStatusBoardState::Changes c;
    c.reconciliationTotal = counted ? total : static_cast<qint64>(list.size());
    c.reconciliationGroups = std::move(list);
    c.activeReconciliationFilter = target;
    c.selectedReconciliationGroupKey = key;
    _update(std::move(c));
}

namespace {
std::optional<TagReconciliationFilter> machineStatusReconciliationFilterForCode(const QString& code) {
    for (const TagReconciliationFilter filter :
         {TagReconciliationFilter::tagConflict, TagReconciliationFilter::uncovered}) {
        if (tagReconciliationFilters().entry(filter).code == code)
            return filter;
    }
    return std::nullopt;
}
}  // namespace

QCoro::Task<> MachineStatusController::setTagReconciliationGroupIgnored(TagReconciliationGroup group,
                                                                        bool ignored) {
    const QString key = group.key();
    if (!_state.reconciliationTask() || !_state.reconciliationTask()->isCompleted() ||
        ignored == group.ignored || isTagReconciliationGroupMutationPending(key))
        co_return;
    const TagReconciliationFilter from = group.ignored
                                             ? TagReconciliationFilter::ignored
                                             : machineStatusReconciliationFilterForCode(group.anomalyType)
                                                   .value_or(TagReconciliationFilter::tagConflict);
    std::optional<TagReconciliationFilter> to = TagReconciliationFilter::ignored;
    if (!ignored)
        to = machineStatusReconciliationFilterForCode(group.anomalyType);
    if (!to)
        co_return;
    const auto& listed = _state.reconciliationGroups();
    const auto found = std::find_if(listed.begin(), listed.end(),
                                    [&](const TagReconciliationGroup& g) { return g.key() == key; });
    const qsizetype position = found == listed.end() ? -1 : static_cast<qsizetype>(found - listed.begin());
    const bool wasSelected = _state.selectedReconciliationGroupKey() == key;
    const qint64 selection = _selectionCounter;
    const QString taskId = _reconciliationTaskId();

    const TagReconciliationGroup changed = group.copyWith(ignored, !ignored);
    const qint64 serial = ++_lastMutationSerial;
    _pendingGroupMutations.insert(key, PendingGroupMutation{taskId, changed, serial});
    ++_groupPageCounter;
    ++_canvasCounter;
    ++_countCounter;
    ++_focusCounter;

    const auto moveCount = [this](TagReconciliationFilter a, TagReconciliationFilter b) {
        TagReconciliationCounts counts = _state.reconciliationCounts();
        if (a == b)
            return counts;
        const auto slot = [&counts](TagReconciliationFilter f) -> qint64& {
            for (auto& [countFilter, count] : counts) {
                if (countFilter == f)
                    return count;
            }
            counts.emplace_back(f, 0);
            return counts.back().second;
        };
        slot(a) = std::max<qint64>(0, slot(a) - 1);
        slot(b) += 1;
        return counts;
    };
    {
        TagReconciliationCounts counts = moveCount(from, *to);
        MachineStatusBoardState::Changes c;
        c.reconciliationGroups =
            _groupsAfterMutation(listed, changed, _state.activeReconciliationFilter(), position);
        c.reconciliationCanvasGroups = _canvasGroupsAfterMutation(changed);
        c.reconciliationCounts = std::move(counts);
        _update(std::move(c));
        MachineStatusBoardState::Changes t;
        t.reconciliationTotal = _countOf(_state.activeReconciliationFilter());
        t.clearSelectedReconciliationGroup = wasSelected;
        _update(std::move(t));
    }
    const auto stillMine = [this, key, serial] {
        const PendingGroupMutation* mutation = _pendingGroupMutations.find(key);
        return mutation && mutation->serial == serial;
    };
    QPointer<MachineStatusController> self(this);
    try {
        auto posting = ignored ? _dao.ignoreTagReconciliationGroup(taskId, group.nodeId, group.batchId)
                               : _dao.restoreTagReconciliationGroup(taskId, group.nodeId, group.batchId);
        const TagReconciliationGroup server = co_await std::move(posting);
        if (!self || !stillMine())
            co_return;
        _pendingGroupMutations.remove(key);
        ++_groupPageCounter;
        ++_canvasCounter;
        ++_countCounter;
        if (_disposed || _reconciliationTaskId() != taskId)
            co_return;
        MachineStatusBoardState::Changes c;
        c.reconciliationGroups = _groupsAfterMutation(_state.reconciliationGroups(), server,
                                                      _state.activeReconciliationFilter(), position);
        c.reconciliationCanvasGroups = _canvasGroupsAfterMutation(server);
        c.reconciliationTotal = _countOf(_state.activeReconciliationFilter());
        _update(std::move(c));
        co_return;
    } catch (...) {
    }
    if (!self || !stillMine())
        co_return;
    _pendingGroupMutations.remove(key);
    ++_groupPageCounter;
    ++_canvasCounter;
    ++_countCounter;
    if (_disposed || _reconciliationTaskId() != taskId)
        co_return;
    const TagReconciliationFilter active = _state.activeReconciliationFilter();
    MachineStatusBoardState::Changes c;
    c.reconciliationCounts = moveCount(*to, from);
    c.reconciliationGroups = _groupsAfterMutation(_state.reconciliationGroups(), group, active, position);
    c.reconciliationCanvasGroups = _canvasGroupsAfterMutation(group);
    _update(std::move(c));
    MachineStatusBoardState::Changes t;
    t.reconciliationTotal = _countOf(active);
    if (wasSelected && selection == _selectionCounter && group.hasFilter(active))
        t.selectedReconciliationGroupKey = key;
    else if (_state.selectedReconciliationGroupKey() == key && !group.hasFilter(active))
        t.clearSelectedReconciliationGroup = true;
    _update(std::move(t));
    InfoUtils::error(ignored ? QStringLiteral("忽略异常组失败，请重试")
                             : QStringLiteral("恢复异常组失败，请重试"));
}

QCoro::Task<> MachineStatusController::recheckTagReconciliationGroup(TagReconciliationGroup group) {
    const QString key = group.key();
    if (!_state.reconciliationTask() || isTagReconciliationGroupMutationPending(key))
        co_return;
    const QString taskId = _reconciliationTaskId();
    QPointer<MachineStatusController> self(this);
    try {
        auto posting = _dao.recheckTagReconciliation(taskId, group.nodeId, group.batchId);
        const std::optional<TagReconciliationGroup> recomputed = co_await std::move(posting);
        if (!self || _disposed)
            co_return;
        const TagReconciliationFilter active = _state.activeReconciliationFilter();
        std::vector<TagReconciliationGroup> list;
        qsizetype position = -1;
        for (const TagReconciliationGroup& g : _state.reconciliationGroups()) {
            if (g.key() == key) {
                if (position < 0)
                    position = static_cast<qsizetype>(list.size());
                continue;
            }
            list.push_back(g);
        }
        const bool matches = recomputed && recomputed->hasFilter(active);
        if (matches)
            list.insert(list.begin() + std::max<qsizetype>(position, 0), *recomputed);
        std::vector<TagReconciliationGroup> canvas;
        for (const TagReconciliationGroup& g : _state.reconciliationCanvasGroups()) {
            if (g.key() != key)
                canvas.push_back(g);
        }
        if (recomputed && machineStatusReconciliationInArea(*recomputed, _currentAreaId()))
            canvas.push_back(*recomputed);
        MachineStatusBoardState::Changes c;
        if (position >= 0 && !matches)
            c.reconciliationTotal = std::max<qint64>(0, _state.reconciliationTotal() - 1);
        if (!matches)
            c.clearSelectedReconciliationGroup = true;
        c.reconciliationGroups = std::move(list);
        c.reconciliationCanvasGroups = std::move(canvas);
        _update(std::move(c));
        auto counting = _loadTagReconciliationCounts(taskId);
        co_await std::move(counting);
    } catch (...) {
        // The lists stay as they were.
    }
}

QCoro::Task<std::optional<TagReconciliationPage<BizTagVo>>>
MachineStatusController::loadTagReconciliationTags(TagReconciliationGroup group, qint64 page) {
    if (!_state.reconciliationTask())
        co_return std::nullopt;
    auto loading = _dao.loadTagReconciliationTags(_reconciliationTaskId(), group.nodeId, group.batchId, page);
    TagReconciliationPage<BizTagVo> result = co_await std::move(loading);
    co_return result;
}
