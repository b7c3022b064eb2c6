#include "components/desktop/product/tag/biz_tag_stock_bind_dialog.h"

#include "components/desktop/product/node_evo/operation/node_operation_launcher.h"
#include "components/desktop/product/tag/tag_bind_opener.h"

#include "app/components/common/tag/tag_test_support.h"
#include "app/components/desktop/product/tag/tag_screen_test_support.h"
#include "fake_clock.h"
#include "model/biz/mat_batch_vo.h"
#include "rxdart/biz_tag_card_scan_bloc.h"
#include "test_wait.h"
#include "utils/biz_tag_scan_diagnostics.h"

#include <gtest/gtest.h>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <memory>

namespace {

// The dialog over a node of two batches (10 and 24 pieces) with a fake server; cards
// come through a real scan hub.
class BizTagStockBindDialogTest : public ::testing::Test {
protected:
    BizTagStockBindDialogTest() : diagnostics(clock), hub(diagnostics, clock) {
        stock = std::make_shared<StockVo>();
        stock->id = QStringLiteral("N1");
        stock->unitId = QStringLiteral("pc");
        stock->managedAreaId = QStringLiteral("W1");
        StockBatchVo first(QStringLiteral("N1"), QString());
        first.batchId = QStringLiteral("B1");
        first.amount = tagDec("10");
        StockBatchVo second(QStringLiteral("N1"), QString());
        second.batchId = QStringLiteral("B2");
        second.amount = tagDec("24");
        stock->allStockBatchList = std::vector<StockBatchVo>{first, second};
    }

    BizTagStockBindDialog::Services services() {
        BizTagStockBindDialog::Services s;
        BizTagStockBindController::Operations& ops = s.operations;
        ops.hydrateBatches = [](std::vector<std::shared_ptr<StockBatchVo>> batches) -> QCoro::Task<> {
            for (const auto& batch : batches)
                if (batch->batchId == QStringLiteral("B1"))
                    batch->matBatchVo = std::make_shared<MatBatchVo>(QStringLiteral("LOT-240501"));
            co_return;
        };
        ops.fetchTag = [](BizTagVo tag) -> QCoro::Task<BizTagDao::TagReply> {
            tag.id = QStringLiteral("id-") + *tag.cardNo;
            co_return BizTagDao::TagReply{CommonMessage(true, QString()), tag};
        };
        ops.saveTags = [this](std::vector<BizTagVo> tags) -> QCoro::Task<CommonMessage> {
            saved.push_back(tags);
            co_return CommonMessage(true, QStringLiteral("绑定成功"));
        };
        ops.quantityNormalizer = units.normalizer();
        ops.toAmount = units.converter();
        ops.byAmount = [this](const Decimal& amount, const std::optional<QString>& unit) {
            return units.units.byAmount(amount, unit);
        };
        ops.warning = [this](const QString& text) { notices << text; };
        ops.error = [this](const QString& text) { notices << text; };
        ops.success = [this](const QString& text) { notices << text; };
        s.binder.fetchTag = ops.fetchTag;
        s.binder.unitName = [](const std::optional<QString>&) { return QStringLiteral("个"); };
        s.binder.hasResource = [](const QString&) { return true; };
        s.binder.printTags = [](BizTagList, QWidget*) -> QCoro::Task<bool> { co_return true; };
        s.scanHub = &hub;
        s.unitName = s.binder.unitName;
        s.amountText = [](const Decimal& amount, const std::optional<QString>&) { return amount.toString(); };
        s.close = [this](QWidget*, bool result) { closedWith.push_back(result); };
        return s;
    }

    std::unique_ptr<BizTagStockBindDialog> make(std::optional<QString> batchId = {}) {
        auto dialog = std::make_unique<BizTagStockBindDialog>(stock, QStringLiteral("I1"), std::move(batchId),
                                                              false, services());
        dialog->resize(860, 620);
        dialog->show();
        EXPECT_TRUE(waitUntil([&] { return !dialog->controller().loading(); }));
        QCoreApplication::processEvents();
        return dialog;
    }

    bool read(const QString& cardNo) {
        QCoro::Task<bool> dispatch = hub.dispatch(cardNo);
        return awaitTask(std::move(dispatch));
    }

    static QString card(int n) { return QStringLiteral("04A1B2C3D4E5%1").arg(n, 2, 10, QChar(u'0')); }

