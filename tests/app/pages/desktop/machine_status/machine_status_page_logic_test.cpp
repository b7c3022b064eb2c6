// The page's pure rules: area order, block size classes, health colours, zoom text and zoom
// about the centre, and which toolbar controls are shown and enabled.
#include "pages/desktop/machine_status/machine_status_page_logic.h"
#include "model/machine_status/machine_status_board_state.h"
#include "model/sys/common_message.h"

#include <gtest/gtest.h>

namespace {

FactoryAreaVo logicArea(const char* id, std::optional<qint64> orderby, const char* name = nullptr) {
    FactoryAreaVo a;
    a.id = QString::fromUtf8(id);
    a.orderby = orderby;
    if (name)
        a.name = QString::fromUtf8(name);
    return a;
}

QStringList logicIds(const std::vector<FactoryAreaVo>& areas) {
    QStringList out;
    for (const auto& a : areas)
        out << a.id.value_or(QString());
    return out;
}

const DesktopMachineBoardControl& logicControl(const std::vector<DesktopMachineBoardControl>& controls,
                                               const QString& key) {
    for (const auto& c : controls) {
        if (c.key == key)
            return c;
    }
    ADD_FAILURE() << key.toStdString();
    static const DesktopMachineBoardControl none;
    return none;
}

}  // namespace

TEST(MachineStatusPageLogic, FactoryAreasSortByOrderThenNameThenId) {
    EXPECT_EQ(logicIds(machineStatusSortedFactoryAreas(
                  {logicArea("a2", 2), logicArea("none", std::nullopt), logicArea("a1", 1)})),
              (QStringList{u"a1"_qs, u"a2"_qs, u"none"_qs}));
    EXPECT_EQ(logicIds(machineStatusSortedFactoryAreas({logicArea("z", std::nullopt, "同名"),
                                                        logicArea("b", std::nullopt, "同名"),
                                                        logicArea("c", 5, "乙"), logicArea("d", 5, "甲")})),
              (QStringList{u"c"_qs, u"d"_qs, u"b"_qs, u"z"_qs}));  // "乙" < "甲" in code units
    EXPECT_EQ(machineStatusAreaLabel(logicArea("x", 1)), u"x"_qs);
    FactoryAreaVo nameless;
    EXPECT_EQ(machineStatusAreaLabel(nameless), u"未命名厂区"_qs);
}

TEST(MachineStatusPageLogic, BlockSizeClassesPaddingAndDotOffsets) {
    struct Case {
        QSizeF room;
        DesktopMachineBlockSize size;
        double padding;
        double dotsTop;
    };
    const Case cases[] = {
        {{140, 120}, DesktopMachineBlockSize::compact, 6, 94},
        {{180, 110}, DesktopMachineBlockSize::spacious, 10, 88},
        {{150, 200}, DesktopMachineBlockSize::spacious, 10, 86},
        {{150, 100}, DesktopMachineBlockSize::regular, 10, 64},
        {{150, 91}, DesktopMachineBlockSize::compact, 6, 65},
        {{0, 0}, DesktopMachineBlockSize::spacious, 10, 88},  // unbounded: 210 × 112
    };
    for (const Case& c : cases) {
        const auto m = DesktopMachineBlockMetrics::of(c.room);
        EXPECT_EQ(m.size, c.size) << c.room.width() << "x" << c.room.height();
        EXPECT_EQ(m.padding, c.padding) << c.room.width() << "x" << c.room.height();
        EXPECT_EQ(m.dotsTop, c.dotsTop) << c.room.width() << "x" << c.room.height();
        EXPECT_EQ(m.showsPills, c.size == DesktopMachineBlockSize::spacious);
        EXPECT_EQ(m.nameFontSize, c.size == DesktopMachineBlockSize::compact ? 11 : 12);
    }
}

