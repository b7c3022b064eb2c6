#include "components/mobile/product/tag/biz_tag_binder_mobile.h"

#include "app/components/desktop/product/tag/tag_screen_test_support.h"
#include "components/desktop/common/decimal_box.h"
#include "components/mobile/common/form/mobile_sheet_overlay.h"
#include "components/mobile/common/form/text_input_mobile.h"
#include "fake_clock.h"
#include "model/biz/biz_tag_vo.h"
#include "rxdart/biz_tag_card_scan_bloc.h"
#include "test_wait.h"
#include "utils/biz_tag_scan_diagnostics.h"
#include "utils/info_utils.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QCoroFuture>
#include <QLabel>
#include <QLineEdit>
#include <QPromise>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <map>
#include <memory>

namespace {

class BizTagBinderMobileTest : public ::testing::Test {
protected:
    BizTagBinderMobileTest() : diagnostics(clock), hub(diagnostics, clock) {
        InfoUtils::setNoticePresenter([this](const QString& text, AdaptiveSeverity, InfoAlignment) {
            notices << text;
            return true;
        });
        window.resize(390, 760);
        window.show();
        store("04A1B2C3D4E501", "OTHER-ITEM", "5");
        store("04A1B2C3D4E503", "I1", "6");
    }
    ~BizTagBinderMobileTest() override { InfoUtils::setNoticePresenter({}); }

    void store(const char* no, const char* item, const char* number) {
        BizTagVo tag;
        tag.id = QStringLiteral("id-") + QString::fromUtf8(no);
        tag.tagNo = QString::fromUtf8(no);
        tag.tagType = QStringLiteral("NFC");
        tag.belongItemId = QString::fromUtf8(item);
        tag.nodeId = QStringLiteral("N1");
        tag.number = Decimal::parse(QString::fromUtf8(number));
        tag.unitId = QStringLiteral("pc");
        tag.tagStatusType = QStringLiteral("STOCK");
        server[*tag.tagNo] = tag;
    }

    BizTagBinderMobileServices services() {
        BizTagBinderMobileServices s;
        s.fetchTag = [this](BizTagVo tag) -> QCoro::Task<BizTagDao::TagReply> {
            if (gate) {
                QFuture<void> open = gate->future();
                co_await open;
            }
            const QString no = tag.tagNo ? *tag.tagNo : QStringLiteral("QR%1").arg(++qrCount);
            const auto stored = server.find(no);
            BizTagVo answer = stored != server.end() ? stored->second : tag;
            if (!answer.id)
                answer.id = QStringLiteral("id-") + no;
            answer.tagNo = no;
            co_return BizTagDao::TagReply{CommonMessage(true, QString()), answer};
        };
        s.scanHub = &hub;
        s.unitName = [](const std::optional<QString>& unit) {
            return unit == QStringLiteral("pc") ? QStringLiteral("个") : unit.value_or(QString());
        };
        return s;
    }

    BizTagBinderOptions options() {
        BizTagBinderOptions o;
        o.nodeId = QStringLiteral("N1");
        o.belongItemId = QStringLiteral("I1");
        o.unitId = QStringLiteral("pc");
        o.defaultNumber = Decimal(1);
        o.splitEnabled = true;
        o.listenGlobalCardScan = true;
        o.printEnabled = true;
        o.qrCreateEnabled = true;
        o.onChanged = [this](const BizTagList& tags) { formTags = tags; };
        return o;
    }

    BizTagBinderMobile* make(BizTagBinderOptions o) {
        auto* binder = new BizTagBinderMobile(services(), std::move(o), nullptr, &window);
        binder->setGeometry(0, 0, 390, 560);
        binder->show();
        QCoreApplication::processEvents();
        return binder;
    }

    static void settle() {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }

