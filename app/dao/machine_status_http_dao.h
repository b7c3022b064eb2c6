#pragma once

#include "dao/machine_status_dao.h"
#include "model/machine_status/machine_status_board_request_coalescer.h"
#include "utils/decimal.h"
#include "utils/json_value.h"

#include <QCoroTask>
#include <exception>
#include <functional>
#include <optional>

// "[设备状态接口] <label> 请求失败", a line break, the error, a line break, the stack trace.
QString machineStatusDaoErrorText(const QString& label, const QString& error, const QString& stackTrace);

// The machine-status board over the app's HTTP client. Every call is a POST with a
// JSON body through AppDio, so it carries the client and tenant headers and the
// session and passes the interceptors. It holds no state: callers keep one instance.
class MachineStatusHttpDao : public MachineStatusDao {
public:
    QCoro::Task<MachineStatusBoardData> loadBoard(QString factoryAreaId, bool includeShelves) const override;
    QCoro::Task<MachineStatusBoardData> loadBoardSilently(QString factoryAreaId,
                                                          bool includeShelves) const override;
    QCoro::Task<MachineStatusSnapshotData> loadMachineSnapshots(QString factoryAreaId,
                                                                QStringList machineIds) const override;
    QCoro::Task<MachineStatusSnapshotData> loadMachineSnapshotsSilently(
        QString factoryAreaId, QStringList machineIds) const override;
    QCoro::Task<MachineStatusShelfSnapshotData> loadShelfSnapshots(QString factoryAreaId,
                                                                   QStringList shelfIds) const override;
    QCoro::Task<MachineStatusShelfSnapshotData> loadShelfSnapshotsSilently(
        QString factoryAreaId, QStringList shelfIds) const override;
    QCoro::Task<std::vector<TaskVo>> loadUnassignedTasks(QString factoryAreaId,
                                                         QStringList machineTypeIds) const override;
    QCoro::Task<std::vector<BizTagVo>> loadUnassignedShelfTags(qint64 limit) const override;

    // Writes and tag reconciliation (machine_status_http_dao_writes.cpp).
    QCoro::Task<> notifyLayoutChange(QString factoryAreaId) const override;
    QCoro::Task<CommonMessage> saveAreaLayout(MachineAreaLayoutVo layout) const override;
    QCoro::Task<CommonMessage> saveAreaRegions(QString factoryAreaId,
                                               std::vector<MachineAreaRegionVo> regions) const override;
    QCoro::Task<CommonMessage> saveMachineLayouts(std::vector<MachineVo> machines) const override;
    QCoro::Task<CommonMessage> saveShelfLayouts(QString factoryAreaId,
                                                std::vector<ShelfLayoutGroupVo> shelfLayoutGroups,
                                                std::vector<ShelfVo> shelves) const override;
    QCoro::Task<CommonMessage> assignTaskToMachine(QString machineId, TaskVo task) const override;
    QCoro::Task<CommonMessage> reassignTaskToMachine(QString sourceMachineId, QString targetMachineId,
                                                     TaskVo task) const override;
    QCoro::Task<CommonMessage> saveMachineStatusEvent(MachineMaintenanceRecordVo record) const override;
    QCoro::Task<CommonMessage> updateShelfTags(QStringList tagIds, QStringList shelfIds) const override;
    QCoro::Task<TagReconciliationTask> startTagReconciliation(QStringList managedAreaIds) const override;
    QCoro::Task<std::optional<TagReconciliationTask>> loadLatestTagReconciliation() const override;
    QCoro::Task<TagReconciliationTask> loadTagReconciliationTask(QString taskId) const override;
    QCoro::Task<TagReconciliationPage<TagReconciliationGroup>> loadTagReconciliationGroups(
        TagReconciliationFilter filter, QString taskId, qint64 page = 1, qint64 pageSize = 30) const override;
    QCoro::Task<std::vector<TagReconciliationGroup>> loadTagReconciliationCanvasGroups(
        QString factoryAreaId, QString taskId) const override;
    QCoro::Task<TagReconciliationPage<BizTagVo>> loadTagReconciliationTags(QString taskId, QString nodeId,
                                                                           QString batchId,
                                                                           qint64 page) const override;
    QCoro::Task<TagReconciliationGroup> ignoreTagReconciliationGroup(QString taskId, QString nodeId,
                                                                     QString batchId) const override;
    QCoro::Task<TagReconciliationGroup> restoreTagReconciliationGroup(QString taskId, QString nodeId,
                                                                      QString batchId) const override;
    QCoro::Task<std::optional<TagReconciliationGroup>> recheckTagReconciliation(
        QString taskId, QString nodeId, QString batchId) const override;
    QCoro::Task<TagReconciliationTask> recheckAllTagReconciliation(QString taskId) const override;
    QCoro::Task<CommonMessage> abandonTagReconciliation(QString taskId) const override;

    // The assignment body: the task's id, assigned machine and process list (or null).
    static JsonObject assignmentBody(const TaskVo& task);
    // A typed reply's page: entries from "dataList", the page (else the asked one), the total (else 0).
    template <class T>
    static TagReconciliationPage<T> parsePage(const JsonValue& unwrapped, qint64 requestedPage,
                                              T (*read)(const JsonObject&));

