#include "pages/desktop/workbenches/workbenches_table.h"

#include "app/components/common/workbenches/workbench_test_support.h"
#include "components/desktop/data_table/basic_data_source_async.h"
#include "components/desktop/product/forms/check_batch_link.h"
#include "model/sys/common_message.h"
#include "components/desktop/data_table/basic_data_table.h"
#include "demo_pending_routes.h"
#include "fake_clock.h"
#include "model/basic/local/unit_vo.h"
#include "model/biz/stock_allocation_vo.h"
#include "model/biz/mat_batch_vo.h"
#include "pages/desktop/workbenches/form/add_smart_task_dialog.h"
#include "pages/desktop/workbenches/form/add_task_batch_form.h"
#include "pages/desktop/workbenches/production_task_transition.h"
#include "state/local_bloc.h"
#include "state/local_unit_bloc.h"
#include "utils/info_utils.h"
#include "utils/json_reader.h"
#include "utils/json_writer.h"
#include "utils/unit_conversion.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString kPendingList = QStringLiteral("biz/benches/r/list.ajax");
const QString kBatchSave = QStringLiteral("biz/benches/w/insert_task_batch.do");
const QString kConfirmSave = QStringLiteral("biz/benches/w/insert_task_confirm.do");

StockVo pendingNode(const QString& json) {
    return StockVo::fromJson(JsonReader::parse(json));
}

QString pendingLabel(QWidget* root, const QString& name) {
    auto* label = root->findChild<QLabel*>(name);
    return label ? label->text() : QString();
}

}  // namespace

// ---- pure rules -------------------------------------------------------------------------------

TEST(WorkbenchesTableRulesTest, UrgencyIsClampedAndColouredGreenToRed) {
    struct Case {
        double urgency;
        double clamped;
        quint32 color;
    };
    const std::vector<Case> cases{
        {-0.3, 0, 0xFF0ACC2D}, {0, 0, 0xFF0ACC2D},   {0.5, 0.5, 0xFF0ACC2D}, {0.7, 0.7, 0xFF846617},
        {0.9, 0.9, 0xFFFF0000}, {1.0, 1.0, 0xFFFF0000}, {1.7, 1, 0xFFFF0000},
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(workbenches_table::clampUrgency(c.urgency), c.clamped) << c.urgency;
        EXPECT_EQ(workbenches_table::urgencyColor(c.urgency), c.color) << c.urgency;
    }
}

class WorkbenchesMaterialStateTest : public CoreStateTest {
protected:
    void SetUp() override {
        CoreStateTest::SetUp();
        routeUser(signedInUser({}));
        start();
        auto unit = std::make_shared<UnitVo>();
        unit->id = QStringLiteral("u-pcs");
        unit->name = QStringLiteral("个");
        unit->sts = QStringLiteral("Y");
        unit->unitType = QStringLiteral("B");
        provider->unitBloc().add(unit);
    }
};

TEST_F(WorkbenchesMaterialStateTest, StatesLabelsAndSummaries) {
    struct Case {
        const char* children;  // the childRelationList JSON, or empty for none
        int need;
        MaterialStatus status;
        QString label;
        QString summary;
    };
    const std::vector<Case> cases{
        {"", 10, MaterialStatus::notRequired, QStringLiteral("无需物料"), QStringLiteral("无需物料")},
        // Nothing lacked: the children are not asked.
        {R"([{"id":"c1","number":"1","baseNum":"1","availableStockAmount":"0"}])", 0, MaterialStatus::notRequired,
         QStringLiteral("无需物料"), QStringLiteral("无需物料")},
        {R"([{"id":"c1","number":"2","baseNum":"1","availableStockAmount":"20"}])", 10, MaterialStatus::sufficient,
         QStringLiteral("物料齐备"), QStringLiteral("物料齐备")},
        {R"([{"id":"c1","name":"圆钢","unitId":"u-pcs","number":"2","baseNum":"1","availableStockAmount":"20"},)"
         R"({"id":"c2","name":"螺栓","unitId":"u-pcs","number":"3","baseNum":"1","availableStockAmount":"5"}])",
         10, MaterialStatus::partialShortage, QStringLiteral("部分短缺"), QStringLiteral("部分短缺:|螺栓 25个 (缺)")},
        {R"([{"id":"c1","number":"1","baseNum":"1"}])", 4, MaterialStatus::criticalShortage, QStringLiteral("短缺"),
         QStringLiteral("短缺:|未知物料 4 (缺)")},
    };
    UnitConversionOf<LocalUnitBloc> units(provider->unitBloc());
    for (const Case& c : cases) {
        QString json = QStringLiteral(R"({"id":"n1","needAmount":"%1","availableStockAmount":"0")").arg(c.need);
        if (*c.children)
            json += QStringLiteral(R"(,"childRelationList":)") + QString::fromUtf8(c.children);
        json += QLatin1Char('}');
        const workbenches_table::MaterialState state = workbenches_table::materialState(pendingNode(json), units);
        EXPECT_EQ(state.status, c.status) << c.children;
        EXPECT_EQ(state.label, c.label);
        QStringList pieces;
        for (const MaterialSummaryPiece& piece : state.summary) {
            if (!piece.text.isEmpty())
                pieces << piece.text;
            for (const MaterialSummaryPiece::Row& row : piece.rows)
                pieces << row.name + QLatin1Char(' ') + row.amountText + MaterialSummaryPiece::shortageMarker;
        }
        EXPECT_EQ(pieces.join(QLatin1Char('|')), c.summary) << c.children;
    }
    EXPECT_EQ(MaterialUtil::getStatusColor(MaterialStatus::notRequired), 0xFF969CA6u);
}

