#include "app/dao/http_test_fixture.h"
#include "rebuild_test_handlers.h"
#include "services/tenant_test_data/tenant_test_data_runner.h"
#include "utils/json_reader.h"

#include <QCoroFuture>
#include <QScopeGuard>
#include <QTimeZone>
#include <gtest/gtest.h>

namespace {

const QDateTime& runnerTestNow() {
    static const QDateTime now(QDate(2024, 1, 31), QTime(20, 0), Qt::UTC);
    return now;
}

JsonObject runnerTestOptions() {
    return JsonReader::parse(QStringLiteral(
                                 R"({"targetTenantId":"T-9","protocolVersion":1,"eligible":true,)"
                                 R"("allowBusinessClear":true,"allowAllClear":true,"allowRebuild":true,)"
                                 R"("capabilities":["native-tenant-rbac-v1","target-admission-v1","scoped-clear-v1",)"
                                 R"("local-cache-reset-v1","template-resource-preflight-v1","template-runner-v1"]})"))
        .toObject();
}

JsonObject runnerTestReceipt(const QString& outcome = QStringLiteral("COMPLETED")) {
    JsonObject receipt = JsonReader::parse(QStringLiteral(
                                               R"({"protocolVersion":1,"targetTenantId":"T-9","mode":"ALL",)"
                                               R"("inventoryVersion":"tenant-test-data-v1-release-20261111",)"
                                               R"("automaticReplayAllowed":false,"complete":true,)"
                                               R"("stages":{"database":"COMMITTED","databaseCache":"COMPLETED",)"
                                               R"("cache":"COMPLETED"}})"))
                             .toObject();
    receipt.insert(QStringLiteral("outcome"), outcome);
    return receipt;
}

QStringList runnerTestSteps(const QList<RebuildProgress>& progress) {
    QStringList out;
    for (const RebuildProgress& step : progress)
        out.append(step.phase + (step.key ? QStringLiteral(":") + *step.key : QString()) + QStringLiteral(" ") +
                   QString::number(step.completed) + QStringLiteral("/") + QString::number(step.total));
    return out;
}

class TenantTestDataRunnerTest : public HttpFixture {
protected:
    void SetUp() override {
        HttpFixture::SetUp();
        registry = rebuildTestRegistry();
        registry->registerTemplate(rebuildTestDocument(), rebuildTestLabels(3));
        runner = std::make_unique<TenantTestDataRunner>(registry, [] { return runnerTestNow(); });
        http = std::make_shared<RebuildHttp>(dio->dio(), 42);
        server.routeSuccess(QStringLiteral("application/g/tenant_test_data/target.ajax"), QStringLiteral("T-9"));
        setOptions(runnerTestOptions());
        server.routeSuccess(RebuildHttp::updateTenantListRoute(), JsonObject{});
        server.routeSuccess(QStringLiteral("application/g/choose_tenant.ajax"),
                            JsonObject{{QStringLiteral("tenantId"), 42}});
        server.routeSuccess(RebuildHttp::preflightRoute(),
                            JsonObject{{QStringLiteral("protocolVersion"), 1},
                                       {QStringLiteral("targetTenantId"), QStringLiteral("T-9")},
                                       {QStringLiteral("mode"), QStringLiteral("ALL")},
                                       {QStringLiteral("ready"), true},
                                       {QStringLiteral("inventoryVersion"), RebuildHttp::inventoryVersion()}});
        server.routeSuccess(RebuildHttp::clearRoute(), runnerTestReceipt());
        server.route(QStringLiteral("test/item/create.ajax"), [](const RecordedRequest& request) {
            return FakeReply::success(JsonObject{
                {QStringLiteral("id"), QString(QStringLiteral("id-") + request.json()[QLatin1StringView("name")].toString())}});
        });
        server.route(QStringLiteral("test/item/get.ajax"), [](const RecordedRequest& request) {
            return FakeReply::success(
                JsonObject{{QStringLiteral("name"), request.queryValue(QStringLiteral("id")).mid(3)}});
        });
    }

public:
    using HttpFixture::server;

