#pragma once

#include "utils/json_value.h"
#include "utils/print/pdf_page_format.h"
#include "utils/template/template_value.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class AppClock;
class AsyncTemplateParser;
class BizTagVo;
class NodeVo;
class PrintTemplateVo;
class StockAllocationVo;

// The operations every PDF-producing screen and the agent go through: render a print
// template as a document or as labels, and build the data objects of the allocation
// document, the tag label and the tag process card. Builders fail with an ArgumentError
// whose message is a code: "print_selection_required", "allocation_not_submitted",
// "mixed_document_headers_split_selection", "unsupported_allocation_print",
// "invalid_process_range".
class StandardPdfGeneration {
public:
    static QCoro::Task<QByteArray> generate(PrintTemplateVo printTemplate, TemplateValue data, bool landscape,
                                            std::optional<PdfPageFormat> format,
                                            const AsyncTemplateParser* parser = nullptr);
    // Refuses templates without a complete page before rendering.
    static QCoro::Task<QByteArray> generateLabels(PrintTemplateVo printTemplate, TemplateList dataList,
                                                  const AsyncTemplateParser* parser = nullptr);

    // The decoded jsonTemplate; it must be a JSON object.
    static JsonValue templateMap(const PrintTemplateVo& printTemplate);
    // The strict page format; FormatException "A complete PDF requires finite positive page
    // dimensions" for roll paper.
    static PdfPageFormat pageFormat(const PrintTemplateVo& printTemplate);

    static QString allocationProfile(const StockAllocationVo& allocation);
    static TemplateValue allocationData(const std::vector<StockAllocationVo>& allocations,
                                        const QString& companyName);
    static TemplateValue tagLabelData(const BizTagVo& tag,
                                      const std::function<QString(const BizTagVo&)>& quantityText,
                                      const NodeVo* node);
    static TemplateValue tagProcessData(const BizTagVo& tag,
                                        const std::vector<std::shared_ptr<NodeVo>>& nodes,
                                        const QString& fromNodeId, const QString& targetNodeId,
                                        const QString& companyName, const QString& userName,
                                        const AppClock& clock);
    static std::vector<std::shared_ptr<NodeVo>> processRange(
        const std::vector<std::shared_ptr<NodeVo>>& nodes, const QString& fromNodeId,
        const QString& targetNodeId);
    static TemplateList processRows(const std::vector<std::shared_ptr<NodeVo>>& nodes);
};
