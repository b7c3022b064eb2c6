#include "components/desktop/product/tag/biz_tag_binder.h"

#include "app/components/desktop/product/tag/tag_screen_test_support.h"
#include "components/desktop/common/decimal_box.h"
#include "fake_clock.h"
#include "model/biz/biz_tag_vo.h"
#include "rxdart/biz_tag_card_scan_bloc.h"
#include "test_wait.h"
#include "utils/biz_tag_scan_diagnostics.h"
#include "utils/info_utils.h"
#include "utils/json_value.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QCoroFuture>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPromise>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <chrono>
#include <map>
#include <memory>

namespace {

const char* const binderTestUnmounted = "_tarnoUnmounted";

// A tag server behind the panel: stored tags by number, new numbers become new tags,
// QR requests get the next "QR" number; a gate holds replies back.
class BizTagBinderTest : public ::testing::Test {
protected:
    BizTagBinderTest() : diagnostics(clock), hub(diagnostics, clock) {
        InfoUtils::setNoticePresenter([this](const QString& text, AdaptiveSeverity, InfoAlignment) {
            notices << text;
            return true;
        });
        store("04A1B2C3D4E501", "OTHER-ITEM", nullptr, "5");
        store("04A1B2C3D4E502", "I1", "T9", "4");
        store("04A1B2C3D4E503", "I1", nullptr, "6");
    }
    ~BizTagBinderTest() override { InfoUtils::setNoticePresenter({}); }

    void store(const char* no, const char* item, const char* task, const char* number) {
        BizTagVo tag;
        tag.id = QStringLiteral("id-") + QString::fromUtf8(no);
        tag.tagNo = QString::fromUtf8(no);
        tag.cardNo = tag.tagNo;
        tag.tagType = QStringLiteral("NFC");
        tag.belongItemId = QString::fromUtf8(item);
        if (task)
            tag.taskId = QString::fromUtf8(task);
        tag.nodeId = QStringLiteral("N1");
        tag.number = Decimal::parse(QString::fromUtf8(number));
        tag.unitId = QStringLiteral("pc");
        tag.tagStatusType = QStringLiteral("STOCK");
        server[*tag.tagNo] = tag;
    }

    BizTagBinderServices services() {
        BizTagBinderServices s;
        s.fetchTag = [this](BizTagVo tag) -> QCoro::Task<BizTagDao::TagReply> {
            ++fetches;
            if (gate) {
                QFuture<void> open = gate->future();
                co_await open;
            }
            const QString no =
                tag.tagNo ? *tag.tagNo : QStringLiteral("QR%1").arg(++qrCount, 4, 10, QChar(u'0'));
            const auto stored = server.find(no);
            BizTagVo answer = stored != server.end() ? stored->second : tag;
            if (!answer.id)
                answer.id = QStringLiteral("id-") + no;
            answer.tagNo = no;
            co_return BizTagDao::TagReply{CommonMessage(true, QString()), answer};
        };
        s.scanHub = &hub;
        s.loadNodeTasks = [this](const QString& nodeId) {
            taskLoads << nodeId;
            auto promise = std::make_shared<QPromise<std::optional<JsonArray>>>();
            promise->start();
            pendingTasks.push_back(promise);
            return promise->future();
        };
        s.hasResource = [](const QString& resource) { return resource == QStringLiteral("application_s"); };
        s.unitName = [](const std::optional<QString>& unit) {
            return unit == QStringLiteral("pc") ? QStringLiteral("个") : unit.value_or(QString());
        };
        s.printTags = [this](BizTagList tags, QWidget*) -> QCoro::Task<bool> {
            for (const BizTagRef& tag : tags)
                printed << BizTagBinderLogic::tagLabel(*tag);
            co_return true;
        };
        return s;
    }

    BizTagBinderOptions options() {
        BizTagBinderOptions o;
        o.nodeId = QStringLiteral("N1");
        o.belongItemId = QStringLiteral("I1");
        o.batchId = QStringLiteral("B1");
        o.unitId = QStringLiteral("pc");
        o.defaultNumber = Decimal(1);
        o.printEnabled = true;
        o.qrCreateEnabled = true;
        o.splitEnabled = true;
        o.listenGlobalCardScan = true;
        o.onChanged = [this](const BizTagList& tags) {
            formTags = tags;
            ++changes;
        };
        return o;
    }

