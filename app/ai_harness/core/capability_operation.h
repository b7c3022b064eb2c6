#pragma once

#include "ai_harness/core/capability_executor.h"
#include "ai_harness/core/input_contract.h"
#include "ai_harness/core/input_page_policy.h"
#include "ai_harness/core/resolved_operation_target.h"
#include "utils/enum_table.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

// The kind of an operation; its name is the middle segment of the operation id.
enum class CapabilityOperationKind { form, query, action, view };
const EnumTable<CapabilityOperationKind>& capabilityOperationKinds();

// direct: the call names the operation and its input; bound: the call names a source reference
// the operation was bound to when the reference was published.
enum class CapabilityOperationInvocationMode { direct, bound };
const EnumTable<CapabilityOperationInvocationMode>& capabilityOperationInvocationModes();

// Runs an operation from its validated input.
using CapabilityOperationInputExecutor = std::function<QCoro::Task<JsonObject>(
    const ValidatedInput&, const QList<ResolvedOperationTarget>&, const InputOperationOptions&,
    const TurnCancellationToken&, CapabilityExecutionContext&)>;

// The named construction arguments of an operation that carry defaults.
struct CapabilityOperationOptions {
    bool acceptsSearch = false;
    QList<CapabilityActionInvocationCardinality> actionInvocationCardinalities = {};
    CapabilityOperationInputExecutor executeInput = {};
    InputContractPtr initialInputContract = {};  // forms only
    InputContractPtr inputContract = {};
    // Default: only `bound` for actions, `direct` and `bound` for every other kind.
    std::optional<QList<CapabilityOperationInvocationMode>> invocationModes = {};
    std::optional<InputPagePolicy> pagePolicy = {};
};

// One business operation the model reaches through the generic tools. Immutable.
class CapabilityOperation {
public:
    CapabilityOperation(QString operation, CapabilityOperationKind kind, QString businessType,
                        QString description, QString executorVersion,
                        std::shared_ptr<CapabilityExecutor> executor,
                        CapabilityOperationOptions options = {});

    const QString& operation() const { return _operation; }
    CapabilityOperationKind kind() const { return _kind; }
    const QString& businessType() const { return _businessType; }
    const QString& description() const { return _description; }
    const QString& executorVersion() const { return _executorVersion; }
    const std::shared_ptr<CapabilityExecutor>& executor() const { return _executor; }
    const InputContractPtr& inputContract() const { return _options.inputContract; }
    const InputContractPtr& initialInputContract() const { return _options.initialInputContract; }
    const CapabilityOperationInputExecutor& executeInput() const { return _options.executeInput; }
    const std::optional<InputPagePolicy>& pagePolicy() const { return _options.pagePolicy; }
    bool acceptsSearch() const { return _options.acceptsSearch; }
    // Insertion-ordered, without repeats.
    const QList<CapabilityOperationInvocationMode>& invocationModes() const { return _invocationModes; }
    const QList<CapabilityActionInvocationCardinality>& actionInvocationCardinalities() const {
        return _cardinalities;
    }
    bool allows(CapabilityOperationInvocationMode mode) const { return _invocationModes.contains(mode); }
    bool allows(CapabilityActionInvocationCardinality cardinality) const {
        return _cardinalities.contains(cardinality);
    }

    // {"operation", "description", ["input"], ["page"], ["search"]} as the model reads it.
    JsonObject availableOperation() const;
    // The operation's element of the catalogue identity.
    JsonObject identityFact() const;

private:
    QString _operation;
    CapabilityOperationKind _kind;
    QString _businessType;
    QString _description;
    QString _executorVersion;
    std::shared_ptr<CapabilityExecutor> _executor;
    CapabilityOperationOptions _options;
    QList<CapabilityOperationInvocationMode> _invocationModes;
    QList<CapabilityActionInvocationCardinality> _cardinalities;
};

// The placeholder executor of operations that a generic runtime runs: it always fails with
// capability_unavailable. Registered with the executor version "unavailable-v1".
class UnavailableCapabilityExecutor : public CapabilityExecutor {
public:
    static const QString& executorVersion();  // "unavailable-v1"
    static std::shared_ptr<CapabilityExecutor> instance();
    QCoro::Task<JsonObject> execute(JsonObject arguments, const TurnCancellationToken& token,
                                    CapabilityExecutionContext& context) override;
};
