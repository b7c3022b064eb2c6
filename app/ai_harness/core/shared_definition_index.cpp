#include "ai_harness/core/shared_definition_index.h"

#include "ai_harness/core/shared_definitions.h"
#include "utils/anchored_regex.h"
#include "utils/errors.h"
#include "utils/json_writer.h"

#include <QRegularExpression>
#include <QSet>
#include <functional>

namespace {

[[noreturn]] void sharedDefinitionIndexFail(const char* message) {
    throw FormatException(QString::fromUtf8(message));
}

const QStringList& sharedDefinitionIndexCatalogNames() {
    static const QStringList names{QStringLiteral("fields"), QStringLiteral("available_conditions"),
                                   QStringLiteral("available_sort_fields")};
    return names;
}

std::optional<qint64> sharedDefinitionIndexInteger(const JsonValue& value) {
    const JsonNumber* number = value.asNumber();
    if (!number || !number->isInteger())
        return std::nullopt;
    return number->toInt();
}

JsonObject sharedDefinitionIndexLists(const JsonObject& declaration) {
    const JsonValue& lists = declaration.value(u"lists");
    return lists.isNull() ? JsonObject() : lists.toObject();
}

// Calls `visit` with every instance of a result: each object of "forms" and the "query" object.
void sharedDefinitionIndexForEachInstance(JsonObject& result, const std::function<void(JsonObject&)>& visit) {
    if (JsonValue* forms = result.find(u"forms"); forms && forms->isArray()) {
        for (JsonValue& entry : forms->mutableArray()) {
            if (entry.isObject())
                visit(entry.mutableObject());
        }
    }
    if (JsonValue* query = result.find(u"query"); query && query->isObject())
        visit(query->mutableObject());
}

void sharedDefinitionIndexValidateLists(const JsonObject& instance, const JsonObject& declaredLists) {
    for (const auto& [key, declaredValue] : declaredLists) {
        const JsonValue* list = instance.find(key);
        if (!list)
            continue;
        if (!list->isObject() || !list->toObject().value(u"rows").isArray())
            sharedDefinitionIndexFail("Invalid current list");
        const JsonObject& declared = declaredValue.toObject();
        const JsonObject& rowCatalog = declared.value(u"row_catalog").toObject();
        SharedDefinitionIndex::validateFields(rowCatalog, list->toObject().value(u"row_catalog"), false);
        const JsonObject nested = sharedDefinitionIndexLists(declared);
        for (const JsonValue& row : list->toObject().value(u"rows").toArray()) {
            if (!row.isObject())
                sharedDefinitionIndexFail("Invalid current row");
            for (const auto& field : rowCatalog) {
                if (!row.toObject().contains(field.first))
                    sharedDefinitionIndexFail("Missing complete current row value");
            }
            sharedDefinitionIndexValidateLists(row.toObject(), nested);
        }
    }
}

// The declared entries overlaid with the instance's entries of the same name, in declared order.
JsonObject sharedDefinitionIndexOverlayCatalog(const JsonObject& declared, const JsonValue& instance) {
    JsonObject out;
    for (const auto& [name, declaredEntry] : declared) {
        JsonObject entry = declaredEntry.toObject();
        const JsonValue& own = instance[name];
        if (own.isObject()) {
            for (const auto& [key, value] : own.toObject())
                entry.insert(key, value);
        }
        out.appendUnique(name, std::move(entry));
    }
    return out;
}

void sharedDefinitionIndexExpandLists(JsonObject& instance, const JsonObject& declaredLists) {
    for (const auto& [key, declaredValue] : declaredLists) {
        JsonValue* list = instance.find(key);
        if (!list || !list->isObject())
            continue;
        const JsonObject& declared = declaredValue.toObject();
        JsonObject& listObject = list->mutableObject();
        listObject.insert(QStringLiteral("row_catalog"),
                          sharedDefinitionIndexOverlayCatalog(declared.value(u"row_catalog").toObject(),
                                                              listObject.value(u"row_catalog")));
        const JsonObject nested = sharedDefinitionIndexLists(declared);
        if (JsonValue* rows = listObject.find(u"rows"); rows && rows->isArray()) {
            for (JsonValue& row : rows->mutableArray()) {
                if (row.isObject())
                    sharedDefinitionIndexExpandLists(row.mutableObject(), nested);
            }
        }
    }
}

bool sharedDefinitionIndexIn(const JsonValue& value, std::initializer_list<const char16_t*> words) {
    if (!value.isString())
        return false;
    for (const char16_t* word : words) {
        if (value.toString() == QStringView(word))
            return true;
    }
    return false;
}

void sharedDefinitionIndexValidateFieldFact(const JsonValue& factValue, QSet<QString>& names) {
    static const QRegularExpression fieldPattern =
        anchoredRegex(QStringLiteral("[a-zA-Z][a-zA-Z0-9_]{0,63}"));
    static const QRegularExpression kindPattern = anchoredRegex(QStringLiteral("[a-z][a-z0-9_]{0,63}"));
    static const QSet<QString> allowed{
        QStringLiteral("field"),       QStringLiteral("kind"),        QStringLiteral("required"),
        QStringLiteral("clearable"),   QStringLiteral("default"),     QStringLiteral("description"),
        QStringLiteral("max_length"),  QStringLiteral("length_unit"), QStringLiteral("max_digits"),
        QStringLiteral("minimum"),     QStringLiteral("maximum"),     QStringLiteral("nonblank"),
        QStringLiteral("trim"),        QStringLiteral("business"),    QStringLiteral("purpose"),
        QStringLiteral("source"),      QStringLiteral("options"),     QStringLiteral("value_type"),
        QStringLiteral("item"),        QStringLiteral("min"),         QStringLiteral("max"),
        QStringLiteral("fields"),      QStringLiteral("format"),      QStringLiteral("timezone"),
        QStringLiteral("separator"),   QStringLiteral("extension"),   QStringLiteral("safe_display_name"),
        QStringLiteral("nodes"),       QStringLiteral("depth"),       QStringLiteral("pages"),
        QStringLiteral("rows"),        QStringLiteral("columns"),     QStringLiteral("content"),
        QStringLiteral("example"),     QStringLiteral("max_sheets"),  QStringLiteral("max_rows_total"),
        QStringLiteral("max_columns"), QStringLiteral("sheet")};
    auto fail = [] { sharedDefinitionIndexFail("Invalid operation field facts"); };
    if (!factValue.isObject())
        fail();
    const JsonObject& fact = factValue.toObject();
    const JsonValue& field = fact.value(u"field");
    if (!field.isString() || !fieldPattern.match(field.toString()).hasMatch() ||
        names.contains(field.toString()))
        fail();
    names.insert(field.toString());
    const JsonValue& kind = fact.value(u"kind");
    if (!kind.isString() || !kindPattern.match(kind.toString()).hasMatch())
        fail();
    for (const auto& member : fact) {
        if (!allowed.contains(member.first))
            fail();
    }
    for (const char16_t* key : {u"required", u"clearable"}) {
        if (const JsonValue* v = fact.find(QStringView(key)); v && !v->isBool())
            fail();
    }
    if (const JsonValue* v = fact.find(u"length_unit");
        v && !sharedDefinitionIndexIn(*v, {u"unicode_code_points"}))
        fail();
    if (const JsonValue* v = fact.find(u"description"); v && !v->isString())
        fail();
    if (const JsonValue* v = fact.find(u"timezone");
        v && !sharedDefinitionIndexIn(*v, {u"business_local", u"explicit_offset"}))
        fail();
    if (const JsonValue* v = fact.find(u"separator");
        v && !sharedDefinitionIndexIn(*v, {u"space", u"iso", u"spaceOrIso"}))
        fail();
    if (JsonWriter::writeUtf8(factValue).size() > 16384)
        fail();
}

}  // namespace

