#include "components/desktop/product/forms/repair_dialogs.h"

#include "components/common/product/node_operation_receipt.h"
#include "components/desktop/basic/batch/select_defect_batch.h"
#include "components/desktop/basic/batch/select_ready_batch.h"
#include "components/desktop/basic/dictionary/dictionary_combo_box.h"
#include "components/desktop/basic/input_unit_number.h"
#include "components/desktop/basic/select_master_data.h"
#include "components/desktop/common/decimal_box.h"
#include "components/desktop/common/dialog_chrome.h"
#include "components/desktop/common/simple_inputs.h"
#include "components/desktop/common/vm_date_picker.h"
#include "components/desktop/common/workspace_business_window.h"
#include "components/desktop/product/forms/form_part/select_tasks.h"
#include "components/desktop/product/forms/form_part/show_task.h"
#include "components/desktop/product/forms/stock_correction_form_parts.h"
#include "components/desktop/product/forms/stock_correction_logic.h"
#include "components/desktop/product/node/node_form/node_form_frame.h"
#include "dao/common_dao.h"
#include "model/basic/local/managed_area_vo.h"
#include "model/biz/process/base_process_vo.h"
#include "model/biz/process/process_feedback_vo.h"
#include "model/biz/stock_allocation_vo.h"
#include "model/biz/stock_batch_vo.h"
#include "model/biz/stock_distributed_vo.h"
#include "model/biz/stock_vo.h"
#include "model/biz/task_process_vo.h"
#include "state/bloc_provider.h"
#include "state/local_bloc.h"
#include "state/local_unit_bloc.h"
#include "utils/app_clock.h"
#include "utils/detached_task.h"
#include "utils/info_utils.h"
#include "utils/iso_date_time.h"
#include "utils/num_utils.h"

#include <QLabel>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr int kRepairLabelWidth = 100;

QWidget* repairRow(const QString& label, QWidget* control, bool required, QWidget* parent) {
    return stock_correction_form::row(label, control, required, kRepairLabelWidth, parent);
}

std::optional<QString> repairTextOrNone(const QString& text) {
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

// The dialog frame of both repair forms: title, scrolled rows and the footer.
QVBoxLayout* repairFrame(QWidget* dialog, const QString& title, QWidget** content) {
    dialog->setMaximumWidth(680);
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    CommonDialogTitle::Config bar;
    bar.title = title;
    layout->addWidget(new CommonDialogTitle(std::move(bar), dialog));
    auto* scroll = new QScrollArea(dialog);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* body = new QWidget(scroll);
    auto* rows = new QVBoxLayout(body);
    rows->setContentsMargins(20, 12, 20, 12);
    rows->setSpacing(10);
    scroll->setWidget(body);
    layout->addWidget(scroll, 1);
    *content = body;
    return rows;
}

std::optional<QDateTime> repairDateTime(const std::optional<IsoDateTime>& value) {
    return value ? std::optional<QDateTime>(value->toDateTime()) : std::nullopt;
}

std::optional<IsoDateTime> repairIso(const std::optional<QDateTime>& value) {
    return value ? std::optional<IsoDateTime>(IsoDateTime::fromDateTime(value->toLocalTime())) : std::nullopt;
}

}  // namespace

// ---- repair start ---------------------------------------------------------------------------

