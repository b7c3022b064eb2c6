#include "components/desktop/product/mrp/mrp_button.h"
#include "app/components/desktop/product/drawer/panel_test_support.h"
#include "fake_clock.h"
#include "test_wait.h"
#include "utils/errors.h"

#include <gtest/gtest.h>
#include <QProgressBar>
#include <QPushButton>
#include <deque>

using panel_test::Gate;

namespace {

TEST(MrpProgress, ParsesFractionsAndLabels) {
    EXPECT_EQ(mrp::parseProgress(QStringLiteral("0.5")), 0.5);
    EXPECT_EQ(mrp::parseProgress(QStringLiteral(" -1 ")), -1.0);
    EXPECT_EQ(mrp::parseProgress(QString()), std::nullopt);
    EXPECT_EQ(mrp::parseProgress(QStringLiteral("abc")), std::nullopt);
    EXPECT_EQ(mrp::parseProgress(QStringLiteral("nan")), std::nullopt);
    EXPECT_EQ(mrp::runningLabel(50), QStringLiteral("运算中... 50.0%"));
    EXPECT_EQ(mrp::runningLabel(99.9), QStringLiteral("运算中... 99.9%"));
}

// A run whose progress replies come from a script, in virtual time.
class MrpRunTest : public ::testing::Test {
protected:
    MrpPorts ports() {
        MrpPorts p;
        p.hasResource = [this](const QString& r) { return rights.contains(r); };
        p.startRun = [this]() -> QCoro::Task<CommonMessage> {
            ++runs;
            co_return co_await panel_test::awaitGate(runGate.future());
        };
        p.readProgress = [this]() -> QCoro::Task<std::optional<QString>> {
            ++reads;
            if (script.empty())
                co_return std::optional<QString>(QStringLiteral("0.1"));
            auto next = script.front();
            script.pop_front();
            if (next == u"!fail")
                throw StateError(QStringLiteral("broken"));
            if (next == u"!404")
                co_return std::nullopt;
            co_return next;
        };
        p.confirm = [this](QWidget*) -> QCoro::Task<bool> { co_return confirmAnswer; };
        p.successToast = [this](const QString& t) { toasts << QStringLiteral("ok:") + t; };
        p.errorToast = [this](const QString& t) { toasts << QStringLiteral("error:") + t; };
        p.clock = &clock;
        return p;
    }
    void second() {
        clock.advance(std::chrono::seconds(1));
        processEventsFor(std::chrono::milliseconds(0));
    }

