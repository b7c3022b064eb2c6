#include "components/common/search_data/search_vo.h"

#include "model/sys/basic_local_vo.h"
#include "utils/errors.h"

#include <QStringList>

namespace {

JsonValue searchVoOptionalText(const std::optional<QString>& text) {
    return text ? JsonValue(*text) : JsonValue();
}

std::optional<QString> searchVoTextMember(const JsonObject& json, const char* key) {
    const JsonValue& v = json.value(QString::fromLatin1(key));
    if (v.isNull())
        return std::nullopt;
    if (!v.isString())
        throw FormatException(
            QStringLiteral("SearchVo \"%1\" must be text or null").arg(QLatin1StringView(key)));
    return v.toString();
}

QString searchVoDateText(const std::optional<QDate>& date) {
    return date ? date->toString(QStringLiteral("yyyy-MM-dd")) : QString();
}

}  // namespace

SearchVo::SearchVo(QString key, std::optional<QString> name, std::optional<QString> text, JsonValue value,
                   bool isSider)
    : _key(std::move(key))
    , _name(std::move(name))
    , _text(std::move(text))
    , _value(std::move(value))
    , _isSider(isSider) {}

JsonObject SearchVo::toJson() const {
    return JsonObject{{QStringLiteral("key"), _key},
                      {QStringLiteral("name"), searchVoOptionalText(_name)},
                      {QStringLiteral("text"), searchVoOptionalText(_text)},
                      {QStringLiteral("value"), _value},
                      {QStringLiteral("isSider"), _isSider}};
}

SearchVoPtr SearchVo::formJson(const JsonObject& json) {
    const JsonValue& key = json.value(u"key");
    if (!key.isString())
        throw FormatException(QStringLiteral("SearchVo \"key\" must be text"));
    const JsonValue& isSider = json.value(u"isSider");
    if (!isSider.isBool())
        throw FormatException(QStringLiteral("SearchVo \"isSider\" must be a boolean"));
    return std::make_shared<SearchVo>(key.toString(), searchVoTextMember(json, "name"),
                                      searchVoTextMember(json, "text"), json.value(u"value"),
                                      isSider.toBool());
}

ValueSearchVo::ValueSearchVo(QString key, std::optional<QString> name, QString string, bool isSider)
    : SearchVo(std::move(key), std::move(name), string, string.isEmpty() ? JsonValue() : JsonValue(string),
               isSider) {
    _rawValue = string;
}

DateStrSearchVo::DateStrSearchVo(QString key, std::optional<QString> name, QString date, bool isSider)
    : SearchVo(std::move(key), std::move(name), date, JsonValue(date), isSider), _date(date) {
    _rawValue = date;
}

DateStrBetweenSearchVo::DateStrBetweenSearchVo(QString begin, QString end, QString key,
                                               std::optional<QString> name)
    : SearchVo(std::move(key), std::move(name), begin + QStringLiteral(" - ") + end,
               JsonValue(JsonArray{JsonValue(begin), JsonValue(end)}), true)
    , _begin(begin)
    , _end(end) {
    _rawValue = QStringList{begin, end};
}

DateBetweenSearchVo::DateBetweenSearchVo(std::optional<QDate> begin, std::optional<QDate> end, QString key,
                                         std::optional<QString> name)
    : SearchVo(std::move(key), std::move(name),
               (begin ? searchVoDateText(begin) : QStringLiteral("未选取")) + QStringLiteral(" - ") +
                   (end ? searchVoDateText(end) : QStringLiteral("未选取")),
               JsonValue(JsonArray{begin ? JsonValue(searchVoDateText(begin)) : JsonValue(),
                                   end ? JsonValue(searchVoDateText(end)) : JsonValue()}),
               true)
    , _begin(begin)
    , _end(end) {
    _rawValue = std::pair(begin, end);
}

QString DecimalSearchVo::operatorOf(const QString& key) {
    const QString suffix = key.mid(key.lastIndexOf(u'#') + 1);
    if (suffix == u"GT")
        return QStringLiteral(">");
    if (suffix == u"GTE")
        return QStringLiteral(">=");
    if (suffix == u"LT")
        return QStringLiteral("<");
    if (suffix == u"LTE")
        return QStringLiteral("<=");
    if (suffix == u"EQ")
        return QStringLiteral("=");
    return {};
}

DecimalSearchVo::DecimalSearchVo(QString key, std::optional<QString> name,
                                 const std::optional<Decimal>& decimal)
    : SearchVo(std::move(key), std::move(name)) {
    _isSider = true;
    if (!decimal)
        return;
    _value = JsonValue(decimal->toString());
    const QString op = operatorOf(_key);
    _text = op.isEmpty() ? decimal->toString() : op + u' ' + decimal->toString();
    _rawValue = *decimal;
}

BooleanSearchVo::BooleanSearchVo(QString key, std::optional<QString> name, std::optional<bool> flag,
                                 std::optional<QString> text)
    : SearchVo(std::move(key), std::move(name)) {
    if (!flag) {
        _text = text;
        return;
    }
    _value = JsonValue(*flag);
    _text = text ? *text : (*flag ? QStringLiteral("是") : QStringLiteral("否"));
    _rawValue = *flag;
}

