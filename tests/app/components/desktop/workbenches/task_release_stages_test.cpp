#include "components/desktop/workbenches/task_release_stages.h"

#include "app/components/common/workbenches/workbench_test_support.h"
#include "dao/dispatch/schedule_release_dao.h"
#include "model/release/schedule_release_vo.h"
#include "utils/json_reader.h"
#include "utils/json_writer.h"

#include <gtest/gtest.h>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <atomic>

namespace {

const QString kStagesPath = QStringLiteral("biz/benches/r/release_stages.ajax");
const QString kMaintainPath = QStringLiteral("biz/benches/schedule_w/maintain_release_stage.do");

JsonObject releaseStageJson(int i, const char* phase, const char* lifecycle) {
    return JsonReader::parse(QStringLiteral(R"({"id":"s%1","taskId":"t1","phase":"%2","lifecycle":"%3","revision":4,)"
                                            R"("applicable":true,"plannedStartTime":"2026-12-18 08:00:00",)"
                                            R"("currentTask":{"code":"PG-1"}})")
                                 .arg(i)
                                 .arg(QString::fromLatin1(phase), QString::fromLatin1(lifecycle)))
        .toObject();
}

class TaskReleaseStagesTest : public WorkbenchScopeTest {
protected:
    // A page of stages out of `total`; the dispatch check answers `dispatched` rows.
    void routeStages(qint64 total, qint64 dispatched, std::shared_ptr<std::atomic<bool>> failing) {
        server.route(kStagesPath, [total, dispatched, failing](const RecordedRequest& request) {
            if (*failing)
                return FakeReply::text(500, "down");
            const JsonValue body = request.json();
            JsonObject page;
            JsonArray rows;
            if (body[QLatin1StringView("in#phase")].isArray()) {
                page.insert(QStringLiteral("total"), JsonValue(dispatched));
            } else {
                rows.append(JsonValue(releaseStageJson(1, "PREPARE", "DISPATCHED")));
                rows.append(JsonValue(releaseStageJson(2, "PROCESSING", "IN_PROGRESS")));
                rows.append(JsonValue(releaseStageJson(3, "TOOL_RELEASE", "ENDED")));
                page.insert(QStringLiteral("total"), JsonValue(total));
            }
            page.insert(QStringLiteral("dataList"), JsonValue(rows));
            return FakeReply::json(JsonValue(page));
        });
    }
    // The dialog rebuilds its content; the new widgets show on the next turn of the event loop.
    QPushButton* button(QWidget* w, const char* name) {
        processEventsFor(std::chrono::milliseconds(5));
        for (QPushButton* b : w->findChildren<QPushButton*>(QString::fromLatin1(name)))
            if (b->isVisibleTo(w))
                return b;
        return nullptr;
    }
    QStringList shownLines(QWidget* w) {
        processEventsFor(std::chrono::milliseconds(5));
        QStringList out;
        for (QLabel* l : w->findChildren<QLabel*>(QStringLiteral("stage-line")))
            if (l->isVisibleTo(w))
                out << l->text();
        return out;
    }
};

}  // namespace

