#include "components/desktop/product/forms/picking_session.h"

#include "components/common/product/issued_material.h"
#include "components/common/product/node_operation_amounts.h"
#include "components/common/product/node_operation_receipt.h"
#include "components/common/product/reporting_material_actions.h"
#include "components/common/tag/biz_tag_allocation_scan_coordinator.h"
#include "components/common/tag/biz_tag_binder_controller.h"
#include "components/desktop/product/forms/flow_form_steps.h"
#include "components/desktop/product/tag/biz_tag_binder.h"
#include "dao/common_dao.h"
#include "model/biz/standard_batch_vo.h"
#include "model/biz/stock_allocation_vo.h"
#include "model/biz/stock_batch_vo.h"
#include "model/biz/stock_distributed_vo.h"
#include "model/biz/stock_vo.h"
#include "rxdart/biz_tag_card_scan_bloc.h"
#include "state/bloc_provider.h"
#include "state/local_unit_bloc.h"
#include "utils/detached_task.h"
#include "utils/errors.h"
#include "utils/unit_conversion.h"
#include "utils/weight_calculation_util.h"

#include <QPointer>

namespace {

bool pickingSessionHasText(const std::optional<QString>& value) {
    return value && !value->isEmpty();
}

QCoro::Task<bool> pickingSessionConsume(QPointer<PickingSession> self, QString cardNo) {
    if (!self)
        co_return false;
    auto handled = self->handleScannedCard(std::move(cardNo));
    co_return co_await std::move(handled);
}

}  // namespace

PickingSession::PickingSession(PickingFormInputs inputs, const QString& today, QObject* context,
                               std::function<bool()> alive)
    : _in(std::move(inputs))
    , _context(context)
    , _units(BlocProvider::of(context).unitBloc())
    , _alive(std::move(alive)) {
    if (!_in.node)
        throw ArgumentError(QStringLiteral("node"));
    _nodeId = _in.node->id.value_or(QString());
    // 1. The type pair from the type asked for.
    const bool production = _in.allocType == u"CS" || _in.allocType == u"RST";
    _outType = production ? QStringLiteral("CS") : QStringLiteral("CW");
    _returnType = production ? QStringLiteral("RST") : QStringLiteral("RWT");
    _allocType = _in.allocType == _returnType ? _returnType : _outType;
    // 2.
    _partnerId = _in.partnerId;
    // 3.-4.
    if (_in.children)
        _children = *_in.children;
    buildRows();
    // 5.
    _today = today;
    _filledDate = today;
}

PickingSession::~PickingSession() {
    if (_registration)
        _registration->dispose();
    for (std::unique_ptr<BizTagBinderController>& controller : _controllers)
        controller->dispose();
}

void PickingSession::start() {
    if (!_in.children)
        startDetached(loadChildren());
}

void PickingSession::listenForCards(BizTagCardScanBLoC* hub, const QString& label, std::function<bool()> eligible) {
    if (_registration)
        _registration->dispose();
    _registration.reset();
    if (!hub)
        return;
    QPointer<PickingSession> self(this);
    _registration = hub->registerConsumer(
        label, [self](BizTagCardScanEvent event) { return pickingSessionConsume(self, std::move(event.cardNo)); },
        110, std::move(eligible));
}

bool PickingSession::scanRegistered() const {
    return _registration && !_registration->disposed();
}

bool PickingSession::outsource() const {
    return _in.node->type == QStringLiteral("Outsource");
}

BizTagBinderController* PickingSession::controller(int index) const {
    if (index < 0 || index >= static_cast<int>(_controllers.size()))
        return nullptr;
    return _controllers[static_cast<std::size_t>(index)].get();
}

StockAllocationVo* PickingSession::row(int index) const {
    if (index < 0 || index >= static_cast<int>(_rows.size()))
        return nullptr;
    return _rows[static_cast<std::size_t>(index)].get();
}

// ---- rows -----------------------------------------------------------------------------------

