#include "components/common/safety_stock/safety_stock_rules.h"

#include "model/biz/item_vo.h"
#include "state/local_unit_bloc.h"
#include "utils/json_reader.h"
#include "utils/json_writer.h"

#include <gtest/gtest.h>

namespace {

std::shared_ptr<UnitVo> safetyRulesUnit(const QString& id, std::optional<QString> refer = {},
                                        std::optional<QString> quantity = {}) {
    auto u = std::make_shared<UnitVo>();
    u->id = id;
    u->name = id;
    u->sts = QStringLiteral("Y");
    u->unitType = QStringLiteral("B");
    u->referUnitId = std::move(refer);
    if (quantity)
        u->quantity = Decimal::parse(*quantity);
    return u;
}

SafetyStockVo safetyRulesNode(const char* json) {
    return SafetyStockVo::fromJson(JsonReader::parse(QString::fromUtf8(json)));
}

std::shared_ptr<ItemVo> safetyRulesProduct(const QString& id, const QString& root) {
    auto item = std::make_shared<ItemVo>();
    item->id = id;
    item->realRootId = root;
    return item;
}

class SafetyStockRulesTest : public ::testing::Test {
protected:
    void SetUp() override {
        units.add(safetyRulesUnit("ge"));
        units.add(safetyRulesUnit("he", "ge", "12"));
        units.add(safetyRulesUnit("three", "ge", "3"));
        units.add(safetyRulesUnit("kg"));
    }
    LocalUnitBloc units;
    const char* plainNode =
        R"({"nodeId":"n1","unitId":"he","baseUnitId":"ge","baseUnitName":"个","revision":4,"participating":true,
            "longTermAmount":"24"})";
};

TEST_F(SafetyStockRulesTest, FillTakesTheSettingTheRoundOrTheStoredAmount) {
    SafetyStockDraft draft;
    // No setting: the stored 24 pieces shown in the node's boxes.
    safety_stock_rules::fill(draft, safetyRulesNode(plainNode), units);
    EXPECT_EQ(draft.unitId, QStringLiteral("he"));
    EXPECT_EQ(draft.number->toString(), "2");

    // 10 pieces do not fill threes exactly: shown (and saved) as 10 pieces, never as 3.3333.
    const SafetyStockVo odd = safetyRulesNode(
        R"({"nodeId":"n1","unitId":"three","baseUnitId":"ge","revision":4,"longTermAmount":"10"})");
    safety_stock_rules::fill(draft, odd, units);
    EXPECT_EQ(draft.unitId, QStringLiteral("ge"));
    EXPECT_EQ(draft.number->toString(), "10");
    EXPECT_EQ(safety_stock_rules::request(draft, "n1", odd, false).value(u"number").toString(), "10");

    // A broken chain leaves the quantity empty.
    safety_stock_rules::fill(draft, safetyRulesNode(R"({"unitId":"gone","baseUnitId":"ge","longTermAmount":"5"})"),
                             units);
    EXPECT_FALSE(draft.number);

    // Temporary without an active round: empty quantity, the node's unit, "ACHIEVE", no dates or memo.
    draft.settingKind = QStringLiteral("TEMPORARY");
    draft.mode = QStringLiteral("UNTIL_DATE");
    draft.expectedDate = QStringLiteral("2026-01-01");
    draft.memo = QStringLiteral("旧");
    safety_stock_rules::fill(draft, safetyRulesNode(plainNode), units);
    EXPECT_FALSE(draft.number);
    EXPECT_EQ(draft.unitId, QStringLiteral("he"));
    EXPECT_EQ(draft.mode, QStringLiteral("ACHIEVE"));
    EXPECT_FALSE(draft.expectedDate);
    EXPECT_FALSE(draft.memo);
}

