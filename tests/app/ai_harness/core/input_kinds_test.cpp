#include "ai_harness/core/array_input_type.h"
#include "ai_harness/core/business_input_type.h"
#include "ai_harness/core/choice_input_type.h"
#include "ai_harness/core/decimal_input_type.h"
#include "ai_harness/core/object_input_type.h"
#include "ai_harness/core/reference_input_type.h"
#include "ai_harness/core/text_input_type.h"
#include "input_test_support.h"
#include "utils/errors.h"

#include <gtest/gtest.h>

namespace {

using input_test::json;
using input_test::readField;

std::shared_ptr<ChoiceInputType> kindsTestUnits() {
    return std::make_shared<ChoiceInputType>(
        QStringLiteral("unit"), QStringLiteral("weight_units"), [](const InputEnvironment&) {
            return QList<InputChoice>{{JsonValue("kg"), QStringLiteral("千克")},
                                      {JsonValue("g"), QStringLiteral("克")}};
        });
}

std::shared_ptr<ChoiceInputType> kindsTestChoice(QList<InputChoice> options, bool acceptsLabel = false,
                                                 InputTypePtr valueType = nullptr) {
    return std::make_shared<ChoiceInputType>(
        QStringLiteral("dictionary"), QStringLiteral("print_intent"),
        [options](const InputEnvironment&) { return options; }, acceptsLabel, std::move(valueType));
}

// The parsed value of {"v": raw} as JSON text, or "<path> <reason>".
QString kindsTestParsed(const InputTypePtr& type, const char* raw, const InputEnvironment& environment = {}) {
    const InputContract contract({InputField(QStringLiteral("v"), type)});
    try {
        JsonObject input;
        input.insert(QStringLiteral("v"), json(raw));
        const ValidatedInput parsed = contract.parse(input, environment);
        const InputValue& value = parsed.get(u"v");
        if (const JsonValue* j = value.json())
            return input_test::text(*j);
        return QStringLiteral("<non-JSON>");
    } catch (const InputRejection& rejection) {
        return rejection.path() + u' ' + rejection.reason();
    }
}

TEST(ChoiceEqualityTest, ExactNumbersAndTexts) {
    struct Case {
        const char* a;
        const char* b;
        bool equal;
    } cases[] = {
        {"1.5", "1.50", true},
        {"1.5", "15e-1", true},
        {"150", "1.5e2", true},
        {"-0", "0", true},
        {"0.000", "-0e7", true},
        {"1", "1.0", true},
        {"-1.5", "1.5", false},
        {"1.5", "1.51", false},
        {"1e-9223372036854775808", "1e-9223372036854775808", true},
        {"1e-9223372036854775809", "1e-9223372036854775809", false},      // the exponent does not fit
        {"0.1e-9223372036854775808", "0.1e-9223372036854775808", false},  // nor does the scale
        {R"("1")", "1", false},
        {R"("1.5")", "1.5", false},
        {"true", "true", true},
        {R"({"a":[1,2.0],"b":"x"})", R"({"b":"x","a":[1.0,2]})", true},
        {R"({"a":1})", R"({"a":1,"b":2})", false},
        {"[1,2]", "[2,1]", false},
        {"null", "null", true},
        {"null", "false", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(inputChoiceValuesEqual(json(c.a), json(c.b)), c.equal) << c.a << " vs " << c.b;
        EXPECT_EQ(inputChoiceValuesEqual(json(c.b), json(c.a)), c.equal) << c.b << " vs " << c.a;
    }
    // A number built in code compares by its shortest text.
    EXPECT_TRUE(inputChoiceValuesEqual(JsonValue(1.5), json("1.50")));
}

TEST(ChoiceInputTypeTest, UnitsValuesAndLabels) {
    const auto units = kindsTestUnits();
    EXPECT_EQ(kindsTestParsed(units, R"("kg")"), QStringLiteral(R"("kg")"));
    EXPECT_EQ(kindsTestParsed(units, R"({"value":"kg"})"), QStringLiteral(R"("kg")"));
    EXPECT_EQ(kindsTestParsed(units, R"({"name":"千克"})"), QStringLiteral(R"("kg")"));
    EXPECT_EQ(kindsTestParsed(units, R"({"name":"吨"})"), QStringLiteral("input.v current_unique_choice"));
    EXPECT_EQ(kindsTestParsed(units, R"("千克")"),
              QStringLiteral("input.v current_unique_choice"));  // no labels
    EXPECT_EQ(kindsTestParsed(units, R"({"value":["kg"]})"),
              QStringLiteral("input.v registered_choice_type"));
    EXPECT_EQ(units->category(), QStringLiteral("unit"));

    const auto numbers = kindsTestChoice({{JsonValue(1.5), QStringLiteral("一点五")}});
    EXPECT_EQ(kindsTestParsed(numbers, "1.50"), QStringLiteral("1.5"));
    EXPECT_EQ(kindsTestParsed(numbers, "15e-1"), QStringLiteral("1.5"));
    const auto texts = kindsTestChoice({{JsonValue("1"), QStringLiteral("一")}});
    EXPECT_EQ(kindsTestParsed(texts, "1"), QStringLiteral("input.v current_unique_choice"));
    EXPECT_EQ(kindsTestParsed(texts, R"("1")"), QStringLiteral(R"("1")"));

    // "B" is the label of one option and the value of another.
    const auto crossed = kindsTestChoice(
        {{JsonValue("A"), QStringLiteral("B")}, {JsonValue("B"), QStringLiteral("乙")}}, true);
    EXPECT_EQ(kindsTestParsed(crossed, R"({"name":"B"})"), QStringLiteral("input.v current_unique_choice"));
    EXPECT_EQ(kindsTestParsed(crossed, R"("B")"), QStringLiteral(R"("B")"));
    EXPECT_EQ(kindsTestParsed(crossed, R"("乙")"), QStringLiteral(R"("B")"));  // labels accepted

    const auto twice = kindsTestChoice(
        {{JsonValue("x"), QStringLiteral("同")}, {JsonValue("y"), QStringLiteral("同")}}, true);
    EXPECT_EQ(kindsTestParsed(twice, R"("同")"), QStringLiteral("input.v current_unique_choice"));

    const auto objects = kindsTestChoice({{json(R"({"k":1})"), QStringLiteral("对象")}});
    EXPECT_EQ(kindsTestParsed(objects, R"({"k":1})"), QStringLiteral("input.v registered_choice_type"));

    // With a value type the chosen value is read through it.
    const auto typed = kindsTestChoice(
        {{JsonValue("abcdef"), QStringLiteral("长")}, {JsonValue("ab"), QStringLiteral("短")}}, true,
        std::make_shared<TextInputType>(4));
    EXPECT_EQ(kindsTestParsed(typed, R"("短")"), QStringLiteral(R"("ab")"));
    EXPECT_EQ(kindsTestParsed(typed, R"("长")"), QStringLiteral("input.v text"));

    EXPECT_THROW(ChoiceInputType(QStringLiteral("enum"), QStringLiteral("x"),
                                 [](const InputEnvironment&) { return QList<InputChoice>{}; }),
                 ArgumentError);
    EXPECT_THROW(ChoiceInputType(QStringLiteral("unit"), QString(),
                                 [](const InputEnvironment&) { return QList<InputChoice>{}; }),
                 ArgumentError);
    EXPECT_EQ(
        input_test::text(JsonValue(typed->identity())),
        QStringLiteral(
            R"({"kind":"dictionary","source":"print_intent","accepts_label":true,"value_type":{"kind":"text","max_length":4}})"));
    EXPECT_EQ(
        input_test::text(JsonValue(units->describe())),
        QStringLiteral(
            R"({"kind":"unit","source":"weight_units","options":[{"value":"kg","text":"千克"},{"value":"g","text":"克"}]})"));
}

TEST(ChoiceInputTypeTest, AcceptanceRulesAndStructure) {
    auto acceptance = std::make_shared<InputAcceptance>();
    InputEnvironment environment;
    environment.acceptance = acceptance;
    const auto units = kindsTestUnits();
    kindsTestParsed(units, R"({"name":"克"})", environment);
    kindsTestParsed(units, R"({"value":"kg"})", environment);
    EXPECT_EQ(input_test::text(acceptance->hits()),
              QStringLiteral(
                  R"([{"path":"input.v","rule":"choice_name"},{"path":"input.v","rule":"choice_value"}])"));

    EXPECT_TRUE(units->acceptsStructure(json(R"({"name":"克"})")));
    EXPECT_TRUE(units->acceptsStructure(json(R"({"value":"kg"})")));
    EXPECT_TRUE(units->acceptsStructure(json("1")));
    EXPECT_FALSE(units->acceptsStructure(json("[]")));
    EXPECT_FALSE(kindsTestChoice({})->acceptsStructure(json(R"({"name":"x"})")));  // no labels, not a unit
}

TEST(ReferenceInputTypeTest, PublishedReferences) {
    auto authority = std::make_shared<input_test::FakeInputAuthority>();
    authority->operands.insert(QStringLiteral("Q1.2"), json(R"({"node":7})"));
    InputEnvironment environment;
    environment.inputAuthority = authority;
    auto acceptance = std::make_shared<InputAcceptance>();
    environment.acceptance = acceptance;
    const auto ref = std::make_shared<ReferenceInputType>(QStringLiteral("tag_move_destination"));

    EXPECT_EQ(input_test::text(ref->normalize(json(R"("Q1.2")"), {}, QStringLiteral("input.v"))),
              QStringLiteral(R"({"ref":"Q1.2"})"));
    const InputContract contract({InputField(QStringLiteral("v"), ref)});
    const ValidatedInput parsed = contract.parse(json(R"({"v":"Q1.2"})"), environment);
    ASSERT_TRUE(parsed.get(u"v").reference());
    EXPECT_EQ(parsed.get(u"v").reference()->reference, QStringLiteral("Q1.2"));
    EXPECT_EQ(input_test::text(parsed.get(u"v").reference()->target), QStringLiteral(R"({"node":7})"));
    EXPECT_EQ(authority->asked.back(),
              std::make_pair(QStringLiteral("Q1.2"), QStringLiteral("tag_move_destination")));
    EXPECT_EQ(input_test::text(acceptance->hits()),
              QStringLiteral(R"([{"path":"input.v","rule":"ref_operand"}])"));

    try {
        contract.parse(json(R"({"v":{"ref":"expired.1"}})"), environment);
        ADD_FAILURE() << "expired reference accepted";
    } catch (const InputRejection& rejection) {
        EXPECT_EQ(rejection.reason(), QStringLiteral("published_ref"));
        EXPECT_EQ(rejection.code(), QStringLiteral("reference_expired"));
        EXPECT_EQ(rejection.path(), QStringLiteral("input.v"));
    }
    EXPECT_EQ(readField(ref, R"({"ref":"Q1.2","x":1})", environment),
              QStringLiteral("input.v published_ref"));
    EXPECT_EQ(readField(ref, R"({"ref":1})", environment), QStringLiteral("input.v published_ref"));
    EXPECT_EQ(kindsTestParsed(ref, R"("Q1.2")"),
              QStringLiteral("input.v published_ref"));  // no authority to parse

    // The check of the resolved operand may refuse it with its own code.
    const auto checked = std::make_shared<ReferenceInputType>(
        QStringLiteral("changeover.basis"), [](const JsonValue& target, const InputEnvironment&) {
            if (target.toObject().value(u"node").toNumber().toInt() != 8)
                throw CapabilityFailure(QStringLiteral("business_reference_type_mismatch"));
        });
    try {
        InputContract({InputField(QStringLiteral("v"), checked)}).parse(json(R"({"v":"Q1.2"})"), environment);
        ADD_FAILURE() << "check ignored";
    } catch (const InputRejection& rejection) {
        EXPECT_EQ(rejection.code(), QStringLiteral("business_reference_type_mismatch"));
        EXPECT_EQ(rejection.reason(), QStringLiteral("published_ref"));
    }

    EXPECT_EQ(input_test::text(ref->candidateValue(InputReferenceValue{QStringLiteral("R2.1"), JsonValue()})),
              QStringLiteral(R"({"ref":"R2.1"})"));
    EXPECT_EQ(input_test::text(ref->candidateValue(JsonValue("R2.1"))), QStringLiteral(R"({"ref":"R2.1"})"));
    EXPECT_THROW(ref->candidateValue(JsonValue(3)), ArgumentError);
    EXPECT_EQ(input_test::text(JsonValue(ref->identity())),
              QStringLiteral(R"({"kind":"ref","purpose":"tag_move_destination","same_owner":false})"));
    EXPECT_TRUE(ref->acceptsStructure(json(R"("Q1")")));
    EXPECT_FALSE(ref->acceptsStructure(json(R"({"value":"Q1"})")));
}

TEST(BusinessInputTypeTest, NamesCodesAndReferences) {
    auto session = std::make_shared<input_test::FakeBusinessSession>();
    session->entries = {{QStringLiteral("t-1"), {QStringLiteral("夹具一"), QStringLiteral("A-01")}},
                        {QStringLiteral("t-2"), {QStringLiteral("夹具二"), QStringLiteral("A-02")}},
                        {QStringLiteral("t-3"), {QStringLiteral("夹具二"), QStringLiteral("A-03")}}};
    auto authority = std::make_shared<input_test::FakeInputAuthority>();
    authority->operands.insert(QStringLiteral("R1.1"), json(R"({"id":"t-2"})"));
    InputEnvironment environment;
    environment.businessSession = session;
    environment.inputAuthority = authority;
    const auto tooling = std::make_shared<BusinessInputType>(BusinessResolverKey{QStringLiteral("tooling")},
                                                             QStringLiteral("工装"));
    const InputContract contract({InputField(QStringLiteral("v"), tooling)});
    auto parse = [&](const char* raw, const InputEnvironment& env) {
        const QByteArray text = QByteArray(R"({"v":)") + raw + "}";
        return contract.parse(json(text.constData()), env).get(u"v");
    };

    const InputValue byCode = parse(R"({"code":"A-01"})", environment);
    ASSERT_TRUE(byCode.businessSelection());
    EXPECT_EQ(byCode.businessSelection()->identity, QStringLiteral("t-1"));
    EXPECT_EQ(std::get<QString>(session->asked.back()), QStringLiteral("A-01"));

    const InputValue byRef = parse(R"({"ref":"R1.1"})", environment);
    EXPECT_EQ(byRef.businessSelection()->identity, QStringLiteral("t-2"));
    EXPECT_EQ(authority->asked.back(),
              std::make_pair(QStringLiteral("R1.1"), QStringLiteral("business_object")));

    try {
        parse(R"("夹具二")", environment);
        ADD_FAILURE() << "ambiguous name accepted";
    } catch (const InputRejection& rejection) {
        EXPECT_EQ(rejection.reason(), QStringLiteral("unique_business_selection"));
        ASSERT_TRUE(rejection.selectionIssue());
        EXPECT_EQ(rejection.selectionIssue()->code, QStringLiteral("ambiguous"));
    }
    EXPECT_EQ(kindsTestParsed(tooling, "7", environment), QStringLiteral("input.v business_name_or_ref"));
    EXPECT_EQ(kindsTestParsed(tooling, R"("夹具一")"), QStringLiteral("input.v business_resolver_ready"));
    EXPECT_EQ(kindsTestParsed(tooling, R"({"ref":"expired.9"})", environment),
              QStringLiteral("input.v published_ref"));

    // A capability failure of the session is no rejection: it ends the evaluation.
    const auto scoped = std::make_shared<BusinessInputType>(
        BusinessResolverKey{QStringLiteral("tooling")}, QStringLiteral("工装"), [](const InputEnvironment&) {
            return BusinessCandidateScope{QSet<QString>{QStringLiteral("t-1")}, nullptr};
        });
    const InputContract scopedContract({InputField(QStringLiteral("v"), scoped)});
    try {
        scopedContract.evaluate(json(R"({"v":{"ref":"R1.1"}})"), environment, false);
        ADD_FAILURE() << "scope ignored";
    } catch (const InputRejection&) {
        ADD_FAILURE() << "a session failure became a rejection";
    } catch (const CapabilityFailure& failure) {
        EXPECT_EQ(failure.code(), QStringLiteral("business_reference_scope_mismatch"));
    }

    auto acceptance = std::make_shared<InputAcceptance>();
    environment.acceptance = acceptance;
    parse(R"({"name":"夹具一"})", environment);
    EXPECT_EQ(input_test::text(acceptance->hits()),
              QStringLiteral(R"([{"path":"input.v","rule":"business_name_code"}])"));

    EXPECT_EQ(
        input_test::text(JsonValue(tooling->identity())),
        QStringLiteral(R"({"kind":"business","resolver":"tooling","business":"工装","accepts_ref":true})"));
    EXPECT_EQ(input_test::text(JsonValue(tooling->describe())),
              QStringLiteral(R"({"kind":"business","business":"工装"})"));
    EXPECT_EQ(input_test::text(tooling->candidateValue(JsonValue("A-01"))), QStringLiteral(R"("A-01")"));
    EXPECT_THROW(tooling->candidateValue(byCode), ArgumentError);
    EXPECT_TRUE(tooling->acceptsStructure(json(R"({"code":"A-01"})")));
    EXPECT_TRUE(tooling->acceptsStructure(json(R"({"ref":"R1"})")));
    EXPECT_FALSE(tooling->acceptsStructure(json(R"({"value":"A-01"})")));
}

TEST(ArrayInputTypeTest, BoundsAndElements) {
    const auto decimals = std::make_shared<ArrayInputType>(std::make_shared<DecimalInputType>(38), 0, 200);
    EXPECT_EQ(readField(decimals, "[1.5e1,\"2.50\"]"), QStringLiteral(R"(ok ["15","2.50"])"));
    QByteArray many = "[";
    for (int i = 0; i < 201; ++i)
        many += i ? ",1" : "1";
    many += "]";
    EXPECT_EQ(readField(decimals, many.constData()), QStringLiteral("input.v bounded_array"));
    EXPECT_EQ(readField(decimals, R"(["1",null])"), QStringLiteral("input.v[1] decimal"));
    EXPECT_EQ(readField(decimals, R"(["1",{"value":null}])"), QStringLiteral("input.v[1] decimal"));
    EXPECT_EQ(readField(decimals, R"(["1","x"])"), QStringLiteral("input.v[1] decimal_string"));
    EXPECT_EQ(readField(decimals, R"("1")"), QStringLiteral("input.v bounded_array"));
    const auto atLeastOne = std::make_shared<ArrayInputType>(std::make_shared<TextInputType>(), 1, 2);
    EXPECT_EQ(readField(atLeastOne, "[]"), QStringLiteral("input.v bounded_array"));

    const InputContract contract({InputField(QStringLiteral("v"), decimals)});
    const InputValue parsed = contract.parse(json(R"({"v":[1.5e1,"2.50"]})"), {}).get(u"v");
    ASSERT_TRUE(parsed.list());
    ASSERT_EQ(parsed.list()->size(), 2u);
    EXPECT_EQ(parsed.list()->at(1).decimal()->text(), QStringLiteral("2.50"));
    EXPECT_EQ(input_test::text(decimals->candidateValue(parsed)), QStringLiteral(R"(["15","2.50"])"));
    EXPECT_THROW(decimals->candidateValue(JsonValue("x")), ArgumentError);
    EXPECT_EQ(input_test::text(JsonValue(decimals->identity())),
              QStringLiteral(
                  R"({"kind":"array","item":{"kind":"decimal","max_digits":38},"minimum":0,"maximum":200})"));
    EXPECT_EQ(
        input_test::text(JsonValue(decimals->describe())),
        QStringLiteral(
            R"({"kind":"array","item":{"kind":"decimal","max_digits":38,"format":"decimal_string"},"min":0,"max":200})"));
    EXPECT_TRUE(decimals->acceptsStructure(json(R"([1,"2"])")));
    EXPECT_FALSE(decimals->acceptsStructure(json(R"([1,null])")));
    EXPECT_FALSE(decimals->acceptsStructure(json(R"({"value":[1]})")));
}

TEST(ObjectInputTypeTest, NestedContractsUseTheCreateRule) {
    const auto inner = std::make_shared<InputContract>(QList<InputField>{
        InputField(QStringLiteral("qty"), std::make_shared<DecimalInputType>(38)).required(),
        InputField(QStringLiteral("note"), std::make_shared<TextInputType>(8)).withDefault(JsonValue("无"))});
    const auto row = std::make_shared<ObjectInputType>(inner);
    const auto rows = std::make_shared<ArrayInputType>(row, 0, 200);
    const InputContract contract({InputField(QStringLiteral("rows"), rows)});

    auto reason = [&](const char* raw) -> QString {
        try {
            contract.parse(json(raw), {});
            return QStringLiteral("ok");
        } catch (const InputRejection& rejection) {
            return rejection.path() + u' ' + rejection.reason();
        }
    };
    EXPECT_EQ(reason(R"({"rows":[{"qty":1}]})"), QStringLiteral("ok"));
    EXPECT_EQ(reason(R"({"rows":[{"qty":1},{"qty":2,"size":3}]})"),
              QStringLiteral("input.rows[1].size unknown_field"));
    EXPECT_EQ(reason(R"({"rows":[{"note":"x"}]})"), QStringLiteral("input.rows[0].qty required_field"));
    EXPECT_EQ(reason(R"({"rows":[{"qty":"x"}]})"), QStringLiteral("input.rows[0].qty decimal_string"));
    EXPECT_EQ(reason(R"({"rows":["x"]})"), QStringLiteral("input.rows[0] registered_object"));

    const ValidatedInput parsed = contract.parse(json(R"({"rows":[{"qty":1.50}]})"), {});
    const ValidatedInput* first = parsed.get(u"rows").list()->at(0).validatedInput();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->get(u"qty").decimal()->text(), QStringLiteral("1.50"));
    EXPECT_EQ(input_test::text(*first->get(u"note").json()), QStringLiteral(R"("无")"));  // default applied
    EXPECT_EQ(input_test::text(row->candidateValue(*first)), QStringLiteral(R"({"qty":"1.50","note":"无"})"));
    EXPECT_THROW(row->candidateValue(ValidatedInput({{QStringLiteral("zz"), InputValue()}})), ArgumentError);

    EXPECT_EQ(
        input_test::text(JsonValue(row->identity())),
        QStringLiteral(R"({"kind":"object","contract":")") + inner->identity() + QStringLiteral(R"("})"));
    EXPECT_TRUE(row->acceptsStructure(json(R"({"qty":"1"})")));
    EXPECT_FALSE(row->acceptsStructure(json(R"({"qty":"1","x":1})")));
    EXPECT_FALSE(row->acceptsStructure(json(R"({"qty":[1]})")));
}

}  // namespace
