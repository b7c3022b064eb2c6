#include "model/biz/node_vo.h"

#include "model/biz/biz_json.h"
#include "model/biz/process/base_process_vo.h"
#include "model/biz/process/node_process_vo.h"

#include <unordered_set>

NodeVo NodeVo::fromJson(const JsonValue& json) {
    const StrictJsonReader r(json, u"NodeVo");
    NodeVo node;
    node.readNodeFields(r);
    return node;
}

JsonValue NodeVo::toJson() const {
    return toNodeJson();
}

JsonValue NodeVo::toNodeJson() const {
    JsonRecordWriter w;
    writeNodeFields(w);
    return w.toValue();
}

void NodeVo::readNodeFields(const StrictJsonReader& r) {
    createUserId = r.string(u"createUserId");
    createDate = r.string(u"createDate");
    createByAi = r.boolean(u"createByAi");
    id = r.string(u"id");
    originId = r.string(u"originId");
    serialNumber = r.integer(u"serialNumber").value_or(0);
    unitId = r.string(u"unitId");
    picPath = r.string(u"picPath");
    name = r.string(u"name");
    partName = r.string(u"partName");
    memo = r.string(u"memo");
    type = r.string(u"type");
    isPcs = r.boolean(u"isPcs");
    employeTypeId = r.string(u"employeTypeId");
    teamId = r.string(u"teamId");
    managedAreaId = r.string(u"managedAreaId");
    processTemplateId = r.string(u"processTemplateId");
    nodeProcessList = BizJson::recordPtrs<BaseProcessVo>(r, u"nodeProcessList");
    materialTypeId = r.string(u"materialTypeId");
    seriesId = r.string(u"seriesId");
    spec = r.string(u"spec");
    free = r.boolean(u"free");
    partnerId = r.string(u"partnerId");
    timeWeight = r.number(u"timeWeight");
    position = r.integer(u"position");
    numable = r.boolean(u"numable").value_or(false);
    assemble = r.boolean(u"assemble").value_or(false);
    rsEmpRequired = r.boolean(u"rsEmpRequired");
    singleWeight = r.decimal(u"singleWeight");
    singleWeightUnitId = r.string(u"singleWeightUnitId");
    nextNodeId = r.string(u"nextNodeId");
    nextUnreal = r.string(u"nextUnreal");
    ctrl = r.integer(u"ctrl").value_or(0);
    number = r.decimal(u"number").value_or(Decimal(1));
    baseNum = r.decimal(u"baseNum").value_or(Decimal(1));
    connectUnitId = r.string(u"connectUnitId");
    locked = r.boolean(u"locked").value_or(false);
    predecessorHidden = r.boolean(u"predecessorHidden").value_or(false);
    attrivalIds = BizJson::strings(r, u"attrivalIds");
    children = BizJson::recordPtrs<NodeVo>(r, u"children");
}

void NodeVo::writeNodeFields(JsonRecordWriter& w) const {
    w.put(QStringLiteral("createUserId"), createUserId);
    w.put(QStringLiteral("createDate"), createDate);
    w.put(QStringLiteral("createByAi"), createByAi);
    w.put(QStringLiteral("id"), id);
    w.put(QStringLiteral("originId"), originId);
    w.putValue(QStringLiteral("serialNumber"), serialNumber);
    w.put(QStringLiteral("unitId"), unitId);
    w.put(QStringLiteral("picPath"), picPath);
    w.put(QStringLiteral("name"), name);
    w.put(QStringLiteral("partName"), partName);
    w.put(QStringLiteral("memo"), memo);
    w.put(QStringLiteral("type"), type);
    w.put(QStringLiteral("isPcs"), isPcs);
    w.put(QStringLiteral("employeTypeId"), employeTypeId);
    w.put(QStringLiteral("teamId"), teamId);
    w.put(QStringLiteral("managedAreaId"), managedAreaId);
    w.put(QStringLiteral("processTemplateId"), processTemplateId);
    w.putValue(QStringLiteral("nodeProcessList"), BizJson::recordPtrsValue(nodeProcessList));
    w.put(QStringLiteral("materialTypeId"), materialTypeId);
    w.put(QStringLiteral("seriesId"), seriesId);
    w.put(QStringLiteral("spec"), spec);
    w.put(QStringLiteral("free"), free);
    w.put(QStringLiteral("partnerId"), partnerId);
    w.put(QStringLiteral("timeWeight"), timeWeight);
    w.put(QStringLiteral("position"), position);
    w.putValue(QStringLiteral("numable"), numable);
    w.putValue(QStringLiteral("assemble"), assemble);
    w.put(QStringLiteral("rsEmpRequired"), rsEmpRequired);
    w.put(QStringLiteral("singleWeight"), singleWeight);
    w.put(QStringLiteral("singleWeightUnitId"), singleWeightUnitId);
    w.put(QStringLiteral("nextNodeId"), nextNodeId);
    w.put(QStringLiteral("nextUnreal"), nextUnreal);
    w.putValue(QStringLiteral("ctrl"), ctrl);
    w.putValue(QStringLiteral("number"), BizJson::decimalValue(number));
    w.putValue(QStringLiteral("baseNum"), BizJson::decimalValue(baseNum));
    w.put(QStringLiteral("connectUnitId"), connectUnitId);
    w.putValue(QStringLiteral("locked"), locked);
    w.putValue(QStringLiteral("predecessorHidden"), predecessorHidden);
    w.putValue(QStringLiteral("attrivalIds"), BizJson::stringsValue(attrivalIds));
    w.putValue(QStringLiteral("children"), BizJson::recordPtrsValue(children));
}

