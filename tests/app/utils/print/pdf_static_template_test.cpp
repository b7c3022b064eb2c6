#include "utils/print/pdf_static_template.h"
#include "app/utils/print/pdf_test_util.h"
#include "utils/json_reader.h"
#include "utils/print/pdf_errors.h"

#include "test_wait.h"

#include <gtest/gtest.h>

namespace {

JsonValue staticJson(const QByteArray& text) {
    return JsonReader::parse(text);
}

QByteArray staticLayoutOf(const char* node) {
    return QByteArray(R"({"layout":)") + node + "}";
}

struct StaticCase {
    const char* name;
    QByteArray templateJson;
    const char* path;
    const char* code;
    std::optional<qint64> actual;
    std::optional<qint64> limit;
};

QByteArray staticTableRows(int rows) {
    QByteArray out = R"({"type":"table","columns":[{"header":"a"}],"rows":[)";
    for (int i = 0; i < rows; ++i)
        out += QByteArray(i ? "," : "") + R"(["x"])";
    return out + "]}";
}

TEST(PdfStaticTemplate, DecodeReportsPathCodeAndLimits) {
    QByteArray chain = R"({"type":"text","content":"x"})";
    for (int i = 0; i < 12; ++i)
        chain = R"({"type":"container","child":)" + chain + "}";
    QByteArray wide = R"({"type":"table","columns":[)";
    for (int i = 0; i < 21; ++i)
        wide += QByteArray(i ? "," : "") + R"({"header":"h"})";
    wide += R"(],"rows":[]})";
    const QByteArray twoTables = QByteArray(R"({"layout":{"type":"column","children":[)") +
                                 staticTableRows(150) + "," + staticTableRows(150) + "]}}";

    const StaticCase cases[] = {
        {"root key", R"({"layout":{"type":"spacer"},"title":"x"})", "$.title", "unsupported_field", {}, {}},
        {"root not object", "[]", "$", "object_required", {}, {}},
        {"no layout", R"({"pageTitle":"t"})", "$.layout", "object_required", {}, {}},
        {"title type",
         R"({"pageTitle":1,"layout":{"type":"spacer"}})",
         "$.pageTitle",
         "string_required",
         {},
         {}},
        {"roll paper",
         R"({"pageSettings":{"size":"roll_80mm"},"layout":{"type":"spacer"}})",
         "$.pageSettings.size",
         "unsupported_value",
         {},
         {}},
        {"size and width",
         R"({"pageSettings":{"size":"a4","width":100},"layout":{"type":"spacer"}})",
         "$.pageSettings.size",
         "size_and_dimensions_are_exclusive",
         {},
         {}},
        {"unit alone",
         R"({"pageSettings":{"unit":"mm"},"layout":{"type":"spacer"}})",
         "$.pageSettings.unit",
         "unit_requires_dimensions",
         {},
         {}},
        {"tiny paper",
         R"({"pageSettings":{"width":10,"height":10},"layout":{"type":"spacer"}})",
         "$.pageSettings",
         "paper_too_small_for_report_margins_and_header",
         {},
         {}},
        {"unknown node", staticLayoutOf(R"({"type":"image"})"), "$.layout.type", "unsupported_node", {}, {}},
        {"flex outside row",
         staticLayoutOf(R"({"type":"column","children":[{"type":"column","width":2,"children":[]}]})"),
         "$.layout.children[0].width",
         "flex_width_requires_row_parent",
         {},
         {}},
        {"fractional flex",
         staticLayoutOf(R"({"type":"row","children":[{"type":"container","width":1.5}]})"),
         "$.layout.children[0].width",
         "positive_integer_required",
         {},
         {}},
        {"divider height 0",
         staticLayoutOf(R"({"type":"divider","height":0})"),
         "$.layout.height",
         "positive_finite_number_required",
         {},
         {}},
        {"small font",
         staticLayoutOf(R"({"type":"text","content":"x","style":{"fontSize":5.5}})"),
         "$.layout.style.fontSize",
         "font_size_must_be_at_least_6pt",
         {},
         {}},
        {"zero font",
         staticLayoutOf(R"({"type":"text","content":"x","style":{"fontSize":0}})"),
         "$.layout.style.fontSize",
         "positive_finite_number_required",
         {},
         {}},
        {"no content", staticLayoutOf(R"({"type":"text"})"), "$.layout.content", "content_required", {}, {}},
        {"empty barcode",
         staticLayoutOf(R"({"type":"barcode","data":""})"),
         "$.layout.data",
         "nonempty_barcode_required",
         {},
         {}},
        {"21 columns", staticLayoutOf(wide.constData()), "$.layout.columns", "limit_exceeded", 21, 20},
        {"300 rows", twoTables, "$.layout.children[1].rows", "limit_exceeded", 300, 200},
        {"short row",
         staticLayoutOf(
             R"({"type":"table","columns":[{"header":"a"},{"header":"b"},{"header":"c"}],"rows":[["1","2"]]})"),
         "$.layout.rows[0]", "row_width_mismatch", 2, 3},
        {"object cell",
         staticLayoutOf(R"({"type":"table","columns":[{"header":"a"}],"rows":[[{}]]})"),
         "$.layout.rows[0][0]",
         "literal_cell_required",
         {},
         {}},
        {"no columns",
         staticLayoutOf(R"({"type":"table","columns":[],"rows":[]})"),
         "$.layout.columns",
         "at_least_one_column_required",
         {},
         {}},
        {"empty footer",
         staticLayoutOf(
             R"({"type":"table","columns":[{"header":"a"}],"rows":[],"footerRows":[{"cells":[]}]})"),
         "$.layout.footerRows[0].cells",
         "at_least_one_cell_required",
         {},
         {}},
        {"footer spans",
         staticLayoutOf(
             R"({"type":"table","columns":[{"header":"a"}],"rows":[],"footerRows":[{"cells":[{"span":1},{"span":1}]}]})"),
         "$.layout.footerRows[0].cells[1].span",
         "footer_span_exceeds_columns",
         {},
         {}},
        {"content and child",
         staticLayoutOf(
             R"({"type":"table","columns":[{"header":"a"}],"rows":[],"footerRows":[{"cells":[{"content":"x","child":{"type":"spacer"}}]}]})"),
         "$.layout.footerRows[0].cells[0]",
         "content_and_child_are_exclusive",
         {},
         {}},
        {"border side",
         staticLayoutOf(R"({"type":"container","borderStyle":{"left":1}})"),
         "$.layout.borderStyle.left",
         "boolean_required",
         {},
         {}},
        {"deep chain", staticLayoutOf(chain.constData()),
         "$.layout.child.child.child.child.child.child.child.child.child.child.child.child", "limit_exceeded",
         13, 12},
    };
    for (const StaticCase& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            PdfStaticTemplate::decode(staticJson(c.templateJson));
            ADD_FAILURE() << "accepted";
        } catch (const PdfStaticValidationException& e) {
            EXPECT_EQ(e.path(), QString::fromUtf8(c.path));
            EXPECT_EQ(e.code(), QString::fromUtf8(c.code));
            EXPECT_EQ(e.actual(), c.actual);
            EXPECT_EQ(e.limit(), c.limit);
        }
    }
}

