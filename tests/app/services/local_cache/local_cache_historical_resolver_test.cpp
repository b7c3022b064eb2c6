#include "services/local_cache/local_cache_historical_resolver.h"

#include "local_cache_test_server.h"

#include "fake_clock.h"
#include "state/local_bloc.h"
#include "test_wait.h"
#include "utils/errors.h"

#include <gtest/gtest.h>
#include <map>

using namespace std::chrono_literals;

namespace {

class LocalCacheHistoricalResolverTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const QString& ns : LocalCacheNamespaceCatalog::namespaceNames()) {
            blocs[ns] = std::make_unique<LocalBLoC>();
            dictionaries.insert(ns, blocs[ns].get());
        }
        resolver = std::make_unique<LocalCacheHistoricalResolver>(
            server, [this] { return context; },
            [this](const QString& ns, const QString& id) { unprojected.append(ns + u'/' + id); },
            dictionaries, clock);
    }

    BasicLocalVoPtr record(const QString& ns, const QString& id) {
        return BasicLocalVo::fromJsonByNamespace(ns, JsonValue(server.payload(ns, id, QStringLiteral("n"))));
    }

    static BasicLocalVoPtr value(const QFuture<BasicLocalVoPtr>& future) {
        EXPECT_TRUE(future.isFinished());
        return future.isFinished() ? future.result() : nullptr;
    }

    FakeClock clock;
    LocalCacheTestServer server{7};
    std::map<QString, std::unique_ptr<LocalBLoC>> blocs;
    LocalCacheHistoricalResolver::Dictionaries dictionaries;
    std::optional<LocalCacheProjectionContext> context = LocalCacheProjectionContext(7, 1);
    QStringList unprojected;
    std::unique_ptr<LocalCacheHistoricalResolver> resolver;
};

}  // namespace

TEST_F(LocalCacheHistoricalResolverTest, AnswersFromTheDictionaryWithoutARequest) {
    const BasicLocalVoPtr unit = record(QStringLiteral("unit"), QStringLiteral("u1"));
    blocs["unit"]->add(unit);
    const auto future = resolver->resolve(QStringLiteral("unit"), QStringLiteral("u1"));
    EXPECT_EQ(value(future), unit);
    clock.advance(50ms);
    EXPECT_TRUE(server.calls().isEmpty());
}

TEST_F(LocalCacheHistoricalResolverTest, GathersLookupsOfTheWindowIntoOneRequestPerNamespace) {
    server.upsert(QStringLiteral("unit"), QStringLiteral("u1"));
    server.evict(QStringLiteral("unit"), QStringLiteral("u1"));
    server.upsert(QStringLiteral("user"), QStringLiteral("p1"));
    const auto a = resolver->resolve(QStringLiteral("unit"), QStringLiteral("u1"));
    clock.advance(10ms);
    const auto b = resolver->resolve(QStringLiteral("unit"), QStringLiteral("u1"));
    const auto c = resolver->resolve(QStringLiteral("user"), QStringLiteral("p1"));
    clock.advance(9ms);
    EXPECT_TRUE(server.calls().isEmpty());
    EXPECT_FALSE(a.isFinished());
    clock.advance(1ms);
    EXPECT_EQ(server.calls(), (QStringList{"resolve tenant unit u1"}));
    clock.advance(10ms);
    EXPECT_EQ(server.calls(), (QStringList{"resolve tenant unit u1", "resolve master user p1"}));
    const BasicLocalVoPtr unit = value(a);
    ASSERT_TRUE(unit);
    EXPECT_EQ(value(b), unit);  // one shared result
    EXPECT_EQ(unit->sts, QStringLiteral("N"));
    // Added as display-only history; only the active one is reported as unprojected.
    EXPECT_TRUE(blocs["unit"]->isHistoryOnly(QStringLiteral("u1")));
    EXPECT_TRUE(blocs["unit"]->valuesEnabled().isEmpty());
    EXPECT_EQ(blocs["unit"]->getVoName(QStringLiteral("u1")), u"unit u1");
    ASSERT_TRUE(value(c));
    EXPECT_EQ(unprojected, QStringList{"user/p1"});
}

