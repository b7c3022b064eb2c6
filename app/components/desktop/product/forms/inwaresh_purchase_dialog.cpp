#include "components/desktop/product/forms/inwaresh_purchase_dialog.h"

#include "components/common/product/node_operation_amounts.h"
#include "components/desktop/basic/batch/select_physical_batch_route.h"
#include "components/desktop/basic/batch/select_ready_batch.h"
#include "components/desktop/basic/dictionary/dictionary_combo_box.h"
#include "components/desktop/basic/input_unit_number.h"
#include "components/desktop/basic/input_unit_price.h"
#include "components/desktop/basic/select_master_data.h"
#include "components/desktop/basic/show_basic.h"
#include "components/desktop/common/decimal_box.h"
#include "components/desktop/common/dialog_chrome.h"
#include "components/desktop/common/vm_date_picker.h"
#include "components/desktop/common/workspace_business_window.h"
#include "components/desktop/navigation/desktop_workspace_dialog.h"
#include "components/desktop/product/forms/flow_form_save.h"
#include "components/desktop/product/forms/flow_form_steps.h"
#include "components/desktop/product/forms/form_part/select_tasks.h"
#include "components/desktop/product/forms/form_part/show_task.h"
#include "components/desktop/product/forms/production_report_tags.h"
#include "components/desktop/product/node/node_form/node_form_frame.h"
#include "components/desktop/product/tag/biz_tag_binder.h"
#include "dao/common_dao.h"
#include "model/biz/alloc_type.h"
#include "model/biz/biz_tag_vo.h"
#include "model/biz/mat_batch_vo.h"
#include "model/biz/standard_batch_vo.h"
#include "model/biz/stock_allocation_vo.h"
#include "model/biz/stock_batch_vo.h"
#include "model/biz/stock_vo.h"
#include "model/biz/task_vo.h"
#include "state/local_unit_bloc.h"
#include "utils/app_clock.h"
#include "utils/date_format_utils.h"
#include "utils/info_utils.h"

#include <QDate>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

bool inwareshPurchaseHasText(const std::optional<QString>& value) {
    return value && !value->isEmpty();
}

}  // namespace

InwareshPurchaseDialog::InwareshPurchaseDialog(InwareshPurchaseDialogInputs inputs, AppClock& clock,
                                               QWidget* parent)
    : QWidget(parent)
    , _s(std::make_unique<PurchaseSession>(std::move(inputs), DateFormatUtils::formatToDate(clock.now()), this))
    , _clock(clock) {
    setObjectName(QStringLiteral("inwareshPurchaseDialog"));
    setMaximumWidth(680);
    const FlowFormFrame frame = buildFlowFormFrameOf(this, QStringLiteral("inwareshPurchaseScroll"), !_s->inputs().task, _s->isReturn());
    _outer = frame.outer;
    _title = frame.title;
    _content = frame.content;
    _body = frame.body;

    _binderServices = std::make_unique<BizTagBinderServices>(BizTagBinderServices::fromApp(this));
    connect(_s.get(), &PurchaseSession::changed, this, [this] { refresh(); });
    rebuildBody();
}

InwareshPurchaseDialog::~InwareshPurchaseDialog() {
    flowFormReleaseFocus(this);
    delete _binder;
    _binder = nullptr;
}

bool InwareshPurchaseDialog::alive() const {
    return flowFormDialogAlive(this);
}

InwareshPurchaseDialog::Shape InwareshPurchaseDialog::shape() const {
    const StockAllocationVo& record = *_s->record();
    return {_s->isReturn(), inwareshPurchaseHasText(record.taskId), _s->unitTypeIsW(),
            record.supplierId.value_or(QString()), record.stockType};
}

BizTagBinderOptions InwareshPurchaseDialog::binderOptions() {
    BizTagBinderOptions options = _s->binderOptions();
    // Labels carry the movement's batch.
    flowFormPrintLabelsWithRecord(options, this, _s->record(), _binderServices.get());
    return options;
}

