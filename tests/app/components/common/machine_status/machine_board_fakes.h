#pragma once

// A machine-status data port whose replies a test shapes and holds back, and an event
// source into which a test pushes topic signals.
#include "dao/machine_status_dao.h"
#include "model/machine_status/machine_area_layout_vo.h"
#include "model/machine_status/machine_area_region_vo.h"
#include "model/machine_status/machine_maintenance_record_vo.h"
#include "model/machine_status/shelf_layout_group_vo.h"
#include "services/sse/factory_status_sse_source.h"
#include "utils/errors.h"

#include <QCoroFuture>
#include <QFuture>
#include <QPromise>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <vector>

class FakeBoardDao final : public MachineStatusDao {
public:
    struct Call {
        QString kind;  // "board", "machines", "shelves", "tasks", "shelfTags"
        QString areaId;
        QStringList ids;
        bool silent = false;
        bool includeShelves = false;
    };

    mutable std::vector<Call> calls;
    std::map<QString, MachineStatusBoardData> boards;
    std::function<MachineStatusSnapshotData(const QStringList&)> machineSnapshot;
    std::function<MachineStatusShelfSnapshotData(const QStringList&)> shelfSnapshot;
    std::vector<TaskVo> unassignedTasks;
    // Requests wait at a gate until the test opens it.
    bool hold = false;
    mutable std::vector<std::shared_ptr<QPromise<void>>> gates;
    // Request kinds that fail.
    QStringList failing;

    qsizetype count(const QString& kind) const {
        return std::count_if(calls.begin(), calls.end(), [&](const Call& c) { return c.kind == kind; });
    }
    const Call& last(const QString& kind) const {
        for (auto it = calls.rbegin(); it != calls.rend(); ++it) {
            if (it->kind == kind)
                return *it;
        }
        throw std::logic_error("no such call");
    }
    // Opens the oldest held gate.
    void releaseNext() {
        if (gates.empty())
            return;
        auto gate = gates.front();
        gates.erase(gates.begin());
        gate->finish();
    }
    void releaseAll() {
        while (!gates.empty())
            releaseNext();
    }

    QCoro::Task<MachineStatusBoardData> loadBoard(QString areaId, bool includeShelves) const override {
        co_return co_await board(areaId, includeShelves, false);
    }
    QCoro::Task<MachineStatusBoardData> loadBoardSilently(QString areaId,
                                                          bool includeShelves) const override {
        co_return co_await board(areaId, includeShelves, true);
    }
    QCoro::Task<MachineStatusSnapshotData> loadMachineSnapshots(QString areaId,
                                                                QStringList ids) const override {
        co_return co_await machines(areaId, ids, false);
    }
    QCoro::Task<MachineStatusSnapshotData> loadMachineSnapshotsSilently(QString areaId,
                                                                        QStringList ids) const override {
        co_return co_await machines(areaId, ids, true);
    }
    QCoro::Task<MachineStatusShelfSnapshotData> loadShelfSnapshots(QString areaId,
                                                                   QStringList ids) const override {
        co_return co_await shelves(areaId, ids, false);
    }
    QCoro::Task<MachineStatusShelfSnapshotData> loadShelfSnapshotsSilently(QString areaId,
                                                                           QStringList ids) const override {
        co_return co_await shelves(areaId, ids, true);
    }
    QCoro::Task<std::vector<TaskVo>> loadUnassignedTasks(QString areaId, QStringList typeIds) const override {
        co_await enter({u"tasks"_qs, areaId, typeIds});
        co_return unassignedTasks;
    }
    QCoro::Task<std::vector<BizTagVo>> loadUnassignedShelfTags(qint64) const override {
        co_await enter({u"shelfTags"_qs, {}, {}});
        co_return std::vector<BizTagVo>{};
    }

