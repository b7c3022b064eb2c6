#include "core_state_fixture.h"

#include "dao/persistent_cookie_jar.h"
#include "state/dictionary_bloc.h"
#include "state/local_bloc.h"
#include "state/local_material_bloc.h"
#include "state/local_tenant_bloc.h"
#include "state/local_unit_bloc.h"
#include "state/user_detail_bloc.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QWidget>
#include <condition_variable>
#include <mutex>

namespace {

QString blocProviderTestDataFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + QStringLiteral("/Tarno");
}

void blocProviderTestStoreTenant(qint64 tenantId) {
    auto prefs = AppPreferences::open(AppPreferences::defaultFilePath());
    ASSERT_TRUE(prefs->setInt(QStringLiteral("localTenantId"), tenantId));
}

using BlocProviderTest = CoreStateTest;

TEST_F(BlocProviderTest, InitOpensTheStoresPublishesNobodyAndEndsLoading) {
    routeSignedOut();
    BlocProvider& p = start();
    EXPECT_FALSE(p.loadingBLoC().value());
    EXPECT_TRUE(p.initFailure().value().isEmpty());
    EXPECT_FALSE(p.userDetailBLoC().value().id.has_value());
    EXPECT_EQ(p.localTenantBLoC().value(), 0);
    EXPECT_TRUE(AppSp::hasPresf());
    EXPECT_EQ(AppSp::docmentDir(), blocProviderTestDataFolder());
    EXPECT_TRUE(QDir(blocProviderTestDataFolder()).exists());
    EXPECT_TRUE(dio->hasCookieJar());
    EXPECT_EQ(factory.cacheSetup.databasePath,
              blocProviderTestDataFolder() + QStringLiteral("/local-cache.sqlite"));
    EXPECT_TRUE(p.session().hasLocalCache());
    EXPECT_TRUE(p.session().hasEventStream());
    // No tenant stored: no tenant header on the user's details request.
    EXPECT_FALSE(server.lastRequest(QStringLiteral("application/g/update_tenant_list.ajax"))
                     ->hasHeader("data-tenant"));
}

TEST_F(BlocProviderTest, TheTwentyThreeDictionariesAreKeyedByNamespaceInOrder) {
    routeSignedOut();
    BlocProvider& p = start(false);
    const QStringList expected{
        "user",        "role",        "attribute",   "attriVal",    "series",         "item",
        "unit",        "material",    "partner",     "team",        "materialSeries", "materialType",
        "customer",    "supplier",    "managedArea", "factoryArea", "shelf",          "employe",
        "employeType", "machineType", "machine",     "tooling",     "processTemplate"};
    EXPECT_EQ(p.localsBLoC().keys(), expected);
    EXPECT_EQ(p.local(QStringLiteral("unit")), &p.unitBloc());
    EXPECT_EQ(p.local(QStringLiteral("material")), &p.materialBloc());
    EXPECT_EQ(p.local(QStringLiteral("nothing")), nullptr);
    EXPECT_TRUE(p.loadingBLoC().value());
    awaitTask(awaitInit());
}

TEST_F(BlocProviderTest, AStoredTenantTravelsAsHeaderAndBecomesTheCurrentTenant) {
    blocProviderTestStoreTenant(101);
    routeUser(signedInUser());
    QList<qint64> published;
    BlocProvider& p = start(false);
    QObject::connect(&p.localTenantBLoC(), &SingleValBLoCBase::changed,
                     [&] { published.append(p.localTenantBLoC().value()); });
    awaitTask(awaitInit());
    const auto request = server.lastRequest(QStringLiteral("application/g/update_tenant_list.ajax"));
    ASSERT_TRUE(request);
    EXPECT_EQ(request->header("data-tenant"), "101");
    EXPECT_EQ(p.userDetailBLoC().value().id, QStringLiteral("u-1"));
    EXPECT_EQ(p.localTenantBLoC().value(), 101);
    EXPECT_EQ(published, QList<qint64>{101});
    EXPECT_FALSE(p.loadingBLoC().value());
}

TEST_F(BlocProviderTest, AStoredTenantOfZeroSetsNoHeader) {
    blocProviderTestStoreTenant(0);
    routeUser(signedInUser());
    BlocProvider& p = start();
    EXPECT_FALSE(server.lastRequest(QStringLiteral("application/g/update_tenant_list.ajax"))
                     ->hasHeader("data-tenant"));
    EXPECT_EQ(p.localTenantBLoC().value(), 0);
    EXPECT_EQ(p.userDetailBLoC().value().id, QStringLiteral("u-1"));
}

TEST_F(BlocProviderTest, ADamagedPreferencesFileIsDeletedOnceAndOpenedAgain) {
    const QString path = AppPreferences::defaultFilePath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[broken\nno key value here\n");
    }
    routeSignedOut();
    BlocProvider& p = start();
    EXPECT_FALSE(p.loadingBLoC().value());
    EXPECT_TRUE(p.initFailure().value().isEmpty());
    EXPECT_TRUE(AppSp::presf().setString(QStringLiteral("k"), QStringLiteral("v")));
    QFile reopened(path);
    ASSERT_TRUE(reopened.open(QIODevice::ReadOnly));
    EXPECT_FALSE(reopened.readAll().contains("broken"));
}

