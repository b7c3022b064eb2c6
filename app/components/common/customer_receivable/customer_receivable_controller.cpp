#include "components/common/customer_receivable/customer_receivable_controller.h"

#include "dao/customer_receivable_dao.h"
#include "utils/json_writer.h"

#include <QPointer>
#include <QSet>
#include <exception>
#include <utility>

namespace {

// Keeps the first document of each trimmed id; documents without id are all kept.
template <class T>
std::vector<T> receivableControllerDeduplicate(std::vector<T> documents) {
    std::vector<T> result;
    result.reserve(documents.size());
    QSet<QString> seen;
    for (T& document : documents) {
        const QString id = document.id.value_or(QString()).trimmed();
        if (!id.isEmpty()) {
            if (seen.contains(id))
                continue;
            seen.insert(id);
        }
        result.push_back(std::move(document));
    }
    return result;
}

void receivableControllerAddValue(JsonObject& parameters, const QString& key,
                                  const std::optional<QString>& text) {
    if (!text)
        return;
    const QString trimmed = text->trimmed();
    if (!trimmed.isEmpty())
        parameters.insert(key, trimmed);
}

template <class T>
void receivableControllerFill(std::optional<T>& read, const std::optional<T>& listed) {
    if (!read)
        read = listed;
}

struct ReceivableControllerSettledLoad {
    std::exception_ptr error;
};

// Runs a load to its end, keeping its failure for later.
QCoro::Task<ReceivableControllerSettledLoad> receivableControllerSettled(QCoro::Task<> task) {
    try {
        co_await std::move(task);
    } catch (...) {
        co_return ReceivableControllerSettledLoad{std::current_exception()};
    }
    co_return ReceivableControllerSettledLoad{};
}

}  // namespace

CustomerReceivableController::CustomerReceivableController(const CustomerReceivableDao& dao, QObject* parent)
    : QObject(parent), _dao(dao) {}

QCoro::Task<> CustomerReceivableController::loadSummaryBySearchParams(JsonObject parameters) {
    return loadSummary(std::move(parameters), false);
}

QCoro::Task<> CustomerReceivableController::showSummaryBySearchParams(JsonObject parameters) {
    return loadSummary(std::move(parameters), true);
}

QCoro::Task<> CustomerReceivableController::loadSummary(JsonObject parameters, bool show) {
    const int serial = ++_summaryRequest;
    _summaryLoading = true;
    Q_EMIT changed();
    QPointer<CustomerReceivableController> self(this);
    std::vector<CustomerReceivableSummaryVo> summaries;
    try {
        auto read = _dao.loadSummary(std::move(parameters));
        summaries = co_await std::move(read);
    } catch (...) {
        if (self && serial == _summaryRequest) {
            _summaryLoading = false;
            Q_EMIT changed();
        }
        throw;
    }
    if (!self || serial != _summaryRequest)
        co_return;
    _summaries = std::move(summaries);
    if (show)
        summaryVisible = true;
    _summaryLoading = false;
    Q_EMIT changed();
}

void CustomerReceivableController::hideSummary() {
    ++_summaryRequest;
    _summaryLoading = false;
    summaryVisible = false;
    _summaries = {};
    Q_EMIT changed();
}

JsonObject CustomerReceivableController::buildDocumentSearchParams(
    const std::optional<QString>& keyword, const QString& customerId, const std::optional<QString>& dateEnd,
    const QString& dateField, const std::optional<QString>& dateStart, const std::optional<QString>& status) {
    JsonObject parameters{{QStringLiteral("simple#customerId"), customerId},
                          {QStringLiteral("begin"), 0},
                          {QStringLiteral("pageSize"), pageSize}};
    receivableControllerAddValue(parameters, QStringLiteral("date#") + dateField + QStringLiteral("#>="),
                                 dateStart);
    receivableControllerAddValue(parameters, QStringLiteral("date#") + dateField + QStringLiteral("#<="),
                                 dateEnd);
    receivableControllerAddValue(parameters, QStringLiteral("like#code#3"), keyword);
    receivableControllerAddValue(parameters, QStringLiteral("simple#sts"), status);
    return parameters;
}

