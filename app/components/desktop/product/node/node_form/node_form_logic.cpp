#include "components/desktop/product/node/node_form/node_form_logic.h"

#include "dao/common_dao.h"
#include "model/basic/local/unit_vo.h"
#include "model/biz/node_vo.h"
#include "model/biz/process/base_process_vo.h"
#include "model/biz/process/node_process_vo.h"
#include "state/local_unit_bloc.h"

#include <QSet>
#include <algorithm>

namespace node_form {

std::optional<QString> addVerb(const std::optional<NodeFormCreationIntent>& intent) {
    if (!intent)
        return std::nullopt;
    // relation code 1: next
    if (intent->relation == 1 && intent->followingNodeId)
        return QStringLiteral("插入");
    return QStringLiteral("添加");
}

QString titleVerb(const NodeVo& node, const std::optional<QString>& addVerb) {
    if (node.id)
        return QStringLiteral("修改");
    return addVerb.value_or(QStringLiteral("添加"));
}

VariantMap variantMapOf(const std::optional<QStringList>& attrivalIds,
                        const std::function<std::optional<QString>(const QString&)>& attributeOf) {
    VariantMap map;
    if (!attrivalIds)
        return map;
    for (const QString& valueId : *attrivalIds) {
        if (const auto attribute = attributeOf(valueId))
            setVariant(map, *attribute, valueId);
    }
    return map;
}

void setVariant(VariantMap& map, const QString& attributeId, const std::optional<QString>& valueId) {
    auto it = std::find_if(map.begin(), map.end(), [&](const auto& e) { return e.first == attributeId; });
    if (!valueId) {
        if (it != map.end())
            map.erase(it);
        return;
    }
    if (it != map.end())
        it->second = *valueId;
    else
        map.emplace_back(attributeId, *valueId);
}

std::optional<QString> variantOf(const VariantMap& map, const QString& attributeId) {
    for (const auto& [attribute, value] : map) {
        if (attribute == attributeId)
            return value;
    }
    return std::nullopt;
}

QStringList variantIds(const VariantMap& map) {
    QStringList out;
    for (const auto& entry : map)
        out.append(entry.second);
    return out;
}

QumFieldColumn qumFieldColumn(QumProcessField field) {
    switch (field) {
        case QumProcessField::machineRequired:
            return {QStringLiteral("是否需要设备"), 150};
        case QumProcessField::processingEmployeeConstrained:
            return {QStringLiteral("加工时约束员工"), 180};
        case QumProcessField::batchQuantity:
            return {QStringLiteral("每批数量 / 单位"), 280};
        case QumProcessField::allowPartialBatch:
            return {QStringLiteral("允许少装"), 140};
        case QumProcessField::toolingCandidates:
            return {QStringLiteral("候选工装"), 280};
        case QumProcessField::toolingCount:
            return {QStringLiteral("需要件数"), 120};
    }
    return {};
}

const std::vector<double>& baseColumnWidths() {
    static const std::vector<double> widths{110, 140, 140, 115, 145, 145, 135, 100, 100, 100, 100};
    return widths;
}

double tableWidth(const std::vector<QumProcessField>& visible, double scale) {
    double width = kBaseColumnsWidth;
    for (QumProcessField field : visible)
        width += qumFieldColumn(field).width;
    return width * scale;
}

double dialogWidth(double table, double screenWidth, double horizontalPaddings, double screenWidthFactor) {
    const double screenLimit = std::max(0.0, screenWidth - 32);
    return std::min(screenLimit, table + horizontalPaddings + 20 * screenWidthFactor + 2);
}

namespace {

bool nodeFormFieldConfigured(const NodeProcessVo& o, QumProcessField field) {
    switch (field) {
        case QumProcessField::machineRequired:
            return o.machineRequired.has_value();
        case QumProcessField::processingEmployeeConstrained:
            return o.processingEmployeeConstrained.has_value();
        case QumProcessField::batchQuantity:
            return o.batchQuantity || o.batchUnitId;
        case QumProcessField::allowPartialBatch:
            return o.allowPartialBatch.has_value();
        case QumProcessField::toolingCandidates:
            return o.toolingCandidates && !o.toolingCandidates->empty();
        case QumProcessField::toolingCount:
            return o.toolingCount.has_value();
    }
    return false;
}

}  // namespace

std::vector<QumProcessField> hiddenConfiguredFields(const NodeFormSteps& steps,
                                                    const std::vector<QumProcessField>& visible) {
    std::vector<QumProcessField> out;
    for (const auto& entry : qumProcessFields().entries()) {
        if (std::find(visible.begin(), visible.end(), entry.value) != visible.end())
            continue;
        const bool configured = std::any_of(steps.begin(), steps.end(), [&](const auto& step) {
            return step && step->nodeProcess && nodeFormFieldConfigured(*step->nodeProcess, entry.value);
        });
        if (configured)
            out.push_back(entry.value);
    }
    return out;
}

QString hiddenInfoText(const std::vector<QumProcessField>& hidden) {
    if (hidden.empty())
        return QString();
    QStringList headers;
    for (QumProcessField field : hidden)
        headers.append(qumFieldColumn(field).header);
    return QStringLiteral("当前未显示的已配置字段：") + headers.join(QStringLiteral("、")) +
           QStringLiteral("。这些规则仍参与保存校验；如提示冲突，请在租户设置中显示对应字段后修改。");
}

void writeGroupOverrides(const NodeFormSteps& steps, const BaseProcessVo& step,
                         const std::function<void(NodeProcessVo&)>& write) {
    const std::optional<qint64> group = step.groupNo;
    for (const auto& each : steps) {
        if (!each || each->groupNo != group)
            continue;
        if (!each->nodeProcess)
            each->nodeProcess = std::make_shared<NodeProcessVo>();
        write(*each->nodeProcess);
    }
}

int machineRequiredCode(const std::optional<bool>& value) {
    return !value ? 0 : (*value ? 1 : 2);
}
std::optional<bool> machineRequiredFromCode(std::optional<int> code) {
    if (code == 1)
        return true;
    if (code == 2)
        return false;
    return std::nullopt;
}
int employeeConstrainedCode(const std::optional<bool>& value) {
    return value == false ? 2 : 1;
}
bool employeeConstrainedFromCode(std::optional<int> code) {
    return code != 2;
}
int partialBatchCode(const std::optional<bool>& value) {
    return value == true ? 1 : 2;
}
bool partialBatchFromCode(std::optional<int> code) {
    return code == 1;
}

std::optional<UnitChainEnd> unitChainEnd(const LocalUnitBloc& units, const QString& unitId) {
    QSet<QString> seen;
    std::optional<QString> current = unitId;
    QString type;
    while (current) {
        if (seen.contains(*current))
            return std::nullopt;
        seen.insert(*current);
        const auto unit = units.unit(current);
        if (!unit || unit->unitType.isEmpty())
            return std::nullopt;
        if (type.isEmpty())
            type = unit->unitType;
        else if (unit->unitType != type)
            return std::nullopt;
        if (!unit->referUnitId)
            return UnitChainEnd{*current, type};
        if (!unit->quantity || unit->quantity->signum() <= 0)
            return std::nullopt;
        current = unit->referUnitId;
    }
    return std::nullopt;
}

BatchUnitChange changeBatchUnit(const NodeFormSteps& steps, const BaseProcessVo& step,
                                const std::optional<QString>& unitId, const LocalUnitBloc& units) {
    const std::shared_ptr<NodeProcessVo> own = step.nodeProcess;
    std::optional<Decimal> quantity = own ? own->batchQuantity : std::nullopt;
    const std::optional<QString> oldUnit = own ? own->batchUnitId : std::nullopt;
    if (unitId && oldUnit && *unitId != *oldUnit && quantity) {
        const auto from = unitChainEnd(units, *oldUnit);
        const auto to = unitChainEnd(units, *unitId);
        if (!from || !to || from->unitId != to->unitId || from->unitType != to->unitType)
            return BatchUnitChange::refused;
        quantity = units.byAmount(units.toAmount(*quantity, oldUnit), unitId, 18);
    }
    const bool cleared = !unitId;
    writeGroupOverrides(steps, step, [&](NodeProcessVo& o) {
        o.batchUnitId = unitId;
        o.batchQuantity = cleared ? std::nullopt : quantity;
    });
    return BatchUnitChange::applied;
}

QString repairUnitPricePlaceholder(const std::shared_ptr<NodeProcessVo>& o) {
    Decimal value(0);
    if (o && o->repairUnitPrice)
        value = *o->repairUnitPrice;
    else if (o && o->unacceptedUnitPrice && o->unacceptedUnitPrice->isNegative())
        value = o->unacceptedUnitPrice->abs();
    return value.round(6).toString();
}

template <class T>
std::optional<T> shownValue(const BaseProcessVo& step, std::optional<T> BaseProcessVo::*field) {
    if (step.nodeProcess && (*step.nodeProcess).*field)
        return (*step.nodeProcess).*field;
    return step.*field;
}
template std::optional<QString> shownValue<QString>(const BaseProcessVo&,
                                                    std::optional<QString> BaseProcessVo::*);
template std::optional<Decimal> shownValue<Decimal>(const BaseProcessVo&,
                                                    std::optional<Decimal> BaseProcessVo::*);

QString selectNodeProcessPath(const QString& templateId, const std::optional<QString>& nodeId) {
    JsonObject parame;
    parame.insert(QStringLiteral("templateId"), JsonValue(templateId));
    parame.insert(QStringLiteral("nodeId"), JsonValue(nodeId.value_or(QStringLiteral("null"))));
    return CommonDao::encodedUrl(QStringLiteral("basic/item_node/r/select_node_process.ajax"), parame);
}

NodeFormSteps stepsFromReply(const JsonArray& list, bool onlyBase, bool keepPrices) {
    NodeFormSteps out;
    for (const JsonValue& entry : list) {
        auto step = std::make_shared<BaseProcessVo>(BaseProcessVo::fromJson(entry));
        if (onlyBase && step->nodeProcess) {
            const std::shared_ptr<NodeProcessVo> full = step->nodeProcess;
            step->nodeProcess = full->retainingQumRules();
            if (keepPrices && (full->unitPrice || full->unacceptedUnitPrice || full->repairUnitPrice)) {
                if (!step->nodeProcess) {
                    step->nodeProcess = std::make_shared<NodeProcessVo>();
                    step->nodeProcess->id = full->id;
                    step->nodeProcess->nodeId = full->nodeId;
                    step->nodeProcess->baseProcessId = full->baseProcessId;
                }
                step->nodeProcess->unitPrice = full->unitPrice;
                step->nodeProcess->unacceptedUnitPrice = full->unacceptedUnitPrice;
                step->nodeProcess->repairUnitPrice = full->repairUnitPrice;
            }
        }
        out.push_back(std::move(step));
    }
    return out;
}

bool purchaseNodeMatches(const NodeVo& node, const std::optional<QString>& excludedId,
                         const QString& search) {
    if (excludedId && node.id == excludedId)
        return false;
    const QString query = search.trimmed().toLower();
    if (query.isEmpty())
        return true;
    for (const auto* field : {&node.name, &node.spec, &node.materialTypeId, &node.seriesId, &node.unitId}) {
        if (*field && field->value().toLower().contains(query))
            return true;
    }
    return false;
}

std::shared_ptr<NodeVo> purchaseReference(const NodeVo& picked, const NodeVo& working) {
    auto reference = std::make_shared<NodeVo>(QStringLiteral("Purchase"));
    reference->id = picked.id;
    reference->number = working.number;
    reference->baseNum = working.baseNum;
    reference->connectUnitId = working.connectUnitId;
    return reference;
}

}  // namespace node_form
