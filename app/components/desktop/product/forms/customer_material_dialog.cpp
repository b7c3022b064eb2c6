#include "components/desktop/product/forms/customer_material_dialog.h"

#include "components/common/product/node_operation_amounts.h"
#include "components/common/product/node_operation_receipt.h"
#include "components/desktop/basic/batch/select_physical_batch_route.h"
#include "components/desktop/basic/dictionary/dictionary_combo_box.h"
#include "components/desktop/basic/input_unit_number.h"
#include "components/desktop/basic/select_master_data.h"
#include "components/desktop/common/decimal_box.h"
#include "components/desktop/common/dialog_chrome.h"
#include "components/desktop/common/simple_inputs.h"
#include "components/desktop/common/vm_date_picker.h"
#include "components/desktop/common/workspace_business_window.h"
#include "components/desktop/product/forms/stock_correction_form_parts.h"
#include "components/desktop/product/node/node_form/node_form_frame.h"
#include "dao/common_dao.h"
#include "model/biz/mat_batch_vo.h"
#include "model/biz/item_vo.h"
#include "model/biz/order_vo.h"
#include "model/biz/stock_allocation_vo.h"
#include "model/biz/stock_vo.h"
#include "model/sys/dictionary_vo.h"
#include "state/bloc_provider.h"
#include "state/local_bloc.h"
#include "state/local_unit_bloc.h"
#include "utils/app_clock.h"
#include "utils/info_utils.h"
#include "utils/iso_date_time.h"
#include "utils/unit_conversion.h"
#include "utils/weight_calculation_util.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int kMaterialLabelWidth = 80;

QWidget* materialRow(const QString& label, QWidget* control, bool required, QWidget* parent) {
    return stock_correction_form::row(label, control, required, kMaterialLabelWidth, parent);
}

std::optional<QString> materialTextOrNone(const QString& text) {
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

}  // namespace

CustomerMaterialDialog::CustomerMaterialDialog(std::optional<QString> itemId, std::shared_ptr<StockVo> stock,
                                               std::optional<QStringList> routeNodeIds,
                                               std::function<void(const NodeOperationReceipt&)> onCompleted,
                                               QWidget* parent)
    : QWidget(parent)
    , _itemId(std::move(itemId))
    , _stock(stock ? std::move(stock) : std::make_shared<StockVo>())
    , _routeNodeIds(std::move(routeNodeIds))
    , _onCompleted(std::move(onCompleted))
    , _units(BlocProvider::of().unitBloc()) {
    setObjectName(QStringLiteral("customerMaterialDialog"));
    setMaximumWidth(680);
    _draft = stock_correction::customerMaterialDraft(*_stock, _itemId);
    _hasOrderPriceW = stock_correction_form::hasRight(QStringLiteral("biz_order_price_w"));
    BlocProvider* provider = BlocProvider::instance();
    LocalBLoC* items = provider ? provider->local(QStringLiteral("item")) : nullptr;
    auto item = items && _itemId ? std::dynamic_pointer_cast<ItemVo>(items->get(*_itemId)) : nullptr;
    _newBatchEligible = item && item->unitId && item->unitId == _stock->unitId;
    _draft.batch->withOrder = _newBatchEligible;

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    CommonDialogTitle::Config bar;
    bar.title = QStringLiteral("客供料入库");
    QPointer<CustomerMaterialDialog> self(this);
    bar.extraView = [self](QWidget* parent) -> QWidget* {
        VMSwitch::Config refill;
        refill.label = QStringLiteral("补料模式");
        refill.offStyle = QStringLiteral("color:#606266");
        refill.onChanged = [self](bool on) {
            if (self)
                self->setRefillMode(on);
        };
        auto* toggle = new VMSwitch(std::move(refill), parent);
        toggle->setObjectName(QStringLiteral("customerMaterialRefill"));
        return toggle;
    };
    layout->addWidget(new CommonDialogTitle(std::move(bar), this));
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* holder = new QWidget(scroll);
    _bodyLayout = new QVBoxLayout(holder);
    _bodyLayout->setContentsMargins(20, 12, 20, 12);
    scroll->setWidget(holder);
    layout->addWidget(scroll, 1);
    AsyncCommonDialogButton::Config buttons;
    buttons.submitText = QStringLiteral("确认入库");
    buttons.onSubmit = [self]() -> QCoro::Task<> {
        if (!self)
            co_return;
        auto task = self->save();
        co_await std::move(task);
    };
    _footer = new AsyncCommonDialogButton(std::move(buttons), this);
    _footer->setObjectName(QStringLiteral("customerMaterialFooter"));
    layout->addWidget(_footer);
    rebuild();
}

