#include "components/common/machine_status/machine_status_controller.h"

#include "components/common/machine_status/machine_status_canvas_math.h"
#include "components/common/machine_status/machine_status_layout_draft.h"
#include "components/common/machine_status/shelf_layout_math.h"
#include "dao/machine_status_dao.h"
#include "services/sse/factory_status_sse_source.h"
#include "utils/async.h"
#include "utils/debug_print.h"
#include "utils/detached_task.h"
#include "utils/errors.h"
#include "utils/json_value.h"

#include <QCoroFuture>
#include <QMetaObject>
#include <QPromise>
#include <algorithm>
#include <type_traits>

namespace {

constexpr qsizetype machineStatusControllerMaxPartialIds = 100;
constexpr qsizetype machineStatusControllerMaxIdLength = 256;

QString machineStatusControllerTrimmed(const std::optional<QString>& text) {
    return text ? text->trimmed() : QString();
}

// Trimmed, empty ones dropped, each once, in order.
QStringList machineStatusControllerDedupe(const QStringList& ids) {
    QStringList out;
    QSet<QString> seen;
    for (const QString& id : ids) {
        const QString trimmed = id.trimmed();
        if (trimmed.isEmpty() || seen.contains(trimmed))
            continue;
        seen.insert(trimmed);
        out.append(trimmed);
    }
    return out;
}

bool machineStatusControllerExactlyCovers(const QStringList& returned, const QStringList& requested) {
    QSet<QString> seen;
    for (const QString& id : returned) {
        const QString trimmed = id.trimmed();
        if (seen.contains(trimmed))
            return false;
        seen.insert(trimmed);
    }
    if (seen.size() != requested.size())
        return false;
    return std::all_of(requested.begin(), requested.end(),
                       [&](const QString& id) { return seen.contains(id); });
}

LinkedHashMap<MachineTaskLoadVo> machineStatusControllerLoads(
    const std::map<QString, MachineTaskLoadVo>& loads) {
    LinkedHashMap<MachineTaskLoadVo> out;
    for (const auto& [id, load] : loads)
        out.insert(id, load);
    return out;
}

template <class T>
std::optional<T> machineStatusControllerOr(const std::optional<T>& fresh, const std::optional<T>& old) {
    return fresh ? fresh : old;
}

}  // namespace

MachineStatusController::MachineStatusController(bool canReadBoard, bool canReadTasks,
                                                 std::vector<FactoryAreaVo> factoryAreas,
                                                 FactoryStatusSseSource* eventSource,
                                                 const std::vector<MachineTypeVo>& machineTypes,
                                                 const MachineStatusDao& dao, Options options,
                                                 QObject* parent)
    : QObject(parent)
    , _canReadBoard(canReadBoard)
    , _canReadTasks(canReadTasks)
    , _eventSource(eventSource)
    , _dao(dao)
    , _options(options)
    , _state(
          MachineStatusBoardState::initial(std::move(factoryAreas), machineTypes, options.showShelfLayer)) {}

MachineStatusController::~MachineStatusController() {
    dispose();
}

// ---------------------------------------------------------------- state

bool MachineStatusController::_blocks(const MachineStatusBoardState& state) const {
    return state.isEditing() || state.isLoading() || state.isSaving() || hasForegroundRefreshBlocker();
}

void MachineStatusController::_setState(MachineStatusBoardState next) {
    if (_disposed)
        return;
    const bool blockedBefore = _blocks(_state);
    const bool blockedAfter = _blocks(next);
    if (!blockedBefore && blockedAfter)
        ++_automaticGeneration;
    _state = std::move(next);
    Q_EMIT changed();
    if (blockedBefore && !blockedAfter)
        _scheduleRefreshDrain();
}

void MachineStatusController::_update(MachineStatusBoardState::Changes changes) {
    _setState(_state.copyWith(std::move(changes)));
}

QString MachineStatusController::_currentAreaId() const {
    return _state.currentFactoryArea() ? _state.currentFactoryArea()->id.value_or(QString()) : QString();
}

void MachineStatusController::_clearBoardForMissingPermission() {
    ++_loadToken;
    MachineStatusBoardState::Changes c;
    c.clearCurrentFactoryArea = true;
    c.areaRegions.emplace();
    c.machines.emplace();
    c.unassignedTasks.emplace();
    c.unassignedShelfTags.emplace();
    c.auxiliaryPanel = MachineStatusAuxiliaryPanel::none;
    c.loadByMachineId.emplace();
    c.isLoading = false;
    c.isLayoutDirty = false;
    c.clearSelectedMachine = true;
    c.clearSelectedAreaRegion = true;
    _update(std::move(c));
}

void MachineStatusController::_emptyBoard(bool touchLoadingFlags) {
    MachineStatusBoardState::Changes c;
    c.clearCurrentFactoryArea = true;
    c.areaRegions.emplace();
    c.machines.emplace();
    c.unassignedTasks.emplace();
    c.unassignedShelfTags.emplace();
    c.auxiliaryPanel = MachineStatusAuxiliaryPanel::none;
    c.loadByMachineId.emplace();
    c.clearSelectedMachine = true;
    c.clearSelectedAreaRegion = true;
    if (touchLoadingFlags) {
        c.factoryAreas.emplace();
        c.isLoading = false;
        c.isLayoutDirty = false;
    }
    _update(std::move(c));
}

// ---------------------------------------------------------------- loading

QCoro::Task<> MachineStatusController::loadInitial() {
    if (!_canReadBoard) {
        _clearBoardForMissingPermission();
        co_return;
    }
    if (!_state.factoryAreas().isEmpty()) {
        auto selecting = selectArea(_state.factoryAreas()[0]);
        co_await std::move(selecting);
        co_return;
    }
    ++_loadToken;
    _emptyBoard(false);
}

