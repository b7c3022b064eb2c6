#include "pages/desktop/workbenches/form/add_smart_task_dialog.h"

#include "pages/desktop/workbenches/form/update_task_form.h"

#include "components/desktop/basic/select_master_data.h"
#include "components/desktop/common/decimal_box.h"
#include "components/desktop/common/dialog_chrome.h"
#include "components/desktop/common/vm_date_picker.h"
#include "components/desktop/common/workspace_business_window.h"
#include "components/desktop/navigation/desktop_workspace_dialog.h"
#include "components/desktop/navigation/route_page_registry.h"
#include "dao/common_dao.h"
#include "dao/dispatch/external_cycle_dao.h"
#include "model/biz/mat_batch_vo.h"
#include "model/biz/stock_allocation_vo.h"
#include "model/biz/stock_vo.h"
#include "model/biz/task_vo.h"
#include "model/external/external_cycle_value.h"
#include "model/sys/basic_local_vo.h"
#include "state/bloc_provider.h"
#include "state/local_unit_bloc.h"
#include "state/user_detail_bloc.h"
#include "utils/app_clock.h"
#include "utils/debug_print.h"
#include "utils/errors.h"
#include "utils/info_utils.h"
#include "utils/json_reader.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

namespace {

const QString kSmartTaskRequired = QStringLiteral("此字段为必填项");

bool smartTaskExternal(const QString& type) {
    return type == QLatin1String("Purchase") || type == QLatin1String("Outsource");
}

// The quick task's rows: the task forms' cells with a narrower caption.
QWidget* smartTaskRow(const QString& label, QWidget* field, QWidget* parent, bool required = false,
                      const QString& error = {}) {
    return taskFormCell(label, field, parent, required, error, 100);
}

QLabel* smartTaskText(const QString& text, const QString& name, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    return label;
}

}  // namespace

SmartTaskInputs SmartTaskInputs::fromVariant(const QVariant& value) {
    const QVariantMap map = value.toMap();
    const auto text = [&map](const char* key) -> std::optional<QString> {
        const QString v = map.value(QLatin1String(key)).toString();
        return v.isEmpty() ? std::nullopt : std::optional<QString>(v);
    };
    SmartTaskInputs inputs;
    if (const std::optional<QString> batch = text("batch"))
        inputs.batch = std::make_shared<MatBatchVo>(MatBatchVo::fromJson(JsonReader::parse(*batch)));
    if (const std::optional<QString> node = text("targetNode"))
        inputs.targetNode = std::make_shared<StockVo>(StockVo::fromJson(JsonReader::parse(*node)));
    inputs.sourceNodeId = text("sourceNodeId").value_or(QString());
    inputs.number = Decimal::tryParse(text("number").value_or(QString())).value_or(Decimal());
    inputs.unitId = text("unitId");
    inputs.itemId = text("itemId");
    if (const std::optional<QString> plan = text("planTime"))
        inputs.planTime = IsoDateTime::tryParse(*plan);
    return inputs;
}

std::optional<Decimal> smart_task::targetAmount(const Decimal& receivedBaseAmount, const StockVo& target,
                                                const QString& sourceNodeId) {
    if (!target.childRelationList)
        return std::nullopt;
    for (const StockRelationVo& relation : *target.childRelationList) {
        if (relation.id != sourceNodeId)
            continue;
        // A relation of 0 per unit cannot say how much the received amount makes.
        if (relation.number.isZero())
            return std::nullopt;
        Decimal perUnit = receivedBaseAmount / relation.number;
        if (!perUnit.hasFiniteExpansion())
            perUnit = perUnit.truncate(8);
        return perUnit * relation.baseNum;
    }
    return std::nullopt;
}

