#include "components/common/workbenches/dispatch_resource_warning.h"

#include "app/components/common/workbenches/workbench_test_support.h"
#include "app/dao/http_test_fixture.h"
#include "components/common/workbenches/dispatch_warning_scope.h"
#include "dao/dispatch/dispatch_warning_invalidation.h"
#include "services/dispatch/dispatch_warning_controller.h"
#include "state/local_tenant_bloc.h"
#include "utils/json_reader.h"

#include <gtest/gtest.h>
#include <QLabel>
#include <QVBoxLayout>

namespace {

DispatchResourceIssueVo warningIssue(const char* code, const char* certainty, const char* basis = "ORIGINAL_TASK") {
    DispatchResourceIssueVo issue;
    issue.code = QString::fromLatin1(code);
    issue.certainty = QString::fromLatin1(certainty);
    issue.sourceFamily = QStringLiteral("calendar");
    issue.timeBasis = QString::fromLatin1(basis);
    return issue;
}

DispatchResourceWarningVo warningResource(const char* kind, std::optional<QString> name,
                                          std::vector<DispatchResourceIssueVo> issues,
                                          const char* coverage = "complete") {
    DispatchResourceWarningVo r;
    r.kind = QString::fromLatin1(kind);
    r.name = std::move(name);
    r.calendarCoverage = QString::fromLatin1(coverage);
    r.issues = std::move(issues);
    return r;
}

DispatchTaskResourceWarningVo warningFor(std::vector<DispatchResourceWarningVo> resources,
                                         std::vector<DispatchResourceIssueVo> issues = {}, bool active = true) {
    DispatchTaskResourceWarningVo w;
    w.taskId = QStringLiteral("t1");
    w.active = active;
    w.resources = std::move(resources);
    w.issues = std::move(issues);
    return w;
}

// The server's answer for the asked ids: every task active, without resources.
JsonValue warningAnswer(const RecordedRequest& request) {
    JsonArray tasks;
    const JsonValue body = request.json();
    for (const JsonValue& id : body["taskIds"].toArray()) {
        JsonObject t;
        t.insert(QStringLiteral("taskId"), id);
        t.insert(QStringLiteral("active"), true);
        JsonObject machine;
        machine.insert(QStringLiteral("kind"), QStringLiteral("MACHINE"));
        machine.insert(QStringLiteral("name"), QStringLiteral("1号冲床"));
        machine.insert(QStringLiteral("calendarCoverage"), QStringLiteral("complete"));
        JsonObject issue;
        issue.insert(QStringLiteral("code"), QStringLiteral("machine_fault"));
        issue.insert(QStringLiteral("certainty"), QStringLiteral("confirmed"));
        issue.insert(QStringLiteral("sourceFamily"), QStringLiteral("machine_status"));
        issue.insert(QStringLiteral("timeBasis"), QStringLiteral("CURRENT_HEALTH"));
        machine.insert(QStringLiteral("issues"), JsonValue(JsonArray{JsonValue(issue)}));
        t.insert(QStringLiteral("resources"), JsonValue(JsonArray{JsonValue(machine)}));
        t.insert(QStringLiteral("issues"), JsonValue(JsonArray{}));
        tasks.append(JsonValue(t));
    }
    JsonObject answer;
    answer.insert(QStringLiteral("success"), true);
    answer.insert(QStringLiteral("readStartedAt"), QStringLiteral("2026-12-16 08:00:00"));
    answer.insert(QStringLiteral("readFinishedAt"), QStringLiteral("2026-12-16 08:00:01"));
    answer.insert(QStringLiteral("businessZone"), QStringLiteral("UTC+08:00"));
    answer.insert(QStringLiteral("calendarChunkCount"), 0);
    answer.insert(QStringLiteral("sourceDetailCount"), 0);
    answer.insert(QStringLiteral("tasks"), JsonValue(tasks));
    return JsonValue(answer);
}

const QString kWarningsPath = QStringLiteral("qum/dispatch_commitment/r/warnings.ajax");

}  // namespace