QCoro::Task<> MachineStatusController::selectArea(FactoryAreaVo area) {
    if (!_canReadBoard) {
        _clearBoardForMissingPermission();
        co_return;
    }
    QPointer<MachineStatusController> self(this);
    const bool differs = !_state.currentFactoryArea() || _state.currentFactoryArea()->id != area.id;
    if (differs) {
        if (_state.isEditing() || _layoutNotificationAreaId) {
            auto finishing = _finishLayoutNotificationContext();
            co_await std::move(finishing);
            if (!self || _disposed)
                co_return;
        }
        _invalidateFactoryRefreshContext(false);
    }
    MachineStatusBoardState::Changes c;
    c.currentFactoryArea = area;
    c.isLoading = true;
    c.isLayoutDirty = false;
    c.clearSelectedMachine = true;
    c.clearSelectedAreaRegion = true;
    _update(std::move(c));
    QFuture<bool> load = _loadBoard(area, false);
    co_await load;
    if (!self || _disposed)
        co_return;
    const auto& task = _state.reconciliationTask();
    if (_state.isReconciliationMode() && task && task->status == u"COMPLETED") {
        auto canvas = _loadTagReconciliationCanvasGroups();
        co_await std::move(canvas);
    }
}

QCoro::Task<> MachineStatusController::syncFactoryAreas(std::vector<FactoryAreaVo> areas) {
    startDetached(_finishLayoutNotificationContext());
    std::vector<FactoryAreaVo> list;
    QSet<QString> taken;
    for (FactoryAreaVo& area : areas) {
        if (!area.id || area.id->isEmpty() || taken.contains(*area.id))
            continue;
        taken.insert(*area.id);
        list.push_back(std::move(area));
    }
    const QString currentId = _currentAreaId();
    std::optional<FactoryAreaVo> match;
    if (!currentId.isEmpty()) {
        const auto it =
            std::find_if(list.begin(), list.end(), [&](const FactoryAreaVo& a) { return a.id == currentId; });
        if (it != list.end())
            match = *it;
    }
    if (list.empty()) {
        ++_loadToken;
        _emptyBoard(true);
        co_return;
    }
    const FactoryAreaVo first = list.front();
    MachineStatusBoardState::Changes c;
    c.factoryAreas = std::move(list);
    c.currentFactoryArea = match ? match : _state.currentFactoryArea();
    _update(std::move(c));
    if (_canReadBoard && !match && !_state.isEditing()) {
        auto selecting = selectArea(first);
        co_await std::move(selecting);
    }
}

QCoro::Task<> MachineStatusController::refresh() {
    if (!_canReadBoard) {
        _clearBoardForMissingPermission();
        co_return;
    }
    if (!_state.currentFactoryArea())
        co_return;
    const FactoryAreaVo area = *_state.currentFactoryArea();
    MachineStatusBoardState::Changes c;
    c.isLoading = true;
    _update(std::move(c));
    QFuture<bool> load = _loadBoard(area, false);
    co_await load;
}

QFuture<bool> MachineStatusController::_loadBoard(const FactoryAreaVo& area, bool automatic,
                                                  LayoutDraftPtr draft) {
    const QString areaId = area.id.value_or(QString());
    if (areaId.isEmpty()) {
        MachineStatusBoardState::Changes c;
        c.isLoading = false;
        _update(std::move(c));
        return readyFuture(false);
    }
    const LoadKey key{areaId, _state.showShelfLayer(), automatic};
    const auto running = _inFlightLoads.find(key);
    if (!draft && running != _inFlightLoads.end() && running->second.token == _loadToken &&
        !running->second.draft)
        return running->second.future;
    const qint64 token = ++_loadToken;
    auto promise = std::make_shared<QPromise<bool>>();
    promise->start();
    QFuture<bool> future = promise->future();
    // Registered before the load starts: a load that completes at once must find its entry.
    _inFlightLoads[key] = InFlightLoad{future, token, draft != nullptr};
    startDetached(_runBoardLoad(area, key, token, automatic, _automaticGeneration, _fullRefreshRequestCount,
                                std::move(promise), std::move(draft)));
    return future;
}

QCoro::Task<> MachineStatusController::_runBoardLoad(FactoryAreaVo area, LoadKey key, qint64 token,
                                                     bool automatic, qint64 automaticGeneration,
                                                     qint64 fullRefreshRequests,
                                                     std::shared_ptr<QPromise<bool>> promise,
                                                     LayoutDraftPtr draft) {
    QPointer<MachineStatusController> self(this);
    const bool includeShelves = std::get<1>(key);
    auto loading = _performBoardLoad(std::move(area), token, automatic, automaticGeneration, includeShelves,
                                     std::move(draft));
    const bool applied = co_await std::move(loading);
    if (self && !_disposed) {
        const auto entry = _inFlightLoads.find(key);
        if (entry != _inFlightLoads.end() && entry->second.token == token)
            _inFlightLoads.erase(entry);
        if (!automatic)
            _scheduleRefreshDrain();
        if (applied && _fullRefreshRequestCount == fullRefreshRequests) {
            _fullRefreshPending = false;
            if (!_fullRefreshRunning)
                _completeAllPartialRefreshWaiters();
        }
    }
    promise->addResult(applied);
    promise->finish();
}

bool MachineStatusController::_isActiveLoad(qint64 token, const QString& areaId) const {
    return token == _loadToken && _currentAreaId() == areaId;
}

bool MachineStatusController::_orphanedLoadOf(const QString& areaId) const {
    if (!_state.isLoading() || _currentAreaId() != areaId)
        return false;
    return std::none_of(_inFlightLoads.begin(), _inFlightLoads.end(),
                        [&](const auto& entry) { return entry.second.token == _loadToken; });
}

