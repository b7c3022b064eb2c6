#include "components/desktop/product/node_evo/motion/node_evo_animated_quantity.h"
#include "components/desktop/product/node_evo/motion/node_evo_quantity_motion_coordinator.h"
#include "fake_clock.h"
#include "utils/errors.h"

#include <gtest/gtest.h>
#include <QSignalSpy>
#include <memory>

namespace {

NodeQuantityKey motionKey(const char* node, NodeQuantityField field = NodeQuantityField::stockAmount) {
    return NodeQuantityKey{QString::fromLatin1(node), field, std::nullopt};
}

NodeQuantityImpact motionImpact(const char* node, int before, int after) {
    return NodeQuantityImpact{motionKey(node), Decimal(before), Decimal(after)};
}

// Starts a play and tells when it has finished.
std::shared_ptr<bool> startPlay(NodeEvoQuantityMotionCoordinator& coordinator,
                                std::vector<NodeQuantityImpact> impacts) {
    auto done = std::make_shared<bool>(false);
    auto runner = [](QCoro::Task<> play, std::shared_ptr<bool> flag) -> QCoro::Task<> {
        co_await std::move(play);
        *flag = true;
    };
    auto play = coordinator.play(std::move(impacts));
    auto task = runner(std::move(play), done);
    (void)task;
    return done;
}

class QuantityMotionTest : public ::testing::Test {
protected:
    FakeClock clock;
    NodeEvoQuantityMotionCoordinator coordinator{clock};
};

TEST_F(QuantityMotionTest, OnlyFiguresOnScreenPlay) {
    // Nothing registered: done at once, the sequence stays.
    EXPECT_TRUE(*startPlay(coordinator, {motionImpact("A", 10, 7)}));
    EXPECT_TRUE(*startPlay(coordinator, {}));
    EXPECT_EQ(coordinator.sequence(), 0);

    auto shownA = coordinator.registerKey(motionKey("A"));
    auto alsoA = coordinator.registerKey(motionKey("A"));
    auto shownBad = coordinator.registerKey(motionKey("A", NodeQuantityField::badAmount));
    ASSERT_EQ(shownA->motion(), alsoA->motion());  // one figure, one binding
    auto done = startPlay(coordinator, {motionImpact("B", 1, 2), motionImpact("A", 10, 7)});
    EXPECT_FALSE(*done);
    EXPECT_EQ(coordinator.sequence(), 1);
    const auto motion = shownA->motion()->value();
    ASSERT_TRUE(motion);
    EXPECT_EQ(motion->direction, NodeQuantityDirection::decrease);
    EXPECT_EQ(motion->from, Decimal(10));
    EXPECT_EQ(motion->to, Decimal(7));
    EXPECT_FALSE(shownBad->motion()->value());
    clock.advance(std::chrono::milliseconds(299));
    EXPECT_FALSE(*done);
    clock.advance(std::chrono::milliseconds(1));
    EXPECT_TRUE(*done);
    // The motion stays until clear.
    EXPECT_EQ(shownA->motion()->value(), motion);
    QSignalSpy cleared(shownA->motion(), &NodeQuantityMotionHolder::changed);
    QSignalSpy untouched(shownBad->motion(), &NodeQuantityMotionHolder::changed);
    coordinator.clear();
    EXPECT_FALSE(shownA->motion()->value());
    EXPECT_EQ(cleared.count(), 1);
    EXPECT_EQ(untouched.count(), 0);
}

TEST_F(QuantityMotionTest, BindingsLiveWhileRegisteredAndDisposeEndsRegistration) {
    auto first = coordinator.registerKey(motionKey("A"));
    auto second = coordinator.registerKey(motionKey("A"));
    first->dispose();
    first->dispose();  // a second release changes nothing
    EXPECT_TRUE(coordinator.isRegistered(motionKey("A")));
    second.reset();
    EXPECT_FALSE(coordinator.isRegistered(motionKey("A")));
    EXPECT_TRUE(*startPlay(coordinator, {motionImpact("A", 1, 2)}));

    auto older = coordinator.registerKey(motionKey("B"));
    coordinator.dispose();
    EXPECT_FALSE(older->motion());
    older->dispose();  // no effect after the coordinator's end
    try {
        coordinator.registerKey(motionKey("B"));
        FAIL() << "registered after dispose";
    } catch (const StateError& error) {
        EXPECT_EQ(error.message(), QStringLiteral("NodeEvoQuantityMotionCoordinator is disposed."));
    }
    EXPECT_TRUE(*startPlay(coordinator, {motionImpact("B", 1, 2)}));
    coordinator.clear();
}

TEST(NodeEvoQuantityFrameTest, ValuesStepAndSwell) {
    NodeQuantityMotion down{1, Decimal(10), Decimal(7), NodeQuantityDirection::decrease};
    struct Case {
        double t;
        std::optional<Decimal> step;
        const char* value;
        NodeEvoQuantityFrame::Tone tone;
        double scale;
    };
    const Case cases[] = {
        {0.0, std::nullopt, "10", NodeEvoQuantityFrame::Tone::decrease, 1.0},
        // The curve at 0.5 is 0.87509...: 10 − 3 × 0.87509 = 7.3747, whole 7.
        {0.5, std::nullopt, "7", NodeEvoQuantityFrame::Tone::decrease, 1.06},
        {0.5, Decimal::parse(u"0.01"), "7.37", NodeEvoQuantityFrame::Tone::decrease, 1.06},
        {0.5, Decimal::parse(u"0.5"), "7.5", NodeEvoQuantityFrame::Tone::decrease, 1.06},
        // At 0.1 it is 0.27569: 9.1729.
        {0.1, Decimal::parse(u"0.01"), "9.17", NodeEvoQuantityFrame::Tone::decrease, 1.012},
        {0.1, Decimal(0), "9", NodeEvoQuantityFrame::Tone::decrease, 1.012},
        {1.0, std::nullopt, "7", NodeEvoQuantityFrame::Tone::rest, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t);
        const NodeEvoQuantityFrame f = nodeEvoQuantityFrame(&down, Decimal(3), c.t, true, c.step);
        EXPECT_EQ(f.value, Decimal::parse(QString::fromLatin1(c.value))) << f.value.toString().toStdString();
        EXPECT_EQ(f.tone, c.tone);
        EXPECT_NEAR(f.scale, c.scale, 1e-9);
    }
    // Without a motion the resting value; an unchanged motion keeps the resting tone.
    EXPECT_EQ(nodeEvoQuantityFrame(nullptr, Decimal(3), 0.5, true, std::nullopt).value, Decimal(3));
    NodeQuantityMotion same{2, Decimal(4), Decimal(4), NodeQuantityDirection::unchanged};
    EXPECT_EQ(nodeEvoQuantityFrame(&same, Decimal(3), 0.5, true, std::nullopt).tone,
              NodeEvoQuantityFrame::Tone::rest);
    EXPECT_NEAR(nodeEvoQuantityCurve(0.0), 0.0, 1e-9);
    EXPECT_NEAR(nodeEvoQuantityCurve(1.0), 1.0, 1e-9);
    // Halves go away from zero: 0 → −7 at 0.1 is −1.9298, in steps of 0.5 it is −2 (−3.86 → −4).
    NodeQuantityMotion negative{3, Decimal(0), Decimal(-7), NodeQuantityDirection::decrease};
    EXPECT_EQ(nodeEvoQuantityFrame(&negative, Decimal(0), 0.1, true, Decimal::parse(u"0.5")).value,
              Decimal(-2));
}

TEST_F(QuantityMotionTest, AnimatedFigureCountsHoldsAndRestarts) {
    NodeEvoAnimatedQuantity figure;
    figure.setValue(Decimal(10));
    figure.setSource(&coordinator, motionKey("A"));
    EXPECT_EQ(figure.frame().value, Decimal(10));

    auto done = startPlay(coordinator, {motionImpact("A", 10, 7)});
    EXPECT_TRUE(figure.running());
    EXPECT_EQ(figure.frame().tone, NodeEvoQuantityFrame::Tone::decrease);
    clock.advance(std::chrono::milliseconds(150));
    const Decimal mid = figure.frame().value;
    EXPECT_TRUE(mid >= Decimal(7) && mid <= Decimal(10));
    EXPECT_TRUE(mid.isInteger());
    // A rebuild with the same coordinator and key keeps the running motion.
    figure.setSource(&coordinator, motionKey("A"));
    EXPECT_TRUE(figure.running());
    clock.advance(std::chrono::milliseconds(150));
    EXPECT_TRUE(*done);
    EXPECT_FALSE(figure.running());
    // The reloaded value has not arrived: the figure holds the motion's end.
    figure.setValue(Decimal(99));
    EXPECT_EQ(figure.frame().value, Decimal(7));
    EXPECT_EQ(figure.frame().tone, NodeEvoQuantityFrame::Tone::rest);

    // A second play restarts from its own from.
    startPlay(coordinator, {motionImpact("A", 20, 25)});
    EXPECT_EQ(figure.frame().value, Decimal(20));
    EXPECT_EQ(figure.frame().tone, NodeEvoQuantityFrame::Tone::increase);
    clock.advance(std::chrono::milliseconds(300));
    EXPECT_EQ(figure.frame().value, Decimal(25));
    coordinator.clear();
    EXPECT_EQ(figure.frame().value, Decimal(99));

    // Another key: registered anew, the old binding released.
    figure.setSource(&coordinator, motionKey("B"));
    EXPECT_FALSE(coordinator.isRegistered(motionKey("A")));
    EXPECT_TRUE(coordinator.isRegistered(motionKey("B")));
}

}  // namespace
