#include "app/components/desktop/product/drawer/panel_test_support.h"
#include "components/common/search_data/search_data_holder.h"
#include "components/desktop/common/vm_date_picker.h"
#include "components/desktop/product/drawer/batch_detail_drawer.h"
#include "components/desktop/product/drawer/batch_list_drawer.h"
#include "components/desktop/product/drawer/batch_target_dialog.h"
#include "fake_clock.h"
#include "model/basic/local/unit_vo.h"
#include "state/local_unit_bloc.h"
#include "test_wait.h"
#include "utils/debug_print.h"
#include "utils/errors.h"
#include "utils/json_writer.h"

#include <gtest/gtest.h>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using panel_test::Gate;

namespace {

const char* kBatchGraph =
    R"({"id":"P1","name":"泵","materials":[[)"
    R"({"id":"N1","type":"Purchase","nextNodeId":"N2","unitId":"ge","allStockBatchList":[)"
    R"({"nodeId":"N1","batchId":"B1","stockType":0,"amount":"4","matBatchVo":{"id":"B1","code":"LOT-A","batchPath":"0001","createDate":"2026-12-01 08:00:00"}},)"
    R"({"nodeId":"N1","batchId":"B2","stockType":0,"amount":"2"}]},)"
    R"({"id":"N2","type":"Production","unitId":"ge","allStockBatchList":[)"
    R"({"nodeId":"N2","batchId":"B1","stockType":0,"amount":"6"}]}]]})";

const char* kDetail =
    R"({"id":"B1","code":"LOT-A","totalAmount":"12.34","badTotalAmount":"2","originAmount":"20","unitId":"ge",)"
    R"("createDate":"2026-12-01 08:00:00","memo":"加急","eventNodeStock":{"id":"N1","name":"来料","type":"Purchase"},)"
    R"("childrenBatchs":[{"id":"C1","code":"LOT-A-1","originAmount":"5","unitId":"ge","eventNodeId":"N2","eventItemId":"P1",)"
    R"("eventNodeStock":{"name":"加工"}}],)"
    R"("compositionBatchs":[{"assembledBatchId":"B1","componentBatchId":"S1","batchCode":"SRC-1","eventNodeId":"N2",)"
    R"("componentAmount":"-3","componentUnitId":"ge","eventNodeStock":{"name":"装配"}}],)"
    R"("allocationFinalList":[{"allocType":"RS","nodeStock":{"name":"加工","type":"Production"},"number":"10","unitId":"ge",)"
    R"("createDate":"2026-12-02 09:30:00","belongItemId":"P1"},)"
    R"({"allocType":"RP","nodeStock":{"name":"来料","type":"Purchase"},"number":"5","unitId":"ge","stockType":1,)"
    R"("createDate":"2026-12-03 10:00:00","belongItemId":"P9"}]})";

std::shared_ptr<UnitVo> drawerUnit() {
    auto u = std::make_shared<UnitVo>();
    u->id = QStringLiteral("ge");
    u->name = QStringLiteral("件");
    u->sts = QStringLiteral("Y");
    u->unitType = QStringLiteral("B");
    return u;
}

class BatchDrawersTest : public panel_test::ProviderTest {
protected:
    BatchDrawersTest() : view(QString::fromUtf8(kBatchGraph)) { units.add(drawerUnit()); }

    BatchDetailPorts detailPorts() {
        BatchDetailPorts p;
        p.load = [this](QString path) -> QCoro::Task<std::optional<JsonObject>> {
            loads << path;
            co_return co_await panel_test::awaitGate(detailGate.future());
        };
        p.loadList = [this](QString path) -> QCoro::Task<std::optional<JsonArray>> {
            loads << path;
            auto result = co_await panel_test::awaitGate(allGate.future());
            if (!result)
                throw StateError(QStringLiteral("断开"));
            co_return result;
        };
        p.units = [this] { return &units; };
        p.openProduct = [this](QWidget*, QString itemId, std::optional<QString>, MatBatchVo batch,
                               WorkspaceControlSourcePtr) {
            opened << itemId + u'/' + batch.id.value_or(QString());
        };
        return p;
    }
    BatchListPorts listPorts() {
        BatchListPorts p;
        p.units = [this] { return &units; };
        p.selectByIds = [this](QStringList ids) -> QCoro::Task<std::vector<std::shared_ptr<MatBatchVo>>> {
            asked << ids;
            co_return co_await panel_test::awaitGate(recordsGate.future());
        };
        p.searchPage = [this](QString path, std::shared_ptr<SearchDataHolder> holder,
                              CommonPage page) -> QCoro::Task<CommonPage> {
            searches << QStringLiteral("%1 page %2 %3")
                            .arg(path)
                            .arg(page.currentPage)
                            .arg(JsonWriter::write(JsonValue(holder->toJson())));
            Gate<CommonPage> gate;
            pageGates.push_back(gate);
            co_return co_await panel_test::awaitGate(gate.future());
        };
        p.doSave = [this](QString path, JsonValue body) -> QCoro::Task<CommonMessage> {
            saves << path + u' ' + JsonWriter::write(body);
            co_return CommonMessage(true, QString());
        };
        p.clock = &clock;
        p.detail = detailPorts();
        return p;
    }
    void openProduct() {
        view.state->setItemVo(view.item());
        processEventsFor(std::chrono::milliseconds(5));
    }
    static CommonPage pageOf(const char* rows, qint64 current) {
        CommonPage page = CommonPage::fromJson(JsonReader::parse(QString::fromUtf8(rows)));
        page.currentPage = current;
        return page;
    }

