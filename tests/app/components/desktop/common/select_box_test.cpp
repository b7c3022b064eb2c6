#include "components/desktop/common/select_box.h"

#include "app/components/desktop/common/control_test_support.h"
#include "fake_clock.h"
#include "test_wait.h"
#include "utils/app_clock.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>
#include <ostream>

namespace {

struct SelectBoxEvent {
    QString what;
    QString text;
    friend bool operator==(const SelectBoxEvent&, const SelectBoxEvent&) = default;
};

void PrintTo(const SelectBoxEvent& e, std::ostream* os) {
    *os << e.what.toStdString() << ":" << e.text.toStdString();
}

}  // namespace

class SelectBoxTest : public ::testing::Test {
protected:
    void SetUp() override {
        window = std::make_unique<QWidget>();
        window->resize(600, 500);
        auto* layout = new QVBoxLayout(window.get());
        other = new QLineEdit(window.get());
        other->setObjectName(QStringLiteral("other"));
        layout->addWidget(other);
        labels = {"钢板 A", "钢板 B", "铝板", "铜管", "ABC 螺丝"};
    }
    void TearDown() override { window.reset(); }

    SelectBoxConfig config() {
        SelectBoxConfig c;
        c.itemsBuilder = [this] {
            QList<SelectBoxItem> items;
            for (const QString& label : labels) {
                SelectBoxItem item{QVariant(label), label};
                item.selected = selectedLabels.contains(label);
                items.append(item);
            }
            return items;
        };
        c.onChanged = [this](const QString& text, SelectBoxChangeReason reason) {
            static const char* names[] = {"typed", "cleared", "chosen"};
            events.append({QString::fromLatin1(names[int(reason)]), text});
        };
        c.onSelected = [this](const SelectBoxItem& item) {
            events.append({QStringLiteral("selected"), item.label});
        };
        c.onOverlayVisibilityChanged = [this](bool open) {
            events.append(
                {QStringLiteral("overlay"), open ? QStringLiteral("open") : QStringLiteral("closed")});
        };
        return c;
    }

    SelectBox* make(SelectBoxConfig c) {
        box = new SelectBox(std::move(c), clock, window.get());
        window->layout()->addWidget(box);
        window->show();
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
        return box;
    }

    void focusAndOpen() {
        box->lineEdit()->setFocus(Qt::MouseFocusReason);
        clock.advance(std::chrono::milliseconds(20));
        ASSERT_TRUE(box->listOpen());
        events.clear();
    }

    QStringList shownLabels() const {
        QStringList out;
        for (const SelectBoxItem& item : box->localItems())
            out.append(item.label);
        return out;
    }

    void key(Qt::Key k) { QTest::keyClick(box->lineEdit(), k); }

    FakeClock clock;
    std::unique_ptr<QWidget> window;
    QLineEdit* other = nullptr;
    SelectBox* box = nullptr;
    QStringList labels;
    QStringList selectedLabels;
    QList<SelectBoxEvent> events;
};

TEST_F(SelectBoxTest, OpensTwentyMillisecondsAfterFocusUnderTheFieldAsWideAsIt) {
    make(config());
    box->lineEdit()->setFocus(Qt::MouseFocusReason);
    clock.advance(std::chrono::milliseconds(19));
    EXPECT_FALSE(box->listOpen());
    clock.advance(std::chrono::milliseconds(1));
    ASSERT_TRUE(box->listOpen());
    EXPECT_EQ(events, (QList<SelectBoxEvent>{{"overlay", "open"}}));
    QWidget* panel = box->listPanel();
    EXPECT_EQ(panel->parentWidget(), window.get()) << "the list lies in the window's pop-up layer";
    EXPECT_EQ(panel->width(), box->width());
    EXPECT_EQ(panel->mapTo(window.get(), QPoint(0, 0)).y(), box->mapTo(window.get(), QPoint(0, 35)).y());
    EXPECT_EQ(panel->height(), 5 * 42 + 4);
    EXPECT_TRUE(box->lineEdit()->hasFocus()) << "the list never takes the focus";
    EXPECT_EQ(shownLabels().size(), 5);
}

TEST_F(SelectBoxTest, AFocusThatComesAndGoesWithinTheDelayOpensNothing) {
    make(config());
    box->lineEdit()->setFocus(Qt::MouseFocusReason);
    clock.advance(std::chrono::milliseconds(10));
    other->setFocus(Qt::MouseFocusReason);
    clock.advance(std::chrono::milliseconds(50));
    EXPECT_FALSE(box->listOpen());
    SelectBoxConfig disabled = config();
    disabled.enabled = false;
    box->setConfig(disabled);
    box->lineEdit()->setFocus(Qt::MouseFocusReason);
    clock.advance(std::chrono::milliseconds(50));
    EXPECT_FALSE(box->listOpen()) << "a disabled box never opens";
}

