#include "components/mobile/product/forms/inwarehs_stock_dialog_mobile.h"

#include "components/common/product/grouped_reporting.h"
#include "components/common/product/reporting_material_actions.h"
#include "components/desktop/allocation/allocation_cells.h"
#include "components/desktop/basic/dictionary/dictionary_combo_box.h"
#include "components/desktop/basic/input_unit_number.h"
#include "components/desktop/basic/select_master_data.h"
#include "components/desktop/common/decimal_box.h"
#include "components/desktop/navigation/navigator.h"
#include "components/desktop/product/tag/biz_tag_binder_logic.h"
#include "components/desktop/product/tag/tag_icons.h"
#include "components/mobile/common/form/base_local_select.h"
#include "components/mobile/common/form/batch/batch_linker_mobile.h"
#include "components/mobile/common/form/batch/select_physical_batch_route_mobile.h"
#include "components/mobile/common/form/batch/select_stock_batch_mobile.h"
#include "components/mobile/common/form/form_label_mobile.h"
#include "components/mobile/common/form/form_text_fields.h"
#include "components/mobile/common/form/task/material_select_tasks.h"
#include "components/mobile/common/form/task/save_confirmations.h"
#include "components/mobile/common/form/text_input_mobile.h"
#include "components/mobile/common/form/vm_date_picker_mobile.h"
#include "components/desktop/product/forms/check_batch_link.h"
#include "components/desktop/product/forms/flow_form_layout.h"
#include "components/desktop/product/forms/flow_form_save.h"
#include "components/mobile/product/forms/flow_form_mobile_frame.h"
#include "components/mobile/product/forms/inwarehs_mobile_sections.h"
#include "components/mobile/product/forms/process_feedback_card.h"
#include "components/mobile/product/tag/biz_tag_binder_mobile.h"
#include "components/mobile/product/tag/biz_tag_stock_bind_page_mobile.h"
#include "dao/common_dao.h"
#include "model/biz/mat_batch_vo.h"
#include "model/biz/standard_batch_vo.h"
#include "model/biz/stock_batch_vo.h"
#include "model/biz/stock_distributed_vo.h"
#include "model/biz/process/process_feedback_vo.h"
#include "model/biz/stock_allocation_vo.h"
#include "model/biz/stock_convert_vo.h"
#include "model/biz/stock_vo.h"
#include "model/biz/task_vo.h"
#include "model/sys/basic_local_vo.h"
#include "model/sys/dictionary_vo.h"
#include "state/local_unit_bloc.h"
#include "utils/app_clock.h"
#include "utils/detached_task.h"
#include "utils/info_utils.h"
#include "utils/unit_conversion.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

namespace {

QWidget* inwarehsStockMobileRow(QWidget* left, int leftParts, QWidget* right, int rightParts) {
    auto* row = new QWidget();
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    layout->addWidget(left, leftParts);
    layout->addWidget(right, rightParts);
    return row;
}

}  // namespace

