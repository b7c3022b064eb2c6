#include "components/desktop/product/forms/stock_out_session.h"

#include "components/common/product/issued_material.h"
#include "components/common/product/node_operation_amounts.h"
#include "components/common/product/node_operation_receipt.h"
#include "components/common/tag/biz_tag_binder_controller.h"
#include "components/desktop/product/forms/flow_form_save.h"
#include "components/desktop/product/forms/flow_form_steps.h"
#include "components/desktop/product/tag/biz_tag_binder.h"
#include "components/desktop/product/tag/biz_tag_binder_logic.h"
#include "model/biz/biz_tag_vo.h"
#include "model/biz/node_vo.h"
#include "model/biz/process/base_process_vo.h"
#include "model/biz/process/node_process_vo.h"
#include "model/biz/process/process_feedback_vo.h"
#include "model/biz/standard_batch_vo.h"
#include "model/biz/stock_allocation_vo.h"
#include "model/biz/stock_batch_vo.h"
#include "model/biz/stock_vo.h"
#include "state/bloc_provider.h"
#include "state/local_unit_bloc.h"
#include "utils/errors.h"
#include "utils/info_utils.h"
#include "utils/unit_conversion.h"
#include "utils/weight_calculation_util.h"

#include <QPointer>

namespace {

bool stockOutSessionHasText(const std::optional<QString>& value) {
    return value && !value->isEmpty();
}

std::optional<Decimal> stockOutSessionNegate(const std::optional<Decimal>& value) {
    return value ? std::optional<Decimal>(-*value) : std::nullopt;
}

}  // namespace

StockOutSession::StockOutSession(StockOutFormInputs inputs, QObject* context)
    : _in(std::move(inputs)), _units(BlocProvider::of(context).unitBloc()) {
    if (!_in.node || !_in.nextNode)
        throw ArgumentError(QStringLiteral("node"));
    const StockVo& node = *_in.node;
    // 1.
    const bool processor = _in.nextNode->type == QStringLiteral("Outsource");
    _outAllocType = processor ? QStringLiteral("CW") : QStringLiteral("CS");
    _returnAllocType = processor ? QStringLiteral("RWT") : QStringLiteral("RST");
    _allocType = _outAllocType;
    // 2.
    _record = std::make_shared<StockAllocationVo>();
    _record->nodeId = node.id;
    _record->relatedNodeId = _in.nextNode->id;
    _record->belongItemId = _in.belongItemId;
    _record->stockType = 0;
    _record->allocType = _outAllocType;
    _record->unitId = node.unitId;
    _singleWeight = node.singleWeight;
    _singleWeightUnit = node.singleWeightUnitId;
    if (stockOutSessionHasText(node.unitId))
        _sourceUnitType = _units.getUnitType(node.unitId);
    _tagController = std::make_unique<BizTagBinderController>(BizTagBinderServices::fromApp(context).fetchTag);

    // 3. Preset tags.
    if (_in.presetTags.empty() || !_in.presetTags.front())
        return;
    const BizTagVo& first = *_in.presetTags.front();
    auto source = std::make_shared<BizTagVo>();
    source->id = first.id;
    source->tagType = first.tagType;
    source->tagNo = first.tagNo;
    source->cardNo = first.cardNo;
    source->taskId = first.taskId;
    source->partnerId = first.partnerId;
    source->batchId = first.batchId;
    source->batchCode = first.batchCode;
    source->nodeId = first.nodeId;
    source->partName = first.partName;
    source->shelfId = first.shelfId;
    source->belongItemId = first.belongItemId;
    source->nextNodeId = first.nextNodeId;
    source->number = first.number;
    source->unitId = first.unitId;
    source->realAmount = first.realAmount;
    source->sts = first.sts;
    source->tagStatusType = first.tagStatusType;
    source->memo = first.memo;
    source->defaultBatch = false;
    _sourceTag = source;
    BizTagList present;
    for (const BizTagRef& tag : _in.presetTags) {
        if (tag)
            present.push_back(tag);
    }
    const BizTagList tags = BizTagBindingLogic::copyTagsForBinding(present);
    if (!hasTagUnitMismatch(tags)) {
        // Tags of one unit type may be read in different units: summed as base amounts.
        const Decimal sum = FlowFormSteps::sumTagsInUnit(tags, _record->unitId, _units);
        if (sum > Decimal(0))
            _record->number = -sum;
    }
    applyFirstNonEmptyTagShelf(tags);
    if (processor)
        _record->partnerId = first.partnerId;
    BizTagBindingContext binding;
    binding.partnerId = _record->partnerId;
    binding.nodeId = node.id;
    binding.shelfId = _record->shelfId;
    binding.belongItemId = _in.belongItemId;
    binding.nextNodeId = _in.nextNode->id;
    binding.unitId = _record->unitId;
    binding.sts = QStringLiteral("Y");
    binding.tagStatusType = QStringLiteral("STOCK_OUT");
    const LocalUnitBloc& units = _units;
    binding.amountConverter = [&units](const Decimal& quantity, const std::optional<QString>& unitId) {
        return units.toAmount(quantity, unitId);
    };
    BizTagBindingLogic::applyContextToAll(tags, binding);
    std::vector<BizTagVo> list;
    for (const BizTagRef& tag : tags)
        list.push_back(*tag);
    _record->tagList = std::move(list);
}

