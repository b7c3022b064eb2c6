#include "components/desktop/customer_receivable/customer_receivable_detail_panel.h"

#include "components/common/customer_receivable/customer_finance_rules.h"
#include "components/desktop/common/vm_date_picker.h"
#include "components/desktop/customer_receivable/customer_finance_detail_blocks.h"
#include "state/dictionary_bloc.h"
#include "utils/app_clock.h"
#include "utils/debug_print.h"
#include "utils/decimal.h"
#include "utils/detached_task.h"
#include "utils/errors.h"
#include "utils/num_utils.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

QString receivablePanelText(const std::optional<QString>& text) {
    return text.value_or(QString());
}

// Customer ("ROT") and order ("COT") returns read "退货"; every other line "发货".
QString receivablePanelLineKind(const std::optional<QString>& allocType) {
    return allocType == QStringLiteral("ROT") || allocType == QStringLiteral("COT") ? QStringLiteral("退货")
                                                                                    : QStringLiteral("发货");
}

QWidget* receivablePanelLineTable(const std::vector<CustomerReceivableBillLineVo>& lines, bool amountsVisible,
                                  QWidget* parent) {
    if (lines.empty()) {
        auto* empty = new QLabel(QStringLiteral("暂无发货记录"), parent);
        empty->setAlignment(Qt::AlignCenter);
        return empty;
    }
    auto* table = new QTableWidget(static_cast<int>(lines.size()), 5, parent);
    table->setObjectName(QStringLiteral("receivableLineTable"));
    table->setHorizontalHeaderLabels({QStringLiteral("日期"), QStringLiteral("类型"), QStringLiteral("订单"),
                                      QStringLiteral("数量"), QStringLiteral("金额")});
    table->verticalHeader()->hide();
    table->horizontalHeader()->setStretchLastSection(true);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    for (int row = 0; row < static_cast<int>(lines.size()); ++row) {
        const CustomerReceivableBillLineVo& line = lines[static_cast<size_t>(row)];
        table->setItem(row, 0, new QTableWidgetItem(receivablePanelText(line.filledDate)));
        table->setItem(row, 1, new QTableWidgetItem(receivablePanelLineKind(line.allocType)));
        table->setItem(row, 2, new QTableWidgetItem(receivablePanelText(line.orderCode)));
        table->setItem(row, 3, new QTableWidgetItem(NumUtils::DecimalToString(line.amount)));
        table->setItem(row, 4,
                       new QTableWidgetItem(amountsVisible ? customerFinanceMoneyText(line.sourceAmount)
                                                           : QStringLiteral("***")));
    }
    table->setMinimumHeight(140);
    return table;
}

}  // namespace

CustomerReceivableDetailPanel::CustomerReceivableDetailPanel(CustomerReceivableDetailPanelConfig config,
                                                             AppClock& clock, QWidget* parent)
    : QWidget(parent), _config(std::move(config)), _clock(clock) {
    setObjectName(QStringLiteral("customerReceivableDetailPanel"));
    _layout = new QVBoxLayout(this);
    _layout->setContentsMargins(12, 8, 12, 8);
    resetDraft();
    rebuild();
}

CustomerReceivableDetailPanel::~CustomerReceivableDetailPanel() = default;

void CustomerReceivableDetailPanel::setConfig(CustomerReceivableDetailPanelConfig config) {
    const std::optional<QString> oldId = _config.bill.id;
    _config = std::move(config);
    if (!_busy && _config.bill.id != oldId) {
        _editing = false;
        _confirmingCancel = false;
        resetDraft();
    } else if (!_busy && !_editing) {
        resetDraft();
    }
    rebuild();
}

void CustomerReceivableDetailPanel::resetDraft() {
    _draft = copyReceivableBill(_config.bill);
    _codeText = receivablePanelText(_draft.code);
    _amountText = _draft.receivableAmount ? _draft.receivableAmount->toString() : QString();
    _memoText = receivablePanelText(_draft.memo);
    _validationMessage.reset();
}

void CustomerReceivableDetailPanel::setBusy(bool busy) {
    if (_busy == busy)
        return;
    _busy = busy;
    rebuild();
}

void CustomerReceivableDetailPanel::startEdit() {
    if (_busy)
        return;
    _editing = true;
    rebuild();
}

void CustomerReceivableDetailPanel::cancelEdit() {
    if (_busy)
        return;
    _editing = false;
    resetDraft();
    rebuild();
}

void CustomerReceivableDetailPanel::requestCancel() {
    if (_busy || !customerReceivableEditPolicy(_config.bill).canCancel)
        return;
    _confirmingCancel = true;
    rebuild();
}

void CustomerReceivableDetailPanel::backFromCancel() {
    _confirmingCancel = false;
    rebuild();
}