InwarehsStockDialogMobile::InwarehsStockDialogMobile(ProductionReportInputs inputs, AppClock& clock,
                                                     QWidget* parent)
    : QWidget(parent)
    , _s(std::make_unique<ProductionReportSession>(std::move(inputs), clock, this,
                                                   [this] { return shown(); }))
    , _clock(clock) {
    setObjectName(QStringLiteral("inwarehsStockDialogMobile"));
    const FlowFormMobileFrame frame =
        buildFlowFormMobileFrame(this, QStringLiteral("inwarehsStockMobile"), _s->title(), false, false, {});
    QWidget* content = frame.content;
    QVBoxLayout* body = frame.body;
    body->addWidget(buildInfoSection());
    BizTagStockBindPageMobile::Services services = BizTagStockBindPageMobile::Services::fromApp(this);
    services.binder.scanHub = services.scanHub;
    _binder = new BizTagBinderMobile(services.binder, binderOptions(), _s->tagController(), content);
    _binder->setObjectName(QStringLiteral("inwarehsStockMobileBinder"));
    body->addWidget(_binder);
    _lower = new QVBoxLayout();
    _lower->setContentsMargins(0, 0, 0, 0);
    _lower->setSpacing(0);
    body->addLayout(_lower);
    _submit = flowFormMobileSubmitButton(content, QStringLiteral("inwarehsStockMobileSubmit"), QStringLiteral("提交"),
                                         true, [this] { return save(); });
    // The shortage notice and its action stand above "提交".
    QPointer<InwarehsStockDialogMobile> self(this);
    ReportingMaterialActions::Config actions;
    actions.stockVo = _s->inputs().node;
    actions.allocationVo = _s->record();
    actions.children = _s->children();
    actions.revision = &_s->materialRevision();
    actions.onChildrenRefreshed = [self](std::vector<std::shared_ptr<StockVo>> reloaded) {
        if (self)
            self->_s->materialsReloaded(reloaded);
    };
    actions.submitButton = _submit;
    actions.isReturn = false;
    actions.mobile = true;
    _actions = new ReportingMaterialActions(std::move(actions), {}, _s->units(), content);
    _actions->setObjectName(QStringLiteral("inwarehsStockMobileMaterialActions"));
    body->addWidget(_actions);
    body->addStretch(1);

    connect(_s.get(), &ProductionReportSession::changed, this, [this] { refresh(); });
    // A new revision redraws the batch area; the issued amounts and the action bar follow it
    // on their own.
    connect(&_s->materialRevision(), &ValueNotifierBase::changed, this, [this] { refreshBatchArea(); });
    _s->start();
    rebuildLower();
    refresh();
}

InwarehsStockDialogMobile::~InwarehsStockDialogMobile() {
    _closed = true;
    // The binder goes before the controller it works on.
    delete _binder;
    _binder = nullptr;
}

bool InwarehsStockDialogMobile::shown() const {
    return !_closed;
}

