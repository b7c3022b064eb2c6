#include "ai_harness/core/shared_definitions.h"

#include "ai_harness/core/shared_definition_index.h"
#include "utils/errors.h"
#include "utils/json_reader.h"
#include "utils/json_writer.h"

#include <QCryptographicHash>

namespace {

JsonArray sharedDefinitionsNames(const JsonObject& object) {
    JsonArray names;
    names.reserve(object.size());
    for (const auto& member : object)
        names.append(member.first);
    return names;
}

// Moves the given definition keys out of every field entry of `fields` (changed in
// place) and returns the declared entries, field by field.
JsonObject sharedDefinitionsSplitFields(JsonObject& fields, const QStringList& definitionKeys) {
    JsonObject declared;
    JsonObject instance;
    for (const auto& [name, value] : fields) {
        if (!value.isObject())
            throw FormatException(QStringLiteral("Invalid field catalog"));
        JsonObject entry = value.toObject();
        JsonObject declaredEntry;
        for (const QString& key : definitionKeys) {
            if (const JsonValue* v = entry.find(key)) {
                declaredEntry.appendUnique(key, *v);
                entry.remove(key);
            }
        }
        declared.appendUnique(name, std::move(declaredEntry));
        instance.appendUnique(name, std::move(entry));
    }
    fields = std::move(instance);
    return declared;
}

bool sharedDefinitionsIsDeclarationKey(const QString& key) {
    return SharedDefinitions::formDefinitionKeys().contains(key) ||
           SharedDefinitions::fieldStateKeys().contains(key);
}

// A declared catalogue reduced to the definition and state keys of each entry.
JsonObject sharedDefinitionsStrip(const JsonObject& declaredCatalogue) {
    JsonObject stripped;
    for (const auto& [name, value] : declaredCatalogue) {
        JsonObject entry;
        for (const auto& [key, v] : value.toObject()) {
            if (sharedDefinitionsIsDeclarationKey(key))
                entry.appendUnique(key, v);
        }
        stripped.appendUnique(name, std::move(entry));
    }
    return stripped;
}

// The instance keeps only what differs from the declared catalogue.
JsonObject sharedDefinitionsSplitAgainst(JsonValue& instanceFields, const JsonObject& declaredCatalogue) {
    JsonObject stripped = sharedDefinitionsStrip(declaredCatalogue);
    if (instanceFields.isObject()) {
        JsonObject reduced;
        for (const auto& [name, value] : instanceFields.toObject()) {
            const JsonValue* declaredEntry = stripped.find(name);
            if (!declaredEntry || !value.isObject()) {
                reduced.appendUnique(name, value);
                continue;
            }
            const JsonObject& declaredObject = declaredEntry->toObject();
            JsonObject entry;
            for (const auto& [key, v] : value.toObject()) {
                const JsonValue* d = declaredObject.find(key);
                if (d && SharedDefinitions::canonical(*d) == SharedDefinitions::canonical(v))
                    continue;
                entry.appendUnique(key, v);
            }
            reduced.appendUnique(name, std::move(entry));
        }
        instanceFields = JsonValue(std::move(reduced));
    }
    SharedDefinitionIndex::validateFields(stripped, instanceFields, false);
    return stripped;
}

JsonObject sharedDefinitionsListsOf(const JsonObject& declaredList) {
    const JsonValue& lists = declaredList.value(u"lists");
    return lists.isNull() ? JsonObject() : lists.toObject();
}

// The declaration of a declared child list, from the declared catalogue alone.
JsonObject sharedDefinitionsDeclaredListDeclaration(const JsonObject& declaredList) {
    const JsonObject& rowCatalog = declaredList.value(u"row_catalog").toObject();
    JsonObject nested;
    for (const auto& [key, value] : sharedDefinitionsListsOf(declaredList))
        nested.appendUnique(key, sharedDefinitionsDeclaredListDeclaration(value.toObject()));
    return JsonObject{{QStringLiteral("row_catalog"), sharedDefinitionsStrip(rowCatalog)},
                      {QStringLiteral("field_order"), sharedDefinitionsNames(rowCatalog)},
                      {QStringLiteral("lists"), std::move(nested)}};
}

JsonObject sharedDefinitionsSplitDeclaredLists(JsonObject& instance, const JsonObject& declaredLists) {
    JsonObject declarations;
    for (const auto& [key, value] : declaredLists) {
        const JsonObject& declaredList = value.toObject();
        if (JsonValue* present = instance.find(key); present && present->isObject()) {
            JsonObject& list = present->mutableObject();
            JsonValue rowCatalog = list.value(u"row_catalog");
            sharedDefinitionsSplitAgainst(rowCatalog, declaredList.value(u"row_catalog").toObject());
            if (list.contains(u"row_catalog"))
                list.insert(QStringLiteral("row_catalog"), std::move(rowCatalog));
            if (JsonValue* rows = list.find(u"rows"); rows && rows->isArray()) {
                const JsonObject nestedDeclared = sharedDefinitionsListsOf(declaredList);
                for (JsonValue& row : rows->mutableArray()) {
                    if (row.isObject())
                        sharedDefinitionsSplitDeclaredLists(row.mutableObject(), nestedDeclared);
                }
            }
        }
        declarations.appendUnique(key, sharedDefinitionsDeclaredListDeclaration(declaredList));
    }
    return declarations;
}

// Plain child lists: every member that holds a "row_catalog" object and a "rows" list.
JsonObject sharedDefinitionsSplitLists(JsonObject& map) {
    JsonObject declarations;
    JsonObject rebuilt;
    for (const auto& [key, value] : map) {
        const JsonObject* list = value.asObject();
        if (!list || !list->value(u"row_catalog").isObject() || !list->value(u"rows").isArray()) {
            rebuilt.appendUnique(key, value);
            continue;
        }
        JsonObject listCopy = *list;
        JsonObject rowCatalog = listCopy.value(u"row_catalog").toObject();
        JsonObject declaredRow =
            sharedDefinitionsSplitFields(rowCatalog, SharedDefinitions::formDefinitionKeys());
        JsonArray fieldOrder = sharedDefinitionsNames(rowCatalog);
        JsonArray rows = listCopy.value(u"rows").toArray();
        JsonObject merged;
        for (JsonValue& row : rows) {
            JsonObject& rowObject = row.mutableObject();  // a row of another type fails as a type error
            const JsonObject nested = sharedDefinitionsSplitLists(rowObject);
            for (const auto& [nestedKey, declaration] : nested) {
                if (const JsonValue* known = merged.find(nestedKey)) {
                    if (SharedDefinitions::canonical(*known) != SharedDefinitions::canonical(declaration))
                        throw FormatException(QStringLiteral("Inconsistent row definition"));
                } else {
                    merged.appendUnique(nestedKey, declaration);
                }
            }
        }
        listCopy.insert(QStringLiteral("row_catalog"), std::move(rowCatalog));
        listCopy.insert(QStringLiteral("rows"), std::move(rows));
        rebuilt.appendUnique(key, std::move(listCopy));
        declarations.appendUnique(key, JsonObject{{QStringLiteral("row_catalog"), std::move(declaredRow)},
                                                  {QStringLiteral("field_order"), std::move(fieldOrder)},
                                                  {QStringLiteral("lists"), std::move(merged)}});
    }
    map = std::move(rebuilt);
    return declarations;
}

JsonObject sharedDefinitionsDeclaration(const QString& kind, const QString& type, JsonObject base,
                                        JsonValue fieldOrder, const JsonObject& lists,
                                        const JsonObject& creation, const std::optional<QString>& variant) {
    JsonObject content{{QStringLiteral("kind"), kind},
                       {QStringLiteral("type"), type},
                       {QStringLiteral("contract"), 2},
                       {QStringLiteral("base"), std::move(base)},
                       {QStringLiteral("field_order"), std::move(fieldOrder)}};
    if (!creation.isEmpty())
        content.appendUnique(QStringLiteral("creation"), creation);
    if (variant)
        content.appendUnique(QStringLiteral("variant"), *variant);
    if (!lists.isEmpty())
        content.appendUnique(QStringLiteral("lists"), lists);
    JsonObject declaration{{QStringLiteral("definition"), SharedDefinitions::pendingIdentity(content)}};
    for (const auto& [key, value] : content)
        declaration.appendUnique(key, value);
    return declaration;
}

QString sharedDefinitionsType(const JsonObject& instance) {
    const JsonValue& type = instance.value(u"type");
    if (!type.isString())
        throw FormatException(QStringLiteral("Definition type missing"));
    return type.toString();
}

void sharedDefinitionsBudgetLists(JsonObject& instance, const JsonObject& declaredLists,
                                  const QStringList& keys);

void sharedDefinitionsBudgetFields(JsonObject& fields, const QStringList& keys) {
    for (qsizetype i = 0; i < fields.size(); ++i) {
        JsonValue* entry = fields.find(fields.memberAt(i).first);
        if (!entry->isObject())
            continue;
        JsonObject& object = entry->mutableObject();
        for (const QString& key : keys)
            object.insert(key, false);
    }
}

void sharedDefinitionsBudgetLists(JsonObject& instance, const JsonObject& declaredLists,
                                  const QStringList& keys) {
    for (const auto& [key, declaration] : declaredLists) {
        JsonValue* list = instance.find(key);
        if (!list || !list->isObject())
            continue;
        JsonObject& listObject = list->mutableObject();
        if (JsonValue* catalog = listObject.find(u"row_catalog"); catalog && catalog->isObject())
            sharedDefinitionsBudgetFields(catalog->mutableObject(), keys);
        const JsonObject nested = sharedDefinitionsListsOf(declaration.toObject());
        if (JsonValue* rows = listObject.find(u"rows"); rows && rows->isArray()) {
            for (JsonValue& row : rows->mutableArray()) {
                if (row.isObject())
                    sharedDefinitionsBudgetLists(row.mutableObject(), nested, keys);
            }
        }
    }
}

}  // namespace

