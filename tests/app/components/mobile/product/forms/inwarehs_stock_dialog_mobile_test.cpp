#include "components/mobile/product/forms/inwarehs_stock_dialog_mobile.h"

#include "app/components/desktop/basic/picker_test_support.h"
#include "components/common/machine_status/machine_status_form_requests.h"
#include "components/common/product/node_operation_receipt.h"
#include "components/common/product/reporting_material_actions.h"
#include "components/desktop/navigation/navigator.h"
#include "components/desktop/navigation/route_page_registry.h"
#include "components/desktop/navigation/router.h"
#include "components/desktop/product/forms/production_report_opener.h"
#include "components/desktop/product/node_evo/operation/node_operation_launcher.h"
#include "components/desktop/basic/input_unit_number.h"
#include "components/desktop/common/decimal_box.h"
#include "components/desktop/product/tag/biz_tag_binder_logic.h"
#include "components/mobile/common/form/decimal_box_mobile.h"
#include "components/mobile/common/form/decimal_keyboard_sheet.h"
#include "components/mobile/common/form/batch/batch_linker_mobile.h"
#include "components/mobile/common/form/batch/select_physical_batch_route_mobile.h"
#include "components/mobile/common/form/batch/select_stock_batch_mobile.h"
#include "components/mobile/common/inputunit/mobile_input_unit_layouts.h"
#include "components/mobile/product/forms/flow_form_mobile_screens.h"
#include "components/mobile/product/forms/inwarehs_mobile_sections.h"
#include "components/mobile/product/forms/process_feedback_card.h"
#include "components/mobile/product/tag/biz_tag_binder_mobile.h"
#include "model/biz/process/process_feedback_vo.h"
#include "model/biz/stock_allocation_vo.h"
#include "model/biz/stock_convert_vo.h"
#include "model/biz/mat_batch_vo.h"
#include "model/biz/standard_batch_vo.h"
#include "model/biz/stock_vo.h"
#include "model/biz/task_vo.h"
#include "utils/detached_task.h"
#include "utils/info_utils.h"
#include "utils/json_reader.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMutex>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace {

QString inwarehsMobileText(const std::optional<Decimal>& v) {
    return v ? v->toString() : QStringLiteral("-");
}

// 车削 in 个 with 粗车 and its alternative 数控车; 2 kg per piece, 0.2 kg single weight.
const char* kInwarehsMobileNode =
    R"({"id":"n-turn","name":"车削","unitId":"ge","watingAmount":"30","singleWeight":"0.2",
  "singleWeightUnitId":"kg","nodeProcessList":[
  {"id":"A","name":"粗车","unitPrice":"1.5"},{"id":"A2","name":"数控车","parentId":"A","unitPrice":"2"}]})";

const char* kInwarehsMobileChildren = R"([
  {"id":"M-steel","name":"圆钢","unitId":"kg","number":"2","baseNum":"1","stockAmount":"100"},
  {"id":"M-oil","name":"切削油","unitId":"kg","number":"1","baseNum":"10","stockAmount":"8"}])";

// The same materials as issued to 车削: steel from two batches (15 and 30 kg), oil from one.
const char* kInwarehsMobileIssuedChildren = R"([
  {"id":"M-steel","name":"圆钢","unitId":"kg","number":"2","baseNum":"1","stockAmount":"100",
   "distributedList":[{"batchId":"b-steel-1","nextNodeId":"n-turn","stockType":0,"amount":"15"},
                      {"batchId":"b-steel-2","nextNodeId":"n-turn","stockType":0,"amount":"30"}]},
  {"id":"M-oil","name":"切削油","unitId":"kg","number":"1","baseNum":"10","stockAmount":"8",
   "distributedList":[{"batchId":"b-oil-1","nextNodeId":"n-turn","stockType":0,"amount":"5"}]}])";

