#include "components/common/customer_receivable/customer_receivable_controller.h"

#include "scripted_customer_receivable_dao.h"
#include "test_wait.h"
#include "utils/json_writer.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

namespace {

JsonValue billsJson(int from, int to, const char* sts = "N") {
    JsonArray bills;
    for (int i = from; i <= to; ++i)
        bills.append(JsonObject{{QStringLiteral("id"), QStringLiteral("B%1").arg(i)},
                                {QStringLiteral("sts"), QString::fromLatin1(sts)}});
    return bills;
}

QStringList idsOf(const std::vector<CustomerReceivableBillVo>& bills) {
    QStringList ids;
    for (const auto& bill : bills)
        ids.append(bill.id.value_or(QStringLiteral("-")));
    return ids;
}

void settle() {
    processEventsFor(std::chrono::milliseconds(5));
}

class CustomerReceivableControllerTest : public ::testing::Test {
protected:
    ScriptedCustomerReceivableDao dao;
    CustomerReceivableController controller{dao};

    QCoro::Task<> loadBills(CustomerDocumentLoadOptions options = {}, std::optional<QString> keyword = {}) {
        options.loadReceipts = false;
        options.loadAdvances = false;
        return controller.loadCustomerDocuments(QStringLiteral("C1"), CustomerFinanceDocumentType::receivable,
                                                keyword, options);
    }
};

}  // namespace

