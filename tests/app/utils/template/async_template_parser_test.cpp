#include "utils/template/async_template_parser.h"
#include "utils/errors.h"
#include "utils/json_reader.h"
#include "utils/template/template_pending.h"

#include "test_wait.h"

#include <gtest/gtest.h>
#include <QPromise>
#include <QTimer>

namespace {

TemplateValue parserData(const char* json) {
    return TemplateValue::fromJson(JsonReader::parse(QByteArray(json)));
}

// A parser with a few probe functions: g joins its arguments, fail always throws,
// count answers how many arguments it got.
std::unique_ptr<AsyncTemplateParser> probeParser(bool strict) {
    auto parser = std::make_unique<AsyncTemplateParser>(strict);
    parser->registerMethod(QStringLiteral("g"), [](TemplateList args) -> QCoro::Task<TemplateValue> {
        QStringList parts;
        for (const TemplateValue& a : args)
            parts.append(a.toText());
        co_return TemplateValue(parts.join(u'|'));
    });
    parser->registerMethod(QStringLiteral("count"), [](TemplateList args) -> QCoro::Task<TemplateValue> {
        co_return TemplateValue(static_cast<qint64>(args.size()));
    });
    parser->registerMethod(QStringLiteral("fail"), [](TemplateList) -> QCoro::Task<TemplateValue> {
        throw StateError(QStringLiteral("boom"));
        co_return TemplateValue();
    });
    return parser;
}

struct ParserExpressionCase {
    const char* expression;
    TemplateValue::Kind kind;
    const char* text;  // the value's text form
};

TEST(AsyncTemplateParser, EvaluatesExpressionsAgainstTheData) {
    const TemplateValue d = parserData(R"({"itemId":"I1","qty":"2.50","order":{"code":"SO-1"},"blank":"",
        "1e3":"key","true":{"x":"tx"},"zero":0})");
    const ParserExpressionCase cases[] = {
        {"order.code", TemplateValue::Kind::Text, "SO-1"},
        {"order.missing ?? 'none'", TemplateValue::Kind::Text, "none"},
        {"blank ?? qty", TemplateValue::Kind::Text, "2.50"},
        {"'a,b'", TemplateValue::Kind::Text, "a,b"},
        {"12", TemplateValue::Kind::Integer, "12"},
        {"-3.5", TemplateValue::Kind::Real, "-3.5"},
        {".5", TemplateValue::Kind::Real, "0.5"},
        {"99999999999999999999", TemplateValue::Kind::Real, "100000000000000000000.0"},
        {"1e3", TemplateValue::Kind::Text, "key"},
        {"true", TemplateValue::Kind::Boolean, "true"},
        {"true.x", TemplateValue::Kind::Text, "tx"},
        {"qty.x", TemplateValue::Kind::Null, ""},
        {"'it\\'s'", TemplateValue::Kind::Text, "it\\'s"},
        {"load ('item', itemId)", TemplateValue::Kind::Null, ""},
        {"g(g(1, 2), 'x,y')", TemplateValue::Kind::Text, "1|2|x,y"},
        {"g('a)b', \"c??d\")", TemplateValue::Kind::Text, "a)b|c??d"},
        {"count()", TemplateValue::Kind::Integer, "0"},
        {"count(  )", TemplateValue::Kind::Integer, "0"},
        {"g(1) + 1", TemplateValue::Kind::Text, "1"},
        {"g(1", TemplateValue::Kind::Null, ""},
        {"blank ?? missing", TemplateValue::Kind::Null, ""},
        {"zero ?? 'c'", TemplateValue::Kind::Integer, "0"},
        {"'", TemplateValue::Kind::Null, ""},
        {"unknown(1)", TemplateValue::Kind::Null, ""},
        {"'x ?? y", TemplateValue::Kind::Null, ""},
    };
    const auto parser = probeParser(false);
    for (const ParserExpressionCase& c : cases) {
        SCOPED_TRACE(c.expression);
        const TemplateValue v = awaitTask(parser->evalExpression(QString::fromUtf8(c.expression), d));
        EXPECT_EQ(v.kind(), c.kind);
        EXPECT_EQ(v.toText(), QString::fromUtf8(c.text));
    }
}

TEST(AsyncTemplateParser, RendersPlaceholdersLeftToRight) {
    const TemplateValue d = parserData(R"({"a":"x","name":"件","n":3,"d":1.0,"blank":""})");
    const std::pair<const char*, const char*> cases[] = {
        {"{{ a }}{{ b }}", "x"},
        {"no placeholders", "no placeholders"},
        {"产品：{{name}}{{ n }}个", "产品：件3个"},
        {"{{a\n}}", "{{a\n}}"},
        {"{{ g('}}') }}", "') }}"},
        {"{{ blank ?? b ?? 'c' }}", "c"},
        {"{{d}}|{{ 1e21 }}|{{0.0000001}}", "1.0||1e-7"},
    };
    const auto parser = probeParser(false);
    for (const auto& [tmpl, expected] : cases) {
        SCOPED_TRACE(tmpl);
        EXPECT_EQ(awaitTask(parser->render(QString::fromUtf8(tmpl), d)), QString::fromUtf8(expected));
    }
}

