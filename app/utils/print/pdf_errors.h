#pragma once

#include "utils/errors.h"

#include <QString>
#include <optional>

// A failure the PDF writer reports about the content itself: an element that cannot
// continue across pages and is taller than a page, or too many pages.
class PdfLayoutException : public TarnoError {
public:
    using TarnoError::TarnoError;
};

// A checked static template or its rendering broke a rule: where (a JSON path from
// "$"), why (a snake_case code) and, for limits, the actual value and the limit.
class PdfStaticValidationException : public TarnoError {
public:
    PdfStaticValidationException(QString path, QString code, std::optional<qint64> actual = std::nullopt,
                                 std::optional<qint64> limit = std::nullopt);

    const QString& path() const { return _path; }
    const QString& code() const { return _code; }
    std::optional<qint64> actual() const { return _actual; }
    std::optional<qint64> limit() const { return _limit; }

private:
    QString _path;
    QString _code;
    std::optional<qint64> _actual;
    std::optional<qint64> _limit;
};