TEST_F(SelectBoxTest, TypingFiltersAndTheKeysWrapAndEnterChoosesKeepingTheListOpen) {
    make(config());
    focusAndOpen();
    typeText(box->lineEdit(), QStringLiteral("钢"));
    EXPECT_EQ(shownLabels(), (QStringList{"钢板 A", "钢板 B"}));
    EXPECT_EQ(events.first(), (SelectBoxEvent{"typed", "钢"}));
    key(Qt::Key_Up);
    EXPECT_EQ(box->highlightIndex(), 1) << "Up from no highlight goes to the last row";
    key(Qt::Key_Down);
    EXPECT_EQ(box->highlightIndex(), 0) << "Down on the last row wraps to the first";
    events.clear();
    key(Qt::Key_Return);
    EXPECT_EQ(events, (QList<SelectBoxEvent>{{"selected", "钢板 A"}, {"chosen", "钢板 A"}}));
    EXPECT_EQ(box->text(), QStringLiteral("钢板 A"));
    EXPECT_TRUE(box->listOpen());
    EXPECT_TRUE(box->lineEdit()->hasFocus());
}

TEST_F(SelectBoxTest, EnterSkipsSelectedRowsAndRowsWithoutHighlightButAClickStillChooses) {
    selectedLabels = {"钢板 A"};
    make(config());
    focusAndOpen();
    key(Qt::Key_Return);
    EXPECT_TRUE(events.isEmpty()) << "no highlighted row";
    key(Qt::Key_Down);
    key(Qt::Key_Return);
    EXPECT_TRUE(events.isEmpty()) << "the highlighted row is already selected";
    box->clickRow(0);
    EXPECT_EQ(events,
              (QList<SelectBoxEvent>{{"selected", "钢板 A"}, {"chosen", "钢板 A"}, {"overlay", "closed"}}));
    EXPECT_FALSE(box->listOpen()) << "a click in single choice closes the list";
    EXPECT_FALSE(box->lineEdit()->hasFocus());
    EXPECT_EQ(box->lineEdit()->cursorPosition(), box->text().size());
}

TEST_F(SelectBoxTest, ClickingARowWithTheMouseInAMultipleBoxKeepsTextAndList) {
    SelectBoxConfig c = config();
    c.multiple = true;
    make(c);
    focusAndOpen();
    typeText(box->lineEdit(), QStringLiteral("板"));
    events.clear();
    auto rows = box->listPanel()->findChildren<QLabel*>(QStringLiteral("selectBoxRow"));
    ASSERT_EQ(rows.size(), 3);
    QTest::mouseClick(rows[2], Qt::LeftButton);
    processEventsFor(std::chrono::milliseconds(0));
    EXPECT_EQ(events, (QList<SelectBoxEvent>{{"selected", "铝板"}, {"chosen", "铝板"}}));
    EXPECT_EQ(box->text(), QStringLiteral("板"));
    EXPECT_TRUE(box->listOpen());
    EXPECT_TRUE(box->lineEdit()->hasFocus()) << "a click in the list keeps the focus in the field";
}

TEST_F(SelectBoxTest, EscapeClosesUntilTheFieldIsFocusedAgain) {
    make(config());
    focusAndOpen();
    key(Qt::Key_Escape);
    EXPECT_FALSE(box->listOpen());
    EXPECT_EQ(events, (QList<SelectBoxEvent>{{"overlay", "closed"}}));
    typeText(box->lineEdit(), QStringLiteral("铝"));
    clock.advance(std::chrono::milliseconds(50));
    EXPECT_FALSE(box->listOpen());
    key(Qt::Key_Down);
    EXPECT_EQ(box->highlightIndex(), 0) << "the keys act on the rows last shown, also while closed";
    other->setFocus(Qt::MouseFocusReason);
    box->lineEdit()->setFocus(Qt::MouseFocusReason);
    clock.advance(std::chrono::milliseconds(20));
    EXPECT_TRUE(box->listOpen());
}

TEST_F(SelectBoxTest, WithoutShowWhenEmptyTheListIsUnpaintedWhileTheTextIsEmpty) {
    SelectBoxConfig c = config();
    c.showWhenEmpty = false;
    make(c);
    focusAndOpen();
    EXPECT_FALSE(box->listPainted());
    typeText(box->lineEdit(), QStringLiteral("铜"));
    EXPECT_TRUE(box->listPainted());
    box->lineEdit()->clear();
    EXPECT_FALSE(box->listPainted());
    EXPECT_TRUE(box->listOpen());
}

TEST_F(SelectBoxTest, NoMatchShowsTheNoResultsRowAndControlItemsStillList) {
    SelectBoxConfig c = config();
    make(c);
    focusAndOpen();
    typeText(box->lineEdit(), QStringLiteral("不存在"));
    EXPECT_TRUE(box->localItems().isEmpty());
    EXPECT_TRUE(box->listPanel()->findChild<QLabel*>(QStringLiteral("selectBoxNoResults")));
    key(Qt::Key_Down);
    EXPECT_EQ(box->highlightIndex(), -1) << "keys are ignored without rows";
    c.controlItems = [] { return QList<SelectBoxItem>{SelectBoxItem{std::nullopt, QStringLiteral("新增")}}; };
    box->setConfig(c);
    typeText(box->lineEdit(), QStringLiteral("x"));
    EXPECT_EQ(shownLabels(), QStringList{"新增"});
}

