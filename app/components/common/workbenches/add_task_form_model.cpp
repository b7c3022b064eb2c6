#include "components/common/workbenches/add_task_form_model.h"

#include "components/common/product/issued_material.h"
#include "components/common/product/node_operation_amounts.h"
#include "components/common/product/node_operation_receipt.h"
#include "components/common/machine_status/machine_status_form_requests.h"
#include "components/common/product/reporting_material_actions.h"
#include "components/desktop/product/tag/global_tag_action_forms.h"
#include "components/common/tag/biz_tag_allocation_scan_coordinator.h"
#include "components/common/tag/biz_tag_binder_controller.h"
#include "components/desktop/product/forms/flow_form_layout.h"
#include "components/desktop/product/forms/flow_form_steps.h"
#include "components/desktop/product/tag/biz_tag_binder.h"
#include "components/desktop/product/tag/biz_tag_binder_logic.h"
#include "dao/common_dao.h"
#include "dao/dispatch/external_cycle_dao.h"
#include "model/basic/local/managed_area_vo.h"
#include "model/biz/biz_tag_vo.h"
#include "model/biz/process/base_process_vo.h"
#include "model/biz/process/node_process_vo.h"
#include "model/biz/standard_batch_vo.h"
#include "model/biz/stock_allocation_vo.h"
#include "model/biz/stock_batch_vo.h"
#include "model/biz/stock_distributed_vo.h"
#include "model/biz/stock_vo.h"
#include "model/biz/task_vo.h"
#include "model/basic/local/unit_vo.h"
#include "model/external/external_cycle_value.h"
#include "rxdart/biz_tag_card_scan_bloc.h"
#include "state/bloc_provider.h"
#include "state/local_bloc.h"
#include "state/local_unit_bloc.h"
#include "state/user_detail_bloc.h"
#include "utils/app_clock.h"
#include "utils/app_preferences.h"
#include "utils/debug_print.h"
#include "utils/detached_task.h"
#include "utils/errors.h"
#include "utils/info_utils.h"
#include "utils/weight_calculation_util.h"
#include "utils/unit_conversion.h"

#include <QPointer>
#include <algorithm>

