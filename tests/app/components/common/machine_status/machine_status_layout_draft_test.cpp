#include "components/common/machine_status/machine_status_layout_draft.h"

#include <gtest/gtest.h>
#include <QSet>
#include <QStringList>
#include <cmath>
#include <functional>
#include <limits>

namespace {

ShelfLayoutGroupVo draftGroup(const QString& id, double x, const QString& name = {}) {
    ShelfLayoutGroupVo group;
    group.id = id;
    group.name = name.isEmpty() ? id : name;
    group.layoutX = x;
    group.layoutY = 10;
    group.layoutWidth = 200;
    group.layoutHeight = 100;
    return group;
}

ShelfVo draftShelf(const QString& id, double x, const QString& groupId = {}, const QString& name = {}) {
    ShelfVo shelf;
    shelf.id = id;
    shelf.name = name.isEmpty() ? id : name;
    if (!groupId.isEmpty())
        shelf.layoutGroupId = groupId;
    shelf.layoutX = x;
    shelf.layoutY = 20;
    shelf.layoutWidth = 80;
    shelf.layoutHeight = 60;
    return shelf;
}

QStringList draftShelfTexts(const std::vector<ShelfVo>& shelves) {
    QStringList out;
    for (const ShelfVo& s : shelves)
        out.append(u"%1:%2:%3"_qs.arg(*s.id, *s.name).arg(*s.layoutX));
    return out;
}

QStringList draftGroupTexts(const std::vector<ShelfLayoutGroupVo>& groups) {
    QStringList out;
    for (const ShelfLayoutGroupVo& g : groups)
        out.append(u"%1:%2:%3"_qs.arg(*g.id, *g.name).arg(*g.layoutX));
    return out;
}

}  // namespace