TEST(WorkbenchesTableRulesTest, StockValueKeysAreEqualByNodeId) {
    auto a = std::make_shared<StockVo>(pendingNode(QStringLiteral(R"({"id":"n1","name":"粗车"})")));
    auto b = std::make_shared<StockVo>(pendingNode(QStringLiteral(R"({"id":"n1","name":"粗车新","needAmount":"5"})")));
    auto c = std::make_shared<StockVo>(pendingNode(QStringLiteral(R"({"id":"n2","name":"粗车"})")));
    EXPECT_EQ(StockValueKey(a), StockValueKey(b));
    EXPECT_EQ(qHash(StockValueKey(a)), qHash(StockValueKey(b)));
    EXPECT_NE(StockValueKey(a), StockValueKey(c));
    QSet<StockValueKey> set{StockValueKey(a)};
    EXPECT_TRUE(set.contains(StockValueKey(b)));
    EXPECT_FALSE(set.contains(StockValueKey(c)));
}

TEST(ProductionTaskTransitionTest, CurvesAndFrames) {
    // Opening reaches full at 0.3, closing at 0.8.
    EXPECT_DOUBLE_EQ(production_task::curve(0.3, false), 1);
    EXPECT_LT(production_task::curve(0.15, false), 1);
    EXPECT_GT(production_task::curve(0.15, false), 0.5);  // ease-out is past half at half time
    EXPECT_DOUBLE_EQ(production_task::curve(0.8, true), 1);
    EXPECT_DOUBLE_EQ(production_task::curve(0.4, true), 0.5);
    EXPECT_DOUBLE_EQ(production_task::curve(0, true), 0);

    const QPointF offset(-300, -200);
    // A save into a visible grid flies: scaled by v and moved by offset × (1 − v).
    production_task::Frame f = production_task::frame(0.4, true, true, true, offset);
    EXPECT_TRUE(f.fly);
    EXPECT_DOUBLE_EQ(f.scale, 0.5);
    EXPECT_EQ(f.translate, QPointF(-150, -100));
    // Everything else fades with the curve.
    for (const auto& [returnedTrue, visible, at] :
         std::vector<std::tuple<bool, bool, std::optional<QPointF>>>{{false, true, offset},
                                                                     {true, false, offset},
                                                                     {true, true, std::nullopt}}) {
        f = production_task::frame(0.4, true, returnedTrue, visible, at);
        EXPECT_FALSE(f.fly);
        EXPECT_DOUBLE_EQ(f.opacity, 0.5);
    }
    f = production_task::frame(0.15, false, true, true, offset);
    EXPECT_FALSE(f.fly);
}

TEST(ProductionTaskTransitionTest, TheGridIsVisibleOnlyWhenShownAndTheSameWidget) {
    QWidget window;
    auto* grid = new QWidget(&window);
    auto* other = new QWidget(&window);
    window.show();
    EXPECT_TRUE(production_task::gridVisible(grid, grid, true, nullptr));
    EXPECT_TRUE(production_task::gridVisible(grid, nullptr, false, nullptr));
    // Another grid than at opening: the dialog does not fly into it.
    EXPECT_FALSE(production_task::gridVisible(grid, other, true, nullptr));
    EXPECT_FALSE(production_task::gridVisible(nullptr, nullptr, false, nullptr));
    window.hide();
    EXPECT_FALSE(production_task::gridVisible(grid, grid, true, nullptr));
}

// ---- the table --------------------------------------------------------------------------------

