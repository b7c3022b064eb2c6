#include "components/desktop/customer_receivable/customer_receipt_dialog.h"

#include "components/common/customer_receivable/customer_finance_rules.h"
#include "components/common/customer_receivable/customer_receivable_screen_rules.h"
#include "components/desktop/basic/dictionary/dictionary_combo_box.h"
#include "components/desktop/basic/show_basic.h"
#include "components/desktop/common/vm_date_picker.h"
#include "components/desktop/common/workspace_business_window.h"
#include "components/desktop/customer_receivable/customer_finance_detail_blocks.h"
#include "components/desktop/customer_receivable/customer_receivable_bill_table.h"
#include "utils/app_clock.h"
#include "utils/debug_print.h"
#include "utils/detached_task.h"
#include "utils/errors.h"
#include "utils/info_utils.h"
#include "utils/num_utils.h"

#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// An amount as its box shows it: at most four places, no trailing zeros.
QString receiptDialogAmountText(const std::optional<Decimal>& amount) {
    return amount ? NumUtils::DecimalToString(amount, 4) : QString();
}

// An amount input: right-aligned, committing only a real edit of what it shows.
QLineEdit* receiptDialogAmountBox(const QString& name, QWidget* parent, std::function<void(const QString&)> commit) {
    auto* box = new QLineEdit(parent);
    box->setObjectName(name);
    box->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QObject::connect(box, &QLineEdit::editingFinished, box, [box, commit] {
        if (box->text() == box->property("shown").toString())
            return;
        commit(box->text());
    });
    return box;
}

void receiptDialogShow(QLineEdit* box, const QString& text) {
    box->setProperty("shown", text);
    box->setText(text);
}

// A typed amount: empty is 0; below 0 is raised to 0; none for a text that is no number.
std::optional<Decimal> receiptDialogTyped(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return Decimal();
    std::optional<Decimal> amount = Decimal::tryParse(trimmed);
    if (amount && amount->isNegative())
        amount = Decimal();
    return amount;
}

// Whether two lists hold the same bills in the same order; a bill without id never matches.
bool receiptDialogSameBills(const std::vector<CustomerReceivableBillVo>& shown,
                            const std::vector<CustomerReceivableBillVo>& bills) {
    return std::equal(shown.begin(), shown.end(), bills.begin(), bills.end(),
                      [](const CustomerReceivableBillVo& a, const CustomerReceivableBillVo& b) {
                          return a.id && a.id == b.id;
                      });
}

}  // namespace

