#include "model/machine_status/machine_status_board_state.h"

#include <gtest/gtest.h>

namespace {

MachineTypeVo boardStateType(std::optional<QString> id, const QString& name) {
    MachineTypeVo type;
    type.id = std::move(id);
    type.name = name;
    return type;
}

MachineVo boardStateMachine(const QString& id, std::optional<QString> typeId) {
    MachineVo machine;
    machine.id = id;
    machine.machineTypeId = std::move(typeId);
    return machine;
}

}  // namespace

TEST(MachineStatusBoardStateTest, InitialIsAnEmptyBoardOnADefaultCanvas) {
    const auto state = MachineStatusBoardState::initial({}, {}, true);
    EXPECT_EQ(state.areaLayout().canvasWidth, 2000);
    EXPECT_EQ(state.areaLayout().canvasHeight, 1200);
    EXPECT_EQ(state.areaLayout().gateDirection, u"south");
    EXPECT_FALSE(state.areaLayout().factoryAreaId.has_value());
    EXPECT_FALSE(state.currentFactoryArea().has_value());
    EXPECT_EQ(state.auxiliaryPanel(), MachineStatusAuxiliaryPanel::none);
    EXPECT_EQ(state.activeReconciliationFilter(), TagReconciliationFilter::tagConflict);
    EXPECT_EQ(state.reconciliationTotal(), 0);
    EXPECT_TRUE(state.showShelfLayer());
    EXPECT_TRUE(state.machines().isEmpty());
    EXPECT_TRUE(state.machineTypeById().isEmpty());
    EXPECT_FALSE(state.isLoading());
    EXPECT_EQ(state.globalQuery(), u"");
}

TEST(MachineStatusBoardStateTest, MachineTypeMapSkipsEmptyIdsAndKeepsFirstPositionWithLastValue) {
    const auto map = MachineStatusBoardState::machineTypeMapOf(
        {boardStateType(u"a"_qs, u"first"_qs), boardStateType(u""_qs, u"blank"_qs),
         boardStateType(std::nullopt, u"none"_qs), boardStateType(u"b"_qs, u"bee"_qs),
         boardStateType(u"a"_qs, u"fourth"_qs)});
    ASSERT_EQ(map.size(), 2);
    EXPECT_EQ(map.keys(), (QStringList{u"a"_qs, u"b"_qs}));
    EXPECT_EQ(map.find(u"a"_qs)->name, u"fourth");
}

TEST(MachineStatusBoardStateTest, ClearFlagWinsOverAGivenValue) {
    const auto base = MachineStatusBoardState::initial({}, {}, true);
    struct Case {
        const char* name;
        std::function<void(MachineStatusBoardState::Changes&)> set;
        std::function<bool(const MachineStatusBoardState&)> isNull;
    };
    FactoryAreaVo area;
    area.id = u"fa"_qs;
    TagReconciliationTask task;
    task.status = u"RUNNING"_qs;
    const std::vector<Case> cases = {
        {"area",
         [&](auto& c) {
             c.currentFactoryArea = area;
             c.clearCurrentFactoryArea = true;
         },
         [](const auto& s) { return !s.currentFactoryArea(); }},
        {"machine",
         [](auto& c) {
             c.selectedMachineId = u"m"_qs;
             c.clearSelectedMachine = true;
         },
         [](const auto& s) { return !s.selectedMachineId(); }},
        {"region",
         [](auto& c) {
             c.selectedAreaRegionId = u"r"_qs;
             c.clearSelectedAreaRegion = true;
         },
         [](const auto& s) { return !s.selectedAreaRegionId(); }},
        {"shelf",
         [](auto& c) {
             c.selectedShelfId = u"s"_qs;
             c.clearSelectedShelf = true;
         },
         [](const auto& s) { return !s.selectedShelfId(); }},
        {"group",
         [](auto& c) {
             c.selectedShelfLayoutGroupId = u"g"_qs;
             c.clearSelectedShelfLayoutGroup = true;
         },
         [](const auto& s) { return !s.selectedShelfLayoutGroupId(); }},
        {"task",
         [&](auto& c) {
             c.reconciliationTask = task;
             c.clearReconciliationTask = true;
         },
         [](const auto& s) { return !s.reconciliationTask(); }},
        {"reconciliation group",
         [](auto& c) {
             c.selectedReconciliationGroupKey = u"n::b"_qs;
             c.clearSelectedReconciliationGroup = true;
         },
         [](const auto& s) { return !s.selectedReconciliationGroupKey(); }},
    };
    for (const Case& item : cases) {
        // Start from a state where the field is set, so that the clear has something to do.
        MachineStatusBoardState::Changes fill;
        fill.currentFactoryArea = area;
        fill.selectedMachineId = u"x"_qs;
        fill.selectedAreaRegionId = u"x"_qs;
        fill.selectedShelfId = u"x"_qs;
        fill.selectedShelfLayoutGroupId = u"x"_qs;
        fill.reconciliationTask = task;
        fill.selectedReconciliationGroupKey = u"x"_qs;
        const auto filled = base.copyWith(fill);
        ASSERT_FALSE(item.isNull(filled)) << item.name;
        MachineStatusBoardState::Changes changes;
        item.set(changes);
        EXPECT_TRUE(item.isNull(filled.copyWith(changes))) << item.name;
        // An absent value keeps the field: nothing but the clear flag makes it null.
        EXPECT_FALSE(item.isNull(filled.copyWith({}))) << item.name;
    }
}

