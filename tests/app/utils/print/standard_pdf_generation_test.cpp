#include "utils/print/standard_pdf_generation.h"
#include "app/utils/print/pdf_test_util.h"
#include "fake_clock.h"
#include "model/biz/biz_tag_vo.h"
#include "model/biz/node_vo.h"
#include "model/biz/process/base_process_vo.h"
#include "model/biz/stock_allocation_vo.h"
#include "utils/errors.h"
#include "utils/json_reader.h"
#include "utils/print/print_template_vo.h"
#include "utils/template/async_template_parser.h"

#include "test_wait.h"

#include <gtest/gtest.h>

namespace {

StockAllocationVo stdPdfAllocation(const char* type, const char* sts = "Y") {
    StockAllocationVo a;
    a.id = QStringLiteral("A-%1").arg(QString::fromUtf8(type));
    a.allocType = QString::fromUtf8(type);
    a.sts = QString::fromUtf8(sts);
    a.filledDate = QStringLiteral("2026-01-05");
    a.createUserId = QStringLiteral("u1");
    return a;
}

QString stdPdfErrorOf(const std::function<void()>& run) {
    try {
        run();
    } catch (const ArgumentError& e) {
        return e.message();
    }
    return QString();
}

TEST(StandardPdfGeneration, AllocationProfilesAndPartners) {
    const std::pair<const char*, const char*> profiles[] = {
        {"ROM", "purchase_out"}, {"CGT", "purchase_out"},  {"RG", "purchase_in"},
        {"CW", "outsource_out"}, {"RWT", "outsource_rwt"}, {"CO", "order_out"},
        {"ROT", "order_in"},     {"CX", "product_out"},    {"RP", "product_in"},
    };
    for (const auto& [type, profile] : profiles)
        EXPECT_EQ(StandardPdfGeneration::allocationProfile(stdPdfAllocation(type)),
                  QString::fromUtf8(profile))
            << type;
    EXPECT_EQ(stdPdfErrorOf([] { StandardPdfGeneration::allocationProfile(stdPdfAllocation("XX")); }),
              QStringLiteral("unsupported_allocation_print"));

    struct StdPdfPartnerCase {
        const char* name;
        StockAllocationVo a;
        TemplateValue partner;
        TemplateValue type;
    };
    StockAllocationVo rg = stdPdfAllocation("RG");
    rg.supplierId = QStringLiteral("S1");
    StockAllocationVo csEmployee = stdPdfAllocation("CS");
    csEmployee.employeId = QStringLiteral("E1");
    csEmployee.partnerId = QStringLiteral("P1");
    StockAllocationVo csPartner = stdPdfAllocation("CS");
    csPartner.partnerId = QStringLiteral("P1");
    StockAllocationVo rom = stdPdfAllocation("ROM");
    rom.supplierId = QStringLiteral("S1");
    const StdPdfPartnerCase cases[] = {
        {"supplier", rg, QStringLiteral("S1"), TemplateValue()},
        {"employee", csEmployee, QStringLiteral("E1"), QStringLiteral("employe")},
        {"partner", csPartner, QStringLiteral("P1"), QStringLiteral("partner")},
        {"neither", stdPdfAllocation("CS"), TemplateValue(), TemplateValue()},
        {"return of material", rom, TemplateValue(), TemplateValue()},
    };
    for (const StdPdfPartnerCase& c : cases) {
        SCOPED_TRACE(c.name);
        const TemplateValue data = StandardPdfGeneration::allocationData({c.a}, QStringLiteral("厂"));
        const TemplateMap& m = *data.mapPtr();
        EXPECT_EQ(m.keys(), QStringList({QStringLiteral("companyName"), QStringLiteral("filledDate"),
                                         QStringLiteral("createUserId"), QStringLiteral("partner"),
                                         QStringLiteral("partnerType"), QStringLiteral("dataList")}));
        EXPECT_EQ(m.value(QStringLiteral("partner")).toText(), c.partner.toText());
        EXPECT_EQ(m.value(QStringLiteral("partner")).isNull(), c.partner.isNull());
        EXPECT_EQ(m.value(QStringLiteral("partnerType")).toText(), c.type.toText());
    }
}

TEST(StandardPdfGeneration, AllocationDocumentsShareOneHeader) {
    StockAllocationVo a = stdPdfAllocation("RG");
    a.supplierId = QStringLiteral("S1");
    StockAllocationVo b = a;
    b.id = QStringLiteral("B");
    const TemplateValue data = StandardPdfGeneration::allocationData({a, b}, QStringLiteral("厂"));
    EXPECT_EQ(data.mapPtr()->value(QStringLiteral("dataList")).listPtr()->size(), 2);

    StockAllocationVo otherDate = a;
    otherDate.filledDate = QStringLiteral("2026-01-06");
    StockAllocationVo otherSupplier = a;
    otherSupplier.supplierId = QStringLiteral("S2");
    StockAllocationVo draft = stdPdfAllocation("RG", "N");
    StockAllocationVo draftOtherDate = otherDate;
    draftOtherDate.sts = QStringLiteral("N");
    const std::pair<std::vector<StockAllocationVo>, const char*> cases[] = {
        {{}, "print_selection_required"},
        {{a, b, otherDate}, "mixed_document_headers_split_selection"},
        {{a, otherSupplier}, "mixed_document_headers_split_selection"},
        {{draft}, "allocation_not_submitted"},
        {{a, draftOtherDate}, "allocation_not_submitted"},
        {{stdPdfAllocation("XX")}, "unsupported_allocation_print"},
    };
    for (const auto& [list, code] : cases) {
        SCOPED_TRACE(code);
        EXPECT_EQ(stdPdfErrorOf(
                      [&list = list] { StandardPdfGeneration::allocationData(list, QStringLiteral("厂")); }),
                  QString::fromUtf8(code));
    }
}

TEST(StandardPdfGeneration, TagLabelData) {
    BizTagVo tag;
    tag.tagType = QStringLiteral("qr");
    tag.partName = QStringLiteral("  左侧板 ");
    tag.belongItemId = QStringLiteral("I1");
    tag.number = Decimal::parse(u"2.50");
    tag.nodeId = QStringLiteral("N9");
    const auto quantity = [](const BizTagVo&) { return QStringLiteral("2.5个"); };
    TemplateValue d = StandardPdfGeneration::tagLabelData(tag, quantity, nullptr);
    const TemplateMap* m = d.mapPtr().get();
    EXPECT_EQ(m->value(QStringLiteral("displayCode")).toText(), QStringLiteral("未生成编号"));
    EXPECT_EQ(m->value(QStringLiteral("qrData")).toText(), QStringLiteral("未生成编号"));
    EXPECT_EQ(m->value(QStringLiteral("codeText")).toText(), QStringLiteral("未生成编号"));
    EXPECT_EQ(m->value(QStringLiteral("partNameSuffix")).toText(), QStringLiteral(" - 左侧板"));
    EXPECT_EQ(m->value(QStringLiteral("nodeLabel")).toText(), QStringLiteral("N9"));
    EXPECT_EQ(m->value(QStringLiteral("tagTypeLabel")).toText(), QStringLiteral("二维码"));
    EXPECT_EQ(m->value(QStringLiteral("number")).toText(), QStringLiteral("2.5"));
    EXPECT_EQ(m->value(QStringLiteral("realAmount")).toText(), QString());
    EXPECT_EQ(m->value(QStringLiteral("quantityText")).toText(), QStringLiteral("2.5个"));
    EXPECT_EQ(m->value(QStringLiteral("itemId")).toText(), QStringLiteral("I1"));

    tag.tagNo = QStringLiteral("T-1");
    tag.cardNo = QStringLiteral("04A1B2C3D4E5F6");
    tag.tagType = QStringLiteral("RFID");
    tag.partName = QStringLiteral("  ");
    NodeVo node;
    node.partName = QStringLiteral("部件");
    d = StandardPdfGeneration::tagLabelData(tag, quantity, &node);
    m = d.mapPtr().get();
    EXPECT_EQ(m->value(QStringLiteral("displayCode")).toText(), QStringLiteral("T-1"));
    EXPECT_EQ(m->value(QStringLiteral("qrData")).toText(), QStringLiteral("04A1B2C3D4E5F6"));
    EXPECT_EQ(m->value(QStringLiteral("partNameSuffix")).toText(), QString());
    EXPECT_EQ(m->value(QStringLiteral("nodeLabel")).toText(), QStringLiteral("部件"));
    EXPECT_EQ(m->value(QStringLiteral("tagTypeLabel")).toText(), QStringLiteral("NFC卡片"));
}

std::shared_ptr<NodeVo> stdPdfNode(const char* id, const char* type,
                                   std::vector<const char*> processNames = {}) {
    auto n = std::make_shared<NodeVo>(QString::fromUtf8(type));
    n->id = QString::fromUtf8(id);
    n->name = QStringLiteral("节点") + QString::fromUtf8(id);
    n->memo = QStringLiteral("备注") + QString::fromUtf8(id);
    n->teamId = QStringLiteral("team");
    if (!processNames.empty()) {
        n->nodeProcessList.emplace();
        for (const char* name : processNames) {
            auto p = std::make_shared<BaseProcessVo>();
            p->name = QString::fromUtf8(name);
            n->nodeProcessList->push_back(p);
        }
        auto child = std::make_shared<BaseProcessVo>();
        child->name = QStringLiteral("子工序");
        child->parentId = QStringLiteral("x");
        n->nodeProcessList->push_back(child);
    }
    return n;
}

TEST(StandardPdfGeneration, ProcessCardRowsAndRange) {
    const std::vector<std::shared_ptr<NodeVo>> nodes{
        stdPdfNode("P", "Purchase"), stdPdfNode("A", "Production", {"冲压"}),
        stdPdfNode("B", "Production", {"焊接", " "}), stdPdfNode("C", "Outsource", {"外协"})};
    const TemplateList rows = StandardPdfGeneration::processRows(nodes);
    ASSERT_EQ(rows.size(), 4);
    const std::tuple<const char*, const char*, const char*> expected[] = {
        {"1", "节点A", ""}, {"2.1", "焊接", ""}, {"2.2", "节点B", ""}, {"3", "节点C", "备注C"}};
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const TemplateMap& row = *rows[i].mapPtr();
        EXPECT_EQ(row.value(QStringLiteral("numbering")).toText(),
                  QString::fromUtf8(std::get<0>(expected[i])));
        EXPECT_EQ(row.value(QStringLiteral("name")).toText(), QString::fromUtf8(std::get<1>(expected[i])));
        EXPECT_EQ(row.value(QStringLiteral("memo")).toText(), QString::fromUtf8(std::get<2>(expected[i])));
    }
    EXPECT_EQ(rows[3].mapPtr()->keys(),
              QStringList({QStringLiteral("numbering"), QStringLiteral("name"), QStringLiteral("memo"),
                           QStringLiteral("employeTypeId"), QStringLiteral("teamId")}));

