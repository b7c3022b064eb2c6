#include "components/desktop/product/tag/tag_label_print_service.h"
#include "components/desktop/common/json_edit_dialog.h"
#include "components/desktop/product/tag/tag_label_printer_dialog.h"

#include "app/components/common/tag/tag_test_support.h"
#include "app/components/desktop/product/tag/tag_screen_test_support.h"
#include "model/biz/biz_tag_vo.h"
#include "model/biz/node_vo.h"
#include "test_wait.h"
#include "utils/app_preferences.h"
#include "utils/json_reader.h"
#include "utils/json_value.h"
#include "utils/print/pdf_page_format.h"
#include "utils/print/standard_pdf_generation.h"

#include <gtest/gtest.h>
#include <QComboBox>
#include <QFuture>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QVariant>
#include <memory>

namespace {

class TagLabelPrintServiceTest : public ::testing::Test {
protected:
    TagLabelPrintServiceTest() {
        preferences = AppPreferences::open(dir.filePath(QStringLiteral("preferences.ini")));
        units.put("个", "B", nullptr, nullptr);
    }

    TagLabelPrintService::Dependencies deps() {
        TagLabelPrintService::Dependencies d;
        d.printing = &printing;
        d.preferences = preferences.get();
        d.userTemplate = [this]() -> JsonObject* { return userTemplate ? &*userTemplate : nullptr; };
        d.choosePrinter = [this](std::vector<TagLabelPrinter> printers,
                                 QWidget*) -> QCoro::Task<std::optional<TagLabelPrinter>> {
            ++dialogs;
            offered = printers;
            co_return chooseIndex ? std::optional(printers.at(*chooseIndex)) : std::nullopt;
        };
        d.numberAndUnit = [this](const std::optional<Decimal>& n, const std::optional<QString>& unit) {
            return units.units.showNumberAndUnit(*n, unit);
        };
        d.loadStockPath = [this](QString itemId,
                                 QString nodeId) -> QCoro::Task<std::vector<std::shared_ptr<NodeVo>>> {
            stockLoads << itemId + u'@' + nodeId;
            auto node = std::make_shared<NodeVo>();
            node->id = nodeId;
            node->name = QStringLiteral("冲压");
            co_return std::vector<std::shared_ptr<NodeVo>>{node};
        };
        d.post = [this](QString path, JsonObject body) -> QCoro::Task<CommonMessage> {
            posts << path;
            postedBodies.push_back(body);
            CommonMessage reply(serverAccepts,
                                serverAccepts ? QStringLiteral("保存成功") : QStringLiteral("无权限"));
            if (serverAccepts)
                reply.result = JsonValue(JsonNumber::fromInt(88));
            co_return reply;
        };
        d.notice = [this](const QString& text, bool error) {
            notices << (error ? QStringLiteral("error:") : QStringLiteral("success:")) + text;
        };
        d.render = [this](PrintTemplateVo t, TemplateList labels) -> QCoro::Task<QByteArray> {
            renderedTemplates << t.jsonTemplate;
            renderedLabels = labels;
            co_return QByteArray("%PDF-labels");
        };
        return d;
    }

    static BizTagRef tag(const char* tagNo, const char* number, const char* unit) {
        auto t = std::make_shared<BizTagVo>();
        if (tagNo)
            t->tagNo = QString::fromUtf8(tagNo);
        if (number)
            t->number = tagDec(number);
        if (unit)
            t->unitId = QString::fromUtf8(unit);
        t->belongItemId = QStringLiteral("I1");
        t->nodeId = QStringLiteral("N1");
        return t;
    }

    static TagLabelPrinter printer(const char* url, bool isDefault = false, bool available = true) {
        return TagLabelPrinter{QString::fromUtf8(url), QStringLiteral("打印机 ") + QString::fromUtf8(url),
                               isDefault, available};
    }

