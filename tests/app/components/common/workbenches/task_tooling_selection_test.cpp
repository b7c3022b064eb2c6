#include "components/common/workbenches/task_tooling_selection.h"

#include "app/components/common/workbenches/workbench_test_support.h"
#include "components/desktop/basic/select_local.h"
#include "components/desktop/common/vm_date_picker.h"
#include "model/basic/local/tooling_vo.h"
#include "model/biz/process/base_process_vo.h"
#include "model/biz/process/node_process_vo.h"
#include "model/biz/task_tooling_requirement_vo.h"
#include "state/local_bloc.h"
#include "utils/json_reader.h"
#include "utils/json_writer.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {

ToolingVo toolingRecord(const QString& id, const QString& name) {
    ToolingVo tooling;
    tooling.id = id;
    tooling.name = name;
    return tooling;
}

TaskToolingRequirementVo requirementOf(std::optional<qint64> count, std::optional<QStringList> candidates) {
    TaskToolingRequirementVo requirement;
    requirement.groupNo = 1;
    requirement.count = count;
    requirement.candidateIds = std::move(candidates);
    return requirement;
}

class TaskToolingTest : public CoreStateTest {
protected:
    void SetUp() override {
        CoreStateTest::SetUp();
        JsonObject user = signedInUser({QStringLiteral("biz_task_r")});
        user.insert(QStringLiteral("tenantModel"),
                    JsonReader::parse(QString(QStringLiteral(R"({"id":101,"configuration":{"qum_process_visible_fields":)") +
                                              visibleFields + QStringLiteral("}}"))));
        routeUser(user);
        start();
        if (LocalBLoC* tooling = provider->local(QStringLiteral("tooling"))) {
            tooling->add(std::make_shared<ToolingVo>(toolingRecord(QStringLiteral("T1"), QStringLiteral("压模A"))));
            tooling->add(std::make_shared<ToolingVo>(toolingRecord(QStringLiteral("T2"), QStringLiteral("压模B"))));
            tooling->add(std::make_shared<ToolingVo>(toolingRecord(QStringLiteral("T3"), QStringLiteral("夹具C"))));
        }
    }
    QString visibleFields = QStringLiteral(R"(["toolingCandidates","toolingCount"])");
};

class TaskToolingHiddenTest : public TaskToolingTest {
protected:
    TaskToolingHiddenTest() { visibleFields = QStringLiteral(R"("toolingCandidates")"); }
};

}  // namespace

TEST(TaskToolingRules, RequirementComesFromTheGroupsFirstProcessPreferringTheNodesOwn) {
    std::vector<BaseProcessVo> processes(3);
    processes[0].groupNo = 1;
    processes[0].toolingCandidates = std::vector<ToolingVo>{toolingRecord("T1", "a"), toolingRecord("T2", "b")};
    processes[0].machineTypeId = QStringLiteral("MT-1");
    processes[0].configurationRevision = QStringLiteral("r7");
    processes[1].groupNo = 2;
    processes[1].toolingCount = 3;
    processes[1].toolingCandidates = std::vector<ToolingVo>{toolingRecord("T9", "x")};
    processes[1].nodeProcess = std::make_shared<NodeProcessVo>();
    processes[1].nodeProcess->toolingCandidates = std::vector<ToolingVo>{toolingRecord("T3", "c"), ToolingVo()};
    processes[1].nodeProcess->toolingCount = 2;
    processes[1].nodeProcess->machineTypeId = QStringLiteral("MT-N");
    processes[2].groupNo = 3;  // no candidates anywhere

    // Two candidates and no count: one tooling is needed.
    auto first = dispatchToolingRequirement(&processes, 1);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->count, 1);
    EXPECT_EQ(first->candidateIds, QStringList({"T1", "T2"}));
    EXPECT_EQ(first->machineTypeId, QStringLiteral("MT-1"));
    EXPECT_EQ(first->configurationRevision, QStringLiteral("r7"));
    EXPECT_EQ(first->groupNo, 1);
    EXPECT_FALSE(first->sourceNodeId);

    auto own = dispatchToolingRequirement(&processes, 2);
    ASSERT_TRUE(own);
    EXPECT_EQ(own->candidateIds, QStringList({"T3"}));
    EXPECT_EQ(own->count, 2);
    EXPECT_EQ(own->machineTypeId, QStringLiteral("MT-N"));

    auto none = dispatchToolingRequirement(&processes, 3);
    ASSERT_TRUE(none);
    EXPECT_EQ(none->count, 0);
    EXPECT_EQ(none->candidateIds, QStringList());

    EXPECT_FALSE(dispatchToolingRequirement(&processes, 4));
    EXPECT_FALSE(dispatchToolingRequirement(&processes, std::nullopt));
    EXPECT_FALSE(dispatchToolingRequirement(nullptr, 1));
}

