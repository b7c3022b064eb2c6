#include "model/biz/supplier_distributed_vo.h"

#include "utils/json_fields.h"

SupplierDistributedVo SupplierDistributedVo::fromJson(const JsonValue& json) {
    const StrictJsonReader r(json, u"SupplierDistributedVo");
    SupplierDistributedVo s;
    s.supplierId = r.string(u"supplierId");
    s.nextNodeId = r.string(u"nextNodeId");
    s.materialId = r.string(u"materialId");
    s.tenantId = r.integer(u"tenantId");
    s.amount = r.number(u"amount");
    s.acceptAmount = r.number(u"acceptAmount");
    s.unacceptAmount = r.number(u"unacceptAmount");
    s.snapTime = r.string(u"snapTime");
    s.earlierAmount = r.number(u"earlierAmount");
    s.earlierAcceptAmount = r.number(u"earlierAcceptAmount");
    s.earlierUnacceptAmount = r.number(u"earlierUnacceptAmount");
    s.earlierSnapTime = r.string(u"earlierSnapTime");
    return s;
}

JsonValue SupplierDistributedVo::toJson() const {
    JsonRecordWriter w;
    w.put(QStringLiteral("supplierId"), supplierId);
    w.put(QStringLiteral("nextNodeId"), nextNodeId);
    w.put(QStringLiteral("materialId"), materialId);
    w.put(QStringLiteral("tenantId"), tenantId);
    w.put(QStringLiteral("amount"), amount);
    w.put(QStringLiteral("acceptAmount"), acceptAmount);
    w.put(QStringLiteral("unacceptAmount"), unacceptAmount);
    w.put(QStringLiteral("snapTime"), snapTime);
    w.put(QStringLiteral("earlierAmount"), earlierAmount);
    w.put(QStringLiteral("earlierAcceptAmount"), earlierAcceptAmount);
    w.put(QStringLiteral("earlierUnacceptAmount"), earlierUnacceptAmount);
    w.put(QStringLiteral("earlierSnapTime"), earlierSnapTime);
    return w.toValue();
}