CustomerReceiptDialog::CustomerReceiptDialog(QString customerId, std::vector<CustomerReceivableBillVo> bills,
                                             std::optional<Decimal> availableAdvance, SaveAction onSave,
                                             AppClock& clock, QWidget* parent, DictionaryBLoC* dictionaries)
    : QWidget(parent)
    , _customerId(std::move(customerId))
    , _onSave(std::move(onSave))
    , _clock(clock)
    , _dictionaries(dictionaries) {
    setObjectName(QStringLiteral("customerReceiptDialog"));
    const QDateTime now = clock.now().toLocalTime();
    Decimal advance = availableAdvance.value_or(Decimal());
    // A negative balance from the server would make the draft refuse to open: open without
    // advance and say why.
    if (advance.isNegative()) {
        _validationMessage = QStringLiteral("可用预收款不能为负数");
        advance = Decimal();
    }
    ReceiptDraftController::Options options;
    options.code = customerReceiptDefaultCode(now);
    options.invoiced = QStringLiteral("N");
    options.receiptDate = customerFinanceDateText(now.date());
    _draft = std::make_unique<ReceiptDraftController>(advance, _customerId, options);
    for (CustomerReceivableBillVo& bill : bills) {
        if (bill.customerId != _customerId || bill.sts == QStringLiteral("R") || bill.sts == QStringLiteral("Y"))
            continue;
        if (bill.unpaidAmount && bill.unpaidAmount->signum() <= 0)
            continue;
        _candidates.push_back(std::move(bill));
    }
    _amountsVisible = std::all_of(_candidates.begin(), _candidates.end(), customerReceivableBillAmountVisible);
    _filtered = customerReceiptFilteredBills(_candidates, _rangeStart, _rangeEnd, _search);
    _draft->replaceBills(_amountsVisible ? _candidates : std::vector<CustomerReceivableBillVo>());
    _invoiceOn = _amountsVisible && _draft->invoiced == QStringLiteral("Y");
    QPointer<CustomerReceiptDialog> self(this);

    auto* layout = new QVBoxLayout(this);
    auto* title = new QLabel(QStringLiteral("确认收款"), this);
    title->setStyleSheet(QStringLiteral("font-weight: 600; font-size: 16px;"));
    layout->addWidget(title);

    // Header: customer, date, number, way, memo.
    auto* header = new QHBoxLayout();
    header->setSpacing(16);
    header->setAlignment(Qt::AlignTop);
    header->addWidget(buildCustomerFinanceLabeledField(QStringLiteral("客户"),
                                         buildCustomerFinanceReadOnlyBox(new ShowCustomer(_customerId, {}), QStringLiteral("#dcdfe6"), this), this),
                      1);
    VMDatePicker2Config date;
    date.value = _draft->receiptDate.value_or(QString());
    date.isRequired = true;
    date.onChanged = [self](const std::optional<QString>& picked) {
        if (!self)
            return;
        self->_draft->receiptDate = picked;
        self->refresh();
    };
    auto* datePicker = new VMDatePicker(toDatePickerConfig(date), _clock, this);
    datePicker->setObjectName(QStringLiteral("receiptDialogDate"));
    header->addWidget(buildCustomerFinanceLabeledField(QStringLiteral("收款日期"), datePicker, this), 1);
    _code = new QLineEdit(_draft->code.value_or(QString()), this);
    _code->setObjectName(QStringLiteral("receiptCode"));
    header->addWidget(buildCustomerFinanceLabeledField(QStringLiteral("收款单号"), _code, this), 1);
    DictionaryComboBoxConfig way;
    way.type = QStringLiteral("biz_customer_receipt_way");
    way.dictionaries = dictionaries;
    way.onChanged = [self](const std::optional<DictionaryVo>& entry) {
        if (self)
            self->_draft->receiptWay = entry ? std::optional<QString>(entry->value) : std::nullopt;
    };
    auto* wayBox = new DictionaryComboBox(std::move(way), this);
    wayBox->setObjectName(QStringLiteral("receiptWay"));
    wayBox->setMinimumWidth(180);
    header->addWidget(buildCustomerFinanceLabeledField(QStringLiteral("收款方式"), wayBox, this), 1);
    _memo = new QLineEdit(this);
    _memo->setObjectName(QStringLiteral("receiptMemo"));
    header->addWidget(buildCustomerFinanceLabeledField(QStringLiteral("备注"), _memo, this), 2);
    layout->addLayout(header);

    // Selection toolbar.
    auto* toolbar = new QHBoxLayout();
    _selectAll = new QPushButton(this);
    _selectAll->setObjectName(QStringLiteral("receipt-select-all"));
    connect(_selectAll, &QPushButton::clicked, this, [this] { toggleFiltered(); });
    toolbar->addWidget(_selectAll);
    _selectedCount = new QLabel(this);
    _selectedCount->setObjectName(QStringLiteral("receiptSelectedCount"));
    toolbar->addWidget(_selectedCount);
    toolbar->addStretch(1);
    auto* search = new QLineEdit(this);
    search->setObjectName(QStringLiteral("receiptBillSearch"));
    search->setPlaceholderText(QStringLiteral("搜索应收单号"));
    search->setFixedWidth(220);
    connect(search, &QLineEdit::textChanged, this, [this](const QString& text) { setSearchText(text); });
    toolbar->addWidget(search);
    VMDatePicker2Config range;
    range.isSingle = false;
    range.onRangeChanged = [self](const std::optional<QStringList>& dates) {
        if (!self)
            return;
        const QStringList picked = dates.value_or(QStringList());
        self->setRange(picked.size() > 0 ? std::optional(picked[0]) : std::nullopt,
                       picked.size() > 1 ? std::optional(picked[1]) : std::nullopt);
    };
    auto* rangePicker = new VMDatePicker(toDatePickerConfig(range), _clock, this);
    rangePicker->setObjectName(QStringLiteral("receiptBillRange"));
    rangePicker->setFixedWidth(280);
    toolbar->addWidget(rangePicker);
    layout->addLayout(toolbar);

    CustomerReceivableBillTableConfig table;
    table.mode = CustomerReceivableBillTableMode::receive;
    table.dictionaries = dictionaries;
    table.emptyText = QStringLiteral("暂无未收款或部分收款的应收单");
    // Without amounts the bills show masked and cannot be ticked.
    if (_amountsVisible) {
        table.onSelectionChanged = [self](const QString& billId, bool ticked) {
            if (self && !self->_saving)
                self->setBillSelected(billId, ticked);
        };
    }
    _table = new CustomerReceivableBillTable(table, this);
    _table->setMinimumHeight(220);
    layout->addWidget(_table, 1);

    // Allocation details.
    _detailsToggle = new QPushButton(this);
    _detailsToggle->setObjectName(QStringLiteral("receiptAllocationToggle"));
    _detailsToggle->setFlat(true);
    connect(_detailsToggle, &QPushButton::clicked, this,
            [this] { setAllocationDetailsShown(!_showAllocationDetails); });
    layout->addWidget(_detailsToggle, 0, Qt::AlignLeft);
    _allocationArea = new QWidget(this);
    _allocationHolder = new QVBoxLayout(_allocationArea);
    _allocationHolder->setContentsMargins(0, 0, 0, 0);
    _allocationArea->setFixedHeight(180);
    layout->addWidget(_allocationArea);

    // Amounts (3) and invoice (2).
    auto* boxes = new QHBoxLayout();
    auto* amounts = new QFrame(this);
    amounts->setObjectName(QStringLiteral("receiptAmountBox"));
    amounts->setFrameShape(QFrame::StyledPanel);
    auto* amountsLayout = new QVBoxLayout(amounts);
    auto* amountRow = new QHBoxLayout();
    _received = receiptDialogAmountBox(QStringLiteral("receipt-received-amount"), amounts,
                                       [self](const QString& text) {
                                           if (self)
                                               self->setReceivedText(text);
                                       });
    _advance = receiptDialogAmountBox(QStringLiteral("receipt-advance-amount"), amounts, [self](const QString& text) {
        if (self)
            self->setAdvanceText(text);
    });
    _discount = receiptDialogAmountBox(QStringLiteral("receipt-discount-amount"), amounts,
                                       [self](const QString& text) {
                                           if (self)
                                               self->setDiscountText(text);
                                       });
    const std::pair<QString, QLineEdit*> totals[] = {{QStringLiteral("本次实际到账"), _received},
                                                     {QStringLiteral("本次预收抵扣"), _advance},
                                                     {QStringLiteral("本次尾差优惠"), _discount}};
    for (const auto& [label, box] : totals) {
        auto* cell = new QWidget(amounts);
        auto* cellLayout = new QVBoxLayout(cell);
        cellLayout->setContentsMargins(0, 0, 0, 0);
        cellLayout->addWidget(box);
        auto* mask = buildCustomerFinanceReadOnlyBox(new QLabel(QStringLiteral("***")), QStringLiteral("#dcdfe6"), cell);
        cellLayout->addWidget(mask);
        _masks << mask;
        amountRow->addWidget(buildCustomerFinanceLabeledField(label, cell, amounts), 1);
    }
    amountsLayout->addLayout(amountRow);
    auto* advanceRow = new QHBoxLayout();
    _useAdvance = new QCheckBox(QStringLiteral("默认使用预收款"), amounts);
    _useAdvance->setObjectName(QStringLiteral("receipt-use-advance"));
    connect(_useAdvance, &QCheckBox::toggled, this, [this](bool on) { setUseAdvance(on); });
    advanceRow->addWidget(_useAdvance);
    _advanceText = new QLabel(amounts);
    _advanceText->setObjectName(QStringLiteral("receiptAdvanceText"));
    _advanceText->setTextFormat(Qt::RichText);
    advanceRow->addWidget(_advanceText, 1);
    amountsLayout->addLayout(advanceRow);
    boxes->addWidget(amounts, 3);

    auto* invoice = new QFrame(this);
    invoice->setObjectName(QStringLiteral("receiptInvoiceBox"));
    invoice->setFrameShape(QFrame::StyledPanel);
    auto* invoiceLayout = new QVBoxLayout(invoice);
    auto* invoiceHead = new QHBoxLayout();
    _invoice = new QCheckBox(QStringLiteral("同时登记发票"), invoice);
    _invoice->setObjectName(QStringLiteral("receipt-invoice-toggle"));
    connect(_invoice, &QCheckBox::toggled, this, [this](bool on) { setInvoiceOn(on); });
    invoiceHead->addWidget(_invoice);
    auto* note = new QLabel(QStringLiteral("发票金额可与实收不同"), invoice);
    note->setStyleSheet(QStringLiteral("color: #8a8f99;"));
    invoiceHead->addWidget(note);
    invoiceHead->addStretch(1);
    invoiceLayout->addLayout(invoiceHead);
    _invoiceFields = new QWidget(invoice);
    auto* invoiceRow = new QHBoxLayout(_invoiceFields);
    invoiceRow->setContentsMargins(0, 0, 0, 0);
    VMDatePicker2Config invoiceDate;
    invoiceDate.onChanged = [self](const std::optional<QString>& picked) {
        if (self)
            self->_draft->invoiceDate = picked;
    };
    auto* invoiceDatePicker = new VMDatePicker(toDatePickerConfig(invoiceDate), _clock, _invoiceFields);
    invoiceDatePicker->setObjectName(QStringLiteral("receiptInvoiceDate"));
    invoiceRow->addWidget(buildCustomerFinanceLabeledField(QStringLiteral("开票日期"), invoiceDatePicker, _invoiceFields), 1);
    _invoiceNo = new QLineEdit(_invoiceFields);
    _invoiceNo->setObjectName(QStringLiteral("receiptInvoiceNo"));
    invoiceRow->addWidget(buildCustomerFinanceLabeledField(QStringLiteral("发票号"), _invoiceNo, _invoiceFields), 1);
    _invoiceAmount = receiptDialogAmountBox(QStringLiteral("receipt-invoice-amount"), _invoiceFields,
                                            [self](const QString& text) {
                                                if (!self)
                                                    return;
                                                if (const std::optional<Decimal> amount = receiptDialogTyped(text))
                                                    self->_draft->invoiceAmount = amount;
                                                self->refresh();
                                            });
    invoiceRow->addWidget(buildCustomerFinanceLabeledField(QStringLiteral("发票金额"), _invoiceAmount, _invoiceFields), 1);
    _invoiceMemo = new QLineEdit(_invoiceFields);
    _invoiceMemo->setObjectName(QStringLiteral("receiptInvoiceMemo"));
    invoiceRow->addWidget(buildCustomerFinanceLabeledField(QStringLiteral("开票备注"), _invoiceMemo, _invoiceFields), 1);
    invoiceLayout->addWidget(_invoiceFields);
    invoiceLayout->addStretch(1);
    boxes->addWidget(invoice, 2);
    layout->addLayout(boxes);

    // Summary band.
    auto* band = new QFrame(this);
    band->setObjectName(QStringLiteral("receiptSummary"));
    band->setStyleSheet(QStringLiteral("#receiptSummary { background: #fffbe6; border: 1px solid #ffe58f; }"));
    auto* bandColumn = new QVBoxLayout(band);
    auto* bandRow = new QHBoxLayout();
    bandColumn->addLayout(bandRow);
    const QString captions[] = {QStringLiteral("已选应收单数"), QStringLiteral("未收合计"),
                                QStringLiteral("实际到账"),     QStringLiteral("预收抵扣"),
                                QStringLiteral("尾差优惠"),     QStringLiteral("本次处理合计")};
    for (const QString& caption : captions) {
        auto* block = new QWidget(band);
        block->setFixedWidth(140);
        auto* blockLayout = new QVBoxLayout(block);
        blockLayout->setContentsMargins(0, 0, 0, 0);
        auto* label = new QLabel(caption, block);
        label->setStyleSheet(QStringLiteral("color: #6b7785;"));
        blockLayout->addWidget(label);
        auto* value = new QLabel(block);
        value->setObjectName(QStringLiteral("receiptSummaryValue"));
        value->setStyleSheet(caption == captions[5] ? QStringLiteral("font-size: 18px; font-weight: 700; color: #d48806;")
                                                    : QStringLiteral("font-weight: 600;"));
        blockLayout->addWidget(value);
        _summary << value;
        bandRow->addWidget(block);
    }
    bandRow->addStretch(1);
    _message = buildCustomerFinanceCellText(QString(), band);
    _message->setObjectName(QStringLiteral("receiptValidationMessage"));
    _message->setStyleSheet(QStringLiteral("color: #d9363e;"));
    _message->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The message keeps its own line, so that a narrow dialog still shows it.
    bandColumn->addWidget(_message);
    layout->addWidget(band);

    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    _cancel = new QPushButton(QStringLiteral("取消"), this);
    _cancel->setObjectName(QStringLiteral("receiptCancel"));
    connect(_cancel, &QPushButton::clicked, this, [this] {
        if (!_saving)
            completeWorkspaceControl(this);
    });
    buttons->addWidget(_cancel);
    _confirm = new QPushButton(QStringLiteral("确认收款"), this);
    _confirm->setObjectName(QStringLiteral("receipt-save-button"));
    _confirm->setDefault(true);
    connect(_confirm, &QPushButton::clicked, this, [this] { startDetached(save()); });
    buttons->addWidget(_confirm);
    layout->addLayout(buttons);
    refresh();
}

