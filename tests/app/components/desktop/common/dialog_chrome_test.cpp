#include "components/desktop/common/dialog_chrome.h"
#include "components/desktop/common/adaptive_confirm_dialog.h"

#include "fake_clock.h"
#include "test_wait.h"
#include "utils/info_utils.h"
#include "widgets/info_bar.h"

#include <gtest/gtest.h>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <memory>
#include <stdexcept>

class DialogChromeTest : public ::testing::Test {
protected:
    void SetUp() override {
        InfoUtils::setNoticePresenter([this](const QString& text, AdaptiveSeverity severity, InfoAlignment) {
            if (severity == AdaptiveSeverity::success)
                toasts.append(text);
            return true;
        });
    }
    // Back to the app's own notices, which other screens' tests rely on.
    void TearDown() override { InfoBar::presentNotices(); }

    // An action that ends after 100 virtual ms, failing when `fail` is set.
    std::function<QCoro::Task<>()> slowAction() {
        return [this]() -> QCoro::Task<> {
            ++runs;
            co_await clock.sleep(std::chrono::milliseconds(100));
            if (fail)
                throw std::runtime_error("保存失败");
        };
    }

    FakeClock clock;
    int runs = 0;
    bool fail = false;
    QStringList toasts;
};

TEST_F(DialogChromeTest, FooterLabelsAndStates) {
    CommonDialogButton::Config c;
    bool cancelled = false;
    c.onCancel = [&cancelled] { cancelled = true; };
    CommonDialogButton footer(c);
    EXPECT_EQ(footer.submitButton()->text(), QStringLiteral(" 保存"));
    EXPECT_EQ(footer.cancelButton()->text(), QStringLiteral("取消"));
    EXPECT_FALSE(footer.submitButton()->isEnabled()) << "no submit action";
    c.onSubmit = [] {};
    c.loading = true;
    footer.setConfig(c);
    EXPECT_FALSE(footer.submitButton()->isEnabled()) << "busy";
    EXPECT_FALSE(footer.ring()->isHidden());
    footer.cancelButton()->click();
    EXPECT_TRUE(cancelled) << "cancel stays enabled while loading";
}

TEST_F(DialogChromeTest, TitleCloseButtonFollowsItsFlags) {
    int closes = 0;
    CommonDialogTitle::Config c;
    c.title = QStringLiteral("产品同步");
    c.closeEnabled = false;
    c.onClose = [&closes] { ++closes; };
    CommonDialogTitle title(c);
    ASSERT_TRUE(title.closeButton());
    EXPECT_FALSE(title.closeButton()->isEnabled());
    EXPECT_EQ(title.findChild<QLabel*>(QStringLiteral("commonDialogTitleText"))->text(),
              QStringLiteral("产品同步"));
    c.closeEnabled = true;
    CommonDialogTitle enabled(c);
    enabled.closeButton()->click();
    EXPECT_EQ(closes, 1);
    c.showClose = false;
    EXPECT_FALSE(CommonDialogTitle(c).closeButton());
}

TEST_F(DialogChromeTest, AsyncButtonsRunOnceAndEndBusyAfterSuccessOrFailure) {
    AsyncCommonDialogButton::Config c;
    c.onSubmit = slowAction();
    auto footer = std::make_unique<AsyncCommonDialogButton>(c);
    AsyncFilledButton filled(QStringLiteral("提交"), slowAction());
    for (bool failing : {false, true}) {
        fail = failing;
        runs = 0;
        footer->footer()->submitButton()->click();
        footer->footer()->submitButton()->click();
        filled.click();
        filled.click();
        EXPECT_TRUE(footer->busy());
        EXPECT_FALSE(footer->footer()->submitButton()->isEnabled());
        EXPECT_TRUE(filled.busy());
        EXPECT_FALSE(filled.isEnabled());
        clock.advance(std::chrono::milliseconds(100));
        EXPECT_EQ(runs, 2) << "one run per button";
        EXPECT_FALSE(footer->busy()) << (failing ? "after a failure" : "after success");
        EXPECT_TRUE(footer->footer()->submitButton()->isEnabled());
        EXPECT_FALSE(filled.busy());
        EXPECT_TRUE(filled.isEnabled());
    }
    // Removed while its action runs: the end touches nothing.
    fail = false;
    footer->footer()->submitButton()->click();
    footer.reset();
    clock.advance(std::chrono::milliseconds(100));
}