void InwareshPurchaseDialog::refresh() {
    if (!(shape() == _shown)) {
        // Structural changes rebuild after the frame: the control that asked may be among those rebuilt.
        QPointer<InwareshPurchaseDialog> self(this);
        _rebuild.schedule([self] {
            if (self)
                self->rebuildBody();
        });
        return;
    }
    const StockAllocationVo& record = *_s->record();
    _title->setTitle(FlowFormSteps::allocTypeTitle(_s->allocType()), _s->isReturn());
    if (_numberInput) {
        InputUnitNumberConfig number;
        number.amount = record.number;
        number.unitId = record.unitId;
        number.chainUnitId = _s->node().unitId;
        number.compareUnitId = _s->node().unitId;
        number.isRequired = true;
        number.onChanged = [this](const std::optional<Decimal>& amount, const std::optional<QString>& unitId) {
            _s->quantityChanged(amount, unitId);
        };
        _numberInput->setConfig(std::move(number));
    }
    if (_weightInput) {
        InputUnitNumberConfig weight;
        weight.amount = record.secNumber;
        weight.unitId = record.secUnitId;
        weight.unitType = QStringLiteral("W");
        weight.onChanged = [this](const std::optional<Decimal>& amount, const std::optional<QString>& unitId) {
            _s->record()->secNumber = amount;
            _s->record()->secUnitId = unitId;
        };
        _weightInput->setConfig(std::move(weight));
    }
    if (_binder) {
        BizTagBinderOptions options = binderOptions();
        if (flowFormBinderOptionsChanged(options, _binder->options()))
            _binder->setOptions(std::move(options));
    }
    Q_EMIT refreshed();
}