const QStringList& SharedDefinitions::formDefinitionKeys() {
    static const QStringList keys{QStringLiteral("label"),
                                  QStringLiteral("description"),
                                  QStringLiteral("kind"),
                                  QStringLiteral("cardinality"),
                                  QStringLiteral("resolver"),
                                  QStringLiteral("reference_purpose"),
                                  QStringLiteral("conditional_rules"),
                                  QStringLiteral("format"),
                                  QStringLiteral("max_digits")};
    return keys;
}

const QStringList& SharedDefinitions::fieldStateKeys() {
    static const QStringList keys{QStringLiteral("required"), QStringLiteral("recommended"),
                                  QStringLiteral("editable"), QStringLiteral("clearable")};
    return keys;
}

const QStringList& SharedDefinitions::queryDefinitionKeys() {
    static const QStringList keys{QStringLiteral("value"),       QStringLiteral("label"),
                                  QStringLiteral("description"), QStringLiteral("kind"),
                                  QStringLiteral("operators"),   QStringLiteral("default_operator"),
                                  QStringLiteral("directions"),  QStringLiteral("default_direction"),
                                  QStringLiteral("nullable"),    QStringLiteral("dictionary")};
    return keys;
}

QString SharedDefinitions::canonical(const JsonValue& value) {
    return JsonWriter::write(value, JsonWriter::KeyOrder::Sorted);
}