CustomerReceiptDialog::~CustomerReceiptDialog() = default;

bool CustomerReceiptDialog::canConfirm() const {
    return !_saving && !_draft->selectedBillIds().isEmpty() && _amountsVisible &&
           !_draft->receiptDate.value_or(QString()).trimmed().isEmpty() && !_validationMessage;
}

std::vector<CustomerReceiptApplicationVo> CustomerReceiptDialog::safeApplications() const {
    try {
        return _draft->applications();
    } catch (const ArgumentError&) {
        return {};
    }
}

void CustomerReceiptDialog::apply(const std::function<void()>& change) {
    try {
        change();
        _validationMessage.reset();
    } catch (const ArgumentError& e) {
        // Every box shows the unchanged draft again; the refusal stays only as the message.
        _validationMessage = e.message().isEmpty() ? QString::fromUtf8(e.what()) : e.message();
    }
    refresh();
}

void CustomerReceiptDialog::setBillSelected(const QString& billId, bool selected) {
    apply([&] { _draft->setBillSelected(billId, selected); });
}

void CustomerReceiptDialog::toggleFiltered() {
    const std::vector<CustomerReceivableBillVo>& filtered = filteredBills();
    if (filtered.empty() || !_amountsVisible)
        return;
    const QStringList selected = _draft->selectedBillIds();
    const bool all = std::all_of(filtered.begin(), filtered.end(),
                                 [&](const auto& bill) { return bill.id && selected.contains(*bill.id); });
    apply([&] {
        for (const CustomerReceivableBillVo& bill : filtered) {
            if (bill.id)
                _draft->setBillSelected(*bill.id, !all);
        }
    });
}

