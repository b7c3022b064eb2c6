#pragma once

#include "utils/iso_date_time.h"
#include "utils/json_fields.h"

#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

// Reading and writing helpers shared by the production and stock records: nested
// records, lists of records, lists of texts and date-times. Reads are strict: a
// value of the wrong JSON type fails the whole read; an absent or null value gives
// no value (an absent list stays no list, distinct from an empty one).
class BizJson {
public:
    // A nested record read with T::fromJson; null when absent.
    template <class T>
    static std::shared_ptr<T> record(const StrictJsonReader& r, QStringView key) {
        const JsonObject* object = r.objectAt(key);
        if (!object)
            return nullptr;
        return std::make_shared<T>(T::fromJson(JsonValue(*object)));
    }

    // A list of records held by value; every element must be an object.
    template <class T>
    static std::optional<std::vector<T>> records(const StrictJsonReader& r, QStringView key) {
        return r.list<T>(key, [](const JsonValue& v) { return T::fromJson(v); });
    }

    // A list of records held by pointer (records whose list may hold subclasses).
    template <class T>
    static std::optional<std::vector<std::shared_ptr<T>>> recordPtrs(const StrictJsonReader& r,
                                                                     QStringView key) {
        return r.list<std::shared_ptr<T>>(
            key, [](const JsonValue& v) { return std::make_shared<T>(T::fromJson(v)); });
    }

    // A list of texts; every element must be a string.
    static std::optional<QStringList> strings(const StrictJsonReader& r, QStringView key);
    // ISO-8601 text; malformed text fails with a FormatException.
    static std::optional<IsoDateTime> dateTime(const StrictJsonReader& r, QStringView key);

    static JsonValue stringsValue(const std::optional<QStringList>& list);
    static JsonValue dateTimeValue(const std::optional<IsoDateTime>& value);
    static JsonValue decimalValue(const Decimal& value) { return JsonValue(value.toString()); }

    template <class T>
    static JsonValue recordValue(const std::shared_ptr<T>& record) {
        return record ? JsonValue(record->toJson()) : JsonValue();
    }

    template <class T>
    static JsonValue recordsValue(const std::optional<std::vector<T>>& list) {
        if (!list)
            return {};
        JsonArray array;
        array.reserve(static_cast<qsizetype>(list->size()));
        for (const T& item : *list)
            array.append(item.toJson());
        return JsonValue(std::move(array));
    }

    // Each element written by its own class's writer; a null element is written as null.
    template <class T>
    static JsonValue recordPtrsValue(const std::optional<std::vector<std::shared_ptr<T>>>& list) {
        if (!list)
            return {};
        JsonArray array;
        array.reserve(static_cast<qsizetype>(list->size()));
        for (const auto& item : *list)
            array.append(item ? JsonValue(item->toJson()) : JsonValue());
        return JsonValue(std::move(array));
    }
};
