#include "model/biz/process/node_process_vo.h"

#include "model/basic/local/tooling_vo.h"
#include "utils/json_fields.h"

std::shared_ptr<NodeProcessVo> NodeProcessVo::retainingQumRules() const {
    const bool noCandidates = !toolingCandidates || toolingCandidates->empty();
    if (!processingEmployeeConstrained && !machineRequired && !batchQuantity && !batchUnitId &&
        !allowPartialBatch && !toolingCount && noCandidates)
        return nullptr;
    auto rules = std::make_shared<NodeProcessVo>();
    rules->id = id;
    rules->nodeId = nodeId;
    rules->baseProcessId = baseProcessId;
    rules->qumRulesVersion = qumRulesVersion;
    rules->processingEmployeeConstrained = processingEmployeeConstrained;
    rules->machineRequired = machineRequired;
    rules->batchQuantity = batchQuantity;
    rules->batchUnitId = batchUnitId;
    rules->allowPartialBatch = allowPartialBatch;
    rules->toolingCount = toolingCount;
    if (toolingCandidates) {
        std::vector<ToolingVo> copied;
        copied.reserve(toolingCandidates->size());
        for (const ToolingVo& tooling : *toolingCandidates)
            copied.push_back(ToolingVo::fromJson(tooling.toJson()));
        rules->toolingCandidates = std::move(copied);
    }
    return rules;
}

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
