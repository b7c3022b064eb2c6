#include "ai_harness/core/input_locators.h"

#include "ai_harness/core/capability_operation_catalog.h"
#include "ai_harness/core/input_acceptance.h"
#include "utils/errors.h"

namespace {

// The text of {"ref": text} with that one member.
std::optional<QString> inputLocatorsRefText(const JsonValue& value) {
    const JsonObject* object = value.asObject();
    if (!object || object->size() != 1 || !object->value(u"ref").isString())
        return std::nullopt;
    return object->value(u"ref").toString();
}

JsonValue inputLocatorsUnwrap(const JsonValue& value, const QString& path, InputAcceptance* acceptance) {
    if (const std::optional<QString> text = inputLocatorsRefText(value)) {
        if (acceptance)
            acceptance->hit(path, QStringLiteral("ref_locator"));
        return *text;
    }
    return value;
}

JsonValue inputLocatorsWalk(const CapabilitySchema& schema, const JsonValue& value, const QString& path,
                            InputAcceptance* acceptance) {
    if (schema.referenceLocator() && inputLocatorsRefText(value))
        return inputLocatorsUnwrap(value, path, acceptance);
    if (schema.type() == CapabilitySchemaType::referenceSource && value.isArray()) {
        JsonArray out;
        const JsonArray& list = value.toArray();
        for (qsizetype i = 0; i < list.size(); ++i)
            out.append(inputLocatorsUnwrap(list.at(i), path + QStringLiteral("[%1]").arg(i), acceptance));
        return out;
    }
    if (schema.type() == CapabilitySchemaType::object && value.isObject()) {
        JsonObject out;
        for (const auto& [key, member] : value.toObject()) {
            const CapabilitySchema* property = schema.property(key);
            if (!property) {
                out.appendUnique(key, member);
                continue;
            }
            out.appendUnique(key, inputLocatorsWalk(*property, member,
                                                    path.isEmpty() ? key : path + u'.' + key, acceptance));
        }
        return out;
    }
    if (schema.type() == CapabilitySchemaType::array && value.isArray() && schema.items()) {
        JsonArray out;
        const JsonArray& list = value.toArray();
        for (qsizetype i = 0; i < list.size(); ++i)
            out.append(inputLocatorsWalk(*schema.items(), list.at(i), path + QStringLiteral("[%1]").arg(i),
                                         acceptance));
        return out;
    }
    return value;
}

}  // namespace

JsonObject normalizeInputLocators(const CapabilitySchema& schema, const JsonObject& arguments,
                                  InputAcceptance* acceptance) {
    const JsonValue walked = inputLocatorsWalk(schema, JsonValue(arguments), QString(), acceptance);
    return walked.isObject() ? walked.toObject() : arguments;
}

const EnumTable<InputTool, QString>& inputTools() {
    static const EnumTable<InputTool, QString> table{
        {InputTool::formCreate, QStringLiteral("formCreate"), QStringLiteral("form.create"), {}},
        {InputTool::formSubmit, QStringLiteral("formSubmit"), QStringLiteral("form.submit"), {}},
        {InputTool::formUpdate, QStringLiteral("formUpdate"), QStringLiteral("form.update"), {}},
        {InputTool::queryCreate, QStringLiteral("queryCreate"), QStringLiteral("query.create"), {}},
        {InputTool::queryUpdate, QStringLiteral("queryUpdate"), QStringLiteral("query.update"), {}},
        {InputTool::viewLoad, QStringLiteral("viewLoad"), QStringLiteral("view.load"), {}},
        {InputTool::actionExecute, QStringLiteral("actionExecute"), QStringLiteral("action.execute"), {}},
    };
    return table;
}

InputCallFacts::InputCallFacts(std::shared_ptr<const CapabilityOperationCatalog> catalog,
                               QSet<QString> childListOperations)
    : _catalog(std::move(catalog)), _childListOperations(std::move(childListOperations)) {}

JsonObject InputCallFacts::tool(const InputAcceptance* acceptance, InputTool tool, JsonObject arguments) {
    if (!acceptance)
        return {};
    const std::optional<QString> providerName = acceptance->providerNameFor(inputTools().code(tool));
    if (!providerName)
        return {};
    return JsonObject{{QStringLiteral("tool"), *providerName},
                      {QStringLiteral("arguments"), std::move(arguments)}};
}

JsonArray InputCallFacts::operations(const InputAcceptance* acceptance, const JsonArray& entries,
                                     const QString& source, bool completeSet, bool explicitMany,
                                     const std::optional<QString>& form) const {
    using Cardinality = CapabilityActionInvocationCardinality;
    JsonArray facts;
    for (const JsonValue& entry : entries) {
        const bool direct = entry.isObject() && entry.toObject().value(u"invocation") == JsonValue("direct");
        const QString id =
            entry.isObject() ? entry.toObject().value(u"operation").toString() : entry.toString();
        const CapabilityOperation* operation = _catalog->find(id);
        if (!operation)
            throw StateError(QStringLiteral("Call facts name an unknown operation: ") + id);
        JsonObject arguments{{QStringLiteral("operation"), id}};
        if (!direct)
            arguments.appendUnique(QStringLiteral("source"), source);

        JsonObject fact;
        switch (operation->kind()) {
            case CapabilityOperationKind::view:
                fact = tool(acceptance, InputTool::viewLoad, arguments);
                break;
            case CapabilityOperationKind::action:
                fact = tool(acceptance, InputTool::actionExecute, arguments);
                break;
            case CapabilityOperationKind::query:
                fact = tool(acceptance, InputTool::queryCreate, arguments);
                break;
            case CapabilityOperationKind::form:
                if (form && _childListOperations.contains(id)) {
                    const JsonObject change{{QStringLiteral("form"), *form},
                                            {QStringLiteral("child_changes"), JsonArray{arguments}}};
                    fact = tool(acceptance, InputTool::formUpdate,
                                JsonObject{{QStringLiteral("forms"), JsonArray{change}}});
                } else {
                    const JsonObject created =
                        direct ? JsonObject() : JsonObject{{QStringLiteral("source"), source}};
                    fact = tool(acceptance, InputTool::formCreate,
                                JsonObject{{QStringLiteral("operation"), id},
                                           {QStringLiteral("forms"), JsonArray{created}}});
                }
                break;
        }
        const bool action = operation->kind() == CapabilityOperationKind::action;
        const bool listed = direct || !action ||
                            operation->allows(completeSet ? Cardinality::completeSet : Cardinality::single);
        if (!fact.isEmpty() && listed)
            facts.append(std::move(fact));
        if (!direct && explicitMany && action && operation->allows(Cardinality::explicitMany)) {
            JsonObject many = tool(
                acceptance, InputTool::actionExecute,
                JsonObject{{QStringLiteral("operation"), id}, {QStringLiteral("source"), JsonArray{source}}});
            if (!many.isEmpty())
                facts.append(std::move(many));
        }
    }
    return facts;
}
