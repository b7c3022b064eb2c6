#pragma once

#include "utils/decimal.h"
#include "utils/json_value.h"

#include <optional>
#include <vector>

// Strict record reading: a value of the wrong JSON type fails the whole read with a
// FormatException; a missing key or null gives an absent member. Decimals must travel
// as JSON texts (a JSON number fails); integers accept any JSON number and drop the fraction.
class StrictJsonReader {
public:
    // Throws FormatException when the value is not an object.
    StrictJsonReader(const JsonValue& json, QStringView record);
    // The object must outlive the reader.
    explicit StrictJsonReader(const JsonObject& object, QStringView record = {});

    const JsonObject& object() const { return *_object; }
    bool has(QStringView key) const;  // present and not null

    std::optional<QString> string(QStringView key) const;
    std::optional<qint64> integer(QStringView key) const;
    std::optional<double> number(QStringView key) const;
    std::optional<Decimal> decimal(QStringView key) const;
    std::optional<bool> boolean(QStringView key) const;
    const JsonObject* objectAt(QStringView key) const;
    const JsonArray* arrayAt(QStringView key) const;
    const JsonValue& raw(QStringView key) const { return _object->value(key); }

    // A list whose elements are read by `read`; a null element fails the read.
    template <class T, class F>
    std::optional<std::vector<T>> list(QStringView key, F read) const {
        const JsonArray* array = arrayAt(key);
        if (!array)
            return std::nullopt;
        std::vector<T> out;
        out.reserve(static_cast<size_t>(array->size()));
        for (const JsonValue& v : *array)
            out.push_back(read(v));
        return out;
    }

    [[noreturn]] void wrongType(QStringView key, QStringView expected) const;

    // Element readers for list().
    static QString stringValue(const JsonValue& v);
    static qint64 integerValue(const JsonValue& v);
    static Decimal decimalValue(const JsonValue& v);

private:
    JsonValue _json;  // keeps the object alive when the reader is made from a temporary
    const JsonObject* _object;
    QString _record;
};

// Lenient record reading: texts default to the empty text, numbers are parsed from
// texts and are 0 when unreadable, booleans are false unless true or "true".
class LenientJsonReader {
public:
    LenientJsonReader(const JsonValue& json);

    QString string(QStringView key) const;
    qint64 integer(QStringView key) const;
    double number(QStringView key) const;
    Decimal decimal(QStringView key) const;
    bool boolean(QStringView key) const;
    const JsonValue& raw(QStringView key) const;

    static QString stringOf(const JsonValue& v);
    static qint64 integerOf(const JsonValue& v);
    static Decimal decimalOf(const JsonValue& v);

private:
    JsonValue _json;
    const JsonObject* _object;
};

// Writes a record's members in order. With WriteNulls every key is written and a
// missing value becomes null; with OmitAbsent missing values are left out.
class JsonRecordWriter {
public:
    enum class Absent { WriteNulls, Omit };
    explicit JsonRecordWriter(Absent absent = Absent::WriteNulls) : _absent(absent) {}

    JsonRecordWriter& put(const QString& key, const std::optional<QString>& value);
    JsonRecordWriter& put(const QString& key, const std::optional<qint64>& value);
    JsonRecordWriter& put(const QString& key, const std::optional<int>& value);
    JsonRecordWriter& put(const QString& key, const std::optional<double>& value);
    JsonRecordWriter& put(const QString& key, const std::optional<bool>& value);
    // Decimals are written as JSON texts.
    JsonRecordWriter& put(const QString& key, const std::optional<Decimal>& value);
    JsonRecordWriter& putValue(const QString& key, JsonValue value);
    JsonRecordWriter& putNullable(const QString& key, const JsonValue* value);

    template <class T, class F>
    JsonRecordWriter& putList(const QString& key, const std::optional<std::vector<T>>& list, F write) {
        if (!list)
            return putNullable(key, nullptr);
        JsonArray array;
        array.reserve(static_cast<qsizetype>(list->size()));
        for (const T& item : *list)
            array.append(write(item));
        return putValue(key, JsonValue(std::move(array)));
    }

    const JsonObject& object() const { return _object; }
    JsonObject take() { return std::move(_object); }
    JsonValue toValue() { return JsonValue(take()); }

private:
    JsonObject _object;
    Absent _absent;
};
