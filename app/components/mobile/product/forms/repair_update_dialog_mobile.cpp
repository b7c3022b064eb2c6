#include "components/mobile/product/forms/repair_update_dialog_mobile.h"

#include "components/common/product/node_operation_receipt.h"
#include "components/desktop/basic/dictionary/dictionary_combo_box.h"
#include "components/desktop/basic/input_unit_number.h"
#include "components/desktop/basic/select_master_data.h"
#include "components/desktop/common/decimal_box.h"
#include "components/desktop/common/simple_inputs.h"
#include "components/desktop/navigation/navigator.h"
#include "components/desktop/product/forms/flow_form_layout.h"
#include "components/desktop/product/forms/stock_correction_form_parts.h"
#include "components/desktop/product/forms/stock_correction_logic.h"
#include "components/desktop/product/node/node_form/node_form_frame.h"
#include "components/mobile/common/form/base_local_select.h"
#include "components/mobile/common/form/batch/select_stock_batch_mobile.h"
#include "components/mobile/common/form/decimal_box_mobile.h"
#include "components/mobile/common/form/form_label_mobile.h"
#include "components/mobile/common/form/form_text_fields.h"
#include "components/mobile/common/form/task/material_select_tasks.h"
#include "components/mobile/common/form/text_input_mobile.h"
#include "components/mobile/product/forms/inwarehs_mobile_sections.h"
#include "components/mobile/product/forms/stock_correction_mobile_parts.h"
#include "dao/common_dao.h"
#include "model/biz/process/base_process_vo.h"
#include "model/biz/stock_allocation_vo.h"
#include "model/biz/stock_distributed_vo.h"
#include "model/biz/stock_vo.h"
#include "model/biz/task_process_vo.h"
#include "model/biz/task_vo.h"
#include "model/sys/basic_local_vo.h"
#include "model/sys/dictionary_vo.h"
#include "state/bloc_provider.h"
#include "state/local_unit_bloc.h"
#include "utils/app_clock.h"
#include "utils/detached_task.h"
#include "utils/info_utils.h"
#include "utils/num_utils.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

