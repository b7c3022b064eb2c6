#include "services/local_cache/dio_local_cache_api.h"

#include "local_cache_test_server.h"

#include "dao/app_dio.h"
#include "dao/http_exception.h"
#include "fake_clock.h"
#include "fake_mes_server.h"
#include "test_wait.h"
#include "utils/errors.h"
#include "utils/json_reader.h"
#include "utils/json_writer.h"
#include "utils/log_util.h"

#include <gtest/gtest.h>

namespace {

class DioLocalCacheApiTest : public ::testing::Test {
protected:
    void SetUp() override {
        LogUtil::setConsoleSink([this](const QString& line) { consoleLines.append(line); });
        AppDio::Config config;
        config.baseUrl = server.baseUrl();
        config.clientInstanceId = QStringLiteral("2f1c7a3e-9b4d-4e8a-a1b2-c3d4e5f60718");
        config.clock = &clock;
        config.errorNotice = [this](const QString& message) { notices.append(message); };
        config.sessionOver = [] {};
        dio = std::make_unique<AppDio>(std::move(config));
        dio->setTenantHeader(7);
        api = std::make_unique<DioLocalCacheApi>(*dio);
    }
    void TearDown() override {
        LogUtil::setConsoleSink({});
        LogUtil::setDebuggable(false);
    }

    void routeModel() {
        installLocalCacheRoutes(server, [this](const RecordedRequest&, LocalCacheSource) {
            return static_cast<const LocalCacheProtocolModel*>(&model);
        });
    }

    FakeMesServer server;
    FakeClock clock;
    LocalCacheTestServer model{7};
    std::unique_ptr<AppDio> dio;
    std::unique_ptr<DioLocalCacheApi> api;
    QStringList notices;
    QStringList consoleLines;
};

const JsonValue dioTestResetBody = JsonReader::parse(QByteArray(
    R"({"code":"LOCAL_CACHE_RESET_REQUIRED","source":"tenant","cursor":1,"minAvailableRevision":5,"currentRevision":9})"));

}  // namespace

TEST_F(DioLocalCacheApiTest, ReadsCapabilityAndHeadsWithTheClientHeaders) {
    routeModel();
    model.seedEveryNamespace();
    const LocalCacheCapability capability = awaitTask(api->capability());
    EXPECT_EQ(capability.protocolVersion, 1);
    EXPECT_EQ(capability.namespaces.size(), 23u);
    const LocalCacheHead head = awaitTask(api->head(LocalCacheSource::tenant));
    EXPECT_EQ(head.source, LocalCacheSource::tenant);
    EXPECT_EQ(head.currentRevision, 21);
    const auto request = server.lastRequest(QStringLiteral("local-cache/r/tenant/head.ajax"));
    ASSERT_TRUE(request);
    EXPECT_EQ(request->method, u"GET");
    EXPECT_EQ(request->header("data-tenant"), "7");
    EXPECT_TRUE(request->query.isEmpty());
}

TEST_F(DioLocalCacheApiTest, SendsThePageTokenOnlyOnContinuations) {
    routeModel();
    model.changesPageSize = 2;
    for (int i = 0; i < 3; ++i)
        model.upsert(QStringLiteral("unit"), QStringLiteral("u%1").arg(i));
    const LocalCacheChangePage first = awaitTask(api->changes(LocalCacheSource::tenant, 0, std::nullopt));
    ASSERT_TRUE(first.nextPageToken);
    EXPECT_EQ(first.changes.size(), 2);
    EXPECT_EQ(first.safeCursor, 2);
    const LocalCacheChangePage second =
        awaitTask(api->changes(LocalCacheSource::tenant, 0, first.nextPageToken));
    EXPECT_FALSE(second.nextPageToken);
    EXPECT_EQ(second.safeCursor, 3);
    const auto requests = server.requests(QStringLiteral("local-cache/r/tenant/changes.ajax"));
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests[0].rawQuery, u"afterCursor=0");
    EXPECT_EQ(requests[1].query, (QList<std::pair<QString, QString>>{{"afterCursor", "0"},
                                                                     {"pageToken", *first.nextPageToken}}));

    model.snapshotPageSize = 1;
    model.upsert(QStringLiteral("role"), QStringLiteral("r1"));
    model.upsert(QStringLiteral("role"), QStringLiteral("r2"));
    const LocalCacheSnapshotPage page =
        awaitTask(api->snapshot(LocalCacheSource::master, 2, QStringLiteral("role"), std::nullopt));
    EXPECT_EQ(page.payloads.size(), 1);
    awaitTask(api->snapshot(LocalCacheSource::master, 2, QStringLiteral("role"), page.nextPageToken));
    const auto snapshots = server.requests(QStringLiteral("local-cache/r/master/snapshot.ajax"));
    ASSERT_EQ(snapshots.size(), 2);
    EXPECT_EQ(snapshots[0].query,
              (QList<std::pair<QString, QString>>{{"namespace", "role"}, {"baselineRevision", "2"}}));
    EXPECT_EQ(snapshots[1].query,
              (QList<std::pair<QString, QString>>{
                  {"namespace", "role"}, {"baselineRevision", "2"}, {"pageToken", "s:1"}}));
}

