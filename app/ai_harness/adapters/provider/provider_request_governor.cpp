#include "ai_harness/adapters/provider/provider_request_governor.h"

#include "ai_harness/adapters/provider/provider_runtime_configuration.h"
#include "ai_harness/core/turn_cancellation_token.h"
#include "ai_harness/core/work_model_selection.h"
#include "utils/anchored_regex.h"
#include "utils/app_clock.h"
#include "utils/errors.h"

#include <QDateTime>
#include <QFutureWatcher>
#include <QMetaObject>
#include <QObject>
#include <QPromise>
#include <QRegularExpression>
#include <QStringList>
#include <QTimeZone>
#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>
#include <random>
#include <tuple>

namespace {

constexpr qint64 kGovernorBaseCooldownUs = 1'000'000;
constexpr qint64 kGovernorCooldownCeilingUs = 30'000'000;
// Far enough to hold any budget, near enough that now plus it never overflows.
constexpr qint64 kGovernorLongestUs = std::numeric_limits<qint64>::max() / 4;

qint64 governorClampUs(double us) {
    if (!(us > 0))
        return 0;
    if (us >= static_cast<double>(kGovernorLongestUs))
        return kGovernorLongestUs;
    return static_cast<qint64>(std::llround(us));
}

// Seconds as microseconds rounded to a whole millisecond.
qint64 governorSecondsToUs(double seconds) {
    const double ms = std::round(seconds * 1000.0);
    return governorClampUs(ms * 1000.0);
}

std::optional<qint64> governorNonNegative(const QHash<QString, QString>& headers, const QString& name) {
    const auto it = headers.constFind(name);
    if (it == headers.cend())
        return std::nullopt;
    bool ok = false;
    const qint64 value = it->toLongLong(&ok);
    if (!ok || value < 0)
        return std::nullopt;
    return value;
}

std::optional<double> governorPlainNumber(const QString& text) {
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || !std::isfinite(value) || value < 0)
        return std::nullopt;
    return value;
}

