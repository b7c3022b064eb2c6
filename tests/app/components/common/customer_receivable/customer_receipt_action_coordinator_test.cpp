#include "components/common/customer_receivable/customer_receipt_action_coordinator.h"

#include "scripted_customer_receivable_dao.h"
#include "test_wait.h"

#include <gtest/gtest.h>

namespace {

JsonObject outstandingBill(const QString& id, const char* sts = "N", const char* unpaid = "10",
                           const char* customer = "C1") {
    JsonObject bill{{QStringLiteral("customerId"), QString::fromLatin1(customer)},
                    {QStringLiteral("sts"), QString::fromLatin1(sts)}};
    if (!id.isNull())
        bill.insert(QStringLiteral("id"), id);
    if (unpaid)
        bill.insert(QStringLiteral("unpaidAmount"), QString::fromLatin1(unpaid));
    return bill;
}

JsonArray outstandingPage(int from, int count) {
    JsonArray page;
    for (int i = 0; i < count; ++i)
        page.append(outstandingBill(QStringLiteral("B%1").arg(from + i)));
    return page;
}

}  // namespace

TEST(CustomerOutstandingReceivableLoaderTest, PagesByHundredUntilAShortEmptyOrKnownPage) {
    struct Case {
        const char* name;
        int total;
        bool ignoresBegin;
        QList<qint64> begins;
        size_t bills;
    };
    const Case cases[] = {
        {"250 bills", 250, false, {0, 100, 200}, 250},
        {"exactly 100", 100, false, {0, 100}, 100},
        {"server ignores begin", 100, true, {0, 100}, 100},
        {"none", 0, false, {0}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedCustomerReceivableDao dao;
        dao.answer = [&c](const ScriptedCustomerReceivableDao::Call& call) -> std::optional<JsonValue> {
            const int begin =
                c.ignoresBegin ? 0 : static_cast<int>(call.parameters.value(u"begin").toNumber().toInt());
            return outstandingPage(begin, std::max(0, std::min(100, c.total - begin)));
        };
        const auto bills = awaitTask(CustomerOutstandingReceivableLoader(dao).load(QStringLiteral("C1")));
        QList<qint64> begins;
        for (const auto& call : dao.calls) {
            begins.append(call.parameters.value(u"begin").toNumber().toInt());
            EXPECT_EQ(call.parameters.value(u"pageSize").toNumber().toInt(), 100);
        }
        EXPECT_EQ(begins, c.begins);
        EXPECT_EQ(bills.size(), c.bills);
    }
}

TEST(CustomerOutstandingReceivableLoaderTest, KeepsOnlyOpenBillsOfTheCustomerOnce) {
    ScriptedCustomerReceivableDao dao;
    JsonObject idless = outstandingBill(QString());
    JsonObject otherIdless = outstandingBill(QString(), "N", "11");
    dao.answer = [&](const auto&) -> std::optional<JsonValue> {
        return JsonArray{outstandingBill(QStringLiteral("open")),
                         outstandingBill(QStringLiteral("settled"), "Y"),
                         outstandingBill(QStringLiteral("revoked"), "R"),
                         outstandingBill(QStringLiteral("zero"), "P", "0"),
                         outstandingBill(QStringLiteral("negative"), "P", "-1"),
                         outstandingBill(QStringLiteral("hidden"), "P", nullptr),
                         outstandingBill(QStringLiteral("foreign"), "N", "10", "C2"),
                         outstandingBill(QStringLiteral(" open "), "N", "99"),
                         idless,
                         otherIdless,
                         idless};
    };
    const auto bills = awaitTask(CustomerOutstandingReceivableLoader(dao).load(QStringLiteral("C1")));
    QStringList ids;
    for (const auto& bill : bills)
        ids.append(bill.id.value_or(QStringLiteral("-")) + QLatin1Char('/') +
                   bill.unpaidAmount.value_or(Decimal(-9)).toString());
    EXPECT_EQ(ids.join(QLatin1Char(' ')), QStringLiteral("open/10 hidden/-9 -/10 -/11"));
}

TEST(CustomerReceiptActionCoordinatorTest, OutcomesOfOneAction) {
    struct Case {
        const char* name;
        JsonArray bills;
        bool dialogSaves;
        bool failRead;
        CustomerReceiptActionOutcome outcome;
        int empties, dialogs, refreshes;
    };
    const Case cases[] = {
        {"no open bill", JsonArray{outstandingBill(QStringLiteral("B"), "Y")}, false, false,
         CustomerReceiptActionOutcome::empty, 1, 0, 0},
        {"dismissed", outstandingPage(1, 2), false, false, CustomerReceiptActionOutcome::dismissed, 0, 1, 0},
        {"saved", outstandingPage(1, 2), true, false, CustomerReceiptActionOutcome::refreshed, 0, 1, 1},
        {"read fails", {}, false, true, CustomerReceiptActionOutcome::failed, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedCustomerReceivableDao dao;
        CustomerReceiptActionCoordinator coordinator{CustomerOutstandingReceivableLoader(dao)};
        int empties = 0, dialogs = 0, refreshes = 0;
        size_t offered = 0;
        auto run = coordinator.run(
            QStringLiteral("C1"), [&] { ++empties; },
            [&](std::vector<CustomerReceivableBillVo> bills) -> QCoro::Task<bool> {
                ++dialogs;
                offered = bills.size();
                co_return c.dialogSaves;
            },
            [&]() -> QCoro::Task<> {
                ++refreshes;
                co_return;
            });
        if (c.failRead)
            dao.fail(0, QStringLiteral("down"));
        else
            dao.reply(0, c.bills);
        EXPECT_EQ(awaitTask(std::move(run)), c.outcome);
        EXPECT_EQ(empties, c.empties);
        EXPECT_EQ(dialogs, c.dialogs);
        EXPECT_EQ(refreshes, c.refreshes);
        if (c.dialogs) {
            EXPECT_EQ(offered, 2u);
        }
    }
}

TEST(CustomerReceiptActionCoordinatorTest, OnlyTheNewestPressOpensAndDisposeSupersedes) {
    ScriptedCustomerReceivableDao dao;
    CustomerReceiptActionCoordinator coordinator{CustomerOutstandingReceivableLoader(dao)};
    int dialogs = 0;
    const auto open = [&](std::vector<CustomerReceivableBillVo>) -> QCoro::Task<bool> {
        ++dialogs;
        co_return false;
    };
    const auto refresh = []() -> QCoro::Task<> { co_return; };
    auto first = coordinator.run(
        QStringLiteral("C1"), [] {}, open, refresh);
    auto second = coordinator.run(
        QStringLiteral("C1"), [] {}, open, refresh);
    dao.reply(1, outstandingPage(1, 3));
    EXPECT_EQ(awaitTask(std::move(second)), CustomerReceiptActionOutcome::dismissed);
    dao.reply(0, outstandingPage(1, 3));
    EXPECT_EQ(awaitTask(std::move(first)), CustomerReceiptActionOutcome::superseded);
    EXPECT_EQ(dialogs, 1);

    // A dialog that saves after the page went away refreshes nothing.
    int refreshes = 0;
    auto third = coordinator.run(
        QStringLiteral("C1"), [] {},
        [&](std::vector<CustomerReceivableBillVo>) -> QCoro::Task<bool> {
            coordinator.dispose();
            co_return true;
        },
        [&]() -> QCoro::Task<> {
            ++refreshes;
            co_return;
        });
    dao.reply(2, outstandingPage(1, 1));
    EXPECT_EQ(awaitTask(std::move(third)), CustomerReceiptActionOutcome::superseded);
    EXPECT_EQ(refreshes, 0);

    auto afterDispose = coordinator.run(
        QStringLiteral("C1"), [] {}, open, refresh);
    EXPECT_EQ(awaitTask(std::move(afterDispose)), CustomerReceiptActionOutcome::superseded);
    EXPECT_EQ(dao.pendingCount(), 3u) << "a disposed coordinator reads nothing";
}
