// Customer finance, historical price and change-log records: exact money, strict texts,
// key order of the writers.
#include "model/biz/change_log_vo.h"
#include "model/biz/customer_finance_vo.h"
#include "model/biz/historical_price_vo.h"
#include "qstring_printer.h"
#include "utils/errors.h"
#include "utils/json_reader.h"
#include "utils/json_writer.h"

#include <gtest/gtest.h>

namespace {

JsonValue financeJson(const char* text) {
    return JsonReader::parse(QByteArray(text));
}

TEST(CustomerFinanceRecords, MoneyIsReadFromTextOrNumberWithoutRounding) {
    struct Case {
        const char* json;
        const char* written;
    };
    const Case cases[] = {
        {R"({"receivedAmount":1200})", "1200"},
        {R"({"receivedAmount":"1200.00"})", "1200"},
        {R"({"receivedAmount":"-0.250"})", "-0.25"},
        // More digits than a double holds survive exactly.
        {R"({"receivedAmount":12345678901234567.89})", "12345678901234567.89"},
        {R"({"receivedAmount":0.1})", "0.1"},
    };
    for (const Case& c : cases) {
        const CustomerReceiptVo receipt = CustomerReceiptVo::fromJson(financeJson(c.json));
        EXPECT_EQ(receipt.toJson()[u"receivedAmount"], JsonValue(QString::fromLatin1(c.written))) << c.json;
    }
    EXPECT_THROW(CustomerReceiptVo::fromJson(financeJson(R"({"receivedAmount":"12,5"})")), FormatException);
    EXPECT_THROW(CustomerReceiptVo::fromJson(financeJson(R"({"receivedAmount":true})")), FormatException);
    EXPECT_THROW(CustomerReceiptVo::fromJson(financeJson(R"({"code":12})")), FormatException);
}

TEST(CustomerFinanceRecords, StatusDefaultsAndListsAndIntegers) {
    EXPECT_EQ(CustomerReceiptVo::fromJson(financeJson("{}")).sts, QStringLiteral("Y"));
    EXPECT_EQ(CustomerAdvanceVo::fromJson(financeJson("{}")).sts, QStringLiteral("Y"));
    EXPECT_FALSE(CustomerReceivableBillVo::fromJson(financeJson("{}")).sts);
    const CustomerReceivableBillVo bill =
        CustomerReceivableBillVo::fromJson(financeJson(R"({"tenantId":3.0})"));
    EXPECT_EQ(bill.tenantId, 3);
    EXPECT_TRUE(bill.lines.empty() && bill.receipts.empty());
    const JsonValue written = bill.toJson();
    EXPECT_EQ(written[u"lines"], JsonValue(JsonArray()));
    EXPECT_EQ(written[u"receipts"], JsonValue(JsonArray()));
    EXPECT_EQ(written.toObject().size(), 25);
    EXPECT_EQ(written.toObject().keys().first(), QStringLiteral("id"));
    EXPECT_EQ(written.toObject().keys().last(), QStringLiteral("hasPricePermission"));
}

TEST(CustomerFinanceRecords, NestedReceiptsAndApplicationsRoundTrip) {
    const char* text =
        R"({"id":"B1","tenantId":1,"sts":"N","customerId":"C1","receivableDate":"2024-05-01","code":"AR-1",)"
        R"("sendAmount":"100","returnAmount":null,"flowAmount":null,"billDiscountAmount":null,"receivableAmount":"100",)"
        R"("receivedAmount":null,"advanceOffsetAmount":null,"receiptDiscountAmount":null,"unpaidAmount":"100",)"
        R"("currency":"CNY","memo":null,"createUserId":null,"createDate":null,"firstBelongItemId":null,)"
        R"("itemKindCount":1,"lineCount":1,"lines":[],"receipts":[{"id":"R1","tenantId":null,"sts":"Y",)"
        R"("customerId":null,"receiptDate":null,"code":null,"useAdvance":null,"receivedAmount":"100",)"
        R"("advanceOffsetAmount":null,"discountAmount":"5","processedAmount":"105","currency":null,"receiptWay":null,)"
        R"("invoiced":"N","invoiceDate":null,"invoiceNo":null,"invoiceAmount":null,"invoiceMemo":null,"memo":null,)"
        R"("createUserId":null,"createDate":null,"applications":[],"applicationCount":0,"hasPricePermission":true}],)"
        R"("hasPricePermission":null})";
    EXPECT_EQ(JsonWriter::write(CustomerReceivableBillVo::fromJson(financeJson(text)).toJson()),
              QString::fromUtf8(text));
}

TEST(CustomerFinanceRecords, DerivedAmounts) {
    const CustomerReceiptApplicationVo application = CustomerReceiptApplicationVo::fromJson(
        financeJson(R"({"currentReceivedAmount":"100","discountAmount":5})"));
    EXPECT_EQ(application.processedAmount(), Decimal(105));
    EXPECT_TRUE(CustomerAdvanceVo::fromJson(financeJson("{}")).canEditAmount());
    EXPECT_TRUE(CustomerAdvanceVo::fromJson(financeJson(R"({"offsetAmount":"0.00"})")).canEditAmount());
    EXPECT_FALSE(CustomerAdvanceVo::fromJson(financeJson(R"({"offsetAmount":"0.01"})")).canEditAmount());
}

TEST(HistoricalPriceRecord, PriceOnlyFromDecimalText) {
    const HistoricalPriceVo price =
        HistoricalPriceVo::fromJson(financeJson(R"({"singlePrice":"12.3400","usageCount":4.7})"));
    EXPECT_EQ(price.singlePrice, Decimal::parse(u"12.34"));
    EXPECT_EQ(price.usageCount, 4);
    EXPECT_EQ(price.toJson()[u"singlePrice"], JsonValue("12.34"));
    EXPECT_THROW(HistoricalPriceVo::fromJson(financeJson(R"({"singlePrice":12.34})")), FormatException);
    const JsonValue none = HistoricalPriceVo::fromJson(financeJson("{}")).toJson();
    EXPECT_TRUE(none.toObject().contains(u"singlePrice"));
    EXPECT_TRUE(none[u"singlePrice"].isNull());
    EXPECT_EQ(none.toObject().size(), 12);
    EXPECT_EQ(HistoricalPriceVo::path(QStringLiteral("Customer")),
              QStringLiteral("/biz/historcal_price/customer_r.ajax"));
}

TEST(ChangeLogRecord, StrictReadAndAllKeysWritten) {
    const ChangeLogVo log =
        ChangeLogVo::fromJson(financeJson(R"({"id":"L1","namespace":"node","hidden":true})"));
    EXPECT_EQ(log.namespace_, QStringLiteral("node"));
    const QStringList keys = log.toJson().toObject().keys();
    EXPECT_EQ(keys.size(), 13);
    EXPECT_EQ(keys.at(6), QStringLiteral("namespace"));
    EXPECT_FALSE(log.toJson().toObject().contains(u"itemScope"));
    EXPECT_THROW(ChangeLogVo::fromJson(financeJson(R"({"hidden":"yes"})")), FormatException);
}

}  // namespace
