#include "services/sse/node_change_sse_consumer.h"

#include "services/sse/sse_scheduler.h"
#include "utils/debug_print.h"
#include "utils/detached_task.h"
#include "utils/errors.h"

#include <QPointer>

const std::chrono::seconds NodeChangeSseConsumer::retryDelays[6] = {
    std::chrono::seconds(2),  std::chrono::seconds(4),  std::chrono::seconds(8),
    std::chrono::seconds(16), std::chrono::seconds(32), std::chrono::seconds(60),
};

NodeChangeSseConsumer::NodeChangeSseConsumer(SseEventManager& manager, std::function<bool()> isEnabled,
                                             LoadCount loadCount, std::function<void(qint64)> publishCount,
                                             std::shared_ptr<SseScheduler> scheduler, QObject* parent)
    : QObject(parent)
    , _manager(manager)
    , _isEnabled(std::move(isEnabled))
    , _loadCount(std::move(loadCount))
    , _publishCount(std::move(publishCount))
    , _scheduler(std::move(scheduler)) {}

NodeChangeSseConsumer::~NodeChangeSseConsumer() {
    cancelRetry();
    cancelSubscription();
}

QCoro::Task<> NodeChangeSseConsumer::start() {
    QPointer<NodeChangeSseConsumer> self(this);
    co_await stop();
    if (!self || !_isEnabled || !_isEnabled())
        co_return;
    _active = true;
    const int generation = ++_generation;
    // The manager may outlive this consumer: its callback holds a guard, not the consumer.
    _subscription = _manager.subscribe(
        {QStringLiteral("pending.changed")},
        [self](const SseTopicSignal& signal) {
            if (self)
                self->onSignal(signal);
        },
        QStringLiteral("node-change"));
    _initialLoading = true;
    std::exception_ptr failure;
    try {
        co_await loadAndUpdate(generation);
    } catch (...) {
        failure = std::current_exception();
    }
    if (self && isCurrent(generation)) {
        _initialLoading = false;
        if (_refreshDuringInitialLoad) {
            _refreshDuringInitialLoad = false;
            co_await refresh(generation);
        }
    }
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<> NodeChangeSseConsumer::stop() {
    ++_generation;
    _active = false;
    _initialLoading = false;
    _refreshDuringInitialLoad = false;
    _refreshAgain = false;
    _retryAttempt = 0;
    cancelRetry();
    cancelSubscription();
    co_return;
}

void NodeChangeSseConsumer::onSignal(const SseTopicSignal&) {
    if (!_active)
        return;
    if (_initialLoading) {
        _refreshDuringInitialLoad = true;
        return;
    }
    cancelRetry();
    startDetached(refresh(_generation));
}

QCoro::Task<> NodeChangeSseConsumer::refresh(int generation) {
    if (!isCurrent(generation))
        co_return;
    if (_refreshingGeneration == generation) {
        _refreshAgain = true;
        co_return;
    }
    _refreshingGeneration = generation;
    QPointer<NodeChangeSseConsumer> self(this);
    std::exception_ptr failure;
    try {
        do {
            _refreshAgain = false;
            co_await loadAndUpdate(generation);
        } while (self && isCurrent(generation) && _refreshAgain);
    } catch (...) {
        failure = std::current_exception();
    }
    if (self && _refreshingGeneration == generation)
        _refreshingGeneration.reset();
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<> NodeChangeSseConsumer::loadAndUpdate(int generation) {
    QPointer<NodeChangeSseConsumer> self(this);
    qint64 count = 0;
    std::exception_ptr failure;
    try {
        count = co_await _loadCount();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || !isCurrent(generation))
        co_return;  // a stale generation's result is dropped
    if (failure) {
        debugPrint(QStringLiteral("Node change SSE refresh failed: ") + describeError(failure));
        scheduleRetry(generation);
        co_return;
    }
    _retryAttempt = 0;
    cancelRetry();
    _publishCount(count);
}

void NodeChangeSseConsumer::scheduleRetry(int generation) {
    if (!isCurrent(generation) || _retryTask)
        return;
    const auto delay = retryDelays[std::min(_retryAttempt, 5)];
    ++_retryAttempt;
    _retryTask = _scheduler->schedule(delay, [self = QPointer<NodeChangeSseConsumer>(this), generation] {
        if (!self)
            return;
        self->_retryTask.reset();
        startDetached(self->refresh(generation));
    });
}

void NodeChangeSseConsumer::cancelRetry() {
    if (auto task = std::exchange(_retryTask, nullptr))
        task->cancel();
}

void NodeChangeSseConsumer::cancelSubscription() {
    if (auto subscription = std::exchange(_subscription, std::nullopt))
        subscription->cancel();
}
