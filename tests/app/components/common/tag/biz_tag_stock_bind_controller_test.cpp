#include "components/common/tag/biz_tag_stock_bind_controller.h"

#include "app/components/common/tag/tag_test_support.h"
#include "model/biz/mat_batch_vo.h"
#include "test_wait.h"
#include "utils/errors.h"

#include <gtest/gtest.h>
#include <QCoroFuture>
#include <QFuture>
#include <QPromise>
#include <QStringList>
#include <map>
#include <memory>

namespace {

StockBatchVo stockBindBatch(const char* batchId, qint64 stockType, const char* amount,
                            const char* code = nullptr, const char* batchCode = "") {
    StockBatchVo batch(QStringLiteral("N1"), QString::fromUtf8(batchCode));
    if (batchId)
        batch.batchId = QString::fromUtf8(batchId);
    batch.stockType = stockType;
    batch.amount = tagDec(amount);
    if (code)
        batch.matBatchVo = std::make_shared<MatBatchVo>(QString::fromUtf8(code));
    return batch;
}

// A stock node in pieces (or boxes of 12) with a tag server: known cards by number, the
// others new; a gate holds a fetch back.
class BizTagStockBindControllerTest : public ::testing::Test {
protected:
    BizTagStockBindControllerTest() {
        stock = std::make_shared<StockVo>();
        stock->id = QStringLiteral("N1");
        stock->unitId = QStringLiteral("pc");
        stock->partName = QStringLiteral("左件");
        stock->managedAreaId = QStringLiteral("W1");
    }

    BizTagStockBindController::Operations operations() {
        BizTagStockBindController::Operations ops;
        ops.loadBatches = [this](QString stockId) -> QCoro::Task<std::optional<JsonArray>> {
            batchLoads << stockId;
            co_return serverBatches;
        };
        ops.hydrateBatches = [this](std::vector<std::shared_ptr<StockBatchVo>> batches) -> QCoro::Task<> {
            for (const auto& batch : batches)
                if (batch->batchId && codes.count(*batch->batchId))
                    batch->matBatchVo = std::make_shared<MatBatchVo>(codes[*batch->batchId]);
            co_return;
        };
        ops.fetchTag = [this](BizTagVo tag) -> QCoro::Task<BizTagDao::TagReply> {
            fetched << tag.cardNo.value_or(QString());
            if (gate) {
                QFuture<void> open = gate->future();
                co_await open;
            }
            if (refuse)
                co_return BizTagDao::TagReply{CommonMessage(false, QStringLiteral("标签已作废")),
                                              std::nullopt};
            BizTagVo answer = tag;
            answer.id = QStringLiteral("id-") + *tag.cardNo;
            answer.unitId = QStringLiteral("kg");
            answer.shelfId = QStringLiteral("S9");
            answer.taskId = QStringLiteral("OLD-TASK");
            co_return BizTagDao::TagReply{CommonMessage(true, QString()), answer};
        };
        ops.saveTags = [this](std::vector<BizTagVo> tags) -> QCoro::Task<CommonMessage> {
            saved.push_back(tags);
            co_return CommonMessage(saveAccepted,
                                    saveAccepted ? QStringLiteral("绑定成功") : QStringLiteral("库存不足"));
        };
        ops.quantityNormalizer = units.normalizer();
        ops.toAmount = units.converter();
        ops.byAmount = [this](const Decimal& amount, const std::optional<QString>& unit) {
            return units.units.byAmount(amount, unit);
        };
        ops.warning = [this](const QString& text) { notices << QStringLiteral("warning:") + text; };
        ops.error = [this](const QString& text) { notices << QStringLiteral("error:") + text; };
        ops.success = [this](const QString& text) { notices << QStringLiteral("success:") + text; };
        return ops;
    }

    std::unique_ptr<BizTagStockBindController> make(bool mobile = false, std::optional<QString> batchId = {},
                                                    bool defaultBatch = false) {
        BizTagStockBindController::Setup setup;
        setup.stock = stock;
        setup.itemId = QStringLiteral("I1");
        setup.batchId = std::move(batchId);
        setup.defaultBatch = defaultBatch;
        setup.mobile = mobile;
        auto controller = std::make_unique<BizTagStockBindController>(setup, operations());
        awaitTask(controller->load());
        return controller;
    }

    bool scan(BizTagStockBindController& controller, const QString& cardNo) {
        return awaitTask(controller.handleScan(cardNo));
    }

