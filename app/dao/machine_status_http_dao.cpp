#include "dao/machine_status_http_dao.h"

#include "dao/app_dio.h"
#include "dao/http_exception.h"
#include "model/machine_status/machine_status_load_calculator.h"
#include "utils/app_scope.h"
#include "utils/errors.h"
#include "utils/json_writer.h"
#include "utils/log_util.h"

#include <QCoroFuture>
#include <cmath>

namespace {

const QString machineStatusHttpDaoBoardPath = QStringLiteral("biz/machine-status/r/board.ajax");
const QString machineStatusHttpDaoMachineSnapshotsPath =
    QStringLiteral("biz/machine-status/r/machine_snapshots.ajax");
const QString machineStatusHttpDaoShelfSnapshotsPath =
    QStringLiteral("biz/machine-status/r/shelf_snapshots.ajax");
const QString machineStatusHttpDaoUnassignedTasksPath =
    QStringLiteral("biz/machine-status/r_task/unassigned_tasks.ajax");
const QString machineStatusHttpDaoUnassignedTagsPath =
    QStringLiteral("biz/machine-status/r/unassigned_shelf_tags.ajax");

// A value's plain text: texts as they are, numbers as sent, anything else as JSON.
std::optional<QString> machineStatusHttpDaoText(const JsonValue& value) {
    switch (value.type()) {
        case JsonValue::Type::Null:
            return std::nullopt;
        case JsonValue::Type::String:
            return value.toString();
        case JsonValue::Type::Number:
            return value.toNumber().text();
        case JsonValue::Type::Bool:
            return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
        default:
            return JsonWriter::write(value);
    }
}

QString machineStatusHttpDaoFlag(bool value) {
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

QString machineStatusHttpDaoList(const QStringList& values) {
    return QLatin1Char('[') + values.join(QStringLiteral(", ")) + QLatin1Char(']');
}

JsonValue machineStatusHttpDaoArray(const QStringList& values) {
    JsonArray array;
    array.reserve(values.size());
    for (const QString& value : values)
        array.append(JsonValue(value));
    return JsonValue(std::move(array));
}

// The machines' own task lists count only when a machine has one.
bool machineStatusHttpDaoHasTaskList(const JsonObject& machine) {
    return !machine.value(u"taskList").isNull() || !machine.value(u"tasks").isNull();
}

// Each raw machine whose id is not yet in the map, by its text id.
template <class F>
void machineStatusHttpDaoEachUnloadedMachine(const std::vector<JsonObject>& machines,
                                             const std::map<QString, MachineTaskLoadVo>& loads, F visit) {
    for (const JsonObject& machine : machines) {
        const std::optional<QString> id = machineStatusHttpDaoText(machine.value(u"id"));
        if (!id || id->isEmpty() || loads.count(*id))
            continue;
        visit(machine, *id);
    }
}

}  // namespace

QString machineStatusDaoErrorText(const QString& label, const QString& error, const QString& stackTrace) {
    return QStringLiteral("[设备状态接口] ") + label + QStringLiteral(" 请求失败\n") + error +
           QLatin1Char('\n') + stackTrace;
}

MachineStatusBoardRequestCoalescer& MachineStatusHttpDao::_boardRequestCoalescer() {
    return AppScope::require().service<MachineStatusBoardRequestCoalescer>();
}

// ---- Shared routines -------------------------------------------------------

void MachineStatusHttpDao::_logFailure(const QString& label, std::exception_ptr error) {
    // C++ exceptions carry no stack trace; the line keeps its place empty.
    LogUtil::debugOutput(machineStatusDaoErrorText(label, describeError(error), QString()));
}

JsonValue MachineStatusHttpDao::_unwrapResponseData(const JsonValue& reply) {
    const JsonObject* object = reply.asObject();
    if (!object || !object->contains(u"success"))
        return reply;
    const JsonValue& success = object->value(u"success");
    if (success.isBool() && !success.toBool())
        throw StateError(machineStatusHttpDaoText(object->value(u"message"))
                             .value_or(QStringLiteral("设备状态接口返回失败")));
    if (!object->value(u"result").isNull())
        return object->value(u"result");
    if (!object->value(u"data").isNull())
        return object->value(u"data");
    return reply;
}

std::vector<JsonObject> MachineStatusHttpDao::_listOf(const JsonValue& value) {
    std::vector<JsonObject> out;
    if (const JsonArray* array = value.asArray()) {
        out.reserve(static_cast<size_t>(array->size()));
        for (const JsonValue& element : *array)
            out.push_back(_mapOf(element));
    }
    return out;
}

JsonObject MachineStatusHttpDao::_mapOf(const JsonValue& value, const std::optional<JsonObject>& fallback) {
    if (const JsonObject* object = value.asObject())
        return *object;
    return fallback.value_or(JsonObject());
}

QStringList MachineStatusHttpDao::_stringListOf(const JsonValue& value) {
    QStringList out;
    if (const JsonArray* array = value.asArray()) {
        for (const JsonValue& element : *array) {
            if (std::optional<QString> text = machineStatusHttpDaoText(element))
                out.append(*text);
        }
    }
    return out;
}

std::optional<qint64> MachineStatusHttpDao::_intOf(const JsonValue& value) {
    if (value.isNull())
        return std::nullopt;
    if (const JsonNumber* number = value.asNumber()) {
        if (number->isInteger())
            return number->toInt();
        const double cut = std::trunc(number->toDouble());
        if (std::isfinite(cut) && std::abs(cut) < 9.2e18)
            return static_cast<qint64>(cut);
        return std::nullopt;
    }
    bool ok = false;
    const qint64 parsed = machineStatusHttpDaoText(value).value_or(QString()).trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(parsed) : std::nullopt;
}

std::optional<Decimal> MachineStatusHttpDao::_decimalOf(const JsonValue& value) {
    if (value.isNull())
        return std::nullopt;
    return Decimal::parse(machineStatusHttpDaoText(value).value_or(QString()));
}

std::optional<double> MachineStatusHttpDao::_doubleOf(const JsonValue& value) {
    if (value.isNull())
        return std::nullopt;
    if (const JsonNumber* number = value.asNumber())
        return number->toDouble();
    const QString text = machineStatusHttpDaoText(value).value_or(QString());
    bool ok = false;
    const double parsed = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(parsed))
        throw FormatException(QStringLiteral("Invalid double: ") + text);
    return parsed;
}

