#include "app/pages/desktop/config/config_test_fixture.h"

#include "components/common/search_data/search_data_holder.h"
#include "components/mobile/allocation/alloc_card_pages.h"
#include "components/mobile/allocation/allocation_mobile_card.h"
#include "components/mobile/common/list/app_list_scaffold.h"
#include "components/mobile/common/mobile_card_action_bar.h"
#include "model/biz/stock_allocation_vo.h"
#include "utils/json_reader.h"

#include <QLineEdit>

namespace {

StockAllocationVo allocMobileRecord(const char* json) {
    return StockAllocationVo::fromJson(JsonReader::parse(QString::fromUtf8(json)));
}

TEST(AllocationMobileRulesTest, PriceTextsFollowRightPriceAndUnit) {
    struct Case {
        const char* price;  // "" none
        const char* unit;
        const char* total;  // "" none
        bool permitted;
        const char* first;
        const char* second;
    } cases[] = {
        {"12.50000", "个", "-62.5", true, "12.5 元/个", "(62.5 元)"},
        {"-3", "", "", true, "-3 元", "(0 元)"},
        {"0.123456", "", "1", true, "0.1235 元", "(1 元)"},
        {"", "个", "5", true, "", ""},
        {"9", "个", "5", false, "无权限", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first);
        const auto texts = allocation_mobile::priceTexts(
            *c.price ? std::optional<Decimal>(Decimal::parse(QString::fromUtf8(c.price))) : std::nullopt,
            QString::fromUtf8(c.unit),
            *c.total ? std::optional<Decimal>(Decimal::parse(QString::fromUtf8(c.total))) : std::nullopt, c.permitted);
        EXPECT_EQ(texts.first, QString::fromUtf8(c.first));
        EXPECT_EQ(texts.second, QString::fromUtf8(c.second));
    }
}

TEST(AllocationMobileRulesTest, ListsFixTheirParametersKeysAndFeedback) {
    AllocCardPageArgs outsource{AllocCardKind::outsource, std::nullopt, QStringLiteral("t1"), {}, {}};
    EXPECT_EQ(JsonValue(alloc_card::fixedParameters(outsource)),
              JsonReader::parse(QStringLiteral(R"({"in#allocType":["CW","RW","CWT","RWT"],"simple#taskId":"t1"})")));
    AllocCardPageArgs purchase{AllocCardKind::purchase, std::nullopt, std::nullopt, {}, {}};
    EXPECT_EQ(JsonValue(alloc_card::fixedParameters(purchase)),
              JsonReader::parse(QStringLiteral(R"({"in#allocType":["RG","CGT"]})")));
    AllocCardPageArgs all{AllocCardKind::all, JsonObject{{"simple#stockType", 0}}, std::nullopt, {}, {}};
    EXPECT_EQ(JsonValue(alloc_card::fixedParameters(all)), JsonReader::parse(QStringLiteral(R"({"simple#stockType":0})")));
    EXPECT_EQ(alloc_card::listKey(AllocCardKind::outsource), alloc_card::listKey(AllocCardKind::all));
    EXPECT_EQ(alloc_card::listKey(AllocCardKind::purchase), QStringLiteral("allocPurchaseList"));
    EXPECT_EQ(alloc_card::title({AllocCardKind::product, std::nullopt, std::nullopt, {}, {"CX", "RX"}}), QString());
    const StockAllocationVo rb = allocMobileRecord(R"({"allocType":"RB","sts":"Y","nodeStock":{"type":"Check"}})");
    EXPECT_TRUE(alloc_card::feedbackEditable(AllocCardKind::all, rb));
    EXPECT_FALSE(alloc_card::feedbackEditable(AllocCardKind::product, rb));
    EXPECT_FALSE(alloc_card::feedbackEditable(AllocCardKind::outsource, rb));
    const StockAllocationVo rs = allocMobileRecord(R"({"allocType":"RS","sts":"Y","nodeStock":{"type":"Outsource"}})");
    EXPECT_FALSE(alloc_card::feedbackEditable(AllocCardKind::all, rs));
    EXPECT_TRUE(alloc_card::feedbackEditable(AllocCardKind::product, rs));
}

class AllocationMobileTest : public ConfigPagesTest {};

TEST_F(AllocationMobileTest, TheCardShowsRowsByListTypeAndTheCancelledState) {
    startWith({"biz_allocation_r", "biz_purchase_price_r"});
    const StockAllocationVo cancelled = allocMobileRecord(
        R"({"id":"a1","serialNumber":"CO1","allocType":"CO","sts":"R","number":"-2","unitId":"u1","singlePrice":"5",)"
        R"("totalPrice":"-10","employeId":"e1","customerId":"c1","taskId":" ","memo":"加急",)"
        R"("nodeStock":{"name":"成品","type":"Check"},"relatedNodeStock":{"name":"装配","type":"Assemble"}})");
    auto& card = show(std::make_unique<AllocationMobileCard>(cancelled, false, QStringLiteral("all"),
                                                             std::function<QCoro::Task<>()>()),
                      QSize(390, 560));
    EXPECT_EQ(card.rowLabels(), (QStringList{"类型：", "批次号：", "数量(出/入)：", "辅助数量：", "对象/来源：", "存放库位",
                                             "金额：", "加工记录：", "派工单：", "创建人/日期："}));
    // On the list of every family a CO row needs the order price right, not the purchase one.
    auto* price = card.findChild<ShowPriceInfoMobile*>();
    ASSERT_NE(price, nullptr);
    EXPECT_EQ(price->shownText(), QStringLiteral("无权限"));
    // A blank task shows "-"; the feedback cell says nothing is needed.
    auto* chip = card.findChild<AllocationTaskStatusChipMobile*>();
    ASSERT_NE(chip, nullptr);
    EXPECT_EQ(chip->shownText(), QStringLiteral("-"));
    EXPECT_TRUE(card.findChild<QWidget*>(QStringLiteral("allocationMobileFeedback"))->findChildren<QLabel*>().first()->text() ==
                QStringLiteral("无需填写"));
    // Cancel and edit stay visible but disabled; the change log is under "更多".
    const QList<MobileCardActionButton*> buttons = card.actionBar()->buttons();
    ASSERT_EQ(buttons.size(), 2);
    EXPECT_EQ(buttons[0]->text(), QStringLiteral("撤销"));
    EXPECT_FALSE(buttons[0]->isEnabled());
    EXPECT_EQ(buttons[1]->text(), QStringLiteral("详情编辑"));
    EXPECT_FALSE(buttons[1]->isEnabled());
    ASSERT_NE(card.actionBar()->overflowButton(), nullptr);
    shoot(&card, QStringLiteral("alloc_mobile_card"));

    const StockAllocationVo po = allocMobileRecord(R"({"id":"a2","allocType":"RG","sts":"N","number":"3","supplierId":"s1"})");
    auto& purchase = show(std::make_unique<AllocationMobileCard>(po, false, QStringLiteral("purchase"),
                                                                 std::function<QCoro::Task<>()>()),
                          QSize(390, 420));
    EXPECT_EQ(purchase.rowLabels().mid(4), (QStringList{"金额：", "库位：", "派工单：", "创建人/日期："}));
    const QList<MobileCardActionButton*> poButtons = purchase.actionBar()->buttons();
    ASSERT_EQ(poButtons.size(), 2);
    EXPECT_TRUE(poButtons[0]->isEnabled());
    EXPECT_FALSE(poButtons[1]->isEnabled());
}

TEST_F(AllocationMobileTest, ThePurchaseListSendsItsFixedParametersAndTheNodeNameBoxTrims) {
    startWith({"biz_allocation_r"});
    server.route(QStringLiteral("biz/allocation/r/list.ajax"), [](const RecordedRequest&) {
        return FakeReply::json(JsonReader::parse(QStringLiteral(
            R"({"dataList":[{"id":"a1","serialNumber":"RG1","allocType":"RG","sts":"Y","number":"4","taskId":"t1"}],"total":1})")));
    });
    AllocCardPageArgs args{AllocCardKind::purchase, std::nullopt, QStringLiteral("t1"), {}, {}};
    auto& page = show(std::make_unique<AllocCardPage>(args, clock), QSize(390, 700));
    ASSERT_TRUE(waitUntil([&] { return page.findChild<AllocationMobileCard*>() != nullptr; }));
    const JsonValue body = server.lastRequest(QStringLiteral("biz/allocation/r/list.ajax"))->json();
    EXPECT_EQ(body[u"simple#taskId"], JsonValue("t1"));
    EXPECT_EQ(body[u"in#allocType"], JsonReader::parse(QStringLiteral(R"(["RG","CGT"])")));
    auto* box = page.findChild<NodeNameSearch*>();
    ASSERT_NE(box, nullptr);
    const int lists = server.requestCount(QStringLiteral("biz/allocation/r/list.ajax"));
    box->field()->setText(QStringLiteral("  圆钢 "));
    EXPECT_EQ(box->currentKeyword(), QStringLiteral("圆钢"));
    box->field()->setText(QStringLiteral("   "));
    EXPECT_EQ((*page.scaffold()->searchDataHolder())[QStringLiteral("like#nodeStock.name#3")], nullptr);
    processEventsFor(std::chrono::milliseconds(30));
    EXPECT_EQ(server.requestCount(QStringLiteral("biz/allocation/r/list.ajax")), lists);
    shoot(&page, QStringLiteral("alloc_mobile_purchase_list"));
}

}  // namespace
