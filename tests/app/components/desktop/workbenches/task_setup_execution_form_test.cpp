#include "components/desktop/workbenches/task_setup_execution_form.h"

#include "app/components/common/workbenches/workbench_test_support.h"
#include "components/desktop/common/workspace_business_window.h"
#include "components/desktop/navigation/navigator.h"
#include "model/dispatch/task_setup_execution_vo.h"
#include "model/release/schedule_release_vo.h"
#include "utils/json_reader.h"
#include "utils/json_writer.h"

#include <gtest/gtest.h>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

const QString kSetupLoadTask = QStringLiteral("biz/benches/r/load_task.ajax");
const QString kSetupCurrent = QStringLiteral("biz/benches/r/setup_executions.ajax");
const QString kSetupHistory = QStringLiteral("biz/benches/r/setup_execution_history.ajax");
const QString kSetupSave = QStringLiteral("biz/benches/schedule_w/save_setup_execution.do");

JsonValue setupFact() {
    return JsonReader::parse(QStringLiteral(
        R"({"id":"v2","executionId":"x1","taskId":"t1","kind":"PREPARATION_COMPLETED","machineId":"m1","revision":2,)"
        R"("groupNo":1,"preparedToolingIds":["T1"],"retainedToolingIds":["T1","T2"],"memo":"首件","createUserId":"u-x",)"
        R"("createDate":"2026-12-01T08:00:00","completedAt":"2026-12-01T07:30:00","voided":false})"));
}

class TaskSetupExecutionFormTest : public WorkbenchScopeTest {
protected:
    void routeTask(int status = 200) {
        server.route(kSetupLoadTask, [status](const RecordedRequest&) {
            return FakeReply::json(JsonReader::parse(QStringLiteral(
                                       R"({"id":"t1","code":"PG-1","assignedMachineId":"m1","groupNo":1,)"
                                       R"("assignedToolingKnown":true,"assignedToolingIds":[],)"
                                       R"("plannedStartTime":"2026-12-01T08:00:00"})")),
                                   status);
        });
        server.route(kSetupCurrent, [](const RecordedRequest&) { return FakeReply::success(JsonValue(JsonArray{setupFact()})); });
        server.route(kSetupHistory, [](const RecordedRequest&) { return FakeReply::success(JsonValue(JsonArray{setupFact()})); });
        server.route(kSetupSave, [](const RecordedRequest&) { return FakeReply::success({}, QStringLiteral("执行事实已保存")); });
    }
    std::unique_ptr<TaskSetupExecutionForm> open(bool writable, std::optional<ScheduleReleaseStageVo> stage = {}) {
        TaskVo task;
        task.id = QStringLiteral("t1");
        auto form = std::make_unique<TaskSetupExecutionForm>(task, std::move(stage), false, writable);
        form->resize(720, 760);
        form->show();
        EXPECT_TRUE(waitUntil([&] { return !form->loading(); }));
        return form;
    }
    // The form rebuilds its content; the new widgets show on the next turn of the event loop.
    QPushButton* button(QWidget* form, const char* name) {
        processEventsFor(std::chrono::milliseconds(5));
        const QList<QPushButton*> all = form->findChildren<QPushButton*>(QString::fromLatin1(name));
        for (QPushButton* b : all) {
            if (b->isVisibleTo(form))
                return b;
        }
        return nullptr;
    }
    void type(QWidget* form, const char* name, const QString& text) {
        processEventsFor(std::chrono::milliseconds(5));
        for (QLineEdit* edit : form->findChildren<QLineEdit*>(QString::fromLatin1(name))) {
            if (edit->isVisibleTo(form))
                edit->setText(text);
        }
    }
};

}  // namespace