MachineTaskLoadVo MachineStatusHttpDao::_parseMachineLoad(const JsonObject& load,
                                                          const std::optional<QString>& fallbackMachineId) {
    const QString machineId =
        machineStatusHttpDaoText(load.value(u"machineId")).value_or(fallbackMachineId.value_or(QString()));
    const JsonValue& taskList =
        load.value(u"taskList").isNull() ? load.value(u"tasks") : load.value(u"taskList");
    std::vector<TaskVo> tasks;
    for (const JsonObject& task : _listOf(taskList))
        tasks.push_back(TaskVo::fromJson(JsonValue(task)));

    MachineTaskLoadVo result = MachineStatusLoadCalculator::calculate(machineId, tasks);
    if (auto count = _intOf(load.value(u"taskCount")))
        result.taskCount = *count;
    if (auto total = _decimalOf(load.value(u"totalAmount")))
        result.totalAmount = *total;
    if (auto remaining = _decimalOf(load.value(u"remainingAmount")))
        result.remainingAmount = *remaining;
    if (auto rate = _doubleOf(load.value(u"loadRate")))
        result.loadRate = *rate;
    // The tasks as read, repeated ids included.
    result.tasks = std::move(tasks);
    return result;
}

std::map<QString, MachineTaskLoadVo> MachineStatusHttpDao::_parseLoadMap(const JsonObject& data) {
    std::map<QString, MachineTaskLoadVo> loads;
    if (const JsonObject* byMachine = data.value(u"loadByMachineId").asObject()) {
        for (const auto& [key, value] : *byMachine) {
            MachineTaskLoadVo load = _parseMachineLoad(_mapOf(value), key);
            const QString id = load.machineId;
            loads[id] = std::move(load);
        }
    }
    for (const JsonObject& value : _listOf(data.value(u"machineLoads"))) {
        MachineTaskLoadVo load = _parseMachineLoad(value);
        const QString id = load.machineId;
        loads[id] = std::move(load);
    }
    return loads;
}

// ---- Parsing -----------------------------------------------------------------