QWidget* InwarehsStockDialogMobile::buildInfoSection() {
    const StockVo& node = _s->node();
    const std::shared_ptr<StockAllocationVo>& record = _s->record();
    QList<QWidget*> rows;

    // The task: the given one as a line, else the node's tasks to pick from.
    if (const std::shared_ptr<TaskVo>& task = _s->inputs().task) {
        auto* line = new MaterialShowTask(*task, _clock.now());
        rows << new FormLabelMobile(QStringLiteral("派工单号"), new FormTextReadonly(std::nullopt, line));
    } else {
        MaterialSelectTasksConfig config;
        config.nodeId = _s->nodeId();
        config.taskId = record->taskId;
        QPointer<InwarehsStockDialogMobile> self(this);
        config.onChanged = [self](const std::shared_ptr<TaskVo>& chosen) {
            if (self)
                self->_s->taskChosen(chosen);
        };
        config.onCountChanged = [self](int count) {
            if (self)
                self->_s->setTaskCount(count);
        };
        auto* picker = new MaterialSelectTasks(std::move(config), _clock);
        picker->setObjectName(QStringLiteral("inwarehsStockMobileTasks"));
        rows << new FormLabelMobile(QStringLiteral("派工单号"), picker);
    }

    DictionaryComboBoxConfig source;
    source.type = QStringLiteral("biz_materials_source_type");
    source.value = record->materialSourceType;
    source.enabled = _s->allowPredecessorStock();
    source.onChanged = [this](const std::optional<DictionaryVo>& entry) {
        if (entry)
            _s->materialSourceChosen(entry->value);
    };
    auto* sourceBox = new DictionaryComboBox(std::move(source));
    sourceBox->setObjectName(QStringLiteral("inwarehsStockMobileSource"));
    rows << new FormLabelMobile(QStringLiteral("物料来源"), sourceBox, false, true);

    _numberInput = new InputUnitNumber2(numberConfig());
    _numberInput->setObjectName(QStringLiteral("inwarehsStockMobileNumber"));
    rows << new FormLabelMobile(QStringLiteral("合格数"), _numberInput, false, true);

    _weightHolder = new QWidget();
    _weightLayout = new QVBoxLayout(_weightHolder);
    _weightLayout->setContentsMargins(0, 0, 0, 0);
    rows << _weightHolder;

    // Filled by refreshBatchArea: the linker or the route picker.
    _batchArea = new QWidget();
    _batchArea->setObjectName(QStringLiteral("inwarehsStockMobileBatchArea"));
    _batchLayout = new QVBoxLayout(_batchArea);
    _batchLayout->setContentsMargins(0, 0, 0, 0);
    rows << _batchArea;

    VmDatePickerMobile::Config date;
    date.value = record->filledDate;
    date.onChanged = [this](const std::optional<QString>& value) {
        _s->record()->filledDate = value;
        refresh();
    };
    auto* datePicker = new VmDatePickerMobile(std::move(date), _clock);
    datePicker->setObjectName(QStringLiteral("inwarehsStockMobileDate"));
    BaseLocalSelectOptions shelf;
    shelf.value = record->shelfId;
    const std::optional<QString> area = node.managedAreaId;
    shelf.voTest = [area](const BasicLocalVoPtr& choice) {
        return choice && select_master_data::shelfMatches(*choice, area);
    };
    shelf.onChanged = [this](const BasicLocalVoPtr& choice) {
        _s->record()->shelfId = choice ? choice->id : std::nullopt;
        _s->applyTaskContext();
        refresh();
    };
    auto* shelfPicker =
        new BaseLocalSelect(QStringLiteral("库位"), QStringLiteral("shelf"), std::move(shelf));
    shelfPicker->setObjectName(QStringLiteral("inwarehsStockMobileShelf"));
    rows << inwarehsStockMobileRow(new FormLabelMobile(QStringLiteral("填报日期"), datePicker), 3,
                                   new FormLabelMobile(QStringLiteral("库位"), shelfPicker), 4);

    TextInputMobileConfig memo;
    memo.hintText = QStringLiteral("请选择");
    memo.text = record->memo;
    memo.onChanged = [this](const QString& text) { _s->record()->memo = text; };
    auto* memoInput = new TextInputMobile(std::move(memo));
    memoInput->setObjectName(QStringLiteral("inwarehsStockMobileMemo"));
    rows << new FormLabelMobile(QStringLiteral("备注"), memoInput);

    auto* card = new InwarehsMobileCard(QStringLiteral("产品入库信息"), style()->standardIcon(QStyle::SP_DirClosedIcon),
                                        rows);
    card->setObjectName(QStringLiteral("inwarehsStockMobileInfo"));
    return card;
}

BizTagBinderOptions InwarehsStockDialogMobile::binderOptions() {
    BizTagBinderOptions options = _s->binderOptions();
    options.partnerId = _s->record()->partnerId;
    return options;
}

InputUnitNumberConfig InwarehsStockDialogMobile::numberConfig() {
    const StockVo& node = _s->node();
    const std::shared_ptr<StockAllocationVo>& record = _s->record();
    InputUnitNumberConfig number;
    number.amount = record->number;
    number.unitId = record->unitId;
    number.compareUnitId = node.unitId;
    number.chainUnitId = node.unitId;
    number.isRequired = true;
    if (node.watingAmount > Decimal(0))
        number.placeholder = QStringLiteral("待加工：") +
                             _s->units().byAmount(node.watingAmount, record->unitId, 4).toString();
    number.onChanged = [this](const std::optional<Decimal>& amount, const std::optional<QString>& unitId) {
        _s->quantityChanged(amount, unitId);
    };
    return number;
}

