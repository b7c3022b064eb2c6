#include "ai_harness/core/business_resolution.h"

#include "work_test_support.h"

namespace {

using namespace work_test;

TEST(BusinessResolutionValuesTest, CandidateNeedsAnIdentity) {
    EXPECT_EQ(messageOf<StateError>(
                  [] { BusinessCandidate(QString(), {}, {}, QString(), JsonObject(), JsonObject()); }),
              QStringLiteral("Business candidate has no identity"));
    const BusinessCandidate candidate(
        QStringLiteral("p1"), std::any(42), {QStringLiteral("螺丝"), QStringLiteral("P-1")},
        QStringLiteral("螺丝 P-1"), parse(R"({"name":"螺丝","code":"P-1"})").toObject(),
        parse(R"({"name":"螺丝"})").toObject());
    const auto resolved = BusinessResolvedValue::fromCandidate(candidate);
    EXPECT_EQ(resolved.identity, QStringLiteral("p1"));
    EXPECT_EQ(std::any_cast<int>(resolved.sourceValue), 42);
    EXPECT_EQ(resolved.label, parse(R"({"name":"螺丝"})"));
    BusinessCandidateScope scope;
    EXPECT_TRUE(scope.contains(candidate));
    scope.acceptsSource = [](const std::any& v) { return std::any_cast<int>(v) != 42; };
    EXPECT_FALSE(scope.contains(candidate));
}

TEST(BusinessResolutionValuesTest, IssueJsonAndInputLookup) {
    const BusinessSelectionIssue issue{QStringLiteral("not_found"), QStringLiteral("未找到客户"), {}, false};
    EXPECT_EQ(
        compact(issue.toJson(QStringLiteral("customer"))),
        QStringLiteral(
            R"({"field":"customer","code":"not_found","message":"未找到客户","candidates":[],"more":false})"));
    const BusinessInputSelection selection{QStringLiteral("I3"), parse(R"({"id":"c1"})")};
    const BusinessInputSelection fallback{QStringLiteral("I0"), JsonValue()};
    const QList<BusinessInputEntry> textOnly{
        {QStringLiteral("customer"), JsonValue(QStringLiteral("甲公司"))}};
    EXPECT_EQ(businessInputFor(textOnly, QStringLiteral("customer"), fallback)->reference,
              QStringLiteral("I0"));
    const QList<BusinessInputEntry> entries{{QStringLiteral("customer"), JsonValue(QStringLiteral("甲公司"))},
                                            {QStringLiteral("other"), selection},
                                            {QStringLiteral("customer"), selection}};
    EXPECT_EQ(businessInputFor(entries, QStringLiteral("customer"), fallback)->reference,
              QStringLiteral("I3"));
    EXPECT_FALSE(businessInputFor({}, QStringLiteral("customer"), std::nullopt));
}

TEST(BusinessResolutionValuesTest, DetachedProjectionIsAnIndependentCopy) {
    JsonValue original = parse(R"({"a":[1,2.5,null,true,"x"]})");
    const JsonValue copy = detachedBusinessProjection(original);
    original.mutableObject().insert(QStringLiteral("b"), 1);
    EXPECT_EQ(copy, parse(R"({"a":[1,2.5,null,true,"x"]})"));
    EXPECT_EQ(BusinessResolverKey{QStringLiteral("product")}, BusinessResolverKey{QStringLiteral("product")});
    EXPECT_EQ(qHash(BusinessResolverKey{QStringLiteral("product")}),
              qHash(BusinessResolverKey{QStringLiteral("product")}));
}

}  // namespace