MachineStatusBoardData MachineStatusHttpDao::parseBoardData(const JsonObject& data) {
    MachineStatusBoardData board;
    const std::vector<JsonObject> machines = _listOf(data.value(u"machines"));
    for (const JsonObject& machine : machines)
        board.machines.push_back(MachineVo::fromJson(JsonValue(machine)));

    board.loadByMachineId = _parseLoadMap(data);
    machineStatusHttpDaoEachUnloadedMachine(
        machines, board.loadByMachineId, [&](const JsonObject& machine, const QString& id) {
            board.loadByMachineId[id] = machineStatusHttpDaoHasTaskList(machine)
                                            ? _parseMachineLoad(machine, id)
                                            : MachineTaskLoadVo::empty(id);
        });

    // A board without its own layout gets the default canvas of its area.
    JsonObject fallback;
    fallback.insert(QStringLiteral("factoryAreaId"), data.value(u"factoryAreaId").isNull()
                                                         ? data.value(u"managedAreaId")
                                                         : data.value(u"factoryAreaId"));
    board.areaLayout = MachineAreaLayoutVo::fromJson(JsonValue(_mapOf(data.value(u"areaLayout"), fallback)));

    for (const JsonObject& region : _listOf(data.value(u"areaRegions")))
        board.areaRegions.push_back(MachineAreaRegionVo::fromJson(JsonValue(region)));
    for (const JsonObject& group : _listOf(data.value(u"shelfLayoutGroups")))
        board.shelfLayoutGroups.push_back(ShelfLayoutGroupVo::fromJson(JsonValue(group)));
    for (const JsonObject& shelf : _listOf(data.value(u"shelves")))
        board.shelves.push_back(ShelfVo::fromJson(JsonValue(shelf)));
    return board;
}

MachineStatusBoardData MachineStatusHttpDao::parseBoardResponse(const JsonValue& reply) {
    return parseBoardData(_mapOf(_unwrapResponseData(reply)));
}

MachineStatusSnapshotData MachineStatusHttpDao::parseSnapshotData(const JsonObject& data) {
    MachineStatusSnapshotData snapshot;
    const std::vector<JsonObject> machines = _listOf(data.value(u"machines"));
    for (const JsonObject& machine : machines)
        snapshot.machines.push_back(MachineVo::fromJson(JsonValue(machine)));
    snapshot.loadByMachineId = _parseLoadMap(data);
    // Unlike the board, a snapshot does not read the machines' own task lists.
    machineStatusHttpDaoEachUnloadedMachine(machines, snapshot.loadByMachineId,
                                            [&](const JsonObject&, const QString& id) {
                                                snapshot.loadByMachineId[id] = MachineTaskLoadVo::empty(id);
                                            });
    snapshot.removedMachineIds = _stringListOf(data.value(u"removedMachineIds"));
    return snapshot;
}

MachineStatusSnapshotData MachineStatusHttpDao::parseSnapshotResponse(const JsonValue& reply) {
    return parseSnapshotData(_mapOf(_unwrapResponseData(reply)));
}

MachineStatusShelfSnapshotData MachineStatusHttpDao::parseShelfSnapshotData(const JsonObject& data) {
    MachineStatusShelfSnapshotData snapshot;
    for (const JsonObject& shelf : _listOf(data.value(u"shelves")))
        snapshot.shelves.push_back(ShelfVo::fromJson(JsonValue(shelf)));
    return snapshot;
}

MachineStatusShelfSnapshotData MachineStatusHttpDao::parseShelfSnapshotResponse(const JsonValue& reply) {
    return parseShelfSnapshotData(_mapOf(_unwrapResponseData(reply)));
}

// ---- Requests ------------------------------------------------------------------

QCoro::Task<JsonValue> MachineStatusHttpDao::_post(QString path, JsonObject body, bool silent) {
    HttpRequestOptions options;
    if (silent)
        options.extra.insert(QStringLiteral("silentError"), true);
    const HttpResponse response =
        co_await AppDio::instance().post(path, JsonValue(std::move(body)), std::move(options));
    co_return response.data;
}

