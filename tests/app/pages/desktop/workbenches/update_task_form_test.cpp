#include "pages/desktop/workbenches/form/update_task_form.h"

#include "app/components/common/workbenches/workbench_test_support.h"
#include "components/common/external/external_task_cycle_fields.h"
#include "components/common/machine_status/machine_status_form_requests.h"
#include "components/desktop/common/dialog_chrome.h"
#include "components/desktop/navigation/route_page_registry.h"
#include "components/desktop/product/tag/global_tag_action_forms.h"
#include "demo_workbench_routes.h"
#include "utils/json_reader.h"
#include "utils/json_writer.h"

#include <gtest/gtest.h>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

const QString kUpdateLoadTask = QStringLiteral("biz/benches/r/load_task.ajax");
const QString kUpdateLoadSchedules = QStringLiteral("biz/benches/r/load_schedules.ajax");
const QString kUpdateSave = QStringLiteral("biz/benches/fw/update_task.do");

JsonValue updateTaskJson(const QString& type, const QString& planTime = QStringLiteral("2026-12-19T17:00:00")) {
    return JsonReader::parse(QStringLiteral(
        R"({"id":"t1","code":"PG-1","nodeType":"%1","nodeId":"n1","materialId":"mat-1","sts":"Y","number":"12.50",)"
        R"("unitId":"u-pcs","assignedMachineId":"m-1","supplierId":"s-1","singlePrice":"3.20","pricingUnitId":"u-pcs",)"
        R"("plannedStartTime":"2026-12-18T08:00:00","planTime":"%2","externalCycleSeconds":"172800",)"
        R"("finishAmount":"2","createUserId":"u-9","stockNode":{"id":"n1","type":"%1","unitId":"u-pcs"}})")
                                 .arg(type, planTime));
}

QString updateTaskLabelText(QWidget* root, const QString& name) {
    auto* label = root->findChild<QLabel*>(name);
    return label ? label->text() : QString();
}

}  // namespace

TEST(UpdateTaskWorkingCopyTest, TakesOnlyTheEditableFieldsAndWritesTheRestAsNull) {
    TaskVo loaded = TaskVo::fromJson(updateTaskJson(QStringLiteral("Production")));
    loaded.updateCommonCycle = true;
    loaded.setAssignedEmploye(std::nullopt);
    const TaskVo copy = updateTaskWorkingCopy(loaded);
    const JsonObject json = copy.toJson().toObject();
    EXPECT_EQ(json.value(QStringLiteral("number")).toString(), QStringLiteral("12.5"));
    EXPECT_EQ(json.value(QStringLiteral("singlePrice")).toString(), QStringLiteral("3.2"));
    EXPECT_EQ(json.value(QStringLiteral("externalCycleSeconds")).toString(), QStringLiteral("172800"));
    for (const QString& key : {QStringLiteral("materialId"), QStringLiteral("stockNode"), QStringLiteral("sts"),
                              QStringLiteral("finishAmount"), QStringLiteral("createUserId"), QStringLiteral("tagList")}) {
        ASSERT_TRUE(json.contains(key)) << key.toStdString();
        EXPECT_TRUE(json.value(key).isNull()) << key.toStdString();
    }
    EXPECT_FALSE(json.contains(QStringLiteral("updateCommonCycle")));
    // Change marks are not copied: the untouched empty employee stays out.
    EXPECT_FALSE(json.contains(QStringLiteral("assignedEmployeId")));
    EXPECT_EQ(json.value(QStringLiteral("assignedMachineId")).toString(), QStringLiteral("m-1"));
}

class UpdateTaskFormTest : public WorkbenchScopeTest {
protected:
    void routeLoads(const QString& type, bool withSchedules) {
        server.route(kUpdateLoadTask, [type](const RecordedRequest&) { return FakeReply::json(updateTaskJson(type)); });
        server.route(kUpdateLoadSchedules, [withSchedules](const RecordedRequest&) {
            return FakeReply::success(withSchedules ? JsonReader::parse(QStringLiteral(
                                                          R"([{"groupNo":1,"processName":"粗车"},{"groupNo":1,"processName":"精车"}])"))
                                                    : JsonValue(JsonArray{}));
        });
    }
};

