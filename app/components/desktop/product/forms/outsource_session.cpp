#include "components/desktop/product/forms/outsource_session.h"

#include "components/common/product/issued_material.h"
#include "components/common/product/node_operation_amounts.h"
#include "components/common/product/node_operation_receipt.h"
#include "components/common/product/reporting_material_actions.h"
#include "components/common/tag/biz_tag_binder_controller.h"
#include "components/desktop/product/forms/flow_form_save.h"
#include "components/desktop/product/forms/flow_form_steps.h"
#include "components/desktop/product/tag/biz_tag_binder.h"
#include "components/desktop/product/tag/biz_tag_binder_logic.h"
#include "dao/app_dio.h"
#include "dao/common_dao.h"
#include "dao/mat_batch_dao.h"
#include "model/biz/biz_tag_vo.h"
#include "model/biz/mat_batch_vo.h"
#include "model/biz/standard_batch_vo.h"
#include "model/biz/stock_allocation_vo.h"
#include "model/biz/stock_convert_vo.h"
#include "model/biz/stock_distributed_vo.h"
#include "model/biz/stock_vo.h"
#include "model/biz/task_vo.h"
#include "state/bloc_provider.h"
#include "state/local_unit_bloc.h"
#include "state/user_detail_bloc.h"
#include "utils/detached_task.h"
#include "utils/errors.h"
#include "utils/info_utils.h"
#include "utils/unit_conversion.h"
#include "utils/weight_calculation_util.h"

#include <QPointer>

namespace {

bool outsourceSessionHasText(const std::optional<QString>& value) {
    return value && !value->isEmpty();
}

}  // namespace

OutsourceSession::OutsourceSession(OutsourceFormInputs inputs, const QString& today, QObject* context,
                                   std::function<bool()> alive)
    : _in(std::move(inputs))
    , _context(context)
    , _units(BlocProvider::of(context).unitBloc())
    , _alive(std::move(alive)) {
    if (!_in.node)
        throw ArgumentError(QStringLiteral("node"));
    const StockVo& node = *_in.node;
    _nodeId = node.id.value_or(QString());
    // 1.
    _allocType = QStringLiteral("RW");
    _hasOutsourcePriceW =
        BlocProvider::of(context).userDetailBLoC().hasResource(QStringLiteral("biz_outsource_price_w"));
    _singleWeight = node.singleWeight;
    _singleWeightUnit = node.singleWeightUnitId;
    _batchDao = std::make_shared<MatBatchDao>(AppDio::instance());
    _tagController = std::make_unique<BizTagBinderController>(BizTagBinderServices::fromApp(context).fetchTag);
    _record = std::make_shared<StockAllocationVo>();
    _record->nodeId = node.id;
    _record->belongItemId = _in.belongItemId ? _in.belongItemId
                            : _in.task       ? _in.task->belongItemId
                                             : std::nullopt;
    _record->stockType = 0;
    _record->allocType = _allocType;
    _record->materialSourceType = _in.materialSourceType ? _in.materialSourceType : QStringLiteral("D");
    _record->unitId = node.unitId;
    _record->filledDate = today;
    _record->pricingUnitId = _in.task && _in.task->pricingUnitId ? _in.task->pricingUnitId : node.unitId;

    // 2. Preset tags.
    if (!_in.presetTags.empty()) {
        const BizTagRef& first = _in.presetTags.front();
        if (first)
            _primaryTag = std::make_shared<BizTagVo>(*first);
        _record->partnerId = first ? first->partnerId : std::nullopt;
        _record->taskId.reset();
        BizTagList tags;
        for (const BizTagRef& tag : _in.presetTags) {
            if (!tag)
                continue;
            tags.push_back(tag);
            if (!_record->taskId && outsourceSessionHasText(tag->taskId))
                _record->taskId = tag->taskId;
        }
        std::vector<BizTagVo> list;
        for (const BizTagRef& tag : tags)
            list.push_back(*tag);
        const LocalUnitBloc& units = _units;
        const BizTagUnitTypeMatcher matcher = [&units](const std::optional<QString>& a,
                                                       const std::optional<QString>& b) {
            return BizTagSplitLogic::sameBaseUnit(a, b, units);
        };
        if (!BizTagBindingLogic::hasAnyUnitTypeMismatch(tags, _record->unitId, matcher)) {
            const Decimal sum = FlowFormSteps::sumTagsInUnit(tags, _record->unitId, _units);
            if (sum > Decimal(0))
                _record->number = sum;
        }
        _record->tagList = std::move(list);
        applyTaskContext();
    }
    // 3.
    if (_in.task)
        takeOverTask(_in.task.get());
    // 4.-6.
    if (_in.children)
        _children = *_in.children;
    buildMaterialRows();
    changeNumber();
}