    QTemporaryDir dir;
    std::unique_ptr<AppPreferences> preferences;
    RecordingTagLabelPrinting printing;
    TagTestUnits units;
    std::optional<JsonObject> userTemplate;
    std::optional<int> chooseIndex = 0;
    int dialogs = 0;
    std::vector<TagLabelPrinter> offered;
    QStringList stockLoads;
    QStringList posts;
    std::vector<JsonObject> postedBodies;
    bool serverAccepts = true;
    QStringList notices;
    QStringList renderedTemplates;
    TemplateList renderedLabels;
};

TEST_F(TagLabelPrintServiceTest, BuiltInTemplateIsTheSeventyByFortyLabelAsTheEditorShowsIt) {
    const PrintTemplateVo t = TagLabelPrintService::fallbackTemplate();
    EXPECT_EQ(t.id, -1);
    EXPECT_EQ(t.tenantId, 0);
    EXPECT_EQ(t.code, QStringLiteral("tag_label"));
    EXPECT_EQ(t.name, QStringLiteral("默认标签模板 70x40mm"));
    EXPECT_FALSE(t.url.has_value());
    EXPECT_TRUE(t.jsonTemplate.startsWith(
        QStringLiteral("{\n  \"pageSettings\": {\n    \"width\": 70,\n    \"height\": 40,")));
    EXPECT_TRUE(t.jsonTemplate.endsWith(QStringLiteral("}\n")));
    EXPECT_FALSE(t.jsonTemplate.endsWith(QStringLiteral("}\n\n")));
    for (const char* text :
         {"\"content\": \"节  点：{{nodeLabel}}\"", "\"content\": \"数  量：{{quantityText}}\"",
          "\"content\": \"批次号：{{batchCode}}\"", "\"content\": \"编  号：{{codeText}}\"",
          "\"content\": \"产品：{{load('item', itemId)}}{{partNameSuffix}}\"", "\"width_fixed\": 66",
          "\"data\": \"{{qrData}}\""})
        EXPECT_TRUE(t.jsonTemplate.contains(QString::fromUtf8(text))) << text;
    const PdfPageFormat format = StandardPdfGeneration::pageFormat(t);
    EXPECT_NEAR(format.width, 70 * 72 / 25.4, 0.01);
    EXPECT_NEAR(format.height, 40 * 72 / 25.4, 0.01);
}

TEST_F(TagLabelPrintServiceTest, TemplateOrderUserThenSessionThenBuiltIn) {
    TagLabelPrintService service(deps());
    EXPECT_EQ(service.activeTemplate(), TagLabelPrintService::fallbackTemplate());
    EXPECT_TRUE(awaitTask(service.saveTemplateAs(QStringLiteral("我的标签"), QStringLiteral("{\"a\":1}"))));
    EXPECT_EQ(service.activeTemplate().name, QStringLiteral("我的标签"));
    EXPECT_EQ(service.activeTemplate().id, 88);
    EXPECT_EQ(service.sessionFallbackTemplate().name, QStringLiteral("我的标签"));
    PrintTemplateVo own = TagLabelPrintService::fallbackTemplate();
    own.id = 7;
    own.name = QStringLiteral("车间标签");
    userTemplate = own.toJson().toObject();
    EXPECT_EQ(service.activeTemplate().name, QStringLiteral("车间标签"));
}

TEST_F(TagLabelPrintServiceTest, QuantityTextAndLabelData) {
    TagLabelPrintService service(deps());
    EXPECT_EQ(service.quantityText(*tag("QR1", "12", "个")), QStringLiteral("12个"));
    EXPECT_EQ(service.quantityText(*tag("QR1", "2.46", "kg")), QStringLiteral("2.5kg"));
    EXPECT_EQ(service.quantityText(*tag("QR1", "3.25", nullptr)), QStringLiteral("3.25"));
    EXPECT_EQ(service.quantityText(*tag("QR1", nullptr, "个")), QString());

    printing.printerList = {printer("p1")};
    EXPECT_TRUE(awaitTask(service.printTags(nullptr, {tag("QR1", "12", "个"), tag(nullptr, "1", "个")})));
    ASSERT_EQ(renderedLabels.size(), 2);
    EXPECT_EQ(renderedLabels[0].mapPtr()->value(QStringLiteral("quantityText")).toText(),
              QStringLiteral("12个"));
    EXPECT_EQ(renderedLabels[0].mapPtr()->value(QStringLiteral("nodeLabel")).toText(),
              QStringLiteral("冲压"));
    EXPECT_EQ(renderedLabels[1].mapPtr()->value(QStringLiteral("qrData")).toText(),
              QStringLiteral("未生成编号"));
    EXPECT_EQ(stockLoads.size(), 1) << "one stock path per node and print";
    ASSERT_EQ(printing.jobs.size(), 1u);
    EXPECT_EQ(printing.jobs[0].jobName, QStringLiteral("标签打印"));
    EXPECT_EQ(printing.jobs[0].printerUrl, QStringLiteral("p1"));
}

TEST_F(TagLabelPrintServiceTest, PrinterResolutionWithNoneOneAndTwoPrinters) {
    TagLabelPrintService service(deps());
    EXPECT_FALSE(awaitTask(service.printTags(nullptr, {})));
    EXPECT_TRUE(notices.isEmpty());

    printing.printerList = {printer("off", false, false)};
    EXPECT_FALSE(awaitTask(service.printTags(nullptr, {tag("QR1", "1", nullptr)})));
    EXPECT_EQ(notices.last(), QStringLiteral("error:未找到可用打印机"));

    printing.printerList = {printer("a"), printer("b", true)};
    chooseIndex = 1;
    EXPECT_TRUE(awaitTask(service.printTags(nullptr, {tag("QR1", "1", nullptr)})));
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(preferences->getString(TagLabelPrintService::printerPreferenceKey), QStringLiteral("b"));
    EXPECT_TRUE(awaitTask(service.printTags(nullptr, {tag("QR2", "1", nullptr)})));
    EXPECT_EQ(dialogs, 1) << "the remembered printer is used without asking";
    EXPECT_EQ(printing.jobs.back().printerUrl, QStringLiteral("b"));

    // The remembered one is gone and exactly one other remains: taken and remembered.
    printing.printerList = {printer("a"), printer("b", false, false)};
    EXPECT_TRUE(awaitTask(service.printTags(nullptr, {tag("QR3", "1", nullptr)})));
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(preferences->getString(TagLabelPrintService::printerPreferenceKey), QStringLiteral("a"));

    // A dialog closed without a choice prints nothing and says nothing.
    preferences->remove(TagLabelPrintService::printerPreferenceKey);
    printing.printerList = {printer("a"), printer("b")};
    chooseIndex.reset();
    const auto before = printing.jobs.size();
    const auto noticesBefore = notices.size();
    EXPECT_FALSE(awaitTask(service.printTags(nullptr, {tag("QR4", "1", nullptr)})));
    EXPECT_EQ(printing.jobs.size(), before);
    EXPECT_EQ(notices.size(), noticesBefore);
}

TEST_F(TagLabelPrintServiceTest, SelectPrinterForgetsTheChoiceFirst) {
    TagLabelPrintService service(deps());
    preferences->setString(TagLabelPrintService::printerPreferenceKey, QStringLiteral("a"));
    printing.printerList = {printer("a"), printer("b")};
    chooseIndex.reset();
    awaitTask(service.selectPrinter(nullptr));
    EXPECT_EQ(dialogs, 1);
    EXPECT_FALSE(preferences->getString(TagLabelPrintService::printerPreferenceKey).has_value());
    chooseIndex = 1;
    awaitTask(service.selectPrinter(nullptr));
    EXPECT_EQ(notices.last(), QStringLiteral("success:标签打印机已设置为 打印机 b"));

    printing.caps.listPrinters = false;
    awaitTask(service.selectPrinter(nullptr));
    EXPECT_EQ(notices.last(), QStringLiteral("error:当前设备不支持选择指定打印机"));
}

TEST_F(TagLabelPrintServiceTest, DevicesThatPrintOnlyThroughADialogOrNotAtAll) {
    TagLabelPrintService service(deps());
    printing.caps = {false, false, true};
    EXPECT_TRUE(awaitTask(service.printTags(nullptr, {tag("QR1", "1", nullptr)})));
    ASSERT_EQ(printing.jobs.size(), 1u);
    EXPECT_TRUE(printing.jobs[0].printerUrl.isEmpty());
    printing.caps = {false, false, false};
    EXPECT_FALSE(awaitTask(service.printTags(nullptr, {tag("QR1", "1", nullptr)})));
    EXPECT_EQ(notices.last(), QStringLiteral("error:当前设备不支持打印"));
}

TEST_F(TagLabelPrintServiceTest, BrokenTemplateFailsThePrintWithItsError) {
    PrintTemplateVo own = TagLabelPrintService::fallbackTemplate();
    own.id = 7;
    own.jsonTemplate = QStringLiteral("{\"pageSettings\": {}}");
    userTemplate = own.toJson().toObject();
    TagLabelPrintService service(deps());
    printing.printerList = {printer("a")};
    EXPECT_FALSE(awaitTask(service.printTags(nullptr, {tag("QR1", "1", nullptr)})));
    ASSERT_FALSE(notices.isEmpty());
    EXPECT_TRUE(notices.last().startsWith(QStringLiteral("error:标签打印失败: ")))
        << notices.last().toStdString();
    EXPECT_TRUE(printing.jobs.empty());
}

TEST_F(TagLabelPrintServiceTest, SavingChangesTheHeldLayoutOnlyWhenTheServerTookIt) {
    TagLabelPrintService service(deps());
    // The built-in template is stored as a new one under its own name.
    EXPECT_TRUE(awaitTask(service.saveTemplate(QStringLiteral("{\"v\":1}"))));
    ASSERT_EQ(posts, QStringList{QStringLiteral("application/s/add_new_template.ajax")});
    EXPECT_FALSE(postedBodies[0].find(u"id"));
    EXPECT_EQ(postedBodies[0].find(u"name")->toString(), QStringLiteral("默认标签模板 70x40mm"));
    EXPECT_EQ(postedBodies[0].find(u"code")->toString(), QStringLiteral("tag_label"));

    PrintTemplateVo own = TagLabelPrintService::fallbackTemplate();
    own.id = 7;
    own.jsonTemplate = QStringLiteral("{\"v\":\"old\"}");
    userTemplate = own.toJson().toObject();
    serverAccepts = false;
    EXPECT_FALSE(awaitTask(service.saveTemplate(QStringLiteral("{\"v\":\"refused\"}"))));
    EXPECT_EQ(posts.last(), QStringLiteral("application/s/update_template_json.ajax"));
    EXPECT_EQ(service.activeTemplate().jsonTemplate, QStringLiteral("{\"v\":\"old\"}"));
    EXPECT_EQ(notices.last(), QStringLiteral("error:无权限"));

    serverAccepts = true;
    EXPECT_TRUE(awaitTask(service.saveTemplate(QStringLiteral("{\"v\":\"new\"}"))));
    EXPECT_EQ(service.activeTemplate().jsonTemplate, QStringLiteral("{\"v\":\"new\"}"));
    EXPECT_EQ(postedBodies.back().find(u"id")->toNumber().text(), QStringLiteral("7"));

    // A refused creation leaves the session template as it was.
    userTemplate.reset();
    serverAccepts = false;
    const PrintTemplateVo session = service.sessionFallbackTemplate();
    EXPECT_FALSE(awaitTask(service.saveTemplateAs(QStringLiteral("另一个"), QStringLiteral("{}"))));
    EXPECT_EQ(service.sessionFallbackTemplate(), session);
}

TEST_F(TagLabelPrintServiceTest, TheEditorOpensOnTheActiveTemplateAndSavesThroughTheService) {
    std::function<QWidget*(QWidget*)> opened;
    TagLabelPrintService::Dependencies d = deps();
    d.showEditor = [&opened](QWidget*, std::function<QWidget*(QWidget*)> builder) {
        opened = std::move(builder);
    };
    TagLabelPrintService service(std::move(d));
    QWidget host;

    service.editTemplate(&host);
    ASSERT_TRUE(opened);
    auto* editor = qobject_cast<JsonEditDialog*>(opened(&host));
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->editor()->toPlainText(),
              JsonEditDialog::tryFormat(TagLabelPrintService::fallbackTemplate().jsonTemplate));
    // "确认保存" on the built-in template stores a new one under the built-in name.
    editor->editor()->setPlainText(QStringLiteral("{\"v\": 2}"));
    editor->saveButton()->click();
    ASSERT_TRUE(waitUntil([&] { return posts.size() == 1; }));
    EXPECT_EQ(posts[0], QStringLiteral("application/s/add_new_template.ajax"));
    EXPECT_EQ(postedBodies[0].find(u"name")->toString(), QStringLiteral("默认标签模板 70x40mm"));
    EXPECT_EQ(service.activeTemplate().jsonTemplate, QStringLiteral("{\"v\":2}"));
    EXPECT_EQ(service.activeTemplate().id, 88);

