#include "utils/print/pdf_dynamic_engine.h"

#include "utils/errors.h"
#include "utils/print/pdf_errors.h"
#include "utils/print/pdf_static_template.h"
#include "utils/template/async_template_parser.h"

#include <QColor>
#include <QStringList>
#include <cmath>

namespace {

const QString& pdfDynamicEngineLayoutPath() {
    static const QString path = QStringLiteral("$.layout");
    return path;
}

bool pdfDynamicEngineIsTrue(const JsonValue& v) {
    return v.isBool() && v.toBool();
}

std::optional<double> pdfDynamicEngineNumber(const JsonValue& node, QStringView key) {
    const JsonValue& v = node[key];
    if (v.isNull())
        return std::nullopt;
    return v.toNumber().toDouble();
}

double pdfDynamicEngineNumberOr(const JsonValue& node, QStringView key, double fallback) {
    return pdfDynamicEngineNumber(node, key).value_or(fallback);
}

// A flex factor that must be an integer.
int pdfDynamicEngineRequiredFlex(const JsonValue& v) {
    const JsonNumber& n = v.toNumber();
    if (!n.isInteger())
        throw FormatException(QStringLiteral("A column width must be an integer"));
    return static_cast<int>(n.toInt());
}

QString pdfDynamicEngineLiteralText(const JsonValue& v) {
    if (v.isNull())
        return QString();
    if (const QString* s = v.asString())
        return *s;
    return TemplateValue::fromJson(v).toText();
}

// Guards the builders' recursion and size: tenant templates get the static mode's
// node and depth limits.
void pdfDynamicEngineCheckLimits(const JsonValue& node, int depth, int& count) {
    if (!node.isObject())
        return;
    ++count;
    if (count > PdfDynamicLimits::maxNodes)
        throw FormatException(
            QStringLiteral("Template layout has more than %1 nodes").arg(PdfDynamicLimits::maxNodes));
    if (depth > PdfDynamicLimits::maxDepth)
        throw FormatException(QStringLiteral("Template layout is nested deeper than %1 levels")
                                  .arg(PdfDynamicLimits::maxDepth));
    if (const JsonArray* children = node[u"children"].asArray()) {
        for (const JsonValue& child : *children)
            pdfDynamicEngineCheckLimits(child, depth + 1, count);
    }
    pdfDynamicEngineCheckLimits(node[u"child"], depth + 1, count);
    if (const JsonArray* columns = node[u"columns"].asArray()) {
        for (const JsonValue& column : *columns)
            pdfDynamicEngineCheckLimits(column[u"child"], depth + 1, count);
    }
    if (const JsonArray* footers = node[u"footerRows"].asArray()) {
        for (const JsonValue& footer : *footers) {
            if (const JsonArray* cells = footer[u"cells"].asArray()) {
                for (const JsonValue& cell : *cells)
                    pdfDynamicEngineCheckLimits(cell[u"child"], depth + 1, count);
            }
        }
    }
}

Qt::Alignment pdfDynamicEngineColumnAlign(const JsonValue& column) {
    const QString* a = column[u"align"].asString();
    if (a && *a == u"right")
        return Qt::AlignRight;
    if (a && *a == u"left")
        return Qt::AlignLeft;
    return Qt::AlignHCenter;
}

}  // namespace

Qt::Alignment pdfParseAlign(const JsonValue& value) {
    const QString* a = value.asString();
    const QString name = a ? *a : QString();
    if (name == u"topLeft")
        return Qt::AlignTop | Qt::AlignLeft;
    if (name == u"topCenter")
        return Qt::AlignTop | Qt::AlignHCenter;
    if (name == u"topRight")
        return Qt::AlignTop | Qt::AlignRight;
    if (name == u"centerLeft")
        return Qt::AlignVCenter | Qt::AlignLeft;
    if (name == u"centerRight")
        return Qt::AlignVCenter | Qt::AlignRight;
    if (name == u"bottomLeft")
        return Qt::AlignBottom | Qt::AlignLeft;
    if (name == u"bottomCenter")
        return Qt::AlignBottom | Qt::AlignHCenter;
    if (name == u"bottomRight")
        return Qt::AlignBottom | Qt::AlignRight;
    return Qt::AlignCenter;
}