    void setOptions(const JsonObject& options) {
        server.routeSuccess(QStringLiteral("application/g/tenant_test_data/options.ajax"), options);
    }

protected:
    RebuildReport runOnce(const QString& intent = QStringLiteral("desktop-1-1")) {
        QFuture<RebuildReport> future = runner->run(
            http, intent, [this](const RebuildProgress& step) { seen.append(step); }, QStringLiteral("demo"),
            QStringLiteral("1"));
        return awaitTask(runnerTestAwait(future));
    }

    static QCoro::Task<RebuildReport> runnerTestAwait(QFuture<RebuildReport> future) {
        co_return co_await future;
    }

    std::shared_ptr<RebuildRegistry> registry;
    std::unique_ptr<TenantTestDataRunner> runner;
    std::shared_ptr<RebuildHttp> http;
    QList<RebuildProgress> seen;
};

}  // namespace

TEST_F(TenantTestDataRunnerTest, ACompleteRunClearsCreatesVerifiesAndReportsInOrder) {
    const RebuildReport report = runOnce();
    EXPECT_TRUE(report.successful());
    EXPECT_EQ(report.writeState, RebuildWriteState::confirmed);
    EXPECT_FALSE(report.error);
    const QStringList expected{"preflight 0/3", "clear 0/3",   "context 0/3", "create:a 0/3",
                               "created:a 1/3", "create:b 1/3", "created:b 2/3", "create:c 2/3",
                               "created:c 3/3", "verify 3/3",  "completed 3/3"};
    EXPECT_EQ(runnerTestSteps(report.progress), expected);
    EXPECT_EQ(runnerTestSteps(seen), expected);
    EXPECT_EQ(report.receipts.keys(), (QStringList{"a", "b", "c"}));
    EXPECT_EQ(report.checks.keys(), (QStringList{"a", "b", "c", "check:all"}));
    EXPECT_EQ(report.checks.value(u"check:all"),
              JsonValue(JsonObject{{QStringLiteral("ids"), JsonArray{QStringLiteral("id-甲"), QStringLiteral("id-乙"),
                                                                    QStringLiteral("id-丙")}}}));
    // b resolved a's receipt.
    const auto creates = server.requests(QStringLiteral("test/item/create.ajax"));
    ASSERT_EQ(creates.size(), 3);
    EXPECT_EQ(creates.at(1).json()[QLatin1StringView("refIds")], JsonValue(JsonArray{QStringLiteral("id-甲")}));
    EXPECT_EQ(server.requestCount(QStringLiteral("application/g/choose_tenant.ajax")), 2);
    EXPECT_EQ(server.lastRequest(RebuildHttp::clearRoute())->queryValue(QStringLiteral("mode")), QStringLiteral("ALL"));

    const JsonValue json = report.toJson();
    EXPECT_EQ(json.toObject().keys(),
              (QStringList{"intentId", "template", "targetTenantId", "mode", "protocolVersion", "requiredResources",
                           "uncertainRequest", "anchorAt", "tenantId", "outcome", "phase", "receipts", "progress",
                           "clearResult", "checks", "error", "automaticReplayAllowed"}));
    EXPECT_EQ(json[QLatin1StringView("anchorAt")], JsonValue(QStringLiteral("2024-02-01T04:00:00.000+08:00")));
    EXPECT_EQ(json[QLatin1StringView("template")], JsonValue(QStringLiteral("demo@1")));
    EXPECT_EQ(json[QLatin1StringView("targetTenantId")], JsonValue(QStringLiteral("T-9")));
    EXPECT_EQ(json[QLatin1StringView("outcome")], JsonValue(QStringLiteral("confirmed")));
    EXPECT_EQ(json[QLatin1StringView("uncertainRequest")], JsonValue());
    EXPECT_EQ(json[QLatin1StringView("receipts")][QLatin1StringView("a")],
              JsonValue(JsonObject{{QStringLiteral("id"), QStringLiteral("id-甲")},
                                   {QStringLiteral("facts"), JsonObject{{QStringLiteral("name"), QStringLiteral("甲")}}}}));
    EXPECT_EQ(json[QLatin1StringView("clearResult")][QLatin1StringView("outcome")], JsonValue(QStringLiteral("COMPLETED")));
    EXPECT_EQ(json[QLatin1StringView("automaticReplayAllowed")], JsonValue(false));
}