void CustomerReceiptDialog::setSearchText(const QString& text) {
    _search = text;
    _filtered = customerReceiptFilteredBills(_candidates, _rangeStart, _rangeEnd, _search);
    refresh();
}

void CustomerReceiptDialog::setRange(std::optional<QString> start, std::optional<QString> end) {
    _rangeStart = std::move(start);
    _rangeEnd = std::move(end);
    _filtered = customerReceiptFilteredBills(_candidates, _rangeStart, _rangeEnd, _search);
    refresh();
}

void CustomerReceiptDialog::setReceivedText(const QString& text) {
    const std::optional<Decimal> amount = receiptDialogTyped(text);
    if (!amount)
        return refresh();
    apply([&] { _draft->setReceivedAmount(*amount); });
}

void CustomerReceiptDialog::setAdvanceText(const QString& text) {
    const std::optional<Decimal> amount = receiptDialogTyped(text);
    if (!amount)
        return refresh();
    apply([&] { _draft->setAdvanceOffsetAmount(*amount); });
}

void CustomerReceiptDialog::setDiscountText(const QString& text) {
    const std::optional<Decimal> amount = receiptDialogTyped(text);
    if (!amount)
        return refresh();
    apply([&] { _draft->setDiscountAmount(*amount); });
}

void CustomerReceiptDialog::setUseAdvance(bool useAdvance) {
    apply([&] { _draft->setUseAdvance(useAdvance); });
}