QString SharedDefinitions::sha256Hex(const QString& text) {
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}

QString SharedDefinitions::pendingIdentity(const JsonObject& content) {
    return QStringLiteral("pending:") + sha256Hex(canonical(content));
}

std::optional<JsonObject> SharedDefinitions::decodeOutput(QStringView text) {
    JsonValue value;
    try {
        value = JsonReader::parse(text);
    } catch (const FormatException&) {
        return std::nullopt;
    }
    if (!value.isObject())
        return std::nullopt;
    return value.toObject();
}

JsonObject SharedDefinitions::forms(const JsonObject& result,
                                    const std::vector<std::optional<FormDeclaredCatalog>>& declared) {
    const JsonValue& formsValue = result.value(u"forms");
    if (!formsValue.isArray())
        return result;
    JsonArray forms = formsValue.toArray();
    JsonArray declarations;
    JsonObject declarationsByIdentity;
    for (qsizetype i = 0; i < forms.size(); ++i) {
        JsonObject entry = forms.at(i).toObject();
        const FormDeclaredCatalog* catalog =
            static_cast<size_t>(i) < declared.size() && declared[static_cast<size_t>(i)]
                ? &*declared[static_cast<size_t>(i)]
                : nullptr;
        JsonObject base;
        if (const JsonValue* saveModes = entry.find(u"save_modes")) {
            base.appendUnique(QStringLiteral("save_modes"), *saveModes);
            entry.remove(u"save_modes");
        }
        JsonValue fieldsValue = entry.value(u"fields");
        JsonObject declaredFields;
        if (catalog) {
            declaredFields = sharedDefinitionsSplitAgainst(fieldsValue, catalog->fields);
        } else {
            JsonObject fields = fieldsValue.toObject();
            declaredFields = sharedDefinitionsSplitFields(fields, formDefinitionKeys());
            fieldsValue = JsonValue(std::move(fields));
        }
        JsonArray fieldOrder =
            fieldsValue.isObject() ? sharedDefinitionsNames(fieldsValue.toObject()) : JsonArray();
        entry.insert(QStringLiteral("fields"), std::move(fieldsValue));
        base.appendUnique(QStringLiteral("fields"), std::move(declaredFields));
        const JsonObject lists = catalog ? sharedDefinitionsSplitDeclaredLists(entry, catalog->lists)
                                         : sharedDefinitionsSplitLists(entry);
        const QString type = sharedDefinitionsType(entry);
        const JsonObject declaration = sharedDefinitionsDeclaration(
            QStringLiteral("form"), type, std::move(base), std::move(fieldOrder), lists,
            catalog ? catalog->creation : JsonObject(), catalog ? catalog->variant : std::nullopt);
        SharedDefinitionIndex::validateInstance(entry, declaration);
        const QString identity = declaration.value(u"definition").toString();
        if (const JsonValue* known = declarationsByIdentity.find(identity)) {
            if (canonical(*known) != canonical(declaration))
                throw FormatException(QStringLiteral("Conflicting definition identity"));
        } else {
            declarationsByIdentity.appendUnique(identity, declaration);
            declarations.append(declaration);
        }
        entry.insert(QStringLiteral("definition"), identity);
        forms[i] = JsonValue(std::move(entry));
    }
    JsonObject copy = result;
    copy.insert(QStringLiteral("forms"), std::move(forms));
    if (!declarations.isEmpty())
        copy.insert(QStringLiteral("definitions"), std::move(declarations));
    return copy;
}

