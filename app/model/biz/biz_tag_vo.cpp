#include "model/biz/biz_tag_vo.h"

#include "model/biz/biz_json.h"

const EnumTable<BizTagStatusType::Value, QString>& BizTagStatusType::table() {
    static const EnumTable<Value, QString> statuses{
        {Value::Stock, QStringLiteral("STOCK"), QStringLiteral("STOCK"), QString()},
        {Value::StockOut, QStringLiteral("STOCK_OUT"), QStringLiteral("STOCK_OUT"), QString()},
        {Value::OutStock, QStringLiteral("OUT_STOCK"), QStringLiteral("OUT_STOCK"), QString()},
        {Value::Task, QStringLiteral("TASK"), QStringLiteral("TASK"), QString()},
        {Value::Shipped, QStringLiteral("SHIPPED"), QStringLiteral("SHIPPED"), QString()},
    };
    return statuses;
}

bool BizTagStatusType::isOutStock(const std::optional<QString>& code) {
    return code && (*code == u"STOCK_OUT" || *code == u"OUT_STOCK");
}

BizTagVo BizTagVo::fromJson(const JsonValue& json) {
    const StrictJsonReader r(json, u"BizTagVo");
    BizTagVo t;
    t.id = r.string(u"id");
    t.tagType = r.string(u"tagType");
    t.tagNo = r.string(u"tagNo");
    t.cardNo = r.string(u"cardNo");
    t.taskId = r.string(u"taskId");
    t.allocationId = r.string(u"allocationId");
    t.partnerId = r.string(u"partnerId");
    t.batchId = r.string(u"batchId");
    t.batchCode = r.string(u"batchCode");
    t.defaultBatch = r.boolean(u"defaultBatch").value_or(false);
    t.nodeId = r.string(u"nodeId");
    t.nodeName = r.string(u"nodeName");
    t.nodeType = r.string(u"nodeType");
    t.partName = r.string(u"partName");
    t.shelfId = r.string(u"shelfId");
    t.shelfName = r.string(u"shelfName");
    t.managedAreaId = r.string(u"managedAreaId");
    t.belongItemId = r.string(u"belongItemId");
    t.nextNodeId = r.string(u"nextNodeId");
    t.number = r.decimal(u"number");
    t.unitId = r.string(u"unitId");
    t.realAmount = r.decimal(u"realAmount");
    t.sts = r.string(u"sts");
    t.tagStatusType = r.string(u"tagStatusType");
    t.memo = r.string(u"memo");
    t.createDate = r.string(u"createDate");
    t.createUserId = r.string(u"createUserId");
    t.modifyDate = r.string(u"modifyDate");
    t.modifyUserId = r.string(u"modifyUserId");
    return t;
}

JsonValue BizTagVo::toJson() const {
    JsonRecordWriter w;
    w.put(QStringLiteral("id"), id);
    w.put(QStringLiteral("tagType"), tagType);
    w.put(QStringLiteral("tagNo"), tagNo);
    w.put(QStringLiteral("cardNo"), cardNo);
    w.put(QStringLiteral("taskId"), taskId);
    w.put(QStringLiteral("allocationId"), allocationId);
    w.put(QStringLiteral("partnerId"), partnerId);
    w.put(QStringLiteral("batchId"), batchId);
    w.put(QStringLiteral("batchCode"), batchCode);
    w.putValue(QStringLiteral("defaultBatch"), defaultBatch);
    w.put(QStringLiteral("nodeId"), nodeId);
    w.put(QStringLiteral("nodeName"), nodeName);
    w.put(QStringLiteral("nodeType"), nodeType);
    w.put(QStringLiteral("partName"), partName);
    w.put(QStringLiteral("shelfId"), shelfId);
    w.put(QStringLiteral("shelfName"), shelfName);
    w.put(QStringLiteral("managedAreaId"), managedAreaId);
    w.put(QStringLiteral("belongItemId"), belongItemId);
    w.put(QStringLiteral("nextNodeId"), nextNodeId);
    w.put(QStringLiteral("number"), number);
    w.put(QStringLiteral("unitId"), unitId);
    w.put(QStringLiteral("realAmount"), realAmount);
    w.put(QStringLiteral("sts"), sts);
    w.put(QStringLiteral("tagStatusType"), tagStatusType);
    w.put(QStringLiteral("memo"), memo);
    w.put(QStringLiteral("createDate"), createDate);
    w.put(QStringLiteral("createUserId"), createUserId);
    w.put(QStringLiteral("modifyDate"), modifyDate);
    w.put(QStringLiteral("modifyUserId"), modifyUserId);
    return w.toValue();
}
