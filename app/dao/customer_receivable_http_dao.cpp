#include "dao/customer_receivable_http_dao.h"

#include "dao/common_dao.h"

namespace {

const QString customerReceivableBills = QStringLiteral("biz/customer_receivable");
const QString customerReceivableReceipts = QStringLiteral("biz/customer_receipt");
const QString customerReceivableAdvances = QStringLiteral("biz/customer_advance");

template <class T>
QCoro::Task<std::vector<T>> customerReceivableList(DaoRequests requests, QString path,
                                                   JsonObject parameters) {
    const std::optional<JsonArray> list =
        co_await requests.loadList(std::move(path), JsonValue(std::move(parameters)));
    std::vector<T> out;
    if (list) {
        out.reserve(static_cast<size_t>(list->size()));
        for (const JsonValue& element : *list)
            out.push_back(T::fromJson(element));
    }
    co_return out;
}

template <class T>
QCoro::Task<std::optional<T>> customerReceivableLoad(DaoRequests requests, QString path, QString id) {
    const QString url = CommonDao::encodedUrl(path, {{QStringLiteral("id"), JsonValue(id)}});
    const std::optional<JsonObject> body = co_await requests.load(url);
    if (!body)
        co_return std::nullopt;
    co_return T::fromJson(JsonValue(*body));
}

}  // namespace

QString CustomerReceivableHttpDao::savePath(const QString& module, const JsonValue& document) {
    const JsonValue& id = document[u"id"];
    const bool stored = id.isString() && !id.toString().trimmed().isEmpty();
    return module + (stored ? QStringLiteral("/w/update.do") : QStringLiteral("/w/insert.do"));
}

QCoro::Task<std::vector<CustomerReceivableBillVo>> CustomerReceivableHttpDao::loadReceivables(
    JsonObject p) const {
    return customerReceivableList<CustomerReceivableBillVo>(
        _requests, customerReceivableBills + QStringLiteral("/r/list.ajax"), std::move(p));
}

QCoro::Task<std::vector<CustomerReceiptVo>> CustomerReceivableHttpDao::loadReceipts(JsonObject p) const {
    return customerReceivableList<CustomerReceiptVo>(
        _requests, customerReceivableReceipts + QStringLiteral("/r/list.ajax"), std::move(p));
}

QCoro::Task<std::vector<CustomerAdvanceVo>> CustomerReceivableHttpDao::loadAdvances(JsonObject p) const {
    return customerReceivableList<CustomerAdvanceVo>(
        _requests, customerReceivableAdvances + QStringLiteral("/r/list.ajax"), std::move(p));
}

QCoro::Task<std::vector<CustomerReceivableSummaryVo>> CustomerReceivableHttpDao::loadSummary(
    JsonObject p) const {
    return customerReceivableList<CustomerReceivableSummaryVo>(
        _requests, customerReceivableBills + QStringLiteral("/r/summary.ajax"), std::move(p));
}

QCoro::Task<std::vector<CustomerReceivableSourceLineVo>> CustomerReceivableHttpDao::loadSourceLines(
    JsonObject p) const {
    return customerReceivableList<CustomerReceivableSourceLineVo>(
        _requests, customerReceivableBills + QStringLiteral("/r/allocation_line_list.ajax"), std::move(p));
}

QCoro::Task<std::vector<CustomerReceiptVo>> CustomerReceivableHttpDao::loadAdvanceReceiptUsages(
    QString advanceId) const {
    return customerReceivableList<CustomerReceiptVo>(
        _requests, customerReceivableAdvances + QStringLiteral("/r/receipt_usage_list.ajax"),
        {{QStringLiteral("simple#advanceId"), JsonValue(advanceId)}});
}

QCoro::Task<std::optional<CustomerReceivableBillVo>> CustomerReceivableHttpDao::loadReceivable(
    QString id) const {
    return customerReceivableLoad<CustomerReceivableBillVo>(
        _requests, customerReceivableBills + QStringLiteral("/r/load.ajax"), std::move(id));
}

QCoro::Task<std::optional<CustomerReceiptVo>> CustomerReceivableHttpDao::loadReceipt(QString id) const {
    return customerReceivableLoad<CustomerReceiptVo>(
        _requests, customerReceivableReceipts + QStringLiteral("/r/load.ajax"), std::move(id));
}

QCoro::Task<std::optional<CustomerAdvanceVo>> CustomerReceivableHttpDao::loadAdvance(QString id) const {
    return customerReceivableLoad<CustomerAdvanceVo>(
        _requests, customerReceivableAdvances + QStringLiteral("/r/load.ajax"), std::move(id));
}

QCoro::Task<CommonMessage> CustomerReceivableHttpDao::saveReceivable(JsonValue bill) const {
    const QString path = savePath(customerReceivableBills, bill);
    return _requests.doSave(path, std::move(bill));
}

QCoro::Task<CommonMessage> CustomerReceivableHttpDao::saveReceipt(JsonValue receipt) const {
    const QString path = savePath(customerReceivableReceipts, receipt);
    return _requests.doSave(path, std::move(receipt));
}

QCoro::Task<CommonMessage> CustomerReceivableHttpDao::saveAdvance(JsonValue advance) const {
    const QString path = savePath(customerReceivableAdvances, advance);
    return _requests.doSave(path, std::move(advance));
}

QCoro::Task<CommonMessage> CustomerReceivableHttpDao::cancelReceivable(QString id) const {
    return _requests.postByUrl(customerReceivableBills + QStringLiteral("/d/cancel_list.do"),
                               {{QStringLiteral("listid"), JsonValue(id)}});
}

QCoro::Task<CommonMessage> CustomerReceivableHttpDao::cancelReceipt(QString id) const {
    return _requests.postByUrl(customerReceivableReceipts + QStringLiteral("/d/cancel_list.do"),
                               {{QStringLiteral("listid"), JsonValue(id)}});
}

QCoro::Task<CommonMessage> CustomerReceivableHttpDao::cancelAdvance(QString id) const {
    return _requests.postByUrl(customerReceivableAdvances + QStringLiteral("/d/cancel_list.do"),
                               {{QStringLiteral("listid"), JsonValue(id)}});
}

QCoro::Task<CommonMessage> CustomerReceivableHttpDao::syncReceivableAllocationSnapshot(QString id) const {
    return _requests.postByUrl(customerReceivableBills + QStringLiteral("/w/sync_allocation_snapshot.do"),
                               {{QStringLiteral("id"), JsonValue(id)}});
}
