#include "app/pages/desktop/config/config_test_fixture.h"

#include "components/desktop/common/form_table.h"
#include "components/desktop/common/simple_inputs.h"
#include "model/sys/user_detail_vo.h"
#include "state/user_detail_bloc.h"

#include <QLineEdit>
#include "model/basic/local/customer_vo.h"
#include "model/biz/item_vo.h"
#include "pages/desktop/order/add_order_page.h"

#include "demo_business_list_routes.h"

namespace {

std::shared_ptr<CustomerVo> addOrderCustomer(const char* id, std::optional<QString> mode) {
    auto c = std::make_shared<CustomerVo>();
    c->id = QString::fromLatin1(id);
    c->name = QString::fromLatin1(id);
    c->deliveryMode = std::move(mode);
    return c;
}

TEST(AddOrderLogicTest, CustomerProductAndBody) {
    QList<std::shared_ptr<OrderVo>> lines{std::make_shared<OrderVo>(), std::make_shared<OrderVo>()};
    lines[0]->customerItemCode = QStringLiteral("K1");
    lines[1]->deliveryMode = QStringLiteral("STOCK");
    add_order::applyCustomer(lines, addOrderCustomer("c1", QStringLiteral("WHOLE")));
    EXPECT_FALSE(lines[0]->customerItemCode);
    EXPECT_EQ(lines[1]->deliveryMode, QStringLiteral("WHOLE"));
    add_order::applyCustomer(lines, addOrderCustomer("c2", std::nullopt));
    EXPECT_EQ(lines[1]->deliveryMode, QStringLiteral("WHOLE"));

    auto gear = std::make_shared<ItemVo>();
    gear->id = QStringLiteral("i1");
    gear->unitId = QStringLiteral("u-box");
    OrderVo line;
    line.number = Decimal::parse(u"3");
    line.customerItemCode = QStringLiteral("K");
    EXPECT_TRUE(add_order::applyProduct(line, nullptr, gear));
    EXPECT_EQ(line.unitId, QStringLiteral("u-box"));
    EXPECT_EQ(line.number, Decimal::parse(u"3"));
    // The same product again only clears the code.
    line.customerItemCode = QStringLiteral("K");
    line.unitId = QStringLiteral("u-pcs");
    EXPECT_FALSE(add_order::applyProduct(line, gear, gear));
    EXPECT_FALSE(line.customerItemCode);
    EXPECT_EQ(line.unitId, QStringLiteral("u-pcs"));

    const JsonObject untouched = add_order::saveBody(std::nullopt, QStringLiteral("2026-12-01"), QStringLiteral("c1"), {});
    EXPECT_TRUE(untouched.value(u"code").isNull());
    EXPECT_EQ(add_order::saveBody(QString(), std::nullopt, std::nullopt, {}).value(u"code"), JsonValue(QString()));
    EXPECT_EQ(untouched.value(u"orderList").toArray().size(), 0);
}

class AddOrderPageTest : public ConfigPagesTest {
protected:
    AddOrderPage& open() {
        AddOrderPage::Options options;
        options.mayClose = [this](const AddOrderPage&) { return branchVisible; };
        options.close = [this](AddOrderPage&, const QVariant& result) { closedWith << result; };
        return show(std::make_unique<AddOrderPage>(options), QSize(1500, 700));
    }
    bool branchVisible = true;
    QVariantList closedWith;
};

TEST_F(AddOrderPageTest, LinesCountFromZeroAndNewLinesTakeTheCustomersMode) {
    startWith({QStringLiteral("biz_order_r")});
    provider->local(QStringLiteral("customer"))->add(addOrderCustomer("c1", QStringLiteral("WHOLE")));
    auto& page = open();
    ASSERT_EQ(page.lines().size(), 1);
    auto* first = page.table()->rowWidgets().value(0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->findChild<QLabel*>()->text(), QStringLiteral("0"));
    // The last line is never removed.
    page.table()->deleteLink(0)->click();
    EXPECT_EQ(page.lines().size(), 1);

    page.setTax(QStringLiteral("Y"));
    page.setCustomer(provider->local(QStringLiteral("customer"))->get(QStringLiteral("c1")));
    EXPECT_EQ(page.lines()[0]->taxIncluded, QStringLiteral("Y"));
    EXPECT_EQ(page.lines()[0]->deliveryMode, QStringLiteral("WHOLE"));
    page.table()->addLink(0)->click();
    ASSERT_EQ(page.lines().size(), 2);
    EXPECT_EQ(page.lines()[1]->deliveryMode, QStringLiteral("WHOLE"));
    EXPECT_FALSE(page.lines()[1]->taxIncluded);
    processEventsFor(std::chrono::milliseconds(30));
    EXPECT_EQ(page.table()->rowWidgets().value(1)->findChild<QLabel*>()->text(), QStringLiteral("1"));
    shoot(&page, QStringLiteral("add_order_page"));
}

TEST_F(AddOrderPageTest, ASaveChecksPostsOnceAndClosesOnlyWhenShown) {
    startWith({QStringLiteral("biz_order_r")});
    installDemoBusinessListRoutes(server);
    provider->local(QStringLiteral("customer"))->add(addOrderCustomer("c1", std::nullopt));
    auto& page = open();
    awaitTask(page.save(QStringLiteral("biz/order/w/add_list.do")));
    EXPECT_EQ(page.customerError()->text(), QStringLiteral("此字段为必填项"));
    EXPECT_EQ(server.requestCount(QStringLiteral("biz/order/w/add_list.do")), 0);

    page.setCustomer(provider->local(QStringLiteral("customer"))->get(QStringLiteral("c1")));
    auto gear = std::make_shared<ItemVo>();
    gear->id = QStringLiteral("i-gearbox");
    gear->unitId = QStringLiteral("u-pcs");
    page.setLineProduct(page.lines()[0], gear);
    page.lines()[0]->number = Decimal::parse(u"8");
    page.lines()[0]->finishDate = QStringLiteral("2026-12-30");
    branchVisible = false;
    // A second press while the first save runs sends nothing more.
    auto first = page.save(QStringLiteral("biz/order/c/add_list_confirm.do"));
    auto second = page.save(QStringLiteral("biz/order/w/add_list.do"));
    awaitTask(std::move(first));
    awaitTask(std::move(second));
    EXPECT_EQ(server.requestCount(QStringLiteral("biz/order/c/add_list_confirm.do")), 1);
    EXPECT_EQ(server.requestCount(QStringLiteral("biz/order/w/add_list.do")), 0);
    const auto body = server.lastRequest(QStringLiteral("biz/order/c/add_list_confirm.do"))->json();
    EXPECT_EQ(body[u"customerId"], JsonValue("c1"));
    EXPECT_TRUE(body[u"code"].isNull());
    EXPECT_EQ(body[u"orderList"].toArray().size(), 1);
    EXPECT_TRUE(page.finishing());
    // Hidden: the page waits; shown again, it closes with true.
    processEventsFor(std::chrono::milliseconds(30));
    EXPECT_TRUE(closedWith.isEmpty());
    branchVisible = true;
    page.finishOwnPage();
    ASSERT_TRUE(waitUntil([&] { return !closedWith.isEmpty(); }));
    EXPECT_EQ(closedWith, QVariantList{QVariant(true)});
}

TEST_F(AddOrderPageTest, ALinesPropertyCellsShowWhatTheNewProductCarries) {
    startWith({QStringLiteral("biz_order_r")});
    PropDefineVo color{};
    color.location = QStringLiteral("order_content");
    color.prop = QStringLiteral("color");
    color.valueProp = QStringLiteral("color");
    color.vname = QStringLiteral("颜色");
    color.propType = QStringLiteral("text");
    color.form = true;
    UserDetailVo detail = provider->userDetailBLoC().value();
    detail.customizePropMap = KeyedLists<PropDefineVo>{{QStringLiteral("order_content"), {color}}};
    provider->updateUserDetail(detail, std::nullopt);
    auto& page = open();
    const auto colorCell = [&](int row) -> QString {
        QWidget* line = page.table()->rowWidgets().value(row);
        for (QLineEdit* edit : line ? line->findChildren<QLineEdit*>() : QList<QLineEdit*>()) {
            if (edit->text() == u"红"_qs || edit->text() == u"蓝"_qs)
                return edit->text();
        }
        return QString();
    };
    const auto product = [](const char* id, const QString& value) {
        auto item = std::make_shared<ItemVo>();
        item->id = QString::fromLatin1(id);
        item->unitId = QStringLiteral("u-pcs");
        item->customizeProps = JsonObject{{QStringLiteral("color"), value}};
        return item;
    };
    page.setLineProduct(page.lines()[0], product("i-red", u"红"_qs));
    processEventsFor(std::chrono::milliseconds(30));
    EXPECT_EQ(page.lines()[0]->getValue(u"color"_qs), JsonValue("红"));
    EXPECT_EQ(colorCell(0), u"红"_qs);
    page.setLineProduct(page.lines()[0], product("i-blue", u"蓝"_qs));
    processEventsFor(std::chrono::milliseconds(30));
    EXPECT_EQ(colorCell(0), u"蓝"_qs);
    EXPECT_EQ(page.table()->rowWidgets().size(), 1);
}

}  // namespace
