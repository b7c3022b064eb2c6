#pragma once

#include "ai_harness/adapters/storage/work_turn_repository_port.h"
#include "ai_harness/core/work_projection.h"
#include "utils/errors.h"

#include <QHash>
#include <QList>
#include <QString>

// A Work's stored history, given turn by turn: what the readers of history load, and nothing else.
class StoredWorkHistory final : public WorkTurnRepositoryPort {
public:
    explicit StoredWorkHistory(QString workId = QStringLiteral("w1")) : _workId(std::move(workId)) {}

    // Items go to `items` of the turn (loaded separately, as the stores do), not to the projection.
    void addTurn(WorkTurnProjection::Fields fields, QList<WorkTurnItemProjection> items) {
        _items.insert(fields.id, std::move(items));
        _turns.append(WorkTurnProjection(std::move(fields)));
    }
    int itemLoads = 0;

    QCoro::Task<std::optional<WorkProjection>> loadWorkProjection(QString workId) override {
        if (workId != _workId)
            co_return std::nullopt;
        WorkProjection::Metadata metadata;
        metadata.id = _workId;
        co_return WorkProjection::fromTurns(metadata, _turns);
    }
    QCoro::Task<QList<WorkTurnItemProjection>> loadTurnItemsForReplay(QString workId,
                                                                      QString turnId) override {
        ++itemLoads;
        co_return workId == _workId ? _items.value(turnId) : QList<WorkTurnItemProjection>();
    }

    QCoro::Task<WorkAdmissionReceipt> admitInput(WorkInputAdmission) override { unsupported(); }
    QCoro::Task<std::optional<WorkAdmissionReceipt>> loadAdmissionReceipt(QString) override { unsupported(); }
    QCoro::Task<> updateWorkMetadata(WorkAggregate) override { unsupported(); }
    QCoro::Task<std::optional<WorkAggregate>> loadAgentWork(QString) override { unsupported(); }
    QCoro::Task<WorkTurnItemProjection> appendCompletedTurnItem(
        QString, QString, QString, QString, QDateTime, std::optional<std::chrono::milliseconds>) override {
        unsupported();
    }
    QCoro::Task<> finishTurn(QString, QString, WorkTurnStatus, QDateTime, WorkTurnFinish) override {
        unsupported();
    }
    QCoro::Task<> recoverInterruptedRecords() override { unsupported(); }
    QCoro::Task<QList<AcceptedWorkInput>> bindPendingInputs(QDateTime, QString, QString, QString) override {
        unsupported();
    }
    QCoro::Task<> completeInputRequest(QString, QString, QString, QString) override { unsupported(); }
    QCoro::Task<QList<AcceptedWorkInput>> loadAcceptedInputs(QString, QString) override { unsupported(); }
    QCoro::Task<ProviderResponseUsageProjection> recordCompletedProviderResponseUsage(
        QString, QString, ProviderResponseUsageProjection) override {
        unsupported();
    }

private:
    [[noreturn]] static void unsupported() {
        throw UnsupportedError(QStringLiteral("not part of stored history"));
    }

    QString _workId;
    QList<WorkTurnProjection> _turns;
    QHash<QString, QList<WorkTurnItemProjection>> _items;
};
