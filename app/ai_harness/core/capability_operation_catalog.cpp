#include "ai_harness/core/capability_operation_catalog.h"

#include "ai_harness/core/capability_failure.h"
#include "utils/anchored_regex.h"
#include "utils/errors.h"
#include "utils/json_writer.h"

#include <QCryptographicHash>
#include <QRegularExpression>

namespace {

[[noreturn]] void capabilityOperationCatalogInvalidArguments() {
    throw CapabilityFailure(QStringLiteral("invalid_arguments"), CapabilityOutcomeCertainty::confirmed);
}

bool capabilityOperationCatalogValid(const CapabilityOperation& op, const QSet<QString>& earlierIds) {
    static const QRegularExpression pattern =
        anchoredRegex(QStringLiteral("[a-z][a-z0-9_]*\\.[a-z][a-z0-9_]*\\.[a-z][a-z0-9_]*"));
    if (!pattern.match(op.operation()).hasMatch())
        return false;
    if (op.operation().section(u'.', 1, 1) != capabilityOperationKinds().name(op.kind()))
        return false;
    if (earlierIds.contains(op.operation()))
        return false;
    if (op.businessType().isEmpty() || op.description().isEmpty() || op.executorVersion().isEmpty())
        return false;
    if (op.invocationModes().isEmpty())
        return false;
    if (op.initialInputContract() && op.kind() != CapabilityOperationKind::form)
        return false;
    if (bool(op.inputContract()) != bool(op.executeInput()))
        return false;
    if (op.kind() != CapabilityOperationKind::action)
        return op.actionInvocationCardinalities().isEmpty();
    if (op.invocationModes().size() != 1)
        return false;
    if (op.invocationModes().first() == CapabilityOperationInvocationMode::direct)
        return op.actionInvocationCardinalities().isEmpty();
    return !op.actionInvocationCardinalities().isEmpty();
}

}  // namespace

const QString& CapabilityOperationCatalog::systemVersion() {
    static const QString version = QStringLiteral("qum-agent-capability-operations-v169");
    return version;
}

CapabilityOperationCatalog::CapabilityOperationCatalog(QList<CapabilityOperation> operations, QString version)
    : _version(std::move(version)), _operations(std::move(operations)) {
    QSet<QString> ids;
    for (const CapabilityOperation& op : std::as_const(_operations)) {
        if (!capabilityOperationCatalogValid(op, ids))
            throw ArgumentError(QStringLiteral("Invalid operation registration"));
        ids.insert(op.operation());
    }
}

const QString& CapabilityOperationCatalog::identity() const {
    if (!_identity) {
        JsonArray facts;
        for (const CapabilityOperation& op : _operations)
            facts.append(op.identityFact());
        const QByteArray digest =
            QCryptographicHash::hash(JsonWriter::writeUtf8(facts), QCryptographicHash::Sha256).toHex();
        _identity = _version + u':' + QString::fromLatin1(digest);
    }
    return *_identity;
}

const CapabilityOperation* CapabilityOperationCatalog::find(QStringView id) const {
    for (const CapabilityOperation& op : _operations) {
        if (op.operation() == id)
            return &op;
    }
    return nullptr;
}

const CapabilityOperation& CapabilityOperationCatalog::require(const QString& id,
                                                               CapabilityOperationKind kind) const {
    for (const CapabilityOperation& op : _operations) {
        if (op.operation() == id && op.kind() == kind)
            return op;
    }
    capabilityOperationCatalogInvalidArguments();
}

const CapabilityOperation& CapabilityOperationCatalog::requireInvocation(
    const QString& id, CapabilityOperationInvocationMode mode, CapabilityOperationKind kind) const {
    const CapabilityOperation& op = require(id, kind);
    if (!op.allows(mode))
        capabilityOperationCatalogInvalidArguments();
    return op;
}

const CapabilityOperation& CapabilityOperationCatalog::requireBoundPublication(const QString& id) const {
    const CapabilityOperation* op = find(id);
    if (!op || !op->allows(CapabilityOperationInvocationMode::bound))
        capabilityOperationCatalogInvalidArguments();
    return *op;
}

const CapabilityOperation& CapabilityOperationCatalog::requireDirectPublication(
    const DirectOperationDeclaration& declaration) const {
    const CapabilityOperation* op = find(declaration.operation);
    if (!op || !op->allows(CapabilityOperationInvocationMode::direct))
        capabilityOperationCatalogInvalidArguments();
    return *op;
}

QList<CapabilityOperation> CapabilityOperationCatalog::orderedForIds(const QSet<QString>& ids) const {
    QList<CapabilityOperation> out;
    for (const CapabilityOperation& op : _operations) {
        if (ids.contains(op.operation()))
            out.append(op);
    }
    return out;
}

std::vector<std::pair<QString, qint64>> CapabilityOperationCatalog::inputTransportLimits() const {
    std::vector<std::pair<QString, qint64>> out;
    for (const CapabilityOperation& op : _operations) {
        if (op.kind() == CapabilityOperationKind::action && op.inputContract())
            out.emplace_back(op.operation(), op.inputContract()->transportBytes());
    }
    return out;
}
