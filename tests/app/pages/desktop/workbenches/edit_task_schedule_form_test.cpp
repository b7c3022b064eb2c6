#include "pages/desktop/workbenches/form/edit_task_schedule_form.h"

#include "app/components/common/workbenches/workbench_test_support.h"
#include "components/common/workbenches/task_tooling_selection.h"
#include "components/desktop/common/dialog_chrome.h"
#include "components/desktop/navigation/route_page_registry.h"
#include "components/desktop/workbenches/grouped_task_schedule.h"
#include "utils/json_reader.h"
#include "utils/json_writer.h"

#include <gtest/gtest.h>
#include <QLabel>
#include <QPushButton>

namespace {

const QString kLoadTask = QStringLiteral("biz/benches/r/load_task.ajax");
const QString kLoadSchedules = QStringLiteral("biz/benches/r/load_schedules.ajax");
const QString kReSchedule = QStringLiteral("biz/benches/schedule_w/re_schedule_task.do");

JsonValue editScheduleTaskJson(const QString& id) {
    return JsonReader::parse(QStringLiteral(
        R"({"id":"%1","code":"PG-9","nodeType":"Production","groupNo":1,"assignedEmployeId":"e-1",)"
        R"("assignedMachineId":"m-1","plannedStartTime":"2026-12-18T08:00:00","planTime":"2026-12-19T17:00:00"})")
                                 .arg(id));
}

JsonValue editScheduleProcesses() {
    return JsonReader::parse(QStringLiteral(
        R"([{"groupNo":1,"orderby":1,"processName":"粗车","employeTypeId":"A","machineTypeId":"M","baseProcessId":"bp-1"},)"
        R"({"groupNo":1,"orderby":2,"processName":"精车","memo":"外圆","employeTypeId":"A","machineTypeId":"M"}])"));
}

}  // namespace

TEST(EditTaskScheduleBodyTest, SendsChangedDatesInOrderAndAssignmentsAlways) {
    TaskVo copy = TaskVo::fromJson(editScheduleTaskJson(QStringLiteral("t1")));
    copy.actualStartTime = IsoDateTime(2026, 12, 18, 9, 30);
    copy.plannedStartTime.reset();
    copy.setAssignedEmploye(std::nullopt);
    std::vector<TaskProcessVo> processes{TaskProcessVo::fromJson(editScheduleProcesses().toArray().at(0))};
    const JsonObject body = editTaskScheduleBody(QStringLiteral("t1"),
                                                 {QStringLiteral("actualStartTime"), QStringLiteral("plannedStartTime")},
                                                 copy, processes);
    EXPECT_EQ(JsonWriter::write(JsonValue(body)),
              QStringLiteral(R"({"id":"t1","actualStartTime":"2026-12-18T09:30:00.000","plannedStartTime":null,)"
                             R"("processList":[)") +
                  JsonWriter::write(processes[0].toJson()) +
                  QStringLiteral(R"(],"assignedEmployeId":null,"assignedMachineId":"m-1"})"));
    // Tooling goes out only when the form changed it, then also as null.
    copy.setAssignedTooling(std::nullopt);
    const JsonObject withTooling = editTaskScheduleBody(QStringLiteral("t1"), {}, copy, {});
    ASSERT_TRUE(withTooling.contains(QStringLiteral("assignedToolingIds")));
    EXPECT_TRUE(withTooling.value(QStringLiteral("assignedToolingIds")).isNull());
    copy.setAssignedTooling(QStringList{QStringLiteral("T1")});
    EXPECT_EQ(JsonWriter::write(editTaskScheduleBody(QStringLiteral("t1"), {}, copy, {})
                                    .value(QStringLiteral("assignedToolingIds"))),
              QStringLiteral(R"(["T1"])"));
}

class EditTaskScheduleFormTest : public WorkbenchScopeTest {};

