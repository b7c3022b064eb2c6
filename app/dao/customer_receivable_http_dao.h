#pragma once

#include "dao/customer_receivable_dao.h"
#include "dao/dao_requests.h"

class AppDio;

// The customer receivable module of the server ("biz/customer_receivable",
// "biz/customer_receipt", "biz/customer_advance"). Holds no state.
class CustomerReceivableHttpDao : public CustomerReceivableDao {
public:
    explicit CustomerReceivableHttpDao(AppDio& dio) : _requests(dio) {}

    QCoro::Task<std::vector<CustomerReceivableBillVo>> loadReceivables(JsonObject parameters) const override;
    QCoro::Task<std::vector<CustomerReceiptVo>> loadReceipts(JsonObject parameters) const override;
    QCoro::Task<std::vector<CustomerAdvanceVo>> loadAdvances(JsonObject parameters) const override;
    QCoro::Task<std::vector<CustomerReceivableSummaryVo>> loadSummary(JsonObject parameters) const override;
    QCoro::Task<std::vector<CustomerReceivableSourceLineVo>> loadSourceLines(
        JsonObject parameters) const override;
    QCoro::Task<std::vector<CustomerReceiptVo>> loadAdvanceReceiptUsages(QString advanceId) const override;

    QCoro::Task<std::optional<CustomerReceivableBillVo>> loadReceivable(QString id) const override;
    QCoro::Task<std::optional<CustomerReceiptVo>> loadReceipt(QString id) const override;
    QCoro::Task<std::optional<CustomerAdvanceVo>> loadAdvance(QString id) const override;

    QCoro::Task<CommonMessage> saveReceivable(JsonValue bill) const override;
    QCoro::Task<CommonMessage> saveReceipt(JsonValue receipt) const override;
    QCoro::Task<CommonMessage> saveAdvance(JsonValue advance) const override;
    // Records through their own JSON form.
    QCoro::Task<CommonMessage> saveReceivable(const CustomerReceivableBillVo& bill) const {
        return saveReceivable(bill.toJson());
    }
    QCoro::Task<CommonMessage> saveReceipt(const CustomerReceiptVo& receipt) const {
        return saveReceipt(receipt.toJson());
    }
    QCoro::Task<CommonMessage> saveAdvance(const CustomerAdvanceVo& advance) const {
        return saveAdvance(advance.toJson());
    }

    QCoro::Task<CommonMessage> cancelReceivable(QString id) const override;
    QCoro::Task<CommonMessage> cancelReceipt(QString id) const override;
    QCoro::Task<CommonMessage> cancelAdvance(QString id) const override;
    QCoro::Task<CommonMessage> syncReceivableAllocationSnapshot(QString id) const override;

    // "<module>/w/update.do" for a document with a non-blank "id", else "<module>/w/insert.do".
    static QString savePath(const QString& module, const JsonValue& document);

private:
    DaoRequests _requests;
};