TEST_F(SafetyStockRulesTest, NodeValidationOrderAndMessages) {
    const SafetyStockVo node = safetyRulesNode(plainNode);
    struct Case {
        const char* label;
        std::function<void(SafetyStockDraft&)> edit;
        std::optional<QString> expected;
    };
    const std::vector<Case> cases{
        {"long-term zero passes", [](SafetyStockDraft& d) { d.number = Decimal(0); }, std::nullopt},
        {"temporary zero", [](SafetyStockDraft& d) { d.settingKind = "TEMPORARY", d.number = Decimal(0); },
         "请输入有效数量（长期≥0，临时>0）"},
        {"negative", [](SafetyStockDraft& d) { d.number = Decimal(-1); }, "请输入有效数量（长期≥0，临时>0）"},
        {"other base", [](SafetyStockDraft& d) { d.unitId = "kg"; }, "单位基础量纲不一致"},
        {"unknown unit", [](SafetyStockDraft& d) { d.unitId = "gone"; }, "单位缺失或已停用"},
        {"no such day", [](SafetyStockDraft& d) { d.expectedDate = "2024-02-30"; }, "日期格式应为 yyyy-MM-dd"},
        {"short form", [](SafetyStockDraft& d) { d.deadline = "2024-2-3"; }, "日期格式应为 yyyy-MM-dd"},
        {"until date without deadline",
         [](SafetyStockDraft& d) { d.settingKind = "TEMPORARY", d.mode = "UNTIL_DATE"; }, "维持到期需要截止日"},
        {"equal dates pass", [](SafetyStockDraft& d) { d.expectedDate = d.deadline = "2024-03-01"; }, std::nullopt},
        {"expected after deadline, also long-term",
         [](SafetyStockDraft& d) { d.expectedDate = "2024-03-02", d.deadline = "2024-03-01"; },
         "期望日不得晚于截止日"},
    };
    for (const Case& c : cases) {
        SafetyStockDraft d;
        d.number = Decimal(3);
        d.unitId = QStringLiteral("he");
        c.edit(d);
        EXPECT_EQ(safety_stock_rules::validate(d, node, units), c.expected) << c.label;
    }
    SafetyStockDraft d;
    d.number = Decimal(1);
    d.unitId = QStringLiteral("he");
    EXPECT_EQ(safety_stock_rules::validate(d, std::nullopt, units), "当前版本或基础单位不可用，请重新读取");
    EXPECT_EQ(safety_stock_rules::validate(d, safetyRulesNode(R"({"revision":1,"unitIssue":"坏","baseUnitId":"ge"})"),
                                           units),
              "当前版本或基础单位不可用，请重新读取");
}

TEST_F(SafetyStockRulesTest, NodeRequestsCarryExactlyTheirKeys) {
    const SafetyStockVo withRound = safetyRulesNode(
        R"({"nodeId":"n1","unitId":"he","baseUnitId":"ge","revision":4,"activeRound":{"id":"r9","number":"2"}})");
    SafetyStockDraft d;
    d.settingKind = QStringLiteral("TEMPORARY");
    d.number = Decimal::parse(u"2.50");
    d.unitId = QStringLiteral("he");
    d.expectedDate = QString();
    d.deadline = QStringLiteral("2024-05-01");
    d.memo = QString();
    EXPECT_EQ(JsonWriter::write(JsonValue(safety_stock_rules::request(d, "n1", withRound, false))),
              R"({"nodeId":"n1","expectedRevision":4,"settingKind":"TEMPORARY","number":"2.5","unitId":"he",)"
              R"("mode":"ACHIEVE","roundId":"r9","deadline":"2024-05-01","memo":""})");
    EXPECT_EQ(JsonWriter::write(JsonValue(safety_stock_rules::request(d, "n1", withRound, true))),
              R"({"nodeId":"n1","expectedRevision":4,"roundId":"r9"})");
    d.settingKind = QStringLiteral("LONG_TERM");
    EXPECT_EQ(JsonWriter::write(JsonValue(safety_stock_rules::request(d, "n1", withRound, false))),
              R"({"nodeId":"n1","expectedRevision":4,"settingKind":"LONG_TERM","number":"2.5","unitId":"he"})");
}

