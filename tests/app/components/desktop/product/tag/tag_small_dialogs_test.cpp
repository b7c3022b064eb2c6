#include "components/desktop/product/tag/biz_tag_scan_diagnostics_dialog.h"
#include "components/desktop/product/tag/desktop_biz_tag_replacement_dialog.h"
#include "components/desktop/product/tag/desktop_change_shelf_dialog.h"
#include "components/desktop/product/tag/desktop_change_tag_quantity_dialog.h"

#include "app/components/desktop/product/tag/tag_screen_test_support.h"
#include "fake_clock.h"
#include "rxdart/biz_tag_card_scan_bloc.h"
#include "test_wait.h"
#include "utils/biz_tag_scan_diagnostics.h"
#include "utils/info_utils.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

namespace {

BizTagVo smallDialogTag(const char* id, const char* shelf, const char* number = "12") {
    BizTagVo tag;
    tag.id = QString::fromUtf8(id);
    tag.tagNo = QStringLiteral("04A1B2C3D4E5") + QString::fromUtf8(id).right(2);
    tag.shelfId = shelf ? std::optional<QString>(QString::fromUtf8(shelf)) : std::nullopt;
    if (number)
        tag.number = Decimal::parse(QString::fromUtf8(number));
    tag.unitId = QStringLiteral("u-pcs");
    tag.tagStatusType = QStringLiteral("STOCK");
    tag.batchCode = QStringLiteral("CX250503");
    return tag;
}

TEST(DesktopChangeShelfStateTest, TagsAreUniqueAndTheTotalShelfFillsThem) {
    DesktopChangeShelfState one({smallDialogTag("t1", " S1 ")});
    EXPECT_EQ(one.totalShelfId(), QStringLiteral("S1"));
    one.setTotalShelfId(QStringLiteral("  "));
    EXPECT_EQ(one.result().shelfId, QString()) << "a cleared shelf is sent as empty text";

    BizTagVo noId = smallDialogTag("t9", "S9");
    noId.id = QStringLiteral(" ");
    BizTagVo repeated = smallDialogTag("t1", "S3");
    repeated.id = QStringLiteral(" t1 ");
    DesktopChangeShelfState many({noId, smallDialogTag("t1", nullptr), repeated, smallDialogTag("t2", "S2")});
    ASSERT_EQ(many.tags().size(), 2u);
    EXPECT_EQ(many.totalShelfId(), QStringLiteral("S2")) << "the first tag with a shelf";
    EXPECT_EQ(many.shelfIdsByTagId().value(QStringLiteral("t1")), QStringLiteral("S2"));
    EXPECT_EQ(many.shelfIdsByTagId().value(QStringLiteral("t2")), QStringLiteral("S2"));
    many.setTagShelfId(QStringLiteral("t1"), QStringLiteral("S5"));
    many.setPerTag(true);
    EXPECT_EQ(many.shelfIdsByTagId().value(QStringLiteral("t1")), QStringLiteral("S2"))
        << "switching per-tag on with a total shelf overwrites each tag";
    many.setTagShelfId(QStringLiteral("t1"), QStringLiteral("S5"));
    many.setPerTag(false);
    EXPECT_EQ(many.shelfIdsByTagId().value(QStringLiteral("t1")), QStringLiteral("S5"))
        << "switching off keeps";
    many.setTotalShelfId(QStringLiteral("S7"));
    EXPECT_EQ(many.result().shelfIdsByTagId.value(QStringLiteral("t1")), QStringLiteral("S7"));
}

TEST(DesktopChangeShelfDialogTest, OneTagOrMany) {
    const std::vector<std::pair<QString, QString>> shelves = {{QStringLiteral("S1"), QStringLiteral("A-01")},
                                                              {QStringLiteral("S2"), QStringLiteral("A-02")}};
    DesktopChangeShelfDialog one({smallDialogTag("t1", "S1")}, shelves);
    EXPECT_EQ(one.findChild<QLabel*>(QStringLiteral("changeShelfTotalLabel"))->text(),
              QStringLiteral("库位："));
    EXPECT_FALSE(one.findChild<QWidget*>(QStringLiteral("changeShelfPerTagSwitch")));
    saveTagScreenshot(one, "desktop_change_shelf_dialog_one");
    one.totalShelfPicker()->setCurrentIndex(2);
    Q_EMIT one.totalShelfPicker()->activated(2);
    QTest::mouseClick(one.findChild<QPushButton*>(QStringLiteral("changeShelfConfirm")), Qt::LeftButton);
    ASSERT_TRUE(one.shelfResult());
    EXPECT_EQ(one.shelfResult()->shelfId, QStringLiteral("S2"));

    DesktopChangeShelfDialog many({smallDialogTag("t1", "S1"), smallDialogTag("t2", nullptr, nullptr)},
                                  shelves);
    EXPECT_EQ(many.findChild<QLabel*>(QStringLiteral("changeShelfTotalLabel"))->text(),
              QStringLiteral("总库位："));
    auto* perTag =
        many.findChild<QWidget*>(QStringLiteral("changeShelfPerTagSwitch"))->findChild<QCheckBox*>();
    ASSERT_TRUE(perTag);
    perTag->click();
    EXPECT_TRUE(many.state().perTag());
    EXPECT_TRUE(many.findChild<QWidget*>(QStringLiteral("changeShelfTag-t2")));
    saveTagScreenshot(many, "desktop_change_shelf_dialog_per_tag");
    QTest::mouseClick(many.findChild<QPushButton*>(QStringLiteral("changeShelfCancel")), Qt::LeftButton);
    EXPECT_FALSE(many.shelfResult());
}

TEST(DesktopChangeTagQuantityDialogTest, ConfirmNeedsANonNegativeNumberAndAUnit) {
    EXPECT_TRUE(DesktopChangeTagQuantityDialog::canConfirm(Decimal(0), QStringLiteral("u-pcs")));
    EXPECT_FALSE(DesktopChangeTagQuantityDialog::canConfirm(Decimal(-1), QStringLiteral("u-pcs")));
    EXPECT_FALSE(DesktopChangeTagQuantityDialog::canConfirm(std::nullopt, QStringLiteral("u-pcs")));
    EXPECT_FALSE(DesktopChangeTagQuantityDialog::canConfirm(Decimal(3), QString()));

    DesktopChangeTagQuantityDialog dialog(smallDialogTag("t1", "S1"));
    EXPECT_EQ(dialog.unitName(), QStringLiteral("未知单位"));
    EXPECT_EQ(dialog.numberInput()->text(), QStringLiteral("12"));
    dialog.numberInput()->setText(QString());
    EXPECT_FALSE(dialog.confirmButton()->isEnabled());
    dialog.numberInput()->setText(QStringLiteral("-2"));
    EXPECT_FALSE(dialog.confirmButton()->isEnabled());
    dialog.numberInput()->setText(QStringLiteral("7.5"));
    saveTagScreenshot(dialog, "desktop_change_tag_quantity_dialog");
    QTest::mouseClick(dialog.confirmButton(), Qt::LeftButton);
    ASSERT_TRUE(dialog.quantityResult());
    EXPECT_EQ(dialog.quantityResult()->number, Decimal::parse(u"7.5"));
    EXPECT_EQ(dialog.quantityResult()->unitId, QStringLiteral("u-pcs"));
}

// The replacement dialog over a tag server: card B replaces card A.
class DesktopBizTagReplacementDialogTest : public ::testing::Test {
protected:
    DesktopBizTagReplacementDialogTest() : diagnostics(clock), hub(diagnostics, clock) {
        InfoUtils::setNoticePresenter([this](const QString& text, AdaptiveSeverity severity, InfoAlignment) {
            notices << adaptiveSeverities().name(severity) + u':' + text;
            return true;
        });
        operations.fetchTag = [this](BizTagVo probe) -> QCoro::Task<BizTagDao::TagReply> {
            ++fetches;
            BizTagVo found = probe;
            found.id = *probe.cardNo == source.cardNo ? source.id
                                                      : std::optional<QString>(QStringLiteral("tag-new"));
            co_return BizTagDao::TagReply{CommonMessage(true, QString()), found};
        };
        operations.saveTag = [this](BizTagVo tag) -> QCoro::Task<BizTagDao::TagReply> {
            saved << *tag.id + u'@' + tag.nodeId.value_or(QString());
            co_return BizTagDao::TagReply{CommonMessage(true, QString()), tag};
        };
        operations.resetTag = [this](QString id) -> QCoro::Task<CommonMessage> {
            resets << id;
            co_return CommonMessage(resetSucceeds, QString());
        };
        source = smallDialogTag("t1", nullptr);
        source.cardNo = QStringLiteral("04A1B2C3D4E500");
        source.nodeId = QStringLiteral("n-turn");
    }
    ~DesktopBizTagReplacementDialogTest() override { InfoUtils::setNoticePresenter({}); }

