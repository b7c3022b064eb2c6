#include "ai_harness/adapters/storage/in_memory_work_repository.h"

#include "utils/app_clock.h"
#include "utils/errors.h"

#include <QSet>
#include <algorithm>
#include <functional>

// The shape of agent trees and the delegations of the in-memory store.

bool InMemoryWorkRepository::runningTreeTurn(const QString& workId, const QString& turnId) const {
    const auto aggregate = _aggregates.constFind(workId);
    const auto stored = _projections.constFind(workId);
    if (aggregate == _aggregates.constEnd() || stored == _projections.constEnd() ||
        aggregate->status() != WorkStatus::running)
        return false;
    const QList<WorkTurnProjection>& turns = stored->turns();
    return std::any_of(turns.begin(), turns.end(), [&](const WorkTurnProjection& turn) {
        return turn.id() == turnId && turn.status() == WorkTurnStatus::running;
    });
}

void InMemoryWorkRepository::requireActiveTreeTurn(const QString& workId, const QString& turnId) const {
    const auto phase = _delegationPhases.constFind({workId, turnId});
    if (!runningTreeTurn(workId, turnId) ||
        (phase != _delegationPhases.constEnd() && *phase == WorkDelegationPhase::stopping))
        throw StateError(QStringLiteral("Delegating turn is not active"));
}

const WorkDelegationReceipt* InMemoryWorkRepository::turnDelegation(const QString& workId,
                                                                    const QString& turnId) const {
    for (const WorkDelegationReceipt& receipt : _delegations) {
        if (receipt.workId == workId && receipt.turnId == turnId)
            return &receipt;
    }
    return nullptr;
}

QList<QString> InMemoryWorkRepository::descendants(const QString& workId) const {
    QList<QString> found;
    QSet<QString> seen;
    const std::function<void(const QString&)> visit = [&](const QString& parent) {
        for (const QString& id : _workOrder) {
            const WorkTreeMembership& m = *_memberships.constFind(id);
            if (m.parentWorkId == parent && !seen.contains(id)) {
                seen.insert(id);
                found.append(id);
                visit(id);
            }
        }
    };
    visit(workId);
    return found;
}

qint64 InMemoryWorkRepository::nextAgentAcceptanceOrder() const {
    qint64 largest = 0;
    for (const AgentEvent& event : _agentEvents)
        largest = std::max(largest, event.acceptedOrder);
    for (const WorkDelegationReceipt& receipt : _delegations)
        largest = std::max(largest, receipt.acceptedOrder);
    return largest + 1;
}

QCoro::Task<std::optional<WorkTreeMembership>> InMemoryWorkRepository::loadWorkMembership(QString workId) {
    const auto m = _memberships.constFind(workId);
    co_return m == _memberships.constEnd() ? std::nullopt : std::optional<WorkTreeMembership>(*m);
}