TEST_F(SafetyStockRulesTest, BatchRowsAreCheckedInOrderWithTheirRowNumber) {
    const auto row = [&](const QString& product, const QString& root, const char* node) {
        SafetyStockBatchRow r;
        r.product = safetyRulesProduct(product, root);
        r.current = safetyRulesNode(node);
        r.number = Decimal(1);
        r.unitId = QStringLiteral("he");
        return r;
    };
    const char* n1 = R"({"nodeId":"n1","unitId":"he","baseUnitId":"ge","revision":1,"participating":true})";
    const char* n2 = R"({"nodeId":"n2","unitId":"he","baseUnitId":"ge","revision":1,"participating":true})";
    const char* outside = R"({"nodeId":"n2","unitId":"he","baseUnitId":"ge","revision":1})";
    struct Case {
        const char* label;
        QList<SafetyStockBatchRow> rows;
        QString kind;
        std::optional<QString> expected;
    };
    auto loading = row("p2", "n2", n2);
    loading.loading = true;
    auto zero = row("p2", "n2", n2);
    zero.number = Decimal(0);
    auto late = row("p1", "n1", n1);
    late.mode = QStringLiteral("UNTIL_DATE");
    auto badDate = row("p2", "n2", n2);
    badDate.expectedDate = QStringLiteral("2024-13-01");
    const std::vector<Case> cases{
        {"valid", {row("p1", "n1", n1), row("p2", "n2", n2)}, "LONG_TERM", std::nullopt},
        {"none", {}, "LONG_TERM", "每批需要 1–100 个产品"},
        {"loading", {row("p1", "n1", n1), loading}, "LONG_TERM", "第 2 行：实际终点尚未读取"},
        {"root moved", {row("p1", "n9", n1)}, "LONG_TERM", "第 1 行：实际终点尚未读取"},
        {"same product", {row("p1", "n1", n1), row("p1", "n1", n1)}, "LONG_TERM", "第 2 行：产品或实际终点重复"},
        {"same end node", {row("p1", "n1", n1), row("p2", "n1", n1)}, "LONG_TERM", "第 2 行：产品或实际终点重复"},
        {"not participating", {row("p2", "n2", outside)}, "LONG_TERM", "第 1 行：版本、单位或实际归属不可用"},
        {"temporary zero", {row("p1", "n1", n1), zero}, "TEMPORARY", "第 2 行：请输入有效数量"},
        {"long-term zero", {zero}, "LONG_TERM", std::nullopt},
        {"until date", {late}, "TEMPORARY", "第 1 行：维持到期需要截止日"},
        {"dates unchecked long-term", {badDate, late}, "LONG_TERM", std::nullopt},
        {"bad date", {badDate}, "TEMPORARY", "第 1 行：日期应为 yyyy-MM-dd"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(safety_stock_rules::validateRows(c.rows, c.kind, units), c.expected) << c.label;

    QList<SafetyStockBatchRow> full;
    for (int i = 0; i < 101; ++i)
        full << row(QString::number(i), QString::number(i), n1);
    EXPECT_EQ(safety_stock_rules::validateRows(full, "LONG_TERM", units), "每批需要 1–100 个产品");

    // The long-term request leaves dates and modes out although the rows keep them.
    auto kept = row("p1", "n1", n1);
    kept.deadline = QStringLiteral("2024-05-01");
    EXPECT_EQ(JsonWriter::write(JsonValue(safety_stock_rules::batchRequest({kept}, "LONG_TERM"))),
              R"({"settingKind":"LONG_TERM","rows":[{"productId":"p1","expectedRealRootId":"n1",)"
              R"("expectedRevision":1,"number":"1","unitId":"he"}]})");
    EXPECT_EQ(JsonWriter::write(JsonValue(safety_stock_rules::batchRequest({kept}, "TEMPORARY"))),
              R"({"settingKind":"TEMPORARY","rows":[{"productId":"p1","expectedRealRootId":"n1",)"
              R"("expectedRevision":1,"number":"1","unitId":"he","mode":"ACHIEVE","deadline":"2024-05-01"}]})");
}

}  // namespace
