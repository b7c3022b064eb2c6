#pragma once

#include "model/biz/customer_finance_vo.h"
#include "model/sys/common_message.h"

#include <QCoroTask>
#include <optional>
#include <vector>

// The port through which the customer receivable screens read and write bills, receipts
// and advances. Lists take the screens' parameter map (paging and search-condition keys).
class CustomerReceivableDao {
public:
    virtual ~CustomerReceivableDao() = default;

    virtual QCoro::Task<std::vector<CustomerReceivableBillVo>> loadReceivables(
        JsonObject parameters) const = 0;
    virtual QCoro::Task<std::vector<CustomerReceiptVo>> loadReceipts(JsonObject parameters) const = 0;
    virtual QCoro::Task<std::vector<CustomerAdvanceVo>> loadAdvances(JsonObject parameters) const = 0;
    virtual QCoro::Task<std::vector<CustomerReceivableSummaryVo>> loadSummary(
        JsonObject parameters) const = 0;
    virtual QCoro::Task<std::vector<CustomerReceivableSourceLineVo>> loadSourceLines(
        JsonObject parameters) const = 0;
    // The receipts that used the advance.
    virtual QCoro::Task<std::vector<CustomerReceiptVo>> loadAdvanceReceiptUsages(QString advanceId) const = 0;

    virtual QCoro::Task<std::optional<CustomerReceivableBillVo>> loadReceivable(QString id) const = 0;
    virtual QCoro::Task<std::optional<CustomerReceiptVo>> loadReceipt(QString id) const = 0;
    virtual QCoro::Task<std::optional<CustomerAdvanceVo>> loadAdvance(QString id) const = 0;

    // Update when the document has a non-blank id, else insert. A reply status of 300 or
    // more answers success false, "网络或系统错误".
    virtual QCoro::Task<CommonMessage> saveReceivable(JsonValue bill) const = 0;
    virtual QCoro::Task<CommonMessage> saveReceipt(JsonValue receipt) const = 0;
    virtual QCoro::Task<CommonMessage> saveAdvance(JsonValue advance) const = 0;

    virtual QCoro::Task<CommonMessage> cancelReceivable(QString id) const = 0;
    virtual QCoro::Task<CommonMessage> cancelReceipt(QString id) const = 0;
    virtual QCoro::Task<CommonMessage> cancelAdvance(QString id) const = 0;
    virtual QCoro::Task<CommonMessage> syncReceivableAllocationSnapshot(QString id) const = 0;
};