TEST_F(TenantTestDataRunnerTest, EveryRunNeedsANewExplicitIntentAndARegisteredTemplate) {
    setOptions(JsonObject{});  // the first run fails in preflight
    const RebuildReport failed = runOnce(QStringLiteral("intent-1"));
    EXPECT_EQ(failed.writeState, RebuildWriteState::failed);
    auto startFailure = [this](const QString& intent, const QString& id) -> QString {
        try {
            runner->run(http, intent, {}, id, QStringLiteral("1"));
        } catch (const TarnoError& error) {
            return error.message();
        }
        return QStringLiteral("<started>");
    };
    const int before = server.requests().size();
    EXPECT_EQ(startFailure(QStringLiteral("intent-1"), QStringLiteral("demo")),
              QStringLiteral("new_explicit_intent_required"));
    EXPECT_EQ(startFailure(QStringLiteral("   "), QStringLiteral("demo")), QStringLiteral("explicit_intent_required"));
    EXPECT_EQ(startFailure(QStringLiteral("intent-2"), QStringLiteral("nope")),
              QStringLiteral("unregistered_template_version"));
    EXPECT_EQ(server.requests().size(), before);
}

TEST_F(TenantTestDataRunnerTest, ASecondRunWhileOneIsInProgressSharesItsFuture) {
    HandlerGate gate;
    auto release = qScopeGuard([gate] { gate.release(); });
    server.route(QStringLiteral("application/g/tenant_test_data/target.ajax"), [gate](const RecordedRequest&) {
        gate.wait();
        return FakeReply::success(QStringLiteral("T-9"));
    });
    QFuture<RebuildReport> first = runner->run(http, QStringLiteral("one"), {}, QStringLiteral("demo"), QStringLiteral("1"));
    EXPECT_TRUE(runner->running());
    QFuture<RebuildReport> second =
        runner->run(http, QStringLiteral("two"), {}, QStringLiteral("other"), QStringLiteral("9"));
    gate.release();
    const RebuildReport a = awaitTask(runnerTestAwait(first));
    const RebuildReport b = awaitTask(runnerTestAwait(second));
    EXPECT_EQ(a.intentId, QStringLiteral("one"));
    EXPECT_EQ(b.intentId, QStringLiteral("one"));
    EXPECT_TRUE(a.successful());
    EXPECT_FALSE(runner->running());
    EXPECT_EQ(server.requestCount(QStringLiteral("application/g/tenant_test_data/target.ajax")), 1);
}