void InwarehsStockDialogMobile::refresh() {
    const std::shared_ptr<StockAllocationVo>& record = _s->record();
    const LocalUnitBloc& units = _s->units();

    _numberInput->setConfig(numberConfig());
    // The binder follows the record; its own edits are already in the record's tags.
    if (_binder) {
        BizTagBinderOptions options = binderOptions();
        const BizTagBinderOptions& shown = _binder->options();
        if (flowFormBinderOptionsChanged(options, shown) || options.splitSourceType != shown.splitSourceType)
            _binder->setOptions(std::move(options), _s->tagController());
    }

    // The weights, for a count that is not itself a weight; the calculator needs something to
    // work from as well as a single weight.
    const bool weightUnit = units.getUnitType(record->unitId) == QStringLiteral("W");
    const bool calculable =
        (record->secNumber || record->number) && _s->singleWeight() && *_s->singleWeight() > Decimal(0);
    delete _weightFields;
    _weightFields = nullptr;
    if (!weightUnit) {
        InwarehsWeightFieldsConfig weights;
        weights.unitWeight = _s->singleWeight();
        weights.unitWeightUnitId = _s->singleWeightUnit();
        weights.weight = record->secNumber;
        weights.weightUnitId = record->secUnitId;
        QPointer<InwarehsStockDialogMobile> self(this);
        weights.onUnitWeightChanged = [self](const std::optional<Decimal>& amount,
                                             const std::optional<QString>& unitId) {
            if (!self)
                return;
            self->_s->setSingleWeight(amount, unitId);
            self->scheduleRebuild();
        };
        weights.onWeightChanged = [self](const std::optional<Decimal>& amount,
                                         const std::optional<QString>& unitId) {
            if (!self)
                return;
            self->_s->record()->secNumber = amount;
            self->_s->record()->secUnitId = unitId;
            self->scheduleRebuild();
        };
        if (calculable)
            weights.onCalculate = [self] {
                if (self)
                    self->_s->calculateNumberByWeight();
            };
        _weightFields = new InwarehsWeightFields(std::move(weights), _weightHolder);
        _weightFields->setObjectName(QStringLiteral("inwarehsStockMobileWeights"));
        _weightLayout->addWidget(_weightFields);
    }
    scheduleRebuild();
}

void InwarehsStockDialogMobile::scheduleRebuild() {
    // Inputs hand their edits from inside their own signals: rebuild after they return.
    if (_rebuildScheduled)
        return;
    _rebuildScheduled = true;
    QPointer<InwarehsStockDialogMobile> self(this);
    QTimer::singleShot(0, this, [self] {
        if (!self)
            return;
        self->_rebuildScheduled = false;
        self->rebuildLower();
    });
}

void InwarehsStockDialogMobile::rebuildLower() {
    while (QLayoutItem* item = _lower->takeAt(0)) {
        if (QWidget* widget = item->widget())
            widget->deleteLater();
        delete item;
    }
    _consumeInputs.clear();
    _batchPickers.clear();
    _issuedAmounts.clear();
    ++_materialGeneration;
    const std::shared_ptr<StockAllocationVo>& record = _s->record();

    if (record->feedbackList && !record->feedbackList->empty()) {
        ProcessFeedbackCardConfig card;
        card.feedbackRows = &*record->feedbackList;
        card.hasProductPriceW = _s->hasProductPriceW();
        card.reportNumber = record->number;
        card.hasGroup = record->groupNo.has_value();
        card.groupNo = record->groupNo;
        if (_s->allocType() == u"RS" && !record->taskId)
            card.groups = GroupedReporting::groups(_s->node());
        QPointer<InwarehsStockDialogMobile> self(this);
        card.onSaved = [self](const std::vector<ProcessFeedbackVo>& rows) {
            if (!self)
                return;
            self->_s->record()->feedbackList = rows;
            self->_s->recalculateMaterialConsumption();
            self->scheduleRebuild();
        };
        card.onGroupSelected = [self](qint64 groupNo) {
            if (self)
                self->_s->groupChosen(groupNo);
        };
        _processCard = new ProcessFeedbackCard(std::move(card));
        _processCard->setObjectName(QStringLiteral("inwarehsStockMobileProcess"));
        _lower->addWidget(_processCard);
    }

    if (record->convertList) {
        refreshMaterialEntries();
        QList<QWidget*> cards;
        for (int r = 0; r < static_cast<int>(record->convertList->size()); ++r)
            cards << buildMaterialEntryCard(r);
        auto* section =
            new InwarehsMobileCard(QStringLiteral("物料消耗"), tagIcon(TagIconGlyph::stockOut, Qt::black, 18), cards);
        section->setObjectName(QStringLiteral("inwarehsStockMobileMaterials"));
        _materialSection = section;
        _lower->addWidget(section);
    }
    if (_actions)
        _actions->setChildren(_s->children());
    refreshBatchArea();
    Q_EMIT refreshed();
}

