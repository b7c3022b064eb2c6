#include "ai_harness/adapters/provider/provider_request_governor.h"
#include "ai_harness/adapters/provider/provider_runtime_configuration.h"
#include "ai_harness/core/turn_cancellation_token.h"
#include "fake_clock.h"
#include "test_wait.h"
#include "utils/errors.h"

#include <gtest/gtest.h>
#include <QFuture>
#include <QTimeZone>

namespace {

using namespace std::chrono_literals;

const ProviderRateLimitPartition kGovernorPartition{"c1", "openai-responses", "https://api.example.com",
                                                    "gpt-x", "r1"};

// A governor on virtual time whose jitter draws 0.5 (a factor of exactly 1).
class ProviderRequestGovernorTest : public testing::Test {
protected:
    FakeClock clock;
    QList<std::pair<QString, bool>> waitingChanges;
    AdaptiveProviderRequestGovernor governor{clock,
                                             [this](const QString& work, bool waiting) {
                                                 waitingChanges.append({work, waiting});
                                             },
                                             [] { return 0.5; }};
    TurnCancellationToken token;

    QFuture<ProviderRequestAdmission> acquire(const QString& work,
                                              const TurnCancellationToken* own = nullptr) {
        auto future = governor.acquire(own ? *own : token, kGovernorPartition, work);
        processEventsFor(5ms);
        return future;
    }
    void advance(std::chrono::milliseconds by) {
        clock.advance(by);
        processEventsFor(5ms);
    }
    void observe(qint64 sequence, ProviderReplyHeaders headers, int status = 200) {
        governor.observe({kGovernorPartition, sequence}, headers, status);
        processEventsFor(5ms);
    }
    // How long, in ms, until the admission comes (at most `limit`).
    qint64 admittedAfter(const QFuture<ProviderRequestAdmission>& future, qint64 limit = 3'600'000) {
        qint64 waited = 0;
        while (!future.isFinished() && waited < limit) {
            const qint64 step = clock.nextDueIn() > 0 ? clock.nextDueIn() : 1;
            advance(std::chrono::milliseconds(step));
            waited += step;
        }
        return future.isFinished() ? waited : -1;
    }
};

ProviderReplyHeaders governorRequestHeaders(const QString& limit, const QString& remaining,
                                            const QString& reset) {
    return {{"X-RateLimit-Limit-Requests", {limit}},
            {"x-ratelimit-remaining-requests", {QStringLiteral(" ") + remaining + QStringLiteral(" ")}},
            {"x-ratelimit-reset-requests", {reset, "ignored second value"}}};
}

TEST_F(ProviderRequestGovernorTest, SpacesAdmissionsOfOneWork) {
    auto first = acquire("A");
    auto second = acquire("A");
    ASSERT_TRUE(first.isFinished());
    EXPECT_EQ(first.result().sequence, 0);
    EXPECT_FALSE(second.isFinished());
    EXPECT_EQ(waitingChanges, (QList<std::pair<QString, bool>>{{"A", true}}));
    advance(2499ms);
    EXPECT_FALSE(second.isFinished());
    advance(1ms);
    ASSERT_TRUE(second.isFinished());
    EXPECT_EQ(second.result().sequence, 1);
    EXPECT_EQ(waitingChanges, (QList<std::pair<QString, bool>>{{"A", true}, {"A", false}}));
}

TEST_F(ProviderRequestGovernorTest, RoundRobinAndNewcomerRule) {
    QList<QFuture<ProviderRequestAdmission>> futures{acquire("A"), acquire("A"), acquire("B"), acquire("A"),
                                                     acquire("B")};
    const QStringList works{"A", "A", "B", "A", "B"};
    QStringList admitted;
    for (int round = 0; round < 5; ++round) {
        for (int i = 0; i < futures.size(); ++i)
            if (futures[i].isFinished() && futures[i].result().sequence == round)
                admitted << works[i];
        advance(2500ms);
    }
    // A first, alone; B, new, goes ahead of A's next request; then they alternate.
    EXPECT_EQ(admitted, (QStringList{"A", "B", "A", "B", "A"}));

    // A served with nothing else queued queues again; B arriving after it goes first.
    advance(10s);
    auto a = acquire("A");
    ASSERT_TRUE(a.isFinished());
    auto a2 = acquire("A");
    auto b = acquire("B");
    advance(2500ms);
    EXPECT_TRUE(b.isFinished());
    EXPECT_FALSE(a2.isFinished());
    advance(2500ms);
    EXPECT_TRUE(a2.isFinished());
}

TEST_F(ProviderRequestGovernorTest, LearnsTheIntervalFromRequestHeaders) {
    struct Case {
        const char* name;
        qint64 sequence;
        ProviderReplyHeaders headers;
        qint64 intervalUs;
    } cases[] = {
        {"30 of 60 left for 30 s", 0, governorRequestHeaders("60", "30", "30s"), 1'000'000},
        {"15 left: 2 s smoothed with 1 s", 1, governorRequestHeaders("60", "15", "30s"), 1'500'000},
        {"limit 0 ignored", 2, governorRequestHeaders("0", "0", "30s"), 1'500'000},
        {"remaining above limit ignored", 2, governorRequestHeaders("10", "11", "30s"), 1'500'000},
        {"unknown reset ignored", 2, governorRequestHeaders("10", "5", "soon"), 1'500'000},
        {"a late reply of an older admission ignored", 0, governorRequestHeaders("60", "1", "60s"),
         1'500'000},
        // 90 s / 7 = 12,857,142.86 µs, rounded up before smoothing.
        {"compound reset", 3, governorRequestHeaders("9", "7", "1m30s"), 7'178'572},
    };
    for (const auto& c : cases) {
        observe(c.sequence, c.headers);
        EXPECT_EQ(governor.intervalUs(kGovernorPartition), c.intervalUs) << c.name;
    }
}

TEST_F(ProviderRequestGovernorTest, ExhaustedBudgetsHoldThePartition) {
    auto first = acquire("A");
    ASSERT_TRUE(first.isFinished());
    observe(0, governorRequestHeaders("60", "0", "6m0s"));
    EXPECT_EQ(admittedAfter(acquire("A")), 360'000);

    // A reset named as a past Unix time holds nothing; the spacing alone applies.
    observe(1, governorRequestHeaders("60", "0", "1000000000"));
    EXPECT_EQ(admittedAfter(acquire("A")), 2500);

    // Tokens: none left holds for the reset; a newer reply clears the hold, an older one cannot set it.
    advance(10s);
    observe(5, {{"x-ratelimit-limit-tokens", {"1000"}},
                {"x-ratelimit-remaining-tokens", {"0"}},
                {"x-ratelimit-reset-tokens", {"20s"}}});
    observe(6, {{"x-ratelimit-limit-tokens", {"1000"}},
                {"x-ratelimit-remaining-tokens", {"900"}},
                {"x-ratelimit-reset-tokens", {"0s"}}});
    observe(5, {{"x-ratelimit-limit-tokens", {"1000"}},
                {"x-ratelimit-remaining-tokens", {"0"}},
                {"x-ratelimit-reset-tokens", {"20s"}}});
    EXPECT_EQ(admittedAfter(acquire("A")), 0);
}

TEST_F(ProviderRequestGovernorTest, RateLimitedRepliesCoolDown) {
    struct Case {
        const char* name;
        QString retryAfter;  // "+10": an HTTP date 10 s ahead
        qint64 heldMs;
    } cases[] = {
        {"retry-after seconds", "3", 3000},
        {"retry-after HTTP date", "+10", 10000},
        {"date in the past: fallback for the third 429", "Sun, 06 Nov 1994 08:49:37 GMT", 4000},
        {"unreadable: fallback for the fourth", "later", 8000},
    };
    qint64 sequence = 0;
    for (const auto& c : cases) {
        advance(60s);
        auto admitted = acquire("A");
        ASSERT_TRUE(admitted.isFinished()) << c.name;
        const QString retryAfter =
            c.retryAfter == QLatin1StringView("+10")
                ? clock.now().toUTC().addSecs(10).toString(QStringLiteral("ddd, dd MMM yyyy hh:mm:ss 'GMT'"))
                : c.retryAfter;
        observe(sequence++, {{"Retry-After", {retryAfter}}}, 429);
        EXPECT_EQ(admittedAfter(acquire("A")), c.heldMs) << c.name;
        sequence++;
    }
    // Another status resets the count: the next 429 without retry-after waits 1 s.
    observe(sequence++, {}, 200);
    advance(60s);
    observe(sequence++, {}, 429);
    EXPECT_EQ(admittedAfter(acquire("A")), 1000);
}

TEST_F(ProviderRequestGovernorTest, CancellationAndArguments) {
    auto first = acquire("A");
    TurnCancellationToken own;
    auto second = acquire("A", &own);
    EXPECT_EQ(waitingChanges.size(), 1);
    own.cancel();
    processEventsFor(5ms);
    ASSERT_TRUE(second.isFinished());
    EXPECT_THROW(second.waitForFinished(), ProviderRequestCancelled);
    EXPECT_EQ(waitingChanges, (QList<std::pair<QString, bool>>{{"A", true}, {"A", false}}));

    try {
        governor.acquire(token, kGovernorPartition, QStringLiteral("  "));
        ADD_FAILURE() << "a blank Work id was queued";
    } catch (const ArgumentError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Invalid argument (workId): must not be empty"));
    }
    EXPECT_THROW(governor.acquire(own, kGovernorPartition, QStringLiteral("B")), ProviderRequestCancelled);
    // Nothing was queued: the next request of a fresh Work waits only for the spacing.
    EXPECT_EQ(admittedAfter(acquire("C")), 2500);
}

TEST(ProviderRequestGovernorHeaders, Durations) {
    const qint64 now = QDateTime(QDate(2026, 1, 1), QTime(0, 0), QTimeZone::utc()).toMSecsSinceEpoch() * 1000;
    struct Case {
        const char* text;
        std::optional<qint64> reset;
        std::optional<qint64> retryAfter;
    } cases[] = {
        {"", std::nullopt, std::nullopt},
        {"250ms", 250'000, std::nullopt},
        {"1m30s", 90'000'000, std::nullopt},
        {"1h1ms", 3'600'001'000, std::nullopt},
        {"1.5s", 1'500'000, std::nullopt},
        {"1m 30s", std::nullopt, std::nullopt},
        {"30", 30'000'000, 30'000'000},
        {"0.0004", 0, 0},
        {"-1", std::nullopt, std::nullopt},
        // A reset this large is a Unix time (here one minute ahead, one behind); retry-after takes seconds.
        {"1767225660", 60'000'000, 1'767'225'660'000'000},
        {"1767225540", 0, 1'767'225'540'000'000},
        {"1e300", 2305843009213693951, 2305843009213693951},  // held as long as can be, never a failure
        {"2026-01-01T00:00:05Z", 5'000'000, std::nullopt},
        {"Thu, 01 Jan 2026 00:00:07 GMT", std::nullopt, 7'000'000},
        {"Thursday, 01-Jan-26 00:00:08 GMT", std::nullopt, 8'000'000},
        {"Thu Jan  1 00:00:09 2026", std::nullopt, 9'000'000},
        {"Thu, 01 Jan 2026 00:00:00 GMT", std::nullopt, std::nullopt},
        {"Thu, 1 Jan 2026 00:00:07 GMT", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AdaptiveProviderRequestGovernor::resetDurationUs(QString::fromUtf8(c.text), now), c.reset)
            << c.text;
        EXPECT_EQ(AdaptiveProviderRequestGovernor::retryAfterUs(QString::fromUtf8(c.text), now), c.retryAfter)
            << c.text;
    }
    struct Cooldown {
        int count;
        double random;
        qint64 us;
    } cooldowns[] = {
        {1, 0.0, 500'000},    {1, 0.5, 1'000'000},  {5, 0.0, 8'000'000},   {5, 0.999999, 23'999'984},
        {6, 0.0, 15'000'000}, {6, 0.5, 30'000'000}, {40, 2.0, 30'000'000}, {1, -3.0, 500'000},
    };
    for (const auto& c : cooldowns)
        EXPECT_EQ(AdaptiveProviderRequestGovernor::fallbackCooldownUs(c.count, c.random), c.us)
            << c.count << " " << c.random;
}

TEST(ProviderRequestGovernorPartition, FromConfiguration) {
    AllowedProviderModel offering;
    offering.id = "o";
    offering.model = "gpt-x";
    offering.providerDisplayName = "P";
    offering.displayName = "D";
    offering.tier = "t";
    offering.contextBudgetTokens = 10;
    QList<ProviderConnection> connections{
        {"d443", "openai-responses", QUrl("HTTPS://api.example.com:443/v1/responses"),
         std::make_shared<ProviderCredential>(ProviderCredential{"bearer", "tok"}),
         ProviderTransport::direct},
        {"d8443", "openai-responses", QUrl("https://api.example.com:8443/v1/responses"),
         std::make_shared<ProviderCredential>(ProviderCredential{"bearer", "tok"}),
         ProviderTransport::direct},
        {"relay", "openai-responses", QUrl("agent/relay/responses.ajax"), nullptr,
         ProviderTransport::sessionRelay},
    };
    QList<AllowedProviderModel> offerings;
    for (const auto& connection : connections) {
        offering.id = connection.id;
        offering.connectionId = connection.id;
        offerings << offering;
    }
    const ProviderRuntimeConfigurationSnapshot snapshot("rev", 1, "relay", connections, offerings);
    const auto origin = [&](const QString& id) {
        return ProviderRateLimitPartition::fromConfiguration(snapshot, snapshot.selectionFor(id)).origin;
    };
    EXPECT_EQ(origin("d443"), QStringLiteral("https://api.example.com"));
    EXPECT_EQ(origin("d8443"), QStringLiteral("https://api.example.com:8443"));
    EXPECT_EQ(origin("relay"), QStringLiteral("session_relay"));
    const auto partition =
        ProviderRateLimitPartition::fromConfiguration(snapshot, snapshot.selectionFor("relay"));
    EXPECT_EQ(partition,
              (ProviderRateLimitPartition{"relay", "openai-responses", "session_relay", "gpt-x", "rev"}));
    WorkModelSelection other = snapshot.selectionFor("relay");
    other.model = "else";
    EXPECT_THROW(ProviderRateLimitPartition::fromConfiguration(snapshot, other), FormatException);
}

}  // namespace