void CustomerReceiptDialog::setManualAmount(const QString& billId, ManualPart part, const QString& text) {
    const std::optional<Decimal> amount = receiptDialogTyped(text);
    if (!amount)
        return refresh();
    std::vector<CustomerReceiptApplicationVo> split;
    for (const CustomerReceiptApplicationVo& entry : safeApplications()) {
        CustomerReceiptApplicationVo next;
        next.receivableId = entry.receivableId;
        next.currentReceivedAmount = entry.currentReceivedAmount.value_or(Decimal());
        next.currentAdvanceOffsetAmount = entry.currentAdvanceOffsetAmount.value_or(Decimal());
        next.discountAmount = entry.discountAmount.value_or(Decimal());
        if (entry.receivableId == billId) {
            switch (part) {
                case ManualPart::received:
                    next.currentReceivedAmount = *amount;
                    break;
                case ManualPart::advance:
                    next.currentAdvanceOffsetAmount = *amount;
                    break;
                case ManualPart::discount:
                    next.discountAmount = *amount;
                    break;
            }
        }
        split.push_back(std::move(next));
    }
    apply([&] { _draft->replaceManualApplications(split); });
}

void CustomerReceiptDialog::setAllocationDetailsShown(bool shown) {
    _showAllocationDetails = shown;
    refresh();
}