QWidget* InwarehsStockDialogMobile::buildMaterialEntryCard(int r) {
    const std::shared_ptr<StockAllocationVo>& record = _s->record();
    const StockConvertVo& row = (*record->convertList)[static_cast<std::size_t>(r)];
    const std::vector<std::shared_ptr<StockVo>>& children = _s->children();
    const std::shared_ptr<StockVo> child =
        r < static_cast<int>(children.size()) ? children[static_cast<std::size_t>(r)] : nullptr;
    const LocalUnitBloc& units = _s->units();

    auto* card = new QFrame();
    card->setObjectName(QStringLiteral("inwarehsStockMobileMaterial"));
    card->setStyleSheet(
        QStringLiteral("QFrame#inwarehsStockMobileMaterial{border:1px solid #E4E7ED;"
                       "border-radius:6px;background:white;}"));
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(10, 8, 10, 8);
    layout->setSpacing(6);
    if (child) {
        QWidget* name = makeGetProductFormsName(*child, card);
        name->setStyleSheet(QStringLiteral("font-weight:600"));
        layout->addWidget(name);
        // The issued amount for the report's partner, marked when it cannot cover the row.
        IssuedMaterialAmount::Config issued;
        issued.issuedText = units.amountToStringByUnit(child->getDistributedAmount(_s->node().id, record->partnerId),
                                                       child->unitId, 6);
        issued.report = record;
        issued.line = std::shared_ptr<const StockConvertVo>(record, &row);
        issued.material = child;
        issued.revision = &_s->materialRevision();
        issued.checkShortage = !(ProductionReportLogic::isOutsource(_s->node()) &&
                                 (!record->partnerId || record->partnerId->isEmpty()));
        issued.mobile = true;
        auto* amount = new IssuedMaterialAmount(std::move(issued), units);
        amount->setObjectName(QStringLiteral("inwarehsStockMobileIssued_%1").arg(r));
        _issuedAmounts << amount;
        const QString balance = units.amountToStringByUnit(child->stockAmount, child->unitId, 6);
        layout->addWidget(new InwarehsStockReceiveStats(balance, QString(), amount));
    }

    InputUnitNumberConfig consume;
    consume.amount = row.number ? std::optional<Decimal>(-*row.number) : std::nullopt;
    consume.unitId = row.unitId;
    consume.compareUnitId = child ? child->unitId : row.unitId;
    consume.chainUnitId = consume.compareUnitId;
    // The inputs also report while they are built and torn down; only the worker's own edit
    // in the shown input speaks for the row.
    const quint64 generation = _materialGeneration;
    auto input = std::make_shared<QPointer<InputUnitNumber2>>();
    consume.onChanged = [this, r, generation, input](const std::optional<Decimal>& amount,
                                                     const std::optional<QString>& unitId) {
        auto& rows = _s->record()->convertList;
        if (generation != _materialGeneration || !*input ||
            !(*input)->isAncestorOf((*input)->window()->focusWidget()) || !rows ||
            r >= static_cast<int>(rows->size()))
            return;
        StockConvertVo& current = (*rows)[static_cast<std::size_t>(r)];
        const std::optional<QString> old = current.unitId;
        const std::optional<Decimal> negated = amount ? std::optional<Decimal>(-*amount) : std::nullopt;
        current.number =
            old == unitId ? negated : BizTagSplitLogic::changeUnit(negated, old, unitId, _s->units());
        if (old != unitId)
            current.badNumber = BizTagSplitLogic::changeUnit(current.badNumber, old, unitId, _s->units());
        current.unitId = unitId;
        // The issued amounts and the notice judge the new consumption; the cards stay as typed.
        _s->bumpMaterialRevision();
    };
    auto* box = new InputUnitNumber2(std::move(consume), card);
    *input = box;
    box->setObjectName(QStringLiteral("inwarehsStockMobileConsume"));
    _consumeInputs << box;
    auto* consumeRow = new FormLabelMobile(QStringLiteral("消耗数"), box);
    if (QWidget* batch = child ? buildMaterialBatchPicker(r, card) : nullptr) {
        const QString caption =
            record->materialSourceType == u"D" ? QStringLiteral("已领批次") : QStringLiteral("可领批次");
        layout->addWidget(inwarehsStockMobileRow(consumeRow, 2, new FormLabelMobile(caption, batch), 3));
    } else {
        layout->addWidget(consumeRow);
    }
    return card;
}

