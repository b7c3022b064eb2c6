#include "ai_harness/core/query_field_catalog.h"

#include "ai_harness/core/business_input_type.h"
#include "ai_harness/core/capability_failure.h"
#include "utils/errors.h"
#include "utils/json_reader.h"
#include "utils/json_writer.h"

#include <QRegularExpression>
#include <QSet>

namespace {

JsonValue queryCatalogDeepCopy(const JsonValue& value) {
    return JsonReader::parse(JsonWriter::write(value));
}

// Issues are collected once per field and code.
class QueryCatalogIssues {
public:
    void add(const JsonObject& issue) {
        const QString key = issue.value(u"field").toString() + u'\n' + issue.value(u"code").toString();
        if (_seen.contains(key))
            return;
        _seen.insert(key);
        _fields.insert(issue.value(u"field").toString());
        _list.append(issue);
    }
    void add(const QueryCatalogIssue& issue) { add(issue.observation()); }
    bool hasField(const QString& field) const { return _fields.contains(field); }
    const JsonArray& list() const { return _list; }

private:
    JsonArray _list;
    QSet<QString> _seen;
    QSet<QString> _fields;
};

void queryCatalogMerge(JsonObject& parameters, const JsonObject& output) {
    if (output.isEmpty())
        throw StateError(QStringLiteral("Invalid Query compiler output"));
    for (const auto& [key, value] : output) {
        if (parameters.contains(key))
            throw StateError(QStringLiteral("Invalid Query compiler output"));
        parameters.appendUnique(key, value);
    }
}

}  // namespace

QueryFieldCatalog::QueryFieldCatalog(QList<QueryConditionPtr> conditions, QList<QuerySortDefinition> sorts,
                                     std::optional<QList<BusinessResolverKey>> businessResolvers)
    : _conditions(std::move(conditions)), _sorts(std::move(sorts)) {
    if (_conditions.isEmpty())
        throw ArgumentError(QStringLiteral("A Query field catalog needs a condition"));
    QSet<QString> names;
    for (const auto& c : _conditions) {
        c->validate();
        if (names.contains(c->name()))
            throw ArgumentError(QStringLiteral("Duplicate Query condition definition: ") + c->name());
        names.insert(c->name());
    }
    static const QRegularExpression sortName(
        QRegularExpression::anchoredPattern(QStringLiteral("[a-z][a-z0-9_]*")));
    QSet<QString> sortNames;
    for (const auto& s : _sorts) {
        bool valid = sortName.match(s.name).hasMatch() && !s.label.trimmed().isEmpty() &&
                     !s.directions.isEmpty() &&
                     QSet<QString>(s.directions.begin(), s.directions.end()).size() == s.directions.size();
        for (const QString& direction : s.directions)
            valid = valid && (direction == u"asc" || direction == u"desc");
        if (!valid)
            throw ArgumentError(QStringLiteral("Invalid Query sort definition: ") + s.name);
        if (sortNames.contains(s.name))
            throw ArgumentError(QStringLiteral("Duplicate Query sort definition: ") + s.name);
        sortNames.insert(s.name);
    }
    for (const auto& c : _conditions) {
        const auto key = c->resolverKey();
        const bool businessKind = c->kind() == u"business" || c->kind() == u"product";
        if (key.has_value() != businessKind ||
            (key && (!businessResolvers || !businessResolvers->contains(*key))))
            throw ArgumentError(QStringLiteral("Invalid Query business resolver definition: ") + c->name());
    }
}

QueryConditionPtr QueryFieldCatalog::condition(const QString& name) const {
    for (const auto& c : _conditions) {
        if (c->name() == name)
            return c;
    }
    return nullptr;
}

const QuerySortDefinition* QueryFieldCatalog::sort(const QString& name) const {
    for (const auto& s : _sorts) {
        if (s.name == name)
            return &s;
    }
    return nullptr;
}

JsonObject QueryFieldCatalog::availableConditions() const {
    JsonObject o;
    for (const auto& c : _conditions)
        o.appendUnique(c->name(), c->observation());
    return o;
}

