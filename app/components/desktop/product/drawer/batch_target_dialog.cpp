#include "components/desktop/product/drawer/batch_target_dialog.h"

#include "components/desktop/common/dialog_chrome.h"
#include "components/desktop/common/form_field.h"
#include "components/desktop/common/form_label.h"
#include "components/desktop/common/simple_inputs.h"
#include "components/desktop/common/vm_date_picker.h"
#include "components/desktop/common/workspace_business_window.h"
#include "model/biz/stock_vo.h"
#include "utils/app_clock.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

BatchTargetDialog::BatchTargetDialog(const MatBatchVo& batch, Save saver, AppClock& clock, QWidget* parent)
    : QFrame(parent), _copy(targetCopy(batch)), _save(std::move(saver)) {
    setObjectName(QStringLiteral("batch-target-dialog"));
    setMaximumWidth(500);
    setStyleSheet(QStringLiteral("#batch-target-dialog{background:white;}"));
    auto* column = new QVBoxLayout(this);
    CommonDialogTitle::Config title;
    title.title = QStringLiteral("设置批次目标");
    column->addWidget(new CommonDialogTitle(title, this));

    auto row = [&](const QString& label, QWidget* field, bool required = false) {
        auto* line = new QHBoxLayout();
        auto* name = new QLabel((required ? QStringLiteral("* ") : QString()) + label, this);
        name->setFixedWidth(80);
        line->addWidget(name);
        line->addWidget(field, 1);
        column->addLayout(line);
    };
    auto* code = new QLabel(batch.code, this);
    code->setObjectName(QStringLiteral("target-code"));
    row(QStringLiteral("批次号"), code);
    auto* node =
        new QLabel(batch.targetNodeStock ? batch.targetNodeStock->name.value_or(QString()) : QString(), this);
    node->setObjectName(QStringLiteral("target-node"));
    row(QStringLiteral("结束步骤"), node);

    VMDatePickerConfig date;
    date.isRequired = true;
    date.showTime = true;
    date.showNow = false;
    date.label = QStringLiteral("完成时间");
    if (_copy.targetTime)
        date.value = _copy.targetTime->toDateTime();
    date.onChanged = [this](const std::optional<QDateTime>& value) {
        if (value)
            _copy.targetTime = IsoDateTime::fromDateTime(*value);
        else
            _copy.targetTime.reset();
    };
    _date = new VMDatePicker(date, clock, this);
    _date->setObjectName(QStringLiteral("target-time"));
    row(QStringLiteral("完成时间"), _date, true);
    _dateError = new QLabel(this);
    _dateError->setObjectName(QStringLiteral("target-time-error"));
    _dateError->setStyleSheet(QStringLiteral("color:#F04438;padding-left:80px;"));
    column->addWidget(_dateError);

    TextInputConfig memo;
    memo.value = _copy.memo.value_or(QString());
    memo.onChanged = [this](const QString& text) { _copy.memo = text; };
    _memo = new TextInput(memo, this);
    _memo->setObjectName(QStringLiteral("target-memo"));
    row(QStringLiteral("备注"), _memo);

    AsyncCommonDialogButton::Config buttons;
    buttons.submitText = QStringLiteral("保存");
    buttons.onSubmit = [this]() -> QCoro::Task<> { return this->save(); };
    column->addWidget(new AsyncCommonDialogButton(buttons, this));
}

MatBatchVo BatchTargetDialog::targetCopy(const MatBatchVo& batch) {
    MatBatchVo copy{QString()};
    copy.id = batch.id;
    copy.targetTime = batch.targetTime;
    copy.targetNodeId = batch.targetNodeId;
    copy.targetNodeStock = batch.targetNodeStock;
    copy.memo = batch.memo;
    return copy;
}

QCoro::Task<> BatchTargetDialog::save() {
    // The picker checks itself only when it loses the focus; "保存" checks at once.
    _dateError->setText(_copy.targetTime ? QString() : requiredFieldError(QString()));
    if (!_copy.targetTime || !_save)
        co_return;
    QPointer<BatchTargetDialog> self(this);
    auto post = _save(QStringLiteral("biz/batch/pw/update_batch_plan.do"), _copy.toJson());
    const CommonMessage reply = co_await std::move(post);
    if (!self || !reply.success)
        co_return;
    _saved = true;
    completeWorkspaceControl(this, QVariant::fromValue(std::make_shared<MatBatchVo>(_copy)));
}
