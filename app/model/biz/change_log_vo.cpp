#include "model/biz/change_log_vo.h"

#include "utils/json_fields.h"

ChangeLogVo ChangeLogVo::fromJson(const JsonValue& json) {
    const StrictJsonReader r(json, u"ChangeLogVo");
    ChangeLogVo v;
    v.id = r.string(u"id");
    v.businessKey = r.string(u"businessKey");
    v.objectId = r.string(u"objectId");
    v.fieldName = r.string(u"fieldName");
    v.oldVal = r.string(u"oldVal");
    v.newVal = r.string(u"newVal");
    v.namespace_ = r.string(u"namespace");
    v.dictionaryKey = r.string(u"dictionaryKey");
    v.userId = r.string(u"userId");
    v.changeTime = r.string(u"changeTime");
    v.createByAi = r.boolean(u"createByAi");
    v.targetName = r.string(u"targetName");
    v.hidden = r.boolean(u"hidden");
    return v;
}

JsonValue ChangeLogVo::toJson() const {
    JsonRecordWriter w;
    w.put(QStringLiteral("id"), id);
    w.put(QStringLiteral("businessKey"), businessKey);
    w.put(QStringLiteral("objectId"), objectId);
    w.put(QStringLiteral("fieldName"), fieldName);
    w.put(QStringLiteral("oldVal"), oldVal);
    w.put(QStringLiteral("newVal"), newVal);
    w.put(QStringLiteral("namespace"), namespace_);
    w.put(QStringLiteral("dictionaryKey"), dictionaryKey);
    w.put(QStringLiteral("userId"), userId);
    w.put(QStringLiteral("changeTime"), changeTime);
    w.put(QStringLiteral("createByAi"), createByAi);
    w.put(QStringLiteral("targetName"), targetName);
    w.put(QStringLiteral("hidden"), hidden);
    return w.toValue();
}
