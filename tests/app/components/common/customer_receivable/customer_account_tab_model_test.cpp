#include "components/common/customer_receivable/customer_account_tab_model.h"

#include "scripted_customer_receivable_dao.h"
#include "test_wait.h"

#include <gtest/gtest.h>

namespace {

JsonObject accountBill(const char* id, const char* code = nullptr) {
    JsonObject bill{{QStringLiteral("id"), QString::fromLatin1(id)},
                    {QStringLiteral("customerId"), QStringLiteral("C1")}};
    if (code)
        bill.insert(QStringLiteral("code"), QString::fromLatin1(code));
    return bill;
}

class CustomerAccountTabModelTest : public ::testing::Test {
protected:
    ScriptedCustomerReceivableDao dao;
    CustomerReceivableController controller{dao};
    CustomerAccountMutationCoordinator coordinator;
    bool shown = true;
    int changes = 0;

    std::unique_ptr<CustomerAccountTabModel> model(CustomerAccountTab tab = CustomerAccountTab::receivable) {
        CustomerAccountTabModel::Hooks hooks;
        hooks.dao = &dao;
        hooks.controller = &controller;
        hooks.coordinator = &coordinator;
        hooks.onChanged = [this] { ++changes; };
        hooks.shown = [this] { return shown; };
        return std::make_unique<CustomerAccountTabModel>(tab, QStringLiteral("C1"), hooks);
    }

    // Lists answer from `lists`; single reads echo the id with a code "read-<id>".
    void answerAll(JsonArray list) {
        dao.answer = [list](const ScriptedCustomerReceivableDao::Call& call) -> std::optional<JsonValue> {
            if (call.method.startsWith(QStringLiteral("load")) && !call.id.isEmpty() &&
                call.method != QStringLiteral("loadAdvanceReceiptUsages"))
                return JsonObject{{QStringLiteral("id"), call.id},
                                  {QStringLiteral("code"), QString(QStringLiteral("read-") + call.id)}};
            if (call.method == QStringLiteral("loadAdvanceReceiptUsages"))
                return JsonArray{JsonObject{{QStringLiteral("id"), QStringLiteral("S1")}}};
            if (call.method.startsWith(QStringLiteral("load")))
                return list;
            return JsonObject{{QStringLiteral("success"), true}};
        };
    }
};

}  // namespace

TEST_F(CustomerAccountTabModelTest, TheOnlyListedDocumentIsSelectedAndItsDetailRead) {
    answerAll(JsonArray{accountBill("B1", "YS1")});
    auto tab = model();
    EXPECT_TRUE(tab->loading());
    awaitTask(tab->reload());
    EXPECT_FALSE(tab->loading());
    EXPECT_EQ(tab->state().selectedId, QStringLiteral("B1"));
    ASSERT_TRUE(tab->receivableDetail());
    EXPECT_EQ(tab->receivableDetail()->code, QStringLiteral("read-B1"));
    EXPECT_FALSE(tab->detailLoading());
    EXPECT_EQ(dao.calls[0].parameters.value(u"simple#customerId").toString(), QStringLiteral("C1"));
    EXPECT_EQ(dao.calls[0].method, QStringLiteral("loadReceivables"));
    EXPECT_EQ(dao.calls.size(), 2u) << "only the tab's kind is listed";

    // A filter that removes the selected document clears the selection and the detail.
    answerAll(JsonArray{accountBill("B2"), accountBill("B3")});
    tab->state().code = QStringLiteral("X");
    awaitTask(tab->reload());
    EXPECT_FALSE(tab->state().selectedId.has_value());
    EXPECT_FALSE(tab->receivableDetail().has_value());
    EXPECT_EQ(dao.calls.back().parameters.value(u"like#code#3").toString(), QStringLiteral("X"));
}

TEST_F(CustomerAccountTabModelTest, TheAdvanceTabLoadsTheUsagesWithTheDetail) {
    answerAll(JsonArray{accountBill("A1")});
    auto tab = model(CustomerAccountTab::advance);
    tab->state().dateStart = QStringLiteral("2024-01-01");
    awaitTask(tab->reload());
    ASSERT_TRUE(tab->advanceDetail());
    EXPECT_EQ(tab->usages().size(), 1u);
    EXPECT_EQ(dao.calls[0].method, QStringLiteral("loadAdvances"));
    EXPECT_EQ(dao.calls[0].parameters.value(u"date#advanceDate#>=").toString(), QStringLiteral("2024-01-01"));
}

