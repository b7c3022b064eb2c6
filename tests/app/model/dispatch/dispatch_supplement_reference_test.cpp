#include "model/dispatch/dispatch_supplement_reference.h"

#include "model/basic/local/unit_vo.h"
#include "test_wait.h"
#include "utils/errors.h"
#include "utils/json_reader.h"
#include "utils/json_writer.h"
#include "utils/unit_conversion.h"

#include <gtest/gtest.h>
#include <QHash>
#include <map>

namespace {

// A unit dictionary of the tenant "7": "g" the base, "box" of 4 g, "crate" of 10 box; "loopA" and
// "loopB" refer to each other; "foreign" belongs to another tenant; "kg" is another base.
class SupplementUnits final : public UnitConversion {
public:
    SupplementUnits() {
        add("g", 7, std::nullopt, std::nullopt);
        add("box", 7, "g", Decimal(4));
        add("crate", 7, "box", Decimal(10));
        add("loopA", 7, "loopB", Decimal(2));
        add("loopB", 7, "loopA", Decimal(2));
        add("foreign", 8, "g", Decimal(2));
        add("zero", 7, "g", Decimal(0));
        add("kg", 7, std::nullopt, std::nullopt);
        add("perKg", 7, "kg", Decimal(3));
    }
    const UnitVo* find(const QString& id) const {
        const auto it = units.find(id);
        return it == units.end() ? nullptr : &it->second;
    }
    Decimal toAmount(const Decimal& quantity, const std::optional<QString>& unitId) const override {
        Decimal amount = quantity;
        for (const UnitVo* unit = unitId ? find(*unitId) : nullptr; unit && unit->referUnitId;
             unit = find(*unit->referUnitId))
            amount *= unit->quantity.value_or(Decimal(1));
        return amount;
    }
    Decimal byAmount(const Decimal& base, const std::optional<QString>&, int) const override { return base; }
    QString amountToStringByUnit(const std::optional<Decimal>&, const std::optional<QString>&,
                                 int) const override {
        return {};
    }
    DispatchSupplementReference::Units view() const {
        return {[this](const QString& id) { return find(id); }, *this};
    }

private:
    void add(const char* id, qint64 tenant, std::optional<const char*> refer,
             std::optional<Decimal> quantity) {
        UnitVo unit;
        unit.id = QString::fromUtf8(id);
        unit.tenantId = tenant;
        unit.name = QString::fromUtf8(id);
        if (refer)
            unit.referUnitId = QString::fromUtf8(*refer);
        unit.quantity = quantity;
        units.emplace(*unit.id, unit);
    }
    std::map<QString, UnitVo> units;
};

DispatchMaterialClueVo supplementClue(const char* uncovered,
                                      const char* existing = R"({"baseAmount":"5","baseUnitId":"g"})") {
    QString json = QStringLiteral(R"({"nodeId":"n1","existingCoverage":%1)").arg(QString::fromUtf8(existing));
    if (uncovered)
        json += QStringLiteral(R"(,"uncovered":%1)").arg(QString::fromUtf8(uncovered));
    json += QLatin1Char('}');
    return DispatchMaterialClueVo::fromJson(JsonReader::parse(json));
}

}  // namespace

TEST(DispatchSupplementReference, UnitsMustLeadInsideTheTenantToTheClueBaseUnit) {
    const SupplementUnits units;
    const DispatchSupplementReference reference(supplementClue(R"({"baseUnitId":"g"})"),
                                                QStringLiteral("v1"));
    const std::vector<std::pair<std::optional<QString>, bool>> cases = {
        {QStringLiteral("g"), true},      {QStringLiteral("box"), true},      {QStringLiteral("crate"), true},
        {QStringLiteral("loopA"), false}, {QStringLiteral("foreign"), false}, {QStringLiteral("zero"), false},
        {QStringLiteral("perKg"), false}, {QStringLiteral("missing"), false}, {std::nullopt, false},
    };
    for (const auto& [unit, matches] : cases)
        EXPECT_EQ(reference.unitMatches(units.view(), QStringLiteral("7"), unit), matches)
            << unit.value_or("none").toStdString();
    EXPECT_FALSE(reference.unitMatches(units.view(), QStringLiteral("8"), QStringLiteral("g")));
    const DispatchSupplementReference otherBase(supplementClue(R"({"baseUnitId":"kg"})"),
                                                QStringLiteral("v1"));
    EXPECT_FALSE(otherBase.unitMatches(units.view(), QStringLiteral("7"), QStringLiteral("g")));
}