RepairAddDialog::RepairAddDialog(RepairDialogInputs inputs, AppClock* clock, QWidget* parent)
    : QWidget(parent)
    , _in(std::move(inputs))
    , _clock(clock ? *clock : AppClock::system())
    , _units(BlocProvider::of().unitBloc()) {
    setObjectName(QStringLiteral("repairAddDialog"));
    if (!_in.stock)
        _in.stock = std::make_shared<StockVo>();
    _record = stock_correction::repairStartRecord(*_in.stock, _in.itemId);
    _hasPurchasePriceW = stock_correction_form::hasRight(QStringLiteral("biz_purchase_price_w"));
    _hasOutsourcePriceW = stock_correction_form::hasRight(QStringLiteral("biz_outsource_price_w"));
    QWidget* body = nullptr;
    QVBoxLayout* rows = repairFrame(this, QStringLiteral("返修发起"), &body);

    auto* type = new StockTypeRadioButton(_record->stockType, [this](qint64 value) { stockTypeChanged(value); });
    type->setObjectName(QStringLiteral("repairAddStockType"));
    rows->addWidget(repairRow(QStringLiteral("类型"), type, false, body));
    if (nodeType() == QStringLiteral("Outsource")) {
        SelectMasterDataConfig partner;
        partner.onChanged = [this](const BasicLocalVoPtr& record) {
            _record->partnerId = record ? record->id : std::nullopt;
        };
        auto* picker = new SelectPartner(std::move(partner));
        picker->setObjectName(QStringLiteral("repairAddPartner"));
        _partner = new NodeFormField(picker, [this] { return _record->partnerId && !_record->partnerId->isEmpty(); });
        rows->addWidget(repairRow(QStringLiteral("加工商"), _partner, true, body));
    }
    InputUnitNumberConfig quantity;
    quantity.unitId = _record->unitId;
    quantity.chainUnitId = _in.stock->unitId;
    quantity.isRequired = true;
    quantity.placeholder = _units.amountToStringByUnit(_in.stock->badAmount, _in.stock->unitId);
    quantity.onChanged = [this](const std::optional<Decimal>& q, const std::optional<QString>& u) {
        // The stock leaves the defect bucket.
        _record->number = q ? std::optional<Decimal>(-*q) : std::nullopt;
        _record->unitId = u;
    };
    _quantity = new InputUnitNumber2(std::move(quantity));
    _quantity->setObjectName(QStringLiteral("repairAddQuantity"));
    rows->addWidget(repairRow(QStringLiteral("数量"), _quantity, true, body));
    _batchHost = new QWidget();
    new QVBoxLayout(_batchHost);
    _batchHost->layout()->setContentsMargins(0, 0, 0, 0);
    rows->addWidget(repairRow(QStringLiteral("批次"), _batchHost, true, body));
    rebuildBatch();
    SelectMasterDataConfig shelf;
    shelf.warehsId = _in.stock->managedAreaId;
    shelf.onChanged = [this](const BasicLocalVoPtr& record) { _record->shelfId = record ? record->id : std::nullopt; };
    auto* shelfPicker = new SelectShelf(std::move(shelf));
    shelfPicker->setObjectName(QStringLiteral("repairAddShelf"));
    rows->addWidget(repairRow(QStringLiteral("库位"), shelfPicker, false, body));
    TextInputConfig memo;
    memo.onChanged = [this](const QString& text) { _record->memo = repairTextOrNone(text); };
    auto* memoInput = new TextInput(std::move(memo));
    memoInput->setObjectName(QStringLiteral("repairAddMemo"));
    rows->addWidget(repairRow(QStringLiteral("备注"), memoInput, false, body));
    VMSwitch::Config toggle;
    toggle.onChanged = [this](bool on) { setCreateTask(on); };
    auto* taskSwitch = new VMSwitch(std::move(toggle));
    taskSwitch->setObjectName(QStringLiteral("repairAddCreateTask"));
    rows->addWidget(repairRow(QStringLiteral("创建派工单"), taskSwitch, false, body));
    auto* taskHost = new QWidget(body);
    _taskHost = new QVBoxLayout(taskHost);
    _taskHost->setContentsMargins(0, 0, 0, 0);
    rows->addWidget(taskHost);
    rows->addStretch(1);

    AsyncCommonDialogButton::Config buttons;
    QPointer<RepairAddDialog> self(this);
    buttons.onSubmit = [self]() -> QCoro::Task<> {
        if (!self)
            co_return;
        auto task = self->save();
        co_await std::move(task);
    };
    _footer = new AsyncCommonDialogButton(std::move(buttons), this);
    _footer->setObjectName(QStringLiteral("repairAddFooter"));
    layout()->addWidget(_footer);
}

QString RepairAddDialog::nodeType() const {
    return _in.stock->type.value_or(QString());
}