QCoro::Task<WorkDelegationReceipt> InMemoryWorkRepository::admitDelegation(WorkDelegationAdmission a) {
    a.validateShape();
    for (const WorkDelegationReceipt& kept : std::as_const(_delegations)) {
        if (kept.parentWorkId == a.parentWorkId && kept.parentTurnId == a.parentTurnId &&
            kept.callId == a.callId)
            co_return kept;
    }
    if (a.guard)
        a.guard();
    requireActiveTreeTurn(a.parentWorkId, a.parentTurnId);
    const WorkTreeMembership parent = *_memberships.constFind(a.parentWorkId);
    if (parent.depth >= a.maxDepth)
        throw StateError(QStringLiteral("Maximum delegation depth reached"));
    QString rootTurnId = a.parentTurnId;
    if (parent.parentWorkId) {
        const WorkDelegationReceipt* scope = turnDelegation(a.parentWorkId, a.parentTurnId);
        if (!scope)
            throw StateError(QStringLiteral("Parent turn has no delegation scope"));
        rootTurnId = scope->rootTurnId;
    }
    requireActiveTreeTurn(parent.rootWorkId, rootTurnId);

    const bool existed = _aggregates.contains(a.target);
    const std::optional<WorkAggregate> previousAggregate =
        existed ? std::optional<WorkAggregate>(*_aggregates.constFind(a.target)) : std::nullopt;
    const std::optional<WorkProjection> previousProjection = projection(a.target);
    bool created = false;
    try {
        if (!a.newWork) {
            const auto target = _memberships.constFind(a.target);
            if (target == _memberships.constEnd() || target->parentWorkId != a.parentWorkId ||
                target->rootWorkId != parent.rootWorkId)
                throw StateError(QStringLiteral("Followup target is not a direct child"));
        } else {
            createWork(*a.newWork, a.admittedAt);
            created = true;
            QList<WorkTreeMembership> siblings;
            for (const QString& id : std::as_const(_workOrder)) {
                const WorkTreeMembership& m = *_memberships.constFind(id);
                if (m.parentWorkId == a.parentWorkId)
                    siblings.append(m);
            }
            const auto [color, icon] = AgentAppearance::choose(siblings);
            _memberships.insert(a.target, WorkTreeMembership{a.target, parent.rootWorkId, a.parentWorkId,
                                                             parent.depth + 1, color, icon});
        }
        const WorkTransitionResult started = _aggregates.constFind(a.target)->startTurnMetadata();
        if (!started.isAccepted())
            throw StateError(QStringLiteral("Work cannot accept another turn"));
        acceptTurn(started.aggregate(), a.admittedAt, a.childTurnId, a.message, std::nullopt);
        if (a.guard)
            a.guard();
    } catch (...) {
        if (created) {
            forgetWork(a.target);
        } else if (existed) {
            _aggregates.insert(a.target, *previousAggregate);
            if (previousProjection)
                _projections.insert(a.target, *previousProjection);
        }
        throw;
    }
    WorkDelegationReceipt receipt;
    receipt.acceptedOrder = nextAgentAcceptanceOrder();
    receipt.delegationId = QStringLiteral("delegation-") + QString::number(receipt.acceptedOrder);
    receipt.parentWorkId = a.parentWorkId;
    receipt.parentTurnId = a.parentTurnId;
    receipt.callId = a.callId;
    receipt.workId = a.target;
    receipt.turnId = a.childTurnId;
    receipt.rootWorkId = parent.rootWorkId;
    receipt.rootTurnId = rootTurnId;
    receipt.controlBasis = a.controlBasis;
    receipt.acceptedAt = QDateTime::fromMSecsSinceEpoch(a.admittedAt.toMSecsSinceEpoch(), Qt::UTC);
    _delegationPhases.insert({a.target, a.childTurnId}, WorkDelegationPhase::queued);
    _delegations.append(receipt);
    co_return receipt;
}

QCoro::Task<> InMemoryWorkRepository::setDelegationPhase(QString workId, QString turnId,
                                                         WorkDelegationPhase phase,
                                                         std::optional<QDateTime> startedAt) {
    const auto stored = _delegationPhases.constFind({workId, turnId});
    if (!turnDelegation(workId, turnId) || !runningTreeTurn(workId, turnId) ||
        (stored != _delegationPhases.constEnd() && *stored == WorkDelegationPhase::stopping &&
         phase != WorkDelegationPhase::stopping))
        throw StateError(QStringLiteral("Delegation is no longer schedulable"));
    if (phase == WorkDelegationPhase::runnable && !_delegationRunStarts.contains({workId, turnId})) {
        const QDateTime at = startedAt ? *startedAt : _clock.now();
        _delegationRunStarts.insert({workId, turnId},
                                    QDateTime::fromMSecsSinceEpoch(at.toMSecsSinceEpoch(), Qt::UTC));
    }
    _delegationPhases.insert({workId, turnId}, phase);
    co_return;
}

QCoro::Task<QList<WorkDelegationReceipt>> InMemoryWorkRepository::loadActiveDelegations(QString workId,
                                                                                        QString turnId) {
    QList<WorkDelegationReceipt> active;
    QSet<TurnKey> visited;
    QList<TurnKey> parents{{workId, turnId}};
    while (!parents.isEmpty()) {
        const TurnKey parent = parents.takeFirst();
        for (const WorkDelegationReceipt& r : std::as_const(_delegations)) {
            if (r.parentWorkId != parent.first || r.parentTurnId != parent.second ||
                visited.contains({r.workId, r.turnId}))
                continue;
            visited.insert({r.workId, r.turnId});
            parents.append({r.workId, r.turnId});
            if (runningTreeTurn(r.workId, r.turnId))
                active.append(r);
        }
    }
    std::sort(active.begin(), active.end(),
              [](const WorkDelegationReceipt& x, const WorkDelegationReceipt& y) {
                  return x.acceptedOrder < y.acceptedOrder;
              });
    co_return active;
}

