#pragma once

#include "model/biz/customer_finance_vo.h"
#include "utils/json_value.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

class CustomerReceivableDao;

enum class CustomerFinanceDocumentType { receivable, receipt, advance };

// Filter of one account tab's document load; the date range of a kind replaces the
// common one for that kind, the keyword and status apply to `documentType` only.
struct CustomerDocumentLoadOptions {
    bool append = false;
    std::optional<QString> dateStart;
    std::optional<QString> dateEnd;
    std::optional<QString> receivableDateStart;
    std::optional<QString> receivableDateEnd;
    std::optional<QString> receiptDateStart;
    std::optional<QString> receiptDateEnd;
    std::optional<QString> advanceDateStart;
    std::optional<QString> advanceDateEnd;
    bool loadReceivables = true;
    bool loadReceipts = true;
    bool loadAdvances = true;
    std::optional<QString> status;
};

// The server data of the receivables screens: the per-customer overview figures, one
// customer's paged bills, receipts and advances, and the full record of one document.
// Overlapping loads carry serials (and document pages their filter signature): only the
// newest reply of a kind changes anything. Lists are replaced, never changed in place.
class CustomerReceivableController : public QObject {
    Q_OBJECT
public:
    static constexpr int pageSize = 50;

    explicit CustomerReceivableController(const CustomerReceivableDao& dao, QObject* parent = nullptr);

    bool summaryVisible = false;
    bool summaryLoading() const { return _summaryLoading; }
    const std::vector<CustomerReceivableSummaryVo>& summaries() const { return _summaries; }

    bool receivablesLoading() const { return _receivables.loading; }
    bool receiptsLoading() const { return _receipts.loading; }
    bool advancesLoading() const { return _advances.loading; }
    const std::vector<CustomerReceivableBillVo>& receivables() const { return _receivables.list; }
    const std::vector<CustomerReceiptVo>& receipts() const { return _receipts.list; }
    const std::vector<CustomerAdvanceVo>& advances() const { return _advances.list; }
    bool hasMoreReceivables() const { return _receivables.hasMore; }
    bool hasMoreReceipts() const { return _receipts.hasMore; }
    bool hasMoreAdvances() const { return _advances.hasMore; }
    const std::optional<CustomerReceivableBillVo>& receivableDetail() const { return _receivableDetail; }
    const std::optional<CustomerReceiptVo>& receiptDetail() const { return _receiptDetail; }
    const std::optional<CustomerAdvanceVo>& advanceDetail() const { return _advanceDetail; }

    // Overview figures. Failures pass on after the flags are reset.
    QCoro::Task<> loadSummaryBySearchParams(JsonObject parameters);
    QCoro::Task<> showSummaryBySearchParams(JsonObject parameters);
    void hideSummary();

    QCoro::Task<> loadCustomerDocuments(QString customerId, CustomerFinanceDocumentType documentType,
                                        std::optional<QString> keyword,
                                        CustomerDocumentLoadOptions options = {});

    QCoro::Task<CustomerReceivableBillVo> loadReceivableForDialog(CustomerReceivableBillVo listed);
    QCoro::Task<CustomerReceiptVo> loadReceiptForDialog(CustomerReceiptVo listed);
    QCoro::Task<CustomerAdvanceVo> loadAdvanceForDialog(CustomerAdvanceVo listed);

    // The request map of a document page, in the order the server expects.
    static JsonObject buildDocumentSearchParams(const std::optional<QString>& keyword,
                                                const QString& customerId,
                                                const std::optional<QString>& dateEnd,
                                                const QString& dateField,
                                                const std::optional<QString>& dateStart,
                                                const std::optional<QString>& status);
    // Sorted-key JSON of the map without "begin".
    static QString canonicalFilterSignature(const JsonObject& parameters);

    static void mergeReceivableDetail(CustomerReceivableBillVo& read, const CustomerReceivableBillVo& listed);
    static void mergeReceiptDetail(CustomerReceiptVo& read, const CustomerReceiptVo& listed);
    static void mergeAdvanceDetail(CustomerAdvanceVo& read, const CustomerAdvanceVo& listed);

Q_SIGNALS:
    void changed();

private:
    template <class T>
    struct DocumentPages {
        std::vector<T> list;
        bool loading = false;
        bool hasMore = false;
        int serial = 0;
        std::optional<QString> signature;
    };
    template <class T>
    using PageReader = std::function<QCoro::Task<std::vector<T>>(JsonObject)>;

    QCoro::Task<> loadSummary(JsonObject parameters, bool show);
    template <class T>
    QCoro::Task<> loadDocumentPage(DocumentPages<T>& pages, PageReader<T> read, QString dateField,
                                   QString customerId, std::optional<QString> keyword,
                                   std::optional<QString> dateStart, std::optional<QString> dateEnd,
                                   std::optional<QString> status, bool append);

    const CustomerReceivableDao& _dao;
    int _summaryRequest = 0;
    bool _summaryLoading = false;
    std::vector<CustomerReceivableSummaryVo> _summaries;
    DocumentPages<CustomerReceivableBillVo> _receivables;
    DocumentPages<CustomerReceiptVo> _receipts;
    DocumentPages<CustomerAdvanceVo> _advances;
    int _receivableDetailRequest = 0;
    int _receiptDetailRequest = 0;
    int _advanceDetailRequest = 0;
    std::optional<CustomerReceivableBillVo> _receivableDetail;
    std::optional<CustomerReceiptVo> _receiptDetail;
    std::optional<CustomerAdvanceVo> _advanceDetail;
};
