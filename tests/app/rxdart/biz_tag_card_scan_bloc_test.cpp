#include "rxdart/biz_tag_card_scan_bloc.h"

#include "fake_clock.h"
#include "test_wait.h"
#include "utils/biz_tag_scan_diagnostics.h"
#include "utils/errors.h"

#include <gtest/gtest.h>
#include <QKeyEvent>
#include <QRegularExpression>
#include <chrono>
#include <memory>
#include <vector>

namespace {

class BizTagCardScanBLoCTest : public ::testing::Test {
protected:
    BizTagCardScanBLoCTest() : diagnostics(clock), hub(diagnostics, clock) { diagnostics.setEnabled(true); }

    // A consumer that records its calls and answers `result`.
    std::unique_ptr<BizTagCardScanRegistration> add(const QString& label, qint64 priority, bool result,
                                                    BizTagCardScanBLoC::Eligibility eligible = {}) {
        return hub.registerConsumer(
            label,
            [this, label, result](BizTagCardScanEvent event) -> QCoro::Task<bool> {
                calls.push_back(label);
                events.push_back(event);
                co_return result;
            },
            priority, std::move(eligible));
    }

    // The messages of the log, without number and time.
    QStringList messages() const {
        QStringList out;
        static const QRegularExpression prefix(QStringLiteral("^\\d{5} \\S+ \\[BLOC\\] "));
        for (const QString& entry : diagnostics.snapshot()) {
            if (entry.contains(QStringLiteral("[BLOC]")))
                out << QString(entry).remove(prefix);
        }
        return out;
    }

    FakeClock clock;
    BizTagScanDiagnostics diagnostics;
    BizTagCardScanBLoC hub;
    QStringList calls;
    std::vector<BizTagCardScanEvent> events;
};

TEST_F(BizTagCardScanBLoCTest, OffersByPriorityThenNewestFirst) {
    auto low = add(QStringLiteral("low"), 0, true);
    auto early = add(QStringLiteral("early"), 100, false);
    auto late = add(QStringLiteral("late"), 100, false);
    auto high = add(QStringLiteral("high"), 200, false);
    EXPECT_TRUE(awaitTask(hub.dispatch(QStringLiteral("04A1B2C3D4E5F6"), 7)));
    EXPECT_EQ(calls, QStringList({"high", "late", "early", "low"}));
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0].cardNo, QStringLiteral("04A1B2C3D4E5F6"));
    EXPECT_EQ(events[0].tenantId, 7);
}

TEST_F(BizTagCardScanBLoCTest, WritesEveryStepToTheLog) {
    auto first = add(QStringLiteral("global_tag_loader"), 0, true);
    auto second = add(QStringLiteral("biz_tag_binder"), 100, false, [] { return false; });
    awaitTask(hub.dispatch(QStringLiteral("04A1B2C3D4E5F6")));
    second->dispose();
    EXPECT_EQ(messages(),
              QStringList({
                  "consumer registered label=global_tag_loader priority=0 order=0 total=1",
                  "consumer registered label=biz_tag_binder priority=100 order=1 total=2",
                  "dispatch start cardNo=04A1B2C3D4E5F6 tenantId=null sourceUri=null registered=2",
                  "dispatch order=biz_tag_binder(p=100,o=1) > global_tag_loader(p=0,o=0)",
                  "consumer skipped because disposed or ineligible label=biz_tag_binder",
                  "consumer invoke label=global_tag_loader priority=0 order=0",
                  "consumer result label=global_tag_loader consumed=true durationMs=0",
                  "dispatch consumed durationMs=0",
                  "consumer disposed label=biz_tag_binder priority=100 order=1 total=1",
              }));
}

TEST_F(BizTagCardScanBLoCTest, NobodyTakesTheCard) {
    auto only = add(QStringLiteral("only"), 5, false);
    EXPECT_FALSE(
        awaitTask(hub.dispatch(QStringLiteral("04A1B2C3D4E5F6"), std::nullopt, QStringLiteral("raw://1"))));
    EXPECT_TRUE(messages().contains(
        QStringLiteral("dispatch start cardNo=04A1B2C3D4E5F6 tenantId=null sourceUri=raw://1 registered=1")));
    EXPECT_EQ(messages().last(), QStringLiteral("dispatch unconsumed durationMs=0"));
}

