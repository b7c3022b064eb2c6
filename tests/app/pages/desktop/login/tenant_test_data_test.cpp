#include "app/dao/http_test_fixture.h"
#include "app/services/tenant_test_data/rebuild_test_handlers.h"
#include "pages/desktop/login/tenant_test_data_controller.h"
#include "pages/desktop/login/tenant_test_data_dialog.h"
#include "services/tenant_test_data/tenant_test_data_registry.h"
#include "utils/json_reader.h"

#include <QApplication>
#include <QCoreApplication>
#include <QCoroFuture>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

JsonObject tenantDataTestOptions() {
    return JsonReader::parse(QStringLiteral(
                                 R"({"targetTenantId":"T-9","protocolVersion":1,"eligible":true,)"
                                 R"("allowBusinessClear":true,"allowAllClear":true,"allowRebuild":true,)"
                                 R"("capabilities":["native-tenant-rbac-v1","target-admission-v1","scoped-clear-v1",)"
                                 R"("local-cache-reset-v1","template-resource-preflight-v1","template-runner-v1"]})"))
        .toObject();
}

JsonObject tenantDataTestPreflight(const QString& mode) {
    return JsonObject{{QStringLiteral("protocolVersion"), 1},
                      {QStringLiteral("targetTenantId"), QStringLiteral("T-9")},
                      {QStringLiteral("mode"), mode},
                      {QStringLiteral("ready"), true},
                      {QStringLiteral("inventoryVersion"), RebuildHttp::inventoryVersion()}};
}

JsonObject tenantDataTestReceipt(const QString& mode, const QString& outcome) {
    JsonObject receipt = JsonReader::parse(QStringLiteral(
                                               R"({"protocolVersion":1,"targetTenantId":"T-9",)"
                                               R"("inventoryVersion":"tenant-test-data-v1-release-20261111",)"
                                               R"("automaticReplayAllowed":false,"complete":true,)"
                                               R"("stages":{"database":"COMMITTED","databaseCache":"COMPLETED",)"
                                               R"("cache":"COMPLETED"}})"))
                             .toObject();
    receipt.insert(QStringLiteral("mode"), mode);
    receipt.insert(QStringLiteral("outcome"), outcome);
    return receipt;
}

QCoro::Task<> tenantDataTestAwait(QFuture<void> future) {
    co_await future;
}

// The controller over the fixture server, with leave and recover recorded.
class TenantTestDataControllerTest : public HttpFixture {
public:
    using HttpFixture::server;

    void SetUp() override {
        HttpFixture::SetUp();
        server.routeSuccess(RebuildHttp::updateTenantListRoute(), JsonObject{});
        server.routeSuccess(QStringLiteral("application/g/choose_tenant.ajax"),
                            JsonObject{{QStringLiteral("tenantId"), 42}});
        server.route(RebuildHttp::preflightRoute(), [](const RecordedRequest& request) {
            return FakeReply::success(tenantDataTestPreflight(request.queryValue(QStringLiteral("mode"))));
        });
        routeClear(QStringLiteral("COMPLETED"));
        makeController();
    }

    void routeClear(const QString& outcome) {
        server.route(RebuildHttp::clearRoute(), [outcome](const RecordedRequest& request) {
            return FakeReply::success(tenantDataTestReceipt(request.queryValue(QStringLiteral("mode")), outcome));
        });
    }

    void makeController(std::shared_ptr<RebuildRegistry> registry = rebuildTestRegistry()) {
        auto options = this->options;
        auto steps = this->steps;
        auto recoverFails = this->recoverFails;
        HttpClient* client = &dio->dio();
        controller = std::make_shared<DesktopTenantTestDataController>(
            [client, steps](qint64 id) {
                steps->append(QStringLiteral("client %1").arg(id));
                return std::make_shared<RebuildHttp>(*client, id);
            },
            [steps]() -> QCoro::Task<> {
                steps->append(QStringLiteral("leave"));
                co_return;
            },
            [options](qint64) -> QCoro::Task<std::optional<TenantTestDataOptionsVo>> {
                if (!*options)
                    co_return std::nullopt;
                co_return TenantTestDataOptionsVo::fromJson(**options);
            },
            [steps, recoverFails](qint64 id) -> QCoro::Task<> {
                steps->append(QStringLiteral("recover %1").arg(id));
                if (*recoverFails)
                    throw StateError(QStringLiteral("tenant_list_closed"));
                co_return;
            },
            std::move(registry), sceneClock);
    }

