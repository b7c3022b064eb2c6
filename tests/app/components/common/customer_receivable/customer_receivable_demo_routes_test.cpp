#include "core_state_fixture.h"
#include "dao/customer_receivable_http_dao.h"
#include "demo_customer_receivable_routes.h"
#include "test_wait.h"

#include <gtest/gtest.h>
#include <map>

namespace {

class CustomerReceivableDemoRoutesTest : public CoreStateTest {
protected:
    void SetUp() override {
        CoreStateTest::SetUp();
        installDemoCustomerReceivableRoutes(server);
        dao = std::make_unique<CustomerReceivableHttpDao>(*dio);
    }
    void TearDown() override {
        dao.reset();
        CoreStateTest::TearDown();
    }
    std::map<QString, CustomerReceivableSummaryVo> summaries(JsonObject parameters = {}) {
        std::map<QString, CustomerReceivableSummaryVo> out;
        for (const CustomerReceivableSummaryVo& s : awaitTask(dao->loadSummary(std::move(parameters))))
            out[s.customerId.value_or(QString())] = s;
        return out;
    }
    std::optional<CustomerReceivableBillVo> bill(const char* id) {
        return awaitTask(dao->loadReceivable(QString::fromLatin1(id)));
    }
    std::optional<Decimal> advanceBalance(const char* customerId) {
        return summaries()[QString::fromLatin1(customerId)].advanceBalanceAmount;
    }

