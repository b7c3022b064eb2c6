#pragma once

#include "utils/decimal.h"
#include "utils/iso_date_time.h"
#include "utils/json_value.h"

#include <QStringList>
#include <concepts>
#include <initializer_list>
#include <optional>
#include <type_traits>
#include <vector>

// How the planning records (dispatch, changeover, calendar, release, external cycles) are
// read and written: each record is one table of fields in JSON order, read and written by
// the one set of strict rules below.
//
// Reading: a missing member or null gives an absent field; a member of another JSON type
// fails the whole read with a FormatException naming the record and the key.
//   text     only a JSON string, kept as sent (ids, codes, times, decimal texts)
//   integer  any JSON number, truncated toward zero from the number's text
//   boolean  only true or false
//   Decimal  only a JSON string holding a decimal (a JSON number fails)
//   IsoDateTime  only a JSON string an ISO-8601 parser accepts
//   list     only an array: of strings for text lists, of objects for record lists
//   record   only an object, read by the record's own fromJson
//   JsonObject  only an object, kept as it is
// Writing: members in table order; an absent field is left out, or written as null when
// the table writes every key or the field is marked always written.
enum class VoNulls { Omit, Write };

namespace VoJson {
[[noreturn]] void wrongType(QStringView record, QStringView key, QStringView expected);
const JsonObject& object(const JsonValue& value, QStringView record, QStringView key);
QString text(const JsonValue& value, QStringView record, QStringView key);
qint64 integer(const JsonValue& value, QStringView record, QStringView key);
bool boolean(const JsonValue& value, QStringView record, QStringView key);
Decimal decimal(const JsonValue& value, QStringView record, QStringView key);
IsoDateTime dateTime(const JsonValue& value, QStringView record, QStringView key);
QStringList texts(const JsonValue& value, QStringView record, QStringView key);
const JsonArray& array(const JsonValue& value, QStringView record, QStringView key);
JsonValue textsValue(const QStringList& list);
}  // namespace VoJson

template <class T>
struct VoCodec;

template <>
struct VoCodec<QString> {
    static QString read(const JsonValue& v, QStringView r, QStringView k) { return VoJson::text(v, r, k); }
    static JsonValue write(const QString& value) { return JsonValue(value); }
};
template <>
struct VoCodec<qint64> {
    static qint64 read(const JsonValue& v, QStringView r, QStringView k) { return VoJson::integer(v, r, k); }
    static JsonValue write(qint64 value) { return JsonValue(value); }
};
template <>
struct VoCodec<bool> {
    static bool read(const JsonValue& v, QStringView r, QStringView k) { return VoJson::boolean(v, r, k); }
    static JsonValue write(bool value) { return JsonValue(value); }
};
template <>
struct VoCodec<Decimal> {
    static Decimal read(const JsonValue& v, QStringView r, QStringView k) { return VoJson::decimal(v, r, k); }
    static JsonValue write(const Decimal& value) { return JsonValue(value.toString()); }
};
template <>
struct VoCodec<IsoDateTime> {
    static IsoDateTime read(const JsonValue& v, QStringView r, QStringView k) {
        return VoJson::dateTime(v, r, k);
    }
    static JsonValue write(const IsoDateTime& value) { return JsonValue(value.toString()); }
};
template <>
struct VoCodec<QStringList> {
    static QStringList read(const JsonValue& v, QStringView r, QStringView k) {
        return VoJson::texts(v, r, k);
    }
    static JsonValue write(const QStringList& value) { return VoJson::textsValue(value); }
};
template <>
struct VoCodec<JsonObject> {
    static JsonObject read(const JsonValue& v, QStringView r, QStringView k) {
        return VoJson::object(v, r, k);
    }
    static JsonValue write(const JsonObject& value) { return JsonValue(value); }
};

// A nested record: an object read by the record's fromJson, written by its toJson.
template <class R>
concept VoRecord = requires(const R& r, const JsonValue& v) {
    { R::fromJson(v) } -> std::same_as<R>;
    { r.toJson() } -> std::convertible_to<JsonValue>;
};

template <VoRecord R>
struct VoCodec<R> {
    static R read(const JsonValue& v, QStringView r, QStringView k) {
        VoJson::object(v, r, k);
        return R::fromJson(v);
    }
    static JsonValue write(const R& value) { return JsonValue(value.toJson()); }
};

