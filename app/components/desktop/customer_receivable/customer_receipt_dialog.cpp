#include "components/desktop/customer_receivable/customer_receipt_dialog.h"

#include "components/common/customer_receivable/customer_finance_rules.h"
#include "components/desktop/common/workspace_business_window.h"
#include "utils/app_clock.h"
#include "utils/debug_print.h"
#include "utils/detached_task.h"
#include "utils/errors.h"
#include "utils/info_utils.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace {

QLineEdit* receiptDialogBox(const QString& name, QWidget* parent) {
    auto* box = new QLineEdit(parent);
    box->setObjectName(name);
    return box;
}

QWidget* receiptDialogRow(const QString& label, QWidget* input, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* caption = new QLabel(label, row);
    caption->setFixedWidth(96);
    layout->addWidget(caption);
    input->setParent(row);
    layout->addWidget(input, 1);
    return row;
}

}  // namespace

CustomerReceiptDialog::CustomerReceiptDialog(QString customerId, std::vector<CustomerReceivableBillVo> bills,
                                             std::optional<Decimal> availableAdvance, SaveAction onSave,
                                             AppClock& clock, QWidget* parent)
    : QWidget(parent), _customerId(std::move(customerId)), _onSave(std::move(onSave)), _clock(clock) {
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
        if (bill.customerId != _customerId || bill.sts == QStringLiteral("R") ||
            bill.sts == QStringLiteral("Y"))
            continue;
        if (bill.unpaidAmount && bill.unpaidAmount->signum() <= 0)
            continue;
        _candidates.push_back(std::move(bill));
    }
    _amountsVisible =
        std::all_of(_candidates.begin(), _candidates.end(), customerReceivableBillAmountVisible);
    _draft->replaceBills(_amountsVisible ? _candidates : std::vector<CustomerReceivableBillVo>());
    _invoiceOn = _amountsVisible && _draft->invoiced == QStringLiteral("Y");

    auto* layout = new QVBoxLayout(this);
    auto* title = new QLabel(QStringLiteral("确认收款"), this);
    title->setStyleSheet(QStringLiteral("font-weight: 600; font-size: 16px;"));
    layout->addWidget(title);

    _table = new QTableWidget(this);
    _table->setObjectName(QStringLiteral("receiptBillTable"));
    _table->setColumnCount(7);
    _table->setHorizontalHeaderLabels({QString(), QStringLiteral("应收日期"), QStringLiteral("应收单号"),
                                       QStringLiteral("未收"), QStringLiteral("本次到账"),
                                       QStringLiteral("预收抵扣"), QStringLiteral("尾差优惠")});
    _table->verticalHeader()->hide();
    _table->horizontalHeader()->setStretchLastSection(true);
    _table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    _table->setMinimumHeight(180);
    connect(_table, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (item->column() != 0)
            return;
        setBillSelected(item->data(Qt::UserRole).toString(), item->checkState() == Qt::Checked);
    });
    layout->addWidget(_table);

    auto* totals = new QHBoxLayout();
    _received = receiptDialogBox(QStringLiteral("receiptReceived"), this);
    _advance = receiptDialogBox(QStringLiteral("receiptAdvance"), this);
    _discount = receiptDialogBox(QStringLiteral("receiptDiscount"), this);
    connect(_received, &QLineEdit::editingFinished, this, [this] { setReceivedText(_received->text()); });
    connect(_advance, &QLineEdit::editingFinished, this, [this] { setAdvanceText(_advance->text()); });
    connect(_discount, &QLineEdit::editingFinished, this, [this] { setDiscountText(_discount->text()); });
    totals->addWidget(receiptDialogRow(QStringLiteral("本次到账"), _received, this));
    totals->addWidget(receiptDialogRow(QStringLiteral("预收抵扣"), _advance, this));
    totals->addWidget(receiptDialogRow(QStringLiteral("尾差优惠"), _discount, this));
    _useAdvance = new QCheckBox(QStringLiteral("默认使用预收款"), this);
    _useAdvance->setObjectName(QStringLiteral("receiptUseAdvance"));
    connect(_useAdvance, &QCheckBox::toggled, this, [this](bool on) { setUseAdvance(on); });
    totals->addWidget(_useAdvance);
    layout->addLayout(totals);

    auto* fields = new QHBoxLayout();
    _code = receiptDialogBox(QStringLiteral("receiptCode"), this);
    _code->setText(_draft->code.value_or(QString()));
    _memo = receiptDialogBox(QStringLiteral("receiptMemo"), this);
    fields->addWidget(receiptDialogRow(QStringLiteral("收款单号"), _code, this));
    fields->addWidget(receiptDialogRow(QStringLiteral("备注"), _memo, this));
    layout->addLayout(fields);

    auto* invoice = new QHBoxLayout();
    _invoice = new QCheckBox(QStringLiteral("同时登记发票"), this);
    _invoice->setObjectName(QStringLiteral("receiptInvoice"));
    connect(_invoice, &QCheckBox::toggled, this, [this](bool on) { setInvoiceOn(on); });
    invoice->addWidget(_invoice);
    _invoiceNo = receiptDialogBox(QStringLiteral("receiptInvoiceNo"), this);
    _invoiceMemo = receiptDialogBox(QStringLiteral("receiptInvoiceMemo"), this);
    invoice->addWidget(receiptDialogRow(QStringLiteral("发票号"), _invoiceNo, this));
    invoice->addWidget(receiptDialogRow(QStringLiteral("发票备注"), _invoiceMemo, this));
    layout->addLayout(invoice);

    _summary = new QLabel(this);
    _summary->setObjectName(QStringLiteral("receiptSummary"));
    layout->addWidget(_summary);
    _message = new QLabel(this);
    _message->setObjectName(QStringLiteral("receiptValidationMessage"));
    _message->setStyleSheet(QStringLiteral("color: #d9363e;"));
    layout->addWidget(_message);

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
    _confirm->setObjectName(QStringLiteral("receiptConfirm"));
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

