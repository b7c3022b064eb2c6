#include "utils/print/pdf_static_template.h"

#include "utils/json_reader.h"
#include "utils/json_writer.h"
#include "utils/print/pdf_errors.h"
#include "utils/print/pdf_page_format.h"

#include <QStringList>
#include <cmath>

namespace {

class PdfStaticTemplateValidator {
public:
    explicit PdfStaticTemplateValidator(const PdfStaticLimits& limits) : _limits(limits) {}

    int rowCount() const { return _rowCount; }

    [[noreturn]] void fail(const QString& path, const char* code) const {
        throw PdfStaticValidationException(path, QString::fromLatin1(code));
    }

    const JsonObject& map(const JsonValue& value, const QString& path) const {
        if (!value.isObject())
            fail(path, "object_required");
        return value.toObject();
    }

    void keys(const JsonObject& object, const QStringList& allowed, const QString& path) const {
        for (const auto& [key, value] : object) {
            if (!allowed.contains(key))
                fail(path + u'.' + key, "unsupported_field");
        }
    }

    const QString& string(const JsonValue& value, const QString& path) const {
        if (!value.isString())
            fail(path, "string_required");
        return value.toString();
    }

    void boolean(const JsonValue& value, const QString& path) const {
        if (!value.isBool())
            fail(path, "boolean_required");
    }

    const JsonArray& list(const JsonValue& value, const QString& path) const {
        if (!value.isArray())
            fail(path, "array_required");
        return value.toArray();
    }

    void choice(const JsonValue& value, const QStringList& allowed, const QString& path) const {
        if (!value.isString() || !allowed.contains(value.toString()))
            fail(path, "unsupported_value");
    }

    double number(const JsonValue& value, const QString& path, bool integer = false,
                  bool zero = false) const {
        const char* code = integer ? "positive_integer_required" : "positive_finite_number_required";
        const JsonNumber* n = value.asNumber();
        if (!n)
            fail(path, code);
        const double d = n->toDouble();
        if (!std::isfinite(d) || (zero ? d < 0 : d <= 0))
            fail(path, code);
        if (integer && (!n->isInteger() && d != std::floor(d)))
            fail(path, code);
        return d;
    }

    void maximum(const QString& path, qint64 actual, qint64 limit) const {
        if (actual > limit)
            throw PdfStaticValidationException(path, QStringLiteral("limit_exceeded"), actual, limit);
    }

    void page(const JsonValue& value) {
        const QString path = QStringLiteral("$.pageSettings");
        const JsonObject& settings = map(value, path);
        keys(settings,
             {QStringLiteral("size"), QStringLiteral("orientation"), QStringLiteral("width"),
              QStringLiteral("height"), QStringLiteral("unit")},
             path);
        if (settings.contains(u"orientation"))
            choice(settings.value(u"orientation"), {QStringLiteral("portrait"), QStringLiteral("landscape")},
                   path + QStringLiteral(".orientation"));
        if (settings.contains(u"width") || settings.contains(u"height")) {
            if (settings.contains(u"size"))
                fail(path + QStringLiteral(".size"), "size_and_dimensions_are_exclusive");
            number(settings.value(u"width"), path + QStringLiteral(".width"));
            number(settings.value(u"height"), path + QStringLiteral(".height"));
            if (settings.contains(u"unit"))
                choice(settings.value(u"unit"),
                       {QStringLiteral("mm"), QStringLiteral("cm"), QStringLiteral("in"),
                        QStringLiteral("inch"), QStringLiteral("pt"), QStringLiteral("point")},
                       path + QStringLiteral(".unit"));
        } else {
            if (settings.contains(u"unit"))
                fail(path + QStringLiteral(".unit"), "unit_requires_dimensions");
            if (settings.contains(u"size"))
                choice(settings.value(u"size"),
                       {QStringLiteral("a3"), QStringLiteral("a4"), QStringLiteral("a5"),
                        QStringLiteral("a4_half"), QStringLiteral("a4_third")},
                       path + QStringLiteral(".size"));
        }
        const PdfPageFormat format =
            resolveTemplatePageFormat(JsonObject{{QStringLiteral("pageSettings"), value}}, false);
        if (!std::isfinite(format.width) || !std::isfinite(format.height))
            fail(path, "finite_paper_dimensions_required");
        if (format.width <= 12 * PdfPageFormat::mm + 20 || format.height <= 20 * PdfPageFormat::mm + 30)
            fail(path, "paper_too_small_for_report_margins_and_header");
    }

