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

const EnumTable<BizTagType, QString>& BizTagTypes::table() {
    static const EnumTable<BizTagType, QString> types{
        {BizTagType::qr, QStringLiteral("qr"), QStringLiteral("QR"), QStringLiteral("二维码")},
        {BizTagType::nfc, QStringLiteral("nfc"), QStringLiteral("NFC"), QStringLiteral("NFC卡片")},
    };
    return types;
}

BizTagType BizTagTypes::fromValue(const std::optional<QString>& value) {
    if (!value)
        return BizTagType::nfc;
    return table().fromCode(value->toUpper()).value_or(BizTagType::nfc);
}

namespace {

std::optional<QString> bizTagVoFirstFilled(const std::optional<QString>& preferred,
                                           const std::optional<QString>& fallback) {
    if (preferred && !preferred->trimmed().isEmpty())
        return preferred;
    if (fallback && !fallback->trimmed().isEmpty())
        return fallback;
    return std::nullopt;
}

template <class T>
void bizTagVoTake(std::optional<T>& field, const std::optional<T>& value) {
    if (value)
        field = value;
}

}  // namespace

std::optional<QString> BizTagVo::lastOperationDate() const {
    return bizTagVoFirstFilled(modifyDate, createDate);
}

std::optional<QString> BizTagVo::lastOperationUserId() const {
    return bizTagVoFirstFilled(modifyUserId, createUserId);
}

BizTagVo BizTagVo::copyWith(const Changes& c) const {
    BizTagVo t = *this;
    bizTagVoTake(t.tagType, c.tagType);
    bizTagVoTake(t.tagNo, c.tagNo);
    bizTagVoTake(t.cardNo, c.cardNo);
    bizTagVoTake(t.taskId, c.taskId);
    bizTagVoTake(t.partnerId, c.partnerId);
    bizTagVoTake(t.batchId, c.batchId);
    bizTagVoTake(t.batchCode, c.batchCode);
    bizTagVoTake(t.nodeId, c.nodeId);
    bizTagVoTake(t.partName, c.partName);
    bizTagVoTake(t.shelfId, c.shelfId);
    bizTagVoTake(t.belongItemId, c.belongItemId);
    bizTagVoTake(t.nextNodeId, c.nextNodeId);
    bizTagVoTake(t.number, c.number);
    bizTagVoTake(t.unitId, c.unitId);
    bizTagVoTake(t.realAmount, c.realAmount);
    bizTagVoTake(t.sts, c.sts);
    bizTagVoTake(t.tagStatusType, c.tagStatusType);
    bizTagVoTake(t.memo, c.memo);
    return t;
}

BizTagVo BizTagVo::mergeCreated(const BizTagVo& sent, const BizTagVo& created) {
    BizTagVo merged = created;
    const auto fill = [](auto& field, const auto& value) {
        if (!field)
            field = value;
    };
    fill(merged.tagType, sent.tagType);
    fill(merged.tagNo, sent.tagNo);
    fill(merged.cardNo, sent.cardNo);
    fill(merged.taskId, sent.taskId);
    fill(merged.partnerId, sent.partnerId);
    fill(merged.batchId, sent.batchId);
    fill(merged.batchCode, sent.batchCode);
    fill(merged.nodeId, sent.nodeId);
    fill(merged.partName, sent.partName);
    fill(merged.shelfId, sent.shelfId);
    fill(merged.belongItemId, sent.belongItemId);
    fill(merged.nextNodeId, sent.nextNodeId);
    fill(merged.number, sent.number);
    fill(merged.unitId, sent.unitId);
    fill(merged.realAmount, sent.realAmount);
    fill(merged.sts, sent.sts);
    fill(merged.tagStatusType, sent.tagStatusType);
    fill(merged.memo, sent.memo);
    return merged;
}