    FakeClock clock;
    BizTagScanDiagnostics diagnostics;
    BizTagCardScanBLoC hub;
    TagTestUnits units;
    std::shared_ptr<StockVo> stock;
    QStringList notices;
    std::vector<std::vector<BizTagVo>> saved;
    std::vector<bool> closedWith;
};

TEST_F(BizTagStockBindDialogTest, ReadCardsFillTheSelectedBatchAndSaveClosesWithTrue) {
    auto dialog = make(QStringLiteral("B2"));
    EXPECT_TRUE(dialog->scanRegistered());
    EXPECT_FALSE(dialog->emptyText()->isVisible());
    EXPECT_EQ(dialog->batchState(QStringLiteral("B2_0"))->text(), QStringLiteral("当前刷卡写入"));
    EXPECT_TRUE(dialog->batchState(QStringLiteral("B1_0"))->text().isEmpty());

    // A tap on the first batch's card selects it; the cards go there.
    QTest::mouseClick(dialog->batchCard(QStringLiteral("B1_0")), Qt::LeftButton, {}, QPoint(40, 12));
    EXPECT_EQ(dialog->controller().selectedKey(), QStringLiteral("B1_0"));
    for (int n = 1; n <= 3; ++n)
        EXPECT_TRUE(read(card(n)));
    QCoreApplication::processEvents();
    BizTagBinder* binder = dialog->binder(QStringLiteral("B1_0"));
    ASSERT_NE(binder, nullptr);
    EXPECT_EQ(tagNumbers(binder->controller().tags()), (QStringList{"4", "3", "3"}));
    EXPECT_TRUE(binder->expanded());
    EXPECT_EQ(binder->panel()->items().size(), 3u);
    saveTagScreenshot(*dialog, "biz_tag_stock_bind_dialog");

    // A quantity typed in the panel reaches the save.
    binder->controller().changeTagNumberAndUnit(0, tagDec("5"), QStringLiteral("pc"));
    QCoreApplication::processEvents();
    dialog->saveButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !closedWith.empty() || !notices.isEmpty(); }));
    EXPECT_EQ(notices.last(), QStringLiteral("LOT-240501 的标签数量合计超过库存数量"));
    EXPECT_TRUE(saved.empty());

    binder->controller().changeTagNumberAndUnit(0, tagDec("4"), QStringLiteral("pc"));
    QCoreApplication::processEvents();
    dialog->saveButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !closedWith.empty(); }));
    EXPECT_EQ(closedWith, std::vector<bool>{true});
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].size(), 3u);
    EXPECT_EQ(saved[0][0].batchCode, QStringLiteral("LOT-240501"));
}

TEST_F(BizTagStockBindDialogTest, ANodeWithoutStockSaysSoAndCancelClosesWithFalse) {
    stock->allStockBatchList = std::vector<StockBatchVo>{};
    stock->id.reset();
    auto dialog = make();
    EXPECT_TRUE(dialog->emptyText()->isVisible());
    EXPECT_TRUE(read(card(1))) << "the dialog takes the card";
    EXPECT_EQ(notices.last(), QStringLiteral("请先选择要发卡的批次"));
    saveTagScreenshot(*dialog, "biz_tag_stock_bind_dialog_empty");
    dialog->cancelButton()->click();
    EXPECT_EQ(closedWith, std::vector<bool>{false});

    // Closed: the next card goes to the next consumer.
    dialog.reset();
    bool fallback = false;
    auto next = hub.registerConsumer(
        QStringLiteral("loader"),
        [&fallback](BizTagCardScanEvent) -> QCoro::Task<bool> {
            fallback = true;
            co_return true;
        },
        0);
    EXPECT_TRUE(read(card(2)));
    EXPECT_TRUE(fallback);
    next->dispose();
}

}  // namespace

namespace {

TEST(TagBindOpenerTest, NodeCardButtonOpensCardIssuing) {
    NodeOperationOpeners openers;
    EXPECT_FALSE(openers.find(NodeCardButtonId::tagBind)) << "without an opener the button is disabled";
    registerTagBindOpener(openers);
    const NodeOperationOpener opener = openers.find(NodeCardButtonId::tagBind);
    ASSERT_TRUE(opener);
    // Without a card or node there is nothing to issue cards for.
    EXPECT_EQ(awaitTask(opener(NodeOperationLaunchInputs{}, {})), std::nullopt);
}

}  // namespace
