#include "components/common/product/grouped_reporting.h"

#include "model/basic/local/tooling_vo.h"
#include "model/biz/process/base_process_vo.h"
#include "model/biz/process/node_process_vo.h"
#include "model/biz/process/process_feedback_vo.h"
#include "model/biz/stock_allocation_vo.h"
#include "model/biz/stock_vo.h"
#include "model/biz/task_process_vo.h"
#include "utils/json_reader.h"

#include <gtest/gtest.h>

namespace {

StockVo groupedNode(const char* json) {
    return StockVo::fromJson(JsonReader::parse(QString::fromUtf8(json)));
}

StockAllocationVo groupedReport(const char* json) {
    return StockAllocationVo::fromJson(JsonReader::parse(QString::fromUtf8(json)));
}

// Steps s1 (group 2), s2 (ungrouped), s3 (group 1, with an override), s4 (group 1), s1 again.
const char* kGroupedNodeJson = R"({"id":"N","sourceNodeId":"SRC","name":"车削","nodeProcessList":[
  {"id":"s1","groupNo":2,"name":"粗车","configurationRevision":"r2","unitPrice":"1"},
  {"id":"s2","name":"清洗"},
  {"id":"s3","groupNo":1,"name":"精车","memo":"外圆","requiredFlag":"N","configurationRevision":"r1",
   "employeTypeId":"E1","unitPrice":"2","unacceptedUnitPrice":"-1",
   "nodeProcess":{"id":"np3","employeTypeId":"E9","requiredFlag":"Y","unitPrice":"3"}},
  {"id":"s4","groupNo":1,"configurationRevision":"r1b"},
  {"id":"s1","groupNo":2,"name":"粗车二","configurationRevision":"r2b"}]})";

TEST(GroupedReportingTest, GroupsAreDistinctSortedAndSkipUngrouped) {
    EXPECT_EQ(GroupedReporting::groups(groupedNode(kGroupedNodeJson)), (std::vector<qint64>{1, 2}));
    EXPECT_TRUE(GroupedReporting::groups(groupedNode(R"({"id":"N"})")).empty());
    EXPECT_EQ(
        GroupedReporting::groups(groupedNode(
            R"({"nodeProcessList":[{"id":"a","groupNo":2},{"id":"b"},{"id":"c","groupNo":1},{"id":"d","groupNo":2}]})")),
        (std::vector<qint64>{1, 2}));
}

TEST(GroupedReportingTest, RowsOfTheNodesOwnStepsDefaultToTheMainGroup) {
    const StockVo node = groupedNode(kGroupedNodeJson);
    StockAllocationVo report = groupedReport(R"({"number":"5","unitId":"pc"})");
    const auto rows = GroupedReporting::rows(node, report, QStringLiteral("EMP"), false, std::nullopt);
    EXPECT_EQ(report.groupNo, 1);
    EXPECT_EQ(report.configurationRevision, QStringLiteral("r1"));
    ASSERT_EQ(rows.size(), 2u);
    const ProcessFeedbackVo& first = rows[0];
    EXPECT_EQ(first.baseProcessId, QStringLiteral("s3"));
    EXPECT_EQ(first.nodeProcessId, QStringLiteral("np3"));
    EXPECT_EQ(first.nodeId, QStringLiteral("N"));
    EXPECT_EQ(first.sourceNodeId, QStringLiteral("SRC"));
    EXPECT_EQ(first.employeTypeId, QStringLiteral("E9"));  // override first
    EXPECT_EQ(first.processRequiredFlag, QStringLiteral("Y"));
    EXPECT_EQ(first.processName, QStringLiteral("精车"));
    EXPECT_EQ(first.processMemo, QStringLiteral("外圆"));
    EXPECT_EQ(first.referenceUnitPrice, Decimal(3));
    EXPECT_EQ(first.referenceUnacceptedUnitPrice, Decimal(-1));
    EXPECT_EQ(first.number, Decimal(5));
    EXPECT_EQ(first.unitId, QStringLiteral("pc"));
    EXPECT_FALSE(first.employeId);                           // the assigned employee is for task reports only
    EXPECT_EQ(rows[1].processName, QStringLiteral("车削"));  // no step name: the node's
    EXPECT_FALSE(rows[1].nodeProcessId);
}

TEST(GroupedReportingTest, RowsKeepTheFirstPlaceOfARepeatedStepIdWithTheLaterStep) {
    StockAllocationVo report = groupedReport(R"({"groupNo":2,"number":"1"})");
    const auto rows =
        GroupedReporting::rows(groupedNode(kGroupedNodeJson), report, std::nullopt, false, std::nullopt);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].processName, QStringLiteral("粗车二"));
    EXPECT_EQ(report.configurationRevision, QStringLiteral("r2b"));
}

