#include "components/desktop/product/forms/inwaresh_outsource_dialog.h"
#include "components/desktop/product/forms/check_batch_link.h"

#include "components/common/product/node_operation_amounts.h"
#include "components/common/product/reporting_material_actions.h"
#include "components/common/tag/biz_tag_binder_controller.h"
#include "components/desktop/basic/batch/batch_linker.h"
#include "components/desktop/basic/batch/select_physical_batch_route.h"
#include "components/desktop/basic/batch/select_ready_batch.h"
#include "components/desktop/basic/dictionary/dictionary_combo_box.h"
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
#include "components/desktop/product/tag/biz_tag_binder.h"
#include "dao/common_dao.h"
#include "model/biz/alloc_type.h"
#include "model/biz/biz_tag_vo.h"
#include "model/biz/mat_batch_vo.h"
#include "model/biz/standard_batch_vo.h"
#include "model/biz/stock_allocation_vo.h"
#include "model/biz/stock_batch_vo.h"
#include "model/biz/stock_convert_vo.h"
#include "model/biz/stock_distributed_vo.h"
#include "model/biz/stock_vo.h"
#include "model/biz/task_vo.h"
#include "state/local_unit_bloc.h"
#include "utils/app_clock.h"
#include "utils/date_format_utils.h"
#include "utils/info_utils.h"

#include <QDate>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {

bool inwareshOutsourceHasText(const std::optional<QString>& value) {
    return value && !value->isEmpty();
}

// Two fields side by side, `left` taking `leftParts` of the line.
QWidget* inwareshOutsourcePair(QWidget* left, QWidget* right, QWidget* parent, int leftParts = 1) {
    auto* line = new QWidget(parent);
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    left->setParent(line);
    row->addWidget(left, leftParts);
    if (right) {
        right->setParent(line);
        row->addWidget(right, 1);
    } else {
        row->addStretch(1);
    }
    return line;
}

}  // namespace

InwareshOutsourceDialog::InwareshOutsourceDialog(InwareshOutsourceDialogInputs inputs, AppClock& clock,
                                                 QWidget* parent)
    : QWidget(parent)
    , _s(std::make_unique<OutsourceSession>(std::move(inputs), DateFormatUtils::formatToDate(clock.now()), this,
                                            [this] { return alive(); }))
    , _clock(clock) {
    setObjectName(QStringLiteral("inwareshOutsourceDialog"));
    setMaximumWidth(1280);
    const FlowFormFrame frame = buildFlowFormFrameOf(this, QStringLiteral("inwareshOutsourceScroll"), !_s->inputs().task, false);
    _outer = frame.outer;
    _title = frame.title;
    _content = frame.content;
    _body = frame.body;

    _binderServices = std::make_unique<BizTagBinderServices>(BizTagBinderServices::fromApp(this));
    connect(_s.get(), &OutsourceSession::changed, this, [this] { refresh(); });
    connect(&_s->materialRevision(), &ValueNotifierBase::changed, this, [this] { refresh(); });
    rebuildBody();
    rebuildFoot();
    _s->start();
}

InwareshOutsourceDialog::~InwareshOutsourceDialog() {
    flowFormReleaseFocus(this);
    // The binder goes before the controller it works on.
    delete _binder;
    _binder = nullptr;
}

QSize InwareshOutsourceDialog::sizeHint() const {
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    const int tall = screen ? screen->availableGeometry().height() - 360 : 0;
    return {1280, tall > 0 ? tall : QWidget::sizeHint().height()};
}

bool InwareshOutsourceDialog::alive() const {
    return flowFormDialogAlive(this);
}

InwareshOutsourceDialog::Shape InwareshOutsourceDialog::shape() const {
    const StockAllocationVo& record = *_s->record();
    return {_s->isReturn(),
            inwareshOutsourceHasText(record.taskId),
            _s->unitTypeIsW(),
            record.stockType,
            record.partnerId.value_or(QString()),
            !_s->linkableBatches().empty(),
            record.convertList ? static_cast<int>(record.convertList->size()) : 0};
}

