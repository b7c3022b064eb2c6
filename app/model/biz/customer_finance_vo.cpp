#include "model/biz/customer_finance_vo.h"

#include "utils/errors.h"
#include "utils/json_fields.h"

namespace {

// Any JSON value's text read as a decimal; none for absent or null.
std::optional<Decimal> customerFinanceDecimal(const StrictJsonReader& r, QStringView key) {
    const JsonValue& value = r.raw(key);
    switch (value.type()) {
        case JsonValue::Type::Null:
            return std::nullopt;
        case JsonValue::Type::String:
            return Decimal::parse(value.toString());
        case JsonValue::Type::Number:
            return Decimal::parse(value.toNumber().text());
        case JsonValue::Type::Bool:
            return Decimal::parse(value.toBool() ? u"true" : u"false");
        default:
            r.wrongType(key, u"decimal");
    }
}

template <class T>
std::vector<T> customerFinanceList(const StrictJsonReader& r, QStringView key) {
    return r.list<T>(key, [](const JsonValue& v) { return T::fromJson(v); }).value_or(std::vector<T>());
}

template <class T>
JsonValue customerFinanceListValue(const std::vector<T>& list) {
    JsonArray array;
    array.reserve(static_cast<qsizetype>(list.size()));
    for (const T& item : list)
        array.append(item.toJson());
    return JsonValue(std::move(array));
}

}  // namespace

CustomerReceivableBillLineVo CustomerReceivableBillLineVo::fromJson(const JsonValue& json) {
    const StrictJsonReader r(json, u"CustomerReceivableBillLineVo");
    CustomerReceivableBillLineVo v;
    v.id = r.string(u"id");
    v.tenantId = r.integer(u"tenantId");
    v.receivableId = r.string(u"receivableId");
    v.allocationId = r.string(u"allocationId");
    v.activeFlag = r.string(u"activeFlag");
    v.serialNumber = r.string(u"serialNumber");
    v.orderId = r.string(u"orderId");
    v.orderCode = r.string(u"orderCode");
    v.customerItemCode = r.string(u"customerItemCode");
    v.belongItemId = r.string(u"belongItemId");
    v.allocType = r.string(u"allocType");
    v.filledDate = r.string(u"filledDate");
    v.amount = customerFinanceDecimal(r, u"amount");
    v.unitId = r.string(u"unitId");
    v.singlePrice = customerFinanceDecimal(r, u"singlePrice");
    v.sourceAmount = customerFinanceDecimal(r, u"sourceAmount");
    v.taxIncluded = r.string(u"taxIncluded");
    v.memo = r.string(u"memo");
    v.hasPricePermission = r.boolean(u"hasPricePermission");
    return v;
}

JsonValue CustomerReceivableBillLineVo::toJson() const {
    JsonRecordWriter w;
    w.put(QStringLiteral("id"), id);
    w.put(QStringLiteral("tenantId"), tenantId);
    w.put(QStringLiteral("receivableId"), receivableId);
    w.put(QStringLiteral("allocationId"), allocationId);
    w.put(QStringLiteral("activeFlag"), activeFlag);
    w.put(QStringLiteral("serialNumber"), serialNumber);
    w.put(QStringLiteral("orderId"), orderId);
    w.put(QStringLiteral("orderCode"), orderCode);
    w.put(QStringLiteral("customerItemCode"), customerItemCode);
    w.put(QStringLiteral("belongItemId"), belongItemId);
    w.put(QStringLiteral("allocType"), allocType);
    w.put(QStringLiteral("filledDate"), filledDate);
    w.put(QStringLiteral("amount"), amount);
    w.put(QStringLiteral("unitId"), unitId);
    w.put(QStringLiteral("singlePrice"), singlePrice);
    w.put(QStringLiteral("sourceAmount"), sourceAmount);
    w.put(QStringLiteral("taxIncluded"), taxIncluded);
    w.put(QStringLiteral("memo"), memo);
    w.put(QStringLiteral("hasPricePermission"), hasPricePermission);
    return w.toValue();
}

