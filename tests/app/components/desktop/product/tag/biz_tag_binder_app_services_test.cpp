#include "components/desktop/product/tag/biz_tag_binder.h"
#include "components/desktop/product/tag/tag_label_app_printing.h"

#include "app/components/desktop/basic/picker_test_support.h"
#include "app/components/desktop/product/tag/tag_screen_test_support.h"
#include "components/desktop/basic/input_unit_number.h"
#include "components/desktop/basic/select_master_data.h"
#include "components/desktop/common/decimal_box.h"
#include "components/desktop/navigation/workspace_controls.h"
#include "model/basic/local/shelf_vo.h"
#include "model/biz/biz_tag_vo.h"
#include "model/sys/user_detail_vo.h"
#include "state/user_detail_bloc.h"
#include "utils/app_const.h"
#include "utils/json_value.h"
#include "utils/template/template_functions.h"

#include <QComboBox>
#include <QDir>
#include <QPdfDocument>
#include <QTemporaryDir>
#include <memory>

namespace {

// The panel with the app's services: the unit chooser and shelf picker over the local
// dictionaries, and the app's label printing.
class BizTagBinderAppServicesTest : public PickerWindowTest {
protected:
    void SetUp() override {
        PickerWindowTest::SetUp();
        addUnits();
        LocalBLoC* shelves = provider->local(QStringLiteral("shelf"));
        ASSERT_NE(shelves, nullptr);
        for (const auto& [id, name, area] :
             {std::tuple{"S1", "A区-01", "W1"}, std::tuple{"S2", "B区-01", "W2"},
              std::tuple{"S3", "公共位", ""}}) {
            auto shelf = std::make_shared<ShelfVo>();
            shelf->id = QString::fromUtf8(id);
            shelf->name = QString::fromUtf8(name);
            shelf->sts = QStringLiteral("Y");
            if (*area)
                shelf->warehsId = QString::fromUtf8(area);
            shelves->add(shelf);
        }
        processEventsFor(std::chrono::milliseconds(0));
    }
    void TearDown() override {
        qunsetenv(printerFolderVariable().constData());
        PickerWindowTest::TearDown();
    }
    static QByteArray printerFolderVariable() {
        return AppConst::environmentName(u"labelPrinterFolder").toLatin1();
    }
    static BizTagRef tag() {
        auto t = std::make_shared<BizTagVo>();
        t->id = QStringLiteral("T-1");
        t->tagNo = QStringLiteral("04A1B2C3D4E5F6");
        t->cardNo = t->tagNo;
        t->tagType = QStringLiteral("NFC");
        t->number = Decimal(2);
        t->unitId = QStringLiteral("he");
        t->shelfId = QStringLiteral("S1");
        t->tagStatusType = QStringLiteral("STOCK");
        return t;
    }
};

TEST_F(BizTagBinderAppServicesTest, EntriesChooseAmongTheFormsUnitsAndTheAreasShelves) {
    BizTagBinderOptions o;
    o.initiallyExpanded = true;
    o.intent = BizTagBinderIntent::readAppend;
    o.keepTagShelves = true;
    o.shelfAreaId = QStringLiteral("W1");
    o.unitId = QStringLiteral("xiang");
    o.tagStatusType = QStringLiteral("STOCK");
    o.value = BizTagList{tag()};
    BizTagList reported;
    o.onChanged = [&reported](const BizTagList& tags) { reported = tags; };
    auto* binder = new BizTagBinder(BizTagBinderServices::fromApp(window.get()), o, nullptr, window.get());
    place(binder);
    processEventsFor(std::chrono::milliseconds(20));
    ASSERT_EQ(binder->panel()->items().size(), 1u);
    BizTagBinderTagItem* item = binder->panel()->items()[0];

    auto* quantity = qobject_cast<InputUnitNumber2*>(item->quantityInput());
    ASSERT_NE(quantity, nullptr);
    QStringList offered;
    for (const unit_options::Option& option : quantity->options())
        offered << option.id;
    EXPECT_EQ(offered, (QStringList{"xiang", "he", "ge"}));
    EXPECT_EQ(quantity->currentUnit(), QStringLiteral("he"));
    ASSERT_NE(item->quantityBox(), nullptr);
    EXPECT_EQ(item->quantityBox()->text(), QStringLiteral("2"));

    const int ge = quantity->unitBox()->findData(QStringLiteral("ge"));
    ASSERT_GE(ge, 0);
    quantity->unitBox()->setCurrentIndex(ge);
    Q_EMIT quantity->unitBox()->activated(ge);
    processEventsFor(std::chrono::milliseconds(20));
    EXPECT_EQ(binder->controller().tags()[0]->unitId, QStringLiteral("ge"));
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0]->unitId, QStringLiteral("ge"));

    auto* shelf = dynamic_cast<SelectShelf*>(binder->panel()->items()[0]->shelfPicker());
    ASSERT_NE(shelf, nullptr);
    ASSERT_NE(shelf->picker()->selected(), nullptr);
    EXPECT_EQ(shelf->picker()->selected()->id, QStringLiteral("S1"));
    const auto& test = shelf->picker()->config().voTest;
    ASSERT_TRUE(test);
    LocalBLoC* shelves = provider->local(QStringLiteral("shelf"));
    EXPECT_TRUE(test(*shelves->get(QStringLiteral("S1"))));
    EXPECT_FALSE(test(*shelves->get(QStringLiteral("S2")))) << "another area's shelf";
    EXPECT_TRUE(test(*shelves->get(QStringLiteral("S3")))) << "a shelf without an area";
    saveTagScreenshot(*window, "biz_tag_binder_unit_and_shelf");

    const BizTagBinderServices services = BizTagBinderServices::fromApp(window.get());
    EXPECT_EQ(services.shelfName(QStringLiteral("S2")), QStringLiteral("B区-01"));
    EXPECT_EQ(services.shelfName(QStringLiteral("gone")), QStringLiteral("gone"));
    EXPECT_EQ(services.unitName(QStringLiteral("ge")), QStringLiteral("个"));
    EXPECT_EQ(services.scanHub, &provider->bizTagCardScanBLoC());
}

