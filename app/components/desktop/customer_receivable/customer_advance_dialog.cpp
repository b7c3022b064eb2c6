#include "components/desktop/customer_receivable/customer_advance_dialog.h"

#include "components/common/customer_receivable/customer_finance_rules.h"
#include "components/desktop/basic/dictionary/dictionary_combo_box.h"
#include "components/desktop/basic/show_basic.h"
#include "components/desktop/common/vm_date_picker.h"
#include "components/desktop/common/workspace_business_window.h"
#include "utils/app_clock.h"
#include "utils/debug_print.h"
#include "utils/decimal.h"
#include "utils/detached_task.h"
#include "utils/errors.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

QWidget* advanceDialogField(const QString& label, QWidget* input, QWidget* parent, bool required = false) {
    auto* field = new QWidget(parent);
    auto* layout = new QHBoxLayout(field);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* caption =
        new QLabel(required ? QStringLiteral("<span style='color:#d9363e'>*</span>") + label : label, field);
    caption->setFixedWidth(90);
    layout->addWidget(caption);
    input->setParent(field);
    layout->addWidget(input, 1);
    return field;
}

}  // namespace

CustomerAdvanceDialog::CustomerAdvanceDialog(QString customerId, SaveAction onSave, AppClock& clock,
                                             DictionaryBLoC* dictionaries, QWidget* parent)
    : QWidget(parent), _onSave(std::move(onSave)), _clock(clock) {
    setObjectName(QStringLiteral("customerAdvanceDialog"));
    const QDateTime now = clock.now().toLocalTime();
    _advance.sts = QStringLiteral("Y");
    _advance.customerId = customerId;
    _advance.advanceDate = customerAdvanceDefaultDate(now);
    _advance.code = customerAdvanceDefaultCode(now);
    _advance.currency = QStringLiteral("CNY");

    setMaximumWidth(860);
    auto* outer = new QVBoxLayout(this);
    auto* title = new QLabel(QStringLiteral("新建预收款单"), this);
    title->setObjectName(QStringLiteral("customerAdvanceDialogTitle"));
    title->setStyleSheet(QStringLiteral("font-weight: 600; font-size: 16px;"));
    outer->addWidget(title);

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFixedSize(820, 400);
    auto* content = new QWidget(scroll);
    auto* layout = new QVBoxLayout(content);

    auto* first = new QHBoxLayout();
    first->addWidget(new QLabel(QStringLiteral("客户"), content));
    first->addWidget(new ShowCustomer(customerId, {}, content), 1);
    first->addWidget(new QLabel(QStringLiteral("状态"), content));
    auto* pill = new QLabel(customerAdvanceStatusText(_advance.sts), content);
    pill->setObjectName(QStringLiteral("advanceStatusPill"));
    pill->setStyleSheet(_advance.sts == QStringLiteral("R")
                            ? QStringLiteral("color: #cf1322; background: #fff1f0; padding: 2px 8px;")
                            : QStringLiteral("color: #389e0d; background: #f6ffed; padding: 2px 8px;"));
    first->addWidget(pill);
    layout->addLayout(first);

    auto* section = new QFrame(content);
    section->setFrameShape(QFrame::StyledPanel);
    auto* grid = new QGridLayout(section);
    auto* sectionTitle = new QLabel(QStringLiteral("基础信息"), section);
    sectionTitle->setStyleSheet(QStringLiteral("font-weight: 600;"));
    grid->addWidget(sectionTitle, 0, 0, 1, 2);

    VMDatePicker2Config date;
    date.value = _advance.advanceDate.value_or(QString());
    QPointer<CustomerAdvanceDialog> self(this);
    date.onChanged = [self](const std::optional<QString>& picked) {
        if (self)
            self->_advance.advanceDate = picked;
    };
    auto* picker = new VMDatePicker(toDatePickerConfig(date), clock, section);
    picker->setObjectName(QStringLiteral("advanceDialogDate"));
    grid->addWidget(advanceDialogField(QStringLiteral("预收款日期"), picker, section), 1, 0);
    _code = new QLineEdit(_advance.code.value_or(QString()), section);
    _code->setObjectName(QStringLiteral("advanceDialogCode"));
    grid->addWidget(advanceDialogField(QStringLiteral("单号"), _code, section), 1, 1);
    _amount = new QLineEdit(section);
    _amount->setObjectName(QStringLiteral("advanceDialogAmount"));
    _amount->setPlaceholderText(QStringLiteral("人民币"));
    grid->addWidget(advanceDialogField(QStringLiteral("预收款金额"), _amount, section, true), 2, 0);
    DictionaryComboBoxConfig way;
    way.type = QStringLiteral("biz_customer_receipt_way");
    way.dictionaries = dictionaries;
    way.onChanged = [self](const std::optional<DictionaryVo>& entry) {
        if (self)
            self->_advance.receiptWay = entry ? std::optional<QString>(entry->value) : std::nullopt;
    };
    auto* wayBox = new DictionaryComboBox(std::move(way), section);
    wayBox->setObjectName(QStringLiteral("advanceDialogReceiptWay"));
    grid->addWidget(advanceDialogField(QStringLiteral("预收款方式"), wayBox, section), 2, 1);
    _memo = new QPlainTextEdit(section);
    _memo->setObjectName(QStringLiteral("advanceDialogMemo"));
    _memo->setFixedHeight(84);
    grid->addWidget(advanceDialogField(QStringLiteral("备注"), _memo, section), 3, 0, 1, 2);
    layout->addWidget(section);
    layout->addStretch(1);
    scroll->setWidget(content);
    outer->addWidget(scroll);

    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    cancel->setObjectName(QStringLiteral("advanceDialogCancel"));
    connect(cancel, &QPushButton::clicked, this, [this] {
        if (!_saving)
            completeWorkspaceControl(this);
    });
    buttons->addWidget(cancel);
    _save = new QPushButton(QStringLiteral("保存"), this);
    _save->setObjectName(QStringLiteral("advanceDialogSave"));
    connect(_save, &QPushButton::clicked, this, [this] { startDetached(save()); });
    buttons->addWidget(_save);
    outer->addLayout(buttons);
}

void CustomerAdvanceDialog::applyFormValues() {
    _advance.code = customerAdvanceNormalizeCode(_code->text(), _clock.now().toLocalTime());
    if (customerAdvanceCanEditAmount(_advance)) {
        _advance.advanceAmount = Decimal::tryParse(_amount->text().trimmed());
        _advance.currency = QStringLiteral("CNY");
    }
    _advance.memo = _memo->toPlainText();
}

QCoro::Task<> CustomerAdvanceDialog::save() {
    // One advance per click: a second click while the first save runs would record it twice.
    if (_saving)
        co_return;
    applyFormValues();
    _saving = true;
    _save->setEnabled(false);
    // Esc and navigation may not close the dialog while the advance is on its way.
    if (WorkspaceDialogHandle* handle = WorkspaceDialogScope::maybeOf(this))
        handle->setSaving(true);
    QPointer<CustomerAdvanceDialog> self(this);
    bool saved = false;
    try {
        auto saving = _onSave(_advance);
        saved = co_await std::move(saving);
    } catch (...) {
        debugPrint(QStringLiteral("预收款保存失败：") + describeError(std::current_exception()));
        saved = false;
    }
    if (!self)
        co_return;
    _saving = false;
    _save->setEnabled(true);
    if (WorkspaceDialogHandle* handle = WorkspaceDialogScope::maybeOf(this))
        handle->setSaving(false);
    if (saved)
        completeWorkspaceControl(this, true);
}