void SharedDefinitionIndex::validateFields(const JsonObject& declared, const JsonValue& instanceValue,
                                           bool valuesRequired) {
    if (!instanceValue.isObject())
        sharedDefinitionIndexFail("Incomplete current field catalog");
    const JsonObject& instance = instanceValue.toObject();
    if (instance.size() != declared.size())
        sharedDefinitionIndexFail("Incomplete current field catalog");
    for (const auto& member : declared) {
        if (!instance.contains(member.first))
            sharedDefinitionIndexFail("Incomplete current field catalog");
    }
    for (const auto& member : declared) {
        if (!instance.value(member.first).isObject())
            sharedDefinitionIndexFail("Invalid current field");
    }
    for (const auto& [name, declaredEntry] : declared) {
        const JsonObject& own = instance.value(name).toObject();
        for (const QString& key : SharedDefinitions::fieldStateKeys()) {
            const JsonValue* d = declaredEntry.toObject().find(key);
            const JsonValue* i = own.find(key);
            if ((d && !d->isBool()) || (i && !i->isBool()))
                sharedDefinitionIndexFail("Invalid boolean override");
        }
    }
    static const QStringList structureKeys{QStringLiteral("kind"),
                                           QStringLiteral("format"),
                                           QStringLiteral("max_digits"),
                                           QStringLiteral("cardinality"),
                                           QStringLiteral("resolver"),
                                           QStringLiteral("reference_purpose"),
                                           QStringLiteral("conditional_rules"),
                                           QStringLiteral("operators"),
                                           QStringLiteral("default_operator"),
                                           QStringLiteral("directions"),
                                           QStringLiteral("default_direction")};
    for (const auto& member : declared) {
        const JsonObject& own = instance.value(member.first).toObject();
        for (const QString& key : structureKeys) {
            if (own.contains(key))
                sharedDefinitionIndexFail("Instance overrides structure");
        }
    }
    if (!valuesRequired)
        return;
    for (const auto& [name, declaredEntry] : declared) {
        const JsonObject& own = instance.value(name).toObject();
        const bool many = declaredEntry.toObject().value(u"cardinality") == JsonValue("many");
        if (many ? !own.value(u"values").isArray() : !own.contains(u"value"))
            sharedDefinitionIndexFail("Missing complete current value");
    }
}