QString CustomerReceivableController::canonicalFilterSignature(const JsonObject& parameters) {
    JsonObject copy = parameters;
    copy.remove(u"begin");
    return JsonWriter::write(copy, JsonWriter::KeyOrder::Sorted);
}

QCoro::Task<> CustomerReceivableController::loadCustomerDocuments(QString customerId,
                                                                  CustomerFinanceDocumentType documentType,
                                                                  std::optional<QString> keyword,
                                                                  CustomerDocumentLoadOptions options) {
    const auto filterFor = [&](CustomerFinanceDocumentType kind) {
        return documentType == kind ? std::make_pair(keyword, options.status)
                                    : std::make_pair(std::optional<QString>(), std::optional<QString>());
    };
    std::vector<QCoro::Task<ReceivableControllerSettledLoad>> started;
    if (options.loadReceivables) {
        const auto [kindKeyword, kindStatus] = filterFor(CustomerFinanceDocumentType::receivable);
        PageReader<CustomerReceivableBillVo> read = [this](JsonObject p) {
            return _dao.loadReceivables(std::move(p));
        };
        auto load = loadDocumentPage(
            _receivables, std::move(read), QStringLiteral("receivableDate"), customerId, kindKeyword,
            options.receivableDateStart ? options.receivableDateStart : options.dateStart,
            options.receivableDateEnd ? options.receivableDateEnd : options.dateEnd, kindStatus,
            options.append);
        started.push_back(receivableControllerSettled(std::move(load)));
    }
    if (options.loadReceipts) {
        const auto [kindKeyword, kindStatus] = filterFor(CustomerFinanceDocumentType::receipt);
        PageReader<CustomerReceiptVo> read = [this](JsonObject p) { return _dao.loadReceipts(std::move(p)); };
        auto load = loadDocumentPage(
            _receipts, std::move(read), QStringLiteral("receiptDate"), customerId, kindKeyword,
            options.receiptDateStart ? options.receiptDateStart : options.dateStart,
            options.receiptDateEnd ? options.receiptDateEnd : options.dateEnd, kindStatus, options.append);
        started.push_back(receivableControllerSettled(std::move(load)));
    }
    if (options.loadAdvances) {
        const auto [kindKeyword, kindStatus] = filterFor(CustomerFinanceDocumentType::advance);
        PageReader<CustomerAdvanceVo> read = [this](JsonObject p) { return _dao.loadAdvances(std::move(p)); };
        auto load = loadDocumentPage(
            _advances, std::move(read), QStringLiteral("advanceDate"), customerId, kindKeyword,
            options.advanceDateStart ? options.advanceDateStart : options.dateStart,
            options.advanceDateEnd ? options.advanceDateEnd : options.dateEnd, kindStatus, options.append);
        started.push_back(receivableControllerSettled(std::move(load)));
    }
    std::exception_ptr failure;
    for (auto& load : started) {
        const ReceivableControllerSettledLoad settled = co_await std::move(load);
        if (settled.error && !failure)
            failure = settled.error;
    }
    if (failure)
        std::rethrow_exception(failure);
}

template <class T>
QCoro::Task<> CustomerReceivableController::loadDocumentPage(DocumentPages<T>& pages, PageReader<T> read,
                                                             QString dateField, QString customerId,
                                                             std::optional<QString> keyword,
                                                             std::optional<QString> dateStart,
                                                             std::optional<QString> dateEnd,
                                                             std::optional<QString> status, bool append) {
    JsonObject parameters =
        buildDocumentSearchParams(keyword, customerId, dateEnd, dateField, dateStart, status);
    const QString signature = canonicalFilterSignature(parameters);
    const bool appending = append && pages.signature == signature;
    parameters.insert(QStringLiteral("begin"),
                      appending ? static_cast<qint64>(pages.list.size()) : qint64(0));
    const int serial = ++pages.serial;
    pages.signature = signature;
    pages.loading = true;
    if (!appending) {
        pages.list = {};
        pages.hasMore = false;
    }
    Q_EMIT changed();

    QPointer<CustomerReceivableController> self(this);
    const auto current = [&] { return self && serial == pages.serial && pages.signature == signature; };
    std::vector<T> page;
    try {
        auto reading = read(std::move(parameters));
        page = co_await std::move(reading);
    } catch (...) {
        if (current()) {
            pages.loading = false;
            Q_EMIT changed();
        }
        throw;
    }
    if (!current())
        co_return;
    const bool full = page.size() == static_cast<size_t>(pageSize);
    std::vector<T> combined = appending ? pages.list : std::vector<T>();
    for (T& document : page)
        combined.push_back(std::move(document));
    pages.list = receivableControllerDeduplicate(std::move(combined));
    pages.hasMore = full;
    pages.loading = false;
    Q_EMIT changed();
}

