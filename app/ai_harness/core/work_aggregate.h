#pragma once

#include "ai_harness/core/work_model_selection.h"
#include "utils/enum_table.h"

#include <QString>
#include <optional>

class WorkProjection;

enum class WorkStatus {
    idle,
    running,
    resultReady,
    waitingForUser,
    attentionRequired,
    completed,
    cancelled,
    failed
};
const EnumTable<WorkStatus>& workStatuses();
// completed, cancelled and failed.
bool isFinalWorkStatus(WorkStatus status);

// The status of one turn of a work.
enum class WorkTurnStatus { running, succeeded, waitingForUser, failed, stopped, cancelled, outcomeUnknown };
const EnumTable<WorkTurnStatus>& workTurnStatuses();

enum class WorkRejectionCode {
    emptyInput,
    invalidTitle,
    turnAlreadyActive,
    invalidState,
    storageUnavailable,
    providerUnavailable,
    modelNotAllowed,
};
const EnumTable<WorkRejectionCode>& workRejectionCodes();

// Why a work operation or command was refused; the message is shown unchanged.
struct WorkTransitionRejection {
    WorkRejectionCode code = WorkRejectionCode::invalidState;
    QString message;

    // The fixed vocabulary of work operations and runtime commands.
    static WorkTransitionRejection turnAlreadyActive();      // "当前 Work 已有正在处理的请求。"
    static WorkTransitionRejection finalWorkTakesNoInput();  // "终态 Work 不能继续输入。"
    static WorkTransitionRejection onlyRunningAcceptsResult();  // "只有正在处理的 Work 可以接纳结果。"
    static WorkTransitionRejection onlyRunningRecordsFailure();  // "只有正在处理的 Work 可以记录轮次失败。"
    static WorkTransitionRejection onlyRunningStops();  // "只有正在执行的任务可以停止本轮。"
    static WorkTransitionRejection modelOnlyBetweenTurns();  // "只能在回合之间修改模型。"
    static WorkTransitionRejection invalidTitle();           // "请输入任务标题。"
    static WorkTransitionRejection emptyInput();             // "请输入工作要求。"
    static WorkTransitionRejection coordinatorBusy();
    static WorkTransitionRejection draftNotSent();
    static WorkTransitionRejection recoveryNotConfirmable();
    static WorkTransitionRejection requestInterrupted();
    static WorkTransitionRejection retryNeedsAttention();
    static WorkTransitionRejection childIsReadOnly();
    static WorkTransitionRejection noActiveTurnToStop();
    static WorkTransitionRejection turnTakesNoSupplement();
    static WorkTransitionRejection coordinatorForbidden();
    static WorkTransitionRejection contextChangedAfterAdmission();
    static WorkTransitionRejection protocolSwitchUnsafe();
    static WorkTransitionRejection selectionUnavailable();
    static WorkTransitionRejection connectionChanged();
    static WorkTransitionRejection effortCombinationUnavailable();
    static WorkTransitionRejection providerUnavailable();
    static WorkTransitionRejection storageUnavailable();

    bool operator==(const WorkTransitionRejection& other) const = default;
};

class WorkAggregate;

// The outcome of a work operation: the new value, or the unchanged value with a rejection.
class WorkTransitionResult;

// One agent assignment's metadata. Immutable: every change is an operation returning a new value.
// No equality of its own: callers compare fields().
class WorkAggregate {
public:
    struct Fields {
        QString id;
        QString objective;
        QString title;
        WorkStatus status = WorkStatus::idle;
        std::optional<QString> errorCode = {};
        std::optional<QString> errorMessage = {};
        bool archived = false;
        qint64 revision = 0;
        std::optional<WorkModelSelection> modelSelection = {};
        qint64 providerEpoch = 0;

        bool operator==(const Fields& other) const = default;
    };

    // A new idle work; without a title, the title is derived from the objective.
    static WorkAggregate create(const QString& id, const QString& objective,
                                const std::optional<QString>& title = std::nullopt,
                                const std::optional<WorkModelSelection>& modelSelection = std::nullopt,
                                qint64 providerEpoch = 0);
    // A stored value rebuilt exactly, without checks.
    static WorkAggregate restore(Fields fields) { return WorkAggregate(std::move(fields)); }

    const QString& id() const { return _f.id; }
    const QString& objective() const { return _f.objective; }
    const QString& title() const { return _f.title; }
    WorkStatus status() const { return _f.status; }
    const std::optional<QString>& errorCode() const { return _f.errorCode; }
    const std::optional<QString>& errorMessage() const { return _f.errorMessage; }
    bool archived() const { return _f.archived; }
    qint64 revision() const { return _f.revision; }
    const std::optional<WorkModelSelection>& modelSelection() const { return _f.modelSelection; }
    qint64 providerEpoch() const { return _f.providerEpoch; }
    const Fields& fields() const { return _f; }
    // Final status or archived.
    bool isClosed() const { return isFinalWorkStatus(_f.status) || _f.archived; }

    WorkTransitionResult startTurnMetadata() const;
    WorkTransitionResult resultReady() const;
    WorkTransitionResult waitingForUser() const;
    WorkTransitionResult requireAttention(const QString& errorCode, const QString& errorMessage) const;
    WorkTransitionResult stopTurn(bool keepResult) const;
    WorkTransitionResult selectModel(const WorkModelSelection& selection) const;
    WorkTransitionResult rename(const QString& title) const;
    WorkAggregate renewProviderEpoch() const;
    // Quarantines a work whose stored history cannot be used: failed and archived.
    WorkAggregate localStateCorrupt() const;

    // The projection of this work without turns.
    WorkProjection toProjection() const;

private:
    explicit WorkAggregate(Fields fields) : _f(std::move(fields)) {}
    WorkTransitionResult finishRunningTurn(WorkStatus status) const;
    WorkAggregate bumped() const;

    Fields _f;
};

class WorkTransitionResult {
public:
    static WorkTransitionResult accepted(WorkAggregate aggregate) {
        return {std::move(aggregate), std::nullopt};
    }
    static WorkTransitionResult rejected(WorkAggregate aggregate, WorkTransitionRejection rejection) {
        return {std::move(aggregate), std::move(rejection)};
    }

    const WorkAggregate& aggregate() const { return _aggregate; }
    const std::optional<WorkTransitionRejection>& rejection() const { return _rejection; }
    bool isAccepted() const { return !_rejection.has_value(); }

private:
    WorkTransitionResult(WorkAggregate aggregate, std::optional<WorkTransitionRejection> rejection)
        : _aggregate(std::move(aggregate)), _rejection(std::move(rejection)) {}
    WorkAggregate _aggregate;
    std::optional<WorkTransitionRejection> _rejection;
};
