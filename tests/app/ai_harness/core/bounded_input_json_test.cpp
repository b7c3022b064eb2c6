#include "ai_harness/core/bounded_input_json.h"
#include "utils/errors.h"

#include <gtest/gtest.h>

namespace {

QString boundedDecodeError(const QString& text, qint64 bound = 1 << 24) {
    try {
        BoundedInputJson::decodeObject(text, bound);
    } catch (const FormatException& e) {
        return e.message();
    }
    return QStringLiteral("<accepted>");
}

QString boundedInvalidAt(qsizetype offset) {
    return QStringLiteral("Invalid JSON at offset %1").arg(offset);
}

TEST(BoundedInputJsonTest, SyntaxFailuresAndOffsets) {
    const QString expectedObject = QStringLiteral("Expected one JSON object at $");
    struct Case {
        QString text;
        QString error;
    } cases[] = {
        {QString(), boundedInvalidAt(0)},
        {QStringLiteral("  "), boundedInvalidAt(2)},
        {QStringLiteral("[1,2]"), expectedObject},
        {QStringLiteral("42"), expectedObject},
        {QStringLiteral(R"("text")"), expectedObject},
        {QStringLiteral(R"({"a":1} x)"), expectedObject},
        {QStringLiteral(R"({"a":1}{})"), expectedObject},
        {QStringLiteral("{\"a\":1}\u00a0"), expectedObject},  // only four blank characters are skipped
        {QStringLiteral(" \t\r\n{\"a\":1} \t\r\n"), QStringLiteral("<accepted>")},
        {QStringLiteral(R"({"a":1,"a":2})"), QStringLiteral("Duplicate key at offset 10")},
        {QStringLiteral(R"({"a":1,"\u0061":2})"), QStringLiteral("Duplicate key at offset 15")},
        {QStringLiteral(R"({"a":1,})"), boundedInvalidAt(7)},
        {QStringLiteral(R"({"a":[1,]})"), boundedInvalidAt(8)},
        {QStringLiteral(R"({"n":1e400})"), boundedInvalidAt(10)},
        {QStringLiteral(R"({"n":012})"), boundedInvalidAt(6)},
        {QStringLiteral(R"({"n":-})"), boundedInvalidAt(5)},
        {QStringLiteral(R"({"n":.5})"), boundedInvalidAt(5)},
        {QStringLiteral(R"({"n":1.})"), boundedInvalidAt(6)},
        {QStringLiteral(R"({"n":1e})"), boundedInvalidAt(6)},
        {QStringLiteral(R"({"n":nul})"), boundedInvalidAt(5)},
        {QStringLiteral("{\"s\":\"a\tb\"}"), boundedInvalidAt(8)},
        {QStringLiteral(R"({"s":"a\tb"})"), QStringLiteral("<accepted>")},
        {QStringLiteral(R"({"s":"\q"})"), boundedInvalidAt(9)},
        {QStringLiteral(R"({"s":"\u00g1"})"), boundedInvalidAt(13)},
        {QStringLiteral(R"({"s":"abc)"), boundedInvalidAt(9)},
        {QStringLiteral(R"({"s":"abc\)"), boundedInvalidAt(10)},
        {QStringLiteral(R"({1:2})"), boundedInvalidAt(1)},
        {QStringLiteral(R"({"a" 1})"), boundedInvalidAt(5)},
        {QStringLiteral(R"({"中文":1,"中文":2})"), QStringLiteral("Duplicate key at offset 12")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(boundedDecodeError(c.text), c.error);
    }
}

TEST(BoundedInputJsonTest, ByteBoundIsTestedFirstOnUtf8Bytes) {
    // "中" takes 3 UTF-8 bytes and "😀" 4, with 7 ASCII characters around them.
    const QString text = QStringLiteral(R"({"中":"😀"})");
    const qint64 bytes = text.toUtf8().size();
    ASSERT_EQ(bytes, 14);
    EXPECT_EQ(BoundedInputJson::utf8Length(text), bytes);
    EXPECT_NO_THROW(BoundedInputJson::decodeObject(text, bytes));
    EXPECT_EQ(boundedDecodeError(text, bytes - 1), QStringLiteral("Arguments exceed byte limit at $"));
    // Not JSON at all, but over the bound: the bound is reported.
    EXPECT_EQ(boundedDecodeError(QStringLiteral("xxxxx"), 4),
              QStringLiteral("Arguments exceed byte limit at $"));
    EXPECT_EQ(boundedDecodeError(QStringLiteral("xxxx"), 4), boundedInvalidAt(0));
    // An unpaired surrogate counts as U+FFFD.
    EXPECT_EQ(BoundedInputJson::utf8Length(u"\xd800"
                                           u"a"),
              4);

    for (qint64 bound : {0, -1}) {
        try {
            BoundedInputJson::decodeObject(u"{}", bound);
            ADD_FAILURE() << "bound " << bound << " accepted";
        } catch (const ArgumentError& e) {
            EXPECT_EQ(e.message(), QStringLiteral("JSON limits must be positive"));
        }
    }
}

TEST(BoundedInputJsonTest, DepthAndValueLimits) {
    auto nested = [](int arrays) -> QString {
        return QStringLiteral("{\"a\":") + QString(arrays, u'[') + QString(arrays, u']') + u'}';
    };
    EXPECT_EQ(boundedDecodeError(nested(63)), QStringLiteral("<accepted>"));
    EXPECT_EQ(boundedDecodeError(nested(64)), boundedInvalidAt(5 + 63));  // the innermost opening bracket
    // A scalar may sit at depth 64.
    EXPECT_EQ(
        boundedDecodeError(QStringLiteral("{\"a\":") + QString(63, u'[') + u'1' + QString(63, u']') + u'}'),
        QStringLiteral("<accepted>"));

    auto objectWith = [](int members) -> QString {
        QString s = QStringLiteral("{");
        for (int i = 0; i < members; ++i)
            s += (i ? QStringLiteral(",\"k%1\":0") : QStringLiteral("\"k%1\":0")).arg(i);
        return s + u'}';
    };
    const QString full = objectWith(99999);
    EXPECT_EQ(BoundedInputJson::decodeObject(full, 1 << 24).size(), 99999);
    const QString tooMany = objectWith(100000);
    EXPECT_EQ(boundedDecodeError(tooMany), boundedInvalidAt(tooMany.lastIndexOf(u':') + 1));
}

TEST(BoundedInputJsonTest, NumbersKeepTheirSourceText) {
    const JsonObject o = BoundedInputJson::decodeObject(
        QStringLiteral(R"({"d":1.50,"e":1e2,"z":-0,"i":7,"big":12345678901234567890,"tiny":1e-400})"), 1000);
    const JsonValue& d = BoundedInputJson::inputValue(o, u"d");
    ASSERT_TRUE(d.isNumber());
    EXPECT_EQ(d.toNumber().text(), QStringLiteral("1.50"));
    EXPECT_DOUBLE_EQ(d.toNumber().toDouble(), 1.5);
    EXPECT_FALSE(d.toNumber().isInteger());
    EXPECT_FALSE(BoundedInputJson::inputValue(o, u"e").toNumber().isInteger());
    EXPECT_TRUE(BoundedInputJson::inputValue(o, u"z").toNumber().isInteger());
    EXPECT_EQ(BoundedInputJson::inputValue(o, u"i").toNumber().toInt(), 7);
    EXPECT_FALSE(BoundedInputJson::inputValue(o, u"big").toNumber().isInteger());
    EXPECT_EQ(BoundedInputJson::inputValue(o, u"tiny").toNumber().toDouble(), 0.0);
    EXPECT_TRUE(BoundedInputJson::inputValue(o, u"missing").isNull());
    EXPECT_EQ(BoundedInputJson::canonicalJson(o),
              QStringLiteral(R"({"big":12345678901234567890,"d":1.50,"e":1e2,"i":7,"tiny":1e-400,"z":-0})"));

    const JsonObject frozen = BoundedInputJson::freezeObject(o);
    EXPECT_EQ(BoundedInputJson::inputValue(frozen, u"d").toNumber().text(), QStringLiteral("1.50"));
    const JsonObject copy =
        BoundedInputJson::copyObject(o, [](const QString& k) { return k == u"d" || k == u"z"; });
    EXPECT_EQ(BoundedInputJson::canonicalJson(copy), QStringLiteral(R"({"d":1.50,"z":-0})"));
    EXPECT_EQ(copy.keys(), (QStringList{"d", "z"}));  // source order, not sorted
    EXPECT_EQ(BoundedInputJson::copyObject(o).keys(), o.keys());

    const JsonValue list = BoundedInputJson::decodeObject(u"{\"l\":[1.0,2]}", 100).value(u"l");
    EXPECT_EQ(BoundedInputJson::inputValue(list.toArray(), 0).toNumber().text(), QStringLiteral("1.0"));
    EXPECT_TRUE(BoundedInputJson::inputValue(list.toArray(), 5).isNull());
}

TEST(BoundedInputJsonTest, CanonicalTextSortsKeysByCodeUnits) {
    const QString source = QStringLiteral(
        "{ \"b\" : 2 , \"a\" : true, \"Ａ\":[1.50, -0, 1E2, \"x\\u0001\\/y\\u007f\"], "
        "\"😀\":{\"z\":null,\"é\":\"中\"}, \"A\":\"tab\\there\", \"aa\":{} }");
    const JsonObject o = BoundedInputJson::decodeObject(source, 1000);
    // Expected text computed independently (sorted by UTF-16 code units, compact, raw non-ASCII).
    const QString expected =
        QStringLiteral(
            R"({"A":"tab\there","a":true,"aa":{},"b":2,"😀":{"z":null,"é":"中"},"Ａ":[1.50,-0,1E2,"x\u0001/y)") +
        QChar(0x7f) + QStringLiteral(R"("]})");
    EXPECT_EQ(BoundedInputJson::canonicalJson(o), expected);
    // Canonical text decodes to the same canonical text.
    EXPECT_EQ(BoundedInputJson::canonicalJson(BoundedInputJson::decodeObject(expected, 1000)), expected);

    EXPECT_EQ(BoundedInputJson::canonicalJson(BoundedInputJson::decodeObject(u"{\"b\":2,\"a\":true}", 100)),
              QStringLiteral(R"({"a":true,"b":2})"));
    EXPECT_EQ(BoundedInputJson::canonicalJson(BoundedInputJson::decodeObject(u"{\"s\":\"\\ud800\"}", 100)),
              QStringLiteral(R"({"s":"\ud800"})"));
    // 1.50 and 1.5 are different texts; equality by value is left to the choice kind.
    EXPECT_NE(BoundedInputJson::canonicalJson(BoundedInputJson::decodeObject(u"{\"n\":1.50}", 100)),
              BoundedInputJson::canonicalJson(BoundedInputJson::decodeObject(u"{\"n\":1.5}", 100)));
}

}  // namespace
