#include "ai_harness/application/capability_reference_store.h"

#include "ai_harness/adapters/storage/application_ai_harness_storage.h"
#include "ai_harness/core/capability_execution_context.h"
#include "ai_harness/core/turn_cancellation_token.h"
#include "utils/async.h"
#include "utils/errors.h"

#include <QCoroFuture>
#include <QPromise>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace {

const QRegularExpression& capabilityReferenceStoreIdPattern() {
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("([IFQRSGBHV])[1-9][0-9]*(?:\\.[1-9][0-9]*)*")));
    return pattern;
}

const QRegularExpression& capabilityReferenceStoreKindPattern() {
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(QStringLiteral("[A-Z]")));
    return pattern;
}

const QRegularExpression& capabilityReferenceStoreOperationPattern() {
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(
        QStringLiteral("[a-z][a-z0-9_]*\\.[a-z][a-z0-9_]*\\.[a-z][a-z0-9_]*")));
    return pattern;
}

CapabilityFailure capabilityReferenceStoreFailure(const char* code) {
    return CapabilityFailure(QString::fromLatin1(code));
}

QString capabilityReferenceStoreInstanceId() {
    QByteArray bytes(24, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(bytes.data()), 6);
    return QString::fromLatin1(bytes.toHex());
}

}  // namespace

const std::any* CapabilityReferenceEntry::operationTarget(const QString& operationId) const {
    for (const auto& [id, target] : operations) {
        if (id == operationId)
            return &target;
    }
    return nullptr;
}

CapabilityReferenceGeneration::CapabilityReferenceGeneration(
    CapabilityReferenceStore& store, QString workId,
    std::vector<std::pair<QString, CapabilityReferenceEntry>> entries, QStringList replaceTrees)
    : _store(store)
    , _workId(std::move(workId))
    , _entries(std::move(entries))
    , _replaceTrees(std::move(replaceTrees)) {}

void CapabilityReferenceGeneration::activate() {
    if (_activated)
        throw StateError(QStringLiteral("Reference generation already activated"));
    _activated = true;
    _store.install(*this);
}

CapabilityReferenceStore::CapabilityReferenceStore(OrdinalReserver reserver, QString tenantId, QString userId)
    : _reserver(std::move(reserver))
    , _tenantId(std::move(tenantId))
    , _userId(std::move(userId))
    , _instanceId(capabilityReferenceStoreInstanceId()) {}

std::unique_ptr<CapabilityReferenceStore> CapabilityReferenceStore::compact(
    ApplicationAiHarnessStorage& storage, QString tenantId, QString userId) {
    OrdinalReserver reserver = [&storage](QString kind, QString workId) -> QCoro::Task<qint64> {
        co_return co_await storage.reserveCapabilityReferenceOrdinal(std::move(kind), std::move(workId));
    };
    return std::make_unique<CapabilityReferenceStore>(std::move(reserver), std::move(tenantId),
                                                      std::move(userId));
}

std::optional<QChar> CapabilityReferenceStore::kindOf(const QString& reference) {
    if (!isWellFormed(reference))
        return std::nullopt;
    return reference.front();
}

bool CapabilityReferenceStore::isWellFormed(const QString& reference) {
    return capabilityReferenceStoreIdPattern().match(reference).hasMatch();
}

int CapabilityReferenceStore::depthOf(const QString& reference) {
    return int(reference.count(u'.'));
}

std::optional<QString> CapabilityReferenceStore::parentOf(const QString& reference) {
    const qsizetype dot = reference.lastIndexOf(u'.');
    if (dot < 0)
        return std::nullopt;
    return reference.left(dot);
}

std::optional<QString> CapabilityReferenceStore::formRootOf(const QString& reference) {
    if (!reference.startsWith(u'F'))
        return std::nullopt;
    const qsizetype dot = reference.indexOf(u'.');
    return dot < 0 ? reference : reference.left(dot);
}

bool CapabilityReferenceStore::isFormRoot(const QString& reference) {
    return isWellFormed(reference) && reference.front() == u'F' && !reference.contains(u'.');
}

bool CapabilityReferenceStore::liesWithin(const QString& reference, const QString& root) {
    return reference == root || (reference.size() > root.size() && reference.startsWith(root) &&
                                 reference.at(root.size()) == u'.');
}