CustomerReceivableSourceLineVo CustomerReceivableSourceLineVo::fromJson(const JsonValue& json) {
    const StrictJsonReader r(json, u"CustomerReceivableSourceLineVo");
    CustomerReceivableSourceLineVo v;
    v.id = r.string(u"id");
    v.tenantId = r.integer(u"tenantId");
    v.receivableId = r.string(u"receivableId");
    v.allocationId = r.string(u"allocationId");
    v.activeFlag = r.string(u"activeFlag");
    v.serialNumber = r.string(u"serialNumber");
    v.orderId = r.string(u"orderId");
    v.orderCode = r.string(u"orderCode");
    v.customerItemCode = r.string(u"customerItemCode");
    v.customerId = r.string(u"customerId");
    v.belongItemId = r.string(u"belongItemId");
    v.allocType = r.string(u"allocType");
    v.filledDate = r.string(u"filledDate");
    v.amount = customerFinanceDecimal(r, u"amount");
    v.unitId = r.string(u"unitId");
    v.singlePrice = customerFinanceDecimal(r, u"singlePrice");
    v.sourceAmount = customerFinanceDecimal(r, u"sourceAmount");
    v.taxIncluded = r.string(u"taxIncluded");
    v.memo = r.string(u"memo");
    v.hasPricePermission = r.boolean(u"hasPricePermission");
    v.pricingPending = r.boolean(u"pricingPending");
    v.settlementEligible = r.boolean(u"settlementEligible");
    return v;
}

JsonValue CustomerReceivableSourceLineVo::toJson() const {
    JsonRecordWriter w;
    w.put(QStringLiteral("id"), id);
    w.put(QStringLiteral("tenantId"), tenantId);
    w.put(QStringLiteral("receivableId"), receivableId);
    w.put(QStringLiteral("allocationId"), allocationId);
    w.put(QStringLiteral("activeFlag"), activeFlag);
    w.put(QStringLiteral("serialNumber"), serialNumber);
    w.put(QStringLiteral("orderId"), orderId);
    w.put(QStringLiteral("orderCode"), orderCode);
    w.put(QStringLiteral("customerItemCode"), customerItemCode);
    w.put(QStringLiteral("customerId"), customerId);
    w.put(QStringLiteral("belongItemId"), belongItemId);
    w.put(QStringLiteral("allocType"), allocType);
    w.put(QStringLiteral("filledDate"), filledDate);
    w.put(QStringLiteral("amount"), amount);
    w.put(QStringLiteral("unitId"), unitId);
    w.put(QStringLiteral("singlePrice"), singlePrice);
    w.put(QStringLiteral("sourceAmount"), sourceAmount);
    w.put(QStringLiteral("taxIncluded"), taxIncluded);
    w.put(QStringLiteral("memo"), memo);
    w.put(QStringLiteral("hasPricePermission"), hasPricePermission);
    w.put(QStringLiteral("pricingPending"), pricingPending);
    w.put(QStringLiteral("settlementEligible"), settlementEligible);
    return w.toValue();
}

CustomerReceiptApplicationVo CustomerReceiptApplicationVo::fromJson(const JsonValue& json) {
    const StrictJsonReader r(json, u"CustomerReceiptApplicationVo");
    CustomerReceiptApplicationVo v;
    v.id = r.string(u"id");
    v.tenantId = r.integer(u"tenantId");
    v.receiptId = r.string(u"receiptId");
    v.receivableId = r.string(u"receivableId");
    v.beforeUnpaidAmount = customerFinanceDecimal(r, u"beforeUnpaidAmount");
    v.currentReceivedAmount = customerFinanceDecimal(r, u"currentReceivedAmount");
    v.currentAdvanceOffsetAmount = customerFinanceDecimal(r, u"currentAdvanceOffsetAmount");
    v.discountAmount = customerFinanceDecimal(r, u"discountAmount");
    v.afterUnpaidAmount = customerFinanceDecimal(r, u"afterUnpaidAmount");
    v.orderby = r.integer(u"orderby");
    v.memo = r.string(u"memo");
    v.createUserId = r.string(u"createUserId");
    v.createDate = r.string(u"createDate");
    v.receivableCode = r.string(u"receivableCode");
    v.receivableDate = r.string(u"receivableDate");
    v.hasPricePermission = r.boolean(u"hasPricePermission");
    return v;
}