TEST_F(TaskReleaseStagesTest, ReadsATasksStagesPageByPageWithTheDispatchCheck) {
    auto failing = std::make_shared<std::atomic<bool>>(false);
    routeStages(11, 0, failing);
    TaskReleaseStages dialog(QStringLiteral("t1"), std::nullopt, true);
    dialog.resize(760, 780);
    dialog.show();
    ASSERT_TRUE(waitUntil([&] { return dialog.stages() && !dialog.loading(); }));
    const QList<RecordedRequest> requests = server.requests(kStagesPath);
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(JsonWriter::write(requests[0].json()), QStringLiteral(R"({"simple#taskId":"t1","pageSize":10})"));
    EXPECT_EQ(JsonWriter::write(requests[1].json()),
              QStringLiteral(R"({"begin":0,"pageSize":1,"simple#taskId":"t1","in#phase":["PROCESSING","EXTERNAL_CYCLE"]})"));
    EXPECT_EQ(dialog.dispatch(), release_stage::Dispatch::no);
    EXPECT_TRUE(shownLines(&dialog).contains(QStringLiteral("本单加工阶段未派；准备已形成主单承诺")));
    // No employee filter for a task; actions by phase and lifecycle.
    EXPECT_EQ(dialog.findChild<QWidget*>(QStringLiteral("stages-employee")), nullptr);
    EXPECT_EQ(dialog.findChildren<QPushButton*>(QStringLiteral("stage-maintain")).size(), 2);
    processEventsFor(std::chrono::milliseconds(30));
    saveWorkbenchScreenshot(&dialog, QStringLiteral("workbench_release_stages.png"));

    ASSERT_TRUE(button(&dialog, "stages-next")->isEnabled());
    EXPECT_FALSE(button(&dialog, "stages-previous")->isEnabled());
    button(&dialog, "stages-next")->click();
    ASSERT_TRUE(waitUntil([&] { return dialog.firstRow() == 10 && !dialog.loading(); }));
    EXPECT_EQ(server.requests(kStagesPath)[2].json()[QLatin1StringView("begin")], JsonValue(qint64(10)));

    // Open-only adds both conditions and reads from row 0; off removes them.
    button(&dialog, "stages-open-only")->click();
    ASSERT_TRUE(waitUntil([&] { return server.requests(kStagesPath).size() == 6 && !dialog.loading(); }));
    const JsonValue openOnly = server.requests(kStagesPath)[4].json();
    EXPECT_EQ(JsonWriter::write(openOnly),
              QStringLiteral(R"({"simple#taskId":"t1","simple#ended":false,"simple#hasExecution":false,"pageSize":10})"));
    button(&dialog, "stages-open-only")->click();
    ASSERT_TRUE(waitUntil([&] { return server.requests(kStagesPath).size() == 8 && !dialog.loading(); }));
    EXPECT_FALSE(server.requests(kStagesPath)[6].json()[QLatin1StringView("simple#ended")].isBool());

    // A failed read keeps the last stages and never reads as "not dispatched".
    *failing = true;
    button(&dialog, "stages-reread")->click();
    ASSERT_TRUE(waitUntil([&] { return dialog.message().has_value() && !dialog.loading(); }));
    EXPECT_EQ(dialog.message(), QStringLiteral("阶段读取未完成；不能视为未派，可重读。"));
    ASSERT_TRUE(dialog.stages());
    EXPECT_EQ(dialog.stages()->size(), 3u);
    EXPECT_EQ(dialog.dispatch(), release_stage::Dispatch::unknown);
    EXPECT_TRUE(shownLines(&dialog).contains(QStringLiteral("加工派发状态未知")));
}

TEST_F(TaskReleaseStagesTest, AMachinesStagesHaveTheEmployeeFilterAndNoDispatchCheck) {
    auto failing = std::make_shared<std::atomic<bool>>(false);
    routeStages(3, 1, failing);
    TaskReleaseStages dialog(std::nullopt, QStringLiteral("m1"), false);
    dialog.show();
    ASSERT_TRUE(waitUntil([&] { return dialog.stages() && !dialog.loading(); }));
    EXPECT_EQ(server.requestCount(kStagesPath), 1);
    EXPECT_EQ(JsonWriter::write(server.lastRequest(kStagesPath)->json()),
              QStringLiteral(R"({"simple#machineId":"m1","pageSize":10})"));
    EXPECT_NE(dialog.findChild<QWidget*>(QStringLiteral("stages-employee")), nullptr);
    EXPECT_TRUE(dialog.findChildren<QPushButton*>(QStringLiteral("stage-maintain")).isEmpty());
    const QStringList dispatchLines{QStringLiteral("加工派发状态未知"), QStringLiteral("加工 / 外部阶段已派"),
                                    QStringLiteral("本单加工阶段未派；准备已形成主单承诺")};
    for (const QString& line : shownLines(&dialog))
        EXPECT_FALSE(dispatchLines.contains(line)) << line.toStdString();
    dialog.setEmployee(QStringLiteral("e1"));
    ASSERT_TRUE(waitUntil([&] { return server.requestCount(kStagesPath) == 2 && !dialog.loading(); }));
    EXPECT_EQ(server.lastRequest(kStagesPath)->json()[QLatin1StringView("simple#employeeId")], JsonValue(QStringLiteral("e1")));
    dialog.setEmployee(std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return server.requestCount(kStagesPath) == 3 && !dialog.loading(); }));
    EXPECT_FALSE(server.lastRequest(kStagesPath)->json()[QLatin1StringView("simple#employeeId")].isString());
}

TEST_F(TaskReleaseStagesTest, MaintenanceSendsOnlyWhatWasSetAndNeedsAReason) {
    auto answer = std::make_shared<std::atomic<bool>>(true);
    server.route(kMaintainPath, [answer](const RecordedRequest& request) {
        if (!*answer)
            return FakeReply::failure(QStringLiteral("版本已变化"));
        JsonObject stage = releaseStageJson(2, "PROCESSING", "IN_PROGRESS");
        stage.insert(QStringLiteral("revision"), JsonValue(qint64(5)));
        (void)request;
        return FakeReply::success(JsonValue(stage));
    });
    const ScheduleReleaseStageVo stage = ScheduleReleaseStageVo::fromJson(JsonValue(releaseStageJson(2, "PROCESSING", "IN_PROGRESS")));
    auto dao = std::make_shared<ScheduleReleaseDao>();
    ReleaseStageMaintainDialog dialog(stage, dao);
    dialog.show();
    EXPECT_NE(dialog.findChild<QLabel*>(QStringLiteral("maintain-employee-label")), nullptr);
    EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("maintain-employee-label"))->text(),
              QStringLiteral("本次加工员工（省略沿原值）"));
    awaitTask(dialog.save());
    EXPECT_EQ(dialog.message(), QStringLiteral("请填写修改 / 结束原因"));
    EXPECT_EQ(server.requestCount(kMaintainPath), 0);
    processEventsFor(std::chrono::milliseconds(20));
    saveWorkbenchScreenshot(&dialog, QStringLiteral("workbench_release_stage_maintain.png"));

    *answer = false;
    dialog.findChild<QLineEdit*>(QStringLiteral("maintain-reason"))->setText(QStringLiteral(" 换人 "));
    awaitTask(dialog.save());
    EXPECT_EQ(dialog.message(), QStringLiteral("未取得保存成功回执；输入与原阶段版本已保留，可独立重读"));
    EXPECT_EQ(JsonWriter::write(server.lastRequest(kMaintainPath)->json()),
              QStringLiteral(R"({"id":"s2","memo":"换人","revision":4})"));
    *answer = true;
    awaitTask(dialog.save());
    EXPECT_EQ(server.requestCount(kMaintainPath), 2);
    EXPECT_EQ(JsonWriter::write(server.lastRequest(kMaintainPath)->json()),
              QStringLiteral(R"({"id":"s2","memo":"换人","revision":4})"));
    EXPECT_EQ(dialog.message(), QStringLiteral("保存成功"));
    EXPECT_FALSE(dialog.findChild<QPushButton*>(QStringLiteral("maintain-save"))->isEnabled());
    EXPECT_FALSE(dialog.findChild<QLineEdit*>(QStringLiteral("maintain-reason"))->isEnabled());
    EXPECT_TRUE(dialog.findChild<QPushButton*>(QStringLiteral("maintain-close"))->isEnabled());

    // An external cycle has no employee input.
    ScheduleReleaseStageVo external = stage;
    external.phase = QStringLiteral("EXTERNAL_CYCLE");
    ReleaseStageMaintainDialog other(external, dao);
    EXPECT_EQ(other.findChild<QWidget*>(QStringLiteral("maintain-employee")), nullptr);
}
