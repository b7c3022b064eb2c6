#include "components/desktop/product/tag/global_tag_process_preview.h"

#include "components/desktop/common/pdf_preview_page.h"
#include "fake_clock.h"
#include "model/biz/biz_tag_vo.h"
#include "model/biz/stock_vo.h"
#include "model/sys/tenant_vo.h"
#include "model/sys/user_detail_vo.h"
#include "utils/json_value.h"
#include "utils/print/print_template_vo.h"
#include "utils/template/template_value.h"

#include <gtest/gtest.h>
#include <QDateTime>
#include <QTimeZone>
#include <memory>

namespace {

std::shared_ptr<StockVo> processPreviewStock(const char* id, const char* name) {
    auto stock = std::make_shared<StockVo>();
    stock->id = QString::fromUtf8(id);
    stock->name = QString::fromUtf8(name);
    return stock;
}

JsonObject processPreviewTemplate(qint64 id, const char* code) {
    PrintTemplateVo t;
    t.id = id;
    t.code = QString::fromUtf8(code);
    t.name = QStringLiteral("工序卡");
    t.jsonTemplate = QStringLiteral("{}");
    return t.toJson().toObject();
}

TEST(GlobalTagProcessPreview, TheCardCarriesTheUsersProcessTemplatesAndTheRangesRows) {
    BizTagVo tag;
    tag.id = QStringLiteral("T1");
    tag.tagNo = QStringLiteral("04A1B2C3D4E5F6");
    tag.batchCode = QStringLiteral("LOT-9");
    tag.belongItemId = QStringLiteral("I1");
    tag.number = Decimal::parse(QStringLiteral("12.50"));
    const BizTagStockPath path({processPreviewStock("N1", "下料"), processPreviewStock("N2", "冲压"),
                                processPreviewStock("N3", "焊接"), processPreviewStock("N4", "喷涂")});
    UserDetailVo user;
    user.username = QStringLiteral("13800000000");
    TenantVo tenant;
    tenant.name = QStringLiteral("演示机械厂");
    user.tenantModel = tenant;
    user.printTemplateMap = KeyedLists<JsonObject>{
        {QStringLiteral("tag_label"), {processPreviewTemplate(1, "tag_label")}},
        {QStringLiteral("tag_node_process"),
         {processPreviewTemplate(2, "tag_node_process"), processPreviewTemplate(3, "tag_node_process")}}};
    const FakeClock clock(QDateTime(QDate(2026, 5, 4), QTime(10, 0), QTimeZone::utc()));

    const PdfPreviewConfig config =
        globalTagProcessPreviewConfig(tag, path, QStringLiteral("N2"), QStringLiteral("N3"), user, clock);
    EXPECT_EQ(config.dictionaryTypes, QStringList{QStringLiteral("common_yon")});
    ASSERT_EQ(config.templates.size(), 2);
    EXPECT_EQ(config.templates[0].id, 2);
    EXPECT_EQ(config.templates[1].id, 3);
    ASSERT_TRUE(config.businessData.has_value());
    const JsonObject& data = *config.businessData;
    EXPECT_EQ(data.value(u"code").toString(), QStringLiteral("LOT-9"));
    EXPECT_EQ(data.value(u"companyName").toString(), QStringLiteral("演示机械厂"));
    EXPECT_EQ(data.value(u"currentUserName").toString(), QStringLiteral("13800000000"))
        << "the user name falls back to the account";
    EXPECT_EQ(data.value(u"dataNow").toString(), QStringLiteral("2026-05-04"));
    EXPECT_EQ(data.value(u"totalAmount").toNumber().text(), QStringLiteral("12.5"));
    const JsonArray rows = data.value(u"process").toArray();
    ASSERT_EQ(rows.size(), 2) << "the nodes from the start to the end of the range";
    QStringList names;
    for (const JsonValue& row : rows)
        names << row.toObject().value(u"name").toString();
    EXPECT_EQ(names, (QStringList{"冲压", "焊接"}));
}

TEST(GlobalTagProcessPreview, TemplateValuesBecomeJson) {
    auto map = std::make_shared<TemplateMap>();
    map->insert(QStringLiteral("text"), TemplateValue(QStringLiteral("甲")));
    map->insert(QStringLiteral("count"), TemplateValue(qint64(3)));
    map->insert(QStringLiteral("ratio"), TemplateValue(0.25));
    map->insert(QStringLiteral("flag"), TemplateValue(true));
    map->insert(QStringLiteral("amount"), TemplateValue(Decimal::parse(QStringLiteral("0.333333333333"))));
    map->insert(QStringLiteral("when"),
                TemplateValue(QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5), QTimeZone::utc())));
    map->insert(QStringLiteral("none"), TemplateValue());
    auto list = std::make_shared<TemplateList>();
    list->append(TemplateValue(qint64(1)));
    list->append(TemplateValue(std::move(map)));
    const JsonValue json = globalTagTemplateJson(TemplateValue(std::move(list)));
    ASSERT_EQ(json.toArray().size(), 2);
    const JsonObject object = json.toArray().at(1).toObject();
    EXPECT_EQ(object.keys(), (QStringList{"text", "count", "ratio", "flag", "amount", "when", "none"}))
        << "the key order is kept";
    EXPECT_EQ(object.value(u"text").toString(), QStringLiteral("甲"));
    EXPECT_EQ(object.value(u"count").toNumber().text(), QStringLiteral("3"));
    EXPECT_EQ(object.value(u"ratio").toNumber().text(), QStringLiteral("0.25"));
    EXPECT_TRUE(object.value(u"flag").toBool());
    EXPECT_EQ(object.value(u"amount").toNumber().text(), QStringLiteral("0.333333333333"))
        << "all digits kept";
    EXPECT_EQ(object.value(u"when").toString(), QStringLiteral("2026-01-02T03:04:05.000+00:00"));
    EXPECT_TRUE(object.value(u"none").isNull());
}

}  // namespace
