#include "ai_harness/core/work_aggregate.h"

#include "ai_harness/core/work_title_policy.h"

const EnumTable<WorkStatus>& workStatuses() {
    static const EnumTable<WorkStatus> table{
        {WorkStatus::idle, QStringLiteral("idle"), 0, {}},
        {WorkStatus::running, QStringLiteral("running"), 1, {}},
        {WorkStatus::resultReady, QStringLiteral("resultReady"), 2, {}},
        {WorkStatus::waitingForUser, QStringLiteral("waitingForUser"), 3, {}},
        {WorkStatus::attentionRequired, QStringLiteral("attentionRequired"), 4, {}},
        {WorkStatus::completed, QStringLiteral("completed"), 5, {}},
        {WorkStatus::cancelled, QStringLiteral("cancelled"), 6, {}},
        {WorkStatus::failed, QStringLiteral("failed"), 7, {}},
    };
    return table;
}

bool isFinalWorkStatus(WorkStatus status) {
    return status == WorkStatus::completed || status == WorkStatus::cancelled || status == WorkStatus::failed;
}

const EnumTable<WorkTurnStatus>& workTurnStatuses() {
    static const EnumTable<WorkTurnStatus> table{
        {WorkTurnStatus::running, QStringLiteral("running"), 0, {}},
        {WorkTurnStatus::succeeded, QStringLiteral("succeeded"), 1, {}},
        {WorkTurnStatus::waitingForUser, QStringLiteral("waitingForUser"), 2, {}},
        {WorkTurnStatus::failed, QStringLiteral("failed"), 3, {}},
        {WorkTurnStatus::stopped, QStringLiteral("stopped"), 4, {}},
        {WorkTurnStatus::cancelled, QStringLiteral("cancelled"), 5, {}},
        {WorkTurnStatus::outcomeUnknown, QStringLiteral("outcomeUnknown"), 6, {}},
    };
    return table;
}

const EnumTable<WorkRejectionCode>& workRejectionCodes() {
    static const EnumTable<WorkRejectionCode> table{
        {WorkRejectionCode::emptyInput, QStringLiteral("emptyInput"), 0, {}},
        {WorkRejectionCode::invalidTitle, QStringLiteral("invalidTitle"), 1, {}},
        {WorkRejectionCode::turnAlreadyActive, QStringLiteral("turnAlreadyActive"), 2, {}},
        {WorkRejectionCode::invalidState, QStringLiteral("invalidState"), 3, {}},
        {WorkRejectionCode::storageUnavailable, QStringLiteral("storageUnavailable"), 4, {}},
        {WorkRejectionCode::providerUnavailable, QStringLiteral("providerUnavailable"), 5, {}},
        {WorkRejectionCode::modelNotAllowed, QStringLiteral("modelNotAllowed"), 6, {}},
    };
    return table;
}

namespace {

WorkTransitionRejection workAggregateRejection(WorkRejectionCode code, const char* message) {
    return {code, QString::fromUtf8(message)};
}

}  // namespace

