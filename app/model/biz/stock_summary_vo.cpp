#include "model/biz/stock_summary_vo.h"

#include "utils/json_fields.h"
#include "utils/json_writer.h"

namespace {

// A value's text form: texts as they are, numbers as sent, anything else as JSON.
QString stockSummaryVoText(const JsonValue& value) {
    if (const QString* text = value.asString())
        return *text;
    if (const JsonNumber* number = value.asNumber())
        return number->text();
    return JsonWriter::write(value);
}

std::optional<QString> stockSummaryVoOptionalText(const JsonValue& value) {
    if (value.isNull())
        return std::nullopt;
    QString text = stockSummaryVoText(value);
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

qint64 stockSummaryVoInteger(const JsonValue& value, qint64 fallback) {
    if (const JsonNumber* number = value.asNumber())
        return number->isInteger() ? number->toInt() : static_cast<qint64>(number->toDouble());
    if (const QString* text = value.asString()) {
        bool ok = false;
        const qint64 parsed = text->toLongLong(&ok, 10);
        if (ok)
            return parsed;
    }
    return fallback;
}

Decimal stockSummaryVoDecimal(const JsonValue& value) {
    if (value.isNull())
        return Decimal();
    return Decimal::parse(stockSummaryVoText(value));
}

}  // namespace

StockSummaryVo StockSummaryVo::fromJson(const JsonValue& json) {
    StockSummaryVo s;
    if (const JsonArray* ids = json[u"nodeIds"].asArray()) {
        for (const JsonValue& id : *ids) {
            if (!id.isNull())
                s.nodeIds.append(stockSummaryVoText(id));
        }
    }
    s.pathIndex = stockSummaryVoInteger(json[u"pathIndex"], 0);
    s.segmentIndex = stockSummaryVoInteger(json[u"segmentIndex"], 0);
    s.nodeCount = stockSummaryVoInteger(json[u"nodeCount"], s.nodeIds.size());
    s.startNodeId = stockSummaryVoOptionalText(json[u"startNodeId"]);
    s.startNodeName = stockSummaryVoOptionalText(json[u"startNodeName"]);
    s.startNodeType = stockSummaryVoOptionalText(json[u"startNodeType"]);
    s.endNodeId = stockSummaryVoOptionalText(json[u"endNodeId"]);
    s.endNodeName = stockSummaryVoOptionalText(json[u"endNodeName"]);
    s.endNodeType = stockSummaryVoOptionalText(json[u"endNodeType"]);
    s.unitId = stockSummaryVoOptionalText(json[u"unitId"]);
    s.unitType = stockSummaryVoOptionalText(json[u"unitType"]);
    s.stockAmount = stockSummaryVoDecimal(json[u"stockAmount"]);
    s.badAmount = stockSummaryVoDecimal(json[u"badAmount"]);
    s.distributedAmount = stockSummaryVoDecimal(json[u"distributedAmount"]);
    s.purchaseStockAmount = stockSummaryVoDecimal(json[u"purchaseStockAmount"]);
    return s;
}

JsonValue StockSummaryVo::toJson() const {
    JsonArray ids;
    for (const QString& id : nodeIds)
        ids.append(JsonValue(id));
    JsonRecordWriter w;
    w.putValue(QStringLiteral("pathIndex"), JsonValue(pathIndex));
    w.putValue(QStringLiteral("segmentIndex"), JsonValue(segmentIndex));
    w.putValue(QStringLiteral("nodeCount"), JsonValue(nodeCount));
    w.putValue(QStringLiteral("nodeIds"), JsonValue(std::move(ids)));
    w.put(QStringLiteral("startNodeId"), startNodeId);
    w.put(QStringLiteral("startNodeName"), startNodeName);
    w.put(QStringLiteral("startNodeType"), startNodeType);
    w.put(QStringLiteral("endNodeId"), endNodeId);
    w.put(QStringLiteral("endNodeName"), endNodeName);
    w.put(QStringLiteral("endNodeType"), endNodeType);
    w.put(QStringLiteral("unitId"), unitId);
    w.put(QStringLiteral("unitType"), unitType);
    w.put(QStringLiteral("stockAmount"), std::optional<Decimal>(stockAmount));
    w.put(QStringLiteral("badAmount"), std::optional<Decimal>(badAmount));
    w.put(QStringLiteral("distributedAmount"), std::optional<Decimal>(distributedAmount));
    w.put(QStringLiteral("purchaseStockAmount"), std::optional<Decimal>(purchaseStockAmount));
    return w.toValue();
}

SummaryAmountVo SummaryAmountVo::fromJson(const JsonValue& json) {
    SummaryAmountVo s;
    const JsonValue& name = json[u"unitName"];
    if (!name.isNull())
        s.unitName = stockSummaryVoText(name);
    const JsonValue& sum = json[u"amountSum"];
    if (!sum.isNull())
        s.amountSum = Decimal::tryParse(stockSummaryVoText(sum)).value_or(Decimal());
    return s;
}