QCoro::Task<bool> MachineStatusController::_performBoardLoad(FactoryAreaVo area, qint64 token, bool automatic,
                                                             qint64 automaticGeneration, bool includeShelves,
                                                             LayoutDraftPtr draft) {
    QPointer<MachineStatusController> self(this);
    const QString areaId = area.id.value_or(QString());
    std::exception_ptr failure;
    try {
        auto request = automatic ? _dao.loadBoardSilently(areaId, includeShelves)
                                 : _dao.loadBoard(areaId, includeShelves);
        const MachineStatusBoardData data = co_await std::move(request);
        if (!self || _disposed)
            co_return false;
        if (!_isActiveLoad(token, areaId)) {
            if (!automatic && _orphanedLoadOf(areaId)) {
                // Made stale by a context change (live updates went off and on) while nothing
                // else loads the area: without a new load the board would show loading for ever.
                QFuture<bool> again = _loadBoard(area, false, draft);
                co_return co_await again;
            }
            co_return false;
        }
        if (automatic && (automaticGeneration != _automaticGeneration || _isAutomaticRefreshBlocked())) {
            _fullRefreshPending = true;
            _automaticLoadDiscardedByBlock = true;
            co_return false;
        }
        _installBoard(area, data, includeShelves, draft.get());
        if (!automatic) {
            if (_canReadTasks && _state.auxiliaryPanel() == MachineStatusAuxiliaryPanel::unassignedTasks)
                co_await refreshUnassignedTasks();
            else if (_state.auxiliaryPanel() == MachineStatusAuxiliaryPanel::unassignedShelfTags)
                co_await refreshUnassignedShelfTags();
        }
        co_return true;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || _disposed || !_isActiveLoad(token, areaId))
        co_return false;
    MachineStatusBoardState::Changes c;
    c.isLoading = false;
    _update(std::move(c));
    if (!automatic)
        _logActionError(QStringLiteral("加载设备看板"), failure);
    co_return false;
}

void MachineStatusController::_installBoard(const FactoryAreaVo& area, const MachineStatusBoardData& data,
                                            bool includeShelves, const MachineStatusLayoutDraft* draft) {
    const MachineAreaLayoutVo freshLayout = normalizeAreaLayout(data.areaLayout);
    const MachineAreaLayoutVo layout = draft ? normalizeAreaLayout(draft->areaLayout) : freshLayout;
    MachineStatusBoardState::Changes c;
    c.areaRegions = clampRegionsToCanvas(draft ? draft->areaRegions : data.areaRegions, layout);
    c.machines =
        clampMachinesToCanvas(draft ? draft->machines : data.machines, _state.machineTypeById(), layout);
    std::vector<ShelfLayoutGroupVo> freshGroups;
    std::vector<ShelfVo> freshShelves;
    if (includeShelves) {
        freshGroups = clampShelfLayoutGroupsToCanvas(data.shelfLayoutGroups, freshLayout);
        freshShelves = clampShelvesToCanvas(data.shelves, freshLayout);
    }
    if (draft && includeShelves) {
        c.shelfLayoutGroups =
            clampShelfLayoutGroupsToCanvas(draft->mergeShelfLayoutGroups(freshGroups), layout);
        c.shelves = clampShelvesToCanvas(draft->mergeShelves(freshShelves), layout);
    } else {
        c.shelfLayoutGroups = freshGroups;
        c.shelves = freshShelves;
    }
    const auto hasId = [](const auto& list, const std::optional<QString>& id) {
        return id && std::any_of(list.begin(), list.end(), [&](const auto& item) { return item.id == id; });
    };
    c.clearSelectedMachine = !hasId(*c.machines, _state.selectedMachineId());
    c.clearSelectedShelf = !hasId(*c.shelves, _state.selectedShelfId());
    c.clearSelectedShelfLayoutGroup = !hasId(*c.shelfLayoutGroups, _state.selectedShelfLayoutGroupId());
    c.clearSelectedAreaRegion = true;
    c.areaLayout = layout;
    c.isLayoutDirty = false;
    if (draft) {
        // The fresh side as a plain load would have placed it.
        const auto freshRegions = clampRegionsToCanvas(data.areaRegions, freshLayout);
        const auto freshMachines =
            clampMachinesToCanvas(data.machines, _state.machineTypeById(), freshLayout);
        c.isLayoutDirty = MachineStatusLayoutSignatures::hasLayoutChanges(
            {layout, *c.areaRegions, *c.machines, *c.shelfLayoutGroups, *c.shelves},
            {freshLayout, freshRegions, freshMachines, freshGroups, freshShelves});
    }
    if (_state.auxiliaryPanel() != MachineStatusAuxiliaryPanel::unassignedTasks)
        c.unassignedTasks.emplace();
    if (_state.auxiliaryPanel() != MachineStatusAuxiliaryPanel::unassignedShelfTags)
        c.unassignedShelfTags.emplace();
    c.loadByMachineId = machineStatusControllerLoads(data.loadByMachineId);
    c.currentFactoryArea = area;
    c.isLoading = false;
    _rememberPersistedShelfLayout(freshGroups, freshShelves);
    _update(std::move(c));
}

// ---------------------------------------------------------------- blockers and selection

std::optional<qint64> MachineStatusController::beginForegroundRefreshBlocker(bool leased) {
    if (!hasForegroundRefreshBlocker())
        ++_automaticGeneration;
    if (leased) {
        const qint64 lease = ++_lastLease;
        _leases.insert(lease);
        return lease;
    }
    ++_anonymousBlockers;
    return std::nullopt;
}

void MachineStatusController::endForegroundRefreshBlocker(std::optional<qint64> lease) {
    const bool held = hasForegroundRefreshBlocker();
    if (lease)
        _leases.erase(*lease);
    else if (_anonymousBlockers > 0)
        --_anonymousBlockers;
    if (held && !hasForegroundRefreshBlocker()) {
        _drainPendingTagReconciliationSignal();
        _drainPendingTagReconciliationClear();
        _scheduleRefreshDrain();
    }
}

void MachineStatusController::selectMachine(const std::optional<QString>& machineId) {
    MachineStatusBoardState::Changes c;
    if (!machineId) {
        c.clearSelectedMachine = true;
    } else {
        const auto& machines = _state.machines();
        if (std::none_of(machines.begin(), machines.end(),
                         [&](const MachineVo& m) { return m.id == machineId; }))
            return;
        c.selectedMachineId = machineId;
        c.clearSelectedAreaRegion = true;
    }
    _update(std::move(c));
}

