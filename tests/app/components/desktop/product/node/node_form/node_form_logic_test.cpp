#include "components/desktop/product/node/node_form/node_form_logic.h"

#include "model/basic/local/tooling_vo.h"
#include "model/basic/local/unit_vo.h"
#include "model/biz/node_vo.h"
#include "model/biz/process/base_process_vo.h"
#include "model/biz/process/node_process_vo.h"
#include "state/local_unit_bloc.h"
#include "utils/json_reader.h"

#include <gtest/gtest.h>

namespace {

using namespace node_form;

TEST(NodeFormLogicTest, TitleVerbs) {
    NodeVo stored;
    stored.id = QStringLiteral("n1");
    NodeVo fresh;
    struct Case {
        const char* name;
        std::optional<NodeFormCreationIntent> intent;
        const char* addVerb;  // nullptr: none
        const char* freshTitle;
    };
    const std::vector<Case> cases = {
        {"no intent", std::nullopt, nullptr, "添加"},
        {"next with following", NodeFormCreationIntent{1, QStringLiteral("a"), QStringLiteral("b")}, "插入",
         "插入"},
        {"next without following", NodeFormCreationIntent{1, QStringLiteral("a"), std::nullopt}, "添加",
         "添加"},
        {"new part", NodeFormCreationIntent{0, std::nullopt, QStringLiteral("b")}, "添加", "添加"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto verb = addVerb(c.intent);
        EXPECT_EQ(verb.has_value(), c.addVerb != nullptr);
        if (c.addVerb) {
            EXPECT_EQ(*verb, QString::fromUtf8(c.addVerb));
        }
        EXPECT_EQ(titleVerb(fresh, verb), QString::fromUtf8(c.freshTitle));
        EXPECT_EQ(titleVerb(stored, verb), QStringLiteral("修改"));
    }
}

TEST(NodeFormLogicTest, VariantMapKeepsTheLaterValueOfAnAttributeInItsPlace) {
    const auto attributeOf = [](const QString& value) -> std::optional<QString> {
        if (value.startsWith(QLatin1Char('c')))
            return QStringLiteral("colour");
        if (value.startsWith(QLatin1Char('s')))
            return QStringLiteral("size");
        return std::nullopt;
    };
    VariantMap map = variantMapOf(QStringList{"c1", "s1", "x", "c2"}, attributeOf);
    EXPECT_EQ(variantIds(map), (QStringList{"c2", "s1"}));
    setVariant(map, QStringLiteral("colour"), std::nullopt);
    EXPECT_EQ(variantIds(map), QStringList{"s1"});
    setVariant(map, QStringLiteral("colour"), QStringLiteral("c3"));
    EXPECT_EQ(variantIds(map), (QStringList{"s1", "c3"}));
    EXPECT_EQ(variantOf(map, QStringLiteral("size")), QStringLiteral("s1"));
    EXPECT_TRUE(variantMapOf(std::nullopt, attributeOf).empty());
}

TEST(NodeFormLogicTest, VisibleFieldsWidthsAndDialogWidth) {
    const auto none = QumProcessFields::visible(JsonValue(QStringLiteral("machineRequired")));
    EXPECT_TRUE(none.empty());
    EXPECT_DOUBLE_EQ(tableWidth(none, 1), 1330);
    const auto some = QumProcessFields::visible(
        JsonReader::parse(QStringLiteral(R"(["toolingCount","machineRequired","x"])")));
    ASSERT_EQ(some.size(), 2u);
    EXPECT_EQ(qumFieldColumn(some[0]).header, QStringLiteral("是否需要设备"));
    EXPECT_EQ(qumFieldColumn(some[1]).header, QStringLiteral("需要件数"));
    const auto all = QumProcessFields::visible(JsonReader::parse(QStringLiteral(
        R"(["machineRequired","processingEmployeeConstrained","batchQuantity","allowPartialBatch","toolingCandidates","toolingCount"])")));
    EXPECT_DOUBLE_EQ(tableWidth(all, 1.25), 3100);
    double sum = 0;
    for (double w : baseColumnWidths())
        sum += w;
    EXPECT_DOUBLE_EQ(sum, kBaseColumnsWidth);
    EXPECT_DOUBLE_EQ(dialogWidth(3100, 1920, 48, 1), 1888);  // screen less 32
    EXPECT_DOUBLE_EQ(dialogWidth(1330, 1920, 48, 1), 1330 + 48 + 22);
    EXPECT_DOUBLE_EQ(dialogWidth(1330, 10, 48, 1), 0);
}

std::shared_ptr<BaseProcessVo> logicStep(std::optional<qint64> group) {
    auto step = std::make_shared<BaseProcessVo>();
    step->groupNo = group;
    return step;
}

TEST(NodeFormLogicTest, HiddenInfoListsConfiguredHiddenFieldsInDeclaredOrder) {
    NodeFormSteps steps{logicStep(1), logicStep(2)};
    EXPECT_TRUE(hiddenInfoText(hiddenConfiguredFields(steps, {})).isNull());
    steps[0]->nodeProcess = std::make_shared<NodeProcessVo>();
    steps[0]->nodeProcess->toolingCount = 2;
    steps[0]->nodeProcess->toolingCandidates.emplace();  // empty: not configured
    steps[1]->nodeProcess = std::make_shared<NodeProcessVo>();
    steps[1]->nodeProcess->batchUnitId = QStringLiteral("ge");
    steps[1]->batchQuantity = Decimal(5);  // the step's own rule does not count
    EXPECT_EQ(hiddenInfoText(hiddenConfiguredFields(steps, {})),
              QStringLiteral(
                  "当前未显示的已配置字段：每批数量 / "
                  "单位、需要件数。这些规则仍参与保存校验；如提示冲突，请在租户设置中显示对应字段后修改。"));
    EXPECT_EQ(hiddenConfiguredFields(steps, {QumProcessField::batchQuantity}),
              std::vector<QumProcessField>{QumProcessField::toolingCount});
}

TEST(NodeFormLogicTest, GroupWritesReachEveryStepOfTheGroup) {
    NodeFormSteps steps{logicStep(1), logicStep(1), logicStep(2), logicStep(std::nullopt),
                        logicStep(std::nullopt)};
    writeGroupOverrides(steps, *steps[1],
                        [](NodeProcessVo& o) { o.allowPartialBatch = partialBatchFromCode(1); });
    EXPECT_EQ(steps[0]->nodeProcess->allowPartialBatch, true);
    EXPECT_EQ(steps[1]->nodeProcess->allowPartialBatch, true);
    EXPECT_FALSE(steps[2]->nodeProcess);
    writeGroupOverrides(steps, *steps[4], [](NodeProcessVo& o) { o.toolingCount = 3; });
    EXPECT_EQ(steps[3]->nodeProcess->toolingCount, 3);
    EXPECT_EQ(steps[4]->nodeProcess->toolingCount, 3);
    EXPECT_FALSE(steps[2]->nodeProcess);
}

TEST(NodeFormLogicTest, ComboCodes) {
    EXPECT_EQ(machineRequiredCode(std::nullopt), 0);
    EXPECT_EQ(machineRequiredCode(true), 1);
    EXPECT_EQ(machineRequiredCode(false), 2);
    EXPECT_EQ(machineRequiredFromCode(0), std::nullopt);
    EXPECT_EQ(machineRequiredFromCode(std::nullopt), std::nullopt);
    EXPECT_EQ(machineRequiredFromCode(2), false);
    EXPECT_EQ(employeeConstrainedCode(std::nullopt), 1);
    EXPECT_EQ(employeeConstrainedCode(false), 2);
    EXPECT_FALSE(employeeConstrainedFromCode(2));
    EXPECT_TRUE(employeeConstrainedFromCode(std::nullopt));
    EXPECT_EQ(partialBatchCode(std::nullopt), 2);
    EXPECT_EQ(partialBatchCode(true), 1);
    EXPECT_FALSE(partialBatchFromCode(std::nullopt));
}

std::shared_ptr<UnitVo> logicUnit(const char* id, const char* type, const char* refer = nullptr,
                                  std::optional<int> quantity = std::nullopt) {
    auto u = std::make_shared<UnitVo>();
    u->id = QString::fromUtf8(id);
    u->name = u->id;
    u->sts = QStringLiteral("Y");
    u->unitType = QString::fromUtf8(type);
    if (refer)
        u->referUnitId = QString::fromUtf8(refer);
    if (quantity)
        u->quantity = Decimal(*quantity);
    return u;
}

class NodeFormUnitTest : public ::testing::Test {
protected:
    NodeFormUnitTest() {
        units.add(logicUnit("ge", "B"));
        units.add(logicUnit("he", "B", "ge", 10));
        units.add(logicUnit("xiang", "B", "he", 12));
        units.add(logicUnit("san", "B", "ge", 3));
        units.add(logicUnit("kg", "W"));
        units.add(logicUnit("mixed", "W", "ge", 2));
        units.add(logicUnit("zero", "B", "ge", 0));
        units.add(logicUnit("loopA", "B", "loopB", 2));
        units.add(logicUnit("loopB", "B", "loopA", 2));
        units.add(logicUnit("blank", ""));
        units.add(logicUnit("dangling", "B", "nowhere", 2));
    }
    NodeFormSteps groupWithBatch(const char* quantity, const char* unit) {
        NodeFormSteps steps{logicStep(1), logicStep(1), logicStep(2)};
        for (int i = 0; i < 2; ++i) {
            steps[size_t(i)]->nodeProcess = std::make_shared<NodeProcessVo>();
            if (quantity)
                steps[size_t(i)]->nodeProcess->batchQuantity = Decimal::parse(QString::fromUtf8(quantity));
            if (unit)
                steps[size_t(i)]->nodeProcess->batchUnitId = QString::fromUtf8(unit);
        }
        return steps;
    }
    LocalUnitBloc units;
};

TEST_F(NodeFormUnitTest, ChainEnds) {
    struct Case {
        const char* unit;
        const char* end;  // nullptr: unknown
    };
    for (const Case& c : std::vector<Case>{{"xiang", "ge"},
                                           {"ge", "ge"},
                                           {"kg", "kg"},
                                           {"mixed", nullptr},
                                           {"zero", nullptr},
                                           {"loopA", nullptr},
                                           {"blank", nullptr},
                                           {"dangling", nullptr},
                                           {"missing", nullptr}}) {
        SCOPED_TRACE(c.unit);
        const auto end = unitChainEnd(units, QString::fromUtf8(c.unit));
        EXPECT_EQ(end.has_value(), c.end != nullptr);
        if (end && c.end) {
            EXPECT_EQ(end->unitId, QString::fromUtf8(c.end));
        }
    }
}

TEST_F(NodeFormUnitTest, BatchUnitChanges) {
    struct Case {
        const char* name;
        const char* quantity;
        const char* from;
        const char* to;  // nullptr: cleared
        BatchUnitChange result;
        const char* quantityAfter;  // nullptr: none
        const char* unitAfter;
    };
    const std::vector<Case> cases = {
        {"converted through the base amount", "2", "xiang", "he", BatchUnitChange::applied, "24", "he"},
        {"long quotient kept to 18 places", "1", "ge", "san", BatchUnitChange::applied,
         "0.333333333333333333", "san"},
        {"other dimension refused", "2", "xiang", "kg", BatchUnitChange::refused, "2", "xiang"},
        {"unknown chain refused", "2", "ge", "zero", BatchUnitChange::refused, "2", "ge"},
        {"no quantity: only the unit", nullptr, "xiang", "kg", BatchUnitChange::applied, nullptr, "kg"},
        {"no old unit: quantity kept", "7", nullptr, "kg", BatchUnitChange::applied, "7", "kg"},
        {"cleared unit clears quantity", "7", "ge", nullptr, BatchUnitChange::applied, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const NodeFormSteps steps = groupWithBatch(c.quantity, c.from);
        const std::optional<QString> to =
            c.to ? std::optional<QString>(QString::fromUtf8(c.to)) : std::nullopt;
        EXPECT_EQ(changeBatchUnit(steps, *steps[0], to, units), c.result);
        for (int i = 0; i < 2; ++i) {
            const auto& o = *steps[size_t(i)]->nodeProcess;
            EXPECT_EQ(o.batchQuantity.has_value(), c.quantityAfter != nullptr);
            if (o.batchQuantity && c.quantityAfter) {
                EXPECT_EQ(o.batchQuantity->toString(), QString::fromUtf8(c.quantityAfter));
            }
            EXPECT_EQ(o.batchUnitId.value_or(QString()), QString::fromUtf8(c.unitAfter ? c.unitAfter : ""));
        }
        EXPECT_FALSE(steps[2]->nodeProcess);
    }
}

TEST(NodeFormLogicTest, RepairPlaceholderReadsOverridesOnly) {
    auto o = std::make_shared<NodeProcessVo>();
    EXPECT_EQ(repairUnitPricePlaceholder(nullptr), QStringLiteral("0"));
    o->unacceptedUnitPrice = Decimal(-5);
    EXPECT_EQ(repairUnitPricePlaceholder(o), QStringLiteral("5"));
    o->unacceptedUnitPrice = Decimal(3);
    EXPECT_EQ(repairUnitPricePlaceholder(o), QStringLiteral("0"));
    o->unacceptedUnitPrice = Decimal::parse(u"-1.23456789");
    EXPECT_EQ(repairUnitPricePlaceholder(o), QStringLiteral("1.234568"));
    o->repairUnitPrice = Decimal::parse(u"2.5");
    EXPECT_EQ(repairUnitPricePlaceholder(o), QStringLiteral("2.5"));
}

TEST(NodeFormLogicTest, ProcessReadPathIsEncoded) {
    EXPECT_EQ(selectNodeProcessPath(QStringLiteral("T1"), std::nullopt),
              QStringLiteral("basic/item_node/r/select_node_process.ajax?templateId=T1&nodeId=null"));
    const QString path = selectNodeProcessPath(QStringLiteral("T&x=1"), QStringLiteral("a b#"));
    EXPECT_FALSE(path.contains(QStringLiteral("&x=1")));
    EXPECT_FALSE(path.contains(QLatin1Char('#')));
    EXPECT_FALSE(path.contains(QLatin1Char(' ')));
}

TEST(NodeFormLogicTest, OnlyBaseKeepsTheSchedulingRulesOfOverrides) {
    const JsonValue reply = JsonReader::parse(QStringLiteral(R"([
        {"id":"s1","name":"车","nodeProcess":{"id":"o1","name":"改名"}},
        {"id":"s2","name":"铣","nodeProcess":{"id":"o2","name":"改名","batchQuantity":"5","unitPrice":"9"}}])"));
    const auto full = stepsFromReply(*reply.asArray(), false);
    ASSERT_EQ(full.size(), 2u);
    EXPECT_EQ(full[0]->nodeProcess->name, QStringLiteral("改名"));
    const auto base = stepsFromReply(*reply.asArray(), true);
    EXPECT_FALSE(base[0]->nodeProcess);
    ASSERT_TRUE(base[1]->nodeProcess);
    EXPECT_EQ(base[1]->nodeProcess->batchQuantity, Decimal(5));
    EXPECT_FALSE(base[1]->nodeProcess->name);
    EXPECT_FALSE(base[1]->nodeProcess->unitPrice);
    EXPECT_EQ(base[1]->nodeProcess->id, QStringLiteral("o2"));
    // Without the price right the prices survive a restore.
    const auto kept = stepsFromReply(*reply.asArray(), true, true);
    EXPECT_FALSE(kept[0]->nodeProcess);
    EXPECT_EQ(kept[1]->nodeProcess->unitPrice, Decimal(9));
    EXPECT_FALSE(kept[1]->nodeProcess->name);
    const auto priced = stepsFromReply(
        *JsonReader::parse(QStringLiteral(R"([{"id":"s","nodeProcess":{"id":"o","repairUnitPrice":"2"}}])"))
             .asArray(),
        true, true);
    ASSERT_TRUE(priced[0]->nodeProcess);
    EXPECT_EQ(priced[0]->nodeProcess->id, QStringLiteral("o"));
    EXPECT_EQ(priced[0]->nodeProcess->repairUnitPrice, Decimal(2));
}

TEST(NodeFormLogicTest, PurchasePickerMatching) {
    NodeVo node;
    node.id = QStringLiteral("p1");
    node.name = QStringLiteral("Steel Plate");
    node.spec = QStringLiteral("Q235");
    node.materialTypeId = QStringLiteral("MT-Metal");
    struct Case {
        const char* search;
        std::optional<QString> excluded;
        bool matches;
    };
    const std::vector<Case> cases = {
        {"", std::nullopt, true},
        {"   ", std::nullopt, true},
        {"steel", std::nullopt, true},
        {" q235 ", std::nullopt, true},
        {"metal", std::nullopt, true},
        {"wood", std::nullopt, false},
        {"", QStringLiteral("p1"), false},
        {"steel", QStringLiteral("p1"), false},
        {"steel", QStringLiteral("p2"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.search);
        EXPECT_EQ(purchaseNodeMatches(node, c.excluded, QString::fromUtf8(c.search)), c.matches);
    }
}

TEST(NodeFormLogicTest, PurchaseReferenceCarriesOnlyTheLinkFields) {
    NodeVo picked;
    picked.id = QStringLiteral("p9");
    picked.name = QStringLiteral("别的");
    NodeVo working;
    working.name = QStringLiteral("旧");
    working.number = Decimal(3);
    working.baseNum = Decimal(2);
    working.connectUnitId = QStringLiteral("he");
    const auto ref = purchaseReference(picked, working);
    EXPECT_EQ(ref->type, QStringLiteral("Purchase"));
    EXPECT_EQ(ref->id, QStringLiteral("p9"));
    EXPECT_EQ(ref->number, Decimal(3));
    EXPECT_EQ(ref->baseNum, Decimal(2));
    EXPECT_EQ(ref->connectUnitId, QStringLiteral("he"));
    EXPECT_FALSE(ref->name);
}

}  // namespace