    std::unique_ptr<DesktopBizTagReplacementDialog> open() {
        auto dialog = std::make_unique<DesktopBizTagReplacementDialog>(source, operations, &hub);
        dialog->show();
        QCoreApplication::processEvents();
        return dialog;
    }

    FakeClock clock;
    BizTagScanDiagnostics diagnostics;
    BizTagCardScanBLoC hub;
    BizTagReplacementController::Operations operations;
    BizTagVo source;
    QStringList notices;
    QStringList saved;
    QStringList resets;
    int fetches = 0;
    bool resetSucceeds = true;
};

TEST_F(DesktopBizTagReplacementDialogTest, ScannedCardBecomesTheTargetAndSaves) {
    auto dialog = open();
    EXPECT_FALSE(dialog->saveButton()->isEnabled());
    saveTagScreenshot(*dialog, "desktop_biz_tag_replacement_dialog_empty");
    EXPECT_TRUE(awaitTask(hub.dispatch(QStringLiteral("04B1A2C3000001"))));
    ASSERT_TRUE(dialog->controller().targetTag());
    EXPECT_TRUE(dialog->saveButton()->isEnabled());
    saveTagScreenshot(*dialog, "desktop_biz_tag_replacement_dialog_target");
    dialog->resetCheck()->setChecked(true);
    awaitTask(dialog->save());
    EXPECT_EQ(saved, QStringList{QStringLiteral("tag-new@n-turn")});
    EXPECT_EQ(resets, QStringList{QStringLiteral("t1")});
    ASSERT_TRUE(dialog->replacementResult());
    EXPECT_TRUE(dialog->replacementResult()->replaced);
    EXPECT_EQ(notices.last(), QStringLiteral("success:标签替换成功"));
}

TEST_F(DesktopBizTagReplacementDialogTest, FailedResetStillClosesAsReplacedWithoutSuccess) {
    resetSucceeds = false;
    auto dialog = open();
    dialog->cardInput()->setText(QStringLiteral("04b1a2c3000001"));
    QTest::keyClick(dialog->cardInput(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return dialog->controller().targetTag().has_value(); }));
    EXPECT_TRUE(dialog->cardInput()->text().isEmpty());
    dialog->resetCheck()->setChecked(true);
    awaitTask(dialog->save());
    ASSERT_TRUE(dialog->replacementResult());
    EXPECT_EQ(
        notices,
        QStringList{QStringLiteral("warning:新标签替换成功，但原标签重置失败，请稍后重新读取原标签处理。")});
}

