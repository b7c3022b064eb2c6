#include "components/desktop/common/window_buttons.h"

#include "app/components/desktop/navigation/workspace_fixture.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QTest>
#include <QToolButton>

namespace {

// A main window that, like the app's, refuses to close by itself and counts requests.
class GuardedWindow : public QWidget {
public:
    int closeRequests = 0;

protected:
    void closeEvent(QCloseEvent* event) override {
        ++closeRequests;
        event->ignore();
    }
};

class WindowButtonsTest : public ::testing::Test {
protected:
    void SetUp() override {
        window.resize(800, 400);
        auto* row = new QHBoxLayout(&window);
        drag = new WindowDragArea(&window);
        row->addWidget(drag, 1);
        buttons = new WindowButtons(&window);
        row->addWidget(buttons);
        window.show();
        settleEvents();
    }
    GuardedWindow window;
    WindowDragArea* drag = nullptr;
    WindowButtons* buttons = nullptr;
};

}  // namespace

TEST_F(WindowButtonsTest, DoubleClickTogglesMaximised) {
    ASSERT_FALSE(window.isMaximized());
    QTest::mouseDClick(drag, Qt::LeftButton);
    EXPECT_TRUE(window.isMaximized());
    EXPECT_TRUE(buttons->showsRestore());
    QTest::mouseDClick(drag, Qt::LeftButton);
    EXPECT_FALSE(window.isMaximized());
    EXPECT_FALSE(buttons->showsRestore());
}

TEST_F(WindowButtonsTest, CaptionButtons) {
    EXPECT_EQ(buttons->size(), QSize(138, 40));
    QTest::mouseClick(buttons->maximizeButton(), Qt::LeftButton);
    EXPECT_TRUE(window.isMaximized());
    EXPECT_EQ(buttons->maximizeButton()->toolTip(), QStringLiteral("还原"));
    QTest::mouseClick(buttons->maximizeButton(), Qt::LeftButton);
    EXPECT_FALSE(window.isMaximized());

    QTest::mouseClick(buttons->minimizeButton(), Qt::LeftButton);
    EXPECT_TRUE(window.isMinimized());
    QTest::mouseClick(buttons->minimizeButton(), Qt::LeftButton);
    EXPECT_FALSE(window.isMinimized()) << "a minimised window is restored";

    QTest::mouseClick(buttons->closeButton(), Qt::LeftButton);
    EXPECT_EQ(window.closeRequests, 1) << "the close goes to the window, whose guard decides";
}

TEST_F(WindowButtonsTest, DraggingMovesARestoredWindow) {
    const QPoint before = window.pos();
    QTest::mousePress(drag, Qt::LeftButton, {}, QPoint(10, 10));
    QMouseEvent move(QEvent::MouseMove, QPointF(40, 30), drag->mapToGlobal(QPointF(40, 30)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(drag, &move);
    QTest::mouseRelease(drag, Qt::LeftButton, {}, QPoint(40, 30));
    EXPECT_EQ(window.pos(), before + QPoint(30, 20));
}
