#pragma once

#include "services/sse/sse_event_manager.h"

#include <QCoroTask>
#include <QObject>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class SseScheduledTask;
class SseScheduler;

// Keeps the count of pending product-node changes current: loads it when started
// and again on every signal of the topic "node-change", coalescing signals that come
// while a load runs, and retries a failed load with growing delays.
class NodeChangeSseConsumer : public QObject {
    Q_OBJECT
public:
    using LoadCount = std::function<QCoro::Task<qint64>()>;

    static const std::chrono::seconds retryDelays[6];

    NodeChangeSseConsumer(SseEventManager& manager, std::function<bool()> isEnabled, LoadCount loadCount,
                          std::function<void(qint64)> publishCount, std::shared_ptr<SseScheduler> scheduler,
                          QObject* parent = nullptr);
    ~NodeChangeSseConsumer() override;

    QCoro::Task<> start();
    QCoro::Task<> stop();

    bool isActive() const { return _active; }
    int retryAttempt() const { return _retryAttempt; }

private:
    void onSignal(const SseTopicSignal& signal);
    QCoro::Task<> refresh(int generation);
    QCoro::Task<> loadAndUpdate(int generation);
    void scheduleRetry(int generation);
    void cancelRetry();
    void cancelSubscription();
    bool isCurrent(int generation) const { return _active && _generation == generation; }

    SseEventManager& _manager;
    std::function<bool()> _isEnabled;
    LoadCount _loadCount;
    std::function<void(qint64)> _publishCount;
    std::shared_ptr<SseScheduler> _scheduler;
    std::optional<SseTopicSubscription> _subscription;
    bool _active = false;
    bool _initialLoading = false;
    bool _refreshDuringInitialLoad = false;
    std::optional<int> _refreshingGeneration;
    bool _refreshAgain = false;
    int _generation = 0;
    int _retryAttempt = 0;
    std::unique_ptr<SseScheduledTask> _retryTask;
};