class WorkbenchesTableTest : public CoreStateTest {
protected:
    void SetUp() override {
        CoreStateTest::SetUp();
        installDemoPendingRoutes(server);
        InfoUtils::setNoticePresenter([this](const QString& text, AdaptiveSeverity, InfoAlignment) {
            notices << text;
            return true;
        });
    }
    void TearDown() override {
        InfoUtils::setNoticePresenter({});
        host.reset();
        processEventsFor(std::chrono::milliseconds(50));
        CoreStateTest::TearDown();
    }
    void signIn(QStringList rights) {
        routeUser(signedInUser(std::move(rights)));
        start();
        const auto add = [this](const char* ns, const char* id, const char* name) {
            provider->local(QString::fromLatin1(ns))
                ->add(CoreStateTestRecord::make(QString::fromLatin1(id), QString::fromUtf8(name)));
        };
        add("item", "p-reducer", "减速机总成");
        add("item", "p-pump", "齿轮油泵");
        add("managedArea", "T1xMg01", "一车间");
        auto unit = std::make_shared<UnitVo>();
        unit->id = QStringLiteral("T1xUn01");
        unit->name = QStringLiteral("个");
        unit->sts = QStringLiteral("Y");
        unit->unitType = QStringLiteral("B");
        provider->unitBloc().add(unit);
    }
    WorkbenchesTable& open() {
        host = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(host.get());
        WorkbenchesTableConfig config;
        config.provider = provider.get();
        config.clock = &clock;
        config.constrained = true;
        table = new WorkbenchesTable(std::move(config));
        layout->addWidget(table);
        host->resize(1800, 900);
        host->show();
        return *table;
    }
    bool loaded() {
        return waitUntil([&] {
            clock.advance(std::chrono::milliseconds(20));
            return table->dataSource()->state() == BasicDataSourceAsync::LoadState::data;
        });
    }
    // The row widgets of a column, in row order.
    template <class W>
    QList<W*> cells(const QString& name) {
        QList<W*> out = table->findChildren<W*>(name);
        std::sort(out.begin(), out.end(), [](W* a, W* b) { return a->mapToGlobal(QPoint()).y() < b->mapToGlobal(QPoint()).y(); });
        return out;
    }

    FakeClock clock{QDateTime::currentDateTime()};
    std::unique_ptr<QWidget> host;
    QPointer<WorkbenchesTable> table;
    QStringList notices;
};

TEST_F(WorkbenchesTableTest, ShowsThePendingNodesAndTicksOnlyPurchaseRows) {
    signIn({QStringLiteral("biz_task_r"), QStringLiteral("biz_task_w")});
    open();
    ASSERT_TRUE(loaded());
    processEventsFor(std::chrono::milliseconds(200));
    const QList<DataTableRow>& rows = table->dataSource()->rows();
    ASSERT_EQ(rows.size(), demoPendingNodes().size());
    QList<QCheckBox*> ticks = table->findChildren<QCheckBox*>(QStringLiteral("workbenches-table-tick"));
    ASSERT_EQ(ticks.size(), rows.size());
    int enabled = 0;
    for (QCheckBox* tick : ticks)
        enabled += tick->isEnabled() ? 1 : 0;
    EXPECT_EQ(enabled, 3);  // the three purchase nodes
    QStringList dots;
    for (StatusDot* dot : table->findChildren<StatusDot*>())
        dots << dot->label()->text();
    for (const QString& label : {QStringLiteral("物料齐备"), QStringLiteral("部分短缺"), QStringLiteral("短缺"),
                                 QStringLiteral("无需物料")})
        EXPECT_TRUE(dots.contains(label)) << label.toStdString();
    // One two-product node carries the count badge.
    const QList<QLabel*> badges = table->findChildren<QLabel*>(QStringLiteral("workbenches-table-product-count"));
    ASSERT_EQ(badges.size(), 1);
    EXPECT_TRUE(badges.first()->text().contains(QStringLiteral(">2<")));
    EXPECT_TRUE(badges.first()->toolTip().contains(QStringLiteral("减速机总成")));
    EXPECT_TRUE(badges.first()->toolTip().contains(QStringLiteral("齿轮油泵")));
    QStringList links;
    for (QPushButton* link : table->findChildren<QPushButton*>(QStringLiteral("workbenches-table-dispatch")))
        links << link->text();
    EXPECT_EQ(links.count(QStringLiteral("✚ 采购")), 3);
    EXPECT_EQ(links.count(QStringLiteral("➤ 派单")), int(rows.size()) - 3);
    saveWorkbenchScreenshot(host.get(), QStringLiteral("workbenches_table.png"));
}

