#pragma once

#include "model/machine_status/machine_status_board_state.h"
#include "model/sys/common_message.h"

#include <QCoroTask>
#include <QFuture>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QSet>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <tuple>
#include <vector>

class AppClock;
class FactoryStatusSseSource;
class FactoryStatusSseSubscription;
class JsonValue;
class MachineMaintenanceRecordVo;
class MachineStatusDao;
struct MachineStatusBoardData;
struct MachineStatusLayoutDraft;
struct MachineStatusShelfSnapshotData;
struct MachineStatusSnapshotData;
struct SseTopicSignal;
template <class T>
class QPromise;

// The machine status board of one open page: holds the one current board state, replaces it
// whole on every change (then emits changed), loads areas and keeps them current from the
// factory event topics. Every asynchronous step that comes back late is dropped by counters.
class MachineStatusController : public QObject {
    Q_OBJECT

public:
    struct Options {
        bool canReadTagReconciliation = true;
        bool canUseTagReconciliation = true;
        bool enableTagReconciliationSse = false;
        bool showShelfLayer = true;
        AppClock* clock = nullptr;  // the system clock when none
    };

    // `eventSource` may be null (no live refresh); it and `dao` outlive the controller.
    MachineStatusController(bool canReadBoard, bool canReadTasks, std::vector<FactoryAreaVo> factoryAreas,
                            FactoryStatusSseSource* eventSource,
                            const std::vector<MachineTypeVo>& machineTypes, const MachineStatusDao& dao,
                            Options options, QObject* parent = nullptr);
    ~MachineStatusController() override;

    const MachineStatusBoardState& state() const { return _state; }
    bool isDisposed() const { return _disposed; }

    // ---- Loading ----
    QCoro::Task<> loadInitial();
    QCoro::Task<> selectArea(FactoryAreaVo area);
    QCoro::Task<> syncFactoryAreas(std::vector<FactoryAreaVo> areas);
    QCoro::Task<> refresh();

    // ---- Foreground blockers: no automatic refresh while one is held ----
    std::optional<qint64> beginForegroundRefreshBlocker(bool leased = false);
    void endForegroundRefreshBlocker(std::optional<qint64> lease = std::nullopt);
    bool hasForegroundRefreshBlocker() const { return _anonymousBlockers > 0 || !_leases.empty(); }

    // ---- Selection and search ----
    void selectMachine(const std::optional<QString>& machineId);
    void selectShelf(const std::optional<QString>& shelfId);
    void clearSelection();
    void updateGlobalQuery(const QString& query);

    // ---- Side panels (reads) ----
    QCoro::Task<> toggleUnassignedTasks();
    QCoro::Task<> refreshUnassignedTasks();
    QCoro::Task<> toggleUnassignedShelfTags();
    QCoro::Task<> refreshUnassignedShelfTags();

    // ---- Live refresh ----
    void activateFactoryStatusSse();
    void deactivateFactoryStatusSse();
    // Completes when the board shows the machines (or the wait was released).
    QCoro::Task<> refreshMachineSnapshots(QStringList machineIds);
    QCoro::Task<> refreshShelfSnapshots(QStringList shelfIds);

    // ---- Writes: the reply with a message fit for the user, or nothing when none was sent ----
    // Fails with a StateError before any request when the board's copy of the task is stale.
    QCoro::Task<std::optional<CommonMessage>> assignTaskToMachine(QString taskId, QString machineId);
    QCoro::Task<std::optional<CommonMessage>> reassignTaskToMachine(QString sourceMachineId,
                                                                    QString targetMachineId, QString taskId);
    QCoro::Task<std::optional<CommonMessage>> saveMachineStatusEvent(MachineMaintenanceRecordVo record);
    // Moves the tags onto one shelf.
    QCoro::Task<std::optional<CommonMessage>> updateShelfTags(QString shelfId, std::vector<BizTagVo> tags);
    // Each tag to the shelf at its position; an empty shelf id takes the tag off its shelf.
    QCoro::Task<std::optional<CommonMessage>> updateShelfTagsById(QStringList shelfIds, QStringList tagIds,
                                                                  QStringList sourceShelfIds = {});
    // After tags changed elsewhere: refreshes the shelves they were and are on.
    QCoro::Task<> refreshShelfSnapshotsForTags(std::vector<BizTagVo> tags);