TEST(PdfStaticTemplate, AcceptsWhatTheRulesAllow) {
    const char* accepted[] = {
        R"({"pageSettings":{"width":19.1,"height":31},"layout":{"type":"spacer","height":0}})",
        R"({"layout":{"type":"row","children":[{"type":"column","width":2,"children":[]}]}})",
        R"({"layout":{"type":"text","content":null}})",
    };
    for (const char* text : accepted) {
        SCOPED_TRACE(text);
        EXPECT_NO_THROW(PdfStaticTemplate::decode(staticJson(text)));
    }
    const PdfStaticTemplate t =
        PdfStaticTemplate::decode(staticJson(R"({"layout":{"type":"column","children":[)" +
                                             staticTableRows(3) + "," + staticTableRows(4) + "]}}"));
    EXPECT_EQ(t.rowCount(), 7);
    // Reads are copies.
    JsonValue copy = t.value();
    copy.mutableObject().insert(QStringLiteral("pageTitle"), QStringLiteral("changed"));
    EXPECT_TRUE(t.value()[u"pageTitle"].isNull());
    EXPECT_EQ(
        PdfStaticValidationException(QStringLiteral("$.a"), QStringLiteral("limit_exceeded"), 3, 2).message(),
        QStringLiteral("$.a: limit_exceeded (actual=3, limit=2)"));
}

