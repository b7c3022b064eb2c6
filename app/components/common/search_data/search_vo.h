#pragma once

#include "model/sys/dictionary_vo.h"
#include "utils/decimal.h"
#include "utils/json_value.h"

#include <QDate>
#include <QList>
#include <QSet>
#include <QString>
#include <any>
#include <memory>
#include <optional>

class BasicLocalVo;

// A choice of a field-option list: the field name sent and the label shown.
struct FieldOption {
    QString field;
    QString label;
    bool operator==(const FieldOption&) const = default;
};

class SearchVo;
using SearchVoPtr = std::shared_ptr<const SearchVo>;

// One search condition of a list page: the wire key it is sent under, the value sent, and
// what the user sees of it. Immutable; two conditions are equal when their keys are.
// `rawValue` keeps what the control held (a record, dates, a decimal) so the control can
// show its choice again; it is never sent nor saved.
class SearchVo {
public:
    SearchVo(QString key, std::optional<QString> name = {}, std::optional<QString> text = {},
             JsonValue value = {}, bool isSider = false);
    virtual ~SearchVo() = default;

    const QString& key() const { return _key; }
    const std::optional<QString>& name() const { return _name; }
    const std::optional<QString>& text() const { return _text; }
    const JsonValue& value() const { return _value; }
    bool isSider() const { return _isSider; }
    const std::any& rawValue() const { return _rawValue; }

    // Only an active condition takes part in a request; by default one with a value.
    virtual bool isActive() const { return !_value.isNull(); }

    // {"key", "name", "text", "value", "isSider"}.
    JsonObject toJson() const;
    // A plain condition from those five keys. Throws FormatException when "key" is not
    // text, "name" or "text" neither text nor null, or "isSider" not a boolean.
    static SearchVoPtr formJson(const JsonObject& json);

    bool operator==(const SearchVo& other) const { return _key == other._key; }

protected:
    QString _key;
    std::optional<QString> _name;
    std::optional<QString> _text;
    JsonValue _value;
    bool _isSider = false;
    std::any _rawValue;
};

// Free text: sent when not empty.
class ValueSearchVo : public SearchVo {
public:
    ValueSearchVo(QString key, std::optional<QString> name, QString string, bool isSider = true);
};

// One day as "yyyy-MM-dd" text; active when the text is not empty.
class DateStrSearchVo : public SearchVo {
public:
    DateStrSearchVo(QString key, std::optional<QString> name, QString date, bool isSider);
    bool isActive() const override { return !_date.isEmpty(); }

private:
    QString _date;
};

// A range of day texts, either end may be empty; sent as [begin, end].
class DateStrBetweenSearchVo : public SearchVo {
public:
    DateStrBetweenSearchVo(QString begin, QString end, QString key, std::optional<QString> name);
    bool isActive() const override { return !_begin.isEmpty() || !_end.isEmpty(); }
    const QString& begin() const { return _begin; }
    const QString& end() const { return _end; }

private:
    QString _begin;
    QString _end;
};

// A range of dates, either end may be absent (sent as null, shown as "未选取").
class DateBetweenSearchVo : public SearchVo {
public:
    DateBetweenSearchVo(std::optional<QDate> begin, std::optional<QDate> end, QString key,
                        std::optional<QString> name);
    bool isActive() const override { return _begin.has_value() || _end.has_value(); }

private:
    std::optional<QDate> _begin;
    std::optional<QDate> _end;
};

// A number compared by the operator the key ends in ("#GT" shows "> 5").
class DecimalSearchVo : public SearchVo {
public:
    DecimalSearchVo(QString key, std::optional<QString> name, const std::optional<Decimal>& decimal);
    // The operator sign of a key's last "#" part, or empty.
    static QString operatorOf(const QString& key);
};

// Sent as a JSON boolean.
class BooleanSearchVo : public SearchVo {
public:
    BooleanSearchVo(QString key, std::optional<QString> name, std::optional<bool> flag,
                    std::optional<QString> text = {});
};

// On: sends `trueParame` (default "Y"); off: inactive, so nothing is sent.
class SwitchSearchVo : public SearchVo {
public:
    SwitchSearchVo(QString key, std::optional<QString> name, bool flag,
                   std::optional<QString> trueParame = {});
    bool isActive() const override { return _flag; }

private:
    bool _flag;
};

// One local master-data record, sent by id.
class LocalSearchVo : public SearchVo {
public:
    LocalSearchVo(QString key, std::shared_ptr<BasicLocalVo> record, std::optional<QString> name,
                  bool isSider = true);
    std::shared_ptr<BasicLocalVo> record() const;
};

// An item record; always active (an item without id sends the empty text).
class LocalItemSearchVo : public SearchVo {
public:
    LocalItemSearchVo(QString key, std::shared_ptr<BasicLocalVo> item);
    bool isActive() const override { return true; }
};

// Several local records, sent as their ids.
class LocalMultiSearchVo : public SearchVo {
public:
    LocalMultiSearchVo(QString key, QList<std::shared_ptr<BasicLocalVo>> records, std::optional<QString> name,
                       bool isSider = true);
    bool isActive() const override { return !_value.toArray().isEmpty(); }
    QList<std::shared_ptr<BasicLocalVo>> records() const;
};

// One server dictionary entry, sent by its code.
class DictionarySearchVo : public SearchVo {
public:
    DictionarySearchVo(const std::optional<DictionaryVo>& entry, QString key, std::optional<QString> name,
                       bool isSider = true);
};

// Several dictionary entries, sent as their codes.
class DictionaryMultiSearchVo : public SearchVo {
public:
    DictionaryMultiSearchVo(QString key, std::optional<QString> name, const QList<DictionaryVo>& entries);
    bool isActive() const override { return !_value.toArray().isEmpty(); }
    QStringList codes() const;
};

// Chosen field options, sent as their field names.
class FieldOptionSearchVo : public SearchVo {
public:
    FieldOptionSearchVo(QString key, std::optional<QString> name, const QList<FieldOption>& options);
    bool isActive() const override { return !_value.toArray().isEmpty(); }
    QList<FieldOption> options() const;
};

// The fields a list is grouped and totalled by: key "groupFields", name "汇总字段".
class SummaryFieldSearchVo : public SearchVo {
public:
    explicit SummaryFieldSearchVo(const QList<FieldOption>& options);
    bool isActive() const override { return !_value.toArray().isEmpty(); }
    // The text elements of the record's list value; empty otherwise.
    static QSet<QString> valuesOf(const SearchVoPtr& record);
};
