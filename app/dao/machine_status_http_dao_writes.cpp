// The machine-status port's writes and its tag-reconciliation operations.
#include "dao/machine_status_http_dao.h"

#include "model/basic/local/machine_vo.h"
#include "model/basic/local/shelf_vo.h"
#include "model/machine_status/machine_area_layout_vo.h"
#include "model/machine_status/machine_area_region_vo.h"
#include "model/machine_status/machine_maintenance_record_vo.h"
#include "model/machine_status/shelf_layout_group_vo.h"
#include "utils/errors.h"

namespace {

const QString machineStatusWritesStartPath =
    QStringLiteral("biz/machine-status/use_tag_reconciliation/start.do");
const QString machineStatusWritesLatestPath =
    QStringLiteral("biz/machine-status/r_tag_reconciliation/latest.ajax");

QString machineStatusWritesText(const std::optional<QString>& value) {
    return value.value_or(QStringLiteral("null"));
}

// A list as the log shows it: "[a, b]".
QString machineStatusWritesListText(const QStringList& values) {
    return QLatin1Char('[') + values.join(QStringLiteral(", ")) + QLatin1Char(']');
}

JsonValue machineStatusWritesStrings(const QStringList& values) {
    JsonArray array;
    for (const QString& value : values)
        array.append(JsonValue(value));
    return JsonValue(std::move(array));
}

JsonValue machineStatusWritesPlacement(const std::optional<QString>& id, const std::optional<QString>& areaId,
                                       std::optional<double> x, std::optional<double> y,
                                       std::optional<double> width, std::optional<double> height,
                                       bool sized) {
    const auto number = [](std::optional<double> v) { return v ? JsonValue(*v) : JsonValue(); };
    const auto text = [](const std::optional<QString>& v) { return v ? JsonValue(*v) : JsonValue(); };
    JsonObject object{{QStringLiteral("id"), text(id)},
                      {QStringLiteral("factoryAreaId"), text(areaId)},
                      {QStringLiteral("layoutX"), number(x)},
                      {QStringLiteral("layoutY"), number(y)}};
    if (sized) {
        object.insert(QStringLiteral("layoutWidth"), number(width));
        object.insert(QStringLiteral("layoutHeight"), number(height));
    }
    return JsonValue(std::move(object));
}

// A task or group must come as an object.
const JsonObject& machineStatusWritesObject(const JsonValue& value, QStringView what) {
    const JsonObject* object = value.asObject();
    if (!object)
        throw FormatException(QStringLiteral("Expected an object for ") + what.toString() +
                              QStringLiteral(", got ") + JsonValue::typeName(value.type()));
    return *object;
}

TagReconciliationTask machineStatusWritesTask(const JsonValue& value) {
    return TagReconciliationTask::fromJson(machineStatusWritesObject(value, u"TagReconciliationTask"));
}

TagReconciliationGroup machineStatusWritesGroup(const JsonValue& value) {
    return TagReconciliationGroup::fromJson(machineStatusWritesObject(value, u"TagReconciliationGroup"));
}

std::vector<TagReconciliationGroup> machineStatusWritesGroups(const JsonValue& value) {
    std::vector<TagReconciliationGroup> out;
    if (const JsonArray* array = value.asArray()) {
        for (const JsonValue& element : *array)
            out.push_back(
                TagReconciliationGroup::fromJson(element.isObject() ? element.toObject() : JsonObject()));
    }
    return out;
}

BizTagVo machineStatusWritesTag(const JsonObject& map) {
    return BizTagVo::fromJson(JsonValue(map));
}

JsonObject machineStatusWritesGroupBody(const QString& taskId, const QString& nodeId,
                                        const QString& batchId) {
    return {{QStringLiteral("taskId"), JsonValue(taskId)},
            {QStringLiteral("nodeId"), JsonValue(nodeId)},
            {QStringLiteral("batchId"), JsonValue(batchId)}};
}

}  // namespace

// ---- Helpers ---------------------------------------------------------------

QCoro::Task<CommonMessage> MachineStatusHttpDao::_postMessage(QString path, JsonObject body) {
    const JsonValue reply = co_await _post(std::move(path), std::move(body), false);
    co_return CommonMessage::fromJson(reply.isObject() ? reply : JsonValue(JsonObject()));
}

