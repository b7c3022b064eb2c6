#include "model/biz/material_util.h"
#include "qstring_printer.h"
#include "utils/unit_conversion.h"

#include <gtest/gtest.h>

namespace {

// Shows a base amount in a unit as "<amount>@<unit>/<places>".
class MaterialUtilUnits : public UnitConversion {
public:
    Decimal toAmount(const Decimal& q, const std::optional<QString>&) const override { return q; }
    Decimal byAmount(const Decimal& q, const std::optional<QString>&, int) const override { return q; }
    QString amountToStringByUnit(const std::optional<Decimal>& q, const std::optional<QString>& unitId,
                                 int places) const override {
        return q->toString() + QLatin1Char('@') + *unitId + QLatin1Char('/') + QString::number(places);
    }
};

StockRelationVo materialUtilRelation(const char* name, int number = 1, int baseNum = 1,
                                     std::optional<QString> unitId = std::nullopt) {
    StockRelationVo r;
    if (name)
        r.name = QString::fromUtf8(name);
    r.number = number;
    r.baseNum = baseNum;
    r.unitId = std::move(unitId);
    return r;
}

using Amounts = std::vector<std::optional<Decimal>>;

TEST(MaterialUtil, StatusFollowsCoverageAndStock) {
    const std::vector<StockRelationVo> two{materialUtilRelation("钢板"), materialUtilRelation("螺栓", 2)};
    struct Case {
        const char* name;
        Decimal amount;
        MaterialUtil::Relations relations;
        MaterialUtil::AvailableAmounts available;
        MaterialStatus status;
    };
    const Case cases[] = {
        {"no relations", Decimal(5), std::nullopt, Amounts{}, MaterialStatus::notRequired},
        {"empty relations", Decimal(5), std::vector<StockRelationVo>{}, Amounts{},
         MaterialStatus::notRequired},
        {"zero amount", Decimal(0), two, Amounts{Decimal(0), Decimal(0)}, MaterialStatus::notRequired},
        {"exactly covered", Decimal(5), two, Amounts{Decimal(5), Decimal(10)}, MaterialStatus::sufficient},
        {"one unit short", Decimal(5), two, Amounts{Decimal(5), Decimal(9)}, MaterialStatus::partialShortage},
        {"one covered, one empty", Decimal(5), two, Amounts{Decimal(5), Decimal(0)},
         MaterialStatus::partialShortage},
        {"nothing in stock", Decimal(5), two, Amounts{Decimal(0), std::nullopt},
         MaterialStatus::criticalShortage},
        {"no amounts given", Decimal(5), two, std::nullopt, MaterialStatus::criticalShortage},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MaterialUtil::calculateStatus(c.amount, c.relations, c.available), c.status) << c.name;
}

TEST(MaterialUtil, RatiosAreCutToFourPlaces) {
    const std::vector<StockRelationVo> third{materialUtilRelation("漆", 1, 3)};
    // 3 × 0.3333 = 0.9999, which 1 covers.
    EXPECT_EQ(MaterialUtil::requiredQuantity(Decimal(3), third[0]), Decimal::parse(u"0.9999"));
    EXPECT_EQ(MaterialUtil::calculateStatus(Decimal(3), third, Amounts{Decimal(1)}),
              MaterialStatus::sufficient);
}

TEST(MaterialUtil, AZeroBaseNumRequiresNothingInsteadOfDividingByZero) {
    const std::vector<StockRelationVo> broken{materialUtilRelation("坏数据", 1, 0)};
    EXPECT_FALSE(MaterialUtil::requiredQuantity(Decimal(3), broken[0]));
    EXPECT_EQ(MaterialUtil::calculateStatus(Decimal(3), broken, Amounts{Decimal(0)}),
              MaterialStatus::sufficient);
    EXPECT_TRUE(MaterialUtil::getShortageInfo(Decimal(3), broken, Amounts{Decimal(0)}).empty());
}

TEST(MaterialUtil, ShortagesKeepTheThreeLargestWithNamesAndUnits) {
    std::vector<StockRelationVo> five;
    for (int need : {1, 5, 3, 4, 2})
        five.push_back(materialUtilRelation(
            nullptr, need, 1, need == 4 ? std::optional<QString>(QStringLiteral("kg")) : std::nullopt));
    const auto shortages = MaterialUtil::getShortageInfo(Decimal(1), five, std::nullopt);
    ASSERT_EQ(shortages.size(), 3u);
    EXPECT_EQ(shortages[0].amount, Decimal(5));
    EXPECT_EQ(shortages[1].amount, Decimal(4));
    EXPECT_EQ(shortages[2].amount, Decimal(3));
    EXPECT_EQ(shortages[0].name, QStringLiteral("未知物料"));
    EXPECT_EQ(shortages[1].unitId, QStringLiteral("kg"));

    const MaterialUtilUnits units;
    const auto summary = MaterialUtil::generateSummary(shortages, MaterialStatus::criticalShortage, units);
    ASSERT_EQ(summary.size(), 2u);
    EXPECT_EQ(summary[0].text, QStringLiteral("短缺:"));
    ASSERT_EQ(summary[1].rows.size(), 3u);
    EXPECT_EQ(summary[1].rows[0].amountText, QStringLiteral("5"));       // no unit: the bare decimal
    EXPECT_EQ(summary[1].rows[1].amountText, QStringLiteral("4@kg/3"));  // through the dictionary
    EXPECT_EQ(MaterialSummaryPiece::shortageMarker, QStringLiteral(" (缺)"));
}

TEST(MaterialUtil, SummaryTextsAndColours) {
    const MaterialUtilUnits units;
    const auto only = [&](MaterialStatus status) {
        return MaterialUtil::generateSummary({}, status, units).at(0).text;
    };
    EXPECT_EQ(only(MaterialStatus::sufficient), QStringLiteral("物料齐备"));
    EXPECT_EQ(only(MaterialStatus::notRequired), QStringLiteral("无需物料"));
    EXPECT_EQ(only(MaterialStatus::partialShortage), QStringLiteral("部分齐备"));
    const std::vector<MaterialShortageInfo> one{{QStringLiteral("钢板"), std::nullopt, Decimal(2)}};
    EXPECT_EQ(MaterialUtil::generateSummary(one, MaterialStatus::partialShortage, units).at(0).text,
              QStringLiteral("部分短缺:"));
    EXPECT_EQ(MaterialUtil::getStatusColor(MaterialStatus::notRequired), 0xFF969CA6u);
    EXPECT_NE(MaterialUtil::getStatusColor(MaterialStatus::sufficient),
              MaterialUtil::getStatusColor(MaterialStatus::criticalShortage));
}

}  // namespace