void SharedDefinitionIndex::validateInstance(const JsonObject& instance, const JsonObject& declaration) {
    const JsonObject& base = declaration.value(u"base").toObject();
    for (const QString& name : sharedDefinitionIndexCatalogNames()) {
        const JsonValue& declared = base.value(name);
        if (declared.isObject())
            validateFields(declared.toObject(), instance.value(name), name == u"fields");
    }
    for (const char16_t* name : {u"save_modes", u"result_modes", u"grouping"}) {
        if (base.contains(QStringView(name)) && instance.contains(QStringView(name)))
            sharedDefinitionIndexFail("Instance overrides fixed catalog");
    }
    sharedDefinitionIndexValidateLists(instance, sharedDefinitionIndexLists(declaration));
}

void SharedDefinitionIndex::validateOperationFacts(const JsonObject& description) {
    static const QRegularExpression referencePattern = anchoredRegex(QStringLiteral("M_[0-9a-f]{48}"));
    if (const JsonValue* documents = description.find(u"memory_documents")) {
        if (!documents->isArray())
            sharedDefinitionIndexFail("Invalid operation memory documents");
        for (const JsonValue& document : documents->toArray()) {
            const JsonObject* object = document.asObject();
            const bool valid = object && object->size() == 3 && object->value(u"path").isString() &&
                               sharedDefinitionIndexInteger(object->value(u"version")).value_or(0) > 0 &&
                               object->value(u"reference").isString() &&
                               referencePattern.match(object->value(u"reference").toString()).hasMatch();
            if (!valid)
                sharedDefinitionIndexFail("Invalid operation memory documents");
        }
    }
    if (const JsonValue* input = description.find(u"input")) {
        if (!input->isArray() || input->toArray().size() > 128)
            sharedDefinitionIndexFail("Invalid operation input facts");
        QSet<QString> names;
        for (const JsonValue& fact : input->toArray())
            sharedDefinitionIndexValidateFieldFact(fact, names);
    }
    if (const JsonValue* search = description.find(u"search"); search && !search->isBool())
        sharedDefinitionIndexFail("Invalid search facts");
    if (const JsonValue* page = description.find(u"page")) {
        const JsonObject* object = page->asObject();
        bool valid = object && object->size() == 3 && object->value(u"aligned").isBool();
        if (valid) {
            const auto defaultLimit = sharedDefinitionIndexInteger(object->value(u"default_limit"));
            const auto maximumLimit = sharedDefinitionIndexInteger(object->value(u"maximum_limit"));
            valid = defaultLimit && maximumLimit && *defaultLimit > 0 && *maximumLimit >= *defaultLimit;
        }
        if (!valid)
            sharedDefinitionIndexFail("Invalid page facts");
    }
}

