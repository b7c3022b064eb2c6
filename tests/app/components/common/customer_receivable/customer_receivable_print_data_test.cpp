#include "components/common/customer_receivable/customer_receivable_print_data.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QDateTime>
#include <QTime>

namespace {

Decimal amountOf(const char* text) {
    return Decimal::parse(QString::fromLatin1(text));
}

CustomerReceivableBillVo printableBill() {
    CustomerReceivableBillVo bill;
    bill.id = QStringLiteral("id-1");
    bill.sts = QStringLiteral("N");
    bill.customerId = QStringLiteral("C1");
    bill.code = QStringLiteral("YS001");
    bill.receivableDate = QStringLiteral("2024-03-05");
    for (auto* amount : {&bill.sendAmount, &bill.returnAmount, &bill.flowAmount, &bill.billDiscountAmount,
                         &bill.receivableAmount, &bill.receivedAmount, &bill.advanceOffsetAmount,
                         &bill.receiptDiscountAmount, &bill.unpaidAmount})
        *amount = amountOf("0");
    return bill;
}

CustomerReceivableBillLineVo printLine(const char* date, std::optional<Decimal> quantity, const char* unit,
                                       std::optional<Decimal> source = amountOf("1")) {
    CustomerReceivableBillLineVo line;
    line.filledDate = QString::fromUtf8(date);
    line.amount = std::move(quantity);
    if (unit)
        line.unitId = QString::fromLatin1(unit);
    line.sourceAmount = std::move(source);
    line.allocType = QStringLiteral("CO");
    return line;
}

QString unitNameOf(const std::optional<QString>& unitId) {
    if (unitId == QStringLiteral("kg"))
        return QStringLiteral("千克");
    if (unitId == QStringLiteral("pc"))
        return QStringLiteral("个");
    return QString();
}

}  // namespace

