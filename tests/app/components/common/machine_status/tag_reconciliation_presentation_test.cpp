#include "components/common/machine_status/tag_reconciliation_presentation.h"

#include <gtest/gtest.h>

namespace {

TagReconciliationLocation presentationLocation(std::optional<QString> area, const QString& shelf,
                                               std::optional<QString> name = std::nullopt, qint64 tags = 1) {
    TagReconciliationLocation location;
    location.factoryAreaId = std::move(area);
    location.shelfId = shelf;
    location.shelfName = std::move(name);
    location.tagCount = tags;
    return location;
}

TagReconciliationGroup presentationGroup(const QString& node, const QString& batch, const QString& type,
                                         std::vector<TagReconciliationLocation> locations = {}) {
    TagReconciliationGroup group;
    group.nodeId = node;
    group.batchId = batch;
    group.anomalyType = type;
    group.locations = std::move(locations);
    return group;
}

FactoryAreaVo presentationArea(const QString& id, const QString& name) {
    FactoryAreaVo area;
    area.id = id;
    area.name = name;
    return area;
}

JsonObject presentationTag(const QString& id, const QString& shelf, const QString& node,
                           const QString& batch) {
    BizTagVo tag;
    tag.id = id;
    tag.shelfId = shelf;
    tag.nodeId = node;
    tag.batchId = batch;
    tag.number = Decimal(1);
    return tag.toJson().toObject();
}

ShelfVo presentationShelf(const QString& id, std::vector<JsonObject> tags) {
    ShelfVo shelf;
    shelf.id = id;
    shelf.tagList = std::move(tags);
    return shelf;
}

// A board of area fa-1 in reconciliation mode: n1/b1 lies on s1 (and per the server also on
// s2, whose own list disagrees, and on x9 in fa-2), n2/b2 is uncovered, n3/b3 is ignored.
MachineStatusBoardState presentationState(
    bool mode, std::optional<QString> selected, bool showShelves = true,
    TagReconciliationFilter filter = TagReconciliationFilter::tagConflict) {
    MachineStatusBoardState state =
        MachineStatusBoardState::initial({presentationArea(u"fa-1"_qs, u"一车间"_qs)}, {}, showShelves);
    MachineStatusBoardState::Changes c;
    c.currentFactoryArea = presentationArea(u"fa-1"_qs, u"一车间"_qs);
    c.isReconciliationMode = mode;
    c.activeReconciliationFilter = filter;
    c.shelves = std::vector<ShelfVo>{
        presentationShelf(u"s1"_qs, {presentationTag(u"t1"_qs, u"s1"_qs, u"n1"_qs, u"b1"_qs)}),
        presentationShelf(u"s2"_qs, {presentationTag(u"t2"_qs, u"s2"_qs, u"n9"_qs, u"b9"_qs)}),
        presentationShelf(u"s3"_qs, {presentationTag(u"t3"_qs, u"s3"_qs, u"n4"_qs, u"b4"_qs)})};
    TagReconciliationGroup ignored = presentationGroup(u"n3"_qs, u"b3"_qs, u"TAG_CONFLICT"_qs);
    ignored.ignored = true;
    c.reconciliationGroups =
        std::vector<TagReconciliationGroup>{presentationGroup(u"n1"_qs, u" b1 "_qs, u"TAG_CONFLICT"_qs,
                                                              {presentationLocation(std::nullopt, u"s1"_qs),
                                                               presentationLocation(u"fa-1"_qs, u"s2"_qs),
                                                               presentationLocation(u"fa-2"_qs, u"x9"_qs)}),
                                            presentationGroup(u"n2"_qs, u"b2"_qs, u"UNCOVERED"_qs),
                                            presentationGroup(u"n4"_qs, u"b4"_qs, u"TAG_CONFLICT"_qs,
                                                              {presentationLocation(u"fa-2"_qs, u"s3"_qs)}),
                                            ignored};
    if (selected)
        c.selectedReconciliationGroupKey = *selected;
    return state.copyWith(std::move(c));
}

}  // namespace