void RepairAddDialog::rebuildBatch() {
    delete _batch;
    SelectReadyBatchConfig config;
    config.batchId = _record->batchId;
    config.focusBatchId = _in.preferredBatchId;
    for (const StockBatchVo& batch : _in.stock->allStockBatchList.value_or(std::vector<StockBatchVo>()))
        config.batchList.push_back(std::make_shared<StockBatchVo>(batch));
    config.stockType = _record->stockType;
    config.unitId = _in.stock->unitId;
    config.onChanged = [this](const std::optional<QString>& batchId) { _record->batchId = batchId; };
    _batch = new SelectReadyBatch(std::move(config), _batchHost);
    _batch->setObjectName(QStringLiteral("repairAddBatch"));
    _batchHost->layout()->addWidget(_batch);
}

void RepairAddDialog::stockTypeChanged(qint64 stockType) {
    if (_record->stockType == stockType)
        return;
    _record->stockType = stockType;
    if (_batchHost)
        rebuildBatch();
}

void RepairAddDialog::setCreateTask(bool on) {
    _createTask = on;
    if (!on) {
        // The pending task and its entries stay for the next time.
        _record->taskVo.reset();
    } else {
        if (!_pending) {
            std::optional<QString> owner;
            BlocProvider* provider = BlocProvider::instance();
            LocalBLoC* areas = provider ? provider->local(QStringLiteral("managedArea")) : nullptr;
            if (auto area = areas ? std::dynamic_pointer_cast<ManagedAreaVo>(areas->get(_in.stock->managedAreaId))
                                  : nullptr)
                owner = area->managerId;
            _pending = stock_correction::repairPendingTask(*_in.stock, _in.itemId, owner,
                                                           IsoDateTime::fromDateTime(_clock.now().toLocalTime()));
        }
        const auto& list = _in.stock->nodeProcessList;
        _process = list && !list->empty() ? list->front() : nullptr;
    }
    rebuildTaskSection();
}

void RepairAddDialog::processChosen(std::shared_ptr<BaseProcessVo> process) {
    _process = std::move(process);
    // The pickers offer the types of the new process again.
    _employeId.reset();
    _machineId.reset();
    QTimer::singleShot(0, this, [self = QPointer<RepairAddDialog>(this)] {
        if (self)
            self->rebuildTaskSection();
    });
}