    // ---- Floor-plan editing: each edit installs a new state and marks the layout dirty ----
    void enterEditMode();
    // Unsaved edits stay; the layout-change notice goes out without being awaited.
    void exitEditMode();
    void moveMachine(const QString& machineId, QPointF offset);
    void moveAreaRegion(const QString& regionId, QPointF offset);
    void resizeAreaRegion(const QString& regionId, QPointF offset);
    void moveStandaloneShelf(const QString& shelfId, QPointF offset);
    void resizeStandaloneShelf(const QString& shelfId, QPointF offset);
    void moveShelfLayoutGroup(const QString& groupId, QPointF offset);
    void resizeShelfLayoutGroup(const QString& groupId, QPointF offset);
    void addAreaRegion(MachineAreaRegionVo region);
    void updateAreaRegion(MachineAreaRegionVo region);
    void removeSelectedAreaRegion();
    void selectAreaRegion(const std::optional<QString>& regionId);
    void selectShelfLayoutGroup(const std::optional<QString>& groupId);
    void removeShelfFromBoard(const QString& shelfId);
    QCoro::Task<> setShelfLayerVisible(bool visible);
    void updateCanvasSize(std::optional<double> width, std::optional<double> height);
    void rotateGateDirection();
    void upsertMachineType(const MachineTypeVo& type);
    // east → south → west → north → east; anything else → south.
    static QString nextGateDirection(const std::optional<QString>& direction);

    // ---- Saving the layout: area layout, regions, machines, shelves, the first refusal stops ----
    QCoro::Task<std::optional<CommonMessage>> saveLayouts();
    // Copies of the shelves and groups as last loaded or saved, for the forms.
    std::optional<ShelfVo> persistedShelfForForm(const QString& shelfId) const;
    std::optional<ShelfLayoutGroupVo> persistedShelfLayoutGroupForForm(const QString& groupId) const;
    std::vector<ShelfVo> persistedShelvesForForm(const QString& factoryAreaId) const;
    // After a shelf or shelf-group form saved: reloads the board keeping unsaved layout edits
    // (the form's record wins), then sends the layout-change notice for the area current now.
    QCoro::Task<> refreshAfterShelfFormSave(std::optional<QString> shelfId);
    QCoro::Task<> refreshAfterShelfLayoutGroupFormSave(std::optional<QString> groupId);

    // The server's message when it is Chinese prose, else the fixed text of the outcome.
    static CommonMessage withUserMessage(const CommonMessage& reply, const QString& failureText,
                                         const QString& successText);
    // What an assignment sends: the task's plan and process values, not its tooling or tags.
    static TaskVo copyTaskForAssignment(const TaskVo& task);

    // ---- Tag reconciliation run: start, follow by polling and events, leave ----
    QCoro::Task<> startTagReconciliation(QStringList managedAreaIds);
    QCoro::Task<> retryTagReconciliation();
    // Once, after the first board load: picks up the newest task.
    QCoro::Task<> restoreTagReconciliation();
    QCoro::Task<> refreshTagReconciliationSnapshot();
    QCoro::Task<> recheckAllTagReconciliationGroups();
    // Abandons the task on the server; the mode is left only when the server agreed.
    QCoro::Task<> exitTagReconciliationMode();

    // ---- Tag reconciliation groups ----
    QCoro::Task<> loadTagReconciliationGroups(qint64 page = 1);
    QCoro::Task<> setTagReconciliationFilter(TagReconciliationFilter filter);
    // Selects a listed group, or unselects it when it is the selected one.
    void selectTagReconciliationGroup(const QString& key);
    QCoro::Task<> focusTagReconciliationCanvasGroup(TagReconciliationGroup group);
    // Shown at once; undone with an error toast when the server refuses.
    QCoro::Task<> setTagReconciliationGroupIgnored(TagReconciliationGroup group, bool ignored);
    QCoro::Task<> recheckTagReconciliationGroup(TagReconciliationGroup group);
    // Nothing without a task.
    QCoro::Task<std::optional<TagReconciliationPage<BizTagVo>>> loadTagReconciliationTags(
        TagReconciliationGroup group, qint64 page);
    bool isTagReconciliationGroupMutationPending(const QString& key) const;
    bool hasPendingTagReconciliationGroupMutation() const;