TEST_F(DialogChromeTest, PlaceholdersPickTheirPicture) {
    struct Case {
        int kind;
        QString path;
    } cases[] = {{0, "assets/images/desktop/page_pic_nodata.png"},
                 {1, "assets/images/desktop/page_pic_noattachment.png"},
                 {7, "assets/images/desktop/page_pic_noattachment.png"}};
    for (const Case& c : cases)
        EXPECT_EQ(NoDataPlaceHolder::picturePath(c.kind), c.path);
    std::unique_ptr<NoDataPlaceHolder> none(makeNoResourceData(0));
    EXPECT_EQ(none->message(), QStringLiteral("无权限访问"));
    std::unique_ptr<NoDataPlaceHolder> empty(makeNoDataPlaceHolder());
    EXPECT_EQ(empty->message(), QStringLiteral("暂无数据 ～"));
}

class ConfirmDialogTest : public DialogChromeTest {
protected:
    std::unique_ptr<AdaptiveConfirmPostDialog> make(std::function<QWidget*(QWidget*)> content = {},
                                                    ConfirmContentBuilder builder = {}) {
        return std::make_unique<AdaptiveConfirmPostDialog>(
            QStringLiteral("提示"), std::move(content), std::move(builder),
            [this]() -> QCoro::Task<CommonMessage> {
                ++runs;
                co_await clock.sleep(std::chrono::milliseconds(100));
                if (fail)
                    throw std::runtime_error("网络中断");
                co_return CommonMessage(success, QStringLiteral("同步成功"));
            },
            [this](const std::optional<CommonMessage>& reply) { closes.append(reply); });
    }

    bool success = true;
    QList<std::optional<CommonMessage>> closes;
};

TEST_F(ConfirmDialogTest, ContentFallsBackToTheQuestion) {
    int built = 0;
    auto viewFirst =
        make([](QWidget* p) { return new QLabel(QStringLiteral("是否立即同步节点基础配置！"), p); },
             [&built](QWidget* p, std::function<void()>) {
                 ++built;
                 return new QLabel(QStringLiteral("x"), p);
             });
    EXPECT_EQ(qobject_cast<QLabel*>(viewFirst->content())->text(),
              QStringLiteral("是否立即同步节点基础配置！"));
    EXPECT_EQ(built, 0) << "the content wins; the builder is not called";
    auto nothing = make();
    EXPECT_EQ(qobject_cast<QLabel*>(nothing->content())->text(), QStringLiteral("是否确认操作？"));
    auto nullBuilder = make({}, [](QWidget*, std::function<void()>) -> QWidget* { return nullptr; });
    EXPECT_EQ(qobject_cast<QLabel*>(nullBuilder->content())->text(), QStringLiteral("是否确认操作？"));
}

TEST_F(ConfirmDialogTest, ConfirmPostsOnceToastsOnlyOnSuccessAndClosesWithTheReply) {
    for (bool ok : {true, false}) {
        success = ok;
        runs = 0;
        closes.clear();
        toasts.clear();
        auto dialog = make();
        dialog->confirmButton()->click();
        dialog->confirmButton()->click();
        EXPECT_TRUE(dialog->busy());
        clock.advance(std::chrono::milliseconds(100));
        EXPECT_EQ(runs, 1);
        ASSERT_EQ(closes.size(), 1);
        ASSERT_TRUE(closes[0].has_value());
        EXPECT_EQ(closes[0]->success, ok);
        EXPECT_EQ(toasts, ok ? QStringList{"同步成功"} : QStringList{});
    }
}

TEST_F(ConfirmDialogTest, AFailedPostEndsBusySoTheUserCanRetryOrCancel) {
    fail = true;
    auto dialog = make();
    dialog->confirmButton()->click();
    clock.advance(std::chrono::milliseconds(100));
    EXPECT_FALSE(dialog->busy());
    EXPECT_TRUE(dialog->confirmButton()->isEnabled());
    EXPECT_TRUE(closes.isEmpty()) << "stays open";
    dialog->cancelButton()->click();
    ASSERT_EQ(closes.size(), 1);
    EXPECT_FALSE(closes[0].has_value());
}

TEST_F(ConfirmDialogTest, ClosedWhilePostingShowsNothingWhenTheReplyComes) {
    auto dialog = make();
    dialog->confirmButton()->click();
    dialog.reset();
    clock.advance(std::chrono::milliseconds(100));
    EXPECT_TRUE(toasts.isEmpty());
    EXPECT_TRUE(closes.isEmpty());
}

TEST(AdaptiveIcon, CodePointsByKind) {
    EXPECT_EQ(adaptiveIconCodePoint(AdaptiveIconType::info), 59718);
    EXPECT_EQ(adaptiveIconCodePoint(AdaptiveIconType::error), 59267);
    EXPECT_EQ(adaptiveIconCodePoint(AdaptiveIconType::help), 59543);
}