int governorMonth(const QString& name) {
    static const QStringList months{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                    "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    return static_cast<int>(months.indexOf(name)) + 1;
}

std::optional<QDateTime> governorUtc(int year, int month, int day, int hour, int minute, int second) {
    const QDate date(year, month, day);
    const QTime time(hour, minute, second);
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    return QDateTime(date, time, QTimeZone::utc());
}

// The three date forms of RFC 9110: IMF-fixdate, RFC 850 and asctime.
std::optional<QDateTime> governorHttpDate(const QString& text, qint64 nowUs) {
    const QString months = QStringLiteral("(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec)");
    const QString clock = QStringLiteral("(\\d{2}):(\\d{2}):(\\d{2})");
    const QRegularExpression fixdate =
        anchoredRegex(QStringLiteral("(?:Mon|Tue|Wed|Thu|Fri|Sat|Sun), (\\d{2}) ") + months +
                      QStringLiteral(" (\\d{4}) ") + clock + QStringLiteral(" GMT"));
    if (const auto m = fixdate.match(text); m.hasMatch())
        return governorUtc(m.captured(3).toInt(), governorMonth(m.captured(2)), m.captured(1).toInt(),
                           m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
    const QRegularExpression rfc850 = anchoredRegex(
        QStringLiteral("(?:Monday|Tuesday|Wednesday|Thursday|Friday|Saturday|Sunday), (\\d{2})-") + months +
        QStringLiteral("-(\\d{2}) ") + clock + QStringLiteral(" GMT"));
    if (const auto m = rfc850.match(text); m.hasMatch()) {
        // A two-digit year more than 50 years ahead names the most recent past year of those digits.
        const int nowYear = QDateTime::fromMSecsSinceEpoch(nowUs / 1000, QTimeZone::utc()).date().year();
        int year = nowYear / 100 * 100 + m.captured(3).toInt();
        if (year > nowYear + 50)
            year -= 100;
        return governorUtc(year, governorMonth(m.captured(2)), m.captured(1).toInt(), m.captured(4).toInt(),
                           m.captured(5).toInt(), m.captured(6).toInt());
    }
    const QRegularExpression asctime =
        anchoredRegex(QStringLiteral("(?:Mon|Tue|Wed|Thu|Fri|Sat|Sun) ") + months +
                      QStringLiteral(" ([ \\d]\\d) ") + clock + QStringLiteral(" (\\d{4})"));
    if (const auto m = asctime.match(text); m.hasMatch())
        return governorUtc(m.captured(6).toInt(), governorMonth(m.captured(1)),
                           m.captured(2).trimmed().toInt(), m.captured(3).toInt(), m.captured(4).toInt(),
                           m.captured(5).toInt());
    return std::nullopt;
}

qint64 governorUntil(const QDateTime& time, qint64 nowUs) {
    const double us = static_cast<double>(time.toMSecsSinceEpoch()) * 1000.0 - static_cast<double>(nowUs);
    return governorClampUs(us);
}

}  // namespace

ProviderRateLimitPartition ProviderRateLimitPartition::fromConfiguration(
    const ProviderRuntimeConfigurationSnapshot& snapshot, const WorkModelSelection& selection) {
    const ProviderConnection connection = snapshot.connectionFor(selection);
    QString origin;
    if (connection.transport == ProviderTransport::sessionRelay) {
        origin = QStringLiteral("session_relay");
    } else {
        const QUrl& url = connection.endpoint;
        const QString scheme = url.scheme().toLower();
        origin = scheme + QStringLiteral("://") + url.host();
        const int defaultPort = scheme == QLatin1StringView("https")  ? 443
                                : scheme == QLatin1StringView("http") ? 80
                                                                      : -1;
        if (url.port() != -1 && url.port() != defaultPort)
            origin += u':' + QString::number(url.port());
    }
    return {connection.id, connection.adapter, origin, selection.model, snapshot.revision()};
}

bool ProviderRateLimitPartition::operator<(const ProviderRateLimitPartition& other) const {
    return std::tie(connectionId, adapter, origin, model, revision) <
           std::tie(other.connectionId, other.adapter, other.origin, other.model, other.revision);
}

size_t qHash(const ProviderRateLimitPartition& partition, size_t seed) {
    return qHashMulti(seed, partition.connectionId, partition.adapter, partition.origin, partition.model,
                      partition.revision);
}

struct AdaptiveProviderRequestGovernor::Waiter {
    QString workId;
    QFuture<void> cancelled;
    std::shared_ptr<QPromise<ProviderRequestAdmission>> completion;
    std::unique_ptr<QFutureWatcher<void>> watcher;
    bool waiting = false;

    bool fired() const { return cancelled.isFinished(); }
};

struct AdaptiveProviderRequestGovernor::PartitionState {
    qint64 interval = initialIntervalUs;
    bool intervalLearned = false;
    bool pumpQueued = false;
    std::optional<qint64> lastAdmissionAt;
    std::optional<qint64> nextAdmissionAt;
    std::optional<qint64> cooldownUntil;
    std::optional<qint64> requestResetAt;
    std::optional<qint64> tokenResetAt;
    std::optional<QString> lastAdmittedWorkId;
    bool lastAdmittedWorkDrained = false;
    qint64 nextSequence = 0;
    qint64 requestSequence = -1;
    qint64 tokenSequence = -1;
    qint64 statusSequence = -1;
    int consecutiveRateLimited = 0;
    std::map<QString, std::deque<std::unique_ptr<Waiter>>> queues;
    std::deque<QString> order;
    std::unique_ptr<AppTimer> wake;

    // The earliest admission; clears the holds that have passed.
    qint64 earliestAdmission(qint64 now) {
        qint64 earliest = nextAdmissionAt.value_or(now);
        for (const auto* hold : {&cooldownUntil, &requestResetAt, &tokenResetAt})
            if (*hold)
                earliest = std::max(earliest, **hold);
        for (auto* hold : {&cooldownUntil, &requestResetAt, &tokenResetAt})
            if (*hold && **hold <= now)
                hold->reset();
        return earliest;
    }

    void removeWork(const QString& workId) {
        queues.erase(workId);
        order.erase(std::remove(order.begin(), order.end(), workId), order.end());
    }
};

AdaptiveProviderRequestGovernor::AdaptiveProviderRequestGovernor(AppClock& clock,
                                                                 WaitingChanged onWaitingChanged,
                                                                 Random random)
    : _clock(clock)
    , _onWaitingChanged(std::move(onWaitingChanged))
    , _random(std::move(random))
    , _context(std::make_unique<QObject>()) {
    if (!_random) {
        auto engine = std::make_shared<std::mt19937_64>(std::random_device{}());
        _random = [engine] { return std::uniform_real_distribution<double>(0.0, 1.0)(*engine); };
    }
}

AdaptiveProviderRequestGovernor::~AdaptiveProviderRequestGovernor() {
    // Nobody admits the waiters any more: they end as cancelled rather than hang.
    for (auto& [partition, state] : _partitions)
        for (auto& [workId, queue] : state->queues)
            for (auto& waiter : queue)
                if (!waiter->completion->future().isFinished()) {
                    waiter->completion->setException(std::make_exception_ptr(ProviderRequestCancelled()));
                    waiter->completion->finish();
                }
}

qint64 AdaptiveProviderRequestGovernor::nowUs() const {
    return _clock.now().toMSecsSinceEpoch() * 1000;
}

AdaptiveProviderRequestGovernor::PartitionState& AdaptiveProviderRequestGovernor::state(
    const ProviderRateLimitPartition& partition) {
    auto& slot = _partitions[partition];
    if (!slot)
        slot = std::make_unique<PartitionState>();
    return *slot;
}

qint64 AdaptiveProviderRequestGovernor::intervalUs(const ProviderRateLimitPartition& partition) const {
    const auto it = _partitions.find(partition);
    return it == _partitions.end() ? initialIntervalUs : it->second->interval;
}

QFuture<ProviderRequestAdmission> AdaptiveProviderRequestGovernor::acquire(
    const TurnCancellationToken& token, const ProviderRateLimitPartition& partition, const QString& workId) {
    if (token.isCancelled())
        throw ProviderRequestCancelled();
    const QString trimmed = workId.trimmed();
    if (trimmed.isEmpty())
        throw ArgumentError(QStringLiteral("Invalid argument (workId): must not be empty"));
    PartitionState& s = state(partition);
    auto waiter = std::make_unique<Waiter>();
    waiter->workId = trimmed;
    waiter->cancelled = token.cancelled();
    waiter->completion = std::make_shared<QPromise<ProviderRequestAdmission>>();
    waiter->completion->start();
    waiter->watcher = std::make_unique<QFutureWatcher<void>>();
    QObject::connect(waiter->watcher.get(), &QFutureWatcherBase::finished, _context.get(),
                     [this, partition] { signal(partition); });
    waiter->watcher->setFuture(waiter->cancelled);
    QFuture<ProviderRequestAdmission> admission = waiter->completion->future();

    auto queue = s.queues.find(trimmed);
    if (queue == s.queues.end()) {
        s.queues[trimmed].push_back(std::move(waiter));
        const auto last = s.lastAdmittedWorkId
                              ? std::find(s.order.begin(), s.order.end(), *s.lastAdmittedWorkId)
                              : s.order.end();
        if (s.lastAdmittedWorkDrained && s.lastAdmittedWorkId && *s.lastAdmittedWorkId != trimmed &&
            last != s.order.end()) {
            // A newcomer goes ahead of the Work just served that has queued again.
            s.order.erase(last);
            s.order.push_back(trimmed);
            s.order.push_back(*s.lastAdmittedWorkId);
        } else {
            s.order.push_back(trimmed);
        }
    } else {
        queue->second.push_back(std::move(waiter));
    }
    signal(partition);
    return admission;
}

void AdaptiveProviderRequestGovernor::signal(const ProviderRateLimitPartition& partition) {
    PartitionState& s = state(partition);
    if (s.pumpQueued)
        return;
    s.pumpQueued = true;
    QMetaObject::invokeMethod(
        _context.get(),
        [this, partition] {
            state(partition).pumpQueued = false;
            pump(partition);
        },
        Qt::QueuedConnection);
}

void AdaptiveProviderRequestGovernor::markWaiting(Waiter& waiter, bool waiting) {
    if (waiter.waiting == waiting)
        return;
    waiter.waiting = waiting;
    const int before = _waitingCounts.value(waiter.workId);
    const int after = before + (waiting ? 1 : -1);
    if (after <= 0) {
        _waitingCounts.remove(waiter.workId);
        if (before > 0 && _onWaitingChanged)
            _onWaitingChanged(waiter.workId, false);
    } else {
        _waitingCounts.insert(waiter.workId, after);
        if (before <= 0 && _onWaitingChanged)
            _onWaitingChanged(waiter.workId, true);
    }
}

void AdaptiveProviderRequestGovernor::cancelWaiter(Waiter& waiter) {
    markWaiting(waiter, false);
    if (!waiter.completion->future().isFinished()) {
        waiter.completion->setException(std::make_exception_ptr(ProviderRequestCancelled()));
        waiter.completion->finish();
    }
}

// One pass of the partition's admission loop: it admits what is due and sleeps until the next
// admission time, or until a new waiter, a fired token or an observed reply wakes it.
void AdaptiveProviderRequestGovernor::pump(const ProviderRateLimitPartition& partition) {
    PartitionState& s = state(partition);
    s.wake.reset();
    for (;;) {
        for (auto it = s.queues.begin(); it != s.queues.end();) {
            auto& queue = it->second;
            for (auto w = queue.begin(); w != queue.end();) {
                if ((*w)->fired()) {
                    cancelWaiter(**w);
                    w = queue.erase(w);
                } else {
                    ++w;
                }
            }
            if (queue.empty()) {
                const QString workId = it->first;
                s.order.erase(std::remove(s.order.begin(), s.order.end(), workId), s.order.end());
                it = s.queues.erase(it);
            } else {
                ++it;
            }
        }
        if (s.order.empty())
            return;
        const qint64 now = nowUs();
        const qint64 earliest = s.earliestAdmission(now);
        if (earliest > now) {
            for (auto& [workId, queue] : s.queues)
                for (auto& waiter : queue)
                    markWaiting(*waiter, true);
            const qint64 delayMs = (earliest - now + 999) / 1000;
            s.wake = _clock.singleShot(std::chrono::milliseconds(delayMs),
                                       [this, partition] { signal(partition); });
            return;
        }
        const QString workId = s.order.front();
        s.order.pop_front();
        auto& queue = s.queues[workId];
        std::unique_ptr<Waiter> waiter = std::move(queue.front());
        queue.pop_front();
        const bool drained = queue.empty();
        if (drained)
            s.queues.erase(workId);
        else
            s.order.push_back(workId);
        if (waiter->fired()) {
            cancelWaiter(*waiter);
            continue;
        }
        s.lastAdmittedWorkId = workId;
        s.lastAdmittedWorkDrained = drained;
        s.lastAdmissionAt = now;
        s.nextAdmissionAt = now + s.interval;
        markWaiting(*waiter, false);
        waiter->completion->addResult(ProviderRequestAdmission{partition, s.nextSequence++});
        waiter->completion->finish();
    }
}

void AdaptiveProviderRequestGovernor::observe(const ProviderRequestAdmission& admission,
                                              const ProviderReplyHeaders& headers, int status) {
    QHash<QString, QString> normalised;
    for (const auto& [name, values] : headers)
        if (!values.isEmpty())
            normalised.insert(name.toLower(), values.first().trimmed());
    PartitionState& s = state(admission.partition);
    const qint64 now = nowUs();
    const qint64 sequence = admission.sequence;

    const auto limit = governorNonNegative(normalised, QStringLiteral("x-ratelimit-limit-requests"));
    const auto remaining = governorNonNegative(normalised, QStringLiteral("x-ratelimit-remaining-requests"));
    const auto reset = resetDurationUs(normalised.value(QStringLiteral("x-ratelimit-reset-requests")), now);
    if (sequence >= s.requestSequence && limit && *limit > 0 && remaining && *remaining <= *limit && reset &&
        *reset > 0) {
        s.requestSequence = sequence;
        if (*remaining > 0) {
            s.requestResetAt.reset();
            qint64 interval = (*reset + *remaining - 1) / *remaining;
            if (s.intervalLearned)
                interval = std::max<qint64>(1, std::llround(s.interval * 0.5 + interval * 0.5));
            s.interval = interval;
            s.intervalLearned = true;
            if (s.lastAdmissionAt)
                s.nextAdmissionAt = *s.lastAdmissionAt + interval;
        } else {
            s.requestResetAt = now + *reset;
            s.nextAdmissionAt = now + *reset;
            s.intervalLearned = true;
        }
    }

    const auto tokenLimit = governorNonNegative(normalised, QStringLiteral("x-ratelimit-limit-tokens"));
    const auto tokensLeft = governorNonNegative(normalised, QStringLiteral("x-ratelimit-remaining-tokens"));
    const auto tokenReset =
        resetDurationUs(normalised.value(QStringLiteral("x-ratelimit-reset-tokens")), now);
    if (sequence >= s.tokenSequence && tokenLimit && *tokenLimit > 0 && tokensLeft &&
        *tokensLeft <= *tokenLimit && tokenReset) {
        s.tokenSequence = sequence;
        if (*tokensLeft == 0)
            s.tokenResetAt = now + *tokenReset;
        else
            s.tokenResetAt.reset();
    }

    if (sequence >= s.statusSequence) {
        s.statusSequence = sequence;
        s.consecutiveRateLimited = status == 429 ? s.consecutiveRateLimited + 1 : 0;
    }
    if (status == 429) {
        const qint64 cooldown =
            retryAfterUs(normalised.value(QStringLiteral("retry-after")), now)
                .value_or(fallbackCooldownUs(std::max(s.consecutiveRateLimited, 1), _random()));
        if (!s.cooldownUntil || *s.cooldownUntil < now + cooldown)
            s.cooldownUntil = now + cooldown;
    }
    signal(admission.partition);
}

std::optional<qint64> AdaptiveProviderRequestGovernor::resetDurationUs(const QString& text, qint64 nowUs) {
    if (text.isEmpty())
        return std::nullopt;
    const QRegularExpression compound = anchoredRegex(QStringLiteral("(?:\\d+(?:\\.\\d+)?(?:ms|s|m|h))+"));
    if (compound.match(text).hasMatch()) {
        const QRegularExpression piece(QStringLiteral("(\\d+(?:\\.\\d+)?)(ms|s|m|h)"));
        double us = 0;
        for (auto it = piece.globalMatch(text); it.hasNext();) {
            const auto m = it.next();
            const double value = m.captured(1).toDouble();
            const QString unit = m.captured(2);
            const double scale = unit == QLatin1StringView("ms")  ? 1e3
                                 : unit == QLatin1StringView("s") ? 1e6
                                 : unit == QLatin1StringView("m") ? 60e6
                                                                  : 3600e6;
            us += value * scale;
        }
        return governorClampUs(us);
    }
    if (const auto number = governorPlainNumber(text)) {
        if (*number >= 1e9) {
            const double atUs = std::round(*number * 1000.0) * 1000.0;
            return governorClampUs(atUs - static_cast<double>(nowUs));
        }
        return governorSecondsToUs(*number);
    }
    const QDateTime date = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (date.isValid())
        return governorUntil(date, nowUs);
    return std::nullopt;
}

std::optional<qint64> AdaptiveProviderRequestGovernor::retryAfterUs(const QString& text, qint64 nowUs) {
    if (text.isEmpty())
        return std::nullopt;
    if (const auto seconds = governorPlainNumber(text))
        return governorSecondsToUs(*seconds);
    const auto date = governorHttpDate(text, nowUs);
    if (!date)
        return std::nullopt;
    const qint64 until = governorUntil(*date, nowUs);
    if (until <= 0)
        return std::nullopt;
    return until;
}

qint64 AdaptiveProviderRequestGovernor::fallbackCooldownUs(int count, double random) {
    qint64 base = kGovernorBaseCooldownUs;
    for (int i = 1; i < count && base < kGovernorCooldownCeilingUs; ++i)
        base = std::min(base * 2, kGovernorCooldownCeilingUs);
    const double factor = std::clamp(random, 0.0, 1.0) + 0.5;
    const qint64 cooldown = std::llround(static_cast<double>(base) * factor);
    return std::clamp<qint64>(cooldown, 1, kGovernorCooldownCeilingUs);
}