TEST(DispatchSupplementReference, ProposesOnlyExactUnroundedQuantities) {
    const SupplementUnits units;
    struct Case {
        const char* uncovered;
        const char* unit;
        std::optional<const char*> proposed;
    };
    const std::vector<Case> cases = {
        {R"({"baseAmount":"10","baseUnitId":"g","displayAmount":"2.5","displayUnitId":"box","rounded":false})",
         "box", "2.5"},
        {R"({"baseAmount":"10.1","baseUnitId":"g","displayAmount":"2.5","displayUnitId":"box","rounded":false})",
         "box", std::nullopt},
        {R"({"baseAmount":"10","baseUnitId":"g","displayAmount":"2.5","displayUnitId":"box"})", "box",
         std::nullopt},
        {R"({"baseAmount":"10","baseUnitId":"g","displayAmount":"2.5","displayUnitId":"box","rounded":true})",
         "box", std::nullopt},
        {R"({"baseAmount":"10","baseUnitId":"g","displayAmount":"2.5","displayUnitId":"crate","rounded":false})",
         "box", std::nullopt},
        {R"({"baseAmount":"0.4938","baseUnitId":"g","displayAmount":"0.12345","displayUnitId":"box","rounded":false})",
         "box", std::nullopt},
        {R"({"baseAmount":"0.4936","baseUnitId":"g","displayAmount":"0.12340","displayUnitId":"box","rounded":false})",
         "box", "0.1234"},
        {R"({"baseAmount":"0","baseUnitId":"g","displayAmount":"0","displayUnitId":"box","rounded":false})",
         "box", std::nullopt},
        {R"({"baseAmount":"x","baseUnitId":"g","displayAmount":"2.5","displayUnitId":"box","rounded":false})",
         "box", std::nullopt},
        {nullptr, "box", std::nullopt},
    };
    for (const Case& c : cases) {
        const DispatchSupplementReference reference(supplementClue(c.uncovered), QStringLiteral("v1"));
        const std::optional<Decimal> number =
            reference.initialNumber(units.view(), QStringLiteral("7"), QString::fromUtf8(c.unit));
        ASSERT_EQ(number.has_value(), c.proposed.has_value()) << (c.uncovered ? c.uncovered : "none");
        if (number) {
            EXPECT_EQ(*number, Decimal::parse(QString::fromUtf8(*c.proposed)));
        }
    }
}