qint64 MachineStatusHttpDao::_intValue(const JsonValue& value, qint64 fallback) {
    if (const JsonNumber* number = value.asNumber())
        return number->isInteger() ? number->toInt() : static_cast<qint64>(number->toDouble());
    QString text;
    if (const QString* s = value.asString())
        text = *s;
    else if (value.isBool())
        return fallback;
    bool ok = false;
    const qint64 parsed = text.trimmed().toLongLong(&ok);
    return ok ? parsed : fallback;
}

JsonObject MachineStatusHttpDao::assignmentBody(const TaskVo& task) {
    const auto text = [](const std::optional<QString>& v) { return v ? JsonValue(*v) : JsonValue(); };
    JsonValue processes;
    if (task.processList) {
        JsonArray list;
        for (const TaskProcessVo& process : *task.processList)
            list.append(process.toJson());
        processes = JsonValue(std::move(list));
    }
    return {{QStringLiteral("id"), text(task.id)},
            {QStringLiteral("assignedMachineId"), text(task.assignedMachineId)},
            {QStringLiteral("processList"), processes}};
}

template <class T>
TagReconciliationPage<T> MachineStatusHttpDao::parsePage(const JsonValue& unwrapped, qint64 requestedPage,
                                                         T (*read)(const JsonObject&)) {
    const JsonObject& object = machineStatusWritesObject(unwrapped, u"TagReconciliationPage");
    TagReconciliationPage<T> page;
    if (const JsonArray* entries = object.value(u"dataList").asArray()) {
        for (const JsonValue& entry : *entries)
            page.items.push_back(read(entry.isObject() ? entry.toObject() : JsonObject()));
    }
    page.page = _intValue(object.value(u"page"), requestedPage);
    page.total = _intValue(object.value(u"total"), 0);
    return page;
}

// ---- Writes ----------------------------------------------------------------

QCoro::Task<CommonMessage> MachineStatusHttpDao::_loggedMessage(QString label, QString path,
                                                                JsonObject body) {
    std::function<QCoro::Task<CommonMessage>()> action = [path, body]() { return _postMessage(path, body); };
    return _runLogged<CommonMessage>(std::move(label), std::move(action));
}

QCoro::Task<> MachineStatusHttpDao::notifyLayoutChange(QString factoryAreaId) const {
    const QString path = QStringLiteral("biz/machine-status/w/notify_layout_change.do");
    const QString label = QStringLiteral("notifyLayoutChange(factoryAreaId=") + factoryAreaId +
                          QStringLiteral(", url=") + path + u')';
    JsonObject body{{QStringLiteral("factoryAreaId"), JsonValue(factoryAreaId)}};
    std::function<QCoro::Task<>()> action = [path, body]() -> QCoro::Task<> {
        co_await _post(path, body, true);
    };
    return _runLogged<void>(label, std::move(action));
}

QCoro::Task<CommonMessage> MachineStatusHttpDao::saveAreaLayout(MachineAreaLayoutVo layout) const {
    const QString path = QStringLiteral("biz/machine-status/w/save_area_layout.do");
    const QString label = QStringLiteral("saveAreaLayout(factoryAreaId=") +
                          machineStatusWritesText(layout.factoryAreaId) + QStringLiteral(", url=") + path +
                          u')';
    return _loggedMessage(label, path, layout.toJson().toObject());
}

QCoro::Task<CommonMessage> MachineStatusHttpDao::saveAreaRegions(
    QString factoryAreaId, std::vector<MachineAreaRegionVo> regions) const {
    const QString path = QStringLiteral("biz/machine-status/w/save_area_regions.do");
    const QString label = QStringLiteral("saveAreaRegions(factoryAreaId=") + factoryAreaId +
                          QStringLiteral(", count=") + QString::number(regions.size()) +
                          QStringLiteral(", url=") + path + u')';
    JsonArray list;
    for (const MachineAreaRegionVo& region : regions)
        list.append(region.toJson());
    JsonObject body{{QStringLiteral("factoryAreaId"), JsonValue(factoryAreaId)},
                    {QStringLiteral("regions"), JsonValue(std::move(list))}};
    return _loggedMessage(label, path, std::move(body));
}

