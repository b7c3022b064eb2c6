#include "components/desktop/product/node_evo/motion/node_evo_card_transitions.h"
#include "fake_clock.h"

#include <gtest/gtest.h>
#include <QSignalSpy>

namespace {

using std::chrono::milliseconds;

TEST(NodeEvoEaseTest, CurvesStartAndEndInPlaceAndLeanTheirWay) {
    struct Case {
        NodeEvoEase ease;
        double mid;  // at half time
    };
    // Ease-out is mostly there at half time; ease-in has barely left.
    const Case cases[] = {{NodeEvoEase::outCubic, 0.85}, {NodeEvoEase::inCubic, 0.13}};
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(nodeEvoEase(c.ease, 0), 0);
        EXPECT_DOUBLE_EQ(nodeEvoEase(c.ease, 1), 1);
        EXPECT_NEAR(nodeEvoEase(c.ease, 0.5), c.mid, 0.05);
        // Out of range clamps.
        EXPECT_DOUBLE_EQ(nodeEvoEase(c.ease, -1), 0);
        EXPECT_DOUBLE_EQ(nodeEvoEase(c.ease, 2), 1);
    }
}

class NodeEvoCardTransitionsTest : public ::testing::Test {
protected:
    FakeClock clock;
    NodeEvoCardTransitions transitions{clock};
};

TEST_F(NodeEvoCardTransitionsTest, AFirstRequestShowsItsEndUnlessItAppears) {
    EXPECT_EQ(transitions.to(QStringLiteral("size"), 13, milliseconds(120)), 13);
    EXPECT_FALSE(transitions.running());
    EXPECT_EQ(clock.pendingTimers(), 0);
    // An appearing element moves from where it starts.
    EXPECT_EQ(transitions.to(QStringLiteral("share"), 1, milliseconds(120), NodeEvoEase::outCubic, 0.75),
              0.75);
    EXPECT_TRUE(transitions.running());
    clock.advance(milliseconds(60));
    const double half = *transitions.current(QStringLiteral("share"));
    EXPECT_GT(half, 0.75 + 0.25 * 0.5);  // ease-out: past the straight line
    EXPECT_LT(half, 1);
    clock.advance(milliseconds(60));
    EXPECT_EQ(transitions.current(QStringLiteral("share")), 1);
    EXPECT_FALSE(transitions.current(QStringLiteral("unknown")));
}

TEST_F(NodeEvoCardTransitionsTest, ANewEndMovesFromWhatIsShownOverItsDuration) {
    const QString key = QStringLiteral("label");
    transitions.to(key, 13, milliseconds(120));
    // The same end changes nothing.
    EXPECT_EQ(transitions.to(key, 13, milliseconds(120)), 13);
    EXPECT_FALSE(transitions.running());
    EXPECT_EQ(transitions.to(key, 10, milliseconds(120)), 13);
    clock.advance(milliseconds(119));
    EXPECT_GT(transitions.to(key, 10, milliseconds(120)), 10);
    clock.advance(milliseconds(1));
    EXPECT_EQ(transitions.to(key, 10, milliseconds(120)), 10);

    // Turned back halfway, it returns from the value on screen, not from its old end.
    transitions.to(key, 13, milliseconds(120));
    clock.advance(milliseconds(60));
    const double shown = *transitions.current(key);
    EXPECT_GT(shown, 10);
    EXPECT_LT(shown, 13);
    EXPECT_EQ(transitions.to(key, 10, milliseconds(120)), shown);
    clock.advance(milliseconds(120));
    EXPECT_EQ(transitions.current(key), 10);
}

TEST_F(NodeEvoCardTransitionsTest, FramesRepaintWhileAnythingMovesAndStopAfter) {
    QSignalSpy repaints(&transitions, &NodeEvoCardTransitions::repaintRequested);
    transitions.to(QStringLiteral("out"), 0, milliseconds(280), NodeEvoEase::inCubic, 1);
    transitions.to(QStringLiteral("in"), 1, milliseconds(360), NodeEvoEase::outCubic, 0);
    clock.advance(milliseconds(280));
    EXPECT_EQ(transitions.current(QStringLiteral("out")), 0);
    EXPECT_LT(*transitions.current(QStringLiteral("in")), 1);
    EXPECT_TRUE(transitions.running());
    const qsizetype during = repaints.size();
    EXPECT_GE(during, 280 / 16);
    clock.advance(milliseconds(100));
    EXPECT_FALSE(transitions.running());
    EXPECT_EQ(transitions.current(QStringLiteral("in")), 1);
    // The last frame shows the ends; then the clock is left alone.
    const qsizetype atEnd = repaints.size();
    EXPECT_GT(atEnd, during);
    clock.advance(milliseconds(500));
    EXPECT_EQ(repaints.size(), atEnd);
    EXPECT_EQ(clock.pendingTimers(), 0);
}

TEST_F(NodeEvoCardTransitionsTest, ManyFinishedKeysMakeRoomButMovingOnesStay) {
    transitions.to(QStringLiteral("moving"), 1, milliseconds(120), NodeEvoEase::outCubic, 0);
    for (int i = 0; i < 200; ++i)
        transitions.to(QStringLiteral("batch-%1").arg(i), i, milliseconds(120));
    ASSERT_TRUE(transitions.current(QStringLiteral("moving")));
    EXPECT_LT(*transitions.current(QStringLiteral("moving")), 1);
    EXPECT_EQ(transitions.current(QStringLiteral("batch-199")), 199);
    clock.advance(milliseconds(120));
    EXPECT_EQ(transitions.current(QStringLiteral("moving")), 1);
}

}  // namespace