TEST_F(UpdateTaskFormTest, LoadErrors) {
    struct Case {
        std::optional<QString> id;
        FakeReply reply;
        QString error;
    };
    const std::vector<Case> cases{
        {std::nullopt, FakeReply::json(updateTaskJson(QStringLiteral("Production"))), QStringLiteral("缺少派工单ID")},
        // A business refusal carries no task; a lost reply is a failed load.
        {QStringLiteral("t1"), FakeReply::businessError(QStringLiteral("无此派工单")), QStringLiteral("未找到派工单")},
        {QStringLiteral("t1"), FakeReply::text(500, "down"), QStringLiteral("加载派工单失败：")},
        {QStringLiteral("t1"), FakeReply::json(JsonReader::parse(QStringLiteral(R"({"id":"t1"})"))),
         QStringLiteral("派工单缺少节点信息")},
    };
    for (const Case& c : cases) {
        const FakeReply reply = c.reply;
        server.route(kUpdateLoadTask, [reply](const RecordedRequest&) { return reply; });
        UpdateTaskForm form(std::nullopt, c.id);
        ASSERT_TRUE(waitUntil([&] { return form.phase() != UpdateTaskForm::Phase::loading; }));
        EXPECT_TRUE(form.loadError().startsWith(c.error)) << form.loadError().toStdString();
        EXPECT_FALSE(form.saveButton()->isEnabled());
    }
    // A refused schedules read is a load failure.
    server.route(kUpdateLoadTask, [](const RecordedRequest&) { return FakeReply::json(updateTaskJson(QStringLiteral("Production"))); });
    server.route(kUpdateLoadSchedules, [](const RecordedRequest&) { return FakeReply::failure(QStringLiteral("无工序")); });
    UpdateTaskForm form(std::nullopt, QStringLiteral("t&1"));
    ASSERT_TRUE(waitUntil([&] { return form.phase() != UpdateTaskForm::Phase::loading; }));
    EXPECT_EQ(form.loadError(), QStringLiteral("加载派工单失败：无工序"));
    EXPECT_EQ(server.lastRequest(kUpdateLoadTask)->queryValue(QStringLiteral("taskId")), QStringLiteral("t&1"));
}

TEST_F(UpdateTaskFormTest, PurchaseRowsFollowThePriceRight) {
    routeLoads(QStringLiteral("Purchase"), false);
    UpdateTaskForm form(std::nullopt, QStringLiteral("t1"));
    ASSERT_TRUE(waitUntil([&] { return form.phase() == UpdateTaskForm::Phase::editing; }));
    EXPECT_EQ(form.findChild<QWidget*>(QStringLiteral("update-task-planned-start")), nullptr);
    EXPECT_EQ(form.findChild<QWidget*>(QStringLiteral("update-task-plan-time")), nullptr);
    EXPECT_NE(form.findChild<QWidget*>(QStringLiteral("update-task-party")), nullptr);
    EXPECT_EQ(updateTaskLabelText(&form, QStringLiteral("update-task-price-denied")), QStringLiteral("无权限"));
    EXPECT_EQ(form.findChild<QWidget*>(QStringLiteral("grouped-task-schedule")), nullptr);
    EXPECT_NE(form.findChild<QWidget*>(QStringLiteral("update-task-dates")), nullptr);
}