// A snapshot page keeps beside each payload the text it came in when that is already
// canonical; a payload spelled otherwise is left to be encoded again.
TEST_F(DioLocalCacheApiTest, SnapshotPagesKeepThePayloadTextsThatAreCanonical) {
    const QByteArray canonical = R"({"id":"r1","sts":"Y","name":"班组 \"甲\""})";
    const QByteArray spaced = R"({"id": "r2","sts":"Y"})";
    server.route(QStringLiteral("local-cache/r/master/snapshot.ajax"), [&](const RecordedRequest&) {
        FakeReply reply;
        reply.body = R"({"source":"master","namespace":"role","baselineRevision":2,"nextPageToken":null,)"
                     R"("payloads":[ )" +
                     canonical + "," + spaced + "]}";
        return reply;
    });
    const LocalCacheSnapshotPage page =
        awaitTask(api->snapshot(LocalCacheSource::master, 2, QStringLiteral("role"), std::nullopt));
    ASSERT_EQ(page.payloads.size(), 2);
    EXPECT_EQ(page.payloads[0].value(u"name").toString(), u"班组 \"甲\"");
    EXPECT_EQ(page.payloadTexts, (QList<QByteArray>{canonical, QByteArray()}));
    EXPECT_EQ(JsonWriter::writeUtf8(page.payloads[0]), canonical);

    server.route(QStringLiteral("local-cache/r/master/snapshot.ajax"), [](const RecordedRequest&) {
        return FakeReply::text(200, "{not json", "application/json");
    });
    EXPECT_THROW(awaitTask(api->snapshot(LocalCacheSource::master, 2, QStringLiteral("role"), std::nullopt)),
                 HttpException);
}

TEST_F(DioLocalCacheApiTest, MapsTheServersPagingFailures) {
    server.route(QStringLiteral("local-cache/r/tenant/changes.ajax"),
                 [](const RecordedRequest&) { return FakeReply::json(dioTestResetBody, 409); });
    server.route(QStringLiteral("local-cache/r/tenant/resolve.ajax"),
                 [](const RecordedRequest&) { return FakeReply::json(dioTestResetBody, 409); });
    server.route(QStringLiteral("local-cache/r/master/snapshot.ajax"), [](const RecordedRequest& r) {
        const bool knownToken = r.queryValue(QStringLiteral("pageToken")) == u"stale";
        return FakeReply::json(
            JsonObject{{QStringLiteral("code"), knownToken ? QStringLiteral("LOCAL_CACHE_INVALID_PAGE_TOKEN")
                                                           : QStringLiteral("BAD_NAMESPACE")}},
            400);
    });
    EXPECT_THROW(awaitTask(api->changes(LocalCacheSource::tenant, 1, std::nullopt)), LocalCacheResetRequired);
    // The same reply to a resolve call stays the client's failure.
    try {
        awaitTask(api->resolve(LocalCacheSource::tenant, QStringLiteral("unit"), {QStringLiteral("a")}));
        FAIL() << "no failure";
    } catch (const HttpException& e) {
        EXPECT_EQ(e.statusCode(), 409);
    }
    EXPECT_THROW(awaitTask(api->snapshot(LocalCacheSource::master, 3, QStringLiteral("role"),
                                         QStringLiteral("stale"))),
                 LocalCacheInvalidPageToken);
    EXPECT_THROW(awaitTask(api->snapshot(LocalCacheSource::master, 3, QStringLiteral("role"), std::nullopt)),
                 HttpException);
}

TEST_F(DioLocalCacheApiTest, ResolvePostsTheIdsAndKeepsThemOutOfTheLog) {
    routeModel();
    model.upsert(QStringLiteral("unit"), QStringLiteral("u1"), QStringLiteral("千克"));
    model.evict(QStringLiteral("unit"), QStringLiteral("u1"));
    LogUtil::setDebuggable(true);  // request, body and reply lines are written for ordinary calls
    const auto objects = awaitTask(api->resolve(LocalCacheSource::tenant, QStringLiteral("unit"),
                                                {QStringLiteral("u1"), QStringLiteral("zz")}));
    ASSERT_EQ(objects.size(), 2);
    EXPECT_EQ(objects[0].state, LocalCacheResolvedState::deactivated);
    EXPECT_EQ(objects[0].payload->value(u"name").toString(), u"千克");
    EXPECT_EQ(objects[1].state, LocalCacheResolvedState::missing);
    const auto request = server.lastRequest(QStringLiteral("local-cache/r/tenant/resolve.ajax"));
    ASSERT_TRUE(request);
    EXPECT_EQ(request->method, u"POST");
    EXPECT_EQ(request->body, R"({"namespace":"unit","objectIds":["u1","zz"]})");

    server.route(QStringLiteral("local-cache/r/tenant/resolve.ajax"),
                 [](const RecordedRequest&) { return FakeReply::text(500, "secret-id-list"); });
    EXPECT_THROW(awaitTask(api->resolve(LocalCacheSource::tenant, QStringLiteral("unit"),
                                        {QStringLiteral("secret-id")})),
                 HttpException);
    for (const QString& line : consoleLines) {
        EXPECT_FALSE(line.contains(u"secret-id")) << line.toStdString();
        EXPECT_FALSE(line.contains(u"千克")) << line.toStdString();
        EXPECT_FALSE(line.contains(u"resolve.ajax")) << line.toStdString();
    }
    // An ordinary call is logged with its path and reply.
    awaitTask(api->head(LocalCacheSource::master));
    EXPECT_TRUE(consoleLines.join(u'\n').contains(u"master/head.ajax"));
}

TEST_F(DioLocalCacheApiTest, AReplyWithoutBodyIsRefused) {
    server.route(QStringLiteral("local-cache/r/master/head.ajax"),
                 [](const RecordedRequest&) { return FakeReply::text(200, "", "application/json"); });
    try {
        awaitTask(api->head(LocalCacheSource::master));
        FAIL() << "no failure";
    } catch (const StateError& e) {
        EXPECT_EQ(e.message(), u"Empty Local-cache response");
    }
}
