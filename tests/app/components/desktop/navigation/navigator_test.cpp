#include "components/desktop/navigation/navigator.h"

#include "workspace_fixture.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>

namespace {

class RecordingObserver : public NavigatorObserver {
public:
    QStringList events;
    void didPush(NavigatorRoute* r, NavigatorRoute* p) override {
        events << "push:" + r->name() + ":" + nameOf(p);
    }
    void didPop(NavigatorRoute* r, NavigatorRoute* p) override {
        events << "pop:" + r->name() + ":" + nameOf(p);
    }
    void didRemove(NavigatorRoute* r, NavigatorRoute* p) override {
        events << "remove:" + r->name() + ":" + nameOf(p);
    }
    void didReplace(NavigatorRoute* n, NavigatorRoute* o) override {
        events << "replace:" + n->name() + ":" + o->name();
    }

private:
    static QString nameOf(NavigatorRoute* r) { return r ? r->name() : QStringLiteral("-"); }
};

QWidget* navigatorTestField(QWidget* parent) {
    auto* field = new QLineEdit(parent);
    field->setMinimumSize(120, 30);
    return field;
}

class NavigatorTest : public ::testing::Test {
protected:
    void SetUp() override {
        window.resize(600, 400);
        auto* layout = new QVBoxLayout(&window);
        navigator = new Navigator(&window);
        navigator->addObserver(&observer);
        layout->addWidget(navigator);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    QWidget window;
    Navigator* navigator = nullptr;
    RecordingObserver observer;
};

}  // namespace

TEST_F(NavigatorTest, PagesBelowTheTopKeepTheirStateHidden) {
    navigator->push(new PageRoute(QStringLiteral("a"), navigatorTestField));
    auto* a = qobject_cast<QLineEdit*>(navigator->topRoute()->widget());
    a->setText(QStringLiteral("kept"));
    navigator->push(new PageRoute(QStringLiteral("b"), navigatorTestField));
    EXPECT_FALSE(a->isVisible());
    EXPECT_TRUE(navigator->topRoute()->widget()->isVisible());

    // A popup leaves the page below it visible.
    navigator->push(new PopupRoute(QStringLiteral("p"), navigatorTestField));
    QWidget* pageB = navigator->routes()[1]->widget();
    EXPECT_TRUE(pageB->isVisible());
    EXPECT_TRUE(navigator->hasPopup());

    navigator->pop();
    navigator->pop(QStringLiteral("from b"));
    EXPECT_TRUE(a->isVisible());
    EXPECT_EQ(a->text(), QStringLiteral("kept"));
    EXPECT_EQ(observer.events, (QStringList{"push:a:-", "push:b:a", "push:p:b", "pop:p:b", "pop:b:a"}));
}

TEST_F(NavigatorTest, PoppedFutureCompletesAndTheRouteIsDisposedLater) {
    navigator->push(new PageRoute(QStringLiteral("a"), navigatorTestField));
    QFuture<QVariant> popped = navigator->push(new PageRoute(QStringLiteral("b"), navigatorTestField));
    QPointer<NavigatorRoute> b = navigator->topRoute();
    QPointer<QWidget> surface = b->widget();
    EXPECT_TRUE(isWidgetMounted(surface));
    navigator->pop(5);
    ASSERT_TRUE(popped.isFinished());
    EXPECT_EQ(popped.result(), QVariant(5));
    EXPECT_TRUE(b) << "disposed after the current event";
    settleEvents();
    EXPECT_TRUE(b.isNull());
    EXPECT_TRUE(surface.isNull());

    // Removal and replacement report themselves too; a replaced route completes empty.
    QFuture<QVariant> replaced = navigator->push(new PageRoute(QStringLiteral("c"), navigatorTestField));
    navigator->replace(navigator->topRoute(), new PageRoute(QStringLiteral("d"), navigatorTestField));
    ASSERT_TRUE(replaced.isFinished());
    EXPECT_FALSE(replaced.result().isValid());
    navigator->removeRoute(navigator->routes().first());
    EXPECT_EQ(observer.events.mid(3), (QStringList{"push:c:a", "replace:d:c", "remove:a:-"}));
}

TEST_F(NavigatorTest, ModalPopupBarrierEscapeAndFocus) {
    navigator->push(new PageRoute(QStringLiteral("page"), navigatorTestField));
    QWidget* pageField = navigator->topRoute()->widget();
    pageField->setFocus();

    QPointer<QLineEdit> first;
    QPointer<QLineEdit> second;
    QFuture<QVariant> dismissible =
        navigator->push(new PopupRoute(QStringLiteral("dialog"), [&](QWidget* parent) {
            auto* box = new QWidget(parent);
            box->setMinimumSize(200, 100);
            auto* column = new QVBoxLayout(box);
            first = new QLineEdit(box);
            second = new QLineEdit(box);
            column->addWidget(first);
            column->addWidget(second);
            return box;
        }));
    QWidget* surface = navigator->topRoute()->widget();
    EXPECT_EQ(surface->geometry(), navigator->rect()) << "covers the navigator's area only";
    EXPECT_TRUE(surface->isAncestorOf(QApplication::focusWidget()) || QApplication::focusWidget() == surface);

    // Tab stays inside the popup.
    first->setFocus();
    for (int i = 0; i < 3; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_TRUE(QApplication::focusWidget() == first || QApplication::focusWidget() == second)
            << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className()
                                            : "none");
    }