bool CustomerMaterialDialog::orderSectionShown() const {
    return _refill ? _selectedBatchEligible : _newBatchEligible;
}

void CustomerMaterialDialog::scheduleRebuild() {
    // Controls may rebuild the form from their own callbacks: the rebuild waits for the frame.
    if (_rebuildScheduled)
        return;
    _rebuildScheduled = true;
    QTimer::singleShot(0, this, [self = QPointer<CustomerMaterialDialog>(this)] {
        if (!self)
            return;
        self->_rebuildScheduled = false;
        self->rebuild();
    });
}

void CustomerMaterialDialog::setRefillMode(bool on) {
    _refill = on;
    if (on) {
        _draft.batch->withOrder = false;
        _selectedBatch.reset();
        _selectedBatchEligible = false;
    } else {
        stock_correction::leaveCustomerMaterialRefill(_draft, _newBatchEligible);
        _selectedBatch.reset();
        _selectedBatchEligible = false;
    }
    scheduleRebuild();
}

void CustomerMaterialDialog::refreshSelectedBatchEligibility(const std::shared_ptr<MatBatchVo>& batch,
                                                             bool defaultOnBatchSelection) {
    _selectedBatch = batch;
    _selectedBatchEligible =
        stock_correction::customerMaterialBatchEligible(batch.get(), _draft.allocation->unitId, _units);
    if (!_refill)
        return;
    if (!_selectedBatchEligible)
        _draft.batch->withOrder = false;
    else if (!_draft.batch->withOrder)
        _draft.batch->withOrder = defaultOnBatchSelection;
}

void CustomerMaterialDialog::batchPicked(const std::shared_ptr<MatBatchVo>& batch) {
    refreshSelectedBatchEligibility(batch, true);
    stock_correction::pickCustomerMaterialBatch(_draft, batch.get());
    scheduleRebuild();
}

void CustomerMaterialDialog::customerChosen(const std::optional<QString>& customerId) {
    _draft.allocation->customerId = customerId;
    _draft.batch->targetCustomerId = customerId;
    if (_refill && customerId)
        scheduleRebuild();
}

void CustomerMaterialDialog::setWithOrder(bool on) {
    _draft.batch->withOrder = on;
    scheduleRebuild();
}

void CustomerMaterialDialog::quantityChanged(const std::optional<Decimal>& quantity,
                                             const std::optional<QString>& unitId) {
    const bool wasWeight = _units.getUnitType(_draft.allocation->unitId) == QStringLiteral("W");
    const bool wasShown = orderSectionShown();
    const bool wasWithOrder = _draft.batch->withOrder;
    _draft.allocation->number = quantity;
    _draft.allocation->unitId = unitId;
    refreshSelectedBatchEligibility(_selectedBatch, false);
    const bool isWeight = _units.getUnitType(unitId) == QStringLiteral("W");
    if (wasWeight != isWeight || wasShown != orderSectionShown() || wasWithOrder != _draft.batch->withOrder)
        scheduleRebuild();
}

void CustomerMaterialDialog::calculateNumberByWeight() {
    StockAllocationVo& record = *_draft.allocation;
    UnitConversionOf<LocalUnitBloc> conversion(_units);
    WeightCalculationUtil::syncWeightAndNumber(
        record.number, record.unitId, [&record](const Decimal& number) { record.number = number; },
        [&record](const Decimal& weight) { record.secNumber = weight; }, _stock->singleWeight,
        _stock->singleWeightUnitId, conversion, record.secNumber, record.secUnitId);
    scheduleRebuild();
}