TEST_F(WorkbenchesTableTest, TicksSurviveAReloadAndTheBatchButtonWarnsWithoutThem) {
    signIn({QStringLiteral("biz_task_r"), QStringLiteral("biz_task_w")});
    open();
    ASSERT_TRUE(loaded());
    processEventsFor(std::chrono::milliseconds(100));
    table->batchButton()->click();
    EXPECT_EQ(notices, QStringList{QStringLiteral("请先从待采购列表勾选实际采购节点，再批量建单")});
    EXPECT_EQ(qApp->findChild<AddTaskBatchForm*>(), nullptr);
    for (QCheckBox* tick : table->findChildren<QCheckBox*>(QStringLiteral("workbenches-table-tick")))
        if (tick->isEnabled())
            tick->setChecked(true);
    ASSERT_EQ(table->selection().size(), 3);
    // A reload keeps the ticks: the keys are the node ids.
    const int before = server.requestCount(kPendingList);
    table->dataSource()->refreshDatasource();
    ASSERT_TRUE(waitUntil([&] {
        clock.advance(std::chrono::milliseconds(20));
        return server.requestCount(kPendingList) > before &&
               table->dataSource()->state() == BasicDataSourceAsync::LoadState::data;
    }));
    processEventsFor(std::chrono::milliseconds(100));
    int ticked = 0;
    for (QCheckBox* tick : table->findChildren<QCheckBox*>(QStringLiteral("workbenches-table-tick")))
        ticked += tick->isChecked() ? 1 : 0;
    EXPECT_EQ(ticked, 3);
    EXPECT_EQ(table->selection().size(), 3);
}

TEST_F(WorkbenchesTableTest, WithoutTheDispatchRightRowsHaveNoAction) {
    signIn({QStringLiteral("biz_task_r")});
    open();
    ASSERT_TRUE(loaded());
    processEventsFor(std::chrono::milliseconds(100));
    EXPECT_FALSE(table->dataSource()->rows().isEmpty());
    EXPECT_TRUE(table->findChildren<QPushButton*>(QStringLiteral("workbenches-table-dispatch")).isEmpty());
}

TEST_F(WorkbenchesTableTest, WithoutTheReadRightNothingIsAskedFor) {
    signIn({QStringLiteral("biz_task_w")});
    open();
    processEventsFor(std::chrono::milliseconds(200));
    clock.advance(std::chrono::milliseconds(500));
    processEventsFor(std::chrono::milliseconds(100));
    EXPECT_FALSE(table->hasResource());
    EXPECT_EQ(server.requestCount(kPendingList), 0);
}

// ---- the batch purchase form ------------------------------------------------------------------

class AddTaskBatchFormTest : public WorkbenchesTableTest {
protected:
    QList<StockVo> nodes() {
        QList<StockVo> out;
        for (const JsonObject& node : demoPendingNodes())
            out << StockVo::fromJson(JsonValue(node));
        return out;
    }
};