JsonObject SharedDefinitions::query(const JsonObject& result) {
    const JsonValue& queryValue = result.value(u"query");
    if (!queryValue.isObject())
        return result;
    JsonObject query = queryValue.toObject();
    JsonObject base;
    JsonObject fieldOrder;
    for (const QString& name :
         {QStringLiteral("available_conditions"), QStringLiteral("available_sort_fields")}) {
        const JsonValue& items = query.value(name);
        if (!items.isObject())
            continue;
        JsonObject instance = items.toObject();
        JsonObject declared = sharedDefinitionsSplitFields(instance, queryDefinitionKeys());
        fieldOrder.appendUnique(name, sharedDefinitionsNames(instance));
        query.insert(name, std::move(instance));
        base.appendUnique(name, std::move(declared));
    }
    for (const QString& name : {QStringLiteral("result_modes"), QStringLiteral("grouping")}) {
        if (const JsonValue* value = query.find(name)) {
            base.appendUnique(name, *value);
            query.remove(name);
        }
    }
    const QString type = sharedDefinitionsType(query);
    const JsonObject declaration = sharedDefinitionsDeclaration(
        QStringLiteral("query"), type, std::move(base), std::move(fieldOrder), {}, {}, std::nullopt);
    query.insert(QStringLiteral("definition"), declaration.value(u"definition"));
    JsonObject copy = result;
    copy.insert(QStringLiteral("query"), std::move(query));
    copy.insert(QStringLiteral("definitions"), JsonArray{declaration});
    return copy;
}

JsonObject SharedDefinitions::formBudget(const JsonObject& result, const QStringList& keys,
                                         const std::vector<std::optional<FormDeclaredCatalog>>& declared) {
    JsonObject split = forms(result, declared);
    JsonValue* formsValue = split.find(u"forms");
    if (!formsValue || !formsValue->isArray() || keys.isEmpty())
        return split;
    JsonObject declarationsByIdentity;
    for (const JsonValue& declaration :
         split.value(u"definitions").isArray() ? split.value(u"definitions").toArray() : JsonArray()) {
        declarationsByIdentity.insert(declaration.toObject().value(u"definition").toString(), declaration);
    }
    for (JsonValue& entry : formsValue->mutableArray()) {
        JsonObject& form = entry.mutableObject();
        if (JsonValue* fields = form.find(u"fields"); fields && fields->isObject())
            sharedDefinitionsBudgetFields(fields->mutableObject(), keys);
        const JsonValue& declaration = declarationsByIdentity.value(form.value(u"definition").toString());
        if (declaration.isObject())
            sharedDefinitionsBudgetLists(form, sharedDefinitionsListsOf(declaration.toObject()), keys);
    }
    return split;
}