QWidget* InwarehsStockDialogMobile::buildMaterialBatchPicker(int r, QWidget* card) {
    const std::shared_ptr<StockAllocationVo>& record = _s->record();
    const StockConvertVo& row = (*record->convertList)[static_cast<std::size_t>(r)];
    const std::shared_ptr<StockVo>& child = _s->children()[static_cast<std::size_t>(r)];
    const bool direct = record->materialSourceType == u"D";
    SelectReadyBatchMobileConfig config;
    config.batchId = row.batchId;
    config.preferredBatchId = _s->inputs().focusBatchId;
    config.unitId = child->unitId;
    config.stockType = 0;
    config.batches = _s->batchDao();
    if (r < static_cast<int>(_materialEntries.size()))
        config.batchs = _materialEntries[static_cast<std::size_t>(r)];
    // A picker of cards already replaced no longer speaks for its row.
    const quint64 generation = _materialGeneration;
    config.onBatchChanged = [this, r, generation](const MobileStockEntry& batch) {
        if (_closed || generation != _materialGeneration)
            return;
        _s->materialBatchPicked(r, batch);
        _s->bumpMaterialRevision();
    };
    config.onChanged = [this, r, generation](const std::optional<QString>& batchId) {
        auto& rows = _s->record()->convertList;
        if (_closed || generation != _materialGeneration || !rows || r >= static_cast<int>(rows->size()))
            return;
        (*rows)[static_cast<std::size_t>(r)].batchId = batchId;
        _s->bumpMaterialRevision();
    };
    auto* picker = new SelectReadyBatchMobile(std::move(config), card);
    picker->setObjectName(child->id.value_or(QString()) +
                          (direct ? QStringLiteral("_convert") : QStringLiteral("_alloc")));
    _batchPickers << picker;
    return picker;
}

void InwarehsStockDialogMobile::refreshMaterialEntries() {
    const std::shared_ptr<StockAllocationVo>& record = _s->record();
    const std::vector<std::shared_ptr<StockVo>>& children = _s->children();
    const std::vector<StockConvertVo>& rows = *record->convertList;
    const bool direct = record->materialSourceType == u"D";
    QString key = (direct ? QStringLiteral("D|") : QStringLiteral("S|")) + record->partnerId.value_or(QString());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const StockVo* child = i < children.size() ? children[i].get() : nullptr;
        key += u'|' + QString::number(reinterpret_cast<quintptr>(child)) + u'>' +
               rows[i].targetNodeId.value_or(QString());
    }
    if (key == _entriesKey)
        return;
    _entriesKey = key;
    _materialEntries.assign(rows.size(), {});
    for (std::size_t i = 0; i < rows.size() && i < children.size(); ++i) {
        if (const std::shared_ptr<StockVo>& child = children[i])
            _materialEntries[i] = direct ? flowFormStockEntries(child->getDistributedList(
                                               record->partnerId, rows[i].targetNodeId))
                                         : flowFormStockEntries(child->allStockBatchList);
    }
}

BatchLinkerMobile* InwarehsStockDialogMobile::batchLinker() const {
    return qobject_cast<BatchLinkerMobile*>(_batchControl.data());
}

