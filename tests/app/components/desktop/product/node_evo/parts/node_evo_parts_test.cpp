#include "components/desktop/product/node_evo/button/card_button_controls.h"
#include "components/desktop/product/node_evo/parts/batch_list_box.h"
#include "components/desktop/product/node_evo/parts/node_evo_action_section.h"
#include "components/desktop/product/node_evo/parts/node_evo_draw_button.h"
#include "components/desktop/product/node_evo/parts/node_evo_identity.h"
#include "components/desktop/product/node_evo/parts/node_evo_item_switcher.h"
#include "components/desktop/product/state/product_view_state.h"
#include "model/biz/mat_batch_vo.h"
#include "model/biz/node_vo.h"
#include "model/biz/process/base_process_vo.h"
#include "model/biz/stock_vo.h"
#include "test_wait.h"
#include "utils/json_reader.h"
#include "utils/json_writer.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QCoroFuture>
#include <QDir>
#include <QMenu>
#include <QPromise>
#include <stdexcept>

namespace {

void savePartsShot(QWidget& widget, const QString& name) {
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/../screenshots");
    QDir().mkpath(folder);
    EXPECT_TRUE(widget.grab().save(folder + u'/' + name));
}

TEST(NodeEvoIdentityTest, DerivedFacts) {
    auto successor = std::make_shared<NodeVo>();
    successor->assemble = true;
    NodeVo node;
    node.nextNode = successor;
    node.partName = QStringLiteral("  ");
    node.attrivalIds = QStringList{QString(), QStringLiteral("  ")};
    node.serialNumber = 7;
    NodeEvoIdentity identity = NodeEvoIdentity::of(node);
    EXPECT_FALSE(identity.hasPartName);
    EXPECT_TRUE(identity.partNameMissing);
    EXPECT_TRUE(identity.attributeIds.isEmpty());
    EXPECT_TRUE(identity.hasPrimaryLine());
    EXPECT_EQ(identity.serialText, QStringLiteral("No.0007"));
    EXPECT_EQ(nodeEvoSerialText(12345), QStringLiteral("No.12345"));

    node.partName = QStringLiteral("左支架");
    node.singleWeight = Decimal(0);
    identity = NodeEvoIdentity::of(node);
    EXPECT_TRUE(identity.hasPartName);
    EXPECT_FALSE(identity.partNameMissing);
    EXPECT_FALSE(identity.hasWeight);
    successor->assemble = false;
    node.partName.reset();
    node.attrivalIds = QStringList{QStringLiteral("a1"), QString()};
    identity = NodeEvoIdentity::of(node);
    EXPECT_FALSE(identity.partNameMissing);
    EXPECT_EQ(identity.attributeIds, QStringList{QStringLiteral("a1")});
}

TEST(NodeEvoIdentityTest, PictureAddressesStayOnThePictureHost) {
    const QString host = QStringLiteral("https://pic.example.com");
    struct Case {
        std::optional<QString> path;
        std::optional<QString> thumbnail;
        std::optional<QString> original;
    };
    const Case cases[] = {
        {QStringLiteral("/img/a.b.png"), QStringLiteral("https://pic.example.com/img/a_mini.b.png"),
         QStringLiteral("https://pic.example.com/img/a.b.png")},
        {QStringLiteral("/img/plain"), QStringLiteral("https://pic.example.com/img/plain"),
         QStringLiteral("https://pic.example.com/img/plain")},
        {std::nullopt, std::nullopt, std::nullopt},
        {QStringLiteral("   "), std::nullopt, std::nullopt},
        // A path that would reach another host, port or carry credentials gets the default picture.
        {QStringLiteral("@evil.example.org/x.png"), std::nullopt, std::nullopt},
        {QStringLiteral(".evil.example.org/x.png"), std::nullopt, std::nullopt},
        {QStringLiteral(":8080/x.png"), std::nullopt, std::nullopt},
    };
    auto text = [](const std::optional<QUrl>& url) {
        return url ? std::optional<QString>(url->toString()) : std::nullopt;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.value_or(QStringLiteral("<none>")).toStdString());
        EXPECT_EQ(text(nodeEvoThumbnailUrl(host, c.path)), c.thumbnail);
        EXPECT_EQ(text(nodeEvoOriginalUrl(host, c.path)), c.original);
    }
}