    void runClear(TenantTestDataClearMode mode) {
        awaitTask(tenantDataTestAwait(controller->execute(mode, 42, std::nullopt)));
    }

    std::shared_ptr<std::optional<JsonObject>> options =
        std::make_shared<std::optional<JsonObject>>(tenantDataTestOptions());
    std::shared_ptr<QStringList> steps = std::make_shared<QStringList>();
    std::shared_ptr<bool> recoverFails = std::make_shared<bool>(false);
    std::shared_ptr<DesktopTenantTestDataController> controller;
    // The controller's own clock: the client's time-outs follow the fixture's.
    FakeClock sceneClock;
};

}  // namespace

TEST_F(TenantTestDataControllerTest, ClearLeavesClearsAndRefreshesInOrder) {
    int notifications = 0;
    QObject::connect(controller.get(), &DesktopTenantTestDataController::changed, [&] { ++notifications; });
    runClear(TenantTestDataClearMode::business);
    EXPECT_EQ(*steps, (QStringList{"client 42", "leave", "recover 42"}));
    EXPECT_EQ(controller->writeState(), RebuildWriteState::confirmed);
    EXPECT_TRUE(controller->successful());
    EXPECT_FALSE(controller->error());
    EXPECT_EQ(controller->refreshed(), true);
    EXPECT_FALSE(controller->running());
    ASSERT_TRUE(controller->progress());
    EXPECT_EQ(controller->progress()->phase, QStringLiteral("completed"));
    EXPECT_EQ(controller->progress()->completed, 1);
    EXPECT_EQ(controller->progress()->total, 1);
    const auto clear = server.lastRequest(RebuildHttp::clearRoute());
    ASSERT_TRUE(clear);
    EXPECT_EQ(clear->queryValue(QStringLiteral("mode")), QStringLiteral("BUSINESS"));
    EXPECT_EQ(clear->queryValue(QStringLiteral("targetTenantId")), QStringLiteral("T-9"));
    EXPECT_FALSE(clear->rawQuery.contains(QStringLiteral("requiredResources")));
    EXPECT_GE(notifications, 3);
    EXPECT_TRUE(controller->roundId()->startsWith(QStringLiteral("desktop-")));
    EXPECT_TRUE(controller->roundId()->endsWith(QStringLiteral("-1")));
    runClear(TenantTestDataClearMode::all);
    EXPECT_TRUE(controller->roundId()->endsWith(QStringLiteral("-2")));
    EXPECT_EQ(server.lastRequest(RebuildHttp::clearRoute())->queryValue(QStringLiteral("mode")), QStringLiteral("ALL"));
}

