#include "components/desktop/customer_receivable/customer_receivable_detail_panel.h"

#include "components/common/customer_receivable/customer_finance_rules.h"
#include "components/desktop/common/vm_date_picker.h"
#include "components/desktop/customer_receivable/customer_finance_detail_blocks.h"
#include "utils/app_clock.h"
#include "utils/decimal.h"
#include "utils/detached_task.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {

QString receivablePanelText(const std::optional<QString>& text) {
    return text.value_or(QString());
}

QString receivablePanelDash(const std::optional<QString>& text) {
    return text && !text->isEmpty() ? *text : QStringLiteral("-");
}

// Customer ("ROT") and order ("COT") returns both read "退货": order returns count as
// returns in every total, so they must not look like shipments.
QString receivablePanelLineKind(const std::optional<QString>& allocType) {
    return allocType == QStringLiteral("ROT") || allocType == QStringLiteral("COT") ? QStringLiteral("退货")
                                                                                    : QStringLiteral("发货");
}

}  // namespace

CustomerReceivableDetailPanel::CustomerReceivableDetailPanel(CustomerReceivableDetailPanelConfig config,
                                                             AppClock& clock, QWidget* parent)
    : CustomerFinanceDetailFrame(clock, parent), _config(std::move(config)) {
    setObjectName(QStringLiteral("receivable-detail-panel"));
    resetDraft();
    rebuild();
}

CustomerReceivableDetailPanel::~CustomerReceivableDetailPanel() = default;

void CustomerReceivableDetailPanel::setConfig(CustomerReceivableDetailPanelConfig config) {
    const std::optional<QString> previous = _config.bill.id;
    _config = std::move(config);
    handOver(previous);
}

void CustomerReceivableDetailPanel::resetDraft() {
    _draft = copyReceivableBill(_config.bill);
    _codeText = receivablePanelText(_draft.code);
    _amountText = _draft.receivableAmount ? _draft.receivableAmount->toString() : QString();
    _memoText = receivablePanelText(_draft.memo);
    _validationMessage.reset();
}

bool CustomerReceivableDetailPanel::mayEdit() const {
    const CustomerReceivableEditPolicy policy = customerReceivableEditPolicy(_config.bill);
    return policy.canEditDate || policy.canEditCode || policy.canEditMemo ||
           (policy.canEditAmount && customerReceivableDetailAmountVisible(_config.bill));
}

bool CustomerReceivableDetailPanel::mayCancel() const {
    return customerReceivableEditPolicy(_config.bill).canCancel;
}

QString CustomerReceivableDetailPanel::title() const {
    return _config.bill.code && !_config.bill.code->isEmpty() ? *_config.bill.code : QStringLiteral("应收单详情");
}

QString CustomerReceivableDetailPanel::cancelQuestion() const {
    const CustomerReceivableBillVo& bill = _config.bill;
    const QString number = bill.code && !bill.code->isEmpty() ? *bill.code : bill.id.value_or(QString());
    return QStringLiteral("确认撤销应收单 ") + number +
           QStringLiteral("？撤销后关联发货/退货记录会重新进入待建应收。");
}

std::function<void()> CustomerReceivableDetailPanel::printAction() {
    if (!_config.onPrint)
        return {};
    QPointer<CustomerReceivableDetailPanel> self(this);
    return [self] {
        if (self)
            self->_config.onPrint(self->_config.bill);
    };
}

QCoro::Task<> CustomerReceivableDetailPanel::save() {
    if (!_editing || _busy)
        co_return;
    const CustomerReceivableEditPolicy policy = customerReceivableEditPolicy(_config.bill);
    const QString code = _codeText.trimmed();
    if (policy.canEditDate && _draft.receivableDate.value_or(QString()).isEmpty()) {
        refuse(QStringLiteral("请选择应收日期"));
        co_return;
    }
    if (policy.canEditCode && code.isEmpty()) {
        refuse(QStringLiteral("请输入应收单号"));
        co_return;
    }
    if (policy.canEditAmount && customerReceivableDetailAmountVisible(_config.bill)) {
        const std::optional<Decimal> amount = Decimal::tryParse(_amountText.trimmed());
        if (!amount || amount->signum() <= 0 || !_draft.flowAmount || *amount > *_draft.flowAmount) {
            refuse(QStringLiteral("实际应收必须大于 0 且不超过发货净额"));
            co_return;
        }
        _draft.receivableAmount = amount;
        _draft.billDiscountAmount = *_draft.flowAmount - *amount;
    }
    _draft.code = code;
    _draft.memo = _memoText;
    auto onSave = _config.onSave;
    if (!onSave)
        co_return;
    const CustomerReceivableBillVo edited = _draft;
    auto write = [onSave, edited](QString) { return onSave(edited); };
    co_await runWrite(std::move(write), true, false);
}