TEST_F(BizTagCardScanBLoCTest, ThrowingConsumerCountsAsFalse) {
    auto fallback = add(QStringLiteral("fallback"), 0, true);
    auto failing = hub.registerConsumer(
        QStringLiteral("failing"),
        [](BizTagCardScanEvent) -> QCoro::Task<bool> {
            throw StateError(QStringLiteral("boom"));
            co_return true;
        },
        50);
    EXPECT_TRUE(awaitTask(hub.dispatch(QStringLiteral("04A1B2C3D4E5F6"))));
    EXPECT_EQ(calls, QStringList({"fallback"}));
    EXPECT_TRUE(messages().contains(QStringLiteral("consumer error label=failing error=boom")));
    EXPECT_TRUE(
        messages().contains(QStringLiteral("consumer result label=failing consumed=false durationMs=0")));
}

TEST_F(BizTagCardScanBLoCTest, ConsumerDisposedDuringDispatchIsSkipped) {
    std::unique_ptr<BizTagCardScanRegistration> victim = add(QStringLiteral("victim"), 10, true);
    auto killer = hub.registerConsumer(
        QStringLiteral("killer"),
        [&](BizTagCardScanEvent) -> QCoro::Task<bool> {
            calls << QStringLiteral("killer");
            victim->dispose();
            co_return false;
        },
        20);
    auto last = add(QStringLiteral("last"), 0, true);
    EXPECT_TRUE(awaitTask(hub.dispatch(QStringLiteral("04A1B2C3D4E5F6"))));
    EXPECT_EQ(calls, QStringList({"killer", "last"}));
    EXPECT_TRUE(
        messages().contains(QStringLiteral("consumer skipped because disposed or ineligible label=victim")));
}

TEST_F(BizTagCardScanBLoCTest, EligibilityIsAskedAtTheCall) {
    bool open = false;
    auto gated = add(QStringLiteral("gated"), 200, true, [&] { return open; });
    auto opener = hub.registerConsumer(
        QStringLiteral("opener"),
        [&](BizTagCardScanEvent) -> QCoro::Task<bool> {
            open = true;
            co_return false;
        },
        300);
    EXPECT_TRUE(awaitTask(hub.dispatch(QStringLiteral("04A1B2C3D4E5F6"))));
    EXPECT_EQ(calls, QStringList({"gated"}));
}

TEST_F(BizTagCardScanBLoCTest, DurationsComeFromTheClock) {
    auto slow = hub.registerConsumer(
        QStringLiteral("slow"),
        [&](BizTagCardScanEvent) -> QCoro::Task<bool> {
            co_await clock.sleep(std::chrono::milliseconds(35));
            co_return true;
        },
        0);
    auto task = hub.dispatch(QStringLiteral("04A1B2C3D4E5F6"));
    bool done = false;
    auto wait = [&]() -> QCoro::Task<> {
        co_await std::move(task);
        done = true;
    };
    auto runner = wait();
    clock.advance(std::chrono::milliseconds(35));
    ASSERT_TRUE(waitUntil([&] { return done; }));
    EXPECT_TRUE(
        messages().contains(QStringLiteral("consumer result label=slow consumed=true durationMs=35")));
    EXPECT_EQ(messages().last(), QStringLiteral("dispatch consumed durationMs=35"));
}

TEST_F(BizTagCardScanBLoCTest, DisposeTwiceRemovesOnce) {
    auto a = add(QStringLiteral("a"), 1, true);
    auto b = add(QStringLiteral("b"), 1, true);
    a->dispose();
    a->dispose();
    EXPECT_EQ(hub.consumerCount(), 1);
    EXPECT_EQ(messages().filter(QStringLiteral("consumer disposed")).size(), 1);
    EXPECT_TRUE(a->disposed());
}