    static QString card(int n) { return QStringLiteral("04A1B2C3D4E5%1").arg(n, 2, 10, QChar(u'0')); }

    TagTestUnits units;
    std::shared_ptr<StockVo> stock;
    std::optional<JsonArray> serverBatches;
    std::map<QString, QString> codes;
    QStringList batchLoads;
    QStringList fetched;
    QStringList notices;
    std::vector<std::vector<BizTagVo>> saved;
    std::shared_ptr<QPromise<void>> gate;
    bool refuse = false;
    bool saveAccepted = true;
};

TEST(BizTagStockBindLogic, KeysCodesUsableBatchesAndPreselection) {
    EXPECT_EQ(BizTagStockBindLogic::batchKey(stockBindBatch("B7", 2, "1")), QStringLiteral("B7_2"));
    EXPECT_EQ(BizTagStockBindLogic::batchKey(stockBindBatch(nullptr, 0, "1")), QStringLiteral("_default_0"));
    EXPECT_EQ(BizTagStockBindLogic::batchCode(stockBindBatch("B7", 0, "1", "LOT-7")),
              QStringLiteral("LOT-7"));
    EXPECT_EQ(BizTagStockBindLogic::batchCode(stockBindBatch("B7", 0, "1", "")), QStringLiteral("默认批次"));
    EXPECT_EQ(BizTagStockBindLogic::batchCode(stockBindBatch("B7", 0, "1")), QStringLiteral("默认批次"));

    const std::vector<StockBatchVo> usable = BizTagStockBindLogic::usableBatches(
        {stockBindBatch("A", 0, "5"), stockBindBatch("B", 1, "5"), stockBindBatch("C", 0, "0"),
         stockBindBatch("D", 0, "-1"), stockBindBatch("E", 0, "0.01")});
    ASSERT_EQ(usable.size(), 2u);
    EXPECT_EQ(usable[0].batchId, QStringLiteral("A"));
    EXPECT_EQ(usable[1].batchId, QStringLiteral("E"));

    const std::vector<StockBatchVo> list{stockBindBatch("A", 0, "5", "LOT-A"),
                                         stockBindBatch("B", 0, "5", nullptr, "  "),
                                         stockBindBatch(nullptr, 0, "5")};
    struct Case {
        std::optional<QString> batchId;
        bool defaultBatch;
        int expected;
    };
    for (const Case& c :
         {Case{QStringLiteral("A"), false, 0}, Case{QStringLiteral("gone"), false, 0},
          Case{std::nullopt, false, 2}, Case{std::nullopt, true, 1}, Case{QStringLiteral("A"), true, 1}})
        EXPECT_EQ(BizTagStockBindLogic::preselectedIndex(list, c.batchId, c.defaultBatch), c.expected)
            << c.batchId.value_or(QStringLiteral("-")).toStdString() << c.defaultBatch;
    EXPECT_EQ(BizTagStockBindLogic::preselectedIndex({}, std::nullopt, true), -1);

    StockVo empty;
    EXPECT_FALSE(BizTagStockBindLogic::wholeStockBatch(empty).has_value());
}

TEST_F(BizTagStockBindControllerTest, BatchesLoadOnceAndAStockWithoutUsableBatchesGetsTheWholeStock) {
    serverBatches = JsonArray{JsonObject{{QStringLiteral("nodeId"), QStringLiteral("N1")},
                                         {QStringLiteral("batchId"), QStringLiteral("B1")},
                                         {QStringLiteral("stockType"), 1},
                                         {QStringLiteral("amount"), QStringLiteral("4")}},
                              JsonObject{{QStringLiteral("nodeId"), QStringLiteral("N1")},
                                         {QStringLiteral("batchId"), QStringLiteral("B2")},
                                         {QStringLiteral("stockType"), 0},
                                         {QStringLiteral("amount"), QStringLiteral("0")}}};
    stock->stockAmount = tagDec("7");
    auto controller = make();
    EXPECT_EQ(batchLoads, QStringList{QStringLiteral("N1")});
    ASSERT_TRUE(stock->allStockBatchList.has_value());
    EXPECT_EQ(stock->allStockBatchList->size(), 2u) << "kept for the next dialog on the record";
    ASSERT_EQ(controller->batches().size(), 1u);
    EXPECT_FALSE(controller->batches()[0].batchId.has_value());
    EXPECT_EQ(controller->batches()[0].amount, tagDec("7"));
    EXPECT_EQ(BizTagStockBindLogic::batchCode(controller->batches()[0]), QStringLiteral("默认批次"));
    EXPECT_EQ(controller->selectedKey(), QStringLiteral("_default_0"));
    EXPECT_FALSE(controller->loading());

    auto again = make();
    EXPECT_EQ(batchLoads.size(), 1) << "the stored list is not asked for again";

    // No stock and no batches: nothing to select, every card is answered.
    auto none = std::make_shared<StockVo>();
    none->id = QStringLiteral("N2");
    stock = none;
    serverBatches.reset();
    auto empty = make();
    EXPECT_TRUE(empty->batches().empty());
    EXPECT_TRUE(scan(*empty, card(1)));
    EXPECT_EQ(notices.last(), QStringLiteral("warning:请先选择要发卡的批次"));
    EXPECT_TRUE(fetched.isEmpty());
}

TEST_F(BizTagStockBindControllerTest, CardsShareTheBatchEvenlyFromTheFrontAndTakeTheBatchContext) {
    stock->allStockBatchList =
        std::vector<StockBatchVo>{stockBindBatch("B1", 0, "10"), stockBindBatch("B2", 0, "24")};
    codes[QStringLiteral("B1")] = QStringLiteral("LOT-1");
    auto controller = make(false, QStringLiteral("B2"));
    EXPECT_TRUE(batchLoads.isEmpty());
    EXPECT_EQ(controller->selectedKey(), QStringLiteral("B2_0"));
    controller->selectBatch(QStringLiteral("B1_0"));
    for (int n = 1; n <= 3; ++n)
        EXPECT_TRUE(scan(*controller, card(n)));
    BizTagList cards = controller->cards(QStringLiteral("B1_0"));
    EXPECT_EQ(tagNumbers(cards), (QStringList{"4", "3", "3"}));
    const BizTagVo& first = *cards[0];
    EXPECT_EQ(first.unitId, QStringLiteral("pc")) << "the stock's unit is forced";
    EXPECT_EQ(first.nodeId, QStringLiteral("N1"));
    EXPECT_EQ(first.belongItemId, QStringLiteral("I1"));
    EXPECT_EQ(first.batchId, QStringLiteral("B1"));
    EXPECT_EQ(first.batchCode, QStringLiteral("LOT-1"));
    EXPECT_EQ(first.partName, QStringLiteral("左件"));
    EXPECT_EQ(first.tagStatusType, QStringLiteral("STOCK"));
    EXPECT_EQ(first.sts, QStringLiteral("Y"));
    EXPECT_FALSE(first.taskId.has_value());
    EXPECT_EQ(first.shelfId, QStringLiteral("S9")) << "the card keeps its shelf";
    EXPECT_EQ(first.realAmount, tagDec("4"));

    EXPECT_TRUE(scan(*controller, card(4)));
    EXPECT_EQ(tagNumbers(controller->cards(QStringLiteral("B1_0"))), (QStringList{"3", "3", "2", "2"}));

    // The same card again, also into another batch, is refused.
    controller->selectBatch(QStringLiteral("B2_0"));
    EXPECT_TRUE(scan(*controller, card(2).toLower()));
    EXPECT_EQ(notices.last(), QStringLiteral("warning:该卡片已经在当前发卡单中"));
    EXPECT_TRUE(controller->cards(QStringLiteral("B2_0")).empty());

    // A number that is no card number is refused before any fetch; blank text says nothing.
    const auto fetches = fetched.size();
    const auto noticeCount = notices.size();
    EXPECT_TRUE(scan(*controller, QStringLiteral("QR0001")));
    EXPECT_EQ(notices.last(), QStringLiteral("warning:卡号必须为14位十六进制字符"));
    EXPECT_TRUE(scan(*controller, QStringLiteral("   ")));
    EXPECT_EQ(notices.size(), noticeCount + 1);
    EXPECT_EQ(fetched.size(), fetches);
}

TEST_F(BizTagStockBindControllerTest, OneCardIsWrittenAtATimeAndLateOrFailedFetchesAddNothing) {
    stock->allStockBatchList = std::vector<StockBatchVo>{stockBindBatch("B1", 0, "10")};
    auto controller = make();
    gate = std::make_shared<QPromise<void>>();
    gate->start();
    QCoro::Task<bool> first = controller->handleScan(card(1));
    EXPECT_TRUE(controller->writing());
    EXPECT_TRUE(awaitTask(controller->handleScan(card(2)))) << "taken, but ignored";
    EXPECT_EQ(fetched, QStringList{card(1)});
    gate->finish();
    EXPECT_TRUE(awaitTask(std::move(first)));
    EXPECT_FALSE(controller->writing());
    EXPECT_EQ(controller->cards(QStringLiteral("B1_0")).size(), 1u);
    gate.reset();

    // The screen went away (or another dialog came to the front) during the fetch.
    EXPECT_TRUE(awaitTask(controller->handleScan(card(3), [] { return false; })));
    EXPECT_EQ(controller->cards(QStringLiteral("B1_0")).size(), 1u);
    EXPECT_FALSE(controller->writing());

    refuse = true;
    EXPECT_TRUE(scan(*controller, card(4)));
    EXPECT_EQ(notices.last(), QStringLiteral("error:标签已作废"));
    EXPECT_EQ(controller->cards(QStringLiteral("B1_0")).size(), 1u);

    // While the batches load, cards are swallowed.
    BizTagStockBindController::Setup setup;
    setup.stock = std::make_shared<StockVo>(*stock);
    BizTagStockBindController loading(setup, operations());
    EXPECT_TRUE(awaitTask(loading.handleScan(card(5))));
    EXPECT_EQ(fetched.size(), 3);
}

TEST_F(BizTagStockBindControllerTest, SaveChecksEachBatchSumAndSendsAllCardsInBatchOrder) {
    stock->allStockBatchList =
        std::vector<StockBatchVo>{stockBindBatch("B1", 0, "10"), stockBindBatch("B2", 0, "5")};
    codes[QStringLiteral("B2")] = QStringLiteral("LOT-2");
    auto controller = make();
    EXPECT_FALSE(awaitTask(controller->save()));
    EXPECT_EQ(notices.last(), QStringLiteral("warning:请先绑定标签"));

    controller->selectBatch(QStringLiteral("B2_0"));
    scan(*controller, card(1));
    controller->selectBatch(QStringLiteral("B1_0"));
    scan(*controller, card(2));
    scan(*controller, card(3));

    // A quantity raised by hand beyond the batch stops the save before any request.
    BizTagList second = controller->cards(QStringLiteral("B2_0"));
    second[0]->number = tagDec("5.5");
    controller->setCards(QStringLiteral("B2_0"), second);
    EXPECT_FALSE(awaitTask(controller->save()));
    EXPECT_EQ(notices.last(), QStringLiteral("warning:LOT-2 的标签数量合计超过库存数量"));
    EXPECT_TRUE(saved.empty());

    second[0]->number = tagDec("5");
    saveAccepted = false;
    EXPECT_FALSE(awaitTask(controller->save())) << "equal sums pass; the server refuses";
    EXPECT_EQ(notices.last(), QStringLiteral("error:库存不足"));
    EXPECT_FALSE(controller->saving());

    saveAccepted = true;
    EXPECT_TRUE(awaitTask(controller->save()));
    EXPECT_EQ(notices.last(), QStringLiteral("success:绑定成功"));
    ASSERT_EQ(saved.size(), 2u);
    QStringList order;
    for (const BizTagVo& tag : saved.back())
        order << *tag.cardNo;
    EXPECT_EQ(order, (QStringList{card(2), card(3), card(1)})) << "the first batch's cards first";
    EXPECT_EQ(saved.back()[2].realAmount, tagDec("5"));
}

TEST_F(BizTagStockBindControllerTest, TheMobilePageTakesAnyNumberAndKeepsTheCardsUnit) {
    stock->allStockBatchList =
        std::vector<StockBatchVo>{stockBindBatch("B1", 0, "10"), stockBindBatch(nullptr, 0, "3")};
    auto controller = make(true, std::nullopt, true);
    EXPECT_EQ(controller->selectedKey(), QStringLiteral("B1_0")) << "the first batch, always";
    EXPECT_TRUE(scan(*controller, QStringLiteral("  qr-7  ")));
    EXPECT_EQ(fetched, QStringList{QStringLiteral("qr-7")});
    const BizTagList cards = controller->cards(QStringLiteral("B1_0"));
    ASSERT_EQ(cards.size(), 1u);
    EXPECT_EQ(cards[0]->unitId, QStringLiteral("kg")) << "a card with a unit keeps it";
    EXPECT_TRUE(scan(*controller, QStringLiteral("  ")));
    EXPECT_EQ(fetched.size(), 1);
    EXPECT_TRUE(notices.isEmpty());
}

}  // namespace
