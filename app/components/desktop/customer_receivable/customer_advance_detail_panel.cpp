#include "components/desktop/customer_receivable/customer_advance_detail_panel.h"

#include "components/common/customer_receivable/customer_finance_rules.h"
#include "components/desktop/basic/dictionary/dictionary_combo_box.h"
#include "components/desktop/common/vm_date_picker.h"
#include "components/desktop/customer_receivable/customer_finance_detail_blocks.h"
#include "state/dictionary_bloc.h"
#include "utils/app_clock.h"
#include "utils/debug_print.h"
#include "utils/decimal.h"
#include "utils/detached_task.h"
#include "utils/errors.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

QString advancePanelText(const std::optional<QString>& text) {
    return text.value_or(QString());
}

QWidget* advanceUsageTable(const std::vector<CustomerReceiptVo>& usages, bool amountsVisible,
                           const std::function<QString(const std::optional<QString>&)>& statusText,
                           QWidget* parent) {
    if (usages.empty()) {
        auto* empty = new QLabel(QStringLiteral("暂无预收款使用记录"), parent);
        empty->setObjectName(QStringLiteral("advanceUsageEmpty"));
        empty->setAlignment(Qt::AlignCenter);
        return empty;
    }
    auto* table = new QTableWidget(static_cast<int>(usages.size()), 5, parent);
    table->setObjectName(QStringLiteral("advanceUsageTable"));
    table->setHorizontalHeaderLabels({QStringLiteral("收款日期"), QStringLiteral("收款单号"),
                                      QStringLiteral("预收抵扣"), QStringLiteral("状态"),
                                      QStringLiteral("备注")});
    table->verticalHeader()->hide();
    table->horizontalHeader()->setStretchLastSection(true);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    const auto orDash = [](const std::optional<QString>& text) {
        return text && !text->isEmpty() ? *text : QStringLiteral("-");
    };
    for (int row = 0; row < static_cast<int>(usages.size()); ++row) {
        const CustomerReceiptVo& usage = usages[static_cast<size_t>(row)];
        table->setItem(row, 0, new QTableWidgetItem(orDash(usage.receiptDate)));
        table->setItem(row, 1, new QTableWidgetItem(orDash(usage.code)));
        table->setItem(
            row, 2,
            new QTableWidgetItem(amountsVisible ? customerFinanceMoneyText(usage.advanceOffsetAmount)
                                                : QStringLiteral("***")));
        table->setItem(row, 3, new QTableWidgetItem(statusText(usage.sts)));
        table->setItem(row, 4, new QTableWidgetItem(orDash(usage.memo)));
    }
    table->setMinimumHeight(120);
    return table;
}

}  // namespace

CustomerAdvanceDetailPanel::CustomerAdvanceDetailPanel(CustomerAdvanceDetailPanelConfig config,
                                                       AppClock& clock, QWidget* parent)
    : QWidget(parent), _config(std::move(config)), _clock(clock) {
    setObjectName(QStringLiteral("customerAdvanceDetailPanel"));
    _layout = new QVBoxLayout(this);
    _layout->setContentsMargins(12, 8, 12, 8);
    resetDraft();
    rebuild();
}

CustomerAdvanceDetailPanel::~CustomerAdvanceDetailPanel() = default;

void CustomerAdvanceDetailPanel::setConfig(CustomerAdvanceDetailPanelConfig config) {
    const std::optional<QString> oldId = _config.advance.id;
    _config = std::move(config);
    if (!_busy && _config.advance.id != oldId) {
        _editing = false;
        _confirmingCancel = false;
        resetDraft();
    } else if (!_busy && !_editing) {
        resetDraft();
    }
    rebuild();
}

void CustomerAdvanceDetailPanel::resetDraft() {
    _draft = copyAdvance(_config.advance);
    _codeText = advancePanelText(_draft.code);
    _amountText = _draft.advanceAmount ? _draft.advanceAmount->toString() : QString();
    _memoText = advancePanelText(_draft.memo);
    _validationMessage.reset();
}

void CustomerAdvanceDetailPanel::setBusy(bool busy) {
    if (_busy == busy)
        return;
    _busy = busy;
    rebuild();
}

void CustomerAdvanceDetailPanel::startEdit() {
    if (_busy || !customerAdvanceDetailEditPolicy(_config.advance).canEdit)
        return;
    _editing = true;
    rebuild();
}

void CustomerAdvanceDetailPanel::cancelEdit() {
    if (_busy)
        return;
    _editing = false;
    resetDraft();
    rebuild();
}

void CustomerAdvanceDetailPanel::requestCancel() {
    if (_busy || !customerAdvanceDetailEditPolicy(_config.advance).canCancel)
        return;
    _confirmingCancel = true;
    rebuild();
}

void CustomerAdvanceDetailPanel::backFromCancel() {
    _confirmingCancel = false;
    rebuild();
}

