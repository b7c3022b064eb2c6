#include "core_state_fixture.h"

#include "dao/sys_dao.h"
#include "demo_routes.h"
#include "demo_session_routes.h"
#include "services/local_cache/local_cache_sync_coordinator.h"
#include "state/local_bloc.h"
#include "state/local_tenant_bloc.h"
#include "state/user_detail_bloc.h"

namespace {

// The system calls against the demo server's data, as `./dev run` serves them.
class DemoSysRoutesTest : public CoreStateTest {
protected:
    void SetUp() override {
        CoreStateTest::SetUp();
        installDemoRoutes(server, QStringLiteral(TARNO_DEMO_DATA_DIR));
    }
};

TEST_F(DemoSysRoutesTest, TheDemoUserSignsInSeesTwoEnterprisesAndSignsOut) {
    BlocProvider& p = start();
    EXPECT_FALSE(p.loadingBLoC().value());
    EXPECT_FALSE(p.userDetailBLoC().value().id.has_value());

    EXPECT_FALSE(awaitTask(SysDao::doLogin(QStringLiteral("13800000000"), 0, QStringLiteral("wrong"),
                                           std::nullopt, std::nullopt))
                     .success);
    EXPECT_TRUE(awaitTask(SysDao::generateSmscode(QStringLiteral("13800000000"))).success);
    EXPECT_FALSE(awaitTask(SysDao::generateSmscode(QStringLiteral("13900000000"))).success);
    const CommonMessage login =
        awaitTask(SysDao::doLogin(QStringLiteral("13800000000"), 0, QString::fromLatin1(demoSessionPassword),
                                  std::nullopt, std::nullopt));
    ASSERT_TRUE(login.success) << login.message.toStdString();

    UserDetailVo detail = awaitTask(SysDao::updateTenantModel());
    ASSERT_TRUE(detail.id.has_value());
    ASSERT_TRUE(detail.tenantList.has_value());
    EXPECT_EQ(detail.tenantList->size(), 2u);

    p.localTenantBLoC().update(2);
    detail = awaitTask(SysDao::updateTenantModel());
    ASSERT_TRUE(detail.tenantModel.has_value());
    EXPECT_EQ(detail.tenantModel->name, QStringLiteral("演示电子厂"));
    EXPECT_EQ(detail.tenantId, 2);
    EXPECT_TRUE(LiveDataSession::hasTenantAccess(detail, 1));
    EXPECT_FALSE(LiveDataSession::hasTenantAccess(detail, 3));

    EXPECT_EQ(awaitTask(SysDao::dictionaryCheckAwait(p, QStringLiteral("biz_stock_type"))).size(), 3);
    EXPECT_EQ(awaitTask(SysDao::dictionaryCheckAwait(p, QStringLiteral("no_such_dictionary"))).size(), 0);
    EXPECT_EQ(awaitTask(SysDao::checkPlatformVersion(false, QList<qint64>{1, 2})), std::nullopt);
    EXPECT_EQ(awaitTask(SysDao::checkPlatformVersion(true, QList<qint64>{1, 2}))->id,
              SysDao::currentVersionId);

    awaitTask(SysDao::doLogout(stopSession()));
    EXPECT_FALSE(awaitTask(SysDao::updateTenantModel()).id.has_value());
}

TEST_F(DemoSysRoutesTest, EnteringADemoEnterpriseFillsTheDictionariesFromTheLocalCache) {
    provider = std::make_unique<BlocProvider>();
    BlocProvider& p = *provider;
    awaitTask(awaitInit());
    ASSERT_TRUE(
        awaitTask(SysDao::doLogin(QStringLiteral("13800000000"), 0, QString::fromLatin1(demoSessionPassword),
                                  std::nullopt, std::nullopt))
            .success);
    p.updateUserDetail(awaitTask(SysDao::updateTenantModel()), 1);
    awaitTask(p.session().prepareLocalCacheTenant(1));
    p.session().activateRealtimeTenant(1);
    settle();
    EXPECT_EQ(p.session().localCacheCoordinator()->status().phase, LocalCacheSyncPhase::ready);
    EXPECT_EQ(p.session().localCacheCoordinator()->status().tenantId, 1);
    EXPECT_FALSE(p.local(QStringLiteral("user"))->map().isEmpty());
    EXPECT_TRUE(p.liveDataActive().value());
    EXPECT_EQ(p.session().activeRealtimeTenantId(), 1);

    awaitTask(SysDao::doLogout(stopSession()));
    EXPECT_TRUE(p.session().realtimeStopped());
    EXPECT_EQ(p.session().localCacheCoordinator()->status().phase, LocalCacheSyncPhase::idle);
}

}  // namespace
