#include "ai_harness/application/query_runtime.h"
#include "ai_harness/application/capability_reference_store.h"
#include "ai_harness/core/capability_execution_context.h"
#include "ai_harness/core/capability_operation.h"
#include "ai_harness/core/capability_operation_catalog.h"
#include "ai_harness/core/input_acceptance.h"
#include "ai_harness/core/turn_cancellation_token.h"
#include "utils/async.h"
#include "utils/errors.h"
#include "utils/json_writer.h"

#include "application_test_support.h"
#include "test_wait.h"

#include <gtest/gtest.h>
#include <QHash>

namespace {

// Conditions and sort of the arguments applied over the current definition; the catalogue
// observation offers "status" (eq) and "customer" (eq, like) and the sort field "date".
class FakeOrderQueryAdapter final : public QueryAdapter {
public:
    void ensureScope() override {}
    QCoro::Task<QueryEvaluation> evaluate(const std::optional<QueryDefinition>& current,
                                          const JsonObject& arguments, const QString&,
                                          const TurnCancellationToken&,
                                          CapabilityExecutionContext&) override {
        ++evaluations;
        JsonObject conditions = current ? current->conditions() : JsonObject{};
        for (const auto& [key, value] : arguments.value(u"conditions").toObject())
            conditions.insert(key, value);
        const JsonArray sort = arguments.contains(u"sort") ? arguments.value(u"sort").toArray()
                                                           : (current ? current->sort() : JsonArray{});
        QueryEvaluation evaluation{QueryDefinition(conditions, JsonObject{{"filters", conditions}}, sort),
                                   observation, issues, accepted};
        co_return evaluation;
    }
    QCoro::Task<QueryPage> list(const QueryDefinition& definition, qint64 offset, qint64 limit,
                                const TurnCancellationToken&, CapabilityExecutionContext&) override {
        lists.append(QStringLiteral("%1+%2 %3")
                         .arg(offset)
                         .arg(limit)
                         .arg(JsonWriter::write(definition.conditions())));
        if (gate)
            co_await QFuture<void>(*gate);
        if (listFails)
            throw CapabilityFailure(QStringLiteral("server_error"));
        co_return page;
    }
    QStringList resultColumns() const override { return {"code", "customer", "lines"}; }
    QCoro::Task<JsonObject> summary(const QueryDefinition&, const TurnCancellationToken&,
                                    CapabilityExecutionContext&) override {
        co_return summaryReply;
    }