void PickingSession::buildRows() {
    _rows.clear();
    for (const std::shared_ptr<StockVo>& material : _children) {
        auto line = std::make_shared<StockAllocationVo>();
        line->nodeId = material ? material->id : std::nullopt;
        line->relatedNodeId = _in.node->id;
        line->belongItemId = _in.belongItemId;
        line->taskId = _in.taskId;
        line->stockType = 0;
        line->allocType = _allocType;
        std::shared_ptr<StockAllocationVo> preset;
        if (material && material->id) {
            const auto found = _in.presetAllocations.find(*material->id);
            if (found != _in.presetAllocations.end())
                preset = found->second;
        }
        line->batchId = preset ? preset->batchId : std::nullopt;
        line->number = preset ? preset->number : std::nullopt;
        line->unitId = preset && preset->unitId ? preset->unitId : material ? material->unitId : std::nullopt;
        line->partnerId = _partnerId;
        _rows.push_back(std::move(line));
    }
    resetControllers();
}

void PickingSession::resetControllers() {
    for (std::unique_ptr<BizTagBinderController>& controller : _controllers)
        controller->dispose();
    _controllers.clear();
    const BizTagBinderController::FetchTag fetch = BizTagBinderServices::fromApp(_context).fetchTag;
    for (std::size_t i = 0; i < _rows.size(); ++i)
        _controllers.push_back(std::make_unique<BizTagBinderController>(fetch));
    _selectedRow = _rows.empty() ? std::nullopt : std::optional<int>(0);
}

QCoro::Task<> PickingSession::loadChildren() {
    QPointer<PickingSession> self(this);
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
    buildRows();
    Q_EMIT rowsRebuilt();
    Q_EMIT changed();
}

std::optional<Decimal> PickingSession::composition(int index) const {
    if (index < 0 || index >= static_cast<int>(_children.size()) || !_children[static_cast<std::size_t>(index)])
        return std::nullopt;
    const StockVo& material = *_children[static_cast<std::size_t>(index)];
    // A relation without a base cannot be divided: nothing is shown.
    if (material.baseNum.isZero())
        return std::nullopt;
    const Decimal ratio = material.number / material.baseNum;
    return ratio.hasFiniteExpansion() ? ratio : ratio.truncate(4);
}

Decimal PickingSession::issued(int index) const {
    Decimal sum;
    if (index < 0 || index >= static_cast<int>(_children.size()) || !_children[static_cast<std::size_t>(index)])
        return sum;
    const StockVo& material = *_children[static_cast<std::size_t>(index)];
    for (const StockDistributedVo& entry : material.distributedList.value_or(std::vector<StockDistributedVo>())) {
        if (entry.nextNodeId == _in.node->id && entry.stockType == 0 &&
            (!pickingSessionHasText(_partnerId) || entry.partnerId == _partnerId))
            sum += entry.amount;
    }
    return sum;
}

// ---- the worker's edits ---------------------------------------------------------------------

void PickingSession::setReturnMode(bool on) {
    _allocType = on ? _returnType : _outType;
    Q_EMIT changed();
}

void PickingSession::partnerChosen(const std::optional<QString>& partnerId) {
    _partnerId = partnerId;
    for (const std::shared_ptr<StockAllocationVo>& line : _rows)
        line->partnerId = partnerId;
    Q_EMIT changed();
}

void PickingSession::employeChosen(const std::optional<QString>& employeId) {
    _employeId = employeId;
}

void PickingSession::targetChanged(const std::optional<Decimal>& quantity, const std::optional<QString>& unitId) {
    // The input reports its defaulted unit once on its own: without a target nothing is filled.
    const bool fill = quantity != _targetNumber || (quantity && unitId != _targetUnitId);
    _targetNumber = quantity;
    _targetUnitId = unitId;
    if (!fill)
        return;
    changeNumber();
    Q_EMIT changed();
}