TEST_F(SelectBoxTest, ActionRowsChooseTheirResultUnlessTheBoxChangedMeanwhile) {
    SelectBoxConfig c = config();
    c.controlItems = [this] {
        SelectBoxItem add{std::nullopt, QStringLiteral("新增")};
        add.action = [this](QString typed) -> QCoro::Task<std::optional<SelectBoxActionResult>> {
            co_await clock.sleep(std::chrono::milliseconds(100));
            co_return SelectBoxActionResult{QVariant(QStringLiteral("id-9")), typed + QStringLiteral("(新)")};
        };
        return QList<SelectBoxItem>{add};
    };
    make(c);
    focusAndOpen();
    typeText(box->lineEdit(), QStringLiteral("螺母"));
    events.clear();
    box->clickRow(0);
    EXPECT_FALSE(box->listOpen()) << "closes at once";
    clock.advance(std::chrono::milliseconds(100));
    EXPECT_EQ(events, (QList<SelectBoxEvent>{
                          {"overlay", "closed"}, {"selected", "螺母(新)"}, {"chosen", "螺母(新)"}}));
    EXPECT_EQ(box->text(), QStringLiteral("螺母(新)")) << "the record's name after a click";

    // Enter on the action row: the typed text stays.
    box->lineEdit()->setText(QStringLiteral("垫片"));
    other->setFocus(Qt::MouseFocusReason);
    box->lineEdit()->setFocus(Qt::MouseFocusReason);
    clock.advance(std::chrono::milliseconds(20));
    key(Qt::Key_Down);
    events.clear();
    key(Qt::Key_Return);
    clock.advance(std::chrono::milliseconds(100));
    EXPECT_EQ(events, (QList<SelectBoxEvent>{{"selected", "垫片"}, {"chosen", "垫片"}}));
    EXPECT_EQ(box->text(), QStringLiteral("垫片"));

    // Disabled while the action runs: its result is dropped.
    key(Qt::Key_Return);
    SelectBoxConfig off = c;
    off.enabled = false;
    box->setConfig(off);
    events.clear();
    clock.advance(std::chrono::milliseconds(100));
    EXPECT_TRUE(events.isEmpty());
}

TEST_F(SelectBoxTest, MultipleBoxShowsValueTagsAndOneCountTag) {
    SelectBoxConfig c = config();
    c.multiple = true;
    c.values = {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d"),
                QStringLiteral("e")};
    c.maxTags = 2;
    c.tagLabel = [](const QVariant& v) { return v.toString().toUpper(); };
    QVariantList deleted;
    c.onValueDeleted = [&deleted](const QVariant& v) { deleted.append(v); };
    make(c);
    const auto tags = box->findChildren<QFrame*>(QStringLiteral("selectBoxTag"));
    ASSERT_EQ(tags.size(), 2);
    EXPECT_TRUE(tags[0]->findChild<QLabel*>());
    EXPECT_EQ(tags[0]->findChild<QLabel*>()->text(), QStringLiteral("A"));
    const auto count = box->findChildren<QFrame*>(QStringLiteral("selectBoxCountTag"));
    ASSERT_EQ(count.size(), 1);
    EXPECT_EQ(count[0]->findChild<QLabel*>()->text(), QStringLiteral("+3"));
    EXPECT_FALSE(count[0]->findChild<QToolButton*>()) << "the count tag has no delete mark";
    tags[1]->findChild<QToolButton*>(QStringLiteral("selectBoxTagDelete"))->click();
    EXPECT_EQ(deleted, QVariantList{QStringLiteral("b")});
}

TEST_F(SelectBoxTest, ClearButtonEmptiesAndReportsCleared) {
    SelectBoxConfig c = config();
    c.clearButtonEnabled = true;
    make(c);
    EXPECT_FALSE(box->findChild<QToolButton*>(QStringLiteral("selectBoxClear")));
    box->setText(QStringLiteral("铝"));
    auto* clear = box->findChild<QToolButton*>(QStringLiteral("selectBoxClear"));
    ASSERT_TRUE(clear);
    clear->click();
    EXPECT_EQ(box->text(), QString());
    EXPECT_EQ(events.last(), (SelectBoxEvent{"cleared", ""}));
}

TEST_F(SelectBoxTest, APressOutsideClosesTheListAndTakesTheFocus) {
    make(config());
    focusAndOpen();
    QTest::mouseClick(other, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(box->listOpen());
    EXPECT_EQ(events.first(), (SelectBoxEvent{"overlay", "closed"}));
}

TEST_F(SelectBoxTest, FormModeValidatesAfterTheFirstUserChange) {
    SelectBoxConfig c = config();
    c.validator = requiredFieldError;
    make(c);
    EXPECT_TRUE(box->isForm());
    EXPECT_EQ(box->errorText(), QString()) << "nothing before the user changed it";
    typeText(box->lineEdit(), QStringLiteral("a"));
    QTest::keyClick(box->lineEdit(), Qt::Key_Backspace);
    EXPECT_EQ(box->errorText(), QStringLiteral("此字段为必填项"));
}