TEST_F(LocalCacheHistoricalResolverTest, SendsAtMostAHundredIdsPerRequest) {
    QList<QFuture<BasicLocalVoPtr>> futures;
    for (int i = 0; i < 150; ++i)
        futures.append(resolver->resolve(QStringLiteral("machine"), QStringLiteral("m%1").arg(i)));
    clock.advance(20ms);
    const QStringList calls = server.calls();
    ASSERT_EQ(calls.size(), 2);
    EXPECT_EQ(calls[0].split(u',').size(), 100);
    EXPECT_TRUE(calls[0].startsWith(u"resolve tenant machine m0,m1,"));
    EXPECT_EQ(calls[1].split(u',').size(), 50);
    EXPECT_TRUE(calls[1].endsWith(u",m149"));
    for (const auto& future : futures)
        EXPECT_EQ(value(future), nullptr);  // all missing
}

TEST_F(LocalCacheHistoricalResolverTest, RemembersMissingIdsForTheSession) {
    const auto first = resolver->resolve(QStringLiteral("unit"), QStringLiteral("gone"));
    clock.advance(20ms);
    EXPECT_EQ(value(first), nullptr);
    const auto second = resolver->resolve(QStringLiteral("unit"), QStringLiteral("gone"));
    EXPECT_EQ(value(second), nullptr);
    clock.advance(20ms);
    EXPECT_EQ(server.countCalls(QStringLiteral("resolve")), 1);
    resolver->startSession();
    const auto third = resolver->resolve(QStringLiteral("unit"), QStringLiteral("gone"));
    clock.advance(20ms);
    EXPECT_EQ(value(third), nullptr);
    EXPECT_EQ(server.countCalls(QStringLiteral("resolve")), 2);
}

TEST_F(LocalCacheHistoricalResolverTest, RetriesAfterAHundredAndTwoHundredMilliseconds) {
    server.upsert(QStringLiteral("unit"), QStringLiteral("u1"));
    int failures = 2;
    server.beforeCall = [&](const QString&) {
        if (failures-- > 0)
            throw std::runtime_error("connection reset");
    };
    const auto future = resolver->resolve(QStringLiteral("unit"), QStringLiteral("u1"));
    clock.advance(20ms);
    EXPECT_EQ(server.countCalls(QStringLiteral("resolve")), 1);
    clock.advance(99ms);
    EXPECT_EQ(server.countCalls(QStringLiteral("resolve")), 1);
    clock.advance(1ms);
    EXPECT_EQ(server.countCalls(QStringLiteral("resolve")), 2);
    clock.advance(199ms);
    EXPECT_EQ(server.countCalls(QStringLiteral("resolve")), 2);
    clock.advance(1ms);
    EXPECT_EQ(server.countCalls(QStringLiteral("resolve")), 3);
    ASSERT_TRUE(value(future));
    EXPECT_EQ(value(future)->id, QStringLiteral("u1"));

    // Three failures in a row reach the lookup; the id is asked again later.
    failures = 3;
    const auto failing = resolver->resolve(QStringLiteral("unit"), QStringLiteral("u2"));
    clock.advance(400ms);
    ASSERT_TRUE(failing.isFinished());
    EXPECT_THROW(failing.result(), std::runtime_error);
    EXPECT_EQ(server.countCalls(QStringLiteral("resolve tenant unit u2")), 3);
}

TEST_F(LocalCacheHistoricalResolverTest, ATenantChangeWhileARequestIsOutAnswersNone) {
    server.upsert(QStringLiteral("unit"), QStringLiteral("u1"));
    auto gate = server.gate(QStringLiteral("resolve"));
    const auto future = resolver->resolve(QStringLiteral("unit"), QStringLiteral("u1"));
    clock.advance(20ms);
    ASSERT_EQ(server.countCalls(QStringLiteral("resolve")), 1);
    context = LocalCacheProjectionContext(8, 2);
    gate->finish();
    ASSERT_TRUE(waitUntil([&] { return future.isFinished(); }));
    EXPECT_EQ(future.result(), nullptr);
    EXPECT_TRUE(blocs["unit"]->map().keys().isEmpty());
    EXPECT_TRUE(unprojected.isEmpty());
}

