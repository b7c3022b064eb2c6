#include "utils/string_utils.h"

#include <QDateTime>

bool StringUtils::isEmpty(const std::optional<QString>& text) {
    return !text || text->isEmpty();
}

bool StringUtils::isPdf(const QString& extension) {
    return extension == u".pdf" || extension == u".PDF";
}

bool StringUtils::isImage(const std::optional<QString>& extension) {
    if (!extension)
        return false;
    static const QString images[] = {
        QStringLiteral(".jpg"), QStringLiteral(".jpeg"), QStringLiteral(".png"), QStringLiteral(".gif"),
        QStringLiteral(".bmp"), QStringLiteral(".webp"), QStringLiteral(".JPG"), QStringLiteral(".JPEG"),
        QStringLiteral(".PNG"), QStringLiteral(".GIF"),  QStringLiteral(".BMP"), QStringLiteral(".WEBP"),
    };
    for (const QString& image : images) {
        if (*extension == image)
            return true;
    }
    return false;
}

QString StringUtils::getDateNow(const AppClock& clock) {
    return clock.now().toLocalTime().date().toString(format);
}
