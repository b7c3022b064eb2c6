#include "components/desktop/common/vm_date_picker.h"

#include "app/components/desktop/common/control_test_support.h"
#include "components/desktop/common/date_picker_logic.h"
#include "fake_clock.h"
#include "test_wait.h"

#include <gtest/gtest.h>
#include <QCalendarWidget>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <memory>

TEST(DatePickerLogic, TypedDatesReadAsIsoDatesOrDateTimes) {
    struct Case {
        QString text;
        std::optional<QDateTime> expected;
    } cases[] = {
        {"2024-03-05", QDateTime(QDate(2024, 3, 5), QTime(0, 0))},
        {"20240305", QDateTime(QDate(2024, 3, 5), QTime(0, 0))},
        {"2024-03-05 08:30", QDateTime(QDate(2024, 3, 5), QTime(8, 30))},
        {"2024-03-05T08:30:15", QDateTime(QDate(2024, 3, 5), QTime(8, 30, 15))},
        {"昨天", std::nullopt},
        // Out-of-range parts roll over, as the server's date reading does.
        {"2024-13-45", QDateTime(QDate(2025, 2, 14), QTime(0, 0))},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<QDateTime> read = date_picker::parseTypedDate(c.text);
        ASSERT_EQ(read.has_value(), c.expected.has_value()) << c.text.toStdString();
        if (read) {
            EXPECT_EQ(*read, *c.expected) << c.text.toStdString();
        }
    }
    EXPECT_EQ(date_picker::formatDate(QDateTime(QDate(2024, 3, 5), QTime(23, 59))),
              QStringLiteral("2024-03-05"));
}

TEST(DatePickerLogic, CalendarGoesAboveWhenLessThan300AreLeftBelow) {
    struct Case {
        int window, top, height, expected;
    } cases[] = {
        {1000, 100, 34, 40},
        {474, 100, 34, 40},    // exactly 300 left
        {473, 100, 34, -310},  // one short
        {400, 300, 34, -310},
    };
    for (const Case& c : cases)
        EXPECT_EQ(date_picker::calendarOffsetY(c.window, c.top, c.height), c.expected) << c.window;
}

class VMDatePickerTest : public ::testing::Test {
protected:
    void SetUp() override {
        window = std::make_unique<QWidget>();
        window->resize(700, 600);
        auto* layout = new QVBoxLayout(window.get());
        other = new QLineEdit(window.get());
        layout->addWidget(other);
        layout->addStretch(1);
    }
    void TearDown() override { window.reset(); }

    VMDatePicker* make(VMDatePickerConfig c, bool atTop = true) {
        picker = new VMDatePicker(std::move(c), clock, window.get());
        auto* layout = static_cast<QVBoxLayout*>(window->layout());
        if (atTop)
            layout->insertWidget(1, picker);
        else
            layout->addWidget(picker);
        window->show();
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
        return picker;
    }

    void focus(QWidget* w) {
        w->setFocus(Qt::MouseFocusReason);
        processEventsFor(std::chrono::milliseconds(0));
    }

    VMDatePickerConfig single() {
        VMDatePickerConfig c;
        c.onChanged = [this](const std::optional<QDateTime>& v) { reported.append(v); };
        return c;
    }

    FakeClock clock{QDateTime(QDate(2026, 5, 6), QTime(9, 41))};
    std::unique_ptr<QWidget> window;
    QLineEdit* other = nullptr;
    VMDatePicker* picker = nullptr;
    QList<std::optional<QDateTime>> reported;
};

