#include "components/desktop/customer_receivable/customer_receipt_detail_panel.h"

#include "components/common/customer_receivable/customer_finance_rules.h"
#include "components/common/customer_receivable/receipt_draft_controller.h"
#include "components/desktop/common/vm_date_picker.h"
#include "components/desktop/customer_receivable/customer_finance_detail_blocks.h"
#include "state/dictionary_bloc.h"
#include "utils/app_clock.h"
#include "utils/debug_print.h"
#include "utils/decimal.h"
#include "utils/detached_task.h"
#include "utils/errors.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

QString receiptPanelText(const std::optional<QString>& text) {
    return text.value_or(QString());
}

QWidget* receiptPanelApplications(const std::vector<CustomerReceiptApplicationVo>& applications, bool visible,
                                  QWidget* parent) {
    if (applications.empty()) {
        auto* empty = new QLabel(QStringLiteral("暂无应收单"), parent);
        empty->setAlignment(Qt::AlignCenter);
        return empty;
    }
    auto* table = new QTableWidget(static_cast<int>(applications.size()), 6, parent);
    table->setObjectName(QStringLiteral("receiptApplicationTable"));
    table->setHorizontalHeaderLabels({QStringLiteral("应收日期"), QStringLiteral("应收单号"),
                                      QStringLiteral("本次到账"), QStringLiteral("预收抵扣"),
                                      QStringLiteral("尾差优惠"), QStringLiteral("未收")});
    table->verticalHeader()->hide();
    table->horizontalHeader()->setStretchLastSection(true);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    const auto money = [visible](const std::optional<Decimal>& amount) {
        return visible ? customerFinanceMoneyText(amount) : QStringLiteral("***");
    };
    for (int row = 0; row < static_cast<int>(applications.size()); ++row) {
        const CustomerReceiptApplicationVo& a = applications[static_cast<size_t>(row)];
        table->setItem(row, 0, new QTableWidgetItem(receiptPanelText(a.receivableDate)));
        table->setItem(row, 1, new QTableWidgetItem(receiptPanelText(a.receivableCode)));
        table->setItem(row, 2, new QTableWidgetItem(money(a.currentReceivedAmount)));
        table->setItem(row, 3, new QTableWidgetItem(money(a.currentAdvanceOffsetAmount)));
        table->setItem(row, 4, new QTableWidgetItem(money(a.discountAmount)));
        table->setItem(row, 5, new QTableWidgetItem(money(a.afterUnpaidAmount)));
    }
    table->setMinimumHeight(120);
    return table;
}

}  // namespace

CustomerReceiptDetailPanel::CustomerReceiptDetailPanel(CustomerReceiptDetailPanelConfig config,
                                                       AppClock& clock, QWidget* parent)
    : QWidget(parent), _config(std::move(config)), _clock(clock) {
    setObjectName(QStringLiteral("customerReceiptDetailPanel"));
    _layout = new QVBoxLayout(this);
    _layout->setContentsMargins(12, 8, 12, 8);
    resetDraft();
    rebuild();
}

CustomerReceiptDetailPanel::~CustomerReceiptDetailPanel() = default;

void CustomerReceiptDetailPanel::setConfig(CustomerReceiptDetailPanelConfig config) {
    const std::optional<QString> oldId = _config.receipt.id;
    _config = std::move(config);
    if (!_busy && _config.receipt.id != oldId) {
        _editing = false;
        _confirmingCancel = false;
        resetDraft();
    } else if (!_busy && !_editing) {
        resetDraft();
    }
    rebuild();
}

void CustomerReceiptDetailPanel::resetDraft() {
    _draft = copyReceipt(_config.receipt);
    if (!_draft.invoiced)
        _draft.invoiced = QStringLiteral("N");
    _codeText = receiptPanelText(_draft.code);
    _memoText = receiptPanelText(_draft.memo);
    _invoiceNoText = receiptPanelText(_draft.invoiceNo);
    _invoiceAmountText = _draft.invoiceAmount ? _draft.invoiceAmount->toString() : QString();
    _invoiceMemoText = receiptPanelText(_draft.invoiceMemo);
    _validationMessage.reset();
}

