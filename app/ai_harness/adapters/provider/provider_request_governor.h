#pragma once

#include <QFuture>
#include <QHash>
#include <QList>
#include <QString>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>

class AppClock;
class ProviderRuntimeConfigurationSnapshot;
class QObject;
class TurnCancellationToken;
struct WorkModelSelection;

// One rate-limit partition: requests of one connection, adapter, endpoint origin, model and
// configuration revision share the provider's budget.
struct ProviderRateLimitPartition {
    QString connectionId;
    QString adapter;
    QString origin;  // "session_relay", or scheme://host[:port] of a direct endpoint
    QString model;
    QString revision;

    // Fails like connectionFor for a selection that is not permitted.
    static ProviderRateLimitPartition fromConfiguration(const ProviderRuntimeConfigurationSnapshot& snapshot,
                                                        const WorkModelSelection& selection);

    bool operator==(const ProviderRateLimitPartition& other) const = default;
    // Any strict order, for ordered maps.
    bool operator<(const ProviderRateLimitPartition& other) const;
};
size_t qHash(const ProviderRateLimitPartition& partition, size_t seed = 0);

struct ProviderRequestAdmission {
    ProviderRateLimitPartition partition;
    qint64 sequence = 0;  // numbered from 0 per partition, in the order granted
};

// The admission ended because the request's cancellation token fired first.
class ProviderRequestCancelled : public std::exception {
public:
    const char* what() const noexcept override { return "ProviderRequestCancelled"; }
};

// Reply headers as the HTTP client hands them over: name → values.
using ProviderReplyHeaders = QList<std::pair<QString, QStringList>>;

// Keeps provider requests within the provider's rate limits: per partition one admission at a
// time, round robin over the waiting Works, spaced by an interval learned from the rate-limit
// headers, held while a budget is exhausted and after 429 replies.
class AdaptiveProviderRequestGovernor {
public:
    using WaitingChanged = std::function<void(const QString& workId, bool waiting)>;
    // A uniform draw from [0, 1) for the cooldown jitter.
    using Random = std::function<double()>;

    AdaptiveProviderRequestGovernor(AppClock& clock, WaitingChanged onWaitingChanged, Random random = {});
    ~AdaptiveProviderRequestGovernor();
    AdaptiveProviderRequestGovernor(const AdaptiveProviderRequestGovernor&) = delete;
    AdaptiveProviderRequestGovernor& operator=(const AdaptiveProviderRequestGovernor&) = delete;

    // Fails at once with ProviderRequestCancelled when the token has fired and with
    // ArgumentError for a blank Work id. The token must outlive the pending admission.
    QFuture<ProviderRequestAdmission> acquire(const TurnCancellationToken& token,
                                              const ProviderRateLimitPartition& partition,
                                              const QString& workId);
    // The reply's headers and HTTP status (0 when there is none) for an admission.
    void observe(const ProviderRequestAdmission& admission, const ProviderReplyHeaders& headers, int status);

    // Spacing the partition currently keeps, in microseconds (2,500,000 until learned).
    qint64 intervalUs(const ProviderRateLimitPartition& partition) const;

    // Header readers, in microseconds; none when the text is not of the form. `nowUs` is UTC.
    static std::optional<qint64> resetDurationUs(const QString& text, qint64 nowUs);
    static std::optional<qint64> retryAfterUs(const QString& text, qint64 nowUs);
    // 1, 2, 4, … 30 s for the count, times a jitter factor of 0.5 to 1.5, within [1 µs, 30 s].
    static qint64 fallbackCooldownUs(int count, double random);

    static constexpr qint64 initialIntervalUs = 2'500'000;

private:
    struct Waiter;
    struct PartitionState;

    PartitionState& state(const ProviderRateLimitPartition& partition);
    void signal(const ProviderRateLimitPartition& partition);
    void pump(const ProviderRateLimitPartition& partition);
    void markWaiting(Waiter& waiter, bool waiting);
    void cancelWaiter(Waiter& waiter);
    qint64 nowUs() const;

    AppClock& _clock;
    WaitingChanged _onWaitingChanged;
    Random _random;
    std::unique_ptr<QObject> _context;
    std::map<ProviderRateLimitPartition, std::unique_ptr<PartitionState>> _partitions;
    QHash<QString, int> _waitingCounts;
};