TEST_F(TenantTestDataControllerTest, ClearFailuresBecomeTheRoundsOutcomeAndTheRefreshStillRuns) {
    struct Case {
        const char* name;
        std::function<void(TenantTestDataControllerTest&)> arrange;
        TenantTestDataClearMode mode;
        RebuildWriteState state;
        std::optional<QString> error;
        QString phase;
    };
    const QString notSent = QStringLiteral("；尚未发送清理请求");
    const Case cases[] = {
        {"executor unavailable",
         [](TenantTestDataControllerTest& t) {
             t.options->value().insert(QStringLiteral("disabledReason"), QStringLiteral("clear_executor_unavailable"));
         },
         TenantTestDataClearMode::business, RebuildWriteState::failed,
         QStringLiteral("读取目标企业清理资格失败：服务端清理执行器尚未就绪，请部署支持清理的后端") + notSent,
         "preflight"},
        {"no target", [](TenantTestDataControllerTest& t) { t.options->reset(); }, TenantTestDataClearMode::business,
         RebuildWriteState::failed,
         QStringLiteral("读取目标企业清理资格失败：服务端未返回可用目标，请核对有效成员身份、测试数据白名单及企业清理开关") +
             notSent,
         "preflight"},
        {"not eligible without reason",
         [](TenantTestDataControllerTest& t) { t.options->value().insert(QStringLiteral("eligible"), false); },
         TenantTestDataClearMode::business, RebuildWriteState::failed,
         QStringLiteral("读取目标企业清理资格失败：目标企业不可用，请核对有效成员身份、服务端测试数据白名单及企业清理开关") +
             notSent,
         "preflight"},
        {"other reason",
         [](TenantTestDataControllerTest& t) {
             t.options->value().insert(QStringLiteral("disabledReason"), QStringLiteral("whitelist"));
         },
         TenantTestDataClearMode::business, RebuildWriteState::failed,
         QStringLiteral("读取目标企业清理资格失败：服务端未开放目标企业清理：whitelist") + notSent, "preflight"},
        {"all clear not allowed",
         [](TenantTestDataControllerTest& t) { t.options->value().insert(QStringLiteral("allowAllClear"), false); },
         TenantTestDataClearMode::all, RebuildWriteState::failed,
         QStringLiteral("读取目标企业清理资格失败：服务端未支持所选清理范围或缺少清理所需能力，请更新后端并核对功能配置") +
             notSent,
         "preflight"},
        {"preflight other inventory",
         [](TenantTestDataControllerTest& t) {
             JsonObject answer = tenantDataTestPreflight(QStringLiteral("BUSINESS"));
             answer.insert(QStringLiteral("inventoryVersion"), QStringLiteral("v2"));
             t.server.routeSuccess(RebuildHttp::preflightRoute(), answer);
         },
         TenantTestDataClearMode::business, RebuildWriteState::failed,
         QStringLiteral("清理预检失败：服务端清理预检协议、范围或清单版本不兼容，请更新配套后端") + notSent, "preflight"},
        {"choose refused",
         [](TenantTestDataControllerTest& t) {
             t.server.route(QStringLiteral("application/g/choose_tenant.ajax"),
                            [](const RecordedRequest&) { return FakeReply::envelope(false, {}, QStringLiteral("无此企业")); });
         },
         TenantTestDataClearMode::business, RebuildWriteState::failed, QStringLiteral("选择目标企业失败：无此企业"),
         "preflight"},
        {"clear unknown", [](TenantTestDataControllerTest& t) { t.routeClear(QStringLiteral("UNKNOWN")); },
         TenantTestDataClearMode::all, RebuildWriteState::unknown, std::nullopt, "clear"},
        {"clear partial", [](TenantTestDataControllerTest& t) { t.routeClear(QStringLiteral("PARTIAL")); },
         TenantTestDataClearMode::all, RebuildWriteState::failed, std::nullopt, "clear"},
        {"clear connection lost",
         [](TenantTestDataControllerTest& t) {
             t.server.route(RebuildHttp::clearRoute(),
                            [](const RecordedRequest&) { return FakeReply::text(502, "bad gateway"); });
         },
         TenantTestDataClearMode::all, RebuildWriteState::unknown,
         QStringLiteral("清理数据失败：请求未取得有效响应（badResponse），请检查网络或服务端状态"), "clear"},
    };
    for (const Case& c : cases) {
        *options = tenantDataTestOptions();
        SetUp();
        steps->clear();
        c.arrange(*this);
        runClear(c.mode);
        EXPECT_EQ(controller->writeState(), c.state) << c.name;
        EXPECT_EQ(controller->error(), c.error) << c.name;
        EXPECT_EQ(controller->progress()->phase, c.phase) << c.name;
        EXPECT_FALSE(controller->successful()) << c.name;
        EXPECT_EQ(steps->last(), QStringLiteral("recover 42")) << c.name;
        EXPECT_EQ(controller->refreshed(), true) << c.name;
        TearDown();
    }
}

