#include "components/desktop/workbenches/task_schedule_change_log_dialog.h"

#include "app/components/common/workbenches/workbench_test_support.h"
#include "dao/dispatch/task_schedule_change_log_dao.h"
#include "model/basic/local/tooling_vo.h"
#include "state/local_bloc.h"
#include "utils/errors.h"
#include "utils/json_reader.h"

#include <gtest/gtest.h>
#include <QLabel>

namespace {

const QString kChangeLogPath = QStringLiteral("biz/benches/r/schedule_change_logs.ajax");

QStringList changeLogTexts(QWidget* root, const QString& name) {
    QStringList out;
    for (QLabel* l : root->findChildren<QLabel*>(name))
        out << l->text();
    return out;
}

}  // namespace

class TaskScheduleChangeLogDialogTest : public WorkbenchScopeTest {};

TEST_F(TaskScheduleChangeLogDialogTest, ShowsTheServersEntriesAsTheyCame) {
    auto tool = std::make_shared<ToolingVo>();
    tool->id = QStringLiteral("T1");
    tool->name = QStringLiteral("冲压模具 A");
    tool->sts = QStringLiteral("Y");
    provider->local(QStringLiteral("tooling"))->add(tool);
    server.route(kChangeLogPath, [](const RecordedRequest&) {
        return FakeReply::success(JsonReader::parse(QStringLiteral(
            R"([{"id":"c1","baseProcessId":"bp-1","scheduleType":"tooling","oldValue":[],"oldKnown":true,)"
            R"("newValue":["T1","T9"],"newKnown":true,"createUserId":"u-1","createByAi":true,"createDate":"2026-12-15T09:12:40"},)"
            R"("not an entry",)"
            R"({"id":"c2","baseProcessId":null,"scheduleType":"machine","oldValue":[" 12 ",""],"newValue":[],)"
            R"("createDate":"2026-12-16 10:00"}])")));
    });
    TaskVo task = workbenchTask(QStringLiteral("t 1"));
    TaskScheduleChangeLogDialog dialog(task);
    dialog.show();
    ASSERT_TRUE(waitUntil([&] { return dialog.phase() != TaskScheduleChangeLogDialog::Phase::loading; }));
    ASSERT_EQ(dialog.phase(), TaskScheduleChangeLogDialog::Phase::loaded);
    EXPECT_EQ(server.lastRequest(kChangeLogPath)->queryValue(QStringLiteral("taskId")), QStringLiteral("t 1"));
    EXPECT_EQ(dialog.rowCount(), 2);
    EXPECT_EQ(changeLogTexts(&dialog, QStringLiteral("change-log-process")),
              (QStringList{QStringLiteral("工序组1 · 粗车"), QStringLiteral("整张派工单")}));
    EXPECT_EQ(changeLogTexts(&dialog, QStringLiteral("change-log-type")),
              (QStringList{QStringLiteral("工装"), QStringLiteral("设备")}));
    EXPECT_EQ(changeLogTexts(&dialog, QStringLiteral("change-log-date")),
              (QStringList{QStringLiteral("2026-12-15 09:12"), QStringLiteral("2026-12-16 10:00")}));
    const QStringList chips = changeLogTexts(&dialog, QStringLiteral("change-log-chip-text"));
    EXPECT_TRUE(chips.contains(QStringLiteral("冲压模具 A")));
    EXPECT_TRUE(chips.contains(QStringLiteral("历史工装")));
    EXPECT_TRUE(chips.contains(QStringLiteral("12")));
    EXPECT_EQ(changeLogTexts(&dialog, QStringLiteral("change-log-value-text")),
              (QStringList{QStringLiteral("明确无选择"), QStringLiteral("-")}));
    processEventsFor(std::chrono::milliseconds(50));
    saveWorkbenchScreenshot(&dialog, QStringLiteral("workbench_change_log_dialog.png"));
}

TEST_F(TaskScheduleChangeLogDialogTest, FailureEmptyAndNoId) {
    struct Case {
        std::optional<QString> id;
        TaskScheduleChangeLogLoader loader;
        TaskScheduleChangeLogDialog::Phase phase;
        QString message;
    };
    const auto failing = [](std::optional<QString>) -> QCoro::Task<std::vector<TaskScheduleChangeLogVo>> {
        throw StateError(QStringLiteral("接口返回失败"));
        co_return {};
    };
    const auto empty = [](std::optional<QString>) -> QCoro::Task<std::vector<TaskScheduleChangeLogVo>> {
        co_return {};
    };
    const std::vector<Case> cases{
        {QStringLiteral("t1"), failing, TaskScheduleChangeLogDialog::Phase::failed,
         QStringLiteral("加载指派日志失败：接口返回失败")},
        {QStringLiteral("t1"), empty, TaskScheduleChangeLogDialog::Phase::empty, QStringLiteral("暂无指派日志")},
        // The app's reader: no id sends nothing and shows the empty log.
        {std::nullopt, {}, TaskScheduleChangeLogDialog::Phase::empty, QStringLiteral("暂无指派日志")},
    };
    for (const Case& c : cases) {
        TaskVo task = workbenchTask(QStringLiteral("x"));
        task.id = c.id;
        TaskScheduleChangeLogDialog dialog(task, c.loader);
        ASSERT_TRUE(waitUntil([&] { return dialog.phase() != TaskScheduleChangeLogDialog::Phase::loading; }));
        EXPECT_EQ(dialog.phase(), c.phase);
        EXPECT_TRUE(dialog.message().startsWith(c.message)) << dialog.message().toStdString();
    }
    EXPECT_EQ(server.requestCount(kChangeLogPath), 0);
}
