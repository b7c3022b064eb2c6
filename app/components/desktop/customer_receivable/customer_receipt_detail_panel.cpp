#include "components/desktop/customer_receivable/customer_receipt_detail_panel.h"

#include "components/common/customer_receivable/customer_finance_rules.h"
#include "components/common/customer_receivable/receipt_draft_controller.h"
#include "components/desktop/basic/dictionary/dictionary_combo_box.h"
#include "components/desktop/common/vm_date_picker.h"
#include "components/desktop/customer_receivable/customer_finance_detail_blocks.h"
#include "utils/app_clock.h"
#include "utils/decimal.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSet>
#include <QVBoxLayout>

namespace {

QString receiptPanelText(const std::optional<QString>& text) {
    return text.value_or(QString());
}

QString receiptPanelDash(const std::optional<QString>& text) {
    return text && !text->isEmpty() ? *text : QStringLiteral("-");
}

}  // namespace

CustomerReceiptDetailPanel::CustomerReceiptDetailPanel(CustomerReceiptDetailPanelConfig config, AppClock& clock,
                                                       QWidget* parent)
    : CustomerFinanceDetailFrame(clock, parent), _config(std::move(config)) {
    setObjectName(QStringLiteral("receipt-detail-panel"));
    resetDraft();
    rebuild();
}

CustomerReceiptDetailPanel::~CustomerReceiptDetailPanel() = default;

