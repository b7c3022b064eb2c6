#include "ai_harness/core/date_input_type.h"

#include "utils/anchored_regex.h"
#include "utils/errors.h"

#include <QRegularExpression>

namespace {

int dateInputTypeDigits(QStringView text, qsizetype from, qsizetype count) {
    int value = 0;
    for (qsizetype i = from; i < from + count; ++i)
        value = value * 10 + (text[i].unicode() - u'0');
    return value;
}

bool dateInputTypeIsDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

std::optional<int> dateInputTypeRelativeDays(const QString& word) {
    if (word == u"today" || word == QStringLiteral("今天"))
        return 0;
    if (word == u"yesterday" || word == QStringLiteral("昨天"))
        return -1;
    if (word == u"tomorrow" || word == QStringLiteral("明天"))
        return 1;
    return std::nullopt;
}

}  // namespace

QString DateInputType::category() const {
    return QStringLiteral("date");
}

bool DateInputType::isCalendarDate(QStringView text) {
    if (text.size() != 10 || text[4] != u'-' || text[7] != u'-')
        return false;
    for (qsizetype i : {0, 1, 2, 3, 5, 6, 8, 9}) {
        if (!dateInputTypeIsDigit(text[i]))
            return false;
    }
    const int year = dateInputTypeDigits(text, 0, 4);
    const int month = dateInputTypeDigits(text, 5, 2);
    const int day = dateInputTypeDigits(text, 8, 2);
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12 || day < 1)
        return false;
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return day <= kDays[month - 1] + (month == 2 && leap ? 1 : 0);
}

InputValue DateInputType::parse(const JsonValue& value, const InputEnvironment& environment,
                                const QString& path) const {
    const QString* text = value.asString();
    if (!text)
        reject(path, QStringLiteral("date"));
    if (const auto days = dateInputTypeRelativeDays(*text)) {
        if (!environment.turnCalendar)
            reject(path, QStringLiteral("accepted_turn_calendar"));
        QDateTime local;
        try {
            local = environment.turnCalendar->localCalendarInstant();
        } catch (const FormatException&) {
            reject(path, QStringLiteral("accepted_turn_calendar"));
        }
        const QDate date = local.addSecs(qint64(*days) * 24 * 3600).date();
        return JsonValue(QStringLiteral("%1-%2-%3")
                             .arg(date.year(), 4, 10, QLatin1Char('0'))
                             .arg(date.month(), 2, 10, QLatin1Char('0'))
                             .arg(date.day(), 2, 10, QLatin1Char('0')));
    }
    if (!isCalendarDate(*text))
        reject(path, QStringLiteral("date"));
    return value;
}

bool DateInputType::acceptsCanonicalShape(const JsonValue& value) const {
    return value.isString();
}

const EnumTable<InputDateTimeFormat>& inputDateTimeFormats() {
    static const EnumTable<InputDateTimeFormat> table{
        {InputDateTimeFormat::businessLocalSeconds, QStringLiteral("businessLocalSeconds"), 0, QString()},
        {InputDateTimeFormat::businessLocalMinuteOrSeconds, QStringLiteral("businessLocalMinuteOrSeconds"), 1,
         QString()},
        {InputDateTimeFormat::offsetIso, QStringLiteral("offsetIso"), 2, QString()},
    };
    return table;
}

const EnumTable<InputDateTimeSeparator>& inputDateTimeSeparators() {
    static const EnumTable<InputDateTimeSeparator> table{
        {InputDateTimeSeparator::space, QStringLiteral("space"), 0, QString()},
        {InputDateTimeSeparator::iso, QStringLiteral("iso"), 1, QString()},
        {InputDateTimeSeparator::spaceOrIso, QStringLiteral("spaceOrIso"), 2, QString()},
    };
    return table;
}

DateTimeInputType::DateTimeInputType(InputDateTimeFormat format, InputDateTimeSeparator separator)
    : _format(format), _separator(separator) {}

QString DateTimeInputType::category() const {
    return QStringLiteral("datetime");
}

JsonObject DateTimeInputType::identity() const {
    JsonObject json = InputType::identity();
    json.appendUnique(QStringLiteral("format"), inputDateTimeFormats().name(_format));
    if (isBusinessLocal())
        json.appendUnique(QStringLiteral("separator"), inputDateTimeSeparators().name(_separator));
    return json;
}

JsonObject DateTimeInputType::describe() const {
    JsonObject json = identity();
    json.appendUnique(QStringLiteral("timezone"), isBusinessLocal() ? QStringLiteral("business_local")
                                                                    : QStringLiteral("explicit_offset"));
    return json;
}

InputValue DateTimeInputType::parse(const JsonValue& value, const InputEnvironment&,
                                    const QString& path) const {
    static const QRegularExpression offsetIso = anchoredRegex(QStringLiteral(
        R"([0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}(?:\.[0-9]+)?(?:Z|[+-][0-9]{2}:[0-9]{2}))"));
    static const QRegularExpression businessSeconds[] = {
        anchoredRegex(QStringLiteral("[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}")),
        anchoredRegex(QStringLiteral("[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}")),
        anchoredRegex(QStringLiteral("[0-9]{4}-[0-9]{2}-[0-9]{2}[ T][0-9]{2}:[0-9]{2}:[0-9]{2}")),
    };
    static const QRegularExpression businessMinuteOrSeconds[] = {
        anchoredRegex(QStringLiteral("[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}(?::[0-9]{2})?")),
        anchoredRegex(QStringLiteral("[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}(?::[0-9]{2})?")),
        anchoredRegex(QStringLiteral("[0-9]{4}-[0-9]{2}-[0-9]{2}[ T][0-9]{2}:[0-9]{2}(?::[0-9]{2})?")),
    };
    const QString* text = value.asString();
    if (!text)
        reject(path, QStringLiteral("datetime"));
    const auto separator = static_cast<size_t>(_separator);
    const QRegularExpression& pattern = _format == InputDateTimeFormat::offsetIso ? offsetIso
                                        : _format == InputDateTimeFormat::businessLocalSeconds
                                            ? businessSeconds[separator]
                                            : businessMinuteOrSeconds[separator];
    const QStringView t(*text);
    bool ok = pattern.match(*text).hasMatch() && DateInputType::isCalendarDate(t.left(10)) &&
              dateInputTypeDigits(t, 11, 2) <= 23 && dateInputTypeDigits(t, 14, 2) <= 59 &&
              (t.size() < 19 || dateInputTypeDigits(t, 17, 2) <= 59);
    if (ok && _format == InputDateTimeFormat::offsetIso && !t.endsWith(u'Z')) {
        const int hours = dateInputTypeDigits(t, t.size() - 5, 2);
        const int minutes = dateInputTypeDigits(t, t.size() - 2, 2);
        ok = hours <= 14 && minutes <= 59 && (hours < 14 || minutes == 0);
    }
    if (!ok)
        reject(path, QStringLiteral("datetime"));
    return value;
}

bool DateTimeInputType::acceptsCanonicalShape(const JsonValue& value) const {
    return value.isString();
}