TEST(NodeEvoProcessSectionTest, MainProcessesAndChain) {
    NodeVo node;
    node.name = QStringLiteral("焊接件");
    auto step = [](std::optional<qint64> group, const char* parent, const char* name, const char* memo) {
        auto p = std::make_shared<BaseProcessVo>();
        p->groupNo = group;
        if (parent)
            p->parentId = QString::fromLatin1(parent);
        p->name = QString::fromUtf8(name);
        if (memo)
            p->memo = QString::fromUtf8(memo);
        return p;
    };
    node.nodeProcessList = std::vector<std::shared_ptr<BaseProcessVo>>{
        step(1, nullptr, "切割", nullptr), step(2, nullptr, "打磨", nullptr),
        step(std::nullopt, nullptr, "焊接", "二保"), step(std::nullopt, "P", "补焊", nullptr),
        step(1, nullptr, "", nullptr)};
    EXPECT_EQ(nodeEvoProcessChainText(nodeEvoMainProcessNames(node, false)),
              QStringLiteral("切割 〉 焊接[二保]"));
    EXPECT_EQ(nodeEvoMainProcessNames(node, true),
              (QStringList{QStringLiteral("焊接件"), QStringLiteral("焊接件"), QStringLiteral("焊接件")}));
    node.nodeProcessList = std::vector<std::shared_ptr<BaseProcessVo>>{step(2, nullptr, "打磨", nullptr)};
    EXPECT_EQ(nodeEvoProcessChainText(nodeEvoMainProcessNames(node, false)), QStringLiteral("未设置"));
}

CardButtonDefine partsButton(const char* label, bool highlighted = false) {
    CardButtonDefine b;
    b.label = QString::fromUtf8(label);
    b.onPressed = [] {};
    b.highlighted = highlighted;
    return b;
}

TEST(NodeEvoActionSectionTest, OverflowOnlyEntriesAndDrawingCount) {
    auto stock = std::make_shared<StockVo>();
    stock->type = QStringLiteral("Purchase");
    std::vector<CardButtonDefine> buttons{partsButton("发起", true), partsButton("采购入库"),
                                          partsButton("出料"), partsButton("盘点")};
    NodeEvoActionSection::Options options;
    options.visibleCount = 2;
    options.ratio = 2.0;
    options.showDrawings = true;
    options.showTasks = true;
    NodeEvoActionSection section(stock, buttons, QColor(0xFF, 0x8A, 0x3D), options);
    section.resize(372, 58);
    auto overflowLabels = [&] {
        QStringList labels;
        auto* area = section.findChild<CardButtonArea*>();
        for (const auto& b : area->partition().overflow)
            labels << b.label;
        return labels;
    };
    // No tasks: no dispatch orders entry; no drawings: 0.
    EXPECT_EQ(overflowLabels(),
              (QStringList{QStringLiteral("0 图纸"), QStringLiteral("出料"), QStringLiteral("盘点")}));
    stock->taskList = std::vector<TaskVo>{TaskVo()};
    section.setDrawingCount(3);
    EXPECT_EQ(stock->nodeFileCount, 3);
    EXPECT_EQ(overflowLabels(), (QStringList{QStringLiteral("3 图纸"), QStringLiteral("查看派工单"),
                                             QStringLiteral("出料"), QStringLiteral("盘点")}));
    section.show();
    savePartsShot(section, QStringLiteral("node_evo_action_section_small.png"));

    // Minimal card: everything in the menu.
    options.visibleCount = 0;
    NodeEvoActionSection minimal(stock, buttons, QColor(0xFF, 0x8A, 0x3D), options);
    auto* area = minimal.findChild<CardButtonArea*>();
    EXPECT_TRUE(area->partition().visible.empty());
    EXPECT_EQ(area->partition().overflow.size(), 6u);

    for (auto density : {NodeEvoHorizontalActionDensity::complete, NodeEvoHorizontalActionDensity::status}) {
        NodeEvoHorizontalActionGrid grid(*stock, buttons, QColor(0xFF, 0x8A, 0x3D), density, nullptr);
        const auto m = NodeEvoHorizontalActionMetrics::of(density);
        grid.resize(density == NodeEvoHorizontalActionDensity::complete ? 96 : 150, int(m.gridHeight));
        grid.show();
        EXPECT_TRUE(grid.findChild<QWidget*>(
            QStringLiteral("node-evo-horizontal-action-cell-%1").arg(m.visibleCount - 1)));
        EXPECT_FALSE(grid.findChild<QWidget*>(
            QStringLiteral("node-evo-horizontal-action-cell-%1").arg(m.visibleCount)));
        EXPECT_TRUE(grid.findChild<QWidget*>(QStringLiteral("node-evo-horizontal-action-overflow")));
        savePartsShot(
            grid, QStringLiteral("node_evo_horizontal_actions_%1.png")
                      .arg(density == NodeEvoHorizontalActionDensity::complete ? u"complete" : u"status"));
    }
}

