#pragma once

#include "ai_harness/core/capability_execution_context.h"
#include "ai_harness/core/capability_failure.h"
#include "ai_harness/core/input_contract.h"
#include "ai_harness/core/input_value.h"
#include "ai_harness/core/resolved_operation_target.h"
#include "ai_harness/core/turn_cancellation_token.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QString>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

class QueryDefinition;

using CapabilityActionTargets = QList<ResolvedOperationTarget>;
using CapabilityActionDirectExecutor =
    std::function<QCoro::Task<JsonObject>(const TurnCancellationToken&, CapabilityExecutionContext&)>;
using CapabilityActionTargetsExecutor = std::function<QCoro::Task<JsonObject>(
    const CapabilityActionTargets&, const TurnCancellationToken&, CapabilityExecutionContext&)>;
using CapabilityActionCompleteSetExecutor = std::function<QCoro::Task<JsonObject>(
    const QueryDefinition&, const TurnCancellationToken&, CapabilityExecutionContext&)>;

// A reader's refusal of an action input. It is returned to the model as the action's ordinary
// result {"status": "rejected", "validation": {...}}, never as a failure.
class CapabilityActionInputRejection : public std::exception {
public:
    CapabilityActionInputRejection(QString path, QString reason, QString suggestion,
                                   std::optional<qint64> actual = std::nullopt,
                                   std::optional<qint64> limit = std::nullopt);

    const QString& path() const { return _path; }
    const QString& reason() const { return _reason; }
    const std::optional<qint64>& actual() const { return _actual; }
    const std::optional<qint64>& limit() const { return _limit; }
    const QString& suggestion() const { return _suggestion; }
    const char* what() const noexcept override { return _what.constData(); }

    // {"status": "rejected", "validation": {"path", "reason", ["actual"], ["limit"], "suggestion"}}.
    JsonObject result() const;

private:
    QString _path;
    QString _reason;
    std::optional<qint64> _actual;
    std::optional<qint64> _limit;
    QString _suggestion;
    QByteArray _what;
};

// An action's one optional text field (the reason when closing dispatch tasks).
class CapabilityActionTextInput {
public:
    using Executor =
        std::function<QCoro::Task<JsonObject>(const CapabilityActionTargets&, const std::optional<QString>&,
                                              const TurnCancellationToken&, CapabilityExecutionContext&)>;

    // ArgumentError "Invalid Action input field" for a name that is no lower-case identifier
    // or is an envelope member ("operation", "source", "action").
    CapabilityActionTextInput(QString name, QString description, Executor execute);

    const QString& name() const { return _name; }
    const QString& description() const { return _description; }
    const Executor& execute() const { return _execute; }
    // One field: text of at most 16384 code units, optional, clearable, described.
    const InputContractPtr& contract() const { return _contract; }

private:
    QString _name;
    QString _description;
    Executor _execute;
    InputContractPtr _contract;
};

// An action's one reference field (the destination of a tag move); null clears.
class CapabilityActionReferenceInput {
public:
    using Executor = std::function<QCoro::Task<JsonObject>(
        const CapabilityActionTargets&, const std::optional<InputReferenceValue>&,
        const TurnCancellationToken&, CapabilityExecutionContext&)>;

    // ArgumentError "Invalid Action input field" as for the text input.
    CapabilityActionReferenceInput(QString name, QString purpose, QString description, Executor execute);

    const QString& name() const { return _name; }
    const QString& purpose() const { return _purpose; }
    const QString& description() const { return _description; }
    const Executor& execute() const { return _execute; }
    // One field: a reference of the purpose, required, clearable, described.
    const InputContractPtr& contract() const { return _contract; }

private:
    QString _name;
    QString _purpose;
    QString _description;
    Executor _execute;
    InputContractPtr _contract;
};

// A typed action input that owns all of the action's invocation branches.
class CapabilityActionStructuredInput {
public:
    virtual ~CapabilityActionStructuredInput() = default;

    virtual QList<CapabilityActionInvocationCardinality> cardinalities() const = 0;
    virtual const InputContractPtr& contract() const = 0;
    // With it set, the action runtime applies the file-output limits to the raw input first.
    virtual std::optional<qint64> maxEnvelopeBytes() const = 0;
    virtual QCoro::Task<JsonObject> direct(ValidatedInput input, const TurnCancellationToken& token,
                                           CapabilityExecutionContext& context) const = 0;
    // CapabilityFailure "capability_unavailable" when the cardinality has no executor.
    virtual QCoro::Task<JsonObject> bound(CapabilityActionTargets targets, ValidatedInput input,
                                          CapabilityActionInvocationCardinality cardinality,
                                          const TurnCancellationToken& token,
                                          CapabilityExecutionContext& context) const = 0;

protected:
    // ArgumentError "Invalid Action invocation registration" unless the branches fit.
    static void validateBranches(std::optional<qint64> maxEnvelopeBytes, bool direct, bool single, bool many);
};

