#pragma once

#include "utils/print/excel_detail_vo.h"
#include "utils/print/excel_generation.h"
#include "utils/template/template_value.h"

#include <QByteArray>
#include <QCoroTask>
#include <functional>
#include <optional>
#include <vector>

class AsyncTemplateParser;

// Loads the rows from `begin`, at most `pageSize` of them.
using ExcelPageLoader = std::function<QCoro::Task<TemplateList>(qint64 begin, qint64 pageSize)>;
// Completes a row (an export profile); may answer the same map.
using ExcelRowTransformer = std::function<QCoro::Task<TemplateMapPtr>(TemplateMapPtr row)>;
// Takes the next rows of the table being exported, the header first.
using ExcelRowSink = std::function<void(ExcelRows rows)>;
// Fails when the export no longer matches what the user sees (tenant switched and the like).
using ExcelCurrencyCheck = std::function<QCoro::Task<>()>;

// The export pipeline of the list pages and the agent: page through the rows, let the
// profile complete each, read or compute one value per column, and write the workbook
// off the UI thread.
struct ExcelWorkbook {
    std::optional<QByteArray> bytes;  // none when it could not be encoded
    qint64 rows = 0;                  // data rows, without the header
};

class StandardExcelExport {
public:
    static constexpr qint64 pageSize = 5000;

    // The header row, then one row per loaded row. Throws ArgumentError "Invalid export
    // shape" without columns; every other failure ends the export unchanged.
    static QCoro::Task<ExcelRows> collect(std::vector<ExcelExtDetailVo> columns, ExcelPageLoader loader,
                                          ExcelRowTransformer transformer = {},
                                          ExcelCurrencyCheck ensureCurrent = {},
                                          const AsyncTemplateParser* parser = nullptr);
    // The same rows handed to `sink` page by page; answers the number of data rows.
    static QCoro::Task<qint64> stream(std::vector<ExcelExtDetailVo> columns, ExcelPageLoader loader,
                                      ExcelRowSink sink, ExcelRowTransformer transformer = {},
                                      ExcelCurrencyCheck ensureCurrent = {},
                                      const AsyncTemplateParser* parser = nullptr);
    // The workbook of those rows, each page written on a worker thread while the next one
    // loads. Throws as collect() does.
    static QCoro::Task<ExcelWorkbook> write(std::vector<ExcelExtDetailVo> columns, ExcelPageLoader loader,
                                            ExcelRowTransformer transformer = {},
                                            ExcelCurrencyCheck ensureCurrent = {},
                                            const AsyncTemplateParser* parser = nullptr);
    // The workbook's bytes, built on a worker thread from a copy of the rows. Throws
    // StateError "Excel encoding failed".
    static QCoro::Task<QByteArray> encode(ExcelRows rows);
};