TEST(NodeEvoItemSwitcherTest, LoadsOncePerNodeAndRetriesAfterFailure) {
    QStringList requests;
    bool fail = true;
    std::shared_ptr<QPromise<void>> gate;
    QString reply = QStringLiteral(R"([{"id":"I1","name":"产品一"},7,{"id":"I2","name":"产品二"}])");
    NodeEvoItemSwitcherModel model([&](QString path) -> QCoro::Task<std::optional<JsonArray>> {
        requests << path;
        if (gate) {
            QFuture<void> wait = gate->future();
            co_await wait;
        }
        if (fail)
            throw std::runtime_error("connection refused");
        co_return std::optional<JsonArray>(JsonReader::parse(reply.toUtf8()).toArray());
    });
    model.open();  // no node: nothing
    EXPECT_TRUE(requests.isEmpty());
    model.setNodeId(QStringLiteral("N 1&x=2"));
    gate = std::make_shared<QPromise<void>>();
    model.open();
    model.open();  // joins the running load
    EXPECT_EQ(model.statusText(), QStringLiteral("正在加载关联产品…"));
    gate->start();
    gate->finish();
    gate.reset();
    processEventsFor(std::chrono::milliseconds(5));
    EXPECT_EQ(model.statusText(), QStringLiteral("加载失败，关闭后可重试"));
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0], QStringLiteral("/basic/item/r/load_by_stock_node.ajax?itemId=N%201%26x%3D2"));
    fail = false;
    model.open();
    processEventsFor(std::chrono::milliseconds(5));
    ASSERT_EQ(model.items().size(), 2u);  // entries that are no maps are skipped
    EXPECT_EQ(model.items()[1].name, QStringLiteral("产品二"));
    model.open();
    model.setNodeId(QStringLiteral("N 1&x=2"));
    model.open();
    EXPECT_EQ(requests.size(), 2);
    // Another node: the list is dropped and fetched again.
    reply = QStringLiteral("[]");
    model.setNodeId(QStringLiteral("M"));
    EXPECT_TRUE(model.items().empty());
    model.open();
    processEventsFor(std::chrono::milliseconds(5));
    EXPECT_EQ(requests.size(), 3);
    EXPECT_EQ(model.statusText(), QStringLiteral("暂无关联产品"));
}

TEST(NodeEvoDrawButtonTest, CountFollowsTheViewerWhileTheSameRecordIsShown) {
    auto stock = std::make_shared<StockVo>();
    std::function<void(int)> report;
    DrawButton button(1.0, stock, [&](std::function<void(int)> onCount) { report = std::move(onCount); });
    button.resize(button.sizeHint());
    EXPECT_EQ(button.count(), 0);
    savePartsShot(button, QStringLiteral("node_evo_draw_button_none.png"));
    button.click();
    ASSERT_TRUE(report);
    report(1);
    EXPECT_EQ(stock->nodeFileCount, 1);
    EXPECT_EQ(button.count(), 1);
    button.resize(button.sizeHint());
    savePartsShot(button, QStringLiteral("node_evo_draw_button_one.png"));
    // Rebuilt for another record: a late count is dropped.
    auto other = std::make_shared<StockVo>();
    button.setStock(other);
    report(5);
    EXPECT_EQ(stock->nodeFileCount, 1);
    EXPECT_FALSE(other->nodeFileCount);
}