TEST_F(TenantTestDataControllerTest, RefusesUnclearRequestsAndSharesTheRunningRound) {
    for (auto [mode, manifest] : {std::pair<std::optional<TenantTestDataClearMode>, bool>{std::nullopt, false},
                                  std::pair<std::optional<TenantTestDataClearMode>, bool>{TenantTestDataClearMode::all, true}}) {
        std::optional<RebuildManifest> chosen;
        if (manifest)
            chosen = RebuildManifest{QStringLiteral("demo"), QStringLiteral("1"), {}, {}, {}, {}};
        try {
            controller->execute(mode, 42, chosen);
            ADD_FAILURE() << "an unclear request started";
        } catch (const ArgumentError& error) {
            EXPECT_EQ(error.message(), QStringLiteral("Choose a clear mode or a registered template"));
        }
    }
    EXPECT_FALSE(controller->roundId());
    EXPECT_TRUE(steps->isEmpty());
    EXPECT_THROW(controller->execute(TenantTestDataClearMode::all, 0, std::nullopt), ArgumentError);
    try {
        controller->execute(std::nullopt, 42, RebuildManifest{QStringLiteral("nope"), QStringLiteral("1"), {}, {}, {}, {}});
        ADD_FAILURE() << "an unregistered template started";
    } catch (const FormatException& error) {
        EXPECT_EQ(error.message(), QStringLiteral("unregistered_template_version"));
    }

    HandlerGate gate;
    auto release = qScopeGuard([gate] { gate.release(); });
    server.route(RebuildHttp::preflightRoute(), [gate](const RecordedRequest& request) {
        gate.wait();
        return FakeReply::success(tenantDataTestPreflight(request.queryValue(QStringLiteral("mode"))));
    });
    QFuture<void> first = controller->execute(TenantTestDataClearMode::business, 42, std::nullopt);
    EXPECT_TRUE(controller->running());
    EXPECT_THROW(controller->replaceTemplates(rebuildTestRegistry(), QStringLiteral("/x")), StateError);
    const QDateTime anchor = controller->anchor();
    sceneClock.advance(std::chrono::hours(1));
    controller->prepareConfirmation();
    EXPECT_EQ(controller->anchor(), anchor);
    controller->execute(TenantTestDataClearMode::all, 42, std::nullopt);
    gate.release();
    awaitTask(tenantDataTestAwait(first));
    EXPECT_EQ(server.requestCount(RebuildHttp::clearRoute()), 1);
    EXPECT_TRUE(controller->roundId()->endsWith(QStringLiteral("-1")));
    controller->prepareConfirmation();
    EXPECT_EQ(controller->anchor(), sceneClock.now());
}

TEST_F(TenantTestDataControllerTest, RebuildRunsTheTemplateAndAFailedRefreshIsKept) {
    auto registry = rebuildTestRegistry();
    registry->registerTemplate(rebuildTestDocument(), rebuildTestLabels(3));
    makeController(registry);
    server.routeSuccess(QStringLiteral("application/g/tenant_test_data/target.ajax"), QStringLiteral("T-9"));
    server.routeSuccess(QStringLiteral("application/g/tenant_test_data/options.ajax"), tenantDataTestOptions());
    server.route(QStringLiteral("test/item/create.ajax"), [](const RecordedRequest& request) {
        return FakeReply::success(JsonObject{
            {QStringLiteral("id"), QString(QStringLiteral("id-") + request.json()[QLatin1StringView("name")].toString())}});
    });
    server.route(QStringLiteral("test/item/get.ajax"), [](const RecordedRequest& request) {
        return FakeReply::success(JsonObject{{QStringLiteral("name"), request.queryValue(QStringLiteral("id")).mid(3)}});
    });
    *recoverFails = true;
    QStringList phases;
    QObject::connect(controller.get(), &DesktopTenantTestDataController::changed, [&] {
        if (controller->progress())
            phases.append(controller->progress()->phase);
    });
    const RebuildManifest manifest = registry->manifests().first();
    awaitTask(tenantDataTestAwait(controller->execute(std::nullopt, 42, manifest)));
    ASSERT_TRUE(controller->report());
    EXPECT_TRUE(controller->successful());
    EXPECT_EQ(controller->report()->intentId, *controller->roundId());
    EXPECT_EQ(controller->report()->anchorAt, controller->anchorAt());
    EXPECT_EQ(controller->writeState(), RebuildWriteState::confirmed);
    EXPECT_EQ(controller->refreshed(), false);
    EXPECT_TRUE(phases.contains(QStringLiteral("created")));
    EXPECT_EQ(*steps, (QStringList{"client 42", "leave", "recover 42"}));
}