SwitchSearchVo::SwitchSearchVo(QString key, std::optional<QString> name, bool flag,
                               std::optional<QString> trueParame)
    : SearchVo(std::move(key), std::move(name), flag ? QStringLiteral("是") : QStringLiteral("否"),
               JsonValue(trueParame.value_or(QStringLiteral("Y"))), true)
    , _flag(flag) {
    _rawValue = flag;
}

LocalSearchVo::LocalSearchVo(QString key, std::shared_ptr<BasicLocalVo> record, std::optional<QString> name,
                             bool isSider)
    : SearchVo(std::move(key), std::move(name), {}, {}, isSider) {
    if (!record)
        return;
    _value = record->id ? JsonValue(*record->id) : JsonValue();
    _text = record->name;
    _rawValue = record;
}

std::shared_ptr<BasicLocalVo> LocalSearchVo::record() const {
    const auto* r = std::any_cast<std::shared_ptr<BasicLocalVo>>(&_rawValue);
    return r ? *r : nullptr;
}

LocalItemSearchVo::LocalItemSearchVo(QString key, std::shared_ptr<BasicLocalVo> item)
    : SearchVo(std::move(key), QStringLiteral("物件")) {
    _value = JsonValue(item && item->id ? *item->id : QString());
    _text = item && item->name ? *item->name : QString();
    _rawValue = item;
}

LocalMultiSearchVo::LocalMultiSearchVo(QString key, QList<std::shared_ptr<BasicLocalVo>> records,
                                       std::optional<QString> name, bool isSider)
    : SearchVo(std::move(key), std::move(name), {}, {}, isSider) {
    JsonArray ids;
    QStringList names;
    for (const auto& r : records) {
        ids.append(r && r->id ? JsonValue(*r->id) : JsonValue());
        names << (r && r->name ? *r->name : QString());
    }
    _value = JsonValue(std::move(ids));
    _text = names.join(u';');
    _rawValue = records;
}

QList<std::shared_ptr<BasicLocalVo>> LocalMultiSearchVo::records() const {
    const auto* r = std::any_cast<QList<std::shared_ptr<BasicLocalVo>>>(&_rawValue);
    return r ? *r : QList<std::shared_ptr<BasicLocalVo>>{};
}

DictionarySearchVo::DictionarySearchVo(const std::optional<DictionaryVo>& entry, QString key,
                                       std::optional<QString> name, bool isSider)
    : SearchVo(std::move(key), std::move(name), {}, {}, isSider) {
    if (!entry)
        return;
    _value = JsonValue(entry->value);
    _text = entry->text;
    _rawValue = *entry;
}

DictionaryMultiSearchVo::DictionaryMultiSearchVo(QString key, std::optional<QString> name,
                                                 const QList<DictionaryVo>& entries)
    : SearchVo(std::move(key), std::move(name), {}, {}, true) {
    JsonArray codes;
    QStringList texts;
    for (const DictionaryVo& e : entries) {
        codes.append(JsonValue(e.value));
        texts << e.text.value_or(QString());
    }
    _value = JsonValue(std::move(codes));
    _text = texts.join(u';');
    _rawValue = entries;
}

QStringList DictionaryMultiSearchVo::codes() const {
    QStringList out;
    for (const JsonValue& v : _value.toArray())
        out << v.toString();
    return out;
}

FieldOptionSearchVo::FieldOptionSearchVo(QString key, std::optional<QString> name,
                                         const QList<FieldOption>& options)
    : SearchVo(std::move(key), std::move(name), {}, {}, true) {
    JsonArray fields;
    QStringList labels;
    for (const FieldOption& o : options) {
        fields.append(JsonValue(o.field));
        labels << o.label;
    }
    _value = JsonValue(std::move(fields));
    _text = labels.join(u';');
    _rawValue = options;
}

QList<FieldOption> FieldOptionSearchVo::options() const {
    const auto* o = std::any_cast<QList<FieldOption>>(&_rawValue);
    return o ? *o : QList<FieldOption>{};
}

SummaryFieldSearchVo::SummaryFieldSearchVo(const QList<FieldOption>& options)
    : SearchVo(QStringLiteral("groupFields"), QStringLiteral("汇总字段"), {}, {}, true) {
    JsonArray fields;
    QStringList labels;
    for (const FieldOption& o : options) {
        fields.append(JsonValue(o.field));
        labels << o.label;
    }
    _value = JsonValue(std::move(fields));
    _text = labels.join(u';');
    _rawValue = options;
}

QSet<QString> SummaryFieldSearchVo::valuesOf(const SearchVoPtr& record) {
    QSet<QString> out;
    if (!record || !record->value().isArray())
        return out;
    for (const JsonValue& v : record->value().toArray())
        if (v.isString())
            out.insert(v.toString());
    return out;
}