PdfMainAlign pdfParseMainAlign(const JsonValue& value) {
    const QString* a = value.asString();
    if (a && *a == u"spaceBetween")
        return PdfMainAlign::spaceBetween;
    if (a && *a == u"end")
        return PdfMainAlign::end;
    if (a && *a == u"center")
        return PdfMainAlign::center;
    return PdfMainAlign::start;
}

Qt::Alignment pdfParseTextAlign(const JsonValue& value) {
    const QString* a = value.asString();
    if (a && *a == u"right")
        return Qt::AlignRight;
    if (a && *a == u"center")
        return Qt::AlignHCenter;
    return Qt::AlignLeft;
}

PdfDynamicEngine::PdfDynamicEngine(const AsyncTemplateParser* parser)
    : _parser(parser ? parser : &AsyncTemplateParser::shared()) {}

PdfDynamicEngine::PdfDynamicEngine(PdfStaticLimits limits) : _limits(limits) {}

void PdfDynamicEngine::loadFonts() {
    if (!_fonts)
        _fonts = PdfFonts::load();
}

QCoro::Task<QString> PdfDynamicEngine::processNodeWithTemplate(QString text, TemplateValue data) const {
    if (isStatic())
        co_return text;
    co_return co_await _parser->render(text, data);
}

PdfTextStyle PdfDynamicEngine::textStyle(const JsonValue& style) const {
    static const JsonObject empty;
    const JsonObject& s = style.isNull() ? empty : style.toObject();
    const double size = s.value(u"fontSize").isNull() ? 9.0 : s.value(u"fontSize").toNumber().toDouble();
    PdfTextStyle out;
    out.font = pdfDynamicEngineIsTrue(s.value(u"bold")) ? _fonts->bold(size) : _fonts->regular(size);
    const QString* color = s.value(u"color").asString();
    if (color && *color == u"grey")
        out.color = QColor(158, 158, 158);
    else if (color && *color == u"red")
        out.color = QColor(244, 67, 54);
    out.align = pdfParseTextAlign(s.value(u"align"));
    if (!isStatic() && !s.value(u"maxLines").isNull())
        out.maxLines = static_cast<int>(s.value(u"maxLines").toNumber().toInt());
    return out;
}

PdfBoxPtr PdfDynamicEngine::header(const QString& title, int pageNumber, int pageCount) const {
    if (isStatic() && pageNumber > _limits->maxPages)
        throw PdfStaticValidationException(pdfDynamicEngineLayoutPath(), QStringLiteral("limit_exceeded"),
                                           pageNumber, _limits->maxPages);
    PdfTextStyle titleStyle;
    titleStyle.font = _fonts->bold(12);
    titleStyle.align = Qt::AlignHCenter;
    PdfFitCheck check;
    check.enabled = isStatic();
    auto titleBox = std::make_unique<PdfTextBox>(title, titleStyle, false, check);
    titleBox->flex = 1;
    PdfTextStyle labelStyle;
    labelStyle.font = _fonts->regular(6);
    std::vector<PdfBoxPtr> children;
    children.push_back(std::move(titleBox));
    children.push_back(std::make_unique<PdfTextBox>(
        QStringLiteral("页码: %1 / %2").arg(pageNumber).arg(pageCount), labelStyle));
    return std::make_unique<PdfRowBox>(std::move(children), PdfMainAlign::start);
}

