#include "ai_harness/core/boolean_input_type.h"
#include "ai_harness/core/date_input_type.h"
#include "ai_harness/core/decimal_input_type.h"
#include "ai_harness/core/number_input_type.h"
#include "ai_harness/core/text_input_type.h"
#include "input_test_support.h"
#include "utils/errors.h"

#include <gtest/gtest.h>

namespace {

using input_test::json;
using input_test::readField;

struct ScalarCase {
    const char* raw;
    const char* expected;  // "ok <normalised JSON>" or "input.v <reason>"
};

void scalarTestRun(const InputTypePtr& type, std::initializer_list<ScalarCase> cases,
                   const InputEnvironment& environment = {}) {
    for (const auto& c : cases)
        EXPECT_EQ(readField(type, c.raw, environment), QString::fromUtf8(c.expected)) << c.raw;
}

// The parsed value as JSON text (a decimal as its exact text).
QString scalarTestParsed(const InputTypePtr& type, const char* raw,
                         const InputEnvironment& environment = {}) {
    const InputValue value = type->read(json(raw), environment, QStringLiteral("input.v"));
    if (const InputDecimal* decimal = value.decimal())
        return QStringLiteral("decimal ") + decimal->text();
    return input_test::text(*value.json());
}

TEST(ScalarInputTypesTest, TextAndWrappedValues) {
    scalarTestRun(std::make_shared<TextInputType>(4), {
                                                          {R"("abc")", R"(ok "abc")"},
                                                          {R"("")", R"(ok "")"},
                                                          {R"({"value":"abc"})", R"(ok "abc")"},
                                                          {R"({"value":["abc"]})", "input.v text"},
                                                          {R"({"value":{"x":1}})", "input.v text"},
                                                          {R"({"value":"abc","x":1})", "input.v text"},
                                                          {R"("abcd")", R"(ok "abcd")"},
                                                          {R"("abcde")", "input.v text"},
                                                          {R"("😀😀")", R"(ok "😀😀")"},  // 4 UTF-16 units
                                                          {R"("😀😀a")", "input.v text"},
                                                          {R"(12)", "input.v text"},
                                                      });
}

TEST(ScalarInputTypesTest, Integers) {
    const auto integer = std::make_shared<NumberInputType>(true);
    scalarTestRun(integer, {
                               {R"("42")", "ok 42"},
                               {"42", "ok 42"},
                               {"-0", "ok 0"},
                               {R"({"value":"7"})", "ok 7"},
                               {R"("042")", "input.v integer"},
                               {R"("4.0")", "input.v integer"},
                               {"4.0", "input.v integer"},
                               {"1e2", "input.v integer"},
                               {R"("9223372036854775808")", "input.v integer"},
                               {"9223372036854775808", "input.v integer"},
                               {R"("-9223372036854775808")", "ok -9223372036854775808"},
                               {R"(" 42")", "input.v integer"},
                               {"true", "input.v integer"},
                           });
    const auto bounded =
        std::make_shared<NumberInputType>(true, JsonNumber::fromInt(1), JsonNumber::fromInt(2147483647));
    scalarTestRun(bounded, {{"0", "input.v integer"},
                            {"1", "ok 1"},
                            {"2147483647", "ok 2147483647"},
                            {"2147483648", "input.v integer"}});
    const auto number = std::make_shared<NumberInputType>(false, JsonNumber::fromInt(1), std::nullopt);
    scalarTestRun(number, {{"0", "input.v number"},
                           {"0.5", "input.v number"},
                           {"1.50", "ok 1.5"},  // a number keeps its value, not its text
                           {"1e2", "ok 100"},
                           {R"("2")", "input.v number"}});
    EXPECT_EQ(input_test::text(JsonValue(integer->identity())),
              QStringLiteral(R"({"kind":"integer","minimum":null,"maximum":null})"));
    EXPECT_EQ(input_test::text(JsonValue(bounded->identity())),
              QStringLiteral(R"({"kind":"integer","minimum":1,"maximum":2147483647})"));
}

TEST(ScalarInputTypesTest, Decimals) {
    const auto decimal = std::make_shared<DecimalInputType>(256);
    scalarTestRun(decimal, {
                               {"0.10", R"(ok "0.10")"},
                               {R"("12.300")", R"(ok "12.300")"},
                               {"1.5e1", R"(ok "15")"},
                               {"1.25e1", R"(ok "12.5")"},
                               {"-2e-3", R"(ok "-0.002")"},
                               {"7", R"(ok "7")"},
                               {"-0", R"(ok "-0")"},
                               {R"({"value":1.50})", R"(ok "1.50")"},
                               {R"("1e3")", "input.v decimal_string"},
                               {"1e300", "input.v decimal_string"},
                               {R"("-0")", R"(ok "-0")"},
                               {R"("0012.300")", R"(ok "0012.300")"},
                               {R"(".5")", "input.v decimal_string"},
                               {R"("1.")", "input.v decimal_string"},
                               {R"("+1")", "input.v decimal_string"},
                               {"true", "input.v decimal_string"},
                           });
    EXPECT_EQ(scalarTestParsed(decimal, "1.50"), QStringLiteral("decimal 1.50"));
    EXPECT_EQ(input_test::text(decimal->candidateValue(InputDecimal(QStringLiteral("-3.20")))),
              QStringLiteral(R"("-3.20")"));

    // Digit limits: 3 digits at most, counted without sign and point.
    const auto small = std::make_shared<DecimalInputType>(3);
    scalarTestRun(small, {{R"("-9.99")", R"(ok "-9.99")"},
                          {R"("99.99")", "input.v decimal_string"},
                          {"1e3", "input.v decimal_string"},  // 1000: four digits
                          {"1e2", R"(ok "100")"},
                          {"1e-3", "input.v decimal_string"},  // 0.001: four digits
                          {"1e-2", R"(ok "0.01")"},
                          {"5e4", "input.v decimal_string"}});  // exponent above 3

    struct Expansion {
        const char* text;
        int maxDigits;
        const char* expected;
    } expansions[] = {
        {"1.5e1", 38, "15"},  {"1.25e1", 38, "12.5"}, {"-2e-3", 38, "-0.002"},
        {"1.50", 38, "1.50"}, {"7", 38, "7"},         {"12e+1", 38, "120"},
        {"0.0E0", 38, "0.0"}, {"1e38", 38, nullptr},  {"1x", 38, nullptr},
    };
    for (const auto& e : expansions) {
        const auto out = DecimalInputType::expandNumberText(QString::fromLatin1(e.text), e.maxDigits);
        if (e.expected)
            EXPECT_EQ(out, QString::fromLatin1(e.expected)) << e.text;
        else
            EXPECT_FALSE(out) << e.text;
    }
    EXPECT_EQ(DecimalInputType::expandNumberText(u"1e37", 38), QStringLiteral("1") + QString(37, u'0'));
    // 0. and 35 zeros and 15: 38 digits with the leading zero.
    EXPECT_EQ(DecimalInputType::expandNumberText(u"-1.5e-36", 38),
              QStringLiteral("-0.") + QString(35, u'0') + u"15");
    EXPECT_FALSE(DecimalInputType::expandNumberText(u"-1.5e-36", 37));
    EXPECT_THROW(InputDecimal(QStringLiteral("1e3")), ArgumentError);
}

TEST(ScalarInputTypesTest, Booleans) {
    scalarTestRun(std::make_shared<BooleanInputType>(), {{R"("true")", "ok true"},
                                                         {"false", "ok false"},
                                                         {R"({"value":"false"})", "ok false"},
                                                         {R"("TRUE")", "input.v boolean"},
                                                         {"1", "input.v boolean"}});
}

TEST(ScalarInputTypesTest, DatesAndTurnCalendar) {
    const auto date = std::make_shared<DateInputType>();
    scalarTestRun(date, {{R"("2024-02-29")", R"(ok "2024-02-29")"},
                         {R"("2023-02-29")", "input.v date"},
                         {R"("2024-2-3")", "input.v date"},
                         {R"("2024-02-30")", "input.v date"},
                         {R"("2024-13-01")", "input.v date"},
                         {R"("2024-04-31")", "input.v date"},
                         {R"("1900-02-29")", "input.v date"},
                         {R"("2000-02-29")", R"(ok "2000-02-29")"},
                         {R"("２０２４-02-01")", "input.v date"},
                         {R"("today")", "input.v accepted_turn_calendar"},
                         {R"("今天")", "input.v accepted_turn_calendar"}});

    // Submitted at 2024-12-31 23:30 in UTC+08:00 (15:30 UTC): the local date decides.
    InputEnvironment environment;
    environment.turnCalendar = TurnCalendarContext{QStringLiteral("2024-12-31T15:30:00.000Z"), 480};
    EXPECT_EQ(scalarTestParsed(date, R"("明天")", environment), QStringLiteral(R"("2025-01-01")"));
    EXPECT_EQ(scalarTestParsed(date, R"("tomorrow")", environment), QStringLiteral(R"("2025-01-01")"));
    EXPECT_EQ(scalarTestParsed(date, R"("今天")", environment), QStringLiteral(R"("2024-12-31")"));
    EXPECT_EQ(scalarTestParsed(date, R"("yesterday")", environment), QStringLiteral(R"("2024-12-30")"));
    EXPECT_EQ(scalarTestParsed(date, R"("昨天")", environment), QStringLiteral(R"("2024-12-30")"));

    InputEnvironment broken;
    broken.turnCalendar = TurnCalendarContext{QStringLiteral("2024-12-31T15:30:00"), 480};
    EXPECT_EQ(readField(date, R"("today")", broken), QStringLiteral("input.v accepted_turn_calendar"));
}

TEST(ScalarInputTypesTest, DateTimes) {
    const auto seconds = std::make_shared<DateTimeInputType>(InputDateTimeFormat::businessLocalSeconds,
                                                             InputDateTimeSeparator::spaceOrIso);
    scalarTestRun(seconds, {{R"("2024-05-01 08:30:00")", R"(ok "2024-05-01 08:30:00")"},
                            {R"("2024-05-01T08:30:00")", R"(ok "2024-05-01T08:30:00")"},
                            {R"("2024-05-01 24:00:00")", "input.v datetime"},
                            {R"("2024-05-01 08:60:00")", "input.v datetime"},
                            {R"("2024-05-01 08:30:60")", "input.v datetime"},
                            {R"("2024-05-01 08:30")", "input.v datetime"},
                            {R"("2024-02-30 08:30:00")", "input.v datetime"},
                            {R"("2024-05-01 08:30:00Z")", "input.v datetime"}});
    const auto spaceOnly = std::make_shared<DateTimeInputType>(InputDateTimeFormat::businessLocalSeconds,
                                                               InputDateTimeSeparator::space);
    EXPECT_EQ(readField(spaceOnly, R"("2024-05-01T08:30:00")"), QStringLiteral("input.v datetime"));
    const auto minutes = std::make_shared<DateTimeInputType>(
        InputDateTimeFormat::businessLocalMinuteOrSeconds, InputDateTimeSeparator::iso);
    scalarTestRun(minutes, {{R"("2024-05-01T08:30")", R"(ok "2024-05-01T08:30")"},
                            {R"("2024-05-01T08:30:59")", R"(ok "2024-05-01T08:30:59")"},
                            {R"("2024-05-01 08:30")", "input.v datetime"}});
    const auto offset =
        std::make_shared<DateTimeInputType>(InputDateTimeFormat::offsetIso, InputDateTimeSeparator::space);
    scalarTestRun(offset, {{R"("2024-05-01T08:30:00.5+14:00")", R"(ok "2024-05-01T08:30:00.5+14:00")"},
                           {R"("2024-05-01T08:30:00Z")", R"(ok "2024-05-01T08:30:00Z")"},
                           {R"("2024-05-01T08:30:00-13:59")", R"(ok "2024-05-01T08:30:00-13:59")"},
                           {R"("2024-05-01T08:30:00+14:30")", "input.v datetime"},
                           {R"("2024-05-01T08:30:00+15:00")", "input.v datetime"},
                           {R"("2024-05-01T08:30:00+08:60")", "input.v datetime"},
                           {R"("2024-05-01 08:30:00Z")", "input.v datetime"},
                           {R"("2024-05-01T08:30Z")", "input.v datetime"}});

    EXPECT_EQ(
        input_test::text(JsonValue(seconds->describe())),
        QStringLiteral(
            R"({"kind":"datetime","format":"businessLocalSeconds","separator":"spaceOrIso","timezone":"business_local"})"));
    EXPECT_EQ(input_test::text(JsonValue(offset->identity())),
              QStringLiteral(R"({"kind":"datetime","format":"offsetIso"})"));
    EXPECT_EQ(input_test::text(JsonValue(offset->describe())),
              QStringLiteral(R"({"kind":"datetime","format":"offsetIso","timezone":"explicit_offset"})"));
}

TEST(ScalarInputTypesTest, SafeDocumentNamesAndViewTargets) {
    const auto name = std::make_shared<SafeDocumentNameInputType>(QStringLiteral("pdf"));
    const QString longName = QString(176, u'a') + QStringLiteral(".pdf");  // 180
    scalarTestRun(name, {{R"("月报 2024.pdf")", R"(ok "月报 2024.pdf")"},
                         {R"(" 月报.pdf")", "input.v safe_document_name"},
                         {R"("月报.pdf\u3000")", "input.v safe_document_name"},
                         {R"(".pdf")", "input.v safe_document_name"},
                         {R"("a..b.pdf")", "input.v safe_document_name"},
                         {R"("a/b.pdf")", "input.v safe_document_name"},
                         {R"("a:b.pdf")", "input.v safe_document_name"},
                         {R"("a\tb.pdf")", "input.v safe_document_name"},
                         {R"("a\u007fb.pdf")", "input.v safe_document_name"},
                         {R"("a.PDF")", "input.v safe_document_name"},
                         {R"("apdf")", "input.v safe_document_name"},
                         {R"("")", "input.v safe_document_name"}});
    EXPECT_EQ(readField(name, (QStringLiteral("\"") + longName + u'"').toUtf8().constData()),
              QStringLiteral("ok \"") + longName + u'"');
    EXPECT_EQ(readField(name, (QStringLiteral("\"a") + longName + u'"').toUtf8().constData()),
              QStringLiteral("input.v safe_document_name"));
    EXPECT_EQ(
        input_test::text(JsonValue(name->identity())),
        QStringLiteral(R"({"kind":"text","max_length":180,"extension":"pdf","safe_display_name":true})"));

    const auto target = std::make_shared<BusinessViewTargetTextInputType>(200);
    EXPECT_EQ(readField(target, R"(" \t\u3000 ")"), QStringLiteral("input.v nonempty_text"));
    EXPECT_EQ(scalarTestParsed(target, R"("  A1 ")"), QStringLiteral(R"("A1")"));
    EXPECT_EQ(input_test::text(JsonValue(target->identity())),
              QStringLiteral(R"({"kind":"text","max_length":200,"nonblank":true,"trim":true})"));
}

TEST(ScalarInputTypesTest, EquivalentFormsAreRecorded) {
    auto acceptance = std::make_shared<InputAcceptance>();
    InputEnvironment environment;
    environment.acceptance = acceptance;
    const InputContract contract({InputField(QStringLiteral("qty"), std::make_shared<DecimalInputType>(38)),
                                  InputField(QStringLiteral("flag"), std::make_shared<BooleanInputType>()),
                                  InputField(QStringLiteral("n"), std::make_shared<NumberInputType>(true)),
                                  InputField(QStringLiteral("note"), std::make_shared<TextInputType>())});
    contract.parse(json(R"({"qty":1.5,"flag":"true","n":"3","note":{"value":"x"}})"), environment);
    EXPECT_EQ(
        input_test::text(acceptance->hits()),
        QStringLiteral(
            R"([{"path":"input.qty","rule":"decimal_number"},{"path":"input.flag","rule":"boolean_string"},)"
            R"({"path":"input.n","rule":"integer_string"},{"path":"input.note","rule":"scalar_value"}])"));
    EXPECT_EQ(acceptance->outcome(), QStringLiteral("normalized"));

    auto canonical = std::make_shared<InputAcceptance>();
    environment.acceptance = canonical;
    contract.parse(json(R"({"qty":"1.5","flag":true,"n":3,"note":"x"})"), environment);
    EXPECT_EQ(canonical->outcome(), QStringLiteral("canonical"));
    EXPECT_TRUE(canonical->hits().isEmpty());
}

TEST(ScalarInputTypesTest, StructureTest) {
    struct Case {
        InputTypePtr type;
        const char* raw;
        bool accepted;
    } cases[] = {
        {std::make_shared<TextInputType>(), "null", true},
        {std::make_shared<TextInputType>(), R"("x")", true},
        {std::make_shared<TextInputType>(), R"({"value":"x"})", true},
        {std::make_shared<TextInputType>(), R"({"value":null})", true},
        {std::make_shared<TextInputType>(), R"({"value":1})", false},
        {std::make_shared<TextInputType>(), "1", false},
        {std::make_shared<DecimalInputType>(38), "1.5", true},
        {std::make_shared<DecimalInputType>(38), R"({"value":1.5})", true},
        {std::make_shared<BooleanInputType>(), R"("false")", true},
        {std::make_shared<BooleanInputType>(), R"({"value":"true"})", true},
        {std::make_shared<BooleanInputType>(), R"("yes")", false},
        {std::make_shared<NumberInputType>(true), R"("12")", true},
        {std::make_shared<NumberInputType>(false), R"("12")", false},
        {std::make_shared<NumberInputType>(false), "12.5", true},
        {std::make_shared<DateInputType>(), R"("2024-01-01")", true},
        {std::make_shared<DateInputType>(), "[]", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.type->acceptsStructure(json(c.raw)), c.accepted) << c.raw;
}

}  // namespace
