#include "app/dao/dispatch/dispatch_test_support.h"

#include "dao/dispatch/dispatch_resource_warning_dao.h"
#include "model/biz/task_process_vo.h"
#include "model/biz/task_vo.h"
#include "services/dispatch/dispatch_warning_controller.h"

#include <QSignalSpy>
#include <atomic>

namespace {

TaskVo controllerTask(const QString& id, const QString& sts = QStringLiteral("Y")) {
    TaskVo task;
    task.id = id;
    task.sts = sts;
    task.groupNo = 1;
    task.plannedStartTime = IsoDateTime(2026, 1, 2, 8);
    return task;
}

QList<TaskVo> controllerTasks(int count) {
    QList<TaskVo> tasks;
    for (int i = 0; i < count; ++i)
        tasks.append(controllerTask(QStringLiteral("t%1").arg(i, 3, 10, QLatin1Char('0'))));
    return tasks;
}

QStringList controllerAskedIds(const RecordedRequest& request) {
    QStringList ids;
    const JsonValue body = request.json();
    for (const JsonValue& id : body["taskIds"].toArray())
        ids.append(id.toString());
    return ids;
}

class DispatchWarningControllerTest : public HttpFixture {
public:
    void SetUp() override {
        HttpFixture::SetUp();
        dao = std::make_unique<DispatchResourceWarningDao>(*dio, [](const QString&) {});
        renew();
    }
    // A fresh controller for an owner that is active, signed in as identity 1.
    void renew() {
        active = true;
        identity = 1;
        controller = std::make_unique<DispatchWarningController>([this] { return active; }, *dao,
                                                                 [this] { return QVariant(identity); });
    }
    void TearDown() override {
        controller.reset();
        HttpFixture::TearDown();
    }
    // Answers every slice completely.
    void answerAll() {
        server.route(path, [](const RecordedRequest& request) {
            return FakeReply::json(JsonValue(dispatchWarningAnswer(controllerAskedIds(request))));
        });
    }

    const QString path = QStringLiteral("qum/dispatch_commitment/r/warnings.ajax");
    bool active = true;
    int identity = 1;
    std::unique_ptr<DispatchResourceWarningDao> dao;
    std::unique_ptr<DispatchWarningController> controller;
};

}  // namespace

TEST_F(DispatchWarningControllerTest, ReadsInSlicesOfAHundredAndPublishesOnlyAfterTheLast) {
    HandlerGate third;
    const auto release = qScopeGuard([&] { third.release(); });
    std::atomic<int> calls = 0;
    server.route(path, [&calls, third](const RecordedRequest& request) {
        if (++calls == 3)
            third.wait();
        return FakeReply::json(JsonValue(dispatchWarningAnswer(controllerAskedIds(request))));
    });
    const QList<TaskVo> tasks = controllerTasks(250);
    QSignalSpy changed(controller.get(), &DispatchWarningController::changed);
    auto reading = controller->read(tasks);
    ASSERT_TRUE(waitUntil([&] { return server.requestCount(path) == 3; }));
    processEventsFor(std::chrono::milliseconds(20));
    EXPECT_FALSE(controller->result(tasks[0]));  // nothing before every slice has come
    EXPECT_EQ(changed.count(), 2);               // invalidation, start
    third.release();
    awaitTask(std::move(reading));
    EXPECT_EQ(changed.count(), 3);
    const auto requests = server.requests(path);
    ASSERT_EQ(requests.size(), 3);
    EXPECT_EQ(controllerAskedIds(requests[0]).size(), 100);
    EXPECT_EQ(controllerAskedIds(requests[1]).first(), QStringLiteral("t100"));
    EXPECT_EQ(controllerAskedIds(requests[2]).size(), 50);
    EXPECT_EQ(controllerAskedIds(requests[2]).last(), QStringLiteral("t249"));
    for (const TaskVo& task : tasks) {
        const auto warning = controller->result(task);
        ASSERT_TRUE(warning) << task.id->toStdString();
        EXPECT_EQ(warning->taskId, task.id);
    }
}

TEST_F(DispatchWarningControllerTest, AFailedSliceLeavesNoWarningAndNotifiesOnce) {
    std::atomic<int> calls = 0;
    server.route(path, [&](const RecordedRequest& request) {
        if (++calls == 2)
            return FakeReply::failure(QStringLiteral("读取失败"));
        return FakeReply::json(JsonValue(dispatchWarningAnswer(controllerAskedIds(request))));
    });
    const QList<TaskVo> tasks = controllerTasks(250);
    QSignalSpy changed(controller.get(), &DispatchWarningController::changed);
    awaitTask(controller->read(tasks));
    EXPECT_EQ(server.requestCount(path), 2);
    EXPECT_EQ(changed.count(), 3);
    EXPECT_FALSE(controller->result(tasks[0]));
    EXPECT_FALSE(controller->result(tasks[150]));
}