QCoro::Task<CommonMessage> MachineStatusHttpDao::saveMachineLayouts(std::vector<MachineVo> machines) const {
    const QString path = QStringLiteral("biz/machine-status/w/save_machine_layouts.do");
    const QString label = QStringLiteral("saveMachineLayouts(count=") + QString::number(machines.size()) +
                          QStringLiteral(", url=") + path + u')';
    JsonArray list;
    for (const MachineVo& m : machines)
        list.append(machineStatusWritesPlacement(m.id, m.factoryAreaId, m.layoutX, m.layoutY, {}, {}, false));
    return _loggedMessage(label, path, {{QStringLiteral("machines"), JsonValue(std::move(list))}});
}

QCoro::Task<CommonMessage> MachineStatusHttpDao::saveShelfLayouts(
    QString factoryAreaId, std::vector<ShelfLayoutGroupVo> shelfLayoutGroups,
    std::vector<ShelfVo> shelves) const {
    const QString path = QStringLiteral("biz/machine-status/w/save_shelf_layouts.do");
    const QString label = QStringLiteral("saveShelfLayouts(factoryAreaId=") + factoryAreaId +
                          QStringLiteral(", groups=") + QString::number(shelfLayoutGroups.size()) +
                          QStringLiteral(", shelves=") + QString::number(shelves.size()) +
                          QStringLiteral(", url=") + path + u')';
    JsonArray groups;
    for (const ShelfLayoutGroupVo& g : shelfLayoutGroups)
        groups.append(machineStatusWritesPlacement(g.id, g.factoryAreaId, g.layoutX, g.layoutY, g.layoutWidth,
                                                   g.layoutHeight, true));
    JsonArray shelfList;
    for (const ShelfVo& s : shelves)
        shelfList.append(machineStatusWritesPlacement(s.id, s.factoryAreaId, s.layoutX, s.layoutY,
                                                      s.layoutWidth, s.layoutHeight, true));
    JsonObject body{{QStringLiteral("factoryAreaId"), JsonValue(factoryAreaId)},
                    {QStringLiteral("shelfLayoutGroups"), JsonValue(std::move(groups))},
                    {QStringLiteral("shelves"), JsonValue(std::move(shelfList))}};
    return _loggedMessage(label, path, std::move(body));
}

QCoro::Task<CommonMessage> MachineStatusHttpDao::assignTaskToMachine(QString machineId, TaskVo task) const {
    const QString path = QStringLiteral("biz/benches/schedule_w/re_schedule_task.do");
    const QString label = QStringLiteral("assignTaskToMachine(taskId=") + machineStatusWritesText(task.id) +
                          QStringLiteral(", machineId=") + machineId + QStringLiteral(", url=") + path + u')';
    return _loggedMessage(label, path, assignmentBody(task));
}

QCoro::Task<CommonMessage> MachineStatusHttpDao::reassignTaskToMachine(QString sourceMachineId,
                                                                       QString targetMachineId,
                                                                       TaskVo task) const {
    const QString path = QStringLiteral("biz/benches/schedule_w/re_schedule_task.do");
    const QString label = QStringLiteral("reassignTaskToMachine(taskId=") + machineStatusWritesText(task.id) +
                          QStringLiteral(", sourceMachineId=") + sourceMachineId +
                          QStringLiteral(", targetMachineId=") + targetMachineId + QStringLiteral(", url=") +
                          path + u')';
    return _loggedMessage(label, path, assignmentBody(task));
}

QCoro::Task<CommonMessage> MachineStatusHttpDao::saveMachineStatusEvent(
    MachineMaintenanceRecordVo record) const {
    const QString path = QStringLiteral("biz/machine-status/w_event/save_status_event.do");
    const QString label = QStringLiteral("saveMachineStatusEvent(machineId=") +
                          machineStatusWritesText(record.machineId) + QStringLiteral(", resultStatus=") +
                          machineStatusWritesText(record.resultStatus) + QStringLiteral(", url=") + path +
                          u')';
    return _loggedMessage(label, path, record.toJson().toObject());
}