void CustomerAdvanceDetailPanel::setCodeText(const QString& text) {
    _codeText = text;
}
void CustomerAdvanceDetailPanel::setAmountText(const QString& text) {
    _amountText = text;
}
void CustomerAdvanceDetailPanel::setMemoText(const QString& text) {
    _memoText = text;
}
void CustomerAdvanceDetailPanel::setAdvanceDate(const std::optional<QString>& date) {
    _draft.advanceDate = date;
}
void CustomerAdvanceDetailPanel::setReceiptWay(const std::optional<QString>& way) {
    _draft.receiptWay = way;
}

QCoro::Task<> CustomerAdvanceDetailPanel::save() {
    if (!_editing || _busy)
        co_return;
    const CustomerAdvanceDetailEditPolicy policy = customerAdvanceDetailEditPolicy(_config.advance);
    const bool amountsVisible = customerAdvanceDetailAmountVisible(_config.advance, _config.usages);
    const auto refuse = [this](const QString& message) {
        _validationMessage = message;
        rebuild();
    };
    if (_draft.advanceDate.value_or(QString()).isEmpty()) {
        refuse(QStringLiteral("请选择预收日期"));
        co_return;
    }
    const QString code = _codeText.trimmed();
    if (code.isEmpty()) {
        refuse(QStringLiteral("请输入预收单号"));
        co_return;
    }
    if (policy.canEditAmount && amountsVisible) {
        const std::optional<Decimal> amount = Decimal::tryParse(_amountText.trimmed());
        if (!amount || amount->signum() <= 0) {
            refuse(QStringLiteral("预收金额必须大于 0"));
            co_return;
        }
        _draft.advanceAmount = amount;
    }
    _draft.code = customerAdvanceNormalizeCode(code, _clock.now().toLocalTime());
    _draft.memo = _memoText;
    const std::optional<QString> id = _config.advance.id;
    _validationMessage.reset();
    setBusy(true);
    bool saved = false;
    QPointer<CustomerAdvanceDetailPanel> self(this);
    try {
        auto saving = _config.onSave(_draft);
        saved = co_await std::move(saving);
    } catch (...) {
        debugPrint(QStringLiteral("预收款写入失败：") + describeError(std::current_exception()));
        saved = false;
    }
    if (!self || _config.advance.id != id)
        co_return;
    _busy = false;
    if (saved)
        _editing = false;
    rebuild();
    if (saved && _config.onMutated)
        _config.onMutated();
}

QCoro::Task<> CustomerAdvanceDetailPanel::cancelDocument() {
    const std::optional<QString> id = _config.advance.id;
    if (_busy || !customerAdvanceDetailEditPolicy(_config.advance).canCancel ||
        id.value_or(QString()).isEmpty())
        co_return;
    setBusy(true);
    bool cancelled = false;
    QPointer<CustomerAdvanceDetailPanel> self(this);
    try {
        auto cancelling = _config.onCancel(*id);
        cancelled = co_await std::move(cancelling);
    } catch (...) {
        debugPrint(QStringLiteral("预收款写入失败：") + describeError(std::current_exception()));
        cancelled = false;
    }
    if (!self || _config.advance.id != id)
        co_return;
    _busy = false;
    if (cancelled)
        _confirmingCancel = false;
    rebuild();
    if (cancelled && _config.onMutated)
        _config.onMutated();
}

