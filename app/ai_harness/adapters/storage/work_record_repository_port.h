#pragma once

#include "ai_harness/core/ai_harness_host_context.h"
#include "ai_harness/core/work_records.h"

#include <QCoroTask>
#include <QString>
#include <optional>

// The workspace's list of works, its activity badge, read marks and preferences, as both the
// SQLite store and the in-memory store keep them. Only root works are records.
class WorkRecordRepositoryPort {
public:
    virtual ~WorkRecordRepositoryPort() = default;

    // Twenty records a page, newest first (then by work id, greater first); the page size asked
    // for is not used. FormatException "Invalid Work record cursor" for a malformed cursor.
    virtual QCoro::Task<WorkRecordPage> loadRecordPage(std::optional<QString> cursor = std::nullopt,
                                                       qint64 pageSize = 20) = 0;
    // None for an unknown work or a child work.
    virtual QCoro::Task<std::optional<WorkRecord>> locateRecord(QString workId) = 0;
    // The counts of works that need attention, are unread or run, and with entries the first
    // three such works (attention first, then unread, then the rest, newest first).
    virtual QCoro::Task<WorkActivitySnapshot> loadWorkActivity(bool includeEntries) = 0;
    // The read mark only rises. StateError "Final item is unavailable" for a locator that names
    // no final answer.
    virtual QCoro::Task<> markFinalRead(WorkFinalLocator locator) = 0;
    virtual QCoro::Task<ContinuousWorkspacePreferences> loadContinuousPreferences() = 0;
    virtual QCoro::Task<> saveContinuousPreferences(ContinuousWorkspacePreferences preferences) = 0;
};