void MachineStatusController::selectShelf(const std::optional<QString>& shelfId) {
    MachineStatusBoardState::Changes c;
    if (!shelfId) {
        c.clearSelectedShelf = true;
    } else {
        const auto& shelves = _state.shelves();
        if (std::none_of(shelves.begin(), shelves.end(), [&](const ShelfVo& s) { return s.id == shelfId; }))
            return;
        c.selectedShelfId = shelfId;
        c.clearSelectedMachine = true;
        c.clearSelectedAreaRegion = true;
        c.clearSelectedShelfLayoutGroup = true;
    }
    _update(std::move(c));
}

void MachineStatusController::clearSelection() {
    // A focus or a failed group change under way must not select again.
    ++_focusCounter;
    ++_selectionCounter;
    MachineStatusBoardState::Changes c;
    c.clearSelectedMachine = true;
    c.clearSelectedAreaRegion = true;
    c.clearSelectedShelf = true;
    c.clearSelectedShelfLayoutGroup = true;
    c.clearSelectedReconciliationGroup = true;
    _update(std::move(c));
}

void MachineStatusController::updateGlobalQuery(const QString& query) {
    if (query == _state.globalQuery())
        return;
    MachineStatusBoardState::Changes c;
    c.globalQuery = query;
    _update(std::move(c));
}

// ---------------------------------------------------------------- side panels

QStringList MachineStatusController::_currentFactoryMachineTypeIds() const {
    QStringList ids;
    for (const MachineVo& machine : _state.machines())
        ids.append(machineStatusControllerTrimmed(machine.machineTypeId));
    return machineStatusControllerDedupe(ids);
}

QCoro::Task<> MachineStatusController::toggleUnassignedTasks() {
    MachineStatusBoardState::Changes c;
    if (_state.auxiliaryPanel() == MachineStatusAuxiliaryPanel::unassignedTasks) {
        c.auxiliaryPanel = MachineStatusAuxiliaryPanel::none;
        c.unassignedTasks.emplace();
        c.unassignedShelfTags.emplace();
        _update(std::move(c));
        co_return;
    }
    c.auxiliaryPanel = MachineStatusAuxiliaryPanel::unassignedTasks;
    c.unassignedShelfTags.emplace();
    _update(std::move(c));
    co_await refreshUnassignedTasks();
}

