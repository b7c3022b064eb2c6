#include "utils/print/pdf_errors.h"

namespace {

QString pdfErrorsStaticText(const QString& path, const QString& code, std::optional<qint64> actual,
                            std::optional<qint64> limit) {
    QString text = path + QStringLiteral(": ") + code;
    if (actual)
        text += QStringLiteral(" (actual=%1, limit=%2)").arg(*actual).arg(limit.value_or(0));
    return text;
}

}  // namespace

PdfStaticValidationException::PdfStaticValidationException(QString path, QString code,
                                                           std::optional<qint64> actual,
                                                           std::optional<qint64> limit)
    : TarnoError(pdfErrorsStaticText(path, code, actual, limit))
    , _path(std::move(path))
    , _code(std::move(code))
    , _actual(actual)
    , _limit(limit) {}