    JsonObject observation{{"available_conditions",
                            JsonObject{{"status", JsonObject{{"operators", JsonArray{"eq"}}}},
                                       {"customer", JsonObject{{"operators", JsonArray{"eq", "like"}}}}}},
                           {"available_sort_fields",
                            JsonObject{{"date", JsonObject{{"directions", JsonArray{"asc", "desc"}}}}}}};
    JsonArray issues;
    bool accepted = true;
    int evaluations = 0;
    QStringList lists;
    bool listFails = false;
    std::optional<QFuture<void>> gate;
    QueryPage page = QueryPage::withTotal({}, 0);
    JsonObject summaryReply{{"metrics", JsonObject{{"count", 2}}}, {"notes", JsonArray{}}};
};

class FakeGroupedSource final : public QueryGroupedListExecutor {
public:
    QCoro::Task<QueryGroupedPage> groupedList(const QueryDefinition&, const QStringList& groupBy, qint64,
                                              qint64, const TurnCancellationToken&,
                                              CapabilityExecutionContext&) override {
        asked = groupBy;
        co_return *reply;
    }
    QStringList asked;
    std::optional<QueryGroupedPage> reply;
};

std::shared_ptr<const CapabilityOperationCatalog> queryRuntimeCatalog() {
    using Mode = CapabilityOperationInvocationMode;
    const auto operation = [](const char* id, CapabilityOperationKind kind, QList<Mode> modes,
                              QList<CapabilityActionInvocationCardinality> cardinalities = {}) {
        CapabilityOperationOptions options;
        options.invocationModes = modes;
        options.actionInvocationCardinalities = cardinalities;
        return CapabilityOperation(QString::fromLatin1(id), kind, QStringLiteral("order"),
                                   QStringLiteral("说明") + QString::fromLatin1(id),
                                   UnavailableCapabilityExecutor::executorVersion(),
                                   UnavailableCapabilityExecutor::instance(), options);
    };
    using Kind = CapabilityOperationKind;
    using Cardinality = CapabilityActionInvocationCardinality;
    return std::make_shared<const CapabilityOperationCatalog>(
        QList<CapabilityOperation>{
            operation("order.query.list", Kind::query, {Mode::direct}),
            operation("order.form.create", Kind::form, {Mode::direct}),
            operation("order.action.close", Kind::action, {Mode::bound},
                      {Cardinality::single, Cardinality::explicitMany}),
            operation("order.view.detail", Kind::view, {Mode::bound}),
        },
        QStringLiteral("test-v1"));
}

struct QueryFixture {
    explicit QueryFixture(bool rejectPartialUpdate = false, bool summary = true, bool grouped = false) {
        QueryOperationDefinition definition;
        definition.id = QStringLiteral("order.query.list");
        definition.resource = QStringLiteral("order");
        definition.description = QStringLiteral("订单列表");
        definition.supportsSummary = summary;
        definition.pagePolicy = InputPagePolicy(2, 5);
        definition.referenceTree = CapabilityReferenceTreeDefinition({{"lines", "lines", 1, false, {}}});
        std::optional<QueryGroupingProfile> profile;
        if (grouped)
            profile = QueryGroupingProfile::processingRecord(groupedSource);
        const QueryOperationRegistration registration(adapter, definition, QStringLiteral("v1"), {},
                                                      {"order.view.detail"}, profile);
        auto tools = std::make_shared<InputAcceptance>(
            std::vector<std::pair<QString, QString>>{{"query.update", "query_update"},
                                                     {"query.execute", "query_execute"},
                                                     {"action.execute", "action_execute"},
                                                     {"view.load", "view_load"},
                                                     {"form.create", "form_create"}});
        runtime = std::make_unique<QueryRuntime>(store, queryRuntimeCatalog(), registration,
                                                 rejectPartialUpdate, tools);
    }

    // Runs one tool call and settles it as the harness would; the output or the failure code.
    std::pair<std::optional<JsonObject>, QString> call(const char* tool, JsonObject arguments,
                                                       const QString& callId = QStringLiteral("c1")) {
        TestCallContext context(QStringLiteral("w1"), callId);
        std::pair<std::optional<JsonObject>, QString> result;
        try {
            const QString name = QString::fromLatin1(tool);
            if (name == u"create")
                result.first = awaitTask(runtime->create(arguments, token, context.context));
            else if (name == u"update")
                result.first = awaitTask(runtime->update(arguments, token, context.context));
            else
                result.first = awaitTask(runtime->execute(arguments, token, context.context));
        } catch (const CapabilityFailure& failure) {
            result.second = failure.code();
        }
        awaitTask(context.context.settle(result.first.has_value()));
        return result;
    }
    QString output(const char* tool, JsonObject arguments) {
        const auto [value, code] = call(tool, std::move(arguments));
        return value ? JsonWriter::write(*value) : QStringLiteral("failed: ") + code;
    }

