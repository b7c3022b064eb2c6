#include "model/sys/tenant_test_data_options_vo.h"

#include "utils/json_fields.h"

bool TenantTestDataOptionsVo::supportsAdmission() const {
    return protocolVersion == 1 && capabilities.contains(QStringLiteral("target-admission-v1"));
}

TenantTestDataOptionsVo TenantTestDataOptionsVo::fromJson(const JsonValue& json) {
    const StrictJsonReader r(json, u"TenantTestDataOptionsVo");
    TenantTestDataOptionsVo vo;
    vo.targetTenantId = r.string(u"targetTenantId");
    vo.protocolVersion = r.integer(u"protocolVersion");
    vo.eligible = r.boolean(u"eligible");
    vo.allowBusinessClear = r.boolean(u"allowBusinessClear");
    vo.allowAllClear = r.boolean(u"allowAllClear");
    vo.allowRebuild = r.boolean(u"allowRebuild");
    vo.disabledReason = r.string(u"disabledReason");
    if (auto list = r.list<QString>(u"capabilities", StrictJsonReader::stringValue))
        vo.capabilities = QStringList(list->begin(), list->end());
    return vo;
}

JsonValue TenantTestDataOptionsVo::toJson() const {
    JsonRecordWriter w;
    w.put(QStringLiteral("targetTenantId"), targetTenantId);
    w.put(QStringLiteral("protocolVersion"), protocolVersion);
    w.put(QStringLiteral("eligible"), eligible);
    w.put(QStringLiteral("allowBusinessClear"), allowBusinessClear);
    w.put(QStringLiteral("allowAllClear"), allowAllClear);
    w.put(QStringLiteral("allowRebuild"), allowRebuild);
    w.put(QStringLiteral("disabledReason"), disabledReason);
    JsonArray list;
    for (const QString& capability : capabilities)
        list.append(capability);
    w.putValue(QStringLiteral("capabilities"), std::move(list));
    return w.toValue();
}