BizTagBinderOptions InwareshOutsourceDialog::binderOptions() {
    BizTagBinderOptions options = _s->binderOptions();
    flowFormPrintLabelsWithRecord(options, this, _s->record(), _binderServices.get());
    return options;
}

InputUnitNumberConfig InwareshOutsourceDialog::numberConfig() {
    const StockAllocationVo& record = *_s->record();
    const StockVo& node = _s->node();
    InputUnitNumberConfig number;
    number.amount = record.number;
    number.unitId = record.unitId;
    number.compareUnitId = node.unitId;
    number.chainUnitId = node.unitId;
    number.isRequired = true;
    if (node.watingAmount > Decimal(0) && !_s->isReturn()) {
        const Decimal waiting = inwareshOutsourceHasText(record.unitId)
                                    ? _s->units().byAmount(node.watingAmount, record.unitId, 4)
                                    : node.watingAmount;
        number.placeholder = QStringLiteral("待加工：") + waiting.toString();
    }
    number.onChanged = [this](const std::optional<Decimal>& amount, const std::optional<QString>& unitId) {
        _s->quantityChanged(amount, unitId);
    };
    return number;
}

void InwareshOutsourceDialog::refresh() {
    if (!(shape() == _shown)) {
        QPointer<InwareshOutsourceDialog> self(this);
        _rebuild.schedule([self] {
            if (self)
                self->rebuildBody();
        });
        return;
    }
    _title->setTitle(FlowFormSteps::allocTypeTitle(_s->allocType()), _s->isReturn());
    if (_numberInput)
        _numberInput->setConfig(numberConfig());
    if (_calculate)
        _calculate->setEnabled(_s->singleWeight() && *_s->singleWeight() > Decimal(0));
    if (_materialTable) {
        for (int r = 0; r < _materialTable->rowCount(); ++r) {
            if (auto* input = qobject_cast<InputUnitNumber2*>(_materialTable->cellWidget(r, 3)))
                input->setConfig(consumeConfig(r));
        }
    }
    if (_binder) {
        BizTagBinderOptions options = binderOptions();
        if (flowFormBinderOptionsChanged(options, _binder->options()))
            _binder->setOptions(std::move(options), _s->tagController());
    }
    if (_actions)
        _actions->setChildren(_s->children());
    Q_EMIT refreshed();
}

void InwareshOutsourceDialog::rebuildFoot() {
    const bool returnMode = _s->isReturn();
    if (_actions && (_footReturn == returnMode || (_button && _button->busy())))
        return;
    delete _actions;
    _actions = nullptr;
    _footReturn = returnMode;
    // The material actions place the button themselves.
    _button = flowFormSubmitButton(this, nullptr, returnMode ? QStringLiteral("确认退回") : QStringLiteral("提交"),
                                   QStringLiteral("inwareshOutsourceSubmit"), [this] { return save(); });
    QPointer<InwareshOutsourceDialog> self(this);
    ReportingMaterialActions::Config actions;
    actions.stockVo = _s->inputs().node;
    actions.allocationVo = _s->record();
    actions.children = _s->children();
    actions.revision = &_s->materialRevision();
    actions.onChildrenRefreshed = [self](std::vector<std::shared_ptr<StockVo>> reloaded) {
        if (self)
            self->_s->materialsReloaded(reloaded);
    };
    actions.submitButton = _button;
    actions.isReturn = returnMode;
    _actions = new ReportingMaterialActions(std::move(actions), {}, _s->units(), this);
    _actions->setObjectName(QStringLiteral("inwareshOutsourceMaterialActions"));
    _outer->addWidget(_actions);
}

