#include "utils/print/pdf_dynamic_engine.h"
#include "app/utils/print/pdf_test_util.h"
#include "utils/errors.h"
#include "utils/json_reader.h"
#include "utils/print/pdf_errors.h"
#include "utils/template/async_template_parser.h"

#include "test_wait.h"

#include <gtest/gtest.h>

namespace {

JsonValue engineJson(const char* text) {
    return JsonReader::parse(QByteArray(text));
}

TemplateValue engineData(const char* text) {
    return TemplateValue::fromJson(engineJson(text));
}

// Documents render through a private lenient evaluator with one function.
class PdfDynamicEngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        parser.registerMethod(QStringLiteral("upper"), [](TemplateList args) -> QCoro::Task<TemplateValue> {
            co_return TemplateValue(args.value(0).toText().toUpper());
        });
    }
    QByteArray generate(const char* tmpl, const TemplateValue& d) {
        PdfDynamicEngine engine(&parser);
        QByteArray bytes = awaitTask(engine.generate(engineJson(tmpl), d, PdfPageFormat::a4(), false),
                                     std::chrono::seconds(60));
        pageCount = engine.pageCount();
        return bytes;
    }
    AsyncTemplateParser parser{false};
    int pageCount = 0;
};

TEST_F(PdfDynamicEngineTest, OnePageDocumentWithHeaderAndEvaluatedTexts) {
    const char* tmpl = R"({"pageTitle":"送货单","layout":{"type":"column","children":[
        {"type":"text","content":"客户：{{customer.name}} {{upper(code)}}","style":{"bold":true,"fontSize":14}},
        {"type":"divider"},
        {"type":"row","mainAxisAlignment":"spaceBetween","children":[
            {"type":"text","content":"左"},{"type":"text","content":"右","style":{"color":"red"}}]},
        {"type":"container","border":true,"height":40,"alignment":"centerLeft",
         "child":{"type":"text","content":"框内文字"}},
        {"type":"barcode","data":"{{code}}","width":60,"height":60},
        {"type":"image"},
        {"type":"spacer"}]}})";
    const QByteArray bytes = generate(
        tmpl, engineData(R"({"companyName":"演示机械厂","customer":{"name":"客户甲"},"code":"so-1"})"));
    const PdfReadBack pdf = readPdf(bytes, QStringLiteral("document_output_one_page.png"));
    EXPECT_EQ(pageCount, 1);
    ASSERT_EQ(pdf.pageCount, 1);
    EXPECT_NEAR(pdf.firstPageSize.width(), 595, 1.5);
    EXPECT_NEAR(pdf.firstPageSize.height(), 842, 1.5);
    const QString text = pdf.pageTexts[0];
    for (const char* expected :
         {"演示机械厂送货单", "页码: 1 / 1", "客户：客户甲 SO-1", "左", "右", "框内文字", "Unknown: image"})
        EXPECT_TRUE(text.contains(pdfCompact(QString::fromUtf8(expected))))
            << expected << " in " << text.toStdString();
}

