#include "pages/desktop/workbenches/form/add_task_form.h"

#include "components/common/external/external_task_cycle_fields.h"
#include "components/common/tag/biz_tag_binder_controller.h"
#include "components/common/workbenches/add_task_form_parts.h"
#include "components/common/workbenches/task_tooling_selection.h"
#include "components/desktop/basic/batch/select_ready_batch.h"
#include "components/desktop/basic/input_unit_number.h"
#include "components/desktop/basic/input_unit_price.h"
#include "components/desktop/basic/select_master_data.h"
#include "components/desktop/common/dialog_chrome.h"
#include "components/desktop/common/simple_inputs.h"
#include "components/desktop/common/workspace_business_window.h"
#include "components/desktop/navigation/desktop_workspace_dialog.h"
#include "components/desktop/navigation/route_page_registry.h"
#include "components/desktop/product/forms/flow_form_layout.h"
#include "components/desktop/product/forms/form_part/batch_fifo_submit_confirm.h"
#include "components/desktop/product/node_evo/button/card_button_define.h"
#include "components/desktop/product/node_evo/operation/node_operation_launcher.h"
#include "components/desktop/product/tag/biz_tag_binder.h"
#include "components/desktop/product/view/production_dialogs.h"
#include "components/common/product/node_operation_receipt.h"
#include "components/desktop/workbenches/grouped_task_schedule.h"
#include "model/biz/biz_tag_vo.h"
#include "model/biz/process/base_process_vo.h"
#include "model/biz/stock_allocation_vo.h"
#include "model/biz/stock_vo.h"
#include "model/biz/task_vo.h"
#include "model/sys/basic_local_vo.h"
#include "pages/desktop/workbenches/form/update_task_form.h"
#include "state/local_unit_bloc.h"
#include "utils/app_clock.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {

const QString kAddTaskRequired = QStringLiteral("此字段为必填项");

QHBoxLayout* addTaskRow(QVBoxLayout* rows) {
    auto* row = new QHBoxLayout();
    row->setSpacing(16);
    rows->addLayout(row);
    return row;
}

QLabel* addTaskText(const QString& text, const QString& name, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setContentsMargins(6, 0, 6, 0);
    return label;
}

}  // namespace

AddTaskForm::AddTaskForm(AddTaskFormInputs inputs, AppClock& clock, QWidget* parent)
    : QWidget(parent), _clock(clock) {
    setObjectName(QStringLiteral("add-task-form"));
    _model = std::make_unique<AddTaskFormModel>(std::move(inputs), clock, this, [this] { return alive(); });
    setMaximumWidth(_model->purchase() ? 1200 : 1560);
    _binderServices = std::make_unique<BizTagBinderServices>(BizTagBinderServices::fromApp(this));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 12, 20, 16);
    CommonDialogTitle::Config head;
    head.title = title();
    head.onClose = [this] { completeWorkspaceControl(this); };
    column->addWidget(new CommonDialogTitle(std::move(head), this));
    if (_model->inputs().callout) {
        auto* callout = new QLabel(*_model->inputs().callout, this);
        callout->setObjectName(QStringLiteral("add-task-callout"));
        callout->setWordWrap(true);
        callout->setStyleSheet(QStringLiteral("background:#F5F7FA;border:1px solid #D9DEE7;border-radius:4px;padding:8px;"));
        column->addWidget(callout);
    }
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto* holder = new QWidget(scroll);
    _body = new QVBoxLayout(holder);
    _body->setContentsMargins(0, 0, 0, 0);
    scroll->setWidget(holder);
    column->addWidget(scroll, 1);
    auto* bottom = new QHBoxLayout();
    _switches = new QWidget(this);
    bottom->addWidget(_switches);
    bottom->addStretch(1);
    AsyncCommonDialogButton::Config buttons;
    buttons.submitText = QStringLiteral(" 保存");
    buttons.onSubmit = [this]() -> QCoro::Task<> {
        auto saving = save();
        co_await std::move(saving);
    };
    _save = new AsyncCommonDialogButton(std::move(buttons), this);
    _save->setObjectName(QStringLiteral("add-task-save"));
    bottom->addWidget(_save);
    column->addLayout(bottom);

    QPointer<AddTaskForm> self(this);
    connect(_model.get(), &AddTaskFormModel::changed, this, [self] {
        // Coalesced: several edits of one turn redraw once, after the input that caused them.
        if (!self || self->_rebuildQueued)
            return;
        self->_rebuildQueued = true;
        QTimer::singleShot(0, self.data(), [self] {
            if (self)
                self->rebuild();
        });
    });
    connect(_model.get(), &AddTaskFormModel::quantitiesChanged, this, [self] {
        if (self)
            self->refreshQuantities();
    });
    _model->listenForCards(_binderServices->scanHub, QStringLiteral("add_task_form_outwarehs"), [self] {
        return self && self->isVisible() && self->alive();
    });
    rebuild();
    _model->start();
}

