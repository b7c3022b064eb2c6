#include "ai_harness/core/capability_result_boundary.h"
#include "utils/json_reader.h"
#include "utils/json_writer.h"

#include <gtest/gtest.h>

namespace {

JsonValue boundaryTestJson(const QString& text) {
    return JsonReader::parse(text);
}

CapabilityResultLimits boundaryTestLimits(qint64 maxBytes, bool uncountedTexts = false) {
    CapabilityResultLimits limits;
    limits.maxBytes = maxBytes;
    limits.uncountedTexts = uncountedTexts;
    return limits;
}

JsonValue boundaryTestNulls(int count) {
    JsonArray list;
    for (int i = 0; i < count; ++i)
        list.append(JsonValue());
    return list;
}

// Arrays nested so that the innermost null sits at `depth` (the root at 0).
JsonValue boundaryTestNested(int depth) {
    JsonValue v;
    for (int i = 0; i < depth; ++i)
        v = JsonArray{v};
    return v;
}

TEST(CapabilityResultBoundaryTest, ValueCountDepthAndBytes) {
    using B = CapabilityResultBoundary;
    EXPECT_EQ(B::inspect(JsonObject()), B::accepted);
    // An empty object takes exactly 2 bytes: a limit of 2 passes, 1 does not.
    EXPECT_EQ(B::inspect(JsonObject(), boundaryTestLimits(2)), B::accepted);
    EXPECT_EQ(B::inspect(JsonObject(), boundaryTestLimits(1)), B::tooLarge);
    // {"a":[1,true,null,"x"]}: 2 + 4 ("a" and the colon) + 2 + 3 commas + 1 + 4 + 4 + 3 = 23 bytes.
    const JsonValue sample = boundaryTestJson(QStringLiteral(R"({"a":[1,true,null,"x"]})"));
    ASSERT_EQ(JsonWriter::writeUtf8(sample).size(), 23);
    EXPECT_EQ(B::inspect(sample, boundaryTestLimits(23)), B::accepted);
    EXPECT_EQ(B::inspect(sample, boundaryTestLimits(22)), B::tooLarge);
    // Escapes and non-ASCII count in UTF-8 bytes of the JSON text: "é\n" is 1 + 2 + 2 + 1.
    EXPECT_EQ(B::inspect(JsonValue(QStringLiteral("é\n")), boundaryTestLimits(6)), B::accepted);
    EXPECT_EQ(B::inspect(JsonValue(QStringLiteral("é\n")), boundaryTestLimits(5)), B::tooLarge);

    EXPECT_EQ(B::inspect(boundaryTestNulls(8192)), B::tooLarge);  // 8193 values with the list
    EXPECT_EQ(B::inspect(boundaryTestNulls(8191)), B::accepted);
    EXPECT_EQ(B::inspect(boundaryTestNested(33)), B::tooLarge);
    EXPECT_EQ(B::inspect(boundaryTestNested(32)), B::accepted);

    const JsonValue longText(QString(70000, u'x'));
    EXPECT_EQ(B::inspect(longText), B::tooLarge);
    EXPECT_EQ(B::inspect(longText, boundaryTestLimits(65536, true)), B::accepted);
    JsonObject longKey;
    longKey.insert(QString(70000, u'k'), JsonValue(1));
    EXPECT_EQ(B::inspect(longKey), B::tooLarge);
    EXPECT_EQ(B::inspect(longKey, boundaryTestLimits(65536, true)), B::tooLarge);
    EXPECT_EQ(B::inspect(longText, boundaryTestLimits(196608)), B::accepted);

    // The same object twice is no cycle.
    const JsonValue shared = boundaryTestJson(QStringLiteral(R"({"k":[1,2]})"));
    EXPECT_EQ(B::inspect(JsonArray{shared, shared}), B::accepted);
}

TEST(CapabilityResultBoundaryTest, EquivalenceIgnoresMemberOrderOnly) {
    using B = CapabilityResultBoundary;
    EXPECT_TRUE(B::jsonEquivalent(boundaryTestJson(QStringLiteral(R"({"a":1,"b":[1,2]})")),
                                  boundaryTestJson(QStringLiteral(R"({"b":[1,2],"a":1})"))));
    EXPECT_FALSE(B::jsonEquivalent(boundaryTestJson(QStringLiteral("[1,2]")),
                                   boundaryTestJson(QStringLiteral("[2,1]"))));
    EXPECT_FALSE(
        B::jsonEquivalent(boundaryTestJson(QStringLiteral("1")), boundaryTestJson(QStringLiteral("1.0"))));
    EXPECT_FALSE(B::jsonEquivalent(JsonValue(1), JsonValue(1.0)));
    EXPECT_FALSE(B::jsonEquivalent(JsonValue("1"), JsonValue(1)));
    // Numbers compare by value, so a trailing fraction zero does not matter.
    EXPECT_TRUE(B::jsonEquivalent(boundaryTestJson(QStringLiteral(R"({"q":1.50})")),
                                  boundaryTestJson(QStringLiteral(R"({"q":1.5})"))));
    EXPECT_TRUE(B::jsonEquivalent(boundaryTestJson(QStringLiteral(R"({"x":{"d":1,"c":{"b":2,"a":3}}})")),
                                  boundaryTestJson(QStringLiteral(R"({"x":{"c":{"a":3,"b":2},"d":1}})"))));
    EXPECT_EQ(JsonWriter::write(B::canonicalJson(
                  boundaryTestJson(QStringLiteral(R"({"b":{"z":0,"é":1},"a":[{"y":1,"x":2}]})")))),
              QStringLiteral(R"({"a":[{"x":2,"y":1}],"b":{"z":0,"é":1}})"));
}

// Expected texts printed by an independent runtime that writes doubles this way.
TEST(CapabilityResultBoundaryTest, CompactNumbersByValue) {
    struct Case {
        const char* source;
        const char* compact;
    } cases[] = {
        {"1", "1"},
        {"-0", "0"},
        {"9223372036854775807", "9223372036854775807"},
        {"1.0", "1.0"},
        {"1.50", "1.5"},
        {"1e2", "100.0"},
        {"1e21", "1e+21"},
        {"1e20", "100000000000000000000.0"},
        {"123456789.125", "123456789.125"},
        {"0.000001", "0.000001"},
        {"1e-7", "1e-7"},
        {"1.5e-7", "1.5e-7"},
        {"-2.5", "-2.5"},
        {"-0.0", "-0.0"},
        {"5e-324", "5e-324"},
        {"1.7976931348623157e308", "1.7976931348623157e+308"},
        {"0.1", "0.1"},
        {"123e-20", "1.23e-18"},
        {"12345678901234567890", "12345678901234567000.0"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CapabilityResultBoundary::compactJson(boundaryTestJson(QString::fromLatin1(c.source))),
                  QString::fromLatin1(c.compact))
            << c.source;
    }
    EXPECT_EQ(CapabilityResultBoundary::compactJson(
                  boundaryTestJson(QStringLiteral(R"({"b":"\u0001\"\\/","a":[true,null,2.0]})"))),
              QStringLiteral(R"({"b":"\u0001\"\\/","a":[true,null,2.0]})"));
}

}  // namespace