TEST(TenantTestDataPermitsTest, NeedsAdmissionEligibilityAScopeAndTheClearCapabilities) {
    struct Case {
        const char* name;
        std::function<void(JsonObject&)> mutate;
        bool permitted;
    };
    const Case cases[] = {
        {"full", [](JsonObject&) {}, true},
        {"protocol 2", [](JsonObject& o) { o.insert(QStringLiteral("protocolVersion"), 2); }, false},
        {"not eligible", [](JsonObject& o) { o.insert(QStringLiteral("eligible"), false); }, false},
        {"empty target", [](JsonObject& o) { o.insert(QStringLiteral("targetTenantId"), QStringLiteral("")); }, false},
        {"no scope",
         [](JsonObject& o) {
             o.insert(QStringLiteral("allowBusinessClear"), false);
             o.insert(QStringLiteral("allowAllClear"), false);
             o.insert(QStringLiteral("allowRebuild"), false);
         },
         false},
        {"only rebuild",
         [](JsonObject& o) {
             o.insert(QStringLiteral("allowBusinessClear"), false);
             o.insert(QStringLiteral("allowAllClear"), JsonValue());
         },
         true},
        {"no cache reset",
         [](JsonObject& o) {
             o.insert(QStringLiteral("capabilities"),
                      JsonArray{QStringLiteral("target-admission-v1"), QStringLiteral("native-tenant-rbac-v1"),
                                QStringLiteral("scoped-clear-v1")});
         },
         false},
    };
    for (const Case& c : cases) {
        JsonObject options = tenantDataTestOptions();
        c.mutate(options);
        EXPECT_EQ(DesktopTenantTestDataController::permits(TenantTestDataOptionsVo::fromJson(options)), c.permitted)
            << c.name;
    }
}

namespace {

TenantVo tenantDataTestTenant(std::optional<QString> clearAllow = QStringLiteral("Y")) {
    TenantVo tenant;
    tenant.id = 42;
    tenant.name = QStringLiteral("演示机械厂");
    tenant.clearAllow = std::move(clearAllow);
    return tenant;
}

template <class T>
T* tenantDataChild(QWidget* root, const QString& name) {
    T* child = root->findChild<T*>(name);
    EXPECT_TRUE(child) << name.toStdString();
    return child;
}

QString tenantDataText(QWidget* root, const QString& name) {
    QLabel* label = tenantDataChild<QLabel>(root, name);
    return label && label->isVisibleTo(root) ? label->text() : QString();
}

void tenantDataScreenshot(QWidget* widget, const QString& name) {
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/../screenshots");
    QDir().mkpath(folder);
    widget->adjustSize();
    EXPECT_TRUE(widget->grab().save(folder + QLatin1Char('/') + name));
}

class TenantTestDataDialogTest : public TenantTestDataControllerTest {
protected:
    DesktopTenantTestDataDialog* openDialog(bool rebuild, DesktopTenantTestDataDialog::Options dialogOptions = {}) {
        auto* dialog = new DesktopTenantTestDataDialog(tenantDataTestTenant(), controller, rebuild,
                                                       std::move(dialogOptions));
        dialog->setAttribute(Qt::WA_DeleteOnClose, false);
        dialogs.emplace_back(dialog);
        dialog->show();
        return dialog;
    }
    void clickAndSettle(QWidget* root, const QString& name) {
        QPushButton* button = tenantDataChild<QPushButton>(root, name);
        ASSERT_TRUE(button);
        ASSERT_TRUE(button->isEnabled()) << name.toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
        ASSERT_TRUE(waitUntil([this] { return !controller->running(); }));
        processEventsFor(std::chrono::milliseconds(0));
    }
    void TearDown() override {
        dialogs.clear();
        TenantTestDataControllerTest::TearDown();
    }
    std::vector<std::unique_ptr<DesktopTenantTestDataDialog>> dialogs;
};

}  // namespace