void CustomerMaterialDialog::rebuild() {
    delete _body;
    _orderSection = nullptr;
    _body = new QWidget();
    _body->setObjectName(QStringLiteral("customerMaterialBody"));
    auto* rows = new QVBoxLayout(_body);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(10);
    StockAllocationVo& record = *_draft.allocation;
    MatBatchVo& batch = *_draft.batch;

    rows->addWidget(stock_correction_form::textRow(QStringLiteral("名称"), _stock->name.value_or(QString()),
                                                   QStringLiteral("customerMaterialName"), kMaterialLabelWidth, _body));
    auto* type = new StockTypeRadioButton(record.stockType, [this](qint64 value) { _draft.allocation->stockType = value; });
    type->setObjectName(QStringLiteral("customerMaterialStockType"));
    rows->addWidget(materialRow(QStringLiteral("入库类型"), type, false, _body));

    InputUnitNumberConfig quantity;
    quantity.amount = record.number;
    quantity.unitId = record.unitId;
    quantity.chainUnitId = _stock->unitId;
    quantity.isRequired = true;
    quantity.onChanged = [this](const std::optional<Decimal>& q, const std::optional<QString>& u) {
        quantityChanged(q, u);
    };
    _quantity = new InputUnitNumber2(std::move(quantity));
    _quantity->setObjectName(QStringLiteral("customerMaterialQuantity"));
    rows->addWidget(materialRow(QStringLiteral("入库数量"), _quantity, true, _body));

    if (_refill) {
        SelectPhysicalBatchRouteConfig route;
        route.nodeId = _stock->id.value_or(QString());
        route.itemId = _itemId;
        QStringList ids = _routeNodeIds.value_or(QStringList());
        if (_stock->id && !ids.contains(*_stock->id))
            ids.prepend(*_stock->id);
        route.routeNodeIds = ids;
        route.batchId = record.batchId;
        route.placeholder = QStringLiteral("选择历史批次");
        route.batchFilter = [](const MatBatchVo& candidate) {
            return stock_correction::isCustomerMaterialSupplementBatch(candidate);
        };
        route.onChanged = [this](const std::shared_ptr<MatBatchVo>& picked) { batchPicked(picked); };
        auto* picker = new SelectPhysicalBatchRoute(std::move(route));
        picker->setObjectName(QStringLiteral("customerMaterialBatchPicker"));
        _batchField = new NodeFormField(picker, [this] {
            return _draft.allocation->batchId && !_draft.allocation->batchId->isEmpty();
        });
        rows->addWidget(materialRow(QStringLiteral("批次号"), _batchField, true, _body));
        rows->addWidget(stock_correction_form::textRow(QStringLiteral("手册号"), batch.manualNo.value_or(QString()),
                                                       QStringLiteral("customerMaterialManualNo"), kMaterialLabelWidth,
                                                       _body));
    } else {
        TextInputConfig code;
        code.value = batch.code;
        code.placeholder = QStringLiteral("输入批次号");
        code.onChanged = [this](const QString& text) { _draft.batch->code = text; };
        auto* codeInput = new TextInput(std::move(code));
        codeInput->setObjectName(QStringLiteral("customerMaterialBatchCode"));
        _batchField = new NodeFormField(codeInput, [this] { return !_draft.batch->code.isEmpty(); });
        rows->addWidget(materialRow(QStringLiteral("批次号"), _batchField, true, _body));
        TextInputConfig manual;
        manual.value = batch.manualNo.value_or(QString());
        manual.placeholder = QStringLiteral("(选填)");
        manual.onChanged = [this](const QString& text) { _draft.batch->manualNo = materialTextOrNone(text); };
        auto* manualInput = new TextInput(std::move(manual));
        manualInput->setObjectName(QStringLiteral("customerMaterialManualNo"));
        rows->addWidget(materialRow(QStringLiteral("手册号"), manualInput, false, _body));
    }
    if (_refill && batch.targetCustomerId) {
        rows->addWidget(stock_correction_form::textRow(
            QStringLiteral("客户"), stock_correction_form::localName(QStringLiteral("customer"), batch.targetCustomerId),
            QStringLiteral("customerMaterialCustomerName"), kMaterialLabelWidth, _body));
        _customerField = nullptr;
    } else {
        SelectMasterDataConfig customer;
        customer.value = record.customerId;
        customer.onChanged = [this](const BasicLocalVoPtr& chosen) {
            customerChosen(chosen ? chosen->id : std::nullopt);
        };
        auto* picker = new SelectCustomer(std::move(customer));
        picker->setObjectName(QStringLiteral("customerMaterialCustomer"));
        _customerField = new NodeFormField(picker, [this] {
            return _draft.allocation->customerId && !_draft.allocation->customerId->isEmpty();
        });
        rows->addWidget(materialRow(QStringLiteral("客户"), _customerField, true, _body));
    }
    VMDatePickerConfig finish;
    finish.value = batch.targetTime ? std::optional<QDateTime>(batch.targetTime->toDateTime()) : std::nullopt;
    finish.onChanged = [this](const std::optional<QDateTime>& value) {
        _draft.batch->targetTime =
            value ? std::optional<IsoDateTime>(IsoDateTime::fromDateTime(value->toLocalTime())) : std::nullopt;
    };
    auto* finishPicker = new VMDatePicker(std::move(finish), AppClock::system());
    finishPicker->setObjectName(QStringLiteral("customerMaterialTargetTime"));
    rows->addWidget(materialRow(QStringLiteral("完工日期"), finishPicker, false, _body));

    if (_units.getUnitType(record.unitId) != QStringLiteral("W")) {
        auto* weightBox = new QWidget();
        auto* weightRow = new QHBoxLayout(weightBox);
        weightRow->setContentsMargins(0, 0, 0, 0);
        InputUnitNumberConfig weight;
        weight.amount = record.secNumber;
        weight.unitId = record.secUnitId;
        weight.unitType = QStringLiteral("W");
        const bool hasSingle = _stock->singleWeight && *_stock->singleWeight > Decimal();
        if (hasSingle)
            weight.placeholder =
                QStringLiteral("只重：") + _units.showNumberAndUnit(*_stock->singleWeight, _stock->singleWeightUnitId, 6);
        weight.onChanged = [this](const std::optional<Decimal>& q, const std::optional<QString>& u) {
            _draft.allocation->secNumber = q;
            _draft.allocation->secUnitId = u;
        };
        auto* weightInput = new InputUnitNumber2(std::move(weight), weightBox);
        weightInput->setObjectName(QStringLiteral("customerMaterialWeight"));
        weightRow->addWidget(weightInput, 1);
        auto* calculate = new QToolButton(weightBox);
        calculate->setObjectName(QStringLiteral("customerMaterialCalculate"));
        calculate->setText(QStringLiteral("⚖"));
        calculate->setToolTip(QStringLiteral("根据只重自动计算"));
        calculate->setEnabled(hasSingle);
        connect(calculate, &QToolButton::clicked, this, [this] { calculateNumberByWeight(); });
        weightRow->addWidget(calculate);
        rows->addWidget(materialRow(QStringLiteral("重量"), weightBox, false, _body));
    }
    SelectMasterDataConfig shelf;
    shelf.value = record.shelfId;
    shelf.warehsId = _stock->managedAreaId;
    shelf.onChanged = [this](const BasicLocalVoPtr& chosen) {
        _draft.allocation->shelfId = chosen ? chosen->id : std::nullopt;
    };
    auto* shelfPicker = new SelectShelf(std::move(shelf));
    shelfPicker->setObjectName(QStringLiteral("customerMaterialShelf"));
    rows->addWidget(materialRow(QStringLiteral("库位"), shelfPicker, false, _body));
    TextInputConfig memo;
    memo.value = record.memo.value_or(QString());
    memo.onChanged = [this](const QString& text) { _draft.allocation->memo = materialTextOrNone(text); };
    auto* memoInput = new TextInput(std::move(memo));
    memoInput->setObjectName(QStringLiteral("customerMaterialMemo"));
    rows->addWidget(materialRow(QStringLiteral("备注"), memoInput, false, _body));

    if (orderSectionShown()) {
        _orderSection = new QWidget(_body);
        _orderSection->setObjectName(QStringLiteral("customerMaterialOrderSection"));
        auto* section = new QVBoxLayout(_orderSection);
        section->setContentsMargins(0, 0, 0, 0);
        auto* line = new QFrame(_orderSection);
        line->setFrameShape(QFrame::HLine);
        section->addWidget(line);
        auto* head = new QHBoxLayout();
        auto* texts = new QVBoxLayout();
        auto* title = new QLabel(QStringLiteral("开启同步生成订单"), _orderSection);
        title->setStyleSheet(QStringLiteral("font-weight:bold"));
        auto* note = new QLabel(QStringLiteral("开启后，系统将自动为您生成订单"), _orderSection);
        note->setStyleSheet(QStringLiteral("color:#909399"));
        texts->addWidget(title);
        texts->addWidget(note);
        head->addLayout(texts, 1);
        VMSwitch::Config toggle;
        toggle.value = batch.withOrder;
        toggle.label = QStringLiteral("当前状态: ") + (batch.withOrder ? QStringLiteral("开启") : QStringLiteral("关闭"));
        toggle.onChanged = [this](bool on) { setWithOrder(on); };
        auto* withOrder = new VMSwitch(std::move(toggle), _orderSection);
        withOrder->setObjectName(QStringLiteral("customerMaterialWithOrder"));
        head->addWidget(withOrder);
        section->addLayout(head);
        auto* bottom = new QFrame(_orderSection);
        bottom->setFrameShape(QFrame::HLine);
        section->addWidget(bottom);
        if (batch.withOrder) {
            OrderVo& order = *_draft.order;
            if (_hasOrderPriceW) {
                QPointer<CustomerMaterialDialog> self(this);
                DecimalBox* price = makeDecimalInput(
                    order.singlePrice,
                    [self](const std::optional<Decimal>& value) {
                        if (self)
                            self->_draft.order->singlePrice = value;
                    },
                    6, QString());
                price->setObjectName(QStringLiteral("customerMaterialOrderPrice"));
                section->addWidget(materialRow(QStringLiteral("订单单价"), price, false, _orderSection));
            } else {
                section->addWidget(stock_correction_form::textRow(QStringLiteral("单价"), QStringLiteral("无权限"),
                                                                  QStringLiteral("customerMaterialOrderPrice"),
                                                                  kMaterialLabelWidth, _orderSection));
            }
            DictionaryComboBoxConfig tax;
            tax.type = QStringLiteral("biz_order_tax_included");
            tax.value = order.taxIncluded;
            tax.clearable = true;
            tax.onChanged = [this](const std::optional<DictionaryVo>& entry) {
                _draft.order->taxIncluded = entry ? std::optional<QString>(entry->value) : std::nullopt;
            };
            auto* taxBox = new DictionaryComboBox(std::move(tax));
            taxBox->setObjectName(QStringLiteral("customerMaterialTax"));
            section->addWidget(materialRow(QStringLiteral("是否含税"), taxBox, false, _orderSection));
            TextInputConfig process;
            process.value = order.processMemo.value_or(QString());
            process.onChanged = [this](const QString& text) { _draft.order->processMemo = materialTextOrNone(text); };
            auto* processInput = new TextInput(std::move(process));
            processInput->setObjectName(QStringLiteral("customerMaterialProcessMemo"));
            section->addWidget(materialRow(QStringLiteral("工艺说明"), processInput, false, _orderSection));
            TextInputConfig orderMemo;
            orderMemo.value = order.memo.value_or(QString());
            orderMemo.onChanged = [this](const QString& text) { _draft.order->memo = materialTextOrNone(text); };
            auto* orderMemoInput = new TextInput(std::move(orderMemo));
            orderMemoInput->setObjectName(QStringLiteral("customerMaterialOrderMemo"));
            section->addWidget(materialRow(QStringLiteral("订单备注"), orderMemoInput, false, _orderSection));
        }
        rows->addWidget(_orderSection);
    }
    rows->addStretch(1);
    _bodyLayout->addWidget(_body);
}