void RepairAddDialog::rebuildTaskSection() {
    delete _taskSection;
    _taskSection = nullptr;
    _plannedStart = nullptr;
    if (!_createTask || !_pending)
        return;
    _taskSection = new QWidget();
    _taskSection->setObjectName(QStringLiteral("repairAddTaskSection"));
    auto* rows = new QVBoxLayout(_taskSection);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(10);
    const QString type = nodeType();
    const bool production = type != QStringLiteral("Outsource") && type != QStringLiteral("Purchase");
    if (production) {
        VMComboBoxConfig box;
        box.items = stock_correction_form::processItems(*_in.stock);
        box.value = stock_correction_form::processValue(*_in.stock, _process);
        box.onChanged = [this](const std::optional<QVariant>& value) {
            processChosen(stock_correction_form::processAt(*_in.stock, value));
        };
        auto* combo = new VMComboBox(std::move(box));
        combo->setObjectName(QStringLiteral("repairAddProcess"));
        rows->addWidget(repairRow(QStringLiteral("返修工序"), combo, false, _taskSection));
    }
    if (type != QStringLiteral("Outsource")) {
        SelectMasterDataConfig owner;
        owner.value = _pending->ownerId;
        owner.onChanged = [this](const BasicLocalVoPtr& record) {
            if (_pending)
                _pending->ownerId = record ? record->id : std::nullopt;
        };
        auto* picker = new SelectUser(std::move(owner));
        picker->setObjectName(QStringLiteral("repairAddOwner"));
        rows->addWidget(repairRow(QStringLiteral("负责人"), picker, false, _taskSection));
    }
    // The actual start, with its warning while it lies ahead of now.
    auto* actualBox = new QWidget();
    auto* actualRows = new QVBoxLayout(actualBox);
    actualRows->setContentsMargins(0, 0, 0, 0);
    auto* warning = new QLabel(QStringLiteral("实际开始时间不能晚于当前时间"), actualBox);
    warning->setObjectName(QStringLiteral("repairAddActualWarning"));
    warning->setStyleSheet(QStringLiteral("color:#F56C6C"));
    VMDatePickerConfig actual;
    actual.value = repairDateTime(_pending->actualStartTime);
    actual.showTime = true;
    actual.showNow = true;
    QPointer<QLabel> warn(warning);
    actual.onChanged = [this, warn](const std::optional<QDateTime>& value) {
        if (_pending)
            _pending->actualStartTime = repairIso(value);
        if (warn)
            warn->setVisible(value && *value > _clock.now());
    };
    auto* actualPicker = new VMDatePicker(std::move(actual), _clock, actualBox);
    actualPicker->setObjectName(QStringLiteral("repairAddActualStart"));
    actualRows->addWidget(actualPicker);
    actualRows->addWidget(warning);
    warning->setVisible(_pending->actualStartTime && _pending->actualStartTime->toDateTime() > _clock.now());
    rows->addWidget(repairRow(QStringLiteral("实际开始时间"), actualBox, false, _taskSection));
    VMDatePickerConfig planned;
    planned.value = repairDateTime(_pending->plannedStartTime);
    planned.showTime = true;
    planned.onChanged = [this](const std::optional<QDateTime>& value) {
        if (_pending)
            _pending->plannedStartTime = repairIso(value);
    };
    auto* plannedPicker = new VMDatePicker(std::move(planned), _clock);
    plannedPicker->setObjectName(QStringLiteral("repairAddPlannedStart"));
    _plannedStart = new NodeFormField(plannedPicker, [this] { return _pending && _pending->plannedStartTime; });
    rows->addWidget(repairRow(QStringLiteral("计划开始时间"), _plannedStart, true, _taskSection));
    VMDatePickerConfig finish;
    finish.value = repairDateTime(_pending->planTime);
    finish.showTime = true;
    finish.onChanged = [this](const std::optional<QDateTime>& value) {
        if (_pending)
            _pending->planTime = repairIso(value);
    };
    auto* finishPicker = new VMDatePicker(std::move(finish), _clock);
    finishPicker->setObjectName(QStringLiteral("repairAddPlanTime"));
    rows->addWidget(repairRow(QStringLiteral("完成时间"), finishPicker, false, _taskSection));
    if (production) {
        const std::shared_ptr<BaseProcessVo> process = _process;
        SelectMasterDataConfig employe;
        employe.value = _employeId;
        employe.employeTypeGetter = [process] { return process ? process->employeTypeId : std::nullopt; };
        employe.onChanged = [this](const BasicLocalVoPtr& record) {
            setAssignedEmploye(record ? record->id : std::nullopt);
        };
        auto* employePicker = new SelectEmploye(std::move(employe));
        employePicker->setObjectName(QStringLiteral("repairAddEmploye"));
        rows->addWidget(repairRow(QStringLiteral("指派员工"), employePicker, false, _taskSection));
        SelectMasterDataConfig machine;
        machine.value = _machineId;
        machine.machineTypeGetter = [process] { return process ? process->machineTypeId : std::nullopt; };
        const std::optional<QString> area = _in.stock->managedAreaId;
        machine.managedAreaGetter = [area] { return area; };
        machine.onChanged = [this](const BasicLocalVoPtr& record) {
            setAssignedMachine(record ? record->id : std::nullopt);
        };
        auto* machinePicker = new SelectMachine(std::move(machine));
        machinePicker->setObjectName(QStringLiteral("repairAddMachine"));
        rows->addWidget(repairRow(QStringLiteral("指派设备"), machinePicker, false, _taskSection));
    } else {
        const bool canWrite = type == QStringLiteral("Purchase") ? _hasPurchasePriceW : _hasOutsourcePriceW;
        if (canWrite) {
            QPointer<RepairAddDialog> self(this);
            DecimalBox* price = makeDecimalInput(
                _pending->singlePrice,
                [self](const std::optional<Decimal>& value) {
                    if (self && self->_pending)
                        self->_pending->singlePrice = value;
                },
                6, QString());
            price->setObjectName(QStringLiteral("repairAddPrice"));
            rows->addWidget(repairRow(QStringLiteral("单价"), price, false, _taskSection));
        } else {
            rows->addWidget(stock_correction_form::textRow(QStringLiteral("单价"), QStringLiteral("无权限"),
                                                           QStringLiteral("repairAddPrice"), kRepairLabelWidth,
                                                           _taskSection));
        }
    }
    _taskHost->addWidget(_taskSection);
}