TEST_F(BlocProviderTest, AnUnrepairableStoreIsFatalButShownWithARetryThatRecovers) {
    // A folder where the preferences file belongs cannot be read nor deleted as a file.
    const QString path = AppPreferences::defaultFilePath();
    QDir().mkpath(path);
    QDir(path).mkpath(QStringLiteral("inside"));
    routeSignedOut();
    BlocProvider& p = start();
    EXPECT_TRUE(p.loadingBLoC().value());
    EXPECT_TRUE(
        p.initFailure().value().startsWith(QStringLiteral("初始化过程发生致命且无法自动恢复的错误: ")));
    EXPECT_FALSE(p.session().hasEventStream());
    EXPECT_FALSE(server.lastRequest(QStringLiteral("application/g/update_tenant_list.ajax")).has_value());
    EXPECT_TRUE(debugContains(QStringLiteral("初始化过程发生致命且无法自动恢复的错误: ")));

    // The user clears the obstacle and retries.
    QDir(path).removeRecursively();
    p.retryInit();
    EXPECT_TRUE(p.initFailure().value().isEmpty());
    awaitTask(awaitInit());
    EXPECT_FALSE(p.loadingBLoC().value());
    EXPECT_TRUE(p.initFailure().value().isEmpty());
    EXPECT_TRUE(p.session().hasEventStream());
}

TEST_F(BlocProviderTest, ALocalCacheThatCannotOpenEndsInitAndTheCacheOperationsFail) {
    factory.openFailure = QStringLiteral("database is damaged");
    routeSignedOut();
    BlocProvider& p = start();
    EXPECT_TRUE(p.loadingBLoC().value());
    EXPECT_EQ(p.initFailure().value(),
              QStringLiteral("初始化过程发生致命且无法自动恢复的错误: database is damaged"));
    EXPECT_FALSE(p.session().hasLocalCache());
    EXPECT_FALSE(p.session().hasEventStream());
    EXPECT_EQ(awaitTask(p.session().resolveHistorical(QStringLiteral("unit"), QStringLiteral("u9"))),
              nullptr);
    try {
        awaitTask(p.session().prepareLocalCacheTenant(101));
        FAIL() << "prepare succeeded";
    } catch (const StateError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Reliable Local-cache failed to initialize"));
    }
    try {
        awaitTask(p.session().repairLocalCache({}));
        FAIL() << "repair succeeded";
    } catch (const StateError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Reliable Local-cache failed to initialize"));
    }
}

TEST_F(BlocProviderTest, AFailingUserDetailLoadStillEndsLoadingWithNobodySignedIn) {
    server.route(QStringLiteral("application/g/update_tenant_list.ajax"),
                 [](const RecordedRequest&) { return FakeReply::text(500, "down"); });
    BlocProvider& p = start();
    EXPECT_FALSE(p.loadingBLoC().value());
    EXPECT_FALSE(p.userDetailBLoC().value().id.has_value());
    EXPECT_TRUE(p.initFailure().value().isEmpty());
}

TEST_F(BlocProviderTest, ResolveHistoricalWaitsForInit) {
    std::mutex mutex;
    std::condition_variable released;
    bool release = false;
    server.route(QStringLiteral("application/g/update_tenant_list.ajax"), [&](const RecordedRequest&) {
        std::unique_lock lock(mutex);
        released.wait(lock, [&] { return release; });
        return FakeReply::json(JsonValue(signedInUser()));
    });
    BlocProvider& p = start(false);
    ASSERT_TRUE(waitUntil([&] { return factory.cache != nullptr; }));
    factory.cache->historical.insert(QStringLiteral("unit/u9"), CoreStateTestRecord::make("u9", "箱"));
    bool done = false;
    BasicLocalVoPtr found;
    auto resolve = [](BlocProvider* provider, bool* flag, BasicLocalVoPtr* out) -> QCoro::Task<> {
        *out = co_await provider->session().resolveHistorical(QStringLiteral("unit"), QStringLiteral("u9"));
        *flag = true;
    }(&p, &done, &found);
    processEventsFor(std::chrono::milliseconds(30));
    EXPECT_FALSE(done);
    EXPECT_FALSE(factory.cache->calls.contains(QStringLiteral("resolve:unit/u9")));
    {
        std::lock_guard lock(mutex);
        release = true;
    }
    released.notify_all();
    ASSERT_TRUE(waitUntil([&] { return done; }));
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->name, QStringLiteral("箱"));
    EXPECT_FALSE(p.loadingBLoC().value());
}

