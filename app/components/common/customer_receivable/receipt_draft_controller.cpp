#include "components/common/customer_receivable/receipt_draft_controller.h"

#include "components/common/customer_receivable/customer_finance_rules.h"
#include "utils/errors.h"

#include <QHash>
#include <QSet>
#include <algorithm>

namespace {

const Decimal& receiptDraftMin(const Decimal& a, const Decimal& b) {
    return a < b ? a : b;
}

void receiptDraftCheckNotNegative(const Decimal& received, const Decimal& advance, const Decimal& discount) {
    if (received.isNegative())
        throw ArgumentError(QStringLiteral("本次到账金额不能为负数"));
    if (advance.isNegative())
        throw ArgumentError(QStringLiteral("本次预收抵扣金额不能为负数"));
    if (discount.isNegative())
        throw ArgumentError(QStringLiteral("本次优惠金额不能为负数"));
}

QString receiptDraftSumMessage() {
    return QStringLiteral("本次到账、预收抵扣和优惠金额合计不能超过所选未收金额");
}

// Present and not empty.
bool receiptDraftHasId(const std::optional<QString>& id) {
    return id && !id->isEmpty();
}

// Missing texts sort after every present one.
int receiptDraftCompareText(const std::optional<QString>& a, const std::optional<QString>& b) {
    if (!a && !b)
        return 0;
    if (!a)
        return 1;
    if (!b)
        return -1;
    return QString::compare(*a, *b, Qt::CaseSensitive);
}

CustomerReceiptApplicationVo receiptDraftApplication(const CustomerReceivableBillVo& bill,
                                                     const Decimal& before, const Decimal& received,
                                                     const Decimal& advance, const Decimal& discount,
                                                     const Decimal& after, qint64 orderby) {
    CustomerReceiptApplicationVo application;
    application.receivableId = bill.id;
    application.beforeUnpaidAmount = before;
    application.currentReceivedAmount = received;
    application.currentAdvanceOffsetAmount = advance;
    application.discountAmount = discount;
    application.afterUnpaidAmount = after;
    application.orderby = orderby;
    application.receivableCode = bill.code;
    application.receivableDate = bill.receivableDate;
    return application;
}

}  // namespace

std::vector<CustomerReceivableBillVo> CustomerReceiptAllocationEngine::sortedBills(
    const std::vector<CustomerReceivableBillVo>& bills) {
    std::vector<size_t> order(bills.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        if (const int byDate = receiptDraftCompareText(bills[a].receivableDate, bills[b].receivableDate))
            return byDate < 0;
        if (const int byId = receiptDraftCompareText(bills[a].id, bills[b].id))
            return byId < 0;
        return a < b;
    });
    std::vector<CustomerReceivableBillVo> sorted;
    sorted.reserve(bills.size());
    for (size_t index : order)
        sorted.push_back(bills[index]);
    return sorted;
}

Decimal CustomerReceiptAllocationEngine::unpaid(const CustomerReceivableBillVo& bill) {
    const Decimal value = bill.unpaidAmount.value_or(Decimal());
    if (value.isNegative())
        throw ArgumentError(QStringLiteral("应收单未收金额不能为负数"));
    return value;
}