namespace {

const QString kAddTaskOutKey = QStringLiteral("initTaskOutEnabledKey");
const QString kAddTaskTagBindKey = QStringLiteral("initTaskTagBindEnabledKey");

bool addTaskHasText(const std::optional<QString>& value) {
    return value && !value->isEmpty();
}

bool addTaskRight(const QString& code) {
    BlocProvider* provider = BlocProvider::instance();
    return provider && provider->userDetailBLoC().hasResource(code);
}

std::optional<bool> addTaskPreference(const QString& key) {
    return AppSp::hasPresf() ? AppSp::presf().getBool(key) : std::nullopt;
}

std::optional<QString> addTaskManager(const std::optional<QString>& areaId) {
    BlocProvider* provider = BlocProvider::instance();
    LocalBLoC* areas = provider ? provider->local(QStringLiteral("managedArea")) : nullptr;
    if (auto area = areas ? std::dynamic_pointer_cast<ManagedAreaVo>(areas->get(areaId)) : nullptr)
        return area->managerId;
    return std::nullopt;
}

BizTagList addTaskTagRefs(const std::optional<std::vector<BizTagVo>>& tags) {
    BizTagList refs;
    for (const BizTagVo& tag : tags.value_or(std::vector<BizTagVo>()))
        refs.push_back(std::make_shared<BizTagVo>(tag));
    return refs;
}

std::vector<BizTagVo> addTaskTagValues(const BizTagList& tags) {
    std::vector<BizTagVo> values;
    for (const BizTagRef& tag : tags) {
        if (tag)
            values.push_back(*tag);
    }
    return values;
}

std::optional<QString> addTaskScreenText(const QString& text) {
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

QCoro::Task<bool> addTaskConsume(QPointer<AddTaskFormModel> self, QString cardNo) {
    if (!self)
        co_return false;
    auto handled = self->handleScannedCard(std::move(cardNo));
    co_return co_await std::move(handled);
}

}  // namespace

AddTaskFormModel::AddTaskFormModel(AddTaskFormInputs inputs, AppClock& clock, QObject* context,
                                   std::function<bool()> alive, bool mobile)
    : _in(std::move(inputs))
    , _clock(clock)
    , _context(context)
    , _units(BlocProvider::of(context).unitBloc())
    , _alive(std::move(alive))
    , _mobile(mobile)
    , _task(std::make_unique<TaskVo>()) {
    if (!_in.stockVo)
        throw ArgumentError(QStringLiteral("stockVo"));
    const StockVo& stock = *_in.stockVo;
    // 1.
    for (const BizTagVo& tag : _in.tagList)
        _initialTags.push_back(std::make_shared<BizTagVo>(tag));
    _initialTags = BizTagBindingLogic::copyTagsForBinding(_initialTags);
    _purchasePriceW = addTaskRight(QStringLiteral("biz_purchase_price_w"));
    _outsourcePriceW = addTaskRight(QStringLiteral("biz_outsource_price_w"));
    // 2.
    for (const QString& id : stock.itemIds.value_or(QStringList())) {
        if (!_itemChoices.contains(id))
            _itemChoices << id;
    }
    if (_itemChoices.isEmpty() && addTaskHasText(_in.itemId))
        _itemChoices << *_in.itemId;
    // 3.
    _outwarehsEnabled = _in.outwarehsEnabled.value_or(addTaskPreference(kAddTaskOutKey).value_or(true));
    _taskTagBindEnabled = !_outwarehsEnabled &&
                          _in.taskTagBindEnabled.value_or(addTaskPreference(kAddTaskTagBindKey).value_or(false));
    // 4.
    TaskVo& task = *_task;
    task.nodeType = stock.type;
    task.nodeId = stock.id;
    const QStringList itemIds = stock.itemIds.value_or(QStringList());
    task.belongItemId = !itemIds.isEmpty() ? std::optional<QString>(itemIds.first()) : _in.itemId;
    task.processTemplateId = stock.processTemplateId;
    task.ownerId = addTaskManager(stock.managedAreaId);
    task.plannedStartTime =
        external() ? ExternalCycleValue::beijingNow(clock) : IsoDateTime::fromDateTime(clock.now().toLocalTime());
    if (outsource() && !_initialTags.empty())
        task.partnerId = _initialTags.front()->partnerId;
    // 5.
    const Decimal need = stock.realNeedAmount();
    if (need > Decimal(0)) {
        try {
            _remainingHint = QStringLiteral("剩余待派单量：") + _units.byAmount(need, stock.unitId, 4).round(4).toString();
        } catch (const StateError&) {
            _remainingHint.clear();
        }
    }
    // 6.
    task.number = _in.initialNumber;
    task.unitId = stock.unitId;
    task.pricingUnitId = stock.unitId;
    // 7.
    _allocType = outsource() ? QStringLiteral("CW") : QStringLiteral("CS");
    resetTaskTagController();
    if (_in.children) {
        _children = *_in.children;
    } else if (!openedFromTag()) {
        for (const StockRelationVo& relation : stock.childRelationList.value_or(std::vector<StockRelationVo>())) {
            auto material = std::make_shared<StockVo>();
            material->id = relation.id;
            material->unitId = relation.unitId;
            material->number = relation.number;
            material->baseNum = relation.baseNum;
            material->stockAmount = relation.stockAmount;
            _children.push_back(std::move(material));
        }
    }
    initAllocationList();
    if (_outwarehsEnabled && task.number)
        changeNumber();
    // 8.
    initTaskSchedule();
}

AddTaskFormModel::~AddTaskFormModel() {
    if (_registration)
        _registration->dispose();
    disposeRowControllers();
    if (_taskController)
        _taskController->dispose();
}

void AddTaskFormModel::start() {
    if (!_in.children)
        startDetached(initNodeChildren());
}

QString AddTaskFormModel::nodeType() const {
    return _in.stockVo->type.value_or(QString());
}

bool AddTaskFormModel::purchase() const {
    return nodeType() == QStringLiteral("Purchase");
}

bool AddTaskFormModel::outsource() const {
    return nodeType() == QStringLiteral("Outsource");
}

QString AddTaskFormModel::lostReplyNotice() {
    return QStringLiteral("保存未完成，输入已保留。请先核对既有派工，避免重复建单。");
}

// ---- processes ------------------------------------------------------------------------------

QList<qint64> AddTaskFormModel::processGroups() const {
    QList<qint64> groups;
    for (const auto& process : _in.stockVo->nodeProcessList.value_or(std::vector<std::shared_ptr<BaseProcessVo>>())) {
        if (process && process->groupNo)
            groups << *process->groupNo;
    }
    return groups;
}

QList<qint64> AddTaskFormModel::groupChoices() const {
    QList<qint64> groups;
    for (qint64 group : processGroups()) {
        if (!groups.contains(group))
            groups << group;
    }
    std::sort(groups.begin(), groups.end());
    return groups;
}

QString AddTaskFormModel::groupLabel(qint64 groupNo) {
    return groupNo == 1 ? QStringLiteral("主工序") : QStringLiteral("替代工序") + QString::number(groupNo);
}

void AddTaskFormModel::initTaskSchedule() {
    TaskVo& task = *_task;
    // 1.
    if (!external() && !task.groupNo)
        task.groupNo = 1;
    // 2.
    const auto& processes = _in.stockVo->nodeProcessList;
    if (external() || !processes || processes->empty())
        return;
    // 3.
    std::vector<TaskProcessVo> list;
    for (const std::shared_ptr<BaseProcessVo>& process : *processes) {
        if (!process || !process->groupNo || process->groupNo != task.groupNo)
            continue;
        TaskProcessVo step;
        step.groupNo = process->groupNo;
        step.memo = process->memo;
        step.requiredFlag = process->requiredFlag;
        step.configurationRevision = process->configurationRevision;
        step.baseProcessId = process->id;
        step.processName = addTaskHasText(process->name) ? process->name : _in.stockVo->name;
        step.processTemplateId = process->templateId;
        const std::shared_ptr<NodeProcessVo>& linked = process->nodeProcess;
        step.employeTypeId = linked && linked->employeTypeId ? linked->employeTypeId : process->employeTypeId;
        step.machineTypeId = linked && linked->machineTypeId ? linked->machineTypeId : process->machineTypeId;
        list.push_back(std::move(step));
    }
    task.processList = std::move(list);
}

void AddTaskFormModel::chooseGroup(qint64 groupNo) {
    _task->groupNo = groupNo;
    // The old group's assignment does not hold for the new one: it is cleared on the server.
    _task->setAssignedEmploye(std::nullopt);
    _task->setAssignedMachine(std::nullopt);
    initTaskSchedule();
    Q_EMIT changed();
}

// ---- material rows --------------------------------------------------------------------------

BizTagBinderController* AddTaskFormModel::controller(int index) const {
    if (index < 0 || index >= static_cast<int>(_controllers.size()))
        return nullptr;
    return _controllers[static_cast<std::size_t>(index)].get();
}

StockAllocationVo* AddTaskFormModel::row(int index) const {
    if (index < 0 || index >= static_cast<int>(_rows.size()))
        return nullptr;
    return _rows[static_cast<std::size_t>(index)].get();
}

std::optional<QString> AddTaskFormModel::unitOrNode() const {
    return addTaskHasText(_task->unitId) ? _task->unitId : _in.stockVo->unitId;
}

QStringList AddTaskFormModel::acceptedTagStatuses() const {
    if (_outwarehsEnabled)
        return {QStringLiteral("STOCK")};
    return {QStringLiteral("STOCK_OUT"), QStringLiteral("OUT_STOCK")};
}

void AddTaskFormModel::initAllocationList() {
    // 1.
    _anchorRow.reset();
    _rows.clear();
    for (const std::shared_ptr<StockVo>& material : _children) {
        auto line = std::make_shared<StockAllocationVo>();
        line->nodeId = material ? material->id : std::nullopt;
        line->relatedNodeId = _in.stockVo->id;
        line->belongItemId = _task->belongItemId;
        line->stockType = 0;
        line->allocType = _allocType;
        line->unitId = material ? material->unitId : std::nullopt;
        if (_mobile) {
            const std::shared_ptr<UnitVo> weight = _units.defaultWeightVo();
            line->secUnitId = weight ? weight->id : std::nullopt;
        }
        _rows.push_back(std::move(line));
    }
    if (_taskTagBindEnabled) {
        // 2.
        clearAllocationTagBindings();
        disposeRowControllers();
    } else {
        // 3.
        resetTagControllers();
        applyInitialTagsToAllocations();
    }
    proposeBatches();
}

QCoro::Task<> AddTaskFormModel::initNodeChildren() {
    QPointer<AddTaskFormModel> self(this);
    const QString path = ReportingMaterialActions::childrenPath(_in.stockVo->id.value_or(QString()));
    auto pending = CommonDao::loadList(path);
    std::optional<JsonArray> list;
    try {
        list = co_await std::move(pending);
    } catch (...) {
        // The shared client has told the user; the rows built from the relations stay.
        debugPrint(QStringLiteral("派工物料读取失败：") + describeError(std::current_exception()));
        co_return;
    }
    if (!self || !_alive() || !list)
        co_return;
    _children.clear();
    for (const JsonValue& item : *list) {
        if (item.isObject())
            _children.push_back(std::make_shared<StockVo>(StockVo::fromJson(item)));
    }
    initAllocationList();
    if (_outwarehsEnabled && _task->number)
        changeNumber();
    Q_EMIT rowsRebuilt();
    Q_EMIT changed();
}

void AddTaskFormModel::disposeRowControllers() {
    // Panels still on screen until the next redraw keep working on them: disposed, kept.
    for (std::unique_ptr<BizTagBinderController>& controller : _controllers) {
        controller->dispose();
        _retired.push_back(std::move(controller));
    }
    _controllers.clear();
    _selectedRow.reset();
}

void AddTaskFormModel::resetTagControllers() {
    disposeRowControllers();
    const BizTagBinderController::FetchTag fetch = BizTagBinderServices::fromApp(_context).fetchTag;
    for (std::size_t i = 0; i < _rows.size(); ++i)
        _controllers.push_back(std::make_unique<BizTagBinderController>(fetch));
    _selectedRow = _rows.empty() ? std::nullopt : std::optional<int>(0);
}

void AddTaskFormModel::resetTaskTagController() {
    if (_taskController) {
        _taskController->dispose();
        _retired.push_back(std::move(_taskController));
    }
    _taskController =
        std::make_unique<BizTagBinderController>(BizTagBinderServices::fromApp(_context).fetchTag);
}

void AddTaskFormModel::clearAllocationTagBindings() {
    for (const std::shared_ptr<StockAllocationVo>& line : _rows) {
        line->tagList.reset();
        line->tagSplit.reset();
    }
}

std::optional<Decimal> AddTaskFormModel::composition(int index) const {
    if (index < 0 || index >= static_cast<int>(_children.size()) || !_children[static_cast<std::size_t>(index)])
        return std::nullopt;
    const StockVo& material = *_children[static_cast<std::size_t>(index)];
    if (material.baseNum.isZero())
        return std::nullopt;
    const Decimal ratio = material.number / material.baseNum;
    return ratio.hasFiniteExpansion() ? ratio : ratio.truncate(4);
}

Decimal AddTaskFormModel::issued(int index) const {
    Decimal sum;
    if (index < 0 || index >= static_cast<int>(_children.size()) || !_children[static_cast<std::size_t>(index)])
        return sum;
    for (const StockDistributedVo& entry :
         _children[static_cast<std::size_t>(index)]->distributedList.value_or(std::vector<StockDistributedVo>())) {
        if (entry.nextNodeId == _in.stockVo->id && entry.stockType == 0 &&
            (!addTaskHasText(_task->partnerId) || entry.partnerId == _task->partnerId))
            sum += entry.amount;
    }
    return sum;
}

std::vector<std::shared_ptr<StandardBatchVo>> AddTaskFormModel::batchCandidates(int index) const {
    if (index < 0 || index >= static_cast<int>(_children.size()) || !_children[static_cast<std::size_t>(index)])
        return {};
    const StockVo& material = *_children[static_cast<std::size_t>(index)];
    std::vector<std::shared_ptr<StandardBatchVo>> all;
    if (_outwarehsEnabled) {
        all = flowFormStockEntries(material.allStockBatchList);
    } else {
        const StockAllocationVo* line = row(index);
        std::vector<StockDistributedVo> issued;
        for (const StockDistributedVo& entry :
             material.getDistributedList(line ? line->partnerId : std::nullopt, _in.stockVo->id)) {
            if (entry.stockType == 0)
                issued.push_back(entry);
        }
        all = flowFormStockEntries(issued);
    }
    std::vector<std::shared_ptr<StandardBatchVo>> candidates;
    for (const std::shared_ptr<StandardBatchVo>& entry : all) {
        if (entry && entry->stockType == 0)
            candidates.push_back(entry);
    }
    return candidates;
}

QString AddTaskFormModel::batchPickerKey(int index) const {
    if (index < 0 || index >= static_cast<int>(_children.size()) || !_children[static_cast<std::size_t>(index)])
        return {};
    return _children[static_cast<std::size_t>(index)]->id.value_or(QString()) +
           (_outwarehsEnabled ? QStringLiteral("_convert") : QStringLiteral("_alloc"));
}

void AddTaskFormModel::proposeBatches() {
    for (std::size_t i = 0; i < _rows.size(); ++i) {
        StockAllocationVo& line = *_rows[i];
        const auto candidates = batchCandidates(static_cast<int>(i));
        const auto has = [&candidates](const std::optional<QString>& batchId) {
            return std::any_of(candidates.begin(), candidates.end(),
                               [&batchId](const std::shared_ptr<StandardBatchVo>& c) { return c->batchId == batchId; });
        };
        if (addTaskHasText(line.batchId) && has(line.batchId))
            continue;
        line.batchId.reset();
        if (addTaskHasText(_in.batchId) && has(_in.batchId))
            line.batchId = _in.batchId;
        else if (!candidates.empty())
            line.batchId = candidates.front()->batchId;
    }
}

void AddTaskFormModel::changeNumber() {
    if (!_outwarehsEnabled || _rows.empty())
        return;
    // 1.
    Decimal amount;
    try {
        amount = _units.toAmount(_task->number.value_or(Decimal(0)), unitOrNode());
    } catch (const StateError&) {
        return;
    }
    // 2.-4.
    for (std::size_t i = 0; i < _rows.size(); ++i) {
        StockAllocationVo& line = *_rows[i];
        if (i >= _children.size() || !_children[i])
            continue;
        const std::optional<Decimal> q =
            FlowFormSteps::materialQuantity(amount, *_children[i], _units.getUnitQuantity(line.unitId));
        line.number = q && !q->isZero() ? q : std::nullopt;
    }
}

void AddTaskFormModel::copyTaskToRows() const {
    for (const std::shared_ptr<StockAllocationVo>& line : _rows) {
        line->employeId = _task->employeId;
        line->partnerId = _task->partnerId;
    }
}

// ---- edits ----------------------------------------------------------------------------------

void AddTaskFormModel::numberChanged(const std::optional<Decimal>& number, const std::optional<QString>& unitId) {
    // The input reports its defaulted unit once on its own: nothing to recompute then.
    const bool moved = number != _task->number || (number && unitId != _task->unitId);
    _task->number = number;
    _task->unitId = unitId;
    if (!moved)
        return;
    changeNumber();
    Q_EMIT quantitiesChanged();
}

void AddTaskFormModel::priceChanged(const std::optional<Decimal>& price, const std::optional<QString>& unitId,
                                    const std::optional<QString>& traderId) {
    _task->singlePrice = price;
    _task->pricingUnitId = unitId;
    // A history price of another trader brings its trader along.
    if (!addTaskHasText(traderId))
        return;
    std::optional<QString>& trader = purchase() ? _task->supplierId : _task->partnerId;
    if (trader != traderId) {
        trader = traderId;
        Q_EMIT changed();
    }
}

void AddTaskFormModel::remember() const {
    if (!AppSp::hasPresf())
        return;
    AppSp::presf().setBool(kAddTaskOutKey, _outwarehsEnabled);
    AppSp::presf().setBool(kAddTaskTagBindKey, _taskTagBindEnabled);
}

void AddTaskFormModel::setOutwarehsEnabled(bool on) {
    _outwarehsEnabled = on;
    if (on) {
        _taskTagBindEnabled = false;
        _task->tagList.reset();
        resetTaskTagController();
        if (_controllers.size() != _rows.size())
            resetTagControllers();
        changeNumber();
    } else {
        for (const std::shared_ptr<StockAllocationVo>& line : _rows) {
            line->number.reset();
            line->batchId.reset();
            line->batchCode.reset();
        }
    }
    proposeBatches();
    remember();
    syncScanRegistration();
    Q_EMIT changed();
}

void AddTaskFormModel::setTaskTagBindEnabled(bool on) {
    _taskTagBindEnabled = !_outwarehsEnabled && on;
    if (_taskTagBindEnabled) {
        clearAllocationTagBindings();
        disposeRowControllers();
        if (!_task->tagList)
            _task->tagList = std::vector<BizTagVo>();
    } else {
        _task->tagList.reset();
        resetTaskTagController();
        if (_controllers.size() != _rows.size())
            resetTagControllers();
    }
    if (AppSp::hasPresf())
        AppSp::presf().setBool(kAddTaskTagBindKey, _taskTagBindEnabled);
    syncScanRegistration();
    Q_EMIT changed();
}

void AddTaskFormModel::rowQuantityChanged(int index, const std::optional<Decimal>& number,
                                          const std::optional<QString>& unitId) {
    if (StockAllocationVo* line = row(index)) {
        line->number = number;
        line->unitId = unitId;
    }
}

void AddTaskFormModel::rowWeightChanged(int index, const std::optional<Decimal>& weight,
                                        const std::optional<QString>& unitId) {
    if (StockAllocationVo* line = row(index)) {
        line->secNumber = weight;
        line->secUnitId = unitId;
    }
}

void AddTaskFormModel::rowSingleWeightChanged(int index, const std::optional<Decimal>& weight,
                                              const std::optional<QString>& unitId) {
    if (index < 0 || index >= static_cast<int>(_children.size()) || !_children[static_cast<std::size_t>(index)])
        return;
    StockVo& material = *_children[static_cast<std::size_t>(index)];
    // Each new weight input reports its defaulted unit on its own: redrawing for that would
    // build a new input that reports again, for ever.
    if (material.singleWeight == weight && material.singleWeightUnitId == unitId)
        return;
    material.singleWeight = weight;
    material.singleWeightUnitId = unitId;
    Q_EMIT changed();
}

void AddTaskFormModel::calculateNumberByWeight(int index, bool defaultWeightUnit) {
    StockAllocationVo* line = row(index);
    if (!line || index >= static_cast<int>(_children.size()) || !_children[static_cast<std::size_t>(index)])
        return;
    StockVo& material = *_children[static_cast<std::size_t>(index)];
    if (defaultWeightUnit) {
        const std::shared_ptr<UnitVo> weight = _units.defaultWeightVo();
        const std::optional<QString> id = weight ? weight->id : std::nullopt;
        if (!addTaskHasText(line->secUnitId))
            line->secUnitId = id;
        if (!addTaskHasText(material.singleWeightUnitId))
            material.singleWeightUnitId = id;
    }
    UnitConversionOf<LocalUnitBloc> conversion(_units);
    WeightCalculationUtil::syncWeightAndNumber(
        line->number, line->unitId, [line](const Decimal& count) { line->number = count; },
        [line](const Decimal& weight) { line->secNumber = weight; }, material.singleWeight,
        material.singleWeightUnitId, conversion, line->secNumber, line->secUnitId);
    Q_EMIT changed();
}

void AddTaskFormModel::rowBatchChosen(int index, const std::optional<QString>& batchId) {
    if (StockAllocationVo* line = row(index))
        line->batchId = batchId;
}

void AddTaskFormModel::rowTagsChanged(int index, const std::vector<BizTagVo>& tags) {
    if (StockAllocationVo* line = row(index))
        line->tagList = tags;
}

void AddTaskFormModel::taskTagsChanged(const std::vector<BizTagVo>& tags) {
    _task->tagList = tags;
}

void AddTaskFormModel::select(int index) {
    if (index < 0 || index >= static_cast<int>(_rows.size()) || _selectedRow == index)
        return;
    _selectedRow = index;
    Q_EMIT changed();
}

BizTagBinderOptions AddTaskFormModel::rowBinderOptions(int r) {
    BizTagBinderOptions options;
    const StockAllocationVo* line = row(r);
    if (!line)
        return options;
    const std::shared_ptr<StockVo> material =
        static_cast<std::size_t>(r) < _children.size() ? _children[static_cast<std::size_t>(r)] : nullptr;
    const LocalUnitBloc* units = &_units;
    options.displayMode = BizTagBinderDisplayMode::compact;
    options.value = addTaskTagRefs(line->tagList);
    QPointer<AddTaskFormModel> self(this);
    options.onChanged = [self, r](const BizTagList& tags) {
        if (self)
            self->rowTagsChanged(r, addTaskTagValues(tags));
    };
    const std::optional<Decimal> absolute = line->number ? std::optional<Decimal>(line->number->abs()) : std::nullopt;
    options.defaultNumber = absolute;
    options.totalNumber = absolute;
    options.unitId = line->unitId;
    options.partnerId = line->partnerId;
    options.nodeId = line->nodeId;
    options.shelfId = line->shelfId;
    options.belongItemId = line->belongItemId;
    options.batchId = line->batchId;
    options.batchCode = line->batchCode;
    options.partName = material ? material->partName : std::nullopt;
    options.nextNodeId = line->relatedNodeId;
    options.tagStatusType = QStringLiteral("STOCK_OUT");
    options.toRealAmount = [units](const Decimal& quantity, const std::optional<QString>& unitId) {
        return units->toAmount(quantity, unitId);
    };
    options.fromRealAmount = [units](const Decimal& amount, const std::optional<QString>& unitId) {
        return units->byAmount(amount, unitId);
    };
    options.compareUnitType = [units](const std::optional<QString>& a, const std::optional<QString>& b) {
        return units->compareUnitType(a, b);
    };
    options.checkUnitType = true;
    options.quantitySyncStrategy = BizTagQuantitySyncStrategy::evenly;
    options.intent = openedFromTag() ? BizTagBinderIntent::readAppend : BizTagBinderIntent::bind;
    options.splitEnabled = _outwarehsEnabled;
    options.startInSplit = _in.splitEnabled && _outwarehsEnabled && line->tagList && line->tagList->size() == 1;
    options.splitConsumeNumber = absolute;
    options.splitConsumeUnitId = line->unitId;
    if (absolute && addTaskHasText(line->unitId)) {
        try {
            options.splitConsumeRealAmount = units->toAmount(*absolute, line->unitId);
        } catch (const StateError&) {
            options.splitConsumeRealAmount.reset();
        }
    }
    options.selected = _selectedRow == r;
    options.onTap = [self, r] {
        if (self)
            self->select(r);
    };
    return options;
}

BizTagBinderOptions AddTaskFormModel::taskBinderOptions() {
    BizTagBinderOptions options;
    const TaskVo& task = *_task;
    const LocalUnitBloc* units = &_units;
    options.displayMode = BizTagBinderDisplayMode::full;
    options.value = addTaskTagRefs(task.tagList ? task.tagList : std::vector<BizTagVo>());
    QPointer<AddTaskFormModel> self(this);
    options.onChanged = [self](const BizTagList& tags) {
        if (self)
            self->taskTagsChanged(addTaskTagValues(tags));
    };
    const std::optional<Decimal> absolute = task.number ? std::optional<Decimal>(task.number->abs()) : std::nullopt;
    options.defaultNumber = absolute;
    options.totalNumber = absolute;
    options.unitId = task.unitId;
    options.nodeId = task.nodeId;
    options.partnerId = task.partnerId;
    options.belongItemId = task.belongItemId;
    options.partName = _in.stockVo->partName;
    options.tagStatusType = QStringLiteral("TASK");
    options.toRealAmount = [units](const Decimal& quantity, const std::optional<QString>& unitId) {
        return units->toAmount(quantity, unitId);
    };
    options.fromRealAmount = [units](const Decimal& amount, const std::optional<QString>& unitId) {
        return units->byAmount(amount, unitId);
    };
    options.compareUnitType = [units](const std::optional<QString>& a, const std::optional<QString>& b) {
        return units->compareUnitType(a, b);
    };
    options.checkUnitType = true;
    options.quantitySyncStrategy = BizTagQuantitySyncStrategy::evenly;
    options.intent = BizTagBinderIntent::readAppend;
    // Cards go to this panel while it is shown: the form has no consumer of its own then.
    options.listenGlobalCardScan = true;
    return options;
}

// ---- tags -----------------------------------------------------------------------------------

void AddTaskFormModel::listenForCards(BizTagCardScanBLoC* hub, const QString& label, std::function<bool()> eligible) {
    _hub = hub;
    _scanLabel = label;
    _scanEligible = std::move(eligible);
    syncScanRegistration();
}

bool AddTaskFormModel::scanRegistered() const {
    return _registration && !_registration->disposed();
}

void AddTaskFormModel::syncScanRegistration() {
    if (_registration)
        _registration->dispose();
    _registration.reset();
    // With task tag binding the task's own panel takes the cards.
    if (!_hub || _taskTagBindEnabled)
        return;
    QPointer<AddTaskFormModel> self(this);
    _registration = _hub->registerConsumer(
        _scanLabel, [self](BizTagCardScanEvent event) { return addTaskConsume(self, std::move(event.cardNo)); }, 110,
        _scanEligible);
}

QCoro::Task<bool> AddTaskFormModel::handleScannedCard(QString cardNo) {
    std::vector<BizTagAllocationScanTarget> targets;
    for (std::size_t i = 0; i < _rows.size() && i < _controllers.size(); ++i)
        targets.push_back({_rows[i], _controllers[i].get(), acceptedTagStatuses()});
    BizTagAllocationScanCoordinator::Options options;
    options.selectedIndex = _selectedRow;
    QPointer<AddTaskFormModel> self(this);
    options.onSelect = [self](int index) {
        if (self)
            self->select(index);
    };
    options.onTagBound = [self](const BizTagAllocationScanResult& result) {
        if (self)
            self->handleAllocationTagBound(result);
    };
    options.matchSourceTags = openedFromTag();
    options.matchMaterialNodes = openedFromTag() && _outwarehsEnabled;
    options.rejectForeignCards = supplementTagFlow();
    // A fresh coordinator per card: it works on the rows as they stand now.
    auto coordinator = std::make_shared<BizTagAllocationScanCoordinator>(std::move(targets), std::move(options));
    auto handled = coordinator->handleScannedCard(std::move(cardNo));
    const bool taken = co_await std::move(handled);
    if (self && taken)
        Q_EMIT self->changed();
    co_return taken;
}

void AddTaskFormModel::handleAllocationTagBound(const BizTagAllocationScanResult& result) {
    StockAllocationVo* line = row(result.rowIndex);
    if (!line)
        return;
    if (BizTagBinderController* binder = controller(result.rowIndex))
        line->tagList = addTaskTagValues(binder->tags());
    if (result.matchedAsSource) {
        if (!_anchorRow)
            _anchorRow = result.rowIndex;
        if (_anchorRow == result.rowIndex)
            tryBackfillTaskNumberFromTaggedAllocation(result.rowIndex);
        else if (_outwarehsEnabled)
            applyReadableTagsToAllocation(result.rowIndex);
    }
    Q_EMIT changed();
}

void AddTaskFormModel::applyInitialTagsToAllocations() {
    if (_rows.empty() || !openedFromTag() || _controllers.size() != _rows.size())
        return;
    for (const std::shared_ptr<StockAllocationVo>& line : _rows) {
        if (line->tagList && !line->tagList->empty())
            return;
    }
    for (const BizTagRef& tag : _initialTags) {
        for (std::size_t i = 0; i < _rows.size(); ++i) {
            const BizTagAllocationScanTarget target{_rows[i], _controllers[i].get(), acceptedTagStatuses()};
            if (!target.matchesSourceTag(*tag))
                continue;
            if (!_anchorRow) {
                _anchorRow = static_cast<int>(i);
                _selectedRow = static_cast<int>(i);
            }
            StockAllocationVo& line = *_rows[i];
            if (!addTaskHasText(line.batchId) && addTaskHasText(tag->batchId)) {
                line.batchId = tag->batchId;
                line.batchCode = tag->batchCode;
            }
            if (!addTaskHasText(line.shelfId))
                line.shelfId = tag->shelfId;
            std::vector<BizTagVo> tags = line.tagList.value_or(std::vector<BizTagVo>());
            tags.push_back(*tag);
            line.tagList = tags;
            BizTagBinderConfig config;
            config.tags = addTaskTagRefs(line.tagList);
            _controllers[i]->configure(config);
            break;
        }
    }
    tryBackfillTaskNumberFromTaggedAllocation();
}

void AddTaskFormModel::tryBackfillTaskNumberFromTaggedAllocation(std::optional<int> index) {
    if (!index) {
        for (std::size_t i = 0; i < _rows.size(); ++i) {
            if (_rows[i]->tagList && !_rows[i]->tagList->empty()) {
                index = static_cast<int>(i);
                break;
            }
        }
    }
    StockAllocationVo* line = index ? row(*index) : nullptr;
    if (!line || static_cast<std::size_t>(*index) >= _children.size() || !_children[static_cast<std::size_t>(*index)] ||
        !line->tagList || line->tagList->empty())
        return;
    const std::optional<QString> unit = unitOrNode();
    if (hasTagUnitMismatch(*index))
        return;
    const LocalUnitBloc& units = _units;
    const std::optional<Decimal> number = BizTagQuantityFlow::targetNumberFromSourceTags(
        [&units](const Decimal& amount, const std::optional<QString>& unitId) { return units.byAmount(amount, unitId); },
        {*_children[static_cast<std::size_t>(*index)]}, addTaskTagRefs(line->tagList), unit,
        [&units](const Decimal& quantity, const std::optional<QString>& unitId) {
            return units.toAmount(quantity, unitId);
        });
    if (!number || !(*number > Decimal(0)))
        return;
    _task->unitId = unit;
    try {
        _task->realAmount = _units.toAmount(*number, unit);
    } catch (const StateError&) {
        _task->realAmount.reset();
    }
    _task->number = number;
    if (_outwarehsEnabled)
        changeNumber();
}

void AddTaskFormModel::applyReadableTagsToAllocation(int index) {
    StockAllocationVo* line = row(index);
    if (!line || !line->tagList || line->tagList->empty() || hasTagUnitMismatch(index))
        return;
    const std::optional<QString> unit = addTaskHasText(line->unitId) ? line->unitId
                                        : static_cast<std::size_t>(index) < _children.size() && _children[static_cast<std::size_t>(index)]
                                            ? _children[static_cast<std::size_t>(index)]->unitId
                                            : std::nullopt;
    if (!addTaskHasText(unit))
        return;
    // Each tag counts in the row unit through its base amount: tags of another compatible
    // unit would otherwise be added as they stand.
    const Decimal sum = FlowFormSteps::sumTagsInUnit(addTaskTagRefs(line->tagList), unit, _units);
    if (!(sum > Decimal(0)))
        return;
    line->number = sum;
    line->unitId = unit;
    try {
        line->realAmount = _units.toAmount(sum, unit);
    } catch (const StateError&) {
        line->realAmount.reset();
    }
}

bool AddTaskFormModel::hasTagUnitMismatch(int index) const {
    const StockAllocationVo* line = row(index);
    if (!line || !addTaskHasText(line->unitId) || !line->tagList || line->tagList->empty())
        return false;
    const LocalUnitBloc& units = _units;
    return BizTagBindingLogic::hasAnyUnitTypeMismatch(
        addTaskTagRefs(line->tagList), line->unitId,
        [&units](const std::optional<QString>& a, const std::optional<QString>& b) { return units.compareUnitType(a, b); });
}

// ---- saving ---------------------------------------------------------------------------------

bool AddTaskFormModel::validate() {
    _fieldErrors.clear();
    const TaskVo& task = *_task;
    if (!addTaskHasText(task.belongItemId))
        _fieldErrors << QStringLiteral("belongItemId");
    if (!task.number)
        _fieldErrors << QStringLiteral("number");
    if (!external() && !task.plannedStartTime)
        _fieldErrors << QStringLiteral("plannedStartTime");
    if (purchase() && !addTaskHasText(task.supplierId))
        _fieldErrors << QStringLiteral("supplierId");
    if (outsource() && !addTaskHasText(task.partnerId))
        _fieldErrors << QStringLiteral("partnerId");
    return _fieldErrors.isEmpty();
}

void AddTaskFormModel::applyTagsBeforeSave() {
    if (_taskTagBindEnabled) {
        _taskController->applyContextToCurrentTags();
        _task->tagList = addTaskTagValues(BizTagBindingLogic::copyTagsForBinding(_taskController->tags()));
        clearAllocationTagBindings();
        return;
    }
    _task->tagList.reset();
    std::vector<BizTagAllocationScanTarget> targets;
    for (std::size_t i = 0; i < _rows.size() && i < _controllers.size(); ++i)
        targets.push_back({_rows[i], _controllers[i].get(), acceptedTagStatuses()});
    BizTagAllocationScanCoordinator(std::move(targets), {}).applyContextsBeforeSave();
}

QString AddTaskFormModel::prepareAllocationTagSplits() {
    const bool splitOn = _outwarehsEnabled && !_taskTagBindEnabled && !supplementTagFlow();
    if (!splitOn) {
        for (const std::shared_ptr<StockAllocationVo>& line : _rows)
            line->tagSplit.reset();
        return {};
    }
    std::vector<StockAllocationVo> rows;
    for (const std::shared_ptr<StockAllocationVo>& line : _rows)
        rows.push_back(*line);
    std::vector<BizTagBinderController*> binders;
    for (const std::unique_ptr<BizTagBinderController>& controller : _controllers)
        binders.push_back(controller.get());
    const std::optional<QString> error = BizTagSplitLogic::prepareAllocationSplits(rows, binders, true);
    for (std::size_t i = 0; i < rows.size() && i < _rows.size(); ++i)
        _rows[i]->tagSplit = rows[i].tagSplit;
    return error ? *error : QString();
}

bool AddTaskFormModel::hasLaterFifoBatchSelection() const {
    if (!_outwarehsEnabled)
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

JsonValue AddTaskFormModel::requestBody() const {
    copyTaskToRows();
    JsonArray list;
    for (const std::shared_ptr<StockAllocationVo>& line : _rows) {
        line->allocType = _allocType;
        JsonObject map = line->toJson().toObject();
        map.insert(QStringLiteral("number"), line->number && !line->number->isZero()
                                                 ? JsonValue((-*line->number).toString())
                                                 : JsonValue());
        list.append(JsonValue(std::move(map)));
    }
    JsonObject body;
    body.insert(QStringLiteral("taskVo"), _task->toJson());
    body.insert(QStringLiteral("allocationList"), JsonValue(std::move(list)));
    return JsonValue(std::move(body));
}

std::optional<NodeOperationReceipt> AddTaskFormModel::receipt() const {
    const TaskVo& task = *_task;
    const QString nodeId = _in.stockVo->id.value_or(QString());
    if (nodeId.isEmpty() || !task.number || !addTaskHasText(task.unitId))
        return std::nullopt;
    Decimal amount;
    try {
        amount = _units.toAmount(task.number->abs(), task.unitId);
    } catch (const StateError&) {
        return std::nullopt;
    }
    NodeTaskOperation operation;
    operation.created = true;
    operation.amount = amount;
    operation.unitId = task.unitId;
    operation.planTime = task.planTime;
    operation.supplierId = task.supplierId;
    operation.partnerId = task.partnerId;
    NodeOperationReceiptFields fields;
    fields.amount = amount;
    fields.targetAmount = _outwarehsEnabled ? std::optional<Decimal>(amount) : std::nullopt;
    fields.task = operation;
    if (_outwarehsEnabled) {
        std::vector<StockAllocationVo> lines;
        for (const std::shared_ptr<StockAllocationVo>& line : _rows)
            lines.push_back(*line);
        const LocalUnitBloc& units = _units;
        const NodeOperationAmountConverter convert = [&units](const Decimal& quantity, const QString& unitId) {
            return units.toAmount(quantity, unitId);
        };
        // The rows are sent negated; the receipt counts what left the materials.
        fields.lines = buildValidNodeOperationLines(lines, nodeId, convert, Decimal(1));
    }
    return NodeOperationReceipt(nodeId, NodeOperationType::dispatch, std::move(fields));
}

QCoro::Task<AddTaskSaveOutcome> AddTaskFormModel::save(std::function<QCoro::Task<bool>()> confirmFifo) {
    if (_saving)
        co_return AddTaskSaveOutcome::cancelled;
    QPointer<AddTaskFormModel> self(this);
    // 1.
    if (!validate()) {
        Q_EMIT changed();
        co_return AddTaskSaveOutcome::invalid;
    }
    // 2.
    applyTagsBeforeSave();
    // 3.
    if (const QString error = prepareAllocationTagSplits(); !error.isEmpty()) {
        InfoUtils::warning(error);
        co_return AddTaskSaveOutcome::refused;
    }
    // 4.
    if (hasLaterFifoBatchSelection() && confirmFifo) {
        auto question = confirmFifo();
        const bool goOn = co_await std::move(question);
        if (!self || !_alive() || !goOn)
            co_return AddTaskSaveOutcome::cancelled;
    }
    // 5.
    _saving = true;
    Q_EMIT changed();
    const JsonValue body = requestBody();
    const std::optional<QString> nodeId = _in.stockVo->id;
    // The mobile page may be closed while the request runs; its user still learns of the saved task.
    const bool toastWhenGone = _mobile;
    std::optional<CommonMessage> reply;
    try {
        // 6.
        if (_in.beforeSave) {
            auto checking = _in.beforeSave();
            const std::optional<QString> refusal = co_await std::move(checking);
            if (!self)
                co_return AddTaskSaveOutcome::ignored;
            if (!_alive()) {
                _saving = false;
                co_return AddTaskSaveOutcome::ignored;
            }
            if (refusal) {
                _notice = *refusal;
                _saving = false;
                Q_EMIT changed();
                co_return AddTaskSaveOutcome::refused;
            }
        }
        // 7.
        auto sending = CommonDao::doSave(savePath(), body);
        reply = co_await std::move(sending);
    } catch (...) {
        // 8. No reply: nothing is sent again by itself.
        if (!self)
            co_return AddTaskSaveOutcome::ignored;
        debugPrint(QStringLiteral("派工保存未完成：") + describeError(std::current_exception()));
        _saving = false;
        if (_alive()) {
            _notice = lostReplyNotice();
            Q_EMIT changed();
        }
        co_return AddTaskSaveOutcome::failed;
    }
    const std::optional<TaskVo> saved = reply->success ? ExternalTaskDao::savedTask(*reply) : std::nullopt;
    const auto toastSaved = [&reply, &saved] {
        InfoUtils::success(reply->message +
                           ExternalTaskDao::timingFeedback(saved ? &*saved : nullptr, std::nullopt));
    };
    if (!self || !_alive()) {
        if (self)
            _saving = false;
        if (toastWhenGone && reply->success)
            toastSaved();
        co_return AddTaskSaveOutcome::ignored;
    }
    _saving = false;
    // 9.
    if (_in.stockVo->id != nodeId)
        co_return AddTaskSaveOutcome::ignored;
    // 10.
    if (!reply->success) {
        Q_EMIT changed();
        co_return AddTaskSaveOutcome::failed;
    }
    // 11.
    if (saved && saved->planTime)
        _task->planTime = saved->planTime;
    toastSaved();
    if (_in.onReceipt) {
        if (const std::optional<NodeOperationReceipt> built = receipt())
            _in.onReceipt(*built);
    }
    co_return AddTaskSaveOutcome::saved;
}

std::optional<AddTaskFormInputs> addTaskFormInputsOf(const QVariant& extra) {
    if (extra.metaType() == QMetaType::fromType<AddTaskFormInputs>())
        return extra.value<AddTaskFormInputs>();
    if (extra.metaType() == QMetaType::fromType<GlobalTagActionFormRequest>()) {
        const auto request = extra.value<GlobalTagActionFormRequest>();
        AddTaskFormInputs inputs;
        inputs.stockVo = request.node;
        inputs.itemId = request.belongItemId;
        inputs.batchId = request.batchId;
        for (const BizTagRef& tag : request.presetTags) {
            if (tag)
                inputs.tagList.push_back(*tag);
        }
        inputs.outwarehsEnabled = request.issueMaterial;
        inputs.taskTagBindEnabled = request.bindTags;
        inputs.splitEnabled = request.splitEnabled;
        return inputs;
    }
    if (extra.metaType() == QMetaType::fromType<ShelfLotFormRequest>()) {
        const auto request = extra.value<ShelfLotFormRequest>();
        AddTaskFormInputs inputs;
        inputs.stockVo = request.target;
        inputs.itemId = addTaskScreenText(request.itemId);
        inputs.batchId = request.batchId;
        inputs.tagList = request.tags;
        inputs.outwarehsEnabled = request.issueMaterial;
        inputs.taskTagBindEnabled = request.bindTaskTags;
        inputs.splitEnabled = request.splitTags;
        return inputs;
    }
    return std::nullopt;
}

