#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QDateTime>
#include <QFuture>
#include <QList>
#include <QString>
#include <memory>
#include <optional>
#include <variant>

#include "utils/decimal.h"

class TemplateValue;
struct ExcelStandardSheet;

// One cell value a workbook can hold, safe to hand to another thread.
using ExcelCellValue = std::variant<std::monostate, QString, qint64, double, bool, Decimal, QDateTime>;
using ExcelRow = QList<ExcelCellValue>;
using ExcelRows = QList<ExcelRow>;

// A literal cell of a custom workbook: text, boolean, integer or real number.
using ExcelLiteralCell = std::variant<QString, bool, qint64, double>;

class ExcelGeneration {
public:
    // A one-sheet workbook: row 0 the bold, centred, grey header; date-times with the
    // format "yyyy-mm-dd hh:mm:ss" aligned left; decimals and reals aligned right;
    // integers as numbers; everything else as text. None when it cannot be encoded.
    static std::optional<QByteArray> generateStandardRows(const ExcelRows& rows);
    // The cell of a literal value; none for nothing. Throws ArgumentError "Expected a
    // validated literal cell" for maps, lists and the like.
    static std::optional<ExcelLiteralCell> literalValue(const TemplateValue& value);
    // The value as a workbook cell: containers and records become their text.
    static ExcelCellValue cellValue(const TemplateValue& value);
};

// The standard workbook written batch by batch on worker threads while the caller loads
// the next batch. Batches are written in the order they are appended.
class ExcelStreamWriter {
public:
    ExcelStreamWriter();
    ~ExcelStreamWriter();
    ExcelStreamWriter(const ExcelStreamWriter&) = delete;
    ExcelStreamWriter& operator=(const ExcelStreamWriter&) = delete;

    // The first row appended is the header. Throws StateError after finish().
    void append(ExcelRows rows);
    qint64 queuedRows() const { return _queued; }
    // The workbook's bytes once every batch is written, none when a batch could not be
    // encoded; called once.
    QCoro::Task<std::optional<QByteArray>> finish();

private:
    std::shared_ptr<ExcelStandardSheet> _sheet;
    QFuture<void> _tail;
    qint64 _queued = 0;
};