    std::unique_ptr<BizTagBinder> make(BizTagBinderOptions o) {
        auto binder = std::make_unique<BizTagBinder>(services(), std::move(o));
        binder->resize(760, 320);
        binder->show();
        QCoreApplication::processEvents();
        return binder;
    }

    static void settle() {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }

    void answerTasks(std::size_t index, std::optional<JsonArray> answer) {
        pendingTasks.at(index)->addResult(std::move(answer));
        pendingTasks.at(index)->finish();
        settle();
    }

    FakeClock clock;
    BizTagScanDiagnostics diagnostics;
    BizTagCardScanBLoC hub;
    std::map<QString, BizTagVo> server;
    std::shared_ptr<QPromise<void>> gate;
    std::vector<std::shared_ptr<QPromise<std::optional<JsonArray>>>> pendingTasks;
    QStringList taskLoads;
    QStringList notices;
    QStringList printed;
    BizTagList formTags;
    int changes = 0;
    int fetches = 0;
    int qrCount = 0;
};

TEST_F(BizTagBinderTest, CollapsedPanelOpensAndBindsAPresentedCardAndTheFormGetsACopyLater) {
    auto binder = make(options());
    EXPECT_FALSE(binder->expanded());
    EXPECT_EQ(binder->collapsedButton()->text(), QStringLiteral("绑定标签（可选）"));
    EXPECT_TRUE(binder->scanRegistered());

    QCoro::Task<bool> scan = hub.dispatch(QStringLiteral("04A1B2C3D4E503"));
    EXPECT_TRUE(awaitTask(std::move(scan)));
    EXPECT_TRUE(binder->expanded());
    ASSERT_EQ(binder->controller().tags().size(), 1u);
    settle();
    ASSERT_EQ(formTags.size(), 1u);
    EXPECT_EQ(*formTags.front()->tagNo, QStringLiteral("04A1B2C3D4E503"));
    EXPECT_EQ(binder->panel()->title()->text(), QStringLiteral("标签 1"));
    ASSERT_EQ(binder->panel()->items().size(), 1u);

    binder->panel()->collapseButton()->click();
    EXPECT_EQ(binder->collapsedButton()->text(), QStringLiteral("标签 1 个"));
}

TEST_F(BizTagBinderTest, ACardWhileThePanelMayNotActGoesToTheNextConsumer) {
    auto binder = make(options());
    bool fallback = false;
    auto next = hub.registerConsumer(
        QStringLiteral("loader"),
        [&fallback](BizTagCardScanEvent) -> QCoro::Task<bool> {
            fallback = true;
            co_return true;
        },
        1);
    binder->setProperty(binderTestUnmounted, true);
    QCoro::Task<bool> scan = hub.dispatch(QStringLiteral("04A1B2C3D4E503"));
    EXPECT_TRUE(awaitTask(std::move(scan)));
    EXPECT_TRUE(fallback);
    EXPECT_TRUE(binder->controller().tags().empty());
    // Nor is it consumed when asked directly.
    QCoro::Task<bool> direct =
        binder->handleGlobalCardScan(BizTagCardScanEvent{QStringLiteral("04A1B2C3D4E503"), {}, {}});
    EXPECT_FALSE(awaitTask(std::move(direct)));
    next->dispose();
}

TEST_F(BizTagBinderTest, ManualCodeBindsAndClearsButAReadMadeStaleByANodeChangeIsDropped) {
    auto binder = make(options());
    binder->setExpanded(true);
    binder->panel()->manualButton()->click();
    settle();
    ASSERT_TRUE(binder->panel()->manualInputShown());
    binder->panel()->manualInput()->setText(QStringLiteral("qr0042"));
    QTest::keyClick(binder->panel()->manualInput(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return binder->controller().tags().size() == 1; }));
    settle();
    EXPECT_TRUE(binder->panel()->manualInput()->text().isEmpty());

