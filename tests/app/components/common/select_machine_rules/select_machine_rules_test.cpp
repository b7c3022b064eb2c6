#include "components/common/select_machine_rules/select_machine_rules.h"

#include "model/basic/local/machine_vo.h"

#include <gtest/gtest.h>
#include <QStringList>

namespace {

MachineVo machineRulesMachine(std::optional<QString> type, std::optional<QString> area) {
    MachineVo m;
    m.id = QStringLiteral("m");
    m.machineTypeId = std::move(type);
    m.managedAreaId = std::move(area);
    return m;
}

}  // namespace

TEST(SelectMachineRules, BadgeTextFallsBackToTheAreaIdAndSaysWhenNoAreaIsSet) {
    const auto names = [](const QString& id) {
        return id == u"w1" ? QStringLiteral(" 一车间 ") : id == u"w2" ? QStringLiteral("  ") : QString();
    };
    struct Case {
        std::optional<QString> area;
        QString label;
    };
    for (const Case& c : {Case{std::nullopt, "未设置辖区"}, Case{QString(), "未设置辖区"},
                          Case{"w1", "一车间"}, Case{"w2", "w2"}, Case{"w9", "w9"}})
        EXPECT_EQ(machineAssignAreaLabel(machineRulesMachine(std::nullopt, c.area), names), c.label);
}

TEST(SelectMachineRules, TypeFiltersAndHighlight) {
    const MachineVo m = machineRulesMachine(QStringLiteral("t1"), QStringLiteral("w1"));
    EXPECT_TRUE(machineMatchesAssignDeviceFilter(m, std::nullopt));
    EXPECT_FALSE(machineMatchesAssignDeviceFilter(m, QStringLiteral("t2")));
    EXPECT_TRUE(machinePassesTypeFilters(m, std::nullopt, QStringList{"t1", "t1"}));
    EXPECT_FALSE(machinePassesTypeFilters(m, std::nullopt, QStringList{"t1", "t2"}))
        << "one machine, one type";
    EXPECT_TRUE(machinePassesTypeFilters(m, std::nullopt, QStringList{}));
    EXPECT_TRUE(machineIsInCurrentManagedArea(m, QStringLiteral("w1")));
    EXPECT_FALSE(machineIsInCurrentManagedArea(m, QString()));
    EXPECT_FALSE(machineIsInCurrentManagedArea(m, std::nullopt));
    EXPECT_FALSE(
        machineIsInCurrentManagedArea(machineRulesMachine(QStringLiteral("t1"), std::nullopt), QString()));
}
