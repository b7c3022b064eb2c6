#include "model/biz/stock_batch_vo.h"

#include "model/biz/biz_json.h"
#include "model/biz/mat_batch_vo.h"
#include "utils/errors.h"

StockBatchVo StockBatchVo::fromJson(const JsonValue& json) {
    const StrictJsonReader r(json, u"StockBatchVo");
    std::optional<QString> nodeId = r.string(u"nodeId");
    if (!nodeId)
        throw FormatException(QStringLiteral("StockBatchVo.nodeId: required but absent"));
    StockBatchVo b(*nodeId, r.string(u"batchCode").value_or(QStringLiteral("")));
    b.batchId = r.string(u"batchId");
    b.matBatchVo = BizJson::record<MatBatchVo>(r, u"matBatchVo");
    b.stockType = r.integer(u"stockType").value_or(0);
    b.manualNo = r.string(u"manualNo");
    b.amount = r.decimal(u"amount").value_or(Decimal());
    b.tenantId = r.integer(u"tenantId");
    return b;
}

JsonValue StockBatchVo::toJson() const {
    JsonRecordWriter w;
    w.putValue(QStringLiteral("nodeId"), nodeId);
    w.put(QStringLiteral("batchId"), batchId);
    w.putValue(QStringLiteral("matBatchVo"), BizJson::recordValue(matBatchVo));
    w.putValue(QStringLiteral("stockType"), stockType);
    w.putValue(QStringLiteral("batchCode"), batchCode);
    w.put(QStringLiteral("manualNo"), manualNo);
    w.putValue(QStringLiteral("amount"), BizJson::decimalValue(amount));
    w.put(QStringLiteral("tenantId"), tenantId);
    return w.toValue();
}