TEST(GroupedReportingTest, ANodeWithoutTheReportsGroupGivesNoRowsAndNoRevision) {
    StockAllocationVo report = groupedReport(R"({"configurationRevision":"old"})");
    const auto rows =
        GroupedReporting::rows(groupedNode(R"({"id":"N","nodeProcessList":[{"id":"a","groupNo":2}]})"),
                               report, std::nullopt, false, std::nullopt);
    EXPECT_TRUE(rows.empty());
    EXPECT_EQ(report.groupNo, 1);
    EXPECT_FALSE(report.configurationRevision);
}

TEST(GroupedReportingTest, TaskRowsAndParentLinks) {
    const StockVo node = groupedNode(kGroupedNodeJson);
    std::vector<TaskProcessVo> steps(2);
    steps[0].baseProcessId = QStringLiteral("s3");
    steps[0].processTemplateId = QStringLiteral("T");
    steps[0].processName = QStringLiteral("精车");
    steps[0].employeTypeId = QStringLiteral("E1");
    steps[0].requiredFlag = QStringLiteral("Y");
    steps[1].baseProcessId = QStringLiteral("gone");
    steps[1].parentProcessId = QStringLiteral("s3");
    struct Case {
        bool keep;
        std::optional<QString> parent;
        Decimal childNumber;
    };
    for (const Case& c :
         {Case{true, QStringLiteral("s3"), Decimal(0)}, Case{false, std::nullopt, Decimal(4)}}) {
        SCOPED_TRACE(c.keep);
        StockAllocationVo report =
            groupedReport(R"({"groupNo":7,"configurationRevision":"keep","number":"4","unitId":"kg"})");
        const auto rows = GroupedReporting::rows(node, report, QStringLiteral("EMP"), c.keep, steps);
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(report.groupNo, 7);  // left as it is
        EXPECT_EQ(report.configurationRevision, QStringLiteral("keep"));
        EXPECT_EQ(rows[0].templateId, QStringLiteral("T"));
        EXPECT_EQ(rows[0].employeId, QStringLiteral("EMP"));
        EXPECT_EQ(rows[0].number, Decimal(4));
        EXPECT_EQ(rows[0].referenceUnitPrice, Decimal(2));  // the step's own price, no override
        EXPECT_EQ(rows[1].processParentId, c.parent);
        EXPECT_EQ(rows[1].number, c.childNumber);
        EXPECT_EQ(rows[1].processName, QStringLiteral("车削"));
        EXPECT_FALSE(rows[1].referenceUnitPrice);
        EXPECT_EQ(rows[1].unitId, QStringLiteral("kg"));
    }
}

TEST(GroupedReportingTest, StoredProcessesComeFromTheReportContext) {
    const StockVo node = groupedNode(kGroupedNodeJson);
    const auto plain = GroupedReporting::storedProcesses(node, groupedReport("{}"));
    EXPECT_EQ(plain.size(), 5u);
    const auto stored =
        GroupedReporting::storedProcesses(node, groupedReport(R"({"groupNo":3,"reportContext":{"processes":[
            {"baseProcessId":"s3","templateId":"T","name":"旧名","memo":"m","requiredFlag":"Y","employeTypeId":"E","machineTypeId":"M"},
            {"baseProcessId":"x","name":"已删除"}]}})"));
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0]->id, QStringLiteral("s3"));
    EXPECT_EQ(stored[0]->groupNo, 3);
    EXPECT_EQ(stored[0]->name, QStringLiteral("旧名"));
    EXPECT_EQ(stored[0]->machineTypeId, QStringLiteral("M"));
    EXPECT_EQ(stored[0]->unitPrice, Decimal(2));
    EXPECT_EQ(stored[0]->unacceptedUnitPrice, Decimal(-1));
    EXPECT_FALSE(stored[1]->unitPrice);
}

struct ValidateCase {
    const char* name;
    const char* report;
    const char* expected;               // nullptr: passes
    std::vector<size_t> required = {};  // rows of required steps (the flag is never read from JSON)
};