    void node(const JsonValue& value, const QString& path, int depth, bool inRow = false) {
        ++_nodeCount;
        maximum(path, _nodeCount, _limits.maxNodes);
        maximum(path, depth, _limits.maxDepth);
        const JsonObject& object = map(value, path);
        static const QStringList types{QStringLiteral("text"),    QStringLiteral("row"),
                                       QStringLiteral("column"),  QStringLiteral("container"),
                                       QStringLiteral("spacer"),  QStringLiteral("divider"),
                                       QStringLiteral("barcode"), QStringLiteral("table")};
        const JsonValue& typeValue = object.value(u"type");
        if (!typeValue.isString() || !types.contains(typeValue.toString()))
            fail(path + QStringLiteral(".type"), "unsupported_node");
        const QString type = typeValue.toString();
        keys(object, allowedKeys(type), path);

        for (const QString& key : {QStringLiteral("height"), QStringLiteral("width_fixed")}) {
            if (object.contains(key))
                number(object.value(key), path + u'.' + key, false, type == u"spacer");
        }
        if (object.contains(u"width")) {
            const bool flexible = type == u"column" || type == u"container";
            number(object.value(u"width"), path + QStringLiteral(".width"), flexible, type == u"spacer");
            if (flexible && !inRow)
                fail(path + QStringLiteral(".width"), "flex_width_requires_row_parent");
        }

        if (type == u"text") {
            if (!object.contains(u"content"))
                fail(path + QStringLiteral(".content"), "content_required");
            if (!object.value(u"content").isNull())
                string(object.value(u"content"), path + QStringLiteral(".content"));
            if (object.contains(u"style"))
                style(object.value(u"style"), path + QStringLiteral(".style"));
        } else if (type == u"barcode") {
            const QString& data = string(object.value(u"data"), path + QStringLiteral(".data"));
            if (data.isEmpty())
                fail(path + QStringLiteral(".data"), "nonempty_barcode_required");
        } else if (type == u"container") {
            if (object.contains(u"alignment"))
                choice(object.value(u"alignment"),
                       {QStringLiteral("topLeft"), QStringLiteral("topCenter"), QStringLiteral("topRight"),
                        QStringLiteral("centerLeft"), QStringLiteral("center"), QStringLiteral("centerRight"),
                        QStringLiteral("bottomLeft"), QStringLiteral("bottomCenter"),
                        QStringLiteral("bottomRight")},
                       path + QStringLiteral(".alignment"));
            if (object.contains(u"border"))
                boolean(object.value(u"border"), path + QStringLiteral(".border"));
            if (object.contains(u"borderStyle")) {
                const QString sidesPath = path + QStringLiteral(".borderStyle");
                const JsonObject& sides = map(object.value(u"borderStyle"), sidesPath);
                keys(sides,
                     {QStringLiteral("left"), QStringLiteral("right"), QStringLiteral("top"),
                      QStringLiteral("bottom")},
                     sidesPath);
                for (const auto& [key, side] : sides)
                    boolean(side, sidesPath + u'.' + key);
            }
            if (object.contains(u"child"))
                node(object.value(u"child"), path + QStringLiteral(".child"), depth + 1, false);
        } else if (type == u"row" || type == u"column") {
            const JsonArray& children = list(object.value(u"children"), path + QStringLiteral(".children"));
            if (object.contains(u"mainAxisAlignment"))
                choice(object.value(u"mainAxisAlignment"),
                       {QStringLiteral("start"), QStringLiteral("center"), QStringLiteral("end"),
                        QStringLiteral("spaceBetween")},
                       path + QStringLiteral(".mainAxisAlignment"));
            if (object.contains(u"crossAxisAlignment"))
                choice(object.value(u"crossAxisAlignment"),
                       {QStringLiteral("start"), QStringLiteral("center"), QStringLiteral("end"),
                        QStringLiteral("stretch")},
                       path + QStringLiteral(".crossAxisAlignment"));
            for (qsizetype i = 0; i < children.size(); ++i)
                node(children[i], path + QStringLiteral(".children[%1]").arg(i), depth + 1, type == u"row");
        } else if (type == u"table") {
            table(object, path, depth);
        }
    }

