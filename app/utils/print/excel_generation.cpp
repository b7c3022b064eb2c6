#include "utils/print/excel_generation.h"

#include "utils/async.h"
#include "utils/errors.h"
#include "utils/template/template_value.h"

#include <xlsxwriter.h>
#include <QCoroFuture>
#include <QDir>
#include <QFile>
#include <QFuture>
#include <QTemporaryDir>

#include <utility>

namespace {

QString excelGenerationText(const ExcelCellValue& value) {
    if (const QString* s = std::get_if<QString>(&value))
        return *s;
    if (const qint64* i = std::get_if<qint64>(&value))
        return QString::number(*i);
    if (const double* d = std::get_if<double>(&value))
        return TemplateValue::realText(*d);
    if (const bool* b = std::get_if<bool>(&value))
        return *b ? QStringLiteral("true") : QStringLiteral("false");
    if (const Decimal* d = std::get_if<Decimal>(&value))
        return d->toString();
    if (const QDateTime* t = std::get_if<QDateTime>(&value))
        return t->toString(Qt::ISODateWithMs);
    return QString();
}

}  // namespace

// One workbook being written: a temporary file, the sheet and its formats, the next row.
// Used by one thread at a time.
struct ExcelStandardSheet {
    QTemporaryDir dir;
    QByteArray path;
    QByteArray tmp;
    lxw_workbook* workbook = nullptr;
    lxw_worksheet* sheet = nullptr;
    lxw_format* header = nullptr;
    lxw_format* dateTime = nullptr;
    lxw_format* number = nullptr;
    qint64 nextRow = 0;
    bool failed = false;

    ExcelStandardSheet() {
        if (!dir.isValid()) {
            failed = true;
            return;
        }
        path = QDir::toNativeSeparators(dir.filePath(QStringLiteral("export.xlsx"))).toLocal8Bit();
        tmp = QDir::toNativeSeparators(dir.path()).toLocal8Bit();
        lxw_workbook_options options{};
        options.constant_memory = LXW_TRUE;
        options.tmpdir = tmp.data();
        workbook = workbook_new_opt(path.constData(), &options);
        sheet = workbook ? workbook_add_worksheet(workbook, nullptr) : nullptr;  // "Sheet1"
        if (!sheet) {
            failed = true;
            return;
        }
        header = workbook_add_format(workbook);
        format_set_bold(header);
        format_set_align(header, LXW_ALIGN_CENTER);
        format_set_bg_color(header, 0xE0E0E0);
        dateTime = workbook_add_format(workbook);
        format_set_num_format(dateTime, "yyyy-mm-dd hh:mm:ss");
        format_set_align(dateTime, LXW_ALIGN_LEFT);
        number = workbook_add_format(workbook);
        format_set_align(number, LXW_ALIGN_RIGHT);
    }
    ExcelStandardSheet(const ExcelStandardSheet&) = delete;
    ExcelStandardSheet& operator=(const ExcelStandardSheet&) = delete;
    ~ExcelStandardSheet() {
        if (workbook)
            workbook_close(workbook);
    }

    void write(const ExcelRows& rows) {
        for (const ExcelRow& row : rows) {
            if (failed)
                return;
            writeRow(static_cast<lxw_row_t>(nextRow), row, nextRow == 0);
            ++nextRow;
        }
    }