TEST(DispatchResourceWarningRules, StatusComesFromTheMostCertainIssue) {
    TaskVo task = workbenchTask(QStringLiteral("t1"));
    task.assignedEmployeId = QStringLiteral("e1");
    // A task issue (unknown), a confirmed machine fault and a possible leave.
    DispatchTaskResourceWarningVo w =
        warningFor({warningResource("MACHINE", QStringLiteral("1号冲床"), {warningIssue("machine_fault", "confirmed")}),
                    warningResource("EMPLOYEE", QStringLiteral("王师傅"), {warningIssue("leave", "possible")})},
                   {warningIssue("time_unknown", "unknown")});
    DispatchAssignmentLine machine = dispatch_warning::line(task, w, QStringLiteral("MACHINE"));
    DispatchAssignmentLine employee = dispatch_warning::line(task, w, QStringLiteral("EMPLOYEE"));
    EXPECT_EQ(machine.label, QStringLiteral("1号冲床"));
    EXPECT_EQ(machine.status, QStringLiteral("故障"));
    EXPECT_EQ(machine.certainty, QStringLiteral("confirmed"));
    EXPECT_EQ(employee.status, QStringLiteral("可能影响"));
    EXPECT_EQ(dispatch_warning::accessibleText(machine), QStringLiteral("设备 1号冲床，故障"));

    // The fault only possible: still "故障", now grey (not confirmed).
    (*w.resources)[0].issues = std::vector{warningIssue("machine_fault", "possible")};
    machine = dispatch_warning::line(task, w, QStringLiteral("MACHINE"));
    EXPECT_EQ(machine.status, QStringLiteral("故障"));
    EXPECT_EQ(machine.certainty, QStringLiteral("possible"));
}

TEST(DispatchResourceWarningRules, LabelsAndStatusesWithoutIssues) {
    TaskVo task = workbenchTask(QStringLiteral("t1"));
    // No result: assigned or not, both lines "待核实".
    task.assignedMachineId = QStringLiteral("m1");
    DispatchAssignmentLine line = dispatch_warning::line(task, std::nullopt, QStringLiteral("MACHINE"));
    EXPECT_EQ(line.label, QStringLiteral("已指派"));
    EXPECT_EQ(line.status, QStringLiteral("待核实"));
    line = dispatch_warning::line(task, std::nullopt, QStringLiteral("EMPLOYEE"));
    EXPECT_EQ(line.label, QStringLiteral("未指派"));
    EXPECT_EQ(line.certainty, QStringLiteral("unknown"));

    // Two machines, one with a blank name.
    DispatchTaskResourceWarningVo two = warningFor(
        {warningResource("MACHINE", QStringLiteral("A"), {}), warningResource("MACHINE", QStringLiteral(" "), {})});
    EXPECT_EQ(dispatch_warning::line(task, two, QStringLiteral("MACHINE")).label, QStringLiteral("2台"));
    EXPECT_EQ(dispatch_warning::line(task, two, QStringLiteral("MACHINE")).status, std::nullopt);
    DispatchTaskResourceWarningVo blank = warningFor({warningResource("MACHINE", QStringLiteral(" "), {})});
    EXPECT_EQ(dispatch_warning::line(task, blank, QStringLiteral("MACHINE")).label, QStringLiteral("名称待核实"));

    // Partial coverage without issues: "待核实"; inactive: no status at all.
    DispatchTaskResourceWarningVo partial = warningFor({warningResource("MACHINE", QStringLiteral("A"), {}, "partial")});
    EXPECT_EQ(dispatch_warning::line(task, partial, QStringLiteral("MACHINE")).status, QStringLiteral("待核实"));
    DispatchTaskResourceWarningVo inactive =
        warningFor({warningResource("MACHINE", QStringLiteral("A"), {warningIssue("machine_fault", "confirmed")})}, {},
                   false);
    EXPECT_EQ(dispatch_warning::line(task, inactive, QStringLiteral("MACHINE")).status, std::nullopt);

    // Nothing to show: no processes and no warning, or one without resources and issues.
    TaskVo bare = workbenchTask(QStringLiteral("t2"), QStringLiteral("Production"), false);
    EXPECT_TRUE(dispatch_warning::hidden(bare, std::nullopt));
    EXPECT_TRUE(dispatch_warning::hidden(bare, warningFor({})));
    EXPECT_FALSE(dispatch_warning::hidden(bare, partial));
    EXPECT_FALSE(dispatch_warning::hidden(task, std::nullopt));
    EXPECT_EQ(dispatch_warning::maxWidth(true, false), 144);
    EXPECT_EQ(dispatch_warning::maxWidth(false, false), 96);
    EXPECT_EQ(dispatch_warning::maxWidth(true, true), 256);
    EXPECT_EQ(dispatch_warning::maxWidth(false, true), 176);
}

