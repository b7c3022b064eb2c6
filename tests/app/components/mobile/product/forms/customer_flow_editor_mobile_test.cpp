#include "components/mobile/product/forms/customer_flow_editor_mobile.h"

#include "app/components/desktop/basic/picker_test_support.h"
#include "components/common/customer_flow/customer_flow_editor_controller.h"
#include "components/desktop/basic/input_unit_number.h"
#include "components/desktop/common/decimal_box.h"
#include "components/desktop/product/node/node_form/node_form_frame.h"
#include "model/basic/local/customer_vo.h"
#include "model/biz/item_vo.h"
#include "model/biz/stock_allocation_vo.h"
#include "model/biz/stock_vo.h"
#include "services/customer_flow/customer_flow_customer_memory.h"
#include "state/local_tenant_bloc.h"
#include "utils/info_utils.h"
#include "utils/json_reader.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

class CustomerFlowEditorMobileTest : public PickerWindowTest {
protected:
    void SetUp() override {
        PickerWindowTest::SetUp();
        window->resize(420, 900);
        addUnits();
        auto customer = std::make_shared<CustomerVo>();
        customer->id = QStringLiteral("CU1");
        customer->name = QStringLiteral("华东机电");
        customer->sts = QStringLiteral("Y");
        provider->local(QStringLiteral("customer"))->add(customer);
        auto item = std::make_shared<ItemVo>();
        item->id = QStringLiteral("I1");
        item->name = QStringLiteral("减速箱");
        item->unitId = QStringLiteral("ge");
        item->sts = QStringLiteral("Y");
        provider->local(QStringLiteral("item"))->add(item);
        server.route(QStringLiteral("biz/allocation/sw/send_orders.do"),
                     [](const RecordedRequest&) { return FakeReply::success({}, QStringLiteral("保存成功")); });
        server.route(QStringLiteral("biz/batch/r/select_recent_customer_shipments.ajax"), [](const RecordedRequest&) {
            return FakeReply::success(JsonReader::parse(QStringLiteral(R"([{"id":"B1","code":"L-1"}])")));
        });
        InfoUtils::setNoticePresenter([](const QString&, AdaptiveSeverity, InfoAlignment) { return true; });
        folder = QCoreApplication::applicationDirPath() + QStringLiteral("/../screenshots/mobile_forms");
        QDir().mkpath(folder);
    }
    void TearDown() override {
        PickerWindowTest::TearDown();
        InfoUtils::setNoticePresenter({});
    }
    static std::shared_ptr<StockVo> node() {
        return std::make_shared<StockVo>(StockVo::fromJson(JsonReader::parse(QStringLiteral(
            R"({"id":"N-FG","name":"成品","unitId":"ge","stockAmount":"100",
                "allStockBatchList":[{"nodeId":"N-FG","batchId":"B1","stockType":0,"amount":"8"}]})"))));
    }
    static void type(InputUnitNumber2* input, const QString& text) {
        QLineEdit* edit = input->numberBox()->lineEdit();
        edit->setFocus();
        edit->selectAll();
        edit->insert(text);
        processEventsFor(std::chrono::milliseconds(0));
    }
    void shoot(QWidget* widget, const QString& name) {
        processEventsFor(std::chrono::milliseconds(300));
        ASSERT_TRUE(widget->grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png")));
    }
    QString folder;
};

}  // namespace

TEST_F(CustomerFlowEditorMobileTest, ShipmentPageRefusesBadQuantitiesAndPostsOnce) {
    auto* page = new DirectCustomerShipmentPageMobile(node(), QStringLiteral("I1"));
    place(page);
    CustomerFlowEditorMobile* editor = page->editor();
    InputUnitNumber2* quantity = editor->quantityInput(0);
    ASSERT_TRUE(quantity);
    struct Case {
        QString typed;
        QString error;
    };
    for (const Case& c : std::vector<Case>{{QStringLiteral("-1"), QStringLiteral("请输入大于0的数量")},
                                           {QStringLiteral("0"), QStringLiteral("此字段不能为0")},
                                           {QString(), QStringLiteral("此字段为必填项")}}) {
        type(quantity, c.typed);
        EXPECT_FALSE(editor->validate());
        EXPECT_EQ(quantity->formBox()->errorText(), c.error) << c.typed.toStdString();
    }
    EXPECT_EQ(editor->customerField()->errorText(), QStringLiteral("此字段为必填项"));
    awaitTask(editor->controller().setCustomer(QStringLiteral("CU1")));
    type(quantity, QStringLiteral("12"));
    EXPECT_EQ(editor->controller().allocationList().front()->number, Decimal(-12));
    EXPECT_EQ(editor->confirmButton()->text(), QStringLiteral("确认发货"));
    EXPECT_TRUE(editor->validate());
    EXPECT_EQ(editor->customerField()->errorText(), QString());
    shoot(page, QStringLiteral("direct_customer_shipment_page_mobile"));
    EXPECT_TRUE(awaitTask(editor->submit()));
    int posts = 0;
    for (const RecordedRequest& r : server.requests())
        posts += r.path == QStringLiteral("biz/allocation/sw/send_orders.do") ? 1 : 0;
    EXPECT_EQ(posts, 1);
}

TEST_F(CustomerFlowEditorMobileTest, ReturnPageOffersTheCustomersRecentBatches) {
    provider->localTenantBLoC().update(9);
    provider->customerFlowCustomerMemory().remember(9, QStringLiteral("CU1"));
    auto* page = new DirectCustomerReturnPageMobile(node(), QStringLiteral("I1"));
    place(page);
    CustomerFlowEditorController& controller = page->editor()->controller();
    ASSERT_TRUE(waitUntil([&] { return controller.batchListAt(0) && controller.batchListAt(0)->size() == 1; }));
    ASSERT_TRUE(waitUntil([&] { return page->findChild<QWidget*>(QStringLiteral("customer-flow-batch-mobile-0")); }));
    EXPECT_EQ(page->editor()->confirmButton()->text(), QStringLiteral("确认退货"));
    shoot(page, QStringLiteral("direct_customer_return_page_mobile"));
}