    FakeClock clock;
    LocalUnitBloc units;
    panel_test::ViewFixture view;
    Gate<std::optional<JsonObject>> detailGate;
    Gate<std::optional<JsonArray>> allGate;
    Gate<std::vector<std::shared_ptr<MatBatchVo>>> recordsGate;
    std::vector<Gate<CommonPage>> pageGates;
    QStringList loads, opened, asked, searches, saves;
};

TEST_F(BatchDrawersTest, DetailShowsTheLoadedBatchAndFocusesRelatedOnes) {
    openProduct();
    MatBatchVo start{QString()};
    start.id = QStringLiteral("B1");
    BatchDetialDrawer drawer(start, *view.state, QStringLiteral("P1"), {}, {}, detailPorts());
    drawer.resize(BatchDetialDrawer::kWidth, 900);
    drawer.show();
    EXPECT_EQ(loads, QStringList{QStringLiteral("biz/batch/rb/load_detail.ajax?batchId=B1")});
    // Only the id is known: "#", the two always-shown rows and the "无" box.
    EXPECT_TRUE(drawer.shownTexts().contains(QStringLiteral("#")));
    EXPECT_TRUE(drawer.shownTexts().contains(QStringLiteral("无")));
    EXPECT_FALSE(drawer.closeButton());
    detailGate.open(JsonReader::parse(QString::fromUtf8(kDetail)).toObject());
    ASSERT_TRUE(waitUntil([&] { return drawer.matBatchVo().code == u"LOT-A"; }));
    processEventsFor(std::chrono::milliseconds(5));
    const QStringList texts = drawer.shownTexts();
    for (const char* expected : {"#LOT-A", "12.3件", "(2件 不良)", "20件", "#LOT-A-1 (数量: 5件) ",
                                 "#SRC-1 (数量: 3件)", "关键流转记录", "'加工' 报工 - 数量: 10件",
                                 "'来料' 盘盈 - 数量: +5件", "加急", "查看全部有效流转记录"})
        EXPECT_TRUE(texts.contains(QString::fromUtf8(expected))) << expected;
    // Only the other product's record carries the marker.
    EXPECT_EQ(drawer.findChildren<QWidget*>(QStringLiteral("foreign-product")).size(), 1);
    panel_test::saveShot(drawer, QStringLiteral("batch_detail_drawer.png"));

    QWidget* derived = nullptr;
    for (QWidget* tile : drawer.findChildren<QWidget*>(QStringLiteral("related-tile"))) {
        if (tile->property("selectId").toString() == u"C1")
            derived = tile;
    }
    ASSERT_TRUE(derived);
    QTest::mouseClick(derived, Qt::LeftButton);
    EXPECT_EQ(drawer.selectBatchId(), QStringLiteral("C1"));
    EXPECT_EQ(view.state->focusBatchId(), QStringLiteral("C1"));
    EXPECT_EQ(view.state->focusBatchCode(), QStringLiteral("LOT-A-1"));
    // The view focusing another batch moves the highlight.
    view.state->setFocusBatchId(QStringLiteral("S1"), QStringLiteral("SRC-1"), QStringLiteral("N2"),
                                std::nullopt);
    EXPECT_EQ(drawer.selectBatchId(), QStringLiteral("S1"));
    auto* open = drawer.findChild<QToolButton*>(QStringLiteral("open-related"));
    ASSERT_TRUE(open);
    QTest::mouseClick(open, Qt::LeftButton);
    EXPECT_EQ(opened, QStringList{QStringLiteral("P1/C1")});
}

TEST_F(BatchDrawersTest, LoadAllIsOneWayAndFailureKeepsTheLink) {
    MatBatchVo start{QStringLiteral("LOT")};
    start.id = QStringLiteral("B 1");
    BatchDetialDrawer drawer(start, *view.state, std::nullopt, {}, {}, detailPorts());
    auto failing = drawer.loadAllAllocations();
    EXPECT_TRUE(drawer.isLoadingAll());
    EXPECT_EQ(loads.last(), QStringLiteral("biz/batch/rb/load_all_allocations.ajax?batchId=B+1"));
    allGate.open(std::nullopt);
    awaitTask(std::move(failing));
    EXPECT_FALSE(drawer.isLoadingAll());
    EXPECT_FALSE(drawer.showAllAllocations());
    ASSERT_FALSE(debug().isEmpty());
    EXPECT_TRUE(debug().last().startsWith(QStringLiteral("加载全部流转记录失败: ")))
        << debug().last().toStdString();
    EXPECT_TRUE(drawer.shownTexts().contains(QStringLiteral("查看全部有效流转记录")));

    allGate = Gate<std::optional<JsonArray>>();
    auto loading = drawer.loadAllAllocations();
    allGate.open(
        JsonReader::parse(R"([{"allocType":"CO","nodeStock":{"name":"成品"},"number":"-4","unitId":"ge"}])")
            .toArray());
    awaitTask(std::move(loading));
    EXPECT_TRUE(drawer.showAllAllocations());
    processEventsFor(std::chrono::milliseconds(5));
    const QStringList texts = drawer.shownTexts();
    EXPECT_TRUE(texts.contains(QStringLiteral("全部有效流转记录")));
    EXPECT_TRUE(texts.contains(QStringLiteral("'成品' 发货 - 数量: -4件")));
    EXPECT_FALSE(texts.contains(QStringLiteral("查看全部有效流转记录")));
}

TEST_F(BatchDrawersTest, AClosedOverlayDropsItsLateReply) {
    QWidget host;
    host.resize(900, 600);
    int closed = 0;
    MatBatchVo start{QString()};
    start.id = QStringLiteral("B1");
    auto* drawer = new BatchDetialDrawer(
        start, *view.state, QStringLiteral("P1"), [&] { ++closed; }, {}, detailPorts(), &host);
    host.show();
    ASSERT_TRUE(drawer->closeButton());
    EXPECT_GT(drawer->slide(), 0.0);
    ASSERT_TRUE(waitUntil([&] { return drawer->slide() == 0.0; }));
    EXPECT_EQ(drawer->x(), 900 - BatchDetialDrawer::kWidth);
    awaitTask(drawer->close());
    EXPECT_EQ(closed, 1);
    delete drawer;
    // The reply of the gone drawer arrives and touches nothing.
    detailGate.open(JsonReader::parse(QString::fromUtf8(kDetail)).toObject());
    processEventsFor(std::chrono::milliseconds(10));
}

TEST_F(BatchDrawersTest, ListGathersFocusesAndOpensTheDetail) {
    openProduct();
    QWidget content;
    content.setObjectName(QStringLiteral("product-view-content"));
    content.resize(1000, 700);
    auto* drawer = new BatchListDrawer(*view.state, listPorts(), &content);
    drawer->setGeometry(660, 0, 340, 700);
    content.show();
    // B2 has no record yet: asked for, and left out until it arrives.
    EXPECT_EQ(asked, QStringList{QStringLiteral("B2")});
    ASSERT_EQ(drawer->shownRows().size(), 1u);
    EXPECT_EQ(drawer->shownRows()[0].currentAmount.toString(), QStringLiteral("10"));
    auto b2 = std::make_shared<MatBatchVo>(QStringLiteral("lot-b"));
    b2->id = QStringLiteral("B2");
    b2->batchPath = QStringLiteral("0000");
    b2->targetCustomerId = QStringLiteral("C1");
    recordsGate.open({b2});
    ASSERT_TRUE(waitUntil([&] { return drawer->shownRows().size() == 2; }));
    EXPECT_EQ(drawer->shownRows()[0].id, QStringLiteral("B2"));

    drawer->searchBox()->setText(QStringLiteral("lot-a"));
    ASSERT_EQ(drawer->shownRows().size(), 1u);
    EXPECT_EQ(drawer->shownRows()[0].id, QStringLiteral("B1"));
    drawer->searchBox()->clear();
    processEventsFor(std::chrono::milliseconds(5));
    panel_test::saveShot(*drawer, QStringLiteral("batch_list_drawer.png"));

    QWidget* row = nullptr;
    for (QWidget* r : drawer->findChildren<QWidget*>(QStringLiteral("batch-row"))) {
        if (r->property("batchId").toString() == u"B1")
            row = r;
    }
    ASSERT_TRUE(row);
    QTest::mouseClick(row, Qt::LeftButton);
    EXPECT_EQ(view.state->focusBatchId(), QStringLiteral("B1"));
    EXPECT_EQ(view.state->focusBatchCode(), QStringLiteral("LOT-A"));
    ASSERT_TRUE(view.state->nodeTest());

    drawer->showDrawer(drawer->shownRows()[1]);
    ASSERT_TRUE(drawer->detailDrawer());
    EXPECT_EQ(drawer->detailDrawer()->parentWidget(), &content);
    detailGate.open(JsonReader::parse(QString::fromUtf8(kDetail)).toObject());
    ASSERT_TRUE(waitUntil([&] { return drawer->detailDrawer()->slide() == 0.0; }));
    processEventsFor(std::chrono::milliseconds(10));
    panel_test::saveShot(content, QStringLiteral("batch_list_with_detail.png"));
    // A reloaded product closes the detail and regathers.
    awaitTask(view.state->refresh());
    processEventsFor(std::chrono::milliseconds(5));
    EXPECT_FALSE(drawer->detailDrawer());
}

TEST_F(BatchDrawersTest, HistoryPagesKeepOnlyTheNewestReply) {
    openProduct();
    BatchListDrawer drawer(*view.state, listPorts());
    recordsGate.open({});
    drawer.setHistory(true);
    ASSERT_EQ(searches.size(), 1);
    EXPECT_TRUE(searches[0].startsWith(QStringLiteral("biz/batch/r/select_page.ajax page 1 ")));
    EXPECT_TRUE(searches[0].contains(QStringLiteral(R"("eqin#eventNodeId":["N1","N2"])")))
        << searches[0].toStdString();
    EXPECT_EQ(drawer.historyToggle()->toolTip(), QStringLiteral("关闭历史记录"));
    auto third = drawer.selectFromHistory(3);
    ASSERT_EQ(searches.size(), 2);
    EXPECT_TRUE(searches[1].contains(QStringLiteral(" page 3 ")));
    pageGates[1].open(pageOf(R"({"dataList":[{"matBatchVo":{"id":"OLD","code":"old-1"},"depth":0},)"
                             R"({"matBatchVo":{"id":"B1","code":"LOT-A"},"depth":0}],"total":45})",
                             3));
    awaitTask(std::move(third));
    pageGates[0].open(pageOf(R"({"dataList":[{"matBatchVo":{"id":"STALE","code":"s"},"depth":0}]})", 1));
    processEventsFor(std::chrono::milliseconds(10));
    ASSERT_EQ(drawer.shownRows().size(), 2u);
    EXPECT_EQ(drawer.shownRows()[0].id, QStringLiteral("OLD"));
    EXPECT_EQ(drawer.page().currentPage, 3);
    // A batch no longer in the graph is faded and ignores clicks.
    for (QWidget* row : drawer.findChildren<QWidget*>(QStringLiteral("batch-row"))) {
        if (row->property("batchId").toString() == u"OLD") {
            EXPECT_FALSE(row->property("reacts").toBool());
            QTest::mouseClick(row, Qt::LeftButton);
        }
    }
    EXPECT_FALSE(view.state->focusBatchId());
    drawer.setHistory(false);
    EXPECT_EQ(drawer.historyToggle()->toolTip(), QStringLiteral("开启历史记录"));
    EXPECT_EQ(drawer.shownRows().size(), 1u);
}

TEST_F(BatchDrawersTest, HistoryNeedsAProjectedNode) {
    BatchListDrawer drawer(*view.state, listPorts());
    awaitTask(drawer.selectFromHistory(1));
    EXPECT_TRUE(searches.isEmpty());
}

TEST_F(BatchDrawersTest, TargetDialogNeedsADateAndPostsTheCopy) {
    MatBatchVo batch = MatBatchVo::fromJson(JsonReader::parse(
        R"({"id":"B1","code":"LOT-A","memo":"旧","isDefault":true,"targetNodeId":"N2","targetNodeStock":{"id":"N2","name":"成品"},"totalAmount":"5"})"));
    BatchTargetDialog dialog(batch, listPorts().doSave, clock);
    dialog.resize(480, 300);
    dialog.show();
    awaitTask(dialog.save());
    EXPECT_TRUE(saves.isEmpty());
    EXPECT_EQ(dialog.dateError()->text(), QStringLiteral("此字段为必填项"));
    panel_test::saveShot(dialog, QStringLiteral("batch_target_dialog.png"));
    const MatBatchVo copy = BatchTargetDialog::targetCopy(batch);
    EXPECT_TRUE(copy.code.isEmpty());
    EXPECT_FALSE(copy.totalAmount);
    EXPECT_EQ(copy.targetNodeId, QStringLiteral("N2"));
}

}  // namespace
