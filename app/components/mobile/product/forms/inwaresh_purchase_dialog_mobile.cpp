#include "components/mobile/product/forms/inwaresh_purchase_dialog_mobile.h"

#include "components/common/product/node_operation_amounts.h"
#include "components/desktop/basic/dictionary/dictionary_combo_box.h"
#include "components/desktop/basic/input_unit_number.h"
#include "components/desktop/basic/select_master_data.h"
#include "components/desktop/common/decimal_box.h"
#include "components/desktop/common/simple_inputs.h"
#include "components/desktop/navigation/navigator.h"
#include "components/desktop/product/forms/flow_form_layout.h"
#include "components/desktop/product/forms/flow_form_save.h"
#include "components/desktop/product/forms/flow_form_steps.h"
#include "components/desktop/product/node/node_form/node_form_frame.h"
#include "components/desktop/product/tag/biz_tag_binder_logic.h"
#include "components/mobile/common/form/base_local_select.h"
#include "components/mobile/common/form/batch/select_physical_batch_route_mobile.h"
#include "components/mobile/common/form/batch/select_stock_batch_mobile.h"
#include "components/mobile/common/form/form_label_mobile.h"
#include "components/mobile/common/form/form_text_fields.h"
#include "components/mobile/common/form/task/material_select_tasks.h"
#include "components/mobile/common/form/task/save_confirmations.h"
#include "components/mobile/common/form/text_input_mobile.h"
#include "components/mobile/common/form/vm_date_picker_mobile.h"
#include "components/mobile/common/inputunit/input_unit_price_mobile.h"
#include "components/mobile/product/forms/flow_form_mobile_frame.h"
#include "components/mobile/product/forms/inwarehs_mobile_sections.h"
#include "components/mobile/product/tag/biz_tag_binder_mobile.h"
#include "components/mobile/product/tag/biz_tag_stock_bind_page_mobile.h"
#include "dao/common_dao.h"
#include "model/biz/alloc_type.h"
#include "model/biz/mat_batch_vo.h"
#include "model/biz/standard_batch_vo.h"
#include "model/biz/stock_allocation_vo.h"
#include "model/biz/stock_batch_vo.h"
#include "model/biz/stock_vo.h"
#include "model/biz/task_vo.h"
#include "model/sys/basic_local_vo.h"
#include "model/sys/dictionary_vo.h"
#include "state/bloc_provider.h"
#include "state/local_bloc.h"
#include "state/local_unit_bloc.h"
#include "utils/app_clock.h"
#include "utils/date_format_utils.h"
#include "utils/detached_task.h"
#include "utils/info_utils.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

bool inwareshPurchaseMobileHasText(const std::optional<QString>& value) {
    return value && !value->isEmpty();
}

}  // namespace

InwareshPurchaseDialogMobile::InwareshPurchaseDialogMobile(PurchaseFormInputs inputs, AppClock& clock,
                                                           QWidget* parent)
    : QWidget(parent)
    , _s(std::make_unique<PurchaseSession>(std::move(inputs), DateFormatUtils::formatToDate(clock.now()), this))
    , _clock(clock)
    , _rebuild(std::make_unique<FlowFormFrameCoalescer>(this)) {
    setObjectName(QStringLiteral("inwareshPurchaseDialogMobile"));
    const FlowFormMobileFrame frame =
        buildFlowFormMobileFrameOf(this, QStringLiteral("inwareshPurchaseMobile"), FlowFormSteps::allocTypeTitle(_s->allocType()),
                                   !_s->inputs().task && _s->inputs().presetTags.empty(), _s->isReturn(), true);
    _title = frame.title;
    _switch = frame.returnSwitch;
    _content = frame.content;
    _body = frame.body;

    connect(_s.get(), &PurchaseSession::changed, this, [this] { refresh(); });
    rebuild();
}

InwareshPurchaseDialogMobile::~InwareshPurchaseDialogMobile() {
    flowFormReleaseFocus(this);
    _closed = true;
    delete _binder;
    _binder = nullptr;
}

InwareshPurchaseDialogMobile::Shape InwareshPurchaseDialogMobile::shape() const {
    const StockAllocationVo& record = *_s->record();
    return {_s->isReturn(), inwareshPurchaseMobileHasText(record.taskId), _s->unitTypeIsW(),
            record.supplierId.value_or(QString()), record.stockType};
}

