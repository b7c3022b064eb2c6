#include "ai_harness/core/business_view_definition.h"

#include "ai_harness/core/agent_text.h"
#include "ai_harness/core/boolean_input_type.h"
#include "ai_harness/core/business_input_type.h"
#include "ai_harness/core/capability_failure.h"
#include "ai_harness/core/capability_operation_catalog.h"
#include "ai_harness/core/text_input_type.h"
#include "utils/anchored_regex.h"
#include "utils/errors.h"

#include <QHash>
#include <QRegularExpression>

namespace {

[[noreturn]] void businessViewDefinitionInvalid() {
    throw ArgumentError(QStringLiteral("Invalid Business View definition"));
}

[[noreturn]] void businessViewDefinitionProtocolError() {
    throw CapabilityFailure(QStringLiteral("java_protocol_error"), CapabilityOutcomeCertainty::confirmed);
}

bool businessViewDefinitionIsLowerIdentifier(const QString& text) {
    static const QRegularExpression pattern = anchoredRegex(QStringLiteral("[a-z][a-z0-9_]*"));
    return pattern.match(text).hasMatch();
}

void businessViewDefinitionCheckObject(const JsonObject& object, const QSet<QString>& outputKeys) {
    static const QStringList reserved{QStringLiteral("reference"),
                                      QStringLiteral("operations"),
                                      QStringLiteral("calls"),
                                      QStringLiteral("input_values"),
                                      QStringLiteral("source_graph"),
                                      QStringLiteral("node_operation_groups"),
                                      QStringLiteral("record_query_groups")};
    for (const auto& member : object) {
        if (reserved.contains(member.first) || outputKeys.contains(member.first))
            businessViewDefinitionProtocolError();
    }
}

void businessViewDefinitionCheckReadObject(const BusinessViewReadObject& object,
                                           const QSet<QString>& outputKeys) {
    businessViewDefinitionCheckObject(object.object, outputKeys);
    if (object.selectable && object.operands.isEmpty())
        businessViewDefinitionProtocolError();
}

}  // namespace

const EnumTable<BusinessViewCardinality>& businessViewCardinalities() {
    static const EnumTable<BusinessViewCardinality> table{
        {BusinessViewCardinality::one, QStringLiteral("one"), 0, {}},
        {BusinessViewCardinality::many, QStringLiteral("many"), 1, {}},
    };
    return table;
}

const EnumTable<BusinessViewReadKind>& businessViewReadKinds() {
    static const EnumTable<BusinessViewReadKind> table{
        {BusinessViewReadKind::issues, QStringLiteral("issues"), 0, {}},
        {BusinessViewReadKind::one, QStringLiteral("one"), 1, {}},
        {BusinessViewReadKind::many, QStringLiteral("many"), 2, {}},
    };
    return table;
}

BusinessViewTextInput BusinessViewTextInput::discoveryInput() {
    return BusinessViewTextInput{.field = QStringLiteral("text"),
                                 .description = QStringLiteral("名称或编码搜索文本，trim 后长度不超过 200。"),
                                 .discovery = true};
}

QString BusinessViewTextInput::read(const ValidatedInput& input) {
    const JsonValue* target = input.get(u"target").json();
    if (target && target->isString()) {
        const QString trimmed = AgentText::trimmed(target->toString());
        if (!trimmed.isEmpty())
            return trimmed;
    }
    throw InputRejection(QStringLiteral("input.target"), QStringLiteral("nonempty_text"));
}

BusinessViewInputEnvironment::BusinessViewInputEnvironment(InputEnvironment environment,
                                                           BusinessCandidateScope scope)
    : InputEnvironment(std::move(environment)), candidateScope(std::move(scope)) {
    businessView = this;
}

BusinessViewInputEnvironment::BusinessViewInputEnvironment(const BusinessViewInputEnvironment& other)
    : InputEnvironment(other), candidateScope(other.candidateScope) {
    businessView = this;
}

BusinessViewInputEnvironment& BusinessViewInputEnvironment::operator=(
    const BusinessViewInputEnvironment& other) {
    InputEnvironment::operator=(other);
    candidateScope = other.candidateScope;
    businessView = this;
    return *this;
}

BusinessViewInputEnvironment::~BusinessViewInputEnvironment() = default;

std::optional<BusinessCandidateScope> BusinessViewInputEnvironment::scopeOf(
    const InputEnvironment& environment) {
    const BusinessViewInputEnvironment* view = environment.businessView;
    if (view && static_cast<const InputEnvironment*>(view) == &environment)
        return view->candidateScope;
    return std::nullopt;
}

const QString& BusinessViewDefinition::nodeOperationsDescription() {
    static const QString text = QStringLiteral(
        "省略或 true 显示完整节点菜单；false 仅隐藏菜单，保留绑定。可用新节点 reference 直用已知操作，"
        "需要全部菜单时从图根读取 node_graph.view.node_operations。");
    return text;
}

bool BusinessViewDefinition::effectiveAcceptsSearch() const {
    return acceptsSearch || (textInput && textInput->discovery);
}

std::optional<InputPagePolicy> BusinessViewDefinition::effectivePagePolicy() const {
    if (pagePolicy)
        return pagePolicy;
    if (textInput && textInput->discovery)
        return InputPagePolicy(20, 20, false);
    if (pageInput)
        return InputPagePolicy(pageInput->fixedLimit, pageInput->fixedLimit, true);
    return std::nullopt;
}