TEST(AsyncTemplateParser, RealNumbersPrintInTheirShortestForm) {
    const std::pair<double, const char*> cases[] = {
        {1.0, "1.0"},    {-3.5, "-3.5"},     {0.1, "0.1"},
        {1e21, "1e+21"}, {1.5e-7, "1.5e-7"}, {123456.789, "123456.789"},
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ(TemplateValue::realText(value), QString::fromUtf8(text));
}

TEST(AsyncTemplateParser, LenientEvaluatorSwallowsFailuresStrictOnePassesThemOn) {
    const TemplateValue d = parserData(R"({"a":"x"})");
    const auto lenient = probeParser(false);
    EXPECT_EQ(awaitTask(lenient->render(QStringLiteral("[{{ fail(a) }}][{{ nope(1) }}]"), d)),
              QStringLiteral("[][]"));

    const auto strict = probeParser(true);
    try {
        awaitTask(strict->evalExpression(QStringLiteral("nope(1)"), d));
        FAIL() << "unknown function accepted";
    } catch (const StateError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Unknown configured expression function"));
    }
    try {
        awaitTask(strict->evalExpression(QStringLiteral("g(fail(a))"), d));
        FAIL() << "failing function accepted";
    } catch (const StateError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("boom"));
    }
}

TEST(AsyncTemplateParser, StartsEveryArgumentBeforeAwaitingAny) {
    AsyncTemplateParser parser(false);
    QStringList events;
    auto promises = std::make_shared<QList<std::shared_ptr<QPromise<TemplateValue>>>>();
    parser.registerMethod(QStringLiteral("slow"),
                          [&events, promises](TemplateList args) -> QCoro::Task<TemplateValue> {
                              events.append(QStringLiteral("start ") + args[0].toText());
                              auto promise = std::make_shared<QPromise<TemplateValue>>();
                              promise->start();
                              promises->append(promise);
                              auto pending = std::make_shared<TemplatePending>();
                              pending->future = promise->future();
                              co_return TemplateValue(pending);
                          });
    parser.registerMethod(QStringLiteral("pair"), [](TemplateList args) -> QCoro::Task<TemplateValue> {
        co_return TemplateValue(args[0].toText() + u'+' + args[1].toText());
    });
    QTimer::singleShot(0, [&] {
        // Both loads are under way before either answers; answer the second first.
        EXPECT_EQ(events, QStringList({QStringLiteral("start 1"), QStringLiteral("start 2")}));
        (*promises)[1]->addResult(TemplateValue(QStringLiteral("b")));
        (*promises)[1]->finish();
        (*promises)[0]->addResult(TemplateValue(QStringLiteral("a")));
        (*promises)[0]->finish();
    });
    const TemplateValue v =
        awaitTask(parser.evalExpression(QStringLiteral("pair(slow(1), slow(2))"), TemplateValue()));
    EXPECT_EQ(v.toText(), QStringLiteral("a+b"));
}

TEST(AsyncTemplateParser, AwaitsPendingMapEntriesBeforeReadingFurther) {
    QPromise<TemplateValue> promise;
    promise.start();
    auto pending = std::make_shared<TemplatePending>();
    pending->future = promise.future();
    TemplateMap inner;
    inner.insert(QStringLiteral("name"), QStringLiteral("客户甲"));
    TemplateMap root;
    root.insert(QStringLiteral("customer"), TemplateValue(pending));
    QTimer::singleShot(0, [&] {
        promise.addResult(TemplateValue::map(inner));
        promise.finish();
    });
    AsyncTemplateParser parser(false);
    EXPECT_EQ(awaitTask(parser.render(QStringLiteral("{{customer.name}}"), TemplateValue::map(root))),
              QStringLiteral("客户甲"));
}

TEST(AsyncTemplateParser, ScopedEvaluatorsCopyTheTablesAndAreStrict) {
    AsyncTemplateParser& shared = AsyncTemplateParser::shared();
    EXPECT_FALSE(shared.strict());
    const auto scoped = AsyncTemplateParser::scoped();
    EXPECT_TRUE(scoped->strict());
    EXPECT_EQ(scoped->methodNames(), shared.methodNames());
    scoped->registerMethod(QStringLiteral("onlyScoped"),
                           [](TemplateList) -> QCoro::Task<TemplateValue> { co_return TemplateValue(1); });
    EXPECT_FALSE(shared.hasMethod(QStringLiteral("onlyScoped")));
}

}  // namespace