std::pair<TaskVo, StockAllocationVo> smart_task::start(const SmartTaskInputs& inputs, const LocalUnitBloc& units,
                                                       const IsoDateTime& beijingNow, const IsoDateTime& localNow) {
    const StockVo& target = *inputs.targetNode;
    TaskVo task;
    task.nodeType = target.type;
    task.nodeId = target.id;
    task.belongItemId =
        target.itemIds && !target.itemIds->isEmpty() ? std::optional<QString>(target.itemIds->first()) : inputs.itemId;
    task.plannedStartTime = smartTaskExternal(target.type.value_or(QString())) ? beijingNow : localNow;
    task.planTime = inputs.planTime;
    try {
        const Decimal received = units.toAmount(inputs.number, inputs.unitId);
        if (const std::optional<Decimal> amount = targetAmount(received, target, inputs.sourceNodeId))
            task.number = units.byAmount(*amount, target.unitId, 4);
    } catch (const StateError& error) {
        // A broken unit chain: the number is left for the user.
        debugPrint(QStringLiteral("快速派工数量换算失败：") + error.message());
    }
    task.unitId = target.unitId;

    StockAllocationVo row;
    row.nodeId = inputs.sourceNodeId;
    row.relatedNodeId = target.id;
    row.belongItemId = task.belongItemId;
    row.batchId = inputs.batch ? inputs.batch->id : std::nullopt;
    row.stockType = 0;
    row.allocType = target.type == QStringLiteral("Outsource") ? QStringLiteral("CW") : QStringLiteral("CS");
    row.number = -inputs.number;
    row.unitId = inputs.unitId;
    return {std::move(task), std::move(row)};
}

addSmartTaskDialog::addSmartTaskDialog(SmartTaskInputs inputs, QWidget* parent)
    : QWidget(parent), _inputs(std::move(inputs)), _task(std::make_unique<TaskVo>()),
      _row(std::make_unique<StockAllocationVo>()) {
    setObjectName(QStringLiteral("add-smart-task-dialog"));
    setMaximumWidth(500);
    BlocProvider* provider = BlocProvider::instance();
    if (provider) {
        _hasPurchasePriceW = provider->userDetailBLoC().hasResource(QStringLiteral("biz_purchase_price_w"));
        _hasOutsourcePriceW = provider->userDetailBLoC().hasResource(QStringLiteral("biz_outsource_price_w"));
    }
    if (!_inputs.targetNode)
        _inputs.targetNode = std::make_shared<StockVo>();
    LocalUnitBloc* units = provider ? &provider->unitBloc() : LocalUnitBloc::appUnitBloc();
    if (units) {
        auto [task, row] = smart_task::start(_inputs, *units, ExternalCycleValue::beijingNow(AppClock::system()),
                                             IsoDateTime::fromDateTime(AppClock::system().now().toLocalTime()));
        *_task = std::move(task);
        *_row = std::move(row);
    }
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 12, 20, 16);
    CommonDialogTitle::Config title;
    title.title = QStringLiteral("快速填写下一派工单");
    title.onClose = [this] { completeWorkspaceControl(this); };
    column->addWidget(new CommonDialogTitle(std::move(title), this));
    _body = new QVBoxLayout();
    _body->setContentsMargins(0, 0, 0, 0);
    column->addLayout(_body, 1);
    AsyncCommonDialogButton::Config buttons;
    buttons.cancelText = QStringLiteral("取消");
    buttons.onCancel = [this] { completeWorkspaceControl(this); };
    buttons.submitText = QStringLiteral(" 快速创建");
    buttons.onSubmit = [this]() { return save(); };
    _save = new AsyncCommonDialogButton(std::move(buttons), this);
    _save->setObjectName(QStringLiteral("smart-task-save"));
    column->addWidget(_save);
    rebuild();
}

addSmartTaskDialog::~addSmartTaskDialog() = default;

QString addSmartTaskDialog::nodeType() const {
    return _inputs.targetNode->type.value_or(QString());
}

bool addSmartTaskDialog::dialogAlive() const {
    WorkspaceDialogHandle* handle = WorkspaceDialogScope::maybeOf(this);
    return !handle || handle->isAlive();
}

bool addSmartTaskDialog::validate() {
    _fieldErrors.clear();
    const QString type = nodeType();
    if (type == QLatin1String("Outsource") && !_task->partnerId)
        _fieldErrors << QStringLiteral("partnerId");
    if (type == QLatin1String("Purchase") && !_task->supplierId)
        _fieldErrors << QStringLiteral("supplierId");
    // The number could not be worked out from the relation: the user enters it.
    if (!_task->number)
        _fieldErrors << QStringLiteral("number");
    return _fieldErrors.isEmpty();
}

