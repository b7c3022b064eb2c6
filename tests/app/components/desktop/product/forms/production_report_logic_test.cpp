#include "components/desktop/product/forms/production_report_logic.h"

#include "app/components/common/tag/tag_test_support.h"
#include "model/biz/process/process_feedback_vo.h"
#include "model/biz/stock_allocation_vo.h"
#include "model/biz/stock_vo.h"
#include "model/biz/task_process_vo.h"
#include "model/biz/task_vo.h"
#include "utils/json_reader.h"

#include <gtest/gtest.h>

namespace {

StockVo reportNode(const char* json) {
    return StockVo::fromJson(JsonReader::parse(QString::fromUtf8(json)));
}

// Rows never read their alternative link or required flag from JSON: a row whose memo is
// "alt:X" gets parent X, one whose memo is "req" is required.
StockAllocationVo reportRecord(const QString& json) {
    StockAllocationVo record = StockAllocationVo::fromJson(JsonReader::parse(json));
    if (record.feedbackList) {
        for (ProcessFeedbackVo& row : *record.feedbackList) {
            if (row.memo && row.memo->startsWith(QStringLiteral("alt:"))) {
                row.processParentId = row.memo->mid(4);
                row.memo.reset();
            } else if (row.memo == QStringLiteral("req")) {
                row.processRequiredFlag = QStringLiteral("Y");
                row.memo.reset();
            }
        }
    }
    return record;
}

StockAllocationVo reportRecord(const char* json) {
    return reportRecord(QString::fromUtf8(json));
}

QStringList reportNumbers(const StockAllocationVo& record) {
    QStringList out;
    for (const auto& row : *record.feedbackList)
        out << (row.number ? row.number->toString() : QStringLiteral("null"));
    return out;
}

// 车削 with process A, its alternative A2 (either may be used) and a required process B.
const char* kReportNodeJson = R"({"id":"N","name":"车削","unitId":"pc","sourceNodeId":"SRC","teamId":"TM",
  "employeTypeId":"ET0","nodeProcessList":[
  {"id":"A","name":"粗车","memo":"外圆","employeTypeId":"ET1","unitPrice":"1.5","unacceptedUnitPrice":"0.5",
   "nodeProcess":{"id":"npA"}},
  {"id":"A2","name":"数控车","parentId":"A","employeTypeId":"ET2"},
  {"id":"B","name":"检验","requiredFlag":"Y"}]})";

const ReportEmployeTypes kReportTypes = [](const QString& id) -> std::optional<std::vector<QString>> {
    if (id == QStringLiteral("E1"))
        return std::vector<QString>{QStringLiteral("ET1")};
    if (id == QStringLiteral("E2"))
        return std::vector<QString>{};
    return std::nullopt;
};