class InwarehsStockDialogMobileTest : public PickerWindowTest {
protected:
    void SetUp() override {
        rights = {QStringLiteral("biz_product_price_w")};
        PickerWindowTest::SetUp();
        window->resize(420, 1500);
        addUnits();
        routeDictionary(QStringLiteral("biz_materials_source_type"),
                        {{QStringLiteral("D"), QStringLiteral("已领物料"), QString()},
                         {QStringLiteral("S"), QStringLiteral("前道库存"), QString()}});
        server.route(QStringLiteral("biz/benches/r/select_children.ajax"), [](const RecordedRequest&) {
            return FakeReply::json(JsonReader::parse(QString::fromUtf8(kInwarehsMobileChildren)));
        });
        server.route(QStringLiteral("biz/benches/r/node_tasks.ajax"),
                     [](const RecordedRequest&) { return FakeReply::json(JsonValue(JsonArray())); });
        InfoUtils::setNoticePresenter([this](const QString& text, AdaptiveSeverity, InfoAlignment) {
            QMutexLocker lock(&toastMutex);
            toasts << text;
            return true;
        });
        folder = QCoreApplication::applicationDirPath() + QStringLiteral("/../screenshots/flow_forms");
        QDir().mkpath(folder);
    }
    void TearDown() override {
        PickerWindowTest::TearDown();
        InfoUtils::setNoticePresenter({});
    }
    InwarehsStockDialogMobile* open(const char* nodeJson = kInwarehsMobileNode,
                                    std::function<void(const NodeOperationReceipt&)> onReceipt = {}) {
        ProductionReportInputs inputs;
        inputs.node =
            std::make_shared<StockVo>(StockVo::fromJson(JsonReader::parse(QString::fromUtf8(nodeJson))));
        inputs.onOperationReceipt = std::move(onReceipt);
        auto* page = new InwarehsStockDialogMobile(std::move(inputs), clock);
        place(page);
        return page;
    }
    static void type(QLineEdit* edit, const QString& text) {
        ASSERT_TRUE(edit);
        edit->setFocus();
        edit->selectAll();
        edit->insert(text);
        processEventsFor(std::chrono::milliseconds(0));
    }
    // Digits through the sheet's own keypad.
    void typeOnKeypad(DecimalBoxMobile* box, const QString& digits) {
        ASSERT_TRUE(box);
        QTest::mouseClick(box->lineEdit(), Qt::LeftButton);
        processEventsFor(std::chrono::milliseconds(0));
        auto* keypad = window->findChild<DecimalKeyboardSheet*>();
        ASSERT_TRUE(keypad);
        for (const QChar digit : digits)
            QTest::mouseClick(keypad->key(QString(digit)), Qt::LeftButton);
        QTest::mouseClick(keypad->key(QStringLiteral("confirm")), Qt::LeftButton);
        processEventsFor(std::chrono::milliseconds(0));
    }
    static QString materialRow(const StockAllocationVo& record, std::size_t i) {
        const StockConvertVo& row = record.convertList->at(i);
        return inwarehsMobileText(row.number) + u'/' + inwarehsMobileText(row.badNumber);
    }
    static QString rowCounts(const StockAllocationVo& record) {
        QStringList out;
        for (const ProcessFeedbackVo& row : *record.feedbackList)
            out << inwarehsMobileText(row.number) + u'/' + inwarehsMobileText(row.badNumber);
        return out.join(u' ');
    }
    QList<JsonObject> reportPosts() const {
        QList<JsonObject> out;
        for (const RecordedRequest& r : server.requests()) {
            if (r.path == QStringLiteral("biz/allocation/w/insert_rs.do"))
                out << r.json().toObject();
        }
        return out;
    }
    QStringList shownToasts() {
        QMutexLocker lock(&toastMutex);
        return toasts;
    }

    QMutex toastMutex;
    QStringList toasts;
    QString folder;
};

}  // namespace

