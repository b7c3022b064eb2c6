#include "components/mobile/product/forms/process_feedback_card.h"

#include "app/components/desktop/basic/picker_test_support.h"
#include "components/mobile/common/form/decimal_box_mobile.h"
#include "components/mobile/common/form/decimal_keyboard_sheet.h"
#include "model/biz/process/process_feedback_vo.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace {

ProcessFeedbackVo processCardRow(const char* name, const char* number, std::optional<QString> parent = {},
                                 std::optional<QString> employe = {}) {
    ProcessFeedbackVo row;
    row.baseProcessId = QString::fromUtf8(name);
    row.processName = QString::fromUtf8(name);
    row.number = Decimal::parse(QString::fromLatin1(number));
    row.unitId = QStringLiteral("ge");
    row.processParentId = std::move(parent);
    row.employeId = std::move(employe);
    return row;
}

class ProcessFeedbackCardTest : public PickerWindowTest {
protected:
    void SetUp() override {
        rights = {QStringLiteral("biz_product_price_w")};
        PickerWindowTest::SetUp();
        window->resize(420, 760);
        addUnits();
        // 粗车 with its alternative 数控车, report of 10.
        rows = {processCardRow("粗车", "10"), processCardRow("数控车", "0", QStringLiteral("粗车"))};
        rows[0].processRequiredFlag = QStringLiteral("Y");
        rows[0].referenceUnitPrice = Decimal::parse(QStringLiteral("1.5"));
    }
    ProcessFeedbackCard* card(std::vector<qint64> groups = {}) {
        ProcessFeedbackCardConfig config;
        config.feedbackRows = &rows;
        config.hasProductPriceW = true;
        config.reportNumber = Decimal(10);
        config.groups = std::move(groups);
        config.groupNo = config.groups.size() > 1 ? std::optional<qint64>(2) : std::nullopt;
        config.onSaved = [this](const std::vector<ProcessFeedbackVo>& saved) { savedCounts << saved.size(); };
        config.onGroupSelected = [this](qint64 group) { groupsChosen << group; };
        auto* c = new ProcessFeedbackCard(std::move(config));
        place(c);
        return c;
    }
    // Typed on the box's own keypad, then confirmed.
    void type(DecimalBoxMobile* box, const QString& digits) {
        ASSERT_TRUE(box);
        QTest::mouseClick(box->lineEdit(), Qt::LeftButton);
        processEventsFor(std::chrono::milliseconds(0));
        auto* keypad = window->findChild<DecimalKeyboardSheet*>();
        ASSERT_TRUE(keypad);
        for (const QChar digit : digits)
            QTest::mouseClick(keypad->key(QString(digit)), Qt::LeftButton);
        QTest::mouseClick(keypad->key(QStringLiteral("confirm")), Qt::LeftButton);
        processEventsFor(std::chrono::milliseconds(0));
    }

    std::vector<ProcessFeedbackVo> rows;
    QList<std::size_t> savedCounts;
    QList<qint64> groupsChosen;
};

}  // namespace

TEST(ProcessFeedbackCardTextTest, TitlesReportedMarksAndHeader) {
    const ProcessFeedbackVo main = processCardRow("粗车", "10");
    const ProcessFeedbackVo alternative = processCardRow("数控车", "0", QStringLiteral("粗车"));
    EXPECT_EQ(process_feedback_card::title(main), "粗车");
    EXPECT_EQ(process_feedback_card::title(alternative), "↳ 数控车 (替代)");

    struct Case {
        std::optional<QString> employe;
        const char* good;
        std::optional<Decimal> bad;
        bool reported;
    };
    const Case cases[] = {
        {QStringLiteral("E1"), "10", std::nullopt, true}, {QStringLiteral("E1"), "0", Decimal(2), true},
        {QStringLiteral("E1"), "0", Decimal(0), false},  // an employee with both counts 0
        {std::nullopt, "10", std::nullopt, false},        {QString(), "10", std::nullopt, false},
    };
    for (const Case& c : cases) {
        ProcessFeedbackVo row = processCardRow("粗车", c.good, std::nullopt, c.employe);
        row.badNumber = c.bad;
        EXPECT_EQ(process_feedback_card::reported(row), c.reported) << c.good;
    }

    EXPECT_EQ(process_feedback_card::headerText({}, std::nullopt, 3), "3 道工序");
    EXPECT_EQ(process_feedback_card::headerText({1}, 1, 3), "3 道工序");
    EXPECT_EQ(process_feedback_card::headerText({1, 2}, 1, 3), "主工序 · 3 道工序");
    EXPECT_EQ(process_feedback_card::headerText({1, 2}, 2, 2), "替代工序2 · 2 道工序");
    EXPECT_EQ(process_feedback_card::countText(Decimal::parse(QStringLiteral("2.500049"))), "2.5");
    EXPECT_EQ(process_feedback_card::countText(std::nullopt), "");
}