QCoro::Task<std::optional<WorkDelegationReceipt>> InMemoryWorkRepository::loadTurnDelegation(QString workId,
                                                                                             QString turnId) {
    const WorkDelegationReceipt* receipt = turnDelegation(workId, turnId);
    co_return receipt ? std::optional<WorkDelegationReceipt>(*receipt) : std::nullopt;
}

QCoro::Task<std::optional<WorkDelegationReceipt>> InMemoryWorkRepository::loadDelegationReceipt(
    QString parentWorkId, QString parentTurnId, QString callId) {
    for (const WorkDelegationReceipt& r : std::as_const(_delegations)) {
        if (r.parentWorkId == parentWorkId && r.parentTurnId == parentTurnId && r.callId == callId)
            co_return r;
    }
    co_return std::nullopt;
}

namespace {

constexpr qsizetype kInMemoryWorkTreeChildPage = 50;
constexpr qsizetype kInMemoryWorkTreePreview = 600;

QString inMemoryWorkTreePreview(const QString& message) {
    const QList<uint> codePoints = message.toUcs4();
    if (codePoints.size() <= kInMemoryWorkTreePreview)
        return message;
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(codePoints.constData()),
                             kInMemoryWorkTreePreview);
}

}  // namespace

WorkTreeNode InMemoryWorkRepository::treeNode(const QString& workId, bool childPage) const {
    WorkTreeNode node;
    node.membership = *_memberships.constFind(workId);
    const WorkAggregate& work = *_aggregates.constFind(workId);
    node.title = work.title();
    node.status = work.status();
    node.createdAt = *_creationTimes.constFind(workId);
    const QList<WorkTurnProjection>& turns = _projections.constFind(workId)->turns();
    if (!turns.isEmpty()) {
        const WorkTurnProjection& latest = turns.constLast();
        node.currentTurnId = latest.id();
        node.currentTurnStatus = latest.status();
        if (childPage) {
            node.completedAt = latest.fields().completedAt;
            const auto started = _delegationRunStarts.constFind({workId, latest.id()});
            if (started != _delegationRunStarts.constEnd())
                node.runStartedAt = *started;
        } else {
            node.taskPreview = inMemoryWorkTreePreview(latest.fields().userMessage);
        }
        const auto phase = _delegationPhases.constFind({workId, latest.id()});
        if (phase != _delegationPhases.constEnd() && latest.status() == WorkTurnStatus::running)
            node.delegationPhase = *phase;
    }
    for (const WorkDelegationReceipt& r : _delegations) {
        if (r.workId == workId && (node.acceptedOrder == 0 || r.acceptedOrder < node.acceptedOrder))
            node.acceptedOrder = r.acceptedOrder;
    }
    return node;
}

QCoro::Task<WorkTreePage> InMemoryWorkRepository::loadWorkTree(QString workId, qint64 limit,
                                                               std::optional<QString> cursor,
                                                               bool entireTree) {
    if (limit < 1 || limit > 100)
        throw ArgumentError(
            QStringLiteral("Invalid argument (limit): Must be between 1 and 100: %1").arg(limit));
    const std::optional<WorkRecordCursor> after =
        cursor ? std::optional<WorkRecordCursor>(WorkRecordCursor::decode(*cursor)) : std::nullopt;
    const auto member = _memberships.constFind(workId);
    if (member == _memberships.constEnd())
        throw StateError(QStringLiteral("Work tree unavailable"));
    WorkTreePage page;
    const QList<QString> below = descendants(workId);
    QList<QString> tree;
    for (const QString& id : std::as_const(_workOrder)) {
        const WorkTreeMembership& m = *_memberships.constFind(id);
        if (m.rootWorkId == member->rootWorkId)
            tree.append(id);
        if (m.parentWorkId == workId)
            ++page.summary.directChildren;
    }
    page.summary.descendants = below.size();
    page.summary.totalWorks = tree.size();
    for (const QString& id : below) {
        const QList<WorkTurnProjection>& turns = _projections.constFind(id)->turns();
        if (_aggregates.constFind(id)->status() == WorkStatus::running ||
            std::any_of(turns.begin(), turns.end(),
                        [](const WorkTurnProjection& t) { return t.status() == WorkTurnStatus::running; }))
            ++page.summary.activeWorks;
    }
    for (const QString& id : entireTree ? tree : below) {
        WorkTreeNode node = treeNode(id, false);
        const qint64 position = WorkRecordCursor::positionOf(node.createdAt);
        if (!after || position < after->position || (position == after->position && id < after->workId))
            page.nodes.append(std::move(node));
    }
    std::sort(page.nodes.begin(), page.nodes.end(), [](const WorkTreeNode& a, const WorkTreeNode& b) {
        const qint64 at = WorkRecordCursor::positionOf(a.createdAt);
        const qint64 bt = WorkRecordCursor::positionOf(b.createdAt);
        return at != bt ? at > bt : a.membership.workId > b.membership.workId;
    });
    if (page.nodes.size() > limit) {
        page.nodes.resize(limit);
        page.nextCursor = page.nodes.constLast().cursor();
    }
    co_return page;
}