TEST_F(PdfDynamicEngineTest, TablesContinueAcrossPagesWithoutRepeatingTheirHeader) {
    TemplateList rows;
    for (int i = 0; i < 150; ++i) {
        TemplateMap row;
        row.insert(QStringLiteral("name"), QStringLiteral("物料%1").arg(i + 1));
        TemplateMap customer;
        customer.insert(QStringLiteral("name"), QStringLiteral("客户%1").arg(i + 1));
        row.insert(QStringLiteral("customer"), TemplateValue::map(customer));
        row.insert(QStringLiteral("qty"), static_cast<qint64>(i));
        rows.append(TemplateValue::map(row));
    }
    TemplateMap d;
    d.insert(QStringLiteral("companyName"), QStringLiteral("演示电子厂"));
    d.insert(QStringLiteral("rows"), TemplateValue::list(rows));
    d.insert(QStringLiteral("total"), QStringLiteral("合计150"));
    const char* tmpl = R"({"pageTitle":"对账单","layout":{"type":"column","children":[
        {"type":"table","dataKey":"rows","columns":[
            {"header":"序号","serial":true,"weight":1},
            {"header":"名称","field":"name","weight":3,"align":"left"},
            {"header":"客户","field":"customer.name","weight":3},
            {"header":"数量","field":"qty","weight":2,"align":"right"},
            {"header":"备注","weight":2,"child":{"type":"text","content":"备{{name}}"}}],
         "footerRows":[{"cells":[{"span":2,"content":"{{total}}"},{"content":"尾注"}]}]}]}})";
    const PdfReadBack pdf =
        readPdf(generate(tmpl, TemplateValue::map(d)), QStringLiteral("document_output_table.png"));
    ASSERT_GE(pdf.pageCount, 3);
    EXPECT_EQ(pageCount, pdf.pageCount);
    const QString last = QStringLiteral("页码: %1 / %1").arg(pdf.pageCount);
    EXPECT_TRUE(pdf.pageTexts.last().contains(pdfCompact(last))) << pdf.pageTexts.last().toStdString();
    EXPECT_TRUE(pdf.pageTexts[1].contains(pdfCompact(QStringLiteral("页码: 2 / %1").arg(pdf.pageCount))));
    EXPECT_TRUE(pdf.pageTexts[0].contains(pdfCompact(QStringLiteral("名称"))));
    EXPECT_FALSE(pdf.pageTexts[1].contains(pdfCompact(QStringLiteral("名称"))));
    EXPECT_TRUE(pdf.pageTexts.last().contains(pdfCompact(QStringLiteral("合计150"))));
    EXPECT_TRUE(pdf.pageTexts.last().contains(pdfCompact(QStringLiteral("尾注"))));
    const QString all = pdf.pageTexts.join(u'\n');
    for (const char* expected : {"物料1", "物料150", "客户77", "备物料42", "149"})
        EXPECT_TRUE(all.contains(pdfCompact(QString::fromUtf8(expected)))) << expected;
    // Every row is printed once.
    EXPECT_EQ(all.count(QStringLiteral("物料150")), 2);  // its name and its note
}

TEST_F(PdfDynamicEngineTest, EmptyTablesPadAndHideTheirHeaderOnRequest) {
    const std::tuple<const char*, const char*, int, bool> cases[] = {
        {"padding rows",
         R"({"layout":{"type":"table","dataKey":"none","minRows":3,"columns":[{"header":"列A"}]}})", 3, true},
        {"hidden header",
         R"({"layout":{"type":"table","dataKey":"none","minRows":3,"hideHeaderWhenEmpty":true,"columns":[{"header":"列A"}]}})",
         3, false},
        {"one record",
         R"({"layout":{"type":"table","dataKey":"one","minRows":3,"hideHeaderWhenEmpty":true,"columns":[{"header":"列A","field":"v"}]}})",
         2, true},
    };
    for (const auto& [name, tmpl, pipes, header] : cases) {
        SCOPED_TRACE(name);
        const PdfReadBack pdf = readPdf(generate(tmpl, engineData(R"({"one":[{"v":"值"}]})")));
        ASSERT_EQ(pdf.pageCount, 1);
        EXPECT_EQ(pdf.pageTexts[0].count(u'|'), pipes);
        EXPECT_EQ(pdf.pageTexts[0].contains(pdfCompact(QStringLiteral("列A"))), header);
    }
}

TEST_F(PdfDynamicEngineTest, TableCellTextsAndNestedValues) {
    const TemplateValue record =
        engineData(R"({"a":3,"b":3.5,"c":true,"customer":{"name":"甲"},"text":"t"})");
    const std::pair<const char*, const char*> cases[] = {
        {R"({"field":"a"})", "3"},
        {R"({"field":"b"})", "3.5"},
        {R"({"field":"c"})", "true"},
        {R"({"field":"missing"})", ""},
        {R"({"field":"customer.name"})", "甲"},
        {R"({"field":"text.name"})", ""},
        {R"({"serial":true,"field":"a"})", "5"},
        {R"({})", ""},
    };
    for (const auto& [column, text] : cases) {
        SCOPED_TRACE(column);
        EXPECT_EQ(PdfDynamicEngine::resolvePdfTableCellText(engineJson(column), record, 4),
                  QString::fromUtf8(text));
    }
}