void CustomerReceiptDetailPanel::setBusy(bool busy) {
    if (_busy == busy)
        return;
    _busy = busy;
    rebuild();
}

void CustomerReceiptDetailPanel::startEdit() {
    if (_busy || _config.receipt.sts == QStringLiteral("R"))
        return;
    _editing = true;
    rebuild();
}

void CustomerReceiptDetailPanel::cancelEdit() {
    if (_busy)
        return;
    _editing = false;
    resetDraft();
    rebuild();
}

void CustomerReceiptDetailPanel::requestCancel() {
    if (_busy || _config.receipt.sts == QStringLiteral("R"))
        return;
    _confirmingCancel = true;
    rebuild();
}

void CustomerReceiptDetailPanel::backFromCancel() {
    _confirmingCancel = false;
    rebuild();
}

QCoro::Task<> CustomerReceiptDetailPanel::save() {
    if (!_editing || _busy || _config.receipt.sts == QStringLiteral("R"))
        co_return;
    const auto refuse = [this](const QString& message) {
        _validationMessage = message;
        rebuild();
    };
    if (_draft.receiptDate.value_or(QString()).isEmpty()) {
        refuse(QStringLiteral("请选择收款日期"));
        co_return;
    }
    if (_codeText.trimmed().isEmpty()) {
        refuse(QStringLiteral("请输入收款单号"));
        co_return;
    }
    const bool visible = customerReceiptDetailAmountVisible(_config.receipt);
    if (_draft.invoiced == QStringLiteral("Y")) {
        if (visible) {
            const std::optional<Decimal> amount = Decimal::tryParse(_invoiceAmountText.trimmed());
            if (!amount || amount->isNegative()) {
                refuse(QStringLiteral("请输入正确的发票金额"));
                co_return;
            }
            _draft.invoiceAmount = amount;
        }
        _draft.invoiceNo = _invoiceNoText.trimmed();
        _draft.invoiceMemo = _invoiceMemoText;
    } else {
        _draft.invoiceDate.reset();
        _draft.invoiceNo.reset();
        _draft.invoiceMemo.reset();
        if (visible)
            _draft.invoiceAmount.reset();
    }
    _draft.code = customerReceiptNormalizeCode(_codeText, _clock.now().toLocalTime());
    _draft.memo = _memoText;
    const std::optional<QString> id = _config.receipt.id;
    _validationMessage.reset();
    setBusy(true);
    bool saved = false;
    QPointer<CustomerReceiptDetailPanel> self(this);
    try {
        auto saving = _config.onSave(_draft);
        saved = co_await std::move(saving);
    } catch (...) {
        debugPrint(QStringLiteral("收款单保存失败：") + describeError(std::current_exception()));
        saved = false;
    }
    if (!self || _config.receipt.id != id)
        co_return;
    _busy = false;
    if (saved)
        _editing = false;
    rebuild();
    if (saved && _config.onMutated)
        _config.onMutated();
}

QCoro::Task<> CustomerReceiptDetailPanel::cancelDocument() {
    const std::optional<QString> id = _config.receipt.id;
    if (_busy || _config.receipt.sts == QStringLiteral("R") || id.value_or(QString()).isEmpty() ||
        !_config.onCancel)
        co_return;
    setBusy(true);
    bool cancelled = false;
    QPointer<CustomerReceiptDetailPanel> self(this);
    try {
        auto cancelling = _config.onCancel(*id);
        cancelled = co_await std::move(cancelling);
    } catch (...) {
        debugPrint(QStringLiteral("收款单撤销失败：") + describeError(std::current_exception()));
        cancelled = false;
    }
    if (!self || _config.receipt.id != id)
        co_return;
    _busy = false;
    if (cancelled)
        _confirmingCancel = false;
    rebuild();
    if (cancelled && _config.onMutated)
        _config.onMutated();
}

QString CustomerReceiptDetailPanel::dictionaryText(const QString& type,
                                                   const std::optional<QString>& value) const {
    if (!value)
        return QString();
    if (_config.dictionaries) {
        const QString text = _config.dictionaries->getDicText(type, *value);
        if (!text.isEmpty())
            return text;
    }
    return *value;
}

