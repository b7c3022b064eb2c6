#include "utils/async.h"
#include "utils/errors.h"

#include "test_wait.h"

#include <gtest/gtest.h>
#include <QString>

#include <memory>
#include <stdexcept>
#include <vector>

namespace {

// A step a test opens by hand, so that it decides when an operation ends.
class AsyncTestGate {
public:
    AsyncTestGate() { _promise.start(); }
    QFuture<void> future() { return _promise.future(); }
    void open() { _promise.finish(); }

private:
    QPromise<void> _promise;
};

QCoro::Task<int> asyncTestValueAfter(QFuture<void> gate, std::shared_ptr<int> runs, int value) {
    ++*runs;
    co_await gate;
    co_return value;
}

QCoro::Task<int> asyncTestFailAfter(QFuture<void> gate, QString message) {
    co_await gate;
    throw StateError(message);
}

template <class T>
QCoro::Task<T> asyncTestAwait(QFuture<T> future) {
    co_return co_await future;
}

QCoro::Task<> asyncTestAwaitVoid(QFuture<void> future) {
    co_await future;
}

}  // namespace

TEST(Async, SharedTaskRunsOnceAndEveryAwaiterGetsItsResult) {
    AsyncTestGate gate;
    auto runs = std::make_shared<int>(0);
    QFuture<int> shared = shareTask(asyncTestValueAfter(gate.future(), runs, 42));
    EXPECT_FALSE(shared.isFinished());
    gate.open();
    EXPECT_EQ(awaitTask(asyncTestAwait(shared)), 42);
    EXPECT_EQ(awaitTask(asyncTestAwait(shared)), 42);
    EXPECT_EQ(*runs, 1);
}

TEST(Async, SharedTaskFailureReachesEveryAwaiterWithItsMessage) {
    AsyncTestGate gate;
    QFuture<int> shared = shareTask(asyncTestFailAfter(gate.future(), QStringLiteral("坏了")));
    gate.open();
    for (int i = 0; i < 2; ++i) {
        try {
            awaitTask(asyncTestAwait(shared));
            FAIL() << "the shared failure was not rethrown";
        } catch (const StateError& e) {
            EXPECT_EQ(e.message(), QStringLiteral("坏了"));
        }
    }
}

TEST(Async, ReadyAndFailedFutures) {
    EXPECT_EQ(awaitTask(asyncTestAwait(readyFuture(QStringLiteral("x")))), QStringLiteral("x"));
    EXPECT_NO_THROW(awaitTask(asyncTestAwaitVoid(readyFuture())));
    EXPECT_THROW(awaitTask(asyncTestAwaitVoid(failedFuture(std::make_exception_ptr(ArgumentError("a"))))),
                 ArgumentError);
    EXPECT_THROW(
        awaitTask(asyncTestAwait(failedFuture<int>(std::make_exception_ptr(std::runtime_error("b"))))),
        std::runtime_error);
}

TEST(Async, SerialQueueRunsOneAtATimeInOrderAndOutlivesAFailure) {
    SerialQueue queue;
    std::vector<QString> log;
    AsyncTestGate firstGate;
    QFuture<void> firstEnd = firstGate.future();
    auto first = queue.enqueue([&log, firstEnd]() -> QCoro::Task<int> {
        log.push_back(QStringLiteral("first start"));
        co_await firstEnd;
        log.push_back(QStringLiteral("first end"));
        throw StateError(QStringLiteral("first failed"));
    });
    auto second = queue.enqueue([&log]() -> QCoro::Task<QString> {
        log.push_back(QStringLiteral("second"));
        co_return QStringLiteral("done");
    });
    processEventsFor(std::chrono::milliseconds(20));
    EXPECT_EQ(log, std::vector<QString>{QStringLiteral("first start")})
        << "the second ran before the first ended";
    EXPECT_FALSE(queue.idle().isFinished());

    firstGate.open();
    EXPECT_THROW(awaitTask(asyncTestAwait(first)), StateError);
    EXPECT_EQ(awaitTask(asyncTestAwait(second)), QStringLiteral("done"));
    EXPECT_NO_THROW(awaitTask(asyncTestAwaitVoid(queue.idle())));
    EXPECT_EQ(log, (std::vector<QString>{QStringLiteral("first start"), QStringLiteral("first end"),
                                         QStringLiteral("second")}));
}

TEST(Async, InFlightRequestsShareOneRequestPerKeyUntilItEnds) {
    InFlightRequests<QString, int> requests;
    auto runs = std::make_shared<int>(0);
    AsyncTestGate gate;
    QFuture<void> open = gate.future();
    auto make = [runs, open](int value) {
        return [runs, open, value]() { return asyncTestValueAfter(open, runs, value); };
    };
    QFuture<int> a = requests.run(QStringLiteral("1#true"), make(1));
    QFuture<int> b = requests.run(QStringLiteral("1#true"), make(2));
    QFuture<int> c = requests.run(QStringLiteral("2#true"), make(3));
    EXPECT_EQ(requests.size(), 2u);
    gate.open();
    EXPECT_EQ(awaitTask(asyncTestAwait(a)), 1);
    EXPECT_EQ(awaitTask(asyncTestAwait(b)), 1) << "the second caller did not share the pending request";
    EXPECT_EQ(awaitTask(asyncTestAwait(c)), 3);
    EXPECT_EQ(*runs, 2);
    EXPECT_EQ(requests.size(), 0u) << "an ended request stayed in the map";

    // After the end a new call asks again.
    EXPECT_EQ(awaitTask(asyncTestAwait(requests.run(QStringLiteral("1#true"), make(4)))), 4);
    EXPECT_EQ(*runs, 3);
}

TEST(Async, InFlightRequestFailureClearsItsEntry) {
    InFlightRequests<int, int> requests;
    AsyncTestGate gate;
    QFuture<void> open = gate.future();
    QFuture<int> failing =
        requests.run(7, [open]() { return asyncTestFailAfter(open, QStringLiteral("no")); });
    EXPECT_TRUE(requests.contains(7));
    const std::optional<QFuture<int>> pending = requests.pending(7);
    ASSERT_TRUE(pending.has_value());
    EXPECT_FALSE(requests.pending(8).has_value());
    gate.open();
    EXPECT_THROW(awaitTask(asyncTestAwait(failing)), StateError);
    // Whoever picked the running request up shares its failure.
    EXPECT_THROW(awaitTask(asyncTestAwait(*pending)), StateError);
    EXPECT_FALSE(requests.contains(7));
    EXPECT_FALSE(requests.pending(7).has_value());
}

TEST(Async, DescribeErrorGivesTheExactMessageOfEachKind) {
    struct Case {
        std::exception_ptr error;
        QString text;
        bool known;
    };
    const std::vector<Case> cases = {
        {std::make_exception_ptr(FormatException(QStringLiteral("格式错误"))), QStringLiteral("格式错误"), true},
        {std::make_exception_ptr(std::runtime_error("plain")), QStringLiteral("plain"), true},
        {std::make_exception_ptr(42), QStringLiteral("unknown error"), false},
        {nullptr, QStringLiteral("unknown error"), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(describeError(c.error), c.text);
        EXPECT_EQ(describeErrorIfKnown(c.error), c.known ? std::optional<QString>(c.text) : std::nullopt);
    }
}
