#include "utils/decimal.h"
#include "utils/errors.h"
#include "utils/json_reader.h"
#include "utils/rebuild_template_reader.h"

#include <gtest/gtest.h>
#include <functional>

namespace {

QString readerFailure(const std::function<void()>& read) {
    try {
        read();
    } catch (const FormatException& error) {
        return error.message();
    }
    return QStringLiteral("<passed>");
}

JsonValue readerJson(const char* text) {
    return JsonReader::parse(QString::fromUtf8(text));
}

}  // namespace

TEST(RebuildTemplateReaderTest, ExactDecimalAcceptsOnlyPlainDecimalTexts) {
    struct Case {
        const char* json;
        bool positive;
        const char* expected;  // the value, or the failure message
    };
    const Case cases[] = {
        {R"("-0.50")", false, "-0.5"},
        {R"("12")", false, "12"},
        {R"("0.25")", true, "0.25"},
        {R"("1e3")", false, "exact_decimal_string_required"},
        {R"(".5")", false, "exact_decimal_string_required"},
        {R"("5.")", false, "exact_decimal_string_required"},
        {R"(" 5")", false, "exact_decimal_string_required"},
        {R"("５")", false, "exact_decimal_string_required"},
        {"5", false, "exact_decimal_string_required"},
        {"null", false, "exact_decimal_string_required"},
        {R"("0")", true, "positive_decimal_required"},
        {R"("0.00")", true, "positive_decimal_required"},
        {R"("-1")", true, "positive_decimal_required"},
    };
    for (const Case& c : cases) {
        QString result;
        try {
            result = RebuildTemplateReader::exactDecimal(readerJson(c.json), c.positive).toString();
        } catch (const FormatException& error) {
            result = error.message();
        }
        EXPECT_EQ(result, QString::fromUtf8(c.expected)) << c.json;
    }
}

TEST(RebuildTemplateReaderTest, TextReturnsUntrimmedValueAndNamesMissingKeys) {
    const JsonObject map = readerJson(R"({"id":"  a b ","blank":" \t ","number":5})").toObject();
    EXPECT_EQ(RebuildTemplateReader::text(map, QStringLiteral("id")), QStringLiteral("  a b "));
    EXPECT_EQ(readerFailure([&] { RebuildTemplateReader::text(map, QStringLiteral("blank")); }),
              QStringLiteral("required_blank"));
    EXPECT_EQ(readerFailure([&] { RebuildTemplateReader::text(map, QStringLiteral("number")); }),
              QStringLiteral("required_number"));
    EXPECT_EQ(readerFailure([&] { RebuildTemplateReader::text(map, QStringLiteral("name")); }),
              QStringLiteral("required_name"));
}

TEST(RebuildTemplateReaderTest, FieldsListsUnknownKeysInMapOrder) {
    const JsonObject map = readerJson(R"({"zeta":1,"id":"x","alpha":2})").toObject();
    const QSet<QString> allowed{QStringLiteral("id")};
    EXPECT_EQ(readerFailure([&] { RebuildTemplateReader::fields(map, allowed, QStringLiteral("manifest.json")); }),
              QStringLiteral("manifest.json：不支持的字段：zeta、alpha。请检查字段拼写或客户端版本。"));
    EXPECT_EQ(readerFailure([&] { RebuildTemplateReader::fields(map, allowed); }),
              QStringLiteral("不支持的字段：zeta、alpha。请检查字段拼写或客户端版本。"));
    EXPECT_EQ(readerFailure([&] {
                  RebuildTemplateReader::fields(map, {QStringLiteral("id"), QStringLiteral("zeta"),
                                                      QStringLiteral("alpha")});
              }),
              QStringLiteral("<passed>"));
}

TEST(RebuildTemplateReaderTest, ShapeReadersRefuseOtherShapes) {
    EXPECT_EQ(readerFailure([] { RebuildTemplateReader::array(readerJson("{}")); }), QStringLiteral("array_required"));
    EXPECT_EQ(readerFailure([] { RebuildTemplateReader::object(readerJson("[]")); }),
              QStringLiteral("object_required"));
    EXPECT_EQ(readerFailure([] { RebuildTemplateReader::strings(readerJson(R"(["a",""])")); }),
              QStringLiteral("string_required"));
    EXPECT_EQ(readerFailure([] { RebuildTemplateReader::strings(readerJson(R"(["a",1])")); }),
              QStringLiteral("string_required"));
    EXPECT_EQ(readerFailure([] { RebuildTemplateReader::strings(readerJson("null")); }),
              QStringLiteral("array_required"));
    EXPECT_EQ(RebuildTemplateReader::strings(readerJson(R"([" a","b"])")),
              (QStringList{QStringLiteral(" a"), QStringLiteral("b")}));
}