AddTaskForm::~AddTaskForm() {
    flowFormReleaseFocus(this);
    // The panels go before the controllers they work on.
    delete _content;
    _content = nullptr;
}

QSize AddTaskForm::sizeHint() const {
    return {_model->purchase() ? 1200 : 1560, std::max(QWidget::sizeHint().height(), 640)};
}

QString AddTaskForm::title() const {
    if (_model->outsource())
        return QStringLiteral("派发委外工单");
    return _model->purchase() ? QStringLiteral("派发采购工单") : QStringLiteral("派发工单");
}

bool AddTaskForm::alive() const {
    WorkspaceDialogHandle* handle = WorkspaceDialogScope::maybeOf(this);
    return !handle || handle->isAlive();
}

BizTagBinder* AddTaskForm::rowBinder(int row) const {
    return _table ? qobject_cast<BizTagBinder*>(_table->cellWidget(row, 8)) : nullptr;
}

QCoro::Task<AddTaskSaveOutcome> AddTaskForm::save() {
    QPointer<AddTaskForm> self(this);
    // The cycle block checks its own input (and refuses while its read runs).
    if (_cycleFields && _cycleFields->validate())
        co_return AddTaskSaveOutcome::invalid;
    auto confirm = [self]() -> QCoro::Task<bool> {
        if (!self)
            co_return false;
        auto asking = confirmDesktopNonFifoBatchSave(self.data());
        co_return co_await std::move(asking);
    };
    auto saving = _model->save(confirm);
    const AddTaskSaveOutcome outcome = co_await std::move(saving);
    if (self && outcome == AddTaskSaveOutcome::saved)
        completeWorkspaceControl(this, QVariant(true));
    co_return outcome;
}

