#include "app/pages/desktop/config/config_test_fixture.h"

#include "components/desktop/common/dialog_chrome.h"
#include "components/desktop/navigation/navigator.h"
#include "components/mobile/business/outwarehs_order_page_mobile.h"
#include "components/mobile/product/forms/inwarehs_mobile_sections.h"
#include "model/basic/local/customer_vo.h"
#include "model/basic/local/unit_vo.h"
#include "model/biz/item_vo.h"
#include "model/biz/order_vo.h"
#include "model/biz/stock_allocation_vo.h"
#include "model/biz/stock_vo.h"
#include "state/local_unit_bloc.h"

#include <QVBoxLayout>

namespace {

OrderVo shipmentOrder(const char* code, const char* item, const char* customer, std::optional<const char*> real,
                      std::optional<const char*> actual, std::optional<QString> unit = QStringLiteral("u-pcs")) {
    OrderVo o;
    o.id = QStringLiteral("o-") + QString::fromLatin1(code ? code : "none");
    if (code)
        o.code = QString::fromLatin1(code);
    o.itemId = QString::fromLatin1(item);
    o.customerId = QString::fromLatin1(customer);
    if (real)
        o.realAmount = Decimal::parse(QString::fromLatin1(*real));
    if (actual)
        o.actualAmount = Decimal::parse(QString::fromLatin1(*actual));
    o.unitId = std::move(unit);
    return o;
}

Decimal shippedNumber(const JsonValue& v) {
    // Decimals travel as numbers or as texts.
    if (v.asNumber())
        return Decimal::parse(v.asNumber()->text());
    return v.isString() ? Decimal::parse(v.toString()) : Decimal(999);
}

class OutwarehsOrderPageMobileTest : public ConfigPagesTest {
protected:
    void addUnits() {
        const auto add = [this](const char* id, const char* name, const char* type, const char* factor) {
            auto u = std::make_shared<UnitVo>();
            u->id = QString::fromLatin1(id);
            u->name = QString::fromUtf8(name);
            u->sts = QStringLiteral("Y");
            u->unitType = QString::fromLatin1(type);
            u->quantity = Decimal::parse(QString::fromLatin1(factor));
            if (QString::fromLatin1(id) != u"u-pcs" && QString::fromLatin1(type) == u"B")
                u->referUnitId = QStringLiteral("u-pcs");
            provider->unitBloc().add(u);
        };
        add("u-pcs", "个", "B", "1");
        add("u-box", "箱", "B", "8");
        add("u-kg", "千克", "W", "1");
        const auto named = [this](const char* ns, const char* id, const char* name) {
            std::shared_ptr<BasicLocalVo> vo =
                QString::fromLatin1(ns) == u"item" ? std::shared_ptr<BasicLocalVo>(std::make_shared<ItemVo>())
                                                   : std::shared_ptr<BasicLocalVo>(std::make_shared<CustomerVo>());
            vo->id = QString::fromLatin1(id);
            vo->name = QString::fromUtf8(name);
            vo->sts = QStringLiteral("Y");
            if (auto* item = dynamic_cast<ItemVo*>(vo.get()))
                item->unitId = QStringLiteral("u-pcs");
            provider->local(QString::fromLatin1(ns))->add(vo);
        };
        named("item", "i-gear", "齿轮");
        named("customer", "c1", "华东机电");
        named("customer", "c2", "南方重工");
    }
    std::shared_ptr<StockVo> stock() {
        auto s = std::make_shared<StockVo>();
        s->id = QStringLiteral("n-final");
        s->unitId = QStringLiteral("u-pcs");
        s->stockAmount = Decimal::parse(u"120");
        return s;
    }
};

TEST_F(OutwarehsOrderPageMobileTest, LinesStartWithTheExactOpenQuantityAndTheBodyNamesWhatIsShared) {
    startWith({QStringLiteral("biz_order_r")});
    addUnits();
    const LocalUnitBloc& units = provider->unitBloc();
    struct Case {
        OrderVo order;
        std::optional<const char*> number;
        std::optional<const char*> unit;
    };
    const std::vector<Case> cases{
        {shipmentOrder("A", "i-gear", "c1", "10", "4"), "-6", "u-pcs"},
        {shipmentOrder("B", "i-gear", "c1", "10", "10"), std::nullopt, std::nullopt},
        {shipmentOrder("C", "i-gear", "c1", "10", "12"), std::nullopt, std::nullopt},
        {shipmentOrder("D", "i-gear", "c1", "20", std::nullopt, QStringLiteral("u-box")), "-2.5", "u-box"},
        // Without the order's unit the node's counts.
        {shipmentOrder("E", "i-gear", "c1", "0.3", "0.1", std::nullopt), "-0.2", "u-pcs"},
    };
    for (const Case& c : cases) {
        const auto lines = outwarehs_order_mobile::startLines({c.order}, *stock(), units);
        ASSERT_EQ(lines.size(), 1u);
        SCOPED_TRACE(c.order.code->toStdString());
        EXPECT_EQ(lines[0]->number, c.number ? std::optional<Decimal>(Decimal::parse(QString::fromLatin1(*c.number)))
                                             : std::nullopt);
        EXPECT_EQ(lines[0]->unitId,
                  c.unit ? std::optional<QString>(QString::fromLatin1(*c.unit)) : std::optional<QString>());
        EXPECT_EQ(lines[0]->allocType, QStringLiteral("CO"));
        EXPECT_EQ(lines[0]->orderId, c.order.id);
    }
    EXPECT_EQ(outwarehs_order_mobile::lineTitle(shipmentOrder("DD1", "i", "c", "1", "0"), 0), u"订单 DD1"_qs);
    EXPECT_EQ(outwarehs_order_mobile::lineTitle(shipmentOrder(nullptr, "i", "c", "1", "0"), 1), u"订单 2"_qs);

    const std::vector<OrderVo> shared{shipmentOrder("A", "i-gear", "c1", "10", "4"),
                                      shipmentOrder("B", "i-gear", "c1", "5", "0")};
    const auto sharedLines = outwarehs_order_mobile::startLines(shared, *stock(), units);
    const JsonObject body = outwarehs_order_mobile::saveBody(shared, std::nullopt, u"2026-12-18"_qs, sharedLines);
    EXPECT_EQ(body.value(u"customerId"), JsonValue("c1"));
    EXPECT_EQ(body.value(u"itemId"), JsonValue("i-gear"));
    // A cleared date sends today.
    EXPECT_EQ(body.value(u"filledDate"), JsonValue("2026-12-18"));
    ASSERT_EQ(body.value(u"allocationList").toArray().size(), 2);
    EXPECT_EQ(shippedNumber(body.value(u"allocationList").toArray()[1][u"number"]), Decimal::parse(u"-5"));

    const std::vector<OrderVo> mixed{shipmentOrder("A", "i-gear", "c1", "10", "4"),
                                     shipmentOrder("B", "i-gear", "c2", "5", "0")};
    const JsonObject apart = outwarehs_order_mobile::saveBody(mixed, u"2026-12-01"_qs, u"2026-12-18"_qs, {});
    EXPECT_TRUE(apart.value(u"customerId").isNull());
    EXPECT_EQ(apart.value(u"itemId"), JsonValue("i-gear"));
    EXPECT_EQ(apart.value(u"filledDate"), JsonValue("2026-12-01"));
    const JsonObject none = outwarehs_order_mobile::saveBody({}, std::nullopt, u"2026-12-18"_qs, {});
    EXPECT_TRUE(none.value(u"customerId").isNull());
    EXPECT_TRUE(none.value(u"itemId").isNull());
    EXPECT_EQ(none.value(u"allocationList").toArray().size(), 0);
}

TEST_F(OutwarehsOrderPageMobileTest, ThePageShowsWhatOrdersShareOncePostsOnceAndKeepsInputOnARefusal) {
    startWith({QStringLiteral("biz_order_r"), QStringLiteral("biz_order_price_r")});
    addUnits();
    std::vector<OrderVo> orders{shipmentOrder("DD1", "i-gear", "c1", "10", "4"),
                                shipmentOrder(nullptr, "i-gear", "c2", "5", "0", QStringLiteral("u-kg"))};
    orders[0].singlePrice = Decimal::parse(u"12.5");
    bool refuse = true;
    server.route(QStringLiteral("biz/allocation/sw/send_orders.do"), [&refuse](const RecordedRequest&) {
        return refuse ? FakeReply::businessError(QStringLiteral("库存不足")) : FakeReply::success(JsonValue());
    });
    auto& page = show(std::make_unique<OutwarehsOrderPageMobile>(std::nullopt, stock(), orders), QSize(420, 1500));
    EXPECT_EQ(page.findChild<QLabel*>(u"outwarehsOrderMobileItem"_qs)->text(), u"齿轮"_qs);
    EXPECT_EQ(page.findChild<QLabel*>(u"outwarehsOrderMobileCustomer"_qs), nullptr);
    EXPECT_EQ(page.findChild<QLabel*>(u"outwarehsOrderMobileLineCustomer-1"_qs)->text(), u"南方重工"_qs);
    EXPECT_EQ(page.findChild<QLabel*>(u"outwarehsOrderMobileStock"_qs)->text(), u"120个"_qs);
    EXPECT_EQ(page.findChild<QLabel*>(u"outwarehsOrderMobileAmounts-0"_qs)->text(), u"10个 / 4个"_qs);
    // Read-only price with the read right only.
    EXPECT_EQ(page.findChild<QLabel*>(u"outwarehsOrderMobilePrice-0"_qs)->text(), u"12.5"_qs);
    // A quantity in a weight unit has no weight field.
    EXPECT_FALSE(page.findChild<QWidget*>(u"outwarehsOrderMobileWeight-1"_qs)->parentWidget()->isVisibleTo(&page));
    EXPECT_TRUE(page.findChild<QWidget*>(u"outwarehsOrderMobileWeight-0"_qs)->parentWidget()->isVisibleTo(&page));
    QStringList titles;
    for (auto* card : page.findChildren<InwarehsMobileCard*>())
        titles << card->titleLabel()->text();
    EXPECT_TRUE(titles.contains(u"订单 DD1"_qs));
    EXPECT_TRUE(titles.contains(u"订单 2"_qs));
    shoot(&page, QStringLiteral("outwarehs_order_page_mobile"));

    page.setFilledDate(std::nullopt);
    auto first = page.save();
    auto second = page.save();
    awaitTask(std::move(first));
    awaitTask(std::move(second));
    ASSERT_EQ(server.requestCount(u"biz/allocation/sw/send_orders.do"_qs), 1);
    const JsonValue sent = server.lastRequest(u"biz/allocation/sw/send_orders.do"_qs)->json();
    EXPECT_TRUE(sent[u"customerId"].isNull());
    EXPECT_EQ(sent[u"itemId"], JsonValue("i-gear"));
    EXPECT_EQ(sent[u"filledDate"].toString().size(), 10);
    EXPECT_EQ(shippedNumber(sent[u"allocationList"][qsizetype(0)][u"number"]), Decimal::parse(u"-6"));
    EXPECT_EQ(sent[u"allocationList"][qsizetype(1)][u"unitId"], JsonValue("u-kg"));
    // Refused: the page keeps its lines and may send again.
    EXPECT_FALSE(page.saving());
    refuse = false;
    awaitTask(page.save());
    EXPECT_EQ(server.requestCount(u"biz/allocation/sw/send_orders.do"_qs), 2);
}

TEST_F(OutwarehsOrderPageMobileTest, WithoutPriceRightsThePriceReadsNoRight) {
    startWith({QStringLiteral("biz_order_r")});
    addUnits();
    auto& page = show(std::make_unique<OutwarehsOrderPageMobile>(
                          std::nullopt, stock(), std::vector<OrderVo>{shipmentOrder("A", "i-gear", "c1", "3", "1")}),
                      QSize(420, 900));
    EXPECT_EQ(page.findChild<QLabel*>(u"outwarehsOrderMobilePrice-0"_qs)->text(), u"无权限"_qs);
    EXPECT_EQ(page.findChild<QLabel*>(u"outwarehsOrderMobileCustomer"_qs)->text(), u"华东机电"_qs);
}

TEST_F(OutwarehsOrderPageMobileTest, AnAcceptedShipmentPopsThePageWithTrue) {
    startWith({QStringLiteral("biz_order_r")});
    addUnits();
    server.route(QStringLiteral("biz/allocation/sw/send_orders.do"),
                 [](const RecordedRequest&) { return FakeReply::success(JsonValue()); });
    QWidget& window = show(std::make_unique<QWidget>(), QSize(420, 900));
    auto* box = new QVBoxLayout(&window);
    auto* navigator = new Navigator(&window);
    box->addWidget(navigator);
    navigator->push(new PageRoute(QStringLiteral("home"), [](QWidget* parent) { return new QWidget(parent); }));
    OutwarehsOrderPageMobile* page = nullptr;
    auto s = stock();
    QFuture<QVariant> result = navigator->push(new PageRoute(QStringLiteral("ship"), [&page, s](QWidget* parent) {
        page = new OutwarehsOrderPageMobile(std::nullopt, s, {shipmentOrder("A", "i-gear", "c1", "3", "1")}, parent);
        return page;
    }));
    ASSERT_TRUE(waitUntil([&] { return page && page->isVisible(); }));
    awaitTask(page->save());
    ASSERT_TRUE(waitUntil([&] { return result.isFinished(); }));
    EXPECT_EQ(result.result(), QVariant(true));
}

}  // namespace