    // The reply body unwrapped and taken as an object (empty when it is none), then read.
    static MachineStatusBoardData parseBoardResponse(const JsonValue& reply);
    static MachineStatusBoardData parseBoardData(const JsonObject& data);
    static MachineStatusSnapshotData parseSnapshotResponse(const JsonValue& reply);
    static MachineStatusSnapshotData parseSnapshotData(const JsonObject& data);
    static MachineStatusShelfSnapshotData parseShelfSnapshotResponse(const JsonValue& reply);
    static MachineStatusShelfSnapshotData parseShelfSnapshotData(const JsonObject& data);
    // The unwrapped reply's elements read as tasks or as tags.
    static std::vector<TaskVo> parseTaskList(const JsonValue& reply);
    static std::vector<BizTagVo> parseTagList(const JsonValue& reply);

    // The one coalescer of board loads in the process.
    static MachineStatusBoardRequestCoalescer& _boardRequestCoalescer();

protected:
    // Routines shared by every call of the board's server access.

    // Awaits the request; a failure is written to the debug output with the label and
    // passed on unchanged.
    template <class T>
    static QCoro::Task<T> _runLogged(QString label, std::function<QCoro::Task<T>()> request) {
        try {
            co_return co_await request();
        } catch (...) {
            _logFailure(label, std::current_exception());
            throw;
        }
    }
    static void _logFailure(const QString& label, std::exception_ptr error);

    // A reply object holding "success": false fails with a StateError carrying its
    // "message" (or "设备状态接口返回失败"); otherwise its "result", else its "data", else
    // the object itself. Anything else comes back unchanged.
    static JsonValue _unwrapResponseData(const JsonValue& reply);
    // An array gives one object per element (elements that are no object give empty ones).
    static std::vector<JsonObject> _listOf(const JsonValue& value);
    // An object as it is; anything else the fallback (an empty object when none).
    static JsonObject _mapOf(const JsonValue& value,
                             const std::optional<JsonObject>& fallback = std::nullopt);
    // An array gives the text of each non-null element.
    static QStringList _stringListOf(const JsonValue& value);
    // Null stays absent; a number is cut; anything else is read as integer text (absent when it is none).
    static std::optional<qint64> _intOf(const JsonValue& value);
    // Null stays absent; anything else is read from its text (text that is no number fails).
    static std::optional<Decimal> _decimalOf(const JsonValue& value);
    static std::optional<double> _doubleOf(const JsonValue& value);

    // A machine's load from its task list, with the object's own figures taking precedence.
    static MachineTaskLoadVo _parseMachineLoad(
        const JsonObject& load, const std::optional<QString>& fallbackMachineId = std::nullopt);
    // "loadByMachineId" entries, then "machineLoads" elements replacing them per machine.
    static std::map<QString, MachineTaskLoadVo> _parseLoadMap(const JsonObject& data);

    // POSTs the body and returns the reply's decoded body.
    static QCoro::Task<JsonValue> _post(QString path, JsonObject body, bool silent);
    // POSTs the body and reads the whole reply as the envelope (a non-object as an empty one).
    static QCoro::Task<CommonMessage> _postMessage(QString path, JsonObject body);
    // A number cut toward zero, else the value's text as integer, else the fallback.
    static qint64 _intValue(const JsonValue& value, qint64 fallback);
    // A message write, logged under its label.
    static QCoro::Task<CommonMessage> _loggedMessage(QString label, QString path, JsonObject body);
    // A typed call, logged under its label: the reply unwrapped, then read.
    template <class T>
    static QCoro::Task<T> _loggedTyped(QString label, QString path, JsonObject body, bool silent,
                                       std::function<T(const JsonValue&)> read) {
        std::function<QCoro::Task<T>()> action = [path, body, silent, read]() -> QCoro::Task<T> {
            const JsonValue reply = co_await _post(path, body, silent);
            co_return read(reply.isNull() ? reply : _unwrapResponseData(reply));
        };
        return _runLogged<T>(std::move(label), std::move(action));
    }

private:
    template <class T>
    static QCoro::Task<T> _fetch(QString path, JsonObject body, bool silent, T (*parse)(const JsonValue&)) {
        const JsonValue reply = co_await _post(std::move(path), std::move(body), silent);
        co_return parse(reply);
    }

    static QCoro::Task<MachineStatusBoardData> requestBoard(QString factoryAreaId, bool includeShelves,
                                                            bool silent);
    static QCoro::Task<MachineStatusSnapshotData> requestMachineSnapshots(QString factoryAreaId,
                                                                          QStringList machineIds,
                                                                          bool silent);
    static QCoro::Task<MachineStatusShelfSnapshotData> requestShelfSnapshots(QString factoryAreaId,
                                                                             QStringList shelfIds,
                                                                             bool silent);
    static QCoro::Task<std::vector<TaskVo>> requestUnassignedTasks(QString factoryAreaId,
                                                                   QStringList machineTypeIds);
    static QCoro::Task<std::vector<BizTagVo>> requestUnassignedShelfTags(qint64 limit);
};
