#include "model/biz/stock_relation_vo.h"

#include "model/biz/biz_json.h"

StockRelationVo StockRelationVo::fromJson(const JsonValue& json) {
    const StrictJsonReader r(json, u"StockRelationVo");
    StockRelationVo s;
    s.id = r.string(u"id");
    s.name = r.string(u"name");
    s.unitId = r.string(u"unitId");
    s.parentId = r.string(u"parentId");
    s.position = r.integer(u"position").value_or(0);
    s.nextUnreal = r.string(u"nextUnreal");
    s.number = r.decimal(u"number").value_or(Decimal(1));
    s.baseNum = r.decimal(u"baseNum").value_or(Decimal(1));
    s.connectUnitId = r.string(u"connectUnitId");
    s.distributedAmount = r.decimal(u"distributedAmount").value_or(Decimal());
    s.availableStockAmount = r.decimal(u"availableStockAmount").value_or(Decimal());
    s.stockAmount = r.decimal(u"stockAmount").value_or(Decimal());
    s.supportAmount = r.decimal(u"supportAmount").value_or(Decimal());
    return s;
}

JsonValue StockRelationVo::toJson() const {
    JsonRecordWriter w;
    w.put(QStringLiteral("id"), id);
    w.put(QStringLiteral("name"), name);
    w.put(QStringLiteral("unitId"), unitId);
    w.put(QStringLiteral("parentId"), parentId);
    w.putValue(QStringLiteral("position"), position);
    w.put(QStringLiteral("nextUnreal"), nextUnreal);
    w.putValue(QStringLiteral("number"), BizJson::decimalValue(number));
    w.putValue(QStringLiteral("baseNum"), BizJson::decimalValue(baseNum));
    w.put(QStringLiteral("connectUnitId"), connectUnitId);
    w.putValue(QStringLiteral("distributedAmount"), BizJson::decimalValue(distributedAmount));
    w.putValue(QStringLiteral("availableStockAmount"), BizJson::decimalValue(availableStockAmount));
    w.putValue(QStringLiteral("stockAmount"), BizJson::decimalValue(stockAmount));
    w.putValue(QStringLiteral("supportAmount"), BizJson::decimalValue(supportAmount));
    return w.toValue();
}