QCoro::Task<> CustomerReceivableDetailPanel::save() {
    if (!_editing || _busy)
        co_return;
    const CustomerReceivableEditPolicy policy = customerReceivableEditPolicy(_config.bill);
    const QString code = _codeText.trimmed();
    const auto refuse = [this](const QString& message) {
        _validationMessage = message;
        rebuild();
    };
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
    const std::optional<QString> id = _config.bill.id;
    _validationMessage.reset();
    setBusy(true);
    bool saved = false;
    QPointer<CustomerReceivableDetailPanel> self(this);
    try {
        auto saving = _config.onSave(_draft);
        saved = co_await std::move(saving);
    } catch (...) {
        debugPrint(QStringLiteral("应收单保存失败：") + describeError(std::current_exception()));
        saved = false;
    }
    if (!self || _config.bill.id != id)
        co_return;
    _busy = false;
    if (saved)
        _editing = false;
    rebuild();
    if (saved && _config.onMutated)
        _config.onMutated();
}

QCoro::Task<> CustomerReceivableDetailPanel::runWrite(std::function<QCoro::Task<bool>(QString id)> write,
                                                      bool closesConfirmation) {
    const std::optional<QString> id = _config.bill.id;
    if (_busy || !write || id.value_or(QString()).isEmpty())
        co_return;
    setBusy(true);
    bool done = false;
    QPointer<CustomerReceivableDetailPanel> self(this);
    try {
        auto writing = write(*id);
        done = co_await std::move(writing);
    } catch (...) {
        debugPrint(QStringLiteral("应收单写入失败：") + describeError(std::current_exception()));
        done = false;
    }
    if (!self || _config.bill.id != id)
        co_return;
    _busy = false;
    if (done && closesConfirmation)
        _confirmingCancel = false;
    rebuild();
    if (done && _config.onMutated)
        _config.onMutated();
}

QCoro::Task<> CustomerReceivableDetailPanel::cancelDocument() {
    if (!customerReceivableEditPolicy(_config.bill).canCancel)
        return runWrite({}, true);
    return runWrite(_config.onCancel, true);
}

QCoro::Task<> CustomerReceivableDetailPanel::syncAllocationSnapshot() {
    if (_editing || !customerReceivableEditPolicy(_config.bill).canSyncAllocationSnapshot)
        return runWrite({}, false);
    return runWrite(_config.onSync, false);
}