TEST_F(PdfDynamicEngineTest, BrokenTemplatesFailWithTheirMessages) {
    const std::pair<const char*, const char*> formatCases[] = {
        {R"({"layout":{"type":"table","dataKey":"r","columns":[{"header":"a"},{"header":"b"}],"footerRows":[{"cells":[{"span":3}]}]}})",
         "table.footerRows[].cells spans cannot exceed the table column count"},
        {R"({"layout":{"type":"table","dataKey":"r","columns":[{"header":"a"}],"footerRows":[{"cells":[{"span":0}]}]}})",
         "table.footerRows[].cells[].span must be a positive integer"},
        {R"({"layout":{"type":"table","dataKey":"r","columns":[{"header":"a"}],"footerRows":[{"cells":[{"span":"2"}]}]}})",
         "table.footerRows[].cells[].span must be a positive integer"},
        {R"({"layout":{"type":"table","dataKey":"r","columns":[{"header":"a"}],"footerRows":[{"cells":[{"content":12}]}]}})",
         "table.footerRows[].cells[].content must be a string"},
        {R"({"layout":{"type":"table","dataKey":"r","columns":[{"header":"a"}],"footerRows":{}}})",
         "table.footerRows must be a list"},
        {R"({"layout":{"type":"table","dataKey":"r","columns":[{"header":"a"}],"footerRows":[3]}})",
         "table.footerRows items must be objects"},
        {R"({"layout":{"type":"row","children":[{"type":"column","width":2.5,"children":[]}]}})",
         "A column width must be an integer"},
    };
    for (const auto& [tmpl, message] : formatCases) {
        SCOPED_TRACE(tmpl);
        try {
            generate(tmpl, engineData("{}"));
            ADD_FAILURE() << "rendered";
        } catch (const FormatException& e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(message));
        }
    }
    // A container's fractional width is ignored; a text without content is a type failure.
    EXPECT_NO_THROW(generate(R"({"layout":{"type":"row","children":[{"type":"container","width":2.5}]}})",
                             engineData("{}")));
    EXPECT_THROW(generate(R"({"layout":{"type":"text"}})", engineData("{}")), FormatException);
    EXPECT_THROW(generate(R"({"layout":[]})", engineData("{}")), FormatException);
    // Taller than a page and unable to continue.
    EXPECT_THROW(generate(R"({"layout":{"type":"container","height":2000}})", engineData("{}")),
                 PdfLayoutException);
}

TEST_F(PdfDynamicEngineTest, TenantTemplatesAreBoundInDepthAndSize) {
    // Thirteen nested containers: one level too deep.
    QByteArray nested = R"({"type":"text","content":"x"})";
    for (int i = 0; i < 12; ++i)
        nested = R"({"type":"container","child":)" + nested + "}";
    try {
        generate(QByteArray(R"({"layout":)" + nested + "}").constData(), engineData("{}"));
        FAIL() << "rendered";
    } catch (const FormatException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Template layout is nested deeper than 12 levels"));
    }
    QByteArray many = R"({"layout":{"type":"column","children":[)";
    for (int i = 0; i < 500; ++i)
        many += QByteArray(i ? "," : "") + R"({"type":"spacer"})";
    many += "]}}";
    try {
        generate(many.constData(), engineData("{}"));
        FAIL() << "rendered";
    } catch (const FormatException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Template layout has more than 500 nodes"));
    }
}

TEST_F(PdfDynamicEngineTest, LabelsMakeOnePagePerDataObject) {
    const char* tmpl = R"({"pageSettings":{"width":70,"height":40,"margin":2},
        "layout":{"type":"row","children":[{"type":"barcode","data":"{{qr}}","width":80,"height":80},
                                            {"type":"text","content":"标签{{n}}"}]}})";
    TemplateList list;
    for (int i = 1; i <= 3; ++i) {
        TemplateMap m;
        m.insert(QStringLiteral("qr"), QStringLiteral("QR-%1").arg(i));
        m.insert(QStringLiteral("n"), static_cast<qint64>(i));
        list.append(TemplateValue::map(m));
    }
    PdfDynamicEngine engine(&parser);
    const PdfReadBack pdf = readPdf(awaitTask(engine.generateLabels(engineJson(tmpl), list)),
                                    QStringLiteral("document_output_label.png"));
    ASSERT_EQ(pdf.pageCount, 3);
    EXPECT_NEAR(pdf.firstPageSize.width(), 198.4, 1);
    EXPECT_NEAR(pdf.firstPageSize.height(), 113.4, 1);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(pdf.pageTexts[i].contains(pdfCompact(QStringLiteral("标签%1").arg(i + 1))))
            << pdf.pageTexts[i].toStdString();

    PdfDynamicEngine empty(&parser);
    try {
        awaitTask(empty.generateLabels(engineJson(tmpl), {}));
        FAIL();
    } catch (const ArgumentError& e) {
        EXPECT_TRUE(e.message().contains(pdfCompact(QStringLiteral("dataList"))));
    }
    try {
        awaitTask(empty.generateLabels(engineJson(R"({"pageSettings":{"size":"a5"},"layout":"x"})"), list));
        FAIL();
    } catch (const FormatException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Template layout must be a JSON object"));
    }
}

}  // namespace
