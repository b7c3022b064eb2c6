#include "model/biz/process/node_process_vo.h"

#include "utils/json_fields.h"

NodeProcessVo NodeProcessVo::fromJson(const JsonValue& json) {
    const StrictJsonReader r(json, u"NodeProcessVo");
    NodeProcessVo step;
    step.readStepFields(r);
    step.id = r.string(u"id");
    step.nodeId = r.string(u"nodeId");
    step.baseProcessId = r.string(u"baseProcessId");
    return step;
}

JsonValue NodeProcessVo::toJson() const {
    JsonRecordWriter w;
    writeStepFields(w);
    w.put(QStringLiteral("id"), id);
    w.put(QStringLiteral("nodeId"), nodeId);
    w.put(QStringLiteral("baseProcessId"), baseProcessId);
    return w.toValue();
}
