#include "components/mobile/product/forms/inwarehs_stock_dialog_mobile.h"

#include "app/components/desktop/basic/picker_test_support.h"
#include "components/common/product/node_operation_receipt.h"
#include "components/desktop/basic/input_unit_number.h"
#include "components/desktop/common/decimal_box.h"
#include "components/desktop/product/tag/biz_tag_binder_logic.h"
#include "components/mobile/common/form/decimal_box_mobile.h"
#include "components/mobile/common/form/decimal_keyboard_sheet.h"
#include "components/mobile/common/inputunit/mobile_input_unit_layouts.h"
#include "components/mobile/product/forms/inwarehs_mobile_sections.h"
#include "components/mobile/product/forms/process_feedback_card.h"
#include "components/mobile/product/tag/biz_tag_binder_mobile.h"
#include "model/biz/process/process_feedback_vo.h"
#include "model/biz/stock_allocation_vo.h"
#include "model/biz/stock_convert_vo.h"
#include "model/biz/stock_vo.h"
#include "utils/detached_task.h"
#include "utils/info_utils.h"
#include "utils/json_reader.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDir>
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