    // Not used by the board reads.
    QCoro::Task<> notifyLayoutChange(QString) const override { throw unsupported(); }
    QCoro::Task<CommonMessage> saveAreaLayout(MachineAreaLayoutVo) const override { throw unsupported(); }
    QCoro::Task<CommonMessage> saveAreaRegions(QString, std::vector<MachineAreaRegionVo>) const override {
        throw unsupported();
    }
    QCoro::Task<CommonMessage> saveMachineLayouts(std::vector<MachineVo>) const override {
        throw unsupported();
    }
    QCoro::Task<CommonMessage> saveShelfLayouts(QString, std::vector<ShelfLayoutGroupVo>,
                                                std::vector<ShelfVo>) const override {
        throw unsupported();
    }
    QCoro::Task<CommonMessage> assignTaskToMachine(QString, TaskVo) const override { throw unsupported(); }
    QCoro::Task<CommonMessage> reassignTaskToMachine(QString, QString, TaskVo) const override {
        throw unsupported();
    }
    QCoro::Task<CommonMessage> saveMachineStatusEvent(MachineMaintenanceRecordVo) const override {
        throw unsupported();
    }
    QCoro::Task<CommonMessage> updateShelfTags(QStringList, QStringList) const override {
        throw unsupported();
    }
    QCoro::Task<TagReconciliationTask> startTagReconciliation(QStringList areaIds) const override {
        Call call{u"recStart"_qs, {}, areaIds};
        co_await enter(std::move(call));
        co_return started;
    }
    QCoro::Task<std::optional<TagReconciliationTask>> loadLatestTagReconciliation() const override {
        Call call{u"recLatest"_qs, {}, {}};
        co_await enter(std::move(call));
        co_return latest;
    }
    // Replies in turn; the last one repeats.
    QCoro::Task<TagReconciliationTask> loadTagReconciliationTask(QString taskId) const override {
        Call call{u"recTask"_qs, {}, {taskId}};
        co_await enter(std::move(call));
        if (taskReplies.empty())
            throw std::runtime_error("no task");
        const TagReconciliationTask task = taskReplies.front();
        if (taskReplies.size() > 1)
            taskReplies.erase(taskReplies.begin());
        co_return task;
    }
    QCoro::Task<TagReconciliationPage<TagReconciliationGroup>> loadTagReconciliationGroups(
        TagReconciliationFilter filter, QString taskId, qint64 page, qint64 pageSize) const override {
        const QString name = tagReconciliationFilters().name(filter);
        Call call{u"recGroups"_qs, taskId, {name, QString::number(page), QString::number(pageSize)}};
        co_await enter(std::move(call));
        TagReconciliationPage<TagReconciliationGroup> result;
        result.page = page;
        const auto it = groups.find(filter);
        if (it == groups.end())
            co_return result;
        result.total = static_cast<qint64>(it->second.size());
        const auto from = static_cast<std::size_t>((page - 1) * pageSize);
        for (std::size_t i = from; i < it->second.size() && i < from + static_cast<std::size_t>(pageSize);
             ++i)
            result.items.push_back(it->second[i]);
        co_return result;
    }
    QCoro::Task<std::vector<TagReconciliationGroup>> loadTagReconciliationCanvasGroups(
        QString areaId, QString taskId) const override {
        Call call{u"recCanvas"_qs, areaId, {taskId}};
        co_await enter(std::move(call));
        co_return canvasGroups;
    }
    QCoro::Task<TagReconciliationPage<BizTagVo>> loadTagReconciliationTags(QString, QString, QString,
                                                                           qint64) const override {
        throw unsupported();
    }
    QCoro::Task<TagReconciliationGroup> ignoreTagReconciliationGroup(QString taskId, QString nodeId,
                                                                     QString batchId) const override {
        Call call{u"recIgnore"_qs, taskId, {nodeId, batchId}};
        co_await enter(std::move(call));
        co_return groupAfterChange(nodeId, batchId, true);
    }
    QCoro::Task<TagReconciliationGroup> restoreTagReconciliationGroup(QString taskId, QString nodeId,
                                                                      QString batchId) const override {
        Call call{u"recRestore"_qs, taskId, {nodeId, batchId}};
        co_await enter(std::move(call));
        co_return groupAfterChange(nodeId, batchId, false);
    }
    QCoro::Task<std::optional<TagReconciliationGroup>> recheckTagReconciliation(
        QString taskId, QString nodeId, QString batchId) const override {
        Call call{u"recRecheck"_qs, taskId, {nodeId, batchId}};
        co_await enter(std::move(call));
        co_return recheckReply;
    }
    QCoro::Task<TagReconciliationTask> recheckAllTagReconciliation(QString taskId) const override {
        Call call{u"recRecheckAll"_qs, {}, {taskId}};
        co_await enter(std::move(call));
        co_return started;
    }
    QCoro::Task<CommonMessage> abandonTagReconciliation(QString taskId) const override {
        Call call{u"recAbandon"_qs, {}, {taskId}};
        co_await enter(std::move(call));
        co_return abandonReply;
    }