StaticCase staticRenderCase(const char* name, const QByteArray& layout, const char* code,
                            std::optional<qint64> actual = {}, std::optional<qint64> limit = {}) {
    return StaticCase{name, layout, "$.layout", code, actual, limit};
}

TEST(PdfStaticTemplate, RenderingChecksThatEverythingFits) {
    QByteArray pages = R"({"type":"column","children":[)";
    for (int i = 0; i < 200; ++i)
        pages += QByteArray(i ? "," : "") + R"({"type":"spacer","height":100})";
    pages += "]}";
    const StaticCase cases[] = {
        staticRenderCase("empty layout", staticLayoutOf(R"({"type":"column","children":[]})"),
                         "empty_layout"),
        staticRenderCase(
            "wide row",
            staticLayoutOf(
                R"({"type":"row","children":[{"type":"spacer","width":400},{"type":"spacer","width":400}]})"),
            "row_does_not_fit_adjust_layout"),
        staticRenderCase("wide box", staticLayoutOf(R"({"type":"container","width_fixed":600})"),
                         "fixed_dimensions_do_not_fit_adjust_layout"),
        staticRenderCase(
            "tall inner box",
            staticLayoutOf(R"({"type":"container","height":50,"child":{"type":"container","height":80}})"),
            "fixed_dimensions_do_not_fit_adjust_layout"),
        staticRenderCase("taller than a page", staticLayoutOf(R"({"type":"container","height":2000})"),
                         "layout_cannot_render_adjust_content_or_dimensions"),
        staticRenderCase("21 pages", staticLayoutOf(pages.constData()), "limit_exceeded", 21, 20),
    };
    for (const StaticCase& c : cases) {
        SCOPED_TRACE(c.name);
        const PdfStaticTemplate t = PdfStaticTemplate::decode(staticJson(c.templateJson));
        try {
            awaitTask(PdfDynamicEngine::generateStatic(t, QStringLiteral("演示机械厂")),
                      std::chrono::seconds(60));
            ADD_FAILURE() << "rendered";
        } catch (const PdfStaticValidationException& e) {
            EXPECT_EQ(e.path(), QString::fromUtf8(c.path));
            EXPECT_EQ(e.code(), QString::fromUtf8(c.code));
            EXPECT_EQ(e.actual(), c.actual);
            EXPECT_EQ(e.limit(), c.limit);
        }
    }
}

TEST(PdfStaticTemplate, RendersALiteralDocument) {
    const PdfStaticTemplate t =
        PdfStaticTemplate::decode(staticJson(R"({"pageTitle":"周报","layout":{"type":"column",
        "crossAxisAlignment":"stretch","children":[
        {"type":"text","content":"本周产量{{不求值}}","style":{"bold":true}},
        {"type":"table","columns":[{"header":"项目"},{"header":"数量","align":"right"}],
         "rows":[["齿轮",12],["轴",3.5],["合格",true],[null,"空"]],
         "footerRows":[{"cells":[{"content":"合计","span":1},{"content":"15.5"}]}]}]}})"));
    const PdfStaticResult result =
        awaitTask(PdfDynamicEngine::generateStatic(t, QStringLiteral("演示机械厂")));
    EXPECT_EQ(result.pageCount, 1);
    const PdfReadBack pdf = readPdf(result.bytes, QStringLiteral("document_output_static.png"));
    ASSERT_EQ(pdf.pageCount, 1);
    for (const char* expected :
         {"演示机械厂周报", "本周产量{{不求值}}", "齿轮", "12", "3.5", "true", "合计", "15.5"})
        EXPECT_TRUE(pdf.pageTexts[0].contains(pdfCompact(QString::fromUtf8(expected)))) << expected;
}

}  // namespace
