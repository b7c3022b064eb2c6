#include "pages/desktop/process/forms/feedback_update_dialog.h"

#include "components/desktop/basic/select_local.h"
#include "components/desktop/basic/show_basic.h"
#include "components/desktop/common/dialog_chrome.h"
#include "components/desktop/common/simple_inputs.h"
#include "components/desktop/common/workspace_business_window.h"
#include "components/desktop/navigation/desktop_workspace_dialog.h"
#include "dao/common_dao.h"
#include "model/basic/local/employe_vo.h"
#include "model/biz/stock_vo.h"
#include "pages/desktop/process/forms/feedback_price_settings_dialog.h"
#include "state/bloc_provider.h"
#include "utils/detached_task.h"
#include "utils/num_utils.h"

#include <QFormLayout>
#include <algorithm>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QUrl>
#include <QVBoxLayout>

bool feedback_update::employeOffered(const BasicLocalVo& employe, const ProcessFeedbackVo& record) {
    const auto* e = dynamic_cast<const EmployeVo*>(&employe);
    if (!e)
        return false;
    if (record.teamId && !record.teamId->isEmpty() && e->teamId != record.teamId)
        return false;
    if (record.employeTypeId && !record.employeTypeId->isEmpty()) {
        if (!e->employeTypes)
            return false;
        const auto& types = *e->employeTypes;
        if (std::find(types.begin(), types.end(), *record.employeTypeId) == types.end())
            return false;
    }
    return true;
}

Feedbackupdatedialog::Feedbackupdatedialog(ProcessFeedbackVo record, QWidget* parent)
    : QWidget(parent), _given(std::move(record)) {
    setObjectName(QStringLiteral("feedbackUpdateDialog"));
    setMaximumWidth(480);
    _record.id = _given.id;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 12);
    CommonDialogTitle::Config titleConfig;
    titleConfig.title = QStringLiteral("修改加工记录");
    column->addWidget(new CommonDialogTitle(titleConfig, this));
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    _form = new QWidget(scroll);
    _rows = new QVBoxLayout(_form);
    _rows->setContentsMargins(20, 12, 20, 0);
    scroll->setWidget(_form);
    column->addWidget(scroll, 1);
    AsyncCommonDialogButton::Config footer;
    footer.submitText = QStringLiteral("保存");
    footer.onSubmit = [this] { return save(); };
    _footer = new AsyncCommonDialogButton(footer, this);
    _footer->footer()->submitButton()->setEnabled(false);
    column->addWidget(_footer);
    rebuild();
    startDetached(load());
}