// A structured input that reads the validated input into a value of type T first. A reader
// that refuses with CapabilityActionInputRejection makes the action answer "rejected" with the
// write counted as not sent.
template <class T>
class TypedCapabilityActionInput : public CapabilityActionStructuredInput {
public:
    using Reader = std::function<T(const ValidatedInput&)>;
    using DirectExecutor =
        std::function<QCoro::Task<JsonObject>(T, const TurnCancellationToken&, CapabilityExecutionContext&)>;
    using BoundExecutor = std::function<QCoro::Task<JsonObject>(
        const CapabilityActionTargets&, T, const TurnCancellationToken&, CapabilityExecutionContext&)>;
    struct Branches {
        DirectExecutor executeDirect = {};
        BoundExecutor executeSingle = {};
        BoundExecutor executeMany = {};
        std::optional<qint64> maxEnvelopeBytes = {};
    };

    TypedCapabilityActionInput(InputContractPtr contract, Reader read, Branches branches)
        : _contract(std::move(contract)), _read(std::move(read)), _branches(std::move(branches)) {
        validateBranches(_branches.maxEnvelopeBytes, bool(_branches.executeDirect),
                         bool(_branches.executeSingle), bool(_branches.executeMany));
    }

    QList<CapabilityActionInvocationCardinality> cardinalities() const override {
        QList<CapabilityActionInvocationCardinality> out;
        if (_branches.executeSingle)
            out.append(CapabilityActionInvocationCardinality::single);
        if (_branches.executeMany)
            out.append(CapabilityActionInvocationCardinality::explicitMany);
        return out;
    }
    const InputContractPtr& contract() const override { return _contract; }
    std::optional<qint64> maxEnvelopeBytes() const override { return _branches.maxEnvelopeBytes; }

    QCoro::Task<JsonObject> direct(ValidatedInput input, const TurnCancellationToken& token,
                                   CapabilityExecutionContext& context) const override {
        if (!_branches.executeDirect)
            throw CapabilityFailure::capabilityUnavailable();
        std::optional<T> value;
        std::optional<JsonObject> rejected;
        readValue(input, context, value, rejected);
        if (rejected)
            co_return std::move(*rejected);
        co_return co_await _branches.executeDirect(std::move(*value), token, context);
    }

    QCoro::Task<JsonObject> bound(CapabilityActionTargets targets, ValidatedInput input,
                                  CapabilityActionInvocationCardinality cardinality,
                                  const TurnCancellationToken& token,
                                  CapabilityExecutionContext& context) const override {
        const BoundExecutor& executor = cardinality == CapabilityActionInvocationCardinality::single
                                            ? _branches.executeSingle
                                            : _branches.executeMany;
        if (!executor)
            throw CapabilityFailure::capabilityUnavailable();
        std::optional<T> value;
        std::optional<JsonObject> rejected;
        readValue(input, context, value, rejected);
        if (rejected)
            co_return std::move(*rejected);
        co_return co_await executor(targets, std::move(*value), token, context);
    }

private:
    void readValue(const ValidatedInput& input, CapabilityExecutionContext& context, std::optional<T>& value,
                   std::optional<JsonObject>& rejected) const {
        try {
            value.emplace(_read(input));
        } catch (const CapabilityActionInputRejection& rejection) {
            context.trackWriteDispatch();
            rejected = rejection.result();
        }
    }

    InputContractPtr _contract;
    Reader _read;
    Branches _branches;
};

// The executors of one action operation, per way it can be invoked, and the shape of its input.
class CapabilityActionExecutorSet {
public:
    struct Executors {
        CapabilityActionCompleteSetExecutor completeSet = {};
        CapabilityActionDirectExecutor direct = {};
        CapabilityActionTargetsExecutor explicitMany = {};
        std::shared_ptr<const CapabilityActionReferenceInput> referenceInput = {};
        CapabilityActionTargetsExecutor single = {};
        std::shared_ptr<const CapabilityActionStructuredInput> structuredInput = {};
        std::shared_ptr<const CapabilityActionTextInput> textInput = {};
    };

    // ArgumentError "Structured input owns all invocation branches", "Duplicate single executor",
    // "Reference input owns explicit-many" or "Action executor set is empty".
    explicit CapabilityActionExecutorSet(Executors executors);

    const Executors& executors() const { return _executors; }
    // In the order single, explicitMany, completeSet (or the structured input's).
    QList<CapabilityActionInvocationCardinality> cardinalities() const;
    // The structured, text or reference input's contract, else an empty contract.
    InputContractPtr contract() const;

private:
    Executors _executors;
};