TEST_F(TenantTestDataDialogTest, MenuShowsOnlyForEnterprisesThatAllowItAndLocksWhileARoundRuns) {
    QWidget card;
    for (const std::optional<QString>& flag : {std::optional<QString>(), std::optional<QString>(QStringLiteral("N")),
                                               std::optional<QString>(QStringLiteral("y"))})
        EXPECT_FALSE(DesktopTenantTestDataActions::create(tenantDataTestTenant(flag), controller, {}, &card));
    DesktopTenantTestDataActions* actions =
        DesktopTenantTestDataActions::create(tenantDataTestTenant(), controller, {}, &card);
    ASSERT_TRUE(actions);
    EXPECT_EQ(actions->objectName(), QStringLiteral("tenant-data-menu-42"));
    ASSERT_TRUE(actions->menu());
    QStringList entries;
    for (QAction* action : actions->menu()->actions())
        entries.append(action->text());
    EXPECT_EQ(entries, (QStringList{QStringLiteral("清空数据"), QStringLiteral("测试数据重建")}));
    EXPECT_TRUE(actions->isEnabled());

    HandlerGate gate;
    auto release = qScopeGuard([gate] { gate.release(); });
    server.route(RebuildHttp::preflightRoute(), [gate](const RecordedRequest& request) {
        gate.wait();
        return FakeReply::success(tenantDataTestPreflight(request.queryValue(QStringLiteral("mode"))));
    });
    sceneClock.advance(std::chrono::minutes(5));
    std::unique_ptr<DesktopTenantTestDataDialog> dialog(actions->open(false));
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    EXPECT_EQ(controller->anchor(), sceneClock.now());
    QTest::mouseClick(tenantDataChild<QPushButton>(dialog.get(), QStringLiteral("tenant-data-confirm")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return controller->running(); }));
    processEventsFor(std::chrono::milliseconds(0));
    EXPECT_FALSE(actions->isEnabled());
    EXPECT_FALSE(tenantDataChild<QRadioButton>(dialog.get(), QStringLiteral("tenantDataModeAll"))->isEnabled());
    EXPECT_FALSE(tenantDataChild<QPushButton>(dialog.get(), QStringLiteral("tenantDataCancel"))->isEnabled());
    EXPECT_FALSE(dialog->closable());
    dialog->reject();
    QTest::keyClick(dialog.get(), Qt::Key_Escape);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(tenantDataText(dialog.get(), QStringLiteral("tenantDataProgress")), QStringLiteral("预检 · 已确认 0/0"));
    tenantDataScreenshot(dialog.get(), QStringLiteral("tenant_data_clear_running.png"));
    gate.release();
    ASSERT_TRUE(waitUntil([&] { return !controller->running(); }));
    processEventsFor(std::chrono::milliseconds(0));
    EXPECT_TRUE(actions->isEnabled());
    EXPECT_TRUE(dialog->closable());
}

TEST_F(TenantTestDataDialogTest, ClearDialogNamesTheTargetConfirmsTheScopeAndShowsTheOutcome) {
    DesktopTenantTestDataDialog* dialog = openDialog(false);
    EXPECT_EQ(tenantDataText(dialog, QStringLiteral("tenantDataTarget")), QStringLiteral("目标企业：演示机械厂"));
    QPushButton* confirm = tenantDataChild<QPushButton>(dialog, QStringLiteral("tenant-data-confirm"));
    EXPECT_EQ(confirm->text(), QStringLiteral("确认仅清业务"));
    EXPECT_TRUE(tenantDataText(dialog, QStringLiteral("tenantDataScope")).startsWith(QStringLiteral("清除：订单/派工")));
    EXPECT_EQ(tenantDataChild<QPushButton>(dialog, QStringLiteral("tenantDataCancel"))->text(), QStringLiteral("取消"));
    EXPECT_TRUE(tenantDataText(dialog, QStringLiteral("tenantDataHeadline")).isEmpty());
    tenantDataScreenshot(dialog, QStringLiteral("tenant_data_clear_confirm.png"));

    QTest::mouseClick(tenantDataChild<QRadioButton>(dialog, QStringLiteral("tenantDataModeAll")), Qt::LeftButton);
    EXPECT_EQ(confirm->text(), QStringLiteral("确认全面清空"));
    EXPECT_TRUE(tenantDataText(dialog, QStringLiteral("tenantDataScope")).startsWith(QStringLiteral("清除：全部业务事实与历史")));

    clickAndSettle(dialog, QStringLiteral("tenant-data-confirm"));
    EXPECT_EQ(server.lastRequest(RebuildHttp::clearRoute())->queryValue(QStringLiteral("mode")), QStringLiteral("ALL"));
    EXPECT_EQ(tenantDataText(dialog, QStringLiteral("tenantDataHeadline")),
              QStringLiteral("清空完成，数据库与缓存阶段已确认。"));
    EXPECT_EQ(tenantDataText(dialog, QStringLiteral("tenantDataRound")), QStringLiteral("本轮：") + *controller->roundId());
    EXPECT_EQ(tenantDataText(dialog, QStringLiteral("tenantDataClearResult")),
              QStringLiteral("清理：已完成；数据库：已提交，数据库缓存：已完成，缓存同步：已完成"));
    EXPECT_EQ(tenantDataText(dialog, QStringLiteral("tenantDataRefresh")),
              QStringLiteral("身份、企业列表和本地缓存已重新同步，旧页面引用已退出。"));
    EXPECT_EQ(tenantDataText(dialog, QStringLiteral("tenantDataProgress")), QStringLiteral("完成 · 已确认 1/1"));
    EXPECT_EQ(tenantDataChild<QPushButton>(dialog, QStringLiteral("tenantDataCancel"))->text(), QStringLiteral("关闭"));
    EXPECT_FALSE(confirm->isVisible());
    tenantDataScreenshot(dialog, QStringLiteral("tenant_data_clear_done.png"));

    clickAndSettle(dialog, QStringLiteral("tenantDataNewRound"));
    EXPECT_TRUE(confirm->isVisible());
    EXPECT_TRUE(tenantDataText(dialog, QStringLiteral("tenantDataHeadline")).isEmpty());
}

