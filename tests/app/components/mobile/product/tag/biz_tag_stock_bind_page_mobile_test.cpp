#include "components/mobile/product/tag/biz_tag_stock_bind_page_mobile.h"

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
#include <QSignalSpy>
#include <memory>

namespace {

class BizTagStockBindPageMobileTest : public ::testing::Test {
protected:
    BizTagStockBindPageMobileTest() : diagnostics(clock), hub(diagnostics, clock) {
        stock = std::make_shared<StockVo>();
        stock->id = QStringLiteral("N1");
        stock->unitId = QStringLiteral("pc");
        StockBatchVo other(QStringLiteral("N1"), QString());
        other.batchId = QStringLiteral("B9");
        other.stockType = 2;
        other.amount = tagDec("4");
        stock->allStockBatchList = std::vector<StockBatchVo>{other};
        stock->stockAmount = tagDec("6");
    }

    BizTagStockBindPageMobile::Services services() {
        BizTagStockBindPageMobile::Services s;
        BizTagStockBindController::Operations& ops = s.operations;
        ops.fetchTag = [this](BizTagVo tag) -> QCoro::Task<BizTagDao::TagReply> {
            fetched << *tag.cardNo;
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
        s.binder.fetchTag = ops.fetchTag;
        s.binder.unitName = [](const std::optional<QString>&) { return QStringLiteral("个"); };
        s.scanHub = &hub;
        s.unitName = s.binder.unitName;
        s.amountText = [](const Decimal& amount, const std::optional<QString>&) { return amount.toString(); };
        return s;
    }

    FakeClock clock;
    BizTagScanDiagnostics diagnostics;
    BizTagCardScanBLoC hub;
    TagTestUnits units;
    std::shared_ptr<StockVo> stock;
    QStringList fetched;
    QStringList notices;
    std::vector<std::vector<BizTagVo>> saved;
};

TEST_F(BizTagStockBindPageMobileTest, TheWholeStockBatchTakesAnyNumberAndTheSaveClosesThePage) {
    QWidget window;
    window.resize(390, 760);
    auto* page = new BizTagStockBindPageMobile(stock, QStringLiteral("I1"), services(), &window);
    page->resize(window.size());
    window.show();
    ASSERT_TRUE(waitUntil([&] { return !page->controller().loading(); }));
    QCoreApplication::processEvents();
    QSignalSpy closed(page, &BizTagStockBindPageMobile::closed);

    ASSERT_EQ(page->controller().batches().size(), 1u) << "another stock type does not count";
    EXPECT_EQ(page->controller().selectedKey(), QStringLiteral("_default_0"));
    EXPECT_NE(page->batchCard(QStringLiteral("_default_0")), nullptr);

    QCoro::Task<bool> first = hub.dispatch(QStringLiteral(" qr-1 "));
    EXPECT_TRUE(awaitTask(std::move(first)));
    QCoro::Task<bool> second = hub.dispatch(QStringLiteral("04A1B2C3D4E502"));
    EXPECT_TRUE(awaitTask(std::move(second)));
    EXPECT_EQ(fetched, (QStringList{"qr-1", "04A1B2C3D4E502"}));
    QCoreApplication::processEvents();
    BizTagBinderMobile* binder = page->binder(QStringLiteral("_default_0"));
    ASSERT_NE(binder, nullptr);
    EXPECT_EQ(tagNumbers(binder->controller().tags()), (QStringList{"3", "3"}));
    saveTagScreenshot(window, "biz_tag_stock_bind_page_mobile");

    page->saveButton()->click();
    ASSERT_TRUE(waitUntil([&] { return closed.count() == 1; }));
    EXPECT_TRUE(closed.at(0).at(0).toBool());
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].size(), 2u);

    page->backButton()->click();
    EXPECT_FALSE(closed.at(1).at(0).toBool());
}

}  // namespace