bool CapabilityReferenceStore::originAdmits(CapabilityReferenceOrigin origin, const QString& reference) {
    using O = CapabilityReferenceOrigin;
    if (!isWellFormed(reference))
        return false;
    const QChar kind = reference.front();
    const int depth = depthOf(reference);
    const auto fits = [&](char letter, bool root) {
        return kind == QLatin1Char(letter) && (root ? depth == 0 : depth >= 1);
    };
    switch (origin) {
        case O::input:
            return fits('I', true);
        case O::form:
            return fits('F', true);
        case O::formNode:
            return fits('F', false);
        case O::query:
            return fits('Q', true);
        case O::queryNode:
            return fits('Q', false);
        case O::result:
            return fits('R', true);
        case O::resultRow:
            return kind == u'R' && depth == 1;
        case O::resultNode:
            return fits('R', false);
        case O::summary:
            return fits('S', true);
        case O::summaryNode:
            return fits('S', false);
        case O::businessSelection:
            return fits('B', true);
        case O::businessSelectionNode:
            return fits('B', false);
        case O::history:
            return fits('H', true);
        case O::historyNode:
            return fits('H', false);
        case O::view:
            return fits('V', true);
        case O::viewObject:
            return kind == u'V' && depth == 1;
        case O::viewNode:
            return fits('V', false);
    }
    return false;
}

CapabilityReferenceOrigin CapabilityReferenceStore::originOf(const QString& reference) {
    using O = CapabilityReferenceOrigin;
    if (!isWellFormed(reference))
        throw capabilityReferenceStoreFailure("projection_error");
    const int depth = depthOf(reference);
    const auto byDepth = [depth](O root, O one, O deeper) {
        return depth == 0 ? root : depth == 1 ? one : deeper;
    };
    switch (reference.front().unicode()) {
        case 'I':
            return O::input;
        case 'F':
            return byDepth(O::form, O::formNode, O::formNode);
        case 'Q':
            return byDepth(O::query, O::queryNode, O::queryNode);
        case 'R':
            return byDepth(O::result, O::resultRow, O::resultNode);
        case 'S':
            return byDepth(O::summary, O::summaryNode, O::summaryNode);
        case 'B':
            return byDepth(O::businessSelection, O::businessSelectionNode, O::businessSelectionNode);
        case 'H':
            return byDepth(O::history, O::historyNode, O::historyNode);
        case 'V':
            return byDepth(O::view, O::viewObject, O::viewNode);
        default:
            throw capabilityReferenceStoreFailure("projection_error");
    }
}

QCoro::Task<QString> CapabilityReferenceStore::reserve(QString kind, QString workId) {
    if (!capabilityReferenceStoreKindPattern().match(kind).hasMatch() || workId.isEmpty())
        throw capabilityReferenceStoreFailure("invalid_arguments");
    qint64 ordinal = 0;
    try {
        ordinal = co_await _reserver(kind, workId);
    } catch (const CapabilityFailure&) {
        throw;
    } catch (...) {
        throw capabilityReferenceStoreFailure("storage_unavailable");
    }
    if (ordinal <= 0)
        throw capabilityReferenceStoreFailure("storage_unavailable");
    co_return kind + QString::number(ordinal);
}

