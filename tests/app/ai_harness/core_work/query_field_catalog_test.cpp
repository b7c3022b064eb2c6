#include "ai_harness/core/query_field_catalog.h"

#include "app/ai_harness/core/input_test_support.h"
#include "work_test_support.h"

namespace {

using namespace work_test;

QueryConditionCompiler queryCatalogTestCompiler(const char* field) {
    return [field = QString::fromLatin1(field)](const QString& op, const JsonValue& value) {
        return JsonObject{{op + u'#' + field, value}};
    };
}

QString queryCatalogTestIssueCode(const QueryConditionDefinition& c, const QString& op,
                                  const JsonValue& value) {
    try {
        c.normalize(op, value);
    } catch (const QueryCatalogIssue& issue) {
        return issue.code() + u' ' + issue.message();
    }
    return {};
}

TEST(QueryConditionDefinitionTest, ScalarNormalisation) {
    const TextQueryConditionDefinition text(queryCatalogTestCompiler("name"), QStringLiteral("contains"),
                                            QStringLiteral("name"), QStringLiteral("名称"),
                                            {QStringLiteral("contains"), QStringLiteral("equals")});
    EXPECT_EQ(text.normalize(QStringLiteral("contains"), JsonValue(QStringLiteral("  abc "))).privateValue,
              JsonValue(QStringLiteral("abc")));
    EXPECT_EQ(queryCatalogTestIssueCode(text, QStringLiteral("equals"), JsonValue(QString(201, u'x'))),
              QStringLiteral("invalid_value 文本不能为空且长度不能超过 200 个字符。"));
    EXPECT_EQ(queryCatalogTestIssueCode(text, QStringLiteral("equals"), JsonValue(QString(200, u'x'))),
              QString());
    EXPECT_EQ(queryCatalogTestIssueCode(text, QStringLiteral("between"), JsonValue(QStringLiteral("x"))),
              QStringLiteral("unsupported_operator 该字段不支持此 operator。"));

    const MonthQueryConditionDefinition month(queryCatalogTestCompiler("m"), QStringLiteral("equals"),
                                              QStringLiteral("month"), QStringLiteral("月份"),
                                              {QStringLiteral("equals")});
    for (const char* bad : {"2024-13", "2024-00", "2024-1", "2024-12\n"})
        EXPECT_EQ(
            queryCatalogTestIssueCode(month, QStringLiteral("equals"), JsonValue(QString::fromLatin1(bad))),
            QStringLiteral("invalid_value 月份须为有效的 YYYY-MM。"))
            << bad;
    EXPECT_EQ(
        queryCatalogTestIssueCode(month, QStringLiteral("equals"), JsonValue(QStringLiteral("2024-12"))),
        QString());

    const DateQueryConditionDefinition date(queryCatalogTestCompiler("d"), QStringLiteral("equals"),
                                            QStringLiteral("date"), QStringLiteral("日期"),
                                            {QStringLiteral("equals"), QStringLiteral("between")});
    EXPECT_EQ(
        queryCatalogTestIssueCode(date, QStringLiteral("equals"), JsonValue(QStringLiteral("2024-02-30"))),
        QStringLiteral("invalid_value 日期须为有效的 YYYY-MM-DD。"));
    EXPECT_EQ(
        queryCatalogTestIssueCode(date, QStringLiteral("between"), parse(R"(["2024-05-02","2024-05-01"])")),
        QStringLiteral("invalid_value 日期区间起始日期不能晚于结束日期。"));
    EXPECT_EQ(
        queryCatalogTestIssueCode(date, QStringLiteral("between"), parse(R"(["2024-05-01","2024-05-01"])")),
        QString());
    EXPECT_EQ(queryCatalogTestIssueCode(date, QStringLiteral("between"), parse(R"(["2024-05-01"])")),
              QStringLiteral("invalid_value 日期区间必须是两个日期的数组。"));

    const BooleanQueryConditionDefinition onlyTrue(queryCatalogTestCompiler("b"), QStringLiteral("urgent"),
                                                   QStringLiteral("加急"), false);
    EXPECT_EQ(onlyTrue.valueGuidance(), QStringLiteral("true"));
    EXPECT_EQ(queryCatalogTestIssueCode(onlyTrue, QStringLiteral("equals"), JsonValue(false)),
              QStringLiteral("invalid_value 此字段不支持该 boolean 值。"));
    EXPECT_EQ(
        compact(onlyTrue.observation()),
        QStringLiteral(
            R"({"label":"加急","kind":"boolean","default_operator":"equals","operators":["equals"],"value":"true"})"));
}

TEST(QueryConditionDefinitionTest, ValidationRules) {
    const auto invalid = [](const QueryConditionDefinition& c) {
        return messageOf<ArgumentError>([&] { c.validate(); });
    };
    EXPECT_EQ(invalid(TextQueryConditionDefinition(queryCatalogTestCompiler("x"), QStringLiteral("equals"),
                                                   QStringLiteral("name"), QStringLiteral("名称"),
                                                   {QStringLiteral("contains")})),
              QStringLiteral("Invalid Query condition definition: name"));
    EXPECT_FALSE(invalid(TextQueryConditionDefinition(queryCatalogTestCompiler("x"), QStringLiteral("equals"),
                                                      QStringLiteral("name"), QStringLiteral("名称"),
                                                      {QStringLiteral("equals"), QStringLiteral("equals")}))
                     .isEmpty());
    EXPECT_FALSE(invalid(TextQueryConditionDefinition(queryCatalogTestCompiler("x"), QStringLiteral("equals"),
                                                      QStringLiteral("Name"), QStringLiteral("名称"),
                                                      {QStringLiteral("equals")}))
                     .isEmpty());
    EXPECT_FALSE(invalid(FiniteOptionQueryConditionDefinition(
                             queryCatalogTestCompiler("x"), QStringLiteral("scope"), QStringLiteral("范围"),
                             {{QStringLiteral("all"), QStringLiteral("全部")},
                              {QStringLiteral("part"), QStringLiteral("all")}},
                             {QStringLiteral("equals")}))
                     .isEmpty());
    EXPECT_TRUE(invalid(FiniteOptionQueryConditionDefinition(
                            queryCatalogTestCompiler("x"), QStringLiteral("scope"), QStringLiteral("范围"),
                            {{QStringLiteral("all"), QStringLiteral("all")},
                             {QStringLiteral("part"), QStringLiteral("部分")}},
                            {QStringLiteral("equals")}))
                    .isEmpty());
}

struct QueryCatalogTestHarness {
    std::shared_ptr<input_test::FakeBusinessSession> session =
        std::make_shared<input_test::FakeBusinessSession>();
    QueryDictionaries dictionaries{
        {QStringLiteral("order_status"),
         {{QStringLiteral("A"), QStringLiteral("甲")}, {QStringLiteral("B"), QStringLiteral("乙")}}}};
    QueryFieldCatalog catalog{
        {std::make_shared<TextQueryConditionDefinition>(
             queryCatalogTestCompiler("name"), QStringLiteral("contains"), QStringLiteral("name"),
             QStringLiteral("名称"), QStringList{QStringLiteral("contains"), QStringLiteral("equals")}),
         std::make_shared<DictionaryQueryConditionDefinition>(
             queryCatalogTestCompiler("status"), QStringLiteral("order_status"), QStringLiteral("status"),
             QStringLiteral("状态"), QStringList{QStringLiteral("equals"), QStringLiteral("one_of")}),
         std::make_shared<BusinessQueryConditionDefinition>(
             queryCatalogTestCompiler("customerId"), QStringLiteral("equals"), QStringLiteral("customer"),
             QStringLiteral("客户"), QStringList{QStringLiteral("equals"), QStringLiteral("one_of")},
             BusinessResolverKey{QStringLiteral("customer")}),
         std::make_shared<ProductQueryConditionDefinition>(queryCatalogTestCompiler("product"))},
        {QuerySortDefinition{QStringLiteral("date"),
                             QStringLiteral("日期"),
                             {QStringLiteral("asc"), QStringLiteral("desc")},
                             [](const QString& d) {
                                 return JsonObject{{QStringLiteral("sortProp"), QStringLiteral("date")},
                                                   {QStringLiteral("sortType"), d}};
                             }}},
        QList<BusinessResolverKey>{{QStringLiteral("customer")}, {QStringLiteral("product")}}};