    FakeClock clock;
    QSet<QString> rights{QStringLiteral("biz_order_w")};
    Gate<CommonMessage> runGate;
    std::deque<QString> script;
    bool confirmAnswer = true;
    int runs = 0, reads = 0, refreshes = 0;
    QStringList toasts;
};

TEST_F(MrpRunTest, PollsEverySecondUntilTheEnd) {
    struct Case {
        QString last;
        bool finished;
    };
    for (const Case& c : {Case{QStringLiteral("0.999"), true}, Case{QStringLiteral("-1"), true},
                          Case{QStringLiteral(""), false}, Case{QStringLiteral("oops"), false}}) {
        runGate = Gate<CommonMessage>();
        MrpRunController run(ports(), [this] { ++refreshes; });
        script = {QStringLiteral("0.5"), QStringLiteral("0.9989"), c.last};
        auto task = run.run();
        EXPECT_TRUE(run.running());
        EXPECT_FALSE(run.enabled());
        EXPECT_EQ(reads, 0);
        second();
        EXPECT_EQ(run.label(), QStringLiteral("运算中... 50.0%"));
        EXPECT_DOUBLE_EQ(run.progress(), 50);
        second();
        EXPECT_EQ(run.label(), QStringLiteral("运算中... 99.9%"));
        EXPECT_TRUE(run.running());
        second();
        EXPECT_EQ(run.label(), QStringLiteral("MRP全量运算"));
        EXPECT_FALSE(run.running());
        EXPECT_EQ(run.finished(), c.finished) << c.last.toStdString();
        EXPECT_FALSE(run.polling());
        const int readsAtEnd = reads;
        second();
        second();
        EXPECT_EQ(reads, readsAtEnd);
        // The run request's own reply still refreshes and shows its message.
        runGate.open(CommonMessage(true, QStringLiteral("运算完成")));
        awaitTask(std::move(task));
        EXPECT_EQ(toasts.last(), QStringLiteral("ok:运算完成"));
        EXPECT_TRUE(run.enabled());
        reads = 0;
    }
    EXPECT_EQ(refreshes, 4);
}

TEST_F(MrpRunTest, AFailedTickKeepsTheButtonShutWhileTheRunIsOut) {
    MrpRunController run(ports(), [this] { ++refreshes; });
    script = {QStringLiteral("!fail"), QStringLiteral("!404"), QStringLiteral("0.2")};
    auto task = run.run();
    second();
    EXPECT_FALSE(run.running());
    // Pressing again must not start a second run while the first request is out.
    EXPECT_FALSE(run.enabled());
    awaitTask(run.run());
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(run.polling());
    second();  // status other than 200: nothing
    EXPECT_FALSE(run.running());
    second();
    EXPECT_TRUE(run.running());
    EXPECT_EQ(run.label(), QStringLiteral("运算中... 20.0%"));
    EXPECT_EQ(clock.pendingTimers(), 1);
    runGate.open(CommonMessage(false, QStringLiteral("无权运算")));
    awaitTask(std::move(task));
    EXPECT_FALSE(run.polling());
    EXPECT_FALSE(run.running());
    EXPECT_EQ(run.label(), QStringLiteral("MRP全量运算"));
    EXPECT_EQ(toasts, QStringList{QStringLiteral("error:无权运算")});
    EXPECT_EQ(refreshes, 0);
    EXPECT_EQ(clock.pendingTimers(), 0);
}

TEST_F(MrpRunTest, ATransportFailureOfTheRunStopsPolling) {
    MrpPorts p = ports();
    p.startRun = [this]() -> QCoro::Task<CommonMessage> {
        ++runs;
        co_await panel_test::awaitGate(runGate.future());
        throw StateError(QStringLiteral("connection refused"));
    };
    MrpRunController run(p, [this] { ++refreshes; });
    auto task = run.run();
    second();
    EXPECT_TRUE(run.polling());
    runGate.open(CommonMessage());
    awaitTask(std::move(task));
    EXPECT_FALSE(run.polling());
    EXPECT_TRUE(run.enabled());
    const int before = reads;
    second();
    EXPECT_EQ(reads, before);
}

TEST_F(MrpRunTest, TheButtonAsksFirstAndNeedsTheRight) {
    ProductViewPorts viewPorts;
    viewPorts.hasResource = [](const QString&) { return false; };
    ProductViewState view(ProductViewStateOptions{}, viewPorts);
    confirmAnswer = false;
    MrpButton button(view, ports());
    button.resize(160, 36);
    awaitTask(button.press());
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(clock.pendingTimers(), 0);

    confirmAnswer = true;
    auto press = button.press();
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(button.button()->isEnabled());
    script = {QStringLiteral("0.5")};
    second();
    EXPECT_EQ(button.button()->text(), QStringLiteral("运算中... 50.0%"));
    EXPECT_EQ(button.bar()->value(), 500);
    panel_test::saveShot(button, QStringLiteral("mrp_button_running.png"));
    runGate.open(CommonMessage(true, QString()));
    awaitTask(std::move(press));

    rights.clear();
    MrpButton refused(view, ports());
    EXPECT_FALSE(refused.button()->isEnabled());
    awaitTask(refused.press());
    EXPECT_EQ(runs, 1);
}

}  // namespace