TEST_F(InwarehsStockDialogMobileTest, LoadsTheMaterialsAndTheCardsBadCountsOnlyRecomputeConsumption) {
    auto* page = open();
    const StockAllocationVo& record = *page->session().record();
    EXPECT_EQ(record.allocType, QStringLiteral("RS"));
    ASSERT_TRUE(
        waitUntil([&] { return page->session().childrenLoaded() && page->consumeInputs().size() == 2; }));
    EXPECT_EQ(page->numberInput()->numberBox()->lineEdit()->placeholderText(), QStringLiteral("待加工：30"));

    type(page->numberInput()->numberBox()->lineEdit(), QStringLiteral("10"));
    EXPECT_EQ(rowCounts(record), "10/- 0/-");
    EXPECT_EQ(materialRow(record, 0), "-20/-");
    EXPECT_EQ(materialRow(record, 1), "-1/-");
    ASSERT_TRUE(waitUntil([&] { return page->processCard() != nullptr; }));

    // In the sheet of the alternative: 4 good moves 4 off the main process, 2 bad.
    ProcessFeedbackCard* card = page->processCard();
    startDetached(card->openSheet(1));
    ASSERT_TRUE(waitUntil([&] { return card->openedSheet() != nullptr; }));
    typeOnKeypad(card->openedSheet()->goodBox(), QStringLiteral("4"));
    typeOnKeypad(card->openedSheet()->badBox(), QStringLiteral("2"));
    processEventsFor(std::chrono::milliseconds(300));
    ASSERT_TRUE(window->grab().save(folder + QStringLiteral("/production_report_mobile_sheet.png")));
    card->openedSheet()->saveButton()->click();

    // The materials cover 12 pieces with the bad share repeated; the rows stay as typed.
    ASSERT_TRUE(waitUntil([&] { return materialRow(record, 0) == QStringLiteral("-24/-4"); }))
        << rowCounts(record).toStdString();
    EXPECT_EQ(materialRow(record, 1), "-1.2/-0.2");
    EXPECT_EQ(rowCounts(record), "6/- 4/2");
    ASSERT_TRUE(waitUntil([&] {
        return page->consumeInputs().size() == 2 &&
               page->consumeInputs()[0]->numberBox()->lineEdit()->text() == QStringLiteral("24");
    }));

    // Consumption is typed positive and kept negative.
    type(page->consumeInputs()[1]->numberBox()->lineEdit(), QStringLiteral("1.5"));
    EXPECT_EQ(materialRow(record, 1), "-1.5/-0.2");
    processEventsFor(std::chrono::milliseconds(300));
    ASSERT_TRUE(page->grab().save(folder + QStringLiteral("/production_report_mobile.png")));
}

TEST_F(InwarehsStockDialogMobileTest, TheWeightCalculatorNeedsAWeightOrACount) {
    auto* page = open();
    ASSERT_TRUE(waitUntil([&] { return page->session().childrenLoaded(); }));
    auto calculator = [&] {
        return page->weightFields() ? page->weightFields()->weightInput()->actionButton() : nullptr;
    };
    ASSERT_TRUE(calculator());
    EXPECT_FALSE(calculator()->isEnabled());
    // Two kg at 0.2 kg a piece are ten pieces.
    page->session().record()->secNumber = Decimal(2);
    page->session().record()->secUnitId = QStringLiteral("kg");
    page->session().quantityChanged(std::nullopt, QStringLiteral("ge"));
    ASSERT_TRUE(calculator());
    ASSERT_TRUE(calculator()->isEnabled());
    calculator()->click();
    EXPECT_EQ(inwarehsMobileText(page->session().record()->number), "10");
    EXPECT_EQ(materialRow(*page->session().record(), 0), "-20/-");
}

TEST_F(InwarehsStockDialogMobileTest, ACountKeptInAWeightUnitHasNoWeightFields) {
    auto* melt = open(R"({"id":"n-melt","name":"熔炼","unitId":"kg","singleWeight":"1"})");
    EXPECT_EQ(melt->weightFields(), nullptr);
    melt->session().quantityChanged(Decimal(3), QStringLiteral("kg"));
    EXPECT_EQ(melt->weightFields(), nullptr);
}