std::vector<CustomerReceiptApplicationVo> CustomerReceiptAllocationEngine::allocate(
    const std::vector<CustomerReceivableBillVo>& bills, const Decimal& receivedAmount,
    const Decimal& advanceOffsetAmount, const Decimal& discountAmount) const {
    receiptDraftCheckNotNegative(receivedAmount, advanceOffsetAmount, discountAmount);
    const std::vector<CustomerReceivableBillVo> sorted = sortedBills(bills);
    Decimal unpaidTotal;
    for (const CustomerReceivableBillVo& bill : sorted)
        unpaidTotal += unpaid(bill);
    if (receivedAmount + advanceOffsetAmount + discountAmount > unpaidTotal)
        throw ArgumentError(receiptDraftSumMessage());

    Decimal received = receivedAmount;
    Decimal advance = advanceOffsetAmount;
    Decimal discount = discountAmount;
    std::vector<CustomerReceiptApplicationVo> applications;
    applications.reserve(sorted.size());
    for (size_t i = 0; i < sorted.size(); ++i) {
        const Decimal before = unpaid(sorted[i]);
        const Decimal receivedPart = receiptDraftMin(received, before);
        received -= receivedPart;
        Decimal left = before - receivedPart;
        const Decimal advancePart = receiptDraftMin(advance, left);
        advance -= advancePart;
        left -= advancePart;
        const Decimal discountPart = receiptDraftMin(discount, left);
        discount -= discountPart;
        left -= discountPart;
        if (discountPart.signum() > 0 && !left.isZero())
            throw ArgumentError(QStringLiteral("尾差优惠只能用于结清应收单"));
        applications.push_back(receiptDraftApplication(sorted[i], before, receivedPart, advancePart,
                                                       discountPart, left, static_cast<qint64>(i + 1)));
    }
    if (!received.isZero() || !advance.isZero() || !discount.isZero())
        throw ArgumentError(QStringLiteral("本次处理金额无法分配到所选应收单"));
    return applications;
}

JsonValue CustomerReceiptCreateRequest::toJson() const {
    JsonObject json;
    const auto putText = [&json](const QString& key, const std::optional<QString>& value) {
        if (value)
            json.insert(key, *value);
    };
    putText(QStringLiteral("customerId"), receipt.customerId);
    putText(QStringLiteral("receiptDate"), receipt.receiptDate);
    putText(QStringLiteral("code"), receipt.code);
    json.insert(QStringLiteral("currency"), QStringLiteral("CNY"));
    putText(QStringLiteral("useAdvance"), receipt.useAdvance);
    putText(QStringLiteral("receiptWay"), receipt.receiptWay);
    putText(QStringLiteral("invoiced"), receipt.invoiced);
    putText(QStringLiteral("invoiceDate"), receipt.invoiceDate);
    putText(QStringLiteral("invoiceNo"), receipt.invoiceNo);
    if (receipt.invoiceAmount)
        json.insert(QStringLiteral("invoiceAmount"), receipt.invoiceAmount->toString());
    putText(QStringLiteral("invoiceMemo"), receipt.invoiceMemo);
    putText(QStringLiteral("memo"), receipt.memo);
    JsonArray applications;
    for (const CustomerReceiptApplicationVo& application : receipt.applications) {
        applications.append(JsonObject{
            {QStringLiteral("receivableId"),
             application.receivableId ? JsonValue(*application.receivableId) : JsonValue()},
            {QStringLiteral("currentReceivedAmount"),
             application.currentReceivedAmount.value_or(Decimal()).toString()},
            {QStringLiteral("currentAdvanceOffsetAmount"),
             application.currentAdvanceOffsetAmount.value_or(Decimal()).toString()},
            {QStringLiteral("discountAmount"), application.discountAmount.value_or(Decimal()).toString()},
        });
    }
    json.insert(QStringLiteral("applications"), std::move(applications));
    return json;
}

ReceiptDraftController::ReceiptDraftController(const Decimal& availableAdvance, QString customerId,
                                               Options options)
    : customerId(std::move(customerId))
    , receiptDate(std::move(options.receiptDate))
    , code(std::move(options.code))
    , invoiced(std::move(options.invoiced))
    , _availableAdvance(availableAdvance) {
    if (availableAdvance.isNegative())
        throw ArgumentError(QStringLiteral("可用预收款不能为负数"));
}

ReceiptDraftController& ReceiptDraftController::replaceBills(
    const std::vector<CustomerReceivableBillVo>& bills) {
    const QString before = selectedSignature();
    _bills.clear();
    QSet<QString> kept;
    for (const CustomerReceivableBillVo& bill : bills) {
        if (!receiptDraftHasId(bill.id) || bill.unpaidAmount.value_or(Decimal()).signum() <= 0 ||
            kept.contains(*bill.id))
            continue;
        kept.insert(*bill.id);
        _bills.push_back(bill);
    }
    _selectedIds.removeIf([&](const QString& id) { return !kept.contains(id); });
    if (_selectedIds.isEmpty() && _bills.size() == 1)
        _selectedIds.append(*_bills.front().id);
    if (selectedSignature() != before)
        resetForSelection();
    return *this;
}