TEST(MachineStatusLayoutDraftTest, GroupMerge) {
    // Fresh from the server: g1 at 0 named "server", g2 at 0. Draft: g1 dragged to 50 and
    // renamed locally, g3 only in the draft, a blank id ignored.
    const std::vector<ShelfLayoutGroupVo> fresh{draftGroup(u"g1"_qs, 0, u"server"_qs),
                                                draftGroup(u"g2"_qs, 0)};
    struct Case {
        const char* name;
        QSet<QString> formSavedGroups;
        QStringList expected;
    };
    const Case cases[] = {
        {"no form", {}, {u"g1:draft:50"_qs, u"g2:g2:0"_qs, u"g3:g3:7"_qs}},
        // The form's values win, the drag position survives; a form-saved group the server no
        // longer has is not added back.
        {"g1 saved in its form", {u"g1"_qs}, {u"g1:server:50"_qs, u"g2:g2:0"_qs, u"g3:g3:7"_qs}},
        {"g3 saved in its form", {u"g3"_qs}, {u"g1:draft:50"_qs, u"g2:g2:0"_qs}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        MachineStatusLayoutDraft draft;
        draft.shelfLayoutGroups = {draftGroup(u" g1 "_qs, 50, u"draft"_qs), draftGroup(u"g3"_qs, 7),
                                   draftGroup(u"  "_qs, 9)};
        draft.formSavedShelfLayoutGroupIds = k.formSavedGroups;
        QStringList texts = draftGroupTexts(draft.mergeShelfLayoutGroups(fresh));
        texts.replaceInStrings(u" g1 "_qs, u"g1"_qs);
        EXPECT_EQ(texts, k.expected);
    }
}

TEST(MachineStatusLayoutDraftTest, ShelfMerge) {
    // Fresh: s1 standalone, s2 in group g1, s3 standalone. Draft: every shelf moved to 90 and
    // renamed "d", plus s4 that the server no longer returns, plus s5 of group g1.
    const std::vector<ShelfVo> fresh{draftShelf(u"s1"_qs, 0), draftShelf(u"s2"_qs, 0, u"g1"_qs),
                                     draftShelf(u"s3"_qs, 0)};
    struct Case {
        const char* name;
        QSet<QString> formSavedShelves;
        QSet<QString> formSavedGroups;
        QStringList expected;
    };
    const Case cases[] = {
        {"no form", {}, {}, {u"s1:d:90"_qs, u"s2:d:90"_qs, u"s3:d:90"_qs, u"s4:d:90"_qs, u"s5:d:90"_qs}},
        // A form-saved standalone shelf keeps the server's values at the dragged position.
        {"s1 saved",
         {u"s1"_qs},
         {},
         {u"s1:s1:90"_qs, u"s2:d:90"_qs, u"s3:d:90"_qs, u"s4:d:90"_qs, u"s5:d:90"_qs}},
        // A form-saved grouped shelf stays as the server has it.
        {"s2 saved",
         {u"s2"_qs},
         {},
         {u"s1:d:90"_qs, u"s2:s2:0"_qs, u"s3:d:90"_qs, u"s4:d:90"_qs, u"s5:d:90"_qs}},
        // The group form decided about its shelves: s2 stays fresh, s5 is not added back.
        {"g1 saved", {}, {u"g1"_qs}, {u"s1:d:90"_qs, u"s2:s2:0"_qs, u"s3:d:90"_qs, u"s4:d:90"_qs}},
        {"s4 saved but gone", {u"s4"_qs}, {}, {u"s1:d:90"_qs, u"s2:d:90"_qs, u"s3:d:90"_qs, u"s5:d:90"_qs}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        MachineStatusLayoutDraft draft;
        draft.shelves = {draftShelf(u"s1"_qs, 90, {}, u"d"_qs), draftShelf(u"s2"_qs, 90, u"g1"_qs, u"d"_qs),
                         draftShelf(u"s3"_qs, 90, {}, u"d"_qs), draftShelf(u"s4"_qs, 90, {}, u"d"_qs),
                         draftShelf(u"s5"_qs, 90, u"g1"_qs, u"d"_qs)};
        draft.formSavedShelfIds = k.formSavedShelves;
        draft.formSavedShelfLayoutGroupIds = k.formSavedGroups;
        EXPECT_EQ(draftShelfTexts(draft.mergeShelves(fresh)), k.expected);
    }
}

TEST(MachineStatusLayoutDraftTest, NormalizeIdSetTrimsAndDropsBlanks) {
    EXPECT_EQ(MachineStatusLayoutDraft::normalizeIdSet({u" a "_qs, std::nullopt, u"  "_qs, u"b"_qs, u"a"_qs}),
              (QSet<QString>{u"a"_qs, u"b"_qs}));
}

TEST(MachineStatusLayoutSignaturesTest, DoubleKeys) {
    const double inf = std::numeric_limits<double>::infinity();
    const std::pair<std::optional<double>, QString> cases[] = {
        {std::nullopt, QString()},  {120, u"120.0000"_qs},     {100.00004, u"100.0000"_qs},
        {100.0001, u"100.0001"_qs}, {-3.5, u"-3.5000"_qs},     {inf, u"Infinity"_qs},
        {-inf, u"-Infinity"_qs},    {std::nan(""), u"NaN"_qs},
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ(MachineStatusLayoutSignatures::doubleKey(value), text);
}

TEST(MachineStatusLayoutSignaturesTest, ChangeDetection) {
    MachineAreaLayoutVo layout;
    layout.factoryAreaId = u"fa-1"_qs;
    MachineVo machine;
    machine.id = u"m1"_qs;
    machine.layoutX = 100;
    machine.layoutY = 10;
    MachineAreaRegionVo region;
    region.name = u"机加区"_qs;  // no id: keyed by its position
    region.layoutX = 5;
    const std::vector<MachineAreaRegionVo> regions{region};
    const std::vector<MachineVo> machines{machine};
    const std::vector<ShelfLayoutGroupVo> groups{draftGroup(u"g1"_qs, 0)};
    const std::vector<ShelfVo> shelves{draftShelf(u"s1"_qs, 0), draftShelf(u"s2"_qs, 0, u"g1"_qs)};
    const MachineStatusLayoutSignatures::Side fresh{layout, regions, machines, groups, shelves};

    struct Case {
        const char* name;
        std::function<void(MachineAreaLayoutVo&, std::vector<MachineAreaRegionVo>&, std::vector<MachineVo>&,
                           std::vector<ShelfLayoutGroupVo>&, std::vector<ShelfVo>&)>
            edit;
        bool changed;
    };
    const Case cases[] = {
        {"nothing", [](auto&, auto&, auto&, auto&, auto&) {}, false},
        {"machine within four decimals",
         [](auto&, auto&, auto& m, auto&, auto&) { m[0].layoutX = 100.00004; }, false},
        {"machine by 0.0001", [](auto&, auto&, auto& m, auto&, auto&) { m[0].layoutX = 100.0001; }, true},
        {"machine name is no layout", [](auto&, auto&, auto& m, auto&, auto&) { m[0].name = u"x"_qs; },
         false},
        {"gate", [](auto& l, auto&, auto&, auto&, auto&) { l.gateDirection = u"east"_qs; }, true},
        {"gate padded", [](auto& l, auto&, auto&, auto&, auto&) { l.gateDirection = u" south "_qs; }, false},
        {"region colour", [](auto&, auto& r, auto&, auto&, auto&) { r[0].colorHex = u"#FF0000"_qs; }, true},
        {"region added", [](auto&, auto& r, auto&, auto&, auto&) { r.push_back(r[0]); }, true},
        {"group moved", [](auto&, auto&, auto&, auto& g, auto&) { g[0].layoutY = 11; }, true},
        {"grouped shelf moved", [](auto&, auto&, auto&, auto&, auto& s) { s[1].layoutX = 40; }, false},
        {"standalone shelf moved", [](auto&, auto&, auto&, auto&, auto& s) { s[0].layoutX = 40; }, true},
        {"standalone shelf dropped", [](auto&, auto&, auto&, auto&, auto& s) { s.erase(s.begin()); }, true},
        {"shelf joins a group", [](auto&, auto&, auto&, auto&, auto& s) { s[0].layoutGroupId = u"g1"_qs; },
         true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        MachineAreaLayoutVo l = layout;
        auto r = regions;
        auto m = machines;
        auto g = groups;
        auto s = shelves;
        k.edit(l, r, m, g, s);
        EXPECT_EQ(MachineStatusLayoutSignatures::hasLayoutChanges({l, r, m, g, s}, fresh), k.changed);
    }
}