TEST_F(LocalCacheHistoricalResolverTest, StopAnswersWaitingLookupsWithNoneAndSendsNothing) {
    const auto waiting = resolver->resolve(QStringLiteral("unit"), QStringLiteral("u1"));
    resolver->stop();
    EXPECT_EQ(value(waiting), nullptr);
    EXPECT_EQ(value(resolver->resolve(QStringLiteral("unit"), QStringLiteral("u2"))), nullptr);
    clock.advance(100ms);
    EXPECT_TRUE(server.calls().isEmpty());
    resolver->startSession();
    EXPECT_EQ(value(resolver->resolve(QStringLiteral("unit"), QString())), nullptr);
    context.reset();
    EXPECT_EQ(value(resolver->resolve(QStringLiteral("unit"), QStringLiteral("u3"))), nullptr);
    clock.advance(100ms);
    EXPECT_TRUE(server.calls().isEmpty());
}

TEST_F(LocalCacheHistoricalResolverTest, FailsLookupsOfAMissingDictionaryOrABadAnswer) {
    const auto noDictionary = resolver->resolve(QStringLiteral("widget"), QStringLiteral("w1"));
    ASSERT_TRUE(noDictionary.isFinished());
    try {
        noDictionary.result();
        FAIL() << "no failure";
    } catch (const StateError& e) {
        EXPECT_EQ(e.message(), u"Missing LocalBLoC projection: widget");
    }
    // One id left out of the answer fails only its own lookup.
    server.resolveReply = [this](const QString& ns, const QStringList&) {
        return JsonValue(JsonObject{{QStringLiteral("objects"),
                                     JsonArray{JsonObject{{QStringLiteral("objectId"), QStringLiteral("t1")},
                                                          {QStringLiteral("state"), QStringLiteral("active")},
                                                          {QStringLiteral("payload"),
                                                           server.payload(ns, QStringLiteral("t1"), {})}}}}});
    };
    const auto answered = resolver->resolve(QStringLiteral("team"), QStringLiteral("t1"));
    const auto omitted = resolver->resolve(QStringLiteral("team"), QStringLiteral("t2"));
    clock.advance(20ms);
    ASSERT_TRUE(value(answered));
    ASSERT_TRUE(omitted.isFinished());
    try {
        omitted.result();
        FAIL() << "no failure";
    } catch (const StateError& e) {
        EXPECT_EQ(e.message(), u"Historical resolver response omitted t2");
    }
    // A payload of another id fails every open lookup of the chunk and is not remembered.
    server.resolveReply = [this](const QString& ns, const QStringList&) {
        return JsonValue(
            JsonObject{{QStringLiteral("objects"),
                        JsonArray{JsonObject{
                            {QStringLiteral("objectId"), QStringLiteral("t3")},
                            {QStringLiteral("state"), QStringLiteral("deactivated")},
                            {QStringLiteral("payload"), server.payload(ns, QStringLiteral("x"), {})}}}}});
    };
    const auto mismatched = resolver->resolve(QStringLiteral("team"), QStringLiteral("t3"));
    clock.advance(20ms);
    ASSERT_TRUE(mismatched.isFinished());
    try {
        mismatched.result();
        FAIL() << "no failure";
    } catch (const StateError& e) {
        EXPECT_EQ(e.message(), u"Historical resolver payload ID mismatch");
    }
    EXPECT_FALSE(blocs["team"]->map().contains(QStringLiteral("t3")));
    server.resolveReply = {};
    resolver->resolve(QStringLiteral("team"), QStringLiteral("t3"));
    clock.advance(20ms);
    EXPECT_EQ(server.countCalls(QStringLiteral("resolve tenant team t3")), 2);
}
