#include "utils/print/standard_pdf_generation.h"

#include "model/biz/biz_tag_vo.h"
#include "model/biz/node_vo.h"
#include "model/biz/process/base_process_vo.h"
#include "model/biz/stock_allocation_vo.h"
#include "utils/app_clock.h"
#include "utils/errors.h"
#include "utils/json_reader.h"
#include "utils/print/pdf_dynamic_engine.h"
#include "utils/print/print_template_vo.h"

#include <QHash>
#include <cmath>

namespace {

const QString& standardPdfNoNumber() {
    static const QString text = QStringLiteral("未生成编号");
    return text;
}

struct StandardPdfPartner {
    std::optional<QString> id;
    std::optional<QString> type;
    bool operator==(const StandardPdfPartner&) const = default;
};

StandardPdfPartner standardPdfPartner(const StockAllocationVo& a) {
    const QString profile = StandardPdfGeneration::allocationProfile(a);
    if (a.allocType == u"ROM")
        return {};
    if (profile.startsWith(u"purchase"))
        return {a.supplierId, std::nullopt};
    if (profile.startsWith(u"outsource"))
        return {a.partnerId, std::nullopt};
    if (profile.startsWith(u"order"))
        return {a.customerId, std::nullopt};
    if (a.employeId)
        return {a.employeId, QStringLiteral("employe")};
    if (a.partnerId)
        return {a.partnerId, QStringLiteral("partner")};
    return {};
}

TemplateValue standardPdfOptional(const std::optional<QString>& v) {
    return v ? TemplateValue(*v) : TemplateValue();
}

// The first of the values that is present.
std::optional<QString> standardPdfFirst(std::initializer_list<const std::optional<QString>*> values) {
    for (const std::optional<QString>* v : values) {
        if (*v)
            return **v;
    }
    return std::nullopt;
}

QString standardPdfNonEmpty(const std::optional<QString>& v) {
    return v && !v->isEmpty() ? *v : standardPdfNoNumber();
}

}  // namespace

QCoro::Task<QByteArray> StandardPdfGeneration::generate(PrintTemplateVo printTemplate, TemplateValue data,
                                                        bool landscape, std::optional<PdfPageFormat> format,
                                                        const AsyncTemplateParser* parser) {
    const JsonValue object = templateMap(printTemplate);
    PdfDynamicEngine engine(parser);
    co_return co_await engine.generate(object, data, format, landscape);
}

QCoro::Task<QByteArray> StandardPdfGeneration::generateLabels(PrintTemplateVo printTemplate,
                                                              TemplateList dataList,
                                                              const AsyncTemplateParser* parser) {
    pageFormat(printTemplate);
    const JsonValue object = templateMap(printTemplate);
    PdfDynamicEngine engine(parser);
    co_return co_await engine.generateLabels(object, dataList);
}

JsonValue StandardPdfGeneration::templateMap(const PrintTemplateVo& printTemplate) {
    JsonValue value = JsonReader::parse(QStringView(printTemplate.jsonTemplate));
    value.toObject();  // must be an object
    return value;
}

PdfPageFormat StandardPdfGeneration::pageFormat(const PrintTemplateVo& printTemplate) {
    const PdfPageFormat format = resolveTemplatePageFormat(templateMap(printTemplate), true);
    if (!std::isfinite(format.width) || !std::isfinite(format.height) || format.width <= 0 ||
        format.height <= 0)
        throw FormatException(QStringLiteral("A complete PDF requires finite positive page dimensions"));
    return format;
}

QString StandardPdfGeneration::allocationProfile(const StockAllocationVo& allocation) {
    static const QHash<QString, QString> profiles{
        {QStringLiteral("ROM"), QStringLiteral("purchase_out")},
        {QStringLiteral("CGT"), QStringLiteral("purchase_out")},
        {QStringLiteral("RG"), QStringLiteral("purchase_in")},
        {QStringLiteral("CW"), QStringLiteral("outsource_out")},
        {QStringLiteral("RW"), QStringLiteral("outsource_in")},
        {QStringLiteral("CWT"), QStringLiteral("outsource_cwt")},
        {QStringLiteral("RWT"), QStringLiteral("outsource_rwt")},
        {QStringLiteral("CO"), QStringLiteral("order_out")},
        {QStringLiteral("ROT"), QStringLiteral("order_in")},
        {QStringLiteral("CS"), QStringLiteral("product_out")},
        {QStringLiteral("CST"), QStringLiteral("product_out")},
        {QStringLiteral("CX"), QStringLiteral("product_out")},
        {QStringLiteral("CD"), QStringLiteral("product_out")},
        {QStringLiteral("CB"), QStringLiteral("product_out")},
        {QStringLiteral("CP"), QStringLiteral("product_out")},
        {QStringLiteral("RS"), QStringLiteral("product_in")},
        {QStringLiteral("RST"), QStringLiteral("product_in")},
        {QStringLiteral("RX"), QStringLiteral("product_in")},
        {QStringLiteral("RD"), QStringLiteral("product_in")},
        {QStringLiteral("RB"), QStringLiteral("product_in")},
        {QStringLiteral("RP"), QStringLiteral("product_in")},
    };
    const auto it = allocation.allocType ? profiles.constFind(*allocation.allocType) : profiles.constEnd();
    if (it == profiles.constEnd())
        throw ArgumentError(QStringLiteral("unsupported_allocation_print"));
    return *it;
}

