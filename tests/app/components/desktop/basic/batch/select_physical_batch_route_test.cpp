#include "components/desktop/basic/batch/select_physical_batch_route.h"

#include "app/components/desktop/basic/picker_test_support.h"
#include "model/biz/mat_batch_vo.h"
#include "utils/json_writer.h"

#include <QCoroFuture>
#include <QCoroTask>
#include <QDir>
#include <QPromise>
#include <QToolButton>
#include <stdexcept>

namespace {

std::shared_ptr<MatBatchVo> routePickerBatch(const QString& id, const QString& code) {
    auto batch = std::make_shared<MatBatchVo>(code);
    batch->id = id;
    return batch;
}

}  // namespace

// Route and candidate loads the test counts, fails and holds back.
class SelectPhysicalBatchRouteTest : public PickerWindowTest {
protected:
    using Batches = SelectPhysicalBatchRoute::Batches;

    PhysicalBatchRouteSelectorController::Services services() {
        PhysicalBatchRouteSelectorController::Services s;
        s.loadRouteNodeIds = [this](QString nodeId) -> QCoro::Task<QStringList> {
            routeRequests << nodeId;
            co_return QStringList{nodeId, QStringLiteral("R0")};
        };
        s.search = [this](QStringList ids, QString keyword) -> QCoro::Task<Batches> {
            searches << ids.join(QLatin1Char(',')) + QLatin1Char('|') + keyword;
            if (failSearch)
                throw std::runtime_error("search down");
            auto first = routePickerBatch("1", "B-001");
            first->manualNo = QStringLiteral("M-17");
            first->originAmount = Decimal::parse(QStringLiteral("120"));
            co_return Batches{first, routePickerBatch("2", "B-002"), routePickerBatch("3", "C-003")};
        };
        s.loadById = [this](QString id) -> QCoro::Task<std::shared_ptr<MatBatchVo>> {
            if (holdRestore) {
                QFuture<void> open = restoreGate.future();
                co_await open;
            }
            co_return id == QStringLiteral("9") ? routePickerBatch("9", "OLD-9") : nullptr;
        };
        return s;
    }
    SelectPhysicalBatchRouteConfig config() {
        SelectPhysicalBatchRouteConfig c;
        c.nodeId = QStringLiteral("N1");
        c.services = services();
        c.onChanged = [this](const std::shared_ptr<MatBatchVo>& batch) {
            reports << (batch ? batch->code : QStringLiteral("<none>"));
        };
        c.batchDialog =
            [this](QWidget*, std::shared_ptr<MatBatchVo> batch) -> QCoro::Task<std::shared_ptr<MatBatchVo>> {
            dialogs.push_back(batch);
            auto saved = std::make_shared<MatBatchVo>(*batch);
            if (!saved->id)
                saved->id = QStringLiteral("new");
            saved->code += QStringLiteral("!");
            co_return saved;
        };
        return c;
    }
    SelectPhysicalBatchRoute* make(SelectPhysicalBatchRouteConfig c) {
        picker = new SelectPhysicalBatchRoute(std::move(c), clock, window.get());
        place(picker);
        processEventsFor(std::chrono::milliseconds(0));
        return picker;
    }
    SelectBox* box() { return picker->selectBox(); }
    void type(const QString& text) { typeText(box()->lineEdit(), text); }
    void settle() {
        clock.advance(SelectPhysicalBatchRoute::kDebounce);
        processEventsFor(std::chrono::milliseconds(0));
    }
    QStringList controlLabels() {
        QStringList out;
        for (const SelectBoxItem& item : box()->config().controlItems())
            out << item.label;
        return out;
    }

    QStringList routeRequests;
    QStringList searches;
    QStringList reports;
    std::vector<std::shared_ptr<MatBatchVo>> dialogs;
    bool failSearch = false;
    bool holdRestore = false;
    QPromise<void> restoreGate;
    SelectPhysicalBatchRoute* picker = nullptr;
};

