#include "ai_harness/core/capability_operation.h"

#include "ai_harness/core/capability_failure.h"

namespace {

template <class T>
QList<T> capabilityOperationDistinct(const QList<T>& values) {
    QList<T> out;
    for (const T& value : values) {
        if (!out.contains(value))
            out.append(value);
    }
    return out;
}

JsonObject capabilityOperationPage(const InputPagePolicy& policy) {
    return JsonObject{{QStringLiteral("default_limit"), policy.defaultLimit()},
                      {QStringLiteral("maximum_limit"), policy.maximumLimit()},
                      {QStringLiteral("aligned"), policy.aligned()}};
}

}  // namespace

const EnumTable<CapabilityOperationKind>& capabilityOperationKinds() {
    using K = CapabilityOperationKind;
    static const EnumTable<K> table{
        {K::form, QStringLiteral("form"), 0, {}},
        {K::query, QStringLiteral("query"), 1, {}},
        {K::action, QStringLiteral("action"), 2, {}},
        {K::view, QStringLiteral("view"), 3, {}},
    };
    return table;
}

const EnumTable<CapabilityOperationInvocationMode>& capabilityOperationInvocationModes() {
    using M = CapabilityOperationInvocationMode;
    static const EnumTable<M> table{
        {M::direct, QStringLiteral("direct"), 0, {}},
        {M::bound, QStringLiteral("bound"), 1, {}},
    };
    return table;
}

CapabilityOperation::CapabilityOperation(QString operation, CapabilityOperationKind kind,
                                         QString businessType, QString description, QString executorVersion,
                                         std::shared_ptr<CapabilityExecutor> executor,
                                         CapabilityOperationOptions options)
    : _operation(std::move(operation))
    , _kind(kind)
    , _businessType(std::move(businessType))
    , _description(std::move(description))
    , _executorVersion(std::move(executorVersion))
    , _executor(std::move(executor))
    , _options(std::move(options)) {
    using M = CapabilityOperationInvocationMode;
    const QList<M> defaults =
        kind == CapabilityOperationKind::action ? QList<M>{M::bound} : QList<M>{M::direct, M::bound};
    _invocationModes = capabilityOperationDistinct(_options.invocationModes.value_or(defaults));
    _cardinalities = capabilityOperationDistinct(_options.actionInvocationCardinalities);
}

JsonObject CapabilityOperation::availableOperation() const {
    JsonObject out{{QStringLiteral("operation"), _operation}, {QStringLiteral("description"), _description}};
    const bool viewOrAction =
        _kind == CapabilityOperationKind::view || _kind == CapabilityOperationKind::action;
    if (viewOrAction && _options.inputContract)
        out.insert(QStringLiteral("input"), _options.inputContract->describe());
    if (_options.initialInputContract)
        out.insert(QStringLiteral("input"), _options.initialInputContract->describe());
    if (viewOrAction && _options.pagePolicy)
        out.insert(QStringLiteral("page"), capabilityOperationPage(*_options.pagePolicy));
    if (viewOrAction && _options.acceptsSearch)
        out.insert(QStringLiteral("search"), true);
    return out;
}

JsonObject CapabilityOperation::identityFact() const {
    JsonObject fact = availableOperation();
    fact.insert(QStringLiteral("business_type"), _businessType);
    JsonArray modes;
    for (const auto mode :
         {CapabilityOperationInvocationMode::direct, CapabilityOperationInvocationMode::bound}) {
        if (allows(mode))
            modes.append(capabilityOperationInvocationModes().name(mode));
    }
    fact.insert(QStringLiteral("invocation_modes"), std::move(modes));
    fact.insert(QStringLiteral("executor_version"), _executorVersion);
    if (_options.inputContract)
        fact.insert(QStringLiteral("input"), _options.inputContract->identity());
    if (_options.initialInputContract)
        fact.insert(QStringLiteral("initial_input"), _options.initialInputContract->identity());
    if (const auto& policy = _options.pagePolicy) {
        fact.insert(QStringLiteral("page"), JsonObject{{QStringLiteral("default"), policy->defaultLimit()},
                                                       {QStringLiteral("maximum"), policy->maximumLimit()},
                                                       {QStringLiteral("aligned"), policy->aligned()}});
    }
    fact.insert(QStringLiteral("accepts_search"), _options.acceptsSearch);
    if (!_cardinalities.isEmpty()) {
        JsonArray names;
        for (const auto& entry : capabilityActionInvocationCardinalities().entries()) {
            if (allows(entry.value))
                names.append(entry.name);
        }
        fact.insert(QStringLiteral("action_invocation_cardinalities"), std::move(names));
    }
    return fact;
}

const QString& UnavailableCapabilityExecutor::executorVersion() {
    static const QString version = QStringLiteral("unavailable-v1");
    return version;
}

std::shared_ptr<CapabilityExecutor> UnavailableCapabilityExecutor::instance() {
    static const std::shared_ptr<CapabilityExecutor> executor =
        std::make_shared<UnavailableCapabilityExecutor>();
    return executor;
}

QCoro::Task<JsonObject> UnavailableCapabilityExecutor::execute(JsonObject, const TurnCancellationToken&,
                                                               CapabilityExecutionContext&) {
    throw CapabilityFailure::capabilityUnavailable();
    co_return JsonObject();
}