InputContractPtr BusinessViewDefinition::effectiveInputContract() const {
    if (inputContract)
        return inputContract;
    QList<InputField> fields;
    if (textInput && !textInput->discovery) {
        InputTypePtr type;
        if (textInput->resolver) {
            type = std::make_shared<const BusinessInputType>(
                *textInput->resolver, textInput->purpose.value_or(QString()),
                [](const InputEnvironment& environment) {
                    return BusinessViewInputEnvironment::scopeOf(environment)
                        .value_or(BusinessCandidateScope{});
                });
        } else {
            type = std::make_shared<const BusinessViewTargetTextInputType>(200);
        }
        fields.append(
            InputField(QStringLiteral("target"), type).required().describedAs(textInput->description));
    }
    if (nodeOperationsOption) {
        fields.append(
            InputField(QStringLiteral("include_node_operations"), std::make_shared<const BooleanInputType>())
                .describedAs(nodeOperationsDescription()));
    }
    return std::make_shared<const InputContract>(fields);
}

void BusinessViewDefinition::validate(const CapabilityOperationCatalog& catalog) const {
    static const QRegularExpression viewPattern =
        anchoredRegex(QStringLiteral("[a-z][a-z0-9_]*\\.view\\.[a-z][a-z0-9_]*"));
    if (!viewPattern.match(operation).hasMatch())
        businessViewDefinitionInvalid();
    const CapabilityOperation* op = catalog.find(operation);
    const CapabilityOperationInvocationMode mode =
        bound ? CapabilityOperationInvocationMode::bound : CapabilityOperationInvocationMode::direct;
    if (!op || op->kind() != CapabilityOperationKind::view || !op->allows(mode) ||
        op->invocationModes().size() > 1)
        businessViewDefinitionInvalid();
    if (businessType.isEmpty() || businessType != op->businessType())
        businessViewDefinitionInvalid();
    if (textInput && (bound || !businessViewDefinitionIsLowerIdentifier(textInput->field) ||
                      textInput->field == u"view" || textInput->field == u"source"))
        businessViewDefinitionInvalid();
    if (nodeOperationsOption &&
        (nodeOperationsOption->field == u"view" || nodeOperationsOption->field == u"source" ||
         (textInput && nodeOperationsOption->field == textInput->field)))
        businessViewDefinitionInvalid();
    if (pageInput && (!bound || textInput || nodeOperationsOption))
        businessViewDefinitionInvalid();
    if (cardinality == BusinessViewCardinality::many && !referenceTree.isEmpty())
        businessViewDefinitionInvalid();
    try {
        referenceTree.validate();
        objectReferenceTree.validate();
    } catch (const ArgumentError&) {
        businessViewDefinitionInvalid();
    }
}

void BusinessViewDefinition::checkReadResult(const BusinessViewReadResult& result) const {
    if (result.kind() == BusinessViewReadKind::issues)
        return;
    const bool many = cardinality == BusinessViewCardinality::many;
    if ((result.kind() == BusinessViewReadKind::many) != many)
        businessViewDefinitionProtocolError();
    if (many) {
        for (const BusinessViewReadObject& object : result.objects())
            businessViewDefinitionCheckReadObject(object, {});
        return;
    }
    QSet<QString> outputKeys;
    for (const CapabilityReferenceChildListDefinition& list : referenceTree.childLists())
        outputKeys.insert(list.outputKey);
    if (result.object())
        businessViewDefinitionCheckReadObject(*result.object(), outputKeys);
}

BusinessViewReadResult BusinessViewReadResult::one(JsonObject context,
                                                   std::optional<BusinessViewReadObject> object,
                                                   OnPublished onPublished) {
    BusinessViewReadResult result;
    result._kind = BusinessViewReadKind::one;
    result._context = std::move(context);
    result._object = std::move(object);
    result._onPublished = std::move(onPublished);
    return result;
}

BusinessViewReadResult BusinessViewReadResult::many(JsonObject context, QList<BusinessViewReadObject> objects,
                                                    BusinessViewManyOptions options) {
    BusinessViewReadResult result;
    result._kind = BusinessViewReadKind::many;
    result._context = std::move(context);
    result._objects = std::move(objects);
    result._onPublished = std::move(options.onPublished);
    result._options = std::move(options);
    result._options.onPublished = {};
    return result;
}

BusinessViewReadResult BusinessViewReadResult::issues(QList<JsonObject> issues) {
    if (issues.isEmpty())
        throw ArgumentError(QStringLiteral("Business View issues are empty"));
    BusinessViewReadResult result;
    result._kind = BusinessViewReadKind::issues;
    result._issues = std::move(issues);
    return result;
}

JsonObject BusinessViewReadResult::notFoundIssue() {
    return JsonObject{{QStringLiteral("code"), "not_found"},
                      {QStringLiteral("message"), "未找到该业务对象。"}};
}

void BusinessViewRegistration::checkKey(const QString& key, const BusinessViewRegistration& registration) {
    if (key != registration.definition.operation)
        throw ArgumentError(QStringLiteral("Business View registration key mismatch"));
}