void CustomerReceiptDialog::setInvoiceOn(bool on) {
    _invoiceOn = on;
    _draft->invoiced = on ? QStringLiteral("Y") : QStringLiteral("N");
    if (on && !_draft->invoiceAmount)
        _draft->invoiceAmount = _draft->processedAmount();
    refresh();
}

void CustomerReceiptDialog::rebuildAllocation() {
    if (_allocation) {
        _allocation->hide();
        _allocation->deleteLater();
    }
    auto* area = new QWidget(_allocationArea);
    _allocation = area;
    auto* layout = new QVBoxLayout(area);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* divider = new QFrame(area);
    divider->setFrameShape(QFrame::HLine);
    layout->addWidget(divider);
    const QList<CustomerFinanceTableColumn> columns{
        {QStringLiteral("每张应收单分配"), false, 1, 160}, {QStringLiteral("未收金额"), true, 1, 130},
        {QStringLiteral("本次实际到账"), true, 1, 150},   {QStringLiteral("预收款抵扣"), true, 1, 150},
        {QStringLiteral("尾差优惠"), true, 1, 150},       {QStringLiteral("处理后未收"), true, 1, 130}};
    layout->addWidget(buildCustomerFinanceTableHeader(columns, 36, area));
    QPointer<CustomerReceiptDialog> self(this);
    for (const CustomerReceiptApplicationVo& entry : safeApplications()) {
        const QString id = entry.receivableId.value_or(QString());
        QString code;
        for (const CustomerReceivableBillVo& bill : _draft->bills()) {
            if (bill.id == entry.receivableId)
                code = bill.code.value_or(id);
        }
        if (code.isEmpty())
            code = entry.receivableCode.value_or(id);
        const auto input = [&](const QString& key, const std::optional<Decimal>& value, ManualPart part, bool enabled) {
            QLineEdit* box = receiptDialogAmountBox(key + id, area, [self, id, part](const QString& text) {
                if (self)
                    self->setManualAmount(id, part, text);
            });
            receiptDialogShow(box, receiptDialogAmountText(value.value_or(Decimal())));
            box->setReadOnly(!enabled || _saving);
            box->setEnabled(enabled);
            return box;
        };
        const QList<QWidget*> cells{
            buildCustomerFinanceCellText(code, area),
            buildCustomerFinanceCellText(customerFinanceMoneyText(entry.beforeUnpaidAmount), area),
            input(QStringLiteral("receipt-manual-received-"), entry.currentReceivedAmount, ManualPart::received, true),
            input(QStringLiteral("receipt-manual-advance-"), entry.currentAdvanceOffsetAmount, ManualPart::advance,
                  _draft->useAdvance()),
            input(QStringLiteral("receipt-manual-discount-"), entry.discountAmount, ManualPart::discount, true),
            buildCustomerFinanceCellText(customerFinanceMoneyText(entry.afterUnpaidAmount), area)};
        layout->addWidget(buildCustomerFinanceTableRow(columns, cells, 40, area));
    }
    layout->addStretch(1);
    _allocationHolder->addWidget(area);
}