    // Reconciliation replies: the started or rechecked task, the latest task, the groups per
    // filter (paged here), the canvas groups and the abandon reply.
    TagReconciliationTask started;
    std::optional<TagReconciliationTask> latest;
    mutable std::vector<TagReconciliationTask> taskReplies;
    std::map<TagReconciliationFilter, std::vector<TagReconciliationGroup>> groups;
    std::vector<TagReconciliationGroup> canvasGroups;
    CommonMessage abandonReply;
    std::optional<TagReconciliationGroup> recheckReply;
    // The group of any filter with that node and batch, with the new flag.
    TagReconciliationGroup groupAfterChange(const QString& nodeId, const QString& batchId,
                                            bool ignored) const {
        for (const auto& [filter, list] : groups) {
            for (const TagReconciliationGroup& g : list) {
                if (g.nodeId == nodeId && g.batchId == batchId)
                    return g.copyWith(ignored, !ignored);
            }
        }
        throw std::runtime_error("no such group");
    }
    // Request kinds that wait at a gate even while `hold` is off.
    QStringList holding;

private:
    static UnsupportedError unsupported() { return UnsupportedError(QStringLiteral("not in this fake")); }

    QCoro::Task<> enter(Call call) const {
        const QString kind = call.kind;
        calls.push_back(std::move(call));
        if (hold || holding.contains(kind)) {
            auto gate = std::make_shared<QPromise<void>>();
            gate->start();
            QFuture<void> opened = gate->future();
            gates.push_back(gate);
            co_await opened;
        }
        if (failing.contains(kind))
            throw std::runtime_error("server down");
    }
    QCoro::Task<MachineStatusBoardData> board(QString areaId, bool includeShelves, bool silent) const {
        Call call{u"board"_qs, areaId, {}, silent, includeShelves};
        co_await enter(std::move(call));
        const auto it = boards.find(areaId);
        co_return it == boards.end() ? MachineStatusBoardData{} : it->second;
    }
    QCoro::Task<MachineStatusSnapshotData> machines(QString areaId, QStringList ids, bool silent) const {
        Call call{u"machines"_qs, areaId, ids, silent};
        co_await enter(std::move(call));
        co_return machineSnapshot ? machineSnapshot(ids) : MachineStatusSnapshotData{};
    }
    QCoro::Task<MachineStatusShelfSnapshotData> shelves(QString areaId, QStringList ids, bool silent) const {
        Call call{u"shelves"_qs, areaId, ids, silent};
        co_await enter(std::move(call));
        co_return shelfSnapshot ? shelfSnapshot(ids) : MachineStatusShelfSnapshotData{};
    }
};

class FakeFactoryEventSource final : public FactoryStatusSseSource {
public:
    struct Entry {
        QSet<QString> eventTypes;
        SseEventManager::Callback callback;
        QString topic;
        bool cancelled = false;
    };
    class Handle final : public FactoryStatusSseSubscription {
    public:
        explicit Handle(std::shared_ptr<Entry> entry) : _entry(std::move(entry)) {}
        void cancel() override { _entry->cancelled = true; }

    private:
        std::shared_ptr<Entry> _entry;
    };

    std::vector<std::shared_ptr<Entry>> entries;

    std::shared_ptr<FactoryStatusSseSubscription> subscribe(const QSet<QString>& eventTypes,
                                                            SseEventManager::Callback callback,
                                                            const QString& topic) override {
        auto entry = std::make_shared<Entry>(Entry{eventTypes, std::move(callback), topic});
        entries.push_back(entry);
        return std::make_shared<Handle>(entry);
    }
    std::shared_ptr<FactoryStatusSseSubscription> listenForSessionStop(
        std::function<void()> callback) override {
        auto entry = std::make_shared<Entry>();
        sessionStopListeners.emplace_back(entry, std::move(callback));
        return std::make_shared<Handle>(entry);
    }
    // Runs every live session-stop listener.
    void stopSession() {
        const auto copy = sessionStopListeners;
        for (const auto& [entry, callback] : copy) {
            if (!entry->cancelled)
                callback();
        }
    }
    std::vector<std::pair<std::shared_ptr<Entry>, std::function<void()>>> sessionStopListeners;
    std::shared_ptr<FactoryStatusSseSubscription> listenForStatus(
        std::function<void(const SseConnectionStatus&)>) override {
        return std::make_shared<Handle>(std::make_shared<Entry>());
    }
    SseConnectionStatus currentStatus() const override { return {}; }

    QStringList activeTopics() const {
        QStringList topics;
        for (const auto& e : entries) {
            if (!e->cancelled)
                topics.append(e->topic);
        }
        return topics;
    }
    // Delivers to every live subscription of the topic.
    void push(const QString& topic, const SseTopicSignal& signal) {
        const auto copy = entries;
        for (const auto& e : copy) {
            if (!e->cancelled && e->topic == topic)
                e->callback(signal);
        }
    }
    void pushEvent(const QString& topic, const QString& type, JsonObject scope) {
        SseBusinessEvent event;
        event.eventType = type;
        event.scope = std::move(scope);
        push(topic, SseTopicSignal::makeEvent(std::move(event), false));
    }
};
