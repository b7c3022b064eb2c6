#pragma once

#include "ai_harness/core/bound_operation_declaration.h"
#include "ai_harness/core/capability_operation.h"

#include <QList>
#include <QSet>
#include <QString>
#include <optional>
#include <utility>
#include <vector>

// Every business operation the model can reach, validated once when built. Its identity is
// one input of the capability contract id.
class CapabilityOperationCatalog {
public:
    static const QString& systemVersion();  // "qum-agent-capability-operations-v169"

    // ArgumentError "Invalid operation registration" for the first operation that breaks a rule.
    CapabilityOperationCatalog(QList<CapabilityOperation> operations, QString version);

    const QString& version() const { return _version; }
    const QList<CapabilityOperation>& operations() const { return _operations; }
    // The version, ":" and the SHA-256 of the compact JSON list of identity facts; computed once.
    const QString& identity() const;

    // The operation of that id and kind; CapabilityFailure "invalid_arguments" (confirmed) otherwise.
    const CapabilityOperation& require(const QString& id, CapabilityOperationKind kind) const;
    // `require`, and the operation must allow the mode.
    const CapabilityOperation& requireInvocation(const QString& id, CapabilityOperationInvocationMode mode,
                                                 CapabilityOperationKind kind) const;
    // The first operation of that id (any kind), which must allow `bound`.
    const CapabilityOperation& requireBoundPublication(const QString& id) const;
    // The operation the declaration names, which must allow `direct`.
    const CapabilityOperation& requireDirectPublication(const DirectOperationDeclaration& declaration) const;
    // The operations whose ids are in the set, in catalogue order; unknown ids are ignored.
    QList<CapabilityOperation> orderedForIds(const QSet<QString>& ids) const;
    // Operation id -> transport byte limit of its input contract, for action operations with one.
    std::vector<std::pair<QString, qint64>> inputTransportLimits() const;
    const CapabilityOperation* find(QStringView id) const;

private:
    QString _version;
    QList<CapabilityOperation> _operations;
    mutable std::optional<QString> _identity;
};