    gate = std::make_shared<QPromise<void>>();
    gate->start();
    binder->panel()->manualInput()->setText(QStringLiteral("04A1B2C3D4E503"));
    QCoro::Task<> read = binder->createManualTag(binder->panel()->manualInput()->text());
    BizTagBinderOptions moved = options();
    moved.nodeId = QStringLiteral("N2");
    binder->setOptions(moved);
    gate->finish();
    awaitTask(std::move(read));
    EXPECT_EQ(binder->controller().tags().size(), 1u) << "the card read for N1 is not bound at N2";
    EXPECT_EQ(binder->panel()->manualInput()->text(), QStringLiteral("04A1B2C3D4E503"));
}

TEST_F(BizTagBinderTest, QrCountThatIsNoWholeNumberCreatesOneTagAndZeroIsRefused) {
    auto binder = make(options());
    awaitTask(binder->createQrTags(QStringLiteral("2.5")));
    EXPECT_EQ(binder->controller().tags().size(), 1u);
    awaitTask(binder->createQrTags(QStringLiteral("2")));
    EXPECT_EQ(binder->controller().tags().size(), 3u);
    awaitTask(binder->createQrTags(QStringLiteral("0")));
    EXPECT_EQ(binder->controller().tags().size(), 3u);
    EXPECT_EQ(notices.last(), QStringLiteral("请输入要创建的二维码标签数量"));
}

TEST_F(BizTagBinderTest, NodeTasksLoadOncePerNodeAndAMissingAnswerKeepsTheKnownIds) {
    BizTagBinderOptions o = options();
    o.validateNodeTasks = true;
    auto binder = make(o);
    ASSERT_EQ(taskLoads, QStringList{QStringLiteral("N1")});
    answerTasks(0, JsonArray{JsonObject{{QStringLiteral("id"), QStringLiteral("T9")}}});
    QCoro::Task<bool> scan = hub.dispatch(QStringLiteral("04A1B2C3D4E502"));
    awaitTask(std::move(scan));
    ASSERT_EQ(binder->controller().tags().size(), 1u);
    ASSERT_TRUE(binder->controller().tags().front()->number.has_value());

    binder->setOptions(o);
    EXPECT_EQ(taskLoads.size(), 1) << "the same node is not loaded again";

    o.nodeId = QStringLiteral("N2");
    binder->setOptions(o);
    ASSERT_EQ(taskLoads.size(), 2);
    answerTasks(1, std::nullopt);
    EXPECT_TRUE(binder->controller().tags().front()->number.has_value()) << "no answer is not an empty list";

    o.nodeId = QStringLiteral("N3");
    binder->setOptions(o);
    answerTasks(2, JsonArray{});
    EXPECT_FALSE(binder->controller().tags().front()->number.has_value())
        << "a real empty list clears the task's tag";
}

TEST_F(BizTagBinderTest, AnswerForANodeLeftMeanwhileIsIgnored) {
    BizTagBinderOptions o = options();
    o.validateNodeTasks = true;
    auto binder = make(o);
    QCoro::Task<bool> scan = hub.dispatch(QStringLiteral("04A1B2C3D4E502"));
    awaitTask(std::move(scan));
    o.nodeId = QStringLiteral("N2");
    binder->setOptions(o);
    answerTasks(0, JsonArray{});
    EXPECT_TRUE(binder->controller().tags().front()->number.has_value());
}

TEST_F(BizTagBinderTest, StartInSplitActsOnlyAtCreation) {
    BizTagBinderOptions o = options();
    o.initiallyExpanded = true;
    o.value = BizTagList{std::make_shared<BizTagVo>(server[QStringLiteral("04A1B2C3D4E503")])};
    o.startInSplit = true;
    auto binder = make(o);
    EXPECT_TRUE(binder->controller().isSplitting());
    EXPECT_EQ(binder->panel()->splitButton()->text(), QStringLiteral("取消拆分"));
    saveTagScreenshot(*binder, "biz_tag_binder_split");
    binder->controller().cancelSplit();
    binder->setOptions(o);
    EXPECT_FALSE(binder->controller().isSplitting());
}