TEST_F(InwarehsStockDialogMobileTest, SubmitPostsTheReportAndHandsTheReceipt) {
    server.route(QStringLiteral("biz/allocation/w/insert_rs.do"), [](const RecordedRequest&) {
        return FakeReply::success(JsonValue(JsonObject{{QStringLiteral("id"), QStringLiteral("n-turn")}}),
                                  QStringLiteral("报工成功"));
    });
    QList<NodeOperationReceipt> receipts;
    auto* page = open(kInwarehsMobileNode, [&](const NodeOperationReceipt& r) { receipts << r; });
    ASSERT_TRUE(waitUntil([&] { return page->session().childrenLoaded(); }));

    // Without a count the form refuses and nothing is posted.
    EXPECT_FALSE(awaitTask(page->save()));
    EXPECT_TRUE(reportPosts().isEmpty());

    page->session().quantityChanged(Decimal(5), QStringLiteral("ge"));
    // The binder binds to the report as it now stands, for the report's partner.
    ASSERT_TRUE(page->tagBinder());
    const BizTagBinderOptions& binder = page->tagBinder()->options();
    EXPECT_EQ(binder.nodeId, QStringLiteral("n-turn"));
    EXPECT_EQ(binder.unitId, QStringLiteral("ge"));
    EXPECT_EQ(inwarehsMobileText(binder.totalNumber), "5");
    EXPECT_EQ(binder.tagStatusType, QStringLiteral("STOCK"));
    EXPECT_FALSE(binder.printEnabled);
    EXPECT_TRUE(awaitTask(page->save()));
    const QList<JsonObject> posts = reportPosts();
    ASSERT_EQ(posts.size(), 1);
    const JsonObject& body = posts[0];
    EXPECT_EQ(body.find(u"allocType")->toString(), "RS");
    EXPECT_EQ(body.find(u"number")->toString(), "5");
    EXPECT_EQ(body.find(u"convertList")->toArray()[0].toObject().find(u"number")->toString(), "-10");
    EXPECT_TRUE(shownToasts().contains(QStringLiteral("报工成功")));
    ASSERT_EQ(receipts.size(), 1);
    EXPECT_EQ(receipts[0].type(), NodeOperationType::productionFeedback);
    EXPECT_EQ(receipts[0].amount().toString(), "5");
}

TEST_F(InwarehsStockDialogMobileTest, IssuedBatchesFeedTheBatchLinkerAndMarkWhatTheyCannotCover) {
    server.route(QStringLiteral("biz/benches/r/select_children.ajax"), [](const RecordedRequest&) {
        return FakeReply::json(JsonReader::parse(QString::fromUtf8(kInwarehsMobileIssuedChildren)));
    });
    server.route(QStringLiteral("biz/batch/r/select_by_ids.ajax"), [](const RecordedRequest&) {
        return FakeReply::success(JsonReader::parse(QStringLiteral(
            R"([{"id":"b-steel-1","code":"GS0501"},{"id":"b-steel-2","code":"GS0502"},{"id":"b-oil-1","code":"QY01"}])")));
    });
    auto* page = open();
    const StockAllocationVo& record = *page->session().record();
    ASSERT_EQ(record.materialSourceType, QStringLiteral("D"));
    // Before any material batch is known the output batch is picked from the route.
    EXPECT_TRUE(page->routeBatchPicker());
    EXPECT_FALSE(page->batchLinker());
    ASSERT_TRUE(waitUntil([&] { return page->materialBatchPickers().size() == 2; }));
    EXPECT_EQ(page->materialBatchPickers()[0]->objectName(), QStringLiteral("M-steel_convert"));
    EXPECT_EQ(page->materialBatchPickers()[0]->rows().size(), 2u);

    // The pickers settle on the first issued batch of each material; the steel's batch record
    // becomes the report's batch, passed on as it is.
    ASSERT_TRUE(waitUntil([&] { return record.batchId == QStringLiteral("b-steel-1"); }));
    EXPECT_EQ(record.convertList->at(0).batchId, QStringLiteral("b-steel-1"));
    EXPECT_EQ(record.convertList->at(1).batchId, QStringLiteral("b-oil-1"));
    ASSERT_TRUE(page->batchLinker());
    EXPECT_FALSE(page->routeBatchPicker());
    EXPECT_EQ(record.batchCode, QStringLiteral("GS0501"));
    ASSERT_TRUE(page->session().linkedBatch());
    EXPECT_FALSE(record.expandByBatchId.has_value());

    // Ten pieces need 20 kg of steel: batch 1 holds 15, so its issued amount is marked and the
    // bar warns; the oil's 1 kg is covered.
    type(page->numberInput()->numberBox()->lineEdit(), QStringLiteral("10"));
    ASSERT_TRUE(waitUntil([&] { return page->issuedAmounts().size() == 2 && page->issuedAmounts()[0]->isShort(); }));
    EXPECT_FALSE(page->issuedAmounts()[1]->isShort());
    EXPECT_EQ(page->materialActions()->message(), QStringLiteral("部分物料不足"));
    processEventsFor(std::chrono::milliseconds(300));
    ASSERT_TRUE(page->grab().save(folder + QStringLiteral("/production_report_mobile_materials.png")));

    // Picking steel's second batch (30 kg) raises the revision at once: the mark, the notice
    // and the linker's source follow without the cards being rebuilt.
    const int revision = page->session().materialRevision().value();
    SelectReadyBatchMobile* steel = page->materialBatchPickers()[0];
    steel->pickKey(steel->rows()[1].first);
    EXPECT_EQ(record.convertList->at(0).batchId, QStringLiteral("b-steel-2"));
    EXPECT_GT(page->session().materialRevision().value(), revision);
    EXPECT_FALSE(page->issuedAmounts()[0]->isShort());
    EXPECT_TRUE(page->materialActions()->message().isEmpty());
    EXPECT_EQ(page->materialBatchPickers()[0], steel);
    ASSERT_EQ(page->session().linkableBatches().size(), 2u);
    EXPECT_EQ(page->session().linkableBatches()[0]->batchId, QStringLiteral("b-steel-2"));
    // A typed consumption is judged as typed: 35 kg are more than the 30 issued.
    InputUnitNumber2* consume = page->consumeInputs()[0];
    type(consume->numberBox()->lineEdit(), QStringLiteral("35"));
    EXPECT_EQ(materialRow(record, 0), "-35/-");
    EXPECT_TRUE(page->issuedAmounts()[0]->isShort());
    EXPECT_EQ(page->materialActions()->message(), QStringLiteral("部分物料不足"));
    EXPECT_EQ(page->consumeInputs()[0], consume);

    // Deriving a batch from the source names the source and no batch.
    server.route(QStringLiteral("biz/batch/r/select_by_node.ajax"),
                 [](const RecordedRequest&) { return FakeReply::success(JsonValue(JsonArray())); });
    page->batchLinker()->switchMode(BatchLinkerMobile::Mode::derived);
    EXPECT_FALSE(record.batchId.has_value());
    EXPECT_EQ(record.expandByBatchId, page->batchLinker()->source()->batchId);
}