std::shared_ptr<CapabilityReferenceGeneration> CapabilityReferenceStore::stageGeneration(
    const QList<CapabilityReferenceEntryDraft>& drafts, const QString& workId,
    const QStringList& replaceTrees) {
    if (workId.isEmpty())
        throw capabilityReferenceStoreFailure("invalid_arguments");
    const auto check = [](bool holds) {
        if (!holds)
            throw capabilityReferenceStoreFailure("projection_error");
    };
    std::vector<std::pair<QString, CapabilityReferenceEntry>> staged;
    QSet<QString> stagedIds;
    for (const CapabilityReferenceEntryDraft& draft : drafts) {
        check(isWellFormed(draft.reference));
        check(draft.parent == parentOf(draft.reference));
        check(originAdmits(draft.origin, draft.reference));
        check(!stagedIds.contains(draft.reference));
        CapabilityReferenceEntry entry;
        for (const BoundOperationDeclaration& operation : draft.operations) {
            check(capabilityReferenceStoreOperationPattern().match(operation.operation).hasMatch());
            check(entry.operationTarget(operation.operation) == nullptr);
            entry.operations.emplace_back(operation.operation, operation.target);
        }
        if (draft.gateOwner) {
            check(isFormRoot(*draft.gateOwner));
            check(liveEntry(*draft.gateOwner, workId) != nullptr);
        }
        check(draft.operands.isEmpty() || draft.carriesOperands);
        for (const auto& [key, value] : draft.operands)
            check(!key.isEmpty());
        check(draft.addressable || draft.operations.isEmpty());
        check(!draft.carriesOperands || draft.addressable);
        check(!(draft.addressable && depthOf(draft.reference) >= 2 && draft.operations.isEmpty() &&
                !draft.carriesOperands));
        entry.gateOwner = draft.gateOwner;
        entry.origin = draft.origin;
        entry.parent = draft.parent;
        entry.target = draft.target;
        entry.operands = draft.operands;
        entry.addressable = draft.addressable;
        stagedIds.insert(draft.reference);
        staged.emplace_back(draft.reference, std::move(entry));
    }
    QSet<QString> trees;
    for (const QString& root : replaceTrees) {
        check(isWellFormed(root) && !trees.contains(root));
        trees.insert(root);
    }
    const auto withinReplaced = [&replaceTrees](const QString& reference) {
        return std::any_of(replaceTrees.begin(), replaceTrees.end(),
                           [&](const QString& root) { return liesWithin(reference, root); });
    };
    for (const auto& [reference, entry] : staged) {
        if (this->entry(reference, workId))
            check(withinReplaced(reference));
        if (entry.parent && !stagedIds.contains(*entry.parent))
            check(this->entry(*entry.parent, workId) && !withinReplaced(*entry.parent));
    }
    return std::shared_ptr<CapabilityReferenceGeneration>(
        new CapabilityReferenceGeneration(*this, workId, std::move(staged), replaceTrees));
}

void CapabilityReferenceStore::install(const CapabilityReferenceGeneration& generation) {
    for (const QString& root : generation.replaceTrees())
        removeTree(root, generation.workId());
    QHash<QString, CapabilityReferenceEntry>& entries = _entries[generation.workId()];
    for (const auto& [reference, entry] : generation.entries()) {
        entries.insert(reference, entry);
        if (isFormRoot(reference))
            ensureGate(reference, generation.workId());
    }
}

void CapabilityReferenceStore::removeTree(const QString& root, const QString& workId) {
    const auto work = _entries.find(workId);
    if (work == _entries.end())
        return;
    work->removeIf([&root](const auto& item) { return liesWithin(item.key(), root); });
}

void CapabilityReferenceStore::ensureGate(const QString& root, const QString& workId) {
    const WorkKey key{workId, root};
    if (!_gates.contains(key))
        _gates.insert(key, Gate{readyFuture()});
}

const CapabilityReferenceEntry* CapabilityReferenceStore::entry(const QString& reference,
                                                                const QString& workId) const {
    const auto work = _entries.constFind(workId);
    if (work == _entries.constEnd())
        return nullptr;
    const auto found = work->constFind(reference);
    return found == work->constEnd() ? nullptr : &*found;
}

const CapabilityReferenceEntry* CapabilityReferenceStore::liveEntry(const QString& reference,
                                                                    const QString& workId) const {
    const CapabilityReferenceEntry* found = entry(reference, workId);
    return found && found->addressable ? found : nullptr;
}

const CapabilityReferenceEntry& CapabilityReferenceStore::requireLive(const QString& reference,
                                                                      const QString& workId) const {
    if (!isWellFormed(reference))
        throw capabilityReferenceStoreFailure("invalid_arguments");
    const CapabilityReferenceEntry* found = liveEntry(reference, workId);
    if (!found)
        throw capabilityReferenceStoreFailure("reference_expired");
    return *found;
}

CapabilityReferenceMetadata CapabilityReferenceStore::metadata(const QString& reference,
                                                               const QString& workId) const {
    const CapabilityReferenceEntry& found = requireLive(reference, workId);
    return {reference, found.origin, found.parent};
}

