#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

// Reads back a workbook the app wrote: the first sheet's cells with their types and
// the styles they point at (bold, alignment, fill colour, number format).
struct XlsxStyle {
    bool bold = false;
    QString horizontal;  // "center", "left", "right" or empty
    QString fillRgb;     // "FFE0E0E0" or empty
    QString numberFormat;
};

struct XlsxCell {
    QString type;  // "s", "inlineStr", "str", "b", "n" (a number when the attribute is absent)
    QString value;
    int style = 0;
};

struct XlsxWorkbook {
    QStringList sheetNames;
    QHash<QString, XlsxCell> cells;  // by reference, such as "B2"
    QList<XlsxStyle> styles;
    int lastRow = 0;  // 1-based number of the last row with cells

    // Row and column count from 0; null when the cell is absent.
    const XlsxCell* cell(int row, int column) const;
    XlsxStyle styleOf(const XlsxCell& cell) const;
    static QString reference(int row, int column);
};

// Throws std::runtime_error when the bytes are not a workbook.
XlsxWorkbook readXlsx(const QByteArray& bytes);
