#include "components/desktop/basic/dictionary/dictionary_combo_box.h"
#include "components/desktop/basic/select_master_data.h"
#include "components/desktop/common/decimal_box.h"
#include "components/desktop/common/simple_inputs.h"
#include "components/desktop/common/vm_date_picker.h"
#include "components/desktop/product/editor_interaction/node_editor_interaction.h"
#include "components/desktop/product/node/node_factory.h"
#include "components/desktop/product/node/node_form/outsource_node_form.h"
#include "components/desktop/product/node/node_form/production_node_form.h"
#include "components/desktop/product/node/node_form/purchase_node_form.h"
#include "components/desktop/product/node/node_form/purchase_node_replacement.h"
#include "components/desktop/product/node/node_form/single_process_node_form.h"
#include "model/biz/process/base_process_vo.h"
#include "model/biz/process/node_process_vo.h"
#include "utils/detached_task.h"
#include "utils/json_reader.h"
#include "utils/json_writer.h"

#include "app/components/desktop/product/node/node_form/node_form_test_support.h"

#include <QCoroFuture>
#include <QLabel>
#include <QPromise>
#include <QPushButton>
#include <QToolButton>

namespace {

class NodeFormsTest : public NodeFormTest {};

TEST_F(NodeFormsTest, FrameVerbsFromTheCreationIntent) {
    struct Case {
        std::optional<NodeFormCreationIntent> intent;
        bool stored;
        const char* title;
    };
    const std::vector<Case> cases = {
        {NodeFormCreationIntent{1, QStringLiteral("A"), QStringLiteral("B")}, false, "插入 委外节点"},
        {NodeFormCreationIntent{0, std::nullopt, std::nullopt}, false, "添加 委外节点"},
        {std::nullopt, false, "添加 委外节点"},
        {NodeFormCreationIntent{1, QStringLiteral("A"), QStringLiteral("B")}, true, "修改 委外节点"},
    };
    for (const Case& c : cases) {
        std::shared_ptr<NodeVo> node;
        if (c.stored) {
            node = std::make_shared<NodeVo>(QStringLiteral("Outsource"));
            node->id = QStringLiteral("O1");
        }
        NodeFormArgs a = args(node);
        a.intent = c.intent;
        OutsourceNodeForm form(std::move(a));
        EXPECT_EQ(form.frame()->titleText(), QString::fromUtf8(c.title));
    }
}

TEST_F(NodeFormsTest, RegistryFormsTakeTheirVerbFromTheViewsPendingCreation) {
    using Make = std::function<NodeCreationIntent::Ptr()>;
    const std::vector<std::pair<Make, const char*>> cases = {
        {[] {
             return NodeCreationIntent::make(NodeCreationRelation::next, QStringLiteral("A"),
                                             QStringLiteral("B"), false);
         },
         "插入 委外节点"},
        {[] {
             return NodeCreationIntent::make(NodeCreationRelation::next, QStringLiteral("A"), std::nullopt,
                                             false);
         },
         "添加 委外节点"},
        {[] { return NodeCreationIntent::newPart(); }, "添加 委外节点"},
        {nullptr, "添加 委外节点"},
    };
    for (const auto& [make, title] : cases) {
        view->cancelNodeEditorTask();
        if (make)
            view->startNodeCreation(make());
        ASSERT_EQ(bool(view->editorInteraction().intent()), bool(make));
        std::unique_ptr<QWidget> built(
            NodeFactory::createNode(NodeType::Outsource).getNodeForm(view.get(), nullptr, nullptr, nullptr));
        auto* form = dynamic_cast<OutsourceNodeForm*>(built.get());
        ASSERT_TRUE(form);
        EXPECT_EQ(form->frame()->titleText(), QString::fromUtf8(title));
    }
    view->cancelNodeEditorTask();
    EXPECT_FALSE(pendingNodeFormIntent(nullptr));
}

// The purchase form replaces through the view, which applies a reply only while no other
// node edit has started meanwhile.
TEST_F(NodeFormsTest, PurchaseReplacementGoesThroughTheViewAndIgnoresAStaleReply) {
    QStringList writes, warnings;
    int loads = 0;
    std::shared_ptr<QPromise<CommonMessage>> pending;
    ProductViewPorts ports = viewPorts();
    ports.load = [&loads](QString) -> QCoro::Task<std::optional<JsonObject>> {
        ++loads;
        co_return std::nullopt;
    };
    ports.warningToast = [&warnings](const QString& text) { warnings << text; };
    ports.doSave = [&writes, &pending](QString path, JsonValue body) -> QCoro::Task<CommonMessage> {
        writes << path + u' ' + JsonWriter::write(body);
        pending = std::make_shared<QPromise<CommonMessage>>();
        pending->start();
        QFuture<CommonMessage> reply = pending->future();
        co_return co_await reply;
    };
    ProductViewState local(ProductViewStateOptions{}, std::move(ports));
    local.setItemVo(product);
    processEventsFor(std::chrono::milliseconds(20));
    auto origin = std::make_shared<NodeVo>(QStringLiteral("Purchase"));
    origin->id = QStringLiteral("P1");
    origin->nextNodeId = QStringLiteral("N1");
    auto replacement = std::make_shared<NodeVo>(QStringLiteral("Purchase"));
    replacement->id = QStringLiteral("P3");
    replacement->number = Decimal(4);
    replacement->baseNum = Decimal(2);
    replacement->connectUnitId = QStringLiteral("he");
    CommonMessage review(true, QString());
    review.result = JsonReader::parse(QStringLiteral(R"({"needRelationReview":true})"));
    const PurchaseNodeForm::ReplacePurchaseNode replace = purchaseNodeReplacement(&local);

    for (const bool stale : {false, true}) {
        SCOPED_TRACE(stale);
        writes.clear();
        warnings.clear();
        const int loadsBefore = loads;
        std::optional<bool> result;
        auto run = [&]() -> QCoro::Task<> {
            auto task = replace(origin, replacement);
            result = co_await std::move(task);
        };
        startDetached(run());
        ASSERT_TRUE(waitUntil([&] { return bool(pending); }));
        ASSERT_EQ(writes.size(), 1);
        EXPECT_EQ(writes[0],
                  QStringLiteral(R"(basic/item_node/w/replace_pre_purchase_node.ajax )"
                                 R"({"itemMid":"M1","originNodeId":"P1","replacementNodeId":"P3",)"
                                 R"("nextNodeId":"N1","number":4,"baseNum":2,"connectUnitId":"he"})"));
        if (stale)
            local.startNodeCreation(NodeCreationIntent::newPart());  // another edit begins
        pending->addResult(review);
        pending->finish();
        pending.reset();
        ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
        EXPECT_EQ(result, true);
        EXPECT_EQ(warnings.size(), stale ? 0 : 1);
        EXPECT_EQ(loads - loadsBefore, stale ? 0 : 1);
        local.cancelNodeEditorTask();
    }
}

TEST_F(NodeFormsTest, VariantRowFollowsTheProductsMainAttributes) {
    LocalBLoC* attributes = provider->local(QStringLiteral("attribute"));
    LocalBLoC* values = provider->local(QStringLiteral("attriVal"));
    ASSERT_TRUE(attributes && values);
    attributes->add(pickerRecord(QStringLiteral("colour"), QStringLiteral("颜色")));
    attributes->add(pickerRecord(QStringLiteral("size"), QStringLiteral("尺寸")));
    for (auto [id, attribute] : {std::pair{"red", "colour"}, {"blue", "colour"}, {"big", "size"}}) {
        auto value = std::make_shared<AttriValVo>();
        value->id = QString::fromUtf8(id);
        value->name = value->id;
        value->sts = QStringLiteral("Y");
        value->attriId = QString::fromUtf8(attribute);
        values->add(value);
    }
    auto node = std::make_shared<NodeVo>(QStringLiteral("Outsource"));
    node->id = QStringLiteral("O1");
    node->name = QStringLiteral("喷涂");
    node->partName = QStringLiteral("外壳");
    node->managedAreaId = QStringLiteral("H1");
    node->attrivalIds = QStringList{"red", "ghost", "blue"};
    {
        // Without main attributes: no row, and the ids stay as they were.
        OutsourceNodeForm form(args(node));
        EXPECT_FALSE(form.findChild<NodeVariantSelector*>());
        EXPECT_TRUE(awaitTask(form.frame()->save()));
        EXPECT_EQ(savedNodes.back()->attrivalIds, (QStringList{"red", "ghost", "blue"}));
    }
    product->mainAttriIds = QStringList{"colour", "size"};
    product->mainAttriValIds = QStringList{"red", "blue", "big"};
    auto* form = new OutsourceNodeForm(args(node));
    show(form);
    auto* selector = form->findChild<NodeVariantSelector*>();
    ASSERT_TRUE(selector);
    EXPECT_EQ(selector->findChildren<SelectAttrVal*>().size(), 2);
    shoot(form, QStringLiteral("outsource_node_form_variants"));
    EXPECT_TRUE(awaitTask(form->frame()->save()));
    // The later value of an attribute wins; an unknown one is dropped.
    EXPECT_EQ(savedNodes.back()->attrivalIds, QStringList{"blue"});
    EXPECT_EQ(node->attrivalIds, (QStringList{"red", "ghost", "blue"}));  // the editor's node is untouched
}

TEST_F(NodeFormsTest, OutsourceDefaultsAndRequiredPartName) {
    auto* form = new OutsourceNodeForm(args());
    show(form);
    EXPECT_EQ(form->node()->type, QStringLiteral("Outsource"));
    EXPECT_TRUE(form->node()->assemble);
    EXPECT_TRUE(form->node()->numable);
    EXPECT_EQ(form->node()->unitId, QStringLiteral("ge"));
    shoot(form, QStringLiteral("outsource_node_form"));
    type(form->findChild<TextInput*>(QStringLiteral("nodeFormName"))->lineEdit(), QStringLiteral("电镀"));
    form->node()->managedAreaId = QStringLiteral("H1");
    EXPECT_FALSE(awaitTask(form->frame()->save()));
    EXPECT_EQ(form->findChild<TextInput*>(QStringLiteral("nodeFormPartName"))->errorText(),
              QStringLiteral("此字段为必填项"));
    type(form->findChild<TextInput*>(QStringLiteral("nodeFormPartName"))->lineEdit(), QStringLiteral("外壳"));
    answer = false;  // the editor refuses: the dialog stays
    EXPECT_FALSE(awaitTask(form->frame()->save()));
    answer = true;
    QSignalSpy completed(form->frame(), &BasicNodeForm::completed);
    EXPECT_TRUE(awaitTask(form->frame()->save()));
    EXPECT_EQ(completed.size(), 1);
    EXPECT_EQ(savedNodes.back()->type, QStringLiteral("Outsource"));
    EXPECT_EQ(savedNodes.back()->partName, QStringLiteral("外壳"));
    // Only warehouses are offered.
    auto* area = form->findChild<SelectManagedArea*>(QStringLiteral("nodeFormManagedArea"));
    ASSERT_TRUE(area);
}

TEST_F(NodeFormsTest, RegistryBuildsEachTypesForm) {
    const std::vector<std::pair<NodeType, QString>> types = {
        {NodeType::Purchase, QStringLiteral("purchaseNodeForm")},
        {NodeType::Production, QStringLiteral("productionNodeForm")},
        {NodeType::Outsource, QStringLiteral("outsourceNodeForm")},
        {NodeType::Assemble, QStringLiteral("assembleNodeForm")},
        {NodeType::Cutting, QStringLiteral("cuttingNodeForm")},
        {NodeType::Check, QStringLiteral("checkNodeForm")},
    };
    for (const auto& [nodeType, name] : types) {
        bool stored = false;
        std::unique_ptr<QWidget> form(NodeFactory::createNode(nodeType).getNodeForm(
            view.get(), nullptr,
            [&stored](std::shared_ptr<NodeVo>, std::function<void(bool)> done) {
                stored = true;
                done(true);
            },
            nullptr));
        ASSERT_TRUE(form) << name.toStdString();
        EXPECT_EQ(form->objectName(), name);
        if (nodeType == NodeType::Outsource) {
            auto* outsource = static_cast<OutsourceNodeForm*>(form.get());
            outsource->node()->name = QStringLiteral("x");
            outsource->node()->partName = QStringLiteral("x");
            outsource->node()->managedAreaId = QStringLiteral("H1");
            type(outsource->findChild<TextInput*>(QStringLiteral("nodeFormName"))->lineEdit(),
                 QStringLiteral("x"));
            type(outsource->findChild<TextInput*>(QStringLiteral("nodeFormPartName"))->lineEdit(),
                 QStringLiteral("x"));
            EXPECT_TRUE(awaitTask(outsource->frame()->save()));
            EXPECT_TRUE(stored);
        }
    }
}

// ---- purchase ----

class PurchaseNodeFormTest : public NodeFormTest {
protected:
    void SetUp() override {
        NodeFormTest::SetUp();
        server.route(QStringLiteral("basic/item_node/r/select_purchase_nodes.ajax"),
                     [](const RecordedRequest&) {
                         return FakeReply::success(JsonReader::parse(QStringLiteral(R"([
                {"id":"P1","type":"Purchase","name":"钢板","spec":"Q235 3mm","unitId":"ge","free":false},
                {"id":"P2","type":"Purchase","name":"铝板","spec":"6061","unitId":"ge","free":true},
                {"id":"P3","type":"Purchase","name":"螺丝","spec":"M6","materialTypeId":"MT-Std","free":true}])")));
                     });
        server.route(QStringLiteral("basic/item_node/w/delete_free_purchase_node.do"),
                     [](const RecordedRequest&) { return FakeReply::success({}, QString()); });
    }
    PurchaseNodeForm* open(std::shared_ptr<NodeVo> node) {
        auto* form = new PurchaseNodeForm(
            args(std::move(node)),
            [this](std::shared_ptr<NodeVo> origin, std::shared_ptr<NodeVo> replacement) -> QCoro::Task<bool> {
                replacements.emplace_back(origin, replacement);
                co_return true;
            });
        show(form);
        return form;
    }
    void toReference(PurchaseNodeForm* form) {
        QTest::mouseClick(form->findChild<QPushButton*>(QStringLiteral("purchaseModeReference")),
                          Qt::LeftButton);
        ASSERT_TRUE(form->picker());
        ASSERT_TRUE(waitUntil([&] { return form->picker() && !form->picker()->loading(); }));
        processEventsFor(std::chrono::milliseconds(0));
    }
    static QStringList shownIds(SelectPurchaseNode* picker) {
        QStringList out;
        for (const auto& node : picker->visibleNodes())
            out << node->id.value_or(QString());
        return out;
    }
    std::shared_ptr<NodeVo> stored() {
        auto node = std::make_shared<NodeVo>(QStringLiteral("Purchase"));
        node->id = QStringLiteral("P1");
        node->name = QStringLiteral("钢板");
        node->managedAreaId = QStringLiteral("H1");
        node->nextNodeId = QStringLiteral("N9");
        node->number = Decimal(4);
        node->baseNum = Decimal(2);
        node->connectUnitId = QStringLiteral("he");
        return node;
    }

    std::vector<std::pair<std::shared_ptr<NodeVo>, std::shared_ptr<NodeVo>>> replacements;
};

TEST_F(PurchaseNodeFormTest, EditModeDefaultsAndRequiredFields) {
    auto* form = open(nullptr);
    EXPECT_EQ(form->mode(), 0);
    EXPECT_EQ(form->node()->unitId, QStringLiteral("ge"));
    EXPECT_FALSE(form->node()->managedAreaId);
    shoot(form, QStringLiteral("purchase_node_form_edit"));
    EXPECT_FALSE(awaitTask(form->frame()->save()));
    EXPECT_EQ(form->findChild<TextInput*>(QStringLiteral("nodeFormName"))->errorText(),
              QStringLiteral("此字段为必填项"));
    EXPECT_EQ(form->findChild<NodeFormField*>(QStringLiteral("nodeFormManagedAreaField"))->errorText(),
              QStringLiteral("此字段为必填项"));
    type(form->findChild<TextInput*>(QStringLiteral("nodeFormName"))->lineEdit(), QStringLiteral("钢管"));
    type(form->findChild<TextInput*>(QStringLiteral("purchaseSpec"))->lineEdit(), QStringLiteral("φ12"));
    form->node()->managedAreaId = QStringLiteral("H1");
    // Switching to the reference and back keeps what was typed.
    toReference(form);
    QTest::mouseClick(form->findChild<QPushButton*>(QStringLiteral("purchaseModeEdit")), Qt::LeftButton);
    EXPECT_EQ(form->findChild<TextInput*>(QStringLiteral("nodeFormName"))->lineEdit()->text(),
              QStringLiteral("钢管"));
    EXPECT_TRUE(awaitTask(form->frame()->save()));
    ASSERT_EQ(savedNodes.size(), 1u);
    EXPECT_EQ(savedNodes[0]->spec, QStringLiteral("φ12"));
    EXPECT_FALSE(savedNodes[0]->originId);
}

TEST_F(PurchaseNodeFormTest, ReferenceAddHandsBackOnlyTheLinkFields) {
    auto* form = open(nullptr);
    toReference(form);
    EXPECT_EQ(shownIds(form->picker()), (QStringList{"P1", "P2", "P3"}));
    type(form->picker()->searchInput(), QStringLiteral("  mt-std "));
    EXPECT_EQ(shownIds(form->picker()), QStringList{"P3"});
    type(form->picker()->searchInput(), QStringLiteral("   "));
    EXPECT_EQ(shownIds(form->picker()).size(), 3);
    EXPECT_EQ(form->picker()->findChildren<QLabel*>(QStringLiteral("purchaseNodeFreeBadge")).size(), 2);
    EXPECT_EQ(form->picker()->findChildren<QToolButton*>(QStringLiteral("purchaseNodeDelete")).size(), 2);
    // Saving without a pick is refused with a message.
    EXPECT_FALSE(awaitTask(form->frame()->save()));
    EXPECT_TRUE(shownToasts().contains(QStringLiteral("请选择已创建的采购节点")));
    const auto rows = form->picker()->findChildren<QWidget*>(QStringLiteral("purchaseNodeRow"));
    ASSERT_EQ(rows.size(), 3);
    QTest::mouseClick(rows[1], Qt::LeftButton);
    ASSERT_TRUE(form->picked());
    EXPECT_EQ(form->picked()->id, QStringLiteral("P2"));
    processEventsFor(std::chrono::milliseconds(0));
    shoot(form, QStringLiteral("purchase_node_form_reference"));
    EXPECT_TRUE(awaitTask(form->frame()->save()));
    ASSERT_EQ(savedNodes.size(), 1u);
    const JsonObject sent = *savedNodes[0]->toNodeJson().asObject();
    EXPECT_EQ(sent.value(u"id").toString(), QStringLiteral("P2"));
    EXPECT_EQ(sent.value(u"type").toString(), QStringLiteral("Purchase"));
    EXPECT_TRUE(sent.value(u"name").isNull());
    EXPECT_TRUE(replacements.empty());
}

TEST_F(PurchaseNodeFormTest, ModifyingReplacesWithTheShownNodeAndNeverOffersIt) {
    auto origin = stored();
    auto* form = open(origin);
    toReference(form);
    type(form->picker()->searchInput(), QStringLiteral("钢板"));
    EXPECT_TRUE(shownIds(form->picker()).isEmpty());
    EXPECT_TRUE(form->picker()->findChild<QLabel*>(QStringLiteral("purchaseNodeEmpty")));
    type(form->picker()->searchInput(), QString());
    EXPECT_EQ(shownIds(form->picker()), (QStringList{"P2", "P3"}));
    QTest::mouseClick(form->picker()->findChildren<QWidget*>(QStringLiteral("purchaseNodeRow"))[1],
                      Qt::LeftButton);
    EXPECT_TRUE(awaitTask(form->frame()->save()));
    ASSERT_EQ(replacements.size(), 1u);
    EXPECT_EQ(replacements[0].first, origin);  // the node shown in the graph, not the copy
    EXPECT_EQ(replacements[0].second->id, QStringLiteral("P3"));
    EXPECT_EQ(replacements[0].second->number, Decimal(4));
    EXPECT_EQ(replacements[0].second->baseNum, Decimal(2));
    EXPECT_EQ(replacements[0].second->connectUnitId, QStringLiteral("he"));
    EXPECT_TRUE(savedNodes.empty());
}

TEST_F(PurchaseNodeFormTest, DeletingThePickedFreeNodeClearsThePick) {
    auto* form = open(nullptr);
    toReference(form);
    QTest::mouseClick(form->picker()->findChildren<QWidget*>(QStringLiteral("purchaseNodeRow"))[1],
                      Qt::LeftButton);
    ASSERT_EQ(form->picked()->id, QStringLiteral("P2"));
    auto* picker = form->picker();
    QSignalSpy done(picker, &SelectPurchaseNode::deleteFinished);
    QTest::mouseClick(picker->findChildren<QToolButton*>(QStringLiteral("purchaseNodeDelete"))[0],
                      Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return done.size() == 1; }));
    ASSERT_EQ(confirmations.size(), 1);
    EXPECT_EQ(confirmations[0], QStringLiteral("确认删除未引用采购节点“铝板”？删除后将无法再选择引用。"));
    const auto reqs = requestsTo(QStringLiteral("basic/item_node/w/delete_free_purchase_node.do"));
    ASSERT_EQ(reqs.size(), 1);
    EXPECT_EQ(reqs[0].queryValue(QStringLiteral("nodeId")), QStringLiteral("P2"));
    EXPECT_EQ(shownIds(picker), (QStringList{"P1", "P3"}));
    EXPECT_FALSE(form->picked());
    EXPECT_FALSE(awaitTask(form->frame()->save()));
    EXPECT_TRUE(shownToasts().contains(QStringLiteral("请选择已创建的采购节点")));
}