void CustomerReceiptDetailPanel::setConfig(CustomerReceiptDetailPanelConfig config) {
    const std::optional<QString> previous = _config.receipt.id;
    _config = std::move(config);
    handOver(previous);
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

QString CustomerReceiptDetailPanel::title() const {
    const CustomerReceiptVo& receipt = _config.receipt;
    return receipt.code && !receipt.code->isEmpty() ? *receipt.code : QStringLiteral("收款记录详情");
}

QString CustomerReceiptDetailPanel::cancelQuestion() const {
    const CustomerReceiptVo& receipt = _config.receipt;
    const QString number =
        receipt.code && !receipt.code->isEmpty() ? *receipt.code : receipt.id.value_or(QString());
    return QStringLiteral("确认撤销收款记录 ") + number +
           QStringLiteral("？撤销后应收累计、状态和预收余额会自动恢复。");
}

QCoro::Task<> CustomerReceiptDetailPanel::save() {
    if (!_editing || _busy || !mayEdit())
        co_return;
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
    auto onSave = _config.onSave;
    if (!onSave)
        co_return;
    const CustomerReceiptVo edited = _draft;
    auto write = [onSave, edited](QString) { return onSave(edited); };
    co_await runWrite(std::move(write), true, false);
}

void CustomerReceiptDetailPanel::buildSections(QWidget* body, QVBoxLayout* layout) {
    const CustomerReceiptVo& receipt = _config.receipt;
    const bool visible = customerReceiptDetailAmountVisible(receipt);
    DictionaryBLoC* dictionaries = _config.dictionaries;
    QPointer<CustomerReceiptDetailPanel> self(this);
    const auto textEdit = [this](const QString& name, const QString& text,
                                 void (CustomerReceiptDetailPanel::*set)(const QString&), QWidget* parent) {
        auto* edit = new QLineEdit(text, parent);
        edit->setObjectName(name);
        connect(edit, &QLineEdit::textEdited, this, [this, set](const QString& value) { (this->*set)(value); });
        return edit;
    };
    const auto datePicker = [this, self](const QString& name, const std::optional<QString>& value,
                                         void (CustomerReceiptDetailPanel::*set)(const std::optional<QString>&),
                                         QWidget* parent) {
        VMDatePicker2Config date;
        date.value = value.value_or(QString());
        date.onChanged = [self, set](const std::optional<QString>& picked) {
            if (self)
                ((*self).*set)(picked);
        };
        auto* picker = new VMDatePicker(toDatePickerConfig(date), _clock, parent);
        picker->setObjectName(name);
        return picker;
    };
    const auto dictionaryValue = [dictionaries](const QString& type, const std::optional<QString>& value,
                                                QWidget* parent) {
        return buildDetailStatusValue(new QLabel(customerFinanceDictionaryText(dictionaries, type, value)), parent);
    };

    // "单据信息".
    auto* info = new QWidget(body);
    auto* grid = new QGridLayout(info);
    grid->setContentsMargins(0, 0, 0, 0);
    QWidget* wayValue = nullptr;
    if (_editing) {
        DictionaryComboBoxConfig way;
        way.type = QStringLiteral("biz_customer_receipt_way");
        way.value = _draft.receiptWay;
        way.dictionaries = dictionaries;
        way.onChanged = [self](const std::optional<DictionaryVo>& entry) {
            if (self)
                self->setReceiptWay(entry ? std::optional<QString>(entry->value) : std::nullopt);
        };
        wayValue = new DictionaryComboBox(std::move(way), info);
        wayValue->setObjectName(QStringLiteral("receiptWayEdit"));
    } else {
        wayValue = dictionaryValue(QStringLiteral("biz_customer_receipt_way"), _draft.receiptWay, info);
    }
    const std::pair<QString, QWidget*> fields[] = {
        {QStringLiteral("收款日期"), _editing ? static_cast<QWidget*>(datePicker(
                                                  QStringLiteral("receiptDateEdit"), _draft.receiptDate,
                                                  &CustomerReceiptDetailPanel::setReceiptDate, info))
                                              : buildReadonlyDetailValue(receiptPanelText(_draft.receiptDate), info)},
        {QStringLiteral("收款单号"), _editing ? static_cast<QWidget*>(textEdit(QStringLiteral("receiptCodeEdit"),
                                                                               _codeText,
                                                                               &CustomerReceiptDetailPanel::setCodeText,
                                                                               info))
                                              : buildReadonlyDetailValue(receiptPanelText(_draft.code), info)},
        {QStringLiteral("收款方式"), wayValue},
        {QStringLiteral("币种"), dictionaryValue(QStringLiteral("biz_customer_currency"), _draft.currency, info)},
        {QStringLiteral("状态"),
         dictionaryValue(QStringLiteral("biz_customer_finance_document_sts"), receipt.sts, info)},
    };
    int column = 0;
    for (const auto& [label, value] : fields) {
        grid->addWidget(buildDetailField(label, value, info), 0, column);
        grid->setColumnStretch(column++, 1);
    }
    QWidget* memoValue = nullptr;
    if (_editing) {
        auto* memo = new QPlainTextEdit(_memoText, info);
        memo->setObjectName(QStringLiteral("receiptMemoEdit"));
        memo->setFixedHeight(58);
        connect(memo, &QPlainTextEdit::textChanged, this, [this, memo] { setMemoText(memo->toPlainText()); });
        memoValue = memo;
    } else {
        memoValue = buildReadonlyDetailValue(receiptPanelText(_draft.memo), info);
    }
    grid->addWidget(buildDetailField(QStringLiteral("备注"), memoValue, info), 1, 0, 1, column);
    layout->addWidget(buildDetailSection(QStringLiteral("单据信息"), info, body));

    // "金额信息".
    auto* figures = new QWidget(body);
    auto* row = new QHBoxLayout(figures);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(buildDetailMeta(QStringLiteral("实际到账"), moneyOrMask(receipt.receivedAmount, visible), false,
                                   figures));
    row->addWidget(buildDetailMeta(QStringLiteral("预收抵扣"), moneyOrMask(receipt.advanceOffsetAmount, visible),
                                   false, figures));
    row->addWidget(buildDetailMeta(QStringLiteral("尾差优惠"), moneyOrMask(receipt.discountAmount, visible), false,
                                   figures));
    row->addWidget(buildDetailMeta(QStringLiteral("本次处理合计"), moneyOrMask(receipt.processedAmount, visible),
                                   true, figures));
    row->addStretch(1);
    layout->addWidget(buildDetailSection(QStringLiteral("金额信息"), figures, body));

    // "发票信息".
    const bool invoiced = _draft.invoiced == QStringLiteral("Y");
    auto* invoice = new QWidget(body);
    auto* invoiceGrid = new QGridLayout(invoice);
    invoiceGrid->setContentsMargins(0, 0, 0, 0);
    QWidget* invoicedValue = nullptr;
    if (_editing) {
        DictionaryComboBoxConfig yon;
        yon.type = QStringLiteral("common_yon");
        yon.value = _draft.invoiced;
        yon.allowedValues = QSet<QString>{QStringLiteral("Y"), QStringLiteral("N")};
        yon.dictionaries = dictionaries;
        yon.onChanged = [self](const std::optional<DictionaryVo>& entry) {
            if (!self)
                return;
            self->setInvoiced(entry && entry->value == QStringLiteral("Y"));
            self->rebuild();
        };
        invoicedValue = new DictionaryComboBox(std::move(yon), invoice);
        invoicedValue->setObjectName(QStringLiteral("receiptInvoicedEdit"));
    } else {
        invoicedValue = dictionaryValue(QStringLiteral("common_yon"), _draft.invoiced, invoice);
    }
    invoiceGrid->addWidget(buildDetailField(QStringLiteral("是否开票"), invoicedValue, invoice), 0, 0);
    invoiceGrid->setColumnStretch(0, 1);
    if (invoiced) {
        QWidget* amountValue = nullptr;
        if (_editing && visible)
            amountValue = textEdit(QStringLiteral("receiptInvoiceAmountEdit"), _invoiceAmountText,
                                   &CustomerReceiptDetailPanel::setInvoiceAmountText, invoice);
        else
            amountValue = buildReadonlyDetailValue(moneyOrMask(_draft.invoiceAmount, visible), invoice);
        QWidget* invoiceNo = nullptr;
        if (_editing) {
            invoiceNo = textEdit(QStringLiteral("receiptInvoiceNoEdit"), _invoiceNoText,
                                 &CustomerReceiptDetailPanel::setInvoiceNoText, invoice);
            invoiceNo->setProperty("key", QStringLiteral("receipt-invoice-no-field"));
        } else {
            invoiceNo = buildReadonlyDetailValue(receiptPanelText(_draft.invoiceNo), invoice);
        }
        const std::pair<QString, QWidget*> invoiceFields[] = {
            {QStringLiteral("开票日期"),
             _editing ? static_cast<QWidget*>(datePicker(QStringLiteral("receiptInvoiceDateEdit"), _draft.invoiceDate,
                                                         &CustomerReceiptDetailPanel::setInvoiceDate, invoice))
                      : buildReadonlyDetailValue(receiptPanelText(_draft.invoiceDate), invoice)},
            {QStringLiteral("发票号"), invoiceNo},
            {QStringLiteral("发票金额"), amountValue},
        };
        int at = 1;
        for (const auto& [label, value] : invoiceFields) {
            invoiceGrid->addWidget(buildDetailField(label, value, invoice), 0, at);
            invoiceGrid->setColumnStretch(at++, 1);
        }
        QWidget* invoiceMemo = _editing ? static_cast<QWidget*>(textEdit(QStringLiteral("receiptInvoiceMemoEdit"),
                                                                          _invoiceMemoText,
                                                                          &CustomerReceiptDetailPanel::setInvoiceMemoText,
                                                                          invoice))
                                        : buildReadonlyDetailValue(receiptPanelText(_draft.invoiceMemo), invoice);
        invoiceGrid->addWidget(buildDetailField(QStringLiteral("开票备注"), invoiceMemo, invoice), 1, 0, 1, at);
    } else {
        invoiceGrid->setColumnStretch(1, 3);
    }
    layout->addWidget(buildDetailSection(QStringLiteral("发票信息"), invoice, body));

    // "应收单分配（N）".
    QList<QStringList> rows;
    for (const CustomerReceiptApplicationVo& a : receipt.applications)
        rows << QStringList{receiptPanelDash(a.receivableDate),
                            receiptPanelDash(a.receivableCode),
                            moneyOrMask(a.beforeUnpaidAmount, visible),
                            moneyOrMask(a.currentReceivedAmount, visible),
                            moneyOrMask(a.currentAdvanceOffsetAmount, visible),
                            moneyOrMask(a.discountAmount, visible),
                            moneyOrMask(a.afterUnpaidAmount, visible)};
    const QList<CustomerFinanceTableColumn> columns{
        {QStringLiteral("应收日期")},       {QStringLiteral("应收单号")},       {QStringLiteral("处理前未收"), true},
        {QStringLiteral("实际到账"), true}, {QStringLiteral("预收抵扣"), true}, {QStringLiteral("尾差优惠"), true},
        {QStringLiteral("处理后未收"), true}};
    layout->addWidget(buildDetailSection(QStringLiteral("应收单分配（%1）").arg(receipt.applications.size()),
                                         buildCustomerFinanceTable(columns, rows, QStringLiteral("暂无应收单分配"),
                                                                   QStringLiteral("receiptApplicationTable"), body),
                                         body));
}
