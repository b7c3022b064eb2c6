#include "components/desktop/customer_receivable/customer_advance_detail_panel.h"

#include "components/common/customer_receivable/customer_finance_rules.h"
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
#include <QVBoxLayout>

namespace {

QString advancePanelText(const std::optional<QString>& text) {
    return text.value_or(QString());
}

QString advancePanelDash(const std::optional<QString>& text) {
    return text && !text->isEmpty() ? *text : QStringLiteral("-");
}

}  // namespace

QWidget* buildAdvanceStatusPill(const std::optional<QString>& status, QWidget* parent) {
    auto* pill = new QLabel(customerAdvanceStatusText(status), parent);
    pill->setObjectName(QStringLiteral("advanceStatusPill"));
    pill->setProperty("error", status == QStringLiteral("R"));
    pill->setStyleSheet(status == QStringLiteral("R")
                            ? QStringLiteral("color: #cf1322; background: #fff1f0; padding: 2px 8px; border-radius: 9px;")
                            : QStringLiteral("color: #389e0d; background: #f6ffed; padding: 2px 8px; border-radius: 9px;"));
    return pill;
}

QWidget* buildAdvanceUsageTable(const std::vector<CustomerReceiptVo>& receipts, bool amountsVisible,
                                DictionaryBLoC* dictionaries, QWidget* parent) {
    QList<QStringList> rows;
    for (const CustomerReceiptVo& usage : receipts)
        rows << QStringList{advancePanelDash(usage.receiptDate), advancePanelDash(usage.code),
                            amountsVisible ? customerFinanceMoneyText(usage.advanceOffsetAmount) : QStringLiteral("***"),
                            customerFinanceDictionaryText(dictionaries, QStringLiteral("biz_customer_finance_document_sts"),
                                                          usage.sts),
                            advancePanelDash(usage.memo)};
    const QList<CustomerFinanceTableColumn> columns{{QStringLiteral("收款日期")},
                                                    {QStringLiteral("收款单号")},
                                                    {QStringLiteral("预收抵扣"), true},
                                                    {QStringLiteral("状态")},
                                                    {QStringLiteral("备注")}};
    return buildCustomerFinanceTable(columns, rows, QStringLiteral("暂无预收款使用记录"),
                                     QStringLiteral("advanceUsageTable"), parent);
}

CustomerAdvanceDetailPanel::CustomerAdvanceDetailPanel(CustomerAdvanceDetailPanelConfig config, AppClock& clock,
                                                       QWidget* parent)
    : CustomerFinanceDetailFrame(clock, parent), _config(std::move(config)) {
    setObjectName(QStringLiteral("advance-detail-panel"));
    resetDraft();
    rebuild();
}

CustomerAdvanceDetailPanel::~CustomerAdvanceDetailPanel() = default;

void CustomerAdvanceDetailPanel::setConfig(CustomerAdvanceDetailPanelConfig config) {
    const std::optional<QString> previous = _config.advance.id;
    _config = std::move(config);
    handOver(previous);
}

void CustomerAdvanceDetailPanel::resetDraft() {
    _draft = copyAdvance(_config.advance);
    _codeText = advancePanelText(_draft.code);
    _amountText = _draft.advanceAmount ? _draft.advanceAmount->toString() : QString();
    _memoText = advancePanelText(_draft.memo);
    _validationMessage.reset();
}

bool CustomerAdvanceDetailPanel::mayEdit() const {
    return customerAdvanceDetailEditPolicy(_config.advance).canEdit;
}

bool CustomerAdvanceDetailPanel::mayCancel() const {
    return customerAdvanceDetailEditPolicy(_config.advance).canCancel;
}

QString CustomerAdvanceDetailPanel::title() const {
    const CustomerAdvanceVo& advance = _config.advance;
    return advance.code && !advance.code->isEmpty() ? *advance.code : QStringLiteral("预收款详情");
}

QString CustomerAdvanceDetailPanel::cancelQuestion() const {
    const CustomerAdvanceVo& advance = _config.advance;
    const QString number = advance.code && !advance.code->isEmpty() ? *advance.code : advance.id.value_or(QString());
    return QStringLiteral("确认撤销预收款 ") + number + QStringLiteral("？撤销后该笔预收款不再计入可用余额。");
}

QCoro::Task<> CustomerAdvanceDetailPanel::save() {
    if (!_editing || _busy)
        co_return;
    const CustomerAdvanceDetailEditPolicy policy = customerAdvanceDetailEditPolicy(_config.advance);
    const bool amountsVisible = customerAdvanceDetailAmountVisible(_config.advance, _config.usages);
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
    auto onSave = _config.onSave;
    if (!onSave)
        co_return;
    const CustomerAdvanceVo edited = _draft;
    auto write = [onSave, edited](QString) { return onSave(edited); };
    co_await runWrite(std::move(write), true, false);
}

void CustomerAdvanceDetailPanel::buildSections(QWidget* body, QVBoxLayout* layout) {
    const CustomerAdvanceVo& advance = _config.advance;
    const CustomerAdvanceDetailEditPolicy policy = customerAdvanceDetailEditPolicy(advance);
    const bool amountsVisible = customerAdvanceDetailAmountVisible(advance, _config.usages);
    QPointer<CustomerAdvanceDetailPanel> self(this);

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
        date.onChanged = [self](const std::optional<QString>& picked) {
            if (self)
                self->setAdvanceDate(picked);
        };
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
            if (self)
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
        wayValue = buildDetailStatusValue(new QLabel(customerFinanceDictionaryText(_config.dictionaries,
                                                                                   QStringLiteral("biz_customer_receipt_way"),
                                                                                   _draft.receiptWay)),
                                          info);
    const std::pair<QString, QWidget*> fields[] = {
        {QStringLiteral("预收日期"), dateValue},
        {QStringLiteral("预收单号"), codeValue},
        {QStringLiteral("预收金额"), amountValue},
        {QStringLiteral("收款方式"), wayValue},
        {QStringLiteral("币种"),
         buildDetailStatusValue(new QLabel(customerFinanceDictionaryText(
                                    _config.dictionaries, QStringLiteral("biz_customer_currency"), _draft.currency)),
                                info)},
        {QStringLiteral("状态"), buildDetailStatusValue(buildAdvanceStatusPill(advance.sts, nullptr), info)},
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
        return moneyOrMask(amount, amountsVisible);
    };
    row->addWidget(
        buildDetailMeta(QStringLiteral("预收金额"), figure(advance.advanceAmount), false, figures));
    row->addWidget(buildDetailMeta(QStringLiteral("已使用"), figure(advance.offsetAmount), false, figures));
    row->addWidget(buildDetailMeta(QStringLiteral("可用余额"), figure(advance.balanceAmount), true, figures));
    row->addStretch(1);
    layout->addWidget(buildDetailSection(QStringLiteral("金额信息"), figures, body));

    layout->addWidget(buildDetailSection(
        QStringLiteral("使用记录（") + QString::number(_config.usages.size()) + QStringLiteral("）"),
        buildAdvanceUsageTable(_config.usages, amountsVisible, _config.dictionaries, body), body));
}