TEST_F(AddTaskBatchFormTest, RowsOnlyForPurchaseNodesWithTheirAmounts) {
    signIn({QStringLiteral("biz_task_w")});
    auto box = std::make_shared<UnitVo>();
    box->id = QStringLiteral("u-box");
    box->name = QStringLiteral("箱");
    box->sts = QStringLiteral("Y");
    box->unitType = QStringLiteral("B");
    box->referUnitId = QStringLiteral("T1xUn01");
    box->quantity = Decimal(12);
    provider->unitBloc().add(box);
    // A unit whose reference is gone: its chain cannot be followed.
    auto broken = std::make_shared<UnitVo>();
    broken->id = QStringLiteral("u-broken");
    broken->name = QStringLiteral("捆");
    broken->sts = QStringLiteral("Y");
    broken->unitType = QStringLiteral("B");
    broken->referUnitId = QStringLiteral("u-gone");
    broken->quantity = Decimal(5);
    provider->unitBloc().add(broken);
    const IsoDateTime now(2026, 12, 18, 9, 30);
    const QList<StockVo> given{
        pendingNode(QStringLiteral(R"({"id":"a","type":"Production","unitId":"T1xUn01","needAmount":"5"})")),
        // Lacks 100, its task still lacks 30: 70 in pieces.
        pendingNode(QStringLiteral(R"({"id":"b","type":"Purchase","unitId":"T1xUn01","needAmount":"100",)"
                                   R"("itemIds":["p-reducer","p-pump"],"taskList":[{"realAmount":"40","finishAmount":"10"}]})")),
        // Covered by its tasks: 0, never negative.
        pendingNode(QStringLiteral(R"({"id":"c","type":"Purchase","unitId":"T1xUn01","needAmount":"10",)"
                                   R"("taskList":[{"realAmount":"40","finishAmount":"0"}]})")),
        pendingNode(QStringLiteral(R"({"id":"d","type":"Purchase","needAmount":"10"})")),
        // 100 pieces in boxes of 12: 8.3333.
        pendingNode(QStringLiteral(R"({"id":"e","type":"Purchase","unitId":"u-box","needAmount":"100"})")),
        // A broken unit chain leaves the row to the user instead of failing the form.
        pendingNode(QStringLiteral(R"({"id":"f","type":"Purchase","unitId":"u-broken","needAmount":"100"})")),
    };
    const QList<std::shared_ptr<add_task_batch::Row>> rows = add_task_batch::buildRows(given, provider->unitBloc(), now);
    ASSERT_EQ(rows.size(), 5);
    struct Expect {
        QString nodeId;
        std::optional<QString> number;
        std::optional<QString> placeholder;
        std::optional<QString> item;
        QStringList allowed;
    };
    const std::vector<Expect> expected{
        {QStringLiteral("b"), QStringLiteral("70"), QStringLiteral("待采购：70.0000"), QStringLiteral("p-reducer"),
         {QStringLiteral("p-reducer"), QStringLiteral("p-pump")}},
        {QStringLiteral("c"), QStringLiteral("0"), QStringLiteral("待采购：0.0000"), std::nullopt, {}},
        {QStringLiteral("d"), std::nullopt, std::nullopt, std::nullopt, {}},
        {QStringLiteral("e"), QStringLiteral("8.3333"), QStringLiteral("待采购：8.3333"), std::nullopt, {}},
        {QStringLiteral("f"), std::nullopt, std::nullopt, std::nullopt, {}},
    };
    for (int i = 0; i < rows.size(); ++i) {
        const add_task_batch::Row& row = *rows[i];
        const Expect& e = expected[size_t(i)];
        EXPECT_EQ(row.task->nodeId, e.nodeId);
        EXPECT_EQ(row.task->nodeType, QStringLiteral("Purchase"));
        EXPECT_EQ(row.task->number ? std::optional<QString>(row.task->number->toString()) : std::nullopt, e.number)
            << e.nodeId.toStdString();
        EXPECT_EQ(row.placeholder, e.placeholder) << e.nodeId.toStdString();
        EXPECT_EQ(row.task->belongItemId, e.item);
        EXPECT_EQ(row.allowedItemIds, e.allowed);
        EXPECT_EQ(row.task->plannedStartTime, now);
    }
    // A never typed number goes out as null, a cleared one as empty text.
    JsonObject body = add_task_batch::body(std::nullopt, std::nullopt, now, rows);
    EXPECT_TRUE(body.value(u"code").isNull());
    EXPECT_TRUE(body.value(u"supplierId").isNull());
    EXPECT_EQ(body.value(u"plannedStartTime").toString(), QStringLiteral("2026-12-18T09:30:00.000"));
    EXPECT_EQ(body.value(u"taskList").toArray().size(), 5);
    body = add_task_batch::body(QString(), QStringLiteral("s-1"), now, rows);
    EXPECT_EQ(body.value(u"code").toString(), QString());
    EXPECT_FALSE(body.value(u"code").isNull());
}

TEST_F(AddTaskBatchFormTest, HeaderFieldsOverwriteRowsAndRemovedRowsTakeTheirOwnHints) {
    signIn({QStringLiteral("biz_task_w")});
    AddTaskBatchForm form(nodes());
    ASSERT_EQ(form.rows().size(), 3);
    EXPECT_FALSE(form.canEditPrice());
    EXPECT_EQ(form.findChildren<QLabel*>(QStringLiteral("add-task-batch-price-denied")).size(), 3);
    // A row's own supplier, then the header's for all.
    form.rows()[1]->task->supplierId = QStringLiteral("s-own");
    form.setSupplier(QStringLiteral("s-all"));
    for (const auto& row : form.rows())
        EXPECT_EQ(row->task->supplierId, QStringLiteral("s-all"));
    form.rows()[0]->task->supplierId = QStringLiteral("s-row");
    EXPECT_EQ(form.rows()[1]->task->supplierId, QStringLiteral("s-all"));
    // The start date reaches rows edited before.
    form.rows()[2]->task->plannedStartTime = IsoDateTime(2026, 1, 1);
    const IsoDateTime start(2026, 12, 20, 8, 0);
    form.setPlannedStartTime(start);
    for (const auto& row : form.rows())
        EXPECT_EQ(row->task->plannedStartTime, start);
    const std::optional<QString> thirdHint = form.rows()[2]->placeholder;
    const QStringList thirdItems = form.rows()[2]->allowedItemIds;
    form.removeRow(1);
    ASSERT_EQ(form.rows().size(), 2);
    EXPECT_EQ(form.rows()[1]->placeholder, thirdHint);
    EXPECT_EQ(form.rows()[1]->allowedItemIds, thirdItems);
    form.removeRow(1);
    form.removeRow(0);
    EXPECT_EQ(form.rows().size(), 1);
    EXPECT_EQ(notices, QStringList{QStringLiteral("请勿删除最后一行")});
}

