#include "components/mobile/common/form/vm_date_picker_mobile.h"
#include "components/mobile/common/form/form_label_mobile.h"
#include "components/mobile/common/form/form_text_fields.h"
#include "components/mobile/common/form/mobile_form_field_style.h"
#include "components/mobile/common/form/mobile_sheet_overlay.h"
#include "fake_clock.h"
#include "mobile_form_test_support.h"
#include "utils/detached_task.h"

#include <gtest/gtest.h>
#include <QCalendarWidget>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

class VmDatePickerMobileTest : public MobileFormTest {
protected:
    // Pickers that answer what the test set, and record where they started.
    MobileDatePickers pickers() {
        MobileDatePickers p;
        p.pickDate = [this](QWidget*, QDate start) -> QCoro::Task<std::optional<QDate>> {
            dateStarts.append(start);
            co_return nextDate;
        };
        p.pickTime = [this](QWidget*, QTime start) -> QCoro::Task<std::optional<QTime>> {
            timeStarts.append(start);
            co_return nextTime;
        };
        return p;
    }
    void tap(QWidget* field) {
        QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(20, 15));
        processEventsFor(std::chrono::milliseconds(0));
    }

    // 2026-03-05 07:04:09 local.
    FakeClock clock{QDateTime(QDate(2026, 3, 5), QTime(7, 4, 9))};
    std::optional<QDate> nextDate;
    std::optional<QTime> nextTime;
    QList<QDate> dateStarts;
    QList<QTime> timeStarts;
};