TEST(TagReconciliationCanvasPresentationTest, FromState) {
    struct Case {
        const char* name;
        MachineStatusBoardState state;
        QSet<QString> conflict;
        QSet<QString> uncovered;
        QSet<QString> focused;
        std::optional<QString> key;
    };
    const QSet<QString> conflicts{u"n1::b1"_qs, u"n4::b4"_qs};
    const std::vector<Case> cases{
        {"outside the mode nothing shows",
         presentationState(false, u"n1:: b1 "_qs),
         {},
         {},
         {},
         std::nullopt},
        {"the server and the board agree only on s1",
         presentationState(true, u"n1:: b1 "_qs),
         conflicts,
         {},
         {u"s1"_qs},
         u"n1::b1"_qs},
        {"tags only in another area focus nothing",
         presentationState(true, u"n4::b4"_qs),
         conflicts,
         {},
         {},
         u"n4::b4"_qs},
        {"a hidden shelf layer focuses nothing",
         presentationState(true, u"n1:: b1 "_qs, false),
         conflicts,
         {},
         {},
         u"n1::b1"_qs},
        {"a key outside the filter selects nothing",
         presentationState(true, u"n2::b2"_qs),
         conflicts,
         {},
         {},
         std::nullopt},
        {"the uncovered listing",
         presentationState(true, u"n2::b2"_qs, true, TagReconciliationFilter::uncovered),
         {},
         {u"n2::b2"_qs},
         {},
         u"n2::b2"_qs},
        {"the ignored listing marks nothing",
         presentationState(true, {}, true, TagReconciliationFilter::ignored),
         {},
         {},
         {},
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto p = TagReconciliationCanvasPresentation::fromState(c.state);
        EXPECT_EQ(p.conflictKeys, c.conflict);
        EXPECT_EQ(p.uncoveredKeys, c.uncovered);
        EXPECT_EQ(p.focusedShelfIds, c.focused);
        EXPECT_EQ(p.focusActive(), !c.focused.isEmpty());
        EXPECT_EQ(p.focusedReconciliationKey, c.key);
    }
}

TEST(TagReconciliationSelectionContextTest, FromGroups) {
    using K = TagReconciliationSelectionContextKind;
    const std::optional<FactoryAreaVo> current = presentationArea(u"fa-1"_qs, u"一车间"_qs);
    const std::vector<FactoryAreaVo> areas{presentationArea(u"fa-1"_qs, u"一车间"_qs),
                                           presentationArea(u"fa-2"_qs, u"  "_qs),
                                           presentationArea(u""_qs, u"空"_qs)};
    TagReconciliationGroup here = presentationGroup(u"n1"_qs, u"b1"_qs, u"TAG_CONFLICT"_qs,
                                                    {presentationLocation(std::nullopt, u"s1"_qs)});
    TagReconciliationGroup away = presentationGroup(
        u"n2"_qs, u"b2"_qs, u"TAG_CONFLICT"_qs,
        {presentationLocation(u"fa-2"_qs, u"x1"_qs), presentationLocation(u"fa-2"_qs, u"x1"_qs),
         presentationLocation(u"fa-2"_qs, u"x2"_qs), presentationLocation(u"fa-7"_qs, u"y1"_qs)});
    TagReconciliationGroup empty = presentationGroup(u"n3"_qs, u"b3"_qs, u"UNCOVERED"_qs);
    TagReconciliationGroup unlocated = empty;
    unlocated.nodeId = u"n4"_qs;
    unlocated.unlocatedTagCount = 2;
    const std::vector<TagReconciliationGroup> groups{here, away, empty, unlocated};
    struct Case {
        QSet<QString> focused;
        std::optional<QString> key;
        K kind;
    };
    const std::vector<Case> cases{
        {{}, u"nope"_qs, K::none},
        {{u"s1"_qs}, u"n1::b1"_qs, K::currentFactory},
        {{}, u"n1::b1"_qs, K::unavailableOnCanvas},
        {{}, u"n2::b2"_qs, K::otherFactory},
        {{}, u"n3::b3"_qs, K::noTags},
        {{}, u"n4::b3"_qs, K::unknownLocation},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key.value_or(QString()).toStdString());
        const auto context =
            TagReconciliationSelectionContext::fromGroups(c.focused, current, areas, groups, c.key);
        EXPECT_EQ(context.kind, c.kind);
        EXPECT_EQ(context.group.has_value(), c.kind != K::none);
    }
    const auto other =
        TagReconciliationSelectionContext::fromGroups({}, current, areas, groups, u"n2::b2"_qs);
    ASSERT_EQ(other.otherFactoryAreas.size(), 1u);  // fa-7 is not in the list
    EXPECT_EQ(other.otherFactoryAreas[0].id, u"fa-2"_qs);
    EXPECT_EQ(other.factoryAreaNames.value(u"fa-2"_qs), u"未知厂区（fa-2）"_qs);
    EXPECT_EQ(other.factoryAreaNames.value(u"fa-7"_qs), u"未知厂区（fa-7）"_qs);
    EXPECT_EQ(other.shelfCountByArea.value(u"fa-2"_qs), 2);
    EXPECT_EQ(other.shelfCountByArea.value(u"fa-7"_qs), 1);
    EXPECT_EQ(TagReconciliationSelectionContext::fromGroups({u"s1"_qs}, current, areas, groups, u"n1::b1"_qs)
                  .currentShelfCount,
              1);
}