TEST_F(BizTagBinderTest, ConflictingCardWarnsAndIsCoveredUntilTheFirstTap) {
    BizTagBinderOptions o = options();
    o.initiallyExpanded = true;
    o.totalNumber = Decimal(8);
    o.intent = BizTagBinderIntent::readAppend;
    auto binder = make(o);
    QCoro::Task<bool> first = hub.dispatch(QStringLiteral("04A1B2C3D4E503"));
    awaitTask(std::move(first));
    QCoro::Task<bool> second = hub.dispatch(QStringLiteral("04A1B2C3D4E501"));
    awaitTask(std::move(second));
    awaitTask(binder->createQrTags(QStringLiteral("1")));
    binder->controller().tags().back()->id.reset();
    binder->controller().tags().back()->tagNo.reset();
    binder->controller().notifyValueChanged();
    settle();
    ASSERT_EQ(binder->panel()->items().size(), 3u);
    BizTagBinderTagItem* conflicting = binder->panel()->items()[1];
    ASSERT_NE(conflicting->warningIcon(), nullptr);
    EXPECT_FALSE(conflicting->warningIcon()->toolTip().isEmpty());
    ASSERT_TRUE(conflicting->waitingForReinput());
    EXPECT_EQ(binder->panel()->items()[2]->printButton(), nullptr)
        << "a tag without a number cannot be printed";
    EXPECT_EQ(binder->panel()->items()[2]->nameLabel()->toolTip(), QStringLiteral("未生成编号"));
    EXPECT_TRUE(binder->panel()->recalculateButton()->isVisible());
    EXPECT_FALSE(binder->panel()->splitButton()->isEnabled());
    saveTagScreenshot(*binder, "biz_tag_binder_full_warnings");

    QTest::mouseClick(conflicting->cover(), Qt::LeftButton);
    settle();
    EXPECT_FALSE(binder->controller().isWaitingForReinput(binder->controller().tags()[1]));
    EXPECT_FALSE(binder->panel()->items()[1]->waitingForReinput());
    // The frame fades over 180 ms, also across the entry being drawn again.
    BizTagBinderTagItem* acknowledged = binder->panel()->items()[1];
    EXPECT_TRUE(acknowledged->frameFading());
    EXPECT_LT(acknowledged->frameProgress(), 1.0);
    auto* frame = acknowledged->findChild<QFrame*>(QStringLiteral("bizTagQuantityRow"));
    ASSERT_NE(frame, nullptr);
    EXPECT_FALSE(frame->styleSheet().isEmpty());
    ASSERT_TRUE(waitUntil([&] { return !binder->panel()->items()[1]->frameFading(); },
                          std::chrono::milliseconds(2000)));
    EXPECT_TRUE(binder->panel()
                    ->items()[1]
                    ->findChild<QFrame*>(QStringLiteral("bizTagQuantityRow"))
                    ->styleSheet()
                    .isEmpty());

    binder->panel()->printButton()->click();
    ASSERT_TRUE(waitUntil([&] { return printed.size() == 2; }));
    settle();
    ASSERT_NE(binder->panel()->items()[0]->printedMark(), nullptr);
}

TEST_F(BizTagBinderTest, CompactBoxCountsTagsAndOpensOneFlyout) {
    BizTagBinderOptions o = options();
    o.displayMode = BizTagBinderDisplayMode::compact;
    o.totalNumber = Decimal(10);
    o.listenGlobalCardScan = false;
    int taps = 0;
    o.onTap = [&taps] { ++taps; };
    auto binder = make(o);
    binder->resize(260, 40);
    EXPECT_FALSE(binder->scanRegistered());
    EXPECT_EQ(binder->compactText()->text(), QStringLiteral("未绑"));
    QTest::mouseClick(binder.get(), Qt::LeftButton, {}, QPoint(20, 10));
    EXPECT_EQ(taps, 1);

    awaitTask(binder->createQrTags(QStringLiteral("2")));
    settle();
    EXPECT_EQ(binder->compactText()->text(), QStringLiteral("2张"));
    saveTagScreenshot(*binder, "biz_tag_binder_compact");

    binder->detailsButton()->click();
    QWidget* flyout = binder->detailFlyout();
    ASSERT_NE(flyout, nullptr);
    binder->detailsButton()->click();
    EXPECT_EQ(binder->detailFlyout(), flyout) << "a second press opens nothing more";
    settle();
    saveTagScreenshot(*flyout, "biz_tag_binder_flyout");
    binder->concealWorkspaceControl();
    ASSERT_TRUE(waitUntil([&] { return binder->detailFlyout() == nullptr; }));
}