void AddTaskForm::rebuild() {
    _rebuildQueued = false;
    flowFormReleaseFocus(_body->parentWidget());
    delete _content;
    _table = nullptr;
    _cycleFields = nullptr;
    _content = new QWidget(_body->parentWidget());
    _body->addWidget(_content);
    AddTaskFormModel& m = *_model;
    TaskVo* task = &m.task();
    const StockVo& node = m.node();
    const bool external = m.external();
    const QStringList errors = m.fieldErrors();
    auto error = [&errors](const QString& key) { return errors.contains(key) ? kAddTaskRequired : QString(); };
    auto* rows = new QVBoxLayout(_content);
    rows->setSpacing(12);

    QHBoxLayout* row = addTaskRow(rows);
    auto* code = new QLineEdit(task->code.value_or(QString()), _content);
    code->setObjectName(QStringLiteral("add-task-code"));
    code->setPlaceholderText(QStringLiteral("默认自动生成"));
    connect(code, &QLineEdit::textEdited, this, [task](const QString& text) { task->code = text; });
    row->addWidget(taskFormCell(QStringLiteral("单号"), code, _content), 1);
    SelectMasterDataConfig item;
    item.value = task->belongItemId;
    item.isRequired = true;
    const QStringList choices = m.itemChoices();
    item.voTest = [choices](const BasicLocalVo& vo) { return vo.id && choices.contains(*vo.id); };
    item.onChanged = [task](const BasicLocalVoPtr& picked) { task->belongItemId = picked ? picked->id : std::nullopt; };
    auto* itemPicker = new SelectItem(std::move(item));
    itemPicker->setObjectName(QStringLiteral("add-task-item"));
    row->addWidget(taskFormCell(QStringLiteral("所属产品"), itemPicker, _content, true, error(QStringLiteral("belongItemId"))), 1);

    row = addTaskRow(rows);
    auto* numberInput = new InputUnitNumber2(addTaskNumberConfig(m));
    numberInput->setObjectName(QStringLiteral("add-task-number"));
    row->addWidget(taskFormCell(QStringLiteral("目标数"), numberInput, _content, true, error(QStringLiteral("number"))), 1);
    SelectMasterDataConfig owner;
    owner.value = task->ownerId;
    owner.onChanged = [task](const BasicLocalVoPtr& user) { task->ownerId = user ? user->id : std::nullopt; };
    auto* ownerPicker = new SelectUser(std::move(owner));
    ownerPicker->setObjectName(QStringLiteral("add-task-owner"));
    QWidget* ownerCell = taskFormCell(QStringLiteral("负责人"), ownerPicker, _content);
    if (external) {
        row->addWidget(ownerCell, 1);
    } else {
        row = addTaskRow(rows);
        row->addWidget(ownerCell, 1);
        row->addWidget(taskFormCell(QStringLiteral("计划开始时间"),
                                    taskFormDateTimePicker(QStringLiteral("add-task-planned-start"),
                                                           &task->plannedStartTime, _content),
                                    _content, true, error(QStringLiteral("plannedStartTime"))),
                       1);
        row = addTaskRow(rows);
        row->addWidget(taskFormCell(QStringLiteral("计划完工"),
                                    taskFormDateTimePicker(QStringLiteral("add-task-plan-time"), &task->planTime, _content),
                                    _content),
                       1);
        SelectMasterDataConfig employe;
        employe.value = task->employeId;
        employe.onChanged = [task](const BasicLocalVoPtr& picked) { task->employeId = picked ? picked->id : std::nullopt; };
        auto* employePicker = new SelectEmploye(std::move(employe));
        employePicker->setObjectName(QStringLiteral("add-task-employe"));
        row->addWidget(taskFormCell(QStringLiteral("领料员工"), employePicker, _content), 1);
    }
    if (!m.notice().isEmpty()) {
        auto* notice = new QLabel(m.notice(), _content);
        notice->setObjectName(QStringLiteral("add-task-notice"));
        notice->setWordWrap(true);
        notice->setStyleSheet(QStringLiteral("color:#d46b08;"));
        rows->addWidget(notice);
    }
    if (external) {
        const bool purchase = m.purchase();
        row = addTaskRow(rows);
        SelectMasterDataConfig party;
        party.value = purchase ? task->supplierId : task->partnerId;
        party.isRequired = true;
        party.onChanged = [task, purchase](const BasicLocalVoPtr& picked) {
            (purchase ? task->supplierId : task->partnerId) = picked ? picked->id : std::nullopt;
        };
        QWidget* partyPicker = purchase ? static_cast<QWidget*>(new SelectSupplier(std::move(party)))
                                        : static_cast<QWidget*>(new SelectPartner(std::move(party)));
        partyPicker->setObjectName(QStringLiteral("add-task-party"));
        row->addWidget(taskFormCell(purchase ? QStringLiteral("供应商") : QStringLiteral("加工商"), partyPicker, _content,
                                    true, error(purchase ? QStringLiteral("supplierId") : QStringLiteral("partnerId"))),
                       1);
        if (purchase ? m.purchasePriceW() : m.outsourcePriceW()) {
            InputUnitPriceConfig price;
            price.price = task->singlePrice;
            price.unitId = task->pricingUnitId;
            price.chainUnitId = node.unitId;
            price.amountUnitId = task->unitId;
            price.bizType = purchase ? QStringLiteral("supplier") : QStringLiteral("partner");
            price.traderId = purchase ? task->supplierId : task->partnerId;
            price.targetId = node.id;
            price.onChanged = [this](const std::optional<Decimal>& value, const std::optional<QString>& unit,
                                     const std::optional<QString>& trader, const std::optional<QString>&) {
                _model->priceChanged(value, unit, trader);
            };
            auto* priceInput = new InputUnitPrice(std::move(price));
            priceInput->setObjectName(QStringLiteral("add-task-price"));
            row->addWidget(taskFormCell(QStringLiteral("单价"), priceInput, _content), 1);
        } else {
            auto* denied = new QLabel(QStringLiteral("无权限"), _content);
            denied->setObjectName(QStringLiteral("add-task-price-denied"));
            row->addWidget(taskFormCell(QStringLiteral("单价"), denied, _content), 1);
        }
        ExternalTaskCycleFields::Config cycle;
        cycle.task = task;
        cycle.clock = &_clock;
        AddTaskFormModel* model = _model.get();
        cycle.onTraderChanged = [model] { Q_EMIT model->changed(); };
        _cycleFields = new ExternalTaskCycleFields(std::move(cycle), _content);
        _cycleFields->setObjectName(QStringLiteral("add-task-external-cycle"));
        rows->addWidget(_cycleFields);
    }
    auto* memo = new QLineEdit(task->memo.value_or(QString()), _content);
    memo->setObjectName(QStringLiteral("add-task-memo"));
    connect(memo, &QLineEdit::textEdited, this, [task](const QString& text) { task->memo = text; });
    rows->addWidget(taskFormCell(QStringLiteral("备注"), memo, _content));
    TaskDateFields::Config dates;
    dates.task = task;
    dates.clock = &_clock;
    auto* dateFields = new TaskDateFields(std::move(dates), _content);
    dateFields->setObjectName(QStringLiteral("add-task-dates"));
    rows->addWidget(dateFields);

    if (task->processList && !task->processList->empty()) {
        GroupedTaskSchedule::Config schedule;
        schedule.task = task;
        schedule.nodeType = node.type;
        schedule.groups = m.processGroups();
        schedule.groupRowAllowed = true;
        schedule.groupControl = addTaskGroupControl(m, QStringLiteral("add-task-group"));
        schedule.groupNo = task->groupNo;
        schedule.processes = *task->processList;
        schedule.onChanged = [] {};
        auto* block = new GroupedTaskSchedule(std::move(schedule), _content);
        block->setObjectName(QStringLiteral("add-task-schedule"));
        rows->addWidget(block);
        if (taskToolingVisibleFor(*task))
            rows->addWidget(addTaskToolingSelection(m, false, QStringLiteral("add-task-tooling"), _content));
    }

    const int count = static_cast<int>(m.rows().size());
    if (count > 0) {
        auto* heading = new QLabel(QStringLiteral("物料领用"), _content);
        heading->setObjectName(QStringLiteral("add-task-material-heading"));
        heading->setStyleSheet(QStringLiteral("font-weight:600;"));
        rows->addWidget(heading);
        const bool tagColumn = !m.taskTagBindEnabled();
        const int columns = tagColumn ? 9 : 8;
        _table = new QTableWidget(count, columns, _content);
        _table->setObjectName(QStringLiteral("add-task-materials"));
        QStringList headers{QStringLiteral("物料"), QStringLiteral("组成数"), QStringLiteral("结存数"),
                            QStringLiteral("已领数"), QStringLiteral("*领料数"), QStringLiteral("只重"),
                            QStringLiteral("重量"),
                            m.outwarehsEnabled() ? QStringLiteral("可领批次") : QStringLiteral("已领批次")};
        if (tagColumn)
            headers << QStringLiteral("标签");
        _table->setHorizontalHeaderLabels(headers);
        _table->verticalHeader()->hide();
        _table->setSelectionMode(QAbstractItemView::NoSelection);
        _table->setEditTriggers(QAbstractItemView::NoEditTriggers);
        const double widths[] = {2.0, 1.0, 1.0, 1.0, 2.2, 1.5, 2.0, 2.5, 1.6};
        for (int c = 0; c < columns; ++c)
            _table->setColumnWidth(c, static_cast<int>(widths[c] * 70));
        _table->horizontalHeader()->setStretchLastSection(true);
        for (int r = 0; r < count; ++r) {
            _table->setRowHeight(r, 48);
            for (int c = 0; c < columns; ++c)
                _table->setCellWidget(r, c, materialCell(r, c));
        }
        _table->setMinimumHeight(std::min(8, count) * 48 + 32);
        rows->addWidget(_table);
    }
    if (m.taskTagBindEnabled()) {
        auto* binder = new BizTagBinder(*_binderServices, m.taskBinderOptions(), m.taskController(), _content);
        binder->setObjectName(QStringLiteral("add-task-task-tags"));
        rows->addWidget(taskFormCell(QStringLiteral("派工单标签"), binder, _content));
    }
    rows->addStretch(1);

    // The material switches, only while there are rows.
    delete _switches->layout();
    qDeleteAll(_switches->findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
    auto* line = new QHBoxLayout(_switches);
    line->setContentsMargins(0, 0, 0, 0);
    if (count > 0)
        addTaskMaterialSwitches(m,
                                {QStringLiteral("自动领料"), QStringLiteral("仅派工/补绑定"), QStringLiteral("派工单绑定标签"),
                                 QStringLiteral("add-task-outwarehs"), QStringLiteral("add-task-tag-bind")},
                                line, _switches);
}

void AddTaskForm::refreshQuantities() {
    if (!_table)
        return;
    for (int r = 0; r < _table->rowCount() && r < static_cast<int>(_model->rows().size()); ++r) {
        if (auto* input = qobject_cast<InputUnitNumber2*>(_table->cellWidget(r, 4)))
            input->setConfig(addTaskRowQuantityConfig(*_model, r));
        if (BizTagBinder* binder = rowBinder(r))
            binder->setOptions(_model->rowBinderOptions(r), _model->controller(r));
    }
}

QWidget* AddTaskForm::materialCell(int r, int column) {
    AddTaskFormModel& m = *_model;
    const StockAllocationVo& line = *m.rows()[static_cast<std::size_t>(r)];
    const std::shared_ptr<StockVo>& material = m.children()[static_cast<std::size_t>(r)];
    const LocalUnitBloc& units = m.units();
    const bool weightUnit = units.getUnitType(line.unitId) == QStringLiteral("W");
    const bool readOnly = !m.outwarehsEnabled();
    switch (column) {
        case 0:
            return addTaskText(material ? material->name.value_or(QString()) : QString(),
                               QStringLiteral("add-task-material-%1").arg(r), nullptr);
        case 1: {
            const std::optional<Decimal> composition = m.composition(r);
            const std::optional<QString> unit =
                material && material->connectUnitId ? material->connectUnitId : material ? material->unitId : std::nullopt;
            return addTaskText(composition ? units.amountToStringByUnit(*composition, unit, 2) : QString(),
                               QStringLiteral("add-task-composition-%1").arg(r), nullptr);
        }
        case 2:
            return addTaskText(material ? units.amountToStringByUnit(material->stockAmount, material->unitId, 2) : QString(),
                               QStringLiteral("add-task-stock-%1").arg(r), nullptr);
        case 3:
            return addTaskText(material ? units.amountToStringByUnit(m.issued(r), material->unitId, 2) : QString(),
                               QStringLiteral("add-task-issued-%1").arg(r), nullptr);
        case 4: {
            auto* input = new InputUnitNumber2(addTaskRowQuantityConfig(*_model, r));
            input->setObjectName(QStringLiteral("add-task-row-number-%1").arg(r));
            return input;
        }
        case 5: {
            if (weightUnit || !material)
                return new QWidget();
            InputUnitNumberConfig config;
            config.amount = material->singleWeight;
            config.unitId = material->singleWeightUnitId;
            config.unitType = QStringLiteral("W");
            config.readOnly = readOnly;
            config.onChanged = [this, r](const std::optional<Decimal>& amount, const std::optional<QString>& unitId) {
                _model->rowSingleWeightChanged(r, amount, unitId);
            };
            auto* input = new InputUnitNumber2(std::move(config));
            input->setObjectName(QStringLiteral("add-task-single-weight-%1").arg(r));
            return input;
        }
        case 6: {
            if (weightUnit || !material)
                return new QWidget();
            auto* box = new QWidget();
            auto* row = new QHBoxLayout(box);
            row->setContentsMargins(0, 0, 0, 0);
            InputUnitNumberConfig config;
            config.amount = line.secNumber;
            config.unitId = line.secUnitId;
            config.unitType = QStringLiteral("W");
            config.readOnly = readOnly;
            config.onChanged = [this, r](const std::optional<Decimal>& amount, const std::optional<QString>& unitId) {
                _model->rowWeightChanged(r, amount, unitId);
            };
            auto* input = new InputUnitNumber2(std::move(config), box);
            input->setObjectName(QStringLiteral("add-task-weight-%1").arg(r));
            row->addWidget(input, 1);
            auto* calculate = new QToolButton(box);
            calculate->setObjectName(QStringLiteral("add-task-calculate-%1").arg(r));
            calculate->setText(QStringLiteral("⚖"));
            calculate->setToolTip(QStringLiteral("根据只重自动计算"));
            calculate->setEnabled(!readOnly && material->singleWeight && *material->singleWeight > Decimal(0));
            connect(calculate, &QToolButton::clicked, this, [this, r] { _model->calculateNumberByWeight(r); });
            row->addWidget(calculate);
            return box;
        }
        case 7: {
            if (!material)
                return new QWidget();
            SelectReadyBatchConfig config;
            config.batchId = line.batchId;
            config.focusBatchId = m.inputs().batchId;
            config.batchList = m.batchCandidates(r);
            config.unitId = material->unitId;
            config.stockType = 0;
            config.onChanged = [this, r](const std::optional<QString>& batchId) { _model->rowBatchChosen(r, batchId); };
            auto* picker = new SelectReadyBatch(std::move(config));
            picker->setObjectName(QStringLiteral("add-task-batch-") + m.batchPickerKey(r));
            return picker;
        }
        default: {
            auto* binder = new BizTagBinder(*_binderServices, m.rowBinderOptions(r), m.controller(r));
            binder->setObjectName(QStringLiteral("add-task-row-tags-%1").arg(r));
            return binder;
        }
    }
}

void AddTaskForm::registerRoute(RoutePageRegistry& screens) {
    screens.registerScreen(QStringLiteral("AddTaskForm"), [](const RoutePageContext& context, QWidget* parent) -> QWidget* {
        std::optional<AddTaskFormInputs> inputs = addTaskFormInputsOf(context.extra);
        // Without its node the form cannot stand.
        if (!inputs || !inputs->stockVo)
            return RoutePageRegistry::placeholder(context, parent);
        return new AddTaskForm(std::move(*inputs), AppClock::system(), parent);
    });
}

namespace {

// "派单" and "发起" of a node card: the node's task as a production dialog; the receipt lets
// the product view move its figures.
QCoro::Task<std::optional<bool>> addTaskOpenFromCard(bool withBatch, NodeOperationLaunchInputs in,
                                                     NodeOperationReceiptCallback onReceipt) {
    if (!in.context || !in.stock)
        co_return std::nullopt;
    AddTaskFormInputs inputs;
    inputs.stockVo = in.stock;
    inputs.itemId = in.itemId;
    if (withBatch)
        inputs.batchId = in.focusBatchId;
    inputs.onReceipt = [onReceipt](const NodeOperationReceipt& receipt) {
        if (onReceipt)
            onReceipt(receipt);
    };
    WorkspaceContentBuilder builder = [inputs](QWidget* parent) -> QWidget* {
        return new AddTaskForm(inputs, AppClock::system(), parent);
    };
    auto shown = showProductionDialog(in.context.data(), std::move(builder));
    const std::optional<QVariant> result = co_await std::move(shown);
    if (!result)
        co_return std::nullopt;
    co_return std::optional<bool>(result->toBool());
}

NodeOperationOpener addTaskCardOpener(bool withBatch) {
    return [withBatch](NodeOperationLaunchInputs in, NodeOperationReceiptCallback onReceipt) {
        return addTaskOpenFromCard(withBatch, std::move(in), std::move(onReceipt));
    };
}

}  // namespace

void AddTaskForm::registerOpeners(NodeOperationOpeners& openers) {
    openers.set(NodeCardButtonId::taskDispatch, addTaskCardOpener(true));
    openers.set(NodeCardButtonId::startTask, addTaskCardOpener(false));
}
