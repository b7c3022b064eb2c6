#include "components/desktop/customer_receivable/customer_receivable_print_entry.h"

#include "components/desktop/common/pdf_preview_page.h"

#include <gtest/gtest.h>
#include <QWidget>

namespace {

CustomerReceivableBillVo printEntryBill() {
    CustomerReceivableBillVo bill;
    bill.id = QStringLiteral("B1");
    bill.sts = QStringLiteral("N");
    bill.customerId = QStringLiteral("C1");
    bill.code = QStringLiteral(" YS/7 ");
    bill.receivableDate = QStringLiteral("2024-03-05");
    for (auto* amount : {&bill.sendAmount, &bill.returnAmount, &bill.flowAmount, &bill.billDiscountAmount,
                         &bill.receivableAmount, &bill.receivedAmount, &bill.advanceOffsetAmount,
                         &bill.receiptDiscountAmount, &bill.unpaidAmount})
        *amount = Decimal::parse(u"12.346");
    CustomerReceivableBillLineVo line;
    line.allocType = QStringLiteral("COT");
    line.filledDate = QStringLiteral("2024-03-01");
    line.amount = Decimal::parse(u"2");
    line.unitId = QStringLiteral("U1");
    line.sourceAmount = Decimal::parse(u"-3.456");
    bill.lines.push_back(line);
    return bill;
}

struct PrintEntryProbe {
    QStringList warnings;
    std::vector<PdfPreviewConfig> previews;
    QList<JsonObject> templates{JsonObject{{QStringLiteral("id"), 902},
                                           {QStringLiteral("code"), QStringLiteral("customer_receivable")},
                                           {QStringLiteral("name"), QStringLiteral("应收对账单")},
                                           {QStringLiteral("jsonTemplate"), QStringLiteral("{}")}}};

    CustomerReceivablePrintPorts ports() {
        CustomerReceivablePrintPorts p;
        p.templates = [this] { return templates; };
        p.allocTypeText = [](const QString& code) {
            return code == QStringLiteral("COT") ? QStringLiteral("订单退货") : QString();
        };
        p.companyName = [] { return std::optional<QString>(QStringLiteral("演示机械厂")); };
        p.unitName = [](const QString& id) { return id == QStringLiteral("U1") ? QStringLiteral("件") : QString(); };
        p.now = [] { return QDateTime(QDate(2024, 3, 8), QTime(10, 1, 2)); };
        p.openPreview = [this](QWidget*, PdfPreviewConfig config) { previews.push_back(std::move(config)); };
        p.warn = [this](const QString& message) { warnings << message; };
        return p;
    }
};

}  // namespace

TEST(CustomerReceivablePrintEntryTest, RefusesWithAWarningInOrder) {
    struct Case {
        const char* name;
        std::function<void(CustomerReceivableBillVo&, PrintEntryProbe&)> change;
        const char* warning;
    };
    const Case cases[] = {
        {"cancelled, even with full permission", [](auto& bill, auto&) { bill.sts = QStringLiteral("R"); },
         "已撤销的应收单不能打印"},
        {"one line without its amount", [](auto& bill, auto&) { bill.lines[0].sourceAmount.reset(); },
         "无金额查看权限，无法打印应收单"},
        {"an empty template list", [](auto&, auto& probe) { probe.templates.clear(); }, "未配置应收单打印模板"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PrintEntryProbe probe;
        CustomerReceivableBillVo bill = printEntryBill();
        c.change(bill, probe);
        QWidget context;
        openCustomerReceivablePrintDialog(&context, bill, probe.ports());
        EXPECT_EQ(probe.warnings, QStringList{QString::fromUtf8(c.warning)});
        EXPECT_TRUE(probe.previews.empty());
    }
}

TEST(CustomerReceivablePrintEntryTest, OpensThePreviewWithTheStatementData) {
    PrintEntryProbe probe;
    QWidget context;
    openCustomerReceivablePrintDialog(&context, printEntryBill(), probe.ports());
    EXPECT_TRUE(probe.warnings.isEmpty());
    ASSERT_EQ(probe.previews.size(), 1u);
    const PdfPreviewConfig& preview = probe.previews[0];
    ASSERT_EQ(preview.templates.size(), 1);
    EXPECT_EQ(preview.templates[0].id, 902);
    EXPECT_EQ(preview.title, QStringLiteral("应收单03-01 YS_7")) << "the file name, without its extension";
    ASSERT_TRUE(preview.businessData);
    const JsonObject& data = *preview.businessData;
    EXPECT_EQ(data.value(u"companyName").toString(), QStringLiteral("演示机械厂"));
    EXPECT_EQ(data.value(u"printTimeText").toString(), QStringLiteral("2024-03-08 10:01:02"));
    EXPECT_EQ(data.value(u"unpaidAmountText").toString(), QStringLiteral("12.35"));
    const JsonObject line = data.value(u"dataList").toArray()[0].toObject();
    EXPECT_EQ(line.value(u"allocTypeText").toString(), QStringLiteral("订单退货"));
    EXPECT_EQ(line.value(u"quantityText").toString(), QStringLiteral("2件"));
}