TEST_F(CustomerAccountTabModelTest, AWriteLocksEverythingButForcedReloads) {
    answerAll(JsonArray{accountBill("B1"), accountBill("B2")});
    auto tab = model();
    awaitTask(tab->reload());
    const size_t callsBefore = dao.calls.size();

    dao.answer = nullptr;
    auto writing = tab->cancelDocument(QStringLiteral("B1"));
    EXPECT_TRUE(tab->interactionLocked());
    awaitTask(tab->reload());
    CustomerReceivableBillVo listed;
    listed.id = QStringLiteral("B2");
    awaitTask(tab->selectReceivable(listed));
    awaitTask(tab->loadMore());
    tab->setDetailCollapsed(true);
    tab->resetFilters();
    EXPECT_EQ(dao.calls.size(), callsBefore + 1) << "only the write went out";
    EXPECT_FALSE(tab->state().detailCollapsed);
    EXPECT_EQ(dao.calls.back().method, QStringLiteral("cancelReceivable"));

    dao.reply(0, JsonObject{{QStringLiteral("success"), true}});
    EXPECT_TRUE(awaitTask(std::move(writing)));
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(tab->interactionLocked());

    answerAll(JsonArray{accountBill("B1")});
    auto refused = tab->saveReceivable(CustomerReceivableBillVo());
    dao.answer = [](const auto&) -> std::optional<JsonValue> {
        return JsonObject{{QStringLiteral("success"), false},
                          {QStringLiteral("message"), QStringLiteral("no")}};
    };
    EXPECT_FALSE(awaitTask(tab->syncAllocationSnapshot(QStringLiteral("B1"))));
    EXPECT_TRUE(awaitTask(std::move(refused)));
    EXPECT_EQ(changes, 2) << "a refused write calls no change";
}

TEST_F(CustomerAccountTabModelTest, AWriteThatEndsAfterTheTabWentAwayAnswersFalse) {
    auto tab = model(CustomerAccountTab::receipt);
    auto writing = tab->saveReceipt(CustomerReceiptVo());
    shown = false;
    dao.reply(0, JsonObject{{QStringLiteral("success"), true}});
    EXPECT_FALSE(awaitTask(std::move(writing)));
    EXPECT_EQ(changes, 0);
}

TEST_F(CustomerAccountTabModelTest, OnlyTheNewestDetailEndsTheDetailLoad) {
    auto tab = model(CustomerAccountTab::receipt);
    CustomerReceiptVo first;
    first.id = QStringLiteral("S1");
    CustomerReceiptVo second;
    second.id = QStringLiteral("S2");
    auto older = tab->selectReceipt(first);
    auto newer = tab->selectReceipt(second);
    dao.reply(0, JsonObject{{QStringLiteral("id"), QStringLiteral("S1")}});
    awaitTask(std::move(older));
    EXPECT_TRUE(tab->detailLoading());
    EXPECT_EQ(tab->receiptDetail()->id, QStringLiteral("S2"));
    dao.reply(1, JsonObject{{QStringLiteral("id"), QStringLiteral("S2")},
                            {QStringLiteral("code"), QStringLiteral("SK2")}});
    awaitTask(std::move(newer));
    EXPECT_FALSE(tab->detailLoading());
    EXPECT_EQ(tab->receiptDetail()->code, QStringLiteral("SK2"));
}

TEST_F(CustomerAccountTabModelTest, AFailedListLoadOffersARetry) {
    auto tab = model();
    auto loading = tab->reload();
    dao.fail(0, QStringLiteral("down"));
    awaitTask(std::move(loading));
    EXPECT_TRUE(tab->loadFailed());
    EXPECT_FALSE(tab->loading());

    // An older failure after a newer load changes nothing.
    auto older = tab->reload();
    auto newer = tab->reload();
    dao.reply(2, JsonArray());
    awaitTask(std::move(newer));
    dao.fail(1, QStringLiteral("late"));
    awaitTask(std::move(older));
    EXPECT_FALSE(tab->loadFailed());
}
