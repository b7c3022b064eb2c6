#include "components/mobile/common/inputunit/input_unit_price_mobile.h"

#include "app/components/desktop/basic/picker_test_support.h"
#include "components/mobile/common/form/decimal_box_mobile.h"
#include "components/mobile/common/inputunit/mobile_input_unit_layouts.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QToolButton>

namespace {

HistoricalPriceVo unitPriceHistory(const char* trader, std::optional<int> price, const char* unit,
                                   const char* code) {
    HistoricalPriceVo p;
    p.traderId = QString::fromUtf8(trader);
    if (price)
        p.singlePrice = Decimal(*price);
    p.pricingUnitId = QString::fromUtf8(unit);
    p.customerItemCode = QString::fromUtf8(code);
    p.usageCount = 3;
    p.lastUsedTime = QStringLiteral("2026-05-01 10:00");
    return p;
}

}  // namespace

class InputUnitPriceMobileTest : public PickerWindowTest {
protected:
    void SetUp() override {
        PickerWindowTest::SetUp();
        window->resize(390, 640);
        addUnits();
    }
    InputUnitPriceMobileConfig config() {
        InputUnitPriceMobileConfig c;
        c.itemUnitId = QStringLiteral("xiang");
        c.priceUnitId = QStringLiteral("ge");
        c.bizType = QStringLiteral("customer");
        c.targetId = QStringLiteral("item-1");
        c.traderId = QStringLiteral("c-1");
        c.onChanged = [this](const std::optional<Decimal>& price, const std::optional<QString>& unit,
                             const std::optional<QString>& trader, const std::optional<QString>& code) {
            reports.append((price ? price->toString() : QStringLiteral("none")) + u'|' + unit.value_or("-") +
                           u'|' + trader.value_or("-") + u'|' + code.value_or("-"));
        };
        c.loadHistory = [this](
                            QString bizType, QString targetId,
                            std::optional<QString> traderId) -> QCoro::Task<std::vector<HistoricalPriceVo>> {
            loads.append(bizType + u'/' + targetId + u'/' + traderId.value_or("-"));
            co_await clock.sleep(std::chrono::milliseconds(10));
            if (failHistory)
                throw StateError(QStringLiteral("超时"));
            co_return std::vector<HistoricalPriceVo>{unitPriceHistory("c-1", 12, "he", "KH-01"),
                                                     unitPriceHistory("c-2", std::nullopt, "ge", "KH-02")};
        };
        return c;
    }
    InputUnitPriceMobile* make(InputUnitPriceMobileConfig c) {
        auto* input = new InputUnitPriceMobile(std::move(c), window.get());
        place(input);
        return input;
    }
    static QStringList labels(QComboBox* box) {
        QStringList out;
        for (int i = 0; i < box->count(); ++i)
            out.append(box->itemText(i));
        return out;
    }
    void press(InputUnitPriceMobile* input) {
        startDetached(input->pressHistory());
        clock.advance(std::chrono::milliseconds(20));
        processEventsFor(std::chrono::milliseconds(0));
    }
    void shot(const QString& name) {
        processEventsFor(std::chrono::milliseconds(0));
        const QDir folder(QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots"));
        QDir().mkpath(folder.path());
        EXPECT_TRUE(window->grab().save(folder.filePath(name + QStringLiteral(".png"))));
    }
    QStringList reports;
    QStringList loads;
    bool failHistory = false;
};

TEST_F(InputUnitPriceMobileTest, PricingUnitsFollowTheItemChainOrTheWeightQuantity) {
    auto c = config();
    InputUnitPriceMobile* input = make(c);
    QComboBox* units = input->field()->unitBox();
    EXPECT_EQ(labels(units).mid(0, 3), QStringList({"元/箱(12盒)", "元/盒(10个)", "元/个"}))
        << labels(units).join(u',').toStdString();
    EXPECT_EQ(labels(units).mid(3), QStringList({"元/kg", "元/吨"}))
        << labels(units).join(u',').toStdString();
    EXPECT_EQ(units->currentText(), QStringLiteral("元/个"));

    c.quantityUnitId = QStringLiteral("kg");
    c.price = Decimal(5);
    input->setConfig(c);
    EXPECT_EQ(labels(units).size(), 2) << labels(units).join(u',').toStdString();
    // The stored unit is not offered: the box shows its hint, the unit stays what is reported.
    EXPECT_EQ(units->currentIndex(), -1);
    EXPECT_EQ(units->placeholderText(), QStringLiteral("计价单位"));
    EXPECT_EQ(input->unitId(), QStringLiteral("ge"));
    processEventsFor(std::chrono::milliseconds(0));
    EXPECT_TRUE(reports.isEmpty()) << "a price is set: the quantity unit is not taken";
}

TEST_F(InputUnitPriceMobileTest, ANewQuantityUnitWithoutPriceIsReportedAFrameLater) {
    auto c = config();
    InputUnitPriceMobile* input = make(c);
    c.quantityUnitId = QStringLiteral("he");
    input->setConfig(c);
    EXPECT_TRUE(reports.isEmpty());
    processEventsFor(std::chrono::milliseconds(0));
    EXPECT_EQ(reports, QStringList{QStringLiteral("none|he|-|-")});
}

TEST_F(InputUnitPriceMobileTest, HistoryIsOfferedOnlyForKnownKindsWithATarget) {
    const struct {
        std::optional<QString> bizType;
        std::optional<QString> targetId;
        bool offered;
    } cases[] = {{QStringLiteral("supplier"), QStringLiteral("i"), true},
                 {std::nullopt, QStringLiteral("i"), false},
                 {QStringLiteral("customer"), std::nullopt, false},
                 {QStringLiteral("../sys/user"), QStringLiteral("i"), false}};
    InputUnitPriceMobile* input = make(config());
    for (const auto& c : cases) {
        auto next = config();
        next.bizType = c.bizType;
        next.targetId = c.targetId;
        input->setConfig(next);
        EXPECT_EQ(input->historyButton() != nullptr, c.offered) << c.bizType.value_or("-").toStdString();
        EXPECT_EQ(input->field()->actionButton()->isVisibleTo(input), c.offered);
        press(input);
        EXPECT_EQ(input->sheet() != nullptr, c.offered);
        if (input->sheet()) {
            QTest::mouseClick(input->sheet()->closeButton(), Qt::LeftButton);
            processEventsFor(std::chrono::milliseconds(0));
        }
    }
    EXPECT_EQ(loads, QStringList{QStringLiteral("supplier/i/c-1")});
}

TEST_F(InputUnitPriceMobileTest, APickedHistoryRowFillsPriceUnitTraderAndCode) {
    InputUnitPriceMobile* input = make(config());
    startDetached(input->pressHistory());
    EXPECT_TRUE(input->historyLoading());
    EXPECT_FALSE(input->field()->actionButton()->isEnabled()) << "no second fetch while one runs";
    clock.advance(std::chrono::milliseconds(20));
    processEventsFor(std::chrono::milliseconds(0));
    EXPECT_EQ(loads, QStringList{QStringLiteral("customer/item-1/c-1")});
    UnitPriceHistorySheet* sheet = input->sheet();
    ASSERT_TRUE(sheet);
    ASSERT_EQ(sheet->rows().size(), 2);
    auto priceOf = [](QWidget* row) {
        return row->findChild<QLabel*>(QStringLiteral("unitPriceHistoryPrice"))->text();
    };
    EXPECT_EQ(priceOf(sheet->rows()[0]), QStringLiteral("12.00 / 盒(10个)"));
    EXPECT_EQ(priceOf(sheet->rows()[1]), QStringLiteral("0.00 / 个"));
    shot(QStringLiteral("input_unit_price_mobile_history"));
    QTest::mouseClick(sheet->rows()[0], Qt::LeftButton);
    processEventsFor(std::chrono::milliseconds(0));
    EXPECT_FALSE(input->sheet());
    EXPECT_EQ(reports, QStringList{QStringLiteral("12|he|c-1|KH-01")});
    EXPECT_EQ(input->field()->unitBox()->currentData().toString(), QStringLiteral("he"));

    // Loaded once: the next press opens at once; a row without price clears it.
    press(input);
    ASSERT_TRUE(input->sheet());
    QTest::mouseClick(input->sheet()->rows()[1], Qt::LeftButton);
    EXPECT_EQ(reports.last(), QStringLiteral("none|ge|c-2|KH-02"));
    EXPECT_EQ(loads.size(), 1);
    shot(QStringLiteral("input_unit_price_mobile"));

    // Another trader empties the history; the next press asks again.
    auto next = config();
    next.traderId = QStringLiteral("c-9");
    input->setConfig(next);
    EXPECT_FALSE(input->historyLoaded());
    press(input);
    EXPECT_EQ(loads.last(), QStringLiteral("customer/item-1/c-9"));
    ASSERT_TRUE(input->sheet());
    QTest::mouseClick(input->sheet()->closeButton(), Qt::LeftButton);
    processEventsFor(std::chrono::milliseconds(0));
    EXPECT_FALSE(input->sheet());
}

TEST_F(InputUnitPriceMobileTest, AFailedFetchOpensNothingAndAsksAgainOnTheNextPress) {
    failHistory = true;
    InputUnitPriceMobile* input = make(config());
    press(input);
    EXPECT_FALSE(input->sheet());
    EXPECT_FALSE(input->historyLoaded());
    EXPECT_TRUE(input->field()->actionButton()->isEnabled());
    failHistory = false;
    press(input);
    EXPECT_EQ(loads.size(), 2);
    ASSERT_TRUE(input->sheet());
}
