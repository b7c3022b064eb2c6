#include "utils/template/template_functions.h"
#include "app/utils/template/fake_template_host.h"
#include "utils/errors.h"
#include "utils/json_reader.h"

#include "test_wait.h"

#include <gtest/gtest.h>

namespace {

// Units of tenant 7: 个 (base), 箱 = 12 个.
class TemplateFunctionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        host = std::make_shared<FakeTemplateHost>();
        host->addUnit(QStringLiteral("pcs"), QStringLiteral("个"));
        host->addUnit(QStringLiteral("box"), QStringLiteral("箱"), QStringLiteral("pcs"), Decimal(12));
        host->addItem(QStringLiteral("I1"), QStringLiteral("齿轮"), QStringLiteral("T9"));
        host->serverDictionaries.insert(QStringLiteral("t"), fakeDictionary({{"3", "三"}, {"Y", "是"}}));
        registerTemplateFunctions(lenient, [h = host] { return std::static_pointer_cast<TemplateHost>(h); });
    }

    TemplateValue eval(AsyncTemplateParser& parser, const QString& expression, const char* json = "{}") {
        return awaitTask(
            parser.evalExpression(expression, TemplateValue::fromJson(JsonReader::parse(QByteArray(json)))));
    }

    std::shared_ptr<FakeTemplateHost> host;
    AsyncTemplateParser lenient{false};
};

struct FunctionsFunctionCase {
    const char* expression;
    TemplateValue::Kind kind;
    const char* text;
};

TEST_F(TemplateFunctionsTest, StandardFunctionsAnswerAsTemplatesExpect) {
    const FunctionsFunctionCase cases[] = {
        {"numberUnit('12.3456789', 'box')", TemplateValue::Kind::Text, "12.3457箱(12个)"},
        {"numberUnit('12.50', 'box', false)", TemplateValue::Kind::Decimal, "12.5"},
        {"numberUnit('12.5', missing)", TemplateValue::Kind::Decimal, "12.5"},
        {"numberUnit(missing, 'box')", TemplateValue::Kind::Null, ""},
        {"numberUnit('2.345', 'box', 'yes', 2)", TemplateValue::Kind::Decimal, "2.35"},
        {"numberUnit('-2.345', 'pcs', true, 2)", TemplateValue::Kind::Text, "-2.35个"},
        {"numberUnit(3, 'box')", TemplateValue::Kind::Null, ""},
        {"numberUnit('x', 'box')", TemplateValue::Kind::Null, ""},
        {"amountUnit('30', 'box')", TemplateValue::Kind::Decimal, "2.5"},
        {"amountUnit('10', 'box')", TemplateValue::Kind::Decimal, "0.8333"},
        {"amountUnit('30', 'box', true, 1)", TemplateValue::Kind::Text, "2.5箱(12个)"},
        {"load('unit', 'box')", TemplateValue::Kind::Text, "箱(12个)"},
        {"load('item', 'I1')", TemplateValue::Kind::Text, "齿轮"},
        {"load('item', 'nope')", TemplateValue::Kind::Null, ""},
        {"load('nospace', 'I1')", TemplateValue::Kind::Null, ""},
        {"loadVo('item', 'I1').name", TemplateValue::Kind::Text, "齿轮"},
        {"loadVo('unit', 'box').vname", TemplateValue::Kind::Text, "箱(12个)"},
        {"loadVo('item', 'I1').id", TemplateValue::Kind::Text, "I1"},
        {"loadVo('item', 'I1').typeId", TemplateValue::Kind::Null, ""},
        {"dict('t', 3)", TemplateValue::Kind::Text, "三"},
        {"dictInt('t', '3')", TemplateValue::Kind::Text, "三"},
        {"dict('t', 'Q')", TemplateValue::Kind::Null, ""},
        {"dict('t', missing)", TemplateValue::Kind::Null, ""},
        {"dict('unknownType', 'Y')", TemplateValue::Kind::Null, ""},
        {"negate('-2.50')", TemplateValue::Kind::Decimal, "2.5"},
        {"negate(3)", TemplateValue::Kind::Integer, "-3"},
        {"abs(-1.5)", TemplateValue::Kind::Real, "1.5"},
        {"abs(true)", TemplateValue::Kind::Null, ""},
        {"abs(1, 2)", TemplateValue::Kind::Null, ""},
        {"load('item')", TemplateValue::Kind::Null, ""},
    };
    for (const FunctionsFunctionCase& c : cases) {
        SCOPED_TRACE(c.expression);
        const TemplateValue v = eval(lenient, QString::fromUtf8(c.expression));
        EXPECT_EQ(v.kind(), c.kind);
        EXPECT_EQ(v.toText(), QString::fromUtf8(c.text));
    }
}