TEST_F(EditTaskScheduleFormTest, LoadsEncodedIdChangesAndSaves) {
    const QString id = QStringLiteral("t 1&x=2");
    server.route(kLoadTask, [id](const RecordedRequest&) { return FakeReply::json(editScheduleTaskJson(id)); });
    server.route(kLoadSchedules, [](const RecordedRequest&) { return FakeReply::success(editScheduleProcesses()); });
    server.route(kReSchedule, [](const RecordedRequest&) { return FakeReply::success({}, QStringLiteral("指派成功")); });
    TaskVo given = workbenchTask(QStringLiteral("ignored"));
    given.id = id;
    EditTaskScheduleForm form(given);
    form.resize(1080, 420);
    form.show();
    ASSERT_TRUE(waitUntil([&] { return form.phase() == EditTaskScheduleForm::Phase::editing; }));
    // The id travels encoded, so it cannot add query keys of its own.
    const auto taskRead = server.lastRequest(kLoadTask);
    ASSERT_TRUE(taskRead);
    EXPECT_EQ(taskRead->queryValue(QStringLiteral("taskId")), id);
    EXPECT_EQ(taskRead->query.size(), 1);
    EXPECT_EQ(server.lastRequest(kLoadSchedules)->queryValue(QStringLiteral("taskId")), id);
    EXPECT_EQ(form.processes().size(), 2u);
    EXPECT_EQ(form.workingCopy().assignedMachineId, QStringLiteral("m-1"));
    auto* schedule = form.findChild<GroupedTaskSchedule*>();
    ASSERT_NE(schedule, nullptr);
    EXPECT_EQ(schedule->rules().employeType, QStringLiteral("A"));
    EXPECT_EQ(schedule->rules().processLabels, (QStringList{QStringLiteral("粗车"), QStringLiteral("精车[外圆]")}));
    processEventsFor(std::chrono::milliseconds(50));
    saveWorkbenchScreenshot(&form, QStringLiteral("workbench_edit_task_schedule_form.png"));

    // The machine picker cleared: its key goes out as null; untouched dates stay out.
    form.workingCopy().setAssignedMachine(std::nullopt);
    awaitTask(form.saveButton()->submit());
    const auto saved = server.lastRequest(kReSchedule);
    ASSERT_TRUE(saved);
    const JsonObject body = saved->json().toObject();
    EXPECT_EQ(body.keys(), (QStringList{QStringLiteral("id"), QStringLiteral("processList"),
                                        QStringLiteral("assignedEmployeId"), QStringLiteral("assignedMachineId")}));
    EXPECT_EQ(body.value(QStringLiteral("id")).toString(), id);
    EXPECT_TRUE(body.value(QStringLiteral("assignedMachineId")).isNull());
    EXPECT_EQ(body.value(QStringLiteral("assignedEmployeId")).toString(), QStringLiteral("e-1"));
    EXPECT_EQ(body.value(QStringLiteral("processList")).toArray().size(), 2);

    // Only the expected completion changed through the date fields: it alone goes out.
    auto* dates = form.findChild<TaskDateFields*>();
    ASSERT_NE(dates, nullptr);
    dates->setField(QStringLiteral("planTime"), QDateTime(QDate(2026, 12, 20), QTime(9, 0)));
    EXPECT_EQ(form.changedDateKeys(), QStringList{QStringLiteral("planTime")});
    awaitTask(form.saveButton()->submit());
    const JsonObject dated = server.lastRequest(kReSchedule)->json().toObject();
    EXPECT_EQ(dated.keys(), (QStringList{QStringLiteral("id"), QStringLiteral("planTime"), QStringLiteral("processList"),
                                         QStringLiteral("assignedEmployeId"), QStringLiteral("assignedMachineId")}));
    EXPECT_TRUE(dated.value(QStringLiteral("planTime")).toString().startsWith(QStringLiteral("2026-12-20T09:00:00")));
}