    // A click on the content does nothing; on the barrier it dismisses.
    QTest::mouseClick(first, Qt::LeftButton);
    EXPECT_FALSE(dismissible.isFinished());
    QTest::mouseClick(surface, Qt::LeftButton, {}, QPoint(2, 2));
    ASSERT_TRUE(dismissible.isFinished());
    EXPECT_FALSE(dismissible.result().isValid());
    EXPECT_EQ(QApplication::focusWidget(), pageField) << "the focus returns to the page";

    // Not dismissible: neither the barrier nor Escape close it.
    QFuture<QVariant> fixed =
        navigator->push(new PopupRoute(QStringLiteral("fixed"), navigatorTestField, false));
    QWidget* fixedSurface = navigator->topRoute()->widget();
    QTest::mouseClick(fixedSurface, Qt::LeftButton, {}, QPoint(2, 2));
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(fixedSurface, &escape);
    EXPECT_FALSE(fixed.isFinished());
    navigator->pop(1);
    EXPECT_EQ(fixed.result(), QVariant(1));
}

TEST_F(NavigatorTest, PausedExitWaitsForTheTickersOrFinishExit) {
    navigator->push(new PageRoute(QStringLiteral("page"), navigatorTestField));
    auto* popup = new PopupRoute(QStringLiteral("animated"), navigatorTestField);
    popup->setTransition(std::chrono::milliseconds(30), [](QWidget*, qreal) {});
    navigator->push(popup);
    ASSERT_TRUE(waitUntil([&] { return popup->transitionProgress() >= 1.0; }, std::chrono::seconds(5)));
    QPointer<NavigatorRoute> guard(popup);
    navigator->setTickersEnabled(false);
    navigator->pop();
    processEventsFor(std::chrono::milliseconds(80));
    ASSERT_TRUE(guard);
    EXPECT_TRUE(guard->isExiting()) << "a hidden navigator runs no animation";
    navigator->finishExit(guard);
    settleEvents();
    EXPECT_TRUE(guard.isNull());
}

TEST_F(NavigatorTest, ModalContentSitsOnAWhiteCardOverTheBarrier) {
    navigator->push(new PageRoute(QStringLiteral("page"), navigatorTestField));
    // A content that paints nothing of its own, like a dialog whose footer has no background.
    navigator->push(new PopupRoute(QStringLiteral("dialog"), [](QWidget* parent) {
        auto* box = new QWidget(parent);
        auto* column = new QVBoxLayout(box);
        column->addSpacerItem(new QSpacerItem(200, 100));
        return box;
    }));
    QWidget* surface = navigator->topRoute()->widget();
    auto* scroll = surface->findChild<QWidget*>(QStringLiteral("popupScroll"));
    ASSERT_TRUE(scroll);
    ASSERT_TRUE(QTest::qWaitFor([&] { return scroll->width() >= 200; }));
    const QImage image = surface->grab().toImage();
    const QColor centre = image.pixelColor(image.rect().center());
    const QColor corner = image.pixelColor(2, 2);
    EXPECT_EQ(centre, QColor(Qt::white)) << centre.name().toStdString();
    EXPECT_NE(corner, QColor(Qt::white)) << "the barrier around the card stays dimmed";
}