QCoro::Task<QByteArray> PdfDynamicEngine::generate(JsonValue templateObject, TemplateValue data,
                                                   std::optional<PdfPageFormat> format, bool landscape,
                                                   bool preferTemplateFormat) {
    PdfDocumentWriter writer;
    PdfPageFormat page;
    if (!format || preferTemplateFormat)
        page = resolveTemplatePageFormat(templateObject, false);
    else
        page = landscape ? format->landscape() : format->portrait();
    const QString pageTitle = pdfDynamicEngineLiteralText(templateObject[u"pageTitle"]);
    loadFonts();

    const JsonValue layout = templateObject[u"layout"];
    layout.toObject();  // must be an object
    if (!isStatic()) {
        int count = 0;
        pdfDynamicEngineCheckLimits(layout, 1, count);
    }
    std::vector<PdfBoxPtr> flow = co_await buildSlivers(layout, data);

    PdfMultiPage section;
    section.format = page;
    section.margins = {PdfDocumentMargins::horizontal, PdfDocumentMargins::vertical,
                       PdfDocumentMargins::horizontal, PdfDocumentMargins::vertical};
    section.cross = PdfCrossAlign::start;
    if (isStatic() && layout[u"type"].asString() && *layout[u"type"].asString() == u"column") {
        const QString* cross = layout[u"crossAxisAlignment"].asString();
        if (cross && *cross == u"center")
            section.cross = PdfCrossAlign::center;
        else if (cross && *cross == u"end")
            section.cross = PdfCrossAlign::end;
        else if (cross && *cross == u"stretch")
            section.cross = PdfCrossAlign::stretch;
    }
    QString companyName;
    if (const TemplateMapPtr map = data.mapPtr())
        companyName = map->value(QStringLiteral("companyName")).toText();
    const QString title = companyName + pageTitle;
    section.header = [this, title](int number, int total) { return header(title, number, total); };
    section.flow = std::move(flow);
    if (!isStatic())
        section.maxPages = PdfDynamicLimits::maxPages;
    _pageCount = writer.addMultiPage(std::move(section));
    co_return writer.save();
}

QCoro::Task<QByteArray> PdfDynamicEngine::generateLabels(JsonValue templateObject, TemplateList dataList) {
    if (dataList.isEmpty())
        throw ArgumentError(QStringLiteral("Invalid argument (dataList): must not be empty"));
    PdfDocumentWriter writer;
    const PdfPageFormat page = resolveTemplatePageFormat(templateObject, true);
    const PdfMargins margins = resolvePageMargins(templateObject[u"pageSettings"]);
    const JsonValue layout = templateObject[u"layout"];
    if (!layout.isObject())
        throw FormatException(QStringLiteral("Template layout must be a JSON object"));
    loadFonts();
    if (!isStatic()) {
        int count = 0;
        pdfDynamicEngineCheckLimits(layout, 1, count);
    }
    for (const TemplateValue& data : dataList) {
        PdfBoxPtr content = co_await buildWidget(layout, data);
        writer.addPage(PdfSinglePage{page, margins, std::move(content)});
    }
    _pageCount = static_cast<int>(dataList.size());
    co_return writer.save();
}

QCoro::Task<PdfStaticResult> PdfDynamicEngine::generateStatic(PdfStaticTemplate staticTemplate,
                                                              QString companyName) {
    PdfDynamicEngine engine(staticTemplate.limits());
    QByteArray bytes;
    try {
        engine.loadFonts();
        TemplateMap data;
        data.insert(QStringLiteral("companyName"), companyName);
        const JsonValue value = staticTemplate.value();
        bytes =
            co_await engine.generate(value, TemplateValue::map(std::move(data)), std::nullopt, false, true);
    } catch (const PdfStaticValidationException&) {
        throw;
    } catch (const FormatException&) {
        throw PdfStaticValidationException(
            pdfDynamicEngineLayoutPath(),
            QStringLiteral("layout_cannot_render_adjust_content_or_dimensions"));
    } catch (const PdfLayoutException&) {
        throw PdfStaticValidationException(
            pdfDynamicEngineLayoutPath(),
            QStringLiteral("layout_cannot_render_adjust_content_or_dimensions"));
    }
    if (engine.pageCount() == 0)
        throw PdfStaticValidationException(pdfDynamicEngineLayoutPath(), QStringLiteral("empty_layout"));
    co_return PdfStaticResult{bytes, engine.pageCount()};
}