RepairUpdateDialogMobile::RepairUpdateDialogMobile(RepairDialogInputs inputs, AppClock* clock, QWidget* parent)
    : QWidget(parent)
    , _in(std::move(inputs))
    , _clock(clock ? *clock : AppClock::system())
    , _units(BlocProvider::of().unitBloc()) {
    setObjectName(QStringLiteral("repairUpdateDialogMobile"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("QWidget#repairUpdateDialogMobile{background:#F3F4F6;}"));
    if (!_in.stock)
        _in.stock = std::make_shared<StockVo>();
    const StockVo& node = *_in.stock;
    _record = stock_correction::repairFeedbackRecord(node, _in.itemId, _in.task.get());
    _convert = stock_correction::repairFeedbackConvert(node);
    _hasProductPriceW = stock_correction_form::hasRight(QStringLiteral("biz_product_price_w"));
    RepairUpdateFields::Hooks hooks;
    hooks.wageChanged = [this] { refreshWage(); };
    hooks.employeChanged = [this] { refreshEmploye(); };
    hooks.processShown = [this] { refreshProcessBox(); };
    hooks.scheduleApplied = [this] { Q_EMIT scheduleApplied(); };
    _fields = std::make_unique<RepairUpdateFields>(_record, _in.stock, _in.itemId, std::move(hooks));
    const bool outsource = node.type == QStringLiteral("Outsource");
    QPointer<RepairUpdateDialogMobile> self(this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(
        stock_correction_mobile::appBar(this, QStringLiteral("返修结果"), QStringLiteral("repairUpdateMobile")));

    QWidget* content = nullptr;
    QVBoxLayout* body = stock_correction_mobile::scrolledContent(this, QStringLiteral("repairUpdateMobileContent"),
                                                                 &content);

    QList<QWidget*> rows;
    DictionaryComboBoxConfig after;
    after.type = QStringLiteral("biz_stock_type");
    after.value = QString::number(_record->stockType);
    after.isExpanded = true;
    after.onChanged = [self](const std::optional<DictionaryVo>& entry) {
        if (self)
            self->stockTypeChanged(entry ? NumUtils::parseDictionaryValue(entry->value) : 0);
    };
    auto* afterBox = new DictionaryComboBox(std::move(after));
    afterBox->setObjectName(QStringLiteral("repairUpdateMobileStockType"));
    rows << new FormLabelMobile(QStringLiteral("返修后类型"), afterBox, false, true);

    InputUnitNumberConfig quantity;
    quantity.unitId = _record->unitId;
    quantity.chainUnitId = node.unitId;
    quantity.isRequired = true;
    if (_in.task)
        quantity.placeholder = NumUtils::DecimalToString(_in.task->lackedAmount());
    quantity.onChanged = [self](const std::optional<Decimal>& q, const std::optional<QString>& u) {
        if (!self)
            return;
        self->_record->number = q;
        self->_record->unitId = u;
    };
    _quantity = new InputUnitNumber2(std::move(quantity));
    _quantity->setObjectName(QStringLiteral("repairUpdateMobileQuantity"));
    rows << new FormLabelMobile(QStringLiteral("数量"), _quantity, false, true);

    if (outsource) {
        BaseLocalSelectOptions partner;
        partner.value = _record->partnerId;
        partner.isRequired = true;
        partner.onChanged = [self](const BasicLocalVoPtr& choice) {
            if (self)
                self->_record->partnerId = choice ? choice->id : std::nullopt;
        };
        auto* picker = new BaseLocalSelect(QStringLiteral("加工商"), QStringLiteral("partner"), std::move(partner));
        picker->setObjectName(QStringLiteral("repairUpdateMobilePartner"));
        const std::shared_ptr<StockAllocationVo> held = _record;
        _partner = new NodeFormField(picker, [held] { return held->partnerId && !held->partnerId->isEmpty(); });
        rows << new FormLabelMobile(QStringLiteral("加工商"), _partner, false, true);
    } else {
        _employeHost = new QWidget();
        auto* host = new QVBoxLayout(_employeHost);
        host->setContentsMargins(0, 0, 0, 0);
        rows << new FormLabelMobile(QStringLiteral("返修员工"), _employeHost);
        refreshEmploye();
        VMComboBoxConfig box;
        box.items = stock_correction_form::processItems(node);
        box.value = stock_correction_form::processValue(node, _fields->process());
        box.isExpanded = true;
        box.onChanged = [self](const std::optional<QVariant>& value) {
            if (self)
                self->processChosen(stock_correction_form::processAt(*self->_in.stock, value));
        };
        _processBox = new VMComboBox(std::move(box));
        _processBox->setObjectName(QStringLiteral("repairUpdateMobileProcess"));
        rows << new FormLabelMobile(QStringLiteral("工序名称"), _processBox);
    }
    _wageHost = new QWidget();
    auto* wageLayout = new QVBoxLayout(_wageHost);
    wageLayout->setContentsMargins(0, 0, 0, 0);
    _wageRow = new FormLabelMobile(QStringLiteral("返修工价"), _wageHost);
    rows << _wageRow;
    refreshWage();

    QWidget* task = nullptr;
    if (_in.task) {
        task = new FormTextReadonly(std::nullopt, new MaterialShowTask(*_in.task, _clock.now()));
        task->setObjectName(QStringLiteral("repairUpdateMobileTaskLine"));
    } else {
        MaterialSelectTasksConfig config;
        config.nodeId = node.id.value_or(QString());
        config.repairTask = true;
        config.taskId = _record->taskId;
        config.onChanged = [self](const std::shared_ptr<TaskVo>& chosen) {
            if (self)
                self->taskChanged(chosen);
        };
        task = new MaterialSelectTasks(std::move(config), _clock);
        task->setObjectName(QStringLiteral("repairUpdateMobileTaskPicker"));
    }
    rows << new FormLabelMobile(QStringLiteral("派工单"), task);

    SelectDefectBatchMobileConfig batch;
    batch.batchs = flowFormStockEntries(node.getRepairDistributedList());
    batch.stockType = _convert.sourceType;
    batch.unitId = node.unitId;
    batch.onChanged = [self](const std::optional<QString>& batchId) {
        if (self)
            self->_record->batchId = batchId;
    };
    batch.onBatchChanged = [self](const MobileStockEntry& entry) {
        if (!self || !entry)
            return;
        self->_convert.sourceType = entry->stockType;
        self->_record->batchId = entry->batchId;
    };
    auto* batchPicker = new SelectDefectBatchMobile(std::move(batch));
    batchPicker->setObjectName(QStringLiteral("repairUpdateMobileBatch"));
    rows << new FormLabelMobile(QStringLiteral("批次"), batchPicker);

    BaseLocalSelectOptions shelf;
    const std::optional<QString> area = node.managedAreaId;
    shelf.voTest = [area](const BasicLocalVoPtr& choice) {
        return choice && select_master_data::shelfMatches(*choice, area);
    };
    shelf.onChanged = [self](const BasicLocalVoPtr& choice) {
        if (self)
            self->_record->shelfId = choice ? choice->id : std::nullopt;
    };
    auto* shelfPicker = new BaseLocalSelect(QStringLiteral("库位"), QStringLiteral("shelf"), std::move(shelf));
    shelfPicker->setObjectName(QStringLiteral("repairUpdateMobileShelf"));
    rows << new FormLabelMobile(QStringLiteral("库位"), shelfPicker);
    TextInputMobileConfig memo;
    memo.onChanged = [self](const QString& text) {
        if (self)
            self->_record->memo = text.isEmpty() ? std::nullopt : std::optional<QString>(text);
    };
    auto* memoInput = new TextInputMobile(std::move(memo));
    memoInput->setObjectName(QStringLiteral("repairUpdateMobileMemo"));
    rows << new FormLabelMobile(QStringLiteral("备注"), memoInput);

    auto* card = new InwarehsMobileCard(QStringLiteral("返修信息"), style()->standardIcon(QStyle::SP_BrowserReload),
                                        rows);
    card->setObjectName(QStringLiteral("repairUpdateMobileInfo"));
    body->addWidget(card);

    _submit = stock_correction_mobile::mainButton(QStringLiteral("提交"), QStringLiteral("repairUpdateMobileSubmit"),
                                                  content);
    connect(_submit, &QPushButton::clicked, this, [this] {
        startDetached([](QPointer<RepairUpdateDialogMobile> page) -> QCoro::Task<> {
            if (!page)
                co_return;
            auto pending = page->submit();
            co_await std::move(pending);
        }(this));
    });
    body->addSpacing(12);
    body->addWidget(_submit);
    body->addStretch(1);

    QTimer::singleShot(0, this, [self] {
        if (self)
            self->opened();
    });
}

RepairUpdateDialogMobile::~RepairUpdateDialogMobile() {
    flowFormReleaseFocus(this);
}

void RepairUpdateDialogMobile::opened() {
    if (!_in.task)
        return;
    // Only a repair task can take a repair result.
    if (!_in.task->repairTask.value_or(false)) {
        _closedAtOnce = true;
        if (Navigator* navigator = Navigator::of(this))
            navigator->maybePop();
        return;
    }
    taskChanged(_in.task);
}

void RepairUpdateDialogMobile::refreshEmploye() {
    if (!_employeHost)
        return;
    delete _employe;
    BaseLocalSelectOptions employe;
    employe.value = _record->employeId;
    QPointer<RepairUpdateDialogMobile> self(this);
    employe.onChanged = [self](const BasicLocalVoPtr& choice) {
        if (self)
            self->_record->employeId = choice ? choice->id : std::nullopt;
    };
    _employe = new BaseLocalSelect(QStringLiteral("返修员工"), QStringLiteral("employe"), std::move(employe),
                                   _employeHost);
    _employe->setObjectName(QStringLiteral("repairUpdateMobileEmploye"));
    _employeHost->layout()->addWidget(_employe);
}

void RepairUpdateDialogMobile::refreshProcessBox() {
    if (!_processBox)
        return;
    VMComboBoxConfig box;
    box.items = stock_correction_form::processItems(*_in.stock);
    box.value = stock_correction_form::processValue(*_in.stock, _fields->process());
    box.isExpanded = true;
    QPointer<RepairUpdateDialogMobile> self(this);
    box.onChanged = [self](const std::optional<QVariant>& value) {
        if (self)
            self->processChosen(stock_correction_form::processAt(*self->_in.stock, value));
    };
    _processBox->setConfig(std::move(box));
}

void RepairUpdateDialogMobile::refreshWage() {
    _wageRow->setVisible(_fields->process() && _hasProductPriceW);
    delete _wage;
    DecimalBoxMobileConfig wage;
    wage.value = _wageTyped;
    wage.precision = 6;
    wage.clearButton = true;
    wage.placeholder = _fields->defaultWage();
    QPointer<RepairUpdateDialogMobile> self(this);
    wage.onChanged = [self](const std::optional<Decimal>& value) {
        if (self)
            self->wageTyped(value);
    };
    _wage = new DecimalBoxMobile(std::move(wage), _wageHost);
    _wage->setObjectName(QStringLiteral("repairUpdateMobileWage"));
    _wageHost->layout()->addWidget(_wage);
}


void RepairUpdateDialogMobile::setSubmitting(bool on) {
    _submitting = on;
    if (_submit)
        _submit->setEnabled(!on);
}

QCoro::Task<bool> RepairUpdateDialogMobile::submit() {
    QPointer<RepairUpdateDialogMobile> self(this);
    if (_submitting)
        co_return false;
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
    setSubmitting(true);
    stock_correction::prepareRepairFeedback(*_record, _convert, *_in.stock, _fields->process().get(), _wageTyped);
    const std::shared_ptr<StockAllocationVo> record = _record;
    auto pending = CommonDao::doSave(QStringLiteral("biz/allocation/rew/update_repair.do"), *record);
    CommonMessage reply;
    try {
        reply = co_await std::move(pending);
    } catch (...) {
        if (self)
            self->setSubmitting(false);
        throw;
    }
    if (!self)
        co_return false;
    if (!reply.success) {
        setSubmitting(false);
        co_return false;
    }
    InfoUtils::success(reply.message);
    if (_in.onCompleted) {
        if (auto receipt = stock_correction::repairFeedbackReceipt(*record, _units))
            _in.onCompleted(*receipt);
    }
    setSubmitting(false);
    if (Navigator* navigator = Navigator::of(this))
        navigator->maybePop(QVariant(true));
    co_return true;
}