TEST_F(VMDatePickerTest, CalendarOpensTenMillisecondsAfterFocusAndAPickClosesIt) {
    make(single());
    focus(picker->startField());
    clock.advance(std::chrono::milliseconds(9));
    EXPECT_FALSE(picker->calendarOpen());
    clock.advance(std::chrono::milliseconds(1));
    ASSERT_TRUE(picker->calendarOpen());
    QWidget* panel = picker->calendarPanel();
    EXPECT_EQ(panel->size(), QSize(360, 300));
    EXPECT_EQ(panel->mapTo(window.get(), QPoint(0, 0)).y(), picker->mapTo(window.get(), QPoint(0, 40)).y());
    Q_EMIT picker->calendar()->clicked(QDate(2024, 3, 5));
    processEventsFor(std::chrono::milliseconds(0));
    ASSERT_EQ(reported.size(), 1);
    EXPECT_EQ(reported[0]->date(), QDate(2024, 3, 5));
    EXPECT_EQ(picker->startField()->text(), QStringLiteral("2024-03-05"));
    EXPECT_FALSE(picker->calendarOpen());
    EXPECT_FALSE(picker->startField()->hasFocus());
}

TEST_F(VMDatePickerTest, WithLittleRoomBelowTheCalendarOpensAbove) {
    make(single(), false);
    focus(picker->startField());
    clock.advance(std::chrono::milliseconds(10));
    ASSERT_TRUE(picker->calendarOpen());
    EXPECT_EQ(picker->calendarPanel()->mapTo(window.get(), QPoint(0, 0)).y(),
              picker->mapTo(window.get(), QPoint(0, -310)).y());
}

TEST_F(VMDatePickerTest, TypedTextIsReadWhenTheFieldIsLeft) {
    make(single());
    struct Case {
        QString typed;
        std::optional<QDate> expected;
        QString textAfter;
    } cases[] = {
        {"2024-03-05", QDate(2024, 3, 5), "2024-03-05"},
        {"不是日期", std::nullopt, ""},
    };
    for (const Case& c : cases) {
        reported.clear();
        focus(picker->startField());
        picker->startField()->clear();
        typeText(picker->startField(), c.typed);
        focus(other);
        ASSERT_EQ(reported.size(), 1) << c.typed.toStdString();
        EXPECT_EQ(reported[0].has_value(), c.expected.has_value());
        if (c.expected) {
            EXPECT_EQ(reported[0]->date(), *c.expected);
        }
        EXPECT_EQ(picker->startField()->text(), c.textAfter);
        EXPECT_FALSE(picker->calendarOpen());
    }
}

TEST_F(VMDatePickerTest, RangeNeedsTwoPicksAndClearingReportsNothing) {
    VMDatePickerConfig c;
    c.isSingle = false;
    c.label = QStringLiteral("创建日期");
    QList<std::optional<QList<QDateTime>>> ranges;
    c.onRangeChanged = [&ranges](const std::optional<QList<QDateTime>>& v) { ranges.append(v); };
    make(c);
    EXPECT_EQ(picker->startField()->placeholderText(), QStringLiteral("创建日期起"));
    EXPECT_EQ(picker->endField()->placeholderText(), QStringLiteral("创建日期止"));
    focus(picker->startField());
    clock.advance(std::chrono::milliseconds(10));
    ASSERT_TRUE(picker->calendarOpen());
    Q_EMIT picker->calendar()->clicked(QDate(2024, 3, 5));
    EXPECT_TRUE(picker->calendarOpen()) << "stays open for the second pick";
    EXPECT_TRUE(ranges.isEmpty());
    EXPECT_EQ(picker->startField()->text(), QStringLiteral("2024-03-05"));
    Q_EMIT picker->calendar()->clicked(QDate(2024, 3, 9));
    processEventsFor(std::chrono::milliseconds(0));
    ASSERT_EQ(ranges.size(), 1);
    ASSERT_TRUE(ranges[0].has_value());
    EXPECT_EQ(ranges[0]->size(), 2);
    EXPECT_EQ(picker->endField()->text(), QStringLiteral("2024-03-09"));
    EXPECT_FALSE(picker->calendarOpen());
    picker->clearButton()->click();
    ASSERT_EQ(ranges.size(), 2);
    EXPECT_FALSE(ranges[1].has_value()) << "nothing, not an empty list";
    EXPECT_EQ(picker->endField()->text(), QString());
}

