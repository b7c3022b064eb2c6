#include "model/biz/process/process_feedback_vo.h"

#include "model/biz/biz_json.h"
#include "model/biz/stock_vo.h"

ProcessFeedbackVo ProcessFeedbackVo::fromJson(const JsonValue& json) {
    const StrictJsonReader r(json, u"ProcessFeedbackVo");
    ProcessFeedbackVo f;
    f.createByAi = r.boolean(u"createByAi");
    f.id = r.string(u"id");
    f.stockVo = BizJson::record<StockVo>(r, u"stockVo");
    f.allocationId = r.string(u"allocationId");
    f.templateId = r.string(u"templateId");
    f.baseProcessId = r.string(u"baseProcessId");
    f.nodeProcessId = r.string(u"nodeProcessId");
    f.taskId = r.string(u"taskId");
    f.batchId = r.string(u"batchId");
    f.batchCode = r.string(u"batchCode");
    f.belongItemId = r.string(u"belongItemId");
    f.nodeId = r.string(u"nodeId");
    f.sourceNodeId = r.string(u"sourceNodeId");
    f.managedAreaId = r.string(u"managedAreaId");
    f.teamId = r.string(u"teamId");
    f.employeId = r.string(u"employeId");
    f.employeTypeId = r.string(u"employeTypeId");
    f.filledDate = r.string(u"filledDate");
    f.number = r.decimal(u"number");
    f.badNumber = r.decimal(u"badNumber");
    f.unitId = r.string(u"unitId");
    f.months = r.string(u"months");
    f.realAmount = r.decimal(u"realAmount");
    f.duration = r.decimal(u"duration");
    f.memo = r.string(u"memo");
    f.sts = r.string(u"sts");
    f.type = r.integer(u"type");
    f.isRepair = r.boolean(u"isRepair");
    f.singlePrice = r.decimal(u"singlePrice");
    f.priceAmount = r.decimal(u"priceAmount");
    f.badSinglePrice = r.decimal(u"badSinglePrice");
    f.overridePrice = r.boolean(u"overridePrice");
    f.wagesWay = r.string(u"wagesWay");
    f.processName = r.string(u"processName");
    f.createUserId = r.string(u"createUserId");
    f.createDateTime = BizJson::dateTime(r, u"createDateTime");
    f.createDate = r.string(u"createDate");
    f.modifyUserId = r.string(u"modifyUserId");
    f.modifyDate = r.string(u"modifyDate");
    return f;
}

JsonValue ProcessFeedbackVo::toJson() const {
    JsonRecordWriter w;
    w.put(QStringLiteral("createByAi"), createByAi);
    w.put(QStringLiteral("id"), id);
    w.put(QStringLiteral("allocationId"), allocationId);
    w.put(QStringLiteral("templateId"), templateId);
    w.put(QStringLiteral("baseProcessId"), baseProcessId);
    w.put(QStringLiteral("nodeProcessId"), nodeProcessId);
    w.put(QStringLiteral("taskId"), taskId);
    w.put(QStringLiteral("batchId"), batchId);
    w.put(QStringLiteral("batchCode"), batchCode);
    w.put(QStringLiteral("belongItemId"), belongItemId);
    w.put(QStringLiteral("nodeId"), nodeId);
    w.put(QStringLiteral("sourceNodeId"), sourceNodeId);
    w.put(QStringLiteral("managedAreaId"), managedAreaId);
    w.put(QStringLiteral("teamId"), teamId);
    w.put(QStringLiteral("employeId"), employeId);
    w.put(QStringLiteral("employeTypeId"), employeTypeId);
    w.put(QStringLiteral("filledDate"), filledDate);
    w.put(QStringLiteral("number"), number);
    w.put(QStringLiteral("badNumber"), badNumber);
    w.put(QStringLiteral("unitId"), unitId);
    w.put(QStringLiteral("months"), months);
    w.put(QStringLiteral("realAmount"), realAmount);
    w.put(QStringLiteral("duration"), duration);
    w.put(QStringLiteral("memo"), memo);
    w.put(QStringLiteral("sts"), sts);
    w.put(QStringLiteral("type"), type);
    w.put(QStringLiteral("isRepair"), isRepair);
    w.put(QStringLiteral("singlePrice"), singlePrice);
    w.put(QStringLiteral("priceAmount"), priceAmount);
    w.put(QStringLiteral("badSinglePrice"), badSinglePrice);
    w.put(QStringLiteral("overridePrice"), overridePrice);
    w.put(QStringLiteral("wagesWay"), wagesWay);
    w.put(QStringLiteral("processName"), processName);
    w.put(QStringLiteral("processRequiredFlag"), processRequiredFlag);
    w.put(QStringLiteral("processParentId"), processParentId);
    w.put(QStringLiteral("createUserId"), createUserId);
    w.putValue(QStringLiteral("createDateTime"), BizJson::dateTimeValue(createDateTime));
    w.put(QStringLiteral("createDate"), createDate);
    w.put(QStringLiteral("modifyUserId"), modifyUserId);
    w.put(QStringLiteral("modifyDate"), modifyDate);
    return w.toValue();
}

QString ProcessFeedbackVo::vname() const {
    QString text;
    if (processName)
        text = *processName;
    else if (stockVo && stockVo->name)
        text = *stockVo->name;
    if (processMemo && !processMemo->isEmpty())
        text += QLatin1Char('[') + *processMemo + QLatin1Char(']');
    return text;
}
