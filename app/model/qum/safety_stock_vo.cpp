#include "model/qum/safety_stock_vo.h"

#include "model/biz/biz_json.h"

namespace {

constexpr auto safetyStockOmit = JsonRecordWriter::Absent::Omit;

template <class T>
void safetyStockPutRecord(JsonRecordWriter& w, const QString& key, const std::shared_ptr<T>& record) {
    if (record)
        w.putValue(key, record->toJson());
}

template <class T>
void safetyStockPutList(JsonRecordWriter& w, const QString& key, const std::optional<std::vector<T>>& list) {
    if (list)
        w.putValue(key, BizJson::recordsValue(list));
}

}  // namespace

SafetyStockRoundVo SafetyStockRoundVo::fromJson(const JsonValue& json) {
    const StrictJsonReader r(json, u"SafetyStockRoundVo");
    SafetyStockRoundVo v;
    v.id = r.string(u"id");
    v.nodeId = r.string(u"nodeId");
    v.activeStockId = r.string(u"activeStockId");
    v.number = r.decimal(u"number");
    v.unitId = r.string(u"unitId");
    v.amount = r.decimal(u"amount");
    v.mode = r.string(u"mode");
    v.expectedDate = r.string(u"expectedDate");
    v.deadline = r.string(u"deadline");
    v.state = r.string(u"state");
    v.endReason = r.string(u"endReason");
    v.endedAt = r.string(u"endedAt");
    v.endNeedAmount = r.decimal(u"endNeedAmount");
    v.endAvailableAmount = r.decimal(u"endAvailableAmount");
    v.revision = r.integer(u"revision");
    v.requestKey = r.string(u"requestKey");
    v.memo = r.string(u"memo");
    v.createDate = r.string(u"createDate");
    v.createUserId = r.string(u"createUserId");
    v.modifyDate = r.string(u"modifyDate");
    v.modifyUserId = r.string(u"modifyUserId");
    v.baseUnitId = r.string(u"baseUnitId");
    v.participating = r.boolean(u"participating");
    v.participation = r.string(u"participation");
    v.baseUnitName = r.string(u"baseUnitName");
    return v;
}

JsonValue SafetyStockRoundVo::toJson() const {
    JsonRecordWriter w(safetyStockOmit);
    w.put(QStringLiteral("id"), id);
    w.put(QStringLiteral("nodeId"), nodeId);
    w.put(QStringLiteral("activeStockId"), activeStockId);
    w.put(QStringLiteral("number"), number);
    w.put(QStringLiteral("unitId"), unitId);
    w.put(QStringLiteral("amount"), amount);
    w.put(QStringLiteral("mode"), mode);
    w.put(QStringLiteral("expectedDate"), expectedDate);
    w.put(QStringLiteral("deadline"), deadline);
    w.put(QStringLiteral("state"), state);
    w.put(QStringLiteral("endReason"), endReason);
    w.put(QStringLiteral("endedAt"), endedAt);
    w.put(QStringLiteral("endNeedAmount"), endNeedAmount);
    w.put(QStringLiteral("endAvailableAmount"), endAvailableAmount);
    w.put(QStringLiteral("revision"), revision);
    w.put(QStringLiteral("requestKey"), requestKey);
    w.put(QStringLiteral("memo"), memo);
    w.put(QStringLiteral("createDate"), createDate);
    w.put(QStringLiteral("createUserId"), createUserId);
    w.put(QStringLiteral("modifyDate"), modifyDate);
    w.put(QStringLiteral("modifyUserId"), modifyUserId);
    w.put(QStringLiteral("baseUnitId"), baseUnitId);
    w.put(QStringLiteral("participating"), participating);
    w.put(QStringLiteral("participation"), participation);
    w.put(QStringLiteral("baseUnitName"), baseUnitName);
    return w.toValue();
}

SafetyStockSettingVo SafetyStockSettingVo::fromJson(const JsonValue& json) {
    const StrictJsonReader r(json, u"SafetyStockSettingVo");
    SafetyStockSettingVo v;
    v.id = r.string(u"id");
    v.nodeId = r.string(u"nodeId");
    v.number = r.decimal(u"number");
    v.unitId = r.string(u"unitId");
    v.amount = r.decimal(u"amount");
    v.activeRoundId = r.string(u"activeRoundId");
    v.revision = r.integer(u"revision");
    v.createDate = r.string(u"createDate");
    v.createUserId = r.string(u"createUserId");
    v.modifyDate = r.string(u"modifyDate");
    v.modifyUserId = r.string(u"modifyUserId");
    v.baseUnitId = r.string(u"baseUnitId");
    v.baseUnitName = r.string(u"baseUnitName");
    return v;
}

JsonValue SafetyStockSettingVo::toJson() const {
    JsonRecordWriter w(safetyStockOmit);
    w.put(QStringLiteral("id"), id);
    w.put(QStringLiteral("nodeId"), nodeId);
    w.put(QStringLiteral("number"), number);
    w.put(QStringLiteral("unitId"), unitId);
    w.put(QStringLiteral("amount"), amount);
    w.put(QStringLiteral("activeRoundId"), activeRoundId);
    w.put(QStringLiteral("revision"), revision);
    w.put(QStringLiteral("createDate"), createDate);
    w.put(QStringLiteral("createUserId"), createUserId);
    w.put(QStringLiteral("modifyDate"), modifyDate);
    w.put(QStringLiteral("modifyUserId"), modifyUserId);
    w.put(QStringLiteral("baseUnitId"), baseUnitId);
    w.put(QStringLiteral("baseUnitName"), baseUnitName);
    return w.toValue();
}

