// A tag reconciliation driven from the page over the demo: the start dialog's candidates,
// preselection and stored choice, the status line, the exit question and the remedies.
#include "app/pages/desktop/machine_status/machine_status_page_fixture.h"

#include "components/desktop/basic/select_local.h"
#include "model/basic/local/factory_area_vo.h"
#include "pages/desktop/machine_status/views/desktop_tag_reconciliation_start.h"

#include <QProgressBar>
#include "components/common/machine_status/tag_reconciliation_presentation.h"
#include "components/desktop/common/dialog_chrome.h"
#include "components/desktop/common/workspace_business_window.h"

namespace {

using namespace std::chrono_literals;

BasicLocalVoPtr reconciliationArea(const char* id, const char* name) {
    auto area = std::make_shared<FactoryAreaVo>();
    area->id = QString::fromLatin1(id);
    area->name = QString::fromUtf8(name);
    return area;
}

class MachineStatusPageReconciliationTest : public MachineStatusPageFixture {
protected:
    void SetUp() override {
        MachineStatusPageFixture::SetUp();
        rights.unite(QSet<QString>{u"biz_machine_status_tag_reconciliation_r"_qs,
                                   u"biz_machine_status_tag_reconciliation_use"_qs,
                                   u"biz_machine_status_tag_reconciliation_w"_qs});
        adjust = [this](MachineStatusPageEnvironment& env) {
            env.managedAreas = [this] { return managedAreas; };
            env.fetchAuthIds = [this] { return authIds; };
            env.readReconciliationAreaIds = [this] { return stored; };
            env.writeReconciliationAreaIds = [this](const QStringList& ids) { stored = ids; };
            env.hasPermission = [this](const QString& code, const std::optional<QString>& area,
                                       const QString& key) {
                permissionAsked = code + u'|' + area.value_or(QString()) + u'|' + key;
                return inventoryAllowed;
            };
            env.buildInventoryDialog = [this](QWidget* parent, const ReconciliationCountRequest& request) {
                counted = request;
                auto* form = new QPushButton(u"保存盘点"_qs, parent);
                form->setObjectName(u"testInventoryForm"_qs);
                QObject::connect(form, &QPushButton::clicked, form,
                                 [form] { completeWorkspaceControl(form, true); });
                return static_cast<QWidget*>(form);
            };
        };
        server.route(u"biz/stock/r/load.ajax"_qs, [](const RecordedRequest&) {
            JsonObject stock;
            stock.insert(u"id"_qs, JsonValue(u"N 1&x"_qs));
            stock.insert(u"managedAreaId"_qs, JsonValue(u"T1xMg01"_qs));
            return FakeReply::json(JsonValue(std::move(stock)));
        });
    }
    // Starts a run once the page's own look for the latest run has answered, then lets the
    // polls run (each 800 ms of virtual time) until the board is in reconciliation mode.
    void startAndComplete() {
        MachineStatusController* c = page->controller();
        ASSERT_TRUE(waitUntil([&] {
            return server.requestCount(u"biz/machine-status/r_tag_reconciliation/latest.ajax"_qs) > 0 &&
                   !c->state().isLoadingReconciliation();
        }));
        processEventsFor(50ms);
        startDetached(c->startTagReconciliation({u"T1xMg01"_qs}));
        ASSERT_TRUE(waitUntil([&] { return c->state().isLoadingReconciliation(); }));
        runToCompletion();
    }
    void runToCompletion() {
        MachineStatusController* c = page->controller();
        const auto done = [&] {
            return c->state().isReconciliationMode() && !c->state().isLoadingReconciliation();
        };
        for (int step = 0; step < 200 && !done(); ++step) {
            clock.advance(800ms);
            processEventsFor(30ms);
        }
        ASSERT_TRUE(waitUntil(done));
    }

    std::vector<BasicLocalVoPtr> managedAreas{reconciliationArea("T1xMg01", "一号库"),
                                              reconciliationArea("T1xMg02", "二号库"),
                                              reconciliationArea("T1xMg03", "三号库")};
    std::optional<QStringList> authIds;
    QStringList stored;
    bool inventoryAllowed = false;
    QString permissionAsked;
    std::optional<ReconciliationCountRequest> counted;
};

}  // namespace