// clang-format off
WorkTransitionRejection WorkTransitionRejection::turnAlreadyActive() { return workAggregateRejection(WorkRejectionCode::turnAlreadyActive, "当前 Work 已有正在处理的请求。"); }
WorkTransitionRejection WorkTransitionRejection::finalWorkTakesNoInput() { return workAggregateRejection(WorkRejectionCode::invalidState, "终态 Work 不能继续输入。"); }
WorkTransitionRejection WorkTransitionRejection::onlyRunningAcceptsResult() { return workAggregateRejection(WorkRejectionCode::invalidState, "只有正在处理的 Work 可以接纳结果。"); }
WorkTransitionRejection WorkTransitionRejection::onlyRunningRecordsFailure() { return workAggregateRejection(WorkRejectionCode::invalidState, "只有正在处理的 Work 可以记录轮次失败。"); }
WorkTransitionRejection WorkTransitionRejection::onlyRunningStops() { return workAggregateRejection(WorkRejectionCode::invalidState, "只有正在执行的任务可以停止本轮。"); }
WorkTransitionRejection WorkTransitionRejection::modelOnlyBetweenTurns() { return workAggregateRejection(WorkRejectionCode::invalidState, "只能在回合之间修改模型。"); }
WorkTransitionRejection WorkTransitionRejection::invalidTitle() { return workAggregateRejection(WorkRejectionCode::invalidTitle, "请输入任务标题。"); }
WorkTransitionRejection WorkTransitionRejection::emptyInput() { return workAggregateRejection(WorkRejectionCode::emptyInput, "请输入工作要求。"); }
WorkTransitionRejection WorkTransitionRejection::coordinatorBusy() { return workAggregateRejection(WorkRejectionCode::turnAlreadyActive, "统筹 Work 正在处理当前回合。"); }
WorkTransitionRejection WorkTransitionRejection::draftNotSent() { return workAggregateRejection(WorkRejectionCode::invalidState, "原回合已结束；草稿尚未发送。"); }
WorkTransitionRejection WorkTransitionRejection::recoveryNotConfirmable() { return workAggregateRejection(WorkRejectionCode::invalidState, "原请求尚无可确认的恢复条件；请等待原身份和结果核对，不要重新发送输入。"); }
WorkTransitionRejection WorkTransitionRejection::requestInterrupted() { return workAggregateRejection(WorkRejectionCode::invalidState, "原请求已中断，输入和已完成步骤已保留，等待恢复。"); }
WorkTransitionRejection WorkTransitionRejection::retryNeedsAttention() { return workAggregateRejection(WorkRejectionCode::invalidState, "只有需要处理的 Work 可以重试上一轮。"); }
WorkTransitionRejection WorkTransitionRejection::childIsReadOnly() { return workAggregateRejection(WorkRejectionCode::invalidState, "子会话仅供查看；请在根会话提交指令。"); }
WorkTransitionRejection WorkTransitionRejection::noActiveTurnToStop() { return workAggregateRejection(WorkRejectionCode::invalidState, "当前任务没有可停止的活动回合。"); }
WorkTransitionRejection WorkTransitionRejection::turnTakesNoSupplement() { return workAggregateRejection(WorkRejectionCode::invalidState, "当前回合不能接收补充。"); }
WorkTransitionRejection WorkTransitionRejection::coordinatorForbidden() { return workAggregateRejection(WorkRejectionCode::invalidState, "当前账号没有工厂统筹权限。"); }
WorkTransitionRejection WorkTransitionRejection::contextChangedAfterAdmission() { return workAggregateRejection(WorkRejectionCode::invalidState, "输入已接受，但登录或配置上下文已变更；未启动执行。"); }
WorkTransitionRejection WorkTransitionRejection::protocolSwitchUnsafe() { return workAggregateRejection(WorkRejectionCode::modelNotAllowed, "当前原生上下文不能安全切换到该协议；请在原模型继续整理上下文或另起 Work。"); }
WorkTransitionRejection WorkTransitionRejection::selectionUnavailable() { return workAggregateRejection(WorkRejectionCode::modelNotAllowed, "该 Work 选择的模型或推理强度已不可用，请明确选择。"); }
WorkTransitionRejection WorkTransitionRejection::connectionChanged() { return workAggregateRejection(WorkRejectionCode::modelNotAllowed, "该 Work 选择的连接或协议已变化，请明确重新选择模型。"); }
WorkTransitionRejection WorkTransitionRejection::effortCombinationUnavailable() { return workAggregateRejection(WorkRejectionCode::modelNotAllowed, "该模型与推理强度组合不可用。"); }
WorkTransitionRejection WorkTransitionRejection::providerUnavailable() { return workAggregateRejection(WorkRejectionCode::providerUnavailable, "当前企业未配置可用的 AI Provider。"); }
WorkTransitionRejection WorkTransitionRejection::storageUnavailable() { return workAggregateRejection(WorkRejectionCode::storageUnavailable, "AI 本地存储暂时不可用，未发起请求。"); }
// clang-format on

WorkAggregate WorkAggregate::create(const QString& id, const QString& objective,
                                    const std::optional<QString>& title,
                                    const std::optional<WorkModelSelection>& modelSelection,
                                    qint64 providerEpoch) {
    Fields f;
    f.id = id;
    f.objective = objective;
    f.title = title ? *title : WorkTitlePolicy::fromFirstInput(objective);
    f.modelSelection = modelSelection;
    f.providerEpoch = providerEpoch;
    return WorkAggregate(std::move(f));
}