    EXPECT_EQ(StandardPdfGeneration::processRange(nodes, QStringLiteral("A"), QStringLiteral("B")).size(),
              2u);
    EXPECT_EQ(stdPdfErrorOf([&] {
                  StandardPdfGeneration::processRange(nodes, QStringLiteral("B"), QStringLiteral("A"));
              }),
              QStringLiteral("invalid_process_range"));
    EXPECT_EQ(stdPdfErrorOf([&] {
                  StandardPdfGeneration::processRange(nodes, QStringLiteral("A"), QStringLiteral("Z"));
              }),
              QStringLiteral("invalid_process_range"));

    BizTagVo tag;
    tag.batchId = QStringLiteral("B7");
    tag.realAmount = Decimal(40);
    FakeClock clock(QDateTime(QDate(2026, 3, 9), QTime(10, 0)));
    const TemplateValue card =
        StandardPdfGeneration::tagProcessData(tag, nodes, QStringLiteral("P"), QStringLiteral("C"),
                                              QStringLiteral("厂"), QStringLiteral("张三"), clock);
    const TemplateMap& m = *card.mapPtr();
    EXPECT_EQ(m.value(QStringLiteral("code")).toText(), QStringLiteral("B7"));
    EXPECT_EQ(m.value(QStringLiteral("nfcCardNo")).toText(), QStringLiteral("未生成编号"));
    EXPECT_EQ(m.value(QStringLiteral("totalAmount")).kind(), TemplateValue::Kind::Decimal);
    EXPECT_EQ(m.value(QStringLiteral("dataNow")).toText(), QStringLiteral("2026-03-09"));
    EXPECT_EQ(m.value(QStringLiteral("process")).listPtr()->size(), 4);
}