TemplateValue StandardPdfGeneration::allocationData(const std::vector<StockAllocationVo>& allocations,
                                                    const QString& companyName) {
    if (allocations.empty())
        throw ArgumentError(QStringLiteral("print_selection_required"));
    const StockAllocationVo& first = allocations.front();
    const StandardPdfPartner partner = standardPdfPartner(first);
    auto list = std::make_shared<TemplateList>();
    for (const StockAllocationVo& a : allocations) {
        if (a.sts != u"Y")
            throw ArgumentError(QStringLiteral("allocation_not_submitted"));
        if (a.allocType != first.allocType || !(standardPdfPartner(a) == partner) ||
            a.filledDate != first.filledDate || a.createUserId != first.createUserId)
            throw ArgumentError(QStringLiteral("mixed_document_headers_split_selection"));
        list->append(TemplateValue::fromJson(a.toJson()));
    }
    TemplateMap data;
    data.insert(QStringLiteral("companyName"), companyName);
    data.insert(QStringLiteral("filledDate"), standardPdfOptional(first.filledDate));
    data.insert(QStringLiteral("createUserId"), standardPdfOptional(first.createUserId));
    data.insert(QStringLiteral("partner"), standardPdfOptional(partner.id));
    data.insert(QStringLiteral("partnerType"), standardPdfOptional(partner.type));
    data.insert(QStringLiteral("dataList"), TemplateValue(std::move(list)));
    return TemplateValue::map(std::move(data));
}

TemplateValue StandardPdfGeneration::tagLabelData(const BizTagVo& tag,
                                                  const std::function<QString(const BizTagVo&)>& quantityText,
                                                  const NodeVo* node) {
    TemplateValue data = TemplateValue::fromJson(tag.toJson());
    TemplateMap& map = *data.mapPtr();
    map.insert(QStringLiteral("itemId"), standardPdfOptional(tag.belongItemId));
    map.insert(QStringLiteral("displayCode"),
               standardPdfNonEmpty(standardPdfFirst({&tag.tagNo, &tag.cardNo, &tag.id})));
    const std::optional<QString> qr = standardPdfFirst({&tag.cardNo, &tag.tagNo, &tag.id});
    map.insert(QStringLiteral("qrData"), qr ? *qr : standardPdfNoNumber());
    map.insert(QStringLiteral("codeText"), qr ? *qr : standardPdfNoNumber());
    const QString part = tag.partName ? tag.partName->trimmed() : QString();
    map.insert(QStringLiteral("partNameSuffix"), part.isEmpty() ? QString() : QStringLiteral(" - ") + part);
    QString nodeLabel;
    if (node && node->name && !node->name->isEmpty())
        nodeLabel = *node->name;
    else if (node && node->partName && !node->partName->isEmpty())
        nodeLabel = *node->partName;
    else if (node && node->id)
        nodeLabel = *node->id;
    else if (tag.nodeId)
        nodeLabel = *tag.nodeId;
    map.insert(QStringLiteral("nodeLabel"), nodeLabel);
    map.insert(QStringLiteral("quantityText"), quantityText(tag));
    map.insert(QStringLiteral("tagTypeLabel"),
               BizTagTypes::table().label(BizTagTypes::fromValue(tag.tagType)));
    map.insert(QStringLiteral("number"), tag.number ? tag.number->toString() : QString());
    map.insert(QStringLiteral("realAmount"), tag.realAmount ? tag.realAmount->toString() : QString());
    return data;
}