QString CustomerReceivableDetailPanel::dictionaryText(const QString& type,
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

void CustomerReceivableDetailPanel::rebuild() {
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
        ring->setObjectName(QStringLiteral("receivableDetailLoading"));
        ring->setRange(0, 0);
        ring->setMaximumWidth(120);
        layout->addWidget(ring, 0, Qt::AlignCenter);
        return;
    }
    const CustomerReceivableBillVo& bill = _config.bill;
    const CustomerReceivableEditPolicy policy = customerReceivableEditPolicy(bill);
    const bool amountsVisible = customerReceivableDetailAmountVisible(bill);
    QPointer<CustomerReceivableDetailPanel> self(this);

    DetailPanelHeaderConfig header;
    header.title = bill.code && !bill.code->isEmpty() ? *bill.code : QStringLiteral("应收单详情");
    header.editing = _editing;
    header.busy = _busy;
    header.canEdit = policy.canEditDate || policy.canEditCode || policy.canEditMemo ||
                     (policy.canEditAmount && amountsVisible);
    header.canCancel = policy.canCancel;
    header.onEdit = [self] { self->startEdit(); };
    header.onCancelEdit = [self] { self->cancelEdit(); };
    header.onSave = [self] {
        if (self)
            startDetached(self->save());
    };
    header.onRequestCancel = [self] { self->requestCancel(); };
    if (_config.onPrint)
        header.onPrint = [self] {
            if (self)
                self->_config.onPrint(self->_config.bill);
        };
    layout->addWidget(buildDetailPanelHeader(header, body));

    if (_confirmingCancel) {
        const QString number = bill.code && !bill.code->isEmpty() ? *bill.code : bill.id.value_or(QString());
        layout->addWidget(buildInlineCancelConfirmationStrip(
            QStringLiteral("确认撤销应收单 ") + number + QStringLiteral("？"), _busy,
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
    QWidget* dateValue = nullptr;
    QWidget* codeValue = nullptr;
    QWidget* amountValue = nullptr;
    QWidget* memoValue = nullptr;
    if (_editing && policy.canEditDate) {
        VMDatePicker2Config date;
        date.value = _draft.receivableDate.value_or(QString());
        date.onChanged = [self](const std::optional<QString>& picked) { self->setReceivableDate(picked); };
        auto* picker = new VMDatePicker(toDatePickerConfig(date), _clock, info);
        picker->setObjectName(QStringLiteral("receivableDateEdit"));
        dateValue = picker;
    }
    if (_editing && policy.canEditCode) {
        auto* edit = new QLineEdit(_codeText, info);
        edit->setObjectName(QStringLiteral("receivableCodeEdit"));
        connect(edit, &QLineEdit::textEdited, this, [this](const QString& text) { setCodeText(text); });
        codeValue = edit;
    }
    if (_editing && policy.canEditAmount && amountsVisible) {
        auto* edit = new QLineEdit(_amountText, info);
        edit->setObjectName(QStringLiteral("receivableAmountEdit"));
        connect(edit, &QLineEdit::textEdited, this, [this](const QString& text) { setAmountText(text); });
        amountValue = edit;
    }
    if (_editing && policy.canEditMemo) {
        auto* edit = new QPlainTextEdit(_memoText, info);
        edit->setObjectName(QStringLiteral("receivableMemoEdit"));
        edit->setFixedHeight(56);
        connect(edit, &QPlainTextEdit::textChanged, this, [this, edit] { setMemoText(edit->toPlainText()); });
        memoValue = edit;
    }
    if (!dateValue)
        dateValue = buildReadonlyDetailValue(receivablePanelText(_draft.receivableDate), info);
    if (!codeValue)
        codeValue = buildReadonlyDetailValue(receivablePanelText(_draft.code), info);
    if (!amountValue)
        amountValue = buildReadonlyDetailValue(
            amountsVisible ? customerFinanceMoneyText(_draft.receivableAmount) : QStringLiteral("***"), info);
    if (!memoValue)
        memoValue = buildReadonlyDetailValue(receivablePanelText(_draft.memo), info);
    const std::pair<QString, QWidget*> fields[] = {
        {QStringLiteral("应收日期"), dateValue},
        {QStringLiteral("应收单号"), codeValue},
        {QStringLiteral("实际应收"), amountValue},
        {QStringLiteral("币种"),
         buildReadonlyDetailValue(dictionaryText(QStringLiteral("biz_customer_currency"), _draft.currency),
                                  info)},
        {QStringLiteral("状态"),
         buildReadonlyDetailValue(dictionaryText(QStringLiteral("biz_customer_receivable_sts"), bill.sts),
                                  info)},
    };
    int column = 0;
    for (const auto& [label, value] : fields) {
        grid->addWidget(buildDetailField(label, value, info), 0, column);
        grid->setColumnStretch(column++, 1);
    }
    grid->addWidget(buildDetailField(QStringLiteral("备注"), memoValue, info), 1, 0, 1, column);
    QPushButton* sync = nullptr;
    if (!_editing && policy.canSyncAllocationSnapshot && _config.onSync) {
        sync = new QPushButton(QStringLiteral("同步发货记录"), body);
        sync->setObjectName(QStringLiteral("receivableSync"));
        sync->setEnabled(!_busy);
        connect(sync, &QPushButton::clicked, this, [self] {
            if (self)
                startDetached(self->syncAllocationSnapshot());
        });
    }
    layout->addWidget(buildDetailSection(QStringLiteral("单据信息"), info, body, sync));

    auto* figures = new QWidget(body);
    auto* row = new QGridLayout(figures);
    row->setContentsMargins(0, 0, 0, 0);
    const auto figure = [amountsVisible](const std::optional<Decimal>& amount) {
        return amountsVisible ? customerFinanceMoneyText(amount) : QStringLiteral("***");
    };
    const std::tuple<QString, const std::optional<Decimal>*, bool> metas[] = {
        {QStringLiteral("发货金额"), &bill.sendAmount, false},
        {QStringLiteral("退货金额"), &bill.returnAmount, false},
        {QStringLiteral("发货净额"), &bill.flowAmount, false},
        {QStringLiteral("建单优惠"), &bill.billDiscountAmount, false},
        {QStringLiteral("实际应收"), &bill.receivableAmount, false},
        {QStringLiteral("已收"), &bill.receivedAmount, false},
        {QStringLiteral("预收抵扣"), &bill.advanceOffsetAmount, false},
        {QStringLiteral("尾差优惠"), &bill.receiptDiscountAmount, false},
        {QStringLiteral("未收"), &bill.unpaidAmount, true},
    };
    int index = 0;
    for (const auto& [label, amount, emphasised] : metas) {
        row->addWidget(buildDetailMeta(label, figure(*amount), emphasised, figures), 0, index++);
    }
    layout->addWidget(buildDetailSection(QStringLiteral("金额信息"), figures, body));
    layout->addWidget(buildDetailSection(
        QStringLiteral("发货记录（") + QString::number(bill.lines.size()) + QStringLiteral("）"),
        receivablePanelLineTable(bill.lines, amountsVisible, body), body));
    layout->addStretch(1);
}
