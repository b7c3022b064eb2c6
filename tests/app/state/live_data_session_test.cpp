#include "core_state_fixture.h"

#include "components/mobile/mobile_enter_service.h"
#include "state/local_tenant_bloc.h"
#include "state/user_detail_bloc.h"

namespace {

// The session is the one owner of the current enterprise: the client's header and the
// stored preference follow from it, and nothing of it outlives its state holder.
class LiveDataSessionTest : public CoreStateTest {
protected:
    void routeAccess() {
        server.route(QStringLiteral("application/g/load_user_force.ajax"),
                     [](const RecordedRequest& request) {
                         JsonObject user = signedInUser();
                         user.insert(QStringLiteral("tenantId"),
                                     QString::fromUtf8(request.header("data-tenant")).toLongLong());
                         return FakeReply::json(JsonValue(user));
                     });
    }
    QString header() const { return dio->defaultHeader(QStringLiteral("data-tenant")); }
    static std::optional<qint64> stored() {
        return AppSp::hasPresf() ? AppSp::presf().getInt(QStringLiteral("localTenantId")) : std::nullopt;
    }
};

TEST_F(LiveDataSessionTest, ThePublishedTenantIsTheHeaderBeforeAnyListenerHearsOfIt) {
    routeUser(signedInUser());
    BlocProvider& p = start();
    QStringList heard;
    QObject::connect(&p.localTenantBLoC(), &SingleValBLoCBase::changed, [&] { heard << header(); });
    for (const qint64 tenantId : {qint64(102), qint64(0), qint64(101)})
        p.localTenantBLoC().update(tenantId);
    EXPECT_EQ(heard, (QStringList{"102", "0", "101"}));
    // Publishing is not a choice for the next run.
    EXPECT_EQ(stored(), std::nullopt);
}

TEST_F(LiveDataSessionTest, TheRememberedTenantIsNamedFromStartUpWithoutBeingSelected) {
    {
        auto prefs = AppPreferences::open(AppPreferences::defaultFilePath());
        ASSERT_TRUE(prefs->setInt(QStringLiteral("localTenantId"), 102));
    }
    routeUser(signedInUser());
    BlocProvider& p = start();
    EXPECT_EQ(
        server.lastRequest(QStringLiteral("application/g/update_tenant_list.ajax"))->header("data-tenant"),
        QByteArray("102"));
    EXPECT_EQ(p.localTenantBLoC().value(), 102);
    EXPECT_EQ(p.session().selectedTenantId(), std::nullopt);
}

TEST_F(LiveDataSessionTest, AFailedEntryPutsBackWhatTheSelectionReplaced) {
    routeUser(signedInUser());
    BlocProvider& p = start();
    routeAccess();
    ASSERT_TRUE(awaitTask(MobileEnterService::prepareTenant(p, 101)));
    settle();

    server.route(QStringLiteral("application/g/load_user_force.ajax"),
                 [](const RecordedRequest&) { return FakeReply::failure(QStringLiteral("无权访问该企业")); });
    EXPECT_THROW(awaitTask(MobileEnterService::prepareTenant(p, 102)), StateError);
    EXPECT_EQ(p.session().selectedTenantId(), 101);
    EXPECT_EQ(p.localTenantBLoC().value(), 101);
    EXPECT_EQ(header(), QStringLiteral("101"));
    EXPECT_EQ(stored(), 101);
}

TEST_F(LiveDataSessionTest, ASelectionEndsWithItsStateHolder) {
    routeUser(signedInUser());
    start();
    routeAccess();
    ASSERT_TRUE(awaitTask(MobileEnterService::prepareTenant(*provider, 101)));
    ASSERT_EQ(provider->session().selectedTenantId(), 101);

    provider.reset();
    BlocProvider& next = start();
    EXPECT_EQ(next.session().selectedTenantId(), std::nullopt);
    EXPECT_FALSE(next.session().activeRealtimeTenantId().has_value());
    // A new entry of the same enterprise runs afresh rather than joining the old one.
    server.clearRequests();
    EXPECT_TRUE(awaitTask(MobileEnterService::prepareTenant(next, 101)));
    EXPECT_EQ(server.requestCount(QStringLiteral("application/g/load_user_force.ajax")), 1);
}

}  // namespace