void CustomerReceiptDetailPanel::rebuild() {
    if (_body) {
        _body->hide();
        _body->deleteLater();
    }
    auto* body = new QWidget(this);
    _body = body;
    _layout->addWidget(body);
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    if (_config.loading) {
        auto* ring = new QProgressBar(body);
        ring->setObjectName(QStringLiteral("receiptDetailLoading"));
        ring->setRange(0, 0);
        ring->setMaximumWidth(120);
        layout->addWidget(ring, 0, Qt::AlignCenter);
        return;
    }
    const CustomerReceiptVo& receipt = _config.receipt;
    const bool live = receipt.sts != QStringLiteral("R");
    const bool visible = customerReceiptDetailAmountVisible(receipt);
    QPointer<CustomerReceiptDetailPanel> self(this);

    DetailPanelHeaderConfig header;
    header.title = receipt.code && !receipt.code->isEmpty() ? *receipt.code : QStringLiteral("收款单详情");
    header.editing = _editing;
    header.busy = _busy;
    header.canEdit = live;
    header.canCancel = live;
    header.onEdit = [self] { self->startEdit(); };
    header.onCancelEdit = [self] { self->cancelEdit(); };
    header.onSave = [self] {
        if (self)
            startDetached(self->save());
    };
    header.onRequestCancel = [self] { self->requestCancel(); };
    layout->addWidget(buildDetailPanelHeader(header, body));
    if (_confirmingCancel) {
        const QString number =
            receipt.code && !receipt.code->isEmpty() ? *receipt.code : receipt.id.value_or(QString());
        layout->addWidget(buildInlineCancelConfirmationStrip(
            QStringLiteral("确认撤销收款单 ") + number + QStringLiteral("？"), _busy,
            [self] { self->backFromCancel(); },
            [self] {
                if (self)
                    startDetached(self->cancelDocument());
            },
            body));
    }
    if (_validationMessage)
        layout->addWidget(buildInlineValidationMessage(*_validationMessage, body));

    auto* info = new QWidget(body);
    auto* grid = new QGridLayout(info);
    grid->setContentsMargins(0, 0, 0, 0);
    const auto textEdit = [this, info](const QString& name, const QString& text,
                                       void (CustomerReceiptDetailPanel::*set)(const QString&)) -> QWidget* {
        auto* edit = new QLineEdit(text, info);
        edit->setObjectName(name);
        connect(edit, &QLineEdit::textEdited, this,
                [this, set](const QString& value) { (this->*set)(value); });
        return edit;
    };
    const auto datePicker = [this, info, self](const QString& name, const std::optional<QString>& value,
                                               void (CustomerReceiptDetailPanel::*set)(
                                                   const std::optional<QString>&)) -> QWidget* {
        VMDatePicker2Config date;
        date.value = value.value_or(QString());
        date.onChanged = [self, set](const std::optional<QString>& picked) {
            if (self)
                ((*self).*set)(picked);
        };
        auto* picker = new VMDatePicker(toDatePickerConfig(date), _clock, info);
        picker->setObjectName(name);
        return picker;
    };
    const bool invoiced = _draft.invoiced == QStringLiteral("Y");
    QWidget* invoicedValue = nullptr;
    if (_editing) {
        auto* box = new QCheckBox(QStringLiteral("同时登记发票"), info);
        box->setObjectName(QStringLiteral("receiptInvoicedEdit"));
        box->setChecked(invoiced);
        connect(box, &QCheckBox::toggled, this, [this](bool on) {
            setInvoiced(on);
            rebuild();
        });
        invoicedValue = box;
    } else {
        invoicedValue =
            buildReadonlyDetailValue(dictionaryText(QStringLiteral("common_yon"), _draft.invoiced), info);
    }
    const QString money = visible ? customerFinanceMoneyText(_draft.invoiceAmount) : QStringLiteral("***");
    const std::pair<QString, QWidget*> fields[] = {
        {QStringLiteral("收款日期"),
         _editing ? datePicker(QStringLiteral("receiptDateEdit"), _draft.receiptDate,
                               &CustomerReceiptDetailPanel::setReceiptDate)
                  : buildReadonlyDetailValue(receiptPanelText(_draft.receiptDate), info)},
        {QStringLiteral("收款单号"), _editing
                                         ? textEdit(QStringLiteral("receiptCodeEdit"), _codeText,
                                                    &CustomerReceiptDetailPanel::setCodeText)
                                         : buildReadonlyDetailValue(receiptPanelText(_draft.code), info)},
        {QStringLiteral("收款方式"),
         buildReadonlyDetailValue(
             dictionaryText(QStringLiteral("biz_customer_receipt_way"), _draft.receiptWay), info)},
        {QStringLiteral("状态"),
         buildReadonlyDetailValue(
             dictionaryText(QStringLiteral("biz_customer_finance_document_sts"), receipt.sts), info)},
        {QStringLiteral("是否开票"), invoicedValue},
        {QStringLiteral("发票日期"),
         _editing && invoiced ? datePicker(QStringLiteral("receiptInvoiceDateEdit"), _draft.invoiceDate,
                                           &CustomerReceiptDetailPanel::setInvoiceDate)
                              : buildReadonlyDetailValue(receiptPanelText(_draft.invoiceDate), info)},
        {QStringLiteral("发票号"), _editing && invoiced
                                       ? textEdit(QStringLiteral("receiptInvoiceNoEdit"), _invoiceNoText,
                                                  &CustomerReceiptDetailPanel::setInvoiceNoText)
                                       : buildReadonlyDetailValue(receiptPanelText(_draft.invoiceNo), info)},
        {QStringLiteral("发票金额"),
         _editing && invoiced && visible
             ? textEdit(QStringLiteral("receiptInvoiceAmountEdit"), _invoiceAmountText,
                        &CustomerReceiptDetailPanel::setInvoiceAmountText)
             : buildReadonlyDetailValue(money, info)},
    };
    int index = 0;
    for (const auto& [label, value] : fields) {
        grid->addWidget(buildDetailField(label, value, info), index / 4, index % 4);
        ++index;
    }
    grid->addWidget(buildDetailField(QStringLiteral("备注"),
                                     _editing ? textEdit(QStringLiteral("receiptMemoEdit"), _memoText,
                                                         &CustomerReceiptDetailPanel::setMemoText)
                                              : buildReadonlyDetailValue(receiptPanelText(_draft.memo), info),
                                     info),
                    2, 0, 1, 2);
    grid->addWidget(
        buildDetailField(QStringLiteral("发票备注"),
                         _editing && invoiced
                             ? textEdit(QStringLiteral("receiptInvoiceMemoEdit"), _invoiceMemoText,
                                        &CustomerReceiptDetailPanel::setInvoiceMemoText)
                             : buildReadonlyDetailValue(receiptPanelText(_draft.invoiceMemo), info),
                         info),
        2, 2, 1, 2);
    layout->addWidget(buildDetailSection(QStringLiteral("单据信息"), info, body));

    auto* figures = new QWidget(body);
    auto* row = new QGridLayout(figures);
    row->setContentsMargins(0, 0, 0, 0);
    const auto figure = [visible](const std::optional<Decimal>& amount) {
        return visible ? customerFinanceMoneyText(amount) : QStringLiteral("***");
    };
    row->addWidget(
        buildDetailMeta(QStringLiteral("实际到账"), figure(receipt.receivedAmount), false, figures), 0, 0);
    row->addWidget(
        buildDetailMeta(QStringLiteral("预收抵扣"), figure(receipt.advanceOffsetAmount), false, figures), 0,
        1);
    row->addWidget(
        buildDetailMeta(QStringLiteral("尾差优惠"), figure(receipt.discountAmount), false, figures), 0, 2);
    row->addWidget(
        buildDetailMeta(QStringLiteral("本次处理"), figure(receipt.processedAmount), true, figures), 0, 3);
    layout->addWidget(buildDetailSection(QStringLiteral("金额信息"), figures, body));
    layout->addWidget(buildDetailSection(
        QStringLiteral("核销应收单（") + QString::number(receipt.applications.size()) + QStringLiteral("）"),
        receiptPanelApplications(receipt.applications, visible, body), body));
    layout->addStretch(1);
}