void InwareshPurchaseDialog::rebuildBody() {
    _shown = shape();
    // Clear the previous body; the binder goes first while its controller lives.
    flowFormClearBody(_content, _body, _binder);
    _binder = nullptr;
    _numberInput = nullptr;
    _supplierField = nullptr;
    _weightRow = nullptr;
    _weightInput = nullptr;
    _weightHint = nullptr;
    _calculate = nullptr;
    _taskRow = nullptr;
    _batchControl = nullptr;
    _price = nullptr;

    const StockVo& node = _s->node();
    const StockAllocationVo& record = *_s->record();
    const bool returnMode = _s->isReturn();
    _title->setTitle(FlowFormSteps::allocTypeTitle(_s->allocType()), returnMode);
    // The footer's text follows the mode (a running save keeps its button).
    if (!_button || (_button->property("returnMode").toBool() != returnMode && !_button->busy()))
        makeButton(returnMode);

    // 1. The node.
    auto* nodeName = new QLabel(node.name.value_or(QString()));
    nodeName->setObjectName(QStringLiteral("inwareshPurchaseNode"));
    _body->addWidget(flowFormField(QStringLiteral("采购节点"), nodeName, false, _content));

    // 2. The date.
    const QDateTime filled =
        QDateTime(QDate::fromString(record.filledDate.value_or(QString()), Qt::ISODate), QTime(0, 0));
    auto* date = new FormDatePicker(filled, [this](const QDateTime& value) {
        _s->record()->filledDate = DateFormatUtils::formatToDate(value);
    });
    date->setObjectName(QStringLiteral("inwareshPurchaseFilledDate"));
    _body->addWidget(flowFormField(QStringLiteral("填报日期"), date, false, _content));

    // 3. Where a return comes from.
    if (returnMode) {
        auto* source = new StockTypeRadioButton(record.stockType, [this](qint64 value) {
            _s->stockTypeChosen(value);
        });
        source->setObjectName(QStringLiteral("inwareshPurchaseStockType"));
        _body->addWidget(flowFormField(QStringLiteral("退回来源"), source, false, _content));
    }

    // 4. The quantity.
    InputUnitNumberConfig number;
    number.amount = record.number;
    number.unitId = record.unitId;
    number.chainUnitId = node.unitId;
    number.compareUnitId = node.unitId;
    number.isRequired = true;
    number.onChanged = [this](const std::optional<Decimal>& amount, const std::optional<QString>& unitId) {
        _s->quantityChanged(amount, unitId);
    };
    _numberInput = new InputUnitNumber2(std::move(number));
    _numberInput->setObjectName(QStringLiteral("inwareshPurchaseNumber"));
    _body->addWidget(flowFormField(QStringLiteral("数量"), _numberInput, true, _content));

    // 5. The task.
    if (!returnMode) {
        QWidget* task = nullptr;
        if (_s->inputs().task) {
            task = new ShowTask(*_s->inputs().task, _clock.now());
            task->setObjectName(QStringLiteral("inwareshPurchaseTaskLine"));
        } else {
            SelectTasksConfig config;
            config.nodeId = node.id.value_or(QString());
            config.curTaskId = record.taskId;
            QPointer<InwareshPurchaseDialog> self(this);
            config.onChanged = [self](const std::shared_ptr<TaskVo>& chosen) {
                if (self)
                    self->_s->taskChosen(chosen);
            };
            config.onLoaded = [self](int count) {
                if (self)
                    self->_s->setTaskCount(count);
            };
            task = new SelectTasks(std::move(config), _clock);
            task->setObjectName(QStringLiteral("inwareshPurchaseTaskPicker"));
        }
        _taskRow = flowFormField(QStringLiteral("采购派工单"), task, false, _content);
        _body->addWidget(_taskRow);
    }

    // 6. The batch.
    if (returnMode) {
        SelectReadyBatchConfig config;
        config.batchList = flowFormStockEntries(node.allStockBatchList);
        config.unitId = node.unitId;
        config.stockType = record.stockType;
        config.batchId = record.batchId;
        config.onChanged = [this](const std::optional<QString>& batchId) { _s->record()->batchId = batchId; };
        config.onBatchChanged = [this](const StockEntryPtr& entry) {
            _s->record()->batchCode =
                entry && entry->matBatchVo ? std::optional<QString>(entry->matBatchVo->code) : std::nullopt;
        };
        _batchControl = new SelectReadyBatch(std::move(config));
        _batchControl->setObjectName(QStringLiteral("inwareshPurchaseReadyBatch"));
    } else {
        SelectPhysicalBatchRouteConfig config;
        config.nodeId = node.id.value_or(QString());
        config.itemId = record.belongItemId;
        config.routeNodeIds = _s->inputs().physicalBatchRouteNodeIds;
        config.batchId = record.batchId;
        config.placeholder = QStringLiteral("请选择批次");
        config.onChanged = [this](const std::shared_ptr<MatBatchVo>& batch) {
            _s->record()->batchId = batch ? batch->id : std::nullopt;
            _s->record()->batchCode = batch ? std::optional<QString>(batch->code) : std::nullopt;
            refresh();
        };
        _batchControl = new SelectPhysicalBatchRoute(std::move(config), _clock);
        _batchControl->setObjectName(QStringLiteral("inwareshPurchaseBatchRoute"));
    }
    _body->addWidget(flowFormField(QStringLiteral("批次号"), _batchControl, false, _content));

    // 7. The supplier: read-only once a task names it.
    if (!inwareshPurchaseHasText(record.taskId)) {
        SelectMasterDataConfig config;
        config.value = record.supplierId;
        config.isRequired = true;
        config.onChanged = [this](const BasicLocalVoPtr& choice) {
            _s->record()->supplierId = choice ? choice->id : std::nullopt;
            refresh();
        };
        auto* picker = new SelectSupplier(std::move(config));
        picker->setObjectName(QStringLiteral("inwareshPurchaseSupplier"));
        const std::shared_ptr<StockAllocationVo> held = _s->record();
        _supplierField = new NodeFormField(picker, [held] { return inwareshPurchaseHasText(held->supplierId); });
        _body->addWidget(flowFormField(QStringLiteral("供应商"), _supplierField, true, _content));
    } else {
        auto* supplier = new ShowSupplier(record.supplierId);
        supplier->setObjectName(QStringLiteral("inwareshPurchaseSupplierName"));
        _body->addWidget(flowFormField(QStringLiteral("供应商"), supplier, false, _content));
    }

    // 8. The weight, unless the count is a weight.
    if (!_s->unitTypeIsW()) {
        _weightRow = new QWidget(_content);
        _weightRow->setObjectName(QStringLiteral("inwareshPurchaseWeightRow"));
        auto* column = new QVBoxLayout(_weightRow);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(2);
        auto* line = new QHBoxLayout();
        InputUnitNumberConfig weight;
        weight.amount = record.secNumber;
        weight.unitId = record.secUnitId;
        weight.unitType = QStringLiteral("W");
        weight.onChanged = [this](const std::optional<Decimal>& amount, const std::optional<QString>& unitId) {
            _s->record()->secNumber = amount;
            _s->record()->secUnitId = unitId;
        };
        _weightInput = new InputUnitNumber2(std::move(weight), _weightRow);
        _weightInput->setObjectName(QStringLiteral("inwareshPurchaseSecNumber"));
        line->addWidget(_weightInput, 1);
        _calculate = new QToolButton(_weightRow);
        _calculate->setObjectName(QStringLiteral("inwareshPurchaseCalculate"));
        _calculate->setText(QStringLiteral("⚖"));
        _calculate->setToolTip(QStringLiteral("根据只重自动计算"));
        const bool single = node.singleWeight && *node.singleWeight > Decimal(0);
        _calculate->setEnabled(single);
        connect(_calculate, &QToolButton::clicked, this, [this] { _s->calculateNumberByWeight(); });
        line->addWidget(_calculate);
        column->addLayout(line);
        if (single) {
            _weightHint = new QLabel(QStringLiteral("只重：") + _s->units().showNumberAndUnit(
                                                                     *node.singleWeight, node.singleWeightUnitId, 6),
                                     _weightRow);
            _weightHint->setObjectName(QStringLiteral("inwareshPurchaseWeightHint"));
            _weightHint->setStyleSheet(QStringLiteral("color:#909399;font-size:12px"));
            column->addWidget(_weightHint);
        }
        _body->addWidget(flowFormField(QStringLiteral("重量"), _weightRow, false, _content));
    }

    // 9. The price.
    if (_s->hasPurchasePriceW()) {
        InputUnitPriceConfig config;
        config.price = record.singlePrice;
        config.unitId = record.pricingUnitId;
        config.chainUnitId = node.unitId;
        config.amountUnitId = record.unitId;
        std::optional<AllocType> type = allocTypes().fromName(_s->allocType());
        const UnitPriceHistoryContext history =
            resolveInboundPriceHistory(type, node.id, std::nullopt, record.stockType, record.supplierId);
        config.bizType = history.bizType;
        config.traderId = history.traderId;
        config.targetId = history.targetId;
        config.onChanged = [this](const std::optional<Decimal>& price, const std::optional<QString>& unitId,
                                  const std::optional<QString>&, const std::optional<QString>&) {
            _s->record()->singlePrice = price;
            _s->record()->pricingUnitId = unitId;
        };
        _price = new InputUnitPrice(std::move(config));
    } else {
        _price = new QLabel(QStringLiteral("无权限"));
        _price->setStyleSheet(QStringLiteral("color:#909399"));
    }
    _price->setObjectName(QStringLiteral("inwareshPurchasePrice"));
    _body->addWidget(flowFormField(QStringLiteral("单价"), _price, false, _content));

    // 10. The shelf.
    SelectMasterDataConfig shelf;
    shelf.value = record.shelfId;
    shelf.warehsId = node.managedAreaId;
    shelf.onChanged = [this](const BasicLocalVoPtr& choice) {
        _s->shelfChosen(choice ? choice->id : std::nullopt);
    };
    auto* shelfPicker = new SelectShelf(std::move(shelf));
    shelfPicker->setObjectName(QStringLiteral("inwareshPurchaseShelf"));
    _body->addWidget(flowFormField(QStringLiteral("库位"), shelfPicker, false, _content));

    // 11. The memo.
    auto* memo = new QLineEdit(record.memo.value_or(QString()));
    memo->setObjectName(QStringLiteral("inwareshPurchaseMemo"));
    connect(memo, &QLineEdit::textChanged, this, [this](const QString& text) {
        _s->record()->memo = text.isEmpty() ? std::nullopt : std::optional<QString>(text);
    });
    _body->addWidget(flowFormField(QStringLiteral("备注"), memo, false, _content));

    // 12. The tags of received goods.
    if (!returnMode) {
        _binder = new BizTagBinder(*_binderServices, binderOptions(), nullptr, _content);
        _binder->setObjectName(QStringLiteral("inwareshPurchaseTagBinder"));
        _body->addWidget(_binder);
    }
    _body->addStretch(1);
    Q_EMIT refreshed();
}

