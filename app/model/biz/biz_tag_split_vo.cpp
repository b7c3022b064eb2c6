#include "model/biz/biz_tag_split_vo.h"

#include "model/biz/biz_json.h"
#include "utils/errors.h"

namespace {

[[noreturn]] void bizTagSplitVoMissing(QStringView key) {
    throw FormatException(QStringLiteral("BizTagSplitVo.") + key.toString() +
                          QStringLiteral(": required but absent"));
}

QString bizTagSplitVoText(const StrictJsonReader& r, QStringView key) {
    if (std::optional<QString> value = r.string(key))
        return *value;
    bizTagSplitVoMissing(key);
}

Decimal bizTagSplitVoDecimal(const StrictJsonReader& r, QStringView key) {
    if (std::optional<Decimal> value = r.decimal(key))
        return *value;
    bizTagSplitVoMissing(key);
}

}  // namespace

BizTagSplitVo BizTagSplitVo::fromJson(const JsonValue& json) {
    const StrictJsonReader r(json, u"BizTagSplitVo");
    BizTagSplitVo s;
    s.sourceTagId = bizTagSplitVoText(r, u"sourceTagId");
    s.materialIndex = r.integer(u"materialIndex");
    s.expectedNumber = bizTagSplitVoDecimal(r, u"expectedNumber");
    s.expectedUnitId = bizTagSplitVoText(r, u"expectedUnitId");
    s.expectedRealAmount = bizTagSplitVoDecimal(r, u"expectedRealAmount");
    s.consumeNumber = bizTagSplitVoDecimal(r, u"consumeNumber");
    s.consumeUnitId = bizTagSplitVoText(r, u"consumeUnitId");
    s.consumeRealAmount = bizTagSplitVoDecimal(r, u"consumeRealAmount");
    s.remainingNumber = bizTagSplitVoDecimal(r, u"remainingNumber");
    s.remainingRealAmount = bizTagSplitVoDecimal(r, u"remainingRealAmount");
    s.excessNumber = bizTagSplitVoDecimal(r, u"excessNumber");
    s.excessRealAmount = bizTagSplitVoDecimal(r, u"excessRealAmount");
    return s;
}

JsonValue BizTagSplitVo::toJson() const {
    JsonRecordWriter w;
    w.putValue(QStringLiteral("sourceTagId"), sourceTagId);
    w.put(QStringLiteral("materialIndex"), materialIndex);
    w.putValue(QStringLiteral("expectedNumber"), BizJson::decimalValue(expectedNumber));
    w.putValue(QStringLiteral("expectedUnitId"), expectedUnitId);
    w.putValue(QStringLiteral("expectedRealAmount"), BizJson::decimalValue(expectedRealAmount));
    w.putValue(QStringLiteral("consumeNumber"), BizJson::decimalValue(consumeNumber));
    w.putValue(QStringLiteral("consumeUnitId"), consumeUnitId);
    w.putValue(QStringLiteral("consumeRealAmount"), BizJson::decimalValue(consumeRealAmount));
    w.putValue(QStringLiteral("remainingNumber"), BizJson::decimalValue(remainingNumber));
    w.putValue(QStringLiteral("remainingRealAmount"), BizJson::decimalValue(remainingRealAmount));
    w.putValue(QStringLiteral("excessNumber"), BizJson::decimalValue(excessNumber));
    w.putValue(QStringLiteral("excessRealAmount"), BizJson::decimalValue(excessRealAmount));
    return w.toValue();
}
