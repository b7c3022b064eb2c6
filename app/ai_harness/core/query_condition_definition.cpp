#include "ai_harness/core/query_condition_definition.h"

#include "ai_harness/core/array_input_type.h"
#include "ai_harness/core/boolean_input_type.h"
#include "ai_harness/core/business_input_type.h"
#include "ai_harness/core/choice_input_type.h"
#include "ai_harness/core/date_input_type.h"
#include "ai_harness/core/decimal_input_type.h"
#include "ai_harness/core/input_contract.h"
#include "ai_harness/core/text_input_type.h"
#include "utils/errors.h"
#include "utils/json_reader.h"
#include "utils/json_writer.h"

#include <QDate>
#include <QRegularExpression>
#include <QSet>

namespace {

bool queryConditionIsName(const QString& text) {
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("[a-z][a-z0-9_]*")));
    return pattern.match(text).hasMatch();
}

JsonValue queryConditionDeepCopy(const JsonValue& value) {
    return JsonReader::parse(JsonWriter::write(value));
}

// Exact decimals become their texts, also inside lists.
InputValue queryConditionPlain(const InputValue& value) {
    if (const InputDecimal* decimal = value.decimal())
        return InputValue(JsonValue(decimal->text()));
    if (const InputValue::List* list = value.list()) {
        InputValue::List items;
        for (const InputValue& item : *list)
            items.push_back(queryConditionPlain(item));
        return InputValue(std::move(items));
    }
    return value;
}

// The JSON form of a parsed operand whose items are all JSON; none otherwise.
std::optional<JsonValue> queryConditionJson(const InputValue& value) {
    if (const JsonValue* json = value.json())
        return *json;
    if (const InputValue::List* list = value.list()) {
        JsonArray items;
        for (const InputValue& item : *list) {
            const auto json = queryConditionJson(item);
            if (!json)
                return std::nullopt;
            items.append(*json);
        }
        return JsonValue(items);
    }
    return std::nullopt;
}

bool queryConditionIsDate(const JsonValue& value) {
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("[0-9]{4}-[0-9]{2}-[0-9]{2}")));
    const QString* text = value.asString();
    if (!text || !pattern.match(*text).hasMatch())
        return false;
    const QDate date = QDate::fromString(*text, Qt::ISODate);
    return date.isValid() && date.toString(Qt::ISODate) == *text;
}

QList<InputChoice> queryConditionChoices(const QList<QueryFiniteOption>& options) {
    QList<InputChoice> choices;
    for (const auto& option : options)
        choices.append({JsonValue(option.value), option.text});
    return choices;
}

JsonArray queryConditionOptionObservations(const QList<QueryFiniteOption>& options) {
    JsonArray out;
    for (const auto& option : options)
        out.append(option.observation());
    return out;
}

JsonArray queryConditionStrings(const QStringList& values) {
    JsonArray out;
    for (const QString& value : values)
        out.append(value);
    return out;
}

}  // namespace

QueryCatalogIssue::QueryCatalogIssue(QString field, QString code, QString message,
                                     std::optional<QList<JsonObject>> candidates, std::optional<bool> more)
    : _field(std::move(field))
    , _code(std::move(code))
    , _message(std::move(message))
    , _candidates(std::move(candidates))
    , _more(more) {}

JsonObject QueryCatalogIssue::observation() const {
    JsonObject o{{QStringLiteral("field"), _field},
                 {QStringLiteral("code"), _code},
                 {QStringLiteral("message"), _message}};
    if (_candidates) {
        JsonArray list;
        for (const JsonObject& candidate : *_candidates)
            list.append(candidate);
        o.appendUnique(QStringLiteral("candidates"), std::move(list));
    }
    if (_more)
        o.appendUnique(QStringLiteral("more"), *_more);
    return o;
}

JsonObject NormalizedQueryCondition::observation() const {
    return {{QStringLiteral("operator"), op},
            {QStringLiteral("value"), queryConditionDeepCopy(observationValue)}};
}