struct CaptureCase {
    const char* name;
    qint64 priority;
    bool eligible;
    bool expected;
};

TEST_F(BizTagCardScanBLoCTest, KeyboardCaptureYieldsToWaitingScreens) {
    const std::vector<CaptureCase> cases = {
        {"eligible 100 blocks", 100, true, false},
        {"eligible 200 blocks", 200, true, false},
        {"50 does not block", 50, true, true},
        {"ineligible 200 does not block", 200, false, true},
    };
    auto capture = hub.registerKeyboardCapture([](const QString&) { return true; });
    for (const auto& c : cases) {
        auto consumer = add(QStringLiteral("c"), c.priority, true, [&c] { return c.eligible; });
        EXPECT_EQ(hub.captureKeyboardScan(QStringLiteral("04A1B2C3D4E5F6")), c.expected) << c.name;
        consumer->dispose();
    }
}

TEST_F(BizTagCardScanBLoCTest, CaptureHandlersNewestFirst) {
    QStringList asked;
    bool laterClaims = false;
    auto earlier = hub.registerKeyboardCapture([&](const QString&) {
        asked << QStringLiteral("earlier");
        return true;
    });
    auto later = hub.registerKeyboardCapture([&](const QString& card) {
        asked << QStringLiteral("later:") + card;
        return laterClaims;
    });
    EXPECT_TRUE(hub.captureKeyboardScan(QStringLiteral("X")));
    EXPECT_EQ(asked, QStringList({"later:X", "earlier"}));
    asked.clear();
    laterClaims = true;
    EXPECT_TRUE(hub.captureKeyboardScan(QStringLiteral("X")));
    EXPECT_EQ(asked, QStringList({"later:X"}));
    later->dispose();
    earlier->dispose();
    EXPECT_FALSE(hub.captureKeyboardScan(QStringLiteral("X")));
}

TEST_F(BizTagCardScanBLoCTest, TerminatorPreflight) {
    const QKeyEvent enterDown(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    const QKeyEvent keypadDown(QEvent::KeyPress, Qt::Key_Enter, Qt::KeypadModifier);
    const QKeyEvent enterUp(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
    const QKeyEvent letter(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    EXPECT_FALSE(hub.preflightKeyboardTerminator(enterDown));  // no terminator
    int askedOld = 0;
    auto old = hub.registerKeyboardTerminator([&](const QKeyEvent&) {
        ++askedOld;
        return true;
    });
    auto newer = hub.registerKeyboardTerminator([](const QKeyEvent&) { return true; });
    EXPECT_TRUE(hub.preflightKeyboardTerminator(enterDown));
    EXPECT_TRUE(hub.preflightKeyboardTerminator(keypadDown));
    EXPECT_FALSE(hub.preflightKeyboardTerminator(enterUp));
    EXPECT_FALSE(hub.preflightKeyboardTerminator(letter));
    // Releasing the older terminator leaves the newer one in its slot.
    old->dispose();
    EXPECT_TRUE(hub.preflightKeyboardTerminator(enterDown));
    EXPECT_EQ(askedOld, 0);
    newer->dispose();
    EXPECT_FALSE(hub.preflightKeyboardTerminator(enterDown));
}

TEST_F(BizTagCardScanBLoCTest, ConsumerRegisteredDuringDispatchWaitsForTheNextCard) {
    std::unique_ptr<BizTagCardScanRegistration> added;
    auto adder = hub.registerConsumer(
        QStringLiteral("adder"),
        [&](BizTagCardScanEvent) -> QCoro::Task<bool> {
            added = add(QStringLiteral("added"), 0, true);
            co_return false;
        },
        10);
    EXPECT_FALSE(awaitTask(hub.dispatch(QStringLiteral("04A1B2C3D4E5F6"))));
    EXPECT_TRUE(calls.isEmpty());
    adder->dispose();
    EXPECT_TRUE(awaitTask(hub.dispatch(QStringLiteral("04A1B2C3D4E5F6"))));
    EXPECT_EQ(calls, QStringList({"added"}));
}

}  // namespace