TEST_F(VMDatePickerTest, OnlyAnEndValueBecomesTheFirstSelectedDate) {
    VMDatePickerConfig c;
    c.isSingle = false;
    c.endValue = QDateTime(QDate(2024, 1, 2), QTime(0, 0));
    make(c);
    ASSERT_EQ(picker->selectedDates().size(), 1);
    EXPECT_EQ(picker->selectedDates()[0].date(), QDate(2024, 1, 2));
}

TEST_F(VMDatePickerTest, TakeCurrentTimeAndTimeBoxes) {
    VMDatePickerConfig c = single();
    c.showNow = true;
    c.showTime = true;
    make(c);
    EXPECT_FALSE(picker->hourBox()->isEnabled()) << "no date selected yet";
    picker->nowButton()->click();
    ASSERT_EQ(reported.size(), 1);
    EXPECT_EQ(*reported[0], clock.now().toLocalTime()) << "the reported value carries the time";
    EXPECT_EQ(picker->startField()->text(), QStringLiteral("2026-05-06"));
    EXPECT_TRUE(picker->hourBox()->isEnabled());
    picker->hourBox()->setFocus();
    picker->hourBox()->selectAll();
    QTest::keyClicks(picker->hourBox(), QStringLiteral("7"));
    ASSERT_EQ(reported.size(), 2);
    EXPECT_EQ(reported[1]->time().hour(), 7);
    EXPECT_EQ(reported[1]->time().minute(), 41);

    VMDatePickerConfig silent = c;
    silent.onChanged = nullptr;
    auto* second = new VMDatePicker(silent, clock, window.get());
    EXPECT_FALSE(second->nowButton()->isEnabled()) << "disabled without onChanged";
}

TEST_F(VMDatePickerTest, RequiredFieldSaysSoWhenLeftEmpty) {
    VMDatePickerConfig c = single();
    c.isRequired = true;
    make(c);
    focus(picker->startField());
    focus(other);
    EXPECT_EQ(picker->errorText(), QStringLiteral("此字段为必填项"));
}

TEST_F(VMDatePickerTest, TextOwnersGetYearMonthDay) {
    VMDatePicker2Config c;
    QList<std::optional<QString>> texts;
    c.value = QStringLiteral("2024-01-01 10:00:00");
    c.onChanged = [&texts](const std::optional<QString>& v) { texts.append(v); };
    VMDatePickerConfig inner = toDatePickerConfig(c);
    ASSERT_TRUE(inner.value);
    EXPECT_EQ(inner.value->date(), QDate(2024, 1, 1));
    inner.onChanged(QDateTime(QDate(2024, 3, 5), QTime(17, 3)));
    inner.onChanged(std::nullopt);
    EXPECT_EQ(texts, (QList<std::optional<QString>>{QStringLiteral("2024-03-05"), std::nullopt}));
    c.value = QStringLiteral("垃圾");
    EXPECT_FALSE(toDatePickerConfig(c).value.has_value()) << "a text that is no date is none, not a failure";
    VMDatePicker2Config r;
    QList<std::optional<QStringList>> ranges;
    r.isSingle = false;
    r.onRangeChanged = [&ranges](const std::optional<QStringList>& v) { ranges.append(v); };
    VMDatePickerConfig rangeInner = toDatePickerConfig(r);
    rangeInner.onRangeChanged(QList<QDateTime>{QDateTime(QDate(2024, 3, 5), QTime(1, 0)),
                                               QDateTime(QDate(2024, 3, 6), QTime(2, 0))});
    rangeInner.onRangeChanged(QList<QDateTime>{});
    EXPECT_EQ(ranges,
              (QList<std::optional<QStringList>>{QStringList{"2024-03-05", "2024-03-06"}, std::nullopt}));
}