TEST_F(DispatchWarningControllerTest, TasksWithoutUsableIdsAreNotRead) {
    answerAll();
    TaskVo noId;
    QList<TaskVo> tasks{noId, controllerTask(QStringLiteral("  ")), controllerTask(QString())};
    awaitTask(controller->read(tasks));
    EXPECT_EQ(server.requestCount(path), 0);
    for (const TaskVo& task : tasks)
        EXPECT_FALSE(controller->result(task));
}

TEST_F(DispatchWarningControllerTest, AWarningHoldsOnlyWhileTheTaskMatchesItsObservation) {
    answerAll();
    const QList<TaskVo> tasks = controllerTasks(3);
    awaitTask(controller->read(tasks));
    ASSERT_TRUE(controller->result(tasks[1]));

    struct Change {
        const char* name;
        std::function<void(TaskVo&)> apply;
    };
    const std::vector<Change> changes = {
        {"status", [](TaskVo& t) { t.sts = QStringLiteral("F"); }},
        {"planned start", [](TaskVo& t) { t.plannedStartTime = IsoDateTime(2026, 1, 3); }},
        {"planned end", [](TaskVo& t) { t.planTime = IsoDateTime(2026, 1, 4); }},
        {"group", [](TaskVo& t) { t.groupNo = 2; }},
        {"processes", [](TaskVo& t) { t.processList = std::vector<TaskProcessVo>{TaskProcessVo()}; }},
    };
    for (const Change& change : changes) {
        TaskVo changed = tasks[1];
        change.apply(changed);
        EXPECT_FALSE(controller->result(changed)) << change.name;
    }
    EXPECT_TRUE(controller->result(tasks[0]));
    EXPECT_FALSE(controller->result(controllerTask(QStringLiteral("never-read"))));
    controller->invalidate(true);
    EXPECT_FALSE(controller->result(tasks[0]));
}

TEST_F(DispatchWarningControllerTest, AnOvertakenReadIsCancelledAndItsLateAnswerDropped) {
    struct Case {
        const char* name;
        std::function<void(DispatchWarningControllerTest&, std::optional<QCoro::Task<>>&)> overtake;
        bool secondRead;
    };
    const std::vector<Case> cases = {
        {"a second read",
         [](DispatchWarningControllerTest& t, std::optional<QCoro::Task<>>& next) {
             next.emplace(t.controller->read(controllerTasks(2)));
         },
         true},
        {"invalidation",
         [](DispatchWarningControllerTest& t, std::optional<QCoro::Task<>>&) { t.controller->invalidate(); },
         false},
        {"owner inactive",
         [](DispatchWarningControllerTest& t, std::optional<QCoro::Task<>>&) { t.active = false; }, false},
        {"tenant switched",
         [](DispatchWarningControllerTest& t, std::optional<QCoro::Task<>>&) { ++t.identity; }, false},
        {"disposal",
         [](DispatchWarningControllerTest& t, std::optional<QCoro::Task<>>&) { t.controller->dispose(); },
         false},
    };
    for (const Case& c : cases) {
        renew();
        server.clearRequests();
        HandlerGate first;
        auto release = qScopeGuard([&] { first.release(); });
        std::atomic<int> calls = 0;
        server.route(path, [&calls, first](const RecordedRequest& request) {
            if (++calls == 1)
                first.wait();
            return FakeReply::json(JsonValue(dispatchWarningAnswer(controllerAskedIds(request))));
        });
        const QList<TaskVo> tasks = controllerTasks(1);
        bool done = false;
        auto reading = [](DispatchWarningController* controller, QList<TaskVo> list,
                          bool* finished) -> QCoro::Task<> {
            co_await controller->read(std::move(list));
            *finished = true;
        }(controller.get(), tasks, &done);
        ASSERT_TRUE(waitUntil([&] { return server.requestCount(path) == 1; })) << c.name;
        processEventsFor(std::chrono::milliseconds(20));
        QSignalSpy changed(controller.get(), &DispatchWarningController::changed);
        std::optional<QCoro::Task<>> next;
        c.overtake(*this, next);
        const bool cancelling = c.name == std::string("a second read") ||
                                c.name == std::string("invalidation") || c.name == std::string("disposal");
        if (cancelling) {  // the request ends before the server answers
            EXPECT_TRUE(waitUntil([&] { return done; }, std::chrono::seconds(3))) << c.name;
        }
        first.release();
        ASSERT_TRUE(waitUntil([&] { return done; })) << c.name;
        if (next)
            awaitTask(std::move(*next));
        processEventsFor(std::chrono::milliseconds(20));
        if (c.secondRead) {
            EXPECT_TRUE(controller->result(tasks[0])) << c.name;  // the second read's own answer
        } else {
            EXPECT_FALSE(controller->result(tasks[0])) << c.name;
        }
        if (c.name == std::string("disposal")) {
            EXPECT_EQ(changed.count(), 0) << c.name;
        }
    }
}