JsonObject SharedDefinitionIndex::publishInto(State& state, const JsonObject& result, bool replay) {
    static const QRegularExpression sequentialPattern = anchoredRegex(QStringLiteral("D[1-9][0-9]*"));
    JsonObject copy = result;
    JsonArray added;
    if (const JsonValue* declarations = copy.find(u"definitions")) {
        if (!declarations->isArray())
            sharedDefinitionIndexFail("Invalid declarations");
        const JsonArray list = declarations->toArray();
        for (const JsonValue& value : list) {
            if (!value.isObject())
                sharedDefinitionIndexFail("Invalid definition");
            const JsonObject& declaration = value.toObject();
            const JsonValue& identityValue = declaration.value(u"definition");
            const bool shapeValid =
                identityValue.isString() &&
                (identityValue.toString().startsWith(u'D') ||
                 identityValue.toString().startsWith(u"pending:")) &&
                sharedDefinitionIndexIn(declaration.value(u"kind"), {u"form", u"query"}) &&
                declaration.value(u"type").isString() && declaration.value(u"base").isObject();
            if (!shapeValid)
                sharedDefinitionIndexFail("Invalid definition identity");
            const QString identity = identityValue.toString();
            const bool pending = identity.startsWith(u"pending:");
            if (pending && replay)
                sharedDefinitionIndexFail("Uncommitted definition in history");
            JsonObject content = declaration;
            content.remove(u"definition");
            const QString contentText = SharedDefinitions::canonical(content);
            const QString hash = SharedDefinitions::sha256Hex(contentText);
            const std::optional<qint64> contract =
                sharedDefinitionIndexInteger(declaration.value(u"contract"));
            bool identityValid = false;
            if (pending)
                identityValid = contract == 2 && identity == QStringLiteral("pending:") + hash;
            else if (contract == 1)
                identityValid = identity == QStringLiteral("D") + hash.left(16);
            else if (contract == 2)
                identityValid = sequentialPattern.match(identity).hasMatch();
            if (!identityValid)
                sharedDefinitionIndexFail("Invalid definition content identity");

            const QString next = QStringLiteral("D") + QString::number(state.highestOrdinal + 1);
            QString finalIdentity = identity;
            if (pending) {
                finalIdentity = next;
                for (const auto& member : state.definitions) {
                    if (state.contents.value(member.first) == contentText) {
                        finalIdentity = member.first;
                        break;
                    }
                }
            }
            if (state.definitions.contains(finalIdentity)) {
                if (state.contents.value(finalIdentity) != contentText)
                    sharedDefinitionIndexFail("Conflicting definition");
            } else {
                if (contract == 2 && finalIdentity != next)
                    sharedDefinitionIndexFail("Nonsequential definition history");
                JsonObject stored = declaration;
                stored.insert(QStringLiteral("definition"), finalIdentity);
                state.definitions.appendUnique(finalIdentity, stored);
                state.contents.insert(finalIdentity, contentText);
                if (contract == 2)
                    state.highestOrdinal += 1;
                added.append(std::move(stored));
            }
            sharedDefinitionIndexForEachInstance(copy, [&](JsonObject& instance) {
                if (instance.value(u"definition") == JsonValue(identity))
                    instance.insert(QStringLiteral("definition"), finalIdentity);
            });
        }
    }

    sharedDefinitionIndexForEachInstance(copy, [&](JsonObject& instance) {
        const JsonValue* identity = instance.find(u"definition");
        if (!identity)
            return;
        const JsonValue* declaration =
            identity->isString() ? state.definitions.find(identity->toString()) : nullptr;
        const QString kind = instance.contains(u"fields") ? QStringLiteral("form") : QStringLiteral("query");
        if (!declaration || declaration->toObject().value(u"type") != instance.value(u"type") ||
            declaration->toObject().value(u"kind") != JsonValue(kind))
            sharedDefinitionIndexFail("Missing or incompatible definition");
        if (sharedDefinitionIndexInteger(declaration->toObject().value(u"contract")) == 2)
            validateInstance(instance, declaration->toObject());
    });

    if (const JsonValue* descriptions = copy.find(u"operation_definitions")) {
        if (!descriptions->isArray())
            sharedDefinitionIndexFail("Invalid operation declarations");
        static const QSet<QString> allowed{QStringLiteral("operation"), QStringLiteral("description"),
                                           QStringLiteral("input"),     QStringLiteral("page"),
                                           QStringLiteral("search"),    QStringLiteral("memory_documents")};
        const bool unavailable = copy.value(u"memory_attachments_status") == JsonValue("unavailable");
        QHash<QString, QString> inResult;
        JsonArray stayed;
        for (const JsonValue& value : descriptions->toArray()) {
            const JsonObject* description = value.asObject();
            bool valid = description && description->value(u"operation").isString() &&
                         !description->value(u"operation").toString().isEmpty() &&
                         description->value(u"description").isString();
            if (valid) {
                for (const auto& member : *description)
                    valid = valid && allowed.contains(member.first);
            }
            if (!valid)
                sharedDefinitionIndexFail("Invalid operation definition");
            validateOperationFacts(*description);
            const QString operation = description->value(u"operation").toString();
            const QString text = SharedDefinitions::canonical(value);
            if (const auto seen = inResult.constFind(operation); seen != inResult.constEnd()) {
                if (*seen != text)
                    sharedDefinitionIndexFail("Conflicting operation definitions");
                continue;
            }
            inResult.insert(operation, text);
            if (unavailable) {
                stayed.append(value);
                continue;
            }
            const auto known = state.operationDefinitions.constFind(operation);
            if (known != state.operationDefinitions.constEnd() && *known == text)
                continue;
            state.operationDefinitions.insert(operation, text);
            stayed.append(value);
        }
        if (stayed.isEmpty())
            copy.remove(u"operation_definitions");
        else
            copy.insert(QStringLiteral("operation_definitions"), std::move(stayed));
    }

    if (added.isEmpty())
        copy.remove(u"definitions");
    else
        copy.insert(QStringLiteral("definitions"), std::move(added));
    return copy;
}

