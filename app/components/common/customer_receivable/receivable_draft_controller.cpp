#include "components/common/customer_receivable/receivable_draft_controller.h"

#include "components/common/customer_receivable/customer_finance_rules.h"

#include <QSet>

namespace {

bool receivableDraftHasId(const std::optional<QString>& id) {
    return id && !id->isEmpty();
}

}  // namespace

Decimal CustomerReceivableCalculator::sendAmountFor(const std::optional<QString>& allocType,
                                                    const std::optional<Decimal>& amount) {
    return allocType == QStringLiteral("CO") ? absolute(amount) : Decimal();
}

Decimal CustomerReceivableCalculator::returnAmountFor(const std::optional<QString>& allocType,
                                                      const std::optional<Decimal>& amount) {
    return allocType == QStringLiteral("ROT") || allocType == QStringLiteral("COT") ? absolute(amount)
                                                                                    : Decimal();
}

Decimal CustomerReceivableCalculator::absolute(const std::optional<Decimal>& amount) {
    return amount ? amount->abs() : Decimal();
}

JsonValue CustomerReceivableCreateRequest::toJson() const {
    JsonObject json;
    json.insert(QStringLiteral("customerId"), bill.customerId ? JsonValue(*bill.customerId) : JsonValue());
    if (bill.receivableDate)
        json.insert(QStringLiteral("receivableDate"), *bill.receivableDate);
    if (bill.code)
        json.insert(QStringLiteral("code"), *bill.code);
    json.insert(QStringLiteral("receivableAmount"), bill.receivableAmount.value_or(Decimal()).toString());
    json.insert(QStringLiteral("currency"), QStringLiteral("CNY"));
    if (bill.memo)
        json.insert(QStringLiteral("memo"), *bill.memo);
    JsonArray lines;
    for (const CustomerReceivableBillLineVo& line : bill.lines)
        lines.append(JsonObject{{QStringLiteral("allocationId"),
                                 line.allocationId ? JsonValue(*line.allocationId) : JsonValue()}});
    json.insert(QStringLiteral("lines"), std::move(lines));
    return json;
}

ReceivableDraftController::ReceivableDraftController(QString customerId)
    : customerId(std::move(customerId)) {}

ReceivableDraftController& ReceivableDraftController::replaceLines(
    const std::vector<CustomerReceivableSourceLineVo>& lines) {
    _lines.clear();
    QSet<QString> seen;
    for (const CustomerReceivableSourceLineVo& line : lines) {
        if (!receivableDraftHasId(line.allocationId) || seen.contains(*line.allocationId))
            continue;
        seen.insert(*line.allocationId);
        _lines.push_back(line);
    }
    const QStringList available = availableAllocationIds();
    _selectedAllocationIds.removeIf([&](const QString& id) { return !available.contains(id); });
    syncReceivableAmountIfAutomatic();
    return *this;
}

bool ReceivableDraftController::isLineSelectable(const CustomerReceivableSourceLineVo& line) {
    if (!receivableDraftHasId(line.allocationId))
        return false;
    if (line.settlementEligible)
        return *line.settlementEligible;
    if (line.pricingPending)
        return !*line.pricingPending;
    return line.sourceAmount && !line.sourceAmount->isZero();
}

QStringList ReceivableDraftController::availableAllocationIds() const {
    QStringList ids;
    for (const CustomerReceivableSourceLineVo& line : _lines) {
        if (isLineSelectable(line))
            ids.append(*line.allocationId);
    }
    return ids;
}

std::vector<CustomerReceivableSourceLineVo> ReceivableDraftController::selectedLines() const {
    std::vector<CustomerReceivableSourceLineVo> selected;
    for (const CustomerReceivableSourceLineVo& line : _lines) {
        if (_selectedAllocationIds.contains(*line.allocationId))
            selected.push_back(line);
    }
    return selected;
}

ReceivableDraftController& ReceivableDraftController::toggleLine(const QString& allocationId) {
    if (!availableAllocationIds().contains(allocationId))
        return *this;
    if (!_selectedAllocationIds.removeOne(allocationId))
        _selectedAllocationIds.append(allocationId);
    syncReceivableAmountIfAutomatic();
    return *this;
}

ReceivableDraftController& ReceivableDraftController::selectDate(const QString& filledDate, bool selected) {
    for (const CustomerReceivableSourceLineVo& line : _lines) {
        if (line.filledDate != filledDate || !isLineSelectable(line))
            continue;
        if (selected && !_selectedAllocationIds.contains(*line.allocationId))
            _selectedAllocationIds.append(*line.allocationId);
        else if (!selected)
            _selectedAllocationIds.removeAll(*line.allocationId);
    }
    syncReceivableAmountIfAutomatic();
    return *this;
}

ReceivableDraftController& ReceivableDraftController::selectAll(bool selected) {
    _selectedAllocationIds = selected ? availableAllocationIds() : QStringList();
    syncReceivableAmountIfAutomatic();
    return *this;
}

ReceivableDraftController& ReceivableDraftController::setReceivableAmount(const Decimal& amount) {
    _receivableAmount = amount;
    _receivableAmountManual = true;
    return *this;
}

Decimal ReceivableDraftController::sendAmount() const {
    Decimal sum;
    for (const CustomerReceivableSourceLineVo& line : selectedLines())
        sum += CustomerReceivableCalculator::sendAmountFor(line.allocType, line.sourceAmount);
    return sum;
}

Decimal ReceivableDraftController::returnAmount() const {
    Decimal sum;
    for (const CustomerReceivableSourceLineVo& line : selectedLines())
        sum += CustomerReceivableCalculator::returnAmountFor(line.allocType, line.sourceAmount);
    return sum;
}

Decimal ReceivableDraftController::flowAmount() const {
    return sendAmount() - returnAmount();
}

void ReceivableDraftController::syncReceivableAmountIfAutomatic() {
    if (!_receivableAmountManual)
        _receivableAmount = flowAmount();
}

CustomerReceivableValidationResult ReceivableDraftController::validate() const {
    if (_selectedAllocationIds.isEmpty())
        return CustomerReceivableValidationResult::invalid(QStringLiteral("请至少选择一条发货/退货记录"));
    const Decimal send = sendAmount();
    const Decimal returned = returnAmount();
    if (send <= returned)
        return CustomerReceivableValidationResult::invalid(QStringLiteral("退货金额必须小于发货金额"));
    if (_receivableAmount.signum() <= 0 || _receivableAmount > send - returned)
        return CustomerReceivableValidationResult::invalid(
            QStringLiteral("本单实际应收必须大于零且不能超过发货净额"));
    return CustomerReceivableValidationResult::ok();
}

CustomerReceivableCreateRequest ReceivableDraftController::buildRequest() const {
    CustomerReceivableCreateRequest request;
    CustomerReceivableBillVo& bill = request.bill;
    bill.customerId = customerId;
    bill.receivableDate = receivableDate;
    bill.code = code;
    bill.receivableAmount = _receivableAmount;
    bill.currency = QStringLiteral("CNY");
    bill.memo = memo;
    for (const CustomerReceivableSourceLineVo& line : selectedLines()) {
        CustomerReceivableBillLineVo billLine;
        billLine.allocationId = line.allocationId;
        bill.lines.push_back(std::move(billLine));
    }
    return request;
}

QString customerReceivableDefaultCode(const QDateTime& now) {
    return QStringLiteral("YS") + customerFinanceDateTimeDigits(now);
}

QString customerReceivableNormalizeCode(const QString& text, const QDateTime& now) {
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? customerReceivableDefaultCode(now) : trimmed;
}