TEST_F(TaskSetupExecutionFormTest, RegistersAPreparationWithAllThirteenKeys) {
    routeTask();
    auto form = open(true);
    ASSERT_NE(button(form.get(), "setup-new"), nullptr);
    EXPECT_EQ(server.lastRequest(kSetupCurrent)->queryValue(QStringLiteral("taskId")), QStringLiteral("t1"));
    button(form.get(), "setup-new")->click();
    ASSERT_NE(form->pending(), nullptr);
    type(form.get(), "setup-completed-at", QStringLiteral("2026-11-04T18:00:00"));
    processEventsFor(std::chrono::milliseconds(30));
    saveWorkbenchScreenshot(form.get(), QStringLiteral("workbench_setup_execution_form.png"));
    button(form.get(), "setup-save")->click();
    ASSERT_TRUE(waitUntil([&] { return server.requestCount(kSetupSave) == 1 && !form->loading() && !form->saving(); }));
    // Without a stage the fact is bound to none; an explicitly empty assignment is an empty list.
    EXPECT_EQ(JsonWriter::write(server.lastRequest(kSetupSave)->json()).toStdString(),
              std::string(R"({"releaseStageId":null,"id":null,"revision":null,"taskId":"t1",)"
                          R"("kind":"PREPARATION_COMPLETED","machineId":"m1","preparationId":null,)"
                          R"("preparedToolingIds":[],"releasedToolingIds":null,"phaseEmployeeId":null,)"
                          R"("completedAt":"2026-11-04T18:00:00.000","memo":"","voided":false})"));
    EXPECT_EQ(form->message(), QStringLiteral("保存成功"));
    EXPECT_EQ(form->pending(), nullptr);
    EXPECT_EQ(server.requestCount(kSetupLoadTask), 2);
}

TEST_F(TaskSetupExecutionFormTest, CorrectionsNeedAnExplanationAndTimesAreChecked) {
    routeTask();
    auto form = open(true);
    ASSERT_NE(button(form.get(), "setup-correct"), nullptr) << form->message().value_or(QString()).toStdString();
    button(form.get(), "setup-correct")->click();
    ASSERT_NE(form->pending(), nullptr);
    type(form.get(), "setup-memo", QStringLiteral("   "));
    button(form.get(), "setup-save")->click();
    EXPECT_EQ(form->message(), QStringLiteral("纠正请填写说明"));
    type(form.get(), "setup-completed-at", QStringLiteral("2026-11-04 18:00:00"));
    button(form.get(), "setup-save")->click();
    EXPECT_EQ(form->message(), QStringLiteral("完成时刻须为已发生的ISO时间，未知请留空"));
    EXPECT_EQ(server.requestCount(kSetupSave), 0);
    // Revoking keeps the id and revision.
    type(form.get(), "setup-completed-at", QString());
    type(form.get(), "setup-memo", QStringLiteral(" 误登记 "));
    processEventsFor(std::chrono::milliseconds(5));
    for (QCheckBox* box : form->findChildren<QCheckBox*>(QStringLiteral("setup-voided")))
        if (box->isVisibleTo(form.get()))
            box->setChecked(true);
    button(form.get(), "setup-save")->click();
    ASSERT_TRUE(waitUntil([&] { return server.requestCount(kSetupSave) == 1 && !form->saving(); }));
    const JsonValue body = server.lastRequest(kSetupSave)->json();
    EXPECT_EQ(body[QLatin1StringView("id")], JsonValue(QStringLiteral("v2")));
    EXPECT_EQ(body[QLatin1StringView("revision")], JsonValue(qint64(2)));
    EXPECT_EQ(body[QLatin1StringView("voided")], JsonValue(true));
    EXPECT_EQ(body[QLatin1StringView("memo")], JsonValue(QStringLiteral("误登记")));
    EXPECT_TRUE(body[QLatin1StringView("completedAt")].isNull());
}