QCoro::Task<bool> RepairAddDialog::save() {
    QPointer<RepairAddDialog> self(this);
    bool valid = true;
    if (_partner && !_partner->validate())
        valid = false;
    if (DecimalFormBox* box = _quantity->formBox(); box && !box->validate())
        valid = false;
    if (_createTask && _plannedStart && !_plannedStart->validate())
        valid = false;
    if (!valid)
        co_return false;
    if (const QString refusal = stock_correction::repairStartRefusal(*_record, *_in.stock, _units); !refusal.isNull()) {
        InfoUtils::error(refusal);
        co_return false;
    }
    if (_createTask && _pending) {
        TaskVo task = *_pending;
        stock_correction::prepareRepairTask(task, _process.get(), *_in.stock, _employeId, _machineId);
        _record->taskVo = std::make_shared<TaskVo>(task);
    } else {
        _record->taskVo.reset();
    }
    const std::optional<QString> nodeId = _in.stock->id;
    const bool createTask = _createTask;
    const std::shared_ptr<StockAllocationVo> record = _record;
    auto pending = CommonDao::doSave(stock_correction::repairStartPath(createTask), *record);
    const CommonMessage reply = co_await std::move(pending);
    if (!self || !stock_correction_form::dialogAlive(this) || _in.stock->id != nodeId || !reply.success)
        co_return false;
    InfoUtils::success(reply.message);
    if (_in.onCompleted) {
        if (auto receipt = stock_correction::repairStartReceipt(*record, createTask ? record->taskVo.get() : nullptr,
                                                                _units))
            _in.onCompleted(*receipt);
    }
    completeWorkspaceControl(this, QVariant(true));
    co_return true;
}

// ---- repair feedback ------------------------------------------------------------------------