JsonValue CustomerReceiptApplicationVo::toJson() const {
    JsonRecordWriter w;
    w.put(QStringLiteral("id"), id);
    w.put(QStringLiteral("tenantId"), tenantId);
    w.put(QStringLiteral("receiptId"), receiptId);
    w.put(QStringLiteral("receivableId"), receivableId);
    w.put(QStringLiteral("beforeUnpaidAmount"), beforeUnpaidAmount);
    w.put(QStringLiteral("currentReceivedAmount"), currentReceivedAmount);
    w.put(QStringLiteral("currentAdvanceOffsetAmount"), currentAdvanceOffsetAmount);
    w.put(QStringLiteral("discountAmount"), discountAmount);
    w.put(QStringLiteral("afterUnpaidAmount"), afterUnpaidAmount);
    w.put(QStringLiteral("orderby"), orderby);
    w.put(QStringLiteral("memo"), memo);
    w.put(QStringLiteral("createUserId"), createUserId);
    w.put(QStringLiteral("createDate"), createDate);
    w.put(QStringLiteral("receivableCode"), receivableCode);
    w.put(QStringLiteral("receivableDate"), receivableDate);
    w.put(QStringLiteral("hasPricePermission"), hasPricePermission);
    return w.toValue();
}

CustomerReceiptVo CustomerReceiptVo::fromJson(const JsonValue& json) {
    const StrictJsonReader r(json, u"CustomerReceiptVo");
    CustomerReceiptVo v;
    v.id = r.string(u"id");
    v.tenantId = r.integer(u"tenantId");
    v.sts = r.string(u"sts").value_or(QStringLiteral("Y"));
    v.customerId = r.string(u"customerId");
    v.receiptDate = r.string(u"receiptDate");
    v.code = r.string(u"code");
    v.useAdvance = r.string(u"useAdvance");
    v.receivedAmount = customerFinanceDecimal(r, u"receivedAmount");
    v.advanceOffsetAmount = customerFinanceDecimal(r, u"advanceOffsetAmount");
    v.discountAmount = customerFinanceDecimal(r, u"discountAmount");
    v.processedAmount = customerFinanceDecimal(r, u"processedAmount");
    v.currency = r.string(u"currency");
    v.receiptWay = r.string(u"receiptWay");
    v.invoiced = r.string(u"invoiced");
    v.invoiceDate = r.string(u"invoiceDate");
    v.invoiceNo = r.string(u"invoiceNo");
    v.invoiceAmount = customerFinanceDecimal(r, u"invoiceAmount");
    v.invoiceMemo = r.string(u"invoiceMemo");
    v.memo = r.string(u"memo");
    v.createUserId = r.string(u"createUserId");
    v.createDate = r.string(u"createDate");
    v.applications = customerFinanceList<CustomerReceiptApplicationVo>(r, u"applications");
    v.applicationCount = r.integer(u"applicationCount");
    v.hasPricePermission = r.boolean(u"hasPricePermission");
    return v;
}

JsonValue CustomerReceiptVo::toJson() const {
    JsonRecordWriter w;
    w.put(QStringLiteral("id"), id);
    w.put(QStringLiteral("tenantId"), tenantId);
    w.put(QStringLiteral("sts"), sts);
    w.put(QStringLiteral("customerId"), customerId);
    w.put(QStringLiteral("receiptDate"), receiptDate);
    w.put(QStringLiteral("code"), code);
    w.put(QStringLiteral("useAdvance"), useAdvance);
    w.put(QStringLiteral("receivedAmount"), receivedAmount);
    w.put(QStringLiteral("advanceOffsetAmount"), advanceOffsetAmount);
    w.put(QStringLiteral("discountAmount"), discountAmount);
    w.put(QStringLiteral("processedAmount"), processedAmount);
    w.put(QStringLiteral("currency"), currency);
    w.put(QStringLiteral("receiptWay"), receiptWay);
    w.put(QStringLiteral("invoiced"), invoiced);
    w.put(QStringLiteral("invoiceDate"), invoiceDate);
    w.put(QStringLiteral("invoiceNo"), invoiceNo);
    w.put(QStringLiteral("invoiceAmount"), invoiceAmount);
    w.put(QStringLiteral("invoiceMemo"), invoiceMemo);
    w.put(QStringLiteral("memo"), memo);
    w.put(QStringLiteral("createUserId"), createUserId);
    w.put(QStringLiteral("createDate"), createDate);
    w.putValue(QStringLiteral("applications"), customerFinanceListValue(applications));
    w.put(QStringLiteral("applicationCount"), applicationCount);
    w.put(QStringLiteral("hasPricePermission"), hasPricePermission);
    return w.toValue();
}