JsonObject NormalizedQueryCondition::privateObservation() const {
    return {{QStringLiteral("operator"), op},
            {QStringLiteral("value"), queryConditionDeepCopy(privateValue)}};
}

QueryConditionDefinition::QueryConditionDefinition(QueryConditionCompiler compile, QString defaultOperator,
                                                   QString name, QString label, QStringList operators)
    : _compile(std::move(compile))
    , _defaultOperator(std::move(defaultOperator))
    , _name(std::move(name))
    , _label(std::move(label))
    , _operators(std::move(operators)) {}

void QueryConditionDefinition::issue(const char* code, const char* message) const {
    throw QueryCatalogIssue(_name, QString::fromLatin1(code), QString::fromUtf8(message));
}

void QueryConditionDefinition::requireOperator(const QString& op) const {
    if (!_operators.contains(op))
        issue("unsupported_operator", "该字段不支持此 operator。");
}

void QueryConditionDefinition::validate() const {
    bool valid = queryConditionIsName(_name) && !_label.trimmed().isEmpty() && !kind().trimmed().isEmpty() &&
                 !_operators.isEmpty() && _operators.contains(_defaultOperator);
    const QStringList supported = supportedOperators();
    QSet<QString> seen;
    for (const QString& op : _operators) {
        valid = valid && !op.trimmed().isEmpty() && !seen.contains(op) && supported.contains(op);
        seen.insert(op);
    }
    if (!valid || !validateKind())
        throw ArgumentError(QStringLiteral("Invalid Query condition definition: ") + _name);
}

JsonObject QueryConditionDefinition::observation() const {
    const InputTypePtr type = inputType(_defaultOperator, {});
    JsonObject o{{QStringLiteral("label"), _label}, {QStringLiteral("kind"), type->category()}};
    if (type->category() == u"array")
        o.appendUnique(QStringLiteral("value_type"), type->describe());
    o.appendUnique(QStringLiteral("default_operator"), _defaultOperator);
    o.appendUnique(QStringLiteral("operators"), queryConditionStrings(_operators));
    if (const auto guidance = valueGuidance())
        o.appendUnique(QStringLiteral("value"), *guidance);
    return o;
}

JsonObject QueryConditionDefinition::observationFor(const QueryDictionaries&) const {
    return observation();
}

InputTypePtr QueryConditionDefinition::itemType(const QString&, const QueryDictionaries&) const {
    return std::make_shared<TextInputType>(200);
}

InputTypePtr QueryConditionDefinition::inputType(const QString& op,
                                                 const QueryDictionaries& dictionaries) const {
    InputTypePtr item = itemType(op, dictionaries);
    if (op == u"one_of")
        return std::make_shared<ArrayInputType>(item, 1, 200);
    if (op == u"between")
        return std::make_shared<ArrayInputType>(item, 2, 2);
    return item;
}

InputValue QueryConditionDefinition::parseOperand(const QString& op, const JsonValue& value,
                                                  const QueryDictionaries& dictionaries,
                                                  const InputEnvironment& environment) const {
    const InputContract contract({InputField(_name, inputType(op, dictionaries)).describedAs(_label)});
    const ValidatedInput parsed = contract.parse(JsonValue(JsonObject{{_name, value}}), environment);
    return queryConditionPlain(parsed.get(_name));
}

JsonValue QueryConditionDefinition::normalizeValue(const QString&, const JsonValue& value) const {
    return value;
}

NormalizedQueryCondition QueryConditionDefinition::normalize(const QString& op,
                                                             const JsonValue& value) const {
    requireOperator(op);
    const JsonValue normalized = normalizeValue(op, value);
    return {op, normalized, normalized};
}

NormalizedQueryCondition QueryConditionDefinition::normalizeFor(
    const QString& op, const InputValue& value, const QueryDictionaries&,
    const std::shared_ptr<BusinessResolutionSession>&) const {
    if (const auto json = queryConditionJson(value))
        return normalize(op, *json);
    // Only JSON values reach the plain kinds; anything else is not a value of theirs.
    requireOperator(op);
    invalidValue("值必须是文本。");
}