TEST(TagReconciliationSelectionContextTest, LocationSummary) {
    const std::optional<FactoryAreaVo> current = presentationArea(u"fa-1"_qs, u"一车间"_qs);
    const std::vector<FactoryAreaVo> areas{presentationArea(u"fa-1"_qs, u"一车间"_qs),
                                           presentationArea(u"fa-2"_qs, u" "_qs)};
    struct Case {
        std::vector<TagReconciliationLocation> locations;
        qint64 unlocated;
        QString text;
    };
    const std::vector<Case> cases{
        {{}, 0, u"无已知库位"_qs},
        {{}, 3, u"未知位置：3张"_qs},
        {{presentationLocation(std::nullopt, u"s1"_qs, u"A1"_qs),
          presentationLocation(u"fa-1"_qs, u"s9"_qs, u"A1"_qs), presentationLocation(u"fa-1"_qs, u"s2"_qs),
          presentationLocation(u"fa-2"_qs, u"x1"_qs, u"B3"_qs), presentationLocation(u"fa-5"_qs, u"y1"_qs),
          presentationLocation(std::nullopt, u" "_qs, {}, 4)},
         1,
         u"一车间：A1、s2；fa-2：B3；fa-5：y1；未知位置：4张"_qs},
    };
    for (const Case& c : cases) {
        TagReconciliationGroup group = presentationGroup(u"n"_qs, u"b"_qs, u"UNCOVERED"_qs, c.locations);
        group.unlocatedTagCount = c.unlocated;
        EXPECT_EQ(TagReconciliationSelectionContext::locationSummary(current, areas, group), c.text);
    }
    // Without a current area a location without area is "未知厂区".
    TagReconciliationGroup group =
        presentationGroup(u"n"_qs, u"b"_qs, u"UNCOVERED"_qs, {presentationLocation(std::nullopt, u"s1"_qs)});
    EXPECT_EQ(TagReconciliationSelectionContext::locationSummary(std::nullopt, areas, group),
              u"未知厂区：s1"_qs);
}

namespace {

BizTagVo pageRulesTag(std::optional<QString> node, std::optional<QString> batch) {
    BizTagVo tag;
    tag.nodeId = std::move(node);
    tag.batchId = std::move(batch);
    return tag;
}

}  // namespace

TEST(TagReconciliationPageRulesTest, RecheckGroupsOnePerDistinctNodeAndBatchInFirstSeenOrder) {
    struct Case {
        const char* name;
        std::vector<BizTagVo> tags;
        QStringList keys;
    };
    const std::vector<Case> cases{
        {"blank nodes cause none",
         {pageRulesTag(std::nullopt, u"B1"_qs), pageRulesTag(u"  "_qs, u"B1"_qs)},
         {}},
        {"same node and batch once, spaces trimmed",
         {pageRulesTag(u"N1"_qs, u"B1"_qs), pageRulesTag(u" N1 "_qs, u"B1 "_qs),
          pageRulesTag(u"N1"_qs, u"B1"_qs)},
         {u"N1::B1"_qs}},
        {"no batch is the empty batch", {pageRulesTag(u"N1"_qs, std::nullopt)}, {u"N1::"_qs}},
        {"first-seen order",
         {pageRulesTag(u"N2"_qs, u"B1"_qs), pageRulesTag(u"N1"_qs, u"B1"_qs),
          pageRulesTag(u"N2"_qs, u"B1"_qs), pageRulesTag(u"N1"_qs, u"B2"_qs)},
         {u"N2::B1"_qs, u"N1::B1"_qs, u"N1::B2"_qs}},
    };
    for (const Case& k : cases) {
        QStringList keys;
        for (const TagReconciliationGroup& group : TagReconciliationPageRules::recheckGroupsForTags(k.tags)) {
            keys.append(group.key());
            EXPECT_TRUE(group.id.isEmpty() && group.anomalyType.isEmpty() && group.locations.empty() &&
                        !group.ignored && group.differenceAmount == 0)
                << k.name;
        }
        EXPECT_EQ(keys, k.keys) << k.name;
    }
}

TEST(TagReconciliationPageRulesTest, UnresolvedCountSkipsIgnoredAndFallsBackToTheTask) {
    TagReconciliationTask task;
    task.anomalyGroups = 9;
    using F = TagReconciliationFilter;
    struct Case {
        const char* name;
        TagReconciliationCounts counts;
        std::optional<TagReconciliationTask> task;
        qint64 expected;
    };
    const std::vector<Case> cases{
        {"counts not loaded: the task's", {}, task, 9},
        {"no counts, no task", {}, std::nullopt, 0},
        {"conflict and uncovered", {{F::tagConflict, 2}, {F::uncovered, 3}, {F::ignored, 4}}, task, 5},
        {"all ignored", {{F::tagConflict, 0}, {F::uncovered, 0}, {F::ignored, 7}}, task, 0},
        {"a missing entry counts 0", {{F::uncovered, 1}}, task, 1},
    };
    for (const Case& k : cases)
        EXPECT_EQ(TagReconciliationPageRules::unresolvedCount(k.counts, k.task), k.expected) << k.name;
    EXPECT_EQ(
        TagReconciliationPageRules::exitConfirmText(3),
        u"本次核对仍有 3 组异常未处理完成。退出后将放弃本次核对任务，下次进入需要重新进行全量核对。"_qs);
}