TEST_F(PurchaseNodeFormTest, RefusedDeleteKeepsTheList) {
    server.route(
        QStringLiteral("basic/item_node/w/delete_free_purchase_node.do"), [](const RecordedRequest&) {
            return FakeReply::json(
                JsonValue(JsonObject{{QStringLiteral("success"), false}, {QStringLiteral("message"), ""}}));
        });
    auto* form = open(nullptr);
    toReference(form);
    auto* picker = form->picker();
    QSignalSpy done(picker, &SelectPurchaseNode::deleteFinished);
    QTest::mouseClick(picker->findChildren<QToolButton*>(QStringLiteral("purchaseNodeDelete"))[1],
                      Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return done.size() == 1; }));
    EXPECT_EQ(shownIds(picker).size(), 3);
    EXPECT_TRUE(shownToasts().contains(QStringLiteral("删除未引用采购节点失败")));
}

class PurchaseNodeFormReadOnlyTest : public PurchaseNodeFormTest {
protected:
    PurchaseNodeFormReadOnlyTest() { rights = {QStringLiteral("basic_node_r")}; }
};

TEST_F(PurchaseNodeFormReadOnlyTest, DeletingNeedsTheNodeWriteRight) {
    auto* form = open(nullptr);
    toReference(form);
    EXPECT_TRUE(form->picker()->findChildren<QToolButton*>(QStringLiteral("purchaseNodeDelete")).isEmpty());
    awaitTask(form->picker()->deleteFreeNode(form->picker()->nodes()[1]));
    EXPECT_TRUE(requestsTo(QStringLiteral("basic/item_node/w/delete_free_purchase_node.do")).isEmpty());
    EXPECT_EQ(form->picker()->nodes().size(), 3u);
}