void PickingSession::changeNumber() {
    std::optional<Decimal> base;
    if (_targetNumber) {
        try {
            base = _units.toAmount(*_targetNumber, _targetUnitId ? _targetUnitId : _in.node->unitId);
        } catch (const StateError&) {
            base.reset();
        }
    }
    for (std::size_t i = 0; i < _rows.size(); ++i) {
        StockAllocationVo& line = *_rows[i];
        if (!base || i >= _children.size() || !_children[i]) {
            line.number.reset();
            continue;
        }
        const std::optional<Decimal> q =
            FlowFormSteps::materialQuantity(*base, *_children[i], _units.getUnitQuantity(line.unitId));
        line.number = q && !q->isZero() ? q : std::nullopt;
    }
}

void PickingSession::rowQuantityChanged(int index, const std::optional<Decimal>& quantity,
                                        const std::optional<QString>& unitId) {
    if (StockAllocationVo* line = row(index)) {
        line->number = quantity;
        line->unitId = unitId;
    }
}

void PickingSession::rowWeightChanged(int index, const std::optional<Decimal>& weight,
                                      const std::optional<QString>& unitId) {
    if (StockAllocationVo* line = row(index)) {
        line->secNumber = weight;
        line->secUnitId = unitId;
    }
}

void PickingSession::rowSingleWeightChanged(int index, const std::optional<Decimal>& weight,
                                            const std::optional<QString>& unitId) {
    if (index < 0 || index >= static_cast<int>(_children.size()) || !_children[static_cast<std::size_t>(index)])
        return;
    StockVo& material = *_children[static_cast<std::size_t>(index)];
    material.singleWeight = weight;
    material.singleWeightUnitId = unitId;
    Q_EMIT changed();
}

void PickingSession::rowCountFromWeight(int index) {
    StockAllocationVo* line = row(index);
    if (!line || index >= static_cast<int>(_children.size()) || !_children[static_cast<std::size_t>(index)])
        return;
    const StockVo& material = *_children[static_cast<std::size_t>(index)];
    UnitConversionOf<LocalUnitBloc> conversion(_units);
    WeightCalculationUtil::syncWeightAndNumber(
        line->number, line->unitId, [line](const Decimal& count) { line->number = count; },
        [line](const Decimal& weight) { line->secNumber = weight; }, material.singleWeight,
        material.singleWeightUnitId, conversion, line->secNumber, line->secUnitId);
    Q_EMIT changed();
}

void PickingSession::rowBatchChosen(int index, const std::optional<QString>& batchId) {
    if (StockAllocationVo* line = row(index))
        line->batchId = batchId;
}

void PickingSession::rowMemoChanged(int index, const QString& memo) {
    if (StockAllocationVo* line = row(index))
        line->memo = memo.isEmpty() ? std::nullopt : std::optional<QString>(memo);
}

void PickingSession::select(int index) {
    if (index < 0 || index >= static_cast<int>(_rows.size()) || _selectedRow == index)
        return;
    _selectedRow = index;
    Q_EMIT changed();
}

QCoro::Task<bool> PickingSession::handleScannedCard(QString cardNo) {
    std::vector<BizTagAllocationScanTarget> targets;
    for (std::size_t i = 0; i < _rows.size() && i < _controllers.size(); ++i)
        targets.push_back({_rows[i], _controllers[i].get(), {}});
    BizTagAllocationScanCoordinator::Options options;
    options.selectedIndex = _selectedRow;
    QPointer<PickingSession> self(this);
    options.onSelect = [self](int index) {
        if (self)
            self->select(index);
    };
    // A fresh coordinator per card: it works on the rows as they stand now.
    auto coordinator = std::make_shared<BizTagAllocationScanCoordinator>(std::move(targets), std::move(options));
    auto handled = coordinator->handleScannedCard(std::move(cardNo));
    const bool taken = co_await std::move(handled);
    if (self && taken)
        Q_EMIT self->changed();
    co_return taken;
}

// ---- saving ---------------------------------------------------------------------------------