SelectPhysicalBatchRouteMobile* InwarehsStockDialogMobile::routeBatchPicker() const {
    return _batchControl && !_batchShowsLinker ? _batchControl->findChild<SelectPhysicalBatchRouteMobile*>()
                                               : nullptr;
}

void InwarehsStockDialogMobile::refreshBatchArea() {
    if (_closed || !_batchLayout)
        return;
    const bool linker = !_s->linkableBatches().empty();
    auto linkerConfig = [this] {
        BatchLinkerMobileConfig config;
        config.nodeId = _s->nodeId();
        config.nodeUnitId = _s->node().unitId;
        config.sourceBatches = _s->linkableBatches();
        QPointer<InwarehsStockDialogMobile> self(this);
        config.onChanged = [self](const BatchLinkerMobileResult& result) {
            if (self)
                self->_s->linkBatch(result.batch, result.expandByBatchId, result.expandBatchMemo,
                                    result.expandBatchCode);
        };
        return config;
    };
    if (_batchControl && linker == _batchShowsLinker) {
        if (BatchLinkerMobile* current = batchLinker())
            current->setConfig(linkerConfig());
        return;
    }
    if (_batchControl) {
        _batchLayout->removeWidget(_batchControl);
        _batchControl->hide();
        _batchControl->deleteLater();
    }
    _batchShowsLinker = linker;
    if (linker) {
        auto* control = new BatchLinkerMobile(linkerConfig(), _batchArea);
        control->setObjectName(QStringLiteral("inwarehsStockMobileBatchLinker"));
        _batchControl = control;
    } else {
        const std::shared_ptr<StockAllocationVo>& record = _s->record();
        SelectPhysicalBatchRouteMobileConfig batch;
        batch.nodeId = _s->nodeId();
        batch.itemId = record->belongItemId;
        batch.routeNodeIds = _s->inputs().physicalBatchRouteNodeIds;
        batch.batchId = record->batchId;
        batch.onInit = [this] { _s->record()->expandByBatchId.reset(); };
        batch.onChanged = [this](const std::shared_ptr<MatBatchVo>& picked) {
            _s->record()->batchId = picked ? picked->id : std::nullopt;
            _s->record()->batchCode = picked ? std::optional<QString>(picked->code) : std::nullopt;
            _s->record()->expandByBatchId.reset();
        };
        auto* batchPicker = new SelectPhysicalBatchRouteMobile(std::move(batch), _clock);
        batchPicker->setObjectName(QStringLiteral("inwarehsStockMobileBatch"));
        auto* row = new FormLabelMobile(QStringLiteral("批次"), batchPicker);
        row->setParent(_batchArea);
        _batchControl = row;
    }
    _batchLayout->addWidget(_batchControl);
}

QCoro::Task<bool> InwarehsStockDialogMobile::save() {
    QPointer<InwarehsStockDialogMobile> self(this);
    if (DecimalFormBox* box = _numberInput->formBox(); box && !box->validate())
        co_return false;
    if (const QString refusal = _s->refusal(); !refusal.isNull()) {
        InfoUtils::error(refusal);
        co_return false;
    }
    if (_s->mustAskWithoutTask()) {
        auto question = confirmSubmitWithoutTask(this, _s->taskCount());
        const bool goOn = co_await std::move(question);
        if (!self || !goOn)
            co_return false;
    }
    if (!_s->prepareTagSplit())
        co_return false;
    _s->prepareForSave();
    refresh();
    const std::shared_ptr<StockAllocationVo> record = _s->record();
    FlowFormSaveStep step;
    step.path = QStringLiteral("biz/allocation/w/insert_rs.do");
    step.body = record->toJson();
    step.refused = [this] { refresh(); };
    step.followUp = [this](const CommonMessage& reply) {
        return offerQuickTaskAfterSave(this, _s->nodeId(), reply, *_s->record(), _s->linkedBatch());
    };
    step.shown = [this] { return shown(); };
    auto saving = runFlowFormPageSave(this, std::move(step));
    co_return co_await std::move(saving);
}