TEST(DispatchResourceWarningRules, StatusAndIssueTexts) {
    struct Case {
        const char* code;
        const char* certainty;
        const char* status;
        const char* text;
    };
    const Case cases[] = {
        {"machine_fault", "confirmed", "故障", "当前故障"},
        {"resource_disabled", "possible", "停用", "资源停用 · 可能影响"},
        {"machine_abnormal", "confirmed", "异常", "当前异常"},
        {"machine_maintaining", "confirmed", "维护", "当前维护"},
        {"maintenance", "possible", "可能影响", "维护时段 · 可能影响"},
        {"machine_warning", "possible", "预警", "设备预警 · 可能影响"},
        {"leave", "confirmed", "请假", "请假时段"},
        {"downtime", "possible", "可能影响", "停机时段 · 可能影响"},
        {"downtime", "confirmed", "停机", "停机时段"},
        {"machine_fault", "unknown", "待核实", "当前故障"},
        {"calendar_unknown", "possible", "可能影响", "日历待核实 · 可能影响"},
        {"something_new", "confirmed", "待核实", "资源情况待核实"},
        {"recovery_unknown", "confirmed", "待核实", "恢复时间未知"},
        {"assignment_coverage_unknown", "confirmed", "待核实", "指派未完整检查"},
    };
    for (const Case& c : cases) {
        const DispatchResourceIssueVo issue = warningIssue(c.code, c.certainty);
        EXPECT_EQ(dispatch_warning::issueStatus(issue), QString::fromUtf8(c.status)) << c.code << c.certainty;
        EXPECT_EQ(dispatchIssueText(issue), QString::fromUtf8(c.text)) << c.code << c.certainty;
    }
}

TEST(DispatchResourceWarningRules, DetailsFollowTheResult) {
    std::vector<DispatchWarningDetailLine> lines = dispatch_warning::details(std::nullopt);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1].text, QStringLiteral("资源读取不可用或尚未检查，请刷新派工列表后核实。"));

    DispatchResourceIssueVo leave = warningIssue("leave", "possible");
    leave.intervalStart = QStringLiteral("2026-12-18 08:00");
    DispatchResourceWarningVo employee = warningResource("EMPLOYEE", std::nullopt, {leave}, "partial");
    employee.checkedStart = QStringLiteral("2026-12-16 08:00");
    DispatchResourceWarningVo machine = warningResource("MACHINE", QStringLiteral("1号冲床"), {});
    machine.healthReadAt = QStringLiteral("2026-12-16 07:55");
    DispatchTaskResourceWarningVo w = warningFor({employee, machine}, {warningIssue("time_unknown", "unknown")});
    w.originalStart = QStringLiteral("2026-12-15 08:00");
    lines = dispatch_warning::details(w);
    QStringList texts;
    for (const auto& l : lines)
        texts << l.text;
    EXPECT_EQ(texts, (QStringList{
                         QStringLiteral("依据已保存的原派工安排；修改草稿不在本次检查内。"),
                         QStringLiteral("原派工时段：2026-12-15 08:00 — 结束未知（北京时间）"),
                         QStringLiteral("原派工时间待核实"),
                         QStringLiteral("员工 · 名称不可用"),
                         QStringLiteral("实际日历检查：2026-12-16 08:00 — 未知 · 部分覆盖"),
                         QStringLiteral("请假时段 · 可能影响 · 原派工时段\n2026-12-18 08:00 — 结束／恢复未知"),
                         QStringLiteral("设备 · 1号冲床"),
                         QStringLiteral("本次检查范围内未发现提示。"),
                         QStringLiteral("当前健康读取：2026-12-16 07:55"),
                         QStringLiteral("实际日历检查：未知 — 未知 · 完整覆盖"),
                         QStringLiteral("当前状态不代表整个未来时段；可按原权限入口查看设备／日历，或修改、重新指派。"),
                     }));
    EXPECT_TRUE(lines[3].head);
    EXPECT_TRUE(lines[6].head);
}

