#include "components/common/customer_receivable/customer_receivable_summary_rules.h"

#include "components/common/customer_receivable/customer_finance_rules.h"
#include "components/common/search_data/search_vo.h"

#include <memory>

namespace {

SearchVoPtr receivableSummaryDateVo(const QString& key, const QString& name,
                                    const std::optional<QString>& date) {
    return std::make_shared<DateStrSearchVo>(key, name, date.value_or(QString()), false);
}

std::optional<QString> receivableSummaryDateOf(const SearchDataHolder& holder, const QString& key) {
    const SearchVoPtr vo = holder[key];
    if (!vo || !vo->value().isString())
        return std::nullopt;
    return vo->value().toString();
}

}  // namespace

CustomerReceivableSummaryRowRules CustomerReceivableSummaryRowRules::of(
    const CustomerReceivableSummaryVo& summary) {
    CustomerReceivableSummaryRowRules rules;
    rules.hasCustomer = summary.customerId && !summary.customerId->isEmpty();
    rules.amountsVisible = customerReceivableSummaryAmountsVisible(summary);
    const bool open = rules.hasCustomer && rules.amountsVisible;
    rules.canCreate =
        open && summary.pendingReceivableAmount->signum() > 0 && summary.pendingLineCount.value_or(0) > 0;
    rules.canReceive = open && summary.unpaidAmount->signum() > 0;
    rules.canRecordAdvance = open;
    rules.canView = rules.hasCustomer;
    return rules;
}

QString CustomerReceivableSummaryRowRules::amountText(const std::optional<Decimal>& amount) const {
    return amountsVisible ? customerReceivableTableAmount(amount, true) : QStringLiteral("***");
}

QList<SearchVoPtr> customerReceivableDefaultStatisticsDateSearchVos(const QDate& today) {
    return {receivableSummaryDateVo(QString::fromLatin1(CustomerReceivableSearchDataHolder::startKey),
                                    QStringLiteral("统计起始日期"),
                                    customerFinanceDateText(QDate(today.year(), 1, 1)))};
}

CustomerReceivableSearchDataHolder::CustomerReceivableSearchDataHolder(const QDate& today, QObject* parent)
    : SearchDataHolder({}, customerReceivableDefaultStatisticsDateSearchVos(today), parent) {}

std::optional<QString> CustomerReceivableSearchDataHolder::statisticsStartDate() const {
    return receivableSummaryDateOf(*this, QString::fromLatin1(startKey));
}

std::optional<QString> CustomerReceivableSearchDataHolder::statisticsEndDate() const {
    return receivableSummaryDateOf(*this, QString::fromLatin1(endKey));
}

void CustomerReceivableSearchDataHolder::setStatisticsStartDate(const std::optional<QString>& date) {
    set(receivableSummaryDateVo(QString::fromLatin1(startKey), QStringLiteral("统计起始日期"), date));
    markChanged();
}

void CustomerReceivableSearchDataHolder::setStatisticsEndDate(const std::optional<QString>& date) {
    set(receivableSummaryDateVo(QString::fromLatin1(endKey), QStringLiteral("统计结束日期"), date));
    markChanged();
}

QCoro::Task<bool> refreshCustomerBalanceIfChanged(std::optional<QVariant> result,
                                                  std::function<QCoro::Task<>()> refresh) {
    if (!result || result->typeId() != QMetaType::Bool || !result->toBool())
        co_return false;
    auto refreshing = refresh();
    co_await std::move(refreshing);
    co_return true;
}
