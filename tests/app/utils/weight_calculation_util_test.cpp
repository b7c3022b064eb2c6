#include "utils/weight_calculation_util.h"
#include "utils/node_private_path_guard.h"
#include "utils/unit_conversion.h"

#include <gtest/gtest.h>
#include <map>

namespace {

// Units by factor to the base unit: "pcs" 1, "box" 12, "kg" 1, "t" 1000, "third" 3.
class WeightUtilUnits : public UnitConversion {
public:
    Decimal factor(const std::optional<QString>& unitId) const {
        static const std::map<QString, int> factors{{QStringLiteral("pcs"), 1},
                                                    {QStringLiteral("box"), 12},
                                                    {QStringLiteral("kg"), 1},
                                                    {QStringLiteral("t"), 1000},
                                                    {QStringLiteral("third"), 3}};
        const auto it = unitId ? factors.find(*unitId) : factors.end();
        return it == factors.end() ? Decimal(1) : Decimal(it->second);
    }
    Decimal toAmount(const Decimal& q, const std::optional<QString>& unitId) const override {
        return q * factor(unitId);
    }
    Decimal byAmount(const Decimal& q, const std::optional<QString>& unitId, int fixNum) const override {
        const Decimal r = q / factor(unitId);
        return r.hasFiniteExpansion() ? r : r.truncate(fixNum);
    }
    QString amountToStringByUnit(const std::optional<Decimal>& q, const std::optional<QString>& unitId,
                                 int) const override {
        return q->toString() + *unitId;
    }
};

struct WeightSync {
    std::optional<Decimal> number;
    std::optional<Decimal> weight;
    int calls = 0;
};

WeightSync weightSync(std::optional<Decimal> number, std::optional<QString> numberUnit,
                      std::optional<Decimal> single, std::optional<QString> singleUnit,
                      std::optional<Decimal> weight, std::optional<QString> weightUnit) {
    WeightSync out;
    const WeightUtilUnits units;
    WeightCalculationUtil::syncWeightAndNumber(
        number, numberUnit,
        [&](const Decimal& n) {
            out.number = n;
            ++out.calls;
        },
        [&](const Decimal& w) {
            out.weight = w;
            ++out.calls;
        },
        single, singleUnit, units, weight, weightUnit);
    return out;
}

const std::optional<QString> pcs = QStringLiteral("pcs");
const std::optional<QString> kg = QStringLiteral("kg");

TEST(WeightCalculationUtil, NoSingleWeightOrNoUnitGivesNoCallback) {
    EXPECT_EQ(weightSync(Decimal(10), pcs, Decimal(0), kg, {}, kg).calls, 0);
    EXPECT_EQ(weightSync(Decimal(10), pcs, Decimal(-2), kg, {}, kg).calls, 0);
    EXPECT_EQ(weightSync(Decimal(10), pcs, Decimal(2), std::nullopt, {}, kg).calls, 0);
    EXPECT_EQ(weightSync(Decimal(10), pcs, std::nullopt, kg, {}, kg).calls, 0);
}

TEST(WeightCalculationUtil, WeightFollowsTheNumberOnlyWithoutAWeight) {
    const WeightSync byNumber = weightSync(Decimal(10), pcs, Decimal(2), kg, std::nullopt, kg);
    EXPECT_EQ(byNumber.calls, 1);
    EXPECT_EQ(byNumber.weight, Decimal(20));
    // 2 boxes of 12 pieces at 2 kg each: 48 kg, given in tonnes.
    const WeightSync inTonnes =
        weightSync(Decimal(2), QStringLiteral("box"), Decimal(2), kg, std::nullopt, QStringLiteral("t"));
    EXPECT_EQ(inTonnes.weight, Decimal::parse(u"0.048"));
}

TEST(WeightCalculationUtil, AnEnteredWeightWinsAndIsRoundedDownToWholePieces) {
    const WeightSync byWeight = weightSync(Decimal(3), pcs, Decimal(2), kg, Decimal(25), kg);
    EXPECT_EQ(byWeight.calls, 1);
    EXPECT_EQ(byWeight.number, Decimal(12));  // 12.5 pieces
    EXPECT_FALSE(byWeight.weight);
    // A weight without the number's unit: nothing.
    EXPECT_EQ(weightSync(Decimal(3), std::nullopt, Decimal(2), kg, Decimal(25), kg).calls, 0);
    // A negative weight rounds to the mathematical floor (-12.5 → -13).
    EXPECT_EQ(weightSync(std::nullopt, pcs, Decimal(2), kg, Decimal(-25), kg).number, Decimal(-13));
}

TEST(WeightCalculationUtil, ConversionsTruncateToTheirPlaces) {
    const WeightUtilUnits units;
    // 1 base unit in a unit of 1000: 0.001; in a unit of 3: 0.3333.
    EXPECT_EQ(WeightCalculationUtil::calculateWeightByNumber(Decimal(1), pcs, Decimal(1), kg,
                                                             QStringLiteral("t"), units),
              Decimal::parse(u"0.001"));
    EXPECT_EQ(WeightCalculationUtil::calculateWeightByNumber(Decimal(1), pcs, Decimal(1), kg,
                                                             QStringLiteral("third"), units),
              Decimal::parse(u"0.3333"));
    EXPECT_FALSE(WeightCalculationUtil::calculateNumberByWeight(Decimal(0), kg, pcs, units, Decimal(5), kg));
    // 10 kg at 3 kg a piece: 3.333333 pieces, 3 whole.
    EXPECT_EQ(WeightCalculationUtil::calculateNumberByWeight(Decimal(3), kg, pcs, units, Decimal(10), kg),
              Decimal(3));
}

TEST(NodePrivatePathGuard, OnlyTwoDistinctTargetsOfAPathNodeBranch) {
    using Link = NodePrivatePathGuard::Link;
    const QStringList path{QStringLiteral("a"), QStringLiteral("b")};
    const auto link = [](const char* from, const char* to) {
        return Link(from ? std::optional<QString>(QString::fromLatin1(from)) : std::nullopt,
                    to ? std::optional<QString>(QString::fromLatin1(to)) : std::nullopt);
    };
    struct Case {
        const char* name;
        std::vector<Link> links;
        bool branch;
    };
    const Case cases[] = {
        {"repeated link", {link("a", "b"), link("a", "b")}, false},
        {"two targets", {link("a", "b"), link("a", "c")}, true},
        {"outside the path", {link("x", "b"), link("x", "c")}, false},
        {"missing ends ignored", {link("a", "b"), link("a", nullptr), link(nullptr, "c")}, false},
        {"second node branches", {link("a", "b"), link("b", "c"), link("b", "d")}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NodePrivatePathGuard::hasBranch(path, c.links), c.branch) << c.name;
}

}  // namespace
