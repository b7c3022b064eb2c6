#include "app/dao/http_test_fixture.h"
#include "dao/rebuild_http.h"
#include "dao/tenant_test_data_dao.h"
#include "demo_routes.h"
#include "demo_session_routes.h"

#include <gtest/gtest.h>

// The demo flags its first enterprise for clearing, so that the menu can be walked.
class DemoTenantTestDataRoutesTest : public HttpFixture {
protected:
    void SetUp() override {
        HttpFixture::SetUp();
        installDemoRoutes(server, QStringLiteral(TARNO_DEMO_DATA_DIR));
        dio->setCookieDir(cookieFolder());
        const JsonObject body{{"username", demoSessionUsername},
                              {"password", QString::fromLatin1(demoSessionPassword)},
                              {"smscode", JsonValue()},
                              {"viewname", JsonValue()},
                              {"mode", 0}};
        awaitTask(dio->post(QStringLiteral("login_check?remember-me=true"), JsonValue(body)));
    }
};

TEST_F(DemoTenantTestDataRoutesTest, OnlyTheFlaggedEnterpriseCanBePreflightedAndCleared) {
    TenantTestDataDao dao(dio->dio());
    EXPECT_FALSE(awaitTask(dao.options(2)));
    const auto options = awaitTask(dao.options(1));
    ASSERT_TRUE(options);
    EXPECT_TRUE(options->supportsAdmission());
    EXPECT_EQ(options->allowAllClear, true);

    RebuildHttp http(dio->dio(), 1);
    EXPECT_EQ(awaitTask(http.chooseTarget()).value(u"tenantId"), JsonValue(1));
    for (TenantTestDataClearMode mode : {TenantTestDataClearMode::business, TenantTestDataClearMode::all}) {
        const JsonObject preflight = awaitTask(http.preflight(*options->targetTenantId, {}, mode));
        EXPECT_EQ(preflight.value(u"ready"), JsonValue(true));
        const TenantTestDataClearResult cleared = awaitTask(http.clear(*options->targetTenantId, {}, mode));
        EXPECT_TRUE(cleared.successful());
    }

    RebuildHttp other(dio->dio(), 2);
    EXPECT_EQ(awaitTask(other.preflight(*options->targetTenantId, {}, TenantTestDataClearMode::all)).value(u"ready"),
              JsonValue(false));
    try {
        awaitTask(other.clear(*options->targetTenantId, {}, TenantTestDataClearMode::all));
        FAIL() << "another enterprise was cleared";
    } catch (const RebuildHttpFailure& failure) {
        EXPECT_EQ(failure.writeState(), RebuildWriteState::failed);
    }
}