std::vector<CustomerReceivableBillVo> ReceiptDraftController::selectedBills() const {
    std::vector<CustomerReceivableBillVo> selected;
    for (const CustomerReceivableBillVo& bill : _bills) {
        if (_selectedIds.contains(*bill.id))
            selected.push_back(bill);
    }
    return selected;
}

Decimal ReceiptDraftController::selectedUnpaidAmount() const {
    Decimal sum;
    for (const CustomerReceivableBillVo& bill : selectedBills())
        sum += bill.unpaidAmount.value_or(Decimal());
    return sum;
}

std::vector<CustomerReceiptApplicationVo> ReceiptDraftController::applications() const {
    return _manualApplications ? *_manualApplications : automaticApplications();
}

std::vector<CustomerReceiptApplicationVo> ReceiptDraftController::automaticApplications() const {
    return _engine.allocate(selectedBills(), _receivedAmount, _advanceOffsetAmount, _discountAmount);
}

QString ReceiptDraftController::selectedSignature() const {
    QStringList parts;
    for (const CustomerReceivableBillVo& bill : selectedBills())
        parts.append(*bill.id + QLatin1Char(':') + bill.unpaidAmount.value_or(Decimal()).toString());
    std::sort(parts.begin(), parts.end(), [](const QString& a, const QString& b) {
        return QString::compare(a, b, Qt::CaseSensitive) < 0;
    });
    return parts.join(QLatin1Char('|'));
}

void ReceiptDraftController::resetForSelection() {
    _manualApplications.reset();
    _discountAmount = Decimal();
    const Decimal unpaid = selectedUnpaidAmount();
    _advanceOffsetAmount = _useAdvance ? receiptDraftMin(_availableAdvance, unpaid) : Decimal();
    _receivedAmount = unpaid - _advanceOffsetAmount;
}

ReceiptDraftController& ReceiptDraftController::setBillSelected(const QString& billId, bool selected) {
    const bool known = std::any_of(_bills.begin(), _bills.end(),
                                   [&](const CustomerReceivableBillVo& bill) { return bill.id == billId; });
    if (!known)
        return *this;
    bool changed = false;
    if (selected && !_selectedIds.contains(billId)) {
        _selectedIds.append(billId);
        changed = true;
    } else if (!selected) {
        changed = _selectedIds.removeAll(billId) > 0;
    }
    if (changed)
        resetForSelection();
    return *this;
}

void ReceiptDraftController::validateTotalBounds(const Decimal& advanceOffset, const Decimal& discount,
                                                 const Decimal& received) const {
    receiptDraftCheckNotNegative(received, advanceOffset, discount);
    if (advanceOffset.signum() > 0 && !_useAdvance)
        throw ArgumentError(QStringLiteral("未启用预收款抵扣"));
    if (advanceOffset > _availableAdvance)
        throw ArgumentError(QStringLiteral("本次预收抵扣金额不能超过可用预收款"));
    if (received + advanceOffset + discount > selectedUnpaidAmount())
        throw ArgumentError(receiptDraftSumMessage());
}

void ReceiptDraftController::setTotals(const Decimal& advanceOffset, const Decimal& discount,
                                       const Decimal& received) {
    validateTotalBounds(advanceOffset, discount, received);
    _engine.allocate(selectedBills(), received, advanceOffset, discount);
    _advanceOffsetAmount = advanceOffset;
    _discountAmount = discount;
    _receivedAmount = received;
    _manualApplications.reset();
}

ReceiptDraftController& ReceiptDraftController::setReceivedAmount(const Decimal& amount) {
    if (amount != _receivedAmount)
        setTotals(_advanceOffsetAmount, _discountAmount, amount);
    return *this;
}