TEST_F(DesktopBizTagReplacementDialogTest, RefusedCardsAndScansWhileHidden) {
    auto dialog = open();
    awaitTask(dialog->readTarget(QStringLiteral("04A1B2C3D4E500")));
    EXPECT_EQ(notices.last(), QStringLiteral("warning:原标签和替换标签不能是同一张卡"));
    awaitTask(dialog->readTarget(QStringLiteral("123")));
    EXPECT_EQ(notices.last(), QStringLiteral("warning:卡号必须为14位十六进制字符"));
    EXPECT_FALSE(dialog->controller().targetTag());
    dialog->hide();
    const int before = fetches;
    EXPECT_FALSE(awaitTask(hub.dispatch(QStringLiteral("04B1A2C3000001")))) << "not offered while not shown";
    EXPECT_EQ(fetches, before);
}

class BizTagScanDiagnosticsDialogTest : public ::testing::Test {
protected:
    BizTagScanDiagnosticsDialogTest() : diagnostics(clock) {
        InfoUtils::setNoticePresenter([this](const QString& text, AdaptiveSeverity severity, InfoAlignment) {
            notices << adaptiveSeverities().name(severity) + u':' + text;
            return true;
        });
    }
    ~BizTagScanDiagnosticsDialogTest() override { InfoUtils::setNoticePresenter({}); }