TEST_F(BizTagBinderAppServicesTest, PrintingGoesToTheAppsLabelPrinterWhichTheDemoRunReplacesWithPdfFiles) {
    // As the app's start does: the label's product name is looked up in the item dictionary.
    templateParserInit();
    QTemporaryDir folder;
    qputenv(printerFolderVariable().constData(), folder.path().toLocal8Bit());
    const BizTagBinderServices services = BizTagBinderServices::fromApp(window.get());
    const std::vector<TagLabelPrinter> printers = AppTagLabelPrinting::instance().printing().printers();
    ASSERT_EQ(printers.size(), 1u);
    EXPECT_EQ(printers[0].name, AppTagLabelPrinting::standInPrinterName);

    EXPECT_TRUE(awaitTask(services.printTags(BizTagList{tag(), tag()}, window.get())));
    const QString job = QDir(folder.path()).filePath(QStringLiteral("label-job-1.pdf"));
    QPdfDocument document;
    ASSERT_EQ(document.load(job), QPdfDocument::Error::None);
    EXPECT_EQ(document.pageCount(), 2) << "one label per tag";
    EXPECT_NEAR(document.pagePointSize(0).width(), 70 * 72 / 25.4, 1.0);
    EXPECT_NEAR(document.pagePointSize(0).height(), 40 * 72 / 25.4, 1.0);
}

TEST_F(BizTagBinderAppServicesTest, TheUsersLabelTemplateKeepsItsEditsUntilTheDetailsReload) {
    AppTagLabelPrinting printing{QString()};
    EXPECT_EQ(printing.userTemplate(provider.get()), nullptr);
    EXPECT_EQ(printing.service().activeTemplate().id, -1);

    PrintTemplateVo own = TagLabelPrintService::fallbackTemplate();
    own.id = 31;
    own.name = QStringLiteral("车间标签");
    UserDetailVo detail = provider->userDetailBLoC().value();
    detail.printTemplateMap =
        KeyedLists<JsonObject>{{QStringLiteral("tag_node_process"),
                                {JsonObject{{QStringLiteral("id"), JsonValue(JsonNumber::fromInt(5))}}}},
                               {QStringLiteral("tag_label"), {own.toJson().toObject()}}};
    provider->userDetailBLoC().update(detail);
    EXPECT_EQ(printing.service().activeTemplate().name, QStringLiteral("车间标签"));

    JsonObject* held = printing.userTemplate(provider.get());
    ASSERT_NE(held, nullptr);
    held->insert(QStringLiteral("jsonTemplate"), JsonValue(QStringLiteral("{\"edited\":true}")));
    EXPECT_EQ(printing.service().activeTemplate().jsonTemplate, QStringLiteral("{\"edited\":true}"));

    provider->userDetailBLoC().update(detail);
    EXPECT_EQ(printing.service().activeTemplate().jsonTemplate, own.jsonTemplate)
        << "reloaded details bring the stored layout back";
}

}  // namespace