void InwareshPurchaseDialogMobile::refresh() {
    if (!(shape() == _shown)) {
        // Rebuilt after the frame: the control that asked may be among those rebuilt.
        QPointer<InwareshPurchaseDialogMobile> self(this);
        _rebuild->schedule([self] {
            if (self)
                self->rebuild();
        });
        return;
    }
    const StockAllocationVo& record = *_s->record();
    InputUnitNumberConfig number;
    number.amount = record.number;
    number.unitId = record.unitId;
    number.compareUnitId = _s->node().unitId;
    number.chainUnitId = _s->node().unitId;
    number.isRequired = true;
    number.onChanged = [this](const std::optional<Decimal>& amount, const std::optional<QString>& unitId) {
        _s->quantityChanged(amount, unitId);
    };
    if (_numberInput)
        _numberInput->setConfig(std::move(number));
    rebuildWeights();
    if (_binder) {
        BizTagBinderOptions options = _s->binderOptions();
        if (flowFormBinderOptionsChanged(options, _binder->options()))
            _binder->setOptions(std::move(options));
    }
    Q_EMIT refreshed();
}

void InwareshPurchaseDialogMobile::rebuildWeights() {
    const StockAllocationVo& record = *_s->record();
    const bool calculable = (record.secNumber || record.number) && _s->singleWeight() && *_s->singleWeight() > Decimal(0);
    if (_weightFields && _weightsCalculable == calculable)
        return;
    delete _weightFields;
    _weightFields = nullptr;
    if (!_weightHolder || _s->unitTypeIsW())
        return;
    _weightsCalculable = calculable;
    InwarehsWeightFieldsConfig weights;
    weights.unitWeight = _s->singleWeight();
    weights.unitWeightUnitId = _s->singleWeightUnit();
    weights.weight = record.secNumber;
    weights.weightUnitId = record.secUnitId;
    QPointer<InwareshPurchaseDialogMobile> self(this);
    weights.onUnitWeightChanged = [self](const std::optional<Decimal>& amount, const std::optional<QString>& unitId) {
        if (self)
            self->_s->setSingleWeight(amount, unitId);
    };
    weights.onWeightChanged = [self](const std::optional<Decimal>& amount, const std::optional<QString>& unitId) {
        if (!self)
            return;
        self->_s->record()->secNumber = amount;
        self->_s->record()->secUnitId = unitId;
        Q_EMIT self->_s->changed();
    };
    if (calculable)
        weights.onCalculate = [self] {
            if (self)
                self->_s->calculateNumberByWeight();
        };
    _weightFields = new InwarehsWeightFields(std::move(weights), _weightHolder);
    _weightFields->setObjectName(QStringLiteral("inwareshPurchaseMobileWeights"));
    _weightHolder->layout()->addWidget(_weightFields);
}