TEST_F(TenantTestDataDialogTest, OutcomeHeadlineFollowsHowFarTheRoundGot) {
    struct Case {
        const char* name;
        std::function<void(TenantTestDataDialogTest&)> arrange;
        QString headline;
    };
    const Case cases[] = {
        {"stopped before clear",
         [](TenantTestDataDialogTest& t) {
             t.options->value().insert(QStringLiteral("disabledReason"), QStringLiteral("clear_executor_unavailable"));
         },
         QStringLiteral("本轮未完成：尚未执行清理，原数据未删除。")},
        {"unknown", [](TenantTestDataDialogTest& t) { t.routeClear(QStringLiteral("UNKNOWN")); },
         QStringLiteral("结果未知：保留本轮身份与已确认进度。请先独立核对，不会自动重放。")},
        {"partial", [](TenantTestDataDialogTest& t) { t.routeClear(QStringLiteral("PARTIAL")); },
         QStringLiteral("本轮未完成：已确认提交仍然有效，后续步骤已停止。")},
    };
    for (const Case& c : cases) {
        *options = tenantDataTestOptions();
        SetUp();
        c.arrange(*this);
        DesktopTenantTestDataDialog* dialog = openDialog(false);
        clickAndSettle(dialog, QStringLiteral("tenant-data-confirm"));
        EXPECT_EQ(tenantDataText(dialog, QStringLiteral("tenantDataHeadline")), c.headline) << c.name;
        EXPECT_EQ(tenantDataText(dialog, QStringLiteral("tenantDataError")), controller->error().value_or(QString()))
            << c.name;
        if (QString::fromUtf8(c.name) == QLatin1String("stopped before clear"))
            tenantDataScreenshot(dialog, QStringLiteral("tenant_data_clear_refused.png"));
        TearDown();
    }
}

