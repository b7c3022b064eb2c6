#include "components/mobile/common/list/row_widget/title_text.h"
#include "components/mobile/common/loading_widget.h"
#include "components/mobile/common/my_modal_bottom_sheet.h"

#include "utils/detached_task.h"

#include "test_wait.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <memory>

TEST(MyModalBottomSheet, HeightShareAndSlide) {
    struct Case {
        std::optional<double> perheight;
        int preferred;
        double progress;
        QRect expected;
    };
    const Case cases[] = {
        {0.72, 5000, 1.0, QRect(0, 280, 400, 720)},
        {std::nullopt, 5000, 1.0, QRect(0, 438, 400, 562)},  // at most 562.5
        {std::nullopt, 300, 1.0, QRect(0, 700, 400, 300)},   // a small sheet keeps its height
        {0.4375, 5000, 0.5, QRect(0, 782, 400, 437)},        // half way up
        {0.72, 5000, 0.0, QRect(0, 1000, 400, 720)},         // below the bottom edge
    };
    for (const Case& c : cases)
        EXPECT_EQ(
            ModalBottomSheetRoute::sheetGeometry(QSize(400, 1000), c.progress, c.perheight, c.preferred),
            c.expected)
            << c.perheight.value_or(-1) << " " << c.progress;
}

class MyModalBottomSheetTest : public ::testing::Test {
protected:
    void SetUp() override {
        window = std::make_unique<QWidget>();
        window->resize(390, 760);
        auto* layout = new QVBoxLayout(window.get());
        opener = new QPushButton(QStringLiteral("打开"), window.get());
        layout->addWidget(opener);
        window->show();
    }
    // Opens a sheet whose button pops `value`; answers the sheet's result.
    std::shared_ptr<std::optional<std::optional<int>>> open(std::optional<int> value) {
        auto outcome = std::make_shared<std::optional<std::optional<int>>>();
        auto run = [](QWidget* context, std::optional<int> v,
                      std::shared_ptr<std::optional<std::optional<int>>> out) -> QCoro::Task<> {
            auto builder = [v](ModalBottomSheetRoute& route) {
                auto* content = new QWidget;
                content->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
                auto* layout = new QVBoxLayout(content);
                auto* button = new QPushButton(QStringLiteral("选择"), content);
                button->setObjectName(QStringLiteral("pick"));
                QObject::connect(button, &QPushButton::clicked, &route,
                                 [&route, v] { route.pop(v ? std::any(*v) : std::any()); });
                layout->addWidget(button);
                layout->addWidget(new QLabel(QStringLiteral("内容")), 1);
                return content;
            };
            auto sheet = myModalBottomSheet<int>(builder, context, {Qt::transparent, 0.72});
            *out = co_await std::move(sheet);
        };
        startDetached(run(opener, value, outcome));
        return outcome;
    }
    ModalBottomSheetRoute* route() const { return window->findChild<ModalBottomSheetRoute*>(); }

    std::unique_ptr<QWidget> window;
    QPushButton* opener = nullptr;
};

TEST_F(MyModalBottomSheetTest, ContentResultBarrierTapAndDragDown) {
    // The content's own result.
    auto picked = open(7);
    ASSERT_TRUE(waitUntil([&] { return route() && route()->progress() == 1.0; }));
    EXPECT_EQ(route()->sheet()->geometry(), QRect(0, 760 - 547, 390, 547)) << "0.72 of 760";
    EXPECT_EQ(ModalBottomSheetRoute::of(route()->findChild<QPushButton*>(QStringLiteral("pick"))), route());
    const QString folder = QStringLiteral(QT_TESTCASE_BUILDDIR) + QStringLiteral("/mobile_list");
    QDir().mkpath(folder);
    window->grab().save(folder + QStringLiteral("/bottom_sheet.png"));
    QTest::mouseClick(route()->findChild<QPushButton*>(QStringLiteral("pick")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return picked->has_value(); }));
    EXPECT_EQ(**picked, std::optional<int>(7));
    ASSERT_TRUE(waitUntil([&] { return route() == nullptr; })) << "the sheet slides out and goes";

    // A tap on the barrier: no value.
    auto dismissed = open(8);
    ASSERT_TRUE(waitUntil([&] { return route() && route()->progress() == 1.0; }));
    QTest::mouseClick(route(), Qt::LeftButton, {}, QPoint(100, 40));
    ASSERT_TRUE(waitUntil([&] { return dismissed->has_value(); }));
    EXPECT_EQ(**dismissed, std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return route() == nullptr; }));

    // Dragging the sheet far down: no value.
    auto dragged = open(9);
    ASSERT_TRUE(waitUntil([&] { return route() && route()->progress() == 1.0; }));
    QWidget* sheet = route()->sheet();
    QLabel* label = sheet->findChild<QLabel*>();
    const QPoint start = label->mapTo(sheet, label->rect().center());
    QTest::mousePress(label, Qt::LeftButton, {}, label->rect().center());
    QMouseEvent move(QEvent::MouseMove, QPointF(label->rect().center() + QPoint(0, 400)),
                     QPointF(label->mapToGlobal(label->rect().center() + QPoint(0, 400))), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(label, &move);
    QTest::mouseRelease(label, Qt::LeftButton, {}, label->rect().center() + QPoint(0, 400));
    Q_UNUSED(start);
    ASSERT_TRUE(waitUntil([&] { return dragged->has_value(); }));
    EXPECT_EQ(**dragged, std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return route() == nullptr; }));
}

TEST(LoadingWidget, TheMaskCoversTheScreenAndTakesEveryTap) {
    QWidget window;
    window.resize(300, 400);
    auto* layout = new QVBoxLayout(&window);
    auto* button = new QPushButton(QStringLiteral("保存"));
    auto* loading = new LoadingWidget(button, &window);
    layout->addWidget(loading);
    window.show();
    QSignalSpy clicks(button, &QPushButton::clicked);
    loading->setLoading(true);
    ASSERT_TRUE(loading->mask());
    EXPECT_EQ(loading->mask()->geometry(), loading->rect());
    QTest::mouseClick(&window, Qt::LeftButton, {}, button->mapTo(&window, button->rect().center()));
    QWidget* hit = window.childAt(button->mapTo(&window, button->rect().center()));
    EXPECT_EQ(hit, loading->mask());
    QTest::mouseClick(hit, Qt::LeftButton);
    EXPECT_EQ(clicks.count(), 0);
    loading->setLoading(false);
    EXPECT_EQ(loading->mask(), nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(clicks.count(), 1);
}

TEST(LongTitleText, EmptyValuesShowADashAndAControlReplacesTheValue) {
    EXPECT_EQ(LongTitleText(QStringLiteral("批次"), QString()).valueText(), QStringLiteral(" - "));
    EXPECT_EQ(LongTitleText(QStringLiteral("批次"), std::nullopt).valueText(), QStringLiteral(" - "));
    LongTitleText shown(QStringLiteral("批次"), QStringLiteral("B-01"));
    EXPECT_EQ(shown.valueText(), QStringLiteral("B-01"));
    EXPECT_EQ(shown.titleLabel()->text(), QStringLiteral("批次: "));
    auto* control = new QLabel(QStringLiteral("齿轮"));
    LongTitleText withControl(QStringLiteral("产品"), QStringLiteral("忽略"), control);
    EXPECT_EQ(withControl.valueText(), QString());
    EXPECT_EQ(control->parentWidget(), &withControl);
}
