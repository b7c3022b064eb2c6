#include "state/local_unit_bloc.h"
#include "app/model/sys/record_test_util.h"
#include "utils/errors.h"

#include <gtest/gtest.h>
#include <functional>

namespace {

Decimal dec(const char* text) {
    return Decimal::parse(QString::fromUtf8(text));
}
std::optional<QString> id(const char* text) {
    return QString::fromUtf8(text);
}

// 个 base; 箱 = 12 个; 件 = 10 箱; kg base weight; 斤 = 0.5 kg; a few broken chains.
class LocalUnitBlocTest : public ::testing::Test {
protected:
    void SetUp() override {
        put("pc", "个", "B", std::nullopt, nullptr);
        put("box", "箱", "B", "pc", "12");
        put("case", "件", "B", "box", "10");
        put("third", "三分", "B", "pc", "3");
        put("p32", "三十二", "B", "pc", "32");
        put("half", "半", "B", "pc", "0.5");
        put("kg", "千克", "W", std::nullopt, nullptr);
        put("jin", "斤", "W", "kg", "0.5");
        put("self", "自", "B", "self", "2");
        put("loopA", "甲", "B", "loopB", "2");
        put("loopB", "乙", "B", "loopA", "3");
        put("orphan", "孤", "B", "ghost", "4");
        put("noQty", "缺", "B", "pc", nullptr);
        put("deep", "深", "B", "noQty", "2");
        LocalUnitBloc::setAppUnitBloc(&units);
    }
    void TearDown() override { LocalUnitBloc::setAppUnitBloc(nullptr); }

    std::shared_ptr<UnitVo> put(const char* unitId, const char* name, const char* type,
                                std::optional<const char*> refer, const char* quantity) {
        auto u = std::make_shared<UnitVo>();
        u->id = QString::fromUtf8(unitId);
        u->name = QString::fromUtf8(name);
        u->unitType = QString::fromUtf8(type);
        u->sts = QStringLiteral("Y");
        if (refer)
            u->referUnitId = QString::fromUtf8(*refer);
        if (quantity)
            u->quantity = dec(quantity);
        units.map().insert(*u->id, u);
        return u;
    }

    static void expectStateError(const std::function<void()>& call, const QString& message) {
        try {
            call();
            ADD_FAILURE() << "no error, expected " << message.toStdString();
        } catch (const StateError& e) {
            EXPECT_EQ(e.message(), message);
        }
    }