class DispatchWarningScopeTest : public WorkbenchScopeTest {
protected:
    void SetUp() override {
        WorkbenchScopeTest::SetUp();
        server.route(kWarningsPath, [](const RecordedRequest& r) { return FakeReply::json(warningAnswer(r)); });
        host = std::make_unique<QWidget>();
        new QVBoxLayout(host.get());
    }
    void TearDown() override {
        host.reset();
        WorkbenchScopeTest::TearDown();
    }
    DispatchWarningScope* makeScope() {
        scope = new DispatchWarningScope(scopePorts(), [this]() -> QCoro::Task<> {
            ++reloads;
            co_return;
        });
        host->layout()->addWidget(scope);
        return scope;
    }
    static DispatchWarningScope::TaskList tasks(int count) {
        QList<TaskVo> list;
        for (int i = 0; i < count; ++i)
            list << workbenchTask(QStringLiteral("t%1").arg(i));
        return std::make_shared<const QList<TaskVo>>(list);
    }

    std::unique_ptr<QWidget> host;
    DispatchWarningScope* scope = nullptr;
    int reloads = 0;
};

TEST_F(DispatchWarningScopeTest, ReadsInBatchesOfAHundredAndPublishesAfterTheLast) {
    HandlerGate gate;
    const std::shared_ptr<void> release(nullptr, [gate](void*) { gate.release(); });
    server.route(kWarningsPath, [gate](const RecordedRequest& r) {
        // The last batch waits until the test has looked at the earlier ones.
        if (r.json()["taskIds"].toArray().size() == 50)
            gate.wait();
        return FakeReply::json(warningAnswer(r));
    });
    makeScope();
    const DispatchWarningScope::TaskList list = tasks(250);
    scope->setTasks(list, false);
    ASSERT_TRUE(waitUntil([&] { return server.requestCount(kWarningsPath) == 3; }));
    EXPECT_FALSE(scope->controller()->result(list->at(0)).has_value());
    gate.release();
    ASSERT_TRUE(waitUntil([&] { return scope->controller()->result(list->at(249)).has_value(); }));
    EXPECT_TRUE(scope->controller()->result(list->at(0)).has_value());
    QList<int> sizes;
    for (const RecordedRequest& r : server.requests(kWarningsPath))
        sizes << int(r.json()["taskIds"].toArray().size());
    EXPECT_EQ(sizes, (QList<int>{100, 100, 50}));
}

TEST_F(DispatchWarningScopeTest, TriggersWithinOneTurnMakeOneRead) {
    makeScope();
    scope->setTasks(tasks(3), false);
    scope->setTasks(tasks(4), false);
    machineSnapshotChanged();
    EXPECT_TRUE(scope->readQueued());
    processEventsFor(std::chrono::milliseconds(200));
    EXPECT_EQ(server.requestCount(kWarningsPath), 1);
    EXPECT_EQ(server.lastRequest(kWarningsPath)->json()["taskIds"].toArray().size(), 4);
    // A factory-machine change reads again.
    machineSnapshotChanged();
    ASSERT_TRUE(waitUntil([&] { return server.requestCount(kWarningsPath) == 2; }));
}

