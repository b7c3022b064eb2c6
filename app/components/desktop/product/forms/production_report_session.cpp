#include "components/desktop/product/forms/production_report_session.h"

#include "components/common/product/issued_material.h"
#include "components/common/product/node_operation_amounts.h"
#include "components/common/product/node_operation_receipt.h"
#include "components/common/product/reporting_material_actions.h"
#include "components/common/tag/biz_tag_binder_controller.h"
#include "components/desktop/product/forms/flow_form_save.h"
#include "components/desktop/product/forms/flow_form_steps.h"
#include "components/desktop/product/forms/production_report_tags.h"
#include "components/desktop/product/tag/biz_tag_binder.h"
#include "components/desktop/product/tag/biz_tag_binder_logic.h"
#include "dao/app_dio.h"
#include "dao/common_dao.h"
#include "dao/mat_batch_dao.h"
#include "model/basic/local/employe_vo.h"
#include "model/biz/biz_tag_vo.h"
#include "model/biz/mat_batch_vo.h"
#include "model/biz/process/process_feedback_vo.h"
#include "model/biz/standard_batch_vo.h"
#include "model/biz/stock_allocation_vo.h"
#include "model/biz/stock_convert_vo.h"
#include "model/biz/stock_distributed_vo.h"
#include "model/biz/stock_vo.h"
#include "model/biz/task_process_vo.h"
#include "model/biz/task_vo.h"
#include "state/bloc_provider.h"
#include "state/local_bloc.h"
#include "state/local_unit_bloc.h"
#include "state/user_detail_bloc.h"
#include "utils/app_clock.h"
#include "utils/app_preferences.h"
#include "utils/date_format_utils.h"
#include "utils/detached_task.h"
#include "utils/errors.h"
#include "utils/info_utils.h"
#include "utils/unit_conversion.h"
#include "utils/weight_calculation_util.h"

#include <QPointer>
#include <QUrl>

