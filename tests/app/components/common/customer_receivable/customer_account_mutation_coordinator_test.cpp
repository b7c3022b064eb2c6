#include "components/common/customer_receivable/customer_account_mutation_coordinator.h"

#include "test_wait.h"

#include <gtest/gtest.h>
#include <QCoroFuture>
#include <QFuture>
#include <QPromise>
#include <QSignalSpy>
#include <stdexcept>

namespace {

struct AccountDocument {
    std::optional<QString> id;
};

std::vector<AccountDocument> accountDocuments(std::initializer_list<const char*> ids) {
    std::vector<AccountDocument> documents;
    for (const char* id : ids)
        documents.push_back({id ? std::optional<QString>(QString::fromLatin1(id)) : std::nullopt});
    return documents;
}

}  // namespace

TEST(CustomerAccountMutationCoordinatorTest, LockLastsUntilTheLastWriteEnds) {
    CustomerAccountMutationCoordinator coordinator;
    QSignalSpy spy(&coordinator, &CustomerAccountMutationCoordinator::changed);
    QPromise<int> firstGate;
    firstGate.start();
    QPromise<int> secondGate;
    secondGate.start();
    QFuture<int> firstFuture = firstGate.future();
    QFuture<int> secondFuture = secondGate.future();
    auto first = coordinator.run<int>(
        CustomerAccountTab::receipt, [firstFuture]() -> QCoro::Task<int> { co_return co_await firstFuture; });
    auto second = coordinator.run<int>(CustomerAccountTab::receipt, [secondFuture]() -> QCoro::Task<int> {
        const int value = co_await secondFuture;
        if (value < 0)
            throw std::runtime_error("refused");
        co_return value;
    });
    EXPECT_TRUE(coordinator.interactionLocked());
    EXPECT_EQ(spy.count(), 2);
    firstGate.addResult(7);
    firstGate.finish();
    EXPECT_EQ(awaitTask(std::move(first)), 7);
    EXPECT_TRUE(coordinator.interactionLocked()) << "the second write still runs";
    secondGate.addResult(-1);
    secondGate.finish();
    EXPECT_THROW(awaitTask(std::move(second)), std::runtime_error);
    EXPECT_FALSE(coordinator.interactionLocked()) << "a throwing write releases the lock too";
    EXPECT_EQ(spy.count(), 4);

    coordinator.dispose();
    auto late =
        coordinator.run<bool>(CustomerAccountTab::advance, []() -> QCoro::Task<bool> { co_return true; });
    EXPECT_TRUE(awaitTask(std::move(late)));
    EXPECT_EQ(spy.count(), 4) << "a disposed coordinator notifies nobody";
}

TEST(CustomerAccountTabStateTest, SelectionResolvesKeptOnlyOrNothing) {
    struct Case {
        const char* name;
        std::optional<QString> selected;
        std::vector<AccountDocument> documents;
        std::optional<QString> resolved;
    };
    const Case cases[] = {
        {"kept", QStringLiteral("b"), accountDocuments({"a", "b"}), QStringLiteral("b")},
        {"vanished, two left", QStringLiteral("x"), accountDocuments({"a", "b"}), std::nullopt},
        {"vanished, one left", QStringLiteral("x"), accountDocuments({"a"}), QStringLiteral("a")},
        {"none, one listed", std::nullopt, accountDocuments({"a"}), QStringLiteral("a")},
        {"only document without id", std::nullopt, accountDocuments({""}), std::nullopt},
        {"empty list", QStringLiteral("a"), {}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CustomerAccountTabState state;
        state.selectedId = c.selected;
        const std::optional<AccountDocument> resolved = state.resolveSelection(c.documents);
        EXPECT_EQ(resolved ? resolved->id : std::nullopt, c.resolved);
        EXPECT_EQ(state.selectedId, c.resolved);
    }
    CustomerAccountTabState state;
    state.selectedId = QStringLiteral("x");
    EXPECT_FALSE(state.currentSelection(accountDocuments({"a"})).has_value());
    EXPECT_EQ(state.selectedId, QStringLiteral("x")) << "currentSelection only looks";

    state.dateStart = QStringLiteral("2024-01-01");
    state.dateEnd = QStringLiteral("2024-02-01");
    state.code = QStringLiteral("YS");
    state.status = QStringLiteral("R");
    state.detailCollapsed = true;
    state.resetFilters();
    EXPECT_FALSE(state.dateStart || state.dateEnd || state.status);
    EXPECT_TRUE(state.code.isEmpty());
    EXPECT_EQ(state.selectedId, QStringLiteral("x"));
    EXPECT_TRUE(state.detailCollapsed);
    EXPECT_EQ(state.beginRequest(), 1);
    EXPECT_EQ(state.beginRequest(), 2);
    EXPECT_EQ(state.beginDetailRequest(), 1);
}