TEST_F(AddTaskBatchFormTest, SaveValidatesThenPostsTheBatch) {
    signIn({QStringLiteral("biz_task_w"), QStringLiteral("biz_purchase_price_w")});
    host = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(host.get());
    auto* form = new AddTaskBatchForm(nodes());
    layout->addWidget(form);
    host->resize(1560, 520);
    host->show();
    processEventsFor(std::chrono::milliseconds(100));
    EXPECT_TRUE(form->canEditPrice());
    EXPECT_EQ(form->findChildren<QWidget*>(QStringLiteral("add-task-batch-price")).size(), 3);
    saveWorkbenchScreenshot(host.get(), QStringLiteral("add_task_batch_form.png"));
    // No supplier yet: nothing is sent.
    auto first = form->save();
    awaitTask(std::move(first));
    EXPECT_EQ(server.requestCount(kBatchSave), 0);
    EXPECT_EQ(form->fieldErrors().count(), 3);
    EXPECT_FALSE(form->findChildren<QLabel*>(QStringLiteral("add-task-batch-error")).isEmpty());
    form->setSupplier(QStringLiteral("T1xSu01"));
    form->setCode(QStringLiteral("CG-1"));
    auto second = form->save();
    awaitTask(std::move(second));
    ASSERT_EQ(server.requestCount(kBatchSave), 1);
    const JsonValue sent = server.lastRequest(kBatchSave)->json();
    EXPECT_EQ(sent["code"].toString(), QStringLiteral("CG-1"));
    EXPECT_EQ(sent["supplierId"].toString(), QStringLiteral("T1xSu01"));
    const JsonArray tasks = sent["taskList"].toArray();
    ASSERT_EQ(tasks.size(), 3);
    EXPECT_EQ(tasks[qsizetype(0)]["nodeId"].toString(), QStringLiteral("r-steel"));
    EXPECT_EQ(tasks[qsizetype(0)]["supplierId"].toString(), QStringLiteral("T1xSu01"));
    // 800 + 100 − 260, less 150 still open on its task.
    EXPECT_EQ(tasks[qsizetype(0)]["number"].toString(), QStringLiteral("490"));
    EXPECT_TRUE(notices.contains(QStringLiteral("已创建3张采购工单")));
}

// ---- the quick task ---------------------------------------------------------------------------

class SmartTaskTest : public WorkbenchesTableTest {
protected:
    SmartTaskInputs inputs(const QString& type, const QString& relations) {
        SmartTaskInputs in;
        in.batch = std::make_shared<MatBatchVo>(QStringLiteral("B-2612-01"));
        in.batch->id = QStringLiteral("mb-1");
        in.batch->targetNodeStock = std::make_shared<StockVo>(pendingNode(QStringLiteral(R"({"id":"n-next","name":"精车"})")));
        in.sourceNodeId = QStringLiteral("n-src");
        in.number = Decimal(12);
        in.unitId = QStringLiteral("T1xUn01");
        in.targetNode = std::make_shared<StockVo>(pendingNode(
            QStringLiteral(R"({"id":"n-next","type":"%1","name":"精车","unitId":"T1xUn01","childRelationList":%2})")
                .arg(type, relations)));
        in.itemId = QStringLiteral("p-reducer");
        in.planTime = IsoDateTime(2026, 12, 24, 17, 0);
        return in;
    }
};