TEST_F(InwarehsStockDialogMobileTest, TheMaterialSourceNamesTheBatchFieldAndItsList) {
    const char* children = R"([
      {"id":"M-steel","name":"圆钢","unitId":"kg","number":"2","baseNum":"1","stockAmount":"100",
       "allStockBatchList":[{"nodeId":"M-steel","batchId":"b-stock-9","stockType":0,"amount":"100"}],
       "distributedList":[{"batchId":"b-steel-1","nextNodeId":"n-turn","stockType":0,"amount":"15"}]}])";
    server.route(QStringLiteral("biz/benches/r/select_children.ajax"), [children](const RecordedRequest&) {
        return FakeReply::json(JsonReader::parse(QString::fromUtf8(children)));
    });
    auto* page = open();
    ASSERT_TRUE(waitUntil([&] { return page->materialBatchPickers().size() == 1; }));
    auto caption = [&] {
        auto* card = page->materialSection()->findChild<QWidget*>(QStringLiteral("inwarehsStockMobileMaterial"));
        QStringList texts;
        for (QLabel* label : card->findChildren<QLabel*>())
            texts << label->text();
        return texts.join(u'|');
    };
    EXPECT_TRUE(caption().contains(QStringLiteral("已领批次")));
    EXPECT_EQ(page->materialBatchPickers()[0]->rows().front().second->batchId, QStringLiteral("b-steel-1"));

    page->session().materialSourceChosen(QStringLiteral("S"));
    ASSERT_TRUE(waitUntil([&] {
        return page->materialBatchPickers().size() == 1 &&
               page->materialBatchPickers()[0]->objectName() == QStringLiteral("M-steel_alloc");
    }));
    EXPECT_TRUE(caption().contains(QStringLiteral("可领批次")));
    EXPECT_EQ(page->materialBatchPickers()[0]->rows().front().second->batchId, QStringLiteral("b-stock-9"));
    // Stock taken from the predecessor is not checked against the issued amounts.
    page->session().quantityChanged(Decimal(10), QStringLiteral("ge"));
    ASSERT_TRUE(waitUntil([&] { return page->issuedAmounts().size() == 1; }));
    EXPECT_FALSE(page->issuedAmounts()[0]->isShort());
    EXPECT_TRUE(page->materialActions()->message().isEmpty());
}