TEST_F(SelectPhysicalBatchRouteTest, TypingSearchesOnceAfterThePauseAndDropsTheChoiceOnce) {
    make(config());
    EXPECT_EQ(searches, QStringList{"N1,R0|"});
    ASSERT_EQ(picker->candidates().size(), 3u);
    open(box());
    processEventsFor(std::chrono::milliseconds(50));
    const QString folder = QStringLiteral(QT_TESTCASE_BUILDDIR) + QStringLiteral("/pickers_gallery");
    QDir().mkpath(folder);
    EXPECT_TRUE(window->grab().save(folder + QStringLiteral("/select_physical_batch_route.png")));
    box()->clickRow(1);
    EXPECT_EQ(reports, QStringList{"B-002"});
    EXPECT_EQ(box()->text(), "B-002");

    open(box());
    type(QStringLiteral("C-0"));
    EXPECT_EQ(reports, (QStringList{"B-002", "<none>"})) << "the choice is dropped at the first key, once";
    clock.advance(std::chrono::milliseconds(240));
    processEventsFor(std::chrono::milliseconds(0));
    EXPECT_EQ(searches.size(), 1);
    settle();
    EXPECT_EQ(searches, (QStringList{"N1,R0|", "N1,R0|B-002C-0"}));
    EXPECT_EQ(routeRequests, QStringList{"N1"}) << "the route is loaded once";
    EXPECT_FALSE(picker->loading());

    // Closing the list without a choice leaves no search text behind.
    closeList();
    EXPECT_EQ(box()->text(), QString());
}

TEST_F(SelectPhysicalBatchRouteTest, TheEarlierBatchIsRestoredOnlyByTheFirstEmptyLoadAndUnreported) {
    SelectPhysicalBatchRouteConfig c = config();
    c.batchId = QStringLiteral("2");
    make(c);
    EXPECT_EQ(box()->text(), "B-002");
    ASSERT_TRUE(picker->chosen());
    EXPECT_TRUE(reports.isEmpty());

    // Not in the result: loaded by id.
    c.batchId = QStringLiteral("9");
    delete picker;
    make(c);
    EXPECT_EQ(box()->text(), "OLD-9");

    // Typing while the restore still loads drops it; the typed search is shown.
    delete picker;
    holdRestore = true;
    restoreGate.start();
    make(c);
    EXPECT_TRUE(picker->loading());
    open(box());
    type(QStringLiteral("C"));
    restoreGate.finish();
    processEventsFor(std::chrono::milliseconds(0));
    EXPECT_FALSE(picker->chosen());
    settle();
    EXPECT_EQ(box()->text(), "C");
    EXPECT_EQ(shownLabels(box()), QStringList{"C-003"});
    EXPECT_FALSE(picker->chosen());
    EXPECT_TRUE(reports.isEmpty());
}

TEST_F(SelectPhysicalBatchRouteTest, CreateAndEditRowsFollowTheTextAndTheChoice) {
    SelectPhysicalBatchRouteConfig c = config();
    c.allowBatchEdit = true;
    c.itemId = QStringLiteral("I7");
    c.batchId = QStringLiteral("1");
    make(c);
    open(box());
    EXPECT_EQ(controlLabels(), QStringList{"修改"}) << "the chosen batch's exact code";
    box()->lineEdit()->selectAll();
    type(QStringLiteral("X"));
    settle();
    EXPECT_EQ(controlLabels(), QStringList{"创建"});
    // Creating: a new batch of the node and the item, put first and chosen.
    box()->clickRow(int(shownLabels(box()).indexOf(QStringLiteral("创建"))));
    processEventsFor(std::chrono::milliseconds(0));
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0]->code, "X");
    EXPECT_FALSE(dialogs[0]->id);
    EXPECT_EQ(dialogs[0]->eventNodeId, QStringLiteral("N1"));
    EXPECT_EQ(dialogs[0]->eventItemId, QStringLiteral("I7"));
    EXPECT_EQ(picker->candidates().front()->code, "X!");
    EXPECT_EQ(reports.back(), "X!");
    EXPECT_EQ(box()->text(), "X!");

    // Without an item there is nothing to create.
    c.itemId.reset();
    picker->setConfig(c);
    open(box());
    type(QStringLiteral("Y"));
    EXPECT_TRUE(controlLabels().isEmpty());
}

