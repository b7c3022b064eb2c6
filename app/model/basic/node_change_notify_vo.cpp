#include "model/basic/node_change_notify_vo.h"

#include "utils/json_fields.h"

NodeChangeNotifyVo NodeChangeNotifyVo::fromJson(const JsonValue& json) {
    const StrictJsonReader r(json, u"NodeChangeNotifyVo");
    return {r.string(u"itemId"), r.string(u"nodeId"), r.string(u"createDate"), r.string(u"createUserId")};
}

JsonValue NodeChangeNotifyVo::toJson() const {
    JsonRecordWriter w;
    w.put(QStringLiteral("itemId"), itemId);
    w.put(QStringLiteral("nodeId"), nodeId);
    w.put(QStringLiteral("createDate"), createDate);
    w.put(QStringLiteral("createUserId"), createUserId);
    return w.toValue();
}