ResolvedOperationTarget CapabilityReferenceStore::resolveOperationTarget(const QString& reference,
                                                                         const QString& operationId,
                                                                         const QString& workId) const {
    const CapabilityReferenceEntry& found = requireLive(reference, workId);
    const std::any* target = found.operationTarget(operationId);
    if (!target)
        throw capabilityReferenceStoreFailure("operation_not_available");
    return {reference, operationId, *target};
}

void CapabilityReferenceStore::release(const QString& reference, const QString& workId) {
    removeTree(reference, workId);
    if (isFormRoot(reference))
        _gates.remove(WorkKey{workId, reference});
}

void CapabilityReferenceStore::put(const QString& reference, const QString& workId, std::any target) {
    QHash<QString, CapabilityReferenceEntry>& entries = _entries[workId];
    const auto existing = entries.find(reference);
    if (existing != entries.end()) {
        CapabilityReferenceEntry replaced = *existing;
        replaced.target = std::move(target);
        *existing = std::move(replaced);
    } else {
        CapabilityReferenceEntry created;
        created.origin = originOf(reference);
        created.parent = parentOf(reference);
        created.target = std::move(target);
        created.addressable = true;
        entries.insert(reference, std::move(created));
    }
    if (isFormRoot(reference))
        ensureGate(reference, workId);
}

const std::any& CapabilityReferenceStore::resolveAny(const QString& reference, const QString& workId) const {
    return requireLive(reference, workId).target;
}

JsonValue CapabilityReferenceStore::resolveOperand(const QString& reference, const QString& key,
                                                   const QString& workId) const {
    const CapabilityReferenceEntry& found = requireLive(reference, workId);
    if (!found.operands.contains(key))
        throw capabilityReferenceStoreFailure("invalid_arguments");
    return found.operands.value(key);
}

std::optional<QString> CapabilityReferenceStore::formGateOwner(const QString& reference,
                                                               const QString& workId) const {
    if (std::optional<QString> root = formRootOf(reference); root && isWellFormed(reference))
        return root;
    QSet<QString> seen;
    std::optional<QString> current = reference;
    while (current) {
        if (seen.contains(*current))
            return std::nullopt;
        seen.insert(*current);
        const CapabilityReferenceEntry* found = entry(*current, workId);
        if (!found)
            return std::nullopt;
        if (found->gateOwner)
            return found->gateOwner;
        current = found->parent;
    }
    return std::nullopt;
}

bool CapabilityReferenceStore::hasFormRootGate(const QStringList& references, const QString& workId) const {
    return std::any_of(references.begin(), references.end(), [&](const QString& reference) {
        const std::optional<QString> owner = formGateOwner(reference, workId);
        return owner && _gates.contains(WorkKey{workId, *owner});
    });
}

QCoro::Task<> CapabilityReferenceStore::acquireFormRootGates(const TurnCancellationToken& token,
                                                             CapabilityExecutionContext& context,
                                                             QStringList references, QString workId) {
    QStringList owners;
    for (const QString& reference : std::as_const(references)) {
        if (std::optional<QString> owner = formGateOwner(reference, workId);
            owner && !owners.contains(*owner))
            owners.append(*owner);
    }
    std::sort(owners.begin(), owners.end());
    // Every slot is taken before anything is awaited, so two calls never hold parts of each
    // other's sets.
    QList<QFuture<void>> previous;
    QList<std::shared_ptr<QPromise<void>>> done;
    for (const QString& owner : std::as_const(owners)) {
        const auto gate = _gates.find(WorkKey{workId, owner});
        if (gate == _gates.end())
            continue;
        auto slot = std::make_shared<QPromise<void>>();
        slot->start();
        previous.append(gate->tail);
        gate->tail = slot->future();
        done.append(std::move(slot));
    }
    if (done.isEmpty())
        co_return;
    context.addReleaseHook([done] {
        for (const std::shared_ptr<QPromise<void>>& slot : done) {
            if (!slot->future().isFinished())
                slot->finish();
        }
    });
    for (QFuture<void>& wait : previous)
        co_await wait;
    co_await context.ensureCurrent();
    if (token.isCancelled())
        throw capabilityReferenceStoreFailure("cancelled");
    for (const QString& owner : std::as_const(owners)) {
        if (!liveEntry(owner, workId))
            throw capabilityReferenceStoreFailure("reference_expired");
    }
}