    void table(const JsonObject& object, const QString& path, int depth) {
        const JsonArray& columns = list(object.value(u"columns"), path + QStringLiteral(".columns"));
        if (columns.isEmpty())
            fail(path + QStringLiteral(".columns"), "at_least_one_column_required");
        maximum(path + QStringLiteral(".columns"), columns.size(), _limits.maxColumns);
        double weightSum = 0;
        for (qsizetype i = 0; i < columns.size(); ++i) {
            const QString columnPath = path + QStringLiteral(".columns[%1]").arg(i);
            const JsonObject& column = map(columns[i], columnPath);
            keys(column, {QStringLiteral("header"), QStringLiteral("weight"), QStringLiteral("align")},
                 columnPath);
            string(column.value(u"header"), columnPath + QStringLiteral(".header"));
            double weight = 1;
            if (column.contains(u"weight"))
                weight = number(column.value(u"weight"), columnPath + QStringLiteral(".weight"));
            weightSum += weight;
            if (!std::isfinite(weightSum))
                fail(columnPath + QStringLiteral(".weight"), "column_weight_sum_must_be_finite");
            if (column.contains(u"align"))
                choice(column.value(u"align"),
                       {QStringLiteral("left"), QStringLiteral("center"), QStringLiteral("right")},
                       columnPath + QStringLiteral(".align"));
        }

        const JsonArray& rows = list(object.value(u"rows"), path + QStringLiteral(".rows"));
        _rowCount += static_cast<int>(rows.size());
        maximum(path + QStringLiteral(".rows"), _rowCount, _limits.maxTableRows);
        for (qsizetype j = 0; j < rows.size(); ++j) {
            const QString rowPath = path + QStringLiteral(".rows[%1]").arg(j);
            const JsonArray& row = list(rows[j], rowPath);
            if (row.size() != columns.size())
                throw PdfStaticValidationException(rowPath, QStringLiteral("row_width_mismatch"), row.size(),
                                                   columns.size());
            for (qsizetype k = 0; k < row.size(); ++k) {
                const JsonValue& cell = row[k];
                const bool literal = cell.isNull() || cell.isString() || cell.isBool() ||
                                     (cell.isNumber() && std::isfinite(cell.toNumber().toDouble()));
                if (!literal)
                    fail(rowPath + QStringLiteral("[%1]").arg(k), "literal_cell_required");
            }
        }

        if (!object.contains(u"footerRows"))
            return;
        const JsonArray& footers = list(object.value(u"footerRows"), path + QStringLiteral(".footerRows"));
        _rowCount += static_cast<int>(footers.size());
        maximum(path + QStringLiteral(".footerRows"), _rowCount, _limits.maxTableRows);
        for (qsizetype j = 0; j < footers.size(); ++j) {
            const QString rowPath = path + QStringLiteral(".footerRows[%1]").arg(j);
            const JsonObject& footer = map(footers[j], rowPath);
            keys(footer, {QStringLiteral("cells"), QStringLiteral("style")}, rowPath);
            if (footer.contains(u"style"))
                style(footer.value(u"style"), rowPath + QStringLiteral(".style"));
            const JsonArray& cells = list(footer.value(u"cells"), rowPath + QStringLiteral(".cells"));
            if (cells.isEmpty())
                fail(rowPath + QStringLiteral(".cells"), "at_least_one_cell_required");
            qint64 spans = 0;
            for (qsizetype k = 0; k < cells.size(); ++k) {
                const QString cellPath = rowPath + QStringLiteral(".cells[%1]").arg(k);
                const JsonObject& cell = map(cells[k], cellPath);
                keys(cell,
                     {QStringLiteral("span"), QStringLiteral("content"), QStringLiteral("child"),
                      QStringLiteral("style"), QStringLiteral("align")},
                     cellPath);
                qint64 span = 1;
                if (cell.contains(u"span"))
                    span = static_cast<qint64>(
                        number(cell.value(u"span"), cellPath + QStringLiteral(".span"), true));
                spans += span;
                if (spans > columns.size())
                    fail(cellPath + QStringLiteral(".span"), "footer_span_exceeds_columns");
                if (cell.contains(u"align"))
                    choice(cell.value(u"align"),
                           {QStringLiteral("left"), QStringLiteral("center"), QStringLiteral("right")},
                           cellPath + QStringLiteral(".align"));
                if (cell.contains(u"style"))
                    style(cell.value(u"style"), cellPath + QStringLiteral(".style"));
                if (!cell.contains(u"child")) {
                    if (!cell.value(u"content").isNull())
                        string(cell.value(u"content"), cellPath + QStringLiteral(".content"));
                } else {
                    if (cell.contains(u"content"))
                        fail(cellPath, "content_and_child_are_exclusive");
                    node(cell.value(u"child"), cellPath + QStringLiteral(".child"), depth + 1, false);
                }
            }
        }
    }

