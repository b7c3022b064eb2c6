#include "pages/desktop/machine_status/views/desktop_tag_reconciliation_tray.h"
#include "components/common/machine_status/tag_reconciliation_presentation.h"
#include "test_wait.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

using namespace std::chrono_literals;

namespace {

using Filter = TagReconciliationFilter;
using TagPage = DesktopTagReconciliationTrayActions::TagPage;

TagReconciliationGroup trayGroup(const QString& node, const QString& type, qint64 tagCount = 2) {
    TagReconciliationGroup g;
    g.id = u"g-"_qs + node;
    g.nodeId = node;
    g.batchId = u"b1"_qs;
    g.batchCode = u"B2501"_qs;
    g.belongItemId = u"I1"_qs;
    g.unitId = u"U1"_qs;
    g.nodeName = u"冲压"_qs;
    g.partName = u"左侧板"_qs;
    g.anomalyType = type;
    g.nodeAmount = 40;
    g.tagAmount = type == u"TAG_CONFLICT" ? 52.5 : 30;
    g.differenceAmount = std::abs(g.tagAmount - g.nodeAmount);
    g.tagCount = tagCount;
    g.calculatedAt = IsoDateTime::parse(u"2026-06-10 08:00:00");
    TagReconciliationLocation here;
    here.factoryAreaId = u"fa-1"_qs;
    here.shelfId = u"S1"_qs;
    here.shelfName = u"A1-1"_qs;
    here.tagCount = tagCount;
    g.locations.push_back(here);
    return g;
}

FactoryAreaVo trayArea(const QString& id, const QString& name) {
    FactoryAreaVo a;
    a.id = id;
    a.name = name;
    return a;
}

TagReconciliationTask trayTask() {
    TagReconciliationTask t;
    t.id = u"t1"_qs;
    t.status = u"COMPLETED"_qs;
    t.anomalyGroups = 45;
    t.time = IsoDateTime::parse(u"2026-06-10 08:00:00");
    t.managedAreas = {{u"ma-1"_qs, u"一车间"_qs}, {u"ma-2"_qs, u"  "_qs}};
    return t;
}

BizTagVo trayTag(int n, bool located = true) {
    BizTagVo tag;
    tag.id = u"tag-"_qs + QString::number(n);
    tag.cardNo = u"04A1B2C3D4E5"_qs + QString::number(n % 10) + u'0';
    tag.number = Decimal::parse(u"5");
    tag.unitId = u"U1"_qs;
    if (located) {
        tag.shelfId = u"S1"_qs;
        tag.shelfName = u"A1-1"_qs;
    }
    return tag;
}

// Pages of 30 over `total` tags; none at all when `total` is negative (no task).
QCoro::Task<TagPage> trayTagPage(qint64 page, qint64 total) {
    if (total < 0)
        co_return std::nullopt;
    TagReconciliationPage<BizTagVo> out;
    out.page = page;
    out.total = total;
    for (qint64 i = (page - 1) * 30; i < std::min(total, page * 30); ++i)
        out.items.push_back(trayTag(int(i), i % 7 != 3));
    co_return out;
}

class DesktopTagReconciliationTrayTest : public ::testing::Test {
protected:
    DesktopTagReconciliationTrayTest() {
        actions.changeFilter = [this](Filter f) {
            calls << u"filter:"_qs + tagReconciliationFilters().name(f);
        };
        actions.loadMoreGroups = [this] { calls << u"more"_qs; };
        actions.selectGroup = [this](const TagReconciliationGroup& g) { calls << u"select:"_qs + g.key(); };
        actions.clearSelection = [this] { calls << u"clear"_qs; };
        actions.switchFactory = [this](const FactoryAreaVo& a) { calls << u"switch:"_qs + *a.id; };
        actions.setIgnored = [this](const TagReconciliationGroup& g, bool on) {
            calls << (on ? u"ignore:"_qs : u"restore:"_qs) + g.key();
        };
        actions.recheck = [this](const TagReconciliationGroup& g) { calls << u"recheck:"_qs + g.key(); };
        actions.adjustNode = [this](const TagReconciliationGroup& g) { calls << u"adjust:"_qs + g.key(); };
        actions.bindTags = [this](const TagReconciliationGroup& g) { calls << u"bind:"_qs + g.key(); };
        actions.resetTags = [this](const std::vector<BizTagVo>& tags) {
            calls << u"reset:"_qs + *tags[0].id;
        };
        actions.loadTags = [this](const TagReconciliationGroup&, qint64 page) {
            tagRequests << page;
            return trayTagPage(page, tagTotal);
        };
        lookups.itemName = [](const QString& id) { return id == u"I1" ? u"机柜侧板"_qs : QString(); };
        lookups.userName = [](const QString& id) { return id == u"u1" ? u"张三"_qs : QString(); };
        lookups.anomalyTypeName = [](const QString& code) {
            return code == u"TAG_CONFLICT" ? u"标签冲突"_qs : u"覆盖不足"_qs;
        };
        lookups.amountText = [](const QString& amount, const QString& unit) {
            return amount + (unit == u"U1" ? u"件"_qs : QString());
        };
        inputs.task = trayTask();
        inputs.canWrite = true;
        inputs.factoryAreas = {trayArea(u"fa-1"_qs, u"冲压区"_qs), trayArea(u"fa-2"_qs, u"装配区"_qs)};
        inputs.currentFactoryArea = inputs.factoryAreas[0];
    }