QCoro::Task<> MachineStatusController::refreshUnassignedTasks() {
    const QString areaId = _currentAreaId();
    if (!_canReadTasks || areaId.isEmpty())
        co_return;
    QPointer<MachineStatusController> self(this);
    const bool wasOpen = _state.auxiliaryPanel() == MachineStatusAuxiliaryPanel::unassignedTasks;
    std::exception_ptr failure;
    try {
        auto request = _dao.loadUnassignedTasks(areaId, _currentFactoryMachineTypeIds());
        std::vector<TaskVo> tasks = co_await std::move(request);
        if (!self || _currentAreaId() != areaId)
            co_return;
        if (wasOpen && _state.auxiliaryPanel() != MachineStatusAuxiliaryPanel::unassignedTasks)
            co_return;
        MachineStatusBoardState::Changes c;
        c.unassignedTasks = std::move(tasks);
        _update(std::move(c));
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    if (self)
        _logActionError(QStringLiteral("刷新待派工单"), failure);
}

QCoro::Task<> MachineStatusController::toggleUnassignedShelfTags() {
    MachineStatusBoardState::Changes c;
    if (_state.auxiliaryPanel() == MachineStatusAuxiliaryPanel::unassignedShelfTags) {
        c.auxiliaryPanel = MachineStatusAuxiliaryPanel::none;
        c.unassignedTasks.emplace();
        c.unassignedShelfTags.emplace();
        _update(std::move(c));
        co_return;
    }
    c.auxiliaryPanel = MachineStatusAuxiliaryPanel::unassignedShelfTags;
    c.unassignedTasks.emplace();
    _update(std::move(c));
    co_await refreshUnassignedShelfTags();
}

QCoro::Task<> MachineStatusController::refreshUnassignedShelfTags() {
    if (!_canReadBoard)
        co_return;
    QPointer<MachineStatusController> self(this);
    std::exception_ptr failure;
    try {
        auto request = _dao.loadUnassignedShelfTags(100);
        std::vector<BizTagVo> tags = co_await std::move(request);
        if (!self || _state.auxiliaryPanel() != MachineStatusAuxiliaryPanel::unassignedShelfTags)
            co_return;
        MachineStatusBoardState::Changes c;
        c.unassignedShelfTags = std::move(tags);
        _update(std::move(c));
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    if (self)
        _logActionError(QStringLiteral("刷新未知位置标签"), failure);
}

// ---------------------------------------------------------------- live refresh

void MachineStatusController::activateFactoryStatusSse() {
    if (_disposed || _factorySseActive)
        return;
    _factorySseActive = true;
    _reconciliationEventsOn = true;
    if (_eventSource && _canReadBoard) {
        QPointer<MachineStatusController> self(this);
        const auto route = [self](void (MachineStatusController::*handler)(const SseTopicSignal&)) {
            return [self, handler](const SseTopicSignal& signal) {
                if (self)
                    (self.data()->*handler)(signal);
            };
        };
        const QSet<QString> layoutTypes{QStringLiteral("configuration.changed")};
        const QSet<QString> snapshotTypes{QStringLiteral("snapshot.changed")};
        _factorySubscriptions.push_back(
            _eventSource->subscribe(layoutTypes, route(&MachineStatusController::_handleFactoryLayoutSignal),
                                    QStringLiteral("factory-layout")));
        _factorySubscriptions.push_back(_eventSource->subscribe(
            snapshotTypes, route(&MachineStatusController::_handleFactoryMachineSignal),
            QStringLiteral("factory-machine")));
        _factorySubscriptions.push_back(
            _eventSource->subscribe(snapshotTypes, route(&MachineStatusController::_handleFactoryShelfSignal),
                                    QStringLiteral("factory-shelf")));
        _subscribeTagReconciliationSse();
    }
    _requestFullRefresh();
    _drainPendingTagReconciliationSignal();
    _drainPendingTagReconciliationClear();
}

void MachineStatusController::deactivateFactoryStatusSse() {
    _reconciliationEventsOn = false;
    ++_latestRequestCounter;
    ++_pollCounter;
    _latestLoadRunning = false;
    _latestLoadWantedAgain = false;
    if (!_factorySseActive)
        return;
    _factorySseActive = false;
    for (const auto& subscription : _factorySubscriptions) {
        if (subscription)
            subscription->cancel();
    }
    _factorySubscriptions.clear();
    startDetached(_finishLayoutNotificationContext());
    _invalidateFactoryRefreshContext(true);
}

void MachineStatusController::_invalidateFactoryRefreshContext(bool preserveForegroundBlockers) {
    ++_contextGeneration;
    ++_loadToken;
    _pendingMachineIds.clear();
    _pendingShelfIds.clear();
    _fullRefreshPending = false;
    if (!preserveForegroundBlockers && hasForegroundRefreshBlocker()) {
        _anonymousBlockers = 0;
        _leases.clear();
        ++_automaticGeneration;
    }
    _completeAllPartialRefreshWaiters();
}

std::optional<QStringList> MachineStatusController::parseSseIdList(const JsonValue* value) {
    if (!value || !value->isArray())
        return std::nullopt;
    const JsonArray& array = value->toArray();
    if (array.isEmpty() || array.size() > machineStatusControllerMaxPartialIds)
        return std::nullopt;
    QStringList ids;
    ids.reserve(array.size());
    QSet<QString> seen;
    seen.reserve(array.size());
    for (const JsonValue& element : array) {
        const QString* text = element.asString();
        if (!text)
            return std::nullopt;
        const QString id = text->trimmed();
        if (id.isEmpty() || id.size() > machineStatusControllerMaxIdLength || seen.contains(id))
            return std::nullopt;
        seen.insert(id);
        ids.append(id);
    }
    return ids;
}

void MachineStatusController::_handleFactoryLayoutSignal(const SseTopicSignal& signal) {
    if (!_factorySseActive)
        return;
    if (signal.kind == SseTopicSignalKind::resync || !signal.event) {
        _requestFullRefresh();
        return;
    }
    if (signal.event->eventType != u"configuration.changed")
        return;
    const JsonValue* areaId = signal.event->scope.find(u"factoryAreaId");
    const QString* text = areaId ? areaId->asString() : nullptr;
    if (text && !text->trimmed().isEmpty() && *text != _currentAreaId())
        return;
    _requestFullRefresh();
}

void MachineStatusController::_handleFactoryMachineSignal(const SseTopicSignal& signal) {
    _handlePartialSignal(signal, PartialRefreshKind::machine);
}

void MachineStatusController::_handleFactoryShelfSignal(const SseTopicSignal& signal) {
    if (!_state.showShelfLayer())
        return;
    _handlePartialSignal(signal, PartialRefreshKind::shelf);
}

void MachineStatusController::_handlePartialSignal(const SseTopicSignal& signal, PartialRefreshKind kind) {
    if (!_factorySseActive)
        return;
    if (signal.kind == SseTopicSignalKind::resync || _state.isLoading()) {
        _requestFullRefresh();
        return;
    }
    const QStringView key = kind == PartialRefreshKind::machine ? u"machineIds" : u"shelfIds";
    const JsonValue* value = signal.event ? signal.event->scope.find(key) : nullptr;
    const std::optional<QStringList> ids = parseSseIdList(value);
    if (!ids) {
        _requestFullRefresh();
        return;
    }
    const QSet<QString>& onBoard = _onBoardIds(kind);
    QStringList kept;
    for (const QString& id : *ids) {
        if (onBoard.contains(id))
            kept.append(id);
    }
    if (!kept.isEmpty())
        _enqueuePartialRefresh(kind, kept, false, true);
}

const QSet<QString>& MachineStatusController::_onBoardIds(PartialRefreshKind kind) {
    const auto read = [](const auto& list, auto& kept, QSet<QString>& ids) -> const QSet<QString>& {
        if (!list.sharesWith(kept)) {
            kept = list;
            ids.clear();
            for (const auto& record : list)
                ids.insert(record.id.value_or(QString()));
        }
        return ids;
    };
    if (kind == PartialRefreshKind::machine)
        return read(_state.machines(), _onBoardMachineList, _onBoardMachineIds);
    return read(_state.shelves(), _onBoardShelfList, _onBoardShelfIds);
}

QFuture<void> MachineStatusController::_enqueuePartialRefresh(PartialRefreshKind kind, const QStringList& ids,
                                                              bool wait, bool clean) {
    if (!_canReadBoard || _currentAreaId().isEmpty())
        return readyFuture();
    if (kind == PartialRefreshKind::shelf && !_state.showShelfLayer())
        return readyFuture();
    const QStringList cleaned = clean ? ids : machineStatusControllerDedupe(ids);
    if (cleaned.isEmpty())
        return readyFuture();
    PendingIds& pending = kind == PartialRefreshKind::machine ? _pendingMachineIds : _pendingShelfIds;
    for (const QString& id : cleaned)
        pending.add(id);
    QFuture<void> result = readyFuture();
    if (wait) {
        auto promise = std::make_shared<QPromise<void>>();
        promise->start();
        result = promise->future();
        _waiters.push_back(
            {kind, QSet<QString>(cleaned.begin(), cleaned.end()), _contextGeneration, promise});
    }
    if (_fullRefreshRunning || pending.size() > machineStatusControllerMaxPartialIds)
        _requestFullRefresh();
    else
        _scheduleRefreshDrain();
    return result;
}

QCoro::Task<> MachineStatusController::refreshMachineSnapshots(QStringList machineIds) {
    QFuture<void> done = _enqueuePartialRefresh(PartialRefreshKind::machine, machineIds, true);
    co_await done;
}

QCoro::Task<> MachineStatusController::refreshShelfSnapshots(QStringList shelfIds) {
    QFuture<void> done = _enqueuePartialRefresh(PartialRefreshKind::shelf, shelfIds, true);
    co_await done;
}

void MachineStatusController::_requestFullRefresh() {
    _fullRefreshPending = true;
    ++_fullRefreshRequestCount;
    _pendingMachineIds.clear();
    _pendingShelfIds.clear();
    _scheduleRefreshDrain();
}

void MachineStatusController::_scheduleRefreshDrain() {
    if (_disposed || _drainScheduled)
        return;
    _drainScheduled = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            _drainScheduled = false;
            _drainRefreshQueue();
        },
        Qt::QueuedConnection);
}

