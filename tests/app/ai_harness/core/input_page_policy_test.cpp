#include "ai_harness/core/input_page_policy.h"
#include "ai_harness/core/input_acceptance.h"
#include "ai_harness/core/input_type.h"
#include "ai_harness/core/turn_calendar_context.h"
#include "input_test_support.h"
#include "utils/errors.h"

#include <gtest/gtest.h>
#include <QTimeZone>

namespace {

using input_test::json;

// "offset/limit" or "<path> <reason>"; "absent" stands for no "page" key.
QString pageTestParse(const InputPagePolicy& policy, const char* page) {
    try {
        const bool present = qstrcmp(page, "absent") != 0;
        const InputPage p = policy.parse(present ? json(page) : JsonValue(), present);
        return QStringLiteral("%1/%2").arg(p.offset).arg(p.limit);
    } catch (const InputRejection& rejection) {
        return rejection.path() + u' ' + rejection.reason();
    }
}

TEST(InputPagePolicyTest, PagesWithinThePolicy) {
    const InputPagePolicy policy(20, 100);
    struct Case {
        const char* page;
        const char* expected;
    } cases[] = {
        {"absent", "0/20"},
        {R"({"offset":40})", "40/20"},
        {R"({"limit":100})", "0/100"},
        {R"({})", "0/20"},
        {R"({"limit":101})", "page.limit bounded_positive_integer"},
        {R"({"limit":0})", "page.limit bounded_positive_integer"},
        {R"({"limit":"10"})", "page.limit bounded_positive_integer"},
        {R"({"offset":-1})", "page.offset non_negative_integer"},
        {R"({"offset":1.5})", "page.offset non_negative_integer"},
        {R"({"offset":1e1})", "page.offset non_negative_integer"},
        {R"({"offset":null})", "page.offset non_negative_integer"},
        {R"({"offset":0,"size":10})", "page page_object"},
        {R"([0,20])", "page page_object"},
        {R"("0,20")", "page page_object"},
        {"null", "page page_object"},
        {R"({"offset":30})", "30/20"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pageTestParse(policy, c.page), QString::fromLatin1(c.expected)) << c.page;
    EXPECT_EQ(input_test::text(policy.describe()),
              QStringLiteral(R"({"default_limit":20,"maximum_limit":100,"aligned":false})"));
    EXPECT_EQ(input_test::text(policy.nextPage(InputPage{40, 20})),
              QStringLiteral(R"({"offset":60,"limit":20})"));
    EXPECT_EQ(input_test::text(InputPage{0, 12}.toJson()), QStringLiteral(R"({"offset":0,"limit":12})"));
}

TEST(InputPagePolicyTest, AlignedPagesAndRegistrations) {
    const InputPagePolicy aligned(20, 20, true);
    EXPECT_EQ(pageTestParse(aligned, R"({"offset":40})"), QStringLiteral("40/20"));
    EXPECT_EQ(pageTestParse(aligned, R"({"offset":30})"), QStringLiteral("page.offset page_aligned_offset"));
    EXPECT_EQ(aligned.backendPage(InputPage{40, 20}), 3);
    EXPECT_EQ(aligned.backendPage(InputPage{0, 20}), 1);
    EXPECT_THROW(aligned.backendPage(InputPage{30, 20}), InputRejection);

    for (const auto& broken : {InputPagePolicy(0, 20), InputPagePolicy(20, 19)}) {
        try {
            broken.parse(JsonValue(), false);  // refused even without a page argument
            ADD_FAILURE() << "broken registration accepted";
        } catch (const StateError& e) {
            EXPECT_EQ(e.message(), QStringLiteral("Invalid page registration"));
        }
    }
}

TEST(InputAcceptanceTest, HitsOnceInOrderAndOfferedTools) {
    InputAcceptance acceptance({{QStringLiteral("form.create"), QStringLiteral("form_create")},
                                {QStringLiteral("view.load"), QStringLiteral("view_load")}});
    EXPECT_EQ(acceptance.outcome(), QStringLiteral("canonical"));
    acceptance.hit(QStringLiteral("input.qty"), QStringLiteral("decimal_number"));
    acceptance.hit(QStringLiteral("input.flag"), QStringLiteral("boolean_string"));
    acceptance.hit(QStringLiteral("input.qty"), QStringLiteral("decimal_number"));
    acceptance.hit(QStringLiteral("input.qty"), QStringLiteral("scalar_value"));
    EXPECT_EQ(
        input_test::text(acceptance.hits()),
        QStringLiteral(
            R"([{"path":"input.qty","rule":"decimal_number"},{"path":"input.flag","rule":"boolean_string"},)"
            R"({"path":"input.qty","rule":"scalar_value"}])"));
    EXPECT_EQ(acceptance.outcome(), QStringLiteral("normalized"));
    EXPECT_EQ(acceptance.providerNameFor(u"view.load"), QStringLiteral("view_load"));
    EXPECT_FALSE(acceptance.providerNameFor(u"action.execute"));
    EXPECT_TRUE(InputAcceptance::allowsEquivalence());
    EXPECT_EQ(InputAcceptance::contractWord(), QStringLiteral("registered-equivalence-v1"));

    // Without an acceptance nothing is recorded and nothing fails.
    const InputEnvironment none;
    EXPECT_NO_THROW(none.hit(QStringLiteral("input.x"), QStringLiteral("ref_operand")));
}

TEST(TurnCalendarContextTest, CaptureAndLocalDate) {
    const QDateTime local(QDate(2025, 3, 1), QTime(8, 30), QTimeZone(8 * 3600));
    const TurnCalendarContext context = TurnCalendarContext::capture(local);
    EXPECT_EQ(context.instant, QStringLiteral("2025-03-01T00:30:00.000Z"));
    EXPECT_EQ(context.offset, 480);
    EXPECT_EQ(context.localCalendarInstant().toString(Qt::ISODate), QStringLiteral("2025-03-01T08:30:00Z"));

    const auto midnight =
        TurnCalendarContext::capture(QDateTime(QDate(2025, 3, 1), QTime(0, 10), QTimeZone(8 * 3600)));
    EXPECT_EQ(midnight.instant, QStringLiteral("2025-02-28T16:10:00.000Z"));
    EXPECT_EQ(midnight.localCalendarInstant().date(), QDate(2025, 3, 1));
    EXPECT_EQ(
        TurnCalendarContext::capture(QDateTime(QDate(2025, 3, 1), QTime(0, 0), QTimeZone(-(3 * 3600 + 1800))))
            .offset,
        -210);

    struct Case {
        const char* instant;
        int offset;
        const char* error;
    } cases[] = {
        {"2025-03-01T00:30:00.000Z", 840, nullptr},
        {"2025-03-01T00:30:00.000Z", -840, nullptr},
        {"2025-03-01T00:30:00.123456Z", 0, nullptr},
        {"2025-03-01T00:30:00.000Z", 841, "invalid turn calendar time zone"},
        {"2025-03-01T00:30:00.000Z", -841, "invalid turn calendar time zone"},
        {"2025-03-01T00:30:00", 480, "invalid turn calendar instant"},
        {"2025-02-30T00:30:00Z", 480, "invalid turn calendar instant"},
        {"not a time", 9999, "invalid turn calendar instant"},  // the instant is checked first
    };
    for (const auto& c : cases) {
        const TurnCalendarContext t{QString::fromLatin1(c.instant), c.offset};
        try {
            t.localCalendarInstant();
            EXPECT_EQ(c.error, nullptr) << c.instant;
        } catch (const FormatException& e) {
            EXPECT_EQ(e.message(), QString::fromLatin1(c.error ? c.error : "<none>")) << c.instant;
        }
    }
}

}  // namespace