QWidget* InwareshOutsourceDialog::batchField() {
    const StockVo& node = _s->node();
    const StockAllocationVo& record = *_s->record();
    QWidget* control = nullptr;
    if (_s->isReturn()) {
        SelectReadyBatchConfig config;
        config.batchList = flowFormStockEntries(node.allStockBatchList);
        config.unitId = node.unitId;
        config.stockType = record.stockType;
        config.batchId = record.batchId;
        config.batches = _s->batchDao();
        config.onChanged = [this](const std::optional<QString>& batchId) { _s->readyBatchChosen(batchId); };
        config.onBatchChanged = [this](const StockEntryPtr& entry) {
            _s->record()->batchCode =
                entry && entry->matBatchVo ? std::optional<QString>(entry->matBatchVo->code) : std::nullopt;
        };
        control = new SelectReadyBatch(std::move(config));
        control->setObjectName(QStringLiteral("inwareshOutsourceReadyBatch"));
    } else if (!_s->linkableBatches().empty()) {
        BatchLinkerConfig config;
        config.nodeId = _s->nodeId();
        config.unitId = node.unitId.value_or(QString());
        config.batchList = _s->linkableBatches();
        config.onChanged = [this](const BatchLinkDecision& decision) {
            _s->linkBatch(decision.batch, decision.expandByBatchId, decision.memo, decision.suffix);
        };
        control = new BatchLinker(std::move(config));
        control->setObjectName(QStringLiteral("inwareshOutsourceBatchLinker"));
    } else {
        SelectPhysicalBatchRouteConfig config;
        config.nodeId = _s->nodeId();
        config.itemId = record.belongItemId;
        config.routeNodeIds = _s->inputs().physicalBatchRouteNodeIds;
        config.batchId = record.batchId;
        config.placeholder = QStringLiteral("请选择批次");
        config.onChanged = [this](const std::shared_ptr<MatBatchVo>& batch) { _s->routeBatchChosen(batch); };
        control = new SelectPhysicalBatchRoute(std::move(config), _clock);
        control->setObjectName(QStringLiteral("inwareshOutsourceBatchRoute"));
        _s->record()->expandByBatchId.reset();
    }
    return control;
}