QString PickingSession::refusal() const {
    if (outsource() && !pickingSessionHasText(_partnerId))
        return QStringLiteral("此字段为必填项");
    return {};
}

void PickingSession::applyContextsBeforeSave() {
    std::vector<BizTagAllocationScanTarget> targets;
    for (std::size_t i = 0; i < _rows.size() && i < _controllers.size(); ++i)
        targets.push_back({_rows[i], _controllers[i].get(), {}});
    BizTagAllocationScanCoordinator(std::move(targets), {}).applyContextsBeforeSave();
}

QString PickingSession::prepareSplits() {
    std::vector<StockAllocationVo> rows;
    for (const std::shared_ptr<StockAllocationVo>& line : _rows)
        rows.push_back(*line);
    std::vector<BizTagBinderController*> binders;
    for (const std::unique_ptr<BizTagBinderController>& controller : _controllers)
        binders.push_back(controller.get());
    const std::optional<QString> error = BizTagSplitLogic::prepareAllocationSplits(rows, binders, !isReturn());
    for (std::size_t i = 0; i < rows.size() && i < _rows.size(); ++i)
        _rows[i]->tagSplit = rows[i].tagSplit;
    return error ? *error : QString();
}

bool PickingSession::hasLaterFifoBatchSelection() const {
    if (isReturn())
        return false;
    for (std::size_t i = 0; i < _rows.size() && i < _children.size(); ++i) {
        if (!_children[i])
            continue;
        std::vector<std::shared_ptr<StandardBatchVo>> batches;
        for (const StockBatchVo& batch : _children[i]->allStockBatchList.value_or(std::vector<StockBatchVo>()))
            batches.push_back(std::make_shared<StockBatchVo>(batch));
        if (isLaterFifoBatchSelected(&batches, _rows[i]->batchId, _rows[i]->stockType))
            return true;
    }
    return false;
}

JsonValue PickingSession::requestBody() const {
    JsonArray list;
    const bool picking = !isReturn();
    for (const std::shared_ptr<StockAllocationVo>& line : _rows) {
        line->allocType = _allocType;
        JsonObject map = line->toJson().toObject();
        if (picking)
            map.insert(QStringLiteral("number"), line->number ? JsonValue((-*line->number).toString()) : JsonValue());
        list.append(JsonValue(std::move(map)));
    }
    auto text = [](const std::optional<QString>& value) { return value ? JsonValue(*value) : JsonValue(); };
    JsonObject body;
    body.insert(QStringLiteral("partnerId"), text(_partnerId));
    body.insert(QStringLiteral("employeId"), text(_employeId));
    body.insert(QStringLiteral("filledDate"), text(_filledDate ? _filledDate : std::optional<QString>(_today)));
    body.insert(QStringLiteral("allocationList"), JsonValue(std::move(list)));
    return JsonValue(std::move(body));
}

void PickingSession::handReceipt() {
    if (!_in.onOperationReceipt || _nodeId.isEmpty())
        return;
    const Decimal direction = isReturn() ? Decimal(-1) : Decimal(1);
    const LocalUnitBloc& units = _units;
    const NodeOperationAmountConverter convert = [&units](const Decimal& quantity, const QString& unitId) {
        return units.toAmount(quantity, unitId);
    };
    const std::optional<QString> targetUnit = _targetUnitId ? _targetUnitId : std::nullopt;
    const std::optional<Decimal> target = canonicalNodeOperationAmount(_targetNumber, convert, targetUnit);
    std::vector<StockAllocationVo> lines;
    for (const std::shared_ptr<StockAllocationVo>& line : _rows)
        lines.push_back(*line);
    NodeOperationReceiptFields fields;
    fields.targetAmount = target ? std::optional<Decimal>(*target * direction) : std::nullopt;
    fields.lines = buildValidNodeOperationLines(lines, _nodeId, convert, direction);
    _in.onOperationReceipt(NodeOperationReceipt(_nodeId, NodeOperationType::materialIssue, std::move(fields)));
}