QCoro::Task<bool> CustomerMaterialDialog::save() {
    QPointer<CustomerMaterialDialog> self(this);
    bool valid = true;
    if (DecimalFormBox* box = _quantity->formBox(); box && !box->validate())
        valid = false;
    if (_batchField && !_batchField->validate())
        valid = false;
    if (_customerField && !_customerField->validate())
        valid = false;
    if (!valid)
        co_return false;
    const std::optional<QString> nodeId = _stock->id;
    auto pending = CommonDao::doSave(QStringLiteral("biz/allocation/w/insert_custom_materials.do"),
                                     JsonValue(stock_correction::customerMaterialBody(_draft)));
    const CommonMessage reply = co_await std::move(pending);
    if (!self || !stock_correction_form::dialogAlive(this) || _stock->id != nodeId)
        co_return false;
    if (!reply.success) {
        rebuild();
        co_return false;
    }
    InfoUtils::success(reply.message);
    const LocalUnitBloc* units = &_units;
    const std::optional<Decimal> amount = canonicalNodeOperationAmount(
        _draft.allocation->number,
        [units](const Decimal& quantity, const QString& unitId) { return units->toAmount(quantity, unitId); },
        _draft.allocation->unitId);
    if (_onCompleted && nodeId && !nodeId->isEmpty() && amount)
        _onCompleted(NodeOperationReceipt(*nodeId, NodeOperationType::customerMaterialInbound, {.amount = amount}));
    completeWorkspaceControl(this, QVariant(true));
    co_return true;
}