QCoro::Task<CustomerReceivableBillVo> CustomerReceivableController::loadReceivableForDialog(
    CustomerReceivableBillVo listed) {
    const int serial = ++_receivableDetailRequest;
    _receivableDetail = listed;
    if (listed.id.value_or(QString()).isEmpty()) {
        Q_EMIT changed();
        co_return listed;
    }
    Q_EMIT changed();
    QPointer<CustomerReceivableController> self(this);
    std::optional<CustomerReceivableBillVo> read;
    try {
        auto reading = _dao.loadReceivable(*listed.id);
        read = co_await std::move(reading);
    } catch (...) {
        if (self && serial == _receivableDetailRequest)
            Q_EMIT changed();
        throw;
    }
    if (!self || serial != _receivableDetailRequest)
        co_return read ? *read : listed;
    CustomerReceivableBillVo detail = listed;
    if (read) {
        detail = std::move(*read);
        mergeReceivableDetail(detail, listed);
    }
    _receivableDetail = detail;
    Q_EMIT changed();
    co_return detail;
}

QCoro::Task<CustomerReceiptVo> CustomerReceivableController::loadReceiptForDialog(CustomerReceiptVo listed) {
    const int serial = ++_receiptDetailRequest;
    _receiptDetail = listed;
    if (listed.id.value_or(QString()).isEmpty()) {
        Q_EMIT changed();
        co_return listed;
    }
    Q_EMIT changed();
    QPointer<CustomerReceivableController> self(this);
    std::optional<CustomerReceiptVo> read;
    try {
        auto reading = _dao.loadReceipt(*listed.id);
        read = co_await std::move(reading);
    } catch (...) {
        if (self && serial == _receiptDetailRequest)
            Q_EMIT changed();
        throw;
    }
    if (!self || serial != _receiptDetailRequest)
        co_return read ? *read : listed;
    CustomerReceiptVo detail = listed;
    if (read) {
        detail = std::move(*read);
        mergeReceiptDetail(detail, listed);
    }
    _receiptDetail = detail;
    Q_EMIT changed();
    co_return detail;
}

QCoro::Task<CustomerAdvanceVo> CustomerReceivableController::loadAdvanceForDialog(CustomerAdvanceVo listed) {
    const int serial = ++_advanceDetailRequest;
    _advanceDetail = listed;
    if (listed.id.value_or(QString()).isEmpty()) {
        Q_EMIT changed();
        co_return listed;
    }
    Q_EMIT changed();
    QPointer<CustomerReceivableController> self(this);
    std::optional<CustomerAdvanceVo> read;
    try {
        auto reading = _dao.loadAdvance(*listed.id);
        read = co_await std::move(reading);
    } catch (...) {
        if (self && serial == _advanceDetailRequest)
            Q_EMIT changed();
        throw;
    }
    if (!self || serial != _advanceDetailRequest)
        co_return read ? *read : listed;
    CustomerAdvanceVo detail = listed;
    if (read) {
        detail = std::move(*read);
        mergeAdvanceDetail(detail, listed);
    }
    _advanceDetail = detail;
    Q_EMIT changed();
    co_return detail;
}

