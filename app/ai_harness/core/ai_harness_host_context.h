#pragma once

#include "utils/async.h"

#include <QCoroTask>
#include <QFuture>
#include <QString>
#include <functional>
#include <optional>

// The partition one composition of the agent framework belongs to.
struct AiHarnessContextPartition {
    QString userId;
    QString tenantId;

    bool operator==(const AiHarnessContextPartition& other) const = default;
};

// The identity the agent framework runs under.
struct AiHarnessHostContext {
    QString userId;    // trimmed; empty when no user is known
    QString tenantId;  // trimmed; empty when no tenant is selected
    bool tenantConfirmed = false;

    // Built from the raw texts: ids trimmed.
    static AiHarnessHostContext from(const QString& userId, const QString& tenantId, bool tenantConfirmed);
    // Only with both ids present and the tenant confirmed.
    std::optional<AiHarnessContextPartition> partition() const;

    bool operator==(const AiHarnessHostContext& other) const = default;
};

struct AiHarnessContextRevisionSnapshot {
    qint64 revision = 1;

    bool operator==(const AiHarnessContextRevisionSnapshot& other) const = default;
};

enum class AiHarnessContextChangeReason { identityChanged, providerConfigurationChanged };

struct AiHarnessContextChange {
    AiHarnessContextChangeReason reason = AiHarnessContextChangeReason::identityChanged;
    AiHarnessContextRevisionSnapshot snapshot;
};

// The revision that changes whenever the identity changes; long-running steps compare it to
// notice an identity change under them. Starts at 1 and only grows.
class AiHarnessContextRevisionController {
public:
    const AiHarnessContextRevisionSnapshot& current() const { return _current; }
    // A change with the raised revision when a previous context differs; none on the first call.
    std::optional<AiHarnessContextChange> observe(const AiHarnessHostContext& context);
    // A provider configuration change: the current revision, not raised.
    AiHarnessContextRevisionSnapshot advance();

private:
    AiHarnessContextRevisionSnapshot raise(AiHarnessContextChangeReason reason);
    AiHarnessContextRevisionSnapshot _current;
    std::optional<AiHarnessHostContext> _observed;
};

// The host's transitions between identities, one at a time and in order; a failed transition
// is reported to its caller and the next one still runs.
class AiHarnessHostTransitionQueue {
public:
    using Transition = std::function<QCoro::Task<void>(std::optional<AiHarnessContextChange>)>;

    // Kept when nothing is pending or its revision is greater than the pending one's.
    void record(const AiHarnessContextChange& change);
    const std::optional<AiHarnessContextChange>& pending() const { return _pending; }
    // Runs `transition` after every earlier one, with the change pending when it starts.
    QFuture<void> enqueue(Transition transition);

private:
    SerialQueue _queue;
    std::optional<AiHarnessContextChange> _pending;
};

// The agent workspace's two stored preferences of a partition.
struct ContinuousWorkspacePreferences {
    bool smartRouting = true;
    bool recordsExpanded = true;

    // From the stored row's integers (1 is true, anything else false); no row gives both true.
    static ContinuousWorkspacePreferences fromStored(std::optional<std::pair<qint64, qint64>> row);

    bool operator==(const ContinuousWorkspacePreferences& other) const = default;
};