QCoro::Task<std::vector<PdfBoxPtr>> PdfDynamicEngine::buildSlivers(JsonValue layout, TemplateValue data) {
    if (layout[u"type"].toString() != u"column")
        co_return co_await buildWidgetParts(layout, data);
    const JsonArray& children = layout[u"children"].toArray();
    std::vector<QCoro::Task<std::vector<PdfBoxPtr>>> pending;
    for (const JsonValue& child : children)
        pending.push_back(buildWidgetParts(child, data));
    std::vector<PdfBoxPtr> parts;
    for (auto& task : pending) {
        std::vector<PdfBoxPtr> built = co_await std::move(task);
        for (PdfBoxPtr& box : built)
            parts.push_back(std::move(box));
    }
    co_return parts;
}

QCoro::Task<std::vector<PdfBoxPtr>> PdfDynamicEngine::buildWidgetParts(JsonValue node, TemplateValue data) {
    const QString type = node[u"type"].toString();
    if (type == u"table")
        co_return co_await buildTable(node, data);
    std::vector<PdfBoxPtr> parts;
    if (isStatic() && type == u"text")
        parts.push_back(co_await buildText(node, data, true));
    else
        parts.push_back(co_await buildWidget(node, data));
    co_return parts;
}

QCoro::Task<std::vector<PdfBoxPtr>> PdfDynamicEngine::buildChildren(JsonValue children, TemplateValue data) {
    std::vector<QCoro::Task<PdfBoxPtr>> pending;
    for (const JsonValue& child : children.toArray())
        pending.push_back(buildWidget(child, data));
    std::vector<PdfBoxPtr> built;
    for (auto& task : pending)
        built.push_back(co_await std::move(task));
    co_return built;
}