void Feedbackupdatedialog::rebuild() {
    // The rows are made anew from the working record.
    while (QLayoutItem* item = _rows->takeAt(0)) {
        if (QWidget* w = item->widget())
            w->deleteLater();
        delete item;
    }
    _price = nullptr;
    _note = nullptr;
    auto* body = new QWidget(_form);
    auto* form = new QFormLayout(body);
    form->setContentsMargins(0, 0, 0, 0);
    form->setVerticalSpacing(12);
    auto* name = new QLabel(_record.vname(), body);
    name->setObjectName(QStringLiteral("feedbackUpdateName"));
    form->addRow(QStringLiteral("工序名称："), name);

    auto* employeBox = new QWidget(body);
    auto* employeColumn = new QVBoxLayout(employeBox);
    employeColumn->setContentsMargins(0, 0, 0, 0);
    employeColumn->setSpacing(2);
    SelectLocalConfig employe;
    BlocProvider* provider = BlocProvider::instance();
    employe.localBLoC = provider ? provider->local(QStringLiteral("employe")) : nullptr;
    employe.value = _record.employeId;
    employe.isRequired = true;
    const ProcessFeedbackVo filter = _record;
    employe.voTest = [filter](const BasicLocalVo& e) { return feedback_update::employeOffered(e, filter); };
    employe.onChanged = [this](const BasicLocalVoPtr& picked) { setEmploye(picked); };
    _employe = new SelectLocal(employe, employeBox);
    _employe->setObjectName(QStringLiteral("feedbackUpdateEmploye"));
    employeColumn->addWidget(_employe);
    _employeError = new QLabel(employeBox);
    _employeError->setObjectName(QStringLiteral("feedbackUpdateEmployeError"));
    _employeError->setStyleSheet(QStringLiteral("color: #FFF56C6C; font-size: 12px;"));
    _employeError->hide();
    employeColumn->addWidget(_employeError);
    form->addRow(QStringLiteral("员工："), employeBox);

    ShowItemNumberConfig amount;
    amount.amount = _record.realAmount;
    if (!_record.realAmount)
        amount.number = _record.number;
    amount.unitId = _record.unitId;
    form->addRow(QStringLiteral("数量："), new ShowItemNumber(amount, body));

    QLineEdit* duration = feedback_price::makeDecimalEdit(_record.duration, 4, body);
    duration->setObjectName(QStringLiteral("feedbackUpdateDuration"));
    connect(duration, &QLineEdit::textEdited, this,
            [this](const QString& t) { _record.duration = feedback_price::decimalOf(t); });
    form->addRow(QStringLiteral("时长："), duration);

    TextInputConfig memo;
    memo.value = _record.memo.value_or(QString());
    memo.onChanged = [this](const QString& t) { _record.memo = t; };
    auto* memoInput = new TextInput(memo, body);
    memoInput->setObjectName(QStringLiteral("feedbackUpdateMemo"));
    form->addRow(QStringLiteral("备注："), memoInput);

    VMSwitch::Config rewrite;
    rewrite.value = _record.overridePrice.value_or(false);
    rewrite.label = QStringLiteral("是");
    rewrite.offLabel = QStringLiteral("否，读取基础配置");
    rewrite.onChanged = [this](bool on) {
        // Rebuilt after the switch has finished its own signal.
        QMetaObject::invokeMethod(this, [this, on] { setOverride(on); }, Qt::QueuedConnection);
    };
    _override = new VMSwitch(rewrite, body);
    _override->setObjectName(QStringLiteral("feedbackUpdateOverride"));
    form->addRow(QStringLiteral("重写单价："), _override);
    if (_record.overridePrice.value_or(false)) {
        _price = feedback_price::makeDecimalEdit(_record.singlePrice, 6, body);
        _price->setObjectName(QStringLiteral("feedbackUpdatePrice"));
        connect(_price, &QLineEdit::textEdited, this,
                [this](const QString& t) { _record.singlePrice = feedback_price::decimalOf(t); });
        form->addRow(QStringLiteral("工价："), _price);
        _note = new QLabel(QStringLiteral("注意：开启后，仅修改当前记录工价，且不再随基础配置变动"), body);
        _note->setWordWrap(true);
        _note->setStyleSheet(QStringLiteral("color: #E6A23C;"));
        form->addRow(_note);
    }
    _rows->addWidget(body);
}

void Feedbackupdatedialog::setEmploye(const std::shared_ptr<BasicLocalVo>& employe) {
    const auto* e = dynamic_cast<const EmployeVo*>(employe.get());
    _record.employeId = employe ? employe->id : std::nullopt;
    _record.teamId = e ? e->teamId : std::nullopt;
    validate();
}

void Feedbackupdatedialog::setOverride(bool on) {
    if (_record.overridePrice.value_or(false) == on)
        return;
    _record.overridePrice = on;
    rebuild();
}

bool Feedbackupdatedialog::validate() {
    const bool ok = _record.employeId && !_record.employeId->isEmpty();
    _employeError->setText(ok ? QString() : QStringLiteral("此字段为必填项"));
    _employeError->setVisible(!ok);
    return ok;
}

QCoro::Task<> Feedbackupdatedialog::load() {
    QPointer<QWidget> self(this);
    auto request = CommonDao::load(QStringLiteral("biz/process/r/load.ajax?feedbackId=") +
                                   QString::fromLatin1(QUrl::toPercentEncoding(_given.id.value_or(QString()))));
    std::optional<JsonObject> body;
    try {
        body = co_await std::move(request);
    } catch (...) {
        body.reset();
    }
    if (!self)
        co_return;
    if (WorkspaceDialogHandle* handle = WorkspaceDialogScope::maybeOf(self); handle && !handle->isAlive())
        co_return;
    if (!body)
        co_return;
    _record = ProcessFeedbackVo::fromJson(JsonValue(*body));
    _record.stockVo = _given.stockVo;
    _loaded = true;
    rebuild();
    _footer->footer()->submitButton()->setEnabled(true);
}

QCoro::Task<> Feedbackupdatedialog::save() {
    QPointer<QWidget> self(this);
    if (!_loaded || !validate())
        co_return;
    auto request = CommonDao::doSave(QStringLiteral("biz/process/w/update_feedback.do"), _record.toJson());
    const CommonMessage reply = co_await std::move(request);
    if (!self)
        co_return;
    if (WorkspaceDialogHandle* handle = WorkspaceDialogScope::maybeOf(self); handle && !handle->isAlive())
        co_return;
    if (reply.success)
        completeWorkspaceControl(this, QVariant(true));
}