TEST(ProductionReportLogicTest, RowsFollowTheNodesProcessesOrTheNodeItself) {
    const StockVo node = reportNode(kReportNodeJson);
    StockAllocationVo record = reportRecord(R"({"number":"10","unitId":"pc","employeId":"E1"})");
    ProductionReportTaskContent task;
    ProductionReportLogic::buildRows(node, record, task, kReportTypes);
    ASSERT_EQ(record.feedbackList->size(), 3u);
    const ProcessFeedbackVo& a = (*record.feedbackList)[0];
    EXPECT_EQ(a.baseProcessId, QStringLiteral("A"));
    EXPECT_EQ(a.nodeProcessId, QStringLiteral("npA"));
    EXPECT_EQ(a.nodeId, QStringLiteral("N"));
    EXPECT_EQ(a.sourceNodeId, QStringLiteral("SRC"));
    EXPECT_EQ(a.employeId, QStringLiteral("E1"));  // E1 is of type ET1
    EXPECT_EQ(a.vname(), QStringLiteral("粗车[外圆]"));
    EXPECT_EQ(a.referenceUnitPrice, tagDec("1.5"));
    EXPECT_EQ(a.referenceUnacceptedUnitPrice, tagDec("0.5"));
    EXPECT_FALSE((*record.feedbackList)[1].employeId);  // ET2: not E1's type
    EXPECT_EQ((*record.feedbackList)[1].processParentId, QStringLiteral("A"));
    EXPECT_EQ((*record.feedbackList)[2].employeId, QStringLiteral("E1"));  // no type asked
    EXPECT_EQ((*record.feedbackList)[2].processRequiredFlag, QStringLiteral("Y"));
    EXPECT_FALSE(record.groupNo);

    StockAllocationVo bare = reportRecord(R"({"employeId":"E9"})");  // E9 unknown to the dictionary
    ProductionReportLogic::buildRows(
        reportNode(R"({"id":"N","name":"装配","teamId":"TM","employeTypeId":"ET1"})"), bare, task,
        kReportTypes);
    ASSERT_EQ(bare.feedbackList->size(), 1u);
    EXPECT_EQ(bare.feedbackList->front().processName, QStringLiteral("装配"));
    EXPECT_EQ(bare.feedbackList->front().teamId, QStringLiteral("TM"));
    EXPECT_FALSE(bare.feedbackList->front().employeId);

    StockAllocationVo outsourced = reportRecord(R"({"feedbackList":[{"id":"old"}]})");
    ProductionReportLogic::buildRows(reportNode(R"({"id":"N","type":"Outsource"})"), outsourced, task,
                                     kReportTypes);
    EXPECT_FALSE(outsourced.feedbackList);
}

TEST(ProductionReportLogicTest, GroupedNodesAndTaskStepsReportInGroupMode) {
    const StockVo node = reportNode(R"({"id":"N","unitId":"pc","nodeProcessList":[
      {"id":"g1","groupNo":1,"name":"主"},{"id":"g2","groupNo":2,"name":"替"}]})");
    StockAllocationVo record = reportRecord(R"({"number":"4","unitId":"pc"})");
    ProductionReportTaskContent content;
    ProductionReportLogic::buildRows(node, record, content, kReportTypes);
    EXPECT_EQ(record.groupNo, 1);
    ASSERT_EQ(record.feedbackList->size(), 1u);
    EXPECT_EQ(record.feedbackList->front().baseProcessId, QStringLiteral("g1"));

    // A task without a group: its child steps start at 0 and the report balances.
    auto task = std::make_shared<TaskVo>(
        TaskVo::fromJson(JsonReader::parse(QStringLiteral(R"({"id":"T","assignedEmployeId":"E1"})"))));
    const qint64 serial = content.takeOver(task, record);
    EXPECT_FALSE(record.groupNo);
    EXPECT_TRUE(content.loading());
    content.taskLoaded(task, record);
    content.stepsLoaded(
        {TaskProcessVo::fromJson(JsonReader::parse(QStringLiteral(R"({"baseProcessId":"g1"})"))),
         TaskProcessVo::fromJson(
             JsonReader::parse(QStringLiteral(R"({"baseProcessId":"g2","parentProcessId":"g1"})")))});
    EXPECT_TRUE(content.isCurrent(serial));
    EXPECT_FALSE(content.loading());
    ProductionReportLogic::buildRows(node, record, content, kReportTypes);
    EXPECT_EQ(reportNumbers(record), (QStringList{"4", "0"}));
    EXPECT_EQ(record.feedbackList->back().processParentId, QStringLiteral("g1"));
    EXPECT_EQ(record.feedbackList->front().employeId, QStringLiteral("E1"));

    // A newer takeover makes the older answers stale; no task means group 1 and nothing to load.
    content.takeOver(nullptr, record);
    EXPECT_FALSE(content.isCurrent(serial));
    EXPECT_FALSE(content.loading());
    EXPECT_FALSE(content.taskProcessList());
    EXPECT_EQ(record.groupNo, 1);
}