    std::unique_ptr<CustomerReceivableHttpDao> dao;
};

TEST_F(CustomerReceivableDemoRoutesTest, SummaryCoversEverySixCustomersWithAmountsAsTexts) {
    // The records read amounts only from decimal texts: a number would fail the load.
    auto all = summaries();
    ASSERT_EQ(all.size(), 6u);
    // Part-paid: the open remainders of the "P" and "N" bills; settled and revoked add nothing.
    EXPECT_EQ(all[u"T1xCu01"_qs].unpaidAmount, Decimal(1400));
    EXPECT_EQ(all[u"T1xCu01"_qs].receivableAmount, Decimal(2300));
    // Unbilled shipments less the return; the line without price still counts.
    EXPECT_EQ(all[u"T1xCu03"_qs].pendingReceivableAmount, Decimal(365));
    EXPECT_EQ(all[u"T1xCu03"_qs].pendingLineCount, 4);
    EXPECT_EQ(all[u"T1xCu02"_qs].advanceBalanceAmount, Decimal(3000));
    // Closed prices: no amount at all, and the flag says why.
    EXPECT_EQ(all[u"T1xCu04"_qs].hasPricePermission, false);
    EXPECT_FALSE(all[u"T1xCu04"_qs].unpaidAmount.has_value());
    EXPECT_EQ(all[u"T1xCu06"_qs].unpaidAmount, Decimal());

    // One customer, and a statistics start after every bill and line of the year's start.
    EXPECT_EQ(summaries({{QStringLiteral("simple#customerId"), JsonValue("T1xCu05")}}).size(), 1u);
    const QString late = QString::number(QDate::currentDate().year()) + QStringLiteral("-12-31");
    auto none = summaries({{QStringLiteral("date#filledDate#>="), JsonValue(late)}});
    EXPECT_EQ(none[u"T1xCu01"_qs].unpaidAmount, Decimal());
    EXPECT_EQ(none[u"T1xCu03"_qs].pendingLineCount, 0);
}

TEST_F(CustomerReceivableDemoRoutesTest,
       AReceiptSettlesItsBillsAndSpendsTheAdvanceAndItsCancellationUndoesBoth) {
    const JsonObject receipt{{QStringLiteral("customerId"), QStringLiteral("T1xCu02")},
                             {QStringLiteral("receiptDate"), QStringLiteral("2024-03-01")},
                             {QStringLiteral("applications"),
                              JsonValue(JsonArray{JsonValue(JsonObject{
                                  {QStringLiteral("receivableId"), QStringLiteral("RB05")},
                                  {QStringLiteral("currentReceivedAmount"), QStringLiteral("999.5")},
                                  {QStringLiteral("currentAdvanceOffsetAmount"), QStringLiteral("500")},
                                  {QStringLiteral("discountAmount"), QStringLiteral("0.5")}})})}};
    const CommonMessage saved = awaitTask(dao->saveReceipt(JsonValue(receipt)));
    ASSERT_TRUE(saved.success);
    EXPECT_EQ(bill("RB05")->sts, QStringLiteral("Y"));
    EXPECT_EQ(bill("RB05")->unpaidAmount, Decimal());
    EXPECT_EQ(advanceBalance("T1xCu02"), Decimal(2500));
    const auto receipts =
        awaitTask(dao->loadReceipts({{QStringLiteral("simple#customerId"), JsonValue("T1xCu02")}}));
    ASSERT_EQ(receipts.size(), 1u);
    EXPECT_EQ(receipts[0].processedAmount, Decimal(1500));

    ASSERT_TRUE(awaitTask(dao->cancelReceipt(*receipts[0].id)).success);
    EXPECT_EQ(bill("RB05")->sts, QStringLiteral("N"));
    EXPECT_EQ(bill("RB05")->unpaidAmount, Decimal(1500));
    EXPECT_EQ(advanceBalance("T1xCu02"), Decimal(3000));
    // Once revoked, it cannot be revoked again.
    EXPECT_FALSE(awaitTask(dao->cancelReceipt(*receipts[0].id)).success);
}

TEST_F(CustomerReceivableDemoRoutesTest, ABillTakesItsLinesOffThePendingOnesUntilItIsCancelled) {
    const JsonObject request{
        {QStringLiteral("customerId"), QStringLiteral("T1xCu03")},
        {QStringLiteral("receivableDate"), QStringLiteral("2024-03-01")},
        {QStringLiteral("receivableAmount"), QStringLiteral("40")},
        {QStringLiteral("lines"),
         JsonValue(
             JsonArray{JsonValue(JsonObject{{QStringLiteral("allocationId"), QStringLiteral("ALL01")}}),
                       JsonValue(JsonObject{{QStringLiteral("allocationId"), QStringLiteral("ALL03")}})})}};
    const CommonMessage saved = awaitTask(dao->saveReceivable(JsonValue(request)));
    ASSERT_TRUE(saved.success);
    const auto bills =
        awaitTask(dao->loadReceivables({{QStringLiteral("simple#customerId"), JsonValue("T1xCu03")}}));
    ASSERT_EQ(bills.size(), 1u);
    EXPECT_EQ(bills[0].flowAmount, Decimal(45));  // 10 × 12.5 less one return of 80
    EXPECT_EQ(bills[0].billDiscountAmount, Decimal(5));
    EXPECT_EQ(bills[0].unpaidAmount, Decimal(40));
    EXPECT_EQ(summaries()[u"T1xCu03"_qs].pendingLineCount, 2);
    const auto lines =
        awaitTask(dao->loadSourceLines({{QStringLiteral("simple#receivableId"), JsonValue(*bills[0].id)}}));
    EXPECT_EQ(lines.size(), 2u);

    ASSERT_TRUE(awaitTask(dao->cancelReceivable(*bills[0].id)).success);
    EXPECT_EQ(summaries()[u"T1xCu03"_qs].pendingLineCount, 4);
    // A part-paid bill cannot be cancelled.
    EXPECT_FALSE(awaitTask(dao->cancelReceivable(QStringLiteral("RB01"))).success);
    // An advance must have a date and a positive amount.
    EXPECT_FALSE(awaitTask(dao->saveAdvance(JsonValue(
                               JsonObject{{QStringLiteral("customerId"), QStringLiteral("T1xCu05")},
                                          {QStringLiteral("advanceDate"), QStringLiteral("2024-03-01")},
                                          {QStringLiteral("advanceAmount"), QStringLiteral("0")}})))
                     .success);
}

}  // namespace