QCoro::Task<CommonMessage> MachineStatusHttpDao::updateShelfTags(QStringList tagIds,
                                                                 QStringList shelfIds) const {
    const QString path = QStringLiteral("biz/tag/w/update_shelf.do");
    const QString label = QStringLiteral("updateShelfTags(tagCount=") + QString::number(tagIds.size()) +
                          QStringLiteral(", shelfIds=") + machineStatusWritesListText(shelfIds) +
                          QStringLiteral(", url=") + path + u')';
    JsonObject body{{QStringLiteral("tagIds"), machineStatusWritesStrings(tagIds)},
                    {QStringLiteral("shelfIds"), machineStatusWritesStrings(shelfIds)}};
    return _loggedMessage(label, path, std::move(body));
}

// ---- Tag reconciliation ----------------------------------------------------

QCoro::Task<TagReconciliationTask> MachineStatusHttpDao::startTagReconciliation(
    QStringList managedAreaIds) const {
    return _loggedTyped<TagReconciliationTask>(
        QStringLiteral("startTagReconciliation(url=") + machineStatusWritesStartPath + u')',
        machineStatusWritesStartPath,
        {{QStringLiteral("managedAreaIds"), machineStatusWritesStrings(managedAreaIds)}}, false,
        machineStatusWritesTask);
}

QCoro::Task<std::optional<TagReconciliationTask>> MachineStatusHttpDao::loadLatestTagReconciliation() const {
    std::function<std::optional<TagReconciliationTask>(const JsonValue&)> read =
        [](const JsonValue& value) -> std::optional<TagReconciliationTask> {
        if (value.isNull())
            return std::nullopt;
        return machineStatusWritesTask(value);
    };
    return _loggedTyped<std::optional<TagReconciliationTask>>(
        QStringLiteral("loadLatestTagReconciliation(url=") + machineStatusWritesLatestPath + u')',
        machineStatusWritesLatestPath, {}, false, std::move(read));
}

QCoro::Task<TagReconciliationTask> MachineStatusHttpDao::loadTagReconciliationTask(QString taskId) const {
    return _loggedTyped<TagReconciliationTask>(
        QStringLiteral("loadTagReconciliationTask(taskId=") + taskId + u')',
        QStringLiteral("biz/machine-status/r_tag_reconciliation/task.ajax"),
        {{QStringLiteral("taskId"), JsonValue(taskId)}}, false, machineStatusWritesTask);
}

QCoro::Task<TagReconciliationPage<TagReconciliationGroup>> MachineStatusHttpDao::loadTagReconciliationGroups(
    TagReconciliationFilter filter, QString taskId, qint64 page, qint64 pageSize) const {
    const bool ignoredOnly = filter == TagReconciliationFilter::ignored;
    const QString reasonCode = tagReconciliationFilters().code(filter);
    JsonObject body{{QStringLiteral("taskId"), JsonValue(taskId)},
                    {QStringLiteral("reasonCode"), ignoredOnly ? JsonValue() : JsonValue(reasonCode)},
                    {QStringLiteral("ignoredOnly"), JsonValue(ignoredOnly)},
                    {QStringLiteral("page"), JsonValue(page)},
                    {QStringLiteral("pageSize"), JsonValue(pageSize)}};
    // The ignored listing has no reason code; the log names the filter instead.
    const QString filterText = ignoredOnly ? tagReconciliationFilters().name(filter) : reasonCode;
    std::function<TagReconciliationPage<TagReconciliationGroup>(const JsonValue&)> read =
        [page](const JsonValue& value) { return parsePage(value, page, &TagReconciliationGroup::fromJson); };
    return _loggedTyped<TagReconciliationPage<TagReconciliationGroup>>(
        QStringLiteral("loadTagReconciliationGroups(taskId=") + taskId + QStringLiteral(", filter=") +
            filterText + u')',
        QStringLiteral("biz/machine-status/r_tag_reconciliation/groups.ajax"), std::move(body), false,
        std::move(read));
}

