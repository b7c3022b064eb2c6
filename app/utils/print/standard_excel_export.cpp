#include "utils/print/standard_excel_export.h"

#include "utils/errors.h"
#include "utils/template/async_template_parser.h"

#include <QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>

namespace {

TemplateValue standardExcelExportPath(const TemplateMapPtr& row, const QStringList& path) {
    TemplateValue current(row);
    for (const QString& segment : path) {
        const TemplateMapPtr map = current.mapPtr();
        if (!map)
            return TemplateValue();
        current = map->value(segment);
    }
    return current;
}

}  // namespace

QCoro::Task<ExcelRows> StandardExcelExport::collect(std::vector<ExcelExtDetailVo> columns,
                                                    ExcelPageLoader loader, ExcelRowTransformer transformer,
                                                    ExcelCurrencyCheck ensureCurrent,
                                                    const AsyncTemplateParser* parser) {
    ExcelRows rows;
    ExcelRowSink sink = [&rows](ExcelRows batch) { rows.append(std::move(batch)); };
    QCoro::Task<qint64> streaming = stream(std::move(columns), std::move(loader), std::move(sink),
                                           std::move(transformer), std::move(ensureCurrent), parser);
    co_await std::move(streaming);
    co_return rows;
}

QCoro::Task<ExcelWorkbook> StandardExcelExport::write(std::vector<ExcelExtDetailVo> columns,
                                                      ExcelPageLoader loader, ExcelRowTransformer transformer,
                                                      ExcelCurrencyCheck ensureCurrent,
                                                      const AsyncTemplateParser* parser) {
    ExcelStreamWriter writer;
    ExcelRowSink sink = [&writer](ExcelRows batch) { writer.append(std::move(batch)); };
    QCoro::Task<qint64> streaming = stream(std::move(columns), std::move(loader), std::move(sink),
                                           std::move(transformer), std::move(ensureCurrent), parser);
    ExcelWorkbook workbook;
    workbook.rows = co_await std::move(streaming);
    QCoro::Task<std::optional<QByteArray>> finishing = writer.finish();
    workbook.bytes = co_await std::move(finishing);
    co_return workbook;
}

QCoro::Task<qint64> StandardExcelExport::stream(std::vector<ExcelExtDetailVo> columns, ExcelPageLoader loader,
                                                ExcelRowSink sink, ExcelRowTransformer transformer,
                                                ExcelCurrencyCheck ensureCurrent,
                                                const AsyncTemplateParser* parser) {
    if (columns.empty())
        throw ArgumentError(QStringLiteral("Invalid export shape"));
    const AsyncTemplateParser& evaluator = parser ? *parser : AsyncTemplateParser::shared();
    ExcelRow header;
    std::vector<QStringList> paths;
    paths.reserve(columns.size());
    for (const ExcelExtDetailVo& column : columns) {
        header.append(column.name);
        paths.push_back(column.prop ? column.prop->split(u'.') : QStringList());
    }
    sink(ExcelRows{std::move(header)});
    qint64 written = 0;

    qint64 begin = 0;
    while (true) {
        if (ensureCurrent)
            co_await ensureCurrent();
        const TemplateList page = co_await loader(begin, pageSize);
        if (ensureCurrent)
            co_await ensureCurrent();
        ExcelRows rows;
        rows.reserve(page.size());
        for (const TemplateValue& source : page) {
            if (ensureCurrent)
                co_await ensureCurrent();
            const TemplateMapPtr sourceMap = source.mapPtr();
            if (!sourceMap)
                throw ArgumentError(QStringLiteral("Export rows must be objects"));
            // The page's own map is read as it is; a copy is made only for a row that changes.
            TemplateMapPtr row = sourceMap;
            if (transformer)
                row = co_await transformer(std::make_shared<TemplateMap>(*sourceMap));
            if (const TemplateMapPtr custom = row->value(QStringLiteral("customizeProps")).mapPtr()) {
                if (row == sourceMap)
                    row = std::make_shared<TemplateMap>(*sourceMap);
                for (const auto& [key, value] : *custom)
                    row->insert(key, value);
                row->remove(QStringLiteral("customizeProps"));
            }
            ExcelRow cells;
            cells.reserve(static_cast<qsizetype>(columns.size()));
            const TemplateValue rowValue(row);
            for (std::size_t i = 0; i < columns.size(); ++i) {
                const ExcelExtDetailVo& column = columns[i];
                TemplateValue value;
                if (!column.prop) {
                    if (!column.type.isEmpty())
                        value = co_await evaluator.evalExpression(column.type, rowValue);
                } else {
                    value = standardExcelExportPath(row, paths[i]);
                    if (column.type == u"decimal" && value.isText())
                        value = Decimal::parse(*value.text());
                }
                cells.append(ExcelGeneration::cellValue(value));
            }
            rows.append(std::move(cells));
        }
        written += rows.size();
        // Handed on page by page: a writer can encode this page while the next one loads.
        sink(std::move(rows));
        begin += pageSize;
        if (page.size() < pageSize)
            break;
    }
    co_return written;
}

QCoro::Task<QByteArray> StandardExcelExport::encode(ExcelRows rows) {
    // The worker gets its own copy; nothing it touches is shared with the UI thread.
    QFuture<std::optional<QByteArray>> work =
        QtConcurrent::run([copy = std::move(rows)] { return ExcelGeneration::generateStandardRows(copy); });
    const std::optional<QByteArray> bytes = co_await work;
    if (!bytes)
        throw StateError(QStringLiteral("Excel encoding failed"));
    co_return *bytes;
}