TEST_F(SmartTaskTest, TheTaskConsumesTheReceivedQuantityThroughTheRelation) {
    signIn({QStringLiteral("biz_task_w")});
    struct Case {
        QString type;
        QString relations;
        std::optional<QString> number;
        QString allocType;
    };
    const std::vector<Case> cases{
        {QStringLiteral("Production"), QStringLiteral(R"([{"id":"n-src","number":"3","baseNum":"1"}])"), QStringLiteral("4"),
         QStringLiteral("CS")},
        {QStringLiteral("Outsource"), QStringLiteral(R"([{"id":"n-src","number":"3","baseNum":"2"}])"), QStringLiteral("8"),
         QStringLiteral("CW")},
        // 12 ÷ 7 cut to 8 places; in a base unit it ends there.
        {QStringLiteral("Purchase"), QStringLiteral(R"([{"id":"n-src","number":"7","baseNum":"1"}])"),
         QStringLiteral("1.71428571"), QStringLiteral("CS")},
        // No relation of the source, or one of 0: the user enters the number.
        {QStringLiteral("Production"), QStringLiteral(R"([{"id":"other","number":"3","baseNum":"1"}])"), std::nullopt,
         QStringLiteral("CS")},
        {QStringLiteral("Production"), QStringLiteral(R"([{"id":"n-src","number":"0","baseNum":"1"}])"), std::nullopt,
         QStringLiteral("CS")},
    };
    const IsoDateTime beijing(2026, 12, 18, 10, 0);
    const IsoDateTime local(2026, 12, 18, 3, 0);
    for (const Case& c : cases) {
        const auto [task, row] = smart_task::start(inputs(c.type, c.relations), provider->unitBloc(), beijing, local);
        EXPECT_EQ(task.number ? std::optional<QString>(task.number->toString()) : std::nullopt, c.number)
            << c.relations.toStdString();
        EXPECT_EQ(row.allocType, c.allocType);
        EXPECT_EQ(row.number->toString(), QStringLiteral("-12"));
        EXPECT_EQ(row.nodeId, QStringLiteral("n-src"));
        EXPECT_EQ(row.relatedNodeId, QStringLiteral("n-next"));
        EXPECT_EQ(row.batchId, QStringLiteral("mb-1"));
        EXPECT_EQ(task.belongItemId, QStringLiteral("p-reducer"));
        EXPECT_EQ(task.plannedStartTime, c.type == u"Production" ? local : beijing);
    }
}

TEST_F(SmartTaskTest, ProductionTargetAsksOwnerEmployeeAndFinishAndSaves) {
    signIn({QStringLiteral("biz_task_w")});
    server.route(kConfirmSave, [](const RecordedRequest&) { return FakeReply::success({}, QStringLiteral("派工成功")); });
    host = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(host.get());
    auto* dialog = new addSmartTaskDialog(inputs(QStringLiteral("Production"),
                                                 QStringLiteral(R"([{"id":"n-src","number":"3","baseNum":"1"}])")));
    layout->addWidget(dialog);
    host->resize(500, 560);
    host->show();
    processEventsFor(std::chrono::milliseconds(100));
    EXPECT_NE(dialog->findChild<QWidget*>(QStringLiteral("smart-task-owner")), nullptr);
    EXPECT_NE(dialog->findChild<QWidget*>(QStringLiteral("smart-task-employe")), nullptr);
    EXPECT_NE(dialog->findChild<QWidget*>(QStringLiteral("smart-task-plan-time")), nullptr);
    EXPECT_EQ(dialog->findChild<QWidget*>(QStringLiteral("smart-task-price")), nullptr);
    EXPECT_EQ(dialog->findChild<QWidget*>(QStringLiteral("smart-task-number")), nullptr);
    EXPECT_EQ(dialog->task().planTime, IsoDateTime(2026, 12, 24, 17, 0));
    EXPECT_EQ(pendingLabel(dialog, QStringLiteral("smart-task-batch")), QStringLiteral("B-2612-01"));
    EXPECT_EQ(pendingLabel(dialog, QStringLiteral("smart-task-next-node")), QStringLiteral("精车"));
    saveWorkbenchScreenshot(host.get(), QStringLiteral("add_smart_task_dialog.png"));
    auto saving = dialog->save();
    awaitTask(std::move(saving));
    ASSERT_EQ(server.requestCount(kConfirmSave), 1);
    const JsonValue sent = server.lastRequest(kConfirmSave)->json();
    EXPECT_EQ(sent["taskVo"]["number"].toString(), QStringLiteral("4"));
    EXPECT_EQ(sent["allocationList"].toArray().size(), 1);
    EXPECT_EQ(sent["allocationList"][qsizetype(0)]["number"].toString(), QStringLiteral("-12"));
    EXPECT_EQ(sent["allocationList"][qsizetype(0)]["allocType"].toString(), QStringLiteral("CS"));
    EXPECT_TRUE(notices.contains(QStringLiteral("派工成功")));
}

