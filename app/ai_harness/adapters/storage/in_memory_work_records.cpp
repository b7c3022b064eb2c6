#include "ai_harness/adapters/storage/in_memory_work_repository.h"

#include "ai_harness/core/work_tree.h"
#include "utils/errors.h"

#include <algorithm>

// The workspace's records of the in-memory store.

namespace {

constexpr qsizetype kInMemoryWorkRecordsPage = 20;
constexpr qsizetype kInMemoryWorkRecordsEntries = 3;
constexpr qsizetype kInMemoryWorkRecordsTitle = 160;
constexpr qsizetype kInMemoryWorkRecordsPublicText = 600;

bool inMemoryWorkRecordsFlagged(WorkStatus status) {
    return status == WorkStatus::waitingForUser || status == WorkStatus::attentionRequired ||
           status == WorkStatus::failed;
}

// The first assistant text going backwards through the work's last turn, cut to 600.
std::optional<QString> inMemoryWorkRecordsPublicText(const WorkProjection& work) {
    if (work.turns().isEmpty())
        return std::nullopt;
    const QList<WorkTurnItemProjection>& items = work.turns().constLast().items();
    for (auto item = items.crbegin(); item != items.crend(); ++item) {
        if (const std::optional<QString> text = item->assistantText())
            return text->left(kInMemoryWorkRecordsPublicText);
    }
    return std::nullopt;
}

}  // namespace

WorkRecord InMemoryWorkRepository::record(const QString& workId, bool includeDescendants) const {
    const WorkProjection& work = *_projections.constFind(workId);
    std::optional<WorkFinalLocator> locator;
    const QList<WorkTurnProjection>& turns = work.turns();
    for (qsizetype i = 0; i < turns.size(); ++i) {
        if (turns[i].fields().finalItemId)
            locator = WorkFinalLocator{workId, turns[i].id(), *turns[i].fields().finalItemId, i + 1};
    }
    WorkRecord r{*_aggregates.constFind(workId), *_creationTimes.constFind(workId)};
    if (includeDescendants) {
        for (const QString& id : descendants(workId)) {
            const WorkStatus status = _aggregates.constFind(id)->status();
            r.descendantAttention = r.descendantAttention || inMemoryWorkRecordsFlagged(status);
            r.activeDescendants = r.activeDescendants || status == WorkStatus::running;
        }
    }
    r.hasDraft = _composerDrafts.contains(workId);
    r.unread = locator && _readMarks.value(workId, 0) < locator->finalTurnNumber;
    r.finalLocator = std::move(locator);
    return r;
}

QList<WorkRecord> InMemoryWorkRepository::records(bool includeDescendants) const {
    QList<WorkRecord> all;
    for (const QString& workId : _workOrder) {
        if (!_memberships.constFind(workId)->parentWorkId)
            all.append(record(workId, includeDescendants));
    }
    std::sort(all.begin(), all.end(), [](const WorkRecord& a, const WorkRecord& b) {
        const qint64 at = WorkRecordCursor::positionOf(a.createdAt);
        const qint64 bt = WorkRecordCursor::positionOf(b.createdAt);
        return at != bt ? at > bt : a.work.id() > b.work.id();
    });
    return all;
}

QCoro::Task<WorkRecordPage> InMemoryWorkRepository::loadRecordPage(std::optional<QString> cursor,
                                                                   qint64 pageSize) {
    Q_UNUSED(pageSize);
    const std::optional<WorkRecordCursor> after =
        cursor ? std::optional<WorkRecordCursor>(WorkRecordCursor::decode(*cursor)) : std::nullopt;
    QList<WorkRecord> rest;
    for (WorkRecord& r : records()) {
        const qint64 position = WorkRecordCursor::positionOf(r.createdAt);
        if (!after || position < after->position ||
            (position == after->position && r.work.id() < after->workId))
            rest.append(std::move(r));
    }
    WorkRecordPage page;
    if (rest.size() > kInMemoryWorkRecordsPage) {
        rest.erase(rest.begin() + kInMemoryWorkRecordsPage, rest.end());
        page.nextCursor = rest.constLast().cursor();
    }
    page.records = std::move(rest);
    co_return page;
}

QCoro::Task<std::optional<WorkRecord>> InMemoryWorkRepository::locateRecord(QString workId) {
    const auto membership = _memberships.constFind(workId);
    if (membership == _memberships.constEnd() || membership->parentWorkId)
        co_return std::nullopt;
    co_return record(workId);
}

QCoro::Task<WorkActivitySnapshot> InMemoryWorkRepository::loadWorkActivity(bool includeEntries) {
    WorkActivitySnapshot snapshot;
    QList<std::pair<int, WorkRecord>> flagged;
    for (WorkRecord& r : records(false)) {
        const bool attention = r.needsAttention();
        const bool running = r.work.status() == WorkStatus::running || r.activeDescendants;
        snapshot.summary.attention += attention ? 1 : 0;
        snapshot.summary.unread += r.unread ? 1 : 0;
        snapshot.summary.running += running ? 1 : 0;
        if (attention || r.unread || r.work.status() == WorkStatus::running)
            flagged.append({attention ? 0 : r.unread ? 1 : 2, std::move(r)});
    }
    if (!includeEntries)
        co_return snapshot;
    std::stable_sort(flagged.begin(), flagged.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    snapshot.hasMore = flagged.size() > kInMemoryWorkRecordsEntries;
    for (qsizetype i = 0; i < std::min(flagged.size(), kInMemoryWorkRecordsEntries); ++i) {
        const WorkRecord& r = flagged[i].second;
        WorkActivityEntry entry;
        entry.workId = r.work.id();
        entry.title = r.work.title().left(kInMemoryWorkRecordsTitle);
        entry.status = r.work.status();
        entry.unread = r.unread;
        entry.publicText = inMemoryWorkRecordsPublicText(*_projections.constFind(r.work.id()));
        snapshot.entries.append(std::move(entry));
    }
    co_return snapshot;
}

QCoro::Task<> InMemoryWorkRepository::markFinalRead(WorkFinalLocator locator) {
    const auto work = _projections.constFind(locator.workId);
    const bool named = work != _projections.constEnd() && locator.finalTurnNumber >= 1 &&
                       locator.finalTurnNumber <= work->turns().size() &&
                       work->turns()[locator.finalTurnNumber - 1].id() == locator.finalTurnId &&
                       work->turns()[locator.finalTurnNumber - 1].fields().finalItemId == locator.finalItemId;
    if (!named)
        throw StateError(QStringLiteral("Final item is unavailable"));
    _readMarks.insert(locator.workId, std::max(_readMarks.value(locator.workId, 0), locator.finalTurnNumber));
    co_return;
}

QCoro::Task<ContinuousWorkspacePreferences> InMemoryWorkRepository::loadContinuousPreferences() {
    co_return ContinuousWorkspacePreferences(_preferences);
}

QCoro::Task<> InMemoryWorkRepository::saveContinuousPreferences(ContinuousWorkspacePreferences preferences) {
    _preferences = preferences;
    co_return;
}