void InwareshPurchaseDialogMobile::rebuild() {
    _shown = shape();
    flowFormClearBody(_content, _body, _binder);
    _binder = nullptr;
    _numberInput = nullptr;
    _supplierField = nullptr;
    _taskRow = nullptr;
    _sourceRow = nullptr;
    _batchControl = nullptr;
    _weightFields = nullptr;
    _weightHolder = nullptr;
    _submit = nullptr;

    const StockVo& node = _s->node();
    const std::shared_ptr<StockAllocationVo>& record = _s->record();
    const bool returnMode = _s->isReturn();
    _title->setText(FlowFormSteps::allocTypeTitle(_s->allocType()));
    QList<QWidget*> rows;

    // 1.-2.
    rows << new FormLabelMobile(QStringLiteral("采购节点"), new FormTextReadonly(node.name.value_or(QString())));
    VmDatePickerMobile::Config date;
    date.value = record->filledDate;
    date.onChanged = [this](const std::optional<QString>& value) { _s->record()->filledDate = value; };
    auto* datePicker = new VmDatePickerMobile(std::move(date), _clock);
    datePicker->setObjectName(QStringLiteral("inwareshPurchaseMobileDate"));
    rows << new FormLabelMobile(QStringLiteral("填报日期"), datePicker);

    // 3.
    if (returnMode) {
        DictionaryComboBoxConfig source;
        source.type = QStringLiteral("biz_stock_type");
        source.value = QString::number(record->stockType);
        source.onChanged = [this](const std::optional<DictionaryVo>& entry) {
            bool ok = false;
            const qint64 value = entry ? entry->value.toLongLong(&ok) : 0;
            _s->returnSourceChosen(ok ? value : 0);
        };
        auto* box = new DictionaryComboBox(std::move(source));
        box->setObjectName(QStringLiteral("inwareshPurchaseMobileSource"));
        _sourceRow = new FormLabelMobile(QStringLiteral("退回来源"), box);
        rows << _sourceRow;
    }

    // 4. The supplier: read-only once a task names it.
    if (inwareshPurchaseMobileHasText(record->taskId)) {
        QString name;
        if (LocalBLoC* suppliers = BlocProvider::of(this).local(QStringLiteral("supplier")); suppliers && record->supplierId) {
            if (const BasicLocalVoPtr supplier = suppliers->get(*record->supplierId))
                name = supplier->name.value_or(QString());
        }
        auto* shown = new FormTextReadonly(name);
        shown->setObjectName(QStringLiteral("inwareshPurchaseMobileSupplierName"));
        rows << new FormLabelMobile(QStringLiteral("供应商"), shown, false, false);
    } else {
        BaseLocalSelectOptions supplier;
        supplier.value = record->supplierId;
        supplier.isRequired = true;
        supplier.onChanged = [this](const BasicLocalVoPtr& choice) {
            _s->record()->supplierId = choice ? choice->id : std::nullopt;
            refresh();
        };
        auto* picker = new BaseLocalSelect(QStringLiteral("供应商"), QStringLiteral("supplier"), std::move(supplier));
        picker->setObjectName(QStringLiteral("inwareshPurchaseMobileSupplier"));
        const std::shared_ptr<StockAllocationVo> held = record;
        _supplierField =
            new NodeFormField(picker, [held] { return inwareshPurchaseMobileHasText(held->supplierId); });
        rows << new FormLabelMobile(QStringLiteral("供应商"), _supplierField, false, true);
    }

    // 5.
    InputUnitNumberConfig number;
    number.amount = record->number;
    number.unitId = record->unitId;
    number.compareUnitId = node.unitId;
    number.chainUnitId = node.unitId;
    number.isRequired = true;
    number.onChanged = [this](const std::optional<Decimal>& amount, const std::optional<QString>& unitId) {
        _s->quantityChanged(amount, unitId);
    };
    _numberInput = new InputUnitNumber2(std::move(number));
    _numberInput->setObjectName(QStringLiteral("inwareshPurchaseMobileNumber"));
    rows << new FormLabelMobile(QStringLiteral("数量"), _numberInput, false, true);

    // 6.
    if (!returnMode) {
        QWidget* task = nullptr;
        if (const std::shared_ptr<TaskVo>& given = _s->inputs().task) {
            task = new FormTextReadonly(std::nullopt, new MaterialShowTask(*given, _clock.now()));
        } else {
            MaterialSelectTasksConfig config;
            config.nodeId = node.id.value_or(QString());
            config.taskId = record->taskId;
            QPointer<InwareshPurchaseDialogMobile> self(this);
            config.onChanged = [self](const std::shared_ptr<TaskVo>& chosen) {
                if (self)
                    self->_s->taskChosen(chosen);
            };
            config.onCountChanged = [self](int count) {
                if (self)
                    self->_s->setTaskCount(count);
            };
            task = new MaterialSelectTasks(std::move(config), _clock);
        }
        task->setObjectName(QStringLiteral("inwareshPurchaseMobileTask"));
        _taskRow = new FormLabelMobile(QStringLiteral("采购派工单"), task);
        rows << _taskRow;
    }

    // 7.
    if (returnMode) {
        SelectReadyBatchMobileConfig config;
        config.batchs = flowFormStockEntries(node.allStockBatchList);
        config.unitId = node.unitId;
        config.stockType = record->stockType;
        config.batchId = record->batchId;
        config.onChanged = [this](const std::optional<QString>& batchId) { _s->record()->batchId = batchId; };
        config.onBatchChanged = [this](const MobileStockEntry& entry) {
            _s->record()->batchCode =
                entry && entry->matBatchVo ? std::optional<QString>(entry->matBatchVo->code) : std::nullopt;
        };
        _batchControl = new SelectReadyBatchMobile(std::move(config));
    } else {
        SelectPhysicalBatchRouteMobileConfig config;
        config.nodeId = node.id.value_or(QString());
        config.itemId = record->belongItemId;
        config.routeNodeIds = _s->inputs().physicalBatchRouteNodeIds;
        config.batchId = record->batchId;
        config.onChanged = [this](const std::shared_ptr<MatBatchVo>& batch) {
            _s->record()->batchId = batch ? batch->id : std::nullopt;
            _s->record()->batchCode = batch ? std::optional<QString>(batch->code) : std::nullopt;
        };
        _batchControl = new SelectPhysicalBatchRouteMobile(std::move(config), _clock);
    }
    _batchControl->setObjectName(QStringLiteral("inwareshPurchaseMobileBatch"));
    rows << new FormLabelMobile(QStringLiteral("批次号"), _batchControl);

    // 8. The weights, unless the count is a weight.
    _weightHolder = nullptr;
    if (!_s->unitTypeIsW()) {
        _weightHolder = new QWidget();
        auto* holder = new QVBoxLayout(_weightHolder);
        holder->setContentsMargins(0, 0, 0, 0);
        rows << _weightHolder;
    }

    // 9.
    if (_s->hasPurchasePriceW()) {
        InputUnitPriceMobileConfig config;
        config.price = record->singlePrice;
        config.priceUnitId = record->pricingUnitId;
        config.itemUnitId = node.unitId;
        config.quantityUnitId = record->unitId;
        const UnitPriceHistoryContext history = resolveInboundPriceHistory(
            allocTypes().fromName(_s->allocType()), node.id, std::nullopt, record->stockType, record->supplierId);
        config.bizType = history.bizType;
        config.traderId = history.traderId;
        config.targetId = history.targetId;
        config.onChanged = [this](const std::optional<Decimal>& price, const std::optional<QString>& unitId,
                                  const std::optional<QString>&, const std::optional<QString>&) {
            _s->record()->singlePrice = price;
            _s->record()->pricingUnitId = unitId;
        };
        auto* price = new InputUnitPriceMobile(std::move(config));
        price->setObjectName(QStringLiteral("inwareshPurchaseMobilePrice"));
        rows << new FormLabelMobile(QStringLiteral("单价"), price);
    } else {
        auto* none = new FormTextReadonly(QStringLiteral("无权限"));
        none->setObjectName(QStringLiteral("inwareshPurchaseMobilePrice"));
        rows << new FormLabelMobile(QStringLiteral("单价"), none);
    }

    // 10.-11.
    BaseLocalSelectOptions shelf;
    shelf.value = record->shelfId;
    const std::optional<QString> area = node.managedAreaId;
    shelf.voTest = [area](const BasicLocalVoPtr& choice) {
        return choice && select_master_data::shelfMatches(*choice, area);
    };
    shelf.onChanged = [this](const BasicLocalVoPtr& choice) { _s->shelfChosen(choice ? choice->id : std::nullopt); };
    auto* shelfPicker = new BaseLocalSelect(QStringLiteral("库位"), QStringLiteral("shelf"), std::move(shelf));
    shelfPicker->setObjectName(QStringLiteral("inwareshPurchaseMobileShelf"));
    rows << new FormLabelMobile(QStringLiteral("库位"), shelfPicker);
    TextInputMobileConfig memo;
    memo.text = record->memo;
    memo.onChanged = [this](const QString& text) {
        _s->record()->memo = text.isEmpty() ? std::nullopt : std::optional<QString>(text);
    };
    auto* memoInput = new TextInputMobile(std::move(memo));
    memoInput->setObjectName(QStringLiteral("inwareshPurchaseMobileMemo"));
    rows << new FormLabelMobile(QStringLiteral("备注"), memoInput);

    auto* card = new InwarehsMobileCard(QStringLiteral("采购基础信息"), QIcon(), rows);
    card->setObjectName(QStringLiteral("inwareshPurchaseMobileInfo"));
    _body->addWidget(card);

    // The tags of received goods.
    if (!returnMode) {
        BizTagStockBindPageMobile::Services services = BizTagStockBindPageMobile::Services::fromApp(this);
        services.binder.scanHub = services.scanHub;
        _binder = new BizTagBinderMobile(services.binder, _s->binderOptions(), nullptr, _content);
        _binder->setObjectName(QStringLiteral("inwareshPurchaseMobileBinder"));
        _body->addWidget(_binder);
    }

    _submit = flowFormMobileSubmitButton(_content, QStringLiteral("inwareshPurchaseMobileSubmit"),
                                         returnMode ? QStringLiteral("确认出库") : QStringLiteral("确认入库"), true,
                                         [this] { return save(); });
    _body->addSpacing(12);
    _body->addWidget(_submit);
    _body->addStretch(1);
    rebuildWeights();
    Q_EMIT refreshed();
}

QCoro::Task<bool> InwareshPurchaseDialogMobile::save() {
    QPointer<InwareshPurchaseDialogMobile> self(this);
    // 1.
    bool valid = true;
    if (DecimalFormBox* box = _numberInput ? _numberInput->formBox() : nullptr; box && !box->validate())
        valid = false;
    if (_supplierField && !_supplierField->validate())
        valid = false;
    if (!valid)
        co_return false;
    // 2.
    if (_s->mustAskWithoutTask()) {
        auto question = confirmSubmitWithoutTask(this, _s->taskCount());
        const bool goOn = co_await std::move(question);
        if (!self || !goOn)
            co_return false;
    }
    // 3.-7.
    _s->prepareForSave();
    FlowFormSaveStep step;
    step.path = PurchaseSession::savePath();
    step.body = _s->requestBody();
    step.shown = [this] { return shown(); };
    auto saving = runFlowFormPageSave(this, std::move(step));
    co_return co_await std::move(saving);
}