QCoro::Task<> addSmartTaskDialog::save() {
    if (_saving)
        co_return;
    if (!validate()) {
        rebuild();
        co_return;
    }
    QPointer<addSmartTaskDialog> self(this);
    _saving = true;
    rebuild();
    const std::optional<QString> targetId = _inputs.targetNode->id;
    JsonObject body;
    body.insert(QStringLiteral("taskVo"), _task->toJson());
    JsonArray allocations;
    allocations.append(_row->toJson());
    body.insert(QStringLiteral("allocationList"), JsonValue(std::move(allocations)));
    try {
        auto saving = CommonDao::doSave(QStringLiteral("biz/benches/w/insert_task_confirm.do"), JsonValue(body));
        const CommonMessage reply = co_await std::move(saving);
        if (!self || self->_inputs.targetNode->id != targetId || !dialogAlive())
            co_return;
        _saving = false;
        if (reply.success) {
            const std::optional<TaskVo> saved = ExternalTaskDao::savedTask(reply);
            InfoUtils::success(reply.message + ExternalTaskDao::timingFeedback(saved ? &*saved : nullptr, std::nullopt));
            completeWorkspaceControl(this, true);
            co_return;
        }
    } catch (...) {
        if (!self)
            co_return;
        debugPrint(QStringLiteral("快速派工未完成：") + describeError(std::current_exception()));
        _saving = false;
    }
    rebuild();
}

