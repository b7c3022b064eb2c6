#include "model/search_data_snapshot.h"
#include "utils/errors.h"
#include "utils/json_reader.h"
#include "utils/json_writer.h"

#include <gtest/gtest.h>
#include <cmath>
#include <functional>
#include <limits>

namespace {

using Entry = SearchDataSnapshotEntry;

JsonValue snapshotJson(const char* text) {
    return JsonReader::parse(QByteArray(text));
}

QString snapshotFailure(const std::function<void()>& build) {
    try {
        build();
    } catch (const FormatException& e) {
        return e.message();
    }
    return QStringLiteral("<no failure>");
}

Entry snapshotEntry(const QString& key, JsonValue value = JsonValue("v")) {
    return Entry(key, QStringLiteral("名称"), QStringLiteral("显示"), std::move(value));
}

// `depth` arrays around a number: the number sits at level `depth`.
JsonValue snapshotNested(int depth) {
    JsonValue value(1);
    for (int i = 0; i < depth; ++i)
        value = JsonValue(JsonArray{value});
    return value;
}

TEST(SearchDataSnapshot, CanonicalWhateverTheOrder) {
    const SearchDataSnapshot a(
        {snapshotEntry(QStringLiteral("simple#id")), snapshotEntry(QStringLiteral("like#code"))},
        snapshotJson(R"({"sortProp":"id","sortType":"desc"})").toObject());
    const SearchDataSnapshot b(
        {snapshotEntry(QStringLiteral("like#code")), snapshotEntry(QStringLiteral("simple#id"))},
        snapshotJson(R"({"sortType":"desc","sortProp":"id"})").toObject());
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.hash(), b.hash());
    EXPECT_EQ(a.entries().front().key(), QStringLiteral("like#code"));
    EXPECT_EQ(
        a.canonicalJson(),
        QStringLiteral(
            R"({"searchData":[{"key":"like#code","name":"名称","text":"显示","value":"v","is_sider":false},)"
            R"({"key":"simple#id","name":"名称","text":"显示","value":"v","is_sider":false}],)"
            R"("searchParames":{"sortProp":"id","sortType":"desc"}})"));
    ASSERT_TRUE(a[QStringLiteral("simple#id")]);
    EXPECT_FALSE(a[QStringLiteral("simple#nope")]);
}

TEST(SearchDataSnapshot, DecimalsAndDatesAreHeldAsText) {
    const SearchDataSnapshot decimal(
        {snapshotEntry(QStringLiteral("k"), Entry::decimalValue(Decimal::parse(u"1.50")))});
    const SearchDataSnapshot text({snapshotEntry(QStringLiteral("k"), JsonValue("1.5"))});
    EXPECT_EQ(decimal, text);
    const IsoDateTime date(2024, 5, 1, 8, 30);
    EXPECT_EQ(Entry::dateValue(date), JsonValue(date.toString()));
    EXPECT_EQ(snapshotFailure([] { Entry::realValue(std::numeric_limits<double>::infinity()); }),
              QStringLiteral("search data numbers must be finite"));
    EXPECT_EQ(snapshotFailure([] { Entry::realValue(std::nan("")); }),
              QStringLiteral("search data numbers must be finite"));
}

TEST(SearchDataSnapshot, ToJsonIsAFreshCopy) {
    const SearchDataSnapshot snapshot({snapshotEntry(QStringLiteral("k"))});
    JsonObject copy = snapshot.toJson();
    copy.insert(QStringLiteral("searchParames"), JsonValue("changed"));
    JsonObject entry = snapshot.entries().front().toJson();
    entry.insert(QStringLiteral("value"), JsonValue("changed"));
    EXPECT_EQ(snapshot.toJson()[u"searchParames"], JsonValue(JsonObject()));
    EXPECT_EQ(snapshot.entries().front().value(), JsonValue("v"));
}

