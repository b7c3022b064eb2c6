#pragma once

#include "utils/json_value.h"
#include "utils/print/pdf_fonts.h"
#include "utils/print/pdf_layout.h"
#include "utils/print/pdf_page_format.h"
#include "utils/template/template_value.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <optional>
#include <vector>

class AsyncTemplateParser;
class PdfStaticTemplate;

// The limits of a static template and of its rendering.
struct PdfStaticLimits {
    int maxTableRows = 200;  // rows plus footer rows of all tables together
    int maxColumns = 20;
    int maxNodes = 500;
    int maxDepth = 12;  // the layout node is depth 1
    int maxPages = 20;
};

// Tenant templates are edited by people and rendered against live data: the same node
// and depth limits hold for them, so that a bad template cannot exhaust the stack or
// memory; the page limit is wider, for long statements.
struct PdfDynamicLimits {
    static constexpr int maxNodes = 500;
    static constexpr int maxDepth = 12;
    static constexpr int maxPages = 1000;
};

struct PdfStaticResult {
    QByteArray bytes;
    int pageCount = 0;
};

// Turns a layout template (page title, page settings, a tree of layout nodes) and a data
// object into a PDF: a multi-page document with a running header, or one label page per
// data object. Dynamic mode evaluates every text through the template evaluator and binds
// tables to the data; static mode takes texts literally and checks that everything fits.
// One engine renders one document.
class PdfDynamicEngine {
public:
    // Dynamic mode with the shared evaluator unless another is given.
    explicit PdfDynamicEngine(const AsyncTemplateParser* parser = nullptr);
    // Static mode.
    explicit PdfDynamicEngine(PdfStaticLimits limits);

    const std::optional<PdfStaticLimits>& limits() const { return _limits; }
    int pageCount() const { return _pageCount; }

    // Without a format, or with preferTemplateFormat, the page comes from the template's
    // "pageSettings" (leniently); otherwise the given format turned by `landscape`.
    QCoro::Task<QByteArray> generate(JsonValue templateObject, TemplateValue data,
                                     std::optional<PdfPageFormat> format, bool landscape,
                                     bool preferTemplateFormat = false);
    // One page per data object, on the template's strict page format and label margins.
    QCoro::Task<QByteArray> generateLabels(JsonValue templateObject, TemplateList dataList);
    // Renders a checked static template; every failure is a PdfStaticValidationException.
    static QCoro::Task<PdfStaticResult> generateStatic(PdfStaticTemplate staticTemplate, QString companyName);

    // Dynamic mode: the text rendered by the evaluator; static mode: the text unchanged.
    QCoro::Task<QString> processNodeWithTemplate(QString text, TemplateValue data) const;

    // The text of a dynamic table cell: the row number for a serial column, else the
    // record's value at the column's dotted "field".
    static QString resolvePdfTableCellText(const JsonValue& column, const TemplateValue& record,
                                           qsizetype index);
    // The value at a dotted path, or nothing.
    static TemplateValue getNestedTableValue(const TemplateValue& record, const QString& path);

private:
    bool isStatic() const { return _limits.has_value(); }
    void loadFonts();
    QCoro::Task<std::vector<PdfBoxPtr>> buildSlivers(JsonValue layout, TemplateValue data);
    QCoro::Task<std::vector<PdfBoxPtr>> buildWidgetParts(JsonValue node, TemplateValue data);
    QCoro::Task<PdfBoxPtr> buildWidget(JsonValue node, TemplateValue data);
    QCoro::Task<PdfBoxPtr> buildText(JsonValue node, TemplateValue data, bool spanning = false);
    QCoro::Task<std::vector<PdfBoxPtr>> buildTable(JsonValue node, TemplateValue data);
    QCoro::Task<std::vector<PdfBoxPtr>> buildChildren(JsonValue children, TemplateValue data);
    PdfBoxPtr header(const QString& title, int pageNumber, int pageCount) const;
    PdfTextStyle textStyle(const JsonValue& style) const;

    std::optional<PdfStaticLimits> _limits;
    const AsyncTemplateParser* _parser = nullptr;
    int _pageCount = 0;
    std::optional<PdfFonts> _fonts;
};

// The name-to-alignment lookups of layout nodes, with their defaults.
Qt::Alignment pdfParseAlign(const JsonValue& value);      // container alignment, default centre
PdfMainAlign pdfParseMainAlign(const JsonValue& value);   // default start
Qt::Alignment pdfParseTextAlign(const JsonValue& value);  // default left