// Text.

TextQueryConditionDefinition::TextQueryConditionDefinition(QueryConditionCompiler compile,
                                                           QString defaultOperator, QString name,
                                                           QString label, QStringList operators)
    : QueryConditionDefinition(std::move(compile), std::move(defaultOperator), std::move(name),
                               std::move(label), std::move(operators)) {}

QStringList TextQueryConditionDefinition::supportedOperators() const {
    return {QStringLiteral("contains"), QStringLiteral("equals")};
}

std::optional<QString> TextQueryConditionDefinition::valueGuidance() const {
    return QStringLiteral("非空文本，最多 200 个字符");
}

JsonValue TextQueryConditionDefinition::normalizeValue(const QString&, const JsonValue& value) const {
    const QString* text = value.asString();
    if (!text)
        invalidValue("值必须是文本。");
    const QString trimmed = text->trimmed();
    if (trimmed.isEmpty() || trimmed.size() > 200)
        invalidValue("文本不能为空且长度不能超过 200 个字符。");
    return trimmed;
}

// Month.

MonthQueryConditionDefinition::MonthQueryConditionDefinition(QueryConditionCompiler compile,
                                                             QString defaultOperator, QString name,
                                                             QString label, QStringList operators)
    : QueryConditionDefinition(std::move(compile), std::move(defaultOperator), std::move(name),
                               std::move(label), std::move(operators)) {}

QStringList MonthQueryConditionDefinition::supportedOperators() const {
    return {QStringLiteral("equals")};
}

std::optional<QString> MonthQueryConditionDefinition::valueGuidance() const {
    return QStringLiteral("有效的 YYYY-MM 月份");
}

JsonValue MonthQueryConditionDefinition::normalizeValue(const QString&, const JsonValue& value) const {
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("[0-9]{4}-[0-9]{2}")));
    const QString* text = value.asString();
    if (!text || !pattern.match(*text).hasMatch()) {
        invalidValue("月份须为有效的 YYYY-MM。");
    }
    const int month = text->mid(5, 2).toInt();
    if (month < 1 || month > 12)
        invalidValue("月份须为有效的 YYYY-MM。");
    return *text;
}

// Date.

DateQueryConditionDefinition::DateQueryConditionDefinition(QueryConditionCompiler compile,
                                                           QString defaultOperator, QString name,
                                                           QString label, QStringList operators)
    : QueryConditionDefinition(std::move(compile), std::move(defaultOperator), std::move(name),
                               std::move(label), std::move(operators)) {}

QStringList DateQueryConditionDefinition::supportedOperators() const {
    return {QStringLiteral("equals"), QStringLiteral("on_or_after"), QStringLiteral("on_or_before"),
            QStringLiteral("between")};
}

InputTypePtr DateQueryConditionDefinition::itemType(const QString&, const QueryDictionaries&) const {
    return std::make_shared<DateInputType>();
}

JsonValue DateQueryConditionDefinition::normalizeValue(const QString& op, const JsonValue& value) const {
    if (op != u"between") {
        if (!queryConditionIsDate(value))
            invalidValue("日期须为有效的 YYYY-MM-DD。");
        return value;
    }
    const JsonArray* range = value.asArray();
    if (!range || range->size() != 2 || !queryConditionIsDate(range->at(0)) ||
        !queryConditionIsDate(range->at(1)))
        invalidValue("日期区间必须是两个日期的数组。");
    if (range->at(0).toString() > range->at(1).toString())
        invalidValue("日期区间起始日期不能晚于结束日期。");
    return JsonArray{range->at(0), range->at(1)};
}

// Decimal.

DecimalQueryConditionDefinition::DecimalQueryConditionDefinition(QueryConditionCompiler compile,
                                                                 QString defaultOperator, QString name,
                                                                 QString label, QStringList operators)
    : QueryConditionDefinition(std::move(compile), std::move(defaultOperator), std::move(name),
                               std::move(label), std::move(operators)) {}