ReceiptDraftController& ReceiptDraftController::setAdvanceOffsetAmount(const Decimal& amount) {
    if (amount != _advanceOffsetAmount)
        setTotals(amount, _discountAmount, _receivedAmount);
    return *this;
}

ReceiptDraftController& ReceiptDraftController::setDiscountAmount(const Decimal& amount) {
    if (amount != _discountAmount)
        setTotals(_advanceOffsetAmount, amount, _receivedAmount);
    return *this;
}

ReceiptDraftController& ReceiptDraftController::setUseAdvance(bool useAdvance) {
    if (useAdvance == _useAdvance)
        return *this;
    Decimal advance;
    Decimal received;
    if (useAdvance) {
        advance = receiptDraftMin(_availableAdvance, _receivedAmount);
        received = _receivedAmount - advance;
    } else {
        received = _receivedAmount + _advanceOffsetAmount;
    }
    _useAdvance = useAdvance;
    try {
        setTotals(advance, _discountAmount, received);
    } catch (...) {
        _useAdvance = !useAdvance;
        throw;
    }
    return *this;
}

std::vector<CustomerReceiptApplicationVo> ReceiptDraftController::normalizeManualApplications(
    const std::vector<CustomerReceiptApplicationVo>& applications, const Decimal& advanceSum,
    const Decimal& discountSum, const Decimal& receivedSum) const {
    const std::vector<CustomerReceivableBillVo> bills =
        CustomerReceiptAllocationEngine::sortedBills(selectedBills());
    QHash<QString, const CustomerReceiptApplicationVo*> byBill;
    for (const CustomerReceiptApplicationVo& application : applications) {
        const QString id = application.receivableId.value_or(QString());
        if (!_selectedIds.contains(id) || byBill.contains(id))
            throw ArgumentError(QStringLiteral("手工分配必须与所选应收单一一对应"));
        byBill.insert(id, &application);
    }
    if (byBill.size() != static_cast<qsizetype>(bills.size()))
        throw ArgumentError(QStringLiteral("手工分配必须与所选应收单一一对应"));

    std::vector<CustomerReceiptApplicationVo> normalized;
    Decimal received;
    Decimal advance;
    Decimal discount;
    for (size_t i = 0; i < bills.size(); ++i) {
        const CustomerReceiptApplicationVo& given = *byBill.value(*bills[i].id);
        const Decimal receivedPart = given.currentReceivedAmount.value_or(Decimal());
        const Decimal advancePart = given.currentAdvanceOffsetAmount.value_or(Decimal());
        const Decimal discountPart = given.discountAmount.value_or(Decimal());
        receiptDraftCheckNotNegative(receivedPart, advancePart, discountPart);
        const Decimal before = CustomerReceiptAllocationEngine::unpaid(bills[i]);
        const Decimal processed = receivedPart + advancePart + discountPart;
        if (processed > before)
            throw ArgumentError(QStringLiteral("单张应收单的本次处理金额不能超过未收金额"));
        const Decimal after = before - processed;
        if (discountPart.signum() > 0 && !after.isZero())
            throw ArgumentError(QStringLiteral("尾差优惠只能用于结清应收单"));
        received += receivedPart;
        advance += advancePart;
        discount += discountPart;
        normalized.push_back(receiptDraftApplication(bills[i], before, receivedPart, advancePart,
                                                     discountPart, after, static_cast<qint64>(i + 1)));
    }
    if (received != receivedSum || advance != advanceSum || discount != discountSum)
        throw ArgumentError(QStringLiteral("手工分配合计必须与收款总额一致"));
    return normalized;
}

ReceiptDraftController& ReceiptDraftController::replaceManualApplications(
    const std::vector<CustomerReceiptApplicationVo>& applications) {
    Decimal received;
    Decimal advance;
    Decimal discount;
    for (const CustomerReceiptApplicationVo& application : applications) {
        received += application.currentReceivedAmount.value_or(Decimal());
        advance += application.currentAdvanceOffsetAmount.value_or(Decimal());
        discount += application.discountAmount.value_or(Decimal());
    }
    validateTotalBounds(advance, discount, received);
    std::vector<CustomerReceiptApplicationVo> normalized =
        normalizeManualApplications(applications, advance, discount, received);
    _receivedAmount = received;
    _advanceOffsetAmount = advance;
    _discountAmount = discount;
    _manualApplications = std::move(normalized);
    return *this;
}