TEST_F(ProcessFeedbackCardTest, TilesShowWhatIsReportedAndTheGroupChoice) {
    rows[1].employeId = QStringLiteral("E1");
    rows[1].number = Decimal(3);
    ProcessFeedbackCard* plain = card();
    ASSERT_TRUE(plain->headerTag());
    EXPECT_EQ(plain->headerTag()->text(), "2 道工序");
    EXPECT_FALSE(plain->groupButton());
    ASSERT_TRUE(plain->tile(0));
    EXPECT_FALSE(plain->tile(0)->property("reported").toBool());
    EXPECT_TRUE(plain->tile(0)->findChild<QLabel*>(QStringLiteral("processFeedbackHint")));
    EXPECT_TRUE(plain->tile(0)
                    ->findChild<QLabel*>(QStringLiteral("processFeedbackTitle"))
                    ->text()
                    .contains(QStringLiteral("* ")));
    EXPECT_TRUE(plain->tile(1)->property("reported").toBool());
    EXPECT_FALSE(plain->tile(1)->findChild<QLabel*>(QStringLiteral("processFeedbackHint")));
    delete plain;

    ProcessFeedbackCard* grouped = card({1, 2});
    ASSERT_TRUE(grouped->groupButton());
    EXPECT_EQ(grouped->groupButton()->text(), "替代工序2 · 2 道工序 ▾");
    EXPECT_EQ(grouped->groupButton()->toolTip(), "选择工序组");
    grouped->groupButton()->menu()->actions().at(0)->trigger();
    EXPECT_EQ(groupsChosen, QList<qint64>{1});
    delete grouped;

    // No rows: nothing is drawn.
    rows.clear();
    ProcessFeedbackCard* empty = card();
    EXPECT_FALSE(empty->tile(0));
    EXPECT_FALSE(empty->headerTag());
}

TEST_F(ProcessFeedbackCardTest, TheSheetBalancesAndHandsTheRowsBackHoweverItCloses) {
    ProcessFeedbackCard* c = card();
    QTest::mouseClick(qobject_cast<QPushButton*>(c->tile(1)), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return c->openedSheet() != nullptr; }));
    ProcessReportSheet* sheet = c->openedSheet();
    // 4 typed on the alternative come off the main row.
    type(sheet->goodBox(), QStringLiteral("4"));
    EXPECT_EQ(rows[0].number, Decimal(6));
    EXPECT_EQ(rows[1].number, Decimal(4));
    // A bad count marks the defect kind.
    type(sheet->badBox(), QStringLiteral("2"));
    EXPECT_EQ(rows[1].type, std::optional<qint64>(1));
    EXPECT_TRUE(sheet->findChild<QWidget*>(QStringLiteral("processReportSheetPrice")));
    const QString folder =
        QCoreApplication::applicationDirPath() + QStringLiteral("/../screenshots/flow_forms");
    QDir().mkpath(folder);
    processEventsFor(std::chrono::milliseconds(400));
    EXPECT_TRUE(window->grab().save(folder + QStringLiteral("/process_report_sheet_mobile.png")));

    // The close button keeps the values and still hands the rows back.
    sheet->closeButton()->click();
    ASSERT_TRUE(waitUntil([&] { return savedCounts.size() == 1; }));
    EXPECT_EQ(savedCounts.first(), 2U);
    EXPECT_EQ(rows[1].badNumber, Decimal(2));

    QTest::mouseClick(qobject_cast<QPushButton*>(c->tile(0)), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return c->openedSheet() != nullptr; }));
    c->openedSheet()->saveButton()->click();
    ASSERT_TRUE(waitUntil([&] { return savedCounts.size() == 2; }));
    processEventsFor(std::chrono::milliseconds(400));
    EXPECT_TRUE(window->grab().save(folder + QStringLiteral("/process_feedback_card_mobile.png")));
}