QCoro::Task<PdfBoxPtr> PdfDynamicEngine::buildWidget(JsonValue node, TemplateValue data) {
    const QString type = node[u"type"].toString();
    PdfFitCheck check;
    check.enabled = isStatic();

    if (type == u"column") {
        const JsonValue children = node[u"children"];
        std::vector<PdfBoxPtr> built = co_await buildChildren(children, data);
        const QString* cross = node[u"crossAxisAlignment"].asString();
        PdfCrossAlign align = PdfCrossAlign::stretch;
        if (cross && *cross == u"start")
            align = PdfCrossAlign::start;
        else if (cross && *cross == u"center")
            align = PdfCrossAlign::center;
        else if (cross && *cross == u"end")
            align = PdfCrossAlign::end;
        auto column = std::make_unique<PdfColumnBox>(std::move(built), align);
        if (!node[u"width"].isNull())
            column->flex = pdfDynamicEngineRequiredFlex(node[u"width"]);
        co_return column;
    }
    if (type == u"row") {
        const JsonValue children = node[u"children"];
        std::vector<PdfBoxPtr> built = co_await buildChildren(children, data);
        co_return std::make_unique<PdfRowBox>(std::move(built), pdfParseMainAlign(node[u"mainAxisAlignment"]),
                                              check);
    }
    if (type == u"text")
        co_return co_await buildText(node, data, false);
    if (type == u"divider")
        co_return std::make_unique<PdfDividerBox>(pdfDynamicEngineNumberOr(node, u"height", 9));
    if (type == u"spacer")
        co_return std::make_unique<PdfSpacerBox>(pdfDynamicEngineNumberOr(node, u"width", 9),
                                                 pdfDynamicEngineNumberOr(node, u"height", 9));
    if (type == u"container") {
        PdfBoxPtr child;
        if (!node[u"child"].isNull()) {
            const JsonValue childNode = node[u"child"];
            child = co_await buildWidget(childNode, data);
        }
        PdfBorderSides border;
        if (pdfDynamicEngineIsTrue(node[u"border"])) {
            border = {true, true, true, true};
        } else if (!node[u"borderStyle"].isNull()) {
            const JsonObject& sides = node[u"borderStyle"].toObject();
            border = {pdfDynamicEngineIsTrue(sides.value(u"left")),
                      pdfDynamicEngineIsTrue(sides.value(u"top")),
                      pdfDynamicEngineIsTrue(sides.value(u"right")),
                      pdfDynamicEngineIsTrue(sides.value(u"bottom"))};
        }
        const std::optional<double> width = pdfDynamicEngineNumber(node, u"width_fixed");
        const std::optional<double> height = pdfDynamicEngineNumber(node, u"height");
        PdfBoxPtr box = std::make_unique<PdfContainerBox>(std::move(child), width, height,
                                                          pdfParseAlign(node[u"alignment"]), border);
        if (const JsonNumber* flex = node[u"width"].asNumber(); flex && flex->isInteger())
            box->flex = static_cast<int>(flex->toInt());
        if (isStatic())
            box = std::make_unique<PdfCheckedGeometryBox>(std::move(box), width, height, check);
        co_return box;
    }
    if (type == u"barcode") {
        const JsonValue& dataValue = node[u"data"];
        const QString raw =
            dataValue.isNull() ? QStringLiteral("123456") : pdfDynamicEngineLiteralText(dataValue);
        const QString text = co_await processNodeWithTemplate(raw, data);
        const double width = pdfDynamicEngineNumberOr(node, u"width", 50);
        const double height = pdfDynamicEngineNumberOr(node, u"height", 50);
        PdfBoxPtr box = std::make_unique<PdfQrBox>(text, width, height);
        if (isStatic())
            box = std::make_unique<PdfCheckedGeometryBox>(std::move(box), width, height, check);
        co_return box;
    }
    if (type == u"table") {
        std::vector<PdfBoxPtr> parts = co_await buildTable(node, data);
        if (parts.size() == 1)
            co_return std::move(parts.front());
        co_return std::make_unique<PdfColumnBox>(std::move(parts), PdfCrossAlign::center);
    }
    PdfTextStyle style;
    style.font = _fonts->regular(9);
    co_return std::make_unique<PdfTextBox>(QStringLiteral("Unknown: ") + type, style);
}

QCoro::Task<PdfBoxPtr> PdfDynamicEngine::buildText(JsonValue node, TemplateValue data, bool spanning) {
    QString content;
    if (isStatic())
        content = pdfDynamicEngineLiteralText(node[u"content"]);
    else
        content = node[u"content"].toString();
    const QString text = co_await processNodeWithTemplate(content, data);
    PdfFitCheck check;
    check.enabled = isStatic();
    co_return std::make_unique<PdfTextBox>(text, textStyle(node[u"style"]), isStatic() && spanning, check);
}

TemplateValue PdfDynamicEngine::getNestedTableValue(const TemplateValue& record, const QString& path) {
    const TemplateMapPtr map = record.mapPtr();
    if (!path.contains(u'.'))
        return map ? map->value(path) : TemplateValue();
    TemplateValue current = record;
    for (const QString& part : path.split(u'.')) {
        const TemplateMapPtr m = current.mapPtr();
        if (!m)
            return TemplateValue();
        current = m->value(part);
        if (current.isNull())
            return TemplateValue();
    }
    return current;
}

QString PdfDynamicEngine::resolvePdfTableCellText(const JsonValue& column, const TemplateValue& record,
                                                  qsizetype index) {
    if (pdfDynamicEngineIsTrue(column[u"serial"]))
        return QString::number(index + 1);
    if (const QString* field = column[u"field"].asString())
        return getNestedTableValue(record, *field).toText();
    return QString();
}

