#include "model/biz/purchase_vo.h"

#include "model/biz/biz_json.h"

PurchaseVo PurchaseVo::fromJson(const JsonValue& json) {
    const StrictJsonReader r(json, u"PurchaseVo");
    PurchaseVo p;
    p.id = r.string(u"id");
    p.tenantId = r.integer(u"tenantId");
    p.sts = r.string(u"sts");
    p.materialId = r.string(u"materialId");
    p.stockId = r.string(u"stockId");
    p.publishDate = r.string(u"publishDate");
    p.planDate = r.string(u"planDate");
    p.supplierId = r.string(u"supplierId");
    p.warehsId = r.string(u"warehsId");
    p.code = r.string(u"code");
    p.number = r.number(u"number");
    p.unitId = r.string(u"unitId");
    p.realAmount = r.number(u"realAmount");
    p.singlePrice = r.number(u"singlePrice");
    p.memo = r.string(u"memo");
    p.createDate = BizJson::dateTime(r, u"createDate");
    return p;
}

JsonValue PurchaseVo::toJson() const {
    JsonRecordWriter w;
    w.put(QStringLiteral("id"), id);
    w.put(QStringLiteral("tenantId"), tenantId);
    w.put(QStringLiteral("sts"), sts);
    w.put(QStringLiteral("materialId"), materialId);
    w.put(QStringLiteral("stockId"), stockId);
    w.put(QStringLiteral("publishDate"), publishDate);
    w.put(QStringLiteral("planDate"), planDate);
    w.put(QStringLiteral("supplierId"), supplierId);
    w.put(QStringLiteral("warehsId"), warehsId);
    w.put(QStringLiteral("code"), code);
    w.put(QStringLiteral("number"), number);
    w.put(QStringLiteral("unitId"), unitId);
    w.put(QStringLiteral("realAmount"), realAmount);
    w.put(QStringLiteral("singlePrice"), singlePrice);
    w.put(QStringLiteral("memo"), memo);
    w.putValue(QStringLiteral("createDate"), BizJson::dateTimeValue(createDate));
    return w.toValue();
}
