#pragma once

#include "model/biz/customer_finance_vo.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

class ReceivableDraftController;

// What the receivables screens decide without drawing: the movement ranges of the
// create-bill dialog and its day groups, the receipt dialog's bill filter, the bill table's
// widths and the refusals of the bill print.

// A movement-date range; a missing bound does not restrict.
struct CustomerReceivableDateRange {
    std::optional<QDate> start;
    std::optional<QDate> end;
    bool operator==(const CustomerReceivableDateRange&) const = default;
};

enum class CustomerReceivableQuickRange { today, lastMonth, thisMonth };

// "仅今天", "上月" (January gives December of the year before) and "本月".
CustomerReceivableDateRange customerReceivableQuickRange(CustomerReceivableQuickRange kind, const QDate& today);
// The range picker's answer: fewer than two dates is "本月"; none when the first or the last
// date does not read as yyyy-MM-dd (then nothing changes).
std::optional<CustomerReceivableDateRange> customerReceivablePickedRange(const std::optional<QStringList>& dates,
                                                                        const QDate& today);

// One entry of the create-bill dialog's line list: a day row or a line (its index in the
// draft's lines).
struct CustomerReceivableSourceEntry {
    bool day = false;
    QString date;              // the day's date text, empty when unknown
    int lineCount = 0;         // day rows: the lines of the day
    bool allSelected = false;  // day rows: every selectable line is ticked (none selectable: false)
    bool dayEnabled = false;   // day rows: a date and at least one selectable line
    int lineIndex = -1;        // line rows
};
// Lines by movement date descending as text (no date last, as empty), a day row heading
// each date's lines; lines of one day keep their list order.
std::vector<CustomerReceivableSourceEntry> customerReceivableSourceEntries(const ReceivableDraftController& draft);
// "订单退货" for "COT", else the type's text from `typeText` (empty: the code); "-" for none.
QString customerReceivableSourceTypeText(const std::optional<QString>& allocType,
                                         const std::function<QString(const QString&)>& typeText);
// "可结算" or "待定价".
QString customerReceivableSettlementText(const CustomerReceivableSourceLineVo& line);
// The header box: checked when some line is selectable and every selectable line ticked.
bool customerReceivableAllSelected(const ReceivableDraftController& draft);

// The receipt dialog's list: bills whose date lies in the range (text comparison, a
// missing date counting as empty) and whose number holds the trimmed, lower-cased search.
std::vector<CustomerReceivableBillVo> customerReceiptFilteredBills(const std::vector<CustomerReceivableBillVo>& bills,
                                                                   const std::optional<QString>& rangeStart,
                                                                   const std::optional<QString>& rangeEnd,
                                                                   const QString& search);
// "取消全选" when every listed bill is ticked, else "全选 N 张".
QString customerReceiptSelectAllText(const std::vector<CustomerReceivableBillVo>& filtered,
                                     const QStringList& selectedIds);

enum class CustomerReceivableBillTableMode { browse, receive };

struct CustomerReceivableBillTableLayout {
    int tableWidth = 0;
    int productWidth = 0;
};
// 1400 wide in browse mode and 1580 in receive mode with a product column of 190; a wider
// space goes to the product column, a narrower one scrolls.
CustomerReceivableBillTableLayout customerReceivableBillTableLayout(CustomerReceivableBillTableMode mode,
                                                                    int availableWidth);
// Product overview: "-" without item, else its name and " 等 N 种" for more than one kind.
QString customerReceivableProductOverview(const CustomerReceivableBillVo& bill,
                                          const std::function<QString(const QString&)>& itemName);

// Why a bill may not be printed, checked in order: cancelled, amounts hidden, no template.
std::optional<QString> customerReceivablePrintRefusal(const CustomerReceivableBillVo& bill,
                                                      bool hasTemplates);
