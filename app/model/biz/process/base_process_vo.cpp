#include "model/biz/process/base_process_vo.h"

#include "model/basic/local/tooling_vo.h"
#include "model/biz/biz_json.h"
#include "model/biz/process/node_process_vo.h"

#include <QDateTime>

BaseProcessVo::BaseProcessVo() = default;
BaseProcessVo::~BaseProcessVo() = default;
BaseProcessVo::BaseProcessVo(const BaseProcessVo&) = default;
BaseProcessVo::BaseProcessVo(BaseProcessVo&&) noexcept = default;
BaseProcessVo& BaseProcessVo::operator=(const BaseProcessVo&) = default;
BaseProcessVo& BaseProcessVo::operator=(BaseProcessVo&&) noexcept = default;

BaseProcessVo BaseProcessVo::fromJson(const JsonValue& json) {
    const StrictJsonReader r(json, u"BaseProcessVo");
    BaseProcessVo step;
    step.id = r.string(u"id");
    step.readStepFields(r);
    return step;
}

JsonValue BaseProcessVo::toJson() const {
    JsonRecordWriter w;
    w.put(QStringLiteral("id"), id);
    writeStepFields(w);
    return w.toValue();
}

namespace {

// A copy through JSON, as the server would see it.
template <class T>
std::optional<std::vector<T>> baseProcessVoDeepCopy(const std::optional<std::vector<T>>& list) {
    if (!list)
        return std::nullopt;
    std::vector<T> out;
    out.reserve(list->size());
    for (const T& item : *list)
        out.push_back(T::fromJson(item.toJson()));
    return out;
}

}  // namespace

BaseProcessVo BaseProcessVo::copy() const {
    BaseProcessVo step;
    step.localKey = QString::number(QDateTime::currentMSecsSinceEpoch() * 1000);
    step.groupNo = groupNo;
    step.qumRulesVersion = qumRulesVersion;
    step.machineRequired = machineRequired;
    step.processingEmployeeConstrained = processingEmployeeConstrained;
    step.batchQuantity = batchQuantity;
    step.batchUnitId = batchUnitId;
    step.allowPartialBatch = allowPartialBatch;
    step.toolingCount = toolingCount;
    step.requiredFlag = requiredFlag;
    step.machineTypeId = machineTypeId;
    step.employeTypeId = employeTypeId;
    step.toolingCandidates = baseProcessVoDeepCopy(toolingCandidates);
    if (nodeProcess)
        step.nodeProcess = std::make_shared<NodeProcessVo>(NodeProcessVo::fromJson(nodeProcess->toJson()));
    return step;
}

std::shared_ptr<BaseProcessVo> BaseProcessVo::copyStrict() const {
    auto copied = std::make_shared<BaseProcessVo>(BaseProcessVo::fromJson(toJson()));
    copied->localKey = localKey;
    return copied;
}

QString BaseProcessVo::vname() const {
    QString text = name.value_or(QString());
    if (memo && !memo->isEmpty())
        text += QLatin1Char('[') + *memo + QLatin1Char(']');
    return text;
}

QString BaseProcessVo::groupLabel() const {
    if (!groupNo)
        return QStringLiteral("未分组");
    if (*groupNo == 1)
        return QStringLiteral("主工序");
    return QStringLiteral("替代工序") + QString::number(*groupNo);
}

void BaseProcessVo::readStepFields(const StrictJsonReader& r) {
    index = r.integer(u"index");
    parentId = r.string(u"parentId");
    groupNo = r.integer(u"groupNo");
    configurationRevision = r.string(u"configurationRevision");
    physicalConfigurationRevision = r.string(u"physicalConfigurationRevision");
    qumRulesVersion = r.integer(u"qumRulesVersion");
    machineRequired = r.boolean(u"machineRequired");
    processingEmployeeConstrained = r.boolean(u"processingEmployeeConstrained");
    batchQuantity = r.decimal(u"batchQuantity");
    batchUnitId = r.string(u"batchUnitId");
    allowPartialBatch = r.boolean(u"allowPartialBatch");
    toolingCandidates = BizJson::records<ToolingVo>(r, u"toolingCandidates");
    toolingCount = r.integer(u"toolingCount");
    templateId = r.string(u"templateId");
    nodeProcess = BizJson::record<NodeProcessVo>(r, u"nodeProcess");
    name = r.string(u"name");
    memo = r.string(u"memo");
    requiredFlag = r.string(u"requiredFlag");
    baseDuration = r.decimal(u"baseDuration");
    machineTypeId = r.string(u"machineTypeId");
    employeTypeId = r.string(u"employeTypeId");
    teamId = r.string(u"teamId");
    unitPrice = r.decimal(u"unitPrice");
    wagesWay = r.string(u"wagesWay");
    lostedUnitPrice = r.decimal(u"lostedUnitPrice");
    unacceptedUnitPrice = r.decimal(u"unacceptedUnitPrice");
    repairUnitPrice = r.decimal(u"repairUnitPrice");
    createUserId = r.string(u"createUserId");
    createDate = r.string(u"createDate");
}

void BaseProcessVo::writeStepFields(JsonRecordWriter& w) const {
    w.put(QStringLiteral("index"), index);
    w.put(QStringLiteral("parentId"), parentId);
    w.put(QStringLiteral("groupNo"), groupNo);
    w.put(QStringLiteral("configurationRevision"), configurationRevision);
    w.put(QStringLiteral("physicalConfigurationRevision"), physicalConfigurationRevision);
    w.put(QStringLiteral("qumRulesVersion"), qumRulesVersion);
    w.put(QStringLiteral("machineRequired"), machineRequired);
    w.put(QStringLiteral("processingEmployeeConstrained"), processingEmployeeConstrained);
    w.put(QStringLiteral("batchQuantity"), batchQuantity);
    w.put(QStringLiteral("batchUnitId"), batchUnitId);
    w.put(QStringLiteral("allowPartialBatch"), allowPartialBatch);
    w.putValue(QStringLiteral("toolingCandidates"), BizJson::recordsValue(toolingCandidates));
    w.put(QStringLiteral("toolingCount"), toolingCount);
    w.put(QStringLiteral("templateId"), templateId);
    w.putValue(QStringLiteral("nodeProcess"), BizJson::recordValue(nodeProcess));
    w.put(QStringLiteral("name"), name);
    w.put(QStringLiteral("memo"), memo);
    w.put(QStringLiteral("requiredFlag"), requiredFlag);
    w.put(QStringLiteral("baseDuration"), baseDuration);
    w.put(QStringLiteral("machineTypeId"), machineTypeId);
    w.put(QStringLiteral("employeTypeId"), employeTypeId);
    w.put(QStringLiteral("teamId"), teamId);
    w.put(QStringLiteral("unitPrice"), unitPrice);
    w.put(QStringLiteral("wagesWay"), wagesWay);
    w.put(QStringLiteral("lostedUnitPrice"), lostedUnitPrice);
    w.put(QStringLiteral("unacceptedUnitPrice"), unacceptedUnitPrice);
    w.put(QStringLiteral("repairUnitPrice"), repairUnitPrice);
    w.put(QStringLiteral("createUserId"), createUserId);
    w.put(QStringLiteral("createDate"), createDate);
}