void addSmartTaskDialog::rebuild() {
    if (QWidget* focused = QApplication::focusWidget(); focused && _content && _content->isAncestorOf(focused))
        focused->clearFocus();
    delete _content;
    _content = new QWidget(this);
    _content->setObjectName(QStringLiteral("smart-task-content"));
    _body->addWidget(_content);
    auto* rows = new QVBoxLayout(_content);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(10);
    _save->setEnabled(!_saving);
    const auto error = [this](const char* key) {
        return _fieldErrors.contains(QLatin1String(key)) ? kSmartTaskRequired : QString();
    };

    auto* notice = new QLabel(QStringLiteral("<b>✔ 信息已保存！</b>您的报工已成功保存到系统。系统检测到您可能需要创建相关派工单，"
                                             "为您提供了快速填写选项。（可直接关闭弹框）"),
                              _content);
    notice->setObjectName(QStringLiteral("smart-task-notice"));
    notice->setWordWrap(true);
    notice->setStyleSheet(
        QStringLiteral("background:#F6FFED;border:1px solid #B7EB8F;border-radius:4px;padding:8px;color:#389E0D;"));
    rows->addWidget(notice);
    rows->addWidget(smartTaskRow(QStringLiteral("批次号"),
                                 smartTaskText(_inputs.batch ? _inputs.batch->code : QString(),
                                               QStringLiteral("smart-task-batch"), _content),
                                 _content));
    const std::shared_ptr<StockVo> batchTarget = _inputs.batch ? _inputs.batch->targetNodeStock : nullptr;
    rows->addWidget(smartTaskRow(QStringLiteral("目标节点"),
                                 smartTaskText(batchTarget ? batchTarget->name.value_or(QString()) : QString(),
                                               QStringLiteral("smart-task-batch-target"), _content),
                                 _content));
    rows->addWidget(smartTaskRow(QStringLiteral("下一个节点"),
                                 smartTaskText(_inputs.targetNode->name.value_or(QString()),
                                               QStringLiteral("smart-task-next-node"), _content),
                                 _content));
    TaskVo* task = _task.get();
    StockAllocationVo* row = _row.get();
    const QString type = nodeType();
    if (!task->number) {
        // No number came out of the relation: it is asked for here.
        DecimalFormBox::Config number;
        number.onChanged = [task](const std::optional<Decimal>& value) { task->number = value; };
        auto* box = new DecimalFormBox(std::move(number), _content);
        box->setObjectName(QStringLiteral("smart-task-number"));
        rows->addWidget(smartTaskRow(QStringLiteral("目标数"), box, _content, true, error("number")));
    }
    if (type == QLatin1String("Outsource")) {
        SelectMasterDataConfig partner;
        partner.value = task->partnerId;
        partner.isRequired = true;
        partner.onChanged = [task, row](const BasicLocalVoPtr& picked) {
            task->partnerId = picked ? picked->id : std::nullopt;
            row->partnerId = task->partnerId;
        };
        auto* picker = new SelectPartner(std::move(partner), _content);
        picker->setObjectName(QStringLiteral("smart-task-partner"));
        rows->addWidget(smartTaskRow(QStringLiteral("加工商"), picker, _content, true, error("partnerId")));
    } else if (type == QLatin1String("Purchase")) {
        SelectMasterDataConfig supplier;
        supplier.value = task->supplierId;
        supplier.isRequired = true;
        supplier.onChanged = [task](const BasicLocalVoPtr& picked) { task->supplierId = picked ? picked->id : std::nullopt; };
        auto* picker = new SelectSupplier(std::move(supplier), _content);
        picker->setObjectName(QStringLiteral("smart-task-supplier"));
        rows->addWidget(smartTaskRow(QStringLiteral("供应商"), picker, _content, true, error("supplierId")));
    } else {
        SelectMasterDataConfig owner;
        owner.value = task->ownerId;
        owner.onChanged = [task](const BasicLocalVoPtr& picked) { task->ownerId = picked ? picked->id : std::nullopt; };
        auto* picker = new SelectUser(std::move(owner), _content);
        picker->setObjectName(QStringLiteral("smart-task-owner"));
        rows->addWidget(smartTaskRow(QStringLiteral("负责人"), picker, _content));
    }
    if (smartTaskExternal(type)) {
        const bool mayPrice = type == QLatin1String("Purchase") ? _hasPurchasePriceW : _hasOutsourcePriceW;
        if (mayPrice) {
            DecimalFormBox::Config price;
            price.value = task->singlePrice;
            price.onChanged = [task](const std::optional<Decimal>& value) { task->singlePrice = value; };
            auto* box = new DecimalFormBox(std::move(price), _content);
            box->setObjectName(QStringLiteral("smart-task-price"));
            rows->addWidget(smartTaskRow(QStringLiteral("单价"), box, _content));
        } else {
            rows->addWidget(smartTaskRow(QStringLiteral("单价"),
                                         smartTaskText(QStringLiteral("无权限"), QStringLiteral("smart-task-price-denied"),
                                                       _content),
                                         _content));
        }
    } else {
        SelectMasterDataConfig employe;
        employe.value = task->employeId;
        employe.onChanged = [task](const BasicLocalVoPtr& picked) { task->employeId = picked ? picked->id : std::nullopt; };
        auto* picker = new SelectEmploye(std::move(employe), _content);
        picker->setObjectName(QStringLiteral("smart-task-employe"));
        rows->addWidget(smartTaskRow(QStringLiteral("员工"), picker, _content));
    }
    rows->addWidget(smartTaskRow(QStringLiteral("实际开始时间"),
                                 taskFormDateTimePicker(QStringLiteral("smart-task-actual-start"), &task->actualStartTime, _content),
                                 _content));
    if (smartTaskExternal(type)) {
        rows->addWidget(smartTaskRow(type == QLatin1String("Purchase") ? QStringLiteral("采购开始")
                                                                        : QStringLiteral("发外开始"),
                                     taskFormDateTimePicker(QStringLiteral("smart-task-planned-start"), &task->plannedStartTime,
                                                   _content),
                                     _content));
    } else {
        rows->addWidget(smartTaskRow(QStringLiteral("计划完工"),
                                     taskFormDateTimePicker(QStringLiteral("smart-task-plan-time"), &task->planTime, _content),
                                     _content));
    }
    auto* memo = new QLineEdit(task->memo.value_or(QString()), _content);
    memo->setObjectName(QStringLiteral("smart-task-memo"));
    connect(memo, &QLineEdit::textEdited, this, [task](const QString& text) { task->memo = text; });
    rows->addWidget(smartTaskRow(QStringLiteral("备注"), memo, _content));
}

void addSmartTaskDialog::registerRoute(RoutePageRegistry& screens) {
    screens.registerScreen(QStringLiteral("addSmartTaskDialog"), [](const RoutePageContext& context, QWidget* parent) {
        return static_cast<QWidget*>(new addSmartTaskDialog(SmartTaskInputs::fromVariant(context.extra), parent));
    });
}