QStringList DecimalQueryConditionDefinition::supportedOperators() const {
    return {QStringLiteral("equals"), QStringLiteral("greater_than"), QStringLiteral("greater_than_or_equal"),
            QStringLiteral("less_than"), QStringLiteral("less_than_or_equal")};
}

std::optional<QString> DecimalQueryConditionDefinition::valueGuidance() const {
    return QStringLiteral("十进制字符串");
}

InputTypePtr DecimalQueryConditionDefinition::itemType(const QString&, const QueryDictionaries&) const {
    return std::make_shared<DecimalInputType>(200);
}

JsonValue DecimalQueryConditionDefinition::normalizeValue(const QString&, const JsonValue& value) const {
    if (!value.isString())
        invalidValue("值必须是十进制字符串。");
    return value;
}

// Boolean.

BooleanQueryConditionDefinition::BooleanQueryConditionDefinition(QueryConditionCompiler compile, QString name,
                                                                 QString label, bool allowsFalse)
    : QueryConditionDefinition(std::move(compile), QStringLiteral("equals"), std::move(name),
                               std::move(label), {QStringLiteral("equals")})
    , _allowsFalse(allowsFalse) {}

QStringList BooleanQueryConditionDefinition::supportedOperators() const {
    return {QStringLiteral("equals")};
}

std::optional<QString> BooleanQueryConditionDefinition::valueGuidance() const {
    return _allowsFalse ? QStringLiteral("boolean") : QStringLiteral("true");
}

InputTypePtr BooleanQueryConditionDefinition::itemType(const QString&, const QueryDictionaries&) const {
    return std::make_shared<BooleanInputType>();
}

JsonValue BooleanQueryConditionDefinition::normalizeValue(const QString&, const JsonValue& value) const {
    if (!value.isBool() || (!_allowsFalse && !value.toBool()))
        invalidValue("此字段不支持该 boolean 值。");
    return value;
}

// Dictionary.

DictionaryQueryConditionDefinition::DictionaryQueryConditionDefinition(QueryConditionCompiler compile,
                                                                       QString dictionaryKey, QString name,
                                                                       QString label, QStringList operators)
    : QueryConditionDefinition(std::move(compile), QStringLiteral("equals"), std::move(name),
                               std::move(label), std::move(operators))
    , _dictionaryKey(std::move(dictionaryKey)) {}

QStringList DictionaryQueryConditionDefinition::supportedOperators() const {
    return {QStringLiteral("equals"), QStringLiteral("one_of")};
}

std::optional<QString> DictionaryQueryConditionDefinition::valueGuidance() const {
    return QStringLiteral("使用当前 options 中唯一的 value 或 text");
}

bool DictionaryQueryConditionDefinition::validateKind() const {
    return queryConditionIsName(_dictionaryKey);
}

JsonObject DictionaryQueryConditionDefinition::observationFor(const QueryDictionaries& dictionaries) const {
    JsonObject o = observation();
    o.appendUnique(QStringLiteral("options"),
                   queryConditionOptionObservations(dictionaries.value(_dictionaryKey)));
    return o;
}

InputTypePtr DictionaryQueryConditionDefinition::itemType(const QString&,
                                                          const QueryDictionaries& dictionaries) const {
    const QList<InputChoice> choices = queryConditionChoices(dictionaries.value(_dictionaryKey));
    return std::make_shared<ChoiceInputType>(
        QStringLiteral("dictionary"), _dictionaryKey, [choices](const InputEnvironment&) { return choices; },
        true);
}