TEST(CustomerReceivablePrintDataTest, PrintingNeedsALiveBillWithEveryAmount) {
    struct Case {
        const char* name;
        std::function<void(CustomerReceivableBillVo&)> change;
        bool printable;
    };
    const Case cases[] = {
        {"all present, permission missing", [](auto&) {}, true},
        {"cancelled", [](auto& b) { b.sts = QStringLiteral("R"); }, false},
        {"no permission", [](auto& b) { b.hasPricePermission = false; }, false},
        {"header amount missing", [](auto& b) { b.receiptDiscountAmount.reset(); }, false},
        {"line without source amount",
         [](auto& b) { b.lines = {printLine("2024-03-01", amountOf("1"), "kg", std::nullopt)}; }, false},
        {"line without permission",
         [](auto& b) {
             b.lines = {printLine("2024-03-01", amountOf("1"), "kg")};
             b.lines[0].hasPricePermission = false;
         },
         false},
        {"lines complete", [](auto& b) { b.lines = {printLine("2024-03-01", amountOf("1"), "kg")}; }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CustomerReceivableBillVo bill = printableBill();
        c.change(bill);
        EXPECT_EQ(customerReceivableCanPrint(bill), c.printable);
    }
}

TEST(CustomerReceivablePrintDataTest, FileNameFromLineDatesNumberAndSafeCharacters) {
    struct Case {
        const char* name;
        std::function<void(CustomerReceivableBillVo&)> change;
        QString fileName;
    };
    const Case cases[] = {
        {"range of line dates",
         [](auto& b) {
             b.lines = {printLine("2024-03-15 10:00:00", std::nullopt, nullptr),
                        printLine(" 2024-03-01 ", std::nullopt, nullptr)};
         },
         QStringLiteral("应收单03-01至03-15 YS001.pdf")},
        {"one line date, no number nor id",
         [](auto& b) {
             b.lines = {printLine("2024-03-02", std::nullopt, nullptr),
                        printLine("2024-03-02", std::nullopt, nullptr)};
             b.code = QStringLiteral("  ");
             b.id.reset();
         },
         QStringLiteral("应收单03-02 未编号.pdf")},
        {"bill date and id", [](auto& b) { b.code.reset(); }, QStringLiteral("应收单03-05 id-1.pdf")},
        {"reserved characters", [](auto& b) { b.code = QStringLiteral("A/B:1*?\"<>|\\"); },
         QStringLiteral("应收单03-05 A_B_1_______.pdf")},
        {"control characters", [](auto& b) { b.code = QStringLiteral("A\nB\tC\x7f"); },
         QStringLiteral("应收单03-05 A_B_C_.pdf")},
        {"unreadable line date is kept as text",
         [](auto& b) {
             b.lines = {printLine(" 三月 ", std::nullopt, nullptr),
                        printLine("2024-03-01", std::nullopt, nullptr)};
         },
         QStringLiteral("应收单03-01至三月 YS001.pdf")},
        {"no dates at all", [](auto& b) { b.receivableDate.reset(); }, QStringLiteral("应收单 YS001.pdf")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CustomerReceivableBillVo bill = printableBill();
        c.change(bill);
        EXPECT_EQ(buildCustomerReceivablePdfFileName(bill), c.fileName);
    }
}

TEST(CustomerReceivablePrintDataTest, DataHoldsLineMapsRoundedTextsAndUnitTotals) {
    CustomerReceivableBillVo bill = printableBill();
    bill.sendAmount = amountOf("1234.565");
    bill.unpaidAmount.reset();
    bill.lines = {printLine("2024-03-01", amountOf("1.5"), "kg"),
                  printLine("2024-03-01", amountOf("3"), "pc"), printLine("2024-03-02", amountOf("2"), "kg"),
                  printLine("2024-03-02", std::nullopt, "pc")};
    bill.lines[0].singlePrice = amountOf("3.14159");
    bill.lines[0].amount = amountOf("1.50005");
    const QDateTime now(QDate(2024, 3, 6), QTime(14, 5, 9));
    const JsonObject data = buildCustomerReceivablePrintData(
        bill,
        [](const std::optional<QString>& type) -> QString {
            return QStringLiteral("发货:") + type.value_or(QString());
        },
        QStringLiteral("演示机械厂"), unitNameOf, now);

    EXPECT_EQ(data.value(u"code").toString(), QStringLiteral("YS001"));
    EXPECT_EQ(data.value(u"sendAmount").toString(), QStringLiteral("1234.565"));
    EXPECT_EQ(data.value(u"sendAmountText").toString(), QStringLiteral("1234.57"));
    EXPECT_EQ(data.value(u"unpaidAmountText").toString(), QString());
    EXPECT_EQ(data.value(u"companyName").toString(), QStringLiteral("演示机械厂"));
    EXPECT_EQ(data.value(u"customer").toString(), QStringLiteral("C1"));
    EXPECT_EQ(data.value(u"printTimeText").toString(), QStringLiteral("2024-03-06 14:05:09"));
    EXPECT_EQ(data.value(u"quantitySummaryText").toString(), QStringLiteral("3.5001千克 / 3个"));
    ASSERT_EQ(data.value(u"dataList").toArray().size(), 4);
    const JsonValue& first = data.value(u"dataList")[qsizetype(0)];
    EXPECT_EQ(first["allocTypeText"].toString(), QStringLiteral("发货:CO"));
    EXPECT_EQ(first["quantityText"].toString(), QStringLiteral("1.5001千克"));
    EXPECT_EQ(first["singlePriceText"].toString(), QStringLiteral("3.14"));
    EXPECT_EQ(first["sourceAmountText"].toString(), QStringLiteral("1"));
    EXPECT_TRUE(first.toObject().contains(u"receivableId"));
    EXPECT_EQ(data.value(u"dataList")[qsizetype(3)]["quantityText"].toString(), QString());

    bill.lines = {printLine("2024-03-02", std::nullopt, "pc")};
    EXPECT_EQ(
        buildCustomerReceivablePrintData(
            bill, [](const std::optional<QString>&) { return QString(); }, std::nullopt, unitNameOf, now)
            .value(u"quantitySummaryText")
            .toString(),
        QStringLiteral("0"));
}