TEST_F(TaskSetupExecutionFormTest, ARejectedSaveKeepsTheEditAndAFailedFirstReadShowsOnlyTheMessage) {
    routeTask();
    server.route(kSetupSave, [](const RecordedRequest&) { return FakeReply::failure(QStringLiteral("版本冲突")); });
    auto form = open(true);
    button(form.get(), "setup-release")->click();
    ASSERT_NE(form->pending(), nullptr);
    // The release offers what its preparation retains.
    QStringList offered;
    processEventsFor(std::chrono::milliseconds(5));
    for (QCheckBox* box : form->findChildren<QCheckBox*>())
        if (box->isVisibleTo(form.get()) && box->objectName().startsWith(QStringLiteral("setup-release-")))
            offered << box->objectName();
    EXPECT_EQ(offered, (QStringList{QStringLiteral("setup-release-T1"), QStringLiteral("setup-release-T2")}));
    for (QCheckBox* box : form->findChildren<QCheckBox*>(QStringLiteral("setup-release-T2")))
        if (box->isVisibleTo(form.get()))
            box->setChecked(true);
    button(form.get(), "setup-save")->click();
    ASSERT_TRUE(waitUntil([&] { return server.requestCount(kSetupSave) == 1 && !form->saving(); }));
    const JsonValue body = server.lastRequest(kSetupSave)->json();
    EXPECT_EQ(JsonWriter::write(body[QLatin1StringView("releasedToolingIds")]), QStringLiteral(R"(["T2"])"));
    EXPECT_TRUE(body[QLatin1StringView("preparedToolingIds")].isNull());
    EXPECT_EQ(body[QLatin1StringView("preparationId")], JsonValue(QStringLiteral("x1")));
    ASSERT_NE(form->pending(), nullptr);
    ASSERT_NE(button(form.get(), "setup-save"), nullptr);
    EXPECT_TRUE(button(form.get(), "setup-save")->isEnabled());

    routeTask(500);
    auto failed = open(true);
    EXPECT_EQ(failed->message(), QStringLiteral("读取失败，可重读"));
    EXPECT_EQ(button(failed.get(), "setup-new"), nullptr);
    EXPECT_EQ(button(failed.get(), "setup-reread"), nullptr);
}

TEST_F(TaskSetupExecutionFormTest, AStageInProgressOffersNoNewPreparation) {
    routeTask();
    // The stage is read afresh by its id: the fresh lifecycle decides.
    server.route(QStringLiteral("biz/benches/r/release_stage.ajax"), [](const RecordedRequest&) {
        return FakeReply::json(JsonReader::parse(
            QStringLiteral(R"({"id":"s1","taskId":"t1","phase":"PREPARE","lifecycle":"IN_PROGRESS"})")));
    });
    ScheduleReleaseStageVo stage;
    stage.id = QStringLiteral("s1");
    stage.phase = QStringLiteral("PREPARE");
    stage.lifecycle = QStringLiteral("DISPATCHED");
    auto form = open(true, stage);
    EXPECT_EQ(server.lastRequest(QStringLiteral("biz/benches/r/release_stage.ajax"))->queryValue(QStringLiteral("stageId")),
              QStringLiteral("s1"));
    EXPECT_EQ(button(form.get(), "setup-new"), nullptr);
    QLabel* line = nullptr;
    for (QLabel* l : form->findChildren<QLabel*>(QStringLiteral("setup-stage")))
        if (l->isVisibleTo(form.get()))
            line = l;
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->text(), QStringLiteral("来源阶段：准备 · 执行中（部分完成）；本次登记绑定原阶段身份。"));
    // Without the right: nothing to register, correct or release.
    auto reader = open(false);
    EXPECT_EQ(button(reader.get(), "setup-new"), nullptr);
    EXPECT_EQ(button(reader.get(), "setup-correct"), nullptr);
}

