// The label template saves against the demo server, through the app's own post.
#include "app/dao/http_test_fixture.h"
#include "components/desktop/product/tag/tag_label_print_service.h"
#include "dao/common_dao.h"
#include "demo_tag_label_routes.h"
#include "utils/json_value.h"

#include <QStringList>

namespace {

class TagLabelDemoRoutesTest : public HttpFixture {
protected:
    void SetUp() override {
        HttpFixture::SetUp();
        installDemoTagLabelRoutes(server);
    }

    TagLabelPrintService::Dependencies deps() {
        TagLabelPrintService::Dependencies d;
        d.printing = &printing;
        d.userTemplate = [this]() -> JsonObject* { return own ? &*own : nullptr; };
        d.post = [](QString path, JsonObject body) {
            return CommonDao::postByJson(std::move(path), std::move(body));
        };
        d.notice = [this](const QString& text, bool error) {
            notices << (error ? QStringLiteral("error:") : QStringLiteral("ok:")) + text;
        };
        return d;
    }

    RecordingTagLabelPrinting printing;
    std::optional<JsonObject> own;
    QStringList notices;
};

TEST_F(TagLabelDemoRoutesTest, SaveAsGivesAStoredTemplateThatLaterSavesUpdate) {
    TagLabelPrintService service(deps());
    ASSERT_TRUE(awaitTask(service.saveTemplateAs(QStringLiteral("车间标签"), QStringLiteral("{\"v\":1}"))));
    EXPECT_EQ(notices.last(), QStringLiteral("ok:模板已保存"));
    const PrintTemplateVo stored = service.activeTemplate();
    EXPECT_GE(stored.id, 9001);
    EXPECT_EQ(stored.name, QStringLiteral("车间标签"));

    ASSERT_TRUE(awaitTask(service.saveTemplate(QStringLiteral("{\"v\":2}"))));
    EXPECT_EQ(notices.last(), QStringLiteral("ok:模板已更新"));
    EXPECT_EQ(service.activeTemplate().jsonTemplate, QStringLiteral("{\"v\":2}"));
    EXPECT_EQ(service.activeTemplate().id, stored.id);

    EXPECT_FALSE(awaitTask(service.saveTemplateAs(QStringLiteral(" "), QStringLiteral("{}"))));
    EXPECT_EQ(notices.last(), QStringLiteral("error:模板名称和内容不能为空"));
    EXPECT_EQ(service.activeTemplate().id, stored.id);
}

}  // namespace