QCoro::Task<> CustomerReceivableDetailPanel::syncAllocationSnapshot() {
    if (_editing || !customerReceivableEditPolicy(_config.bill).canSyncAllocationSnapshot)
        return runWrite({}, false, false);
    return runWrite(_config.onSync, false, false);
}

void CustomerReceivableDetailPanel::buildSections(QWidget* body, QVBoxLayout* layout) {
    const CustomerReceivableBillVo& bill = _config.bill;
    const CustomerReceivableEditPolicy policy = customerReceivableEditPolicy(bill);
    const bool visible = customerReceivableDetailAmountVisible(bill);
    QPointer<CustomerReceivableDetailPanel> self(this);

    auto* info = new QWidget(body);
    auto* grid = new QGridLayout(info);
    grid->setContentsMargins(0, 0, 0, 0);
    QWidget* dateValue = nullptr;
    QWidget* codeValue = nullptr;
    QWidget* amountValue = nullptr;
    QWidget* memoValue = nullptr;
    if (_editing && policy.canEditDate) {
        VMDatePicker2Config date;
        date.value = _draft.receivableDate.value_or(QString());
        date.onChanged = [self](const std::optional<QString>& picked) {
            if (self)
                self->setReceivableDate(picked);
        };
        auto* picker = new VMDatePicker(toDatePickerConfig(date), _clock, info);
        picker->setObjectName(QStringLiteral("receivableDateEdit"));
        dateValue = picker;
    }
    if (_editing && policy.canEditCode) {
        auto* edit = new QLineEdit(_codeText, info);
        edit->setObjectName(QStringLiteral("receivableCodeEdit"));
        edit->setProperty("key", QStringLiteral("receivable-code-field"));
        connect(edit, &QLineEdit::textEdited, this, [this](const QString& text) { setCodeText(text); });
        codeValue = edit;
    }
    if (_editing && policy.canEditAmount && visible) {
        auto* edit = new QLineEdit(_amountText, info);
        edit->setObjectName(QStringLiteral("receivableAmountEdit"));
        connect(edit, &QLineEdit::textEdited, this, [this](const QString& text) { setAmountText(text); });
        amountValue = edit;
    }
    if (_editing && policy.canEditMemo) {
        auto* edit = new QPlainTextEdit(_memoText, info);
        edit->setObjectName(QStringLiteral("receivableMemoEdit"));
        edit->setFixedHeight(58);
        connect(edit, &QPlainTextEdit::textChanged, this, [this, edit] { setMemoText(edit->toPlainText()); });
        memoValue = edit;
    }
    if (!dateValue)
        dateValue = buildReadonlyDetailValue(receivablePanelText(_draft.receivableDate), info);
    if (!codeValue)
        codeValue = buildReadonlyDetailValue(receivablePanelText(_draft.code), info);
    if (!amountValue)
        amountValue = buildReadonlyDetailValue(moneyOrMask(_draft.receivableAmount, visible), info);
    if (!memoValue)
        memoValue = buildReadonlyDetailValue(receivablePanelText(_draft.memo), info);
    const std::pair<QString, QWidget*> fields[] = {
        {QStringLiteral("应收日期"), dateValue},
        {QStringLiteral("应收单号"), codeValue},
        {QStringLiteral("实际应收"), amountValue},
        {QStringLiteral("状态"),
         buildDetailStatusValue(new QLabel(customerFinanceDictionaryText(
                                    _config.dictionaries, QStringLiteral("biz_customer_receivable_sts"), bill.sts)),
                                info)},
        {QStringLiteral("币种"),
         buildDetailStatusValue(new QLabel(customerFinanceDictionaryText(
                                    _config.dictionaries, QStringLiteral("biz_customer_currency"), _draft.currency)),
                                info)},
    };
    int column = 0;
    for (const auto& [label, value] : fields) {
        grid->addWidget(buildDetailField(label, value, info), 0, column);
        grid->setColumnStretch(column++, 1);
    }
    grid->addWidget(buildDetailField(QStringLiteral("备注"), memoValue, info), 1, 0, 1, column);
    layout->addWidget(buildDetailSection(QStringLiteral("单据信息"), info, body));

    auto* figures = new QWidget(body);
    auto* row = new QHBoxLayout(figures);
    row->setContentsMargins(0, 0, 0, 0);
    const std::tuple<QString, const std::optional<Decimal>*, bool> metas[] = {
        {QStringLiteral("发货净额"), &_draft.flowAmount, false},
        {QStringLiteral("建单优惠"), &_draft.billDiscountAmount, false},
        {QStringLiteral("已收"), &_draft.receivedAmount, false},
        {QStringLiteral("预收抵扣"), &_draft.advanceOffsetAmount, false},
        {QStringLiteral("尾差优惠"), &_draft.receiptDiscountAmount, false},
        {QStringLiteral("未收"), &_draft.unpaidAmount, true},
    };
    for (const auto& [label, amount, emphasised] : metas)
        row->addWidget(buildDetailMeta(label, moneyOrMask(*amount, visible), emphasised, figures));
    row->addStretch(1);
    layout->addWidget(buildDetailSection(QStringLiteral("金额汇总"), figures, body));

    QList<QStringList> receipts;
    for (const CustomerReceiptVo& receipt : bill.receipts)
        receipts << QStringList{receivablePanelDash(receipt.receiptDate), receivablePanelDash(receipt.code),
                                moneyOrMask(receipt.receivedAmount, visible),
                                moneyOrMask(receipt.advanceOffsetAmount, visible),
                                moneyOrMask(receipt.discountAmount, visible),
                                customerFinanceDictionaryText(_config.dictionaries,
                                                              QStringLiteral("biz_customer_finance_document_sts"),
                                                              receipt.sts)};
    const QList<CustomerFinanceTableColumn> receiptColumns{
        {QStringLiteral("收款日期")},      {QStringLiteral("收款单号")}, {QStringLiteral("实际到账"), true},
        {QStringLiteral("预收抵扣"), true}, {QStringLiteral("尾差优惠"), true}, {QStringLiteral("状态")}};
    layout->addWidget(buildDetailSection(
        QStringLiteral("关联收款记录（%1）").arg(bill.receipts.size()),
        buildCustomerFinanceTable(receiptColumns, receipts, QStringLiteral("暂无关联收款记录"),
                                  QStringLiteral("receivableReceiptTable"), body),
        body));

    QList<QStringList> lines;
    for (const CustomerReceivableBillLineVo& line : bill.lines)
        lines << QStringList{receivablePanelDash(line.filledDate),
                             receivablePanelDash(line.serialNumber ? line.serialNumber : line.allocationId),
                             receivablePanelDash(line.orderCode),
                             customerFinanceLocalName(QStringLiteral("item"), line.belongItemId),
                             receivablePanelLineKind(line.allocType), moneyOrMask(line.sourceAmount, visible)};
    const QList<CustomerFinanceTableColumn> lineColumns{
        {QStringLiteral("日期")},         {QStringLiteral("流水号")}, {QStringLiteral("订单号")},
        {QStringLiteral("产品名称"), false, 2}, {QStringLiteral("类型")},   {QStringLiteral("金额"), true}};
    QPushButton* sync = nullptr;
    if (!_editing && policy.canSyncAllocationSnapshot && _config.onSync) {
        sync = new QPushButton(style()->standardIcon(QStyle::SP_BrowserReload), QStringLiteral(" 同步"), body);
        sync->setObjectName(QStringLiteral("receivableSync"));
        sync->setProperty("key", QStringLiteral("receivable-sync-allocation-snapshot"));
        sync->setEnabled(!_busy);
        connect(sync, &QPushButton::clicked, this, [self] {
            if (self)
                startDetached(self->syncAllocationSnapshot());
        });
    }
    layout->addWidget(buildDetailSection(QStringLiteral("发货/退货记录（%1）").arg(bill.lines.size()),
                                         buildCustomerFinanceTable(lineColumns, lines, QStringLiteral("暂无发货/退货记录"),
                                                                   QStringLiteral("receivableLineTable"), body),
                                         body, sync));
}