TEST_F(TaskSetupExecutionFormTest, OpenedAsAWorkspaceDialogItsBodyTakesTheHeightOfWhatItShows) {
    routeTask();
    // Three facts: more than a scroll area's own hint of 24 lines.
    server.route(kSetupCurrent, [](const RecordedRequest&) {
        return FakeReply::success(JsonValue(JsonArray{setupFact(), setupFact(), setupFact()}));
    });
    QWidget window;
    window.resize(1280, 960);
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    NavigatorKey key;
    auto* navigator = new Navigator(&window, &key);
    layout->addWidget(navigator);
    QPointer<QWidget> page;
    navigator->push(new PageRoute(QStringLiteral("/workbench"), [&page](QWidget* parent) {
        page = new QWidget(parent);
        return page.data();
    }));
    window.show();
    ASSERT_TRUE(waitUntil([&] { return page && page->isVisible(); }));
    QPointer<TaskSetupExecutionForm> form;
    TaskVo task;
    task.id = QStringLiteral("t1");
    QFuture<QVariant> shown = showWorkspaceBusinessDialog(page, [&form, task](QWidget* parent) {
        form = new TaskSetupExecutionForm(task, std::nullopt, false, true, TaskSetupExecutionPorts::app(), parent);
        return form.data();
    });
    // The body fills only after the first layout, once the reads have answered.
    ASSERT_TRUE(waitUntil([&] { return form && !form->loading(); }));
    auto* body = form->findChild<QScrollArea*>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_TRUE(body);
    QWidget* inner = body->widget();
    const auto wanted = [&] {
        const int width = body->viewport()->width();
        return inner->hasHeightForWidth() ? inner->heightForWidth(width) : inner->sizeHint().height();
    };
    ASSERT_TRUE(waitUntil([&] { return body->viewport()->height() >= wanted(); }))
        << body->viewport()->height() << " < " << wanted();
    EXPECT_GT(body->viewport()->height(), 24 * body->fontMetrics().height());
    saveWorkbenchScreenshot(&window, QStringLiteral("workbench_setup_execution_dialog.png"));
    form->findChild<QPushButton*>(QStringLiteral("setup-close"))->click();
    ASSERT_TRUE(waitUntil([&] { return shown.isFinished(); }));
}

TEST_F(TaskSetupExecutionFormTest, AWorkspaceDialogTallerThanTheWindowStopsAtTheWindowAndScrolls) {
    routeTask();
    JsonArray many;
    for (int i = 0; i < 12; ++i)
        many.append(setupFact());
    server.route(kSetupCurrent, [many](const RecordedRequest&) { return FakeReply::success(JsonValue(many)); });
    QWidget window;
    window.resize(1000, 520);
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    NavigatorKey key;
    auto* navigator = new Navigator(&window, &key);
    layout->addWidget(navigator);
    QPointer<QWidget> page;
    navigator->push(new PageRoute(QStringLiteral("/workbench"), [&page](QWidget* parent) {
        page = new QWidget(parent);
        return page.data();
    }));
    window.show();
    ASSERT_TRUE(waitUntil([&] { return page && page->isVisible(); }));
    QPointer<TaskSetupExecutionForm> form;
    TaskVo task;
    task.id = QStringLiteral("t1");
    QFuture<QVariant> shown = showWorkspaceBusinessDialog(page, [&form, task](QWidget* parent) {
        form = new TaskSetupExecutionForm(task, std::nullopt, false, true, TaskSetupExecutionPorts::app(), parent);
        return form.data();
    });
    ASSERT_TRUE(waitUntil([&] { return form && !form->loading(); }));
    // The whole height the navigator offers, and the rest scrolls inside the body.
    ASSERT_TRUE(waitUntil([&] { return form->height() >= navigator->height() - 1; }))
        << form->height() << " < " << navigator->height();
    auto* body = form->findChild<QScrollArea*>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_TRUE(body);
    EXPECT_GT(body->verticalScrollBar()->maximum(), 0);
    form->findChild<QPushButton*>(QStringLiteral("setup-close"))->click();
    ASSERT_TRUE(waitUntil([&] { return shown.isFinished(); }));
}