QString CustomerAdvanceDetailPanel::dictionaryText(const QString& type,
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

void CustomerAdvanceDetailPanel::rebuild() {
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
        ring->setObjectName(QStringLiteral("advanceDetailLoading"));
        ring->setRange(0, 0);
        ring->setMaximumWidth(120);
        layout->addWidget(ring, 0, Qt::AlignCenter);
        return;
    }
    const CustomerAdvanceVo& advance = _config.advance;
    const CustomerAdvanceDetailEditPolicy policy = customerAdvanceDetailEditPolicy(advance);
    const bool amountsVisible = customerAdvanceDetailAmountVisible(advance, _config.usages);
    QPointer<CustomerAdvanceDetailPanel> self(this);

    DetailPanelHeaderConfig header;
    header.title = advance.code && !advance.code->isEmpty() ? *advance.code : QStringLiteral("预收款详情");
    header.editing = _editing;
    header.busy = _busy;
    header.canEdit = policy.canEdit;
    header.canCancel = policy.canCancel;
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
            advance.code && !advance.code->isEmpty() ? *advance.code : advance.id.value_or(QString());
        layout->addWidget(buildInlineCancelConfirmationStrip(
            QStringLiteral("确认撤销预收款 ") + number +
                QStringLiteral("？撤销后该笔预收款不再计入可用余额。"),
            _busy, [self] { self->backFromCancel(); },
            [self] {
                if (self)
                    startDetached(self->cancelDocument());
            },
            body));
    }
    if (_validationMessage)
        layout->addWidget(buildInlineValidationMessage(*_validationMessage, body));

    // "单据信息": one row of six fields, then the memo.
    auto* info = new QWidget(body);
    auto* grid = new QGridLayout(info);
    grid->setContentsMargins(0, 0, 0, 0);
    const QString amountText =
        amountsVisible ? customerFinanceMoneyText(_draft.advanceAmount) : QStringLiteral("***");
    QWidget* dateValue = nullptr;
    QWidget* codeValue = nullptr;
    QWidget* amountValue = nullptr;
    QWidget* wayValue = nullptr;
    if (_editing) {
        VMDatePicker2Config date;
        date.value = _draft.advanceDate.value_or(QString());
        date.onChanged = [self](const std::optional<QString>& picked) { self->setAdvanceDate(picked); };
        auto* picker = new VMDatePicker(toDatePickerConfig(date), _clock, info);
        picker->setObjectName(QStringLiteral("advanceDateEdit"));
        dateValue = picker;
        auto* codeEdit = new QLineEdit(_codeText, info);
        codeEdit->setObjectName(QStringLiteral("advanceCodeEdit"));
        connect(codeEdit, &QLineEdit::textEdited, this, [this](const QString& text) { setCodeText(text); });
        codeValue = codeEdit;
        if (policy.canEditAmount && amountsVisible) {
            auto* amountEdit = new QLineEdit(_amountText, info);
            amountEdit->setObjectName(QStringLiteral("advanceAmountEdit"));
            connect(amountEdit, &QLineEdit::textEdited, this,
                    [this](const QString& text) { setAmountText(text); });
            amountValue = amountEdit;
        }
        DictionaryComboBoxConfig way;
        way.type = QStringLiteral("biz_customer_receipt_way");
        way.value = _draft.receiptWay;
        way.dictionaries = _config.dictionaries;
        way.onChanged = [self](const std::optional<DictionaryVo>& entry) {
            self->setReceiptWay(entry ? std::optional<QString>(entry->value) : std::nullopt);
        };
        auto* wayBox = new DictionaryComboBox(std::move(way), info);
        wayBox->setObjectName(QStringLiteral("advanceReceiptWayEdit"));
        wayValue = wayBox;
    }
    if (!dateValue)
        dateValue = buildReadonlyDetailValue(advancePanelText(_draft.advanceDate), info);
    if (!codeValue)
        codeValue = buildReadonlyDetailValue(advancePanelText(_draft.code), info);
    if (!amountValue)
        amountValue = buildReadonlyDetailValue(amountText, info);
    if (!wayValue)
        wayValue = buildReadonlyDetailValue(
            dictionaryText(QStringLiteral("biz_customer_receipt_way"), _draft.receiptWay), info);
    const std::pair<QString, QWidget*> fields[] = {
        {QStringLiteral("预收日期"), dateValue},
        {QStringLiteral("预收单号"), codeValue},
        {QStringLiteral("预收金额"), amountValue},
        {QStringLiteral("收款方式"), wayValue},
        {QStringLiteral("币种"),
         buildReadonlyDetailValue(dictionaryText(QStringLiteral("biz_customer_currency"), _draft.currency),
                                  info)},
        {QStringLiteral("状态"),
         buildReadonlyDetailValue(
             dictionaryText(QStringLiteral("biz_customer_finance_document_sts"), advance.sts), info)},
    };
    int column = 0;
    for (const auto& [label, value] : fields) {
        grid->addWidget(buildDetailField(label, value, info), 0, column);
        grid->setColumnStretch(column++, 1);
    }
    QWidget* memoValue = nullptr;
    if (_editing && policy.canEditMemo) {
        auto* memoEdit = new QPlainTextEdit(_memoText, info);
        memoEdit->setObjectName(QStringLiteral("advanceMemoEdit"));
        memoEdit->setFixedHeight(56);
        connect(memoEdit, &QPlainTextEdit::textChanged, this,
                [this, memoEdit] { setMemoText(memoEdit->toPlainText()); });
        memoValue = memoEdit;
    } else {
        memoValue = buildReadonlyDetailValue(advancePanelText(_draft.memo), info);
    }
    grid->addWidget(buildDetailField(QStringLiteral("备注"), memoValue, info), 1, 0, 1, 6);
    layout->addWidget(buildDetailSection(QStringLiteral("单据信息"), info, body));

    // "金额信息".
    auto* figures = new QWidget(body);
    auto* row = new QHBoxLayout(figures);
    row->setContentsMargins(0, 0, 0, 0);
    const auto figure = [amountsVisible](const std::optional<Decimal>& amount) {
        return amountsVisible ? customerFinanceMoneyText(amount) : QStringLiteral("***");
    };
    row->addWidget(
        buildDetailMeta(QStringLiteral("预收金额"), figure(advance.advanceAmount), false, figures));
    row->addWidget(buildDetailMeta(QStringLiteral("已使用"), figure(advance.offsetAmount), false, figures));
    row->addWidget(buildDetailMeta(QStringLiteral("可用余额"), figure(advance.balanceAmount), true, figures));
    row->addStretch(1);
    layout->addWidget(buildDetailSection(QStringLiteral("金额信息"), figures, body));

    const auto statusText = [this](const std::optional<QString>& sts) {
        return dictionaryText(QStringLiteral("biz_customer_finance_document_sts"), sts);
    };
    layout->addWidget(buildDetailSection(
        QStringLiteral("使用记录（") + QString::number(_config.usages.size()) + QStringLiteral("）"),
        advanceUsageTable(_config.usages, amountsVisible, statusText, body), body));
    layout->addStretch(1);
}