JsonObject QueryFieldCatalog::availableConditionsFor(const QueryDictionaries& dictionaries) const {
    JsonObject o;
    for (const auto& c : _conditions)
        o.appendUnique(c->name(), c->observationFor(dictionaries));
    return o;
}

JsonObject QueryFieldCatalog::availableSortFields() const {
    JsonObject o;
    for (const auto& s : _sorts) {
        JsonArray directions;
        for (const QString& d : s.directions)
            directions.append(d);
        o.appendUnique(s.name, JsonObject{{QStringLiteral("label"), s.label},
                                          {QStringLiteral("directions"), std::move(directions)}});
    }
    return o;
}

QList<BusinessResolverKey> QueryFieldCatalog::businessResolverKeys() const {
    QList<BusinessResolverKey> keys;
    for (const auto& c : _conditions) {
        if (const auto key = c->resolverKey(); key && !keys.contains(*key))
            keys << *key;
    }
    return keys;
}

QStringList QueryFieldCatalog::dictionaryKeys() const {
    QStringList keys;
    for (const auto& c : _conditions) {
        if (const auto key = c->dictionaryKey(); key && !keys.contains(*key))
            keys << *key;
    }
    return keys;
}

QueryFieldCatalogEvaluation QueryFieldCatalog::evaluate(const JsonObject& changes,
                                                        const JsonObject& currentConditions, bool isNew,
                                                        const std::optional<JsonValue>& sortRequest,
                                                        const EvaluateOptions& options) const {
    JsonObject c = queryCatalogDeepCopy(JsonValue(currentConditions)).toObject();
    JsonObject p = queryCatalogDeepCopy(JsonValue(options.currentPrivateConditions.isEmpty()
                                                      ? currentConditions
                                                      : options.currentPrivateConditions))
                       .toObject();
    const JsonArray keptSort = queryCatalogDeepCopy(JsonValue(options.currentSort)).toArray();
    QueryCatalogIssues issues;
    const auto& dictionaries = options.dictionaries;
    const auto& session = options.businessSession;

    for (const auto& definition : _conditions) {
        const auto key = definition->dictionaryKey();
        if (key && dictionaries.value(*key).isEmpty())
            issues.add(QueryCatalogIssue(definition->name(), QStringLiteral("dictionary_not_ready"),
                                         QStringLiteral("当前字典选项尚未就绪。")));
    }

    for (const auto& definition : _conditions) {
        const auto* business = dynamic_cast<const BusinessQueryConditionDefinition*>(definition.get());
        if (!business || changes.contains(definition->name()) || !p.contains(definition->name()))
            continue;
        const JsonObject* entry = p.value(definition->name()).asObject();
        if (!entry || !entry->value(u"operator").isString() || !entry->contains(u"value"))
            throw StateError(QStringLiteral("Invalid captured Query business condition: ") +
                             definition->name());
        try {
            const auto refreshed = business->refreshFromPrivate(entry->value(u"operator").toString(),
                                                                entry->value(u"value"), session);
            c.insert(definition->name(), refreshed.observation());
            p.insert(definition->name(), refreshed.privateObservation());
        } catch (const QueryCatalogIssue& issue) {
            issues.add(issue);
        }
    }

    InputEnvironment operandEnvironment;
    operandEnvironment.turnCalendar = options.environment.turnCalendar;
    operandEnvironment.inputAuthority = options.environment.inputAuthority;
    operandEnvironment.businessSession = session;
    operandEnvironment.acceptance = options.environment.acceptance;
    for (const auto& [name, raw] : changes) {
        try {
            const QueryConditionPtr definition = condition(name);
            if (!definition)
                throw QueryCatalogIssue(name, QStringLiteral("unsupported_field"),
                                        QStringLiteral("不支持该 Query 条件。"));
            if (raw.isNull()) {
                c.remove(name);
                p.remove(name);
                continue;
            }
            JsonValue value = raw;
            if (raw.isString() || raw.isBool() || raw.isNumber()) {
                options.environment.hit(QStringLiteral("conditions.") + name, QStringLiteral("query_scalar"));
                value = JsonObject{{QStringLiteral("value"), raw}};
            }
            const JsonObject* change = value.asObject();
            bool shaped = change && change->contains(u"value");
            if (shaped) {
                for (const auto& member : *change)
                    shaped = shaped && (member.first == u"value" || member.first == u"operator");
                shaped = shaped && (!change->contains(u"operator") || change->value(u"operator").isString());
            }
            if (!shaped)
                throw QueryCatalogIssue(name, QStringLiteral("invalid_change"),
                                        QStringLiteral("条件必须为 {operator?,value} 或 null。"));
            const QString op = change->contains(u"operator") ? change->value(u"operator").toString()
                                                             : definition->defaultOperator();
            if (!definition->operators().contains(op))
                throw QueryCatalogIssue(name, QStringLiteral("unsupported_operator"),
                                        QStringLiteral("该字段不支持此 operator。"));
            const JsonValue& operand = change->value(u"value");
            if (operand.isNull())
                throw QueryCatalogIssue(name, QStringLiteral("invalid_value"),
                                        QStringLiteral("此 operator 不接受 null。"));
            // Without its dictionary or session a value cannot even be parsed: say what is missing.
            if (const auto key = definition->dictionaryKey(); key && dictionaries.value(*key).isEmpty())
                throw QueryCatalogIssue(name, QStringLiteral("dictionary_not_ready"),
                                        QStringLiteral("当前字典选项尚未就绪。"));
            if (definition->resolverKey() && op != u"contains" && !session)
                throw QueryCatalogIssue(name, QStringLiteral("business_not_ready"),
                                        QStringLiteral("当前业务对象选择尚未就绪。"));
            const InputValue parsed = definition->parseOperand(op, operand, dictionaries, operandEnvironment);
            const auto normalized = definition->normalizeFor(op, parsed, dictionaries, session);
            c.insert(name, normalized.observation());
            p.insert(name, normalized.privateObservation());
        } catch (const QueryCatalogIssue& issue) {
            issues.add(issue);
        } catch (const InputRejection& rejection) {
            const auto& selection = rejection.selectionIssue();
            QString code = selection ? selection->code : rejection.code();
            if (!selection && code == u"invalid_arguments")
                code = QStringLiteral("invalid_value");
            issues.add(QueryCatalogIssue(
                name, code, selection ? selection->message : QStringLiteral("条件值不符合声明类型。"),
                selection ? std::optional<QList<JsonObject>>(selection->candidates) : std::nullopt,
                selection ? std::optional<bool>(selection->more) : std::nullopt));
        }
    }

    for (const auto& [name, value] : JsonObject(c)) {
        const QueryConditionPtr definition = condition(name);
        if (!definition || !definition->dictionaryKey() || issues.hasField(name))
            continue;
        const JsonObject* entry = value.asObject();
        if (!entry || !entry->value(u"operator").isString() || !entry->contains(u"value"))
            throw StateError(QStringLiteral("Invalid captured Query condition: ") + name);
        const QString op = entry->value(u"operator").toString();
        JsonValue operand;
        if (op == u"one_of") {
            JsonArray values;
            if (const JsonArray* stored = entry->value(u"value").asArray()) {
                for (const JsonValue& option : *stored)
                    values.append(option["value"]);
            }
            operand = values;
        } else {
            operand = entry->value(u"value")["value"];
        }
        try {
            const auto normalized = definition->normalizeFor(op, InputValue(operand), dictionaries, session);
            c.insert(name, normalized.observation());
            p.insert(name, normalized.privateObservation());
        } catch (const QueryCatalogIssue& issue) {
            issues.add(issue);
        }
    }

    JsonArray sortResult;
    if (!sortRequest) {
        sortResult = isNew ? JsonArray() : keptSort;
    } else {
        try {
            const JsonArray* list = sortRequest->asArray();
            if (!list || list->size() > 1)
                throw QueryCatalogIssue(QStringLiteral("sort"), QStringLiteral("invalid_sort"),
                                        QStringLiteral("一次只能设置一个排序字段。"));
            if (!list->isEmpty()) {
                const JsonObject* item = list->at(0).asObject();
                if (!item || item->size() != 2 || !item->value(u"field").isString() ||
                    !item->value(u"direction").isString())
                    throw QueryCatalogIssue(QStringLiteral("sort"), QStringLiteral("invalid_sort"),
                                            QStringLiteral("排序结构无效。"));
                const QString field = item->value(u"field").toString();
                const QString direction = item->value(u"direction").toString();
                const QuerySortDefinition* definition = sort(field);
                if (!definition || !definition->directions.contains(direction))
                    throw QueryCatalogIssue(QStringLiteral("sort"), QStringLiteral("unsupported_sort"),
                                            QStringLiteral("不支持该排序字段或方向。"));
                sortResult.append(
                    JsonObject{{QStringLiteral("field"), field}, {QStringLiteral("direction"), direction}});
            }
        } catch (const QueryCatalogIssue& issue) {
            issues.add(issue);
            sortResult = keptSort;
        }
    }

    QueryFieldCatalogEvaluation evaluation;
    evaluation.parameters = compile(c, p, sortResult);
    evaluation.conditions = queryCatalogDeepCopy(JsonValue(c)).toObject();
    evaluation.privateConditions = queryCatalogDeepCopy(JsonValue(p)).toObject();
    evaluation.sort = queryCatalogDeepCopy(JsonValue(sortResult)).toArray();
    evaluation.issues = issues.list();
    return evaluation;
}

