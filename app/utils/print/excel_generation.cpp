#include "utils/print/excel_generation.h"

#include "utils/errors.h"
#include "utils/template/template_value.h"

#include <xlsxwriter.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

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

// Owns a workbook until it is closed.
struct ExcelGenerationWorkbook {
    lxw_workbook* workbook = nullptr;
    ~ExcelGenerationWorkbook() {
        if (workbook)
            workbook_close(workbook);
    }
};

}  // namespace

std::optional<QByteArray> ExcelGeneration::generateStandardRows(const ExcelRows& rows) {
    QTemporaryDir dir;
    if (!dir.isValid())
        return std::nullopt;
    const QByteArray path =
        QDir::toNativeSeparators(dir.filePath(QStringLiteral("export.xlsx"))).toLocal8Bit();
    const QByteArray tmp = QDir::toNativeSeparators(dir.path()).toLocal8Bit();
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    options.tmpdir = const_cast<char*>(tmp.constData());

    ExcelGenerationWorkbook owner;
    owner.workbook = workbook_new_opt(path.constData(), &options);
    if (!owner.workbook)
        return std::nullopt;
    lxw_workbook* wb = owner.workbook;
    lxw_worksheet* sheet = workbook_add_worksheet(wb, nullptr);  // "Sheet1"
    if (!sheet)
        return std::nullopt;

    lxw_format* header = workbook_add_format(wb);
    format_set_bold(header);
    format_set_align(header, LXW_ALIGN_CENTER);
    format_set_bg_color(header, 0xE0E0E0);
    lxw_format* dateTime = workbook_add_format(wb);
    format_set_num_format(dateTime, "yyyy-mm-dd hh:mm:ss");
    format_set_align(dateTime, LXW_ALIGN_LEFT);
    lxw_format* number = workbook_add_format(wb);
    format_set_align(number, LXW_ALIGN_RIGHT);

    for (qsizetype i = 0; i < rows.size(); ++i) {
        const ExcelRow& row = rows[i];
        const auto r = static_cast<lxw_row_t>(i);
        for (qsizetype j = 0; j < row.size(); ++j) {
            const auto c = static_cast<lxw_col_t>(j);
            const ExcelCellValue& value = row[j];
            lxw_error error = LXW_NO_ERROR;
            if (i == 0) {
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
            if (error != LXW_NO_ERROR)
                return std::nullopt;
        }
    }
    lxw_workbook* closing = owner.workbook;
    owner.workbook = nullptr;
    if (workbook_close(closing) != LXW_NO_ERROR)
        return std::nullopt;
    QFile file(QString::fromLocal8Bit(path));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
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