// The quantity input and shelf picker the app hands in: what each entry gives them, and
// that only real changes reach the controller.
TEST_F(BizTagBinderTest, EntriesUseTheGivenQuantityInputAndShelfPicker) {
    std::map<QString, BizTagQuantityInputSetup> quantitySetups;
    std::map<QString, BizTagShelfPickerSetup> shelfSetups;
    BizTagBinderServices s = services();
    s.quantityInput = [&quantitySetups](BizTagQuantityInputSetup setup, QWidget* parent) -> QWidget* {
        auto* input = new QWidget(parent);
        input->setObjectName(QStringLiteral("fakeQuantity"));
        new QLineEdit(input);
        quantitySetups[setup.amount ? setup.amount->toString() : QStringLiteral("-")] = setup;
        return input;
    };
    s.shelfPicker = [&shelfSetups](BizTagShelfPickerSetup setup, QWidget* parent) -> QWidget* {
        shelfSetups[setup.shelfId.value_or(QStringLiteral("-"))] = setup;
        return new QLabel(setup.shelfId.value_or(QString()), parent);
    };
    BizTagBinderOptions o = options();
    o.initiallyExpanded = true;
    o.intent = BizTagBinderIntent::readAppend;
    o.keepTagShelves = true;
    o.shelfAreaId = QStringLiteral("A1");
    o.unitId = QStringLiteral("box");
    BizTagVo stored = server[QStringLiteral("04A1B2C3D4E503")];
    stored.shelfId = QStringLiteral("S1");
    o.value = BizTagList{std::make_shared<BizTagVo>(stored)};
    auto binder = std::make_unique<BizTagBinder>(s, o);
    binder->resize(760, 320);
    binder->show();
    settle();
    ASSERT_EQ(binder->panel()->items().size(), 1u);
    BizTagBinderTagItem* item = binder->panel()->items()[0];
    ASSERT_NE(item->shelfPicker(), nullptr);
    EXPECT_EQ(item->shelfPicker()->objectName(), QStringLiteral("bizTagShelfPicker"));

    ASSERT_EQ(quantitySetups.count(QStringLiteral("6")), 1u);
    const BizTagQuantityInputSetup quantity = quantitySetups[QStringLiteral("6")];
    EXPECT_EQ(quantity.unitId, QStringLiteral("pc")) << "the tag's own unit first";
    EXPECT_EQ(quantity.chainUnitId, QStringLiteral("box")) << "units compatible with the form's";
    EXPECT_FALSE(quantity.readOnly);
    ASSERT_EQ(shelfSetups.count(QStringLiteral("S1")), 1u);
    const BizTagShelfPickerSetup shelf = shelfSetups[QStringLiteral("S1")];
    EXPECT_EQ(shelf.areaId, QStringLiteral("A1"));
    EXPECT_TRUE(shelf.enabled);

    // The input reporting what it was given changes nothing.
    const int before = changes;
    quantity.onChanged(Decimal(6), QStringLiteral("pc"));
    settle();
    EXPECT_EQ(changes, before);
    quantity.onChanged(Decimal(2), QStringLiteral("box"));
    settle();
    EXPECT_EQ(binder->controller().tags()[0]->number, Decimal(2));
    EXPECT_EQ(binder->controller().tags()[0]->unitId, QStringLiteral("box"));
    EXPECT_GT(changes, before);

    shelf.onChanged(QStringLiteral("S2"));
    EXPECT_EQ(binder->controller().tags()[0]->shelfId, QStringLiteral("S2"));
    shelf.onChanged(QStringLiteral("  "));
    EXPECT_FALSE(binder->controller().tags()[0]->shelfId.has_value()) << "a blank pick clears the shelf";

    // Locked quantities: read-only input, disabled picker.
    o.quantityLocked = true;
    o.value = binder->controller().tags();
    quantitySetups.clear();
    shelfSetups.clear();
    binder->setOptions(o);
    settle();
    ASSERT_EQ(quantitySetups.size(), 1u);
    EXPECT_TRUE(quantitySetups.begin()->second.readOnly);
    ASSERT_EQ(shelfSetups.size(), 1u);
    EXPECT_FALSE(shelfSetups.begin()->second.enabled);
}

}  // namespace