TEST(MachineStatusBoardStateTest, CopyWithSharesUntouchedListsAndNeverTheCallersVector) {
    std::vector<MachineVo> machines{boardStateMachine(u"m1"_qs, std::nullopt)};
    MachineStatusBoardState::Changes changes;
    changes.machines = machines;
    const auto state = MachineStatusBoardState::initial({}, {}, true).copyWith(changes);
    machines.push_back(boardStateMachine(u"m2"_qs, std::nullopt));
    machines[0].id = u"changed"_qs;
    ASSERT_EQ(state.machines().size(), 1);
    EXPECT_EQ(state.machines()[0].id, u"m1");

    MachineStatusBoardState::Changes query;
    query.globalQuery = u"abc"_qs;
    const auto next = state.copyWith(query);
    EXPECT_TRUE(next.machines().sharesWith(state.machines()));
    EXPECT_TRUE(next.shelves().sharesWith(state.shelves()));
    EXPECT_EQ(next.globalQuery(), u"abc");
    EXPECT_EQ(state.globalQuery(), u"");
}

TEST(MachineStatusBoardStateTest, SelectedGettersFollowTheIds) {
    MachineStatusBoardState::Changes changes;
    changes.machines = std::vector<MachineVo>{
        boardStateMachine(u"m1"_qs, u"t1"_qs), boardStateMachine(u"m2"_qs, u""_qs),
        boardStateMachine(u"m3"_qs, std::nullopt), boardStateMachine(u"m4"_qs, u"missing"_qs)};
    const auto base =
        MachineStatusBoardState::initial({}, {boardStateType(u"t1"_qs, u"lathe"_qs)}, true).copyWith(changes);
    struct Case {
        QString machineId;
        bool machineFound;
        std::optional<QString> typeName;
    };
    const std::vector<Case> cases = {
        {u"m1"_qs, true, u"lathe"_qs},     {u"m2"_qs, true, std::nullopt},   {u"m3"_qs, true, std::nullopt},
        {u"m4"_qs, true, std::nullopt},    {u" m1"_qs, false, std::nullopt},  // ids are compared exactly
        {u"nope"_qs, false, std::nullopt},
    };
    for (const Case& item : cases) {
        MachineStatusBoardState::Changes select;
        select.selectedMachineId = item.machineId;
        const auto state = base.copyWith(select);
        EXPECT_EQ(state.selectedMachine() != nullptr, item.machineFound) << item.machineId.toStdString();
        const MachineTypeVo* type = state.selectedMachineType();
        EXPECT_EQ(type ? type->name : std::nullopt, item.typeName) << item.machineId.toStdString();
    }
    EXPECT_EQ(base.selectedShelf(), nullptr);
    EXPECT_EQ(base.selectedAreaRegion(), nullptr);
    EXPECT_EQ(base.selectedShelfLayoutGroup(), nullptr);
}
