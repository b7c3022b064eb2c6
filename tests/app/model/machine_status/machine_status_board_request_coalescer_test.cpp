#include "model/machine_status/machine_status_board_request_coalescer.h"
#include "test_wait.h"
#include "utils/errors.h"

#include <gtest/gtest.h>
#include <QCoroFuture>

namespace {

// Requests that stay open until the test answers them.
class CoalescerTestServer {
public:
    MachineStatusBoardRequestCoalescer::Request request(const QString& label) {
        return [this, label]() -> QCoro::Task<MachineStatusBoardData> {
            auto gate = std::make_shared<QPromise<MachineStatusBoardData>>();
            gate->start();
            started.append(label);
            _gates.push_back(gate);
            co_return co_await gate->future();
        };
    }
    void answer(qsizetype index, const QString& areaId) {
        MachineStatusBoardData data;
        data.areaLayout.factoryAreaId = areaId;
        _gates.at(static_cast<size_t>(index))->addResult(data);
        _gates.at(static_cast<size_t>(index))->finish();
    }
    void fail(qsizetype index, const QString& message) {
        _gates.at(static_cast<size_t>(index))->setException(std::make_exception_ptr(StateError(message)));
        _gates.at(static_cast<size_t>(index))->finish();
    }

    QStringList started;

private:
    std::vector<std::shared_ptr<QPromise<MachineStatusBoardData>>> _gates;
};

QCoro::Task<MachineStatusBoardData> coalescerTestAwait(QFuture<MachineStatusBoardData> future) {
    co_return co_await future;
}

MachineStatusBoardRequestCoalescer::Key coalescerTestKey(const QString& area, bool shelves,
                                                         bool silent = false) {
    return {area, false, shelves, silent};
}

TEST(MachineStatusBoardRequestCoalescer, OverlappingLoadsShareOneRequest) {
    MachineStatusBoardRequestCoalescer coalescer;
    CoalescerTestServer server;
    QFuture<MachineStatusBoardData> first =
        coalescer.run(coalescerTestKey("A", true), server.request("first"));
    QFuture<MachineStatusBoardData> second =
        coalescer.run(coalescerTestKey("A", true), server.request("second"));
    EXPECT_EQ(server.started, QStringList{"first"});
    EXPECT_TRUE(coalescer.isPending(coalescerTestKey("A", true)));

    server.answer(0, "A");
    EXPECT_EQ(awaitTask(coalescerTestAwait(first)).areaLayout.factoryAreaId, QStringLiteral("A"));
    EXPECT_EQ(awaitTask(coalescerTestAwait(second)).areaLayout.factoryAreaId, QStringLiteral("A"));
    EXPECT_EQ(coalescer.pendingCount(), 0);

    // A finished request is never reused.
    QFuture<MachineStatusBoardData> third =
        coalescer.run(coalescerTestKey("A", true), server.request("third"));
    EXPECT_EQ(server.started, (QStringList{"first", "third"}));
    server.answer(1, "A3");
    EXPECT_EQ(awaitTask(coalescerTestAwait(third)).areaLayout.factoryAreaId, QStringLiteral("A3"));
}

TEST(MachineStatusBoardRequestCoalescer, DifferentKeysAreSeparateRequests) {
    MachineStatusBoardRequestCoalescer coalescer;
    CoalescerTestServer server;
    auto plain = coalescer.run(coalescerTestKey("A", true), server.request("plain"));
    auto silent = coalescer.run(coalescerTestKey("A", true, true), server.request("silent"));
    auto noShelves = coalescer.run(coalescerTestKey("A", false), server.request("noShelves"));
    auto otherArea = coalescer.run(coalescerTestKey("B", true), server.request("otherArea"));
    EXPECT_EQ(server.started, (QStringList{"plain", "silent", "noShelves", "otherArea"}));
    EXPECT_EQ(coalescer.pendingCount(), 4);
    for (qsizetype i = 0; i < 4; ++i)
        server.answer(i, server.started.at(i));
    EXPECT_EQ(awaitTask(coalescerTestAwait(silent)).areaLayout.factoryAreaId, QStringLiteral("silent"));
    EXPECT_EQ(awaitTask(coalescerTestAwait(otherArea)).areaLayout.factoryAreaId, QStringLiteral("otherArea"));
    EXPECT_EQ(coalescer.pendingCount(), 0);
}

TEST(MachineStatusBoardRequestCoalescer, FailureReachesEveryCallerAndFreesTheKey) {
    MachineStatusBoardRequestCoalescer coalescer;
    CoalescerTestServer server;
    auto first = coalescer.run(coalescerTestKey("A", false), server.request("first"));
    auto second = coalescer.run(coalescerTestKey("A", false), server.request("second"));
    server.fail(0, QStringLiteral("设备状态接口返回失败"));
    for (auto* future : {&first, &second}) {
        try {
            awaitTask(coalescerTestAwait(*future));
            ADD_FAILURE() << "the shared request failed";
        } catch (const StateError& e) {
            EXPECT_EQ(e.message(), QStringLiteral("设备状态接口返回失败"));
        }
    }
    EXPECT_FALSE(coalescer.isPending(coalescerTestKey("A", false)));
    coalescer.run(coalescerTestKey("A", false), server.request("retry"));
    EXPECT_EQ(server.started, (QStringList{"first", "retry"}));
    server.answer(1, "A");
}

TEST(MachineStatusBoardRequestCoalescer, CallersSeeTheKeyGoneWhenTheyResume) {
    MachineStatusBoardRequestCoalescer coalescer;
    CoalescerTestServer server;
    bool pendingWhenResumed = true;
    auto follower = [&]() -> QCoro::Task<> {
        co_await coalescer.run(coalescerTestKey("A", true), server.request("first"));
        pendingWhenResumed = coalescer.isPending(coalescerTestKey("A", true));
    };
    QCoro::Task<> running = follower();
    server.answer(0, "A");
    awaitTask(std::move(running));
    EXPECT_FALSE(pendingWhenResumed);
}

TEST(MachineStatusBoardRequestCoalescer, RequestOutlivingTheCoalescerStillAnswers) {
    CoalescerTestServer server;
    QFuture<MachineStatusBoardData> future;
    {
        MachineStatusBoardRequestCoalescer coalescer;
        future = coalescer.run(coalescerTestKey("A", true), server.request("first"));
    }
    server.answer(0, "A");
    EXPECT_EQ(awaitTask(coalescerTestAwait(future)).areaLayout.factoryAreaId, QStringLiteral("A"));
}

}  // namespace
