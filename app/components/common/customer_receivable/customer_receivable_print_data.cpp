#include "components/common/customer_receivable/customer_receivable_print_data.h"

#include "components/common/customer_receivable/customer_finance_rules.h"
#include "utils/decimal.h"
#include "utils/iso_date_time.h"
#include "utils/num_utils.h"

#include <QDate>
#include <QStringList>
#include <algorithm>
#include <vector>

namespace {

std::optional<QString> receivablePrintNonEmpty(const std::optional<QString>& text) {
    if (!text)
        return std::nullopt;
    const QString trimmed = text->trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

std::optional<QDate> receivablePrintReadDate(const QString& text) {
    const std::optional<IsoDateTime> parsed = IsoDateTime::tryParse(text);
    if (!parsed)
        return std::nullopt;
    return QDate(parsed->year(), parsed->month(), parsed->day());
}

std::optional<QString> receivablePrintNormalizedDate(const std::optional<QString>& text) {
    const std::optional<QString> value = receivablePrintNonEmpty(text);
    if (!value)
        return std::nullopt;
    const std::optional<QDate> date = receivablePrintReadDate(*value);
    return date ? customerFinanceDateText(*date) : *value;
}

QString receivablePrintShortDate(const QString& text) {
    const std::optional<QDate> date = receivablePrintReadDate(text);
    if (!date)
        return text;
    return QStringLiteral("%1-%2")
        .arg(date->month(), 2, 10, QLatin1Char('0'))
        .arg(date->day(), 2, 10, QLatin1Char('0'));
}

// Server text must never leave the documents folder or break the file system: path and
// reserved characters, and control characters, become "_".
QString receivablePrintSafeFileName(const QString& text) {
    QString safe = text;
    for (QChar& c : safe) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || QStringView(u"\\/:*?\"<>|").contains(c))
            c = QLatin1Char('_');
    }
    return safe.trimmed();
}

QString receivablePrintMoneyText(const std::optional<Decimal>& amount) {
    return NumUtils::DecimalToString(amount, 2);
}

QString receivablePrintQuantityText(const std::optional<Decimal>& quantity,
                                    const std::optional<QString>& unitId,
                                    const CustomerReceivableUnitName& unitName) {
    if (!quantity)
        return QString();
    return NumUtils::DecimalToString(quantity, 4) + unitName(unitId);
}

}  // namespace

bool customerReceivableCanPrint(const CustomerReceivableBillVo& bill) {
    if (bill.sts == QStringLiteral("R") || bill.hasPricePermission == false)
        return false;
    if (!customerReceivableBillAmountVisible(bill))
        return false;
    return std::all_of(bill.lines.begin(), bill.lines.end(), [](const CustomerReceivableBillLineVo& line) {
        return line.hasPricePermission != false && line.sourceAmount.has_value();
    });
}

QString buildCustomerReceivablePdfFileName(const CustomerReceivableBillVo& bill) {
    QStringList dates;
    for (const CustomerReceivableBillLineVo& line : bill.lines) {
        if (const std::optional<QString> date = receivablePrintNormalizedDate(line.filledDate))
            dates.append(*date);
    }
    std::sort(dates.begin(), dates.end(), [](const QString& a, const QString& b) {
        return QString::compare(a, b, Qt::CaseSensitive) < 0;
    });
    QString datePart;
    if (!dates.isEmpty()) {
        datePart = dates.first() == dates.last()
                       ? receivablePrintShortDate(dates.first())
                       : receivablePrintShortDate(dates.first()) + QStringLiteral("至") +
                             receivablePrintShortDate(dates.last());
    } else if (const std::optional<QString> billDate = receivablePrintNormalizedDate(bill.receivableDate)) {
        datePart = receivablePrintShortDate(*billDate);
    }
    const QString number = receivablePrintNonEmpty(bill.code).value_or(
        receivablePrintNonEmpty(bill.id).value_or(QStringLiteral("未编号")));
    return receivablePrintSafeFileName(QStringLiteral("应收单") + datePart + QLatin1Char(' ') + number) +
           QStringLiteral(".pdf");
}

JsonObject buildCustomerReceivablePrintData(const CustomerReceivableBillVo& bill,
                                            const CustomerReceivableAllocTypeText& allocTypeText,
                                            const std::optional<QString>& companyName,
                                            const CustomerReceivableUnitName& unitName,
                                            const QDateTime& now) {
    // Quantity totals per unit, in the order the units were first met.
    std::vector<std::pair<std::optional<QString>, Decimal>> unitTotals;
    JsonArray dataList;
    for (const CustomerReceivableBillLineVo& line : bill.lines) {
        if (line.amount) {
            auto total = std::find_if(unitTotals.begin(), unitTotals.end(),
                                      [&](const auto& entry) { return entry.first == line.unitId; });
            if (total == unitTotals.end())
                unitTotals.emplace_back(line.unitId, *line.amount);
            else
                total->second += *line.amount;
        }
        JsonObject map = line.toJson().toObject();
        map.insert(QStringLiteral("allocTypeText"), allocTypeText(line.allocType));
        map.insert(QStringLiteral("quantityText"),
                   receivablePrintQuantityText(line.amount, line.unitId, unitName));
        map.insert(QStringLiteral("singlePriceText"), receivablePrintMoneyText(line.singlePrice));
        map.insert(QStringLiteral("sourceAmountText"), receivablePrintMoneyText(line.sourceAmount));
        dataList.append(std::move(map));
    }
    QStringList quantities;
    for (const auto& [unitId, total] : unitTotals) {
        const QString text = receivablePrintQuantityText(total, unitId, unitName);
        if (!text.isEmpty())
            quantities.append(text);
    }

    JsonObject data = bill.toJson().toObject();
    data.insert(QStringLiteral("companyName"), companyName ? JsonValue(*companyName) : JsonValue());
    data.insert(QStringLiteral("customer"), bill.customerId ? JsonValue(*bill.customerId) : JsonValue());
    data.insert(QStringLiteral("printTimeText"),
                QString(customerFinanceDateText(now.date()) + QLatin1Char(' ') +
                        now.time().toString(QStringLiteral("HH:mm:ss"))));
    data.insert(QStringLiteral("dataList"), std::move(dataList));
    data.insert(QStringLiteral("quantitySummaryText"),
                quantities.isEmpty() ? QStringLiteral("0") : quantities.join(QStringLiteral(" / ")));
    const std::pair<const char*, const std::optional<Decimal>*> moneyTexts[] = {
        {"sendAmountText", &bill.sendAmount},
        {"returnAmountText", &bill.returnAmount},
        {"flowAmountText", &bill.flowAmount},
        {"billDiscountAmountText", &bill.billDiscountAmount},
        {"receivableAmountText", &bill.receivableAmount},
        {"receivedAmountText", &bill.receivedAmount},
        {"advanceOffsetAmountText", &bill.advanceOffsetAmount},
        {"receiptDiscountAmountText", &bill.receiptDiscountAmount},
        {"unpaidAmountText", &bill.unpaidAmount},
    };
    for (const auto& [key, amount] : moneyTexts)
        data.insert(QString::fromLatin1(key), receivablePrintMoneyText(*amount));
    return data;
}