JsonObject SharedDefinitionIndex::apply(const JsonObject& result, bool commitOperationDefinitions,
                                        bool replay) {
    State working = _state;
    JsonObject published = publishInto(working, result, replay);
    _state.definitions = std::move(working.definitions);
    _state.contents = std::move(working.contents);
    _state.highestOrdinal = working.highestOrdinal;
    if (commitOperationDefinitions)
        _state.operationDefinitions = std::move(working.operationDefinitions);
    return published;
}

JsonObject SharedDefinitionIndex::publish(const JsonObject& result) {
    return apply(result, true, false);
}

JsonObject SharedDefinitionIndex::replay(const JsonObject& result) {
    return apply(result, true, true);
}

JsonObject SharedDefinitionIndex::expand(const JsonObject& result) {
    JsonObject published = publish(result);
    published.remove(u"definitions");
    if (const JsonValue* own = result.find(u"operation_definitions"))
        published.insert(QStringLiteral("operation_definitions"), *own);
    sharedDefinitionIndexForEachInstance(published, [&](JsonObject& instance) {
        const JsonValue* identity = instance.find(u"definition");
        if (!identity)
            return;
        const JsonObject& declaration = _state.definitions.value(identity->toString()).toObject();
        instance.remove(u"definition");
        const JsonObject& base = declaration.value(u"base").toObject();
        JsonObject rebuilt = base;
        for (const auto& [key, value] : instance)
            rebuilt.insert(key, value);
        for (const QString& name : sharedDefinitionIndexCatalogNames()) {
            const JsonValue& declared = base.value(name);
            if (declared.isObject())
                rebuilt.insert(name,
                               sharedDefinitionIndexOverlayCatalog(declared.toObject(), rebuilt.value(name)));
        }
        sharedDefinitionIndexExpandLists(rebuilt, sharedDefinitionIndexLists(declaration));
        instance = std::move(rebuilt);
    });
    return published;
}