TEST_F(MachineStatusPageReconciliationTest,
       TheStartDialogOffersAllowedAreasPreselectsTheStoredOnesAndStoresBeforeStarting) {
    open();
    authIds = QStringList{};  // an area list without any area
    awaitTask(page->showStartTagReconciliationDialog());
    EXPECT_EQ(toasts, QStringList{u"没有可核对的辖区"_qs});

    struct Case {
        std::optional<QStringList> auth;
        QStringList stored;
        QStringList preselected;
        bool start;
    };
    const Case cases[] = {
        // No area list: every enabled area; nothing stored: all preselected. Cancelled.
        {std::nullopt, {}, {u"T1xMg01"_qs, u"T1xMg02"_qs, u"T1xMg03"_qs}, false},
        // Stored ids still allowed, in stored order; others dropped.
        {QStringList{u"T1xMg01"_qs, u"T1xMg03"_qs},
         {u"T1xMg03"_qs, u"T1xMg02"_qs, u"T1xMg01"_qs},
         {u"T1xMg03"_qs, u"T1xMg01"_qs},
         true},
    };
    for (const Case& k : cases) {
        authIds = k.auth;
        stored = k.stored;
        toasts.clear();
        server.clearRequests();
        bool done = false;
        auto run = [](MachineStatusPage* p, bool* out) -> QCoro::Task<> {
            co_await p->showStartTagReconciliationDialog();
            *out = true;
        };
        startDetached(run(page, &done));
        auto* start =
            waitForDialog<DesktopTagReconciliationStartDialog>(u"tag-reconciliation-start-dialog"_qs);
        ASSERT_TRUE(start);
        EXPECT_TRUE(page->controller()->hasForegroundRefreshBlocker());
        EXPECT_EQ(start->selection(), k.preselected);
        EXPECT_EQ(start->picker()->config().items->size(), k.auth ? k.auth->size() : 3);
        start->setSelection({});
        EXPECT_FALSE(start->startButton()->isEnabled());
        start->setSelection(k.preselected);
        EXPECT_TRUE(start->startButton()->isEnabled());
        if (k.start)
            save(*window, u"machine_status_reconciliation_start.png"_qs);
        (k.start ? start->startButton() : start->cancelButton())->click();
        ASSERT_TRUE(waitUntil([&] { return done; }));
        EXPECT_EQ(stored, k.start ? k.preselected : k.stored);
        EXPECT_EQ(server.requestCount(u"biz/machine-status/use_tag_reconciliation/start.do"_qs),
                  k.start ? 1 : 0);
        if (k.start) {
            const JsonValue body =
                server.lastRequest(u"biz/machine-status/use_tag_reconciliation/start.do"_qs)->json();
            EXPECT_EQ(JsonWriter::write(body[u"managedAreaIds"_qs]), u"[\"T1xMg03\",\"T1xMg01\"]"_qs);
        }
        EXPECT_FALSE(page->controller()->hasForegroundRefreshBlocker());
    }
}

TEST_F(MachineStatusPageReconciliationTest, ARunShowsItsStatusLineThenTheExitAsksWhileGroupsRemain) {
    open();
    MachineStatusController* c = page->controller();
    // The page asks for the latest run when it opens; that answer comes first.
    ASSERT_TRUE(waitUntil([&] {
        return server.requestCount(u"biz/machine-status/r_tag_reconciliation/latest.ajax"_qs) > 0 &&
               !c->state().isLoadingReconciliation();
    }));
    processEventsFor(50ms);
    // The server knows no run: nothing is shown.
    EXPECT_FALSE(page->reconciliationStatus()->isVisible());
    startDetached(c->startTagReconciliation({u"T1xMg01"_qs}));
    ASSERT_TRUE(waitUntil([&] { return page->reconciliationStatus()->isVisible(); }));
    EXPECT_TRUE(page->reconciliationStatus()->text()->text().startsWith(u"正在核对标签："_qs))
        << page->reconciliationStatus()->text()->text().toStdString();
    EXPECT_TRUE(page->reconciliationStatus()->progress()->isVisible());
    EXPECT_FALSE(page->reconciliationStatus()->retryButton()->isVisible());
    save(*window, u"machine_status_reconciliation_running.png"_qs);
    runToCompletion();
    EXPECT_FALSE(page->reconciliationStatus()->isVisible()) << "the tray takes over";

    struct Case {
        bool leave;
    };
    for (const Case& k : {Case{false}, Case{true}}) {
        bool done = false;
        auto run = [](MachineStatusPage* p, bool* out) -> QCoro::Task<> {
            co_await p->confirmExitTagReconciliation();
            *out = true;
        };
        startDetached(run(page, &done));
        QWidget* ask = waitForDialog<QWidget>(u"tag-reconciliation-exit-dialog"_qs);
        ASSERT_TRUE(ask);
        const qint64 unresolved = TagReconciliationPageRules::unresolvedCount(
            c->state().reconciliationCounts(), c->state().reconciliationTask());
        ASSERT_GT(unresolved, 0);
        EXPECT_EQ(ask->findChild<QLabel*>(u"tag-reconciliation-exit-text"_qs)->text(),
                  TagReconciliationPageRules::exitConfirmText(unresolved));
        auto* buttons = ask->findChild<CommonDialogButton*>();
        (k.leave ? buttons->submitButton() : buttons->cancelButton())->click();
        ASSERT_TRUE(waitUntil([&] { return done; }));
        if (k.leave) {
            ASSERT_TRUE(waitUntil([&] { return !c->state().isReconciliationMode(); }));
            EXPECT_EQ(server.requestCount(u"biz/machine-status/use_tag_reconciliation/abandon.do"_qs), 1);
        } else {
            EXPECT_TRUE(c->state().isReconciliationMode());
            EXPECT_EQ(server.requestCount(u"biz/machine-status/use_tag_reconciliation/abandon.do"_qs), 0);
        }
    }
}

