#include "dao/dao_utils.h"
#include "http_test_fixture.h"
#include "utils/app_global_keys.h"
#include "utils/errors.h"

#include <QScopeGuard>
#include <QWidget>

// A stand-in for the desktop confirmation dialog: records what it was asked to show,
// lets a content builder fill the parameters, then confirms or cancels.
class DaoUtilsTest : public HttpFixture {
protected:
    void SetUp() override {
        HttpFixture::SetUp();
        DaoUtils::setConfirmPostDialog(
            [this](QObject* parent, ConfirmPostRequest request) -> QCoro::Task<std::optional<CommonMessage>> {
                shownOver = parent;
                shown = request;
                if (request.contentBuilder)
                    request.contentBuilder(nullptr, request.parame, request.content, [] {});
                if (!confirm)
                    co_return std::nullopt;
                co_return co_await request.action();
            });
        server.route(QStringLiteral("biz/w/confirm.do"),
                     [](const RecordedRequest&) { return FakeReply::success({}, QStringLiteral("已确认")); });
    }
    void TearDown() override {
        homeKey().unbind(&home);
        DaoUtils::setConfirmPostDialog({});
        HttpFixture::TearDown();
    }

    QWidget home;
    bool confirm = true;
    QObject* shownOver = nullptr;
    std::optional<ConfirmPostRequest> shown;
};

TEST_F(DaoUtilsTest, AsksOverTheHomePageThenPosts) {
    EXPECT_THROW(awaitTask(DaoUtils::postByUrl(QStringLiteral("biz/w/confirm.do"), QStringLiteral("确认？"))),
                 StateError);
    EXPECT_FALSE(shown);

    homeKey().bind(&home);
    const auto builder = [](QWidget*, std::shared_ptr<JsonObject> parame, const QString&,
                            std::function<void()>) {
        parame->insert(QStringLiteral("reason"), JsonValue(QStringLiteral("盘点 差异")));
        return static_cast<QWidget*>(nullptr);
    };
    const auto posted =
        awaitTask(DaoUtils::postByUrl(QStringLiteral("biz/w/confirm.do"), QStringLiteral("确认关闭？"),
                                      JsonObject{{"id", "t1"}}, QStringLiteral("关闭任务"), builder));
    ASSERT_TRUE(posted);
    EXPECT_TRUE(posted->success);
    EXPECT_EQ(shownOver, &home);
    EXPECT_EQ(shown->title, QStringLiteral("关闭任务"));
    EXPECT_EQ(shown->content, QStringLiteral("确认关闭？"));
    EXPECT_EQ(server.lastRequest(QStringLiteral("biz/w/confirm.do"))->rawQuery,
              QStringLiteral("id=t1&reason=%E7%9B%98%E7%82%B9+%E5%B7%AE%E5%BC%82"));

    confirm = false;
    server.clearRequests();
    EXPECT_FALSE(awaitTask(DaoUtils::postByConditions(
        QStringLiteral("biz/w/confirm.do"), QStringLiteral("删除？"), JsonObject{{"ids", JsonArray{"a"}}})));
    EXPECT_EQ(shown->title, QStringLiteral("提示"));
    EXPECT_EQ(server.requestCount(QStringLiteral("biz/w/confirm.do")), 0);

    confirm = true;
    const auto converted = awaitTask(DaoUtils::postByAction(
        []() -> QCoro::Task<CommonMessage> { co_return CommonMessage(true, QStringLiteral("已转换")); }));
    ASSERT_TRUE(converted);
    EXPECT_EQ(converted->message, QStringLiteral("已转换"));
    EXPECT_EQ(shown->content,
              QStringLiteral("是否将通用节点转化为专用节点？\r\n同时影响当前节点以及后续节点"));
}