    FakeClock clock;
    BizTagScanDiagnostics diagnostics;
    BizTagCardScanBLoC hub;
    QWidget window;
    std::map<QString, BizTagVo> server;
    std::shared_ptr<QPromise<void>> gate;
    QStringList notices;
    BizTagList formTags;
    int qrCount = 0;
};

TEST_F(BizTagBinderMobileTest, ScannedCardOpensThePanelAndAReadIsNeverDroppedForAChangedForm) {
    BizTagBinderMobile* binder = make(options());
    EXPECT_EQ(binder->collapsedButton()->text(), QStringLiteral("绑定标签（可选）"));
    gate = std::make_shared<QPromise<void>>();
    gate->start();
    QCoro::Task<bool> scan = hub.dispatch(QStringLiteral("04A1B2C3D4E503"));
    BizTagBinderOptions moved = options();
    moved.batchId = QStringLiteral("B2");
    binder->setOptions(moved);
    gate->finish();
    EXPECT_TRUE(awaitTask(std::move(scan)));
    EXPECT_TRUE(binder->expanded());
    ASSERT_EQ(binder->controller().tags().size(), 1u);
    settle();
    EXPECT_EQ(formTags.size(), 1u);
    binder->panel()->collapseButton()->click();
    EXPECT_EQ(binder->collapsedButton()->text(), QStringLiteral("标签 1 张"));

    binder->hide();
    QCoro::Task<bool> hidden =
        binder->handleGlobalCardScan(BizTagCardScanEvent{QStringLiteral("04A1B2C3D4E501"), {}, {}});
    EXPECT_FALSE(awaitTask(std::move(hidden)));
}

TEST_F(BizTagBinderMobileTest, ATypedCodeIsClearedEvenWhenRefused) {
    BizTagBinderOptions o = options();
    o.initiallyExpanded = true;
    BizTagBinderMobile* binder = make(o);
    binder->panel()->manualButton()->click();
    settle();
    QLineEdit* input = binder->panel()->manualInput()->lineEdit();
    input->setText(QStringLiteral("12345"));
    QTest::keyClick(input, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return input->text().isEmpty(); }));
    EXPECT_TRUE(binder->controller().tags().empty());
    EXPECT_EQ(notices.last(), QStringLiteral("卡号必须为14位十六进制字符"));
}

TEST_F(BizTagBinderMobileTest, PromptStaysOffAfterTheTapAndTheSplitLineHasSingleSpaces) {
    BizTagBinderOptions o = options();
    o.initiallyExpanded = true;
    o.totalNumber = Decimal(8);
    o.intent = BizTagBinderIntent::readAppend;
    BizTagBinderMobile* binder = make(o);
    QCoro::Task<bool> first = hub.dispatch(QStringLiteral("04A1B2C3D4E503"));
    awaitTask(std::move(first));
    QCoro::Task<bool> second = hub.dispatch(QStringLiteral("04A1B2C3D4E501"));
    awaitTask(std::move(second));
    settle();
    ASSERT_EQ(binder->panel()->items().size(), 2u);
    BizTagBinderMobileTagItem* conflicting = binder->panel()->items()[1];
    ASSERT_NE(conflicting->warningBanner(), nullptr);
    ASSERT_TRUE(conflicting->showsReinputPrompt());
    EXPECT_TRUE(binder->panel()->recalculateButton()->isVisible());
    saveTagScreenshot(window, "biz_tag_binder_mobile_panel");

    QTest::mouseClick(conflicting->cover(), Qt::LeftButton);
    settle();
    EXPECT_FALSE(binder->panel()->items()[1]->showsReinputPrompt());
    binder->controller().notifyValueChanged();
    settle();
    EXPECT_FALSE(binder->panel()->items()[1]->showsReinputPrompt());

    binder->controller().removeTag(1);
    settle();
    ASSERT_TRUE(binder->controller().startSplit());
    settle();
    const auto* amounts =
        binder->panel()->splitCard()->findChild<QLabel*>(QStringLiteral("bizTagSplitAmounts"));
    ASSERT_NE(amounts, nullptr);
    EXPECT_TRUE(amounts->text().startsWith(QStringLiteral("原数量 6 · 剩余 ")))
        << amounts->text().toStdString();
}

TEST_F(BizTagBinderMobileTest, CompactBoxAndTheDetailSheet) {
    BizTagBinderOptions o = options();
    o.displayMode = BizTagBinderDisplayMode::compact;
    o.listenGlobalCardScan = false;
    BizTagBinderMobile* binder = make(o);
    binder->setGeometry(0, 0, 390, 50);
    EXPECT_FALSE(binder->scanRegistered());
    EXPECT_EQ(binder->compactText()->text(), QStringLiteral("未绑定"));
    awaitTask(binder->createManualTag(QStringLiteral("QR0001")));
    awaitTask(binder->createManualTag(QStringLiteral("QR0002")));
    settle();
    EXPECT_EQ(binder->compactText()->text(), QStringLiteral("2张"));
    EXPECT_EQ(binder->compactTotal()->text(), QStringLiteral("合计 2"));
    binder->moreButton()->click();
    ASSERT_NE(binder->detailSheet(), nullptr);
    settle();
    saveTagScreenshot(window, "biz_tag_binder_mobile_sheet");
    binder->detailSheet()->dismiss();
}

}  // namespace