void MachineStatusController::_drainRefreshQueue() {
    if (_disposed || _isAutomaticRefreshBlocked())
        return;
    if (_fullRefreshPending) {
        if (!_fullRefreshRunning)
            startDetached(_runAutomaticFullRefresh());
        return;
    }
    if (!_machineRefreshRunning && _pendingMachineIds.size() > 0)
        startDetached(_runMachineRefresh(_pendingMachineIds.takeAll()));
    if (!_shelfRefreshRunning && _pendingShelfIds.size() > 0)
        startDetached(_runShelfRefresh(_pendingShelfIds.takeAll()));
}

bool MachineStatusController::_hasCoveredLocalWaiter(PartialRefreshKind kind, const QStringList& ids,
                                                     qint64 generation) const {
    const QSet<QString> run(ids.begin(), ids.end());
    return std::any_of(_waiters.begin(), _waiters.end(), [&](const PartialRefreshWaiter& w) {
        return w.kind == kind && w.contextGeneration == generation && run.contains(w.ids);
    });
}

bool MachineStatusController::_canApplyPartialRefresh(qint64 contextGeneration, qint64 loadToken,
                                                      qint64 automaticGeneration,
                                                      const QString& areaId) const {
    return !_disposed && contextGeneration == _contextGeneration && loadToken == _loadToken &&
           automaticGeneration == _automaticGeneration && _currentAreaId() == areaId &&
           !_isAutomaticRefreshBlocked() && !_fullRefreshPending;
}

namespace {
QStringList machineStatusControllerReturnedIds(const MachineStatusSnapshotData& data) {
    QStringList returned;
    for (const MachineVo& machine : data.machines) {
        if (machine.id)
            returned.append(*machine.id);
    }
    return returned + data.removedMachineIds;
}

QStringList machineStatusControllerReturnedIds(const MachineStatusShelfSnapshotData& data) {
    QStringList returned;
    for (const ShelfVo& shelf : data.shelves) {
        if (shelf.id)
            returned.append(*shelf.id);
    }
    return returned;
}
}  // namespace

QCoro::Task<> MachineStatusController::_runMachineRefresh(QStringList ids) {
    return _runPartialRefresh<MachineStatusSnapshotData>(std::move(ids));
}

QCoro::Task<> MachineStatusController::_runShelfRefresh(QStringList ids) {
    return _runPartialRefresh<MachineStatusShelfSnapshotData>(std::move(ids));
}

// One partial refresh of machines or shelves: the reply is merged only when it still
// belongs to the shown board and answers exactly the ids asked for; anything else
// falls back to a full refresh.
template <class Data>
QCoro::Task<> MachineStatusController::_runPartialRefresh(QStringList ids) {
    constexpr bool machines = std::is_same_v<Data, MachineStatusSnapshotData>;
    constexpr PartialRefreshKind kind = machines ? PartialRefreshKind::machine : PartialRefreshKind::shelf;
    QPointer<MachineStatusController> self(this);
    bool& running = machines ? _machineRefreshRunning : _shelfRefreshRunning;
    running = true;
    const qint64 context = _contextGeneration;
    const qint64 token = _loadToken;
    const qint64 automaticGeneration = _automaticGeneration;
    const QString areaId = _currentAreaId();
    const bool covered = _hasCoveredLocalWaiter(kind, ids, context);
    if (!areaId.isEmpty() && (machines || _state.showShelfLayer())) {
        std::exception_ptr failure;
        try {
            QCoro::Task<Data> request = [&] {
                if constexpr (machines)
                    return covered ? _dao.loadMachineSnapshots(areaId, ids)
                                   : _dao.loadMachineSnapshotsSilently(areaId, ids);
                else
                    return covered ? _dao.loadShelfSnapshots(areaId, ids)
                                   : _dao.loadShelfSnapshotsSilently(areaId, ids);
            }();
            const Data data = co_await std::move(request);
            if (!self)
                co_return;
            if (_canApplyPartialRefresh(context, token, automaticGeneration, areaId)) {
                if (machineStatusControllerExactlyCovers(machineStatusControllerReturnedIds(data), ids)) {
                    if constexpr (machines)
                        _mergeMachineSnapshot(data);
                    else
                        _mergeShelfSnapshot(data);
                    _completeCoveredWaiters(kind, ids, context);
                } else {
                    _requestFullRefresh();
                }
            } else if (context == _contextGeneration && token == _loadToken) {
                PendingIds& pending = machines ? _pendingMachineIds : _pendingShelfIds;
                for (const QString& id : ids)
                    pending.add(id);
            }
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self)
            co_return;
        if (failure) {
            if (covered)
                _logActionError(machines ? QStringLiteral("刷新设备快照") : QStringLiteral("刷新库位快照"),
                                failure);
            _requestFullRefresh();
        }
    }
    running = false;
    _scheduleRefreshDrain();
}

