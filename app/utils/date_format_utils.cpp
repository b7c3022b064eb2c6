#include "utils/date_format_utils.h"

QString DateFormatUtils::formatToDateTime(const QDateTime& time) {
    return time.isValid() ? time.toString(QStringLiteral("yyyy-MM-dd HH:mm")) : QString();
}

QString DateFormatUtils::formatToDate(const QDateTime& time) {
    return time.isValid() ? time.toString(QStringLiteral("yyyy-MM-dd")) : QString();
}

QString DateFormatUtils::formatToMD(const QDateTime& time) {
    return time.isValid() ? time.toString(QStringLiteral("MM-dd")) : QString();
}

QString DateFormatUtils::formatDuration(qint64 seconds) {
    const qint64 total = seconds < 0 ? -seconds : seconds;
    const qint64 days = total / 86400;
    const qint64 hours = (total % 86400) / 3600;
    QString text;
    if (days >= 1)
        text += QString::number(days) + QStringLiteral("天");
    text += QString::number(hours) + QStringLiteral("小时");
    return text;
}

bool DateFormatUtils::isToday(const QDateTime& time, const AppClock& clock) {
    if (!time.isValid())
        return false;
    return time.date() == clock.now().toLocalTime().date();
}
