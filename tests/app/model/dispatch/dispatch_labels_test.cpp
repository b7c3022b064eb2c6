#include "model/dispatch/dispatch_labels.h"

#include "model/dispatch/dispatch_adoption_vo.h"
#include "utils/json_reader.h"

#include <gtest/gtest.h>
#include <functional>

namespace {

template <class T>
T labelRecord(const char* json) {
    return T::fromJson(JsonReader::parse(QString::fromUtf8(json)));
}

}  // namespace

TEST(DispatchLabels, CodesAndTheirFallbacks) {
    using Label = std::function<QString(const std::optional<QString>&)>;
    struct Case {
        Label label;
        std::optional<QString> code;
        const char* text;
    };
    const std::vector<Case> cases = {
        {&DispatchLabels::resourceKind, QStringLiteral("TOOLING"), "工装"},
        {&DispatchLabels::resourceKind, QStringLiteral("ROBOT"), "类型未记录"},
        {&DispatchLabels::resourceKind, std::nullopt, "类型未记录"},
        {&DispatchLabels::adoption, QStringLiteral("QUEUED"), "默认排队"},
        {&DispatchLabels::adoption, QStringLiteral("LATER"), "采用待核实"},
        {&DispatchLabels::adoption, std::nullopt, "采用待核实"},
        {&DispatchLabels::setupBasis, QStringLiteral("TAKEOVER_ASSUMPTION"), "启用接管假设"},
        {&DispatchLabels::setupBasis, std::nullopt, "待核实"},
        {&DispatchLabels::intervalState, QStringLiteral("AVAILABLE"), "可用"},
        {&DispatchLabels::intervalState, QStringLiteral("HALF"), "未知"},
        {&DispatchLabels::intervalReason, QStringLiteral("FINAL_BLOCK"), "请假/维护/停机最终扣除"},
        {&DispatchLabels::intervalReason, QStringLiteral("MOON"), "来源未明确"},
        {&DispatchLabels::releasePhase, QStringLiteral("TOOL_RELEASE"), "解除保留"},
        {&DispatchLabels::releasePhase, QStringLiteral("EXPECTED_OCCUPATION"), "EXPECTED_OCCUPATION"},
        {&DispatchLabels::releasePhase, std::nullopt, "阶段未知"},
        {&DispatchLabels::releaseLifecycle, QStringLiteral("COMPLETION_VOIDED"), "完成事实已撤销"},
        {&DispatchLabels::releaseLifecycle, std::nullopt, "执行状态未知"},
        {&DispatchLabels::applicabilityReason, QStringLiteral("task_tooling_changed"), "当前工单已更换工装"},
        {&DispatchLabels::applicabilityReason, QStringLiteral("other"), "未知"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.label(c.code).toStdString(), c.text)
            << c.code.value_or(QStringLiteral("none")).toStdString();
}

TEST(DispatchLabels, QuantitiesWorksSetupsAndClues) {
    const std::vector<std::pair<const char*, const char*>> quantities = {
        {R"({"baseAmount":"10","baseUnitName":"克","displayAmount":"2.5","displayUnitName":"箱","rounded":false})",
         "2.5箱"},
        {R"({"baseAmount":"10","baseUnitName":"克","displayAmount":"3.33","displayUnitName":"箱","rounded":true})",
         "3.33箱（显示已舍入）"},
        {R"({"baseAmount":"10","baseUnitName":"克"})", "10克"},
    };
    for (const auto& [json, text] : quantities)
        EXPECT_EQ(DispatchLabels::quantity(labelRecord<DispatchSourceQuantityVo>(json)).toStdString(), text)
            << json;
    EXPECT_EQ(DispatchLabels::quantity(std::nullopt), QStringLiteral("未知"));

    EXPECT_EQ(DispatchLabels::workEmployee(labelRecord<DispatchWorkVo>(
                  R"({"processingEmployeeConstrained":false,"resources":[{"kind":"EMPLOYEE","id":"e1"}]})")),
              QStringLiteral("未约束"));
    EXPECT_EQ(DispatchLabels::workEmployee(labelRecord<DispatchWorkVo>(
                  R"({"processingEmployeeConstrained":true,"resources":[{"kind":"MACHINE","id":"m1"}]})")),
              QStringLiteral("未指派 / 待核实"));
    EXPECT_EQ(DispatchLabels::workEmployee(labelRecord<DispatchWorkVo>(
                  R"({"resources":[{"kind":"EMPLOYEE","id":"e1","name":"张师傅"}]})")),
              QStringLiteral("张师傅"));
    EXPECT_EQ(DispatchLabels::setupState(labelRecord<DispatchSetupVo>(R"({"ready":true})")),
              QStringLiteral("准备已具备"));
    EXPECT_EQ(DispatchLabels::setupState(labelRecord<DispatchSetupVo>("{}")),
              QStringLiteral("未就绪 / 保留待处理"));
    const std::vector<std::pair<const char*, bool>> clues = {
        {R"({"uncovered":{"baseAmount":"0.5"}})", true},
        {R"({"uncovered":{"baseAmount":"0"}})", false},
        {R"({"uncovered":{"baseAmount":"-1"}})", false},
        {R"({"uncovered":{"baseAmount":"五"}})", false},
        {R"({})", false},
    };
    for (const auto& [json, offers] : clues)
        EXPECT_EQ(DispatchLabels::offersSupplement(labelRecord<DispatchMaterialClueVo>(json).uncovered),
                  offers)
            << json;
}