QCoro::Task<WorkChildPage> InMemoryWorkRepository::loadWorkChildren(QString workId, qint64 pageSize,
                                                                    std::optional<QString> cursor) {
    Q_UNUSED(pageSize);
    if (!_memberships.contains(workId))
        throw StateError(QStringLiteral("Work tree unavailable"));
    const std::optional<WorkRecordCursor> after =
        cursor ? std::optional<WorkRecordCursor>(WorkRecordCursor::decode(*cursor)) : std::nullopt;
    WorkChildPage page;
    for (const QString& id : std::as_const(_workOrder)) {
        if (_memberships.constFind(id)->parentWorkId != workId)
            continue;
        WorkTreeNode node = treeNode(id, true);
        if (!after || node.acceptedOrder > after->position)
            page.nodes.append(std::move(node));
    }
    std::sort(page.nodes.begin(), page.nodes.end(),
              [](const WorkTreeNode& a, const WorkTreeNode& b) { return a.acceptedOrder < b.acceptedOrder; });
    if (page.nodes.size() > kInMemoryWorkTreeChildPage) {
        page.nodes.resize(kInMemoryWorkTreeChildPage);
        page.nextCursor = page.nodes.constLast().childCursor();
    }
    co_return page;
}

QCoro::Task<QStringList> InMemoryWorkRepository::deleteWorkTree(QString workId) {
    const auto member = _memberships.constFind(workId);
    if (member == _memberships.constEnd() || member->parentWorkId)
        throw StateError(QStringLiteral("Only a root Work tree can be deleted"));
    QStringList tree{workId};
    tree += descendants(workId);
    for (const QString& id : std::as_const(tree)) {
        const QList<WorkTurnProjection>& turns = _projections.constFind(id)->turns();
        if (_aggregates.constFind(id)->status() == WorkStatus::running ||
            std::any_of(turns.begin(), turns.end(),
                        [](const WorkTurnProjection& t) { return t.status() == WorkTurnStatus::running; }))
            throw StateError(QStringLiteral("An active Work tree cannot be deleted"));
    }
    const QSet<QString> removed(tree.begin(), tree.end());
    _agentEvents.removeIf([&](const AgentEvent& e) {
        return removed.contains(e.senderWorkId) || removed.contains(e.targetWorkId);
    });
    _stopFacts.removeIf([&](const AgentStopFact& f) { return removed.contains(f.workId); });
    _delegationRunStarts.removeIf([&](const std::pair<const TurnKey&, QDateTime&>& entry) {
        return removed.contains(entry.first.first);
    });
    _delegationPhases.removeIf([&](const std::pair<const TurnKey&, WorkDelegationPhase&>& entry) {
        return removed.contains(entry.first.first);
    });
    _delegations.removeIf([&](const WorkDelegationReceipt& r) { return removed.contains(r.workId); });
    _receipts.removeIf([&](const std::pair<const QString&, WorkAdmissionReceipt&>& entry) {
        return removed.contains(entry.second.workId);
    });
    _acceptedInputs.removeIf([&](const std::pair<const QString&, AcceptedWorkInput&>& entry) {
        return removed.contains(entry.second.workId);
    });
    for (const QString& id : std::as_const(tree)) {
        _readMarks.remove(id);
        _composerDrafts.remove(id);
        forgetWork(id);
    }
    co_return tree;
}