void InwareshPurchaseDialog::makeButton(bool returnMode) {
    delete _button;
    _button = flowFormSubmitButton(this, _outer, returnMode ? QStringLiteral("确认出库") : QStringLiteral("确认入库"),
                                   QStringLiteral("inwareshPurchaseSubmit"), [this] { return save(); });
    _button->setProperty("returnMode", returnMode);
}

// ---- saving ---------------------------------------------------------------------------------

QCoro::Task<bool> InwareshPurchaseDialog::save() {
    QPointer<InwareshPurchaseDialog> self(this);
    // The fields validate as the record stands: a rebuild still pending runs first.
    if (!(shape() == _shown))
        rebuildBody();
    // 1. The fields.
    bool valid = true;
    if (DecimalFormBox* box = _numberInput ? _numberInput->formBox() : nullptr; box && !box->validate())
        valid = false;
    if (_supplierField && !_supplierField->validate())
        valid = false;
    if (!valid)
        co_return false;
    // 2. Going on without a task.
    if (_s->mustAskWithoutTask()) {
        auto question = confirmDesktopSubmitWithoutTask(this, _s->taskCount());
        const bool goOn = co_await std::move(question);
        if (!self || !goOn)
            co_return false;
    }
    // 3.
    _s->prepareForSave();
    refresh();
    // 4.-8.
    const std::optional<QString> nodeId = _s->node().id;
    const std::shared_ptr<StockAllocationVo> record = _s->record();
    FlowFormSaveStep step;
    step.path = PurchaseSession::savePath();
    step.body = _s->requestBody();
    // 6. Only for the same node, on a live form.
    step.current = [this, nodeId, record] { return alive() && _s->node().id == nodeId && _s->record() == record; };
    step.refused = [this] { refresh(); };
    auto saving = runFlowFormDialogSave(this, std::move(step));
    co_return co_await std::move(saving);
}
