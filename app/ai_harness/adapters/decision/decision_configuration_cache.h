#pragma once

#include "ai_harness/adapters/decision/decision_ports.h"
#include "ai_harness/adapters/decision/http_decision_adapter.h"
#include "ai_harness/core/work_execution_record.h"

#include <QFuture>
#include <QList>
#include <memory>
#include <optional>

class AppClock;
template <class T>
class QPromise;

// The decision configuration of one storage partition, kept so that consecutive decisions do
// not each fetch it: served while younger than 60 s and its credential stays valid 5 s ahead,
// dropped at once on invalidation. Only the load started last may fill it.
class DecisionConfigurationCache final : public DecisionConfigurationCachePort {
public:
    static constexpr qint64 maxAgeMs = 60000;
    static constexpr qint64 usableAheadMs = 5000;

    DecisionConfigurationCache(std::shared_ptr<DecisionConfigurationPort> port,
                               WorkStoragePartition partition, AppClock& clock);
    ~DecisionConfigurationCache() override;
    DecisionConfigurationCache(const DecisionConfigurationCache&) = delete;
    DecisionConfigurationCache& operator=(const DecisionConfigurationCache&) = delete;

    bool matches(const WorkStoragePartition& partition) const;
    bool matches(const DecisionRequest& request) const override;
    bool active() const override { return _active; }
    qint64 generation() const override { return _generation; }
    std::optional<DecisionConfiguration> current() const override { return _configuration; }
    // DecisionFailure staleContext, cancelled or unavailable, or what the port raises.
    QCoro::Task<DecisionConfiguration> load(const TurnCancellationToken& token) override;
    QFuture<void> whenInvalidated() const override;
    void invalidate() override;
    // Invalidates and deactivates for good.
    void clear();

private:
    struct InFlight;

    std::shared_ptr<DecisionConfigurationPort> _port;
    WorkStoragePartition _partition;
    AppClock& _clock;
    std::optional<DecisionConfiguration> _configuration;
    std::optional<qint64> _loadedAtMs;
    qint64 _generation = 0;
    qint64 _loadSequence = 0;
    bool _active = true;
    std::shared_ptr<QPromise<void>> _invalidated;
    QList<std::shared_ptr<InFlight>> _inFlight;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);  // read by loads still running
};
