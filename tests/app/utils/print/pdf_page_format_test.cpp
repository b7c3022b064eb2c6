#include "utils/print/pdf_page_format.h"
#include "utils/app_preferences.h"
#include "utils/errors.h"
#include "utils/json_reader.h"
#include "utils/json_writer.h"
#include "utils/print/print_paper_preferences.h"
#include "utils/print/print_template_vo.h"
#include "utils/print/text_convertor_factory.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QTemporaryDir>

namespace {

JsonValue pageFormatSettings(const char* settings) {
    return JsonReader::parse(QByteArray(R"({"pageSettings":)") + settings + "}");
}

struct PageFormatFormatCase {
    const char* settings;
    double width;
    double height;
    double margin;  // left margin
};

TEST(PdfPageFormat, TemplateSettingsBecomePageFormats) {
    const PageFormatFormatCase cases[] = {
        {"{}", 595.275590551181, 841.8897637795275, 56.69291338582677},
        {R"({"size":"A4"})", 595.275590551181, 841.8897637795275, 56.69291338582677},
        {R"({"size":"a4_half"})", 420.94488188976374, 595.275590551181, 0},
        {R"({"size":"a4_half","orientation":"landscape"})", 595.275590551181, 420.94488188976374, 0},
        {R"({"size":"a4_third"})", 280.62992125984255, 595.275590551181, 0},
        {R"({"size":"a3","orientation":"LANDSCAPE"})", 1190.551181102362, 841.8897637795275,
         56.69291338582677},
        {R"({"size":"b5"})", 595.275590551181, 841.8897637795275, 56.69291338582677},
        {R"({"width":70,"height":40})", 198.42519685039372, 113.38582677165356, 0},
        {R"({"width":70,"height":40,"orientation":"portrait"})", 113.38582677165356, 198.42519685039372, 0},
        {R"({"width":5,"height":3,"unit":"CM"})", 141.73228346456693, 85.03937007874015, 0},
        {R"({"width":2,"height":1,"unit":"in"})", 144, 72, 0},
    };
    for (const PageFormatFormatCase& c : cases) {
        SCOPED_TRACE(c.settings);
        const PdfPageFormat f = resolveTemplatePageFormat(pageFormatSettings(c.settings));
        EXPECT_NEAR(f.width, c.width, 1e-9);
        EXPECT_NEAR(f.height, c.height, 1e-9);
        EXPECT_NEAR(f.marginLeft, c.margin, 1e-9);
    }
    const PdfPageFormat roll = resolveTemplatePageFormat(pageFormatSettings(R"({"size":"roll_80mm"})"), true);
    EXPECT_NEAR(roll.width, 226.7716535433071, 1e-9);
    EXPECT_TRUE(std::isinf(roll.height));
    EXPECT_NEAR(roll.marginTop, 14.173228346456694, 1e-9);
}

TEST(PdfPageFormat, UnusableSettingsFailWithFixedMessages) {
    const std::pair<const char*, const char*> cases[] = {
        {"{}", "Template pageSettings must define a size"},
        {R"({"size":""})", "Template pageSettings must define a size"},
        {R"({"size":"b5"})", "Unsupported template page size: b5"},
        {R"({"width":70})", "pageSettings.width and pageSettings.height must both be positive"},
        {R"({"width":0,"height":40})", "pageSettings.width and pageSettings.height must both be positive"},
        {R"({"width":5,"height":3,"unit":"px"})", "Unsupported page size unit: px"},
    };
    for (const auto& [settings, message] : cases) {
        SCOPED_TRACE(settings);
        try {
            resolveTemplatePageFormat(pageFormatSettings(settings), true);
            ADD_FAILURE() << "accepted";
        } catch (const FormatException& e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(message));
        }
    }
    // Leniently only the size rules relax.
    EXPECT_NO_THROW(resolveTemplatePageFormat(pageFormatSettings(R"({"size":"b5"})"), false));
    EXPECT_THROW(resolveTemplatePageFormat(pageFormatSettings(R"({"width":70})"), false), FormatException);
    EXPECT_THROW(resolveTemplatePageFormat(pageFormatSettings(R"({"width":"70","height":40})"), false),
                 FormatException);
}

TEST(PdfPageFormat, LabelMarginsFollowTheirUnits) {
    const std::pair<const char*, PdfMargins> cases[] = {
        {R"({"margin":2})", {5.669291338582678, 5.669291338582678, 5.669291338582678, 5.669291338582678}},
        {R"({"unit":"cm","marginLeft":1})", {28.346456692913385, 0, 0, 0}},
        {R"({"unit":"cm","marginUnit":"pt","margin":3})", {3, 3, 3, 3}},
        {"{}", {0, 0, 0, 0}},
    };
    for (const auto& [settings, margins] : cases) {
        SCOPED_TRACE(settings);
        const PdfMargins m = resolvePageMargins(JsonReader::parse(QByteArray(settings)));
        EXPECT_NEAR(m.left, margins.left, 1e-9);
        EXPECT_NEAR(m.top, margins.top, 1e-9);
        EXPECT_NEAR(m.right, margins.right, 1e-9);
        EXPECT_NEAR(m.bottom, margins.bottom, 1e-9);
    }
    try {
        resolvePageMargins(JsonReader::parse(QByteArray(R"({"marginUnit":"PX"})")));
        FAIL();
    } catch (const FormatException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Unsupported page margin unit: px"));
    }
}

