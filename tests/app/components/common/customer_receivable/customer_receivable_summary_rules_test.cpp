#include "components/common/customer_receivable/customer_receivable_summary_rules.h"

#include "test_wait.h"

#include <gtest/gtest.h>

namespace {

CustomerReceivableSummaryVo summaryRow() {
    CustomerReceivableSummaryVo summary;
    summary.customerId = QStringLiteral("C1");
    for (auto* amount : {&summary.sendAmount, &summary.returnAmount, &summary.pendingReceivableAmount,
                         &summary.receivableAmount, &summary.discountAmount, &summary.receivedAmount,
                         &summary.unpaidAmount, &summary.advanceBalanceAmount})
        *amount = Decimal::parse(u"12.50");
    summary.pendingLineCount = 2;
    return summary;
}

}  // namespace

TEST(CustomerReceivableSummaryRulesTest, RowActionsFollowCustomerVisibilityAndAmounts) {
    struct Case {
        const char* name;
        std::function<void(CustomerReceivableSummaryVo&)> change;
        bool create, receive, advance, view;
        QString unpaidText;
    };
    const Case cases[] = {
        {"everything open", [](auto&) {}, true, true, true, true, QStringLiteral("12.5")},
        {"no permission", [](auto& s) { s.hasPricePermission = false; }, false, false, false, true,
         QStringLiteral("***")},
        {"one amount absent", [](auto& s) { s.discountAmount.reset(); }, false, false, false, true,
         QStringLiteral("***")},
        {"pending without lines", [](auto& s) { s.pendingLineCount.reset(); }, false, true, true, true,
         QStringLiteral("12.5")},
        {"nothing pending", [](auto& s) { s.pendingReceivableAmount = Decimal(); }, false, true, true, true,
         QStringLiteral("12.5")},
        {"settled", [](auto& s) { s.unpaidAmount = Decimal(); }, true, false, true, true,
         QStringLiteral("0")},
        {"no customer", [](auto& s) { s.customerId = QString(); }, false, false, false, false,
         QStringLiteral("12.5")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CustomerReceivableSummaryVo summary = summaryRow();
        c.change(summary);
        const auto rules = CustomerReceivableSummaryRowRules::of(summary);
        EXPECT_EQ(rules.canCreate, c.create);
        EXPECT_EQ(rules.canReceive, c.receive);
        EXPECT_EQ(rules.canRecordAdvance, c.advance);
        EXPECT_EQ(rules.canView, c.view);
        EXPECT_EQ(rules.amountText(summary.unpaidAmount), c.unpaidText);
    }
}

TEST(CustomerReceivableSummaryRulesTest, StatisticsDatesStartOnTheFirstOfJanuary) {
    CustomerReceivableSearchDataHolder holder(QDate(2026, 7, 15));
    EXPECT_EQ(holder.statisticsStartDate(), QStringLiteral("2026-01-01"));
    EXPECT_EQ(holder.statisticsEndDate(), std::nullopt);
    EXPECT_EQ(holder.toJson().value(u"date#filledDate#>=").toString(), QStringLiteral("2026-01-01"));

    holder.clearChanged();
    holder.setStatisticsEndDate(QStringLiteral("2026-03-31"));
    EXPECT_TRUE(holder.isChanged());
    EXPECT_EQ(holder.toJson().value(u"date#filledDate#<=").toString(), QStringLiteral("2026-03-31"));
    holder.clearChanged();
    holder.setStatisticsStartDate(QString());
    EXPECT_TRUE(holder.isChanged());
    EXPECT_EQ(holder.statisticsStartDate(), std::nullopt);
    EXPECT_FALSE(holder.toJson().contains(u"date#filledDate#>="));
    holder.setStatisticsEndDate(std::nullopt);
    EXPECT_FALSE(holder.toJson().contains(u"date#filledDate#<="));
}

TEST(CustomerReceivableSummaryRulesTest, RefreshOnlyOnExactlyTrue) {
    struct Case {
        const char* name;
        std::optional<QVariant> result;
        bool refreshed;
    };
    const Case cases[] = {
        {"true", QVariant(true), true},
        {"false", QVariant(false), false},
        {"dismissed", std::nullopt, false},
        {"a truthy number", QVariant(1), false},
        {"a text", QVariant(QStringLiteral("true")), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int refreshes = 0;
        const bool answered = awaitTask(refreshCustomerBalanceIfChanged(c.result, [&]() -> QCoro::Task<> {
            ++refreshes;
            co_return;
        }));
        EXPECT_EQ(answered, c.refreshed);
        EXPECT_EQ(refreshes, c.refreshed ? 1 : 0);
    }
}