JsonObject QueryFieldCatalog::compile(const JsonObject& conditions, const JsonObject& privateConditions,
                                      const JsonArray& sortItems) const {
    JsonObject parameters;
    for (const auto& [name, value] : conditions) {
        const QueryConditionPtr definition = condition(name);
        if (!definition || !value.isObject())
            throw StateError(QStringLiteral("Invalid captured Query condition: ") + name);
        const JsonObject& entry = privateConditions.value(name).isObject()
                                      ? privateConditions.value(name).toObject()
                                      : value.toObject();
        if (!entry.value(u"operator").isString() || entry.value(u"value").isNull())
            throw StateError(QStringLiteral("Incomplete captured Query condition: ") + name);
        queryCatalogMerge(parameters,
                          definition->compile(entry.value(u"operator").toString(), entry.value(u"value")));
    }
    if (sortItems.isEmpty())
        return parameters;
    const JsonObject* item = sortItems.at(0).asObject();
    const QuerySortDefinition* definition = item ? sort(item->value(u"field").toString()) : nullptr;
    if (!definition || !item->value(u"direction").isString())
        throw StateError(QStringLiteral("Invalid captured Query sort"));
    queryCatalogMerge(parameters, definition->compile(item->value(u"direction").toString()));
    return parameters;
}

