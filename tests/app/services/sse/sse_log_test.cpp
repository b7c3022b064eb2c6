#include "services/sse/node_change_sse_consumer.h"
#include "services/sse/sse_event_manager.h"
#include "services/sse/sse_scheduler.h"

#include "app/services/sse/fake_sse_transport.h"
#include "fake_clock.h"
#include "test_wait.h"
#include "utils/error_handler.h"
#include "utils/errors.h"

#include <gtest/gtest.h>
#include <QFile>

namespace {

// The live-sync faults that reach nobody's screen: each must be a PRINT entry of app.log.
class SseLogTest : public ::testing::Test {
protected:
    void SetUp() override {
        ErrorHandler::setClock(&clock);
        ErrorHandler::initializeNow();
        ASSERT_TRUE(ErrorHandler::currentLogPath().has_value());
        manager = std::make_unique<SseEventManager>(
            QStringLiteral("client-1"), [] {}, transport, scheduler);
    }
    void TearDown() override { manager.reset(); }

    static QString logText() {
        QFile file(*ErrorHandler::currentLogPath());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    // Waits until the log holds the PRINT entry of `message` (with its empty detail line).
    static bool logHasPrint(const QString& message) {
        return waitUntil([&] { return logText().contains(QStringLiteral("] PRINT: ") + message + u'\n'); },
                         std::chrono::seconds(5));
    }

    FakeClock clock;
    std::shared_ptr<SseScheduler> scheduler = std::make_shared<TimerSseScheduler>(clock);
    std::shared_ptr<FakeSseTransport> transport = std::make_shared<FakeSseTransport>();
    std::unique_ptr<SseEventManager> manager;
};

}  // namespace

TEST_F(SseLogTest, ConnectionConsumerAndCloseFailuresArePrintEntries) {
    auto connection = transport->willConnect();
    awaitTask(manager->start(7));
    connection->push(sseHello(JsonObject{{QStringLiteral("factory-machine"), 1}}, QStringLiteral("srv-1")));
    transport->closeFailure = std::make_exception_ptr(StateError(QStringLiteral("close refused")));
    auto listener = manager->listenForStop([] { throw StateError(QStringLiteral("listener failed")); });
    awaitTask(manager->stop());
    EXPECT_TRUE(logHasPrint(QStringLiteral("SSE consumer failed: listener failed\n")))
        << logText().toStdString();
    EXPECT_TRUE(logHasPrint(QStringLiteral("Unable to close SSE server connection: close refused")))
        << logText().toStdString();

    transport->willThrow(std::make_exception_ptr(StateError(QStringLiteral("socket exploded"))));
    awaitTask(manager->start(7));
    EXPECT_TRUE(logHasPrint(QStringLiteral("SSE connection failed: socket exploded")))
        << logText().toStdString();
}

TEST_F(SseLogTest, AFailedNodeChangeRefreshIsAPrintEntry) {
    transport->willConnect();
    awaitTask(manager->start(7));
    NodeChangeSseConsumer consumer(
        *manager, [] { return true; },
        []() -> QCoro::Task<qint64> {
            throw StateError(QStringLiteral("count failed"));
            co_return 0;
        },
        [](qint64) {}, scheduler);
    awaitTask(consumer.start());
    EXPECT_TRUE(logHasPrint(QStringLiteral("Node change SSE refresh failed: count failed")))
        << logText().toStdString();
    EXPECT_EQ(consumer.retryAttempt(), 1);
}