RepairUpdateDialog::RepairUpdateDialog(RepairDialogInputs inputs, AppClock* clock, QWidget* parent)
    : QWidget(parent)
    , _in(std::move(inputs))
    , _clock(clock ? *clock : AppClock::system())
    , _units(BlocProvider::of().unitBloc()) {
    setObjectName(QStringLiteral("repairUpdateDialog"));
    if (!_in.stock)
        _in.stock = std::make_shared<StockVo>();
    _record = stock_correction::repairFeedbackRecord(*_in.stock, _in.itemId, _in.task.get());
    _convert = stock_correction::repairFeedbackConvert(*_in.stock);
    _hasProductPriceW = stock_correction_form::hasRight(QStringLiteral("biz_product_price_w"));
    RepairUpdateFields::Hooks hooks;
    hooks.wageChanged = [this] { refreshWage(); };
    hooks.employeChanged = [this] { refreshEmploye(); };
    hooks.processShown = [this] { refreshProcessBox(); };
    hooks.scheduleApplied = [this] { Q_EMIT scheduleApplied(); };
    hooks.shown = [this] { return stock_correction_form::dialogAlive(this); };
    _fields = std::make_unique<RepairUpdateFields>(_record, _in.stock, _in.itemId, std::move(hooks));
    const bool outsource = _in.stock->type == QStringLiteral("Outsource");
    QWidget* body = nullptr;
    QVBoxLayout* rows = repairFrame(this, QStringLiteral("返修结果"), &body);

    auto* type = new StockTypeRadioButton(_record->stockType, [this](qint64 value) { stockTypeChanged(value); });
    type->setObjectName(QStringLiteral("repairUpdateStockType"));
    rows->addWidget(repairRow(QStringLiteral("返修后"), type, false, body));
    if (outsource) {
        SelectMasterDataConfig partner;
        partner.value = _record->partnerId;
        partner.onChanged = [this](const BasicLocalVoPtr& record) {
            _record->partnerId = record ? record->id : std::nullopt;
        };
        auto* picker = new SelectPartner(std::move(partner));
        picker->setObjectName(QStringLiteral("repairUpdatePartner"));
        _partner = new NodeFormField(picker, [this] { return _record->partnerId && !_record->partnerId->isEmpty(); });
        rows->addWidget(repairRow(QStringLiteral("加工商"), _partner, true, body));
    }
    InputUnitNumberConfig quantity;
    quantity.unitId = _record->unitId;
    quantity.chainUnitId = _in.stock->unitId;
    quantity.isRequired = true;
    if (_in.task)
        quantity.placeholder = NumUtils::DecimalToString(_in.task->lackedAmount());
    quantity.onChanged = [this](const std::optional<Decimal>& q, const std::optional<QString>& u) {
        _record->number = q;
        _record->unitId = u;
    };
    _quantity = new InputUnitNumber2(std::move(quantity));
    _quantity->setObjectName(QStringLiteral("repairUpdateQuantity"));
    rows->addWidget(repairRow(QStringLiteral("数量"), _quantity, true, body));
    SelectDefectBatch::Config batch;
    for (const StockDistributedVo& entry : _in.stock->getRepairDistributedList())
        batch.batchList.push_back(std::make_shared<StockDistributedVo>(entry));
    batch.stockType = _convert.sourceType;
    batch.unitId = _in.stock->unitId;
    batch.onChanged = [this](const std::optional<QString>& batchId) { _record->batchId = batchId; };
    batch.onBatchChanged = [this](const StockEntryPtr& entry) {
        if (!entry)
            return;
        _convert.sourceType = entry->stockType;
        _record->batchId = entry->batchId;
    };
    auto* batchPicker = new SelectDefectBatch(std::move(batch));
    batchPicker->setObjectName(QStringLiteral("repairUpdateBatch"));
    rows->addWidget(repairRow(QStringLiteral("批次"), batchPicker, false, body));
    if (!outsource) {
        _employeHost = new QWidget();
        new QVBoxLayout(_employeHost);
        _employeHost->layout()->setContentsMargins(0, 0, 0, 0);
        rows->addWidget(repairRow(QStringLiteral("返修员工"), _employeHost, false, body));
        refreshEmploye();
        VMComboBoxConfig box;
        box.items = stock_correction_form::processItems(*_in.stock);
        box.value = stock_correction_form::processValue(*_in.stock, _fields->process());
        box.onChanged = [this](const std::optional<QVariant>& value) {
            processChosen(stock_correction_form::processAt(*_in.stock, value));
        };
        _processBox = new VMComboBox(std::move(box));
        _processBox->setObjectName(QStringLiteral("repairUpdateProcess"));
        rows->addWidget(repairRow(QStringLiteral("工序"), _processBox, false, body));
    }
    _wageHost = new QWidget();
    new QVBoxLayout(_wageHost);
    _wageHost->layout()->setContentsMargins(0, 0, 0, 0);
    _wageRow = repairRow(QStringLiteral("返修工价"), _wageHost, false, body);
    rows->addWidget(_wageRow);
    refreshWage();
    SelectMasterDataConfig shelf;
    shelf.warehsId = _in.stock->managedAreaId;
    shelf.onChanged = [this](const BasicLocalVoPtr& record) { _record->shelfId = record ? record->id : std::nullopt; };
    auto* shelfPicker = new SelectShelf(std::move(shelf));
    shelfPicker->setObjectName(QStringLiteral("repairUpdateShelf"));
    rows->addWidget(repairRow(QStringLiteral("库位"), shelfPicker, false, body));
    TextInputConfig memo;
    memo.onChanged = [this](const QString& text) { _record->memo = repairTextOrNone(text); };
    auto* memoInput = new TextInput(std::move(memo));
    memoInput->setObjectName(QStringLiteral("repairUpdateMemo"));
    rows->addWidget(repairRow(QStringLiteral("备注"), memoInput, false, body));
    QWidget* task = nullptr;
    if (_in.task) {
        task = new ShowTask(*_in.task, _clock.now());
        task->setObjectName(QStringLiteral("repairUpdateTaskLine"));
    } else {
        SelectTasksConfig config;
        config.nodeId = _in.stock->id.value_or(QString());
        config.repairTask = true;
        config.curTaskId = _record->taskId;
        QPointer<RepairUpdateDialog> self(this);
        config.onChanged = [self](const std::shared_ptr<TaskVo>& chosen) {
            if (self)
                self->taskChanged(chosen);
        };
        task = new SelectTasks(std::move(config), _clock);
        task->setObjectName(QStringLiteral("repairUpdateTaskPicker"));
    }
    rows->addWidget(repairRow(QStringLiteral("派工单"), task, false, body));
    rows->addStretch(1);

    AsyncCommonDialogButton::Config buttons;
    QPointer<RepairUpdateDialog> self(this);
    buttons.onSubmit = [self]() -> QCoro::Task<> {
        if (!self)
            co_return;
        auto job = self->save();
        co_await std::move(job);
    };
    _footer = new AsyncCommonDialogButton(std::move(buttons), this);
    _footer->setObjectName(QStringLiteral("repairUpdateFooter"));
    layout()->addWidget(_footer);
    QTimer::singleShot(0, this, [self] {
        if (self)
            self->opened();
    });
}

