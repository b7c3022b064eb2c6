#include "ai_harness/core/input_contract.h"
#include "ai_harness/core/array_input_type.h"
#include "ai_harness/core/boolean_input_type.h"
#include "ai_harness/core/business_input_type.h"
#include "ai_harness/core/choice_input_type.h"
#include "ai_harness/core/date_input_type.h"
#include "ai_harness/core/decimal_input_type.h"
#include "ai_harness/core/number_input_type.h"
#include "ai_harness/core/object_input_type.h"
#include "ai_harness/core/reference_input_type.h"
#include "ai_harness/core/text_input_type.h"
#include "input_test_support.h"
#include "utils/errors.h"

#include <gtest/gtest.h>

namespace {

using input_test::json;

const QString kContractTestReason = QStringLiteral("关闭理由；可省略或为 null，沿用普通空理由。");

// "ok" or the thrown whole-input fault as "<path> <reason>".
QString contractTestFault(const InputContract& contract, const JsonValue& raw, bool create = false) {
    try {
        contract.evaluate(raw, {}, create);
        return QStringLiteral("ok");
    } catch (const InputRejection& rejection) {
        return rejection.path() + u' ' + rejection.reason();
    }
}

QStringList contractTestRejections(const InputEvaluation& evaluation) {
    QStringList out;
    for (const InputRejection& r : evaluation.rejections)
        out << r.path() + u' ' + r.reason();
    return out;
}

TEST(InputContractTest, IdentityIsTheHashOfItsRules) {
    // Expected digests computed independently from the compact rule lists.
    const InputContract close({InputField(QStringLiteral("reason"), std::make_shared<TextInputType>(16384))
                                   .clearable()
                                   .describedAs(kContractTestReason)});
    EXPECT_EQ(close.identity(),
              QStringLiteral("57e2a4ad33a88f7353cef3293679ed4474440d258b076349372f35536dd43f05"));

    auto units = std::make_shared<ChoiceInputType>(
        QStringLiteral("unit"), QStringLiteral("weight_units"),
        [](const InputEnvironment&) { return QList<InputChoice>{}; }, false,
        std::make_shared<TextInputType>(64));
    const InputContract rich(
        {InputField(QStringLiteral("qty"), std::make_shared<DecimalInputType>(38))
             .required()
             .describedAs(QStringLiteral("数量")),
         InputField(QStringLiteral("unit"), units).clearable().blankMeansClear().withDefault(JsonValue("kg")),
         InputField(QStringLiteral("when"),
                    std::make_shared<DateTimeInputType>(InputDateTimeFormat::businessLocalSeconds,
                                                        InputDateTimeSeparator::spaceOrIso)),
         InputField(
             QStringLiteral("count"),
             std::make_shared<NumberInputType>(true, JsonNumber::fromInt(1), JsonNumber::fromInt(2147483647)))
             .withDefault(json("1.50"))},
        4096, 65536);
    EXPECT_EQ(rich.identity(),
              QStringLiteral("56297b451eaeba408562188d10b99f48c686259ab4c94c781610983f11c5afd1"));

    // Every rule enters the identity except the editability test.
    const auto text = std::make_shared<TextInputType>(16384);
    const InputField base =
        InputField(QStringLiteral("reason"), text).clearable().describedAs(kContractTestReason);
    const QString id = InputContract({base}).identity();
    EXPECT_EQ(InputContract({base.editableWhen([](const InputEnvironment&) { return false; })}).identity(),
              id);
    const QList<InputField> variants = {
        base.describedAs(QStringLiteral("理由")),
        base.withDefault(JsonValue("")),
        base.required(),
        base.clearable(false),
        base.blankMeansClear(),
        InputField(QStringLiteral("reason"), std::make_shared<TextInputType>(200))
            .clearable()
            .describedAs(kContractTestReason),
    };
    for (const InputField& variant : variants)
        EXPECT_NE(InputContract({variant}).identity(), id);
    EXPECT_NE(InputContract({base}, 1024).identity(), id);
}

TEST(InputContractTest, ConstructorRefusesBadRegistrations) {
    const auto text = std::make_shared<TextInputType>();
    const auto bad = [&](const QList<InputField>& fields, qint64 maxBytes, qint64 transportBytes) {
        try {
            InputContract(fields, maxBytes, transportBytes);
        } catch (const ArgumentError& e) {
            return e.message() == u"Invalid InputContract fields";
        }
        return false;
    };
    EXPECT_TRUE(bad({InputField(QStringLiteral("a"), text)}, 0, 16384));
    EXPECT_TRUE(bad({InputField(QStringLiteral("a"), text)}, 4096, 4095));
    EXPECT_TRUE(
        bad({InputField(QStringLiteral("a"), text), InputField(QStringLiteral("a"), text)}, 16384, 16384));
    EXPECT_TRUE(bad({InputField(QStringLiteral("1a"), text)}, 16384, 16384));
    EXPECT_TRUE(bad({InputField(QStringLiteral("数量"), text)}, 16384, 16384));
    EXPECT_TRUE(bad({InputField(QString(65, u'a'), text)}, 16384, 16384));
    EXPECT_FALSE(bad({InputField(QString(64, u'a'), text)}, 16384, 16384));
}

TEST(InputContractTest, WholeInputFaults) {
    const InputContract contract({InputField(QStringLiteral("qty"), std::make_shared<DecimalInputType>(38)),
                                  InputField(QStringLiteral("note"), std::make_shared<TextInputType>())});
    EXPECT_EQ(contractTestFault(contract, json("[1]")), QStringLiteral("input registered_object"));
    EXPECT_EQ(contractTestFault(contract, json(R"({"qty":"1","数量":2,"x":1})")),
              QStringLiteral("input.? unknown_field"));
    EXPECT_EQ(contractTestFault(contract, json(R"({"qty":"1","x":1,"数量":2})")),
              QStringLiteral("input.x unknown_field"));

    // 16385 canonical bytes: refused before the keys are looked at.
    const QString note = QString(16385 - QStringLiteral(R"({"zz":""})").size(), u'n');
    JsonObject tooBig;
    tooBig.insert(QStringLiteral("zz"), note);
    EXPECT_EQ(contractTestFault(contract, tooBig), QStringLiteral("input input_byte_limit"));
    JsonObject fits;
    fits.insert(QStringLiteral("note"), QString(16384 - QStringLiteral(R"({"note":""})").size(), u'n'));
    EXPECT_EQ(contractTestFault(contract, fits), QStringLiteral("ok"));

    // Growing beyond the bound through normalisation: 1e20 becomes 21 digits of text.
    const auto decimals = std::make_shared<ArrayInputType>(std::make_shared<DecimalInputType>(38), 0, 2000);
    const InputContract growing({InputField(QStringLiteral("q"), decimals)}, 4096, 4096);
    QByteArray raw = R"({"q":[)";
    for (int i = 0; i < 600; ++i)
        raw += i ? ",1e20" : "1e20";
    raw += "]}";
    ASSERT_LT(raw.size(), 4096);
    EXPECT_EQ(contractTestFault(growing, json(raw.constData())), QStringLiteral("input input_byte_limit"));
}

TEST(InputContractTest, FieldsCreateDefaultsAndClears) {
    const auto text = std::make_shared<TextInputType>(8);
    const InputContract contract(
        {InputField(QStringLiteral("name"), text).required(),
         InputField(QStringLiteral("kind"), text).withDefault(JsonValue("普通")),
         InputField(QStringLiteral("memo"), text).clearable().blankMeansClear(),
         InputField(QStringLiteral("remark"), text).clearable(), InputField(QStringLiteral("code"), text),
         InputField(QStringLiteral("locked"), text).clearable().editableWhen([](const InputEnvironment&) {
             return false;
         })});

    const InputEvaluation create = contract.evaluate(json(R"({"memo":"","remark":""})"), {}, true);
    EXPECT_EQ(contractTestRejections(create), QStringList{"input.name required_field"});
    EXPECT_EQ(input_test::text(*create.input.get(u"kind").json()), QStringLiteral(R"("普通")"));
    EXPECT_TRUE(create.input.contains(u"memo"));
    EXPECT_TRUE(create.input.get(u"memo").isNull());  // blank clears
    EXPECT_EQ(input_test::text(*create.input.get(u"remark").json()), QStringLiteral(R"("")"));
    EXPECT_EQ(input_test::text(create.normalized),
              QStringLiteral(R"({"kind":"普通","memo":null,"remark":""})"));

    const InputEvaluation update = contract.evaluate(json(R"({"memo":""})"), {}, false);
    EXPECT_TRUE(update.rejections.isEmpty());
    EXPECT_FALSE(update.input.contains(u"kind"));
    EXPECT_FALSE(update.input.contains(u"name"));
    EXPECT_EQ(update.input.size(), 1);

    const InputEvaluation bad = contract.evaluate(
        json(R"({"name":"超过八个字符的名字","code":null,"locked":null,"remark":7})"), {}, false);
    EXPECT_EQ(contractTestRejections(bad),
              (QStringList{"input.name text", "input.remark text", "input.code non_clearable",
                           "input.locked field_read_only"}));
    EXPECT_FALSE(bad.normalized.contains(u"locked"));
    try {
        contract.parse(json(R"({"name":"超过八个字符的名字","code":null})"), {});
        ADD_FAILURE() << "bad input parsed";
    } catch (const InputRejection& rejection) {
        EXPECT_EQ(rejection.path(), QStringLiteral("input.name"));
        EXPECT_EQ(rejection.code(), QStringLiteral("invalid_arguments"));
        EXPECT_EQ(rejection.certainty(), CapabilityOutcomeCertainty::confirmed);
    }
    // A rejection of a field reads back as the failure's argument issue.
    const CapabilityFailure& asFailure = bad.rejections.front();
    EXPECT_EQ(asFailure.argumentIssue()->path, QStringLiteral("input.name"));

    const InputEvaluation other =
        contract.evaluate(json(R"({"name":"x"})"), {}, true, QStringLiteral("forms[0]"));
    EXPECT_TRUE(other.rejections.isEmpty());
    EXPECT_EQ(contractTestFault(contract, json(R"({"zz":1})")), QStringLiteral("input.zz unknown_field"));
}

TEST(InputContractTest, DescriptionForTheModel) {
    const InputContract contract({InputField(QStringLiteral("qty"), std::make_shared<DecimalInputType>(38))
                                      .required()
                                      .describedAs(QStringLiteral("数量")),
                                  InputField(QStringLiteral("reason"), std::make_shared<TextInputType>(100))
                                      .clearable()
                                      .withDefault(JsonValue())});
    EXPECT_EQ(
        input_test::text(contract.describe()),
        QStringLiteral(
            R"([{"field":"qty","kind":"decimal","max_digits":38,"format":"decimal_string","required":true,"description":"数量"},)"
            R"({"field":"reason","kind":"text","max_length":100,"clearable":true,"default":null}])"));
}

TEST(InputContractTest, SubmissionFacts) {
    auto options = [](const InputEnvironment&) {
        return QList<InputChoice>{{JsonValue("kg"), QStringLiteral("千克")},
                                  {json("1.5"), QStringLiteral("一点五")}};
    };
    const InputContract contract(
        {InputField(QStringLiteral("flag"), std::make_shared<BooleanInputType>()),
         InputField(QStringLiteral("qty"), std::make_shared<DecimalInputType>(38)),
         InputField(QStringLiteral("unit"),
                    std::make_shared<ChoiceInputType>(QStringLiteral("unit"), QStringLiteral("u"), options)),
         InputField(QStringLiteral("note"), std::make_shared<TextInputType>()),
         InputField(QStringLiteral("day"), std::make_shared<DateInputType>()),
         InputField(QStringLiteral("n"), std::make_shared<NumberInputType>(false)),
         InputField(QStringLiteral("src"), std::make_shared<ReferenceInputType>(QStringLiteral("p"))),
         InputField(QStringLiteral("list"),
                    std::make_shared<ArrayInputType>(std::make_shared<TextInputType>(), 0, 10)),
         InputField(QStringLiteral("locked"), std::make_shared<TextInputType>())
             .editableWhen([](const InputEnvironment&) { return false; })});
    struct Case {
        const char* field;
        const char* value;
        const char* fact;
    } cases[] = {
        {"flag", R"("false")", R"({"input_value":false})"},
        {"flag", "true", R"({"input_value":true})"},
        {"flag", R"("no")", "{}"},
        {"qty", "1.5", "{}"},
        {"qty", R"("1.50")", R"({"input_value":"1.50"})"},
        {"unit", R"("kg")", R"({"input_value":"kg"})"},
        {"unit", R"({"value":"kg"})", R"({"input_value":"kg"})"},
        {"unit", R"({"name":"千克"})", R"({"input_value":"kg"})"},
        {"unit", R"({"name":"吨"})", "{}"},
        {"unit", R"("千克")", "{}"},
        {"unit", "1.50", R"({"input_value":1.50})"},
        {"note", R"("x")", R"({"input_value":"x"})"},
        {"note", "1", "{}"},
        {"day", R"("2024-01-01")", R"({"input_value":"2024-01-01"})"},
        {"n", "2.5", R"({"input_value":2.5})"},
        {"src", R"({"ref":"R1"})", R"({"input_value":{"ref":"R1"}})"},
        {"src", R"("R1")", "{}"},
        {"list", R"(["a"])", "{}"},
        {"locked", R"("x")", "{}"},
        {"missing", R"("x")", "{}"},
        {"note", "null", "{}"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(input_test::text(contract.submissionFact(QString::fromLatin1(c.field), json(c.value))),
                  QString::fromUtf8(c.fact))
            << c.field << " " << c.value;
    }
}

TEST(InputContractTest, ReferenceLocators) {
    const auto inner = std::make_shared<InputContract>(QList<InputField>{
        InputField(QStringLiteral("src"), std::make_shared<ReferenceInputType>(QStringLiteral("p")))});
    const auto business = std::make_shared<BusinessInputType>(BusinessResolverKey{QStringLiteral("product")},
                                                              QStringLiteral("产品"));
    const InputContract contract(
        {InputField(QStringLiteral("a"), std::make_shared<ReferenceInputType>(QStringLiteral("p"))),
         InputField(QStringLiteral("b"), business),
         InputField(QStringLiteral("c"), std::make_shared<ObjectInputType>(inner)),
         InputField(QStringLiteral("d"), std::make_shared<ArrayInputType>(business, 0, 2)),
         InputField(QStringLiteral("e"), std::make_shared<TextInputType>())});
    EXPECT_EQ(
        contract.referenceLocators(
            json(
                R"({"e":"Q9","d":[{"ref":"R4"},"名字",{"ref":"R1"}],"c":{"src":{"ref":"R3"}},"b":{"ref":"R2"},"a":"R1"})"),
            {}),
        (QStringList{"R1", "R2", "R3"}));  // the list of three exceeds its maximum of two
    EXPECT_EQ(contract.referenceLocators(
                  json(R"({"b":"名字","d":[{"ref":"R5"},{"code":"X"}],"a":{"ref":"R6"}})"), {}),
              (QStringList{"R6", "R5"}));
    EXPECT_TRUE(contract.referenceLocators(json("[]"), {}).isEmpty());
}

}  // namespace