std::vector<std::shared_ptr<NodeVo>> StandardPdfGeneration::processRange(
    const std::vector<std::shared_ptr<NodeVo>>& nodes, const QString& fromNodeId,
    const QString& targetNodeId) {
    qsizetype from = -1;
    qsizetype target = -1;
    for (size_t i = 0; i < nodes.size(); ++i) {
        if (from < 0 && nodes[i]->id == fromNodeId)
            from = static_cast<qsizetype>(i);
        if (target < 0 && nodes[i]->id == targetNodeId)
            target = static_cast<qsizetype>(i);
    }
    if (from < 0 || target < from)
        throw ArgumentError(QStringLiteral("invalid_process_range"));
    return {nodes.begin() + from, nodes.begin() + target + 1};
}

TemplateList StandardPdfGeneration::processRows(const std::vector<std::shared_ptr<NodeVo>>& nodes) {
    TemplateList rows;
    int counter = 0;
    for (const std::shared_ptr<NodeVo>& node : nodes) {
        if (node->type == u"Purchase")
            continue;
        ++counter;
        const QString nodeName = node->name       ? *node->name
                                 : node->partName ? *node->partName
                                 : node->id       ? *node->id
                                                  : QStringLiteral("节点");
        std::vector<std::shared_ptr<BaseProcessVo>> own;
        if (node->nodeProcessList) {
            for (const auto& process : *node->nodeProcessList) {
                if (process && !process->parentId)
                    own.push_back(process);
            }
        }
        if (node->type != u"Outsource" && !own.empty()) {
            for (size_t i = 0; i < own.size(); ++i) {
                TemplateValue row = TemplateValue::fromJson(own[i]->toJson());
                TemplateMap& map = *row.mapPtr();
                const bool single = own.size() == 1;
                map.insert(
                    QStringLiteral("numbering"),
                    single ? QString::number(counter) : QStringLiteral("%1.%2").arg(counter).arg(i + 1));
                const QString ownName = own[i]->name ? own[i]->name->trimmed() : QString();
                if (single || ownName.isEmpty())
                    map.insert(QStringLiteral("name"), nodeName);
                rows.append(row);
            }
            continue;
        }
        TemplateMap row;
        row.insert(QStringLiteral("numbering"), QString::number(counter));
        row.insert(QStringLiteral("name"), nodeName);
        row.insert(QStringLiteral("memo"), standardPdfOptional(node->memo));
        row.insert(QStringLiteral("employeTypeId"), standardPdfOptional(node->employeTypeId));
        row.insert(QStringLiteral("teamId"), standardPdfOptional(node->teamId));
        rows.append(TemplateValue::map(std::move(row)));
    }
    return rows;
}

TemplateValue StandardPdfGeneration::tagProcessData(const BizTagVo& tag,
                                                    const std::vector<std::shared_ptr<NodeVo>>& nodes,
                                                    const QString& fromNodeId, const QString& targetNodeId,
                                                    const QString& companyName, const QString& userName,
                                                    const AppClock& clock) {
    const TemplateList process = processRows(processRange(nodes, fromNodeId, targetNodeId));
    TemplateMap data;
    data.insert(QStringLiteral("id"), standardPdfOptional(tag.batchId));
    data.insert(QStringLiteral("batchId"), standardPdfOptional(tag.batchId));
    data.insert(QStringLiteral("code"),
                standardPdfNonEmpty(
                    standardPdfFirst({&tag.batchCode, &tag.batchId, &tag.tagNo, &tag.cardNo, &tag.id})));
    data.insert(QStringLiteral("targetItemId"), standardPdfOptional(tag.belongItemId));
    data.insert(QStringLiteral("curItemId"), standardPdfOptional(tag.belongItemId));
    const std::optional<Decimal> amount = tag.number ? tag.number : tag.realAmount;
    data.insert(QStringLiteral("originAmount"), amount ? TemplateValue(*amount) : TemplateValue());
    data.insert(QStringLiteral("totalAmount"), amount ? TemplateValue(*amount) : TemplateValue());
    data.insert(QStringLiteral("unitId"), standardPdfOptional(tag.unitId));
    data.insert(QStringLiteral("tagNo"), standardPdfOptional(tag.tagNo));
    data.insert(QStringLiteral("cardNo"), standardPdfOptional(tag.cardNo));
    data.insert(QStringLiteral("nfcCardNo"),
                standardPdfFirst({&tag.cardNo, &tag.tagNo, &tag.id}).value_or(standardPdfNoNumber()));
    data.insert(QStringLiteral("companyName"), companyName);
    data.insert(QStringLiteral("currentUserName"), userName);
    data.insert(QStringLiteral("dataNow"),
                clock.now().toLocalTime().date().toString(QStringLiteral("yyyy-MM-dd")));
    data.insert(QStringLiteral("items"), TemplateValue::list());
    data.insert(QStringLiteral("process"), TemplateValue::list(process));
    return TemplateValue::map(std::move(data));
}
