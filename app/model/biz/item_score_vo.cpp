#include "model/biz/item_score_vo.h"

#include "utils/errors.h"
#include "utils/json_fields.h"

ItemScoreVo ItemScoreVo::fromJson(const JsonValue& json) {
    const StrictJsonReader r(json, u"ItemScoreVo");
    std::optional<QString> id = r.string(u"id");
    if (!id)
        throw FormatException(QStringLiteral("ItemScoreVo.id: required but absent"));
    ItemScoreVo s(*id);
    s.orderScore = r.number(u"orderScore").value_or(0);
    s.processScore = r.number(u"processScore").value_or(0);
    s.heatScore = r.number(u"heatScore").value_or(0);
    s.lagScore = r.number(u"lagScore").value_or(0);
    s.customerScore = r.number(u"customerScore").value_or(0);
    s.createDate = r.string(u"createDate");
    s.modifyDate = r.string(u"modifyDate");
    return s;
}

JsonValue ItemScoreVo::toJson() const {
    JsonRecordWriter w;
    w.putValue(QStringLiteral("id"), id);
    w.putValue(QStringLiteral("orderScore"), orderScore);
    w.putValue(QStringLiteral("processScore"), processScore);
    w.putValue(QStringLiteral("heatScore"), heatScore);
    w.putValue(QStringLiteral("lagScore"), lagScore);
    w.putValue(QStringLiteral("customerScore"), customerScore);
    w.put(QStringLiteral("createDate"), createDate);
    w.put(QStringLiteral("modifyDate"), modifyDate);
    return w.toValue();
}
