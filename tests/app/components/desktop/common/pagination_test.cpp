#include "components/desktop/common/pagination.h"

#include "model/sys/common_page.h"
#include "test_wait.h"

#include <gtest/gtest.h>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <memory>

namespace {

CommonPage paginationPage(qint64 current, qint64 pageTotal, qint64 total) {
    CommonPage page;
    page.currentPage = current;
    page.pageTotal = pageTotal;
    page.total = total;
    return page;
}

}  // namespace

TEST(PaginationLogic, TargetsStayWithinOneAndThePageTotal) {
    struct Case {
        qint64 p, pageTotal, expected;
    } cases[] = {
        {999, 12, 12},
        {0, 12, 1},
        {-3, 12, 1},
        {5, 12, 5},
        {12, 12, 12},
        // An empty list: page 1, never page 0.
        {1, 0, 1},
        {7, 0, 1},
        {0, 0, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pagination::targetPage(c.p, c.pageTotal), c.expected) << c.p << "/" << c.pageTotal;
}

TEST(PaginationLogic, CountsShowByWidth) {
    struct Case {
        int width;
        QString count, total;
    } cases[] = {
        {300, " / 12页,", " 共230条"},
        {250, " / 12", ""},
        {180, " / 12", ""},
        {170, "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pagination::pageCountText(c.width, 12), c.count) << c.width;
        EXPECT_EQ(pagination::totalText(c.width, 230), c.total) << c.width;
    }
}

TEST(PaginationWidget, ButtonsBoxAndOwnerRebuilds) {
    QList<qint64> asked;
    Pagination pager(paginationPage(1, 1, 3), [&asked](qint64 p) { asked.append(p); });
    pager.resize(320, 34);
    pager.show();
    EXPECT_FALSE(pager.previousButton()->isEnabled()) << "page 1 of 1";
    EXPECT_FALSE(pager.nextButton()->isEnabled());
    EXPECT_EQ(pager.pageCountLabel()->text(), QStringLiteral(" / 1页,"));
    EXPECT_EQ(pager.totalLabel()->text(), QStringLiteral(" 共3条"));
    pager.setPage(paginationPage(2, 12, 230));
    EXPECT_TRUE(pager.previousButton()->isEnabled());
    pager.nextButton()->click();
    EXPECT_EQ(asked, QList<qint64>{3});
    EXPECT_EQ(pager.pageBox()->text(), QStringLiteral("3"));
    struct Case {
        QString typed;
        qint64 expected;
    } cases[] = {{"999", 12}, {"0", 1}, {"-4", 1}, {"", 1}, {"7", 7}};
    for (const Case& c : cases) {
        asked.clear();
        pager.pageBox()->setText(c.typed);
        Q_EMIT pager.pageBox()->editingFinished();
        EXPECT_EQ(asked, QList<qint64>{c.expected}) << c.typed.toStdString();
    }
    pager.setPage(paginationPage(2, 12, 230));
    EXPECT_EQ(pager.pageBox()->text(), QStringLiteral("2")) << "the owner's page after a rebuild";
    pager.setMinimumWidth(0);
    pager.resize(170, 34);
    processEventsFor(std::chrono::milliseconds(0));
    ASSERT_EQ(pager.width(), 170);
    EXPECT_FALSE(pager.pageCountLabel()->isVisible());
    EXPECT_FALSE(pager.totalLabel()->isVisible());
}

TEST(RadioButtonGroupWidget, DefaultChoiceIsReportedOnceAndUserChoicesSurviveRebuilds) {
    QList<std::optional<QVariant>> reports;
    QList<RadioItem> items{{QStringLiteral("传递"), 1, {}},
                           {QStringLiteral("衍生"), 2, QStringLiteral("新批次")}};
    RadioButtonGroup group(items, std::nullopt,
                           [&reports](const std::optional<QVariant>& v) { reports.append(v); });
    EXPECT_TRUE(reports.isEmpty()) << "not before the first frame";
    processEventsFor(std::chrono::milliseconds(0));
    EXPECT_EQ(reports, (QList<std::optional<QVariant>>{QVariant(1)}));
    EXPECT_TRUE(group.buttons()[0]->isChecked());
    group.buttons()[1]->click();
    EXPECT_EQ(reports.last(), std::optional<QVariant>(2));
    group.setValue(std::nullopt);
    EXPECT_EQ(group.marked(), std::optional<QVariant>(2)) << "the same owner value keeps the user's choice";
    group.setValue(QVariant(1));
    EXPECT_TRUE(group.buttons()[0]->isChecked());
    EXPECT_EQ(group.buttons()[1]->toolTip(), QStringLiteral("新批次"));

    QList<std::optional<QVariant>> none;
    RadioButtonGroup given(items, QVariant(2), [&none](const std::optional<QVariant>& v) { none.append(v); });
    processEventsFor(std::chrono::milliseconds(0));
    EXPECT_TRUE(none.isEmpty()) << "a given value is not reported";
}

TEST(ButtonGroupWidget, PressingTheLabelThatIsOnReportsItAgain) {
    QList<int> pressed;
    ButtonGroup group(0, {QStringLiteral("新增/编辑"), QStringLiteral("引用")},
                      [&pressed](int i) { pressed.append(i); });
    group.buttons()[0]->click();
    group.buttons()[1]->click();
    EXPECT_EQ(pressed, (QList<int>{0, 1}));
    EXPECT_TRUE(group.buttons()[0]->isChecked()) << "the owner has not moved the selection";
    EXPECT_FALSE(group.buttons()[1]->isChecked());
}