StockOutSession::~StockOutSession() {
    if (_tagController)
        _tagController->dispose();
}

QString StockOutSession::nodeId() const {
    return _in.node->id.value_or(QString());
}

bool StockOutSession::toProcessor() const {
    return _in.nextNode->type == QStringLiteral("Outsource");
}

std::optional<Decimal> StockOutSession::shownNumber() const {
    return stockOutSessionNegate(_record->number);
}

bool StockOutSession::offersProcess() const {
    return _record->stockType > 0 && _in.node->nodeProcessList && !_in.node->nodeProcessList->empty();
}

bool StockOutSession::hasTagUnitMismatch(const BizTagList& tags) const {
    if (!stockOutSessionHasText(_record->unitId) || tags.empty())
        return false;
    BizTagBindingContext context;
    context.unitId = _record->unitId;
    context.checkUnitType = true;
    const LocalUnitBloc& units = _units;
    context.unitTypeMatcher = [&units](const std::optional<QString>& a, const std::optional<QString>& b) {
        return units.compareUnitType(a, b);
    };
    for (const BizTagRef& tag : tags) {
        if (tag && BizTagBindingLogic::hasUnitTypeMismatch(*tag, context))
            return true;
    }
    return false;
}

bool StockOutSession::applyFirstNonEmptyTagShelf(const BizTagList& tags) {
    if (stockOutSessionHasText(_record->shelfId))
        return false;
    const std::optional<QString> shelf = BizTagBindingLogic::firstNonEmptyShelfId(tags);
    if (!stockOutSessionHasText(shelf))
        return false;
    _record->shelfId = shelf;
    return true;
}

// ---- the worker's edits ---------------------------------------------------------------------

void StockOutSession::setReturnMode(bool on) {
    _allocType = on ? _returnAllocType : _outAllocType;
    if (!on) {
        // A return state left behind would post the stock-out as scrap.
        _record->stockType = 0;
        _selectedProcess.reset();
    }
    Q_EMIT changed();
}

void StockOutSession::partnerChosen(const std::optional<QString>& partnerId) {
    _record->partnerId = partnerId;
    Q_EMIT changed();
}

void StockOutSession::employeChosen(const std::optional<QString>& employeId) {
    _record->employeId = employeId;
}

void StockOutSession::returnStateChosen(qint64 stockType) {
    _record->stockType = stockType;
    const auto& steps = _in.node->nodeProcessList;
    _selectedProcess = stockType != 0 && steps && !steps->empty() ? steps->front() : nullptr;
    Q_EMIT changed();
}

void StockOutSession::processChosen(const std::shared_ptr<BaseProcessVo>& process) {
    _selectedProcess = process;
}

void StockOutSession::quantityChanged(const std::optional<Decimal>& quantity, const std::optional<QString>& unitId) {
    _record->number = stockOutSessionNegate(quantity);
    _record->unitId = unitId;
    Q_EMIT changed();
}

void StockOutSession::batchChosen(const std::optional<QString>& batchId) {
    _record->batchId = batchId;
}

