#include "model/biz/task_process_vo.h"

#include "utils/json_fields.h"

TaskProcessVo TaskProcessVo::fromJson(const JsonValue& json) {
    const StrictJsonReader r(json, u"TaskProcessVo");
    TaskProcessVo p;
    p.groupNo = r.integer(u"groupNo");
    p.orderby = r.integer(u"orderby");
    p.memo = r.string(u"memo");
    p.requiredFlag = r.string(u"requiredFlag");
    p.configurationRevision = r.string(u"configurationRevision");
    p.taskId = r.string(u"taskId");
    p.baseProcessId = r.string(u"baseProcessId");
    p.parentProcessId = r.string(u"parentProcessId");
    p.processName = r.string(u"processName");
    p.processTemplateId = r.string(u"processTemplateId");
    p.employeTypeId = r.string(u"employeTypeId");
    p.machineTypeId = r.string(u"machineTypeId");
    return p;
}

JsonValue TaskProcessVo::toJson() const {
    JsonRecordWriter w;
    w.put(QStringLiteral("groupNo"), groupNo);
    w.put(QStringLiteral("orderby"), orderby);
    w.put(QStringLiteral("memo"), memo);
    w.put(QStringLiteral("requiredFlag"), requiredFlag);
    w.put(QStringLiteral("configurationRevision"), configurationRevision);
    w.put(QStringLiteral("taskId"), taskId);
    w.put(QStringLiteral("baseProcessId"), baseProcessId);
    w.put(QStringLiteral("parentProcessId"), parentProcessId);
    w.put(QStringLiteral("processName"), processName);
    w.put(QStringLiteral("processTemplateId"), processTemplateId);
    w.put(QStringLiteral("employeTypeId"), employeTypeId);
    w.put(QStringLiteral("machineTypeId"), machineTypeId);
    return w.toValue();
}