    LocalUnitBloc units;
};

TEST_F(LocalUnitBlocTest, FactorsAlongTheChain) {
    const std::pair<std::optional<QString>, const char*> cases[] = {
        {id("case"), "120"}, {id("box"), "12"}, {id("pc"), "1"},      {id("half"), "0.5"},
        {id("jin"), "0.5"},  {id("kg"), "1"},   {id("unknown"), "1"}, {std::nullopt, "1"},
    };
    for (const auto& [unitId, factor] : cases)
        EXPECT_EQ(units.getUnitQuantity(unitId), dec(factor))
            << unitId.value_or(QStringLiteral("none")).toStdString();
}

TEST_F(LocalUnitBlocTest, ToAmountIsExact) {
    struct Case {
        const char* quantity;
        std::optional<QString> unit;
        const char* expected;
    };
    const Case cases[] = {
        {"2", id("case"), "240"},    {"1.5", id("box"), "18"},          {"-3", id("box"), "-36"},
        {"0.125", id("case"), "15"}, {"7", id("unknown"), "7"},         {"7.77", std::nullopt, "7.77"},
        {"3", id("half"), "1.5"},    {"-0.0001", id("case"), "-0.012"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(units.toAmount(dec(c.quantity), c.unit), dec(c.expected)) << c.quantity;
}

TEST_F(LocalUnitBlocTest, ByAmountKeepsEndingQuotientsAndCutsEndlessOnes) {
    struct Case {
        const char* base;
        std::optional<QString> unit;
        int fixNum;
        const char* expected;
    };
    const Case cases[] = {
        {"240", id("case"), 4, "2"},        {"100", id("box"), 4, "8.3333"},
        {"100", id("box"), 2, "8.33"},      {"100", id("box"), 0, "8"},
        {"-100", id("box"), 4, "-8.3333"},                                     // toward zero, not down
        {"10", id("third"), 4, "3.3333"},   {"20", id("third"), 4, "6.6666"},  // cut, not rounded
        {"-20", id("third"), 4, "-6.6666"}, {"1", id("p32"), 4, "0.03125"},  // ends, so all five places stay
        {"3", id("half"), 4, "6"},          {"5.123456", id("pc"), 2, "5.123456"},  // factor 1: unchanged
        {"5", id("unknown"), 4, "5"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(units.byAmount(dec(c.base), c.unit, c.fixNum), dec(c.expected))
            << c.base << " fix " << c.fixNum;
}

TEST_F(LocalUnitBlocTest, BrokenChainsFailEveryConversion) {
    const std::pair<const char*, QString> cases[] = {
        {"self", QStringLiteral("Circular reference detected in unit hierarchy for unit self")},
        {"loopA", QStringLiteral("Circular reference detected in unit hierarchy for unit loopA")},
        {"loopB", QStringLiteral("Circular reference detected in unit hierarchy for unit loopB")},
        {"orphan", QStringLiteral("Referenced unit ghost not found")},
        {"noQty", QStringLiteral("Unit noQty has null quantity but refers to another unit")},
        {"deep", QStringLiteral("Unit noQty has null quantity but refers to another unit")},
    };
    for (const auto& [unitId, message] : cases) {
        SCOPED_TRACE(unitId);
        const std::optional<QString> u = id(unitId);
        expectStateError([&] { units.getUnitQuantity(u); }, message);
        expectStateError([&] { units.toAmount(dec("1"), u); }, message);
        expectStateError([&] { units.byAmount(dec("1"), u); }, message);
        expectStateError([&] { units.amountToStringByUnit(std::nullopt, u); }, message);
        expectStateError([&] { units.amountToStringByUnitNullable(dec("1"), u); }, message);
    }
    EXPECT_EQ(units.amountToStringByUnitNullable(std::nullopt, id("self")), QString())
        << "no lookup for none";
}

TEST_F(LocalUnitBlocTest, ChainsAreReadAsTheyStandAtTheCall) {
    EXPECT_EQ(units.getUnitQuantity(id("case")), dec("120"));
    std::dynamic_pointer_cast<UnitVo>(units.get(id("box")))->quantity = dec("24");
    EXPECT_EQ(units.getUnitQuantity(id("case")), dec("240"));
    units.map().remove(QStringLiteral("box"));
    expectStateError([&] { units.getUnitQuantity(id("case")); },
                     QStringLiteral("Referenced unit box not found"));
}

TEST_F(LocalUnitBlocTest, TypesAndBaseUnits) {
    EXPECT_EQ(units.getUnitType(id("jin")), QStringLiteral("W"));
    EXPECT_EQ(units.getUnitType(id("unknown")), std::nullopt);
    EXPECT_TRUE(units.compareUnitType(id("box"), id("case")));
    EXPECT_FALSE(units.compareUnitType(id("box"), id("kg")));
    EXPECT_FALSE(units.compareUnitType(id("box"), id("unknown")));
    EXPECT_FALSE(units.compareUnitType(std::nullopt, std::nullopt));
    EXPECT_TRUE(units.isBaseQuantityUnit(id("pc")));
    EXPECT_FALSE(units.isBaseQuantityUnit(id("box")));
    EXPECT_FALSE(units.isBaseQuantityUnit(id("kg")));
    EXPECT_FALSE(units.isBaseQuantityUnit(id("unknown")));
    EXPECT_FALSE(units.isBaseQuantityUnit(std::nullopt));
}

TEST_F(LocalUnitBlocTest, TagQuantities) {
    const std::tuple<const char*, std::optional<QString>, const char*> cases[] = {
        {"-2", id("pc"), "0"},       {"-0.5", id("box"), "0"},         {"3.999", id("pc"), "3"},
        {"3.7", id("pc"), "3"},      {"3.999", id("box"), "3.99"},     {"1.239", id("box"), "1.23"},
        {"5.559", id("kg"), "5.55"}, {"3.777", id("unknown"), "3.77"}, {"3.777", std::nullopt, "3.77"},
        {"12", id("pc"), "12"},
    };
    for (const auto& [quantity, unit, expected] : cases)
        EXPECT_EQ(units.normalizeBizTagQuantity(dec(quantity), unit), dec(expected)) << quantity;
}

TEST_F(LocalUnitBlocTest, ViewNames) {
    const auto box = units.unit(id("box"));
    EXPECT_EQ(units.toViewname(*box), QStringLiteral("箱(12个)"));
    EXPECT_EQ(units.toConvertRefer(*box), QStringLiteral("(12个)"));
    EXPECT_EQ(units.toViewname(*units.unit(id("case"))), QStringLiteral("件(10箱)"))
        << "names only the next unit";
    EXPECT_EQ(units.toViewname(*units.unit(id("jin"))), QStringLiteral("斤"))
        << "weight units show their name";
    EXPECT_EQ(units.toConvertRefer(*units.unit(id("jin"))), QString());
    EXPECT_EQ(units.toViewname(*units.unit(id("orphan"))), QStringLiteral("孤"));
    EXPECT_EQ(units.toViewname(*units.unit(id("noQty"))), QStringLiteral("缺(1个)"));
    EXPECT_EQ(units.toViewname(*units.unit(id("pc"))), QStringLiteral("个"));
    EXPECT_EQ(units.toViewname(UnitVo()), QString());

    // A unit's own display name goes through the app-wide unit dictionary.
    EXPECT_EQ(box->vname(), QStringLiteral("箱(12个)"));
    EXPECT_EQ(units.getVoName(id("box")), QStringLiteral("箱(12个)"));
    LocalUnitBloc::setAppUnitBloc(nullptr);
    EXPECT_EQ(box->vname(), QStringLiteral("箱"));
}

TEST_F(LocalUnitBlocTest, NumbersWithUnitNames) {
    EXPECT_EQ(units.showNumberAndUnit(dec("2.45"), id("pc")), QStringLiteral("2.5个"));
    EXPECT_EQ(units.showNumberAndUnit(dec("3"), id("pc")), QStringLiteral("3个"));
    EXPECT_EQ(units.showNumberAndUnit(dec("-2.45"), id("pc")), QStringLiteral("-2.5个"));
    EXPECT_EQ(units.showNumberAndUnit(dec("2.45"), id("box")), QStringLiteral("2.5箱(12个)"))
        << "not converted";
    EXPECT_EQ(units.showNumberAndUnit(dec("2.5"), id("unknown"), 0), QStringLiteral("3"));
}

TEST_F(LocalUnitBlocTest, BaseAmountsShownInAUnit) {
    struct Case {
        std::optional<Decimal> base;
        std::optional<QString> unit;
        int fixedNum;
        bool showUnit;
        QString expected;
    };
    const Case cases[] = {
        {dec("25"), id("box"), 1, true, QStringLiteral("2箱(12个)")},  // 2.0833… cut to 2.0
        {dec("30"), id("box"), 1, true, QStringLiteral("2.5箱(12个)")},
        {dec("25"), id("box"), 2, true, QStringLiteral("2.08箱(12个)")},
        {dec("-25"), id("box"), 1, true, QStringLiteral("-2箱(12个)")},
        {dec("35"), id("box"), 1, true, QStringLiteral("2.9箱(12个)")},  // 2.91666… cut, never 3
        {dec("0.25"), id("pc"), 1, true, QStringLiteral("0.3个")},       // ends: rounded half away
        {dec("-0.25"), id("pc"), 1, true, QStringLiteral("-0.3个")},
        {dec("30"), id("box"), 1, false, QStringLiteral("2.5")},
        {std::nullopt, std::nullopt, 1, true, QStringLiteral("0")},
        {std::nullopt, id("box"), 1, true, QStringLiteral("0箱(12个)")},
        {dec("7"), id("unknown"), 1, true, QStringLiteral("7")},
        {dec("1"), id("p32"), 4, true, QStringLiteral("0.0313三十二(32个)")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(units.amountToStringByUnit(c.base, c.unit, c.fixedNum, c.showUnit), c.expected)
            << c.expected.toStdString();

    EXPECT_EQ(units.amountToStringByUnitNullable(std::nullopt, id("box")), QString());
    EXPECT_EQ(units.amountToStringByUnitNullable(dec("1.23456"), std::nullopt), QStringLiteral("1.2346"));
    EXPECT_EQ(units.amountToStringByUnitNullable(dec("-1.23455"), std::nullopt), QStringLiteral("-1.2346"));
    EXPECT_EQ(units.amountToStringByUnitNullable(dec("30"), id("box")), QStringLiteral("2.5箱(12个)"));
}

TEST(LocalUnitBlocDefaults, DefaultUnits) {
    LocalUnitBloc units;
    const auto empty = units.defaultVo();
    EXPECT_EQ(empty->unitType, QStringLiteral("B"));
    EXPECT_FALSE(empty->id || empty->name);
    EXPECT_FALSE(units.defaultWeightVo()->id);

    auto make = [&](const char* unitId, const char* type, bool isDefault, const char* sts) {
        auto u = std::make_shared<UnitVo>();
        u->id = QString::fromUtf8(unitId);
        u->unitType = QString::fromUtf8(type);
        u->defaultUnit = isDefault;
        u->sts = QString::fromUtf8(sts);
        units.map().insert(*u->id, u);
        return u;
    };
    const auto firstLoaded = make("w1", "W", false, "N");
    make("b1", "B", false, "Y");
    EXPECT_EQ(units.defaultVo(), firstLoaded) << "no default: the first unit, whatever its type or status";
    EXPECT_EQ(units.defaultWeightVo(), firstLoaded);
    const auto countDefault = make("b2", "B", true, "Y");
    const auto weightDefault = make("w2", "W", true, "Y");
    EXPECT_EQ(units.defaultVo(), countDefault);
    EXPECT_EQ(units.defaultWeightVo(), weightDefault);
}

TEST(LocalUnitBlocEnabled, ActiveUnitsByNameIncludingHistory) {
    LocalUnitBloc units;
    const LocalCacheProjectionContext context{1, 1};
    auto make = [](const char* unitId, std::optional<const char*> name, const char* sts) {
        auto u = std::make_shared<UnitVo>();
        u->id = QString::fromUtf8(unitId);
        if (name)
            u->name = QString::fromUtf8(*name);
        u->sts = QString::fromUtf8(sts);
        return u;
    };
    units.loadTenantSnapshot(context, context, {make("bag", "包", "Y"), make("off", "停", "N")});
    units.add(make("off2", "关", "N"));
    units.applyHistorical(context, context, make("pc", "个", "Y"));
    units.applyHistorical(context, context, make("blank", std::nullopt, "Y"));
    const auto list = units.valuesEnabled();
    QStringList ids;
    for (const auto& u : list)
        ids.append(*u->id);
    EXPECT_EQ(ids, QStringList({QStringLiteral("blank"), QStringLiteral("pc"), QStringLiteral("bag")}));
    EXPECT_NE(units.valuesEnabled().constData(), list.constData()) << "a new list on every call";
    EXPECT_EQ(units.getEnabledValues(false).size(), 3);
    EXPECT_TRUE(units.getEnabledValues(true).isEmpty());
}

}  // namespace