    DesktopTagReconciliationTray& make() {
        tray = std::make_unique<DesktopTagReconciliationTray>(actions, lookups);
        tray->resize(DesktopTagReconciliationTray::trayWidth, 900);
        tray->setInputs(inputs);
        return *tray;
    }
    template <class W = QWidget>
    W* find(const QString& name, QWidget* in = nullptr) const {
        return (in ? in : tray.get())->findChild<W*>(name);
    }
    QWidget* card(const QString& key) const { return find(u"tag-reconciliation-group-"_qs + key); }
    QStringList buttonTexts(QWidget* in) const {
        QStringList out;
        for (QPushButton* b : in->findChildren<QPushButton*>())
            out << b->text();
        return out;
    }
    void click(const QString& name, QWidget* in = nullptr) {
        QPushButton* button = find<QPushButton>(name, in);
        ASSERT_TRUE(button) << name.toStdString();
        ASSERT_TRUE(button->isEnabled()) << name.toStdString();
        button->click();
        QCoreApplication::processEvents();
    }
    void save(const QString& name) {
        tray->show();
        QCoreApplication::processEvents();
        const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/../screenshots");
        QDir().mkpath(folder);
        EXPECT_TRUE(tray->grab().save(folder + u'/' + name));
    }

    DesktopTagReconciliationTrayActions actions;
    DesktopTagReconciliationTrayLookups lookups;
    DesktopTagReconciliationTrayInputs inputs;
    std::unique_ptr<DesktopTagReconciliationTray> tray;
    QStringList calls;
    QList<qint64> tagRequests;
    qint64 tagTotal = 45;
};

}  // namespace