TEST_F(TenantTestDataRunnerTest, StopsAndReportsEachKindOfFailure) {
    struct Case {
        const char* name;
        std::function<void(TenantTestDataRunnerTest&)> arrange;
        RebuildWriteState state;
        QString phase;
        QString error;
        int receipts;
        bool cleared;
        bool uncertain;
    };
    const Case cases[] = {
        {"no rbac capability",
         [](TenantTestDataRunnerTest& t) {
             JsonObject options = runnerTestOptions();
             options.insert(QStringLiteral("capabilities"), JsonArray{QStringLiteral("template-runner-v1")});
             t.setOptions(options);
         },
         RebuildWriteState::failed, "preflight", "unsupported_target_contract", 0, false, false},
        {"rebuild not allowed",
         [](TenantTestDataRunnerTest& t) {
             JsonObject options = runnerTestOptions();
             options.insert(QStringLiteral("allowRebuild"), false);
             t.setOptions(options);
         },
         RebuildWriteState::failed, "preflight", "unsupported_target_contract", 0, false, false},
        {"clear preflight not ready",
         [](TenantTestDataRunnerTest& t) {
             t.server.routeSuccess(RebuildHttp::preflightRoute(), JsonObject{{QStringLiteral("ready"), false}});
         },
         RebuildWriteState::failed, "preflight", "unsupported_clear_contract", 0, false, false},
        {"target read refused",
         [](TenantTestDataRunnerTest& t) {
             t.server.route(QStringLiteral("application/g/tenant_test_data/target.ajax"),
                            [](const RecordedRequest&) { return FakeReply::envelope(false); });
         },
         RebuildWriteState::failed, "preflight", "rebuild_http_failed:application/g/tenant_test_data/target.ajax", 0,
         false, false},
        {"clear partial",
         [](TenantTestDataRunnerTest& t) {
             t.server.routeSuccess(RebuildHttp::clearRoute(), runnerTestReceipt(QStringLiteral("PARTIAL")));
         },
         RebuildWriteState::failed, "clear", "clear_incomplete", 0, true, false},
        {"clear unknown",
         [](TenantTestDataRunnerTest& t) {
             t.server.routeSuccess(RebuildHttp::clearRoute(), runnerTestReceipt(QStringLiteral("UNKNOWN")));
         },
         RebuildWriteState::unknown, "clear", "clear_incomplete", 0, true, true},
        {"clear reply malformed",
         [](TenantTestDataRunnerTest& t) { t.server.routeSuccess(RebuildHttp::clearRoute(), JsonObject{}); },
         RebuildWriteState::unknown, "clear", "rebuild_http_unknown:tenant/w/test_data/clear.ajax", 0, false, true},
        {"second create reply unreadable",
         [](TenantTestDataRunnerTest& t) {
             t.server.route(QStringLiteral("test/item/create.ajax"), [](const RecordedRequest& request) {
                 const QString name = request.json()[QLatin1StringView("name")].toString();
                 return name == QStringLiteral("乙") ? FakeReply::success(JsonArray{})
                                                    : FakeReply::success(JsonObject{{QStringLiteral("id"), QString(QStringLiteral("id-") + name)}});
             });
         },
         RebuildWriteState::unknown, "create", "object_required", 1, true, true},
        {"verify read fails",
         [](TenantTestDataRunnerTest& t) {
             t.server.route(QStringLiteral("test/item/get.ajax"), [](const RecordedRequest& request) {
                 return request.queryValue(QStringLiteral("id")) == QStringLiteral("id-乙")
                            ? FakeReply::envelope(false)
                            : FakeReply::success(
                                  JsonObject{{QStringLiteral("name"), request.queryValue(QStringLiteral("id")).mid(3)}});
             });
         },
         RebuildWriteState::failed, "verify", "rebuild_http_failed:test/item/get.ajax", 3, true, false},
    };
    for (const Case& c : cases) {
        SetUp();
        c.arrange(*this);
        server.clearRequests();
        const RebuildReport report = runOnce(QStringLiteral("intent"));
        EXPECT_EQ(report.writeState, c.state) << c.name;
        EXPECT_EQ(report.phase, c.phase) << c.name;
        EXPECT_EQ(report.error, std::optional<QString>(c.error)) << c.name;
        EXPECT_EQ(report.receipts.size(), c.receipts) << c.name;
        EXPECT_EQ(report.clearResult.has_value(), c.cleared) << c.name;
        EXPECT_EQ(report.uncertainRequest.has_value(), c.uncertain) << c.name;
        EXPECT_FALSE(report.successful()) << c.name;
        if (c.phase == QLatin1String("preflight")) {
            EXPECT_EQ(server.requestCount(RebuildHttp::clearRoute()), 0) << c.name;
        }
        if (c.phase == QLatin1String("verify")) {
            EXPECT_EQ(report.checks.keys(), QStringList{QStringLiteral("a")}) << c.name;
        }
        if (c.phase == QLatin1String("create")) {
            EXPECT_EQ(report.uncertainRequest->value(u"route"), JsonValue(QStringLiteral("test/item/create.ajax")))
                << c.name;
        }
        TearDown();
    }
}

TEST(RebuildReportTest, SuccessfulNeedsConfirmedWritesAndTheCompletedPhase) {
    RebuildReport report;
    report.writeState = RebuildWriteState::confirmed;
    report.phase = QStringLiteral("verify");
    EXPECT_FALSE(report.successful());
    report.phase = QStringLiteral("completed");
    EXPECT_TRUE(report.successful());
    report.writeState = RebuildWriteState::unknown;
    EXPECT_FALSE(report.successful());
}

TEST(RebuildRefreshResultTest, ReportsWhetherTheRefreshCompletedWithoutFailing) {
    EXPECT_TRUE(awaitTask(RebuildRefreshResult::run([]() -> QCoro::Task<> { co_return; })).succeeded);
    EXPECT_FALSE(awaitTask(RebuildRefreshResult::run([]() -> QCoro::Task<> {
                     throw StateError(QStringLiteral("tenant_list_closed"));
                     co_return;
                 })).succeeded);
}