TEST(ProductionReportLogicTest, NumberingReturnsTypedDistributionsToTheReportCount) {
    StockAllocationVo record = reportRecord(R"({"number":"10","unitId":"box","feedbackList":[
      {"baseProcessId":"A","number":"6","unitId":"pc"},{"baseProcessId":"A2","memo":"alt:A","number":"4"}]})");
    ProductionReportLogic::numberRows(record);
    EXPECT_EQ(reportNumbers(record), (QStringList{"10", "0"}));
    EXPECT_EQ(record.feedbackList->front().unitId, QStringLiteral("box"));
    record.groupNo = 2;
    ProductionReportLogic::numberRows(record);
    EXPECT_EQ(reportNumbers(record), (QStringList{"10", "10"}));
    record.number.reset();
    ProductionReportLogic::numberRows(record);
    EXPECT_EQ(reportNumbers(record), (QStringList{"0", "0"}));
}

TEST(ProductionReportLogicTest, MaterialsCoverGoodAndBadOutput) {
    TagTestUnits units;
    auto material = std::make_shared<StockVo>();
    material->number = tagDec("2");  // 2 kg per piece
    material->baseNum = tagDec("1");
    auto third = std::make_shared<StockVo>();
    third->number = tagDec("2");
    third->baseNum = tagDec("1");
    auto broken = std::make_shared<StockVo>();
    broken->baseNum = tagDec("0");
    struct Case {
        const char* name;
        const char* record;
        std::vector<std::shared_ptr<StockVo>> materials;
        const char* unit;
        const char* number;  // null: none
        const char* bad;
    };
    const std::vector<Case> cases{
        {"ten pieces, one bad",
         R"({"number":"10","unitId":"pc","feedbackList":[{"badNumber":"1"}]})",
         {material},
         "kg",
         "-22",
         "-2"},
        {"nothing entered", R"({"unitId":"pc","feedbackList":[{}]})", {material}, "kg", nullptr, nullptr},
        {"bad output alone",
         R"({"unitId":"pc","feedbackList":[{"badNumber":"-3"}]})",
         {material},
         "kg",
         "-6",
         "-6"},
        {"boxes reported", R"({"number":"1","unitId":"box"})", {material}, "kg", "-24", nullptr},
        {"factor 3 is cut", R"({"number":"10","unitId":"pc"})", {third}, "tri", "-6.6666", nullptr},
        {"relation of 0 gives none", R"({"number":"10","unitId":"pc"})", {broken}, "kg", nullptr, nullptr},
        {"row without material", R"({"number":"10","unitId":"pc"})", {}, "kg", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        StockAllocationVo record = reportRecord(c.record);
        record.convertList = std::vector<StockConvertVo>(1);
        record.convertList->front().unitId = tagText(c.unit);
        record.convertList->front().number = tagDec("-99");
        ProductionReportLogic::changeNumber(record, c.materials, QStringLiteral("pc"), units.units);
        const StockConvertVo& row = record.convertList->front();
        EXPECT_EQ(row.number, c.number ? std::optional<Decimal>(tagDec(c.number)) : std::nullopt) << c.name;
        EXPECT_EQ(row.badNumber, c.bad ? std::optional<Decimal>(tagDec(c.bad)) : std::nullopt) << c.name;
    }
}

TEST(ProductionReportLogicTest, ConsumptionAloneLeavesTheWorkersRowCounts) {
    TagTestUnits units;
    auto material = std::make_shared<StockVo>();
    material->number = tagDec("3");
    material->baseNum = tagDec("2");
    const char* json = R"({"number":"10","unitId":"pc","feedbackList":[
      {"baseProcessId":"A","number":"7","unitId":"pc","badNumber":"2"},
      {"baseProcessId":"A2","memo":"alt:A","number":"3","unitId":"pc"}]})";
    struct Case {
        const char* name;
        bool whole;
        QStringList rows;
    };
    for (const Case& c :
         {Case{"consumption alone", false, {"7", "3"}}, Case{"whole change", true, {"10", "0"}}}) {
        StockAllocationVo record = reportRecord(json);
        record.convertList = std::vector<StockConvertVo>(1);
        record.convertList->front().unitId = QStringLiteral("pc");
        if (c.whole)
            ProductionReportLogic::changeNumber(record, {material}, QStringLiteral("pc"), units.units);
        else
            ProductionReportLogic::recalculateMaterialConsumption(record, {material}, QStringLiteral("pc"),
                                                                  units.units);
        EXPECT_EQ(reportNumbers(record), c.rows) << c.name;
        // (10 good + 2 bad) x 3 / 2, the bad share 2 x 3 / 2.
        EXPECT_EQ(record.convertList->front().number, std::optional<Decimal>(tagDec("-18"))) << c.name;
        EXPECT_EQ(record.convertList->front().badNumber, std::optional<Decimal>(tagDec("-3"))) << c.name;
    }
}