TEST_F(SmartTaskTest, OutsourcingNeedsAProcessorAndHidesThePriceWithoutTheRight) {
    signIn({QStringLiteral("biz_task_w")});
    provider->local(QStringLiteral("partner"))->add(CoreStateTestRecord::make(QStringLiteral("T1xPa01"), QStringLiteral("协作加工厂")));
    addSmartTaskDialog dialog(inputs(QStringLiteral("Outsource"), QStringLiteral(R"([{"id":"n-src","number":"3","baseNum":"1"}])")));
    EXPECT_EQ(pendingLabel(&dialog, QStringLiteral("smart-task-price-denied")), QStringLiteral("无权限"));
    EXPECT_EQ(dialog.findChild<QWidget*>(QStringLiteral("smart-task-owner")), nullptr);
    auto refused = dialog.save();
    awaitTask(std::move(refused));
    EXPECT_EQ(server.requestCount(kConfirmSave), 0);
    EXPECT_EQ(dialog.fieldErrors(), QStringList{QStringLiteral("partnerId")});
    EXPECT_EQ(dialog.row().allocType, QStringLiteral("CW"));
    // A missing relation leaves the number to the user, who must fill it.
    addSmartTaskDialog open(inputs(QStringLiteral("Production"), QStringLiteral(R"([{"id":"x","number":"3","baseNum":"1"}])")));
    EXPECT_NE(open.findChild<QWidget*>(QStringLiteral("smart-task-number")), nullptr);
    auto empty = open.save();
    awaitTask(std::move(empty));
    EXPECT_EQ(open.fieldErrors(), QStringList{QStringLiteral("number")});
    EXPECT_EQ(server.requestCount(kConfirmSave), 0);
}

TEST_F(SmartTaskTest, AReportIntoALinkedBatchOffersTheQuickTaskOnlyForOneRelationElsewhere) {
    signIn({QStringLiteral("biz_task_w")});
    StockAllocationVo record;
    record.number = Decimal(12);
    record.unitId = QStringLiteral("T1xUn01");
    record.belongItemId = QStringLiteral("p-reducer");
    auto batch = std::make_shared<MatBatchVo>(QStringLiteral("B-1"));
    batch->id = QStringLiteral("mb-1");
    batch->targetNodeId = QStringLiteral("n-next");
    const auto reply = [](const QString& relations) {
        CommonMessage message(true, QStringLiteral("报工成功"));
        message.result = JsonReader::parse(
            QStringLiteral(R"({"id":"n-next","type":"Production","name":"精车","unitId":"T1xUn01",)"
                           R"("nextPlanTime":"2026-12-24T17:00:00","childRelationList":%1})")
                .arg(relations));
        return message;
    };
    const QString one = QStringLiteral(R"([{"id":"n-src","number":"3","baseNum":"1"}])");
    const QString two = QStringLiteral(R"([{"id":"n-src","number":"3","baseNum":"1"},{"id":"x","number":"1","baseNum":"1"}])");
    std::optional<SmartAllocationVo> allocation = SmartAllocationVo::fromSave(reply(one), record, batch);
    ASSERT_TRUE(allocation);
    EXPECT_TRUE(batch_link::offersQuickTask(QStringLiteral("n-src"), *allocation));
    // The batch stays at the reporting node: nothing to offer.
    EXPECT_FALSE(batch_link::offersQuickTask(QStringLiteral("n-next"), *allocation));
    EXPECT_FALSE(batch_link::offersQuickTask(QStringLiteral("n-src"), *SmartAllocationVo::fromSave(reply(two), record, batch)));
    EXPECT_FALSE(batch_link::offersQuickTask(QStringLiteral("n-src"), *SmartAllocationVo::fromSave(reply(one), record, nullptr)));
    // Without a result map, or a count or unit, the forms build nothing.
    EXPECT_FALSE(SmartAllocationVo::fromSave(CommonMessage(true, QString()), record, batch));
    StockAllocationVo unitless = record;
    unitless.unitId.reset();
    EXPECT_FALSE(SmartAllocationVo::fromSave(reply(one), unitless, batch));
    // The screen's inputs come back whole: 12 received at 3 per piece make 4.
    const SmartTaskInputs in =
        SmartTaskInputs::fromVariant(batch_link::quickTaskArguments(QStringLiteral("n-src"), *allocation));
    EXPECT_EQ(in.sourceNodeId, QStringLiteral("n-src"));
    EXPECT_EQ(in.batch->id, QStringLiteral("mb-1"));
    EXPECT_EQ(in.planTime, IsoDateTime(2026, 12, 24, 17, 0));
    const auto [task, row] = smart_task::start(in, provider->unitBloc(), IsoDateTime(2026, 1, 1), IsoDateTime(2026, 1, 1));
    EXPECT_EQ(task.number->toString(), QStringLiteral("4"));
    EXPECT_EQ(row.number->toString(), QStringLiteral("-12"));
    EXPECT_EQ(task.belongItemId, QStringLiteral("p-reducer"));
}
