#include "components/desktop/product/forms/purchase_session.h"

#include "components/common/product/node_operation_amounts.h"
#include "components/common/product/node_operation_receipt.h"
#include "components/desktop/product/forms/flow_form_save.h"
#include "components/desktop/product/forms/flow_form_steps.h"
#include "components/desktop/product/tag/biz_tag_binder_logic.h"
#include "model/biz/biz_tag_vo.h"
#include "model/biz/stock_allocation_vo.h"
#include "model/biz/stock_vo.h"
#include "model/biz/task_vo.h"
#include "state/bloc_provider.h"
#include "state/local_unit_bloc.h"
#include "state/user_detail_bloc.h"
#include "utils/errors.h"
#include "utils/unit_conversion.h"
#include "utils/weight_calculation_util.h"

#include <QPointer>

namespace {

bool purchaseSessionHasText(const std::optional<QString>& value) {
    return value && !value->isEmpty();
}

}  // namespace

PurchaseSession::PurchaseSession(PurchaseFormInputs inputs, const QString& today, QObject* context)
    : _in(std::move(inputs)), _units(BlocProvider::of(context).unitBloc()) {
    if (!_in.node)
        throw ArgumentError(QStringLiteral("node"));
    const StockVo& node = *_in.node;
    _allocType = _in.allocType == QStringView(returnType) ? QString::fromUtf16(returnType)
                                                          : QString::fromUtf16(receiptType);
    _hasPurchasePriceW =
        BlocProvider::of(context).userDetailBLoC().hasResource(QStringLiteral("biz_purchase_price_w"));

    _record = std::make_shared<StockAllocationVo>();
    _record->nodeId = node.id;
    _record->belongItemId = _in.belongItemId ? _in.belongItemId
                            : _in.task       ? _in.task->belongItemId
                                             : std::nullopt;
    _record->stockType = 0;
    _record->allocType = _allocType;
    _record->unitId = node.unitId;
    _record->filledDate = today;
    _singleWeight = node.singleWeight;
    _singleWeightUnit = node.singleWeightUnitId;
    // The weight row never asks for the weight: it is never required.
    _record->supplyBySec = false;
    // The fixed task (or none): its id, supplier, processor, price and pricing unit.
    takeOverTask(_in.task.get());

    if (!_in.presetTags.empty()) {
        if (_in.presetTags.front())
            _primaryTag = std::make_shared<BizTagVo>(*_in.presetTags.front());
        if (!purchaseSessionHasText(_record->taskId)) {
            _record->taskId.reset();
            for (const BizTagRef& tag : _in.presetTags) {
                if (tag && purchaseSessionHasText(tag->taskId)) {
                    _record->taskId = tag->taskId;
                    break;
                }
            }
        }
        BizTagList tags;
        for (const BizTagRef& tag : _in.presetTags) {
            if (tag)
                tags.push_back(tag);
        }
        const LocalUnitBloc& units = _units;
        const BizTagUnitTypeMatcher matcher = [&units](const std::optional<QString>& a,
                                                       const std::optional<QString>& b) {
            return units.compareUnitType(a, b);
        };
        if (!BizTagBindingLogic::hasAnyUnitTypeMismatch(tags, _record->unitId, matcher)) {
            const Decimal sum = FlowFormSteps::sumTagsInUnit(tags, _record->unitId, _units);
            if (sum > Decimal(0))
                _record->number = sum;
        }
        std::vector<BizTagVo> list;
        for (const BizTagRef& tag : tags)
            list.push_back(*tag);
        _record->tagList = std::move(list);
        applyTaskContext();
    }
}

PurchaseSession::~PurchaseSession() = default;

bool PurchaseSession::isReturn() const {
    return _allocType == QStringView(returnType);
}

bool PurchaseSession::unitTypeIsW() const {
    return purchaseSessionHasText(_record->unitId) && _units.getUnitType(_record->unitId) == QStringLiteral("W");
}

void PurchaseSession::takeOverTask(const TaskVo* task) {
    FlowFormTaskTakeover copy;
    copy.openedWithItem = _in.belongItemId.has_value();
    FlowFormSteps::takeOverTask(*_record, task, copy);
    applyTaskContext();
}

void PurchaseSession::applyTaskContext() {
    FlowFormSteps::applyTaskContextToTags(*_record, _in.node->id, _units, false);
}

BizTagList PurchaseSession::recordTags() const {
    BizTagList tags;
    for (const BizTagVo& tag : _record->tagList.value_or(std::vector<BizTagVo>()))
        tags.push_back(std::make_shared<BizTagVo>(tag));
    return tags;
}

// ---- the worker's edits ---------------------------------------------------------------------