    void dispose();

    // ---- Placing loaded records on the canvas (new records; the input is untouched) ----
    static MachineAreaLayoutVo normalizeAreaLayout(const MachineAreaLayoutVo& layout);
    static std::vector<MachineAreaRegionVo> clampRegionsToCanvas(
        const std::vector<MachineAreaRegionVo>& regions, const MachineAreaLayoutVo& layout);
    static std::vector<MachineVo> clampMachinesToCanvas(const std::vector<MachineVo>& machines,
                                                        const SharedMap<MachineTypeVo>& types,
                                                        const MachineAreaLayoutVo& layout);
    static std::vector<ShelfLayoutGroupVo> clampShelfLayoutGroupsToCanvas(
        const std::vector<ShelfLayoutGroupVo>& groups, const MachineAreaLayoutVo& layout);
    static std::vector<ShelfVo> clampShelvesToCanvas(const std::vector<ShelfVo>& shelves,
                                                     const MachineAreaLayoutVo& layout);
    // A list of 1 to 100 distinct trimmed texts of at most 256 characters, else nothing.
    static std::optional<QStringList> parseSseIdList(const JsonValue* value);

Q_SIGNALS:
    void changed();

private:
    enum class PartialRefreshKind { machine, shelf };
    struct PartialRefreshWaiter {
        PartialRefreshKind kind;
        QSet<QString> ids;
        qint64 contextGeneration;
        std::shared_ptr<QPromise<void>> promise;
    };
    // Ids waiting for a partial refresh, in insertion order.
    struct PendingIds {
        QStringList order;
        QSet<QString> index;
        void add(const QString& id) {
            if (!index.contains(id)) {
                index.insert(id);
                order.append(id);
            }
        }
        QStringList takeAll() {
            index.clear();
            return std::exchange(order, {});
        }
        void clear() {
            index.clear();
            order.clear();
        }
        qsizetype size() const { return order.size(); }
    };
    using LoadKey = std::tuple<QString, bool, bool>;  // area id, shelf layer, automatic
    struct InFlightLoad {
        QFuture<bool> future;
        qint64 token;
        bool draft = false;  // a draft load is never shared with a plain one
    };
    using LayoutDraftPtr = std::shared_ptr<const MachineStatusLayoutDraft>;

    void _setState(MachineStatusBoardState next);
    void _update(MachineStatusBoardState::Changes changes);
    bool _blocks(const MachineStatusBoardState& state) const;
    bool _isAutomaticRefreshBlocked() const { return _blocks(_state); }
    void _clearBoardForMissingPermission();
    void _emptyBoard(bool touchLoadingFlags);
    QString _currentAreaId() const;

    QFuture<bool> _loadBoard(const FactoryAreaVo& area, bool automatic, LayoutDraftPtr draft = {});
    QCoro::Task<> _runBoardLoad(FactoryAreaVo area, LoadKey key, qint64 token, bool automatic,
                                qint64 automaticGeneration, qint64 fullRefreshRequests,
                                std::shared_ptr<QPromise<bool>> promise, LayoutDraftPtr draft);
    QCoro::Task<bool> _performBoardLoad(FactoryAreaVo area, qint64 token, bool automatic,
                                        qint64 automaticGeneration, bool includeShelves,
                                        LayoutDraftPtr draft);
    bool _isActiveLoad(qint64 token, const QString& areaId) const;
    // The board shows the area loading, but no current load will ever end it.
    bool _orphanedLoadOf(const QString& areaId) const;
    void _installBoard(const FactoryAreaVo& area, const MachineStatusBoardData& data, bool includeShelves,
                       const MachineStatusLayoutDraft* draft);
    QCoro::Task<> _refreshPreservingLayoutDraft(QSet<QString> formSavedShelfIds,
                                                QSet<QString> formSavedShelfLayoutGroupIds);
    QCoro::Task<> _refreshAfterFormSave(QSet<QString> shelfIds, QSet<QString> groupIds);
    MachineStatusLayoutDraft _captureLayoutDraft(QSet<QString> formSavedShelfIds,
                                                 QSet<QString> formSavedShelfLayoutGroupIds) const;
    QStringList _currentFactoryMachineTypeIds() const;