    QueryCatalogTestHarness() {
        session->entries = {{QStringLiteral("c1"), {QStringLiteral("甲公司"), QStringLiteral("C-1")}},
                            {QStringLiteral("p1"), {QStringLiteral("螺丝"), QStringLiteral("P-1")}}};
    }
    QueryFieldCatalogEvaluation run(const char* changes, const char* current = "{}",
                                    std::optional<JsonValue> sort = std::nullopt, bool isNew = false,
                                    const char* currentSort = "[]") {
        QueryFieldCatalog::EvaluateOptions options;
        options.businessSession = session;
        options.dictionaries = dictionaries;
        options.currentSort = parse(currentSort).toArray();
        return catalog.evaluate(parse(changes).toObject(), parse(current).toObject(), isNew, sort, options);
    }
};

QString queryCatalogTestIssues(const QueryFieldCatalogEvaluation& e) {
    QStringList out;
    for (const JsonValue& issue : e.issues)
        out << issue["field"].toString() + u':' + issue["code"].toString();
    return out.join(u',');
}

TEST(QueryFieldCatalogTest, PartialApplicationAndShapes) {
    QueryCatalogTestHarness h;
    const auto e = h.run(R"({"name":"  螺栓 ","status":{"operator":"contains","value":"A"}})",
                         R"({"status":{"operator":"equals","value":{"value":"B","text":"乙"}}})");
    EXPECT_EQ(queryCatalogTestIssues(e), QStringLiteral("status:unsupported_operator"));
    EXPECT_EQ(compact(e.conditions),
              QStringLiteral(R"({"status":{"operator":"equals","value":{"value":"B","text":"乙"}},)"
                             R"("name":{"operator":"contains","value":"螺栓"}})"));
    EXPECT_EQ(compact(e.parameters),
              QStringLiteral(R"({"equals#status":{"value":"B","text":"乙"},"contains#name":"螺栓"})"));

    EXPECT_EQ(queryCatalogTestIssues(h.run(R"({"name":{"value":null}})")),
              QStringLiteral("name:invalid_value"));
    EXPECT_EQ(queryCatalogTestIssues(h.run(R"({"name":{"op":"equals","value":"x"}})")),
              QStringLiteral("name:invalid_change"));
    EXPECT_EQ(queryCatalogTestIssues(h.run(R"({"owner":"x"})")), QStringLiteral("owner:unsupported_field"));
    const auto removed = h.run(R"({"name":null})", R"({"name":{"operator":"equals","value":"x"}})");
    EXPECT_TRUE(removed.conditions.isEmpty());
    EXPECT_TRUE(removed.parameters.isEmpty());
    const auto twice = h.run(R"({"status":"Z","status2":1})");
    EXPECT_EQ(queryCatalogTestIssues(twice),
              QStringLiteral("status:invalid_value,status2:unsupported_field"));
}

TEST(QueryFieldCatalogTest, SortRequests) {
    QueryCatalogTestHarness h;
    const char* kept = R"([{"field":"date","direction":"desc"}])";
    const auto issueOf = [&](const char* sort) {
        const auto e = h.run("{}", "{}", parse(sort), false, kept);
        EXPECT_EQ(compact(JsonObject{{QStringLiteral("s"), e.sort}}),
                  QStringLiteral(R"({"s":[{"field":"date","direction":"desc"}]})"))
            << sort;
        return e.issues.isEmpty() ? QString() : e.issues.at(0)["message"].toString();
    };
    EXPECT_EQ(issueOf(R"({"field":"date","direction":"asc"})"), QStringLiteral("一次只能设置一个排序字段。"));
    EXPECT_EQ(issueOf(R"([{"field":"date","direction":"asc"},{"field":"date","direction":"asc"}])"),
              QStringLiteral("一次只能设置一个排序字段。"));
    EXPECT_EQ(issueOf(R"([{"field":"date","direction":"asc","x":1}])"), QStringLiteral("排序结构无效。"));
    EXPECT_EQ(issueOf(R"([{"field":"date","direction":"up"}])"), QStringLiteral("不支持该排序字段或方向。"));
    EXPECT_EQ(issueOf(R"([{"field":"date","direction":"desc"}])"), QString());
    EXPECT_EQ(h.run("{}", "{}", std::nullopt, true, kept).sort.size(), 0);
    EXPECT_EQ(h.run("{}", "{}", parse("[]"), false, kept).sort.size(), 0);
    const auto asc = h.run("{}", "{}", parse(R"([{"field":"date","direction":"asc"}])"), false, kept);
    EXPECT_EQ(compact(asc.parameters), QStringLiteral(R"({"sortProp":"date","sortType":"asc"})"));
}

TEST(QueryFieldCatalogTest, DictionaryConditions) {
    QueryCatalogTestHarness h;
    const auto order = h.run(R"({"status":{"operator":"one_of","value":["B","A","A"]}})");
    EXPECT_EQ(
        compact(order.conditions),
        QStringLiteral(
            R"({"status":{"operator":"one_of","value":[{"value":"A","text":"甲"},{"value":"B","text":"乙"}]}})"));
    EXPECT_EQ(compact(h.run(R"({"status":"乙"})").conditions),
              QStringLiteral(R"({"status":{"operator":"equals","value":{"value":"B","text":"乙"}}})"));

    h.dictionaries.clear();
    // Reported once, although the request also changes that condition.
    const auto notReady = h.run(R"({"status":"A"})");
    EXPECT_EQ(queryCatalogTestIssues(notReady), QStringLiteral("status:dictionary_not_ready"));

    QueryCatalogTestHarness removed;
    removed.dictionaries[QStringLiteral("order_status")] = {{QStringLiteral("A"), QStringLiteral("甲")}};
    const char* captured = R"({"status":{"operator":"equals","value":{"value":"B","text":"乙"}}})";
    const auto stale = removed.run("{}", captured);
    ASSERT_EQ(stale.issues.size(), 1);
    EXPECT_EQ(stale.issues.at(0)["message"].toString(), QStringLiteral("请选择当前可用的 value 或 text。"));
    EXPECT_EQ(compact(stale.conditions), QString::fromUtf8(captured));
}

TEST(QueryFieldCatalogTest, BusinessConditions) {
    QueryCatalogTestHarness h;
    const auto both = h.run(R"({"customer":{"operator":"one_of","value":["甲公司","C-1"]}})");
    EXPECT_TRUE(both.issues.isEmpty()) << queryCatalogTestIssues(both).toStdString();
    EXPECT_EQ(compact(both.conditions),
              QStringLiteral(R"({"customer":{"operator":"one_of","value":["甲公司"]}})"));
    EXPECT_EQ(compact(both.privateConditions),
              QStringLiteral(R"({"customer":{"operator":"one_of","value":["c1"]}})"));
    EXPECT_EQ(compact(both.parameters), QStringLiteral(R"({"one_of#customerId":["c1"]})"));

    const char* current = R"({"customer":{"operator":"equals","value":"甲公司"}})";
    const char* currentPrivate = R"({"customer":{"operator":"equals","value":"c9"}})";
    QueryFieldCatalog::EvaluateOptions options;
    options.businessSession = h.session;
    options.dictionaries = h.dictionaries;
    options.currentPrivateConditions = parse(currentPrivate).toObject();
    const auto gone = h.catalog.evaluate({}, parse(current).toObject(), false, std::nullopt, options);
    ASSERT_EQ(gone.issues.size(), 1);
    EXPECT_EQ(
        compact(gone.issues.at(0).toObject()),
        QStringLiteral(
            R"({"field":"customer","code":"not_found","message":"已选业务对象当前不可选，请重新选择或移除该条件。","candidates":[],"more":false})"));
    EXPECT_EQ(compact(gone.privateConditions), QString::fromUtf8(currentPrivate));

    const auto blank = h.run(R"({"product":{"operator":"contains","value":"   "}})");
    EXPECT_EQ(blank.issues.at(0)["message"].toString(),
              QStringLiteral("产品名称片段不能为空且长度不能超过 200 个字符。"));
    const auto unknown = h.run(R"({"customer":"乙公司"})");
    EXPECT_EQ(queryCatalogTestIssues(unknown), QStringLiteral("customer:not_found"));

    QueryFieldCatalog::EvaluateOptions noSession;
    noSession.dictionaries = h.dictionaries;
    const auto notReady =
        h.catalog.evaluate(parse(R"({"customer":"甲公司"})").toObject(), {}, true, std::nullopt, noSession);
    EXPECT_EQ(queryCatalogTestIssues(notReady), QStringLiteral("customer:business_not_ready"));
}

TEST(QueryFieldCatalogTest, ConstructionAndCompilationErrors) {
    const auto text = [](const char* name, const char* field) {
        return std::make_shared<TextQueryConditionDefinition>(
            queryCatalogTestCompiler(field), QStringLiteral("equals"), QString::fromLatin1(name),
            QStringLiteral("名"), QStringList{QStringLiteral("equals")});
    };
    EXPECT_EQ(messageOf<ArgumentError>([] { QueryFieldCatalog({}, {}); }),
              QStringLiteral("A Query field catalog needs a condition"));
    EXPECT_EQ(messageOf<ArgumentError>([&] {
                  QueryFieldCatalog({text("a", "x"), text("a", "y")}, {});
              }),
              QStringLiteral("Duplicate Query condition definition: a"));
    EXPECT_EQ(
        messageOf<ArgumentError>([&] {
            QueryFieldCatalog(
                {text("a", "x")},
                {QuerySortDefinition{QStringLiteral("d"), QStringLiteral("日"), {QStringLiteral("up")}, {}}});
        }),
        QStringLiteral("Invalid Query sort definition: d"));
    EXPECT_EQ(messageOf<ArgumentError>([&] {
                  QueryFieldCatalog(
                      {std::make_shared<ProductQueryConditionDefinition>(queryCatalogTestCompiler("p"))}, {});
              }),
              QStringLiteral("Invalid Query business resolver definition: product"));

    const QueryFieldCatalog colliding({text("a", "same"), text("b", "same")}, {});
    QueryFieldCatalog::EvaluateOptions options;
    EXPECT_EQ(messageOf<StateError>([&] {
                  colliding.evaluate(parse(R"({"a":"x","b":"y"})").toObject(), {}, true, std::nullopt,
                                     options);
              }),
              QStringLiteral("Invalid Query compiler output"));
    EXPECT_EQ(messageOf<StateError>([&] {
                  colliding.evaluate({}, parse(R"({"a":{"operator":"equals","value":null}})").toObject(),
                                     false, std::nullopt, options);
              }),
              QStringLiteral("Incomplete captured Query condition: a"));
    const QueryFieldCatalog single({text("a", "x")}, {});
    EXPECT_EQ(single.dictionaryKeys(), QStringList());
    EXPECT_EQ(
        compact(single.availableConditions()),
        QStringLiteral(
            R"({"a":{"label":"名","kind":"text","default_operator":"equals","operators":["equals"],"value":"非空文本，最多 200 个字符"}})"));
}

TEST(QueryFieldCatalogTest, InputReferenceChecks) {
    QueryCatalogTestHarness h;
    InputEnvironment environment;
    const auto failure = [&](const char* conditions) {
        try {
            h.catalog.validateInputReferences(parse(conditions), environment);
        } catch (const CapabilityFailure& f) {
            return f.code();
        }
        return QString();
    };
    EXPECT_EQ(failure(R"({"name":{"value":{"ref":"I1"}}})"),
              QStringLiteral("business_reference_type_mismatch"));
    EXPECT_EQ(failure(R"({"customer":{"operator":"one_of","value":{"ref":"I1"}}})"),
              QStringLiteral("invalid_arguments"));
    EXPECT_EQ(failure(R"({"customer":{"value":[{"ref":"I1"}]}})"), QStringLiteral("invalid_arguments"));
    EXPECT_EQ(failure(R"({"customer":{"value":"甲公司"},"name":"x"})"), QString());
    EXPECT_EQ(failure(R"("not a map")"), QString());
}

}  // namespace
