#include "model/biz/batch_composition_vo.h"

#include "model/biz/biz_json.h"
#include "model/biz/stock_vo.h"
#include "utils/errors.h"

namespace {

QString batchCompositionVoRequired(const StrictJsonReader& r, QStringView key) {
    if (std::optional<QString> value = r.string(key))
        return *value;
    throw FormatException(QStringLiteral("BatchCompositionVo.") + key.toString() +
                          QStringLiteral(": required but absent"));
}

}  // namespace

BatchCompositionVo BatchCompositionVo::fromJson(const JsonValue& json) {
    const StrictJsonReader r(json, u"BatchCompositionVo");
    BatchCompositionVo c;
    c.assembledBatchId = batchCompositionVoRequired(r, u"assembledBatchId");
    c.componentBatchId = batchCompositionVoRequired(r, u"componentBatchId");
    c.batchCode = r.string(u"batchCode");
    c.eventItemId = r.string(u"eventItemId");
    c.eventNodeId = batchCompositionVoRequired(r, u"eventNodeId");
    c.eventNodeStock = BizJson::record<StockVo>(r, u"eventNodeStock");
    c.componentAmount = r.decimal(u"componentAmount");
    c.componentUnitId = r.string(u"componentUnitId");
    c.tenantId = r.integer(u"tenantId");
    c.createDate = r.string(u"createDate");
    c.createUserId = r.string(u"createUserId");
    return c;
}

JsonValue BatchCompositionVo::toJson() const {
    JsonRecordWriter w;
    w.putValue(QStringLiteral("assembledBatchId"), assembledBatchId);
    w.putValue(QStringLiteral("componentBatchId"), componentBatchId);
    w.put(QStringLiteral("batchCode"), batchCode);
    w.put(QStringLiteral("eventItemId"), eventItemId);
    w.putValue(QStringLiteral("eventNodeId"), eventNodeId);
    w.putValue(QStringLiteral("eventNodeStock"), BizJson::recordValue(eventNodeStock));
    w.put(QStringLiteral("componentAmount"), componentAmount);
    w.put(QStringLiteral("componentUnitId"), componentUnitId);
    w.put(QStringLiteral("tenantId"), tenantId);
    w.put(QStringLiteral("createDate"), createDate);
    w.put(QStringLiteral("createUserId"), createUserId);
    return w.toValue();
}