    void writeRow(lxw_row_t r, const ExcelRow& row, bool isHeader) {
        for (qsizetype j = 0; j < row.size(); ++j) {
            const auto c = static_cast<lxw_col_t>(j);
            const ExcelCellValue& value = row[j];
            lxw_error error = LXW_NO_ERROR;
            if (isHeader) {
                const QByteArray text = excelGenerationText(value).toUtf8();
                error = worksheet_write_string(sheet, r, c, text.constData(), header);
            } else if (std::holds_alternative<std::monostate>(value)) {
                continue;
            } else if (const QDateTime* t = std::get_if<QDateTime>(&value)) {
                lxw_datetime dt{t->date().year(),   t->date().month(),
                                t->date().day(),    t->time().hour(),
                                t->time().minute(), t->time().second() + t->time().msec() / 1000.0};
                error = worksheet_write_datetime(sheet, r, c, &dt, dateTime);
            } else if (const Decimal* d = std::get_if<Decimal>(&value)) {
                error = worksheet_write_number(sheet, r, c, d->toDouble(), number);
            } else if (const double* real = std::get_if<double>(&value)) {
                error = worksheet_write_number(sheet, r, c, *real, number);
            } else if (const qint64* integer = std::get_if<qint64>(&value)) {
                error = worksheet_write_number(sheet, r, c, static_cast<double>(*integer), nullptr);
            } else {
                const QByteArray text = excelGenerationText(value).toUtf8();
                error = worksheet_write_string(sheet, r, c, text.constData(), nullptr);
            }
            if (error != LXW_NO_ERROR) {
                failed = true;
                return;
            }
        }
    }

    std::optional<QByteArray> close() {
        if (failed || !workbook)
            return std::nullopt;
        lxw_workbook* closing = std::exchange(workbook, nullptr);
        if (workbook_close(closing) != LXW_NO_ERROR)
            return std::nullopt;
        QFile file(QString::fromLocal8Bit(path));
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        return file.readAll();
    }
};

std::optional<QByteArray> ExcelGeneration::generateStandardRows(const ExcelRows& rows) {
    ExcelStandardSheet sheet;
    sheet.write(rows);
    return sheet.close();
}

ExcelStreamWriter::ExcelStreamWriter()
    : _sheet(std::make_shared<ExcelStandardSheet>()), _tail(readyFuture()) {}

ExcelStreamWriter::~ExcelStreamWriter() = default;

void ExcelStreamWriter::append(ExcelRows rows) {
    if (!_sheet)
        throw StateError(QStringLiteral("Excel stream closed"));
    if (rows.isEmpty())
        return;
    _queued += rows.size();
    // Each batch waits for the one before: the sheet is written in order, by one thread at a time.
    _tail = _tail.then(QtFuture::Launch::Async,
                       [sheet = _sheet, batch = std::move(rows)] { sheet->write(batch); });
}

QCoro::Task<std::optional<QByteArray>> ExcelStreamWriter::finish() {
    if (!_sheet)
        throw StateError(QStringLiteral("Excel stream closed"));
    QFuture<std::optional<QByteArray>> closing = _tail.then(
        QtFuture::Launch::Async, [sheet = std::exchange(_sheet, nullptr)] { return sheet->close(); });
    _tail = readyFuture();
    co_return co_await closing;
}

std::optional<ExcelLiteralCell> ExcelGeneration::literalValue(const TemplateValue& value) {
    switch (value.kind()) {
        case TemplateValue::Kind::Null:
            return std::nullopt;
        case TemplateValue::Kind::Text:
            return *value.text();
        case TemplateValue::Kind::Boolean:
            return *value.boolean();
        case TemplateValue::Kind::Integer:
            return *value.integer();
        case TemplateValue::Kind::Real:
            return *value.real();
        default:
            throw ArgumentError(QStringLiteral("Expected a validated literal cell"));
    }
}

ExcelCellValue ExcelGeneration::cellValue(const TemplateValue& value) {
    switch (value.kind()) {
        case TemplateValue::Kind::Null:
            return std::monostate();
        case TemplateValue::Kind::Text:
            return *value.text();
        case TemplateValue::Kind::Integer:
            return *value.integer();
        case TemplateValue::Kind::Real:
            return *value.real();
        case TemplateValue::Kind::Boolean:
            return *value.boolean();
        case TemplateValue::Kind::Decimal:
            return *value.decimal();
        case TemplateValue::Kind::DateTime:
            return *value.dateTime();
        default:
            return value.toText();
    }
}