CustomerReceivableBillVo CustomerReceivableBillVo::fromJson(const JsonValue& json) {
    const StrictJsonReader r(json, u"CustomerReceivableBillVo");
    CustomerReceivableBillVo v;
    v.id = r.string(u"id");
    v.tenantId = r.integer(u"tenantId");
    v.sts = r.string(u"sts");
    v.customerId = r.string(u"customerId");
    v.receivableDate = r.string(u"receivableDate");
    v.code = r.string(u"code");
    v.sendAmount = customerFinanceDecimal(r, u"sendAmount");
    v.returnAmount = customerFinanceDecimal(r, u"returnAmount");
    v.flowAmount = customerFinanceDecimal(r, u"flowAmount");
    v.billDiscountAmount = customerFinanceDecimal(r, u"billDiscountAmount");
    v.receivableAmount = customerFinanceDecimal(r, u"receivableAmount");
    v.receivedAmount = customerFinanceDecimal(r, u"receivedAmount");
    v.advanceOffsetAmount = customerFinanceDecimal(r, u"advanceOffsetAmount");
    v.receiptDiscountAmount = customerFinanceDecimal(r, u"receiptDiscountAmount");
    v.unpaidAmount = customerFinanceDecimal(r, u"unpaidAmount");
    v.currency = r.string(u"currency");
    v.memo = r.string(u"memo");
    v.createUserId = r.string(u"createUserId");
    v.createDate = r.string(u"createDate");
    v.firstBelongItemId = r.string(u"firstBelongItemId");
    v.itemKindCount = r.integer(u"itemKindCount");
    v.lineCount = r.integer(u"lineCount");
    v.lines = customerFinanceList<CustomerReceivableBillLineVo>(r, u"lines");
    v.receipts = customerFinanceList<CustomerReceiptVo>(r, u"receipts");
    v.hasPricePermission = r.boolean(u"hasPricePermission");
    return v;
}

JsonValue CustomerReceivableBillVo::toJson() const {
    JsonRecordWriter w;
    w.put(QStringLiteral("id"), id);
    w.put(QStringLiteral("tenantId"), tenantId);
    w.put(QStringLiteral("sts"), sts);
    w.put(QStringLiteral("customerId"), customerId);
    w.put(QStringLiteral("receivableDate"), receivableDate);
    w.put(QStringLiteral("code"), code);
    w.put(QStringLiteral("sendAmount"), sendAmount);
    w.put(QStringLiteral("returnAmount"), returnAmount);
    w.put(QStringLiteral("flowAmount"), flowAmount);
    w.put(QStringLiteral("billDiscountAmount"), billDiscountAmount);
    w.put(QStringLiteral("receivableAmount"), receivableAmount);
    w.put(QStringLiteral("receivedAmount"), receivedAmount);
    w.put(QStringLiteral("advanceOffsetAmount"), advanceOffsetAmount);
    w.put(QStringLiteral("receiptDiscountAmount"), receiptDiscountAmount);
    w.put(QStringLiteral("unpaidAmount"), unpaidAmount);
    w.put(QStringLiteral("currency"), currency);
    w.put(QStringLiteral("memo"), memo);
    w.put(QStringLiteral("createUserId"), createUserId);
    w.put(QStringLiteral("createDate"), createDate);
    w.put(QStringLiteral("firstBelongItemId"), firstBelongItemId);
    w.put(QStringLiteral("itemKindCount"), itemKindCount);
    w.put(QStringLiteral("lineCount"), lineCount);
    w.putValue(QStringLiteral("lines"), customerFinanceListValue(lines));
    w.putValue(QStringLiteral("receipts"), customerFinanceListValue(receipts));
    w.put(QStringLiteral("hasPricePermission"), hasPricePermission);
    return w.toValue();
}

CustomerAdvanceVo CustomerAdvanceVo::fromJson(const JsonValue& json) {
    const StrictJsonReader r(json, u"CustomerAdvanceVo");
    CustomerAdvanceVo v;
    v.id = r.string(u"id");
    v.tenantId = r.integer(u"tenantId");
    v.sts = r.string(u"sts").value_or(QStringLiteral("Y"));
    v.customerId = r.string(u"customerId");
    v.advanceDate = r.string(u"advanceDate");
    v.code = r.string(u"code");
    v.advanceAmount = customerFinanceDecimal(r, u"advanceAmount");
    v.offsetAmount = customerFinanceDecimal(r, u"offsetAmount");
    v.balanceAmount = customerFinanceDecimal(r, u"balanceAmount");
    v.currency = r.string(u"currency");
    v.receiptWay = r.string(u"receiptWay");
    v.memo = r.string(u"memo");
    v.createUserId = r.string(u"createUserId");
    v.createDate = r.string(u"createDate");
    v.hasPricePermission = r.boolean(u"hasPricePermission");
    return v;
}