TEST(ProductionReportLogicTest, ChecksBeforeSavingNameTheFirstFault) {
    struct Case {
        const char* name;
        const char* record;
        bool loading;
        QString expected;
    };
    const char* rows = R"("feedbackList":[{"baseProcessId":"A","processName":"粗车","number":"%1"},
      {"baseProcessId":"A2","memo":"alt:A","processName":"数控车","number":"%2"},
      {"baseProcessId":"B","processName":"检验","number":"%3","memo":"req","employeId":"E"}])";
    auto report = [rows](const char* number, const char* a, const char* a2, const char* b) -> QString {
        return QStringLiteral(R"({"number":"%1",)").arg(QString::fromUtf8(number)) +
               QString::fromUtf8(rows).arg(QString::fromUtf8(a), QString::fromUtf8(a2),
                                           QString::fromUtf8(b)) +
               QStringLiteral("}");
    };
    const std::vector<std::pair<QString, QString>> table{
        {report("5", "5", "0", "5"), QString()},
        {report("5", "3", "2", "5"), QString()},
        {report("5", "3", "2", "4"),
         QStringLiteral("【检验】及其替代工序的合格数之和 (4) 必须等于目标合格数 (5)")},
        {report("5", "3", "1", "5"),
         QStringLiteral("【粗车】及其替代工序的合格数之和 (4) 必须等于目标合格数 (5)")},
        {report("12.5", "12.5", "0", "10"),
         QStringLiteral("【检验】及其替代工序的合格数之和 (10) 必须等于目标合格数 (12.5)")},
        {report("0", "3", "0", "1"), QString()},  // a report of 0 compares no sums
    };
    for (const auto& [json, expected] : table) {
        const StockAllocationVo record = reportRecord(json);
        EXPECT_EQ(ProductionReportLogic::validateRows(record, false), expected) << json.toStdString();
    }
    const std::vector<Case> cases{
        {"loading", R"({"number":"1"})", true, QStringLiteral("派工内容尚未加载，请稍候")},
        {"bad without employee",
         R"({"number":"1","feedbackList":[{"processName":"车","number":"1","badNumber":"2"}]})", false,
         QStringLiteral("工序【车】填写了不良数，必须选择责任员工")},
        {"required with good",
         R"({"number":"1","feedbackList":[{"processName":"检","number":"1","memo":"req","employeId":""}]})",
         false, QStringLiteral("工序【检】为必填项且分配了合格数，必须选择加工员工")},
        {"required with 0 good",
         R"({"number":"0","feedbackList":[{"processName":"检","number":"0","memo":"req"}]})", false,
         QString()},
        {"only an alternative names the key",
         R"({"number":"2","feedbackList":[{"memo":"alt:X","processName":"替","number":"1"}]})", false,
         QStringLiteral("【替】及其替代工序的合格数之和 (1) 必须等于目标合格数 (2)")},
        {"group rules",
         R"({"groupNo":1,"number":"1","feedbackList":[{"processName":"车","number":"-1","employeId":"E"}]})",
         false, QStringLiteral("报工数量不能为负数")},
        {"no rows", R"({"number":"3"})", false, QString()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ProductionReportLogic::validateRows(reportRecord(c.record), c.loading), c.expected)
            << c.name;
}