TEST(MachineStatusPageLogic, HealthColoursAndFallbackTexts) {
    EXPECT_EQ(MachineHealthStatus::colorOf(u"abnormal"_qs), QColor(0xE8, 0x4D, 0x37));
    EXPECT_EQ(MachineHealthStatus::colorOf(u"fault"_qs), QColor(0xE8, 0x4D, 0x37));
    EXPECT_EQ(MachineHealthStatus::colorOf(u"warning"_qs), QColor(0xFF, 0x85, 0x07));
    EXPECT_EQ(MachineHealthStatus::colorOf(u"maintaining"_qs), QColor(0x37, 0x80, 0xF4));
    EXPECT_EQ(MachineHealthStatus::colorOf(u"stopped"_qs), QColor(0x2E, 0xB4, 0x9B));
    EXPECT_EQ(MachineHealthStatus::colorOf(std::nullopt), QColor(0x2E, 0xB4, 0x9B));
    MachineVo bare;
    EXPECT_EQ(desktopMachineBlockFallbackTitle(bare), u"未命名设备"_qs);
    EXPECT_EQ(desktopMachineBlockSubtitle(bare), u"-"_qs);
    bare.modelNumber = u"M-7"_qs;
    EXPECT_EQ(desktopMachineBlockSubtitle(bare), u"M-7"_qs);
    bare.id = u"T1"_qs;
    EXPECT_EQ(desktopMachineBlockFallbackTitle(bare), u"T1"_qs);
    EXPECT_EQ(desktopMachineBlockSubtitle(bare), u"T1"_qs);
}

TEST(MachineStatusPageLogic, ZoomTextAndEntry) {
    EXPECT_EQ(machineStatusZoomText(0.125), u"12.5"_qs);
    EXPECT_EQ(machineStatusZoomText(0.25), u"25"_qs);
    EXPECT_EQ(machineStatusZoomText(1.0), u"100"_qs);
    EXPECT_EQ(machineStatusZoomText(0.9996), u"100"_qs);
    EXPECT_EQ(machineStatusParseZoomText(u"150"_qs), 1.5);
    EXPECT_EQ(machineStatusParseZoomText(u" 50% "_qs), 0.5);
    for (const QString& bad : {u""_qs, u"."_qs, u"0"_qs, u"abc"_qs, u"%"_qs, u"1e999"_qs})
        EXPECT_FALSE(machineStatusParseZoomText(bad)) << bad.toStdString();
}

TEST(MachineStatusPageLogic, ZoomClampsAndKeepsTheCentrePoint) {
    const QSizeF canvas(4000, 2400), viewport(1000, 600);
    const MachineStatusCanvasView start{1.0, QPointF(-300, -200)};
    struct Case {
        double requested;
        double expected;
    };
    for (const Case c : {Case{0.5, 0.5}, Case{0.1, 0.25}, Case{5.0, 3.0}}) {
        const auto next = machineStatusZoomAboutCentre(start, c.requested, canvas, viewport);
        ASSERT_TRUE(next);
        EXPECT_DOUBLE_EQ(next->scale, c.expected);
        // The scene point under the centre before is under it after.
        const QPointF before = (QPointF(500, 300) - start.offset) / start.scale;
        const QPointF after = (QPointF(500, 300) - next->offset) / next->scale;
        EXPECT_NEAR(before.x(), after.x(), 1e-9);
        EXPECT_NEAR(before.y(), after.y(), 1e-9);
    }
    EXPECT_FALSE(machineStatusZoomAboutCentre(start, 1.00005, canvas, viewport));
    EXPECT_FALSE(machineStatusZoomAboutCentre(start, 0, canvas, viewport));
}