NormalizedQueryCondition DictionaryQueryConditionDefinition::normalizeFor(
    const QString& op, const InputValue& value, const QueryDictionaries& dictionaries,
    const std::shared_ptr<BusinessResolutionSession>&) const {
    requireOperator(op);
    const QList<QueryFiniteOption> options = dictionaries.value(_dictionaryKey);
    if (options.isEmpty())
        issue("dictionary_not_ready", "当前字典选项尚未就绪。");
    const auto resolve = [&](const JsonValue& item) -> QueryFiniteOption {
        const QString* text = item.asString();
        if (!text)
            invalidValue("请选择当前可用的 value 或 text。");
        QList<QueryFiniteOption> found;
        for (const auto& option : options) {
            if (option.value == *text)
                found << option;
        }
        if (found.isEmpty())
            invalidValue("请选择当前可用的 value 或 text。");
        if (found.size() > 1)
            issue("ambiguous_value", "字典输入匹配多个当前选项。");
        return found.front();
    };
    const JsonValue json = queryConditionJson(value).value_or(JsonValue());
    if (op == u"one_of") {
        const JsonArray* items = json.asArray();
        if (!items || items->isEmpty())
            invalidValue("选择列表不能为空。");
        QSet<QString> chosen;
        for (const JsonValue& item : *items)
            chosen.insert(resolve(item).value);
        JsonArray result;
        for (const auto& option : options) {
            if (chosen.contains(option.value)) {
                result.append(option.observation());
                chosen.remove(option.value);
            }
        }
        return {op, result, result};
    }
    const JsonValue option = resolve(json).observation();
    return {op, option, option};
}

// Finite option.

FiniteOptionQueryConditionDefinition::FiniteOptionQueryConditionDefinition(QueryConditionCompiler compile,
                                                                           QString name, QString label,
                                                                           QList<QueryFiniteOption> options,
                                                                           QStringList operators)
    : QueryConditionDefinition(std::move(compile), QStringLiteral("equals"), std::move(name),
                               std::move(label), std::move(operators))
    , _options(std::move(options)) {}

QStringList FiniteOptionQueryConditionDefinition::supportedOperators() const {
    return {QStringLiteral("equals"), QStringLiteral("one_of")};
}

bool FiniteOptionQueryConditionDefinition::validateKind() const {
    if (_options.isEmpty())
        return false;
    for (qsizetype i = 0; i < _options.size(); ++i) {
        const auto& option = _options[i];
        if (option.value.trimmed().isEmpty() || option.text.trimmed().isEmpty())
            return false;
        for (qsizetype j = 0; j < _options.size(); ++j) {
            const auto& other = _options[j];
            if (i != j && (option.value == other.value || option.value == other.text ||
                           option.text == other.value || option.text == other.text))
                return false;
        }
    }
    return true;
}

JsonObject FiniteOptionQueryConditionDefinition::observation() const {
    JsonObject o = QueryConditionDefinition::observation();
    o.appendUnique(QStringLiteral("options"), queryConditionOptionObservations(_options));
    return o;
}

InputTypePtr FiniteOptionQueryConditionDefinition::itemType(const QString&, const QueryDictionaries&) const {
    const QList<InputChoice> choices = queryConditionChoices(_options);
    return std::make_shared<ChoiceInputType>(
        QStringLiteral("dictionary"), name(), [choices](const InputEnvironment&) { return choices; }, true);
}

JsonValue FiniteOptionQueryConditionDefinition::normalizeValue(const QString& op,
                                                               const JsonValue& value) const {
    const auto resolve = [&](const JsonValue& item) -> QueryFiniteOption {
        for (const auto& option : _options) {
            if (item == JsonValue(option.value))
                return option;
        }
        invalidValue("请选择当前可用的 value 或 text。");
    };
    if (op != u"one_of")
        return resolve(value).observation();
    const JsonArray* items = value.asArray();
    if (!items || items->isEmpty())
        invalidValue("选择列表不能为空。");
    JsonArray result;
    QSet<QString> seen;
    for (const JsonValue& item : *items) {
        const QueryFiniteOption option = resolve(item);
        if (!seen.contains(option.value)) {
            seen.insert(option.value);
            result.append(option.observation());
        }
    }
    return result;
}

// Business.