// Converts to the value read, so that emplace builds it in place: the records nest
// several kilobytes of members and are not worth moving.
template <class T>
struct VoInPlaceRead {
    const JsonValue& value;
    QStringView record;
    QStringView key;
    operator T() const { return VoCodec<T>::read(value, record, key); }
};

template <VoRecord R>
struct VoCodec<std::vector<R>> {
    static std::vector<R> read(const JsonValue& v, QStringView r, QStringView k) {
        const JsonArray& array = VoJson::array(v, r, k);
        std::vector<R> out;
        out.reserve(static_cast<size_t>(array.size()));
        for (const JsonValue& element : array)
            out.emplace_back(VoInPlaceRead<R>{element, r, k});
        return out;
    }
    static JsonValue write(const std::vector<R>& list) {
        JsonArray array;
        array.reserve(static_cast<qsizetype>(list.size()));
        for (const R& item : list)
            array.append(JsonValue(item.toJson()));
        return JsonValue(std::move(array));
    }
};

namespace VoFieldDetail {
template <class M>
struct Member;
template <class C, class T>
struct Member<std::optional<T> C::*> {
    using Record = C;
    using Value = T;
};
}  // namespace VoFieldDetail

// One member of a record's table.
template <class R>
struct VoField {
    QString key;
    bool alwaysWritten = false;
    void (*read)(R& record, const JsonValue& value, QStringView recordName, QStringView key);
    // Null when the field is absent.
    JsonValue (*write)(const R& record);
};

// The field for `Member` (a std::optional member) under `key`.
template <auto Member>
VoField<typename VoFieldDetail::Member<decltype(Member)>::Record> voField(QString key,
                                                                          bool alwaysWritten = false) {
    using Record = typename VoFieldDetail::Member<decltype(Member)>::Record;
    using Value = typename VoFieldDetail::Member<decltype(Member)>::Value;
    return VoField<Record>{std::move(key), alwaysWritten,
                           [](Record& record, const JsonValue& value, QStringView recordName, QStringView k) {
                               if (!value.isNull())
                                   (record.*Member).emplace(VoInPlaceRead<Value>{value, recordName, k});
                           },
                           [](const Record& record) -> JsonValue {
                               const auto& field = record.*Member;
                               return field ? VoCodec<Value>::write(*field) : JsonValue();
                           }};
}

// A field whose JSON key is the member's name.
#define VO_FIELD(Record, name) voField<&Record::name>(QStringLiteral(#name))
// The same, written as null when absent even where the table leaves absent fields out.
#define VO_FIELD_ALWAYS(Record, name) voField<&Record::name>(QStringLiteral(#name), true)

// A record's table: its name (for failures), whether absent fields are written as null,
// and its fields in JSON order.
template <class R>
class VoFieldTable {
public:
    VoFieldTable(QString record, VoNulls nulls, std::initializer_list<VoField<R>> fields)
        : _record(std::move(record)), _nulls(nulls), _fields(fields) {}

    R read(const JsonValue& json) const {
        const JsonObject& object = VoJson::object(json, _record, {});
        R record;
        // Servers send the members in table order: look at the next member first and
        // search only when the order differs.
        qsizetype next = 0;
        for (const VoField<R>& field : _fields) {
            const JsonValue* value = nullptr;
            if (next < object.size() && object.memberAt(next).first == field.key) {
                value = &object.memberAt(next).second;
                ++next;
            } else {
                value = object.find(field.key);
            }
            if (value)
                field.read(record, *value, _record, field.key);
        }
        return record;
    }

    JsonObject write(const R& record) const {
        JsonObject object;
        object.reserve(static_cast<qsizetype>(_fields.size()));
        for (const VoField<R>& field : _fields) {
            JsonValue value = field.write(record);
            if (!value.isNull() || _nulls == VoNulls::Write || field.alwaysWritten)
                object.appendUnique(field.key, std::move(value));
        }
        return object;
    }

    const QString& record() const { return _record; }
    const std::vector<VoField<R>>& fields() const { return _fields; }

private:
    QString _record;
    VoNulls _nulls;
    std::vector<VoField<R>> _fields;
};