OutsourceSession::~OutsourceSession() {
    if (_tagController)
        _tagController->dispose();
}

void OutsourceSession::start() {
    if (!_in.children)
        startDetached(loadChildren());
}

bool OutsourceSession::isReturn() const {
    return _allocType == u"CWT";
}

bool OutsourceSession::unitTypeIsW() const {
    return outsourceSessionHasText(_record->unitId) && _units.getUnitType(_record->unitId) == QStringLiteral("W");
}

void OutsourceSession::setSingleWeight(const std::optional<Decimal>& weight, const std::optional<QString>& unitId) {
    _singleWeight = weight;
    _singleWeightUnit = unitId;
    Q_EMIT changed();
}

BizTagList OutsourceSession::recordTags() const {
    BizTagList tags;
    for (const BizTagVo& tag : _record->tagList.value_or(std::vector<BizTagVo>()))
        tags.push_back(std::make_shared<BizTagVo>(tag));
    return tags;
}

// ---- the steps over the record --------------------------------------------------------------

void OutsourceSession::takeOverTask(const TaskVo* task) {
    FlowFormTaskTakeover copy;
    copy.openedWithItem = _in.belongItemId.has_value();
    copy.copyEmployee = true;
    FlowFormSteps::takeOverTask(*_record, task, copy);
    applyTaskContext();
}

void OutsourceSession::applyTaskContext() {
    FlowFormSteps::applyTaskContextToTags(*_record, _in.node->id, _units, false);
}

void OutsourceSession::buildMaterialRows() {
    std::vector<StockConvertVo> rows;
    for (const std::shared_ptr<StockVo>& child : _children) {
        StockConvertVo row;
        row.sourceNodeId = child ? child->id : std::nullopt;
        row.targetNodeId = _in.node->id;
        row.sourceType = 0;
        row.unitId = child ? child->unitId : std::nullopt;
        row.convertType = QStringLiteral("S");
        rows.push_back(std::move(row));
    }
    _record->convertList = std::move(rows);
    _materialBatchList.assign(_children.size(), nullptr);
    _linkableBatches.clear();
}

void OutsourceSession::changeNumber() {
    FlowFormSteps::changeNumber(*_record, _children, _in.node->unitId, _units);
}

void OutsourceSession::recomputeLinkableBatches() {
    _linkableBatches.clear();
    for (const std::shared_ptr<StandardBatchVo>& batch : _materialBatchList) {
        if (batch && outsourceSessionHasText(batch->batchId))
            _linkableBatches.push_back(batch);
    }
}

void OutsourceSession::bumpMaterialRevision() {
    _materialRevision.setValue(_materialRevision.value() + 1);
}

QCoro::Task<> OutsourceSession::loadChildren() {
    QPointer<OutsourceSession> self(this);
    _children.clear();
    const QString path = ReportingMaterialActions::childrenPath(_nodeId);
    auto pending = CommonDao::loadList(path);
    const std::optional<JsonArray> list = co_await std::move(pending);
    if (!self || !_alive() || !list)
        co_return;
    _children.clear();
    for (const JsonValue& item : *list) {
        if (item.isObject())
            _children.push_back(std::make_shared<StockVo>(StockVo::fromJson(item)));
    }
    buildMaterialRows();
    changeNumber();
    Q_EMIT changed();
    Q_EMIT childrenArrived();
}

// ---- the worker's edits ---------------------------------------------------------------------

void OutsourceSession::setReturnMode(bool on) {
    _allocType = on ? QStringLiteral("CWT") : QStringLiteral("RW");
    changeNumber();
    if (on) {
        // A return takes no batch of the receipt.
        _record->batchId.reset();
        _record->batchCode.reset();
        _record->expandByBatchId.reset();
        if (_record->convertList) {
            for (StockConvertVo& row : *_record->convertList)
                row.batchId.reset();
        }
        _materialBatchList.assign(_children.size(), nullptr);
        _linkableBatches.clear();
        _linkedBatch.reset();
        bumpMaterialRevision();
    }
    Q_EMIT changed();
}

void OutsourceSession::taskChosen(const std::shared_ptr<TaskVo>& task) {
    takeOverTask(task.get());
    Q_EMIT changed();
}