TEST_F(SelectPhysicalBatchRouteTest, AFailedLoadOffersARetryAndClearingKeepsTheCandidates) {
    SelectPhysicalBatchRouteConfig c = config();
    c.required = true;
    c.placeholder = QStringLiteral("请选择批次");
    make(c);
    open(box());
    box()->clickRow(0);
    reports.clear();

    failSearch = true;
    type(QStringLiteral("Z"));
    settle();
    EXPECT_TRUE(picker->loadFailed());
    EXPECT_EQ(box()->config().placeholder, "批次加载失败，点击重试");
    EXPECT_EQ(picker->candidates().size(), 3u) << "the last result stays listed";
    auto* retryButton = picker->findChild<QToolButton*>(QStringLiteral("batchRouteRetry"));
    ASSERT_TRUE(retryButton);
    failSearch = false;
    retryButton->click();
    processEventsFor(std::chrono::milliseconds(0));
    EXPECT_FALSE(picker->loadFailed());
    EXPECT_EQ(box()->config().placeholder, "请选择批次");

    // The close icon reports none, starts no search and keeps the list.
    open(box());
    box()->clickRow(0);
    const qsizetype searched = searches.size();
    reports.clear();
    auto* close = picker->findChild<QToolButton*>(QStringLiteral("batchRouteClear"));
    ASSERT_TRUE(close);
    close->click();
    processEventsFor(std::chrono::milliseconds(0));
    EXPECT_EQ(reports, QStringList{"<none>"});
    EXPECT_EQ(box()->text(), QString());
    EXPECT_EQ(searches.size(), searched);
    EXPECT_EQ(picker->candidates().size(), 3u);
    open(box());
    type(QStringLiteral("a"));
    box()->lineEdit()->backspace();
    EXPECT_EQ(box()->errorText(), "此字段为必填项");
}

TEST_F(SelectPhysicalBatchRouteTest, ALaterNodeSearchesItsOwnRoute) {
    SelectPhysicalBatchRouteConfig c = config();
    make(c);
    c.nodeId = QStringLiteral("N2");
    picker->setConfig(c);
    processEventsFor(std::chrono::milliseconds(0));
    EXPECT_EQ(routeRequests, (QStringList{"N1", "N2"}));
    EXPECT_EQ(searches.back(), "N2,R0|");
    // A route the form gives needs no load.
    c.routeNodeIds = QStringList{QStringLiteral("R1"), QStringLiteral("R2")};
    picker->setConfig(c);
    processEventsFor(std::chrono::milliseconds(0));
    EXPECT_EQ(routeRequests.size(), 2);
    EXPECT_EQ(searches.back(), "N2,R1,R2|");
}

TEST_F(SelectPhysicalBatchRouteTest, AnInventorySurplusPicksAnyBatchOfTheRouteFromTheServer) {
    const QString path = QStringLiteral("biz/batch/r/select_physical_batch_route_candidates.ajax");
    server.route(path, [](const RecordedRequest&) {
        return FakeReply::success(JsonValue(
            JsonArray{JsonValue(JsonObject{{QStringLiteral("id"), JsonValue(QStringLiteral("b7"))},
                                           {QStringLiteral("code"), JsonValue(QStringLiteral("PY-7"))}})}));
    });
    SelectInventoryBatchConfig c;
    c.nodeId = QStringLiteral("N1");
    c.itemId = QStringLiteral("I1");
    c.routeNodeIds = QStringList{QStringLiteral("N0")};
    c.batchId = QStringLiteral("b7");
    c.onChanged = [this](const std::shared_ptr<MatBatchVo>& batch) {
        reports << (batch ? batch->code : QStringLiteral("<none>"));
    };
    c.batchDialog = config().batchDialog;
    auto* inventory = new SelectInventoryBatch(c, clock, window.get());
    place(inventory);
    picker = inventory->picker();
    ASSERT_TRUE(waitUntil([&] { return !picker->loading(); }));
    EXPECT_EQ(box()->text(), "PY-7");
    EXPECT_TRUE(reports.isEmpty());
    EXPECT_EQ(box()->config().placeholder, "请选择盘盈批次");
    EXPECT_FALSE(box()->isForm()) << "not required";
    EXPECT_EQ(
        JsonWriter::write(server.lastRequest(path)->json()),
        QStringLiteral(R"({"nodeIds":["N1","N0"],"keyword":"","customerMaterialOnly":false,"limit":20})"));
    open(box());
    EXPECT_EQ(controlLabels(), QStringList{"修改"});
    EXPECT_EQ(server.requestCount(QStringLiteral("biz/batch/r/load_physical_batch_route.ajax")), 0);
}
