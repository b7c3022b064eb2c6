#include "model/biz/report_context_vo.h"

#include "model/biz/biz_json.h"

ReportProcessContextVo ReportProcessContextVo::fromJson(const JsonValue& json) {
    const StrictJsonReader r(json, u"ReportProcessContextVo");
    ReportProcessContextVo p;
    p.baseProcessId = r.string(u"baseProcessId");
    p.templateId = r.string(u"templateId");
    p.name = r.string(u"name");
    p.memo = r.string(u"memo");
    p.requiredFlag = r.string(u"requiredFlag");
    p.orderby = r.integer(u"orderby");
    p.employeTypeId = r.string(u"employeTypeId");
    p.machineTypeId = r.string(u"machineTypeId");
    return p;
}

JsonValue ReportProcessContextVo::toJson() const {
    JsonRecordWriter w;
    w.put(QStringLiteral("baseProcessId"), baseProcessId);
    w.put(QStringLiteral("templateId"), templateId);
    w.put(QStringLiteral("name"), name);
    w.put(QStringLiteral("memo"), memo);
    w.put(QStringLiteral("requiredFlag"), requiredFlag);
    w.put(QStringLiteral("orderby"), orderby);
    w.put(QStringLiteral("employeTypeId"), employeTypeId);
    w.put(QStringLiteral("machineTypeId"), machineTypeId);
    return w.toValue();
}

ReportContextVo ReportContextVo::fromJson(const JsonValue& json) {
    const StrictJsonReader r(json, u"ReportContextVo");
    ReportContextVo c;
    c.assignedToolingKnown = r.boolean(u"assignedToolingKnown");
    c.assignedToolingIds = BizJson::strings(r, u"assignedToolingIds");
    c.groupNo = r.integer(u"groupNo");
    c.source = r.string(u"source");
    c.configurationRevision = r.string(u"configurationRevision");
    c.assignedEmployeId = r.string(u"assignedEmployeId");
    c.assignedMachineId = r.string(u"assignedMachineId");
    c.processes = BizJson::records<ReportProcessContextVo>(r, u"processes");
    return c;
}

JsonValue ReportContextVo::toJson() const {
    JsonRecordWriter w;
    w.put(QStringLiteral("assignedToolingKnown"), assignedToolingKnown);
    w.putValue(QStringLiteral("assignedToolingIds"), BizJson::stringsValue(assignedToolingIds));
    w.put(QStringLiteral("groupNo"), groupNo);
    w.put(QStringLiteral("source"), source);
    w.put(QStringLiteral("configurationRevision"), configurationRevision);
    w.put(QStringLiteral("assignedEmployeId"), assignedEmployeId);
    w.put(QStringLiteral("assignedMachineId"), assignedMachineId);
    w.putValue(QStringLiteral("processes"), BizJson::recordsValue(processes));
    return w.toValue();
}
