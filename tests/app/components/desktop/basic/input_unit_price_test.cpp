#include "components/desktop/basic/input_unit_price.h"

#include "app/components/desktop/basic/picker_test_support.h"
#include "demo_routes.h"

#include <QComboBox>
#include <QLabel>
#include <QToolButton>

class InputUnitPriceTest : public PickerWindowTest {
protected:
    void SetUp() override {
        PickerWindowTest::SetUp();
        installDemoRoutes(server, QStringLiteral(TARNO_DEMO_DATA_DIR));
        addUnits();
    }
    InputUnitPriceConfig config() {
        InputUnitPriceConfig c;
        c.onChanged = [this](const std::optional<Decimal>& price, const std::optional<QString>& unit,
                             const std::optional<QString>& trader, const std::optional<QString>& code) {
            reports.append(QStringList{price ? price->toString() : "-", unit.value_or("-"),
                                       trader.value_or("-"), code.value_or("-")}
                               .join(QLatin1Char('|')));
        };
        return c;
    }
    InputUnitPrice* make(InputUnitPriceConfig c) {
        input = new InputUnitPrice(std::move(c), window.get());
        place(input);
        return input;
    }
    QStringList labels() const {
        QStringList out;
        for (const auto& o : input->options())
            out.append(o.label);
        return out;
    }
    InputUnitPrice* input = nullptr;
    QStringList reports;
};

TEST_F(InputUnitPriceTest, OffersTheItemChainThenWeightUnitsOrOnlyWeightUnitsForAWeightQuantity) {
    InputUnitPriceConfig c = config();
    c.chainUnitId = QStringLiteral("xiang");
    make(c);
    EXPECT_EQ(labels(), (QStringList{"元/箱(12盒)", "元/盒(10个)", "元/个", "元/kg", "元/吨"}));
    c.amountUnitId = QStringLiteral("t");
    input->setConfig(c);
    EXPECT_EQ(labels(), (QStringList{"元/kg", "元/吨"}));
}

TEST_F(InputUnitPriceTest, AQuantityUnitChangeBecomesThePricingUnitOnlyWhileNoPriceIsGiven) {
    InputUnitPriceConfig c = config();
    c.chainUnitId = QStringLiteral("xiang");
    make(c);
    c.amountUnitId = QStringLiteral("ge");
    input->setConfig(c);
    EXPECT_TRUE(reports.isEmpty()) << "reported after the frame";
    processEventsFor(std::chrono::milliseconds(0));
    EXPECT_EQ(reports, QStringList{"-|ge|-|-"});
    c.price = Decimal(7);
    input->setConfig(c);
    c.amountUnitId = QStringLiteral("he");
    input->setConfig(c);
    processEventsFor(std::chrono::milliseconds(0));
    EXPECT_EQ(input->currentUnit(), QStringLiteral("ge"));
}

TEST_F(InputUnitPriceTest, TheHistoryButtonNeedsAKnownTraderKindAndATarget) {
    struct Case {
        std::optional<QString> bizType;
        std::optional<QString> targetId;
        bool shown;
    };
    for (const Case& c :
         {Case{QStringLiteral("customer"), QStringLiteral("i-gearbox"), true},
          Case{QStringLiteral("customer"), std::nullopt, false},
          Case{std::nullopt, QStringLiteral("i-gearbox"), false},
          Case{QStringLiteral("../../application/w/user"), QStringLiteral("i-gearbox"), false}}) {
        InputUnitPriceConfig config = this->config();
        config.bizType = c.bizType;
        config.targetId = c.targetId;
        InputUnitPrice price(config, window.get());
        EXPECT_EQ(!price.historyButton()->isHidden(), c.shown) << c.bizType.value_or("-").toStdString();
        awaitTask(price.pressHistory());
        EXPECT_EQ(price.loaded(), c.shown);
    }
    EXPECT_FALSE(server.requests().isEmpty());
    for (const RecordedRequest& r : server.requests())
        EXPECT_FALSE(r.path.contains(QStringLiteral("application/w/user"))) << r.path.toStdString();
}

TEST_F(InputUnitPriceTest, TakingOverAHistoricalPriceSetsTheExactPriceUnitAndTrader) {
    InputUnitPriceConfig c = config();
    c.bizType = QStringLiteral("customer");
    c.traderId = QStringLiteral("c-001");
    c.targetId = QStringLiteral("i-gearbox");
    c.chainUnitId = QStringLiteral("ge");
    make(c);
    awaitTask(input->pressHistory());
    ASSERT_NE(input->flyout(), nullptr);
    ASSERT_EQ(input->prices().size(), 1u);
    const auto requests = server.requests(QStringLiteral("biz/historcal_price/customer_r.ajax"));
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].queryValue(QStringLiteral("traderId")), QStringLiteral("c-001"));
    auto* shown = input->flyout()->findChild<QLabel*>(QStringLiteral("unitPriceHistoryPrice"));
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->text(), QStringLiteral("¥ 320.00 / 未知"));
    HistoricalPriceVo precise = input->prices().front();
    precise.singlePrice = Decimal::parse(u"12.3456");
    input->takeOver(precise);
    EXPECT_EQ(reports.last(), QStringLiteral("12.3456|u-pcs|c-001|GB-01"));
    EXPECT_EQ(input->flyout(), nullptr);
    EXPECT_EQ(input->unitBox()->currentIndex(), -1) << "a unit outside the options shows the placeholder";
    EXPECT_EQ(unit_price::twoPlaces(Decimal::parse(u"12.3456")), QStringLiteral("12.35"));
    EXPECT_EQ(unit_price::twoPlaces(std::nullopt), QStringLiteral("0.00"));
}

TEST_F(InputUnitPriceTest, AFailedLoadLeavesTheButtonUsableAndRetriesAtTheNextPress) {
    server.route(QStringLiteral("biz/historcal_price/supplier_r.ajax"),
                 [](const RecordedRequest&) { return FakeReply::failure(QStringLiteral("暂不可用")); });
    InputUnitPriceConfig c = config();
    c.bizType = QStringLiteral("supplier");
    c.targetId = QStringLiteral("n-bearing");
    make(c);
    awaitTask(input->pressHistory());
    EXPECT_FALSE(input->loaded());
    EXPECT_FALSE(input->loading());
    EXPECT_TRUE(input->historyButton()->isEnabled());
    awaitTask(input->pressHistory());
    EXPECT_EQ(server.requestCount(QStringLiteral("biz/historcal_price/supplier_r.ajax")), 2);
}