TEST_F(TemplateFunctionsTest, DictionariesLoadOnceAndRecordsFallBackToHistory) {
    EXPECT_EQ(eval(lenient, QStringLiteral("dict('t', 'Y')")).toText(), QStringLiteral("是"));
    EXPECT_EQ(eval(lenient, QStringLiteral("dict('t', 3)")).toText(), QStringLiteral("三"));
    EXPECT_EQ(host->dictionaryLoads, 1);

    auto old = std::make_shared<ItemVo>();
    old->id = QStringLiteral("OLD");
    old->name = QStringLiteral("旧件");
    host->historical.insert(QStringLiteral("item/OLD"), old);
    EXPECT_EQ(eval(lenient, QStringLiteral("load('item', 'OLD')")).toText(), QStringLiteral("旧件"));
}

TEST_F(TemplateFunctionsTest, StrictExportFunctionsRefuseUnverifiedUnits) {
    const auto strict = ordinaryExcelParser(host);
    EXPECT_EQ(eval(*strict, QStringLiteral("numberUnit('24', 'box', true, 2)")).toText(),
              QStringLiteral("24箱(12个)"));
    EXPECT_EQ(eval(*strict, QStringLiteral("amountUnit('24', 'box')")).toText(), QStringLiteral("2"));

    // A unit the dictionary lacks is brought in from the local cache first.
    host->historical.insert(QStringLiteral("unit/case"),
                            host->makeUnit(QStringLiteral("case"), QStringLiteral("件"),
                                           QStringLiteral("box"), Decimal(10), host->tenantId));
    EXPECT_EQ(eval(*strict, QStringLiteral("amountUnit('240', 'case')")).toText(), QStringLiteral("2"));
    EXPECT_NE(host->units().unit(QStringLiteral("case")), nullptr);

    struct FunctionsStrictCase {
        const char* name;
        std::function<void()> arrange;
        const char* expression;
        const char* message;
    };
    const FunctionsStrictCase cases[] = {
        {"no unit", [] {}, "numberUnit('1', missing)", "Missing ordinary export quantity unit"},
        {"unknown function", [] {}, "nope(1)", "Unknown configured expression function"},
        {"self reference",
         [this] {
             host->addUnit(QStringLiteral("loop"), QStringLiteral("圈"), QStringLiteral("loop"), Decimal(2));
         },
         "numberUnit('1', 'loop')", "Invalid ordinary export unit chain"},
        {"other tenant",
         [this] {
             host->addUnit(QStringLiteral("foreign"), QStringLiteral("外"), std::nullopt, std::nullopt, 99);
         },
         "numberUnit('1', 'foreign')", "Invalid ordinary export unit chain"},
        {"empty name", [this] { host->addUnit(QStringLiteral("noname"), QString()); },
         "load('unit', 'noname')", "Invalid ordinary export unit chain"},
        {"zero factor",
         [this] {
             host->addUnit(QStringLiteral("zero"), QStringLiteral("零"), QStringLiteral("pcs"), Decimal(0));
         },
         "amountUnit('1', 'zero')", "Invalid ordinary export unit chain"},
        {"missing unit", [] {}, "numberUnit('1', 'ghost')", "Invalid ordinary export unit chain"},
    };
    for (const FunctionsStrictCase& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        try {
            eval(*strict, QString::fromUtf8(c.expression));
            ADD_FAILURE() << "accepted";
        } catch (const StateError& e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(c.message));
        }
    }
    // The lenient evaluator prints nothing where the strict one stops.
    EXPECT_TRUE(eval(lenient, QStringLiteral("numberUnit(3, 'box')")).isNull());
}

TEST_F(TemplateFunctionsTest, StandardRegistrationNamesTheEightFunctions) {
    AsyncTemplateParser parser(false);
    registerTemplateFunctions(parser, [h = host] { return std::static_pointer_cast<TemplateHost>(h); });
    EXPECT_EQ(parser.methodNames(),
              QStringList({QStringLiteral("loadVo"), QStringLiteral("load"), QStringLiteral("dict"),
                           QStringLiteral("dictInt"), QStringLiteral("amountUnit"),
                           QStringLiteral("numberUnit"), QStringLiteral("negate"), QStringLiteral("abs")}));
    EXPECT_EQ(parser.accessorCount(), 1);
}

}  // namespace