BusinessQueryConditionDefinition::BusinessQueryConditionDefinition(QueryConditionCompiler compile,
                                                                   QString defaultOperator, QString name,
                                                                   QString label, QStringList operators,
                                                                   BusinessResolverKey resolverKey,
                                                                   QString selectionGuidance)
    : QueryConditionDefinition(std::move(compile), std::move(defaultOperator), std::move(name),
                               std::move(label), std::move(operators))
    , _resolverKey(std::move(resolverKey))
    , _selectionGuidance(std::move(selectionGuidance)) {}

QStringList BusinessQueryConditionDefinition::supportedOperators() const {
    return {QStringLiteral("equals"), QStringLiteral("one_of")};
}

std::optional<QString> BusinessQueryConditionDefinition::valueGuidance() const {
    QStringList parts{_selectionGuidance};
    if (operators().contains(u"equals"))
        parts << QStringLiteral("equals 也可使用 {ref:I} 准确选择已接受业务输入");
    if (operators().contains(u"one_of"))
        parts << QStringLiteral("one_of 使用 [{ref:I}] 逐对象校验，也可使用名称或编码");
    return parts.join(QStringLiteral("；"));
}

InputTypePtr BusinessQueryConditionDefinition::itemType(const QString&, const QueryDictionaries&) const {
    return std::make_shared<BusinessInputType>(_resolverKey, kind());
}

BusinessSelectionResult BusinessQueryConditionDefinition::select(
    const InputValue& value, const std::shared_ptr<BusinessResolutionSession>& session) const {
    BusinessSelectionResult result;
    if (const BusinessSelectionResult* selection = value.businessSelection()) {
        result = *selection;
    } else if (const JsonValue* json = value.json(); json && json->isString()) {
        result = session->selectCurrent(_resolverKey, BusinessSelectionInput(json->toString()), {}, true);
    } else {
        invalidValue("值必须是业务名称、编码或已接受的输入引用。");
    }
    if (result.status == BusinessSelectionStatus::cleared)
        invalidValue("业务对象选择不能为空。");
    if (result.status == BusinessSelectionStatus::unresolved) {
        const BusinessSelectionIssue issue = result.issue.value_or(BusinessSelectionIssue{});
        throw QueryCatalogIssue(name(), issue.code, issue.message, issue.candidates, issue.more);
    }
    return result;
}

NormalizedQueryCondition BusinessQueryConditionDefinition::normalizeFor(
    const QString& op, const InputValue& value, const QueryDictionaries&,
    const std::shared_ptr<BusinessResolutionSession>& session) const {
    requireOperator(op);
    if (!session)
        issue("business_not_ready", "当前业务对象选择尚未就绪。");
    if (op == u"one_of") {
        const InputValue::List* items = value.list();
        const JsonArray* raw = value.json() ? value.json()->asArray() : nullptr;
        if ((!items || items->empty()) && (!raw || raw->isEmpty()))
            invalidValue("选择列表不能为空。");
        InputValue::List all;
        if (items) {
            all = *items;
        } else {
            for (const JsonValue& item : *raw)
                all.push_back(InputValue(item));
        }
        JsonArray labels;
        JsonArray identities;
        QSet<QString> seen;
        for (const InputValue& item : all) {
            const BusinessSelectionResult selected = select(item, session);
            if (seen.contains(selected.identity))
                continue;
            seen.insert(selected.identity);
            labels.append(selected.label);
            identities.append(selected.identity);
        }
        return {op, labels, identities};
    }
    const BusinessSelectionResult selected = select(value, session);
    return {op, selected.label, JsonValue(selected.identity)};
}