QCoro::Task<MachineStatusBoardData> MachineStatusHttpDao::requestBoard(QString factoryAreaId,
                                                                       bool includeShelves, bool silent) {
    const QString label = (silent ? QStringLiteral("loadBoardSilently") : QStringLiteral("loadBoard")) +
                          QStringLiteral("(factoryAreaId=") + factoryAreaId +
                          QStringLiteral(", includeUnassignedTasks=false, includeShelves=") +
                          machineStatusHttpDaoFlag(includeShelves) + QStringLiteral(", url=") +
                          machineStatusHttpDaoBoardPath + QLatin1Char(')');
    JsonObject body;
    body.insert(QStringLiteral("factoryAreaId"), JsonValue(factoryAreaId));
    body.insert(QStringLiteral("includeUnassignedTasks"), JsonValue(false));
    body.insert(QStringLiteral("includeShelves"), JsonValue(includeShelves));
    return _runLogged<MachineStatusBoardData>(label, [body, silent] {
        return _fetch<MachineStatusBoardData>(machineStatusHttpDaoBoardPath, body, silent,
                                              &parseBoardResponse);
    });
}

QCoro::Task<MachineStatusSnapshotData> MachineStatusHttpDao::requestMachineSnapshots(QString factoryAreaId,
                                                                                     QStringList machineIds,
                                                                                     bool silent) {
    const QString label =
        (silent ? QStringLiteral("loadMachineSnapshotsSilently") : QStringLiteral("loadMachineSnapshots")) +
        QStringLiteral("(factoryAreaId=") + factoryAreaId + QStringLiteral(", machineIds=") +
        machineStatusHttpDaoList(machineIds) + QStringLiteral(", url=") +
        machineStatusHttpDaoMachineSnapshotsPath + QLatin1Char(')');
    JsonObject body;
    body.insert(QStringLiteral("factoryAreaId"), JsonValue(factoryAreaId));
    body.insert(QStringLiteral("machineIds"), machineStatusHttpDaoArray(machineIds));
    return _runLogged<MachineStatusSnapshotData>(label, [body, silent] {
        return _fetch<MachineStatusSnapshotData>(machineStatusHttpDaoMachineSnapshotsPath, body, silent,
                                                 &parseSnapshotResponse);
    });
}

QCoro::Task<MachineStatusShelfSnapshotData> MachineStatusHttpDao::requestShelfSnapshots(QString factoryAreaId,
                                                                                        QStringList shelfIds,
                                                                                        bool silent) {
    const QString label =
        (silent ? QStringLiteral("loadShelfSnapshotsSilently") : QStringLiteral("loadShelfSnapshots")) +
        QStringLiteral("(factoryAreaId=") + factoryAreaId + QStringLiteral(", shelfIds=") +
        machineStatusHttpDaoList(shelfIds) + QStringLiteral(", url=") +
        machineStatusHttpDaoShelfSnapshotsPath + QLatin1Char(')');
    JsonObject body;
    body.insert(QStringLiteral("factoryAreaId"), JsonValue(factoryAreaId));
    body.insert(QStringLiteral("shelfIds"), machineStatusHttpDaoArray(shelfIds));
    return _runLogged<MachineStatusShelfSnapshotData>(label, [body, silent] {
        return _fetch<MachineStatusShelfSnapshotData>(machineStatusHttpDaoShelfSnapshotsPath, body, silent,
                                                      &parseShelfSnapshotResponse);
    });
}

std::vector<TaskVo> MachineStatusHttpDao::parseTaskList(const JsonValue& reply) {
    std::vector<TaskVo> tasks;
    for (const JsonObject& task : _listOf(_unwrapResponseData(reply)))
        tasks.push_back(TaskVo::fromJson(JsonValue(task)));
    return tasks;
}

std::vector<BizTagVo> MachineStatusHttpDao::parseTagList(const JsonValue& reply) {
    std::vector<BizTagVo> tags;
    for (const JsonObject& tag : _listOf(_unwrapResponseData(reply)))
        tags.push_back(BizTagVo::fromJson(JsonValue(tag)));
    return tags;
}