QCoro::Task<std::vector<TagReconciliationGroup>> MachineStatusHttpDao::loadTagReconciliationCanvasGroups(
    QString factoryAreaId, QString taskId) const {
    return _loggedTyped<std::vector<TagReconciliationGroup>>(
        QStringLiteral("loadTagReconciliationCanvasGroups(taskId=") + taskId +
            QStringLiteral(", factoryAreaId=") + factoryAreaId + u')',
        QStringLiteral("biz/machine-status/r_tag_reconciliation/canvas_groups.ajax"),
        {{QStringLiteral("taskId"), JsonValue(taskId)},
         {QStringLiteral("factoryAreaId"), JsonValue(factoryAreaId)}},
        false, machineStatusWritesGroups);
}

QCoro::Task<TagReconciliationPage<BizTagVo>> MachineStatusHttpDao::loadTagReconciliationTags(
    QString taskId, QString nodeId, QString batchId, qint64 page) const {
    JsonObject body = machineStatusWritesGroupBody(taskId, nodeId, batchId);
    body.insert(QStringLiteral("page"), JsonValue(page));
    body.insert(QStringLiteral("pageSize"), JsonValue(30));
    std::function<TagReconciliationPage<BizTagVo>(const JsonValue&)> read = [page](const JsonValue& value) {
        return parsePage(value, page, &machineStatusWritesTag);
    };
    return _loggedTyped<TagReconciliationPage<BizTagVo>>(
        QStringLiteral("loadTagReconciliationTags(taskId=") + taskId + QStringLiteral(", nodeId=") + nodeId +
            u')',
        QStringLiteral("biz/machine-status/r_tag_reconciliation/tags.ajax"), std::move(body), false,
        std::move(read));
}

QCoro::Task<TagReconciliationGroup> MachineStatusHttpDao::ignoreTagReconciliationGroup(
    QString taskId, QString nodeId, QString batchId) const {
    return _loggedTyped<TagReconciliationGroup>(
        QStringLiteral("ignoreTagReconciliationGroup(taskId=") + taskId + QStringLiteral(", nodeId=") +
            nodeId + u')',
        QStringLiteral("biz/machine-status/w_tag_reconciliation/ignore.do"),
        machineStatusWritesGroupBody(taskId, nodeId, batchId), true, machineStatusWritesGroup);
}

QCoro::Task<TagReconciliationGroup> MachineStatusHttpDao::restoreTagReconciliationGroup(
    QString taskId, QString nodeId, QString batchId) const {
    return _loggedTyped<TagReconciliationGroup>(
        QStringLiteral("restoreTagReconciliationGroup(taskId=") + taskId + QStringLiteral(", nodeId=") +
            nodeId + u')',
        QStringLiteral("biz/machine-status/w_tag_reconciliation/restore.do"),
        machineStatusWritesGroupBody(taskId, nodeId, batchId), true, machineStatusWritesGroup);
}

QCoro::Task<std::optional<TagReconciliationGroup>> MachineStatusHttpDao::recheckTagReconciliation(
    QString taskId, QString nodeId, QString batchId) const {
    std::function<std::optional<TagReconciliationGroup>(const JsonValue&)> read =
        [](const JsonValue& value) -> std::optional<TagReconciliationGroup> {
        if (value.isNull())
            return std::nullopt;
        return machineStatusWritesGroup(value);
    };
    return _loggedTyped<std::optional<TagReconciliationGroup>>(
        QStringLiteral("recheckTagReconciliation(taskId=") + taskId + QStringLiteral(", nodeId=") + nodeId +
            u')',
        QStringLiteral("biz/machine-status/w_tag_reconciliation/recheck.do"),
        machineStatusWritesGroupBody(taskId, nodeId, batchId), false, std::move(read));
}

QCoro::Task<TagReconciliationTask> MachineStatusHttpDao::recheckAllTagReconciliation(QString taskId) const {
    return _loggedTyped<TagReconciliationTask>(
        QStringLiteral("recheckAllTagReconciliation(taskId=") + taskId + u')',
        QStringLiteral("biz/machine-status/w_tag_reconciliation/recheck_all.do"),
        {{QStringLiteral("taskId"), JsonValue(taskId)}}, false, machineStatusWritesTask);
}

QCoro::Task<CommonMessage> MachineStatusHttpDao::abandonTagReconciliation(QString taskId) const {
    return _postMessage(QStringLiteral("biz/machine-status/use_tag_reconciliation/abandon.do"),
                        {{QStringLiteral("taskId"), JsonValue(taskId)}});
}
