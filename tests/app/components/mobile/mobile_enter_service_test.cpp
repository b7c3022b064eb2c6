#include "login_test_fixture.h"

#include "dao/http_exception.h"

#include <QList>

namespace {

const QString mobileEnterTestAccessPath = QStringLiteral("application/g/load_user_force.ajax");

class MobileEnterServiceTest : public LoginTest {
protected:
    BlocProvider& startSignedIn() {
        routeSignedIn();
        return start();
    }
    int accessRequests() const { return server.requestCount(mobileEnterTestAccessPath); }
    QList<QByteArray> accessHeaders() const {
        QList<QByteArray> headers;
        for (const RecordedRequest& r : server.requests(mobileEnterTestAccessPath))
            headers << r.header("data-tenant");
        return headers;
    }
    QStringList cacheCalls() const { return liveData.cache->calls; }
    // The tenant ids of every user detail the holder publishes from now on.
    std::shared_ptr<QList<std::optional<qint64>>> recordPublishedDetails() {
        auto published = std::make_shared<QList<std::optional<qint64>>>();
        QObject::connect(&provider->userDetailBLoC(), &UserDetailBLoC::changed, provider.get(),
                         [this, published] { *published << provider->userDetailBLoC().value().tenantId; });
        return published;
    }
    void enterSuccessfully(qint64 tenantId) {
        LoginPending<bool> entry(MobileEnterService::prepareTenant(*provider, tenantId));
        ASSERT_TRUE(entry.wait());
        ASSERT_FALSE(entry.failed()) << entry.errorText().toStdString();
        ASSERT_TRUE(entry.value());
        settle();
    }
};

TEST_F(MobileEnterServiceTest, EnteringSelectsConfirmsPreparesAndSwitchesLiveDataOn) {
    startSignedIn();
    routeAccess();

    LoginPending<bool> entry(MobileEnterService::prepareTenant(*provider, 102));
    // The selection is made before the call returns.
    EXPECT_EQ(provider->localTenantBLoC().value(), 102);
    EXPECT_EQ(tenantHeader(), QStringLiteral("102"));
    EXPECT_EQ(storedTenant(), 102);
    EXPECT_EQ(MobileEnterService::selectedTenantId(*provider), 102);
    EXPECT_FALSE(provider->liveDataActive().value());

    ASSERT_TRUE(entry.wait());
    ASSERT_FALSE(entry.failed()) << entry.errorText().toStdString();
    EXPECT_TRUE(entry.value());
    EXPECT_EQ(accessHeaders(), QList<QByteArray>{"102"});
    EXPECT_EQ(provider->userDetailBLoC().value().tenantId, 102);
    EXPECT_EQ(cacheCalls(), (QStringList{QStringLiteral("session"), QStringLiteral("prepare:102")}));
    settle();
    EXPECT_TRUE(provider->liveDataActive().value());
    EXPECT_EQ(provider->session().activeRealtimeTenantId(), 102);
    EXPECT_TRUE(liveData.stream->calls.contains(QStringLiteral("reconcile:1:1:102")));
}

TEST_F(MobileEnterServiceTest, TwoRequestsForOneEnterpriseShareOnePreparationAndItsOutcome) {
    struct Case {
        const char* name;
        bool refuse;
    };
    for (const Case& c : {Case{"confirmed", false}, Case{"refused", true}}) {
        SCOPED_TRACE(c.name);
        newCase();
        startSignedIn();
        auto gate = newGate();
        const bool refuse = c.refuse;
        server.route(mobileEnterTestAccessPath, [gate, refuse](const RecordedRequest& request) {
            gate->pass();
            return refuse ? FakeReply::failure(QStringLiteral("无权访问该企业"))
                          : FakeReply::json(JsonValue(userFor(request)));
        });

        LoginPending<bool> first(MobileEnterService::prepareTenant(*provider, 101));
        ASSERT_TRUE(waitUntil([&] { return gate->arrived() == 1; }));
        LoginPending<bool> second(MobileEnterService::prepareTenant(*provider, 101));
        processEventsFor(std::chrono::milliseconds(20));
        EXPECT_FALSE(first.done());
        EXPECT_FALSE(second.done());

        gate->open();
        ASSERT_TRUE(first.wait());
        ASSERT_TRUE(second.wait());
        EXPECT_EQ(accessRequests(), 1);
        EXPECT_EQ(first.failed(), c.refuse);
        EXPECT_EQ(second.failed(), c.refuse);
        if (c.refuse) {
            EXPECT_EQ(first.errorText(), QStringLiteral("无法确认企业访问权限"));
            EXPECT_EQ(second.errorText(), QStringLiteral("无法确认企业访问权限"));
        } else {
            EXPECT_TRUE(first.value());
            EXPECT_TRUE(second.value());
            EXPECT_EQ(cacheCalls().count(QStringLiteral("prepare:101")), 1);
        }
    }
}

TEST_F(MobileEnterServiceTest, AnotherEnterpriseChosenBeforeThePreparationStartsDropsItWithoutARequest) {
    startSignedIn();
    routeAccess();

    LoginPending<bool> first(MobileEnterService::prepareTenant(*provider, 101));
    LoginPending<bool> second(MobileEnterService::prepareTenant(*provider, 102));
    ASSERT_TRUE(first.wait());
    ASSERT_TRUE(second.wait());
    ASSERT_FALSE(first.failed());
    ASSERT_FALSE(second.failed());
    EXPECT_FALSE(first.value());
    EXPECT_TRUE(second.value());
    EXPECT_EQ(accessHeaders(), QList<QByteArray>{"102"});
    EXPECT_FALSE(cacheCalls().contains(QStringLiteral("prepare:101")));
    EXPECT_EQ(provider->localTenantBLoC().value(), 102);
}

TEST_F(MobileEnterServiceTest, ASwitchWhileTheUserRequestRunsDropsTheFirstAnswerAndRunsTheSecondAfterIt) {
    startSignedIn();
    auto gate = newGate();
    routeAccess(gate);
    auto published = recordPublishedDetails();

    LoginPending<bool> first(MobileEnterService::prepareTenant(*provider, 101));
    ASSERT_TRUE(waitUntil([&] { return gate->arrived() == 1; }));
    LoginPending<bool> second(MobileEnterService::prepareTenant(*provider, 102));
    EXPECT_EQ(tenantHeader(), QStringLiteral("102"));
    // The second preparation waits for the first to end.
    processEventsFor(std::chrono::milliseconds(30));
    EXPECT_EQ(gate->arrived(), 1);

    gate->release();
    ASSERT_TRUE(first.wait());
    ASSERT_FALSE(first.failed());
    EXPECT_FALSE(first.value());
    ASSERT_TRUE(waitUntil([&] { return gate->arrived() == 2; }));
    gate->release();
    ASSERT_TRUE(second.wait());
    ASSERT_FALSE(second.failed()) << second.errorText().toStdString();
    EXPECT_TRUE(second.value());

    EXPECT_EQ(accessHeaders(), (QList<QByteArray>{"101", "102"}));
    EXPECT_FALSE(published->contains(std::optional<qint64>(101)));
    EXPECT_TRUE(published->contains(std::optional<qint64>(102)));
    EXPECT_FALSE(cacheCalls().contains(QStringLiteral("prepare:101")));
    EXPECT_TRUE(cacheCalls().contains(QStringLiteral("prepare:102")));
}

TEST_F(MobileEnterServiceTest, WithoutUpdatingTheSelectionOnlyTheCurrentEnterpriseIsPrepared) {
    startSignedIn();
    routeAccess();
    provider->localTenantBLoC().update(101);

    LoginPending<bool> other(MobileEnterService::prepareTenant(*provider, 102, true, false));
    // Answered at once; nothing is selected or sent.
    EXPECT_TRUE(other.done());
    EXPECT_FALSE(other.value());
    EXPECT_EQ(tenantHeader(), QStringLiteral("101"));
    EXPECT_FALSE(MobileEnterService::selectedTenantId(*provider).has_value());
    processEventsFor(std::chrono::milliseconds(20));
    EXPECT_EQ(accessRequests(), 0);

    LoginPending<bool> current(MobileEnterService::prepareTenant(*provider, 101, true, false));
    ASSERT_TRUE(current.wait());
    ASSERT_FALSE(current.failed());
    EXPECT_TRUE(current.value());
    EXPECT_EQ(accessHeaders(), QList<QByteArray>{"101"});
}

TEST_F(MobileEnterServiceTest, AnUnpublishedSelectionIsPreparedWithoutBecomingTheCurrentTenant) {
    startSignedIn();
    routeAccess();
    provider->localTenantBLoC().update(101);
    const int tenantRevision = provider->localTenantBLoC().revision();

    LoginPending<bool> entry(MobileEnterService::prepareTenant(*provider, 102, false));
    ASSERT_TRUE(entry.wait());
    ASSERT_FALSE(entry.failed()) << entry.errorText().toStdString();
    EXPECT_TRUE(entry.value());
    settle();
    EXPECT_EQ(provider->localTenantBLoC().value(), 101);
    EXPECT_EQ(provider->localTenantBLoC().revision(), tenantRevision);
    EXPECT_EQ(accessHeaders(), QList<QByteArray>{"102"});
    EXPECT_TRUE(cacheCalls().contains(QStringLiteral("prepare:102")));
    // Not the current tenant, so live data stays off.
    EXPECT_FALSE(provider->liveDataActive().value());
    EXPECT_FALSE(provider->session().activeRealtimeTenantId().has_value());
}

TEST_F(MobileEnterServiceTest, LeavingWhileTheLocalCacheIsPreparedSkipsTheRemainingSteps) {
    startSignedIn();
    routeAccess();
    auto cacheGate = std::make_shared<TestStepGate>();
    liveData.cache->prepareGate = cacheGate;

    LoginPending<bool> entry(MobileEnterService::prepareTenant(*provider, 101));
    ASSERT_TRUE(waitUntil([&] { return liveData.cache->prepareWaiting == 1; }));
    const int detailRevision = provider->userDetailBLoC().revision();

    LoginPending<bool> leave([](BlocProvider& p) -> QCoro::Task<bool> {
        co_await MobileEnterService::leaveTenant(p);
        co_return true;
    }(*provider));
    ASSERT_TRUE(leave.wait());
    ASSERT_FALSE(leave.failed());
    EXPECT_FALSE(MobileEnterService::selectedTenantId(*provider).has_value());

    cacheGate->open();
    ASSERT_TRUE(entry.wait());
    ASSERT_FALSE(entry.failed());
    EXPECT_FALSE(entry.value());
    settle();
    EXPECT_EQ(provider->userDetailBLoC().revision(), detailRevision);
    EXPECT_FALSE(provider->liveDataActive().value());
    EXPECT_FALSE(provider->session().activeRealtimeTenantId().has_value());
    EXPECT_TRUE(provider->session().realtimeStopped());
    // Leaving keeps the current tenant and the stored one.
    EXPECT_EQ(provider->localTenantBLoC().value(), 101);
    EXPECT_EQ(storedTenant(), 101);
}

struct MobileEnterFailureCase {
    const char* name;
    std::function<FakeReply()> reply;  // the access reply for enterprise 102
    bool resolver;
    std::optional<QString> cacheFailure;
    QString expected;  // the failure's text; empty for a transport failure of the client
};

TEST_F(MobileEnterServiceTest, AFailedEntryPutsThePreviousSelectionBackAndStopsLiveData) {
    const QList<MobileEnterFailureCase> cases = {
        {"refused", [] { return FakeReply::failure(QStringLiteral("无权访问该企业")); }, true, std::nullopt,
         QStringLiteral("无法确认企业访问权限")},
        {"no user in the reply",
         [] {
             return FakeReply::json(JsonValue(JsonObject{{QStringLiteral("success"), true}}));
         },
         true, std::nullopt, QStringLiteral("无法确认企业访问权限")},
        {"no body", [] { return FakeReply::text(200, QByteArray(), "application/json"); }, true, std::nullopt,
         QStringLiteral("无法确认企业访问权限")},
        {"server error", [] { return FakeReply::text(500, "boom"); }, true, std::nullopt, QString()},
        {"local cache not created", nullptr, false, std::nullopt,
         QStringLiteral("Reliable Local-cache failed to initialize")},
        {"local cache failed", nullptr, true, QStringLiteral("磁盘已满"), QStringLiteral("磁盘已满")},
    };
    for (const MobileEnterFailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        newCase();
        startSignedIn();
        auto reply = c.reply;
        server.route(mobileEnterTestAccessPath, [reply](const RecordedRequest& request) {
            if (reply && request.header("data-tenant") == "102")
                return reply();
            return FakeReply::json(JsonValue(userFor(request)));
        });
        enterSuccessfully(101);
        ASSERT_TRUE(provider->liveDataActive().value());
        liveData.cache->resolver = c.resolver;
        liveData.cache->prepareFailure = c.cacheFailure;

        LoginPending<bool> entry(MobileEnterService::prepareTenant(*provider, 102));
        ASSERT_TRUE(entry.wait());
        ASSERT_TRUE(entry.failed());
        if (c.expected.isEmpty()) {
            try {
                std::rethrow_exception(entry.error());
            } catch (const HttpException& e) {
                EXPECT_EQ(e.statusCode(), 500);
            } catch (...) {
                ADD_FAILURE() << "expected the client's failure";
            }
        } else {
            EXPECT_EQ(entry.errorText(), c.expected);
        }
        settle();
        EXPECT_EQ(provider->localTenantBLoC().value(), 101);
        EXPECT_EQ(tenantHeader(), QStringLiteral("101"));
        EXPECT_EQ(storedTenant(), 101);
        EXPECT_EQ(MobileEnterService::selectedTenantId(*provider), 101);
        EXPECT_FALSE(provider->liveDataActive().value());
        EXPECT_FALSE(provider->session().selectedRealtimeTenantId().has_value());

        // Nothing of the failed preparation is left: the next attempt asks again.
        liveData.cache->resolver = true;
        liveData.cache->prepareFailure.reset();
        server.route(mobileEnterTestAccessPath, [](const RecordedRequest& request) {
            return FakeReply::json(JsonValue(userFor(request)));
        });
        const int before = accessRequests();
        enterSuccessfully(102);
        EXPECT_EQ(accessRequests(), before + 1);
        EXPECT_EQ(tenantHeader(), QStringLiteral("102"));
        EXPECT_EQ(storedTenant(), 102);
    }
}

TEST_F(MobileEnterServiceTest, AFailedFirstEntryLeavesNoTenantHeaderOrPreferenceBehind) {
    startSignedIn();
    server.route(mobileEnterTestAccessPath,
                 [](const RecordedRequest&) { return FakeReply::failure(QStringLiteral("无权访问该企业")); });
    ASSERT_TRUE(tenantHeader().isEmpty());
    ASSERT_FALSE(storedTenant().has_value());

    LoginPending<bool> entry(MobileEnterService::prepareTenant(*provider, 101));
    ASSERT_TRUE(entry.wait());
    ASSERT_TRUE(entry.failed());
    EXPECT_TRUE(tenantHeader().isEmpty());
    EXPECT_FALSE(storedTenant().has_value());
    EXPECT_EQ(provider->localTenantBLoC().value(), 0);
    EXPECT_FALSE(MobileEnterService::selectedTenantId(*provider).has_value());
    // The server's refusal was shown by the client.
    EXPECT_TRUE(notices.contains(QStringLiteral("无权访问该企业")));
}

TEST_F(MobileEnterServiceTest, AFailureAfterTheSelectionMovedOnLeavesTheNewSelectionAlone) {
    startSignedIn();
    auto gate = newGate();
    server.route(mobileEnterTestAccessPath, [gate](const RecordedRequest& request) {
        if (request.header("data-tenant") == "101") {
            gate->pass();
            return FakeReply::failure(QStringLiteral("无权访问该企业"));
        }
        return FakeReply::json(JsonValue(userFor(request)));
    });

    LoginPending<bool> first(MobileEnterService::prepareTenant(*provider, 101));
    ASSERT_TRUE(waitUntil([&] { return gate->arrived() == 1; }));
    LoginPending<bool> second(MobileEnterService::prepareTenant(*provider, 102));
    gate->open();
    ASSERT_TRUE(first.wait());
    ASSERT_TRUE(second.wait());
    EXPECT_TRUE(first.failed());
    ASSERT_FALSE(second.failed()) << second.errorText().toStdString();
    EXPECT_TRUE(second.value());
    settle();
    EXPECT_EQ(provider->localTenantBLoC().value(), 102);
    EXPECT_EQ(tenantHeader(), QStringLiteral("102"));
    EXPECT_EQ(storedTenant(), 102);
    EXPECT_TRUE(provider->liveDataActive().value());
}

}  // namespace