TEST(DispatchSupplementReference, CoverageMustMatchEveryOpenTaskExactly) {
    const auto page = [](qint64 total, const char* rows) {
        return JsonReader::parse(
                   QStringLiteral(R"({"total":%1,"dataList":%2})").arg(total).arg(QString::fromUtf8(rows)))
            .toObject();
    };
    struct Case {
        const char* name;
        const char* existing;
        std::vector<JsonObject> pages;
        bool matches;
        int reads;
    };
    const char* five = R"({"baseAmount":"5","baseUnitId":"g"})";
    const std::vector<Case> cases = {
        {"remaining 5 and -2",
         five,
         {page(2, R"([{"id":"a","nodeId":"n1","sts":"Y","realAmount":"7","finishAmount":2,"badAmount":"0"},
                     {"id":"b","nodeId":"n1","sts":"P","realAmount":1,"finishAmount":3,"badAmount":0}])")},
         true,
         1},
        {"a different coverage",
         R"({"baseAmount":"3","baseUnitId":"g"})",
         {page(
             1,
             R"([{"id":"a","nodeId":"n1","sts":"Y","realAmount":"5","finishAmount":"0","badAmount":"0"}])")},
         false,
         1},
        {"missing real amount",
         five,
         {page(1, R"([{"id":"a","nodeId":"n1","sts":"Y","finishAmount":"0","badAmount":"0"}])")},
         false,
         1},
        {"another node",
         five,
         {page(
             1,
             R"([{"id":"a","nodeId":"n2","sts":"Y","realAmount":"5","finishAmount":"0","badAmount":"0"}])")},
         false,
         1},
        {"a closed task",
         five,
         {page(
             1,
             R"([{"id":"a","nodeId":"n1","sts":"F","realAmount":"5","finishAmount":"0","badAmount":"0"}])")},
         false,
         1},
        {"a task twice",
         five,
         {page(2, R"([{"id":"a","nodeId":"n1","sts":"Y","realAmount":"5","finishAmount":"0","badAmount":"0"},
                     {"id":"a","nodeId":"n1","sts":"Y","realAmount":"0","finishAmount":"0","badAmount":"0"}])")},
         false,
         1},
        {"short page",
         five,
         {page(250,
               R"([{"id":"a","nodeId":"n1","sts":"Y","realAmount":"5","finishAmount":"0","badAmount":"0"}])"),
          page(250, "[]")},
         false,
         2},
        {"total as text",
         five,
         {JsonReader::parse(QStringLiteral(R"({"total":"1","dataList":[]})")).toObject()},
         false,
         1},
        {"more rows than announced",
         five,
         {page(1, R"([{"id":"a","nodeId":"n1","sts":"Y","realAmount":"5","finishAmount":"0","badAmount":"0"},
                     {"id":"b","nodeId":"n1","sts":"Y","realAmount":"0","finishAmount":"0","badAmount":"0"}])")},
         false,
         1},
        {"no coverage amount", R"({"baseUnitId":"g"})", {}, false, 0},
        {"nothing open, nothing covered", R"({"baseAmount":"0","baseUnitId":"g"})", {page(0, "[]")}, true, 1},
    };
    for (const Case& c : cases) {
        const DispatchSupplementReference reference(supplementClue(nullptr, c.existing),
                                                    QStringLiteral("v1"));
        std::vector<JsonObject> asked;
        const std::vector<JsonObject> pages = c.pages;
        auto load = [&asked, pages](JsonObject parameters) -> QCoro::Task<JsonObject> {
            asked.push_back(parameters);
            co_return pages.at(asked.size() - 1);
        };
        EXPECT_EQ(awaitTask(reference.coverageMatches(load)), c.matches) << c.name;
        EXPECT_EQ(static_cast<int>(asked.size()), c.reads) << c.name;
    }
}

TEST(DispatchSupplementReference, ReadsTheOpenTasksPageByPage) {
    const DispatchSupplementReference reference(
        supplementClue(nullptr, R"({"baseAmount":"250","baseUnitId":"g"})"), QStringLiteral("v1"));
    std::vector<JsonObject> asked;
    auto load = [&asked](JsonObject parameters) -> QCoro::Task<JsonObject> {
        asked.push_back(parameters);
        const qint64 begin = parameters.value(u"begin").toNumber().toInt();
        JsonArray rows;
        for (qint64 i = begin; i < std::min<qint64>(begin + 100, 250); ++i)
            rows.append(JsonReader::parse(
                QStringLiteral(
                    R"({"id":"t%1","nodeId":"n1","sts":"Y","realAmount":"1","finishAmount":"0","badAmount":"0"})")
                    .arg(i)));
        co_return JsonObject{{QStringLiteral("total"), 250}, {QStringLiteral("dataList"), JsonValue(rows)}};
    };
    EXPECT_TRUE(awaitTask(reference.coverageMatches(load)));
    ASSERT_EQ(asked.size(), 3u);
    EXPECT_EQ(asked[2].value(u"begin").toNumber().toInt(), 200);
    EXPECT_EQ(JsonWriter::write(JsonValue(asked[0])),
              QStringLiteral(R"({"simple#nodeId":"n1","eqin#sts":["Y","P"],"begin":0,"pageSize":100})"));

    auto failing = [](JsonObject) -> QCoro::Task<JsonObject> {
        throw StateError(QStringLiteral("无权读取"));
        co_return JsonObject();
    };
    EXPECT_THROW(awaitTask(reference.coverageMatches(failing)), StateError);
}
