#include "components/common/workbenches/task_schedule_change_log_presenter.h"

#include "model/biz/task_process_vo.h"
#include "model/dispatch/task_schedule_change_log_vo.h"

#include <gtest/gtest.h>

namespace {

using Kind = TaskScheduleChangeLogResourceKind;

TaskProcessVo changeLogProcess(const QString& id, std::optional<QString> name, std::optional<qint64> group) {
    TaskProcessVo p;
    p.baseProcessId = id;
    p.processName = std::move(name);
    p.groupNo = group;
    return p;
}

}  // namespace

TEST(TaskScheduleChangeLogPresenter, ResourceKindsAndTheirLabels) {
    struct Case {
        std::optional<QString> type;
        Kind kind;
        const char* label;
    };
    const Case cases[] = {
        {QStringLiteral("  Employee "), Kind::employe, "员工"},
        {QStringLiteral("MAC"), Kind::machine, "设备"},
        {QStringLiteral("旧机器"), Kind::machine, "设备"},
        {QStringLiteral("Tooling"), Kind::tooling, "工装"},
        {QStringLiteral("toolings"), Kind::unknown, "toolings"},  // only the exact word
        {QStringLiteral("tool"), Kind::unknown, "tool"},
        {QStringLiteral("   "), Kind::unknown, "-"},
        {std::nullopt, Kind::unknown, "-"},
        {QStringLiteral("员工"), Kind::employe, "员工"},
        {QStringLiteral("user"), Kind::employe, "员工"},
        {QStringLiteral("main_device"), Kind::machine, "设备"},
        {QStringLiteral("e"), Kind::employe, "员工"},
        {QStringLiteral("m"), Kind::machine, "设备"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(taskScheduleChangeLogResourceKind(c.type), c.kind) << c.type.value_or("<null>").toStdString();
        EXPECT_EQ(taskScheduleChangeLogTypeLabel(c.type), QString::fromUtf8(c.label))
            << c.type.value_or("<null>").toStdString();
    }
}

TEST(TaskScheduleChangeLogPresenter, ProcessNames) {
    const std::vector<TaskProcessVo> processes{
        changeLogProcess(QStringLiteral("p1"), QStringLiteral(" 粗车 "), 3),
        changeLogProcess(QStringLiteral("p2"), QStringLiteral("精车"), std::nullopt),
        changeLogProcess(QStringLiteral("p3"), QStringLiteral("  "), 1),
        changeLogProcess(QStringLiteral("p1"), QStringLiteral("第二个同号"), 9),
    };
    struct Case {
        std::optional<QString> id;
        const char* name;
    };
    const Case cases[] = {
        {std::nullopt, "整张派工单"},
        {QStringLiteral("  "), "整张派工单"},
        {QStringLiteral(" p1 "), "工序组3 · 粗车"},  // the first match wins
        {QStringLiteral("p2"), "精车"},
        {QStringLiteral("p3"), "p3"},  // a blank name gives the id
        {QStringLiteral("p9"), "p9"},
    };
    for (const Case& c : cases) {
        TaskScheduleChangeLogVo entry;
        entry.baseProcessId = c.id;
        EXPECT_EQ(taskScheduleChangeLogProcessName(entry, processes), QString::fromUtf8(c.name));
    }
    TaskScheduleChangeLogVo entry;
    entry.baseProcessId = QStringLiteral("p1");
    EXPECT_EQ(taskScheduleChangeLogProcessName(entry, std::nullopt), QStringLiteral("p1"));
}

TEST(TaskScheduleChangeLogPresenter, DatesAreShownAsWrittenToTheMinute) {
    struct Case {
        std::optional<QString> text;
        const char* shown;
    };
    const Case cases[] = {
        {QStringLiteral("2024-03-05T08:07:09"), "2024-03-05 08:07"},
        {QStringLiteral("2024-03-05 08:07"), "2024-03-05 08:07"},
        {QStringLiteral("2024-03-05"), "2024-03-05 00:00"},
        {QStringLiteral("2024-03-05T08:07:09Z"), "2024-03-05 08:07"},  // UTC fields, no conversion
        {QStringLiteral(" 2024-03-05T08:07:09.250+08:00 "), "2024-03-05 00:07"},
        {QStringLiteral("  昨天下午 "), "昨天下午"},
        {QStringLiteral(""), "-"},
        {std::nullopt, "-"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(taskScheduleChangeLogDateText(c.text), QString::fromUtf8(c.shown))
            << c.text.value_or("<null>").toStdString();
    EXPECT_EQ(task_schedule_change_log::pad2(7), QStringLiteral("07"));
    EXPECT_EQ(task_schedule_change_log::pad4(12), QStringLiteral("0012"));
}

TEST(TaskScheduleChangeLogPresenter, ValueCellsTellUnknownFromExplicitlyNone) {
    struct Case {
        Kind kind;
        std::optional<QStringList> values;
        std::optional<bool> known;
        std::optional<QString> text;
        QStringList ids;
    };
    const Case cases[] = {
        {Kind::tooling, QStringList{}, true, QStringLiteral("明确无选择"), {}},
        {Kind::tooling, QStringList{}, false, QStringLiteral("未知"), {}},
        {Kind::tooling, std::nullopt, std::nullopt, QStringLiteral("未知"), {}},
        {Kind::tooling, QStringList{QStringLiteral("  ")}, true, QStringLiteral("-"), {}},
        {Kind::employe, QStringList{}, true, QStringLiteral("-"), {}},
        {Kind::machine, QStringList{QStringLiteral(" 12 "), QString(), QStringLiteral("12")}, std::nullopt,
         std::nullopt, {QStringLiteral("12"), QStringLiteral("12")}},
    };
    for (const Case& c : cases) {
        const TaskScheduleChangeLogValue value = taskScheduleChangeLogValue(c.kind, c.values, c.known);
        EXPECT_EQ(value.text, c.text);
        EXPECT_EQ(value.ids, c.ids);
    }
}