void QueryFieldCatalog::validateInputReferences(const JsonValue& rawConditions,
                                                const InputEnvironment& environment) const {
    const JsonObject* conditions = rawConditions.asObject();
    if (!conditions)
        return;
    for (const auto& [name, value] : *conditions) {
        const JsonObject* change = value.asObject();
        if (!change)
            continue;
        const JsonValue& operand = change->value(u"value");
        QList<JsonValue> items;
        if (const JsonArray* list = operand.asArray()) {
            for (const JsonValue& item : *list)
                items << item;
        } else {
            items << operand;
        }
        QList<JsonValue> references;
        for (const JsonValue& item : items) {
            if (item.isObject() && item.toObject().contains(u"ref"))
                references << item;
        }
        if (references.isEmpty())
            continue;
        const QueryConditionPtr definition = condition(name);
        if (!definition || !definition->resolverKey())
            throw CapabilityFailure(QStringLiteral("business_reference_type_mismatch"));
        const QString op = change->value(u"operator").isString() ? change->value(u"operator").toString()
                                                                 : definition->defaultOperator();
        const QString expected = operand.isArray() ? QStringLiteral("one_of") : QStringLiteral("equals");
        if (!definition->operators().contains(op) || op != expected)
            throw CapabilityFailure(QStringLiteral("invalid_arguments"));
        const BusinessInputType type(*definition->resolverKey(), definition->kind());
        for (const JsonValue& reference : references)
            type.parse(reference, environment, name);
    }
}
