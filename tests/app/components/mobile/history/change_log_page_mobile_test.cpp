#include "components/mobile/history/change_log_page_mobile.h"

#include "fake_clock.h"
#include "test_wait.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <stdexcept>

TEST(ChangeLogPageMobileTest, SameStatesAsTheDialogWithATextRetry) {
    FakeClock clock;
    bool fail = true;
    auto loader = [&]() -> QCoro::Task<ChangeLogController::Rows> {
        co_await clock.sleep(std::chrono::milliseconds(30));
        if (fail)
            throw std::runtime_error("变更记录加载失败");
        auto row = std::make_shared<ChangeLogVo>();
        row->fieldName = QStringLiteral("备注");
        row->newVal = QStringLiteral("加急");
        co_return ChangeLogController::Rows{row};
    };
    ChangeLogPageMobile page(loader, ChangeLogServices{});
    page.resize(390, 700);
    page.show();
    EXPECT_EQ(page.findChild<QLabel*>(QStringLiteral("changeLogPageMobileTitle"))->text(),
              QStringLiteral("变更记录"));
    EXPECT_EQ(page.body()->shownState(), QStringLiteral("loading"));
    clock.advance(std::chrono::milliseconds(30));
    EXPECT_EQ(page.body()->shownState(), QStringLiteral("failed"));
    EXPECT_TRUE(page.body()->retryButton()->isFlat());
    fail = false;
    QTest::mouseClick(page.body()->retryButton(), Qt::LeftButton);
    clock.advance(std::chrono::milliseconds(30));
    EXPECT_EQ(page.body()->shownState(), QStringLiteral("rows"));
    EXPECT_EQ(page.body()->table()->layoutNow().inset, 4) << "a phone is narrower than 900";
    const QString folder = QStringLiteral(QT_TESTCASE_BUILDDIR) + QStringLiteral("/controls_gallery");
    QDir().mkpath(folder);
    processEventsFor(std::chrono::milliseconds(0));
    EXPECT_TRUE(page.grab().save(folder + QStringLiteral("/change_log_page_mobile.png")));
}