    void _handleFactoryLayoutSignal(const SseTopicSignal& signal);
    void _handleFactoryMachineSignal(const SseTopicSignal& signal);
    void _handleFactoryShelfSignal(const SseTopicSignal& signal);
    void _handlePartialSignal(const SseTopicSignal& signal, PartialRefreshKind kind);
    void _invalidateFactoryRefreshContext(bool preserveForegroundBlockers);
    // `clean`: the ids are already trimmed, non-empty and without repeats.
    QFuture<void> _enqueuePartialRefresh(PartialRefreshKind kind, const QStringList& ids, bool wait,
                                         bool clean = false);
    void _requestFullRefresh();
    void _scheduleRefreshDrain();
    void _drainRefreshQueue();
    QCoro::Task<> _runMachineRefresh(QStringList ids);
    QCoro::Task<> _runShelfRefresh(QStringList ids);
    template <class Data>
    QCoro::Task<> _runPartialRefresh(QStringList ids);
    QCoro::Task<> _runAutomaticFullRefresh();
    bool _hasCoveredLocalWaiter(PartialRefreshKind kind, const QStringList& ids, qint64 generation) const;
    bool _canApplyPartialRefresh(qint64 contextGeneration, qint64 loadToken, qint64 automaticGeneration,
                                 const QString& areaId) const;
    void _mergeMachineSnapshot(const MachineStatusSnapshotData& data);
    void _mergeShelfSnapshot(const MachineStatusShelfSnapshotData& data);
    void _completeCoveredWaiters(PartialRefreshKind kind, const QStringList& refreshed, qint64 generation);
    void _completeAllPartialRefreshWaiters();
    QCoro::Task<std::optional<CommonMessage>> _sendAssignment(
        QStringList refreshMachineIds, std::function<QCoro::Task<CommonMessage>()> send, QString action,
        QString failureText, QString successText);
    void _setSaving(bool saving);
    QSizeF _currentCanvasSize() const;
    QString _editAreaId() const;
    void _editRegion(const QString& regionId, QPointF offset, bool resize);
    void _editStandaloneShelf(const QString& shelfId, QPointF offset, bool resize);
    void _editShelfLayoutGroup(const QString& groupId, QPointF offset, bool resize);
    std::vector<ShelfVo> _shelvesForLayoutSave() const;
    void _rememberPersistedShelfLayout(const std::vector<ShelfLayoutGroupVo>& groups,
                                       const std::vector<ShelfVo>& shelves);
    // Never fails; a failed notice stays owed unless `discardAfterAttempt`.
    QCoro::Task<> _notifyLayoutChange(bool discardAfterAttempt,
                                      std::optional<QString> requestedFactoryAreaId);
    // Sends what is owed when the board leaves its area.
    QCoro::Task<> _finishLayoutNotificationContext();
    // Board shelves whose tag list holds one of the tag ids, in board order.
    QStringList _shelfIdsHoldingTags(const QStringList& tagIds) const;
    bool _readyForReconciliationEvents() const;
    void _subscribeTagReconciliationSse();
    void _cancelTagReconciliationSubscription();
    void _handleSseSessionStopped();
    void _handleTagReconciliationSignal(const SseTopicSignal& signal);
    void _requestLatestTagReconciliation();
    QCoro::Task<> _loadLatestTagReconciliation(qint64 number);
    QCoro::Task<> _applyLatestTagReconciliation(std::optional<TagReconciliationTask> task, qint64 number);
    QCoro::Task<> _enterCompletedReconciliation(TagReconciliationTask task);
    QCoro::Task<> _pollTagReconciliation(QString taskId);
    void _setInactiveTagReconciliationTask(const TagReconciliationTask& task);
    QCoro::Task<> _clearTagReconciliation(qint64 number);
    void _drainPendingTagReconciliationSignal();
    void _drainPendingTagReconciliationClear();
    // The board without any reconciliation result (the task is kept unless `clearTask`).
    void _dropReconciliationResult(bool clearTask);
    QString _reconciliationTaskId() const;
    QCoro::Task<> _loadTagReconciliationCounts(QString taskId);
    QCoro::Task<> _loadTagReconciliationCanvasGroups();
    void _discardPendingTagReconciliationGroupMutations();
    void _raiseReconciliationListCounters();
    std::vector<TagReconciliationGroup> _mergePendingTagReconciliationGroups(
        TagReconciliationFilter filter, std::vector<TagReconciliationGroup> list) const;
    std::vector<TagReconciliationGroup> _mergePendingCanvasGroups(std::vector<TagReconciliationGroup> list,
                                                                  const QString& areaId) const;
    static std::vector<TagReconciliationGroup> _groupsAfterMutation(
        const SharedList<TagReconciliationGroup>& list, const TagReconciliationGroup& group,
        TagReconciliationFilter filter, qsizetype position);
    std::vector<TagReconciliationGroup> _canvasGroupsAfterMutation(const TagReconciliationGroup& group) const;
    qint64 _countOf(TagReconciliationFilter filter) const;
    void _logActionError(const QString& action, std::exception_ptr error) const;

