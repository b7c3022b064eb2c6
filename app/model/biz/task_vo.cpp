#include "model/biz/task_vo.h"

#include "model/biz/biz_json.h"
#include "model/biz/stock_vo.h"
#include "model/biz/task_tooling_requirement_vo.h"

TaskVo TaskVo::fromJson(const JsonValue& json) {
    const StrictJsonReader r(json, u"TaskVo");
    TaskVo t;
    t.createByAi = r.boolean(u"createByAi");
    t.groupNo = r.integer(u"groupNo");
    t.toolingRequirement = BizJson::record<TaskToolingRequirementVo>(r, u"toolingRequirement");
    t.assignedToolingKnown = r.boolean(u"assignedToolingKnown");
    t.assignedToolingIds = BizJson::strings(r, u"assignedToolingIds");
    t.toolingIssues = BizJson::strings(r, u"toolingIssues");
    t.id = r.string(u"id");
    t.code = r.string(u"code");
    t.belongItemId = r.string(u"belongItemId");
    t.nodeType = r.string(u"nodeType");
    t.materialId = r.string(u"materialId");
    t.nodeId = r.string(u"nodeId");
    t.stockNode = BizJson::record<StockVo>(r, u"stockNode");
    t.supplierId = r.string(u"supplierId");
    t.partnerId = r.string(u"partnerId");
    t.processTemplateId = r.string(u"processTemplateId");
    t.employeId = r.string(u"employeId");
    t.assignedEmployeId = r.string(u"assignedEmployeId");
    t.assignedMachineId = r.string(u"assignedMachineId");
    t.assignedTeamId = r.string(u"assignedTeamId");
    t.ownerId = r.string(u"ownerId");
    t.plannedStartTime = BizJson::dateTime(r, u"plannedStartTime");
    t.actualStartTime = BizJson::dateTime(r, u"actualStartTime");
    t.finishTime = BizJson::dateTime(r, u"finishTime");
    t.planTime = BizJson::dateTime(r, u"planTime");
    t.externalCycleSeconds = r.string(u"externalCycleSeconds");
    t.commonCycleInitializationResult = r.string(u"commonCycleInitializationResult");
    t.number = r.decimal(u"number");
    t.unitId = r.string(u"unitId");
    t.realAmount = r.decimal(u"realAmount");
    t.finishAmount = r.decimal(u"finishAmount");
    t.badAmount = r.decimal(u"badAmount");
    t.singlePrice = r.decimal(u"singlePrice");
    t.totalPrice = r.decimal(u"totalPrice");
    t.pricingUnitId = r.string(u"pricingUnitId");
    t.memo = r.string(u"memo");
    t.forceFinishReason = r.string(u"forceFinishReason");
    t.sts = r.string(u"sts");
    t.repairTask = r.boolean(u"repairTask");
    t.processList = BizJson::records<TaskProcessVo>(r, u"processList");
    t.tagList = BizJson::records<BizTagVo>(r, u"tagList");
    t.createDate = r.string(u"createDate");
    t.createUserId = r.string(u"createUserId");
    return t;
}

Decimal TaskVo::lackedAmount() const {
    const Decimal open = realAmount.value_or(Decimal()) - finishAmount.value_or(Decimal());
    return open.isNegative() ? Decimal() : open;
}

void TaskVo::setAssignedEmploye(const std::optional<QString>& employeId) {
    assignedEmployeId = employeId;
    assignedEmployeSet = true;
}

void TaskVo::setAssignedMachine(const std::optional<QString>& machineId) {
    assignedMachineId = machineId;
    assignedMachineSet = true;
}

void TaskVo::setAssignedTooling(const std::optional<QStringList>& toolingIds) {
    assignedToolingIds = toolingIds;
    assignedToolingKnown = toolingIds.has_value();
    assignedToolingSet = true;
}

JsonObject TaskVo::plainJson() const {
    JsonRecordWriter w;
    w.put(QStringLiteral("createByAi"), createByAi);
    w.put(QStringLiteral("groupNo"), groupNo);
    if (assignedToolingIds)
        w.putValue(QStringLiteral("assignedToolingIds"), BizJson::stringsValue(assignedToolingIds));
    w.put(QStringLiteral("id"), id);
    w.put(QStringLiteral("code"), code);
    w.put(QStringLiteral("belongItemId"), belongItemId);
    w.put(QStringLiteral("nodeType"), nodeType);
    w.put(QStringLiteral("materialId"), materialId);
    w.put(QStringLiteral("nodeId"), nodeId);
    w.putValue(QStringLiteral("stockNode"), BizJson::recordValue(stockNode));
    w.put(QStringLiteral("supplierId"), supplierId);
    w.put(QStringLiteral("partnerId"), partnerId);
    w.put(QStringLiteral("employeId"), employeId);
    w.put(QStringLiteral("ownerId"), ownerId);
    w.putValue(QStringLiteral("plannedStartTime"), BizJson::dateTimeValue(plannedStartTime));
    w.putValue(QStringLiteral("actualStartTime"), BizJson::dateTimeValue(actualStartTime));
    w.putValue(QStringLiteral("planTime"), BizJson::dateTimeValue(planTime));
    if (externalCycleSeconds)
        w.put(QStringLiteral("externalCycleSeconds"), externalCycleSeconds);
    if (updateCommonCycle)
        w.put(QStringLiteral("updateCommonCycle"), updateCommonCycle);
    w.putValue(QStringLiteral("finishTime"), BizJson::dateTimeValue(finishTime));
    w.put(QStringLiteral("number"), number);
    w.put(QStringLiteral("unitId"), unitId);
    w.put(QStringLiteral("realAmount"), realAmount);
    w.put(QStringLiteral("finishAmount"), finishAmount);
    w.put(QStringLiteral("badAmount"), badAmount);
    w.put(QStringLiteral("singlePrice"), singlePrice);
    w.put(QStringLiteral("pricingUnitId"), pricingUnitId);
    w.put(QStringLiteral("totalPrice"), totalPrice);
    w.put(QStringLiteral("memo"), memo);
    w.put(QStringLiteral("forceFinishReason"), forceFinishReason);
    w.put(QStringLiteral("sts"), sts);
    w.put(QStringLiteral("processTemplateId"), processTemplateId);
    w.putValue(QStringLiteral("processList"), BizJson::recordsValue(processList));
    w.putValue(QStringLiteral("tagList"), BizJson::recordsValue(tagList));
    w.put(QStringLiteral("repairTask"), repairTask);
    w.put(QStringLiteral("createDate"), createDate);
    w.put(QStringLiteral("createUserId"), createUserId);
    return w.take();
}

JsonValue TaskVo::toJson() const {
    JsonObject json = plainJson();
    // A key the plain writer did not write goes at the end; one it wrote keeps its place.
    const auto text = [](const std::optional<QString>& v) { return v ? JsonValue(*v) : JsonValue(); };
    if (assignedEmployeSet || assignedEmployeId)
        json.insert(QStringLiteral("assignedEmployeId"), text(assignedEmployeId));
    if (assignedMachineSet || assignedMachineId)
        json.insert(QStringLiteral("assignedMachineId"), text(assignedMachineId));
    if (assignedToolingSet)
        json.insert(QStringLiteral("assignedToolingIds"), BizJson::stringsValue(assignedToolingIds));
    return JsonValue(std::move(json));
}