TEST_F(InwarehsStockDialogMobileTest, OpensByNameForATaskAndFromTheNodeCardOnTheMobileLayout) {
    RoutePageRegistry screens;
    registerFlowFormMobileScreens(screens);
    MachineTaskFormRequest request;
    request.task.id = QStringLiteral("t-7");
    request.task.code = QStringLiteral("PG-7");
    request.stock =
        std::make_shared<StockVo>(StockVo::fromJson(JsonReader::parse(QString::fromUtf8(kInwarehsMobileNode))));
    request.itemId = QStringLiteral("i-gearbox");
    RoutePageContext context;
    context.screen = QStringLiteral("InwarehsStockDialogMobile");
    context.extra = QVariant::fromValue(request);
    std::unique_ptr<QWidget> built(screens.build(context, nullptr));
    auto* fromTask = dynamic_cast<InwarehsStockDialogMobile*>(built.get());
    ASSERT_TRUE(fromTask);
    EXPECT_EQ(fromTask->session().record()->taskId, QStringLiteral("t-7"));
    EXPECT_EQ(fromTask->session().record()->belongItemId, QStringLiteral("i-gearbox"));
    EXPECT_FALSE(fromTask->session().inputs().splitEnabled);
    built.reset();
    // A node without its unit cannot be reported.
    request.stock = std::make_shared<StockVo>(StockVo::fromJson(JsonReader::parse(QStringLiteral(R"({"id":"x"})"))));
    context.extra = QVariant::fromValue(request);
    std::unique_ptr<QWidget> placeholder(screens.build(context, nullptr));
    EXPECT_FALSE(dynamic_cast<InwarehsStockDialogMobile*>(placeholder.get()));

    // The node card's "报工" on the mobile layout pushes the page and answers with its result.
    registerFlowFormMobileScreens(router().screens());
    NodeOperationOpeners openers;
    registerProductionReportOpener(openers);
    server.route(QStringLiteral("biz/allocation/w/insert_rs.do"), [](const RecordedRequest&) {
        return FakeReply::success(JsonValue(JsonObject()), QStringLiteral("报工成功"));
    });
    auto* navigator = new Navigator();
    QPointer<QWidget> home;
    navigator->push(new PageRoute(QStringLiteral("home"), [&home](QWidget* parent) {
        home = new QWidget(parent);
        return home.data();
    }));
    place(navigator);
    ASSERT_TRUE(waitUntil([&] { return !home.isNull(); }));
    NodeOperationLaunchInputs in;
    in.stock =
        std::make_shared<StockVo>(StockVo::fromJson(JsonReader::parse(QString::fromUtf8(kInwarehsMobileNode))));
    in.itemId = QStringLiteral("i-gearbox");
    in.focusBatchId = QStringLiteral("b-steel-1");
    in.batchRoute = {QStringLiteral("n-cut"), QStringLiteral("n-turn")};
    in.context = home.data();
    in.mobile = true;
    std::optional<NodeOperationReceipt> receipt;
    auto opened = openers.find(NodeCardButtonId::productIn)(
        in, [&receipt](NodeOperationReceipt r) { receipt = std::move(r); });
    InwarehsStockDialogMobile* page = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (page = window->findChild<InwarehsStockDialogMobile*>()) != nullptr; }));
    EXPECT_EQ(page->session().inputs().focusBatchId, QStringLiteral("b-steel-1"));
    EXPECT_EQ(page->session().inputs().physicalBatchRouteNodeIds,
              (QStringList{QStringLiteral("n-cut"), QStringLiteral("n-turn")}));
    EXPECT_EQ(page->session().record()->belongItemId, QStringLiteral("i-gearbox"));
    ASSERT_TRUE(waitUntil([&] { return page->session().childrenLoaded(); }));
    page->session().quantityChanged(Decimal(5), QStringLiteral("ge"));
    ASSERT_TRUE(awaitTask(page->save()));
    EXPECT_EQ(awaitTask(std::move(opened)), std::optional<bool>(true));
    ASSERT_TRUE(receipt);
    EXPECT_EQ(receipt->type(), NodeOperationType::productionFeedback);
}