SafetyStockConsumerVo SafetyStockConsumerVo::fromJson(const JsonValue& json) {
    const StrictJsonReader r(json, u"SafetyStockConsumerVo");
    return {r.string(u"id"), r.string(u"name"), r.string(u"realRootId")};
}

JsonValue SafetyStockConsumerVo::toJson() const {
    JsonRecordWriter w(safetyStockOmit);
    w.put(QStringLiteral("id"), id);
    w.put(QStringLiteral("name"), name);
    w.put(QStringLiteral("realRootId"), realRootId);
    return w.toValue();
}

SafetyStockVo SafetyStockVo::fromJson(const JsonValue& json) {
    const StrictJsonReader r(json, u"SafetyStockVo");
    SafetyStockVo v;
    v.unitIssue = r.string(u"unitIssue");
    v.lackedAmount = r.decimal(u"lackedAmount");
    v.nodeId = r.string(u"nodeId");
    v.sourceNodeId = r.string(u"sourceNodeId");
    v.name = r.string(u"name");
    v.type = r.string(u"type");
    v.partName = r.string(u"partName");
    v.unitId = r.string(u"unitId");
    v.unitName = r.string(u"unitName");
    v.baseUnitId = r.string(u"baseUnitId");
    v.baseUnitName = r.string(u"baseUnitName");
    v.unitFactor = r.decimal(u"unitFactor");
    v.longTermAmount = r.decimal(u"longTermAmount");
    v.effectiveAmount = r.decimal(u"effectiveAmount");
    v.projectedAmount = r.decimal(u"projectedAmount");
    v.needAmount = r.decimal(u"needAmount");
    v.availableStockAmount = r.decimal(u"availableStockAmount");
    v.revision = r.integer(u"revision");
    v.participating = r.boolean(u"participating");
    v.participation = r.string(u"participation");
    v.pendingExpiry = r.boolean(u"pendingExpiry");
    v.observedAt = r.string(u"observedAt");
    v.setting = BizJson::record<SafetyStockSettingVo>(r, u"setting");
    v.activeRound = BizJson::record<SafetyStockRoundVo>(r, u"activeRound");
    v.consumers = BizJson::records<SafetyStockConsumerVo>(r, u"consumers");
    v.rounds = BizJson::records<SafetyStockRoundVo>(r, u"rounds");
    return v;
}

JsonValue SafetyStockVo::toJson() const {
    JsonRecordWriter w(safetyStockOmit);
    w.put(QStringLiteral("unitIssue"), unitIssue);
    w.put(QStringLiteral("lackedAmount"), lackedAmount);
    w.put(QStringLiteral("nodeId"), nodeId);
    w.put(QStringLiteral("sourceNodeId"), sourceNodeId);
    w.put(QStringLiteral("name"), name);
    w.put(QStringLiteral("type"), type);
    w.put(QStringLiteral("partName"), partName);
    w.put(QStringLiteral("unitId"), unitId);
    w.put(QStringLiteral("unitName"), unitName);
    w.put(QStringLiteral("baseUnitId"), baseUnitId);
    w.put(QStringLiteral("baseUnitName"), baseUnitName);
    w.put(QStringLiteral("unitFactor"), unitFactor);
    w.put(QStringLiteral("longTermAmount"), longTermAmount);
    w.put(QStringLiteral("effectiveAmount"), effectiveAmount);
    w.put(QStringLiteral("projectedAmount"), projectedAmount);
    w.put(QStringLiteral("needAmount"), needAmount);
    w.put(QStringLiteral("availableStockAmount"), availableStockAmount);
    w.put(QStringLiteral("revision"), revision);
    w.put(QStringLiteral("participating"), participating);
    w.put(QStringLiteral("participation"), participation);
    w.put(QStringLiteral("pendingExpiry"), pendingExpiry);
    w.put(QStringLiteral("observedAt"), observedAt);
    safetyStockPutRecord(w, QStringLiteral("setting"), setting);
    safetyStockPutRecord(w, QStringLiteral("activeRound"), activeRound);
    safetyStockPutList(w, QStringLiteral("consumers"), consumers);
    safetyStockPutList(w, QStringLiteral("rounds"), rounds);
    return w.toValue();
}

SafetyStockResultVo SafetyStockResultVo::fromJson(const JsonValue& json) {
    const StrictJsonReader r(json, u"SafetyStockResultVo");
    SafetyStockResultVo v;
    v.requestKey = r.string(u"requestKey");
    v.rows = BizJson::records<SafetyStockVo>(r, u"rows");
    return v;
}

JsonValue SafetyStockResultVo::toJson() const {
    JsonRecordWriter w(safetyStockOmit);
    w.put(QStringLiteral("requestKey"), requestKey);
    safetyStockPutList(w, QStringLiteral("rows"), rows);
    return w.toValue();
}
