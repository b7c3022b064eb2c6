#include "components/common/tag/biz_tag_action_planner.h"

#include "model/biz/biz_tag_vo.h"
#include "model/biz/stock_vo.h"
#include "model/biz/task_vo.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

std::shared_ptr<StockVo> planStock(const char* id, const char* name, const char* type = "Production") {
    auto stock = std::make_shared<StockVo>();
    stock->id = QString::fromUtf8(id);
    if (name)
        stock->name = QString::fromUtf8(name);
    stock->type = QString::fromUtf8(type);
    return stock;
}

BizTagVo planTag(const char* status, const char* nodeId, const char* nextNodeId = nullptr,
                 const char* taskId = nullptr) {
    BizTagVo tag;
    tag.tagStatusType = QString::fromUtf8(status);
    if (nodeId)
        tag.nodeId = QString::fromUtf8(nodeId);
    if (nextNodeId)
        tag.nextNodeId = QString::fromUtf8(nextNodeId);
    if (taskId)
        tag.taskId = QString::fromUtf8(taskId);
    return tag;
}

struct PlanSummary {
    QStringList options;  // action:label:shortLabel
    QString recommended;
};

PlanSummary summarize(const BizTagActionPlan& plan) {
    PlanSummary out;
    for (const auto& option : plan.options)
        out.options << option.action + u':' + option.label + u':' + option.shortLabel;
    if (const auto* r = plan.recommended())
        out.recommended = r->action + u':' + r->shortLabel;
    return out;
}

struct PlanCase {
    const char* name;
    BizTagVo tag;
    std::optional<QString> selected;
    QStringList options;
    QString recommended;
};

TEST(BizTagActionPlannerTest, OptionsAndRecommendation) {
    const std::vector<PlanCase> cases = {
        {"stock at home",
         planTag("STOCK", "A"),
         std::nullopt,
         {"STOCK_OUT:甲出料到乙:出料", "DISPATCH:乙派工:下节点派工", "REPORT:乙报工:下节点报工"},
         "DISPATCH:下节点派工"},
        {"stock, next node selected",
         planTag("STOCK", "A"),
         QStringLiteral("B"),
         {"DISPATCH:乙派工:派工", "REPORT:乙报工:报工", "STOCK_OUT:乙出料到丙:出料"},
         "DISPATCH:派工"},
        {"stock at the last node", planTag("STOCK", "C"), std::nullopt, {}, ""},
        {"issued at home with task",
         planTag("OUT_STOCK", "A", "B", "T1"),
         std::nullopt,
         {"UPDATE_TASK:乙修改派工单:修改派工单", "REPORT:乙报工:报工", "STOCK_OUT:乙出料到丙:出料"},
         "REPORT:报工"},
        {"issued at home without task",
         planTag("STOCK_OUT", "A", "B"),
         std::nullopt,
         {"DISPATCH:乙补填派工:补填派工", "REPORT:乙报工:报工", "STOCK_OUT:乙出料到丙:出料"},
         "REPORT:报工"},
        {"task without id", planTag("TASK", "A"), std::nullopt, {}, ""},
        {"task", planTag("TASK", "C", nullptr, "T9"), std::nullopt, {"REPORT:丙入库:入库"}, "REPORT:入库"},
        {"shipped", planTag("SHIPPED", "A"), std::nullopt, {"SHIPPED:已发货:已发货"}, "SHIPPED:已发货"},
        {"unknown status", planTag("LOST", "A"), std::nullopt, {}, ""},
    };
    for (const auto& c : cases) {
        // A → B → C; C is an outsourcing node (入库).
        const BizTagStockPath path(
            {planStock("A", "甲"), planStock("B", "乙"), planStock("C", "丙", "Outsource")});
        const PlanSummary summary = summarize(BizTagActionPlanner::build(path, c.selected, c.tag));
        EXPECT_EQ(summary.options, c.options) << c.name;
        EXPECT_EQ(summary.recommended, c.recommended) << c.name;
    }
}

TEST(BizTagActionPlannerTest, ReportsCarryTheirMaterialsSourceAndTask) {
    auto a = planStock("A", "甲");
    auto b = planStock("B", "乙");
    TaskVo task;
    task.id = QStringLiteral("T1");
    b->taskList = std::vector<TaskVo>{task};
    const BizTagStockPath path({a, b});
    const auto plan = BizTagActionPlanner::build(path, std::nullopt, planTag("OUT_STOCK", "A", "B", "T1"));
    const auto* report = plan.optionFor(QStringLiteral("REPORT"));
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(report->materialsSource, QStringLiteral("D"));
    ASSERT_TRUE(report->task);
    EXPECT_EQ(report->task->stockNode, b) << "the found work order takes the node";
    EXPECT_EQ(plan.optionFor(QStringLiteral("SHIPPED")), nullptr);

    // A task not on the path is made up from the tag.
    BizTagVo tag = planTag("TASK", "A", nullptr, "T7");
    tag.belongItemId = QStringLiteral("I1");
    const auto made = BizTagActionPlanner::build(path, std::nullopt, tag);
    ASSERT_EQ(made.options.size(), 1u);
    ASSERT_TRUE(made.options[0].task);
    EXPECT_EQ(made.options[0].task->id, QStringLiteral("T7"));
    EXPECT_EQ(made.options[0].task->nodeId, QStringLiteral("A"));
    EXPECT_EQ(made.options[0].task->belongItemId, QStringLiteral("I1"));
    EXPECT_EQ(made.options[0].materialsSource, QStringLiteral("S"));
}

TEST(BizTagActionPlannerTest, PathLookups) {
    auto empty = planStock("", nullptr);
    auto x = planStock("X", nullptr);
    x->partName = QStringLiteral("件");
    const BizTagStockPath path({x, empty});
    EXPECT_EQ(path.stockOf(QString()), nullptr);
    EXPECT_EQ(path.stockOf(QStringLiteral("X")), x);
    EXPECT_EQ(path.nextOf(x), empty);
    EXPECT_EQ(x->nextNodeId, QString()) << "linked to the following entry's id";
    EXPECT_EQ(path.nextOf(empty), nullptr);
    EXPECT_EQ(BizTagStockPath({}).firstOrNull(), nullptr);

    const auto shipped =
        BizTagActionPlanner::build(BizTagStockPath({}), std::nullopt, planTag("SHIPPED", "A"));
    ASSERT_EQ(shipped.options.size(), 1u);
    EXPECT_EQ(shipped.options[0].stock, nullptr);
    EXPECT_EQ(shipped.recommended(), &shipped.options[0]);
}

TEST(BizTagActionPlannerTest, InitialSelectedNode) {
    EXPECT_EQ(BizTagActionPlanner::initialSelectedNodeId(planTag("OUT_STOCK", "A", "B")),
              QStringLiteral("B"));
    EXPECT_EQ(BizTagActionPlanner::initialSelectedNodeId(planTag("OUT_STOCK", "A")), QStringLiteral("A"));
    EXPECT_EQ(BizTagActionPlanner::initialSelectedNodeId(planTag("STOCK", "A", "B")), QStringLiteral("A"));
    EXPECT_EQ(BizTagActionPlanner::initialSelectedNodeId(planTag("STOCK", nullptr, "B")),
              QStringLiteral("B"));
}

}  // namespace
