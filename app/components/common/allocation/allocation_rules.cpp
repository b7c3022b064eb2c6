#include "components/common/allocation/allocation_rules.h"

#include "model/biz/node_vo.h"
#include "model/biz/stock_allocation_vo.h"

#include <QSet>

namespace {

bool allocationRulesIs(const std::optional<QString>& value, QStringView text) {
    return value && *value == text;
}

QString allocationRulesType(const StockAllocationVo& record) {
    return record.allocType.value_or(QString());
}

// The node is present and neither a purchase nor an outsourcing node.
bool allocationRulesProducingNode(const StockAllocationVo& record) {
    if (!record.nodeStock)
        return false;
    const std::optional<QString>& type = record.nodeStock->type;
    return !allocationRulesIs(type, u"Purchase") && !allocationRulesIs(type, u"Outsource");
}

bool allocationRulesPresent(const std::optional<QString>& id) {
    return id && !id->isEmpty();
}

}  // namespace

namespace allocation_rules {

QStringList orderTypes() {
    return {QStringLiteral("CO"), QStringLiteral("ROT")};
}

QStringList purchaseTypes() {
    return {QStringLiteral("RG"), QStringLiteral("CGT")};
}

QStringList outsourceTypes() {
    return {QStringLiteral("CW"), QStringLiteral("RW"), QStringLiteral("CWT"), QStringLiteral("RWT")};
}

bool inForce(const StockAllocationVo& record) {
    return allocationRulesIs(record.sts, u"Y");
}

bool cancelled(const StockAllocationVo& record) {
    return allocationRulesIs(record.sts, u"R");
}

bool inbound(const StockAllocationVo& record) {
    return record.number && !record.number->isZero() && !record.number->isNegative();
}

std::optional<QString> rowPriceRight(const StockAllocationVo& record) {
    if (record.nodeStock) {
        if (allocationRulesIs(record.nodeStock->type, u"Purchase"))
            return QStringLiteral("biz_purchase_price_r");
        if (allocationRulesIs(record.nodeStock->type, u"Outsource"))
            return QStringLiteral("biz_outsource_price_r");
    }
    if (orderTypes().contains(allocationRulesType(record)))
        return QStringLiteral("biz_order_price_r");
    return std::nullopt;
}

bool allListFeedback(const StockAllocationVo& record) {
    static const QStringList types{QStringLiteral("RS"), QStringLiteral("CST"), QStringLiteral("RX"),
                                   QStringLiteral("RB")};
    return types.contains(allocationRulesType(record)) && inForce(record) &&
           allocationRulesProducingNode(record);
}

bool productListFeedback(const StockAllocationVo& record) {
    static const QStringList types{QStringLiteral("RS"), QStringLiteral("CST"), QStringLiteral("RX")};
    return types.contains(allocationRulesType(record)) && inForce(record);
}

bool inventoryResponsibility(const StockAllocationVo& record) {
    return allocationRulesType(record) == u"RB" && !cancelled(record) && allocationRulesProducingNode(record);
}

QString feedbackLabel(const StockAllocationVo& record) {
    return allocationRulesType(record) == u"RB" ? QStringLiteral("责任人员") : QStringLiteral("加工人员");
}

bool feedbackFilled(const StockAllocationVo& record) {
    return record.hasFeedback && record.hasFeedback->toUpper() == u"Y";
}

Counterpart counterpart(const StockAllocationVo& record) {
    if (allocationRulesPresent(record.employeId))
        return {QStringLiteral("employe"), *record.employeId};
    if (allocationRulesPresent(record.supplierId))
        return {QStringLiteral("supplier"), *record.supplierId};
    if (allocationRulesPresent(record.customerId))
        return {QStringLiteral("customer"), *record.customerId};
    if (allocationRulesPresent(record.partnerId))
        return {QStringLiteral("partner"), *record.partnerId};
    return {};
}

Counterpart counterpartWithoutSupplier(const StockAllocationVo& record) {
    if (allocationRulesPresent(record.employeId))
        return {QStringLiteral("employe"), *record.employeId};
    if (allocationRulesPresent(record.customerId))
        return {QStringLiteral("customer"), *record.customerId};
    if (allocationRulesPresent(record.partnerId))
        return {QStringLiteral("partner"), *record.partnerId};
    return {};
}

bool hasRelatedLine(const StockAllocationVo& record) {
    return record.relatedNodeStock && allocationRulesType(record) != u"CX";
}

QList<NodeLine> nodeLines(const StockAllocationVo& record) {
    QList<NodeLine> lines;
    lines.append({record.nodeStock, false});
    if (!hasRelatedLine(record))
        return lines;
    const NodeLine related{record.relatedNodeStock, true};
    const QString type = allocationRulesType(record);
    if (type == u"RWT" || type == u"RST")
        lines.prepend(related);
    else
        lines.append(related);
    return lines;
}

QString nodeNameLine(const NodeVo* node) {
    if (!node)
        return {};
    QString text = node->name.value_or(QString());
    if (node->partName)
        text += QLatin1Char('-') + *node->partName;
    return text;
}

QString productFormsName(const NodeVo& node) {
    if (!node.name)
        return {};
    const QString part = node.partName && !node.partName->isEmpty() ? *node.partName : QStringLiteral("无");
    return part + QLatin1Char('-') + *node.name;
}

bool taskPresent(const std::optional<QString>& taskId) {
    return taskId && !taskId->trimmed().isEmpty();
}

QStringList uniqueTaskIds(const QStringList& taskIds) {
    QStringList out;
    QSet<QString> seen;
    for (const QString& id : taskIds) {
        const QString trimmed = id.trimmed();
        if (trimmed.isEmpty() || seen.contains(trimmed))
            continue;
        seen.insert(trimmed);
        out << trimmed;
    }
    return out;
}

int productExportProfile(const QStringList& allocTypes) {
    if (allocTypes == QStringList{QStringLiteral("CX"), QStringLiteral("RX")})
        return 108;
    if (allocTypes == QStringList{QStringLiteral("CD"), QStringLiteral("RD")})
        return 109;
    return 107;
}

int inventoryExportProfile(const QStringList& allocTypes) {
    return allocTypes == QStringList{QStringLiteral("RP"), QStringLiteral("CP")} ? 110 : 111;
}

std::optional<PrintRefusal> printSelectionCheck(const std::vector<StockAllocationVo>& records) {
    if (records.empty())
        return PrintRefusal{false, QStringLiteral("请选择需打印单据")};
    for (const StockAllocationVo& record : records) {
        if (!inForce(record))
            return PrintRefusal{true, QStringLiteral("请勿勾选撤销状态的记录")};
    }
    const std::optional<QString>& first = records.front().allocType;
    for (const StockAllocationVo& record : records) {
        if (record.allocType != first)
            return PrintRefusal{
                false,
                QStringLiteral("未能满足打印规则。请检查，您所选单据的“出入类型”必须完全一致，才允许打印")};
    }
    return std::nullopt;
}

QString printSplitMessage() {
    return QStringLiteral("所选记录不能合并打印，请按相同类型、合作方、日期和开单人拆分");
}

QString printNoTemplateMessage() {
    return QStringLiteral("未配置该业务的打印模板");
}

std::optional<StrictEditRights> strictEditRights(const StockAllocationVo& record) {
    const QString type = allocationRulesType(record);
    if (purchaseTypes().contains(type))
        return StrictEditRights{QStringLiteral("biz_purchase_price_w"), QStringLiteral("supplier"),
                                record.supplierId};
    if (outsourceTypes().contains(type))
        return StrictEditRights{QStringLiteral("biz_outsource_price_w"), QStringLiteral("partner"),
                                record.partnerId};
    if (orderTypes().contains(type))
        return StrictEditRights{QStringLiteral("biz_order_price_w"), QStringLiteral("customer"),
                                record.customerId};
    return std::nullopt;
}

std::optional<QString> resolveShipmentCustomerItemCode(const std::optional<QString>& current,
                                                       const std::optional<QString>& picked) {
    if (current && !current->trimmed().isEmpty())
        return current;
    return picked;
}

QList<SummaryAmountVo> parseSummaryAmounts(const JsonValue& value) {
    QList<SummaryAmountVo> out;
    if (!value.isArray())
        return out;
    for (const JsonValue& element : value.toArray()) {
        if (element.isObject())
            out << SummaryAmountVo::fromJson(element);
    }
    return out;
}

SummaryAmountMap parseSummaryAmountMap(const JsonValue& value) {
    SummaryAmountMap out;
    if (!value.isObject())
        return out;
    for (const auto& [key, member] : value.toObject())
        out.append({key, parseSummaryAmounts(member)});
    return out;
}

const QList<SummaryAmountVo>* summaryAmounts(const SummaryAmountMap& map, const QString& key) {
    for (const auto& [k, amounts] : map) {
        if (k == key)
            return &amounts;
    }
    return nullptr;
}

std::optional<QString> mobilePriceRight(const QString& listType, const StockAllocationVo& record) {
    if (listType == u"order")
        return QStringLiteral("biz_order_price_r");
    if (listType == u"purchase")
        return QStringLiteral("biz_purchase_price_r");
    if (listType == u"outsource")
        return QStringLiteral("biz_outsource_price_r");
    return rowPriceRight(record);
}

}  // namespace allocation_rules
