#pragma once

#include "ai_harness/core/request_recovery_record.h"
#include "ai_harness/core/work_execution_record.h"
#include "ai_harness/core/work_projection.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <optional>

// Who drives a running turn: one owner and generation at a time, taken over by
// compare-and-set after a restart. Only persistent stores keep executions.
class WorkExecutionRepositoryPort {
public:
    virtual ~WorkExecutionRepositoryPort() = default;

    // False when the lease is held elsewhere, the turn is not running or was begun already.
    virtual QCoro::Task<bool> beginExecution(WorkExecutionRecord record) = 0;
    // The record as now stored, or none when the takeover lost.
    virtual QCoro::Task<std::optional<WorkExecutionRecord>> acquireExecution(WorkExecutionRecord record,
                                                                             QString owner) = 0;
    virtual QCoro::Task<bool> ownsExecution(WorkExecutionRecord record) = 0;
    virtual QCoro::Task<std::optional<WorkExecutionRecord>> loadExecution(QString workId, QString turnId) = 0;
    virtual QCoro::Task<QList<WorkExecutionRecord>> loadContinuingExecutions() = 0;
    virtual QCoro::Task<QList<WorkTurnItemProjection>> loadExecutionItems(QString workId, QString turnId) = 0;
};

// The durable records of a turn's provider requests.
class RequestRecoveryRepositoryPort {
public:
    virtual ~RequestRecoveryRepositoryPort() = default;

    // Creates the record (no expected revision) or replaces its predecessor; false, writing
    // nothing, when the record does not continue the stored state.
    virtual QCoro::Task<bool> saveRequestRecovery(RequestRecoveryRecord record,
                                                  std::optional<qint64> expectedRevision = std::nullopt) = 0;
    // In creation order.
    virtual QCoro::Task<QList<RequestRecoveryRecord>> loadRequestRecoveries(QString turnId,
                                                                            QString workId) = 0;
};
