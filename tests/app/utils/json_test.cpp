#include "utils/errors.h"
#include "utils/json_reader.h"
#include "utils/json_writer.h"

#include <gtest/gtest.h>
#include <cmath>
#include <thread>
#include <vector>

namespace {

QString parseError(const QString& text, const JsonReadOptions& options = {}) {
    try {
        JsonReader::parse(QStringView(text), options);
    } catch (const FormatException& e) {
        return e.message();
    }
    return QStringLiteral("<no error>");
}

QString parseUtf8Error(const QByteArray& text, const JsonReadOptions& options = {}) {
    try {
        JsonReader::parse(text, options);
    } catch (const FormatException& e) {
        return e.message();
    }
    return QStringLiteral("<no error>");
}

// Text in, compact text out: keys keep their order, numbers their text, non-ASCII stays raw.
TEST(JsonRoundTrip, KeepsOrderNumberTextsAndRawText) {
    struct Case {
        const char* input;
        const char* output;
    } cases[] = {
        {R"({"b":1,"a":2})", R"({"b":1,"a":2})"},
        {R"( { "z" : [ 1 , 2.50 , -0 , 1e2 , 1E-7 ] } )", R"({"z":[1,2.50,-0,1e2,1E-7]})"},
        {R"({"名称":"螺丝 Φ12"})", R"({"名称":"螺丝 Φ12"})"},
        {R"(["\u00e9\/\b\f\n\r\t\"\\"])", "[\"é/\\b\\f\\n\\r\\t\\\"\\\\\"]"},
        {R"(["\u0001\u001f"])", R"(["\u0001\u001f"])"},
        {R"(["\ud83d\ude00"])", "[\"😀\"]"},
        {R"(["\ud800x"])", R"(["\ud800x"])"},  // unpaired surrogate is escaped back
        {R"([true,false,null,{},[]])", R"([true,false,null,{},[]])"},
        {R"(12345678901234567890)", R"(12345678901234567890)"},
        {R"("")", R"("")"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        const JsonValue v = JsonReader::parse(QString::fromUtf8(c.input));
        EXPECT_EQ(JsonWriter::write(v), QString::fromUtf8(c.output));
        // The same from UTF-8 bytes, read in place, and written straight to UTF-8.
        const JsonValue fromBytes = JsonReader::parse(QByteArray(c.input));
        EXPECT_EQ(fromBytes, v);
        EXPECT_EQ(JsonWriter::writeUtf8(fromBytes), QByteArray(c.output));
        EXPECT_EQ(JsonWriter::writeUtf8(v), QByteArray(c.output));
    }
}

TEST(JsonNumbers, IntegerWhenTheLiteralFitsElseDouble) {
    struct Case {
        const char* text;
        bool integer;
        double value;
    } cases[] = {
        {"0", true, 0},
        {"-12", true, -12},
        {"9223372036854775807", true, 9223372036854775807.0},
        {"9223372036854775808", false, 9223372036854775808.0},
        {"1.0", false, 1.0},
        {"1e2", false, 100.0},
        {"-0.5", false, -0.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const JsonValue v = JsonReader::parse(QString::fromLatin1(c.text));
        const JsonNumber& n = v.toNumber();
        EXPECT_EQ(n.isInteger(), c.integer);
        EXPECT_DOUBLE_EQ(n.toDouble(), c.value);
        EXPECT_EQ(n.text(), QString::fromLatin1(c.text));
    }
    EXPECT_EQ(JsonReader::parse(QStringLiteral("9223372036854775807")).toNumber().toInt(),
              std::numeric_limits<qint64>::max());
}

// Failure offsets are the reader's position, in UTF-16 units.
TEST(JsonErrors, MessagesAndOffsets) {
    struct Case {
        QString text;
        QString error;
    } cases[] = {
        {QString(), QStringLiteral("Invalid JSON at offset 0")},
        {QStringLiteral("  "), QStringLiteral("Invalid JSON at offset 2")},
        {QStringLiteral(R"({"a":1,"a":2})"), QStringLiteral("Duplicate key at offset 10")},
        {QStringLiteral(R"({"a":1,})"), QStringLiteral("Invalid JSON at offset 7")},
        {QStringLiteral(R"({"n":1e400})"), QStringLiteral("Invalid JSON at offset 10")},
        {QStringLiteral(R"({"n":012})"), QStringLiteral("Invalid JSON at offset 6")},
        {QStringLiteral(R"({"n":+1})"), QStringLiteral("Invalid JSON at offset 5")},
        {QStringLiteral(R"({"n":1.})"), QStringLiteral("Invalid JSON at offset 6")},
        {QStringLiteral(R"({"n":tru})"), QStringLiteral("Invalid JSON at offset 5")},
        {QStringLiteral("{\"s\":\"a\tb\"}"),
         QStringLiteral("Invalid JSON at offset 8")},  // after the raw tab
        {QStringLiteral(R"({"s":"\x"})"),
         QStringLiteral("Invalid JSON at offset 9")},  // after the closing quote
        {QStringLiteral(R"({"s":"abc)"), QStringLiteral("Invalid JSON at offset 9")},  // end of text
        {QStringLiteral(R"({"s":"\u12"})"), QStringLiteral("Invalid JSON at offset 11")},
        {QStringLiteral(R"({"中文":1,"中文":2})"), QStringLiteral("Duplicate key at offset 12")},
        {QStringLiteral("[1] x"), QStringLiteral("Invalid JSON at offset 4")},
        {QStringLiteral("[1 2]"), QStringLiteral("Invalid JSON at offset 3")},
        {QStringLiteral("\u00a0[]"), QStringLiteral("Invalid JSON at offset 0")},  // only four blanks count
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(parseError(c.text), c.error);
        EXPECT_EQ(parseUtf8Error(c.text.toUtf8()), c.error);  // offsets in UTF-16 units there too
    }
}

// Objects past the small-object size are checked through a hash, also when a large
// object is nested inside another.
TEST(JsonErrors, DuplicatesInLargeAndNestedObjectsAreFound) {
    auto members = [](int from, int to) -> QString {
        QString s;
        for (int i = from; i < to; ++i)
            s += QStringLiteral("\"k%1\":%1,").arg(i);
        return s;
    };
    const QString inner = u'{' + members(0, 20) + QStringLiteral("\"last\":0}");
    const QString okText = u'{' + members(0, 20) + QStringLiteral("\"inner\":") + inner + u',' +
                           members(20, 30) + QStringLiteral("\"end\":1}");
    const JsonValue ok = JsonReader::parse(QStringView(okText));
    EXPECT_EQ(ok.toObject().size(), 32);
    EXPECT_EQ(ok[u"inner"].toObject().size(), 21);
    const QString dupText = u'{' + members(0, 20) + QStringLiteral("\"inner\":") + inner + u',' +
                            members(20, 30) + QStringLiteral("\"k3\":1}");
    EXPECT_EQ(parseError(dupText), QStringLiteral("Duplicate key at offset %1").arg(dupText.size() - 3));
}

TEST(JsonErrors, DuplicateKeysCanBeAllowedAndTheLastWins) {
    JsonReadOptions options;
    options.rejectDuplicateKeys = false;
    const JsonValue v = JsonReader::parse(QStringLiteral(R"({"a":1,"b":0,"a":2})"), options);
    EXPECT_EQ(JsonWriter::write(v), QStringLiteral(R"({"a":2,"b":0})"));
}

TEST(JsonLimits, DepthAndValueCount) {
    JsonReadOptions options;
    options.maxDepth = 64;
    options.maxValues = 100000;
    // The outer object and 63 arrays: 64 containers are allowed; one more fails at its bracket.
    QString ok = QStringLiteral("{\"a\":") + QString(63, u'[') + QString(63, u']') + u'}';
    EXPECT_NO_THROW(JsonReader::parse(QStringView(ok), options));
    QString deep = QStringLiteral("{\"a\":") + QString(64, u'[') + QString(64, u']') + u'}';
    EXPECT_EQ(parseError(deep, options), QStringLiteral("Invalid JSON at offset %1").arg(5 + 63));

    auto objectWith = [](int members) -> QString {
        QString s = QStringLiteral("{");
        for (int i = 0; i < members; ++i)
            s += (i ? QStringLiteral(",\"k%1\":0") : QStringLiteral("\"k%1\":0")).arg(i);
        return s + u'}';
    };
    EXPECT_NO_THROW(JsonReader::parse(objectWith(99999), options));
    const QString tooMany = objectWith(100000);
    EXPECT_EQ(parseError(tooMany, options),
              QStringLiteral("Invalid JSON at offset %1").arg(tooMany.lastIndexOf(u':') + 1));
}

TEST(JsonWriter, SortsKeysByUtf16CodeUnits) {
    // U+FF21 sorts after U+00E9 by code unit; the astral 😀 (D83D) sorts before U+FF21.
    const JsonValue v =
        JsonReader::parse(QStringLiteral(R"({"b":2,"a":true,"Ａ":1,"é":0,"😀":3,"B":{"y":1,"x":2}})"));
    EXPECT_EQ(JsonWriter::write(v, JsonWriter::KeyOrder::Sorted),
              QStringLiteral(R"({"B":{"x":2,"y":1},"a":true,"b":2,"é":0,"😀":3,"Ａ":1})"));
    EXPECT_EQ(JsonWriter::writeUtf8(JsonValue(QStringLiteral("é"))), QByteArray("\"\xc3\xa9\""));
}

TEST(JsonWriter, KeysSharedAcrossRecordsAreWrittenLikeEveryOtherKey) {
    // Records read from one document share their keys' text; more distinct keys than the
    // writer remembers, escaped and non-ASCII keys, keys in nested objects and sorted order.
    QByteArray text = "[";
    for (int i = 0; i < 300; ++i) {
        if (i)
            text += ',';
        text += "{\"k" + QByteArray::number(i % 97) + "\":" + QByteArray::number(i) +
                R"(,"a\"b":1,"名称":"x","\u00e9":{"id":2,"k0":[{"id":3}]},"id":)" + QByteArray::number(i) +
                "}";
    }
    text += "]";
    const JsonValue v = JsonReader::parse(text);
    for (auto order : {JsonWriter::KeyOrder::AsIs, JsonWriter::KeyOrder::Sorted}) {
        const QByteArray written = JsonWriter::writeUtf8(v, order);
        EXPECT_EQ(written, JsonWriter::write(v, order).toUtf8());
    }
    EXPECT_EQ(JsonReader::parse(JsonWriter::writeUtf8(v)), v);
    EXPECT_TRUE(JsonWriter::writeUtf8(v).startsWith(
        R"([{"k0":0,"a\"b":1,"名称":"x","é":{"id":2,"k0":[{"id":3}]},"id":0},{"k1":1,)"));
}

TEST(JsonValueTest, CopiesAreIndependentAfterWrites) {
    JsonValue a = JsonReader::parse(QStringLiteral(R"({"list":[1,2],"n":1})"));
    JsonValue b = a;
    b.mutableObject().insert(QStringLiteral("n"), JsonValue(2));
    b.mutableObject().insert(QStringLiteral("extra"), JsonValue(QStringLiteral("x")));
    EXPECT_EQ(JsonWriter::write(a), QStringLiteral(R"({"list":[1,2],"n":1})"));
    EXPECT_EQ(JsonWriter::write(b), QStringLiteral(R"({"list":[1,2],"n":2,"extra":"x"})"));
    EXPECT_FALSE(a == b);
    EXPECT_TRUE(a[u"list"] == b[u"list"]);
    EXPECT_TRUE(a["missing"].isNull());
    EXPECT_THROW(a[u"n"].toString(), FormatException);
}

TEST(JsonObjectTest, LargeObjectsStayOrderedAndSearchable) {
    JsonObject o;
    for (int i = 99; i >= 0; --i)
        o.insert(QStringLiteral("k%1").arg(i), JsonValue(i));
    o.insert(QStringLiteral("k50"), JsonValue(-1));  // replaced in place
    EXPECT_EQ(o.size(), 100);
    EXPECT_EQ(o.memberAt(0).first, QStringLiteral("k99"));
    EXPECT_EQ(o.value(u"k50").toNumber().toInt(), -1);
    EXPECT_EQ(o.indexOf(u"k50"), 49);
    EXPECT_TRUE(o.remove(u"k99"));
    EXPECT_EQ(o.indexOf(u"k0"), 98);
    EXPECT_FALSE(o.contains(u"k99"));
}

TEST(JsonNumberTest, FromTextAndDouble) {
    EXPECT_FALSE(JsonNumber::fromText(u"01").has_value());
    EXPECT_FALSE(JsonNumber::fromText(u"1e999").has_value());
    EXPECT_EQ(JsonNumber::fromText(u"-0.10")->text(), QStringLiteral("-0.10"));
    EXPECT_EQ(JsonNumber::fromDouble(0.1).text(), QStringLiteral("0.1"));
    EXPECT_THROW(JsonNumber::fromDouble(std::numeric_limits<double>::infinity()), UnsupportedError);
}

// A literal too small for a double is zero with its text kept; only one too large fails.
TEST(JsonNumberTest, UnderflowReadsAsZeroOverflowFails) {
    for (const char* text :
         {"1e-400", "-2.5e-999", "0.00000000000000000000000000001e-320", "1e-99999999999999999999"}) {
        SCOPED_TRACE(text);
        const JsonValue v = JsonReader::parse(QString::fromLatin1(text));
        EXPECT_EQ(v.toNumber().toDouble(), 0.0);
        EXPECT_EQ(v.toNumber().text(), QString::fromLatin1(text));
        EXPECT_TRUE(JsonNumber::fromText(QString::fromLatin1(text)).has_value());
    }
    EXPECT_TRUE(std::signbit(JsonReader::parse(QStringLiteral("-1e-400")).toNumber().toDouble()));
    for (const char* text : {"1e400", "-1e309", "100000000000000000000e300", "0.1e310"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(parseError(QStringLiteral("[%1]").arg(QString::fromLatin1(text))),
                  QStringLiteral("Invalid JSON at offset %1").arg(1 + qstrlen(text)));
        EXPECT_FALSE(JsonNumber::fromText(QString::fromLatin1(text)).has_value());
    }
}

// Ill-formed UTF-8 inside a string reads as replacement characters, as a conversion of
// the whole text would give, and is never written back as it came.
TEST(JsonUtf8, IllFormedBytesReadAsReplacementCharacters) {
    const QByteArray text = QByteArray("[\"a") + char(0xff) + QByteArray("b\",\"\xe4\xb8\"]");
    const JsonValue v = JsonReader::parse(text);
    EXPECT_EQ(v, JsonReader::parse(QString::fromUtf8(text)));
    EXPECT_EQ(v[qsizetype(0)].toString(), QStringLiteral("a\ufffdb"));
    EXPECT_EQ(JsonWriter::writeUtf8(v), JsonWriter::write(v).toUtf8());
    EXPECT_EQ(parseUtf8Error(QByteArray("[1,") + char(0xff) + "]"),
              QStringLiteral("Invalid JSON at offset 3"));
    EXPECT_EQ(parseUtf8Error(QByteArray("[\"中\",x]")), QStringLiteral("Invalid JSON at offset 5"));
}

// Strings read from UTF-8 keep referring to the document; copies, moves and readers on
// several threads all see the same text, also after the document is gone.
TEST(JsonUtf8, StringsOutliveTheDocumentAndDecodeOnceAcrossThreads) {
    JsonValue kept;
    {
        QByteArray text = QByteArray(R"({"a":"螺丝 Φ12","b":["x","y"]})");
        const JsonValue v = JsonReader::parse(text);
        kept = v[u"a"];
        text.fill('#');  // the reader holds its own reference to the bytes
    }
    EXPECT_EQ(kept.toString(), QStringLiteral("螺丝 Φ12"));

    const JsonValue doc = JsonReader::parse(QByteArray(R"(["一段较长的文本用来解码","b"])"));
    JsonValue copy = doc;
    JsonValue moved = std::move(copy);
    std::vector<std::thread> readers;
    std::vector<QString> seen(8);
    for (size_t i = 0; i < seen.size(); ++i)
        readers.emplace_back([&, i] { seen[i] = doc[qsizetype(0)].toString(); });
    for (auto& t : readers)
        t.join();
    for (const QString& s : seen)
        EXPECT_EQ(s, QStringLiteral("一段较长的文本用来解码"));
    EXPECT_EQ(moved, doc);
    JsonValue assigned = JsonValue(QStringLiteral("owned"));
    assigned = doc[1];
    EXPECT_EQ(assigned.toString(), QStringLiteral("b"));
    assigned = JsonValue(QStringLiteral("owned again"));
    EXPECT_EQ(assigned.toString(), QStringLiteral("owned again"));
}

// Spans of the elements of a named member of the outermost object: canonical exactly
// when the text is what the writer writes for the element.
TEST(JsonSourceSpans, MarkTheElementsThatAreAlreadyCanonical) {
    struct Case {
        const char* element;
        bool canonical;
    } cases[] = {
        {R"({"id":"a","n":1.50,"s":"螺丝 \"Φ\"\n"})", true},
        {R"({"id": "a"})", false},     // a blank inside
        {R"({"s":"a\/b"})", false},    // an escape the writer does not use
        {R"({"s":"\u00e9"})", false},  // a character the writer writes raw
        {R"({"s":"\u0001"})", false},  // escaped as the writer would, still re-encoded
        {R"([1,{"a":[true,null]}])", true},
        {R"("plain")", true},
        {R"(-0)", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.element);
        const QByteArray text = QByteArray(R"({"head":[1, 2],"payloads":[ )") + c.element + "  ,7]}";
        std::vector<JsonSourceSpan> spans;
        JsonReadOptions options;
        options.spans = &spans;
        options.spansOfMember = QStringLiteral("payloads");
        const JsonValue v = JsonReader::parse(text, options);
        ASSERT_EQ(spans.size(), 2u);
        const QByteArray first = text.mid(spans[0].offset, spans[0].length);
        EXPECT_EQ(first, QByteArray(c.element));
        EXPECT_EQ(spans[0].canonical, c.canonical);
        if (spans[0].canonical) {
            EXPECT_EQ(first, JsonWriter::writeUtf8(v[u"payloads"][qsizetype(0)]));
        }
        EXPECT_TRUE(spans[1].canonical);
        EXPECT_EQ(text.mid(spans[1].offset, spans[1].length), QByteArray("7"));
    }

    // Ill-formed UTF-8 and a replaced member are never canonical; nested members are not noted.
    std::vector<JsonSourceSpan> spans;
    JsonReadOptions options;
    options.spans = &spans;
    options.spansOfMember = QStringLiteral("payloads");
    options.rejectDuplicateKeys = false;
    JsonReader::parse(QByteArray("{\"payloads\":[\"a") + char(0xff) + "\",{\"k\":1,\"k\":2}]}", options);
    ASSERT_EQ(spans.size(), 2u);
    EXPECT_FALSE(spans[0].canonical);
    EXPECT_FALSE(spans[1].canonical);
    spans.clear();
    JsonReader::parse(QByteArray(R"({"x":{"payloads":[1]},"y":[{"payloads":[2]}]})"), options);
    EXPECT_TRUE(spans.empty());
}

}  // namespace
