#include "components/common/customer_receivable/customer_receivable_screen_rules.h"

#include "components/common/customer_receivable/customer_finance_rules.h"
#include "components/common/customer_receivable/customer_receivable_print_data.h"
#include "components/common/customer_receivable/receivable_draft_controller.h"

#include <QSet>
#include <algorithm>
#include <map>

namespace {

std::optional<QDate> customerReceivableScreenDate(const QString& text) {
    const QDate date = QDate::fromString(text.trimmed(), QStringLiteral("yyyy-MM-dd"));
    return date.isValid() ? std::optional(date) : std::nullopt;
}

}  // namespace

CustomerReceivableDateRange customerReceivableQuickRange(CustomerReceivableQuickRange kind, const QDate& today) {
    const QDate firstOfMonth(today.year(), today.month(), 1);
    switch (kind) {
        case CustomerReceivableQuickRange::today:
            return {today, today};
        case CustomerReceivableQuickRange::lastMonth:
            return {firstOfMonth.addMonths(-1), firstOfMonth.addDays(-1)};
        case CustomerReceivableQuickRange::thisMonth:
            break;
    }
    return {firstOfMonth, firstOfMonth.addMonths(1).addDays(-1)};
}

std::optional<CustomerReceivableDateRange> customerReceivablePickedRange(const std::optional<QStringList>& dates,
                                                                        const QDate& today) {
    if (!dates || dates->size() < 2)
        return customerReceivableQuickRange(CustomerReceivableQuickRange::thisMonth, today);
    const std::optional<QDate> start = customerReceivableScreenDate(dates->first());
    const std::optional<QDate> end = customerReceivableScreenDate(dates->last());
    if (!start || !end)
        return std::nullopt;
    return CustomerReceivableDateRange{start, end};
}

std::vector<CustomerReceivableSourceEntry> customerReceivableSourceEntries(const ReceivableDraftController& draft) {
    const std::vector<CustomerReceivableSourceLineVo>& lines = draft.lines();
    std::vector<int> order(lines.size());
    for (size_t i = 0; i < lines.size(); ++i)
        order[i] = int(i);
    const auto dateOf = [&](int index) { return lines[size_t(index)].filledDate.value_or(QString()); };
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return dateOf(a) > dateOf(b); });

    std::vector<CustomerReceivableSourceEntry> entries;
    for (size_t at = 0; at < order.size();) {
        const QString date = dateOf(order[at]);
        size_t end = at;
        int selectable = 0;
        int selected = 0;
        while (end < order.size() && dateOf(order[end]) == date) {
            const CustomerReceivableSourceLineVo& line = lines[size_t(order[end])];
            if (ReceivableDraftController::isLineSelectable(line)) {
                ++selectable;
                if (draft.isSelected(*line.allocationId))
                    ++selected;
            }
            ++end;
        }
        CustomerReceivableSourceEntry day;
        day.day = true;
        day.date = date;
        day.lineCount = int(end - at);
        day.allSelected = selectable > 0 && selected == selectable;
        day.dayEnabled = !date.isEmpty() && selectable > 0;
        entries.push_back(day);
        for (; at < end; ++at) {
            CustomerReceivableSourceEntry line;
            line.date = date;
            line.lineIndex = order[at];
            entries.push_back(line);
        }
    }
    return entries;
}

QString customerReceivableSourceTypeText(const std::optional<QString>& allocType,
                                         const std::function<QString(const QString&)>& typeText) {
    if (!allocType || allocType->isEmpty())
        return QStringLiteral("-");
    if (*allocType == QStringLiteral("COT"))
        return QStringLiteral("订单退货");
    const QString text = typeText ? typeText(*allocType) : QString();
    return text.isEmpty() ? *allocType : text;
}

QString customerReceivableSettlementText(const CustomerReceivableSourceLineVo& line) {
    return ReceivableDraftController::isLineSelectable(line) ? QStringLiteral("可结算") : QStringLiteral("待定价");
}

bool customerReceivableAllSelected(const ReceivableDraftController& draft) {
    const QStringList available = draft.availableAllocationIds();
    return !available.isEmpty() &&
           std::all_of(available.begin(), available.end(), [&](const QString& id) { return draft.isSelected(id); });
}

std::vector<CustomerReceivableBillVo> customerReceiptFilteredBills(const std::vector<CustomerReceivableBillVo>& bills,
                                                                   const std::optional<QString>& rangeStart,
                                                                   const std::optional<QString>& rangeEnd,
                                                                   const QString& search) {
    const QString needle = search.trimmed().toLower();
    std::vector<CustomerReceivableBillVo> out;
    for (const CustomerReceivableBillVo& bill : bills) {
        const QString date = bill.receivableDate.value_or(QString());
        if (rangeStart && date < *rangeStart)
            continue;
        if (rangeEnd && date > *rangeEnd)
            continue;
        if (!needle.isEmpty() && !bill.code.value_or(QString()).toLower().contains(needle))
            continue;
        out.push_back(bill);
    }
    return out;
}

QString customerReceiptSelectAllText(const std::vector<CustomerReceivableBillVo>& filtered,
                                     const QStringList& selectedIds) {
    const bool all = !filtered.empty() && std::all_of(filtered.begin(), filtered.end(), [&](const auto& bill) {
        return bill.id && selectedIds.contains(*bill.id);
    });
    return all ? QStringLiteral("取消全选") : QStringLiteral("全选 %1 张").arg(filtered.size());
}

CustomerReceivableBillTableLayout customerReceivableBillTableLayout(CustomerReceivableBillTableMode mode,
                                                                    int availableWidth) {
    constexpr int product = 190;
    const int base = mode == CustomerReceivableBillTableMode::browse ? 1400 : 1580;
    const int width = std::max(base, availableWidth);
    return {width, product + (width - base)};
}

QString customerReceivableProductOverview(const CustomerReceivableBillVo& bill,
                                          const std::function<QString(const QString&)>& itemName) {
    if (!bill.firstBelongItemId || bill.firstBelongItemId->isEmpty())
        return QStringLiteral("-");
    QString name = itemName ? itemName(*bill.firstBelongItemId) : QString();
    if (name.isEmpty())
        name = *bill.firstBelongItemId;
    if (bill.itemKindCount && *bill.itemKindCount > 1)
        name += QStringLiteral(" 等 %1 种").arg(*bill.itemKindCount);
    return name;
}

std::optional<QString> customerReceivablePrintRefusal(const CustomerReceivableBillVo& bill, bool hasTemplates) {
    if (bill.sts == QStringLiteral("R"))
        return QStringLiteral("已撤销的应收单不能打印");
    if (!customerReceivableCanPrint(bill))
        return QStringLiteral("无金额查看权限，无法打印应收单");
    if (!hasTemplates)
        return QStringLiteral("未配置应收单打印模板");
    return std::nullopt;
}