namespace {

// The node's value when it differs from the step's own, else none.
template <class T>
std::optional<T> nodeVoOverride(const std::optional<T>& nodeValue, const std::optional<T>& stepValue) {
    return nodeValue == stepValue ? std::nullopt : nodeValue;
}

std::optional<QString> nodeVoFlag(const QString& flag) {
    return flag.isNull() ? std::nullopt : std::optional<QString>(flag);
}

bool nodeVoHasBusinessValues(const NodeProcessVo& o) {
    return o.processingEmployeeConstrained || o.machineRequired || o.batchQuantity || o.batchUnitId ||
           o.allowPartialBatch || o.toolingCandidates || o.toolingCount || o.nodeProcess || o.name ||
           o.memo || o.requiredFlag || o.baseDuration || o.machineTypeId || o.employeTypeId || o.teamId ||
           o.unitPrice || o.wagesWay || o.lostedUnitPrice || o.unacceptedUnitPrice || o.repairUnitPrice;
}

}  // namespace

void NodeVo::extractPricesFromProcessList() {
    if (!nodeProcessList || nodeProcessList->empty() || !nodeProcessList->front()) {
        unitPrice.reset();
        unacceptedUnitPrice.reset();
        repairUnitPrice.reset();
        wagesWay.reset();
        return;
    }
    const BaseProcessVo& first = *nodeProcessList->front();
    const NodeProcessVo* override = first.nodeProcess.get();
    const auto pick = [override](auto member, const auto& own) {
        return override && (override->*member) ? (override->*member) : own;
    };
    unitPrice = pick(&BaseProcessVo::unitPrice, first.unitPrice);
    unacceptedUnitPrice = pick(&BaseProcessVo::unacceptedUnitPrice, first.unacceptedUnitPrice);
    repairUnitPrice = pick(&BaseProcessVo::repairUnitPrice, first.repairUnitPrice);
    wagesWay = pick(&BaseProcessVo::wagesWay, first.wagesWay);
}

void NodeVo::extractSingleProcessFieldsFromProcessList() {
    extractPricesFromProcessList();
    if (!nodeProcessList || nodeProcessList->empty() || !nodeProcessList->front()) {
        employeTypeId.reset();
        requiredFlag = QStringLiteral("N");
        return;
    }
    const BaseProcessVo& first = *nodeProcessList->front();
    const NodeProcessVo* override = first.nodeProcess.get();
    employeTypeId = override && override->employeTypeId ? override->employeTypeId : first.employeTypeId;
    const std::optional<QString> flag =
        override && override->requiredFlag ? override->requiredFlag : first.requiredFlag;
    requiredFlag = flag.value_or(QStringLiteral("N"));
}

void NodeVo::syncSingleProcessFieldsToProcessList(bool includeRepairUnitPrice,
                                                  bool includeUnacceptedUnitPrice) {
    if (!nodeProcessList)
        nodeProcessList.emplace();
    if (nodeProcessList->empty() || !nodeProcessList->front()) {
        if (nodeProcessList->empty())
            nodeProcessList->push_back(std::make_shared<BaseProcessVo>());
        else
            nodeProcessList->front() = std::make_shared<BaseProcessVo>();
    }
    BaseProcessVo& first = *nodeProcessList->front();
    const std::optional<QString> employeType = nodeVoOverride(employeTypeId, first.employeTypeId);
    const std::optional<QString> flag = nodeVoOverride(nodeVoFlag(requiredFlag), first.requiredFlag);
    const std::optional<QString> wages = nodeVoOverride(wagesWay, first.wagesWay);
    const std::optional<Decimal> price = nodeVoOverride(unitPrice, first.unitPrice);
    const std::optional<Decimal> unaccepted =
        includeUnacceptedUnitPrice
            ? nodeVoOverride(unacceptedUnitPrice, first.unacceptedUnitPrice)
            : (first.nodeProcess ? first.nodeProcess->unacceptedUnitPrice : std::nullopt);
    const std::optional<Decimal> repair =
        includeRepairUnitPrice ? nodeVoOverride(repairUnitPrice, first.repairUnitPrice)
                               : (first.nodeProcess ? first.nodeProcess->repairUnitPrice : std::nullopt);
    if (!first.nodeProcess && (employeType || flag || wages || price || unaccepted || repair))
        first.nodeProcess = std::make_shared<NodeProcessVo>();
    if (!first.nodeProcess)
        return;
    NodeProcessVo& override = *first.nodeProcess;
    override.employeTypeId = employeType;
    override.requiredFlag = flag;
    override.wagesWay = wages;
    override.unitPrice = price;
    if (includeUnacceptedUnitPrice)
        override.unacceptedUnitPrice = unaccepted;
    if (includeRepairUnitPrice)
        override.repairUnitPrice = repair;
    if (!nodeVoHasBusinessValues(override))
        first.nodeProcess.reset();
}

bool NodeVo::checkNested(const NodeVo& start, const NodeVo& target) {
    // Every node visited once: a chain of any length is walked to its end, a loop stops the walk.
    std::unordered_set<const NodeVo*> visited{&start};
    std::shared_ptr<NodeVo> next = start.nextNode.lock();
    while (next) {
        if (next.get() == &target || (next->id && target.id && *next->id == *target.id))
            return true;
        if (!visited.insert(next.get()).second)
            return true;
        next = next->nextNode.lock();
    }
    return false;
}