TEST(ProductionReportLogicTest, GroupChoiceOnlyForSeveralGroupsWithoutTask) {
    const StockVo grouped =
        reportNode(R"({"id":"N","nodeProcessList":[{"id":"a","groupNo":3},{"id":"b","groupNo":1}]})");
    const auto choices = ProductionReportLogic::groupChoices(grouped, StockAllocationVo());
    ASSERT_EQ(choices.size(), 2u);
    EXPECT_EQ(choices[0], (std::pair<qint64, QString>(1, QStringLiteral("主工序"))));
    EXPECT_EQ(choices[1], (std::pair<qint64, QString>(3, QStringLiteral("替代工序3"))));
    EXPECT_TRUE(ProductionReportLogic::groupChoices(grouped, reportRecord(R"({"taskId":"T"})")).empty());
    EXPECT_TRUE(
        ProductionReportLogic::groupChoices(
            reportNode(R"({"id":"N","nodeProcessList":[{"id":"a","groupNo":1}]})"), StockAllocationVo())
            .empty());
    EXPECT_TRUE(
        ProductionReportLogic::groupChoices(
            reportNode(
                R"({"type":"Outsource","nodeProcessList":[{"id":"a","groupNo":1},{"id":"b","groupNo":2}]})"),
            StockAllocationVo())
            .empty());
}

TEST(ProductionReportLogicTest, ReportTypeAndMaterialSource) {
    const StockVo plain = reportNode(R"({"id":"N"})");
    const StockVo outsource = reportNode(R"({"id":"N","type":"Outsource"})");
    const StockVo purchase = reportNode(R"({"id":"N","type":"Purchase"})");
    EXPECT_EQ(ProductionReportLogic::reportType(plain), QStringLiteral("RS"));
    EXPECT_EQ(ProductionReportLogic::reportType(outsource), QStringLiteral("RW"));
    const std::optional<QString> s = QStringLiteral("S");
    EXPECT_EQ(ProductionReportLogic::materialSourceType(false, s, plain, s), QStringLiteral("D"));
    EXPECT_EQ(ProductionReportLogic::materialSourceType(true, s, outsource, std::nullopt),
              QStringLiteral("S"));
    EXPECT_EQ(ProductionReportLogic::materialSourceType(true, std::nullopt, purchase, s),
              QStringLiteral("D"));
    EXPECT_EQ(ProductionReportLogic::materialSourceType(true, std::nullopt, plain, s), QStringLiteral("S"));
    EXPECT_EQ(ProductionReportLogic::materialSourceType(true, std::nullopt, plain, std::nullopt),
              QStringLiteral("D"));
}

}  // namespace

TEST(ProductionReportLogicTest, RetypedCountRecomputesTheBaseAmountTakenFromTags) {
    TagTestUnits units;
    struct Case {
        const char* what;
        const char* before;  // realAmount before, null for never set
        const char* number;
        const char* unit;
        const char* expected;  // "-" for none
    };
    const Case cases[] = {
        {"never taken from tags", nullptr, "5", "box", "-"},
        {"retyped count", "24", "3", "box", "36"},
        {"unit changed", "24", "2", "pc", "2"},
        {"count cleared", "24", nullptr, "box", "-"},
        {"unit cleared", "24", "2", nullptr, "-"},
        {"circular unit chain", "24", "2", "loopA", "-"},
    };
    for (const Case& c : cases) {
        StockAllocationVo record;
        record.number = tagDec("2");
        record.unitId = QStringLiteral("box");
        if (c.before)
            record.realAmount = tagDec(c.before);
        const std::optional<Decimal> number =
            c.number ? std::optional<Decimal>(tagDec(c.number)) : std::nullopt;
        const std::optional<QString> unit =
            c.unit ? std::optional<QString>(QString::fromLatin1(c.unit)) : std::nullopt;
        ProductionReportLogic::quantityTyped(record, number, unit, units.units);
        EXPECT_EQ(record.number, number) << c.what;
        EXPECT_EQ(record.unitId, unit) << c.what;
        EXPECT_EQ(record.realAmount ? record.realAmount->toString() : QStringLiteral("-"),
                  QString::fromLatin1(c.expected))
            << c.what;
    }
}
