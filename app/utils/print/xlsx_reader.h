#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <variant>

// A cell value as the workbook stores it: an integer written without fraction, a real
// number, text (rich-text runs joined), a day, a day with a time, a boolean, or the text of
// a time, formula result or error that is read as given.
struct XlsxOther {
    QString text;
    bool operator==(const XlsxOther&) const = default;
};
using XlsxValue = std::variant<std::monostate, qint64, double, QString, QDate, QDateTime, bool, XlsxOther>;

// The text form of a value, as an import hands on cells it does not convert ("3" for 3).
QString xlsxValueText(const XlsxValue& value);

struct XlsxSheet {
    QString name;
    // Row by row from the top, each as wide as its last cell; absent cells are monostate.
    QList<QList<XlsxValue>> rows;

    const XlsxValue& cell(int row, int column) const;
};

struct XlsxBook {
    QList<XlsxSheet> sheets;
    int defaultSheet = 0;  // the active tab of the workbook

    QStringList sheetNames() const;
    const XlsxSheet* sheet(const QString& name) const;
};

// Decodes .xlsx bytes (minizip from memory, QXmlStreamReader). Pure and thread-safe, so it
// runs off the UI thread. Throws FormatException when the bytes are no workbook or a limit
// is passed: the compressed file, any one part, all parts together, and the cell count.
class XlsxReader {
public:
    struct Limits {
        qint64 maxFileBytes = 32LL << 20;
        qint64 maxEntryBytes = 128LL << 20;
        qint64 maxTotalBytes = 256LL << 20;
        qint64 maxCells = 5'000'000;
    };
    static XlsxBook read(const QByteArray& bytes, const Limits& limits);
    static XlsxBook read(const QByteArray& bytes) { return read(bytes, Limits{}); }
};
