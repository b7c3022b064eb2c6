#include "ai_harness/core/capability_failure.h"
#include "ai_harness/core/query_definition.h"
#include "ai_harness/core/query_field_catalog_snapshot.h"
#include "ai_harness/core/query_grouping_profile.h"

#include "work_test_support.h"

namespace {

using namespace work_test;

// Narrows the area list to one area; answers differently once told to.
class QueryTestScope final : public QuerySourceScope {
public:
    mutable QString area = QStringLiteral("A1");
    std::optional<JsonObject> applyParameters(const JsonObject& parameters) const override {
        JsonObject narrowed = parameters;
        narrowed.insert(QStringLiteral("eqin#areaId"), JsonArray{area});
        return narrowed;
    }
};

TEST(QueryDefinitionTest, ScopeNarrowingSnapshotAndObservation) {
    auto scope = std::make_shared<QueryTestScope>();
    const QueryDefinition definition(parse(R"({"status":{"operator":"equals","value":"open"}})").toObject(),
                                     parse(R"({"simple#status":"open"})").toObject(),
                                     parse(R"([{"field":"date","direction":"desc"}])").toArray(), {}, scope);
    EXPECT_EQ(compact(definition.parameters()),
              QStringLiteral(R"({"simple#status":"open","eqin#areaId":["A1"]})"));
    const QueryDefinition frozen = definition.snapshot();
    scope->area = QStringLiteral("A2");
    EXPECT_EQ(compact(frozen.parameters()),
              QStringLiteral(R"({"simple#status":"open","eqin#areaId":["A1"]})"));
    EXPECT_EQ(compact(definition.parameters()),
              QStringLiteral(R"({"simple#status":"open","eqin#areaId":["A2"]})"));
    const QueryDefinition rescoped = frozen.withSourceScope(scope);
    EXPECT_FALSE(rescoped.frozenParameters());
    EXPECT_EQ(compact(rescoped.parameters()),
              QStringLiteral(R"({"simple#status":"open","eqin#areaId":["A2"]})"));
    EXPECT_EQ(compact(definition.observation()),
              QStringLiteral(R"({"conditions":{"status":{"operator":"equals","value":"open"}},)"
                             R"("sort":[{"field":"date","direction":"desc"}]})"));
    EXPECT_EQ(compact(QueryDefinition({}, parse(R"({"a":1})").toObject(), {}).parameters()),
              QStringLiteral(R"({"a":1})"));
}

QString queryTestFailureCode(const std::function<void()>& f) {
    try {
        f();
    } catch (const CapabilityFailure& failure) {
        return failure.code();
    }
    return {};
}

TEST(QueryPageTest, CountRules) {
    const QList<QueryRow> one{QueryRow{parse(R"({"code":"A"})").toObject()}};
    EXPECT_EQ(queryTestFailureCode([] { QueryPage::withTotal({}, 5).checkedHasMore(0, 20); }),
              QStringLiteral("java_protocol_error"));
    EXPECT_FALSE(QueryPage::withTotal({}, 5).checkedHasMore(5, 20));
    EXPECT_TRUE(QueryPage::withTotal(one, 5).checkedHasMore(0, 20));
    EXPECT_FALSE(QueryPage::withTotal(one, 5).checkedHasMore(4, 20));
    EXPECT_EQ(queryTestFailureCode([&] { QueryPage::withTotal(one, 4).checkedHasMore(4, 20); }),
              QStringLiteral("java_protocol_error"));
    EXPECT_EQ(queryTestFailureCode([&] { QueryPage::withTotal(one, 5).checkedHasMore(0, 0); }),
              QStringLiteral("java_protocol_error"));
    EXPECT_EQ(queryTestFailureCode([] { QueryPage::withHasMore({}, true).checkedHasMore(0, 20); }),
              QStringLiteral("java_protocol_error"));
    EXPECT_TRUE(QueryPage::withHasMore(one, true).checkedHasMore(0, 20));
    EXPECT_EQ(queryTestFailureCode([] { QueryPage::withTotal({}, -1).checkedHasMore(0, 20); }),
              QStringLiteral("java_protocol_error"));
}

TEST(QueryPageTest, ColumnsAndSummaryRules) {
    const CapabilityReferenceTreeDefinition tree({CapabilityReferenceChildListDefinition{
        QStringLiteral("lines"), QStringLiteral("lines"), 1, false, {}}});
    const QList<QueryRow> rows{QueryRow{parse(R"({"code":"A"})").toObject()}};
    EXPECT_NO_THROW(checkQueryPageColumns(QueryPage::withTotal(rows, 1), {"code", "lines"}, tree));
    EXPECT_EQ(
        queryTestFailureCode([&] { checkQueryPageColumns(QueryPage::withTotal(rows, 1), {"code"}, tree); }),
        QStringLiteral("java_protocol_error"));
    for (const QStringList& bad :
         {QStringList{}, QStringList{"code", "code"}, QStringList{"code", "reference"}}) {
        EXPECT_EQ(queryTestFailureCode(
                      [&] { checkQueryPageColumns(QueryPage::withTotal(rows, 1, {}, bad), {"code"}, {}); }),
                  QStringLiteral("java_protocol_error"));
    }
    const QList<QueryRow> clash{QueryRow{parse(R"({"code":"A","lines":[]})").toObject()}};
    EXPECT_EQ(queryTestFailureCode([&] {
                  checkQueryPageColumns(QueryPage::withTotal(clash, 1), {"code", "lines"}, tree);
              }),
              QStringLiteral("projection_error"));
    EXPECT_NO_THROW(checkQuerySummary(parse(R"({"metrics":{},"notes":[]})").toObject()));
    for (const char* bad :
         {R"({"metrics":[],"notes":[]})", R"({"metrics":{},"notes":[],"query":1})", R"({"metrics":{}})"}) {
        EXPECT_EQ(queryTestFailureCode([&] { checkQuerySummary(parse(bad).toObject()); }),
                  QStringLiteral("java_protocol_error"))
            << bad;
    }
}

const char* const kQueryTestObservation =
    R"({"available_conditions":{"status":{"label":"状态","kind":"dictionary","default_operator":"equals",)"
    R"("operators":["equals"],"options":[{"value":"A","text":"甲"}]},"name":{"label":"名称","kind":"text",)"
    R"("default_operator":"contains","operators":["contains","equals"]}},)"
    R"("available_sort_fields":{"date":{"label":"日期","directions":["desc"]}}})";

TEST(QueryFieldCatalogSnapshotTest, RestrictDropsWhatWasNotOffered) {
    const auto snapshot = QueryFieldCatalogSnapshot::capture(parse(kQueryTestObservation).toObject());
    const auto restricted = snapshot.restrict(
        parse(
            R"({"conditions":{"owner":"x","status":{"operator":"one_of","value":["A"]},"name":null,"qty":{"value":1.50}},)"
            R"("sort":[{"field":"date","direction":"asc"}],"execute":true})")
            .toObject());
    EXPECT_EQ(compact(restricted.arguments),
              QStringLiteral(R"({"conditions":{"name":null},"sort":null,"execute":true})"));
    EXPECT_EQ(compact(JsonObject{{QStringLiteral("i"), restricted.issues}}),
              QStringLiteral(
                  R"({"i":[{"field":"owner","code":"unsupported_field","message":"不支持该 Query 条件。"},)"
                  R"({"field":"status","code":"unsupported_operator","message":"该字段不支持此 operator。"},)"
                  R"({"field":"qty","code":"unsupported_field","message":"不支持该 Query 条件。"},)"
                  R"({"field":"sort","code":"unsupported_sort","message":"不支持该排序字段或方向。"}]})"));
    const auto twoSorts =
        snapshot.restrict(parse(R"({"sort":[{"field":"x","direction":"asc"},{}]})").toObject());
    EXPECT_TRUE(twoSorts.issues.isEmpty());
    EXPECT_EQ(compact(twoSorts.arguments),
              QStringLiteral(R"({"sort":[{"field":"x","direction":"asc"},{}]})"));
    const auto kept = snapshot.restrict(parse(R"({"conditions":{"name":{"value":"1.50"}}})").toObject());
    EXPECT_EQ(compact(kept.arguments), QStringLiteral(R"({"conditions":{"name":{"value":"1.50"}}})"));
}

TEST(QueryFieldCatalogSnapshotTest, RefreshFollowsOptionsOnly) {
    const auto snapshot = QueryFieldCatalogSnapshot::capture(parse(kQueryTestObservation).toObject());
    const auto refreshed = snapshot.refresh(
        parse(R"({"available_conditions":{"status":{"label":"新状态","operators":["equals","one_of"],)"
              R"("options":[{"value":"A","text":"甲"},{"value":"B","text":"乙"}]},"extra":{"label":"x"}},)"
              R"("available_sort_fields":{}})")
            .toObject());
    const JsonObject status = refreshed.value(u"available_conditions").toObject().value(u"status").toObject();
    EXPECT_EQ(status.value(u"label").toString(), QStringLiteral("状态"));
    EXPECT_EQ(compact(JsonObject{{QStringLiteral("o"), status.value(u"operators")}}),
              QStringLiteral(R"({"o":["equals"]})"));
    EXPECT_EQ(status.value(u"options").toArray().size(), 2);
    EXPECT_FALSE(refreshed.value(u"available_conditions").toObject().contains(u"extra"));
    EXPECT_EQ(refreshed.value(u"available_sort_fields"),
              parse(kQueryTestObservation)["available_sort_fields"]);
    EXPECT_EQ(compact(snapshot.observation()), compact(parse(kQueryTestObservation).toObject()));
}

TEST(QueryGroupingProfileTest, ProcessingRecordProfileNormalisesAndOrdersColumns) {
    const auto profile = QueryGroupingProfile::processingRecord(nullptr);
    const auto groupBy = [](const char* json) { return parse(json); };
    EXPECT_EQ(profile.normalizeGroupBy(groupBy(R"(["product","month"])")), (QStringList{"month", "product"}));
    for (
        const char* bad :
        {R"([])", R"(["month","month"])", R"(["unit"])", R"(["quantity"])", R"([1])", R"("month")",
         R"(["month","product","node","process","managed_area","employee","stock_type","repair","batch","status","x"])"}) {
        try {
            profile.normalizeGroupBy(groupBy(bad));
            ADD_FAILURE() << bad;
        } catch (const CapabilityFailure& failure) {
            EXPECT_EQ(failure.code(), QStringLiteral("invalid_arguments"));
            EXPECT_EQ(failure.certainty(), CapabilityOutcomeCertainty::confirmed);
        }
    }
    EXPECT_EQ(profile.outputColumnsFor({"month", "product"}),
              (QStringList{"month", "product", "unit", "quantity", "wage_amount"}));
    EXPECT_EQ(profile.outputColumnsFor({"node", "process", "stock_type"}).last(),
              QStringLiteral("wage_amount"));
    EXPECT_EQ(profile.outputColumnsFor({"node", "process", "stock_type", "repair"}).last(),
              QStringLiteral("configured_wage"));
    // The whole observation, hashed against an independent rendering of the published tables.
    EXPECT_EQ(sha256(compact(profile.observation())),
              QByteArray("556fd9bc0add3ef780b5acccd78857d887acd20e5a53d18e140c48aaca19cd79"));
}

TEST(QueryGroupingProfileTest, ConstructionRules) {
    const QueryGroupingField month{QStringLiteral("month"), QStringLiteral("月份"), QStringLiteral("d")};
    const QueryGroupingField qty{QStringLiteral("quantity"), QStringLiteral("数量"), QStringLiteral("d")};
    const auto build = [&](QList<QueryGroupingField> dimensions, QStringList notes,
                           QList<QueryGroupingConditionalObservation> conditionals = {}) {
        return QueryGroupingProfile(QStringLiteral("v1"), std::move(dimensions), {}, {qty},
                                    std::move(conditionals), std::move(notes), nullptr);
    };
    EXPECT_NO_THROW(build({month}, {QStringLiteral("n")}));
    const std::function<void()> invalid[] = {
        [&] {
            build({{QStringLiteral("target"), QStringLiteral("t"), QStringLiteral("d")}},
                  {QStringLiteral("n")});
        },
        [&] { build({month}, {QStringLiteral(" ")}); },
        [&] {
            build({month, month}, {QStringLiteral("n")});
        },
        [&] { build({}, {QStringLiteral("n")}); },
        [&] {
            build({month}, {QStringLiteral("n")},
                  {{{QStringLiteral("w"), QStringLiteral("w"), QStringLiteral("d")},
                    {QStringLiteral("node")}}});
        },
        [&] {
            QueryGroupingProfile(QStringLiteral("V1"), {month}, {}, {qty}, {}, {QStringLiteral("n")},
                                 nullptr);
        },
    };
    for (const auto& f : invalid)
        EXPECT_EQ(messageOf<ArgumentError>(f), QStringLiteral("Invalid Query grouping profile"));
}

TEST(QueryGroupingProfileTest, GroupedPageChecks) {
    const auto profile = QueryGroupingProfile::processingRecord(nullptr);
    const QStringList groupBy{"month"};
    const QStringList columns{"month", "unit", "quantity", "wage_amount"};
    const JsonArray row{QStringLiteral("2025-03"), QStringLiteral("件"), QStringLiteral("3"), JsonValue()};
    const QueryGroupedPage page(columns, {row}, 1);
    EXPECT_EQ(page.notes().size(), 4);
    EXPECT_NO_THROW(profile.checkPage(page, groupBy, 0, 20));
    const auto protocol = [&](const QueryGroupedPage& bad, qint64 offset = 0) {
        try {
            profile.checkPage(bad, groupBy, offset, 20);
        } catch (const CapabilityFailure& failure) {
            return failure.code();
        }
        return QString();
    };
    EXPECT_EQ(protocol(QueryGroupedPage({"month", "quantity", "unit", "wage_amount"}, {row}, 1)),
              QStringLiteral("java_protocol_error"));
    EXPECT_EQ(protocol(QueryGroupedPage(columns, {JsonArray{1}}, 1)), QStringLiteral("java_protocol_error"));
    const JsonArray nested{QStringLiteral("2025-03"), parse(R"({"a":[{"mes_id":1}]})"), 1, 2};
    EXPECT_EQ(protocol(QueryGroupedPage(columns, {nested}, 1)), QStringLiteral("java_protocol_error"));
    EXPECT_EQ(protocol(QueryGroupedPage(columns, {}, 3)), QStringLiteral("java_protocol_error"));
    EXPECT_EQ(protocol(QueryGroupedPage(columns, {}, 3), 3), QString());
}

TEST(QueryOperationRegistrationTest, SourceExecutorAndRootIds) {
    QueryOperationDefinition definition;
    definition.id = QStringLiteral("order.query.list");
    const QuerySourceScopeExecutor executor =
        [](const ResolvedOperationTarget&, const TurnCancellationToken&,
           CapabilityExecutionContext&) -> QCoro::Task<std::shared_ptr<const QuerySourceScope>> {
        co_return std::shared_ptr<const QuerySourceScope>();
    };
    EXPECT_EQ(messageOf<ArgumentError>([&] {
                  QueryOperationRegistration(nullptr, definition,
                                             QStringLiteral("order-query-field-catalog-v80"), executor);
              }),
              QStringLiteral("Invalid Query operation registration"));
    EXPECT_EQ(messageOf<ArgumentError>([&] { QueryOperationRegistration(nullptr, definition, QString()); }),
              QStringLiteral("Invalid Query operation registration"));
    definition.sourceInvocation = QuerySourceInvocationShape::single;
    EXPECT_EQ(messageOf<ArgumentError>(
                  [&] { QueryOperationRegistration(nullptr, definition, QStringLiteral("v")); }),
              QStringLiteral("Invalid Query operation registration"));
    EXPECT_EQ(messageOf<ArgumentError>([&] {
                  QueryOperationRegistration(nullptr, definition, QStringLiteral("v"), executor,
                                             {QStringLiteral("a.b"), QStringLiteral("a.b")});
              }),
              QStringLiteral("Invalid Query root operation registrations"));
    definition.supportsSummary = true;
    const QueryOperationRegistration registration(nullptr, definition, QStringLiteral("v"), executor, {},
                                                  QueryGroupingProfile::processingRecord(nullptr));
    EXPECT_EQ(registration.resultModes(), (QStringList{"list", "summary", "grouped_list"}));
}

}  // namespace