    QHash<QString, qint64> counters;
    CapabilityReferenceStore store{[this](QString kind, QString workId) -> QCoro::Task<qint64> {
                                       co_return ++counters[workId + u'/' + kind];
                                   },
                                   QStringLiteral("t"), QStringLiteral("u")};
    std::shared_ptr<FakeOrderQueryAdapter> adapter = std::make_shared<FakeOrderQueryAdapter>();
    std::shared_ptr<FakeGroupedSource> groupedSource = std::make_shared<FakeGroupedSource>();
    TurnCancellationToken token;
    std::unique_ptr<QueryRuntime> runtime;
};

QueryRow orderRow(const char* code, const char* customer, QList<BoundOperationDeclaration> bound = {},
                  QList<DirectOperationDeclaration> direct = {}, std::vector<QueryRow> lines = {}) {
    QueryRow row{.values = JsonObject{{"code", code}, {"customer", customer}}};
    row.boundOperations = std::move(bound);
    row.directOperations = std::move(direct);
    if (!lines.empty())
        row.childLists.emplace_back(QStringLiteral("lines"), std::move(lines));
    return row;
}

const char* const kQueryObservation =
    R"({"reference":"Q1","type":"order.query.list","conditions":{"status":{"operator":"eq","value":"open"}},"sort":[],)"
    R"("available_conditions":{"status":{"operators":["eq"]},"customer":{"operators":["eq","like"]}},)"
    R"("available_sort_fields":{"date":{"directions":["asc","desc"]}},)"
    R"("page_policy":{"default_limit":2,"maximum_limit":5,"page_aligned":false},"result_modes":["list","summary"],)"
    R"("operations":["order.view.detail"],"calls":[{"tool":"view_load","arguments":{"operation":"order.view.detail","source":"Q1"}}],)"
    R"("query_calls":[{"tool":"query_update","arguments":{"query":"Q1"}},{"tool":"query_execute","arguments":{"query":"Q1","mode":"list"}},)"
    R"({"tool":"query_execute","arguments":{"query":"Q1","mode":"summary"}}]})";

const char* const kDetailHint = R"({"operation":"order.view.detail","description":"说明order.view.detail"})";

JsonObject openOrders(JsonObject extra = {}) {
    JsonObject arguments{
        {"operation", "order.query.list"},
        {"conditions", JsonObject{{"status", JsonObject{{"operator", "eq"}, {"value", "open"}}}}}};
    for (const auto& [key, value] : extra)
        arguments.insert(key, value);
    return arguments;
}

TEST(QueryRuntimeTest, CreateWithoutExecuteShowsTheQueryAndGoesLiveOnSettle) {
    QueryFixture f;
    TestCallContext context;
    const JsonObject output = awaitTask(f.runtime->create(openOrders(), f.token, context.context));
    EXPECT_EQ(
        JsonWriter::write(output),
        QStringLiteral(R"({"operation_definitions":[%1],"query":%2})").arg(kDetailHint, kQueryObservation));
    EXPECT_FALSE(f.runtime->ownsQueryReference("Q1", "w1"));
    awaitTask(context.context.settle(true));
    EXPECT_TRUE(f.runtime->ownsQueryReference("Q1", "w1"));
    EXPECT_FALSE(f.runtime->ownsQueryReference("Q01", "w1"));
    EXPECT_FALSE(f.runtime->ownsQueryReference("Q1", "w2"));
    // A failed create leaves nothing live but keeps its ordinal.
    f.adapter->listFails = true;
    EXPECT_EQ(f.call("create", openOrders({{"execute", JsonObject{{"mode", "list"}}}})).second,
              "server_error");
    EXPECT_FALSE(f.runtime->ownsQueryReference("Q2", "w1"));
    f.adapter->listFails = false;
    EXPECT_EQ(f.call("create", openOrders()).first->value(u"query").toObject().value(u"reference"),
              JsonValue("Q3"));
}

TEST(QueryRuntimeTest, ListExecutionGoldenOutput) {
    QueryFixture f;
    const BoundOperationDeclaration close{"order.action.close", std::any(1)};
    f.adapter->page = QueryPage::withTotal(
        {orderRow("SO-1", "甲", {close}, {DirectOperationDeclaration{"order.form.create"}},
                  {QueryRow{.values = JsonObject{{"item", "螺丝"}}, .boundOperations = {close}},
                   QueryRow{.values = JsonObject{{"item", "螺母"}}}}),
         orderRow("SO-2", "乙")},
        3);
    const QString output = f.output("create", openOrders({{"execute", JsonObject{{"mode", "list"}}}}));
    const QString rowCalls =
        R"({"R1.1":[{"tool":"form_create","arguments":{"operation":"order.form.create","forms":[{}]}},)"
        R"({"tool":"action_execute","arguments":{"operation":"order.action.close","source":"R1.1"}},)"
        R"({"tool":"action_execute","arguments":{"operation":"order.action.close","source":["R1.1"]}}],"R1.2":[]})";
    const QString rows =
        R"([["R1.1","SO-1","甲",[{"reference":"R1.1.1.1","item":"螺丝","operations":["order.action.close"],)"
        R"("calls":[{"tool":"action_execute","arguments":{"operation":"order.action.close","source":"R1.1.1.1"}},)"
        R"({"tool":"action_execute","arguments":{"operation":"order.action.close","source":["R1.1.1.1"]}}]},)"
        R"({"item":"螺母"}],[{"operation":"order.form.create","invocation":"direct"},"order.action.close"]],)"
        R"(["R1.2","SO-2","乙",null,[]]])";
    EXPECT_EQ(
        output,
        QStringLiteral(
            R"({"operation_definitions":[{"operation":"order.form.create","description":"说明order.form.create"},)"
            R"({"operation":"order.action.close","description":"说明order.action.close"},%1],"query":%2,)"
            R"("result":{"reference":"R1","query":"Q1","page":{"offset":0,"limit":2,"returned":2,"total":3,)"
            R"("has_more":true,"next_page":{"offset":2,"limit":2}},"columns":["reference","code","customer","lines","operations"],)"
            R"("row_calls":%3,"rows":%4}})")
            .arg(kDetailHint, kQueryObservation, rowCalls, rows));
    // The rows and the bound child member resolve once the call settled; the hidden member does not.
    EXPECT_EQ(f.store.metadata("R1.1", "w1").origin, CapabilityReferenceOrigin::resultRow);
    EXPECT_NO_THROW(f.store.resolveOperationTarget("R1.1.1.1", "order.action.close", "w1"));
    EXPECT_EQ(failureCodeOf([&] { f.store.metadata("R1.1.1.2", "w1"); }), "reference_expired");
}

TEST(QueryRuntimeTest, ANewListReplacesThePreviousResultOnlyOnSuccess) {
    QueryFixture f;
    f.adapter->page = QueryPage::withTotal({orderRow("SO-1", "甲"), orderRow("SO-2", "乙")}, 2);
    ASSERT_TRUE(f.call("create", openOrders({{"execute", JsonObject{{"mode", "list"}}}})).first);
    EXPECT_NO_THROW(f.store.metadata("R1.2", "w1"));
    f.adapter->listFails = true;
    EXPECT_EQ(f.call("execute", {{"query", "Q1"}, {"mode", "list"}}).second, "server_error");
    EXPECT_NO_THROW(f.store.metadata("R1.2", "w1"));
    f.adapter->listFails = false;
    f.adapter->page = QueryPage::withTotal({orderRow("SO-3", "丙")}, 1);
    const auto [output, code] = f.call("execute", {{"query", "Q1"}, {"mode", "list"}});
    ASSERT_TRUE(output) << code.toStdString();
    EXPECT_FALSE(output->contains(u"query"));  // execute outputs carry no query observation
    EXPECT_EQ(JsonWriter::write(output->value(u"operation_definitions")), "[]");
    EXPECT_EQ(output->value(u"result").toObject().value(u"reference"), JsonValue("R2"));
    EXPECT_EQ(failureCodeOf([&] { f.store.metadata("R1.2", "w1"); }), "reference_expired");
    EXPECT_EQ(failureCodeOf([&] { f.store.metadata("R1", "w1"); }), "reference_expired");
    EXPECT_NO_THROW(f.store.metadata("R2.1", "w1"));
}

TEST(QueryRuntimeTest, ReplyAndRequestChecks) {
    struct Case {
        const char* name;
        JsonObject execute;
        std::optional<QueryPage> page;
        const char* code;
        bool adapterAsked;
    };
    const auto rows = [](int n) {
        QList<QueryRow> out;
        for (int i = 0; i < n; ++i)
            out.append(orderRow("SO", "甲"));
        return out;
    };
    const QList<Case> cases = {
        {"more rows than the limit",
         {{"mode", "list"}},
         QueryPage::withTotal(rows(3), 9),
         "java_protocol_error",
         true},
        {"total below offset plus rows",
         {{"mode", "list"}},
         QueryPage::withTotal(rows(2), 1),
         "java_protocol_error",
         true},
        {"more flag without rows",
         {{"mode", "list"}},
         QueryPage::withHasMore({}, true),
         "java_protocol_error",
         true},
        {"reserved column",
         {{"mode", "list"}},
         QueryPage::withTotal({}, 0, {}, QStringList{"code", "calls", "lines"}),
         "java_protocol_error",
         true},
        {"tree list missing from the columns",
         {{"mode", "list"}},
         QueryPage::withTotal({}, 0, {}, QStringList{"code"}),
         "java_protocol_error",
         true},
        {"page with summary",
         {{"mode", "summary"}, {"page", JsonObject{}}},
         std::nullopt,
         "invalid_arguments",
         false},
        {"group_by with list",
         {{"mode", "list"}, {"group_by", JsonArray{"x"}}},
         std::nullopt,
         "invalid_arguments",
         false},
        {"unknown mode", {{"mode", "table"}}, std::nullopt, "invalid_arguments", false},
        {"unknown key", {{"mode", "list"}, {"size", 1}}, std::nullopt, "invalid_arguments", false},
        {"limit above the maximum",
         {{"mode", "list"}, {"page", JsonObject{{"limit", 6}}}},
         std::nullopt,
         "invalid_arguments",
         false},
        {"grouped without a profile",
         {{"mode", "grouped_list"}, {"group_by", JsonArray{"x"}}},
         std::nullopt,
         "capability_unavailable",
         false},
    };
    for (const Case& c : cases) {
        QueryFixture f;
        if (c.page)
            f.adapter->page = *c.page;
        EXPECT_EQ(f.call("create", openOrders({{"execute", c.execute}})).second, c.code) << c.name;
        EXPECT_EQ(f.adapter->evaluations, c.adapterAsked ? 1 : 0) << c.name;
    }
    // An empty page at or past the total is valid.
    QueryFixture f;
    f.adapter->page = QueryPage::withTotal({}, 4);
    const auto [output, code] =
        f.call("create",
               openOrders({{"execute", JsonObject{{"mode", "list"}, {"page", JsonObject{{"offset", 4}}}}}}));
    ASSERT_TRUE(output) << code.toStdString();
    EXPECT_EQ(JsonWriter::write(output->value(u"result").toObject().value(u"page")),
              R"({"offset":4,"limit":2,"returned":0,"total":4,"has_more":false,"next_page":null})");
    QueryFixture noSummary(false, false);
    EXPECT_EQ(noSummary.call("create", openOrders({{"execute", JsonObject{{"mode", "summary"}}}})).second,
              "capability_unavailable");
}

TEST(QueryRuntimeTest, SummaryAndGroupedGoldenOutputs) {
    QueryFixture f(false, true, true);
    ASSERT_TRUE(f.call("create", openOrders()).first);
    f.adapter->summaryReply =
        JsonObject{{"metrics", JsonObject{{"count", 2}}}, {"notes", JsonArray{"含未结订单"}}};
    EXPECT_EQ(
        f.output("execute", {{"query", "Q1"}, {"mode", "summary"}}),
        R"({"operation_definitions":[],"result":{"reference":"S1","query":"Q1","metrics":{"count":2},"notes":["含未结订单"]}})");
    f.adapter->summaryReply = JsonObject{{"metrics", JsonObject{}}, {"notes", JsonArray{}}, {"query", "x"}};
    EXPECT_EQ(f.call("execute", {{"query", "Q1"}, {"mode", "summary"}}).second, "java_protocol_error");

    f.groupedSource->reply = QueryGroupedPage({"employee", "unit", "quantity", "wage_amount"},
                                              {JsonArray{"张三", "件", "3", "12.00"}}, 1);
    const int evaluationsBefore = f.adapter->evaluations;
    const auto [grouped, code] =
        f.call("execute", {{"query", "Q1"}, {"mode", "grouped_list"}, {"group_by", JsonArray{"employee"}}});
    ASSERT_TRUE(grouped) << code.toStdString();
    EXPECT_EQ(f.adapter->evaluations, evaluationsBefore);  // grouped lists are never re-evaluated
    JsonArray notes;
    for (const QString& note : f.groupedSource->reply->notes())
        notes.append(JsonValue(note));
    EXPECT_EQ(
        JsonWriter::write(*grouped),
        QStringLiteral(
            R"({"operation_definitions":[],"result":{"reference":"G1","query":"Q1",)"
            R"("page":{"offset":0,"limit":2,"returned":1,"total":1,"has_more":false,"next_page":null},)"
            R"("columns":["employee","unit","quantity","wage_amount"],"rows":[["张三","件","3","12.00"]],"notes":%1}})")
            .arg(JsonWriter::write(notes)));
    EXPECT_EQ(failureCodeOf([&] { f.store.metadata("G1", "w1"); }), "reference_expired");

    const auto groupedCode = [&f](QueryGroupedPage page) {
        f.groupedSource->reply = std::move(page);
        return f
            .call("execute", {{"query", "Q1"}, {"mode", "grouped_list"}, {"group_by", JsonArray{"employee"}}})
            .second;
    };
    EXPECT_EQ(groupedCode(QueryGroupedPage({"unit", "employee", "quantity", "wage_amount"}, {}, 0)),
              "java_protocol_error");
    EXPECT_EQ(
        groupedCode(QueryGroupedPage({"employee", "unit", "quantity", "wage_amount"},
                                     {JsonArray{"张三", JsonArray{JsonObject{{"mes_id", 1}}}, "3", "1"}}, 1)),
        "java_protocol_error");
    // Refused replies reserve nothing; S and G ordinals are never reused.
    f.groupedSource->reply = QueryGroupedPage({"employee", "unit", "quantity", "wage_amount"}, {}, 0);
    const auto [again, againCode] =
        f.call("execute", {{"query", "Q1"}, {"mode", "grouped_list"}, {"group_by", JsonArray{"employee"}}});
    ASSERT_TRUE(again) << againCode.toStdString();
    EXPECT_EQ(again->value(u"result").toObject().value(u"reference"), JsonValue("G2"));
}

TEST(QueryRuntimeTest, UpdatesCommitOnlyWhatTheRulesAllow) {
    const JsonObject customerLike{{"customer", JsonObject{{"operator", "like"}, {"value", "甲"}}}};
    const JsonObject unknownField{{"priority", JsonObject{{"operator", "eq"}, {"value", 1}}}};
    struct Case {
        const char* name;
        bool rejectPartial;
        JsonArray adapterIssues;
        bool adapterAccepted;
        JsonObject conditions;
        QStringList issueCodes;
        bool committed;
    };
    const JsonArray adapterIssue{JsonObject{{"code", "dictionary_not_ready"}}};
    const QList<Case> cases = {
        {"clean update", false, {}, true, customerLike, {}, true},
        {"issues, nothing accepted",
         false,
         adapterIssue,
         false,
         customerLike,
         {"dictionary_not_ready"},
         false},
        {"issues, accepted part", false, adapterIssue, true, customerLike, {"dictionary_not_ready"}, true},
        {"reject partial updates", true, adapterIssue, true, customerLike, {"dictionary_not_ready"}, false},
        {"field the first observation did not offer",
         false,
         {},
         false,
         unknownField,
         {"unsupported_field"},
         true},
        {"unsupported field under reject partial",
         true,
         {},
         false,
         unknownField,
         {"unsupported_field"},
         false},
    };
    for (const Case& c : cases) {
        QueryFixture f(c.rejectPartial);
        ASSERT_TRUE(f.call("create", openOrders()).first);
        f.adapter->observation.insert(QStringLiteral("available_conditions"),
                                      JsonObject{{"priority", JsonObject{{"operators", JsonArray{"eq"}}}}});
        f.adapter->issues = c.adapterIssues;
        f.adapter->accepted = c.adapterAccepted;
        const auto [output, code] = f.call(
            "update",
            {{"query", "Q1"}, {"conditions", c.conditions}, {"execute", JsonObject{{"mode", "list"}}}});
        ASSERT_TRUE(output) << c.name << " " << code.toStdString();
        const JsonObject query = output->value(u"query").toObject();
        QStringList codes;
        if (const JsonArray* issues = query.value(u"issues").asArray()) {
            for (const JsonValue& issue : *issues)
                codes << issue.toObject().value(u"code").toString();
        }
        EXPECT_EQ(codes, c.issueCodes) << c.name;
        // With issues nothing is executed.
        EXPECT_EQ(output->contains(u"result"), c.issueCodes.isEmpty()) << c.name;
        // The catalogue stays the one captured at creation.
        EXPECT_TRUE(query.value(u"available_conditions").toObject().contains(u"status")) << c.name;
        f.adapter->issues = {};
        f.adapter->accepted = true;
        f.adapter->lists.clear();
        ASSERT_TRUE(f.call("execute", {{"query", "Q1"}, {"mode", "list"}}).first) << c.name;
        EXPECT_EQ(f.adapter->lists.value(0).contains(u"customer"),
                  c.committed && c.conditions == customerLike)
            << c.name << " " << f.adapter->lists.value(0).toStdString();
        EXPECT_FALSE(f.adapter->lists.value(0).contains(u"priority")) << c.name;
    }
}

TEST(QueryRuntimeTest, CallsOnOneQueryRunOneAfterAnother) {
    QueryFixture f;
    ASSERT_TRUE(f.call("create", openOrders()).first);
    QPromise<void> release;
    release.start();
    f.adapter->gate = release.future();
    f.adapter->listFails = true;
    TestCallContext first(QStringLiteral("w1"), QStringLiteral("c2"));
    TestCallContext second(QStringLiteral("w1"), QStringLiteral("c3"));
    const JsonObject list{{"query", "Q1"}, {"mode", "list"}};
    QFuture<JsonObject> a = shareTask(f.runtime->execute(list, f.token, first.context));
    QFuture<JsonObject> b = shareTask(f.runtime->execute(list, f.token, second.context));
    processEventsFor(std::chrono::milliseconds(20));
    EXPECT_EQ(f.adapter->lists.size(), 1);
    release.finish();
    ASSERT_TRUE(waitUntil([&] { return a.isFinished(); }));
    f.adapter->listFails = false;
    processEventsFor(std::chrono::milliseconds(20));
    EXPECT_EQ(f.adapter->lists.size(), 1);  // the second waits until the first has settled
    awaitTask(first.context.settle(false));
    ASSERT_TRUE(waitUntil([&] { return b.isFinished(); }));
    EXPECT_EQ(f.adapter->lists.size(), 2);
    EXPECT_EQ(b.result().value(u"result").toObject().value(u"reference"), JsonValue("R1"));
    awaitTask(second.context.settle(true));
    // The navigation copy of the settled call, none for the failed one.
    EXPECT_TRUE(QueryRuntime::navigationDefinition(f.store, "Q1", "w1", "t1", "c3"));
    EXPECT_FALSE(QueryRuntime::navigationDefinition(f.store, "Q1", "w1", "t1", "c2"));
    EXPECT_FALSE(QueryRuntime::navigationParametersUnsupported(f.store, "Q1", "w1", "t1", "c3"));
}

TEST(QueryRuntimeTest, EntryChecks) {
    QueryFixture f;
    EXPECT_EQ(f.call("create", {{"operation", 1}}).second, "invalid_arguments");
    EXPECT_EQ(f.call("create", {{"operation", "stock.query.list"}}).second, "invalid_arguments");
    EXPECT_EQ(f.call("create", openOrders({{"source", "R1.1"}})).second, "invalid_arguments");
    EXPECT_EQ(f.call("execute", {{"query", 3}, {"mode", "list"}}).second, "invalid_arguments");
    EXPECT_EQ(f.call("execute", {{"query", "Q9"}, {"mode", "list"}}).second, "reference_expired");
    EXPECT_EQ(f.call("execute", {{"query", "Q09"}, {"mode", "list"}}).second, "invalid_arguments");
    EXPECT_EQ(
        f.call("create",
               openOrders({{"conditions",
                            JsonObject{{"customer", JsonObject{{"operator", "eq"},
                                                               {"value", JsonObject{{"ref", "R7.1"}}}}}}}}))
            .second,
        "reference_expired");
}

TEST(QueryRuntimeTest, BoundReadsRefreshTheWholeQuery) {
    QueryFixture f;
    ASSERT_TRUE(f.call("create", openOrders()).first);
    const ResolvedOperationTarget target = f.store.resolveOperationTarget("Q1", "order.view.detail", "w1");
    const auto boundCode = [&f](ResolvedOperationTarget on) {
        TestCallContext context(QStringLiteral("w1"), QStringLiteral("c9"));
        QString code;
        try {
            const JsonObject result = awaitTask(f.runtime->executeBoundAction(
                on, f.token, context.context, [](QueryDefinition definition) -> QCoro::Task<JsonObject> {
                    co_return JsonObject{{"parameters", definition.parameters()}};
                }));
            code = JsonWriter::write(result);
        } catch (const CapabilityFailure& failure) {
            code = failure.code();
        }
        awaitTask(context.context.settle(true));
        return code;
    };
    EXPECT_EQ(boundCode(target), R"({"parameters":{"filters":{"status":{"operator":"eq","value":"open"}}}})");
    EXPECT_TRUE(f.runtime->ownsResolvedTarget(target));
    ResolvedOperationTarget foreign = target;
    foreign.sourceReference = QStringLiteral("Q2");
    EXPECT_FALSE(f.runtime->ownsResolvedTarget(foreign));
    EXPECT_EQ(boundCode(foreign), "capability_unavailable");
    f.adapter->issues = JsonArray{JsonObject{{"code", "dictionary_not_ready"}}};
    EXPECT_EQ(boundCode(target), "capability_not_ready");
    f.adapter->issues = JsonArray{JsonObject{{"code", "bad_value"}}};
    EXPECT_EQ(boundCode(target), "invalid_arguments");
}

// A scoped query made from a view of a form waits for the form's running call, and its
// definition carries the source's scope.
TEST(QueryRuntimeTest, SourceScopeWaitsForTheFormGate) {
    using Mode = CapabilityOperationInvocationMode;
    CapabilityOperationOptions options;
    options.invocationModes = QList<Mode>{Mode::direct, Mode::bound};
    auto catalog = std::make_shared<const CapabilityOperationCatalog>(
        QList<CapabilityOperation>{CapabilityOperation("order.query.lines", CapabilityOperationKind::query,
                                                       "order", "订单行",
                                                       UnavailableCapabilityExecutor::executorVersion(),
                                                       UnavailableCapabilityExecutor::instance(), options)},
        QStringLiteral("test-v1"));
    struct FixedScope final : QuerySourceScope {
        std::optional<JsonObject> applyParameters(const JsonObject& parameters) const override {
            JsonObject narrowed = parameters;
            narrowed.insert(QStringLiteral("order"), JsonValue("SO-1"));
            return narrowed;
        }
    };
    QStringList scopedFrom;
    QueryOperationDefinition definition;
    definition.id = QStringLiteral("order.query.lines");
    definition.resource = QStringLiteral("order");
    definition.description = QStringLiteral("订单行");
    definition.sourceInvocation = QuerySourceInvocationShape::directOrSingle;
    QueryFixture f;
    const QueryOperationRegistration registration(
        f.adapter, definition, QStringLiteral("v1"),
        [&scopedFrom](const ResolvedOperationTarget& target, const TurnCancellationToken&,
                      CapabilityExecutionContext&) -> QCoro::Task<std::shared_ptr<const QuerySourceScope>> {
            scopedFrom << target.sourceReference + u'/' + std::any_cast<QString>(target.target);
            co_return std::make_shared<FixedScope>();
        });
    QueryRuntime runtime(f.store, catalog, registration);

    f.store.put("F2", "w1", std::make_shared<int>(1));
    CapabilityReferenceEntryDraft view;
    view.reference = QStringLiteral("V3");
    view.origin = CapabilityReferenceOrigin::view;
    view.gateOwner = QStringLiteral("F2");
    view.operations = {BoundOperationDeclaration{"order.query.lines", std::any(QStringLiteral("SO-1"))}};
    view.addressable = true;
    f.store.stageGeneration({view}, "w1")->activate();

    TestCallContext holder(QStringLiteral("w1"), QStringLiteral("c1"));
    awaitTask(f.store.acquireFormRootGates(f.token, holder.context, {"F2"}, "w1"));
    TestCallContext creating(QStringLiteral("w1"), QStringLiteral("c2"));
    const JsonObject arguments{
        {"operation", "order.query.lines"}, {"source", "V3"}, {"conditions", JsonObject{}}};
    QFuture<JsonObject> created = shareTask(runtime.create(arguments, f.token, creating.context));
    processEventsFor(std::chrono::milliseconds(20));
    EXPECT_TRUE(scopedFrom.isEmpty());
    awaitTask(holder.context.settle(true));
    ASSERT_TRUE(waitUntil([&] { return created.isFinished(); }));
    EXPECT_EQ(scopedFrom, QStringList({"V3/SO-1"}));
    awaitTask(creating.context.settle(true));
    EXPECT_EQ(JsonWriter::write(f.store.resolve<CapabilityQuery>("Q1", "w1")->definition.parameters()),
              R"({"filters":{},"order":"SO-1"})");

    // Without a source the operation runs directly; a source without the binding is refused.
    TestCallContext direct(QStringLiteral("w1"), QStringLiteral("c3"));
    EXPECT_NO_THROW(awaitTask(runtime.create(
        {{"operation", "order.query.lines"}, {"conditions", JsonObject{}}}, f.token, direct.context)));
    TestCallContext unbound(QStringLiteral("w1"), QStringLiteral("c4"));
    EXPECT_EQ(failureCodeOf([&] {
                  awaitTask(runtime.create({{"operation", "order.query.lines"}, {"source", "F2"}}, f.token,
                                           unbound.context));
              }),
              "operation_not_available");
}

}  // namespace
