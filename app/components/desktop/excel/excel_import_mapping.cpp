#include "components/desktop/excel/excel_import_mapping.h"

#include "utils/print/excel_detail_vo.h"
#include "utils/print/xlsx_reader.h"

#include <QUrl>

QList<ExcelSheetColumn> excel_import::headerColumns(const XlsxSheet& sheet) {
    QList<ExcelSheetColumn> out;
    if (sheet.rows.isEmpty())
        return out;
    const QList<XlsxValue>& first = sheet.rows.first();
    for (int i = 0; i < first.size(); ++i)
        if (!std::holds_alternative<std::monostate>(first[i]))
            out.append({i, xlsxValueText(first[i])});
    return out;
}

QList<int> excel_import::matchColumns(const ExcelDetailVo& config, const QList<ExcelSheetColumn>& header) {
    QList<int> out;
    for (const ExcelExtDetailVo& column : config.excelExtList) {
        int found = -1;
        for (const ExcelSheetColumn& h : header)
            if (h.text == column.name) {
                found = h.index;
                break;
            }
        out.append(found);
    }
    return out;
}

namespace {

JsonValue excelImportCellValue(const XlsxValue& value) {
    if (const auto* d = std::get_if<double>(&value))
        return JsonValue(*d);
    if (const auto* s = std::get_if<QString>(&value))
        return JsonValue(*s);
    if (const auto* day = std::get_if<QDate>(&value))
        return JsonValue(day->toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral("T00:00:00.000"));
    if (const auto* time = std::get_if<QDateTime>(&value))
        return JsonValue(time->toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")));
    return JsonValue(xlsxValueText(value));
}

}  // namespace

ExcelImportRows excel_import::sheetToJson(const XlsxSheet& sheet, const ExcelDetailVo& config,
                                          const QList<int>& indices) {
    ExcelImportRows out;
    for (int r = 1; r < sheet.rows.size(); ++r) {
        JsonObject record;
        for (int c = 0; c < static_cast<int>(config.excelExtList.size()) && c < indices.size(); ++c) {
            const ExcelExtDetailVo& column = config.excelExtList[static_cast<size_t>(c)];
            // A column without a record key cannot be sent.
            if (indices[c] < 0 || !column.prop || column.prop->isEmpty())
                continue;
            const XlsxValue& cell = sheet.cell(r, indices[c]);
            if (std::holds_alternative<std::monostate>(cell))
                continue;
            record.insert(*column.prop, excelImportCellValue(cell));
        }
        if (record.isEmpty()) {
            ++out.skippedEmptyRows;
            continue;
        }
        out.rows.append(std::move(record));
    }
    // Empty rows after the last data row are the sheet's end, not rows passed over.
    int trailing = 0;
    for (int r = static_cast<int>(sheet.rows.size()) - 1; r >= 1; --r) {
        bool empty = true;
        for (int c = 0; c < static_cast<int>(config.excelExtList.size()) && c < indices.size() && empty; ++c)
            if (indices[c] >= 0 && !std::holds_alternative<std::monostate>(sheet.cell(r, indices[c])))
                empty = false;
        if (!empty)
            break;
        ++trailing;
    }
    out.skippedEmptyRows = std::max(0, out.skippedEmptyRows - trailing);
    return out;
}

bool excel_import::isSafeImportUrl(const QString& url) {
    if (url.trimmed().isEmpty() || url != url.trimmed())
        return false;
    for (QChar c : url)
        if (c.isSpace() || c.category() == QChar::Other_Control || c == u'\\')
            return false;
    if (url.startsWith(QStringLiteral("//")))
        return false;
    const QString path = url.section(u'?', 0, 0).section(u'#', 0, 0);
    // "http:", "file:" and the like: a colon before the first slash names a scheme.
    const qsizetype colon = path.indexOf(u':');
    if (colon >= 0)
        return false;
    const QString decoded = QUrl::fromPercentEncoding(path.toUtf8());
    if (decoded.contains(u'\\') || decoded.contains(u':'))
        return false;
    for (const QString& segment : decoded.split(u'/'))
        if (segment == u".." || segment == u".")
            return false;
    return true;
}
