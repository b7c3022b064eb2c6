#pragma once

#include "utils/json_value.h"

#include <QList>
#include <QString>

class ExcelDetailVo;
struct XlsxSheet;

// One header cell of a sheet: its column index and text.
struct ExcelSheetColumn {
    int index = 0;
    QString text;
};

// What the mapping hands on: one record per data row, and how many empty rows were passed.
struct ExcelImportRows {
    QList<JsonObject> rows;
    int skippedEmptyRows = 0;
};

namespace excel_import {

// The header cells of the first row that hold a value, in column order.
QList<ExcelSheetColumn> headerColumns(const XlsxSheet& sheet);
// Per target column of the configuration, the sheet column whose header equals its "name"
// exactly (the first such), or -1.
QList<int> matchColumns(const ExcelDetailVo& config, const QList<ExcelSheetColumn>& header);
// The data rows from the second row on as records from each mapped column's "prop" to the
// converted cell. An empty row is passed over and reading goes on.
ExcelImportRows sheetToJson(const XlsxSheet& sheet, const ExcelDetailVo& config, const QList<int>& indices);
// Whether a configuration's import address may be posted to: a path relative to the API
// base, without scheme, host, backslash, blank or ".." segment (also percent-encoded).
bool isSafeImportUrl(const QString& url);

}  // namespace excel_import