void CustomerReceiptDialog::apply(const std::function<void()>& change) {
    try {
        change();
        _validationMessage.reset();
    } catch (const ArgumentError& e) {
        _validationMessage = e.message();
    }
    refresh();
}

void CustomerReceiptDialog::setBillSelected(const QString& billId, bool selected) {
    apply([&] { _draft->setBillSelected(billId, selected); });
}

void CustomerReceiptDialog::setReceivedText(const QString& text) {
    const std::optional<Decimal> amount = Decimal::tryParse(text.trimmed());
    if (!amount || *amount == _draft->receivedAmount())
        return refresh();
    apply([&] { _draft->setReceivedAmount(*amount); });
}

void CustomerReceiptDialog::setAdvanceText(const QString& text) {
    const std::optional<Decimal> amount = Decimal::tryParse(text.trimmed());
    if (!amount || *amount == _draft->advanceOffsetAmount())
        return refresh();
    apply([&] { _draft->setAdvanceOffsetAmount(*amount); });
}

void CustomerReceiptDialog::setDiscountText(const QString& text) {
    const std::optional<Decimal> amount = Decimal::tryParse(text.trimmed());
    if (!amount || *amount == _draft->discountAmount())
        return refresh();
    apply([&] { _draft->setDiscountAmount(*amount); });
}

void CustomerReceiptDialog::setUseAdvance(bool useAdvance) {
    apply([&] { _draft->setUseAdvance(useAdvance); });
}

void CustomerReceiptDialog::setInvoiceOn(bool on) {
    _invoiceOn = on;
    refresh();
}

void CustomerReceiptDialog::refresh() {
    {
        const QSignalBlocker block(_table);
        const std::vector<CustomerReceivableBillVo>& bills = _draft->bills();
        std::vector<CustomerReceiptApplicationVo> applications;
        try {
            applications = _draft->applications();
        } catch (const ArgumentError&) {
            applications.clear();
        }
        _table->setRowCount(static_cast<int>(bills.size()));
        for (int row = 0; row < static_cast<int>(bills.size()); ++row) {
            const CustomerReceivableBillVo& bill = bills[static_cast<size_t>(row)];
            auto* check = new QTableWidgetItem();
            check->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
            check->setCheckState(_draft->selectedBillIds().contains(*bill.id) ? Qt::Checked : Qt::Unchecked);
            check->setData(Qt::UserRole, *bill.id);
            _table->setItem(row, 0, check);
            _table->setItem(row, 1, new QTableWidgetItem(bill.receivableDate.value_or(QString())));
            _table->setItem(row, 2, new QTableWidgetItem(bill.code.value_or(QString())));
            _table->setItem(row, 3, new QTableWidgetItem(customerFinanceMoneyText(bill.unpaidAmount)));
            const auto part = std::find_if(applications.begin(), applications.end(),
                                           [&](const auto& a) { return a.receivableId == bill.id; });
            const bool has = part != applications.end();
            _table->setItem(row, 4,
                            new QTableWidgetItem(has ? customerFinanceMoneyText(part->currentReceivedAmount)
                                                     : QString()));
            _table->setItem(
                row, 5,
                new QTableWidgetItem(has ? customerFinanceMoneyText(part->currentAdvanceOffsetAmount)
                                         : QString()));
            _table->setItem(
                row, 6,
                new QTableWidgetItem(has ? customerFinanceMoneyText(part->discountAmount) : QString()));
        }
    }
    // Every amount box shows the draft again, so a refused input leaves no trace.
    _received->setText(_draft->receivedAmount().toString());
    _advance->setText(_draft->advanceOffsetAmount().toString());
    _discount->setText(_draft->discountAmount().toString());
    {
        const QSignalBlocker block(_useAdvance);
        _useAdvance->setChecked(_draft->useAdvance());
    }
    {
        const QSignalBlocker block(_invoice);
        _invoice->setChecked(_invoiceOn);
    }
    _invoice->setEnabled(_amountsVisible);
    _invoiceNo->setEnabled(_invoiceOn);
    _invoiceMemo->setEnabled(_invoiceOn);
    _summary->setText(QStringLiteral("可用预收款 ") + customerFinanceMoneyText(_draft->availableAdvance()) +
                      QStringLiteral("，所选未收 ") +
                      customerFinanceMoneyText(_draft->selectedUnpaidAmount()) +
                      QStringLiteral("，本次处理 ") + customerFinanceMoneyText(_draft->processedAmount()));
    _message->setText(_validationMessage.value_or(QString()));
    _message->setVisible(_validationMessage.has_value());
    _confirm->setEnabled(canConfirm());
    _cancel->setEnabled(!_saving);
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
    _saving = true;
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
    _saving = false;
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