TEST(SearchDataSnapshot, LimitsAndTheirTexts) {
    const QString key4096(4096, QChar(u'键'));
    QString emoji4096;
    for (int i = 0; i < 4096; ++i)
        emoji4096 += QString::fromUtf8("😀");  // two UTF-16 units each
    std::vector<Entry> entries128;
    for (int i = 0; i < 128; ++i)
        entries128.push_back(Entry(QStringLiteral("k%1").arg(i), std::nullopt, std::nullopt, JsonValue()));
    EXPECT_NO_THROW(SearchDataSnapshot{entries128});
    EXPECT_NO_THROW(Entry(key4096, QString(), QString(), JsonValue("")));
    EXPECT_NO_THROW(Entry(emoji4096, std::nullopt, std::nullopt, JsonValue()));
    EXPECT_NO_THROW(Entry(QStringLiteral("k"), std::nullopt, std::nullopt, snapshotNested(8)));

    struct Case {
        const char* name;
        std::function<void()> build;
        QString failure;
    };
    const std::vector<Case> cases = {
        {"129 filters",
         [&] {
             auto more = entries128;
             more.push_back(Entry(QStringLiteral("k999"), std::nullopt, std::nullopt, JsonValue()));
             SearchDataSnapshot{more};
         },
         QStringLiteral("too many search filters")},
        {"key of 4097 code points", [&] { Entry(key4096 + u'x', std::nullopt, std::nullopt, JsonValue()); },
         QStringLiteral("invalid filter key")},
        {"empty key", [] { Entry(QString(), std::nullopt, std::nullopt, JsonValue()); },
         QStringLiteral("invalid filter key")},
        {"long name", [&] { Entry(QStringLiteral("k"), key4096 + u'x', std::nullopt, JsonValue()); },
         QStringLiteral("invalid filter name")},
        {"long text value",
         [&] { Entry(QStringLiteral("k"), std::nullopt, std::nullopt, JsonValue(key4096 + u'x')); },
         QStringLiteral("invalid search data value")},
        {"empty object key",
         [] { Entry(QStringLiteral("k"), std::nullopt, std::nullopt, snapshotJson(R"({"":1})")); },
         QStringLiteral("invalid search data object key")},
        {"level 9",
         [] {
             Entry(QStringLiteral("k"), std::nullopt, std::nullopt, JsonValue(JsonArray{snapshotNested(8)}));
         },
         QStringLiteral("search data value is nested too deeply")},
        {"null at level 9",
         [] {
             JsonValue value;
             for (int i = 0; i < 9; ++i)
                 value = JsonValue(JsonArray{value});
             Entry(QStringLiteral("k"), std::nullopt, std::nullopt, value);
         },
         QStringLiteral("search data value is nested too deeply")},
        {"duplicate key",
         [] {
             SearchDataSnapshot({snapshotEntry(QStringLiteral("k")), snapshotEntry(QStringLiteral("k"))});
         },
         QStringLiteral("duplicate search filter key")},
        {"pageSize parameter",
         [] { SearchDataSnapshot({}, snapshotJson(R"({"pageSize":null})").toObject()); },
         QStringLiteral("result-slice parameters do not belong in a search data snapshot")},
        {"129 parameters",
         [] {
             JsonObject parameters;
             for (int i = 0; i < 129; ++i)
                 parameters.insert(QStringLiteral("p%1").arg(i), JsonValue(i));
             SearchDataSnapshot({}, parameters);
         },
         QStringLiteral("too many search parameters")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(snapshotFailure(c.build), c.failure) << c.name;
}

TEST(SearchDataSnapshot, ValueBudgetCoversTheWholeSnapshot) {
    // 1000 elements in a condition and 24 in the parameters: 1024 in all.
    const auto array = [](int n) {
        JsonArray values;
        for (int i = 0; i < n; ++i)
            values.append(JsonValue(0));
        return JsonValue(std::move(values));
    };
    const auto build = [&](int parameterValues) {
        SearchDataSnapshot({Entry(QStringLiteral("k"), std::nullopt, std::nullopt, array(1000))},
                           JsonObject{{QStringLiteral("list"), array(parameterValues)}});
    };
    EXPECT_NO_THROW(build(23));  // 1000 + 1 key + 23
    EXPECT_EQ(snapshotFailure([&] { build(24); }), QStringLiteral("too many search data values"));
}

TEST(SearchDataSnapshot, CanonicalSizeLimit) {
    // Five conditions of 4096 three-byte characters, then one of "a"s that fills the rest.
    const auto build = [](qsizetype fill) {
        std::vector<Entry> entries;
        for (int i = 0; i < 5; ++i)
            entries.push_back(Entry(QStringLiteral("k%1").arg(i), std::nullopt, std::nullopt,
                                    JsonValue(QString(4096, QChar(u'键')))));
        entries.push_back(
            Entry(QStringLiteral("k5"), std::nullopt, std::nullopt, JsonValue(QString(fill, u'a'))));
        return SearchDataSnapshot(entries);
    };
    const qsizetype room = SearchDataSnapshot::maxCanonicalBytes - build(0).canonicalJson().toUtf8().size();
    ASSERT_GT(room, 0);
    ASSERT_LE(room, 4096);
    EXPECT_EQ(build(room).canonicalJson().toUtf8().size(), SearchDataSnapshot::maxCanonicalBytes);
    EXPECT_EQ(snapshotFailure([&] { build(room + 1); }), QStringLiteral("search data snapshot is too large"));
}

}  // namespace