void MachineStatusController::_mergeMachineSnapshot(const MachineStatusSnapshotData& data) {
    const QSet<QString> removed(data.removedMachineIds.begin(), data.removedMachineIds.end());
    std::vector<MachineVo> machines;
    machines.reserve(static_cast<std::size_t>(_state.machines().size()) + data.machines.size());
    QHash<QString, std::size_t> position;
    for (const MachineVo& machine : _state.machines()) {
        if (machine.id && removed.contains(*machine.id))
            continue;
        if (machine.id)
            position.insert(*machine.id, machines.size());
        machines.push_back(machine);
    }
    for (const MachineVo& fresh : data.machines) {
        if (!fresh.id || fresh.id->isEmpty())
            continue;
        const auto at = position.constFind(*fresh.id);
        if (at != position.constEnd()) {
            machines[*at] = fresh;
        } else {
            position.insert(*fresh.id, machines.size());
            machines.push_back(fresh);
        }
    }
    LinkedHashMap<MachineTaskLoadVo> loads = _state.loadByMachineId().map();
    for (const QString& id : data.removedMachineIds)
        loads.remove(id);
    for (const auto& [id, load] : data.loadByMachineId)
        loads.insert(id, load);
    for (const MachineVo& fresh : data.machines) {
        if (fresh.id && !fresh.id->isEmpty() && !loads.contains(*fresh.id))
            loads.insert(*fresh.id, MachineTaskLoadVo::empty(*fresh.id));
    }
    MachineStatusBoardState::Changes c;
    c.machines = clampMachinesToCanvas(machines, _state.machineTypeById(), _state.areaLayout());
    c.loadByMachineId = std::move(loads);
    const auto& selected = _state.selectedMachineId();
    c.clearSelectedMachine = selected && removed.contains(*selected);
    _update(std::move(c));
}

void MachineStatusController::_mergeShelfSnapshot(const MachineStatusShelfSnapshotData& data) {
    std::vector<ShelfVo> shelves(_state.shelves().begin(), _state.shelves().end());
    QHash<QString, std::size_t> position;
    for (std::size_t i = 0; i < shelves.size(); ++i) {
        if (shelves[i].id && !position.contains(*shelves[i].id))
            position.insert(*shelves[i].id, i);
    }
    for (const ShelfVo& fresh : data.shelves) {
        if (!fresh.id || fresh.id->isEmpty())
            continue;
        const auto at = position.constFind(*fresh.id);
        if (at == position.constEnd()) {
            position.insert(*fresh.id, shelves.size());
            shelves.push_back(fresh);
            continue;
        }
        const ShelfVo& old = shelves[*at];
        ShelfVo merged;
        merged.createByAi = machineStatusControllerOr(fresh.createByAi, old.createByAi);
        merged.id = machineStatusControllerOr(fresh.id, old.id);
        merged.tenantId = machineStatusControllerOr(fresh.tenantId, old.tenantId);
        merged.name = machineStatusControllerOr(fresh.name, old.name);
        merged.sts = machineStatusControllerOr(fresh.sts, old.sts);
        merged.warehsId = machineStatusControllerOr(fresh.warehsId, old.warehsId);
        merged.factoryAreaId = machineStatusControllerOr(fresh.factoryAreaId, old.factoryAreaId);
        merged.layoutGroupId = machineStatusControllerOr(fresh.layoutGroupId, old.layoutGroupId);
        merged.layoutRow = machineStatusControllerOr(fresh.layoutRow, old.layoutRow);
        merged.layoutColumn = machineStatusControllerOr(fresh.layoutColumn, old.layoutColumn);
        merged.layoutX = machineStatusControllerOr(fresh.layoutX, old.layoutX);
        merged.layoutY = machineStatusControllerOr(fresh.layoutY, old.layoutY);
        merged.layoutWidth = machineStatusControllerOr(fresh.layoutWidth, old.layoutWidth);
        merged.layoutHeight = machineStatusControllerOr(fresh.layoutHeight, old.layoutHeight);
        merged.layoutOrderby = machineStatusControllerOr(fresh.layoutOrderby, old.layoutOrderby);
        merged.createUserId = machineStatusControllerOr(fresh.createUserId, old.createUserId);
        merged.createDate = machineStatusControllerOr(fresh.createDate, old.createDate);
        // The tag list is the server's, even when it sends none.
        merged.tagList = fresh.tagList;
        shelves[*at] = std::move(merged);
    }
    MachineStatusBoardState::Changes c;
    c.shelves = clampShelvesToCanvas(shelves, _state.areaLayout());
    _update(std::move(c));
}

void MachineStatusController::_completeCoveredWaiters(PartialRefreshKind kind, const QStringList& refreshed,
                                                      qint64 generation) {
    const QSet<QString> done(refreshed.begin(), refreshed.end());
    std::vector<std::shared_ptr<QPromise<void>>> released;
    std::erase_if(_waiters, [&](const PartialRefreshWaiter& w) {
        if (w.kind != kind || w.contextGeneration != generation || !done.contains(w.ids))
            return false;
        released.push_back(w.promise);
        return true;
    });
    for (const auto& promise : released) {
        if (!promise->future().isFinished())
            promise->finish();
    }
}

void MachineStatusController::_completeAllPartialRefreshWaiters() {
    std::vector<PartialRefreshWaiter> waiters = std::exchange(_waiters, {});
    for (const PartialRefreshWaiter& w : waiters) {
        if (!w.promise->future().isFinished())
            w.promise->finish();
    }
}

QCoro::Task<> MachineStatusController::_runAutomaticFullRefresh() {
    if (!_state.currentFactoryArea())
        co_return;
    QPointer<MachineStatusController> self(this);
    _fullRefreshRunning = true;
    const qint64 requests = _fullRefreshRequestCount;
    std::vector<PartialRefreshWaiter> taken;
    std::erase_if(_waiters, [&](const PartialRefreshWaiter& w) {
        if (w.contextGeneration != _contextGeneration)
            return false;
        taken.push_back(w);
        return true;
    });
    _pendingMachineIds.clear();
    _pendingShelfIds.clear();
    _automaticLoadDiscardedByBlock = false;
    QFuture<bool> load = _loadBoard(*_state.currentFactoryArea(), true);
    const qint64 token = _loadToken;
    const bool applied = co_await load;
    for (const PartialRefreshWaiter& w : taken) {
        if (!w.promise->future().isFinished())
            w.promise->finish();
    }
    if (!self)
        co_return;
    if (_loadToken == token)
        _fullRefreshPending = !applied || _fullRefreshRequestCount != requests;
    _fullRefreshRunning = false;
    if (_fullRefreshRequestCount != requests) {
        _fullRefreshPending = true;
        _scheduleRefreshDrain();
    } else if (_fullRefreshPending && _automaticLoadDiscardedByBlock) {
        // The block that discarded the reload may already have ended (its drain found the reload
        // still running); without this the owed reload would wait for an unrelated event.
        _scheduleRefreshDrain();
    }
}

