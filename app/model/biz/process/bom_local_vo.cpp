#include "model/biz/process/bom_local_vo.h"

#include "utils/json_fields.h"

BomLocalVo BomLocalVo::fromJson(const JsonValue& json) {
    const StrictJsonReader r(json, u"BomLocalVo");
    BomLocalVo b;
    b.id = r.string(u"id");
    b.name = r.string(u"name");
    b.sts = r.string(u"sts");
    b.tenantId = r.integer(u"tenantId");
    b.version = r.string(u"version");
    return b;
}

JsonValue BomLocalVo::toJson() const {
    JsonRecordWriter w;
    w.put(QStringLiteral("id"), id);
    w.put(QStringLiteral("name"), name);
    w.put(QStringLiteral("sts"), sts);
    w.put(QStringLiteral("tenantId"), tenantId);
    w.put(QStringLiteral("version"), version);
    return w.toValue();
}