TEST_F(VmDatePickerMobileTest, DateTextsReadAsIsoDatesOnly) {
    struct Case {
        const char* text;
        std::optional<QString> shown;
    };
    const Case cases[] = {
        {"2024-05-09", QStringLiteral("2024-05-09")},
        {"2024-05-09 08:30:00", QStringLiteral("2024-05-09")},
        {"20240509", QStringLiteral("2024-05-09")},
        {"2024-5-9", std::nullopt},
        {"", std::nullopt},
        {"明天", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VmDatePickerMobile::displayText(QString::fromUtf8(c.text)), c.shown) << c.text;
    EXPECT_EQ(VmDateTimePickerMobile::displayText(QDateTime(QDate(2024, 3, 5), QTime(7, 4, 9))),
              QStringLiteral("2024-03-05 07:04"));
}

TEST_F(VmDatePickerMobileTest, DatePickCancelClearAndTheOwnersValue) {
    QList<std::optional<QString>> changes;
    auto* layout = new QVBoxLayout(window.get());
    VmDatePickerMobile::Config config{QStringLiteral("2024-5-9"),
                                      [&changes](const std::optional<QString>& v) { changes.append(v); },
                                      false};
    auto* field = new VmDatePickerMobile(config, clock, pickers());
    layout->addWidget(new FormLabelMobile(QStringLiteral("填报日期"), field));
    auto* required = new VmDatePickerMobile({std::nullopt, {}, true}, clock, pickers());
    layout->addWidget(new FormLabelMobile(QStringLiteral("日期"), required, false, true));
    layout->addStretch(1);
    showWindow();
    EXPECT_TRUE(field->textView()->text().isEmpty()) << "an unreadable date shows nothing";

    tap(field);
    EXPECT_EQ(dateStarts.last(), QDate(2026, 3, 5)) << "starts on today";
    EXPECT_TRUE(changes.isEmpty()) << "a cancelled calendar changes nothing";

    nextDate = QDate(2024, 6, 1);
    tap(field);
    ASSERT_EQ(changes.size(), 1);
    EXPECT_EQ(changes[0], QStringLiteral("2024-06-01"));
    EXPECT_EQ(field->fieldValue(), QStringLiteral("2024-5-9"))
        << "an owner that ignores the pick wins after a step";
    EXPECT_TRUE(field->textView()->text().isEmpty());

    config.value = QStringLiteral("2024-06-01");
    field->setConfig(config);
    processEventsFor(std::chrono::milliseconds(0));
    EXPECT_TRUE(field->clearButton()->isVisible()) << "a value of a non-required field offers the cross";
    QTest::mouseClick(field->clearButton(), Qt::LeftButton);
    EXPECT_FALSE(changes.last().has_value());

    EXPECT_FALSE(required->validate());
    EXPECT_EQ(required->errorText(), QStringLiteral("请选择日期"));
    EXPECT_FALSE(required->clearButton()->isVisible());
    screenshot(QStringLiteral("vm_date_picker_mobile"));
}

TEST_F(VmDatePickerMobileTest, DateTimePicksDayThenTimeKeepingTheStartsSeconds) {
    QList<std::optional<QDateTime>> changes;
    auto* layout = new QVBoxLayout(window.get());
    auto* field = new VmDateTimePickerMobile(
        {std::nullopt, [&changes](const std::optional<QDateTime>& v) { changes.append(v); }, true, true},
        clock, pickers());
    layout->addWidget(new FormLabelMobile(QStringLiteral("计划开始时间"), field, false, true));
    auto* readonly = new FormTextReadonly(std::nullopt);
    layout->addWidget(new FormLabelMobile(QStringLiteral("单价"), readonly));
    auto* input = new FormTextInput(QStringLiteral("请输入批次号"), true, QStringLiteral("A1"), {});
    layout->addWidget(new FormLabelMobile(QStringLiteral("批次号"), input));
    layout->addStretch(1);
    showWindow();
    EXPECT_TRUE(field->nowButton()->isVisible());
    EXPECT_EQ(field->nowButton()->toolTip(), QStringLiteral("取当前时间"));
    EXPECT_FALSE(field->clearButton()->isVisible()) << "required: no clearing";

    nextDate = QDate(2026, 4, 1);
    tap(field);
    EXPECT_EQ(timeStarts.last(), QTime(7, 4)) << "the time entry starts at the current hour and minute";
    EXPECT_TRUE(changes.isEmpty()) << "a day without a time changes nothing";

    nextTime = QTime(13, 30);
    tap(field);
    ASSERT_EQ(changes.size(), 1);
    EXPECT_EQ(changes[0], QDateTime(QDate(2026, 4, 1), QTime(13, 30, 9))) << "the seconds of the start";

    QTest::mouseClick(field->nowButton(), Qt::LeftButton);
    EXPECT_EQ(changes.last(), QDateTime(QDate(2026, 3, 5), QTime(7, 4, 9)));
    EXPECT_EQ(field->textView()->text(), QStringLiteral("2026-03-05 07:04"));

    EXPECT_TRUE(readonly->textView()->text().isEmpty());
    EXPECT_TRUE(input->hasValidator());
    input->lineEdit()->setFocus();
    input->lineEdit()->selectAll();
    QTest::keyClick(input->lineEdit(), Qt::Key_Backspace);
    EXPECT_EQ(input->errorText(), QStringLiteral("此项必填"));
    QTest::keyClicks(input->lineEdit(), QStringLiteral("  "));
    EXPECT_TRUE(input->validate()) << "only the empty text is refused";
    FormTextInput optional(QStringLiteral("请输入手册号"), false, std::nullopt, {});
    EXPECT_TRUE(optional.validate());
    EXPECT_FALSE(optional.hasValidator());
    screenshot(QStringLiteral("vm_date_time_picker_mobile"));
}

TEST_F(VmDatePickerMobileTest, DefaultSheetsAnswerTheirButtonsAndDismissals) {
    auto* layout = new QVBoxLayout(window.get());
    auto* field = new VmDatePickerMobile({std::nullopt, {}, false}, clock, MobileDatePickers::sheets());
    layout->addWidget(field);
    layout->addStretch(1);
    showWindow();
    std::optional<std::optional<QDate>> answer;
    auto ask = [&]() -> QCoro::Task<> {
        auto pick = MobileDatePickers::sheets().pickDate(field, QDate(2024, 2, 3));
        answer = co_await std::move(pick);
    };
    startDetached(ask());
    processEventsFor(std::chrono::milliseconds(0));
    auto* calendar = window->findChild<QCalendarWidget*>(QStringLiteral("vmPickerCalendar"));
    ASSERT_NE(calendar, nullptr);
    EXPECT_EQ(calendar->selectedDate(), QDate(2024, 2, 3));
    EXPECT_EQ(calendar->minimumDate(), QDate(2015, 1, 1));
    screenshot(QStringLiteral("vm_date_picker_sheet"));
    QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("vmPickerOk")), Qt::LeftButton);
    processEventsFor(std::chrono::milliseconds(0));
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(*answer, QDate(2024, 2, 3));

    answer.reset();
    startDetached(ask());
    processEventsFor(std::chrono::milliseconds(0));
    auto* overlay = window->findChild<MobileSheetOverlay*>();
    ASSERT_NE(overlay, nullptr);
    QTest::mouseClick(overlay, Qt::LeftButton, {}, QPoint(5, 5));
    processEventsFor(std::chrono::milliseconds(0));
    ASSERT_TRUE(answer.has_value());
    EXPECT_FALSE(answer->has_value()) << "a dismissal answers nothing";
}
