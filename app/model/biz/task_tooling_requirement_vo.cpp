#include "model/biz/task_tooling_requirement_vo.h"

#include "model/biz/biz_json.h"

TaskToolingRequirementVo TaskToolingRequirementVo::fromJson(const JsonValue& json) {
    const StrictJsonReader r(json, u"TaskToolingRequirementVo");
    TaskToolingRequirementVo t;
    t.sourceNodeId = r.string(u"sourceNodeId");
    t.machineTypeId = r.string(u"machineTypeId");
    t.configurationRevision = r.string(u"configurationRevision");
    t.groupNo = r.integer(u"groupNo");
    t.count = r.integer(u"count");
    t.candidateIds = BizJson::strings(r, u"candidateIds");
    return t;
}

JsonValue TaskToolingRequirementVo::toJson() const {
    JsonRecordWriter w;
    w.put(QStringLiteral("sourceNodeId"), sourceNodeId);
    w.put(QStringLiteral("machineTypeId"), machineTypeId);
    w.put(QStringLiteral("configurationRevision"), configurationRevision);
    w.put(QStringLiteral("groupNo"), groupNo);
    w.put(QStringLiteral("count"), count);
    w.putValue(QStringLiteral("candidateIds"), BizJson::stringsValue(candidateIds));
    return w.toValue();
}