void StockOutSession::batchCodeChosen(const std::optional<QString>& code) {
    _record->batchCode = code;
}

void StockOutSession::shelfChosen(const std::optional<QString>& shelfId) {
    _record->shelfId = shelfId;
}

void StockOutSession::setSingleWeight(const std::optional<Decimal>& weight, const std::optional<QString>& unitId) {
    _singleWeight = weight;
    _singleWeightUnit = unitId;
    Q_EMIT changed();
}

void StockOutSession::calculateNumberByWeight() {
    UnitConversionOf<LocalUnitBloc> conversion(_units);
    StockAllocationVo& record = *_record;
    WeightCalculationUtil::syncWeightAndNumber(
        stockOutSessionNegate(record.number), record.unitId, [&record](const Decimal& count) { record.number = -count; },
        [&record](const Decimal& weight) { record.secNumber = weight; }, _singleWeight, _singleWeightUnit, conversion,
        record.secNumber, record.secUnitId);
    Q_EMIT changed();
}

bool StockOutSession::sourceTagAppended(const BizTagRef& tag, const BizTagList& all) {
    const bool shelf = tag && applyFirstNonEmptyTagShelf({tag});
    const bool total =
        FlowFormSteps::applyReadableTagTotal(*_record, all, _in.node->unitId, _units, FlowFormTagTotal::StockOut);
    if (shelf || total)
        Q_EMIT changed();
    return shelf || total;
}

void StockOutSession::tagsChanged(const BizTagList& tags) {
    std::vector<BizTagVo> list;
    for (const BizTagRef& tag : tags) {
        if (tag)
            list.push_back(*tag);
    }
    _record->tagList = std::move(list);
}

BizTagBinderOptions StockOutSession::binderOptions() {
    BizTagBinderOptions options;
    options.displayMode = BizTagBinderDisplayMode::full;
    BizTagList value;
    for (const BizTagVo& tag : _record->tagList.value_or(std::vector<BizTagVo>()))
        value.push_back(std::make_shared<BizTagVo>(tag));
    options.value = value;
    QPointer<StockOutSession> self(this);
    options.onChanged = [self](const BizTagList& tags) {
        if (self)
            self->tagsChanged(tags);
    };
    options.onSourceTagAppended = [self](const BizTagRef& tag, const BizTagList& all) {
        if (self)
            self->sourceTagAppended(tag, all);
    };
    const std::optional<Decimal> absolute = _record->number ? std::optional<Decimal>(_record->number->abs()) : std::nullopt;
    options.defaultNumber = absolute;
    options.totalNumber = absolute;
    options.unitId = _record->unitId;
    options.partnerId = _record->partnerId;
    options.nodeId = _in.node->id;
    options.shelfId = _record->shelfId;
    options.belongItemId = _in.belongItemId;
    options.batchId = _record->batchId;
    options.batchCode = _record->batchCode;
    options.partName = _in.node->partName;
    options.nextNodeId = _in.nextNode->id;
    options.tagStatusType = QStringLiteral("STOCK_OUT");
    flowFormSetTagUnits(options, _units, false);
    options.checkUnitType = true;
    const bool preset = !_in.presetTags.empty();
    options.intent = preset ? BizTagBinderIntent::readAppend : BizTagBinderIntent::bind;
    options.primaryTag = _sourceTag;
    options.syncReadTagsToTotal = true;
    options.quantitySyncStrategy = BizTagQuantitySyncStrategy::evenly;
    options.printEnabled = true;
    options.qrCreateEnabled = true;
    options.initiallyExpanded = preset;
    options.collapsible = true;
    options.listenGlobalCardScan = true;
    options.splitEnabled = _in.presetTags.size() == 1 && !isReturn();
    options.startInSplit = _in.splitEnabled;
    options.splitConsumeNumber = absolute;
    options.splitConsumeUnitId = _record->unitId;
    if (absolute && stockOutSessionHasText(_record->unitId)) {
        try {
            options.splitConsumeRealAmount = _units.toAmount(*absolute, _record->unitId);
        } catch (const StateError&) {
            options.splitConsumeRealAmount.reset();
        }
    }
    return options;
}

// ---- saving ---------------------------------------------------------------------------------