JsonValue CustomerAdvanceVo::toJson() const {
    JsonRecordWriter w;
    w.put(QStringLiteral("id"), id);
    w.put(QStringLiteral("tenantId"), tenantId);
    w.put(QStringLiteral("sts"), sts);
    w.put(QStringLiteral("customerId"), customerId);
    w.put(QStringLiteral("advanceDate"), advanceDate);
    w.put(QStringLiteral("code"), code);
    w.put(QStringLiteral("advanceAmount"), advanceAmount);
    w.put(QStringLiteral("offsetAmount"), offsetAmount);
    w.put(QStringLiteral("balanceAmount"), balanceAmount);
    w.put(QStringLiteral("currency"), currency);
    w.put(QStringLiteral("receiptWay"), receiptWay);
    w.put(QStringLiteral("memo"), memo);
    w.put(QStringLiteral("createUserId"), createUserId);
    w.put(QStringLiteral("createDate"), createDate);
    w.put(QStringLiteral("hasPricePermission"), hasPricePermission);
    return w.toValue();
}

CustomerReceivableSummaryVo CustomerReceivableSummaryVo::fromJson(const JsonValue& json) {
    const StrictJsonReader r(json, u"CustomerReceivableSummaryVo");
    CustomerReceivableSummaryVo v;
    v.customerId = r.string(u"customerId");
    v.sendAmount = customerFinanceDecimal(r, u"sendAmount");
    v.returnAmount = customerFinanceDecimal(r, u"returnAmount");
    v.receivableAmount = customerFinanceDecimal(r, u"receivableAmount");
    v.advanceAmount = customerFinanceDecimal(r, u"advanceAmount");
    v.advanceOffsetAmount = customerFinanceDecimal(r, u"advanceOffsetAmount");
    v.advanceBalanceAmount = customerFinanceDecimal(r, u"advanceBalanceAmount");
    v.receivedAmount = customerFinanceDecimal(r, u"receivedAmount");
    v.unpaidAmount = customerFinanceDecimal(r, u"unpaidAmount");
    v.receivableCount = r.integer(u"receivableCount");
    v.lineCount = r.integer(u"lineCount");
    v.pendingReceivableAmount = customerFinanceDecimal(r, u"pendingReceivableAmount");
    v.pendingLineCount = r.integer(u"pendingLineCount");
    v.discountAmount = customerFinanceDecimal(r, u"discountAmount");
    v.hasPricePermission = r.boolean(u"hasPricePermission");
    v.lastFilledDate = r.string(u"lastFilledDate");
    return v;
}

JsonValue CustomerReceivableSummaryVo::toJson() const {
    JsonRecordWriter w;
    w.put(QStringLiteral("customerId"), customerId);
    w.put(QStringLiteral("sendAmount"), sendAmount);
    w.put(QStringLiteral("returnAmount"), returnAmount);
    w.put(QStringLiteral("receivableAmount"), receivableAmount);
    w.put(QStringLiteral("advanceAmount"), advanceAmount);
    w.put(QStringLiteral("advanceOffsetAmount"), advanceOffsetAmount);
    w.put(QStringLiteral("advanceBalanceAmount"), advanceBalanceAmount);
    w.put(QStringLiteral("receivedAmount"), receivedAmount);
    w.put(QStringLiteral("unpaidAmount"), unpaidAmount);
    w.put(QStringLiteral("receivableCount"), receivableCount);
    w.put(QStringLiteral("lineCount"), lineCount);
    w.put(QStringLiteral("pendingReceivableAmount"), pendingReceivableAmount);
    w.put(QStringLiteral("pendingLineCount"), pendingLineCount);
    w.put(QStringLiteral("discountAmount"), discountAmount);
    w.put(QStringLiteral("hasPricePermission"), hasPricePermission);
    w.put(QStringLiteral("lastFilledDate"), lastFilledDate);
    return w.toValue();
}

Decimal CustomerReceiptApplicationVo::processedAmount() const {
    return currentReceivedAmount.value_or(Decimal()) + currentAdvanceOffsetAmount.value_or(Decimal()) +
           discountAmount.value_or(Decimal());
}

bool CustomerAdvanceVo::canEditAmount() const {
    return offsetAmount.value_or(Decimal()).isZero();
}