TEST_F(TenantTestDataDialogTest, RebuildDialogReadsAFolderBeforeItCanConfirm) {
    auto loaded = rebuildTestRegistry();
    loaded->registerTemplate(rebuildTestDocument(), rebuildTestLabels(3));
    auto failWith = std::make_shared<int>(0);
    auto loadedPaths = std::make_shared<QStringList>();
    auto picked = std::make_shared<QString>();
    DesktopTenantTestDataDialog::Options dialogOptions;
    dialogOptions.loadRegistry = [loaded, failWith, loadedPaths](QString path) -> QCoro::Task<std::shared_ptr<RebuildRegistry>> {
        loadedPaths->append(path);
        if (*failWith == 1)
            throw FormatException(QStringLiteral("masters.json[2] → unit-kg (quantity-unit-v1)：required_name"));
        if (*failWith == 2)
            throw TenantTestDataFileError(path + QStringLiteral("/checks.json"), QStringLiteral("No such file or directory"));
        co_return loaded;
    };
    dialogOptions.pickDirectory = [picked](QWidget*, const QString& title, const QString&) {
        EXPECT_EQ(title, QStringLiteral("选择测试数据目录"));
        return *picked;
    };
    DesktopTenantTestDataDialog* dialog = openDialog(true, dialogOptions);
    QPushButton* confirm = tenantDataChild<QPushButton>(dialog, QStringLiteral("tenant-data-confirm"));
    QLineEdit* path = tenantDataChild<QLineEdit>(dialog, QStringLiteral("tenant-data-directory"));
    EXPECT_EQ(path->placeholderText(), QStringLiteral("选择或输入数据文件夹路径"));
    EXPECT_EQ(confirm->text(), QStringLiteral("确认全面清空并重建"));
    EXPECT_FALSE(confirm->isEnabled());
    EXPECT_EQ(tenantDataText(dialog, QStringLiteral("tenantDataTemplateDescription")),
              QStringLiteral("请先选择数据目录，读取并校验通过后才能重建。"));
    EXPECT_EQ(tenantDataText(dialog, QStringLiteral("tenantDataSceneTime")),
              QStringLiteral("场景时间（北京时间）：") + controller->anchorAt());

    auto loadTyped = [&](const QString& text) {
        path->setFocus();
        path->selectAll();
        QTest::keyClicks(path, text);
        QTest::mouseClick(tenantDataChild<QPushButton>(dialog, QStringLiteral("tenant-data-load-directory")), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return path->isEnabled(); }));
    };
    loadTyped(QStringLiteral("   "));
    EXPECT_EQ(tenantDataText(dialog, QStringLiteral("tenantDataDirectoryMessage")),
              QStringLiteral("数据目录校验失败：请选择或输入数据文件夹路径"));
    *failWith = 1;
    loadTyped(QStringLiteral(" /data/bad "));
    EXPECT_EQ(loadedPaths->last(), QStringLiteral("/data/bad"));
    EXPECT_EQ(tenantDataText(dialog, QStringLiteral("tenantDataDirectoryMessage")),
              QStringLiteral("数据目录校验失败：masters.json[2] → unit-kg (quantity-unit-v1)：required_name"));
    EXPECT_TRUE(controller->registry()->manifests().isEmpty());
    EXPECT_FALSE(confirm->isEnabled());
    *failWith = 2;
    loadTyped(QStringLiteral("/data/partial"));
    EXPECT_EQ(tenantDataText(dialog, QStringLiteral("tenantDataDirectoryMessage")),
              QStringLiteral("无法读取目录文件：/data/partial/checks.json（No such file or directory）"));
    tenantDataScreenshot(dialog, QStringLiteral("tenant_data_rebuild_folder_error.png"));

    *failWith = 0;
    loadTyped(QStringLiteral("/data/demo"));
    EXPECT_TRUE(tenantDataText(dialog, QStringLiteral("tenantDataDirectoryMessage")).isEmpty());
    EXPECT_EQ(tenantDataText(dialog, QStringLiteral("tenantDataTemplateName")), QStringLiteral("演示车间 · demo@1"));
    EXPECT_EQ(tenantDataText(dialog, QStringLiteral("tenantDataTemplateDescription")), QStringLiteral("测试模板"));
    EXPECT_EQ(controller->directoryPath(), QStringLiteral("/data/demo"));
    EXPECT_TRUE(confirm->isEnabled());
    tenantDataScreenshot(dialog, QStringLiteral("tenant_data_rebuild_ready.png"));

    // Cancelling the picker keeps the path, the template and the message.
    picked->clear();
    QTest::mouseClick(tenantDataChild<QPushButton>(dialog, QStringLiteral("tenant-data-pick-directory")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return path->isEnabled(); }));
    EXPECT_EQ(path->text(), QStringLiteral("/data/demo"));
    EXPECT_TRUE(confirm->isEnabled());
    EXPECT_EQ(loadedPaths->size(), 3);

    // Editing the path drops the template until the folder is read again.
    QTest::keyClicks(path, QStringLiteral("2"));
    EXPECT_FALSE(confirm->isEnabled());
    EXPECT_TRUE(tenantDataText(dialog, QStringLiteral("tenantDataTemplateName")).isEmpty());

    *picked = QStringLiteral("/data/picked");
    QTest::mouseClick(tenantDataChild<QPushButton>(dialog, QStringLiteral("tenant-data-pick-directory")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return confirm->isEnabled(); }));
    EXPECT_EQ(path->text(), QStringLiteral("/data/picked"));

    // A reopened dialog starts from the controller's folder and template.
    DesktopTenantTestDataDialog* again = openDialog(true, dialogOptions);
    EXPECT_EQ(tenantDataChild<QLineEdit>(again, QStringLiteral("tenant-data-directory"))->text(), QStringLiteral("/data/picked"));
    EXPECT_TRUE(tenantDataChild<QPushButton>(again, QStringLiteral("tenant-data-confirm"))->isEnabled());
}