WorkAggregate WorkAggregate::bumped() const {
    Fields f = _f;
    ++f.revision;
    return WorkAggregate(std::move(f));
}

WorkTransitionResult WorkAggregate::startTurnMetadata() const {
    if (_f.status == WorkStatus::running)
        return WorkTransitionResult::rejected(*this, WorkTransitionRejection::turnAlreadyActive());
    if (isClosed())
        return WorkTransitionResult::rejected(*this, WorkTransitionRejection::finalWorkTakesNoInput());
    WorkAggregate next = bumped();
    next._f.status = WorkStatus::running;
    next._f.errorCode.reset();
    next._f.errorMessage.reset();
    return WorkTransitionResult::accepted(std::move(next));
}

WorkTransitionResult WorkAggregate::finishRunningTurn(WorkStatus status) const {
    if (_f.status != WorkStatus::running)
        return WorkTransitionResult::rejected(*this, WorkTransitionRejection::onlyRunningAcceptsResult());
    WorkAggregate next = bumped();
    next._f.status = status;
    next._f.errorCode.reset();
    next._f.errorMessage.reset();
    return WorkTransitionResult::accepted(std::move(next));
}

WorkTransitionResult WorkAggregate::resultReady() const {
    return finishRunningTurn(WorkStatus::resultReady);
}

WorkTransitionResult WorkAggregate::waitingForUser() const {
    return finishRunningTurn(WorkStatus::waitingForUser);
}

WorkTransitionResult WorkAggregate::requireAttention(const QString& errorCode,
                                                     const QString& errorMessage) const {
    if (_f.status != WorkStatus::running)
        return WorkTransitionResult::rejected(*this, WorkTransitionRejection::onlyRunningRecordsFailure());
    WorkAggregate next = bumped();
    next._f.status = WorkStatus::attentionRequired;
    next._f.errorCode = errorCode;
    next._f.errorMessage = errorMessage;
    return WorkTransitionResult::accepted(std::move(next));
}

WorkTransitionResult WorkAggregate::stopTurn(bool keepResult) const {
    if (_f.status != WorkStatus::running)
        return WorkTransitionResult::rejected(*this, WorkTransitionRejection::onlyRunningStops());
    WorkAggregate next = bumped();
    next._f.status = keepResult ? WorkStatus::resultReady : WorkStatus::idle;
    next._f.errorCode.reset();
    next._f.errorMessage.reset();
    return WorkTransitionResult::accepted(std::move(next));
}

WorkTransitionResult WorkAggregate::selectModel(const WorkModelSelection& selection) const {
    const bool betweenTurns = _f.status == WorkStatus::idle || _f.status == WorkStatus::resultReady ||
                              _f.status == WorkStatus::waitingForUser ||
                              _f.status == WorkStatus::attentionRequired;
    if (!betweenTurns || _f.archived)
        return WorkTransitionResult::rejected(*this, WorkTransitionRejection::modelOnlyBetweenTurns());
    if (_f.modelSelection == selection)
        return WorkTransitionResult::accepted(*this);
    WorkAggregate next = bumped();
    // Only an effort change keeps the provider-side continuation.
    if (!_f.modelSelection || !_f.modelSelection->sameProviderIdentity(selection))
        ++next._f.providerEpoch;
    next._f.modelSelection = selection;
    return WorkTransitionResult::accepted(std::move(next));
}

WorkTransitionResult WorkAggregate::rename(const QString& title) const {
    const QString normalized = WorkTitlePolicy::fromFirstInput(title);
    if (normalized.isEmpty())
        return WorkTransitionResult::rejected(*this, WorkTransitionRejection::invalidTitle());
    if (normalized == _f.title)
        return WorkTransitionResult::accepted(*this);
    WorkAggregate next = bumped();
    next._f.title = normalized;
    return WorkTransitionResult::accepted(std::move(next));
}

WorkAggregate WorkAggregate::renewProviderEpoch() const {
    WorkAggregate next = bumped();
    ++next._f.providerEpoch;
    return next;
}

WorkAggregate WorkAggregate::localStateCorrupt() const {
    WorkAggregate next = bumped();
    next._f.status = WorkStatus::failed;
    next._f.errorCode = QStringLiteral("local_state_corrupt");
    next._f.errorMessage = QStringLiteral("此 Work 的本地历史无法安全恢复。");
    next._f.archived = true;
    return next;
}