void OutsourceSession::quantityChanged(const std::optional<Decimal>& quantity,
                                       const std::optional<QString>& unitId) {
    std::optional<Decimal> number = quantity;
    if (unitId && _record->unitId && unitId != _record->unitId) {
        try {
            number = BizTagSplitLogic::changeUnit(quantity, _record->unitId, unitId, _units);
        } catch (const StateError&) {
            // Units of another dimension cannot be converted: the count stays as typed.
            number = quantity;
        }
    }
    _record->number = number;
    _record->unitId = unitId;
    // A base amount taken from read tags no longer matches a retyped count or unit.
    FlowFormSteps::refreshRealAmount(*_record, _units);
    if (_record->number && _record->unitId)
        changeNumber();
    Q_EMIT changed();
}

void OutsourceSession::stockTypeChosen(qint64 stockType) {
    _record->stockType = stockType;
    Q_EMIT changed();
}

void OutsourceSession::partnerChosen(const std::optional<QString>& partnerId) {
    _record->partnerId = partnerId;
    Q_EMIT changed();
}

void OutsourceSession::shelfChosen(const std::optional<QString>& shelfId) {
    _record->shelfId = shelfId;
    applyTaskContext();
    Q_EMIT changed();
}

void OutsourceSession::calculateNumberByWeight() {
    UnitConversionOf<LocalUnitBloc> conversion(_units);
    bool counted = false;
    StockAllocationVo& record = *_record;
    WeightCalculationUtil::syncWeightAndNumber(
        record.number, record.unitId,
        [&record, &counted](const Decimal& count) {
            record.number = count;
            counted = true;
        },
        [&record](const Decimal& weight) { record.secNumber = weight; }, _singleWeight, _singleWeightUnit,
        conversion, record.secNumber, record.secUnitId);
    if (counted) {
        FlowFormSteps::refreshRealAmount(record, _units);
        changeNumber();
    }
    Q_EMIT changed();
}

void OutsourceSession::rowConsumeChanged(int r, const std::optional<Decimal>& amount,
                                         const std::optional<QString>& unitId) {
    if (!_record->convertList || r < 0 || r >= static_cast<int>(_record->convertList->size()))
        return;
    StockConvertVo& row = (*_record->convertList)[static_cast<std::size_t>(r)];
    const std::optional<QString> old = row.unitId;
    const std::optional<Decimal> negated = amount ? std::optional<Decimal>(-*amount) : std::nullopt;
    if (old != unitId) {
        try {
            row.number = BizTagSplitLogic::changeUnit(negated, old, unitId, _units);
            row.badNumber = BizTagSplitLogic::changeUnit(row.badNumber, old, unitId, _units);
        } catch (const StateError&) {
            row.number = negated;
        }
    } else {
        row.number = negated;
    }
    row.unitId = unitId;
    Q_EMIT changed();
}

void OutsourceSession::rowBatchChosen(int r, const std::optional<QString>& batchId) {
    if (!_record->convertList || r < 0 || r >= static_cast<int>(_record->convertList->size()))
        return;
    (*_record->convertList)[static_cast<std::size_t>(r)].batchId = batchId;
}

void OutsourceSession::materialBatchPicked(int row, std::shared_ptr<StandardBatchVo> batch) {
    if (row >= 0 && row < static_cast<int>(_materialBatchList.size()))
        _materialBatchList[static_cast<std::size_t>(row)] = std::move(batch);
    recomputeLinkableBatches();
}

void OutsourceSession::materialsReloaded(const std::vector<std::shared_ptr<StockVo>>& reloaded) {
    for (std::shared_ptr<StockVo>& child : _children) {
        for (const std::shared_ptr<StockVo>& fresh : reloaded) {
            if (child && fresh && child->id && child->id == fresh->id)
                child = fresh;
        }
    }
    const auto selected = selectedIssuedMaterialBatches(*_record, _children);
    _materialBatchList.assign(selected.size(), nullptr);
    for (std::size_t i = 0; i < selected.size(); ++i) {
        if (selected[i])
            _materialBatchList[i] = std::make_shared<StockDistributedVo>(*selected[i]);
    }
    recomputeLinkableBatches();
    bumpMaterialRevision();
    Q_EMIT changed();
}

void OutsourceSession::linkBatch(std::shared_ptr<MatBatchVo> batch, std::optional<QString> expandByBatchId,
                                 std::optional<QString> memo, std::optional<QString> suffix) {
    _record->batchId = batch ? batch->id : std::nullopt;
    _record->batchCode = batch ? std::optional<QString>(batch->code) : std::nullopt;
    _linkedBatch = std::move(batch);
    _record->expandByBatchId = std::move(expandByBatchId);
    _record->expandBatchMemo = std::move(memo);
    _record->expandBatchCode = std::move(suffix);
}

void OutsourceSession::routeBatchChosen(const std::shared_ptr<MatBatchVo>& batch) {
    _record->batchId = batch ? batch->id : std::nullopt;
    _record->batchCode = batch ? std::optional<QString>(batch->code) : std::nullopt;
    _record->expandByBatchId.reset();
}