// ---------------------------------------------------------------- lifecycle

void MachineStatusController::dispose() {
    if (_disposed)
        return;
    startDetached(_finishLayoutNotificationContext());
    _disposed = true;
    _anonymousBlockers = 0;
    _leases.clear();
    _factorySseActive = false;
    for (const auto& subscription : _factorySubscriptions) {
        if (subscription)
            subscription->cancel();
    }
    _factorySubscriptions.clear();
    _reconciliationEventsOn = false;
    ++_latestRequestCounter;
    ++_pollCounter;
    ++_restoreCounter;
    _cancelTagReconciliationSubscription();
    _completeAllPartialRefreshWaiters();
    _inFlightLoads.clear();
    disconnect(this, &MachineStatusController::changed, nullptr, nullptr);
}

void MachineStatusController::_logActionError(const QString& action, std::exception_ptr error) const {
    debugPrint(action + QStringLiteral("失败：") + describeError(error));
}

// ---------------------------------------------------------------- placing records

MachineAreaLayoutVo MachineStatusController::normalizeAreaLayout(const MachineAreaLayoutVo& layout) {
    MachineAreaLayoutVo copy = layout;
    copy.canvasWidth = MachineStatusCanvasMath::clampCanvasWidth(layout.canvasWidth);
    copy.canvasHeight = MachineStatusCanvasMath::clampCanvasHeight(layout.canvasHeight);
    return copy;
}

std::vector<MachineAreaRegionVo> MachineStatusController::clampRegionsToCanvas(
    const std::vector<MachineAreaRegionVo>& regions, const MachineAreaLayoutVo& layout) {
    const QSizeF canvas(layout.canvasWidth, layout.canvasHeight);
    std::vector<MachineAreaRegionVo> out;
    out.reserve(regions.size());
    for (std::size_t i = 0; i < regions.size(); ++i) {
        MachineAreaRegionVo copy = regions[i];
        copy.name = MachineStatusCanvasMath::normalizeRegionName(copy.name);
        copy.colorHex = MachineStatusCanvasMath::normalizeRegionColor(copy.colorHex);
        MachineStatusCanvasMath::applyRegionRect(
            copy, MachineStatusCanvasMath::clampRegionToCanvas(
                      MachineStatusCanvasMath::regionRectOf(copy, static_cast<int>(i)), canvas));
        out.push_back(std::move(copy));
    }
    return out;
}

std::vector<MachineVo> MachineStatusController::clampMachinesToCanvas(const std::vector<MachineVo>& machines,
                                                                      const SharedMap<MachineTypeVo>& types,
                                                                      const MachineAreaLayoutVo& layout) {
    const QSizeF canvas(layout.canvasWidth, layout.canvasHeight);
    std::vector<MachineVo> out;
    out.reserve(machines.size());
    for (std::size_t i = 0; i < machines.size(); ++i) {
        MachineVo copy = machines[i];
        const MachineTypeVo* type = copy.machineTypeId ? types.find(*copy.machineTypeId) : nullptr;
        MachineStatusCanvasMath::applyRect(
            copy, MachineStatusCanvasMath::clampToCanvas(
                      MachineStatusCanvasMath::rectOf(copy, static_cast<int>(i), type), canvas));
        out.push_back(std::move(copy));
    }
    return out;
}

std::vector<ShelfLayoutGroupVo> MachineStatusController::clampShelfLayoutGroupsToCanvas(
    const std::vector<ShelfLayoutGroupVo>& groups, const MachineAreaLayoutVo& layout) {
    const QSizeF canvas(layout.canvasWidth, layout.canvasHeight);
    std::vector<ShelfLayoutGroupVo> out;
    out.reserve(groups.size());
    for (std::size_t i = 0; i < groups.size(); ++i) {
        ShelfLayoutGroupVo copy = groups[i];
        if (!copy.factoryAreaId)
            copy.factoryAreaId = layout.factoryAreaId;
        copy.columnCount = std::max<qint64>(copy.columnCount, 1);
        copy.rowCount = std::max<qint64>(copy.rowCount, 1);
        copy.startColumn = std::max<qint64>(copy.startColumn, 1);
        copy.startRow = std::max<qint64>(copy.startRow, 1);
        ShelfLayoutMath::applyGroupRect(
            copy, ShelfLayoutMath::clampGroupToCanvas(ShelfLayoutMath::groupRectOf(copy, static_cast<int>(i)),
                                                      canvas));
        out.push_back(std::move(copy));
    }
    return out;
}

std::vector<ShelfVo> MachineStatusController::clampShelvesToCanvas(const std::vector<ShelfVo>& shelves,
                                                                   const MachineAreaLayoutVo& layout) {
    const QSizeF canvas(layout.canvasWidth, layout.canvasHeight);
    std::vector<ShelfVo> out;
    out.reserve(shelves.size());
    int standalone = 0;
    for (const ShelfVo& shelf : shelves) {
        ShelfVo copy = shelf;
        if (!copy.factoryAreaId)
            copy.factoryAreaId = layout.factoryAreaId;
        if (machineStatusControllerTrimmed(copy.layoutGroupId).isEmpty()) {
            ShelfLayoutMath::applyStandaloneRect(
                copy, ShelfLayoutMath::clampStandaloneToCanvas(
                          ShelfLayoutMath::standaloneRectOf(copy, standalone), canvas));
            ++standalone;
        }
        out.push_back(std::move(copy));
    }
    return out;
}