QCoro::Task<std::vector<PdfBoxPtr>> PdfDynamicEngine::buildTable(JsonValue node, TemplateValue data) {
    // Body records: the data's list under "dataKey", or the static template's literal rows.
    TemplateList records;
    JsonArray literalRows;
    if (isStatic()) {
        if (!node[u"rows"].isNull())
            literalRows = node[u"rows"].toArray();
        for (qsizetype k = 0; k < literalRows.size(); ++k)
            records.append(TemplateValue());
    } else {
        const QString& key = node[u"dataKey"].toString();
        const TemplateMapPtr map = data.mapPtr();
        const TemplateValue list = map ? map->value(key) : TemplateValue();
        if (!list.isNull()) {
            const TemplateListPtr items = list.listPtr();
            if (!items)
                throw FormatException(QStringLiteral("table.dataKey must name a list"));
            for (const TemplateValue& item : *items) {
                if (!item.isMap())
                    throw FormatException(QStringLiteral("table rows must be objects"));
                records.append(item);
            }
        }
    }
    const JsonArray columns = node[u"columns"].isNull() ? JsonArray() : node[u"columns"].toArray();
    const qint64 minRows = isStatic() || node[u"minRows"].isNull() ? 0 : node[u"minRows"].toNumber().toInt();
    if (!isStatic() && !node[u"minRows"].isNull() && !node[u"minRows"].toNumber().isInteger())
        throw FormatException(QStringLiteral("table.minRows must be an integer"));
    const JsonValue& footerValue = node[u"footerRows"];
    if (!footerValue.isNull() && !footerValue.isArray())
        throw FormatException(QStringLiteral("table.footerRows must be a list"));
    const bool hideHeader = !isStatic() && pdfDynamicEngineIsTrue(node[u"hideHeaderWhenEmpty"]);

    std::vector<double> weights;
    std::vector<Qt::Alignment> aligns;
    for (const JsonValue& column : columns) {
        weights.push_back(column[u"weight"].isNull() ? 1.0 : column[u"weight"].toNumber().toDouble());
        aligns.push_back(pdfDynamicEngineColumnAlign(column));
    }
    PdfFitCheck check;
    check.enabled = isStatic();
    PdfTextStyle cellStyle;
    cellStyle.font = _fonts->regular(9);
    const auto textCell = [&](const QString& text, qsizetype i) {
        return PdfTableCell{std::make_unique<PdfTextBox>(text, cellStyle, false, check),
                            aligns[static_cast<size_t>(i)]};
    };

    std::vector<std::vector<PdfTableCell>> rows;
    if (!(hideHeader && records.isEmpty())) {
        std::vector<PdfTableCell> headerRow;
        for (qsizetype i = 0; i < columns.size(); ++i)
            headerRow.push_back(textCell(columns[i][u"header"].toString(), i));
        rows.push_back(std::move(headerRow));
    }
    for (qsizetype k = 0; k < records.size(); ++k) {
        const TemplateValue& record = records[k];
        std::vector<QCoro::Task<PdfBoxPtr>> children;
        std::vector<qsizetype> childColumns;
        std::vector<PdfTableCell> row;
        for (qsizetype i = 0; i < columns.size(); ++i) {
            const JsonValue& column = columns[i];
            if (isStatic()) {
                const JsonValue& cell = literalRows[k][i];
                row.push_back(textCell(pdfDynamicEngineLiteralText(cell), i));
            } else if (pdfDynamicEngineIsTrue(column[u"serial"]) || column[u"child"].isNull()) {
                row.push_back(textCell(resolvePdfTableCellText(column, record, k), i));
            } else {
                children.push_back(buildWidget(column[u"child"], record));
                childColumns.push_back(i);
                row.push_back(PdfTableCell{nullptr, aligns[static_cast<size_t>(i)]});
            }
        }
        for (size_t c = 0; c < children.size(); ++c)
            row[static_cast<size_t>(childColumns[c])].content = co_await std::move(children[c]);
        rows.push_back(std::move(row));
    }
    if (records.size() < minRows) {
        PdfTextStyle blank = cellStyle;
        blank.color = Qt::white;
        for (qint64 k = records.size(); k < minRows; ++k) {
            std::vector<PdfTableCell> row;
            for (qsizetype i = 0; i < columns.size(); ++i)
                row.push_back(PdfTableCell{std::make_unique<PdfTextBox>(QStringLiteral("|"), blank),
                                           aligns[static_cast<size_t>(i)]});
            rows.push_back(std::move(row));
        }
    }
    std::vector<PdfBoxPtr> parts;
    parts.push_back(std::make_unique<PdfTableBox>(weights, std::move(rows)));

    if (!footerValue.isArray())
        co_return parts;
    for (const JsonValue& footer : footerValue.toArray()) {
        if (!footer.isObject())
            throw FormatException(QStringLiteral("table.footerRows items must be objects"));
        const JsonValue& cells = footer[u"cells"];
        if (!cells.isArray())
            throw FormatException(QStringLiteral("table.footerRows[].cells must be a list"));
        const JsonObject rowStyle = footer[u"style"].isObject() ? footer[u"style"].toObject() : JsonObject();
        std::vector<double> cellWeights;
        std::vector<PdfTableCell> footerCells;
        qsizetype position = 0;
        for (const JsonValue& cell : cells.toArray()) {
            if (!cell.isObject())
                throw FormatException(QStringLiteral("table.footerRows[].cells items must be objects"));
            qint64 span = 1;
            if (!cell[u"span"].isNull()) {
                const JsonNumber* n = cell[u"span"].asNumber();
                if (!n || !n->isInteger() || n->toInt() < 1)
                    throw FormatException(
                        QStringLiteral("table.footerRows[].cells[].span must be a positive integer"));
                span = n->toInt();
            }
            if (position + span > columns.size())
                throw FormatException(
                    QStringLiteral("table.footerRows[].cells spans cannot exceed the table column count"));
            double weight = 0;
            for (qsizetype i = position; i < position + span; ++i)
                weight += weights[static_cast<size_t>(i)];
            JsonObject style = rowStyle;
            if (const JsonObject* own = cell[u"style"].asObject()) {
                for (const auto& [key, value] : *own)
                    style.insert(key, value);
            }
            PdfBoxPtr content;
            if (!cell[u"child"].isNull()) {
                if (!cell[u"child"].isObject())
                    throw FormatException(
                        QStringLiteral("table.footerRows[].cells[].child must be an object"));
                const JsonValue childNode = cell[u"child"];
                content = co_await buildWidget(childNode, data);
            } else {
                const JsonValue& text = cell[u"content"];
                if (!text.isNull() && !text.isString())
                    throw FormatException(
                        QStringLiteral("table.footerRows[].cells[].content must be a string"));
                const JsonValue textNode =
                    JsonObject{{QStringLiteral("type"), QStringLiteral("text")},
                               {QStringLiteral("content"), text.isNull() ? QString() : text.toString()},
                               {QStringLiteral("style"), style}};
                content = co_await buildText(textNode, data, false);
            }
            const Qt::Alignment align = cell[u"align"].isNull() ? aligns[static_cast<size_t>(position)]
                                                                : pdfDynamicEngineColumnAlign(cell);
            cellWeights.push_back(weight);
            footerCells.push_back(PdfTableCell{std::move(content), align});
            position += span;
        }
        for (qsizetype i = position; i < columns.size(); ++i) {
            cellWeights.push_back(weights[static_cast<size_t>(i)]);
            footerCells.push_back(PdfTableCell{nullptr, aligns[static_cast<size_t>(i)]});
        }
        std::vector<std::vector<PdfTableCell>> footerRows;
        footerRows.push_back(std::move(footerCells));
        parts.push_back(std::make_unique<PdfTableBox>(cellWeights, std::move(footerRows)));
    }
    co_return parts;
}