TEST_F(UpdateTaskFormTest, TheCycleBlockEditsOnlyThisTaskAndItsErrorsBlockTheSave) {
    routeLoads(QStringLiteral("Outsource"), false);
    server.route(kUpdateSave, [](const RecordedRequest&) { return FakeReply::success(); });
    UpdateTaskForm form(std::nullopt, QStringLiteral("t1"));
    form.resize(940, 640);
    form.show();
    ASSERT_TRUE(waitUntil([&] { return form.phase() == UpdateTaskForm::Phase::editing; }));
    ExternalTaskCycleFields* cycle = form.cycleFields();
    ASSERT_NE(cycle, nullptr);
    EXPECT_EQ(cycle->note()->text(), QStringLiteral("仅修改本单，常用周期保持原值"));
    EXPECT_EQ(cycle->saveCommon(), nullptr);
    EXPECT_EQ(cycle->cycleInput()->text(), QStringLiteral("2"));

    // A cycle that is not whole seconds is refused; the typed text survives the rebuild.
    cycle->cycleInput()->setText(QStringLiteral("1.0000001"));
    Q_EMIT cycle->cycleInput()->textEdited(QStringLiteral("1.0000001"));
    awaitTask(form.save());
    EXPECT_EQ(server.requestCount(kUpdateSave), 0);
    ASSERT_EQ(form.cycleFields(), cycle);
    EXPECT_EQ(cycle->cycleInput()->text(), QStringLiteral("1.0000001"));
    EXPECT_EQ(cycle->errorLine()->text(), QStringLiteral("周期须精确到整秒，请调整输入"));
    processEventsFor(std::chrono::milliseconds(50));
    saveWorkbenchScreenshot(&form, QStringLiteral("workbench_update_task_form_outsource.png"));

    cycle->cycleInput()->setText(QStringLiteral("1.5"));
    Q_EMIT cycle->cycleInput()->textEdited(QStringLiteral("1.5"));
    awaitTask(form.save());
    ASSERT_EQ(server.requestCount(kUpdateSave), 1);
    const JsonObject body = server.lastRequest(kUpdateSave)->json().toObject();
    EXPECT_EQ(body.value(QStringLiteral("externalCycleSeconds")).toString(), QStringLiteral("129600"));
    EXPECT_EQ(body.value(QStringLiteral("planTime")).toString(), QStringLiteral("2026-12-19T20:00:00.000"));
    EXPECT_FALSE(body.contains(QStringLiteral("updateCommonCycle")));
}

TEST_F(UpdateTaskFormTest, ThrownSaveKeepsInputAndRefreshShowsTheStoredTask) {
    routeLoads(QStringLiteral("Production"), true);
    server.route(kUpdateSave, [](const RecordedRequest&) { return FakeReply::text(500, "down"); });
    TaskVo given = workbenchTask(QStringLiteral("t1"));
    UpdateTaskForm form(given, std::nullopt);
    form.resize(940, 640);
    form.show();
    ASSERT_TRUE(waitUntil([&] { return form.phase() == UpdateTaskForm::Phase::editing; }));
    EXPECT_NE(form.findChild<QWidget*>(QStringLiteral("grouped-task-schedule")), nullptr);
    form.workingCopy().memo = QStringLiteral("加急");
    form.workingCopy().setAssignedMachine(std::nullopt);
    awaitTask(form.save());
    EXPECT_EQ(server.requestCount(kUpdateSave), 1);
    const JsonObject body = server.lastRequest(kUpdateSave)->json().toObject();
    EXPECT_TRUE(body.value(QStringLiteral("assignedMachineId")).isNull());
    EXPECT_TRUE(body.contains(QStringLiteral("assignedMachineId")));
    EXPECT_FALSE(body.contains(QStringLiteral("assignedEmployeId")));
    EXPECT_EQ(form.timingNotice(), QStringLiteral("保存未完成，输入已保留。请刷新原单核对后再保存。"));
    EXPECT_EQ(form.workingCopy().memo, QStringLiteral("加急"));
    EXPECT_TRUE(updateTaskLabelText(&form, QStringLiteral("update-task-timing-input")).startsWith(QStringLiteral("本次输入：2026-12-18 08:00:00 · 2天")));
    EXPECT_EQ(form.findChild<QLabel*>(QStringLiteral("update-task-timing-stored")), nullptr);
    form.findChild<QPushButton*>(QStringLiteral("update-task-refresh"))->click();
    ASSERT_TRUE(waitUntil([&] { return form.findChild<QLabel*>(QStringLiteral("update-task-timing-stored")) != nullptr; }));
    EXPECT_EQ(updateTaskLabelText(&form, QStringLiteral("update-task-timing-stored")),
              QStringLiteral("原单：2026-12-18 08:00:00 · 2天 · 预计 2026-12-19 17:00:00"));
    EXPECT_EQ(form.timingNotice(), QStringLiteral("已刷新原单；本次编辑输入仍保留，请核对后保存"));
    // The save was not repeated by itself.
    EXPECT_EQ(server.requestCount(kUpdateSave), 1);
    processEventsFor(std::chrono::milliseconds(50));
    saveWorkbenchScreenshot(&form, QStringLiteral("workbench_update_task_form.png"));
}