TEST_F(MachineStatusPageReconciliationTest, RemediesNeedTheProductTheRightAndRecheckAfterASave) {
    open();
    startAndComplete();

    TagReconciliationGroup group;
    group.nodeId = u"N 1&x"_qs;
    group.batchId = u"0"_qs;
    group.anomalyType = u"TAG_CONFLICT"_qs;
    group.differenceAmount = 3;
    awaitTask(page->openReconciliationNodeGraph(group));
    awaitTask(page->bindReconciliationTags(group));
    EXPECT_EQ(toasts, (QStringList{u"异常组缺少所属物料，无法打开节点图"_qs,
                                   u"异常组缺少所属物料，无法打开节点操作"_qs}));
    EXPECT_EQ(server.requestCount(u"biz/stock/r/load.ajax"_qs), 0);

    // Without the count right for the node's area nothing opens; the node id is sent encoded.
    group.belongItemId = u" T1xIt01 "_qs;
    toasts.clear();
    awaitTask(page->adjustReconciliationNode(group));
    ASSERT_EQ(server.requestCount(u"biz/stock/r/load.ajax"_qs), 1);
    EXPECT_EQ(server.lastRequest(u"biz/stock/r/load.ajax"_qs)->rawQuery, u"nodeId=N%201%26x"_qs);
    EXPECT_EQ(permissionAsked, u"biz_allocation_pw|T1xMg01|inventory"_qs);
    EXPECT_EQ(toasts, QStringList{u"暂无该节点的盘点权限"_qs});
    EXPECT_FALSE(counted);

    // Allowed: batch "0" counts as the default batch, a conflict is a gain; a save rechecks.
    inventoryAllowed = true;
    server.clearRequests();
    bool done = false;
    auto run = [](MachineStatusPage* p, TagReconciliationGroup g, bool* out) -> QCoro::Task<> {
        co_await p->adjustReconciliationNode(std::move(g));
        *out = true;
    };
    startDetached(run(page, group, &done));
    auto* form = waitForDialog<QPushButton>(u"testInventoryForm"_qs);
    ASSERT_TRUE(form);
    ASSERT_TRUE(counted);
    EXPECT_EQ(counted->itemId, u"T1xIt01"_qs);
    EXPECT_EQ(counted->movementType, u"RP"_qs);
    EXPECT_TRUE(counted->defaultBatch);
    EXPECT_FALSE(counted->batchId);
    EXPECT_EQ(counted->quantity, 3);
    EXPECT_EQ(server.requestCount(u"biz/machine-status/w_tag_reconciliation/recheck.do"_qs), 0);
    form->click();
    ASSERT_TRUE(waitUntil([&] { return done; }));
    ASSERT_EQ(server.requestCount(u"biz/machine-status/w_tag_reconciliation/recheck.do"_qs), 1);
    EXPECT_TRUE(sent(u"biz/machine-status/w_tag_reconciliation/recheck.do"_qs).contains(u"N 1&x"_qs));
}

TEST_F(MachineStatusPageReconciliationTest, TagOperationsRecheckEachNodeAndBatchOnceOnlyWhileReconciling) {
    open();
    const auto tag = [](const char* id, std::optional<QString> node, std::optional<QString> batch) {
        BizTagVo t;
        t.id = QString::fromLatin1(id);
        t.nodeId = std::move(node);
        t.batchId = std::move(batch);
        return t;
    };
    const std::vector<BizTagVo> tags{
        tag("a", u"T1xNd01"_qs, u"T1xBt001"_qs), tag("b", u" T1xNd01 "_qs, u"T1xBt001"_qs),
        tag("c", u"T1xNd01"_qs, u"T1xBt001 "_qs), tag("d", u" "_qs, u"T1xBt001"_qs),
        tag("e", u"T1xNd02"_qs, std::nullopt)};
    awaitTask(page->recheckReconciliationGroupsForTags(tags));
    EXPECT_EQ(server.requestCount(u"biz/machine-status/w_tag_reconciliation/recheck.do"_qs), 0);

    startAndComplete();
    server.clearRequests();
    awaitTask(page->recheckReconciliationGroupsForTags(tags));
    const QList<RecordedRequest> rechecks =
        server.requests(u"biz/machine-status/w_tag_reconciliation/recheck.do"_qs);
    ASSERT_EQ(rechecks.size(), 2);
    EXPECT_EQ(rechecks[0].json()[u"nodeId"_qs].toString(), u"T1xNd01"_qs);
    EXPECT_EQ(rechecks[0].json()[u"batchId"_qs].toString(), u"T1xBt001"_qs);
    EXPECT_EQ(rechecks[1].json()[u"nodeId"_qs].toString(), u"T1xNd02"_qs);
}