void CustomerReceiptDialog::refresh() {
    const std::vector<CustomerReceivableBillVo>& filtered = filteredBills();
    const QStringList selected = _draft->selectedBillIds();
    const std::vector<CustomerReceiptApplicationVo> split = safeApplications();

    _selectAll->setText(customerReceiptSelectAllText(filtered, selected));
    _selectAll->setEnabled(!filtered.empty() && _amountsVisible && !_saving);
    _selectedCount->setText(QStringLiteral("已选 %1 张").arg(selected.size()));

    // The same bills listed: only the ticks and shares move, the rows stay.
    if (receiptDialogSameBills(_table->config().bills, filtered)) {
        _table->setSelection(selected, split);
    } else {
        CustomerReceivableBillTableConfig table = _table->config();
        table.bills = filtered;
        table.selectedIds = selected;
        table.applications = split;
        _table->setConfig(std::move(table));
    }

    _detailsToggle->setText(_showAllocationDetails ? QStringLiteral("▴ 收起分配明细")
                                                   : QStringLiteral("▾ 查看分配明细"));
    _detailsToggle->setEnabled(!selected.isEmpty());
    _allocationArea->setVisible(_showAllocationDetails);
    if (_showAllocationDetails)
        rebuildAllocation();

    for (QWidget* mask : _masks)
        mask->setVisible(!_amountsVisible);
    for (QLineEdit* box : {_received, _advance, _discount}) {
        box->setVisible(_amountsVisible);
        box->setReadOnly(_saving);
    }
    receiptDialogShow(_received, receiptDialogAmountText(_draft->receivedAmount()));
    receiptDialogShow(_advance, receiptDialogAmountText(_draft->advanceOffsetAmount()));
    receiptDialogShow(_discount, receiptDialogAmountText(_draft->discountAmount()));
    _advance->setEnabled(_draft->useAdvance());
    {
        const QSignalBlocker block(_useAdvance);
        _useAdvance->setChecked(_draft->useAdvance());
    }
    _useAdvance->setEnabled(_amountsVisible && _draft->availableAdvance().signum() > 0 && !_saving);
    if (!_amountsVisible)
        _advanceText->setText(QStringLiteral("可用预收款 ***"));
    else if (_draft->useAdvance() && _draft->advanceOffsetAmount().signum() > 0)
        _advanceText->setText(
            QStringLiteral("<span style='color:#1677ff; font-weight:600'>已自动使用预收款 %1</span>　使用后预收余额 %2")
                .arg(customerFinanceMoneyText(_draft->advanceOffsetAmount()).toHtmlEscaped(),
                     customerFinanceMoneyText(_draft->availableAdvance() - _draft->advanceOffsetAmount())
                         .toHtmlEscaped()));
    else
        _advanceText->setText(QStringLiteral("可用预收款 ") +
                              customerFinanceMoneyText(_draft->availableAdvance()).toHtmlEscaped());

    {
        const QSignalBlocker block(_invoice);
        _invoice->setChecked(_invoiceOn);
    }
    _invoice->setEnabled(_amountsVisible && !_saving);
    _invoiceFields->setVisible(_invoiceOn);
    receiptDialogShow(_invoiceAmount, receiptDialogAmountText(_draft->invoiceAmount.value_or(Decimal())));

    const auto money = [this](const Decimal& amount) {
        return _amountsVisible ? customerFinanceMoneyText(amount) : QStringLiteral("***");
    };
    const QString values[] = {QStringLiteral("%1 张").arg(selected.size()),
                              money(_draft->selectedUnpaidAmount()),
                              money(_draft->receivedAmount()),
                              money(_draft->advanceOffsetAmount()),
                              money(_draft->discountAmount()),
                              money(_draft->processedAmount())};
    for (int i = 0; i < _summary.size(); ++i)
        _summary[i]->setText(values[i]);
    if (!_amountsVisible && !_candidates.empty())
        _message->setText(QStringLiteral("金额权限不足，不能确认收款"));
    else
        _message->setText(_validationMessage.value_or(QString()));
    _message->setToolTip(_message->text());
    _confirm->setEnabled(canConfirm());
    _confirm->setText(_saving ? QStringLiteral("保存中…") : QStringLiteral("确认收款"));
    _cancel->setEnabled(!_saving);
}