TEST_F(EditTaskScheduleFormTest, AFailedReadKeepsSaveOffUntilARetrySucceeds) {
    struct Case {
        QString name;
        FakeReply task;
        FakeReply schedules;
    };
    const std::vector<Case> cases{
        {QStringLiteral("schedules refused"), FakeReply::json(editScheduleTaskJson(QStringLiteral("t1"))),
         FakeReply::failure(QStringLiteral("工序读取失败"))},
        {QStringLiteral("schedules lost"), FakeReply::json(editScheduleTaskJson(QStringLiteral("t1"))),
         FakeReply::text(500, "down")},
        {QStringLiteral("task missing"), FakeReply::text(404, "none"), FakeReply::success(editScheduleProcesses())},
    };
    for (const Case& c : cases) {
        auto healthy = std::make_shared<std::atomic<bool>>(false);
        const FakeReply task = c.task, schedules = c.schedules;
        server.route(kLoadTask, [healthy, task](const RecordedRequest&) {
            return *healthy ? FakeReply::json(editScheduleTaskJson(QStringLiteral("t1"))) : task;
        });
        server.route(kLoadSchedules, [healthy, schedules](const RecordedRequest&) {
            return *healthy ? FakeReply::success(editScheduleProcesses()) : schedules;
        });
        EditTaskScheduleForm form(workbenchTask(QStringLiteral("t1")));
        ASSERT_TRUE(waitUntil([&] { return form.phase() != EditTaskScheduleForm::Phase::loading; })) << c.name.toStdString();
        EXPECT_EQ(form.phase(), EditTaskScheduleForm::Phase::failed) << c.name.toStdString();
        EXPECT_TRUE(form.failureText().startsWith(QStringLiteral("读取派工单失败："))) << c.name.toStdString();
        EXPECT_FALSE(form.saveButton()->isEnabled());
        awaitTask(form.saveButton()->submit());
        EXPECT_EQ(server.requestCount(kReSchedule), 0) << c.name.toStdString();
        if (c.name == cases.front().name) {
            processEventsFor(std::chrono::milliseconds(30));
            saveWorkbenchScreenshot(&form, QStringLiteral("workbench_edit_task_schedule_failed.png"));
        }
        *healthy = true;
        auto* retry = form.findChild<QPushButton*>(QStringLiteral("edit-schedule-retry"));
        ASSERT_NE(retry, nullptr);
        retry->click();
        ASSERT_TRUE(waitUntil([&] { return form.phase() == EditTaskScheduleForm::Phase::editing; }));
        EXPECT_TRUE(form.saveButton()->isEnabled());
        EXPECT_EQ(form.processes().size(), 2u);
    }
}

TEST_F(EditTaskScheduleFormTest, ARefusedSaveKeepsTheChoicesAndTheScreenOpensByName) {
    server.route(kLoadTask, [](const RecordedRequest&) { return FakeReply::json(editScheduleTaskJson(QStringLiteral("t1"))); });
    server.route(kLoadSchedules, [](const RecordedRequest&) { return FakeReply::success(editScheduleProcesses()); });
    server.route(kReSchedule, [](const RecordedRequest&) { return FakeReply::failure(QStringLiteral("设备已停用")); });
    RoutePageRegistry screens;
    EditTaskScheduleForm::registerRoute(screens);
    RoutePageContext context;
    context.screen = QStringLiteral("EditTaskScheduleForm");
    context.extra = QVariantMap{{QStringLiteral("task"), JsonWriter::write(workbenchTask(QStringLiteral("t1")).toJson())}};
    std::unique_ptr<QWidget> built(screens.build(context, nullptr));
    auto* form = qobject_cast<EditTaskScheduleForm*>(built.get());
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(waitUntil([&] { return form->phase() == EditTaskScheduleForm::Phase::editing; }));
    form->workingCopy().setAssignedEmploye(QStringLiteral("e-2"));
    awaitTask(form->saveButton()->submit());
    EXPECT_EQ(server.requestCount(kReSchedule), 1);
    EXPECT_EQ(form->workingCopy().assignedEmployeId, QStringLiteral("e-2"));
    EXPECT_TRUE(waitUntil([&] { return notices.contains(QStringLiteral("设备已停用")); }));
}