TEST(TaskToolingRules, AnEmptyPickIsUnknownUnlessExactlyNoToolingIsRequired) {
    const auto zero = requirementOf(0, QStringList());
    const auto two = requirementOf(2, QStringList{"T1"});
    const auto unknownCount = requirementOf(std::nullopt, QStringList{"T1"});
    struct Case {
        QStringList picked;
        const TaskToolingRequirementVo* requirement;
        std::optional<QStringList> expected;
    } cases[] = {
        {{}, &zero, QStringList()},
        {{}, &two, std::nullopt},
        {{}, &unknownCount, std::nullopt},
        {{}, nullptr, std::nullopt},
        {{"T1"}, &two, QStringList{"T1"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(taskToolingPick(c.picked, c.requirement), c.expected) << c.picked.join(',').toStdString();
}

TEST(TaskToolingRules, SummaryTellsTheFourStatesAndNamesPastTooling) {
    TaskVo task;
    EXPECT_EQ(taskToolingSummary(task, nullptr), QStringLiteral("工装未指定／未知"));
    task.assignedToolingKnown = false;
    task.assignedToolingIds = QStringList{"T1"};
    EXPECT_EQ(taskToolingSummary(task, nullptr), QStringLiteral("工装未指定／未知"));
    task.assignedToolingKnown = true;
    task.assignedToolingIds.reset();
    EXPECT_EQ(taskToolingSummary(task, nullptr), QStringLiteral("工装选择明细待回读"));
    task.setAssignedTooling(QStringList());
    EXPECT_EQ(taskToolingSummary(task, nullptr), QStringLiteral("明确无需指定工装"));
    task.setAssignedTooling(QStringList{"T1", "T2"});
    EXPECT_EQ(taskToolingSummary(task, nullptr), QStringLiteral("已选工装：历史工装、历史工装"));
}

TEST(TaskToolingRules, WarningsNameAssignmentsOutsideTheCandidatesThenTheServerIssues) {
    TaskVo task;
    task.assignedToolingIds = QStringList{"T1", "T9"};
    task.toolingIssues = QStringList{"工装已停用"};
    const auto req = requirementOf(1, QStringList{"T1"});
    EXPECT_EQ(taskToolingWarnings(task, &req),
              QStringList({QStringLiteral("当前选择不在所选组候选范围，请核实或清空选择"), QStringLiteral("工装已停用")}));
    // Without a candidate list any assignment lies outside.
    task.assignedToolingIds = QStringList{"T1"};
    const auto unknown = requirementOf(1, std::nullopt);
    EXPECT_EQ(taskToolingWarnings(task, &unknown).first(),
              QStringLiteral("当前选择不在所选组候选范围，请核实或清空选择"));
    // Inside the candidates, or without a requirement: only the server's issues.
    EXPECT_EQ(taskToolingWarnings(task, &req), QStringList{QStringLiteral("工装已停用")});
    EXPECT_EQ(taskToolingWarnings(task, nullptr), QStringList{QStringLiteral("工装已停用")});

    EXPECT_EQ(taskToolingRequirementText(nullptr), QStringLiteral("工装要求待核实；指派是安排，不代表实际装机"));
    EXPECT_EQ(taskToolingRequirementText(&unknown), QStringLiteral("要求 1 件；指派是安排，不代表实际装机"));
    const auto nullCount = requirementOf(std::nullopt, QStringList{"T1"});
    EXPECT_EQ(taskToolingRequirementText(&nullCount), QStringLiteral("要求 ? 件；指派是安排，不代表实际装机"));
}

TEST_F(TaskToolingTest, VisibleOnlyForProcessingTasksOfATenantThatShowsTooling) {
    EXPECT_TRUE(dispatchToolingVisible());
    struct Case {
        std::optional<QString> nodeType;
        QString stockType;
        bool visible;
    } cases[] = {
        {QStringLiteral("Production"), QStringLiteral("Production"), true},
        {QStringLiteral("Assemble"), QString(), true},
        {QStringLiteral("Check"), QStringLiteral("Production"), false},
        {QStringLiteral("Purchase"), QString(), false},
        {std::nullopt, QStringLiteral("Outsource"), false},
        {std::nullopt, QStringLiteral("Production"), true},
    };
    for (const Case& c : cases) {
        TaskVo task = workbenchTask(QStringLiteral("1"), c.stockType);
        task.nodeType = c.nodeType;
        EXPECT_EQ(taskToolingVisibleFor(task), c.visible) << c.nodeType.value_or("-").toStdString();
        TaskToolingSelection::Config config;
        config.task = &task;
        QWidget form;
        auto* control = new TaskToolingSelection(std::move(config), &form);
        EXPECT_EQ(control->isHidden(), !c.visible);
    }
    TaskVo task;
    task.setAssignedTooling(QStringList{"T1", "T8"});
    EXPECT_EQ(taskToolingSummary(task), QStringLiteral("已选工装：压模A、历史工装"));
}

TEST_F(TaskToolingHiddenTest, ASettingThatIsNoListHidesToolingEverywhere) {
    EXPECT_FALSE(dispatchToolingVisible());
    TaskVo task = workbenchTask(QStringLiteral("1"));
    EXPECT_FALSE(taskToolingVisibleFor(task));
}

TEST_F(TaskToolingTest, PickingWritesTheTaskMarksTheChangeAndOffersPastAssignments) {
    TaskVo task = workbenchTask(QStringLiteral("1"));
    task.setAssignedTooling(QStringList{"T3"});
    task.assignedToolingSet = false;
    int changes = 0;
    auto requirement = std::make_shared<TaskToolingRequirementVo>(requirementOf(2, QStringList{"T1", "T2"}));

    QWidget window;
    window.resize(900, 120);
    auto* layout = new QVBoxLayout(&window);
    TaskToolingSelection::Config config;
    config.task = &task;
    config.requirement = requirement;
    config.onChanged = [&] { ++changes; };
    auto* control = new TaskToolingSelection(std::move(config), &window);
    layout->addWidget(control);
    layout->addStretch(1);
    window.show();
    EXPECT_EQ(control->offeredIds(), QStringList({"T1", "T2", "T3"}));
    EXPECT_EQ(control->warnings(), QStringList{QStringLiteral("当前选择不在所选组候选范围，请核实或清空选择")});
    auto* picker = control->findChild<SelectLocal*>(QStringLiteral("task-tooling-picker"));
    ASSERT_NE(picker, nullptr);
    EXPECT_TRUE(picker->config().enabled);
    EXPECT_FALSE(picker->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_EQ(picker->config().placeholder, QStringLiteral("请选择工装（未选为未知）"));
    EXPECT_EQ(picker->config().maxTags, 2);
    ASSERT_TRUE(picker->config().voTest);
    EXPECT_TRUE(picker->config().voTest(toolingRecord("T3", "c")));
    EXPECT_FALSE(picker->config().voTest(toolingRecord("T4", "d")));
    auto* icon = control->findChild<QLabel*>(QStringLiteral("task-tooling-warning"));
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->toolTip(), QStringLiteral("当前选择不在所选组候选范围，请核实或清空选择"));
    saveWorkbenchScreenshot(&window, QStringLiteral("task_tooling_selection.png"));

    // Clearing with a count of 2 makes the assignment unknown, sent as null.
    control->pick({});
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(task.assignedToolingSet);
    EXPECT_FALSE(task.assignedToolingIds);
    EXPECT_EQ(taskToolingSummary(task), QStringLiteral("工装未指定／未知"));
    EXPECT_EQ(JsonWriter::write(task.toJson()).contains(QStringLiteral("\"assignedToolingIds\":null")), true);

    picker->config().onMultiChanged({provider->local(QStringLiteral("tooling"))->get(QStringLiteral("T2"))});
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(task.assignedToolingIds, QStringList{"T2"});
}

TEST_F(TaskToolingTest, WithoutRequirementThePickerIsInertAndTheMobileFormShowsTheSummary) {
    TaskVo task = workbenchTask(QStringLiteral("1"));
    QWidget window;
    window.resize(900, 200);
    auto* layout = new QVBoxLayout(&window);
    TaskToolingSelection::Config config;
    config.task = &task;
    auto* control = new TaskToolingSelection(std::move(config), &window);
    layout->addWidget(control);
    TaskToolingSelection::Config mobileConfig;
    mobileConfig.task = &task;
    mobileConfig.mobile = true;
    auto* mobile = new TaskToolingSelection(std::move(mobileConfig), &window);
    layout->addWidget(mobile);
    layout->addStretch(1);
    window.show();
    auto* picker = control->findChild<SelectLocal*>(QStringLiteral("task-tooling-picker"));
    ASSERT_NE(picker, nullptr);
    EXPECT_FALSE(picker->config().enabled);
    EXPECT_TRUE(picker->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_EQ(picker->config().placeholder, QStringLiteral("工装要求待核实"));
    EXPECT_EQ(control->findChild<QLabel*>(QStringLiteral("task-tooling-requirement"))->text(),
              QStringLiteral("工装要求待核实；指派是安排，不代表实际装机"));
    EXPECT_EQ(mobile->findChild<SelectLocal*>(), nullptr);
    auto* summary = mobile->findChild<QLabel*>(QStringLiteral("task-tooling-summary"));
    ASSERT_NE(summary, nullptr);
    EXPECT_EQ(summary->text(), QStringLiteral("工装未指定／未知"));
    saveWorkbenchScreenshot(&window, QStringLiteral("task_tooling_selection_no_requirement.png"));
}

TEST_F(TaskToolingTest, DateFieldsWriteTheTaskNoteChangedKeysAndWarnOfAFutureActualStart) {
    TaskVo task = workbenchTask(QStringLiteral("1"));
    QStringList changed;
    int changes = 0;
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    TaskDateFields::Config config;
    config.task = &task;
    config.planFields = true;
    config.changedKeys = &changed;
    config.onChanged = [&] { ++changes; };
    auto* fields = new TaskDateFields(std::move(config), &window);
    layout->addWidget(fields);
    layout->addStretch(1);
    window.resize(900, 200);
    window.show();
    processEventsFor(std::chrono::milliseconds(0));
    auto* planned = fields->findChild<VMDatePicker*>(QStringLiteral("task-date-plannedStartTime"));
    auto* actual = fields->findChild<VMDatePicker*>(QStringLiteral("task-date-actualStartTime"));
    auto* plan = fields->findChild<VMDatePicker*>(QStringLiteral("task-date-planTime"));
    ASSERT_TRUE(planned && actual && plan);
    // Only the actual start offers the current time; the starts share a row when wide.
    EXPECT_EQ(actual->nowButton() != nullptr, true);
    EXPECT_EQ(planned->nowButton(), nullptr);
    EXPECT_EQ(planned->mapTo(&window, QPoint()).y(), actual->mapTo(&window, QPoint()).y());
    auto* future = fields->findChild<QLabel*>(QStringLiteral("task-date-future"));
    ASSERT_NE(future, nullptr);
    EXPECT_TRUE(future->isHidden());

    // Only the expected completion changed: it alone is noted.
    fields->setField(QStringLiteral("planTime"), QDateTime(QDate(2026, 1, 2), QTime(8, 30)));
    EXPECT_EQ(changed, QStringList{QStringLiteral("planTime")});
    EXPECT_EQ(task.planTime->toDateTime(), QDateTime(QDate(2026, 1, 2), QTime(8, 30)));
    fields->setField(QStringLiteral("actualStartTime"), QDateTime::currentDateTime().addSecs(60));
    EXPECT_FALSE(future->isHidden());
    EXPECT_EQ(future->text(), QStringLiteral("实际开始时间不能晚于当前时间"));
    saveWorkbenchScreenshot(&window, QStringLiteral("task_date_fields.png"));
    fields->setField(QStringLiteral("actualStartTime"), std::nullopt);
    EXPECT_FALSE(task.actualStartTime);
    EXPECT_TRUE(future->isHidden());
    EXPECT_EQ(changed, QStringList({QStringLiteral("planTime"), QStringLiteral("actualStartTime")}));
    EXPECT_EQ(changes, 3);

    // Narrow: planned start above actual start; without plan fields only the actual start.
    window.resize(600, 260);
    processEventsFor(std::chrono::milliseconds(0));
    EXPECT_LT(planned->mapTo(&window, QPoint()).y(), actual->mapTo(&window, QPoint()).y());
    TaskDateFields::Config plain;
    plain.task = &task;
    TaskDateFields only(std::move(plain));
    EXPECT_EQ(only.findChildren<VMDatePicker*>().size(), 1);
}