TEST_F(CustomerReceivableControllerTest, RequestMapKeepsOrderAndDropsBlankConditions) {
    EXPECT_EQ(JsonWriter::write(CustomerReceivableController::buildDocumentSearchParams(
                  QStringLiteral(" SK1 "), QStringLiteral("C1"), QStringLiteral("  "),
                  QStringLiteral("receiptDate"), QStringLiteral("2024-01-01"), QStringLiteral(" "))),
              QStringLiteral(R"({"simple#customerId":"C1","begin":0,"pageSize":50,)"
                             R"("date#receiptDate#>=":"2024-01-01","like#code#3":"SK1"})"));
    EXPECT_EQ(JsonWriter::write(CustomerReceivableController::buildDocumentSearchParams(
                  std::nullopt, QStringLiteral("C1"), QStringLiteral("2024-02-01"),
                  QStringLiteral("advanceDate"), std::nullopt, QStringLiteral("R"))),
              QStringLiteral(R"({"simple#customerId":"C1","begin":0,"pageSize":50,)"
                             R"("date#advanceDate#<=":"2024-02-01","simple#sts":"R"})"));
    const JsonObject a{{QStringLiteral("x"), 1}, {QStringLiteral("begin"), 0}, {QStringLiteral("a"), 2}};
    const JsonObject b{{QStringLiteral("a"), 2}, {QStringLiteral("begin"), 50}, {QStringLiteral("x"), 1}};
    EXPECT_EQ(CustomerReceivableController::canonicalFilterSignature(a),
              CustomerReceivableController::canonicalFilterSignature(b));
    EXPECT_EQ(CustomerReceivableController::canonicalFilterSignature(a), QStringLiteral(R"({"a":2,"x":1})"));
}

TEST_F(CustomerReceivableControllerTest, OnlyTheNewestPageLoadChangesTheList) {
    auto first = loadBills();
    auto second = loadBills({}, QStringLiteral("B"));
    ASSERT_EQ(dao.pendingCount(), 2u);
    dao.reply(0, billsJson(1, 3));
    settle();
    EXPECT_TRUE(controller.receivablesLoading()) << "the older reply must not end the newer load";
    EXPECT_TRUE(controller.receivables().empty());
    dao.reply(1, billsJson(7, 8));
    awaitTask(std::move(second));
    awaitTask(std::move(first));
    EXPECT_FALSE(controller.receivablesLoading());
    EXPECT_EQ(idsOf(controller.receivables()), (QStringList{QStringLiteral("B7"), QStringLiteral("B8")}));

    // A late older reply after the newer one changes nothing either.
    auto third = loadBills();
    auto fourth = loadBills();
    dao.reply(3, billsJson(1, 1));
    awaitTask(std::move(fourth));
    QSignalSpy spy(&controller, &CustomerReceivableController::changed);
    dao.reply(2, billsJson(5, 6));
    awaitTask(std::move(third));
    EXPECT_EQ(spy.count(), 0);
    EXPECT_EQ(idsOf(controller.receivables()), QStringList{QStringLiteral("B1")});
}

TEST_F(CustomerReceivableControllerTest, AppendKeepsTheFilterAndCountsDeduplicatedBills) {
    dao.answer = [](const ScriptedCustomerReceivableDao::Call& call) -> std::optional<JsonValue> {
        const qint64 begin = call.parameters.value(u"begin").toNumber().toInt();
        if (begin == 0)
            return billsJson(1, 50);
        if (begin == 50)
            return billsJson(41, 90);
        return billsJson(91, 99);
    };
    awaitTask(loadBills());
    EXPECT_TRUE(controller.hasMoreReceivables()) << "a page of exactly 50";
    CustomerDocumentLoadOptions append;
    append.append = true;
    awaitTask(loadBills(append));
    EXPECT_EQ(controller.receivables().size(), 90u);
    EXPECT_TRUE(controller.hasMoreReceivables());
    awaitTask(loadBills(append));
    EXPECT_EQ(dao.calls.back().parameters.value(u"begin").toNumber().toInt(), 90);
    EXPECT_EQ(controller.receivables().size(), 99u);
    EXPECT_FALSE(controller.hasMoreReceivables()) << "a page of 9";

    // Another status makes the next-page call a first load.
    append.status = QStringLiteral("P");
    dao.answer = nullptr;
    auto changedFilter = loadBills(append);
    EXPECT_TRUE(controller.receivables().empty());
    EXPECT_FALSE(controller.hasMoreReceivables());
    dao.reply(0, billsJson(1, 50));
    awaitTask(std::move(changedFilter));
    EXPECT_EQ(dao.calls.back().parameters.value(u"begin").toNumber().toInt(), 0);
    EXPECT_EQ(dao.calls.back().parameters.value(u"simple#sts").toString(), QStringLiteral("P"));
    EXPECT_EQ(controller.receivables().size(), 50u);
}

TEST_F(CustomerReceivableControllerTest, KeywordAndStatusReachOnlyTheNamedKind) {
    dao.answer = [](const auto&) -> std::optional<JsonValue> { return JsonArray(); };
    CustomerDocumentLoadOptions options;
    options.status = QStringLiteral("Y");
    options.dateStart = QStringLiteral("2024-01-01");
    options.receiptDateStart = QStringLiteral("2024-02-01");
    awaitTask(controller.loadCustomerDocuments(QStringLiteral("C1"), CustomerFinanceDocumentType::receipt,
                                               QStringLiteral("SK"), options));
    ASSERT_EQ(dao.calls.size(), 3u);
    EXPECT_EQ(dao.calls[0].method, QStringLiteral("loadReceivables"));
    EXPECT_EQ(JsonWriter::write(dao.calls[0].parameters),
              QStringLiteral(R"({"simple#customerId":"C1","begin":0,"pageSize":50,)"
                             R"("date#receivableDate#>=":"2024-01-01"})"));
    EXPECT_EQ(JsonWriter::write(dao.calls[1].parameters),
              QStringLiteral(R"({"simple#customerId":"C1","begin":0,"pageSize":50,)"
                             R"("date#receiptDate#>=":"2024-02-01","like#code#3":"SK","simple#sts":"Y"})"));
    EXPECT_EQ(dao.calls[2].method, QStringLiteral("loadAdvances"));
    EXPECT_FALSE(dao.calls[2].parameters.contains(u"like#code#3"));
}

TEST_F(CustomerReceivableControllerTest, AFailedKindIsReportedAfterEveryKindEnded) {
    auto load = controller.loadCustomerDocuments(QStringLiteral("C1"),
                                                 CustomerFinanceDocumentType::receivable, std::nullopt);
    ASSERT_EQ(dao.pendingCount(), 3u);
    dao.fail(0, QStringLiteral("boom"));
    settle();
    EXPECT_FALSE(controller.receivablesLoading());
    EXPECT_TRUE(controller.receiptsLoading());
    dao.reply(1, JsonArray{JsonObject{{QStringLiteral("id"), QStringLiteral("S1")}}});
    dao.reply(2, JsonArray());
    EXPECT_THROW(awaitTask(std::move(load)), std::runtime_error);
    EXPECT_EQ(controller.receipts().size(), 1u);
    EXPECT_FALSE(controller.advancesLoading());
}

TEST_F(CustomerReceivableControllerTest, DetailMergesTheListedRowAndRevokedWins) {
    CustomerReceivableBillVo listed;
    listed.id = QStringLiteral("B1");
    listed.sts = QStringLiteral("R");
    listed.code = QStringLiteral("YS1");
    listed.unpaidAmount = Decimal(5);
    CustomerReceivableBillLineVo line;
    line.allocationId = QStringLiteral("A1");
    listed.lines = {line};
    dao.answer = [](const auto&) -> std::optional<JsonValue> {
        return JsonObject{{QStringLiteral("id"), QStringLiteral("B1")},
                          {QStringLiteral("sts"), QStringLiteral("N")},
                          {QStringLiteral("unpaidAmount"), QStringLiteral("7")}};
    };
    const CustomerReceivableBillVo detail = awaitTask(controller.loadReceivableForDialog(listed));
    EXPECT_EQ(detail.sts, QStringLiteral("R"));
    EXPECT_EQ(detail.code, QStringLiteral("YS1"));
    EXPECT_EQ(detail.unpaidAmount, Decimal(7));
    EXPECT_TRUE(detail.lines.empty()) << "lines are never taken from the listed row";
    EXPECT_EQ(controller.receivableDetail()->sts, QStringLiteral("R"));
    EXPECT_EQ(dao.calls.back().id, QStringLiteral("B1"));

    CustomerAdvanceVo noId;
    noId.code = QStringLiteral("YSK1");
    const size_t callsBefore = dao.calls.size();
    EXPECT_EQ(awaitTask(controller.loadAdvanceForDialog(noId)).code, QStringLiteral("YSK1"));
    EXPECT_EQ(dao.calls.size(), callsBefore) << "no read for a document without id";
}

TEST_F(CustomerReceivableControllerTest, AnOlderDetailAnswersUnmergedAndLeavesTheNewerOne) {
    CustomerReceiptVo first;
    first.id = QStringLiteral("S1");
    first.code = QStringLiteral("list-1");
    CustomerReceiptVo second;
    second.id = QStringLiteral("S2");
    auto older = controller.loadReceiptForDialog(first);
    auto newer = controller.loadReceiptForDialog(second);
    dao.reply(1, JsonObject{{QStringLiteral("id"), QStringLiteral("S2")},
                            {QStringLiteral("code"), QStringLiteral("SK2")}});
    EXPECT_EQ(awaitTask(std::move(newer)).code, QStringLiteral("SK2"));
    dao.reply(0, JsonObject{{QStringLiteral("id"), QStringLiteral("S1")}});
    const CustomerReceiptVo stale = awaitTask(std::move(older));
    EXPECT_EQ(stale.code, std::nullopt) << "a superseded read is answered without the merge";
    EXPECT_EQ(controller.receiptDetail()->id, QStringLiteral("S2"));
}

TEST_F(CustomerReceivableControllerTest, HidingTheOverviewDropsTheLoadInFlight) {
    auto show = controller.showSummaryBySearchParams({});
    EXPECT_TRUE(controller.summaryLoading());
    controller.hideSummary();
    EXPECT_FALSE(controller.summaryLoading());
    dao.reply(0, JsonArray{JsonObject{{QStringLiteral("customerId"), QStringLiteral("C1")}}});
    awaitTask(std::move(show));
    EXPECT_FALSE(controller.summaryVisible);
    EXPECT_TRUE(controller.summaries().empty());

    auto load = controller.showSummaryBySearchParams(JsonObject{{QStringLiteral("k"), 1}});
    dao.reply(1, JsonArray{JsonObject{{QStringLiteral("customerId"), QStringLiteral("C1")}}});
    awaitTask(std::move(load));
    EXPECT_TRUE(controller.summaryVisible);
    EXPECT_EQ(controller.summaries().size(), 1u);
    EXPECT_EQ(dao.calls.back().parameters.value(u"k").toNumber().toInt(), 1);

    auto failing = controller.loadSummaryBySearchParams({});
    dao.fail(2, QStringLiteral("down"));
    EXPECT_THROW(awaitTask(std::move(failing)), std::runtime_error);
    EXPECT_FALSE(controller.summaryLoading());
    EXPECT_EQ(controller.summaries().size(), 1u) << "a failed load keeps the figures";
    EXPECT_TRUE(controller.summaryVisible);
}
