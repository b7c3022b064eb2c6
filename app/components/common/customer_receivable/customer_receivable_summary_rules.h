#pragma once

#include "components/common/search_data/search_data_holder.h"
#include "model/biz/customer_finance_vo.h"

#include <QDate>
#include <QString>
#include <QVariant>
#include <functional>
#include <optional>

// What a row of the receivables page offers, decided from its summary record.
struct CustomerReceivableSummaryRowRules {
    bool hasCustomer = false;
    bool amountsVisible = false;
    bool canCreate = false;
    bool canReceive = false;
    bool canRecordAdvance = false;
    bool canView = false;

    static CustomerReceivableSummaryRowRules of(const CustomerReceivableSummaryVo& summary);
    // "***" unless the row's amounts are visible, else the exact text.
    QString amountText(const std::optional<Decimal>& amount) const;
};

// The receivables page's search conditions, with the statistics dates under
// "date#filledDate#>=" and "date#filledDate#<=". Starts from 1 January of `today`'s year.
class CustomerReceivableSearchDataHolder : public SearchDataHolder {
    Q_OBJECT
public:
    static constexpr const char* startKey = "date#filledDate#>=";
    static constexpr const char* endKey = "date#filledDate#<=";

    explicit CustomerReceivableSearchDataHolder(const QDate& today, QObject* parent = nullptr);

    std::optional<QString> statisticsStartDate() const;
    std::optional<QString> statisticsEndDate() const;
    // An empty or absent date removes the condition; the holder is marked changed either way.
    void setStatisticsStartDate(const std::optional<QString>& date);
    void setStatisticsEndDate(const std::optional<QString>& date);
};

// The default condition: "统计起始日期" on 1 January of the year.
QList<SearchVoPtr> customerReceivableDefaultStatisticsDateSearchVos(const QDate& today);

// True (after awaiting `refresh`) only when the dialog answered exactly true.
QCoro::Task<bool> refreshCustomerBalanceIfChanged(std::optional<QVariant> result,
                                                  std::function<QCoro::Task<>()> refresh);