TEST(StandardPdfGeneration, RendersTemplatesAndRefusesRollLabels) {
    PrintTemplateVo label;
    label.code = QStringLiteral("tag_label");
    label.jsonTemplate =
        QStringLiteral(R"({"pageSettings":{"size":"roll_80mm"},"layout":{"type":"text","content":"x"}})");
    try {
        awaitTask(StandardPdfGeneration::generateLabels(label, {TemplateValue::map()}));
        FAIL();
    } catch (const FormatException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("A complete PDF requires finite positive page dimensions"));
    }
    label.jsonTemplate = QStringLiteral("[1]");
    EXPECT_THROW(StandardPdfGeneration::templateMap(label), FormatException);

    // A standard document from demo-like data: an stdPdfAllocation document through the shared evaluator's
    // syntax.
    AsyncTemplateParser parser(false);
    PrintTemplateVo document;
    document.code = QStringLiteral("purchase_in");
    document.jsonTemplate = QStringLiteral(R"({"pageTitle":"入库单","layout":{"type":"column","children":[
        {"type":"text","content":"供应商：{{partner}}  日期：{{filledDate}}"},
        {"type":"table","dataKey":"dataList","columns":[{"header":"序号","serial":true},{"header":"单号","field":"id"}]}]}})");
    StockAllocationVo a = stdPdfAllocation("RG");
    a.supplierId = QStringLiteral("S1");
    const TemplateValue data = StandardPdfGeneration::allocationData({a}, QStringLiteral("演示机械厂"));
    const QByteArray bytes =
        awaitTask(StandardPdfGeneration::generate(document, data, true, PdfPageFormat::a5(), &parser));
    const PdfReadBack pdf = readPdf(bytes, QStringLiteral("document_output_allocation.png"));
    ASSERT_EQ(pdf.pageCount, 1);
    EXPECT_GT(pdf.firstPageSize.width(), pdf.firstPageSize.height());  // landscape
    EXPECT_TRUE(pdf.pageTexts[0].contains(pdfCompact(QStringLiteral("供应商：S1  日期：2026-01-05"))));
    EXPECT_TRUE(pdf.pageTexts[0].contains(pdfCompact(QStringLiteral("A-RG"))));
}

}  // namespace
