#pragma once

#include "ai_harness/core/input_type.h"
#include "utils/enum_table.h"

// A calendar date "yyyy-MM-dd" that exists; the words "today"/"今天", "yesterday"/"昨天" and
// "tomorrow"/"明天" are resolved against the turn calendar.
class DateInputType : public ScalarInputType {
public:
    QString category() const override;
    InputValue parse(const JsonValue& value, const InputEnvironment& environment,
                     const QString& path) const override;
    bool acceptsCanonicalShape(const JsonValue& value) const override;

    // Four-digit year, two-digit month and day of a real date (year 0000 included).
    static bool isCalendarDate(QStringView text);
};

enum class InputDateTimeFormat { businessLocalSeconds, businessLocalMinuteOrSeconds, offsetIso };
const EnumTable<InputDateTimeFormat>& inputDateTimeFormats();
enum class InputDateTimeSeparator { space, iso, spaceOrIso };
const EnumTable<InputDateTimeSeparator>& inputDateTimeSeparators();

// A date-time text in one of the fixed formats, checked field by field and returned unchanged
// (no zone conversion).
class DateTimeInputType : public ScalarInputType {
public:
    DateTimeInputType(InputDateTimeFormat format, InputDateTimeSeparator separator);

    QString category() const override;
    JsonObject identity() const override;
    JsonObject describe() const override;
    InputValue parse(const JsonValue& value, const InputEnvironment& environment,
                     const QString& path) const override;
    bool acceptsCanonicalShape(const JsonValue& value) const override;

private:
    bool isBusinessLocal() const { return _format != InputDateTimeFormat::offsetIso; }

    InputDateTimeFormat _format;
    InputDateTimeSeparator _separator;
};