    // "另存为..." asks a name and creates another template the next prints use.
    opened = nullptr;
    service.editTemplate(&host);
    ASSERT_TRUE(opened);
    auto* second = qobject_cast<JsonEditDialog*>(opened(&host));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->editor()->toPlainText(), JsonEditDialog::tryFormat(QStringLiteral("{\"v\":2}")))
        << "the editor opens on the template saved before";
    second->setNameDialogOpener([&host](QWidget*, std::function<QWidget*(QWidget*)> builder) {
        auto* names = qobject_cast<JsonSaveAsNameDialog*>(builder(&host));
        names->nameEdit()->setText(QStringLiteral("  成品标签 "));
        names->confirmButton()->click();
        return QtFuture::makeReadyFuture(QVariant(true));
    });
    second->saveAsButton()->click();
    ASSERT_TRUE(waitUntil([&] { return posts.size() == 2; }));
    EXPECT_EQ(posts[1], QStringLiteral("application/s/add_new_template.ajax"));
    EXPECT_EQ(postedBodies[1].find(u"name")->toString(), QStringLiteral("成品标签"));
    EXPECT_EQ(service.activeTemplate().name, QStringLiteral("成品标签"));

    // A stored user template is changed in place, after the server took it.
    PrintTemplateVo own = TagLabelPrintService::fallbackTemplate();
    own.id = 7;
    userTemplate = own.toJson().toObject();
    opened = nullptr;
    service.editTemplate(&host);
    auto* third = qobject_cast<JsonEditDialog*>(opened(&host));
    ASSERT_NE(third, nullptr);
    third->editor()->setPlainText(QStringLiteral("{\"w\": 3}"));
    third->saveButton()->click();
    ASSERT_TRUE(waitUntil([&] { return posts.size() == 3; }));
    EXPECT_EQ(posts[2], QStringLiteral("application/s/update_template_json.ajax"));
    EXPECT_EQ(userTemplate->find(u"jsonTemplate")->toString(), QStringLiteral("{\"w\":3}"));
}

}  // namespace

namespace {

TEST(TagLabelPrinterDialog, PreselectsTheDefaultAndAnswersTheChosenPrinter) {
    TagLabelPrinterDialog dialog(
        {TagLabelPrinter{QStringLiteral("ipp://a"), QStringLiteral("车间A"), false, true},
         TagLabelPrinter{QStringLiteral("ipp://b"), QStringLiteral("标签机"), true, true}});
    EXPECT_EQ(dialog.printerBox()->currentText(), QStringLiteral("标签机"));
    saveTagScreenshot(dialog, "tag_label_printer_dialog");
    EXPECT_FALSE(dialog.chosen().has_value());
    dialog.printerBox()->setCurrentIndex(0);
    dialog.confirmButton()->click();
    ASSERT_TRUE(dialog.chosen().has_value());
    EXPECT_EQ(dialog.chosen()->url, QStringLiteral("ipp://a"));
}

}  // namespace