TEST(MachineStatusPageLogic, ToolbarFacesShowDisableAndHide) {
    MachineVo typed;
    typed.id = u"m1"_qs;
    typed.machineTypeId = u"t1"_qs;
    MachineVo untyped;
    untyped.id = u"m2"_qs;
    untyped.machineTypeId = u""_qs;
    FactoryAreaVo area;
    area.id = u"a"_qs;
    MachineStatusBoardState::Changes c;
    c.factoryAreas = std::vector<FactoryAreaVo>{area};
    c.currentFactoryArea = area;
    c.machines = std::vector<MachineVo>{typed, untyped};
    c.isReconciliationMode = true;
    const MachineStatusBoardState production =
        MachineStatusBoardState::initial({}, {}, true).copyWith(std::move(c));

    DesktopMachineBoardToolbarFlags flags;
    flags.boardRead = flags.layoutWrite = flags.eventRead = flags.eventWrite = flags.taskRead = true;
    flags.reconciliationUsable = true;
    auto controls = desktopMachineBoardControls(production, flags);
    EXPECT_FALSE(logicControl(controls, u"machine-status-edit-layout-button"_qs).enabled);  // reconciling
    EXPECT_TRUE(logicControl(controls, u"machine-status-edit-layout-button"_qs).visible);
    EXPECT_FALSE(logicControl(controls, u"machine-status-event-button"_qs).enabled);  // no machine selected
    EXPECT_TRUE(logicControl(controls, u"machine-status-event-list-button"_qs).enabled);
    EXPECT_EQ(logicControl(controls, u"machine-status-tag-reconciliation-button"_qs).text,
              u"退出标签核对"_qs);
    EXPECT_FALSE(logicControl(controls, u"machine-status-schedule-button"_qs).visible);
    EXPECT_TRUE(logicControl(controls, u"machine-status-canvas-zoom-input"_qs).visible);
    flags.immersive = true;
    controls = desktopMachineBoardControls(production, flags);
    EXPECT_FALSE(logicControl(controls, u"machine-status-tag-reconciliation-button"_qs).visible);
    EXPECT_EQ(logicControl(controls, u"machine-status-fullscreen-button"_qs).text, u"退出全屏"_qs);
    flags.boardRead = false;
    controls = desktopMachineBoardControls(production, flags);
    EXPECT_FALSE(logicControl(controls, u"machine-status-global-query-input"_qs).visible);
    EXPECT_FALSE(logicControl(controls, u"machine-status-refresh-button"_qs).enabled);
    flags.boardRead = true;

    MachineStatusBoardState::Changes e;
    e.isReconciliationMode = false;
    e.isEditing = true;
    e.isSaving = true;
    e.selectedMachineId = std::optional<QString>(u"m2"_qs);
    const MachineStatusBoardState editing = production.copyWith(std::move(e));
    flags.scheduleToggle = true;
    controls = desktopMachineBoardControls(editing, flags);
    EXPECT_FALSE(logicControl(controls, u"machine-status-save-layout-button"_qs).enabled);
    EXPECT_FALSE(logicControl(controls, u"machine-status-exit-edit-button"_qs).enabled);
    EXPECT_TRUE(logicControl(controls, u"machine-command-edit"_qs).enabled);
    EXPECT_TRUE(logicControl(controls, u"machine-command-disable"_qs).enabled);
    EXPECT_FALSE(logicControl(controls, u"machine-command-edit-type"_qs).enabled);  // empty type id
    EXPECT_FALSE(logicControl(controls, u"region-command-edit"_qs).enabled);
    EXPECT_FALSE(logicControl(controls, u"machine-status-canvas-zoom-input"_qs).visible);
    EXPECT_FALSE(logicControl(controls, u"machine-status-fullscreen-button"_qs).visible);
    EXPECT_TRUE(logicControl(controls, u"machine-status-schedule-button"_qs).visible);
}

TEST(MachineStatusPageLogic, ShelfLayoutGroupIdFromASaveReplyAndGroupIndex) {
    const auto reply = [](JsonValue result) {
        CommonMessage m(true, u"保存成功"_qs);
        if (const QString* text = result.asString())
            m.resultText = *text;
        m.result = std::move(result);
        return m;
    };
    struct Case {
        const char* name;
        CommonMessage reply;
        std::optional<QString> id;
    };
    const Case cases[] = {
        {"map id, trimmed", reply(JsonValue(JsonObject{{u"id"_qs, JsonValue(u" g9 "_qs)}})), u"g9"_qs},
        {"numeric map id", reply(JsonValue(JsonObject{{u"id"_qs, JsonValue(42.0)}})), u"42"_qs},
        {"map without id", reply(JsonValue(JsonObject{{u"name"_qs, JsonValue(u"A区"_qs)}})), std::nullopt},
        {"map with a blank id", reply(JsonValue(JsonObject{{u"id"_qs, JsonValue(u"  "_qs)}})), std::nullopt},
        {"text result", reply(JsonValue(u" g7 "_qs)), u"g7"_qs},
        {"blank text", reply(JsonValue(u" "_qs)), std::nullopt},
        {"no result", reply(JsonValue()), std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(machineStatusShelfLayoutGroupIdFromSaveResult(c.reply), c.id) << c.name;

    std::vector<ShelfLayoutGroupVo> groups(2);
    groups[0].id = u"a"_qs;
    groups[1].id = u"b"_qs;
    ShelfLayoutGroupVo second;
    second.id = u"b"_qs;
    ShelfLayoutGroupVo blank;
    blank.id = u" "_qs;
    ShelfLayoutGroupVo unknown;
    unknown.id = u"z"_qs;
    EXPECT_EQ(machineStatusShelfLayoutGroupIndex(groups, &second), 1);
    EXPECT_EQ(machineStatusShelfLayoutGroupIndex(groups, nullptr), 2);  // a new group goes last
    EXPECT_EQ(machineStatusShelfLayoutGroupIndex(groups, &blank), 2);
    EXPECT_EQ(machineStatusShelfLayoutGroupIndex(groups, &unknown), 2);
    EXPECT_EQ(machineStatusShelfLayoutGroupIndex({}, nullptr), 0);
}
