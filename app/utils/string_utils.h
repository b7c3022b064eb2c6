#pragma once

#include "utils/app_clock.h"

#include <QString>
#include <optional>

// Tests on texts and file extensions.
class StringUtils {
public:
    // The date pattern of getDateNow.
    static inline const QString format = QStringLiteral("yyyy-MM-dd");

    // None, null and the empty text are empty; blanks are content.
    static bool isEmpty(const std::optional<QString>& text);
    static bool isNotEmpty(const std::optional<QString>& text) { return !isEmpty(text); }
    // Exactly ".pdf" or ".PDF".
    static bool isPdf(const QString& extension);
    // The six image extensions in lower or upper case; mixed case is not an image.
    static bool isImage(const std::optional<QString>& extension);
    // Today's local date as year-month-day.
    static QString getDateNow(const AppClock& clock = AppClock::system());
};
