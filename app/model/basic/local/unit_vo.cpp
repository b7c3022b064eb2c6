#include "model/basic/local/unit_vo.h"

#include "utils/app_scope.h"
#include "utils/json_fields.h"

namespace {

// The unit names of the installed app scope's state holder.
struct UnitVoViewnames {
    const UnitViewnames* viewnames = nullptr;
};

}  // namespace

void UnitVo::setViewnames(const UnitViewnames* viewnames) {
    if (AppScope* scope = AppScope::current())
        scope->service<UnitVoViewnames>().viewnames = viewnames;
}

const UnitViewnames* UnitVo::viewnames() {
    AppScope* scope = AppScope::current();
    const UnitVoViewnames* set = scope ? scope->find<UnitVoViewnames>() : nullptr;
    return set ? set->viewnames : nullptr;
}

UnitVo UnitVo::fromJson(const JsonValue& json) {
    const StrictJsonReader r(json, u"UnitVo");
    UnitVo vo;
    vo.createByAi = r.boolean(u"createByAi");
    vo.id = r.string(u"id");
    vo.tenantId = r.integer(u"tenantId");
    vo.unitType = r.string(u"unitType").value_or(QStringLiteral("B"));
    vo.name = r.string(u"name");
    vo.defaultUnit = r.boolean(u"defaultUnit").value_or(false);
    vo.allowPoint = r.boolean(u"allowPoint").value_or(false);
    vo.quantity = r.decimal(u"quantity");
    vo.referUnitId = r.string(u"referUnitId");
    vo.sts = r.string(u"sts");
    vo.createDate = r.string(u"createDate");
    vo.createUserId = r.string(u"createUserId");
    vo.modifyDate = r.string(u"modifyDate");
    vo.modifyUserId = r.string(u"modifyUserId");
    return vo;
}

JsonValue UnitVo::toJson() const {
    JsonRecordWriter w;
    w.put(QStringLiteral("createByAi"), createByAi);
    w.put(QStringLiteral("id"), id);
    w.put(QStringLiteral("tenantId"), tenantId);
    w.put(QStringLiteral("unitType"), std::optional<QString>(unitType));
    w.put(QStringLiteral("name"), name);
    w.put(QStringLiteral("defaultUnit"), std::optional<bool>(defaultUnit));
    w.put(QStringLiteral("allowPoint"), std::optional<bool>(allowPoint));
    w.put(QStringLiteral("quantity"), quantity);
    w.put(QStringLiteral("referUnitId"), referUnitId);
    w.put(QStringLiteral("sts"), sts);
    w.put(QStringLiteral("createDate"), createDate);
    w.put(QStringLiteral("createUserId"), createUserId);
    w.put(QStringLiteral("modifyDate"), modifyDate);
    w.put(QStringLiteral("modifyUserId"), modifyUserId);
    return w.toValue();
}

QString UnitVo::vname() const {
    if (referUnitId) {
        if (const UnitViewnames* units = viewnames())
            return units->toViewname(*this);
    }
    return name.value_or(QString());
}