namespace {

const QString productionReportSessionPreferenceKey = QStringLiteral("biz_default_materials_source_type");

bool productionReportSessionHasText(const std::optional<QString>& value) {
    return value && !value->isEmpty();
}

QString productionReportSessionQuery(const QString& value) {
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

}  // namespace

ProductionReportSession::ProductionReportSession(ProductionReportInputs inputs, AppClock& clock,
                                                 QObject* context, std::function<bool()> alive)
    : _in(std::move(inputs))
    , _clock(clock)
    , _context(context)
    , _units(BlocProvider::of(context).unitBloc())
    , _alive(std::move(alive)) {
    if (!_in.node || !productionReportSessionHasText(_in.node->unitId))
        throw ArgumentError(QStringLiteral("node"));
    const StockVo& node = *_in.node;
    _nodeId = node.id.value_or(QString());

    // 1. The report type, the tenant's switch, the rights and the single weight.
    _allocType = ProductionReportLogic::reportType(node);
    _title = _allocType == u"RW" ? QStringLiteral("外协报工") : QStringLiteral("生产报工");
    BlocProvider& provider = BlocProvider::of(context);
    const JsonValue allow =
        provider.userDetailBLoC().getTenantConfigByKey(QStringLiteral("biz_report_predecessor_stock_allow"));
    _allowPredecessorStock = !(allow.isBool() && !allow.toBool()) &&
                             !(allow.isString() && allow.toString() == QStringLiteral("false"));
    _hasProductPriceW = provider.userDetailBLoC().hasResource(QStringLiteral("biz_product_price_w"));
    _singleWeight = node.singleWeight;
    _singleWeightUnit = node.singleWeightUnitId;
    _batchDao = std::make_shared<MatBatchDao>(AppDio::instance());

    // 2.-4. The working record.
    std::optional<QString> remembered;
    if (AppSp::hasPresf())
        remembered = AppSp::presf().getString(productionReportSessionPreferenceKey);
    _record = std::make_shared<StockAllocationVo>();
    _record->nodeId = node.id;
    _record->belongItemId = _in.belongItemId ? _in.belongItemId
                            : _in.task       ? _in.task->belongItemId
                                             : std::nullopt;
    _record->stockType = 0;
    _record->allocType = _allocType;
    _record->materialSourceType = ProductionReportLogic::materialSourceType(
        _allowPredecessorStock, _in.materialSourceType, node, remembered);
    _record->unitId = node.unitId;
    _record->filledDate = DateFormatUtils::formatToDate(_clock.now());

    _tagController =
        std::make_unique<BizTagBinderController>(BizTagBinderServices::fromApp(context).fetchTag);
    ProductionReportSourceTags::Form tagForm;
    tagForm.node = _in.node;
    tagForm.units = &_units;
    BizTagBinderController* controller = _tagController.get();
    tagForm.readable = [controller](const BizTagRef& tag) { return !controller->isWaitingForReinput(tag); };
    _sourceTags = std::make_unique<ProductionReportSourceTags>(std::move(tagForm));

    // 5. Preset tags.
    _sourceTags->takePresetTags(*_record, _in.presetTags);
    // 6. The fixed task.
    if (_in.task)
        takeOverTask(_in.task);
    // 7.-8. The materials and their rows.
    if (_in.children) {
        _children = *_in.children;
        _childrenLoaded = true;
        _sourceTags->setMaterials(_children);
    }
    buildMaterialRows();
    // 9. The report target from the tags as read.
    takeReportTarget(recordTags());
    // 10. The process rows.
    rebuildRows();
    // 11. A task found on the tags.
    if (!_in.task && productionReportSessionHasText(_record->taskId)) {
        auto onlyId = std::make_shared<TaskVo>();
        onlyId->id = _record->taskId;
        takeOverTask(onlyId);
    }
    // 12.
    changeNumber();
}

ProductionReportSession::~ProductionReportSession() {
    if (_tagController)
        _tagController->dispose();
}

void ProductionReportSession::start() {
    if (!_in.children)
        startDetached(loadChildren());
}

ReportEmployeTypes ProductionReportSession::employeTypes() const {
    return employeTypesOf(_context);
}

ReportEmployeTypes ProductionReportSession::employeTypesOf(QObject* context) {
    LocalBLoC* employes = BlocProvider::of(context).local(QStringLiteral("employe"));
    QPointer<LocalBLoC> guard(employes);
    return [guard](const QString& employeId) -> std::optional<std::vector<QString>> {
        if (!guard)
            return std::nullopt;
        const auto* employe = dynamic_cast<const EmployeVo*>(guard->get(employeId).get());
        if (!employe)
            return std::nullopt;
        return employe->employeTypes.value_or(std::vector<QString>());
    };
}

BizTagList ProductionReportSession::recordTags() const {
    BizTagList tags;
    for (const BizTagVo& tag : _record->tagList.value_or(std::vector<BizTagVo>()))
        tags.push_back(std::make_shared<BizTagVo>(tag));
    return tags;
}

void ProductionReportSession::setSingleWeight(const std::optional<Decimal>& weight,
                                              const std::optional<QString>& unitId) {
    _singleWeight = weight;
    _singleWeightUnit = unitId;
}

void ProductionReportSession::linkBatch(std::shared_ptr<MatBatchVo> batch,
                                        std::optional<QString> expandByBatchId, std::optional<QString> memo,
                                        std::optional<QString> suffix) {
    _record->batchId = batch ? batch->id : std::nullopt;
    _record->batchCode = batch ? std::optional<QString>(batch->code) : std::nullopt;
    _linkedBatch = std::move(batch);
    _record->expandByBatchId = std::move(expandByBatchId);
    _record->expandBatchMemo = std::move(memo);
    _record->expandBatchCode = std::move(suffix);
}

// ---- the steps over the record --------------------------------------------------------------

void ProductionReportSession::takeOverTask(std::shared_ptr<TaskVo> task) {
    FlowFormTaskTakeover copy;
    copy.openedWithItem = _in.belongItemId.has_value();
    copy.copyEmployee = true;
    copy.touchPricingUnit = false;
    FlowFormSteps::takeOverTask(*_record, task.get(), copy);
    applyTaskContext();
    const qint64 serial = _taskContent.takeOver(task, *_record);
    if (task && productionReportSessionHasText(task->id))
        startDetached(loadTaskContent(serial, *task->id));
}

void ProductionReportSession::applyTaskContext() {
    FlowFormSteps::applyTaskContextToTags(*_record, _in.node->id, _units, true);
}

void ProductionReportSession::rebuildRows() {
    ProductionReportLogic::buildRows(*_in.node, *_record, _taskContent, employeTypes());
}

void ProductionReportSession::changeNumber() {
    ProductionReportLogic::changeNumber(*_record, _children, _in.node->unitId, _units);
}

void ProductionReportSession::recalculateMaterialConsumption() {
    ProductionReportLogic::recalculateMaterialConsumption(*_record, _children, _in.node->unitId, _units);
}

void ProductionReportSession::buildMaterialRows() {
    if (!_childrenLoaded) {
        _record->convertList.reset();
        _materialBatchList.clear();
        _linkableBatches.clear();
        return;
    }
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

bool ProductionReportSession::takeReportTarget(const BizTagList& tags) {
    return _sourceTags->takeReportTarget(*_record, tags);
}

void ProductionReportSession::recomputeLinkableBatches() {
    _linkableBatches.clear();
    for (const std::shared_ptr<StandardBatchVo>& batch : _materialBatchList) {
        if (batch && productionReportSessionHasText(batch->batchId))
            _linkableBatches.push_back(batch);
    }
}

void ProductionReportSession::bumpMaterialRevision() {
    _materialRevision.setValue(_materialRevision.value() + 1);
}

QCoro::Task<> ProductionReportSession::loadChildren() {
    QPointer<ProductionReportSession> self(this);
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
    _childrenLoaded = true;
    _sourceTags->setMaterials(_children);
    buildMaterialRows();
    takeReportTarget(recordTags());
    changeNumber();
    Q_EMIT changed();
    Q_EMIT childrenArrived();
}

QCoro::Task<> ProductionReportSession::loadTaskContent(qint64 serial, QString taskId) {
    QPointer<ProductionReportSession> self(this);
    const QString id = productionReportSessionQuery(taskId);
    auto taskLoad = CommonDao::load(QStringLiteral("biz/benches/r/load_task.ajax?taskId=") + id);
    const std::optional<JsonObject> task = co_await std::move(taskLoad);
    if (!self || !_taskContent.isCurrent(serial) || !_alive() || !task)
        co_return;
    _taskContent.taskLoaded(std::make_shared<TaskVo>(TaskVo::fromJson(JsonValue(*task))), *_record);
    auto stepsLoad = CommonDao::loadList(QStringLiteral("biz/benches/r/load_schedules.ajax?taskId=") + id);
    const std::optional<JsonArray> steps = co_await std::move(stepsLoad);
    if (!self || !_taskContent.isCurrent(serial) || !_alive() || !steps)
        co_return;
    std::vector<TaskProcessVo> list;
    for (const JsonValue& item : *steps) {
        if (item.isObject())
            list.push_back(TaskProcessVo::fromJson(item));
    }
    _taskContent.stepsLoaded(std::move(list));
    rebuildRows();
    changeNumber();
    Q_EMIT changed();
    Q_EMIT taskContentArrived();
}

// ---- the worker's edits ---------------------------------------------------------------------

void ProductionReportSession::quantityChanged(const std::optional<Decimal>& quantity,
                                              const std::optional<QString>& unitId) {
    std::optional<Decimal> number = quantity;
    if (unitId && _record->unitId && unitId != _record->unitId)
        number = BizTagSplitLogic::changeUnit(quantity, _record->unitId, unitId, _units);
    ProductionReportLogic::quantityTyped(*_record, number, unitId, _units);
    changeNumber();
    Q_EMIT changed();
}

void ProductionReportSession::rowQualifiedChanged(int row, const std::optional<Decimal>& value) {
    if (!_record->feedbackList || row < 0 || row >= static_cast<int>(_record->feedbackList->size()))
        return;
    const FlowFormRedraw redraw =
        FlowFormSteps::balanceQuantity(*_record->feedbackList, row, value, _record->groupNo.has_value(),
                                       _record->number, FlowFormBalanceCopy::ReportForm);
    if (redraw != FlowFormRedraw::None)
        Q_EMIT changed();
}

void ProductionReportSession::rowBadChanged(int row, const std::optional<Decimal>& value) {
    if (!_record->feedbackList || row < 0 || row >= static_cast<int>(_record->feedbackList->size()))
        return;
    ProcessFeedbackVo& feedback = (*_record->feedbackList)[static_cast<std::size_t>(row)];
    feedback.badNumber = value;
    if (value && *value > Decimal(0) && (!feedback.type || *feedback.type <= 0))
        feedback.type = 1;
    changeNumber();
    Q_EMIT changed();
}

void ProductionReportSession::groupChosen(qint64 groupNo) {
    _record->groupNo = groupNo;
    rebuildRows();
    Q_EMIT changed();
}

void ProductionReportSession::taskChosen(std::shared_ptr<TaskVo> task) {
    takeOverTask(std::move(task));
    rebuildRows();
    changeNumber();
    Q_EMIT changed();
}

void ProductionReportSession::materialSourceChosen(const QString& value) {
    if (value.isEmpty())
        return;
    _record->materialSourceType = value;
    if (AppSp::hasPresf())
        AppSp::presf().setString(productionReportSessionPreferenceKey, value);
    Q_EMIT changed();
}

void ProductionReportSession::calculateNumberByWeight() {
    if (!_singleWeight || *_singleWeight <= Decimal(0) || !_record->secNumber)
        return;
    UnitConversionOf<LocalUnitBloc> conversion(_units);
    const std::optional<Decimal> count =
        WeightCalculationUtil::calculateNumberByWeight(*_singleWeight, _singleWeightUnit, _record->unitId,
                                                       conversion, *_record->secNumber, _record->secUnitId);
    if (!count)
        return;
    ProductionReportLogic::quantityTyped(*_record, count, _record->unitId, _units);
    changeNumber();
    Q_EMIT changed();
}

void ProductionReportSession::tagsChanged(const BizTagList& tags) {
    if (const std::optional<QString> taskId = _sourceTags->tagsChanged(*_record, tags)) {
        auto onlyId = std::make_shared<TaskVo>();
        onlyId->id = taskId;
        takeOverTask(onlyId);
    }
    Q_EMIT changed();
}

void ProductionReportSession::tagAppended(const BizTagList& tags) {
    if (_sourceTags->tagAppended(*_record, tags))
        Q_EMIT changed();
}

void ProductionReportSession::materialsReloaded(const std::vector<std::shared_ptr<StockVo>>& reloaded) {
    for (std::shared_ptr<StockVo>& child : _children) {
        for (const std::shared_ptr<StockVo>& fresh : reloaded) {
            if (child && fresh && child->id && child->id == fresh->id)
                child = fresh;
        }
    }
    _sourceTags->setMaterials(_children);
    // The issued batch each row now draws from.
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

void ProductionReportSession::materialBatchPicked(int row, std::shared_ptr<StandardBatchVo> batch) {
    if (row >= 0 && row < static_cast<int>(_materialBatchList.size()))
        _materialBatchList[static_cast<std::size_t>(row)] = std::move(batch);
    recomputeLinkableBatches();
}

// ---- the tag binder ------------------------------------------------------------------------

BizTagBinderOptions ProductionReportSession::binderOptions() {
    BizTagBinderOptions options = flowFormReceiptBinderOptionsOf(this, *_in.node, !_in.presetTags.empty());
    // The desktop form turns printing on; the mobile page has none.
    options.printEnabled = false;
    options.qrCreateEnabled = false;
    flowFormSetTagUnits(options, _units, true);
    options.forceContextUnit = true;
    options.checkUnitType = false;
    if (!_in.presetTags.empty() && _in.presetTags.front())
        options.primaryTag =
            std::make_shared<BizTagVo>(ProductionReportSourceTags::primaryTagOf(*_in.presetTags.front()));
    options.syncReadTagsToTotal = true;
    options.quantityLocked = false;
    options.splitEnabled = _in.presetTags.size() == 1;
    options.startInSplit = _in.splitEnabled;
    options.splitMaterials = _record->convertList.value_or(std::vector<StockConvertVo>());
    options.splitSourceType = _record->materialSourceType;
    return options;
}

// ---- saving ---------------------------------------------------------------------------------

QString ProductionReportSession::refusal() const {
    return ProductionReportLogic::validateRows(*_record, _taskContent.loading());
}

bool ProductionReportSession::mustAskWithoutTask() const {
    return FlowFormSteps::shouldAskWithoutTask(false, _in.task != nullptr, *_record, _taskCount);
}

bool ProductionReportSession::prepareTagSplit() {
    return flowFormPrepareTagSplit(*_record, *_tagController);
}

void ProductionReportSession::prepareForSave() {
    _record->allocType = _allocType;
    applyTaskContext();
}

void ProductionReportSession::handReceipt() {
    if (!_in.onOperationReceipt)
        return;
    const LocalUnitBloc& units = _units;
    const NodeOperationAmountConverter convert = [&units](const Decimal& quantity, const QString& unitId) {
        return units.toAmount(quantity, unitId);
    };
    const std::optional<Decimal> qualified =
        canonicalNodeOperationAmount(_record->number, convert, _record->unitId);
    const Decimal bad = ProductionReportLogic::badAmount(*_record, _in.node->unitId, _units);
    if (_nodeId.isEmpty() || !qualified)
        return;
    const Decimal amount = *qualified + bad;
    NodeOperationReceiptFields fields;
    fields.qualifiedAmount = qualified;
    fields.badAmount = bad;
    fields.amount = amount;
    if (productionReportSessionHasText(_record->taskId))
        fields.task = NodeTaskOperation::reported(*_record->taskId, amount);
    _in.onOperationReceipt(
        NodeOperationReceipt(_nodeId, NodeOperationType::productionFeedback, std::move(fields)));
}