TEST(TagReconciliationPageRulesTest, StartCandidatesAndPreselection) {
    const auto area = [](const char* id) {
        auto vo = std::make_shared<FactoryAreaVo>();
        vo->id = QString::fromLatin1(id);
        return BasicLocalVoPtr(vo);
    };
    const std::vector<BasicLocalVoPtr> enabled{area("M1"), area("M2"), area("M3")};
    const auto ids = [](const std::vector<BasicLocalVoPtr>& list) {
        QStringList out;
        for (const BasicLocalVoPtr& vo : list)
            out.append(*vo->id);
        return out;
    };
    EXPECT_EQ(ids(TagReconciliationPageRules::startCandidates(enabled, std::nullopt)),
              (QStringList{u"M1"_qs, u"M2"_qs, u"M3"_qs}));
    EXPECT_EQ(ids(TagReconciliationPageRules::startCandidates(enabled, QStringList{u"M3"_qs, u"M1"_qs})),
              (QStringList{u"M1"_qs, u"M3"_qs}));
    EXPECT_TRUE(TagReconciliationPageRules::startCandidates(enabled, QStringList{}).empty());

    const QStringList candidates{u"M1"_qs, u"M2"_qs, u"M3"_qs};
    struct Case {
        QStringList stored;
        QStringList expected;
    };
    for (const Case& k : {Case{{}, candidates}, Case{{u"X"_qs, u"Y"_qs}, candidates},
                          Case{{u"M3"_qs, u"X"_qs, u"M1"_qs}, {u"M3"_qs, u"M1"_qs}}})
        EXPECT_EQ(TagReconciliationPageRules::preselection(k.stored, candidates), k.expected)
            << k.stored.join(u',').toStdString();
}

TEST(TagReconciliationPageRulesTest, StatusTextsAndAdjustments) {
    const auto task = [](const char* status, qint64 total, qint64 processed, qint64 anomalies) {
        TagReconciliationTask t;
        t.status = QString::fromLatin1(status);
        t.totalGroups = total;
        t.processedGroups = processed;
        t.anomalyGroups = anomalies;
        return t;
    };
    using L = TagReconciliationPageRules::StatusLook;
    TagReconciliationTask failed = task("FAILED", 0, 0, 0);
    EXPECT_EQ(TagReconciliationPageRules::statusLook(failed), L::failed);
    EXPECT_EQ(TagReconciliationPageRules::statusText(failed), u"标签核对失败：未知原因"_qs);
    failed.failureStage = u"汇总"_qs;
    EXPECT_EQ(TagReconciliationPageRules::statusText(failed), u"标签核对失败：汇总"_qs);
    failed.errorMessage = u"超时"_qs;
    EXPECT_EQ(TagReconciliationPageRules::statusText(failed), u"标签核对失败：超时"_qs);
    const TagReconciliationTask running = task("RUNNING", 0, 0, 0);
    EXPECT_EQ(TagReconciliationPageRules::statusLook(running), L::running);
    EXPECT_EQ(TagReconciliationPageRules::statusText(task("RUNNING", 120, 30, 2)),
              u"正在核对标签：30/120，已发现 2 组异常"_qs);
    EXPECT_EQ(running.progress(), 0.0);
    EXPECT_EQ(TagReconciliationPageRules::statusText(task("COMPLETED", 0, 0, 0)),
              u"标签核对完成：0 组异常"_qs);

    TagReconciliationGroup group;
    group.anomalyType = u"TAG_CONFLICT"_qs;
    EXPECT_EQ(TagReconciliationPageRules::inventoryMovementType(group), u"RP"_qs);
    group.anomalyType = u"UNCOVERED"_qs;
    EXPECT_EQ(TagReconciliationPageRules::inventoryMovementType(group), u"CP"_qs);
    group.batchId = u"0"_qs;
    EXPECT_TRUE(TagReconciliationPageRules::countsAsDefaultBatch(group));
    group.batchId = u"B1"_qs;
    EXPECT_FALSE(TagReconciliationPageRules::countsAsDefaultBatch(group));
    group.defaultBatch = true;
    EXPECT_TRUE(TagReconciliationPageRules::countsAsDefaultBatch(group));
}
