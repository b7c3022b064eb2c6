#include "ai_harness/core/ai_harness_host_context.h"

AiHarnessHostContext AiHarnessHostContext::from(const QString& userId, const QString& tenantId,
                                                bool tenantConfirmed) {
    return {userId.trimmed(), tenantId.trimmed(), tenantConfirmed};
}

std::optional<AiHarnessContextPartition> AiHarnessHostContext::partition() const {
    const QString user = userId.trimmed();
    const QString tenant = tenantId.trimmed();
    if (user.isEmpty() || tenant.isEmpty() || !tenantConfirmed)
        return std::nullopt;
    return AiHarnessContextPartition{user, tenant};
}

AiHarnessContextRevisionSnapshot AiHarnessContextRevisionController::raise(
    AiHarnessContextChangeReason reason) {
    if (reason == AiHarnessContextChangeReason::identityChanged)
        _current = {_current.revision + 1};
    return _current;
}

std::optional<AiHarnessContextChange> AiHarnessContextRevisionController::observe(
    const AiHarnessHostContext& context) {
    const std::optional<AiHarnessHostContext> previous = _observed;
    _observed = context;
    if (!previous || *previous == context)
        return std::nullopt;
    const auto reason = AiHarnessContextChangeReason::identityChanged;
    return AiHarnessContextChange{reason, raise(reason)};
}

AiHarnessContextRevisionSnapshot AiHarnessContextRevisionController::advance() {
    return raise(AiHarnessContextChangeReason::providerConfigurationChanged);
}

void AiHarnessHostTransitionQueue::record(const AiHarnessContextChange& change) {
    if (!_pending || change.snapshot.revision > _pending->snapshot.revision)
        _pending = change;
}

QFuture<void> AiHarnessHostTransitionQueue::enqueue(Transition transition) {
    // The pending change is read when the transition starts, not when it is queued.
    auto run = [this, transition = std::move(transition)]() -> QCoro::Task<void> {
        return transition(_pending);
    };
    return _queue.enqueue(std::move(run));
}

ContinuousWorkspacePreferences ContinuousWorkspacePreferences::fromStored(
    std::optional<std::pair<qint64, qint64>> row) {
    if (!row)
        return {};
    return {row->first == 1, row->second == 1};
}
