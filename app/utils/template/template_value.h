#pragma once

#include "model/sys/basic_local_vo.h"
#include "utils/decimal.h"
#include "utils/linked_hash_map.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <memory>
#include <variant>

class JsonValue;
class TemplateValue;
struct TemplatePending;

// A map of template values in insertion order; shared by reference, like the data
// objects and rows that expressions read and export profiles complete in place.
using TemplateMap = LinkedHashMap<TemplateValue>;
using TemplateMapPtr = std::shared_ptr<TemplateMap>;
using TemplateList = QList<TemplateValue>;
using TemplateListPtr = std::shared_ptr<TemplateList>;

// One value of the template language: nothing, text, integer, real number, boolean,
// exact decimal, date-time, map, list, a local master-data record, or a result that
// is still pending (awaited wherever evaluation meets it).
class TemplateValue {
public:
    enum class Kind { Null, Text, Integer, Real, Boolean, Decimal, DateTime, Map, List, Record, Pending };

    TemplateValue() = default;
    TemplateValue(std::nullptr_t) {}
    TemplateValue(QString text) : _data(std::move(text)) {}
    TemplateValue(const char* utf8) : _data(QString::fromUtf8(utf8)) {}
    TemplateValue(qint64 value) : _data(value) {}
    TemplateValue(int value) : _data(static_cast<qint64>(value)) {}
    TemplateValue(double value) : _data(value) {}
    TemplateValue(bool value) : _data(value) {}
    TemplateValue(Decimal value) : _data(std::move(value)) {}
    TemplateValue(QDateTime value) : _data(std::move(value)) {}
    TemplateValue(TemplateMapPtr map) : _data(std::move(map)) {}
    TemplateValue(TemplateListPtr list) : _data(std::move(list)) {}
    TemplateValue(BasicLocalVoPtr record) : _data(std::move(record)) {}
    TemplateValue(std::shared_ptr<TemplatePending> pending) : _data(std::move(pending)) {}

    // JSON objects become maps, arrays lists; integral numbers integers, others reals.
    static TemplateValue fromJson(const JsonValue& json);
    static TemplateValue map(TemplateMap map = {});
    static TemplateValue list(TemplateList list = {});

    Kind kind() const { return static_cast<Kind>(_data.index()); }
    bool isNull() const { return kind() == Kind::Null; }
    bool isText() const { return kind() == Kind::Text; }
    bool isMap() const { return kind() == Kind::Map; }
    bool isPending() const { return kind() == Kind::Pending; }

    const QString* text() const { return std::get_if<QString>(&_data); }
    const qint64* integer() const { return std::get_if<qint64>(&_data); }
    const double* real() const { return std::get_if<double>(&_data); }
    const bool* boolean() const { return std::get_if<bool>(&_data); }
    const Decimal* decimal() const { return std::get_if<Decimal>(&_data); }
    const QDateTime* dateTime() const { return std::get_if<QDateTime>(&_data); }
    TemplateMapPtr mapPtr() const;
    TemplateListPtr listPtr() const;
    BasicLocalVoPtr record() const;
    std::shared_ptr<TemplatePending> pending() const;

    // The text a template prints for the value: integers in digits, decimals without
    // trailing zeros, reals in their shortest form (with ".0" when integral, exponent
    // from 1e21 and below 1e-6), booleans "true"/"false", records their display name,
    // maps and lists as JSON-like text. Nothing gives the empty text.
    QString toText() const;
    // Names the kind in diagnostics ("UnitVo" for records of that class where known).
    QString typeName() const;

    // A deep copy of maps and lists (pending values and records stay shared).
    TemplateValue deepCopy() const;

    // The shortest text of a double that reads back to it.
    static QString realText(double value);

private:
    std::variant<std::monostate, QString, qint64, double, bool, Decimal, QDateTime, TemplateMapPtr,
                 TemplateListPtr, BasicLocalVoPtr, std::shared_ptr<TemplatePending>>
        _data;
};