CustomerReceivableValidationResult ReceiptDraftController::validate() const {
    const std::vector<CustomerReceivableBillVo> selected = selectedBills();
    if (selected.empty())
        return CustomerReceivableValidationResult::invalid(QStringLiteral("请至少选择一张应收单"));
    if (customerId.trimmed().isEmpty())
        return CustomerReceivableValidationResult::invalid(QStringLiteral("收款客户不能为空"));
    for (const CustomerReceivableBillVo& bill : selected) {
        if (!bill.customerId || bill.customerId->trimmed().isEmpty())
            return CustomerReceivableValidationResult::invalid(QStringLiteral("所选应收单缺少客户信息"));
        if (*bill.customerId != customerId)
            return CustomerReceivableValidationResult::invalid(QStringLiteral("所选应收单必须属于收款客户"));
        const QString currency = bill.currency.value_or(QString()).trimmed();
        if (!currency.isEmpty() && currency.toUpper() != QStringLiteral("CNY"))
            return CustomerReceivableValidationResult::invalid(QStringLiteral("仅支持人民币（CNY）收款"));
    }
    if (processedAmount().signum() <= 0)
        return CustomerReceivableValidationResult::invalid(QStringLiteral("收款单处理金额必须大于零"));
    if (_manualApplications)
        return CustomerReceivableValidationResult::ok();
    try {
        automaticApplications();
    } catch (const ArgumentError&) {
        return CustomerReceivableValidationResult::invalid(argumentMessage(std::current_exception()));
    }
    return CustomerReceivableValidationResult::ok();
}

CustomerReceiptCreateRequest ReceiptDraftController::buildRequest() const {
    const CustomerReceivableValidationResult result = validate();
    if (!result.valid)
        throw StateError(result.message);
    CustomerReceiptCreateRequest request;
    CustomerReceiptVo& receipt = request.receipt;
    receipt.sts = QStringLiteral("Y");
    receipt.customerId = customerId;
    receipt.receiptDate = receiptDate;
    receipt.code = code;
    receipt.useAdvance = _useAdvance ? QStringLiteral("Y") : QStringLiteral("N");
    receipt.receivedAmount = _receivedAmount;
    receipt.advanceOffsetAmount = _advanceOffsetAmount;
    receipt.discountAmount = _discountAmount;
    receipt.processedAmount = processedAmount();
    receipt.currency = QStringLiteral("CNY");
    receipt.receiptWay = receiptWay;
    receipt.invoiced = invoiced;
    receipt.invoiceDate = invoiceDate;
    receipt.invoiceNo = invoiceNo;
    receipt.invoiceAmount = invoiceAmount;
    receipt.invoiceMemo = invoiceMemo;
    receipt.memo = memo;
    for (const CustomerReceiptApplicationVo& application : applications()) {
        if (application.processedAmount().signum() <= 0)
            continue;
        CustomerReceiptApplicationVo part;
        part.receivableId = application.receivableId;
        part.currentReceivedAmount = application.currentReceivedAmount.value_or(Decimal());
        part.currentAdvanceOffsetAmount = application.currentAdvanceOffsetAmount.value_or(Decimal());
        part.discountAmount = application.discountAmount.value_or(Decimal());
        receipt.applications.push_back(std::move(part));
    }
    return request;
}

QString ReceiptDraftController::argumentMessage(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const TarnoError& e) {
        return e.message();
    } catch (...) {
        return describeError(std::current_exception());
    }
}

QString customerReceiptDefaultCode(const QDateTime& now) {
    return QStringLiteral("SK") + customerFinanceDateTimeDigits(now);
}

QString customerReceiptNormalizeCode(const QString& text, const QDateTime& now) {
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? customerReceiptDefaultCode(now) : trimmed;
}