    const bool _canReadBoard;
    const bool _canReadTasks;
    FactoryStatusSseSource* const _eventSource;
    const MachineStatusDao& _dao;
    const Options _options;
    MachineStatusBoardState _state;

    qint64 _loadToken = 0;
    std::map<LoadKey, InFlightLoad> _inFlightLoads;
    bool _disposed = false;
    qint64 _anonymousBlockers = 0;
    std::set<qint64> _leases;
    qint64 _lastLease = 0;
    qint64 _automaticGeneration = 0;

    bool _factorySseActive = false;
    std::vector<std::shared_ptr<FactoryStatusSseSubscription>> _factorySubscriptions;
    qint64 _contextGeneration = 0;
    qint64 _fullRefreshRequestCount = 0;
    bool _fullRefreshPending = false;
    bool _fullRefreshRunning = false;
    // An automatic load was discarded because a block began while it ran.
    bool _automaticLoadDiscardedByBlock = false;
    bool _machineRefreshRunning = false;
    bool _shelfRefreshRunning = false;
    bool _drainScheduled = false;
    PendingIds _pendingMachineIds;
    PendingIds _pendingShelfIds;
    // Ids on the board, read once per list: a burst of events checks every id against them.
    const QSet<QString>& _onBoardIds(PartialRefreshKind kind);
    SharedList<MachineVo> _onBoardMachineList;
    QSet<QString> _onBoardMachineIds;
    SharedList<ShelfVo> _onBoardShelfList;
    QSet<QString> _onBoardShelfIds;
    std::vector<PartialRefreshWaiter> _waiters;

    LinkedHashMap<ShelfLayoutGroupVo> _persistedShelfLayoutGroupsById;
    LinkedHashMap<ShelfVo> _persistedShelvesById;
    std::optional<QString> _layoutNotificationAreaId;

    // Tag reconciliation run.
    std::shared_ptr<FactoryStatusSseSubscription> _reconciliationSubscription;
    std::shared_ptr<FactoryStatusSseSubscription> _sessionStopListener;
    bool _reconciliationEventsOn = false;
    bool _reconciliationRestoreFinished = false;
    bool _reconciliationPendingSignal = false;
    bool _reconciliationPendingClear = false;
    bool _latestLoadRunning = false;
    bool _latestLoadWantedAgain = false;
    qint64 _latestRequestCounter = 0;
    qint64 _pollCounter = 0;
    qint64 _restoreCounter = 0;
    // Tag reconciliation groups.
    struct PendingGroupMutation {
        QString taskId;
        TagReconciliationGroup group;
        qint64 serial = 0;
    };
    qint64 _lastMutationSerial = 0;
    LinkedHashMap<PendingGroupMutation> _pendingGroupMutations;
    qint64 _groupPageCounter = 0;
    qint64 _canvasCounter = 0;
    qint64 _countCounter = 0;
    qint64 _focusCounter = 0;
    qint64 _selectionCounter = 0;
};