NormalizedQueryCondition BusinessQueryConditionDefinition::refreshFromPrivate(
    const QString& op, const JsonValue& privateValue,
    const std::shared_ptr<BusinessResolutionSession>& session) const {
    if (!session)
        issue("business_not_ready", "当前业务对象选择尚未就绪。");
    const auto current = [&](const JsonValue& id) -> BusinessSelectionResult {
        const QString* identity = id.asString();
        if (!identity)
            throw StateError(QStringLiteral("Invalid captured Query business condition: ") + name());
        auto found = session->currentByIdentity(_resolverKey, *identity);
        if (!found || found->status != BusinessSelectionStatus::resolved)
            throw QueryCatalogIssue(name(), QStringLiteral("not_found"),
                                    QStringLiteral("已选业务对象当前不可选，请重新选择或移除该条件。"),
                                    QList<JsonObject>{}, false);
        return *found;
    };
    if (op == u"one_of") {
        const JsonArray* ids = privateValue.asArray();
        if (!ids || ids->isEmpty())
            throw StateError(QStringLiteral("Invalid captured Query business condition: ") + name());
        for (const JsonValue& id : *ids) {
            if (!id.isString())
                throw StateError(QStringLiteral("Invalid captured Query business condition: ") + name());
        }
        JsonArray labels;
        JsonArray identities;
        QSet<QString> seen;
        for (const JsonValue& id : *ids) {
            const BusinessSelectionResult selected = current(id);
            if (seen.contains(selected.identity))
                continue;
            seen.insert(selected.identity);
            labels.append(selected.label);
            identities.append(selected.identity);
        }
        return {op, labels, identities};
    }
    if (op == u"equals" && privateValue.isString()) {
        const BusinessSelectionResult selected = current(privateValue);
        return {op, selected.label, JsonValue(selected.identity)};
    }
    throw StateError(QStringLiteral("Invalid captured Query business condition: ") + name());
}

// Product.

namespace {

QString productQueryGuidance(const QStringList& operators) {
    return operators.contains(u"one_of")
               ? QStringLiteral(
                     "equals 使用当前产品唯一名称或业务编码；one_of 使用非空产品名称或业务编码列表；contains "
                     "使用产品名称片段")
               : QStringLiteral("equals 使用当前产品唯一名称或业务编码；contains 使用产品名称片段");
}

}  // namespace

ProductQueryConditionDefinition::ProductQueryConditionDefinition(QueryConditionCompiler compile,
                                                                 QStringList operators)
    : BusinessQueryConditionDefinition(
          std::move(compile), QStringLiteral("equals"), QStringLiteral("product"), QStringLiteral("产品"),
          operators, BusinessResolverKey{QStringLiteral("product")}, productQueryGuidance(operators)) {}

QStringList ProductQueryConditionDefinition::supportedOperators() const {
    return {QStringLiteral("equals"), QStringLiteral("one_of"), QStringLiteral("contains")};
}

InputTypePtr ProductQueryConditionDefinition::itemType(const QString& op,
                                                       const QueryDictionaries& dictionaries) const {
    if (op == u"contains")
        return std::make_shared<TextInputType>(200);
    return BusinessQueryConditionDefinition::itemType(op, dictionaries);
}

NormalizedQueryCondition ProductQueryConditionDefinition::fragment(const QString& op,
                                                                   const JsonValue& value) const {
    requireOperator(op);
    const QString* text = value.asString();
    if (!text)
        invalidValue("值必须是产品名称片段。");
    const QString trimmed = text->trimmed();
    if (trimmed.isEmpty() || trimmed.size() > 200)
        invalidValue("产品名称片段不能为空且长度不能超过 200 个字符。");
    return {op, trimmed, trimmed};
}

NormalizedQueryCondition ProductQueryConditionDefinition::normalizeFor(
    const QString& op, const InputValue& value, const QueryDictionaries& dictionaries,
    const std::shared_ptr<BusinessResolutionSession>& session) const {
    if (op == u"contains")
        return fragment(op, value.json() ? *value.json() : JsonValue());
    return BusinessQueryConditionDefinition::normalizeFor(op, value, dictionaries, session);
}

NormalizedQueryCondition ProductQueryConditionDefinition::refreshFromPrivate(
    const QString& op, const JsonValue& privateValue,
    const std::shared_ptr<BusinessResolutionSession>& session) const {
    if (op == u"contains")
        return fragment(op, privateValue);
    return BusinessQueryConditionDefinition::refreshFromPrivate(op, privateValue, session);
}