TEST(GroupedReportingTest, ValidateRules) {
    const std::vector<ValidateCase> cases = {
        {"empty list", R"({"number":"5"})", nullptr},
        {"negative good", R"({"feedbackList":[{"number":"-1","employeId":"A"}]})", "报工数量不能为负数"},
        {"negative bad", R"({"feedbackList":[{"badNumber":"-1"}]})", "报工数量不能为负数"},
        {"defect without employee", R"({"feedbackList":[{"processName":"车","number":"0","badNumber":"1"}]})",
         "车须指定加工或责任员工"},
        {"required without employee",
         R"({"feedbackList":[{"processName":"车","number":"2"}]})",
         "车须指定加工或责任员工",
         {0}},
        {"optional without employee", R"({"feedbackList":[{"processName":"车","number":"2"}]})", nullptr},
        {"two employees",
         R"({"feedbackList":[{"number":"1","employeId":"A"},{"number":"1","employeId":"B"}]})",
         "同组正常加工须由同一员工完成"},
        {"same employee",
         R"({"feedbackList":[{"number":"1","employeId":"A"},{"number":"2","employeId":"A"}]})", nullptr},
        {"employee on zero row",
         R"({"feedbackList":[{"number":"1","employeId":"A"},{"number":"0","employeId":"B"}]})", nullptr},
        {"required differs",
         R"({"number":"5","feedbackList":[{"processName":"车","number":"4","employeId":"A"}]})",
         "车登记数量须等于本次合格产出",
         {0}},
        {"employee row differs",
         R"({"number":"5","feedbackList":[{"processName":"铣","number":"4","employeId":"A"}]})",
         "铣登记数量须等于本次合格产出"},
        {"5 against 5.0",
         R"({"number":"5","feedbackList":[{"number":"5.0","employeId":"A"}]})",
         nullptr,
         {0}},
    };
    for (const ValidateCase& c : cases) {
        SCOPED_TRACE(c.name);
        StockAllocationVo report = groupedReport(c.report);
        for (size_t row : c.required)
            (*report.feedbackList)[row].processRequiredFlag = QStringLiteral("Y");
        const QString result = GroupedReporting::validate(report);
        if (c.expected) {
            EXPECT_EQ(result, QString::fromUtf8(c.expected));
        } else {
            EXPECT_TRUE(result.isNull()) << result.toStdString();
        }
    }
}

ProcessStepList groupedSteps(std::initializer_list<std::optional<qint64>> groups) {
    ProcessStepList out;
    int i = 0;
    for (auto g : groups) {
        auto step = std::make_shared<BaseProcessVo>();
        step->id = QString::number(i++);
        step->groupNo = g;
        out.push_back(step);
    }
    return out;
}

TEST(ProcessGroupRulesTest, FirstProcessInGroupTreatsAbsentGroupsAsEqual) {
    const auto steps = groupedSteps({1, 1, 2, std::nullopt, std::nullopt});
    const std::vector<bool> expected = {true, false, true, true, false};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(ProcessGroupRules::isFirstProcessInGroup(steps, i), expected[size_t(i)]) << i;
}

TEST(ProcessGroupRulesTest, MovingIntoAGroupTakesItsTypes) {
    auto steps = groupedSteps({1, 2, 2});
    steps[1]->machineTypeId = QStringLiteral("M2");
    steps[1]->employeTypeId = QStringLiteral("E2");
    steps[0]->machineTypeId = QStringLiteral("M1");
    ProcessGroupRules::changeProcessGroup(steps, *steps[0], 2);
    EXPECT_EQ(steps[0]->groupNo, 2);
    EXPECT_EQ(steps[0]->machineTypeId, QStringLiteral("M2"));
    EXPECT_EQ(steps[0]->employeTypeId, QStringLiteral("E2"));
    // An empty group keeps the step's own types.
    ProcessGroupRules::changeProcessGroup(steps, *steps[0], 9);
    EXPECT_EQ(steps[0]->groupNo, 9);
    EXPECT_EQ(steps[0]->machineTypeId, QStringLiteral("M2"));
}

TEST(ProcessGroupRulesTest, GroupTypeChangesReachTheWholeGroupOnly) {
    auto steps = groupedSteps({1, 2, 2, std::nullopt});
    steps[2]->machineTypeId = QStringLiteral("M");
    ProcessGroupRules::changeGroupMachineType(steps, *steps[1], QStringLiteral("M"), true);
    EXPECT_FALSE(steps[0]->nodeProcess);
    ASSERT_TRUE(steps[1]->nodeProcess);
    EXPECT_EQ(steps[1]->nodeProcess->machineTypeId, QStringLiteral("M"));
    ASSERT_TRUE(steps[2]->nodeProcess);
    EXPECT_FALSE(steps[2]->nodeProcess->machineTypeId);  // equal to its own: cleared
    EXPECT_EQ(steps[2]->machineTypeId, QStringLiteral("M"));
    EXPECT_FALSE(steps[3]->nodeProcess);

    ProcessGroupRules::changeGroupEmployeeType(steps, *steps[3], QStringLiteral("E"));
    EXPECT_EQ(steps[3]->employeTypeId, QStringLiteral("E"));
    EXPECT_FALSE(steps[3]->nodeProcess);
    EXPECT_FALSE(steps[0]->employeTypeId);
    // Passing a step's own field as the value still reaches every step of its group.
    ProcessGroupRules::changeGroupMachineType(steps, *steps[2], steps[2]->machineTypeId);
    EXPECT_EQ(steps[1]->machineTypeId, QStringLiteral("M"));
}

}  // namespace