QCoro::Task<std::vector<TaskVo>> MachineStatusHttpDao::requestUnassignedTasks(QString factoryAreaId,
                                                                              QStringList machineTypeIds) {
    const QString label = QStringLiteral("loadUnassignedTasks(factoryAreaId=") + factoryAreaId +
                          QStringLiteral(", machineTypeIds=") + machineStatusHttpDaoList(machineTypeIds) +
                          QStringLiteral(", url=") + machineStatusHttpDaoUnassignedTasksPath +
                          QLatin1Char(')');
    JsonObject body;
    body.insert(QStringLiteral("factoryAreaId"), JsonValue(factoryAreaId));
    body.insert(QStringLiteral("machineTypeIds"), machineStatusHttpDaoArray(machineTypeIds));
    return _runLogged<std::vector<TaskVo>>(label, [body] {
        return _fetch<std::vector<TaskVo>>(machineStatusHttpDaoUnassignedTasksPath, body, false,
                                           &parseTaskList);
    });
}

QCoro::Task<std::vector<BizTagVo>> MachineStatusHttpDao::requestUnassignedShelfTags(qint64 limit) {
    const QString label = QStringLiteral("loadUnassignedShelfTags(limit=") + QString::number(limit) +
                          QStringLiteral(", url=") + machineStatusHttpDaoUnassignedTagsPath +
                          QLatin1Char(')');
    JsonObject body;
    body.insert(QStringLiteral("limit"), JsonValue(limit));
    return _runLogged<std::vector<BizTagVo>>(label, [body] {
        return _fetch<std::vector<BizTagVo>>(machineStatusHttpDaoUnassignedTagsPath, body, false,
                                             &parseTagList);
    });
}

// ---- Operations --------------------------------------------------------------------

namespace {

QCoro::Task<MachineStatusBoardData> machineStatusHttpDaoAwaitBoard(QFuture<MachineStatusBoardData> pending) {
    co_return co_await pending;
}

}  // namespace

QCoro::Task<MachineStatusBoardData> MachineStatusHttpDao::loadBoard(QString factoryAreaId,
                                                                    bool includeShelves) const {
    const MachineStatusBoardRequestCoalescer::Key key{factoryAreaId, false, includeShelves, false};
    return machineStatusHttpDaoAwaitBoard(_boardRequestCoalescer().run(
        key, [factoryAreaId, includeShelves] { return requestBoard(factoryAreaId, includeShelves, false); }));
}

QCoro::Task<MachineStatusBoardData> MachineStatusHttpDao::loadBoardSilently(QString factoryAreaId,
                                                                            bool includeShelves) const {
    const MachineStatusBoardRequestCoalescer::Key key{factoryAreaId, false, includeShelves, true};
    return machineStatusHttpDaoAwaitBoard(_boardRequestCoalescer().run(
        key, [factoryAreaId, includeShelves] { return requestBoard(factoryAreaId, includeShelves, true); }));
}

QCoro::Task<MachineStatusSnapshotData> MachineStatusHttpDao::loadMachineSnapshots(
    QString factoryAreaId, QStringList machineIds) const {
    return requestMachineSnapshots(std::move(factoryAreaId), std::move(machineIds), false);
}

QCoro::Task<MachineStatusSnapshotData> MachineStatusHttpDao::loadMachineSnapshotsSilently(
    QString factoryAreaId, QStringList machineIds) const {
    return requestMachineSnapshots(std::move(factoryAreaId), std::move(machineIds), true);
}

QCoro::Task<MachineStatusShelfSnapshotData> MachineStatusHttpDao::loadShelfSnapshots(
    QString factoryAreaId, QStringList shelfIds) const {
    return requestShelfSnapshots(std::move(factoryAreaId), std::move(shelfIds), false);
}

QCoro::Task<MachineStatusShelfSnapshotData> MachineStatusHttpDao::loadShelfSnapshotsSilently(
    QString factoryAreaId, QStringList shelfIds) const {
    return requestShelfSnapshots(std::move(factoryAreaId), std::move(shelfIds), true);
}

QCoro::Task<std::vector<TaskVo>> MachineStatusHttpDao::loadUnassignedTasks(QString factoryAreaId,
                                                                           QStringList machineTypeIds) const {
    return requestUnassignedTasks(std::move(factoryAreaId), std::move(machineTypeIds));
}

QCoro::Task<std::vector<BizTagVo>> MachineStatusHttpDao::loadUnassignedShelfTags(qint64 limit) const {
    return requestUnassignedShelfTags(limit);
}