TEST(PrintTemplateVo, ReadsMinimalRecordsAndRoundTrips) {
    const PrintTemplateVo vo = PrintTemplateVo::fromJson(
        JsonReader::parse(QByteArray(R"({"id":3.0,"code":"tag_label","name":"标签","jsonTemplate":"{}"})")));
    EXPECT_EQ(vo.id, 3);
    EXPECT_EQ(vo.tenantId, 0);
    EXPECT_FALSE(vo.url);
    EXPECT_EQ(
        JsonWriter::write(vo.toJson()),
        QStringLiteral(
            R"({"id":3,"tenantId":0,"code":"tag_label","name":"标签","url":null,"urlVersionId":null,"jsonTemplate":"{}"})"));
    EXPECT_EQ(PrintTemplateVo::fromJson(vo.toJson()), vo);
    for (const char* broken :
         {R"({"code":"c","name":"n","jsonTemplate":"{}"})",
          R"({"id":"1","code":"c","name":"n","jsonTemplate":"{}"})", R"({"id":1,"code":"c","name":"n"})",
          R"({"id":1,"code":2,"name":"n","jsonTemplate":"{}"})"}) {
        SCOPED_TRACE(broken);
        EXPECT_THROW(PrintTemplateVo::fromJson(JsonReader::parse(QByteArray(broken))), FormatException);
    }
}

TEST(PrintPaperSettings, FormatsProjectionsAndMatching) {
    const PrintPaperSettings letter{QStringLiteral("letter"), QStringLiteral("landscape")};
    EXPECT_DOUBLE_EQ(letter.format().width, 792);
    EXPECT_DOUBLE_EQ(letter.format().height, 612);
    EXPECT_NEAR(letter.projection().value(u"width_mm").toNumber().toDouble(), 279.4, 1e-6);
    EXPECT_NEAR(letter.projection().value(u"height_mm").toNumber().toDouble(), 215.9, 1e-6);

    const PrintPaperSettings half{QStringLiteral("a4_half"), QStringLiteral("portrait")};
    EXPECT_NEAR(half.format().width, 420.94488188976385, 1e-9);
    EXPECT_NEAR(half.format().height, 595.2755905511812, 1e-9);

    const auto a4 = PrintPaperSettings::fromFormat(PdfPageFormat::a4().landscape());
    ASSERT_TRUE(a4);
    EXPECT_EQ(a4->paperSize, QStringLiteral("a4"));
    EXPECT_EQ(a4->orientation, QStringLiteral("landscape"));
    const auto halfMatch = PrintPaperSettings::fromFormat(PdfPageFormat{420.95, 595.27});
    ASSERT_TRUE(halfMatch);
    EXPECT_EQ(halfMatch->paperSize, QStringLiteral("a4_half"));
    EXPECT_EQ(halfMatch->orientation, QStringLiteral("portrait"));
    EXPECT_FALSE(
        PrintPaperSettings::fromFormat(PdfPageFormat{70 * PdfPageFormat::mm, 40 * PdfPageFormat::mm}));
    EXPECT_EQ(PrintPaperSettings::fromFormat(PdfPageFormat::a4().landscape(), false)->orientation,
              QStringLiteral("portrait"));
    EXPECT_EQ(PrintPaperSettings::previewFormats().size(), 6);
    EXPECT_EQ(PrintPaperSettings::previewFormats().at(3).first, QStringLiteral("A4 (1/2)"));
}

TEST(PrintPaperPreferences, ReadsSelectsAndSavesPerScope) {
    QTemporaryDir dir;
    auto store = AppPreferences::open(dir.filePath(QStringLiteral("preferences.ini")));
    PrintPaperPreferences preferences(*store);
    EXPECT_EQ(preferences.read(QStringLiteral("tag_label")), PrintPaperSettings());

    const std::pair<const char*, const char*> unusable[] = {
        {"roll", R"({"paper_size":"roll_80mm","orientation":"portrait"})"},
        {"capital", R"({"paper_size":"a5","orientation":"Landscape"})"},
        {"text", "not json"},
        {"list", R"(["a5","landscape"])"},
    };
    for (const auto& [scope, stored] : unusable) {
        SCOPED_TRACE(scope);
        store->setString(PrintPaperPreferences::key(QString::fromUtf8(scope)), QString::fromUtf8(stored));
        EXPECT_EQ(preferences.read(QString::fromUtf8(scope)), PrintPaperSettings());
    }

    ASSERT_TRUE(
        preferences.save(QStringLiteral("bill"), {QStringLiteral("letter"), QStringLiteral("landscape")}));
    EXPECT_EQ(store->getString(QStringLiteral("print_paper_v1_bill")),
              QStringLiteral(R"({"paper_size":"letter","orientation":"landscape"})"));
    // A store opened again from the file sees the choice.
    auto reopened = AppPreferences::open(dir.filePath(QStringLiteral("preferences.ini")));
    EXPECT_EQ(PrintPaperPreferences(*reopened).read(QStringLiteral("bill")).paperSize,
              QStringLiteral("letter"));

    const PrintPaperSettings selected =
        preferences.select(QStringLiteral("bill"), std::nullopt, QStringLiteral("a5"));
    EXPECT_EQ(selected.paperSize, QStringLiteral("a5"));
    EXPECT_EQ(selected.orientation, QStringLiteral("landscape"));
}

TEST(TextConvertorFactory, KeepsFirstPlacesAndReplacesByName) {
    TextConvertorFactory factory;
    EXPECT_EQ(factory.names(), QStringList({QStringLiteral("_default")}));
    registerHomePageConvertors(factory);
    const auto firstVo = factory.find(QStringLiteral("vo"));
    registerHomePageConvertors(factory);
    EXPECT_EQ(factory.names(), QStringList({QStringLiteral("_default"), QStringLiteral("vo"),
                                            QStringLiteral("dictionary"), QStringLiteral("decimal")}));
    EXPECT_NE(factory.find(QStringLiteral("vo")), firstVo);
}

}  // namespace
