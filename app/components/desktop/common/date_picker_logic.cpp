#include "components/desktop/common/date_picker_logic.h"

#include "utils/iso_date_time.h"

namespace date_picker {

std::optional<QDateTime> parseTypedDate(const QString& text) {
    const std::optional<IsoDateTime> read = IsoDateTime::tryParse(text.trimmed());
    if (!read)
        return std::nullopt;
    QDateTime value = read->toDateTime();
    if (read->isUtc())
        value = value.toLocalTime();
    return value;
}

QString formatDate(const QDateTime& value) {
    return value.date().toString(QStringLiteral("yyyy-MM-dd"));
}

int calendarOffsetY(int windowHeight, int controlTop, int controlHeight) {
    const int roomBelow = windowHeight - (controlTop + controlHeight) - 40;
    return roomBelow >= 300 ? 40 : -310;
}

}  // namespace date_picker