    void style(const JsonValue& value, const QString& path) const {
        const JsonObject& object = map(value, path);
        keys(object,
             {QStringLiteral("bold"), QStringLiteral("color"), QStringLiteral("align"),
              QStringLiteral("fontSize")},
             path);
        if (object.contains(u"bold"))
            boolean(object.value(u"bold"), path + QStringLiteral(".bold"));
        if (object.contains(u"color"))
            choice(object.value(u"color"),
                   {QStringLiteral("black"), QStringLiteral("grey"), QStringLiteral("red")},
                   path + QStringLiteral(".color"));
        if (object.contains(u"align"))
            choice(object.value(u"align"),
                   {QStringLiteral("left"), QStringLiteral("center"), QStringLiteral("right")},
                   path + QStringLiteral(".align"));
        if (object.contains(u"fontSize")) {
            const double size = number(object.value(u"fontSize"), path + QStringLiteral(".fontSize"));
            if (size < 6)
                fail(path + QStringLiteral(".fontSize"), "font_size_must_be_at_least_6pt");
        }
    }

private:
    static QStringList allowedKeys(const QString& type) {
        if (type == u"text")
            return {QStringLiteral("type"), QStringLiteral("content"), QStringLiteral("style")};
        if (type == u"row")
            return {QStringLiteral("type"), QStringLiteral("children"), QStringLiteral("mainAxisAlignment")};
        if (type == u"column")
            return {QStringLiteral("type"), QStringLiteral("children"), QStringLiteral("crossAxisAlignment"),
                    QStringLiteral("width")};
        if (type == u"container")
            return {QStringLiteral("type"),        QStringLiteral("child"),      QStringLiteral("height"),
                    QStringLiteral("width_fixed"), QStringLiteral("width"),      QStringLiteral("alignment"),
                    QStringLiteral("border"),      QStringLiteral("borderStyle")};
        if (type == u"spacer")
            return {QStringLiteral("type"), QStringLiteral("height"), QStringLiteral("width")};
        if (type == u"divider")
            return {QStringLiteral("type"), QStringLiteral("height")};
        if (type == u"barcode")
            return {QStringLiteral("type"), QStringLiteral("data"), QStringLiteral("height"),
                    QStringLiteral("width")};
        return {QStringLiteral("type"), QStringLiteral("columns"), QStringLiteral("rows"),
                QStringLiteral("footerRows")};
    }

    const PdfStaticLimits& _limits;
    int _nodeCount = 0;
    int _rowCount = 0;
};

}  // namespace

PdfStaticTemplate PdfStaticTemplate::decode(const JsonValue& value) {
    const PdfStaticLimits limits;
    PdfStaticTemplateValidator validator(limits);
    const JsonObject& root = validator.map(value, QStringLiteral("$"));
    validator.keys(root,
                   {QStringLiteral("pageTitle"), QStringLiteral("pageSettings"), QStringLiteral("layout")},
                   QStringLiteral("$"));
    if (root.contains(u"pageTitle"))
        validator.string(root.value(u"pageTitle"), QStringLiteral("$.pageTitle"));
    if (root.contains(u"pageSettings"))
        validator.page(root.value(u"pageSettings"));
    validator.node(root.value(u"layout"), QStringLiteral("$.layout"), 1);
    return PdfStaticTemplate(JsonWriter::writeUtf8(value), limits, validator.rowCount());
}

JsonValue PdfStaticTemplate::value() const {
    return JsonReader::parse(_json);
}