void PurchaseSession::setSingleWeight(const std::optional<Decimal>& weight, const std::optional<QString>& unitId) {
    _singleWeight = weight;
    _singleWeightUnit = unitId;
    Q_EMIT changed();
}

void PurchaseSession::setReturnMode(bool on, bool clearBatch) {
    _allocType = on ? QString::fromUtf16(returnType) : QString::fromUtf16(receiptType);
    if (clearBatch)
        _record->batchId.reset();
    Q_EMIT changed();
}

void PurchaseSession::returnSourceChosen(qint64 stockType) {
    if (stockType != _record->stockType) {
        _record->batchId.reset();
        _record->batchCode.reset();
    }
    _record->stockType = stockType;
    Q_EMIT changed();
}

void PurchaseSession::taskChosen(const std::shared_ptr<TaskVo>& task) {
    takeOverTask(task.get());
    Q_EMIT changed();
}

void PurchaseSession::quantityChanged(const std::optional<Decimal>& quantity,
                                      const std::optional<QString>& unitId) {
    _record->number = quantity;
    _record->unitId = unitId;
    // A base amount taken from read tags no longer matches a retyped count or unit.
    FlowFormSteps::refreshRealAmount(*_record, _units);
    Q_EMIT changed();
}

void PurchaseSession::shelfChosen(const std::optional<QString>& shelfId) {
    _record->shelfId = shelfId;
    applyTaskContext();
    Q_EMIT changed();
}

void PurchaseSession::stockTypeChosen(qint64 stockType) {
    _record->stockType = stockType;
    Q_EMIT changed();
}

bool PurchaseSession::calculateNumberByWeight() {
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
    if (counted)
        FlowFormSteps::refreshRealAmount(record, _units);
    Q_EMIT changed();
    return counted;
}

bool PurchaseSession::tagsChanged(const BizTagList& tags) {
    std::vector<BizTagVo> list;
    std::optional<QString> taskId;
    for (const BizTagRef& tag : tags) {
        if (!tag)
            continue;
        list.push_back(*tag);
        if (!taskId && purchaseSessionHasText(tag->taskId))
            taskId = tag->taskId;
    }
    _record->tagList = std::move(list);
    if (taskId && taskId != _record->taskId) {
        _record->taskId = taskId;
        Q_EMIT changed();
        return true;
    }
    return false;
}

bool PurchaseSession::tagAppended(const BizTagList& tags) {
    if (!FlowFormSteps::applyReadableTagTotal(*_record, tags, _in.node->unitId, _units))
        return false;
    Q_EMIT changed();
    return true;
}

BizTagBinderOptions PurchaseSession::binderOptions() {
    const bool preset = !_in.presetTags.empty();
    BizTagBinderOptions options = flowFormReceiptBinderOptionsOf(this, *_in.node, preset);
    options.partnerId = _record->partnerId;
    flowFormSetTagUnits(options, _units, false);
    options.forceContextUnit = false;
    options.checkUnitType = true;
    options.primaryTag = _primaryTag;
    options.syncReadTagsToTotal = preset;
    return options;
}

// ---- saving ---------------------------------------------------------------------------------

bool PurchaseSession::mustAskWithoutTask() const {
    return FlowFormSteps::shouldAskWithoutTask(isReturn(), _in.task != nullptr, *_record, _taskCount);
}

void PurchaseSession::prepareForSave() {
    _record->allocType = _allocType;
    _record->supplyBySec = false;
    applyTaskContext();
}

JsonValue PurchaseSession::requestBody() const {
    JsonValue body = _record->toJson();
    if (isReturn() && body.isObject()) {
        JsonObject map = body.toObject();
        map.insert(QStringLiteral("number"),
                   _record->number ? JsonValue((-*_record->number).toString()) : JsonValue());
        body = JsonValue(std::move(map));
    }
    return body;
}

void PurchaseSession::handReceipt() {
    if (isReturn() || !_in.onOperationReceipt)
        return;
    const QString nodeId = _in.node->id.value_or(QString());
    const LocalUnitBloc& units = _units;
    const NodeOperationAmountConverter convert = [&units](const Decimal& quantity, const QString& unitId) {
        return units.toAmount(quantity, unitId);
    };
    const std::optional<Decimal> amount = canonicalNodeOperationAmount(_record->number, convert, _record->unitId);
    if (nodeId.isEmpty() || !amount)
        return;
    NodeOperationReceiptFields fields;
    fields.sourceStockType = static_cast<int>(_record->stockType);
    fields.amount = amount;
    if (purchaseSessionHasText(_record->taskId))
        fields.task = NodeTaskOperation::reported(*_record->taskId, *amount);
    _in.onOperationReceipt(NodeOperationReceipt(nodeId, NodeOperationType::purchaseInbound, std::move(fields)));
}