void CustomerReceiptDialog::markSaving(bool saving) {
    _saving = saving;
    // While the receipt is on its way the dialog cannot be dismissed, by Esc or otherwise.
    if (WorkspaceDialogHandle* handle = WorkspaceDialogScope::maybeOf(this))
        handle->setSaving(saving);
}

QCoro::Task<> CustomerReceiptDialog::save() {
    if (!canConfirm())
        co_return;
    _draft->code = customerReceiptNormalizeCode(_code->text(), _clock.now().toLocalTime());
    _draft->memo = _memo->text().trimmed();
    _draft->invoiced = _invoiceOn ? QStringLiteral("Y") : QStringLiteral("N");
    if (_invoiceOn) {
        _draft->invoiceNo = _invoiceNo->text().trimmed();
        _draft->invoiceMemo = _invoiceMemo->text().trimmed();
    } else {
        _draft->invoiceDate.reset();
        _draft->invoiceNo.reset();
        _draft->invoiceAmount.reset();
        _draft->invoiceMemo.reset();
    }
    const CustomerReceivableValidationResult result = _draft->validate();
    if (!result.valid) {
        _validationMessage = result.message;
        InfoUtils::error(result.message);
        refresh();
        co_return;
    }
    CustomerReceiptCreateRequest request = _draft->buildRequest();
    markSaving(true);
    refresh();
    bool saved = false;
    QPointer<CustomerReceiptDialog> self(this);
    try {
        auto saving = _onSave(std::move(request));
        saved = co_await std::move(saving);
    } catch (...) {
        debugPrint(QStringLiteral("收款保存失败：") + describeError(std::current_exception()));
        saved = false;
    }
    if (!self)
        co_return;
    markSaving(false);
    refresh();
    if (saved) {
        QMetaObject::invokeMethod(
            this,
            [self] {
                if (self)
                    completeWorkspaceControl(self, true);
            },
            Qt::QueuedConnection);
    }
}
