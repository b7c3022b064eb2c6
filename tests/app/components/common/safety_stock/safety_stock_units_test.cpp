#include "components/common/safety_stock/safety_stock_units.h"

#include "state/local_unit_bloc.h"

#include <gtest/gtest.h>

namespace {

std::shared_ptr<UnitVo> safetyUnitsUnit(const QString& id, const QString& type, std::optional<QString> refer = {},
                                        std::optional<QString> quantity = {}, const QString& sts = "Y") {
    auto u = std::make_shared<UnitVo>();
    u->id = id;
    u->name = id;
    u->sts = sts;
    u->unitType = type;
    u->referUnitId = std::move(refer);
    if (quantity)
        u->quantity = Decimal::parse(*quantity);
    return u;
}

// 个 (base), 盒 = 12 个, 箱 = 10 盒; 三 = 3 个, 七 = 7 个; kg and a count unit on it; a
// self-referring unit, a disabled base under a derived unit, an odd type, ratios 0 and -1.
class SafetyStockUnitsTest : public ::testing::Test {
protected:
    void SetUp() override {
        units.add(safetyUnitsUnit("ge", "B"));
        units.add(safetyUnitsUnit("he", "B", "ge", "12"));
        units.add(safetyUnitsUnit("xiang", "B", "he", "10"));
        units.add(safetyUnitsUnit("three", "B", "ge", "3"));
        units.add(safetyUnitsUnit("seven", "B", "ge", "7"));
        units.add(safetyUnitsUnit("kg", "W"));
        units.add(safetyUnitsUnit("bag", "B", "kg", "25"));
        units.add(safetyUnitsUnit("loop", "B", "loop", "2"));
        units.add(safetyUnitsUnit("off", "B", std::nullopt, std::nullopt, "N"));
        units.add(safetyUnitsUnit("onOff", "B", "off", "5"));
        units.add(safetyUnitsUnit("odd", "X"));
        units.add(safetyUnitsUnit("zero", "B", "ge", "0"));
        units.add(safetyUnitsUnit("negative", "B", "ge", "-1"));
        units.add(safetyUnitsUnit("zeroBase", "W", std::nullopt, "0"));
    }
    QString failure(const std::optional<QString>& id) {
        try {
            return QStringLiteral("ok:") + safetyBaseUnit(units, id);
        } catch (const SafetyUnitError& e) {
            return e.message();
        }
    }
    LocalUnitBloc units;
};

TEST_F(SafetyStockUnitsTest, BaseUnitWalkChecksEachUnitInOrder) {
    const std::vector<std::pair<std::optional<QString>, QString>> cases{
        {std::nullopt, "单位未知"},
        {"xiang", "ok:ge"},
        {"ge", "ok:ge"},
        {"loop", "单位换算链循环"},
        {"missing", "单位缺失或已停用"},
        {"off", "单位缺失或已停用"},
        {"onOff", "单位缺失或已停用"},
        {"bag", "单位量纲不一致"},
        {"odd", "单位量纲未知"},
        {"zero", "单位换算率无效"},
        {"negative", "单位换算率无效"},
        {"zeroBase", "ok:zeroBase"},
    };
    for (const auto& [id, expected] : cases)
        EXPECT_EQ(failure(id), expected) << id.value_or("<none>").toStdString();
}

TEST_F(SafetyStockUnitsTest, ConversionKeepsTheBaseAmountAndCutsToFourPlaces) {
    EXPECT_EQ(safetyConvert(units, Decimal(1), QStringLiteral("three"), QStringLiteral("seven")).toString(), "0.4285");
    EXPECT_EQ(safetyConvert(units, Decimal(5), QStringLiteral("he"), QStringLiteral("he")).toString(), "5");
    EXPECT_EQ(safetyConvert(units, Decimal(2), QStringLiteral("xiang"), QStringLiteral("ge")).toString(), "240");
    EXPECT_EQ(safetyConvert(units, Decimal(24), QStringLiteral("ge"), QStringLiteral("he")).toString(), "2");
    try {
        safetyConvert(units, Decimal(1), QStringLiteral("ge"), QStringLiteral("kg"));
        FAIL() << "converted across bases";
    } catch (const SafetyUnitError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("单位基础量纲不一致"));
    }
    EXPECT_EQ(safetyQuantity(Decimal::parse(u"12.50"), QStringLiteral("件")), QStringLiteral("12.5 件"));
    EXPECT_EQ(safetyQuantity(Decimal(3), QString()), QStringLiteral("未知"));
    EXPECT_EQ(safetyQuantity(std::nullopt, QStringLiteral("件")), QStringLiteral("未知"));
}

TEST_F(SafetyStockUnitsTest, QuantityInputOffersTheNodeChainAndConvertsOnlyWhenTheUnitMoves) {
    namespace in = safety_quantity_input;
    EXPECT_EQ(in::problem(units, QStringLiteral("ge"), QStringLiteral("he"), std::nullopt), "单位基础量纲不一致");
    EXPECT_EQ(in::problem(units, QStringLiteral("kg"), QStringLiteral("he"), QStringLiteral("ge")), "单位基础量纲不一致");
    EXPECT_EQ(in::problem(units, QStringLiteral("loop"), QStringLiteral("he"), QStringLiteral("ge")), "单位换算链循环");
    EXPECT_EQ(in::problem(units, QStringLiteral("ge"), QStringLiteral("xiang"), QStringLiteral("ge")), std::nullopt);
    // The node's chain passes the unit: the node's unit anchors; otherwise the unit itself.
    EXPECT_EQ(in::anchor(units, QStringLiteral("he"), QStringLiteral("xiang")), QStringLiteral("xiang"));
    EXPECT_EQ(in::anchor(units, QStringLiteral("seven"), QStringLiteral("xiang")), QStringLiteral("seven"));

    // The first echo of the input is not a change.
    EXPECT_TRUE(std::holds_alternative<in::Unchanged>(
        in::report(units, Decimal(2), QStringLiteral("he"), QStringLiteral("ge"), Decimal(2), QStringLiteral("he"))));
    // 2 boxes of 12 switched to pieces: 24 pieces.
    auto switched =
        in::report(units, Decimal(2), QStringLiteral("he"), QStringLiteral("ge"), Decimal(2), QStringLiteral("ge"));
    ASSERT_TRUE(std::holds_alternative<in::Change>(switched));
    EXPECT_EQ(std::get<in::Change>(switched).amount->toString(), "24");
    EXPECT_EQ(std::get<in::Change>(switched).unitId, QStringLiteral("ge"));
    // A cleared amount keeps the new unit and no amount.
    auto cleared =
        in::report(units, Decimal(2), QStringLiteral("he"), QStringLiteral("ge"), std::nullopt, QStringLiteral("ge"));
    ASSERT_TRUE(std::holds_alternative<in::Change>(cleared));
    EXPECT_FALSE(std::get<in::Change>(cleared).amount);
    // A typed amount in the same unit is passed on unconverted.
    auto typed =
        in::report(units, Decimal(2), QStringLiteral("he"), QStringLiteral("ge"), Decimal(7), QStringLiteral("he"));
    EXPECT_EQ(std::get<in::Change>(typed).amount->toString(), "7");
    // A unit of another base is refused with its message.
    auto foreign =
        in::report(units, Decimal(2), QStringLiteral("he"), QStringLiteral("ge"), Decimal(2), QStringLiteral("kg"));
    ASSERT_TRUE(std::holds_alternative<QString>(foreign));
    EXPECT_EQ(std::get<QString>(foreign), QStringLiteral("单位基础量纲不一致"));
}

}  // namespace