void RepairUpdateDialog::opened() {
    if (!_in.task)
        return;
    // Only a repair task can take a repair result.
    if (!_in.task->repairTask.value_or(false)) {
        _closedAtOnce = true;
        completeWorkspaceControl(this);
        return;
    }
    taskChanged(_in.task);
}

void RepairUpdateDialog::refreshEmploye() {
    if (!_employeHost)
        return;
    delete _employe;
    SelectMasterDataConfig employe;
    employe.value = _record->employeId;
    employe.onChanged = [this](const BasicLocalVoPtr& record) {
        _record->employeId = record ? record->id : std::nullopt;
    };
    _employe = new SelectEmploye(std::move(employe), _employeHost);
    _employe->setObjectName(QStringLiteral("repairUpdateEmploye"));
    _employeHost->layout()->addWidget(_employe);
}

void RepairUpdateDialog::refreshProcessBox() {
    if (!_processBox)
        return;
    VMComboBoxConfig box;
    box.items = stock_correction_form::processItems(*_in.stock);
    box.value = stock_correction_form::processValue(*_in.stock, _fields->process());
    box.onChanged = [this](const std::optional<QVariant>& value) {
        processChosen(stock_correction_form::processAt(*_in.stock, value));
    };
    _processBox->setConfig(std::move(box));
}

void RepairUpdateDialog::refreshWage() {
    _wageRow->setVisible(_fields->process() && _hasProductPriceW);
    delete _wage;
    QPointer<RepairUpdateDialog> self(this);
    _wage = makeDecimalInput(
        _wageTyped,
        [self](const std::optional<Decimal>& value) {
            if (self)
                self->wageTyped(value);
        },
        6, _fields->defaultWage(), _wageHost);
    _wage->setObjectName(QStringLiteral("repairUpdateWage"));
    _wageHost->layout()->addWidget(_wage);
}


QCoro::Task<bool> RepairUpdateDialog::save() {
    QPointer<RepairUpdateDialog> self(this);
    bool valid = true;
    if (_partner && !_partner->validate())
        valid = false;
    if (DecimalFormBox* box = _quantity->formBox(); box && !box->validate())
        valid = false;
    if (!valid)
        co_return false;
    if (_convert.sourceType == 0) {
        InfoUtils::error(QStringLiteral("请勿选择合格品进行返修"));
        co_return false;
    }
    stock_correction::prepareRepairFeedback(*_record, _convert, *_in.stock, _fields->process().get(), _wageTyped);
    const std::optional<QString> nodeId = _in.stock->id;
    const std::shared_ptr<StockAllocationVo> record = _record;
    auto pending = CommonDao::doSave(QStringLiteral("biz/allocation/rew/update_repair.do"), *record);
    const CommonMessage reply = co_await std::move(pending);
    if (!self || !stock_correction_form::dialogAlive(this) || _in.stock->id != nodeId || !reply.success)
        co_return false;
    InfoUtils::success(reply.message);
    if (_in.onCompleted) {
        if (auto receipt = stock_correction::repairFeedbackReceipt(*record, _units))
            _in.onCompleted(*receipt);
    }
    completeWorkspaceControl(this, QVariant(true));
    co_return true;
}