    FakeClock clock;
    BizTagScanDiagnostics diagnostics;
    QStringList notices;
};

TEST_F(BizTagScanDiagnosticsDialogTest, TestMarkClearAndCopy) {
    BizTagScanDiagnosticsDialog dialog(diagnostics);
    EXPECT_EQ(dialog.logView()->toPlainText(), QStringLiteral("暂无诊断记录"));
    dialog.startTest();
    EXPECT_EQ(notices.last(), QStringLiteral("warning:请先开启读卡诊断"));
    dialog.clearLog();
    EXPECT_EQ(diagnostics.entryCount(), 0) << "no entry while logging is off";

    dialog.setEnabled(true);
    diagnostics.record(QStringLiteral("KEY"), QStringLiteral("type=KeyDownEvent"));
    dialog.startTest();
    const QStringList entries = diagnostics.snapshot();
    ASSERT_EQ(entries.size(), 2);
    EXPECT_TRUE(entries[0].startsWith(QStringLiteral("00001 ")));
    EXPECT_TRUE(entries[0].endsWith(QStringLiteral("[CONFIG] diagnostics buffer cleared")));
    EXPECT_TRUE(entries[1].endsWith(QStringLiteral("[MARK] ========== 现场刷卡测试开始 ==========")));
    EXPECT_EQ(dialog.countLabel()->text(), QStringLiteral("2/1200 条"));
    EXPECT_EQ(notices.last(), QStringLiteral("success:测试标记已记录，请关闭窗口后刷卡"));

    dialog.copyAll();
    const QStringList lines = QGuiApplication::clipboard()->text().split(u'\n');
    ASSERT_GE(lines.size(), 13);
    EXPECT_EQ(lines[0], QStringLiteral("BizTag keyboard diagnostics"));
    EXPECT_EQ(lines.mid(3, 9),
              QStringList({QStringLiteral("entries=2/1200"), QStringLiteral("appVersion=1.0.0"),
                           QStringLiteral("versionId=1"), QStringLiteral("platform=windows"),
                           QStringLiteral("windowsRawInputEnabled=true"),
                           QStringLiteral("windowsRawInputStatus=uninitialized"),
                           QStringLiteral("legacyWindowsTextInput=inactive"),
                           QStringLiteral("buildMode=release"), QStringLiteral("---")}));
    saveTagScreenshot(dialog, "biz_tag_scan_diagnostics_dialog");
}

TEST_F(BizTagScanDiagnosticsDialogTest, RawInputSwitchAndStatusFollowTheLog) {
    BizTagScanDiagnosticsDialog dialog(diagnostics);
    dialog.setWindowsRawInputEnabled(false);
    EXPECT_FALSE(diagnostics.windowsRawInputEnabled());
    diagnostics.setWindowsRawInputStatus(BizTagWindowsRawInputStatus::disabled);
    EXPECT_EQ(dialog.statusLabel()->text(), QStringLiteral("状态：已关闭")) << "a status change redraws";
}

}  // namespace