TEST_F(DispatchWarningScopeTest, ATenantChangeRetiresTheScopeUntilANewList) {
    makeScope();
    const auto list = tasks(2);
    scope->setTasks(list, false);
    ASSERT_TRUE(waitUntil([&] { return scope->controller()->result(list->at(0)).has_value(); }));
    provider->localTenantBLoC().update(provider->localTenantBLoC().value());
    EXPECT_TRUE(scope->retired());
    EXPECT_FALSE(scope->controller()->result(list->at(0)).has_value());
    // Retired: events and notices read nothing, and no reload is asked for.
    machineSnapshotChanged();
    Q_EMIT dio->dispatchWarnings().changes(QString::number(provider->localTenantBLoC().value()));
    processEventsFor(std::chrono::milliseconds(150));
    EXPECT_EQ(server.requestCount(kWarningsPath), 1);
    EXPECT_EQ(reloads, 0);
    // A new list brings it back.
    scope->setTasks(tasks(2), false);
    EXPECT_FALSE(scope->retired());
    ASSERT_TRUE(waitUntil([&] { return server.requestCount(kWarningsPath) == 2; }));
}

TEST_F(DispatchWarningScopeTest, OnlyNoticesOfTheCurrentTenantReload) {
    makeScope();
    const auto list = tasks(1);
    scope->setTasks(list, false);
    ASSERT_TRUE(waitUntil([&] { return scope->controller()->result(list->at(0)).has_value(); }));
    const QString tenant = QString::number(provider->localTenantBLoC().value());
    Q_EMIT dio->dispatchWarnings().changes(tenant + QStringLiteral("9"));
    Q_EMIT dio->dispatchWarnings().changes(QString());
    processEventsFor(std::chrono::milliseconds(20));
    EXPECT_EQ(reloads, 0);
    EXPECT_TRUE(scope->controller()->result(list->at(0)).has_value());
    Q_EMIT dio->dispatchWarnings().changes(tenant);
    ASSERT_TRUE(waitUntil([&] { return reloads == 1; }));
    EXPECT_FALSE(scope->controller()->result(list->at(0)).has_value());
}

TEST_F(DispatchWarningScopeTest, TheSummaryFollowsTheScopeAndItsDetails) {
    makeScope();
    auto* cardHost = new QWidget();
    auto* layout = new QVBoxLayout(cardHost);
    TaskVo task = workbenchTask(QStringLiteral("t1"));
    task.assignedEmployeId = QStringLiteral("e1");
    auto* summary = new DispatchResourceWarning(task, false, cardHost);
    layout->addWidget(summary);
    scope->setChild(cardHost);
    host->show();
    // Before the read: "待核实" on both lines.
    ASSERT_EQ(summary->lines().size(), 2u);
    EXPECT_EQ(summary->lines()[0].label, QStringLiteral("已指派"));
    EXPECT_EQ(summary->lines()[0].status, QStringLiteral("待核实"));
    scope->setTasks(std::make_shared<const QList<TaskVo>>(QList<TaskVo>{task}), false);
    ASSERT_TRUE(waitUntil([&] { return summary->lines()[1].status == QStringLiteral("故障"); }));
    EXPECT_EQ(summary->lines()[1].label, QStringLiteral("1号冲床"));
    EXPECT_EQ(summary->objectName(), QStringLiteral("dispatch-assignment-summary"));
    EXPECT_LE(summary->width(), 144 + 8);
    EXPECT_TRUE(summary->accessibleName().contains(QStringLiteral("设备 1号冲床，故障")));
    saveWorkbenchScreenshot(summary, QStringLiteral("workbench_warning_summary.png"));

    std::unique_ptr<QWidget> details(summary->buildDetails(nullptr));
    details->resize(480, 420);
    details->show();
    QStringList lines;
    for (QLabel* l : details->findChildren<QLabel*>(QStringLiteral("dispatch-warning-detail-line")))
        lines << l->text();
    EXPECT_TRUE(lines.contains(QStringLiteral("设备 · 1号冲床")));
    EXPECT_TRUE(lines.contains(QStringLiteral("当前故障 · 当前状态")));
    saveWorkbenchScreenshot(details.get(), QStringLiteral("workbench_warning_details.png"));
    // An edited task loses its result at once.
    task.planTime = IsoDateTime(2027, 1, 1);
    EXPECT_FALSE(scope->controller()->result(task).has_value());
}