void InwareshOutsourceDialog::rebuildBody() {
    _shown = shape();
    flowFormClearBody(_content, _body, _binder);
    _binder = nullptr;
    _numberInput = nullptr;
    _weightField = nullptr;
    _calculate = nullptr;
    _partner = nullptr;
    _taskRow = nullptr;
    _batchControl = nullptr;
    _price = nullptr;
    _materialTable = nullptr;
    rebuildFoot();

    const StockVo& node = _s->node();
    const StockAllocationVo& record = *_s->record();
    const bool returnMode = _s->isReturn();
    _title->setTitle(FlowFormSteps::allocTypeTitle(_s->allocType()), returnMode);

    // "类型".
    auto* type = new StockTypeRadioButton(record.stockType, [this](qint64 value) { _s->stockTypeChosen(value); });
    type->setObjectName(QStringLiteral("inwareshOutsourceStockType"));
    _body->addWidget(flowFormField(QStringLiteral("类型"), type, true, _content));

    // "加工商" beside "填报日期": read-only once a task names it.
    if (!inwareshOutsourceHasText(record.taskId)) {
        SelectMasterDataConfig config;
        config.value = record.partnerId;
        config.isRequired = true;
        config.onChanged = [this](const BasicLocalVoPtr& choice) {
            _s->partnerChosen(choice ? choice->id : std::nullopt);
        };
        _partner = new SelectPartner(std::move(config));
        _partner->setObjectName(QStringLiteral("inwareshOutsourcePartner"));
    } else {
        _partner = new ShowPartner(record.partnerId);
        _partner->setObjectName(QStringLiteral("inwareshOutsourcePartnerName"));
    }
    const QDateTime filled =
        QDateTime(QDate::fromString(record.filledDate.value_or(QString()), Qt::ISODate), QTime(0, 0));
    auto* date = new FormDatePicker(filled, [this](const QDateTime& value) {
        _s->record()->filledDate = DateFormatUtils::formatToDate(value);
    });
    date->setObjectName(QStringLiteral("inwareshOutsourceFilledDate"));
    _body->addWidget(inwareshOutsourcePair(flowFormField(QStringLiteral("加工商"), _partner, true, _content),
                                           flowFormField(QStringLiteral("填报日期"), date, false, _content),
                                           _content));

    // "数量" beside "只重".
    _numberInput = new InputUnitNumber2(numberConfig());
    _numberInput->setObjectName(QStringLiteral("inwareshOutsourceNumber"));
    InputUnitNumberConfig single;
    single.amount = _s->singleWeight();
    single.unitId = _s->singleWeightUnit();
    single.unitType = QStringLiteral("W");
    single.onChanged = [this](const std::optional<Decimal>& amount, const std::optional<QString>& unitId) {
        _s->setSingleWeight(amount, unitId);
    };
    auto* singleInput = new InputUnitNumber2(std::move(single));
    singleInput->setObjectName(QStringLiteral("inwareshOutsourceSingleWeight"));
    _body->addWidget(inwareshOutsourcePair(flowFormField(QStringLiteral("数量"), _numberInput, true, _content),
                                           flowFormField(QStringLiteral("只重"), singleInput, false, _content),
                                           _content));

    // "重量", unless the count is a weight.
    if (!_s->unitTypeIsW()) {
        auto* weightBox = new QWidget(_content);
        auto* weightRow = new QHBoxLayout(weightBox);
        weightRow->setContentsMargins(0, 0, 0, 0);
        InputUnitNumberConfig weight;
        weight.amount = record.secNumber;
        weight.unitId = record.secUnitId;
        weight.unitType = QStringLiteral("W");
        weight.onChanged = [this](const std::optional<Decimal>& amount, const std::optional<QString>& unitId) {
            _s->record()->secNumber = amount;
            _s->record()->secUnitId = unitId;
        };
        auto* weightInput = new InputUnitNumber2(std::move(weight), weightBox);
        weightInput->setObjectName(QStringLiteral("inwareshOutsourceSecNumber"));
        weightRow->addWidget(weightInput, 1);
        _calculate = new QToolButton(weightBox);
        _calculate->setObjectName(QStringLiteral("inwareshOutsourceCalculate"));
        _calculate->setText(QStringLiteral("⚖"));
        _calculate->setToolTip(QStringLiteral("根据只重自动计算"));
        _calculate->setEnabled(_s->singleWeight() && *_s->singleWeight() > Decimal(0));
        connect(_calculate, &QToolButton::clicked, this, [this] { _s->calculateNumberByWeight(); });
        weightRow->addWidget(_calculate);
        _weightField = flowFormField(QStringLiteral("重量"), weightBox, false, _content);
        _body->addWidget(inwareshOutsourcePair(_weightField, nullptr, _content));
    }

    // "批次".
    _batchControl = batchField();
    _body->addWidget(flowFormField(QStringLiteral("批次"), _batchControl, false, _content));

    // "单价" beside "派工单".
    if (_s->hasOutsourcePriceW()) {
        InputUnitPriceConfig config;
        config.price = record.singlePrice;
        config.unitId = record.pricingUnitId;
        config.chainUnitId = node.unitId;
        config.amountUnitId = record.unitId;
        const UnitPriceHistoryContext history = resolveInboundPriceHistory(
            allocTypes().fromName(_s->allocType()), node.id, record.partnerId, record.stockType, std::nullopt);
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
    _price->setObjectName(QStringLiteral("inwareshOutsourcePrice"));
    QWidget* priceField = flowFormField(QStringLiteral("单价"), _price, false, _content);
    if (!returnMode) {
        QWidget* task = nullptr;
        if (_s->inputs().task) {
            task = new ShowTask(*_s->inputs().task, _clock.now());
            task->setObjectName(QStringLiteral("inwareshOutsourceTaskLine"));
        } else {
            SelectTasksConfig config;
            config.nodeId = _s->nodeId();
            config.curTaskId = record.taskId;
            QPointer<InwareshOutsourceDialog> self(this);
            config.onChanged = [self](const std::shared_ptr<TaskVo>& chosen) {
                if (self)
                    self->_s->taskChosen(chosen);
            };
            config.onLoaded = [self](int count) {
                if (self)
                    self->_s->setTaskCount(count);
            };
            task = new SelectTasks(std::move(config), _clock);
            task->setObjectName(QStringLiteral("inwareshOutsourceTaskPicker"));
        }
        _taskRow = flowFormField(QStringLiteral("派工单"), task, false, _content);
    }
    _body->addWidget(inwareshOutsourcePair(priceField, _taskRow, _content));

    // "库位" beside "备注".
    SelectMasterDataConfig shelf;
    shelf.value = record.shelfId;
    shelf.warehsId = node.managedAreaId;
    shelf.onChanged = [this](const BasicLocalVoPtr& choice) { _s->shelfChosen(choice ? choice->id : std::nullopt); };
    auto* shelfPicker = new SelectShelf(std::move(shelf));
    shelfPicker->setObjectName(QStringLiteral("inwareshOutsourceShelf"));
    auto* memo = new QLineEdit(record.memo.value_or(QString()));
    memo->setObjectName(QStringLiteral("inwareshOutsourceMemo"));
    connect(memo, &QLineEdit::textChanged, this, [this](const QString& text) {
        _s->record()->memo = text.isEmpty() ? std::nullopt : std::optional<QString>(text);
    });
    _body->addWidget(inwareshOutsourcePair(flowFormField(QStringLiteral("库位"), shelfPicker, false, _content),
                                           flowFormField(QStringLiteral("备注"), memo, false, _content), _content));

    // "物料消耗".
    const int rows = record.convertList ? static_cast<int>(record.convertList->size()) : 0;
    if (rows > 0) {
        auto* tab = new QLabel(QStringLiteral("物料消耗"), _content);
        tab->setObjectName(QStringLiteral("inwareshOutsourceMaterialTab"));
        tab->setStyleSheet(QStringLiteral("font-weight:bold;color:#3780F4;border-bottom:2px solid #3780F4;"
                                          "padding:4px 8px"));
        tab->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
        _body->addWidget(tab);
        _materialTable = new QTableWidget(rows, 5, _content);
        _materialTable->setObjectName(QStringLiteral("inwareshOutsourceMaterialTable"));
        _materialTable->setHorizontalHeaderLabels(
            {QStringLiteral("节点"), QStringLiteral("结存数"), QStringLiteral("已领数"),
             returnMode ? QStringLiteral("回退数") : QStringLiteral("消耗数"), QStringLiteral("已领批次")});
        _materialTable->verticalHeader()->hide();
        _materialTable->setSelectionMode(QAbstractItemView::NoSelection);
        _materialTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
        _materialTable->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
        for (int r = 0; r < rows; ++r) {
            _materialTable->setRowHeight(r, 44);
            for (int c = 0; c < 5; ++c)
                _materialTable->setCellWidget(r, c, materialCell(r, c));
        }
        _materialTable->setMinimumHeight(std::min(6, rows) * 44 + 32);
        _body->addWidget(_materialTable);
    }

    // The tags, in both modes.
    _binder = new BizTagBinder(*_binderServices, binderOptions(), _s->tagController(), _content);
    _binder->setObjectName(QStringLiteral("inwareshOutsourceTagBinder"));
    _body->addWidget(_binder);
    _body->addStretch(1);
    if (_actions)
        _actions->setChildren(_s->children());
    Q_EMIT refreshed();
}

InputUnitNumberConfig InwareshOutsourceDialog::consumeConfig(int r) {
    const StockConvertVo& row = (*_s->record()->convertList)[static_cast<std::size_t>(r)];
    const std::shared_ptr<StockVo> child =
        r < static_cast<int>(_s->children().size()) ? _s->children()[static_cast<std::size_t>(r)] : nullptr;
    InputUnitNumberConfig config;
    // Consumption is held negative and shown positive.
    config.amount = row.number ? std::optional<Decimal>(-*row.number) : std::nullopt;
    config.unitId = row.unitId;
    config.compareUnitId = child ? child->unitId : std::nullopt;
    config.chainUnitId = config.compareUnitId;
    config.onChanged = [this, r](const std::optional<Decimal>& amount, const std::optional<QString>& unitId) {
        _s->rowConsumeChanged(r, amount, unitId);
    };
    return config;
}

QWidget* InwareshOutsourceDialog::materialCell(int r, int column) {
    const std::shared_ptr<StockVo> child =
        r < static_cast<int>(_s->children().size()) ? _s->children()[static_cast<std::size_t>(r)] : nullptr;
    const StockConvertVo& row = (*_s->record()->convertList)[static_cast<std::size_t>(r)];
    const LocalUnitBloc& units = _s->units();
    switch (column) {
        case 0: {
            auto* name = new QLabel(child ? child->name.value_or(QString()) +
                                                (inwareshOutsourceHasText(child->partName)
                                                     ? QStringLiteral(" · ") + *child->partName
                                                     : QString())
                                          : QString());
            name->setObjectName(QStringLiteral("inwareshOutsourceMaterialName_%1").arg(r));
            name->setContentsMargins(6, 0, 6, 0);
            return name;
        }
        case 1: {
            auto* stock =
                new QLabel(child ? units.amountToStringByUnit(child->stockAmount, child->unitId, 6) : QString());
            stock->setContentsMargins(6, 0, 6, 0);
            return stock;
        }
        case 2: {
            if (!child)
                return new QWidget();
            IssuedMaterialAmount::Config config;
            config.issuedText = units.amountToStringByUnit(
                child->getDistributedAmount(_s->node().id, _s->record()->partnerId), child->unitId, 6);
            config.report = _s->record();
            config.line = std::shared_ptr<const StockConvertVo>(_s->record(), &row);
            config.material = child;
            config.revision = &_s->materialRevision();
            config.checkShortage = !_s->isReturn() && inwareshOutsourceHasText(_s->record()->partnerId);
            auto* issued = new IssuedMaterialAmount(std::move(config), units);
            issued->setObjectName(QStringLiteral("inwareshOutsourceIssued_%1").arg(r));
            return issued;
        }
        case 3: {
            auto* input = new InputUnitNumber2(consumeConfig(r));
            input->setObjectName(QStringLiteral("inwareshOutsourceConsume_%1").arg(r));
            return input;
        }
        default: {
            if (!child || _s->isReturn())
                return new QWidget();
            SelectReadyBatchConfig config;
            config.batchId = row.batchId;
            config.focusBatchId = _s->inputs().focusBatchId;
            config.unitId = child->unitId;
            config.stockType = 0;
            config.batches = _s->batchDao();
            config.batchList =
                flowFormStockEntries(child->getDistributedList(_s->record()->partnerId, row.targetNodeId));
            config.onChanged = [this, r](const std::optional<QString>& batchId) {
                _s->rowBatchChosen(r, batchId);
                QPointer<InwareshOutsourceDialog> self(this);
                QTimer::singleShot(0, this, [self] {
                    if (self)
                        self->_s->bumpMaterialRevision();
                });
            };
            config.onBatchChanged = [this, r](const StockEntryPtr& batch) { _s->materialBatchPicked(r, batch); };
            auto* picker = new SelectReadyBatch(std::move(config));
            picker->setObjectName(child->id.value_or(QString()) + QStringLiteral("_convert"));
            return picker;
        }
    }
}

// ---- saving ---------------------------------------------------------------------------------

QCoro::Task<bool> InwareshOutsourceDialog::save() {
    QPointer<InwareshOutsourceDialog> self(this);
    // The fields validate as the record stands: a rebuild still pending runs first.
    if (!(shape() == _shown))
        rebuildBody();
    // 1.
    if (DecimalFormBox* box = _numberInput ? _numberInput->formBox() : nullptr; box && !box->validate())
        co_return false;
    // 2.
    if (_s->mustAskWithoutTask()) {
        auto question = confirmDesktopSubmitWithoutTask(this, _s->taskCount());
        const bool goOn = co_await std::move(question);
        if (!self || !goOn)
            co_return false;
    }
    // 3.
    if (!_s->prepareTagSplit())
        co_return false;
    // 4.
    _s->prepareForSave();
    refresh();
    // 5.-10.
    const QString nodeId = _s->nodeId();
    const std::shared_ptr<StockAllocationVo> record = _s->record();
    FlowFormSaveStep step;
    step.path = _s->savePath();
    step.body = _s->requestBody();
    // 7.
    step.current = [this, nodeId, record] { return alive() && _s->nodeId() == nodeId && _s->record() == record; };
    step.refused = [this] { refresh(); };
    step.followUp = [this](const CommonMessage& reply) {
        return offerQuickTaskAfterSave(this, _s->nodeId(), reply, *_s->record(), _s->linkedBatch());
    };
    auto saving = runFlowFormDialogSave(this, std::move(step));
    co_return co_await std::move(saving);
}