void OutsourceSession::readyBatchChosen(const std::optional<QString>& batchId) {
    _record->batchId = batchId;
    _record->expandByBatchId.reset();
}

void OutsourceSession::tagsChanged(const BizTagList& tags) {
    std::vector<BizTagVo> list;
    std::optional<QString> taskId;
    for (const BizTagRef& tag : tags) {
        if (!tag)
            continue;
        list.push_back(*tag);
        if (!taskId && outsourceSessionHasText(tag->taskId))
            taskId = tag->taskId;
    }
    _record->tagList = std::move(list);
    if (taskId && taskId != _record->taskId) {
        _record->taskId = taskId;
        Q_EMIT changed();
    }
}

void OutsourceSession::tagAppended(const BizTagList& tags) {
    if (!FlowFormSteps::applyReadableTagTotal(*_record, tags, _in.node->unitId, _units))
        return;
    changeNumber();
    Q_EMIT changed();
}

// ---- the tag binder ------------------------------------------------------------------------

BizTagBinderOptions OutsourceSession::binderOptions() {
    const bool preset = !_in.presetTags.empty();
    BizTagBinderOptions options = flowFormReceiptBinderOptionsOf(this, *_in.node, preset);
    options.partnerId = _record->partnerId;
    flowFormSetTagUnits(options, _units, true);
    options.forceContextUnit = false;
    options.checkUnitType = true;
    options.primaryTag = _primaryTag;
    options.syncReadTagsToTotal = preset;
    options.splitEnabled = _in.presetTags.size() == 1 && !isReturn();
    options.startInSplit = _in.splitEnabled;
    options.splitMaterials = _record->convertList.value_or(std::vector<StockConvertVo>());
    options.splitSourceType = _record->materialSourceType;
    return options;
}

// ---- saving ---------------------------------------------------------------------------------

bool OutsourceSession::mustAskWithoutTask() const {
    return FlowFormSteps::shouldAskWithoutTask(isReturn(), _in.task != nullptr, *_record, _taskCount);
}

bool OutsourceSession::prepareTagSplit() {
    return flowFormPrepareTagSplit(*_record, *_tagController, isReturn());
}

void OutsourceSession::prepareForSave() {
    _record->allocType = _allocType;
    applyTaskContext();
}

JsonValue OutsourceSession::requestBody() const {
    JsonValue body = _record->toJson();
    if (!isReturn() || !body.isObject())
        return body;
    auto negate = [](const std::optional<Decimal>& value) {
        return value ? JsonValue((-*value).toString()) : JsonValue();
    };
    JsonObject map = body.toObject();
    map.insert(QStringLiteral("number"), negate(_record->number));
    if (_record->convertList) {
        JsonArray rows;
        const JsonValue* list = map.find(u"convertList");
        const JsonArray sent = list && list->isArray() ? list->toArray() : JsonArray();
        for (qsizetype i = 0; i < sent.size(); ++i) {
            JsonObject row = sent[i].toObject();
            if (i < static_cast<qsizetype>(_record->convertList->size()))
                row.insert(QStringLiteral("number"), negate((*_record->convertList)[static_cast<std::size_t>(i)].number));
            rows.append(JsonValue(std::move(row)));
        }
        map.insert(QStringLiteral("convertList"), JsonValue(std::move(rows)));
    }
    return JsonValue(std::move(map));
}

QString OutsourceSession::savePath() const {
    const bool linker = _record->stockType == 0 && !isReturn();
    return QStringLiteral("biz/allocation/w/insert.do?batchLinker=") +
           (linker ? QStringLiteral("true") : QStringLiteral("false"));
}

void OutsourceSession::handReceipt() {
    if (isReturn() || !_in.onOperationReceipt || _nodeId.isEmpty())
        return;
    const LocalUnitBloc& units = _units;
    const NodeOperationAmountConverter convert = [&units](const Decimal& quantity, const QString& unitId) {
        return units.toAmount(quantity, unitId);
    };
    const std::optional<Decimal> amount = canonicalNodeOperationAmount(_record->number, convert, _record->unitId);
    if (!amount)
        return;
    NodeOperationReceiptFields fields;
    fields.sourceStockType = static_cast<int>(_record->stockType);
    fields.amount = amount;
    if (outsourceSessionHasText(_record->taskId))
        fields.task = NodeTaskOperation::reported(*_record->taskId, *amount);
    _in.onOperationReceipt(NodeOperationReceipt(_nodeId, NodeOperationType::outsourceInbound, std::move(fields)));
}