TEST_F(UpdateTaskFormTest, RequiredFieldsAndRefusedSave) {
    routeLoads(QStringLiteral("Production"), false);
    server.route(kUpdateSave, [](const RecordedRequest&) { return FakeReply::failure(QStringLiteral("已关闭")); });
    UpdateTaskForm form(std::nullopt, QStringLiteral("t1"));
    ASSERT_TRUE(waitUntil([&] { return form.phase() == UpdateTaskForm::Phase::editing; }));
    form.workingCopy().number.reset();
    form.workingCopy().plannedStartTime.reset();
    awaitTask(form.save());
    EXPECT_EQ(server.requestCount(kUpdateSave), 0);
    EXPECT_EQ(form.findChildren<QLabel*>(QStringLiteral("update-task-field-error")).size(), 2);
    // Zero is a quantity.
    form.workingCopy().number = Decimal::parse(QStringLiteral("0"));
    form.workingCopy().plannedStartTime = IsoDateTime(2026, 12, 20, 8);
    awaitTask(form.save());
    EXPECT_EQ(server.requestCount(kUpdateSave), 1);
    EXPECT_TRUE(form.timingNotice().isEmpty());
    EXPECT_FALSE(form.saving());
    EXPECT_EQ(form.phase(), UpdateTaskForm::Phase::editing);
}

// The card menu and the board hand the task as the board's request, the tag dialog as route
// arguments, the mobile card as a map: each reaches the task (the first two showed
// "缺少派工单ID").
TEST_F(UpdateTaskFormTest, EveryOpenerShapeReachesTheTask) {
    routeLoads(QStringLiteral("Production"), true);
    RoutePageRegistry screens;
    UpdateTaskForm::registerRoute(screens);
    auto context = [](QVariant extra, QVariantMap arguments = {}) {
        RoutePageContext page;
        page.screen = QStringLiteral("UpdateTaskForm");
        page.extra = std::move(extra);
        page.arguments = std::move(arguments);
        return page;
    };
    MachineTaskFormRequest board;
    board.task = TaskVo::fromJson(updateTaskJson(QStringLiteral("Production")));
    GlobalTagActionFormRequest tag;
    tag.screen = QStringLiteral("UpdateTaskForm");
    tag.taskId = QStringLiteral("t1");
    QVariantMap card;
    card.insert(QStringLiteral("taskId"), QStringLiteral("t1"));
    const std::vector<std::pair<const char*, RoutePageContext>> cases{
        {"board request", context(QVariant::fromValue(board))},
        {"tag dialog", tag.routeContext()},
        {"card map", context(card)},
    };
    for (const auto& [name, page] : cases) {
        server.clearRequests();
        std::unique_ptr<QWidget> built(screens.build(page, nullptr));
        auto* form = dynamic_cast<UpdateTaskForm*>(built.get());
        ASSERT_TRUE(form) << name;
        ASSERT_TRUE(waitUntil([&] { return form->phase() != UpdateTaskForm::Phase::loading; })) << name;
        EXPECT_EQ(form->loadError(), QString()) << name;
        ASSERT_TRUE(server.lastRequest(kUpdateLoadTask)) << name;
        EXPECT_EQ(server.lastRequest(kUpdateLoadTask)->queryValue(QStringLiteral("taskId")), QStringLiteral("t1")) << name;
    }
}

// The card menu of a demo workbench task opens the form with the stored task.
TEST_F(UpdateTaskFormTest, DemoWorkbenchTaskOpensFilled) {
    installDemoWorkbenchRoutes(server);
    server.route(kUpdateLoadSchedules, [](const RecordedRequest&) { return FakeReply::success(JsonValue(JsonArray{})); });
    RoutePageRegistry screens;
    UpdateTaskForm::registerRoute(screens);
    MachineTaskFormRequest board;
    board.task.id = QStringLiteral("t-wb-01");
    RoutePageContext page;
    page.screen = QStringLiteral("UpdateTaskForm");
    page.extra = QVariant::fromValue(board);
    std::unique_ptr<QWidget> built(screens.build(page, nullptr));
    auto* form = dynamic_cast<UpdateTaskForm*>(built.get());
    ASSERT_TRUE(form);
    ASSERT_TRUE(waitUntil([&] { return form->phase() != UpdateTaskForm::Phase::loading; }));
    EXPECT_EQ(form->loadError(), QString());
    auto* code = form->findChild<QLineEdit*>(QStringLiteral("update-task-code"));
    ASSERT_TRUE(code);
    EXPECT_EQ(code->text(), QStringLiteral("PG-2612-001"));
}