TEST_F(DesktopTagReconciliationTrayTest, TheBodyPagesGroupsAndExplainsAnEmptyList) {
    struct Case {
        const char* name;
        int groups;
        qint64 total;
        bool loading;
        Filter filter;
        int cards;
        bool moreButton;
        bool moreEnabled;
        QString emptyText;  // empty: the list is shown
    };
    const std::vector<Case> cases{
        {"30 of 45", 30, 45, false, Filter::tagConflict, 30, true, true, {}},
        {"all loaded", 3, 3, false, Filter::tagConflict, 3, false, false, {}},
        {"loading more", 30, 45, true, Filter::tagConflict, 30, true, false, {}},
        {"loading none of 3", 0, 3, true, Filter::tagConflict, 0, true, false, {}},
        {"loading none of 0", 0, 0, true, Filter::uncovered, 0, false, false, {}},
        {"none loaded of 3", 0, 3, false, Filter::tagConflict, 0, false, false, u"异常组尚未加载"_qs},
        {"no conflicts", 0, 0, false, Filter::tagConflict, 0, false, false, u"未发现此类数量差异"_qs},
        {"no uncovered", 0, 0, false, Filter::uncovered, 0, false, false, u"未发现此类数量差异"_qs},
        {"none ignored", 0, 0, false, Filter::ignored, 0, false, false, u"暂无已忽略异常组"_qs},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        inputs.groups.clear();
        for (int i = 0; i < c.groups; ++i)
            inputs.groups.push_back(trayGroup(u"n"_qs + QString::number(i), u"TAG_CONFLICT"_qs));
        inputs.total = c.total;
        inputs.loading = c.loading;
        inputs.activeFilter = c.filter;
        make();
        int cards = 0;
        for (QWidget* w : tray->findChildren<QWidget*>()) {
            cards += w->objectName().startsWith(u"tag-reconciliation-group-") &&
                     w->objectName() != u"tag-reconciliation-group-identity" &&
                     w->objectName() != u"tag-reconciliation-group-list";
        }
        EXPECT_EQ(cards, c.cards);
        QPushButton* more = find<QPushButton>(u"tag-reconciliation-load-more-groups"_qs);
        EXPECT_EQ(more != nullptr, c.moreButton);
        if (more) {
            EXPECT_EQ(more->isEnabled(), c.moreEnabled);
        }
        QLabel* empty = find<QLabel>(u"tag-reconciliation-empty-text"_qs);
        EXPECT_EQ(empty ? empty->text() : QString(), c.emptyText);
        EXPECT_EQ(find<QPushButton>(u"tag-reconciliation-retry-groups"_qs) != nullptr,
                  c.emptyText == u"异常组尚未加载");
        EXPECT_EQ(find(u"tag-reconciliation-progress"_qs) != nullptr, c.loading);
    }
    // Both the "more" item and the retry ask the page for the next page.
    inputs.groups = {trayGroup(u"n1"_qs, u"TAG_CONFLICT"_qs)};
    inputs.total = 45;
    inputs.loading = false;
    make();
    click(u"tag-reconciliation-load-more-groups"_qs);
    inputs.groups.clear();
    make();
    click(u"tag-reconciliation-retry-groups"_qs);
    EXPECT_EQ(calls, (QStringList{u"more"_qs, u"more"_qs}));
}

TEST_F(DesktopTagReconciliationTrayTest, HeaderScopeFiltersAndTheirEnabling) {
    inputs.counts = {{Filter::tagConflict, 12}, {Filter::ignored, 2}};
    inputs.activeFilter = Filter::uncovered;
    inputs.total = 0;
    make();
    EXPECT_EQ(find<QLabel>(u"tag-reconciliation-scope"_qs)->text(), u"本次核对辖区：一车间"_qs);
    EXPECT_TRUE(find<QLabel>(u"tag-reconciliation-time"_qs)->text().endsWith(u"　异常组：45"));
    const auto toggle = [&](const char* name) {
        return find<QPushButton>(u"tag-reconciliation-filter-"_qs + QLatin1String(name));
    };
    ASSERT_TRUE(toggle("tagConflict") && toggle("uncovered") && toggle("ignored"));
    EXPECT_EQ(toggle("tagConflict")->text(), u"标签冲突（12）"_qs);
    EXPECT_EQ(toggle("uncovered")->text(), u"覆盖不足（0）"_qs);
    EXPECT_EQ(toggle("ignored")->text(), u"已忽略（2）"_qs);
    EXPECT_TRUE(toggle("uncovered")->isChecked());
    EXPECT_FALSE(toggle("tagConflict")->isChecked());
    toggle("ignored")->click();
    toggle("uncovered")->click();  // the controller decides whether it reloads
    EXPECT_EQ(calls, (QStringList{u"filter:ignored"_qs, u"filter:uncovered"_qs}));

    struct Case {
        bool loading, pending, canWrite, refresh, recheckAll;
    };
    for (const Case& c : std::vector<Case>{{false, false, true, true, true},
                                           {true, false, true, false, false},
                                           {false, true, true, false, false},
                                           {false, false, false, true, false}}) {
        inputs.loading = c.loading;
        inputs.changePending = c.pending;
        inputs.canWrite = c.canWrite;
        make();
        EXPECT_EQ(find<QPushButton>(u"tag-reconciliation-refresh-button"_qs)->isEnabled(), c.refresh);
        EXPECT_EQ(find<QPushButton>(u"tag-reconciliation-recheck-all-button"_qs)->isEnabled(), c.recheckAll);
    }

    inputs.task->managedAreas = {{u"ma-2"_qs, u" "_qs}};
    make();
    EXPECT_EQ(find<QLabel>(u"tag-reconciliation-scope"_qs)->text(), u"本次核对辖区：-"_qs);
}