// ---- cutting and check ----

class SingleProcessNodeFormTest : public NodeFormTest {
protected:
    std::shared_ptr<NodeVo> storedCutting() {
        auto node = std::make_shared<NodeVo>(QStringLiteral("Cutting"));
        node->id = QStringLiteral("C1");
        node->name = QStringLiteral("下料");
        node->unitId = QStringLiteral("ge");
        node->managedAreaId = QStringLiteral("W1");
        node->processTemplateId = QStringLiteral("T9");
        auto step = std::make_shared<BaseProcessVo>(BaseProcessVo::fromJson(JsonReader::parse(QStringLiteral(
            R"({"id":"s1","unitPrice":"2","unacceptedUnitPrice":"1","requiredFlag":"Y",
                "nodeProcess":{"id":"o1","unitPrice":"3","unacceptedUnitPrice":"-4","repairUnitPrice":"6"}})"))));
        node->nodeProcessList = std::vector<std::shared_ptr<BaseProcessVo>>{step};
        return node;
    }
    void routeReload(const char* body) {
        server.route(QStringLiteral("basic/item_node/r/select_node_process.ajax"),
                     [body](const RecordedRequest&) {
                         return FakeReply::json(JsonReader::parse(QString::fromUtf8(body)));
                     });
    }
};

TEST_F(SingleProcessNodeFormTest, NewCuttingNodeSavesOnlyTheValuesSet) {
    auto* form = new SingleProcessNodeForm(args(), SingleProcessNodeForm::Kind::cutting);
    show(form);
    EXPECT_EQ(form->node()->unitId, QStringLiteral("ge"));
    EXPECT_TRUE(form->node()->numable);
    EXPECT_EQ(form->node()->requiredFlag, QStringLiteral("N"));
    shoot(form, QStringLiteral("cutting_node_form"));
    type(form->findChild<TextInput*>(QStringLiteral("nodeFormName"))->lineEdit(), QStringLiteral("切割"));
    form->node()->managedAreaId = QStringLiteral("W1");
    type(form->findChild<DecimalBox*>(QStringLiteral("singleUnitPrice"))->lineEdit(), QStringLiteral("1.25"));
    EXPECT_TRUE(awaitTask(form->frame()->save()));
    ASSERT_EQ(savedNodes.size(), 1u);
    const auto& steps = *savedNodes[0]->nodeProcessList;
    ASSERT_EQ(steps.size(), 1u);
    ASSERT_TRUE(steps[0]->nodeProcess);
    EXPECT_EQ(steps[0]->nodeProcess->unitPrice, Decimal::parse(u"1.25"));
    EXPECT_EQ(steps[0]->nodeProcess->requiredFlag, QStringLiteral("N"));
    EXPECT_FALSE(steps[0]->nodeProcess->wagesWay);
    EXPECT_FALSE(steps[0]->nodeProcess->unacceptedUnitPrice);
}

TEST_F(SingleProcessNodeFormTest, ClearingTheProcessTypeStoresNAndToolingCountsStartAtOne) {
    routeReload("null");
    auto* form = new SingleProcessNodeForm(args(storedCutting()), SingleProcessNodeForm::Kind::cutting);
    show(form);
    EXPECT_EQ(form->node()->requiredFlag, QStringLiteral("Y"));  // taken from the first step
    auto* flag = form->findChild<DictionaryComboBox*>(QStringLiteral("singleRequiredFlag"));
    ASSERT_TRUE(flag);
    ASSERT_TRUE(waitUntil(
        [&] { return flag->comboBox()->clearButton() && flag->comboBox()->clearButton()->isVisible(); }));
    flag->comboBox()->clearButton()->click();
    EXPECT_EQ(form->node()->requiredFlag, QStringLiteral("N"));
    auto* count = form->findChild<DecimalBox*>(QStringLiteral("qumToolingCount"));
    ASSERT_TRUE(count);
    type(count->lineEdit(), QStringLiteral("0"));
    count->lineEdit()->clearFocus();
    processEventsFor(std::chrono::milliseconds(0));
    EXPECT_TRUE(awaitTask(form->frame()->save()));
    const auto& o = savedNodes[0]->nodeProcessList->front()->nodeProcess;
    ASSERT_TRUE(o);
    EXPECT_EQ(o->requiredFlag, QStringLiteral("N"));
    EXPECT_EQ(o->toolingCount, 1);
}

TEST_F(SingleProcessNodeFormTest, AnEqualPriceRemovesTheOverrideValue) {
    routeReload("null");
    auto* form = new SingleProcessNodeForm(args(storedCutting()), SingleProcessNodeForm::Kind::cutting);
    show(form);
    EXPECT_EQ(form->findChild<DecimalBox*>(QStringLiteral("singleUnitPrice"))->config().value, Decimal(3));
    type(form->findChild<DecimalBox*>(QStringLiteral("singleUnitPrice"))->lineEdit(), QStringLiteral("2"));
    EXPECT_TRUE(awaitTask(form->frame()->save()));
    const auto& o = savedNodes[0]->nodeProcessList->front()->nodeProcess;
    ASSERT_TRUE(o);
    EXPECT_FALSE(o->unitPrice);  // equal to the step's own
    EXPECT_EQ(o->unacceptedUnitPrice, Decimal(-4));
    EXPECT_EQ(o->repairUnitPrice, Decimal(6));
}

TEST_F(SingleProcessNodeFormTest, TheReloadAppliesOnlyWhileTheFieldsAreUntouched) {
    routeReload(R"([{"id":"s1","unitPrice":"2","nodeProcess":{"id":"o1","unitPrice":"8"}}])");
    {
        auto* form = new SingleProcessNodeForm(args(storedCutting()), SingleProcessNodeForm::Kind::cutting);
        QSignalSpy reloaded(form, &SingleProcessNodeForm::reloaded);
        show(form);
        ASSERT_TRUE(waitUntil([&] { return reloaded.size() == 1; }));
        EXPECT_TRUE(reloaded[0][0].toBool());
        EXPECT_EQ(form->node()->unitPrice, Decimal(8));
        delete form;
    }
    auto* form = new SingleProcessNodeForm(args(storedCutting()), SingleProcessNodeForm::Kind::cutting);
    QSignalSpy reloaded(form, &SingleProcessNodeForm::reloaded);
    show(form);
    type(form->findChild<DecimalBox*>(QStringLiteral("singleUnitPrice"))->lineEdit(), QStringLiteral("5"));
    ASSERT_TRUE(waitUntil([&] { return reloaded.size() == 1; }));
    EXPECT_FALSE(reloaded[0][0].toBool());
    EXPECT_EQ(form->node()->unitPrice, Decimal(5));
}

TEST_F(SingleProcessNodeFormTest, NewCheckNodeTakesTheCurrentNodesPartAndUnitAndKeepsOtherPrices) {
    routeReload("null");
    auto current = std::make_shared<NodeVo>(QStringLiteral("Production"));
    current->partName = QStringLiteral("轴");
    current->unitId = QStringLiteral("he");
    view->setCurNodeVo(current);
    {
        SingleProcessNodeForm form(args(), SingleProcessNodeForm::Kind::check);
        EXPECT_EQ(form.node()->partName, QStringLiteral("轴"));
        EXPECT_EQ(form.node()->unitId, QStringLiteral("he"));
        EXPECT_FALSE(form.node()->numable);
        EXPECT_FALSE(form.findChild<DecimalBox*>(QStringLiteral("singleUnacceptedUnitPrice")));
    }
    auto node = storedCutting();
    node->type = QStringLiteral("Check");
    node->partName = QStringLiteral("轴");
    auto* form = new SingleProcessNodeForm(args(node), SingleProcessNodeForm::Kind::check);
    show(form);
    shoot(form, QStringLiteral("check_node_form"));
    type(form->findChild<DecimalBox*>(QStringLiteral("singleUnitPrice"))->lineEdit(), QStringLiteral("9"));
    EXPECT_TRUE(awaitTask(form->frame()->save()));
    const auto& o = savedNodes.back()->nodeProcessList->front()->nodeProcess;
    EXPECT_EQ(o->unitPrice, Decimal(9));
    EXPECT_EQ(o->unacceptedUnitPrice, Decimal(-4));
    EXPECT_EQ(o->repairUnitPrice, Decimal(6));
}

class SingleProcessNoPriceTest : public SingleProcessNodeFormTest {
protected:
    SingleProcessNoPriceTest() { rights = {QStringLiteral("basic_node_r")}; }
};

TEST_F(SingleProcessNoPriceTest, PricesAreHiddenAndSurviveTheSave) {
    routeReload("null");
    auto* form = new SingleProcessNodeForm(args(storedCutting()), SingleProcessNodeForm::Kind::cutting);
    show(form);
    EXPECT_FALSE(form->findChild<DecimalBox*>(QStringLiteral("singleUnitPrice")));
    EXPECT_TRUE(awaitTask(form->frame()->save()));
    const auto& o = savedNodes[0]->nodeProcessList->front()->nodeProcess;
    EXPECT_EQ(o->unitPrice, Decimal(3));
    EXPECT_EQ(o->unacceptedUnitPrice, Decimal(-4));
    EXPECT_EQ(o->repairUnitPrice, Decimal(6));
}

}  // namespace