TEST_F(BlocProviderTest, RequestHistoricalWritesItsFailureToTheDebugOutput) {
    routeSignedOut();
    BlocProvider& p = start();
    p.session().requestHistorical(QStringLiteral("unit"), QStringLiteral("boom"));
    EXPECT_TRUE(debugContains(QStringLiteral("Historical Local-cache resolve failed: resolver broke")));
}

TEST_F(BlocProviderTest, NodeChangeCountReadsNumbersAndNumericTexts) {
    routeSignedOut();
    BlocProvider& p = start();
    struct Case {
        JsonValue result;
        std::optional<qint64> count;
    };
    const Case cases[] = {
        {JsonValue(7), 7},           {JsonValue(QStringLiteral("7")), 7},
        {JsonValue(7.9), 7},         {JsonValue(QStringLiteral("seven")), std::nullopt},
        {JsonValue(), std::nullopt},
    };
    for (const Case& c : cases) {
        server.route(QStringLiteral("basic/item_node/r/has_change.ajax"),
                     [result = c.result](const RecordedRequest&) { return FakeReply::success(result); });
        if (c.count) {
            EXPECT_EQ(awaitTask(p.loadNodeChangeCount()), *c.count);
        } else {
            try {
                awaitTask(p.loadNodeChangeCount());
                ADD_FAILURE() << "no failure for " << JsonWriter::write(c.result).toStdString();
            } catch (const StateError& e) {
                EXPECT_EQ(e.message(), QStringLiteral("Invalid node change count response"));
            }
        }
    }
    server.route(QStringLiteral("basic/item_node/r/has_change.ajax"),
                 [](const RecordedRequest&) { return FakeReply::failure(QStringLiteral("没有节点权限")); });
    try {
        awaitTask(p.loadNodeChangeCount());
        ADD_FAILURE() << "no failure";
    } catch (const StateError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("没有节点权限"));
    }
    // Notices are switched off for this call.
    EXPECT_TRUE(notices.isEmpty());
}

TEST_F(BlocProviderTest, TenantAccessComesFromTheModelTheTenantIdOrTheList) {
    UserDetailVo none;
    EXPECT_FALSE(LiveDataSession::hasTenantAccess(none, 5));
    UserDetailVo byModel;
    byModel.tenantModel = TenantVo();
    byModel.tenantModel->id = 5;
    EXPECT_TRUE(LiveDataSession::hasTenantAccess(byModel, 5));
    UserDetailVo byId;
    byId.tenantId = 5;
    EXPECT_TRUE(LiveDataSession::hasTenantAccess(byId, 5));
    EXPECT_FALSE(LiveDataSession::hasTenantAccess(byId, 6));
    UserDetailVo byList;
    TenantVo t;
    t.id = 5;
    byList.tenantList = std::vector<std::optional<TenantVo>>{std::nullopt, t};
    EXPECT_TRUE(LiveDataSession::hasTenantAccess(byList, 5));
    EXPECT_FALSE(LiveDataSession::hasTenantAccess(byList, 7));
}

TEST_F(BlocProviderTest, OfFindsTheHolderAboveAContextElseTheInstanceElseFails) {
    EXPECT_THROW(BlocProvider::of(), StateError);
    try {
        BlocProvider::of();
    } catch (const StateError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("BlocProvider.of() called before BlocProvider mounted."));
    }
    routeSignedOut();
    BlocProvider& p = start();
    EXPECT_EQ(&BlocProvider::of(), &p);
    QWidget root;
    root.setProperty("blocProvider", QVariant::fromValue<QObject*>(&p));
    QWidget child(&root);
    EXPECT_EQ(&BlocProvider::of(&child), &p);
    provider.reset();
    EXPECT_EQ(BlocProvider::instance(), nullptr);
}

TEST_F(BlocProviderTest, UpdateUserDetailPublishesTheDetailAndANonZeroTenant) {
    routeSignedOut();
    BlocProvider& p = start();
    UserDetailVo detail = UserDetailVo::fromJson(JsonValue(signedInUser()));
    p.updateUserDetail(detail, 0);
    EXPECT_EQ(p.userDetailBLoC().value().id, QStringLiteral("u-1"));
    EXPECT_EQ(p.localTenantBLoC().value(), 0);
    p.updateUserDetail(detail, 102);
    EXPECT_EQ(p.localTenantBLoC().value(), 102);
    EXPECT_EQ(dio->currentTenant(), 102);
}

TEST_F(BlocProviderTest, TheTenantHolderWritesTheHeaderEvenForZero) {
    routeSignedOut();
    BlocProvider& p = start();
    int changes = 0;
    QObject::connect(&p.localTenantBLoC(), &SingleValBLoCBase::changed, [&] { ++changes; });
    p.localTenantBLoC().update(0);
    EXPECT_EQ(dio->defaultHeader(QStringLiteral("data-tenant")), QStringLiteral("0"));
    EXPECT_EQ(p.localTenantBLoC().value(), 0);
    EXPECT_EQ(changes, 1);
}

}  // namespace