TEST_F(DesktopTagReconciliationTrayTest, CardsOfferRemediesByTypeTagCountIgnoredStateAndRight) {
    TagReconciliationGroup ignored = trayGroup(u"n4"_qs, u"UNCOVERED"_qs);
    ignored.ignored = true;
    ignored.ignoredUserId = u"u1"_qs;
    ignored.ignoredTime = IsoDateTime::parse(u"2026-06-11 10:20:00");
    struct Case {
        const char* name;
        TagReconciliationGroup group;
        bool canWrite;
        QStringList primary;
        QStringList remedies;  // empty: no remediation row
        bool recheckEnabled;
    };
    const std::vector<Case> cases{
        {"conflict",
         trayGroup(u"n1"_qs, u"TAG_CONFLICT"_qs),
         true,
         {u"查看标签"_qs, u"复核"_qs, u"打开节点图"_qs, u"忽略"_qs},
         {u"节点盘盈"_qs},
         true},
        {"uncovered without tags",
         trayGroup(u"n2"_qs, u"UNCOVERED"_qs, 0),
         true,
         {u"查看标签"_qs, u"复核"_qs, u"打开节点图"_qs, u"忽略"_qs},
         {u"节点盘亏"_qs, u"绑定标签"_qs},
         true},
        {"uncovered with a tag",
         trayGroup(u"n3"_qs, u"UNCOVERED"_qs, 1),
         true,
         {u"查看标签"_qs, u"复核"_qs, u"打开节点图"_qs, u"忽略"_qs},
         {u"节点盘亏"_qs},
         true},
        {"ignored", ignored, true, {u"查看标签"_qs, u"复核"_qs, u"打开节点图"_qs, u"恢复"_qs}, {}, true},
        {"ignored, read only", ignored, false, {u"查看标签"_qs, u"复核"_qs, u"打开节点图"_qs}, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        inputs.groups = {c.group};
        inputs.total = 1;
        inputs.canWrite = c.canWrite;
        make();
        QWidget* w = card(c.group.key());
        ASSERT_TRUE(w);
        EXPECT_EQ(buttonTexts(find(u"tag-reconciliation-primary-actions"_qs, w)), c.primary);
        QWidget* remedies = find(u"tag-reconciliation-remediation-actions"_qs, w);
        EXPECT_EQ(remedies ? buttonTexts(remedies) : QStringList(), c.remedies);
        EXPECT_EQ(find<QPushButton>(u"tag-reconciliation-recheck"_qs, w)->isEnabled(), c.recheckEnabled);
        QLabel* metadata = find<QLabel>(u"tag-reconciliation-ignored-metadata"_qs, w);
        EXPECT_EQ(metadata != nullptr, c.group.ignored);
        if (metadata) {
            EXPECT_TRUE(metadata->text().startsWith(u"由 张三 于 ")) << metadata->text().toStdString();
        }
    }

    // A group whose change is in flight can be neither rechecked nor ignored.
    inputs.groups = {trayGroup(u"n1"_qs, u"TAG_CONFLICT"_qs), trayGroup(u"n2"_qs, u"UNCOVERED"_qs)};
    inputs.canWrite = true;
    inputs.groupChangePending = [](const QString& key) { return key == u"n1::b1"; };
    make();
    EXPECT_FALSE(find<QPushButton>(u"tag-reconciliation-recheck"_qs, card(u"n1::b1"_qs))->isEnabled());
    EXPECT_FALSE(find<QPushButton>(u"tag-reconciliation-toggle-ignored"_qs, card(u"n1::b1"_qs))->isEnabled());
    click(u"tag-reconciliation-toggle-ignored"_qs, card(u"n2::b1"_qs));
    click(u"tag-reconciliation-recheck"_qs, card(u"n2::b1"_qs));
    click(u"tag-reconciliation-adjust-node"_qs, card(u"n2::b1"_qs));
    EXPECT_EQ(calls, (QStringList{u"ignore:n2::b1"_qs, u"recheck:n2::b1"_qs, u"adjust:n2::b1"_qs}));
}

TEST_F(DesktopTagReconciliationTrayTest, AmountsIdentityAndTheSelectionBanner) {
    TagReconciliationGroup conflict = trayGroup(u"n1"_qs, u"TAG_CONFLICT"_qs);
    TagReconciliationGroup nowhere = trayGroup(u"n2"_qs, u"UNCOVERED"_qs, 4);
    nowhere.locations.clear();
    nowhere.defaultBatch = true;
    nowhere.nodeName = u" "_qs;
    nowhere.partName.reset();
    TagReconciliationGroup elsewhere = trayGroup(u"n3"_qs, u"UNCOVERED"_qs);
    elsewhere.locations[0].factoryAreaId = u"fa-2"_qs;
    elsewhere.unlocatedTagCount = 1;
    elsewhere.unlocatedAmount = 2.5;
    inputs.groups = {conflict, nowhere, elsewhere};
    inputs.total = 3;
    make();
    QWidget* first = card(conflict.key());
    EXPECT_EQ(find<QLabel>(u"tag-reconciliation-node-amount"_qs, first)->text(), u"节点数量\n40件"_qs);
    EXPECT_EQ(find<QLabel>(u"tag-reconciliation-tag-amount"_qs, first)->text(), u"标签数量\n52.5件"_qs);
    EXPECT_EQ(find<QLabel>(u"tag-reconciliation-difference"_qs, first)->text(), u"多12.5件 →"_qs);
    EXPECT_EQ(find<QLabel>(u"tag-reconciliation-product"_qs, first)->text(), u"机柜侧板"_qs);
    EXPECT_EQ(find<QLabel>(u"tag-reconciliation-batch"_qs, first)->text(), u"#B2501"_qs);
    EXPECT_EQ(find<QLabel>(u"tag-reconciliation-node"_qs, first)->text(), u"左侧板 · 冲压"_qs);
    EXPECT_FALSE(find(u"tag-reconciliation-unlocated"_qs, first));
    QWidget* second = card(nowhere.key());
    EXPECT_EQ(find<QLabel>(u"tag-reconciliation-batch"_qs, second)->text(), u"#默认批次"_qs);
    EXPECT_EQ(find<QLabel>(u"tag-reconciliation-node"_qs, second)->text(), u"节点 n2"_qs);
    EXPECT_EQ(find<QLabel>(u"tag-reconciliation-difference"_qs, second)->text(), u"← 多10件"_qs);
    EXPECT_EQ(find<QLabel>(u"tag-reconciliation-unlocated"_qs, card(elsewhere.key()))->text(),
              u"1 张未知库位标签 · 2.5件"_qs);
    EXPECT_FALSE(find(u"tag-reconciliation-selection-context"_qs));

    // No located tag: the count of all tags stands in for the unlocated ones.
    inputs.selectedGroupKey = nowhere.key();
    make();
    EXPECT_EQ(find<QLabel>(u"tag-reconciliation-selection-text"_qs)->text(),
              u"该异常组有4张未知位置标签，无法在画布定位；可在下方查看标签"_qs);
    EXPECT_EQ(card(nowhere.key())->property("selected").toBool(), true);
    click(u"tag-reconciliation-clear-selection-button"_qs);

    // In another area: the banner names it and offers the switch.
    inputs.selectedGroupKey = elsewhere.key();
    make();
    EXPECT_EQ(find<QLabel>(u"tag-reconciliation-selection-text"_qs)->text(),
              u"当前厂区没有该异常标签，目标位置：装配区（1个库位）"_qs);
    click(u"tag-reconciliation-switch-factory-fa-2"_qs);

    // On the canvas: the focused shelves are counted.
    inputs.selectedGroupKey = conflict.key();
    inputs.focusedShelfIds = {u"S1"_qs, u"S2"_qs};
    make();
    EXPECT_EQ(find<QLabel>(u"tag-reconciliation-selection-text"_qs)->text(), u"已聚焦当前厂区 2 个库位"_qs);
    card(elsewhere.key())->setFocus();
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(card(elsewhere.key()), &enter);
    EXPECT_EQ(calls, (QStringList{u"clear"_qs, u"switch:fa-2"_qs, u"select:"_qs + elsewhere.key()}));
}

TEST_F(DesktopTagReconciliationTrayTest, ACardOpensItsTagsPageByPageAndDropsThemForARecomputedGroup) {
    TagReconciliationGroup group = trayGroup(u"n1"_qs, u"TAG_CONFLICT"_qs, 45);
    inputs.groups = {group, trayGroup(u"n2"_qs, u"UNCOVERED"_qs)};
    inputs.total = 2;
    make();
    click(u"tag-reconciliation-toggle-tags"_qs, card(group.key()));
    ASSERT_TRUE(waitUntil([&] { return find(u"tag-reconciliation-load-more-tags"_qs, card(group.key())); }));
    const auto rows = [&] {
        int n = 0;
        for (QWidget* w : card(group.key())->findChildren<QWidget*>())
            n += w->objectName().startsWith(u"tag-reconciliation-tag-tag-");
        return n;
    };
    EXPECT_EQ(rows(), 30);
    EXPECT_EQ(find<QPushButton>(u"tag-reconciliation-load-more-tags"_qs, card(group.key()))->text(),
              u"加载更多标签（30/45）"_qs);
    EXPECT_EQ(find<QPushButton>(u"tag-reconciliation-toggle-tags"_qs, card(group.key()))->text(),
              u"收起标签"_qs);
    // An unlocated tag carries the warning and says so where the shelf would be.
    QWidget* unlocated = find(u"tag-reconciliation-tag-tag-3"_qs);
    ASSERT_TRUE(unlocated);
    EXPECT_TRUE(find(u"tag-reconciliation-unlocated-warning"_qs, unlocated));
    EXPECT_EQ(find<QLabel>(u"tag-reconciliation-tag-location"_qs, unlocated)->text(), u"未知库位"_qs);
    EXPECT_EQ(find<QLabel>(u"tag-reconciliation-tag-quantity"_qs, unlocated)->text(), u"5件"_qs);

    click(u"tag-reconciliation-load-more-tags"_qs, card(group.key()));
    ASSERT_TRUE(waitUntil([&] { return rows() == 45; }));
    EXPECT_FALSE(find(u"tag-reconciliation-load-more-tags"_qs, card(group.key())));
    EXPECT_EQ(tagRequests, (QList<qint64>{1, 2}));
    click(u"tag-reconciliation-reset-tag"_qs, find(u"tag-reconciliation-tag-tag-0"_qs));
    EXPECT_EQ(calls.last(), u"reset:tag-0"_qs);

    // The same group keeps its list through a rebuild; a recomputed one closes it.
    tray->setInputs(inputs);
    EXPECT_EQ(rows(), 45);
    inputs.groups[0].calculatedAt = IsoDateTime::parse(u"2026-06-10 09:00:00");
    tray->setInputs(inputs);
    EXPECT_EQ(rows(), 0);
    EXPECT_EQ(find<QPushButton>(u"tag-reconciliation-toggle-tags"_qs, card(group.key()))->text(),
              u"查看标签"_qs);

    // Without a task the list opens empty with a total of 0.
    tagTotal = -1;
    click(u"tag-reconciliation-toggle-tags"_qs, card(group.key()));
    ASSERT_TRUE(waitUntil([&] {
        return find<QPushButton>(u"tag-reconciliation-toggle-tags"_qs, card(group.key()))->text() ==
               u"收起标签";
    }));
    EXPECT_EQ(rows(), 0);
    EXPECT_FALSE(find(u"tag-reconciliation-load-more-tags"_qs, card(group.key())));
}

TEST_F(DesktopTagReconciliationTrayTest, RowKeysAndDecimals) {
    BizTagVo tag;
    EXPECT_EQ(DesktopTagReconciliationTray::tagKey(tag), u"未生成编号"_qs);
    tag.cardNo = u"C1"_qs;
    EXPECT_EQ(DesktopTagReconciliationTray::tagKey(tag), u"C1"_qs);
    tag.tagNo = u"T1"_qs;
    EXPECT_EQ(DesktopTagReconciliationTray::tagKey(tag), u"T1"_qs);
    tag.id = u"id1"_qs;
    EXPECT_EQ(DesktopTagReconciliationTray::tagKey(tag), u"id1"_qs);
    EXPECT_EQ(DesktopTagReconciliationTray::decimalText(0.1 + 0.2), u"0.3"_qs);
    EXPECT_EQ(DesktopTagReconciliationTray::decimalText(12), u"12"_qs);
    EXPECT_EQ(DesktopTagReconciliationTray::decimalText(-2.5), u"-2.5"_qs);

    // A tag without id cannot be reset; its row is keyed by its number.
    TagReconciliationGroup group = trayGroup(u"n1"_qs, u"TAG_CONFLICT"_qs);
    inputs.groups = {group};
    inputs.total = 1;
    actions.loadTags = [](const TagReconciliationGroup&, qint64) -> QCoro::Task<TagPage> {
        BizTagVo noId;
        noId.tagNo = u"Q-77"_qs;
        TagReconciliationPage<BizTagVo> page;
        page.items = {noId};
        page.total = 1;
        return [](TagReconciliationPage<BizTagVo> p) -> QCoro::Task<TagPage> { co_return p; }(page);
    };
    make();
    click(u"tag-reconciliation-toggle-tags"_qs, card(group.key()));
    ASSERT_TRUE(waitUntil([&] { return find(u"tag-reconciliation-tag-Q-77"_qs); }));
    EXPECT_FALSE(
        find<QPushButton>(u"tag-reconciliation-reset-tag"_qs, find(u"tag-reconciliation-tag-Q-77"_qs))
            ->isEnabled());
}

TEST_F(DesktopTagReconciliationTrayTest, Screenshot) {
    TagReconciliationGroup elsewhere = trayGroup(u"n3"_qs, u"UNCOVERED"_qs);
    elsewhere.locations[0].factoryAreaId = u"fa-2"_qs;
    elsewhere.locations[0].shelfName = u"C1-1"_qs;
    TagReconciliationGroup bare = trayGroup(u"n2"_qs, u"UNCOVERED"_qs, 0);
    bare.locations.clear();
    inputs.groups = {elsewhere, trayGroup(u"n1"_qs, u"TAG_CONFLICT"_qs, 12), bare};
    inputs.total = 45;
    inputs.counts = {{Filter::tagConflict, 20}, {Filter::uncovered, 25}};
    inputs.activeFilter = Filter::uncovered;
    inputs.selectedGroupKey = elsewhere.key();
    make();
    tagTotal = 12;
    click(u"tag-reconciliation-toggle-tags"_qs, card(u"n1::b1"_qs));
    ASSERT_TRUE(waitUntil([&] { return find(u"tag-reconciliation-tag-tag-0"_qs); }));
    save(u"tag_reconciliation_tray.png"_qs);
}