void CustomerReceivableController::mergeReceivableDetail(CustomerReceivableBillVo& read,
                                                         const CustomerReceivableBillVo& listed) {
    if (listed.sts == QStringLiteral("R") && read.sts != QStringLiteral("R"))
        read.sts = QStringLiteral("R");
    else
        receivableControllerFill(read.sts, listed.sts);
    receivableControllerFill(read.id, listed.id);
    receivableControllerFill(read.tenantId, listed.tenantId);
    receivableControllerFill(read.customerId, listed.customerId);
    receivableControllerFill(read.receivableDate, listed.receivableDate);
    receivableControllerFill(read.code, listed.code);
    receivableControllerFill(read.sendAmount, listed.sendAmount);
    receivableControllerFill(read.returnAmount, listed.returnAmount);
    receivableControllerFill(read.flowAmount, listed.flowAmount);
    receivableControllerFill(read.billDiscountAmount, listed.billDiscountAmount);
    receivableControllerFill(read.receivableAmount, listed.receivableAmount);
    receivableControllerFill(read.receivedAmount, listed.receivedAmount);
    receivableControllerFill(read.advanceOffsetAmount, listed.advanceOffsetAmount);
    receivableControllerFill(read.receiptDiscountAmount, listed.receiptDiscountAmount);
    receivableControllerFill(read.unpaidAmount, listed.unpaidAmount);
    receivableControllerFill(read.currency, listed.currency);
    receivableControllerFill(read.memo, listed.memo);
    receivableControllerFill(read.createUserId, listed.createUserId);
    receivableControllerFill(read.createDate, listed.createDate);
    receivableControllerFill(read.firstBelongItemId, listed.firstBelongItemId);
    receivableControllerFill(read.itemKindCount, listed.itemKindCount);
    receivableControllerFill(read.lineCount, listed.lineCount);
    receivableControllerFill(read.hasPricePermission, listed.hasPricePermission);
}

void CustomerReceivableController::mergeReceiptDetail(CustomerReceiptVo& read,
                                                      const CustomerReceiptVo& listed) {
    if (listed.sts == QStringLiteral("R") && read.sts != QStringLiteral("R"))
        read.sts = QStringLiteral("R");
    receivableControllerFill(read.id, listed.id);
    receivableControllerFill(read.tenantId, listed.tenantId);
    receivableControllerFill(read.customerId, listed.customerId);
    receivableControllerFill(read.receiptDate, listed.receiptDate);
    receivableControllerFill(read.code, listed.code);
    receivableControllerFill(read.useAdvance, listed.useAdvance);
    receivableControllerFill(read.receivedAmount, listed.receivedAmount);
    receivableControllerFill(read.advanceOffsetAmount, listed.advanceOffsetAmount);
    receivableControllerFill(read.discountAmount, listed.discountAmount);
    receivableControllerFill(read.processedAmount, listed.processedAmount);
    receivableControllerFill(read.currency, listed.currency);
    receivableControllerFill(read.receiptWay, listed.receiptWay);
    receivableControllerFill(read.invoiced, listed.invoiced);
    receivableControllerFill(read.invoiceDate, listed.invoiceDate);
    receivableControllerFill(read.invoiceNo, listed.invoiceNo);
    receivableControllerFill(read.invoiceAmount, listed.invoiceAmount);
    receivableControllerFill(read.invoiceMemo, listed.invoiceMemo);
    receivableControllerFill(read.memo, listed.memo);
    receivableControllerFill(read.createUserId, listed.createUserId);
    receivableControllerFill(read.createDate, listed.createDate);
    receivableControllerFill(read.applicationCount, listed.applicationCount);
    receivableControllerFill(read.hasPricePermission, listed.hasPricePermission);
}

void CustomerReceivableController::mergeAdvanceDetail(CustomerAdvanceVo& read,
                                                      const CustomerAdvanceVo& listed) {
    if (listed.sts == QStringLiteral("R") && read.sts != QStringLiteral("R"))
        read.sts = QStringLiteral("R");
    receivableControllerFill(read.id, listed.id);
    receivableControllerFill(read.tenantId, listed.tenantId);
    receivableControllerFill(read.customerId, listed.customerId);
    receivableControllerFill(read.advanceDate, listed.advanceDate);
    receivableControllerFill(read.code, listed.code);
    receivableControllerFill(read.advanceAmount, listed.advanceAmount);
    receivableControllerFill(read.offsetAmount, listed.offsetAmount);
    receivableControllerFill(read.balanceAmount, listed.balanceAmount);
    receivableControllerFill(read.currency, listed.currency);
    receivableControllerFill(read.receiptWay, listed.receiptWay);
    receivableControllerFill(read.memo, listed.memo);
    receivableControllerFill(read.createUserId, listed.createUserId);
    receivableControllerFill(read.createDate, listed.createDate);
    receivableControllerFill(read.hasPricePermission, listed.hasPricePermission);
}