TEST(NodeEvoDrawButtonTest, FlyoutConditionsPerFigure) {
    auto text = [](const JsonObject& o) { return JsonWriter::write(JsonValue(o)); };
    EXPECT_EQ(text(stockExtraFlyoutConditions(QStringLiteral("N"), ExtraMode::stockList)),
              QStringLiteral(R"({"simple#nodeId":"N","simple#stockType":0})"));
    EXPECT_EQ(text(stockExtraFlyoutConditions(QStringLiteral("N"), ExtraMode::stockBadList)),
              QStringLiteral(R"({"simple#nodeId":"N","simple#stockType#GT":0})"));
    EXPECT_EQ(text(stockExtraFlyoutConditions(QStringLiteral("N"), ExtraMode::distributedList)),
              QStringLiteral(R"({"simple#nodeId":"N","in#allocType":["CS","RST","CW","RWT"]})"));
    EXPECT_EQ(text(nodeAllocationRecordConditions(QStringLiteral("N"), QStringLiteral("B1"))),
              QStringLiteral(R"({"simple#nodeId":"N","simple#batchId":"B1"})"));
    EXPECT_EQ(text(nodeAllocationRecordConditions(QStringLiteral("N"), std::nullopt)),
              QStringLiteral(R"({"simple#nodeId":"N"})"));
}

}  // namespace

namespace {

TEST(BatchListBoxTest, GroupsRowsAndTotal) {
    auto transfer = [](const char* batch, const char* code, const char* next, const char* partner, int type,
                       const char* amount) {
        StockDistributedVo t;
        if (batch) {
            t.batchId = QString::fromLatin1(batch);
            t.matBatchVo = std::make_shared<MatBatchVo>(QString::fromLatin1(code));
        }
        t.nextNodeId = QString::fromLatin1(next);
        if (partner)
            t.partnerId = QString::fromLatin1(partner);
        t.stockType = type;
        t.amount = Decimal::parse(QString::fromLatin1(amount));
        return t;
    };
    const std::vector<StockDistributedVo> transfers{transfer("B1", "20260101", "X", nullptr, 0, "30"),
                                                    transfer(nullptr, nullptr, "S", "P1", 0, "10"),
                                                    transfer("B2", "20260102", "S", nullptr, 1, "2.5")};
    BatchListNames names;
    names.unitQuantity = Decimal(10);
    names.unitName = QStringLiteral("箱");
    names.partnerName = [](const QString& id) {
        return id == QStringLiteral("P1") ? QStringLiteral("华东外协") : QString();
    };
    names.stockTypeName = [](qint64) { return QStringLiteral("返修品"); };
    const BatchListModel grouped = batchListModel(batchListEntries(transfers), names, QStringLiteral("S"));
    ASSERT_EQ(grouped.groups.size(), 2u);
    EXPECT_EQ(grouped.groups[0].title, QStringLiteral("当前"));
    ASSERT_EQ(grouped.groups[0].rows.size(), 2u);
    EXPECT_EQ(grouped.groups[0].rows[0].code, QStringLiteral("#默认批次"));
    EXPECT_EQ(grouped.groups[0].rows[0].partner, QStringLiteral("（华东外协）"));
    EXPECT_EQ(grouped.groups[0].rows[1].amount, QStringLiteral("0.25"));
    EXPECT_EQ(grouped.groups[0].rows[1].stockTypeName, QStringLiteral(" (返修品)"));
    EXPECT_EQ(grouped.groups[1].title, QStringLiteral("其他"));
    EXPECT_EQ(grouped.groups[1].rows[0].code, QStringLiteral("#20260101"));
    EXPECT_EQ(grouped.total, QStringLiteral("合计：4.25箱"));
    // Nothing goes to the current node: the "当前" group is left out.
    const BatchListModel others = batchListModel(batchListEntries(transfers), names, QStringLiteral("Z"));
    ASSERT_EQ(others.groups.size(), 1u);
    EXPECT_EQ(others.groups[0].title, QStringLiteral("其他"));
    EXPECT_TRUE(batchListModel({}, names).groups.empty());

    EXPECT_EQ(asyncStockBatchPath(QStringLiteral("S1&stockType=0"), -1),
              QStringLiteral("/biz/stock/r/load_stock_batchs.ajax?stockId=S1%26stockType%3D0&stockType=-1"));
}

}  // namespace

namespace {

TEST(NodeEvoItemSwitcherTest, CommonNodeListsItsProductsAndOpensTheChosenOne) {
    ProductViewState view(ProductViewStateOptions{}, ProductViewPorts{});
    auto current = std::make_shared<ItemVo>();
    current->id = QStringLiteral("I1");
    view.setItemVo(current);
    auto loader = [](QString) -> QCoro::Task<std::optional<JsonArray>> {
        co_return std::optional<JsonArray>(
            JsonReader::parse(R"([{"id":"I1","name":"产品一"},{"id":"I2","name":"产品二"}])").toArray());
    };
    NodeVo plain;
    plain.id = QStringLiteral("N");
    plain.name = QStringLiteral("法兰");
    NodeEvoItemSwitcher name(plain, &view, loader);
    EXPECT_FALSE(name.switches());
    EXPECT_EQ(name.toolTip(), QStringLiteral("法兰"));
    NodeVo common = plain;
    common.locked = true;
    NodeEvoItemSwitcher switcher(common, &view, loader);
    ASSERT_TRUE(switcher.switches());
    switcher.resize(switcher.sizeHint());
    switcher.show();
    switcher.openMenu();
    processEventsFor(std::chrono::milliseconds(5));
    ASSERT_TRUE(switcher.menu());
    const QList<QAction*> entries = switcher.menu()->actions();
    ASSERT_EQ(entries.size(), 2);
    EXPECT_FALSE(entries[0]->isEnabled());  // the open product
    EXPECT_TRUE(entries[1]->isEnabled());
    entries[1]->trigger();
    ASSERT_TRUE(view.curItemVo());
    EXPECT_EQ(view.curItemVo()->id, QStringLiteral("I2"));
    savePartsShot(*switcher.menu(), QStringLiteral("node_evo_item_switcher_menu.png"));
}

}  // namespace
