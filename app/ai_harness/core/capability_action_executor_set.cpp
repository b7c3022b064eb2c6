#include "ai_harness/core/capability_action_executor_set.h"

#include "ai_harness/core/reference_input_type.h"
#include "ai_harness/core/text_input_type.h"
#include "utils/anchored_regex.h"
#include "utils/errors.h"

#include <QRegularExpression>

namespace {

void capabilityActionExecutorSetCheckFieldName(const QString& name) {
    static const QRegularExpression pattern = anchoredRegex(QStringLiteral("[a-z][a-z0-9_]*"));
    if (!pattern.match(name).hasMatch() || name == u"operation" || name == u"source" || name == u"action")
        throw ArgumentError(QStringLiteral("Invalid Action input field"));
}

}  // namespace

CapabilityActionInputRejection::CapabilityActionInputRejection(QString path, QString reason,
                                                               QString suggestion,
                                                               std::optional<qint64> actual,
                                                               std::optional<qint64> limit)
    : _path(std::move(path))
    , _reason(std::move(reason))
    , _actual(actual)
    , _limit(limit)
    , _suggestion(std::move(suggestion))
    , _what((QStringLiteral("Action input rejected at ") + _path + QStringLiteral(": ") + _reason).toUtf8()) {
}

JsonObject CapabilityActionInputRejection::result() const {
    JsonObject validation{{QStringLiteral("path"), _path}, {QStringLiteral("reason"), _reason}};
    if (_actual)
        validation.appendUnique(QStringLiteral("actual"), *_actual);
    if (_limit)
        validation.appendUnique(QStringLiteral("limit"), *_limit);
    validation.appendUnique(QStringLiteral("suggestion"), _suggestion);
    return JsonObject{{QStringLiteral("status"), "rejected"},
                      {QStringLiteral("validation"), std::move(validation)}};
}

CapabilityActionTextInput::CapabilityActionTextInput(QString name, QString description, Executor execute)
    : _name(std::move(name)), _description(std::move(description)), _execute(std::move(execute)) {
    capabilityActionExecutorSetCheckFieldName(_name);
    _contract = std::make_shared<const InputContract>(
        QList<InputField>{InputField(_name, std::make_shared<const TextInputType>(16384))
                              .clearable()
                              .describedAs(_description)});
}

CapabilityActionReferenceInput::CapabilityActionReferenceInput(QString name, QString purpose,
                                                               QString description, Executor execute)
    : _name(std::move(name))
    , _purpose(std::move(purpose))
    , _description(std::move(description))
    , _execute(std::move(execute)) {
    capabilityActionExecutorSetCheckFieldName(_name);
    _contract = std::make_shared<const InputContract>(
        QList<InputField>{InputField(_name, std::make_shared<const ReferenceInputType>(_purpose))
                              .required()
                              .clearable()
                              .describedAs(_description)});
}

void CapabilityActionStructuredInput::validateBranches(std::optional<qint64> maxEnvelopeBytes, bool direct,
                                                       bool single, bool many) {
    const bool branchesFit = direct ? !single && !many : single || many;
    if ((maxEnvelopeBytes && *maxEnvelopeBytes <= 0) || !branchesFit)
        throw ArgumentError(QStringLiteral("Invalid Action invocation registration"));
}

CapabilityActionExecutorSet::CapabilityActionExecutorSet(Executors executors)
    : _executors(std::move(executors)) {
    const Executors& e = _executors;
    if (e.structuredInput &&
        (e.direct || e.single || e.explicitMany || e.completeSet || e.textInput || e.referenceInput))
        throw ArgumentError(QStringLiteral("Structured input owns all invocation branches"));
    if (e.single && e.textInput)
        throw ArgumentError(QStringLiteral("Duplicate single executor"));
    if (e.referenceInput && (e.explicitMany || e.single || e.textInput || e.direct || e.completeSet))
        throw ArgumentError(QStringLiteral("Reference input owns explicit-many"));
    if (!e.structuredInput && !e.direct && !e.single && !e.explicitMany && !e.completeSet && !e.textInput &&
        !e.referenceInput)
        throw ArgumentError(QStringLiteral("Action executor set is empty"));
}

QList<CapabilityActionInvocationCardinality> CapabilityActionExecutorSet::cardinalities() const {
    const Executors& e = _executors;
    if (e.structuredInput)
        return e.structuredInput->cardinalities();
    QList<CapabilityActionInvocationCardinality> out;
    if (e.single || e.textInput)
        out.append(CapabilityActionInvocationCardinality::single);
    if (e.explicitMany || e.referenceInput)
        out.append(CapabilityActionInvocationCardinality::explicitMany);
    if (e.completeSet)
        out.append(CapabilityActionInvocationCardinality::completeSet);
    return out;
}

InputContractPtr CapabilityActionExecutorSet::contract() const {
    const Executors& e = _executors;
    if (e.structuredInput)
        return e.structuredInput->contract();
    if (e.textInput)
        return e.textInput->contract();
    if (e.referenceInput)
        return e.referenceInput->contract();
    static const InputContractPtr empty = std::make_shared<const InputContract>(QList<InputField>{});
    return empty;
}
