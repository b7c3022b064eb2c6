#include "utils/enum_table.h"
#include "utils/errors.h"
#include "utils/json_fields.h"
#include "utils/json_reader.h"
#include "utils/json_writer.h"

#include <gtest/gtest.h>

namespace {

JsonValue parse(const char* text) { return JsonReader::parse(QString::fromUtf8(text)); }

// A small record in the strict manner, written with every key.
struct SampleVo {
    std::optional<qint64> id;
    std::optional<QString> name;
    std::optional<Decimal> qty;
    std::optional<bool> enabled;
    std::optional<std::vector<qint64>> tagIds;

    static SampleVo fromJson(const JsonValue& json) {
        StrictJsonReader r(json, u"SampleVo");
        SampleVo v;
        v.id = r.integer(u"id");
        v.name = r.string(u"name");
        v.qty = r.decimal(u"qty");
        v.enabled = r.boolean(u"enabled");
        v.tagIds = r.list<qint64>(u"tagIds", &StrictJsonReader::integerValue);
        return v;
    }
    JsonValue toJson() const {
        JsonRecordWriter w;
        w.put(QStringLiteral("id"), id)
            .put(QStringLiteral("name"), name)
            .put(QStringLiteral("qty"), qty)
            .put(QStringLiteral("enabled"), enabled)
            .putList(QStringLiteral("tagIds"), tagIds, [](qint64 i) { return JsonValue(i); });
        return w.toValue();
    }
};

TEST(StrictJsonReaderTest, ReadsAndWritesEveryKey) {
    const auto vo = SampleVo::fromJson(parse(R"({"qty":"1.500","id":7.9,"name":"轴承","tagIds":[1,2.0]})"));
    EXPECT_EQ(vo.id, 7);  // fraction dropped
    EXPECT_EQ(vo.qty->toString(), QStringLiteral("1.5"));
    EXPECT_FALSE(vo.enabled.has_value());
    EXPECT_EQ(JsonWriter::write(vo.toJson()),
              QStringLiteral(R"({"id":7,"name":"轴承","qty":"1.5","enabled":null,"tagIds":[1,2]})"));
    // Null and missing are both absent.
    const auto empty = SampleVo::fromJson(parse(R"({"name":null})"));
    EXPECT_FALSE(empty.name.has_value());
    EXPECT_EQ(JsonWriter::write(empty.toJson()),
              QStringLiteral(R"({"id":null,"name":null,"qty":null,"enabled":null,"tagIds":null})"));
}

TEST(StrictJsonReaderTest, AWrongTypeFailsTheWholeRead) {
    for (const char* bad : {
             R"([])",                      // not an object
             R"({"id":"7"})",              // text for an integer
             R"({"qty":1.5})",             // number for a decimal
             R"({"qty":"1,5"})",           // unreadable decimal text
             R"({"name":3})",              // number for a text
             R"({"enabled":"true"})",      // text for a boolean
             R"({"tagIds":{}})",           // object for a list
             R"({"tagIds":[1,null]})",     // null element
             R"({"id":1e300})",            // beyond 64 bits
         }) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(SampleVo::fromJson(parse(bad)), FormatException);
    }
}

TEST(LenientJsonReaderTest, DefaultsAndParsedTexts) {
    const LenientJsonReader r(parse(R"({"a":"12","b":"x","c":3.7,"d":null,"e":true,"f":"2.50","g":"true"})"));
    EXPECT_EQ(r.integer(u"a"), 12);
    EXPECT_EQ(r.integer(u"b"), 0);
    EXPECT_EQ(r.integer(u"c"), 3);
    EXPECT_EQ(r.integer(u"missing"), 0);
    EXPECT_EQ(r.string(u"c"), QStringLiteral("3.7"));
    EXPECT_TRUE(r.string(u"d").isEmpty());
    EXPECT_EQ(r.decimal(u"f").toString(), QStringLiteral("2.5"));
    EXPECT_EQ(r.decimal(u"c").toString(), QStringLiteral("3.7"));
    EXPECT_TRUE(r.decimal(u"b").isZero());
    EXPECT_DOUBLE_EQ(r.number(u"a"), 12.0);
    EXPECT_TRUE(r.boolean(u"e"));
    EXPECT_TRUE(r.boolean(u"g"));
    EXPECT_FALSE(r.boolean(u"a"));
    // Not an object at all: every member reads as its default.
    const LenientJsonReader none(parse("[1]"));
    EXPECT_TRUE(none.string(u"a").isEmpty());
}

TEST(JsonRecordWriterTest, OmitsAbsentMembersWhenAsked) {
    JsonRecordWriter w(JsonRecordWriter::Absent::Omit);
    w.put(QStringLiteral("a"), std::optional<QString>()).put(QStringLiteral("b"), std::optional<qint64>(2));
    EXPECT_EQ(JsonWriter::write(w.toValue()), QStringLiteral(R"({"b":2})"));
}

enum class SampleColour { Red, Green };

TEST(EnumTableTest, NamesCodesLabels) {
    const EnumTable<SampleColour> table{{SampleColour::Red, QStringLiteral("red"), 1, QStringLiteral("红")},
                                        {SampleColour::Green, QStringLiteral("green"), 2, QStringLiteral("绿")}};
    EXPECT_EQ(table.name(SampleColour::Green), QStringLiteral("green"));
    EXPECT_EQ(table.code(SampleColour::Green), 2);
    EXPECT_EQ(table.label(SampleColour::Red), QStringLiteral("红"));
    EXPECT_EQ(table.fromName(u"green"), SampleColour::Green);
    EXPECT_EQ(table.fromCode(1), SampleColour::Red);
    EXPECT_FALSE(table.fromName(u"Green").has_value());
    EXPECT_FALSE(table.fromCode(3).has_value());
    EXPECT_EQ(table.values().size(), 2u);
}

}  // namespace