QString StockOutSession::missingField() const {
    if (!_record->number)
        return QStringLiteral("quantity");
    if (toProcessor()) {
        if (!stockOutSessionHasText(_record->partnerId))
            return QStringLiteral("partner");
    } else if (_record->stockType > 0 && !stockOutSessionHasText(_record->employeId)) {
        return QStringLiteral("employe");
    }
    return {};
}

bool StockOutSession::prepareTagSplit() {
    return flowFormPrepareTagSplit(*_record, *_tagController, isReturn());
}

bool StockOutSession::hasLaterFifoBatchSelection() const {
    if (isReturn())
        return false;
    std::vector<std::shared_ptr<StandardBatchVo>> batches;
    for (const StockBatchVo& batch : _in.node->allStockBatchList.value_or(std::vector<StockBatchVo>()))
        batches.push_back(std::make_shared<StockBatchVo>(batch));
    return isLaterFifoBatchSelected(&batches, _record->batchId, _record->stockType);
}

std::optional<ProcessFeedbackVo> StockOutSession::badFeedback() const {
    if (!isReturn() || _record->stockType == 0 || !stockOutSessionHasText(_record->employeId))
        return std::nullopt;
    const StockVo& node = *_in.node;
    ProcessFeedbackVo feedback;
    feedback.nodeId = node.id;
    feedback.sourceNodeId = node.sourceNodeId;
    feedback.employeId = _record->employeId;
    feedback.number = stockOutSessionNegate(_record->number);
    feedback.unitId = _record->unitId;
    if (const std::shared_ptr<BaseProcessVo>& step = _selectedProcess) {
        feedback.templateId = step->templateId;
        feedback.baseProcessId = step->id;
        feedback.nodeProcessId = step->nodeProcess ? step->nodeProcess->id : std::nullopt;
        feedback.teamId = step->teamId;
        feedback.employeTypeId = step->employeTypeId;
        feedback.processName = step->name;
        feedback.singlePrice = step->unacceptedUnitPrice;
    } else {
        feedback.teamId = node.teamId;
        feedback.employeTypeId = node.employeTypeId;
        feedback.processName = node.name;
    }
    if (_employeTypes && !ProductionReportLogic::employeeFits(feedback.employeId, feedback.employeTypeId, _employeTypes))
        feedback.employeId.reset();
    return feedback;
}

JsonValue StockOutSession::requestBody() const {
    _record->allocType = _allocType;
    JsonObject map = _record->toJson().toObject();
    if (isReturn())
        map.insert(QStringLiteral("number"), _record->number ? JsonValue((-*_record->number).toString()) : JsonValue());
    if (const std::optional<ProcessFeedbackVo> feedback = badFeedback())
        map.insert(QStringLiteral("feedbackList"), JsonValue(JsonArray{feedback->toJson()}));
    return JsonValue(std::move(map));
}

QString StockOutSession::savePath() const {
    return _record->stockType != 0 ? QStringLiteral("biz/allocation/bw/scrap.do")
                                   : QStringLiteral("biz/allocation/w/insert.do");
}

void StockOutSession::handReceipt() {
    const QString id = nodeId();
    if (!_in.onOperationReceipt || id.isEmpty())
        return;
    const LocalUnitBloc& units = _units;
    const NodeOperationAmountConverter convert = [&units](const Decimal& quantity, const QString& unitId) {
        return units.toAmount(quantity, unitId);
    };
    const std::optional<Decimal> amount = canonicalNodeOperationAmount(_record->number, convert, _record->unitId);
    if (!amount)
        return;
    const Decimal direction = isReturn() ? Decimal(-1) : Decimal(1);
    const std::optional<Decimal> target =
        nodeOperationStockOutTargetAmount(*amount, _in.node->baseNum, _in.node->number);
    NodeOperationReceiptFields fields;
    fields.targetNodeId = stockOutSessionHasText(_in.nextNode->id) ? _in.nextNode->id : std::nullopt;
    fields.sourceStockType = static_cast<int>(_record->stockType);
    fields.amount = *amount * direction;
    fields.targetAmount = target ? std::optional<Decimal>(*target * direction) : std::nullopt;
    _in.onOperationReceipt(NodeOperationReceipt(id, NodeOperationType::stockOut, std::move(fields)));
}
