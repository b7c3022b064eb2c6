#include "components/desktop/product/forms/inwaresh_stock_dialog.h"

#include "components/common/product/grouped_reporting.h"
#include "components/common/product/issued_material.h"
#include "components/common/product/node_operation_amounts.h"
#include "components/common/product/node_operation_receipt.h"
#include "components/common/product/reporting_material_actions.h"
#include "components/common/tag/biz_tag_binder_controller.h"
#include "components/desktop/basic/batch/batch_linker.h"
#include "components/desktop/basic/batch/select_physical_batch_route.h"
#include "components/desktop/basic/batch/select_ready_batch.h"
#include "components/desktop/basic/dictionary/dictionary_combo_box.h"
#include "components/desktop/basic/input_unit_number.h"
#include "components/desktop/basic/select_master_data.h"
#include "components/desktop/basic/show_basic.h"
#include "components/desktop/common/decimal_box.h"
#include "components/desktop/common/dialog_chrome.h"
#include "components/desktop/common/vm_date_picker.h"
#include "components/desktop/common/workspace_business_window.h"
#include "components/desktop/navigation/desktop_workspace_dialog.h"
#include "components/desktop/product/forms/flow_form_steps.h"
#include "components/desktop/product/forms/form_part/feedback_history_list.h"
#include "components/desktop/product/forms/form_part/process_name_widget.h"
#include "components/desktop/product/forms/form_part/select_tasks.h"
#include "components/desktop/product/forms/form_part/show_task.h"
#include "components/desktop/product/forms/production_report_tags.h"
#include "components/desktop/product/forms/production_report_update_rows.h"
#include "components/desktop/product/tag/biz_tag_binder.h"
#include "dao/app_dio.h"
#include "dao/common_dao.h"
#include "dao/mat_batch_dao.h"
#include "model/basic/local/employe_vo.h"
#include "model/biz/biz_tag_vo.h"
#include "model/biz/mat_batch_vo.h"
#include "model/biz/process/process_feedback_vo.h"
#include "model/biz/standard_batch_vo.h"
#include "model/biz/stock_allocation_vo.h"
#include "model/biz/stock_batch_vo.h"
#include "model/biz/stock_convert_vo.h"
#include "model/biz/stock_distributed_vo.h"
#include "model/biz/stock_vo.h"
#include "model/biz/task_process_vo.h"
#include "model/biz/task_vo.h"
#include "model/sys/dictionary_vo.h"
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

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>

namespace {

const QString inwareshStockPreferenceKey = QStringLiteral("biz_default_materials_source_type");

bool inwareshStockHasText(const std::optional<QString>& value) {
    return value && !value->isEmpty();
}

QString inwareshStockQuery(const QString& value) {
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

// A labelled field of the form: caption above, the input below, taking `parts` of the row.
QWidget* inwareshStockField(const QString& caption, QWidget* input, bool required, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    auto* label = new QLabel(box);
    label->setTextFormat(Qt::RichText);
    label->setText((required ? QStringLiteral("<span style=\"color:#F56C6C\">* </span>") : QString()) +
                   caption.toHtmlEscaped());
    label->setStyleSheet(QStringLiteral("color:#606266"));
    layout->addWidget(label);
    input->setParent(box);
    layout->addWidget(input);
    return box;
}

// A side box with its header beside the content.
QWidget* inwareshStockSideBox(const QString& header, QWidget* headerExtra, QWidget* content,
                              QWidget* parent) {
    auto* box = new QFrame(parent);
    box->setObjectName(QStringLiteral("inwareshStockSideBox"));
    box->setStyleSheet(QStringLiteral("#inwareshStockSideBox{border:1px solid #DCDFE6;border-radius:4px;}"));
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    auto* side = new QWidget(box);
    side->setFixedWidth(120);
    side->setStyleSheet(QStringLiteral("background:#F5F7FA"));
    auto* sideLayout = new QVBoxLayout(side);
    sideLayout->setContentsMargins(8, 8, 8, 8);
    auto* title = new QLabel(header, side);
    title->setStyleSheet(QStringLiteral("font-weight:bold"));
    sideLayout->addWidget(title);
    if (headerExtra) {
        headerExtra->setParent(side);
        sideLayout->addWidget(headerExtra);
    }
    sideLayout->addStretch(1);
    row->addWidget(side);
    content->setParent(box);
    row->addWidget(content, 1);
    return box;
}

StockEntries inwareshStockEntries(const std::vector<StockDistributedVo>& list) {
    StockEntries out;
    for (const StockDistributedVo& entry : list)
        out.push_back(std::make_shared<StockDistributedVo>(entry));
    return out;
}

StockEntries inwareshStockEntries(const std::optional<std::vector<StockBatchVo>>& list) {
    StockEntries out;
    for (const StockBatchVo& entry : list.value_or(std::vector<StockBatchVo>()))
        out.push_back(std::make_shared<StockBatchVo>(entry));
    return out;
}

}  // namespace

InwareshStockDialog::InwareshStockDialog(InwareshStockDialogInputs inputs, AppClock& clock, QWidget* parent)
    : QWidget(parent), _in(std::move(inputs)), _clock(clock), _units(BlocProvider::of(this).unitBloc()) {
    if (!_in.node || !inwareshStockHasText(_in.node->unitId))
        throw ArgumentError(QStringLiteral("node"));
    setObjectName(QStringLiteral("inwareshStockDialog"));
    setMaximumWidth(1480);
    const StockVo& node = *_in.node;
    _nodeId = node.id.value_or(QString());

    // 1. The report type, the tenant's switch, the rights and the single weight.
    _allocType = ProductionReportLogic::reportType(node);
    _title = _allocType == u"RW" ? QStringLiteral("外协报工") : QStringLiteral("生产报工");
    BlocProvider& provider = BlocProvider::of(this);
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
        remembered = AppSp::presf().getString(inwareshStockPreferenceKey);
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

    _tagController = std::make_unique<BizTagBinderController>(BizTagBinderServices::fromApp(this).fetchTag);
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
    BizTagList recordTags;
    for (const BizTagVo& tag : _record->tagList.value_or(std::vector<BizTagVo>()))
        recordTags.push_back(std::make_shared<BizTagVo>(tag));
    takeReportTarget(recordTags);
    // 10. The process rows.
    rebuildRows();
    // 11. A task found on the tags.
    if (!_in.task && inwareshStockHasText(_record->taskId)) {
        auto onlyId = std::make_shared<TaskVo>();
        onlyId->id = _record->taskId;
        takeOverTask(onlyId);
    }
    // 12.
    changeNumber();

    buildStatic();
    connect(&_materialRevision, &ValueNotifierBase::changed, this, [this] { refreshBatchArea(); });
    if (!_in.children)
        startDetached(loadChildren());
    refresh();
}

InwareshStockDialog::~InwareshStockDialog() {
    // The binder goes before the controller it works on.
    delete _binder;
    _binder = nullptr;
    if (_tagController)
        _tagController->dispose();
}

bool InwareshStockDialog::alive() const {
    WorkspaceDialogHandle* handle = WorkspaceDialogScope::maybeOf(this);
    return !handle || handle->isAlive();
}

ReportEmployeTypes InwareshStockDialog::employeTypes() const {
    LocalBLoC* employes = BlocProvider::of(this).local(QStringLiteral("employe"));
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

// ---- the steps over the record --------------------------------------------------------------

void InwareshStockDialog::takeOverTask(std::shared_ptr<TaskVo> task) {
    FlowFormTaskTakeover copy;
    copy.openedWithItem = _in.belongItemId.has_value();
    copy.copyEmployee = true;
    copy.touchPricingUnit = false;
    FlowFormSteps::takeOverTask(*_record, task.get(), copy);
    applyTaskContext();
    const qint64 serial = _taskContent.takeOver(task, *_record);
    if (task && inwareshStockHasText(task->id))
        startDetached(loadTaskContent(serial, *task->id));
}

void InwareshStockDialog::applyTaskContext() {
    FlowFormSteps::applyTaskContextToTags(*_record, _in.node->id, _units, true);
}

void InwareshStockDialog::rebuildRows() {
    ProductionReportLogic::buildRows(*_in.node, *_record, _taskContent, employeTypes());
}

void InwareshStockDialog::changeNumber() {
    ProductionReportLogic::changeNumber(*_record, _children, _in.node->unitId, _units);
}

void InwareshStockDialog::buildMaterialRows() {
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

bool InwareshStockDialog::takeReportTarget(const BizTagList& tags) {
    return _sourceTags->takeReportTarget(*_record, tags);
}

void InwareshStockDialog::recomputeLinkableBatches() {
    _linkableBatches.clear();
    for (const std::shared_ptr<StandardBatchVo>& batch : _materialBatchList) {
        if (batch && inwareshStockHasText(batch->batchId))
            _linkableBatches.push_back(batch);
    }
}

void InwareshStockDialog::bumpMaterialRevision() {
    _materialRevision.setValue(_materialRevision.value() + 1);
}

QCoro::Task<> InwareshStockDialog::loadChildren() {
    QPointer<InwareshStockDialog> self(this);
    const QString path = ReportingMaterialActions::childrenPath(_nodeId);
    auto pending = CommonDao::loadList(path);
    const std::optional<JsonArray> list = co_await std::move(pending);
    if (!self || !alive() || !list)
        co_return;
    _children.clear();
    for (const JsonValue& item : *list) {
        if (item.isObject())
            _children.push_back(std::make_shared<StockVo>(StockVo::fromJson(item)));
    }
    _childrenLoaded = true;
    _sourceTags->setMaterials(_children);
    buildMaterialRows();
    BizTagList tags;
    for (const BizTagVo& tag : _record->tagList.value_or(std::vector<BizTagVo>()))
        tags.push_back(std::make_shared<BizTagVo>(tag));
    takeReportTarget(tags);
    changeNumber();
    refresh();
    Q_EMIT childrenArrived();
}

QCoro::Task<> InwareshStockDialog::loadTaskContent(qint64 serial, QString taskId) {
    QPointer<InwareshStockDialog> self(this);
    const QString id = inwareshStockQuery(taskId);
    auto taskLoad = CommonDao::load(QStringLiteral("biz/benches/r/load_task.ajax?taskId=") + id);
    const std::optional<JsonObject> task = co_await std::move(taskLoad);
    if (!self || !_taskContent.isCurrent(serial) || !alive() || !task)
        co_return;
    _taskContent.taskLoaded(std::make_shared<TaskVo>(TaskVo::fromJson(JsonValue(*task))), *_record);
    auto stepsLoad = CommonDao::loadList(QStringLiteral("biz/benches/r/load_schedules.ajax?taskId=") + id);
    const std::optional<JsonArray> steps = co_await std::move(stepsLoad);
    if (!self || !_taskContent.isCurrent(serial) || !alive() || !steps)
        co_return;
    std::vector<TaskProcessVo> list;
    for (const JsonValue& item : *steps) {
        if (item.isObject())
            list.push_back(TaskProcessVo::fromJson(item));
    }
    _taskContent.stepsLoaded(std::move(list));
    rebuildRows();
    changeNumber();
    refresh();
    Q_EMIT taskContentArrived();
}

// ---- the worker's edits ---------------------------------------------------------------------

void InwareshStockDialog::quantityChanged(const std::optional<Decimal>& quantity,
                                          const std::optional<QString>& unitId) {
    std::optional<Decimal> number = quantity;
    if (unitId && _record->unitId && unitId != _record->unitId)
        number = BizTagSplitLogic::changeUnit(quantity, _record->unitId, unitId, _units);
    ProductionReportLogic::quantityTyped(*_record, number, unitId, _units);
    changeNumber();
    refresh();
}

void InwareshStockDialog::rowQualifiedChanged(int row, const std::optional<Decimal>& value) {
    if (!_record->feedbackList || row < 0 || row >= static_cast<int>(_record->feedbackList->size()))
        return;
    const FlowFormRedraw redraw =
        FlowFormSteps::balanceQuantity(*_record->feedbackList, row, value, _record->groupNo.has_value(),
                                       _record->number, FlowFormBalanceCopy::ReportForm);
    if (redraw != FlowFormRedraw::None)
        refresh();
}

void InwareshStockDialog::rowBadChanged(int row, const std::optional<Decimal>& value) {
    if (!_record->feedbackList || row < 0 || row >= static_cast<int>(_record->feedbackList->size()))
        return;
    ProcessFeedbackVo& feedback = (*_record->feedbackList)[static_cast<std::size_t>(row)];
    feedback.badNumber = value;
    if (value && *value > Decimal(0) && (!feedback.type || *feedback.type <= 0))
        feedback.type = 1;
    changeNumber();
    refresh();
}

void InwareshStockDialog::groupChosen(qint64 groupNo) {
    _record->groupNo = groupNo;
    rebuildRows();
    refresh();
}

void InwareshStockDialog::taskChosen(std::shared_ptr<TaskVo> task) {
    takeOverTask(std::move(task));
    rebuildRows();
    changeNumber();
    refresh();
}

void InwareshStockDialog::calculateNumberByWeight() {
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
    refresh();
}

void InwareshStockDialog::tagsChanged(const BizTagList& tags) {
    if (const std::optional<QString> taskId = _sourceTags->tagsChanged(*_record, tags)) {
        auto onlyId = std::make_shared<TaskVo>();
        onlyId->id = taskId;
        takeOverTask(onlyId);
    }
    refresh();
}

void InwareshStockDialog::tagAppended(const BizTagList& tags) {
    if (_sourceTags->tagAppended(*_record, tags))
        refresh();
}

// ---- the screen -----------------------------------------------------------------------------

void InwareshStockDialog::buildStatic() {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    CommonDialogTitle::Config title;
    title.title = _title;
    layout->addWidget(new CommonDialogTitle(std::move(title), this));

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("inwareshStockScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget(scroll);
    _body = new QVBoxLayout(content);
    _body->setContentsMargins(20, 12, 20, 12);
    _body->setSpacing(12);

    // Row 1: task, date, material source.
    auto* first = new QHBoxLayout();
    first->setSpacing(12);
    QWidget* task = nullptr;
    if (_in.task) {
        task = new ShowTask(*_in.task, _clock.now());
        task->setObjectName(QStringLiteral("inwareshStockTaskLine"));
    } else {
        SelectTasksConfig config;
        config.nodeId = _nodeId;
        config.curTaskId = _record->taskId;
        QPointer<InwareshStockDialog> self(this);
        config.onChanged = [self](const std::shared_ptr<TaskVo>& chosen) {
            if (self)
                self->taskChosen(chosen);
        };
        config.onLoaded = [self](int count) {
            if (self)
                self->_taskCount = count;
        };
        task = new SelectTasks(std::move(config), _clock);
        task->setObjectName(QStringLiteral("inwareshStockTaskPicker"));
    }
    first->addWidget(inwareshStockField(QStringLiteral("派工单"), task, false, content), 6);
    const QDateTime filled =
        QDateTime(QDate::fromString(_record->filledDate.value_or(QString()), Qt::ISODate), QTime(0, 0));
    auto* date = new FormDatePicker(filled, [this](const QDateTime& value) {
        _record->filledDate = DateFormatUtils::formatToDate(value);
    });
    date->setObjectName(QStringLiteral("inwareshStockFilledDate"));
    first->addWidget(inwareshStockField(QStringLiteral("填报日期"), date, false, content), 4);
    DictionaryComboBoxConfig source;
    source.type = QStringLiteral("biz_materials_source_type");
    source.value = _record->materialSourceType;
    source.enabled = _allowPredecessorStock;
    source.onChanged = [this](const std::optional<DictionaryVo>& entry) {
        if (!entry || entry->value.isEmpty())
            return;
        _record->materialSourceType = entry->value;
        if (AppSp::hasPresf())
            AppSp::presf().setString(inwareshStockPreferenceKey, entry->value);
        refresh();
    };
    _materialSource = new DictionaryComboBox(std::move(source));
    _materialSource->setObjectName(QStringLiteral("inwareshStockMaterialSource"));
    first->addWidget(inwareshStockField(QStringLiteral("物料来源"), _materialSource, true, content), 4);
    _body->addLayout(first);

    // Row 2: the batch area.
    _batchArea = new QWidget(content);
    _batchLayout = new QVBoxLayout(_batchArea);
    _batchLayout->setContentsMargins(0, 0, 0, 0);
    _batchLoading = new QLabel(QStringLiteral("正在加载批次..."), _batchArea);
    _batchLoading->setObjectName(QStringLiteral("inwareshStockBatchLoading"));
    _batchLoading->setStyleSheet(QStringLiteral("color:#909399"));
    _batchLayout->addWidget(_batchLoading);
    _body->addWidget(inwareshStockField(QStringLiteral("批次"), _batchArea, false, content));

    // Row 3: count, weight, shelf, memo.
    auto* third = new QHBoxLayout();
    third->setSpacing(12);
    InputUnitNumberConfig number;
    number.amount = _record->number;
    number.unitId = _record->unitId;
    number.compareUnitId = _in.node->unitId;
    number.chainUnitId = _in.node->unitId;
    number.isRequired = true;
    number.onChanged = [this](const std::optional<Decimal>& amount, const std::optional<QString>& unitId) {
        quantityChanged(amount, unitId);
    };
    _numberInput = new InputUnitNumber2(std::move(number));
    _numberInput->setObjectName(QStringLiteral("inwareshStockNumber"));
    auto* numberField = inwareshStockField(QStringLiteral("合格数"), _numberInput, true, content);
    third->addWidget(numberField, 3);

    _weightFields = new QWidget(content);
    _weightFields->setObjectName(QStringLiteral("inwareshStockWeight"));
    auto* weights = new QHBoxLayout(_weightFields);
    weights->setContentsMargins(0, 0, 0, 0);
    weights->setSpacing(12);
    InputUnitNumberConfig single;
    single.amount = _singleWeight;
    single.unitId = _singleWeightUnit;
    single.unitType = QStringLiteral("W");
    single.onChanged = [this](const std::optional<Decimal>& amount, const std::optional<QString>& unitId) {
        _singleWeight = amount;
        _singleWeightUnit = unitId;
        refresh();
    };
    auto* singleInput = new InputUnitNumber2(std::move(single));
    singleInput->setObjectName(QStringLiteral("inwareshStockSingleWeight"));
    weights->addWidget(inwareshStockField(QStringLiteral("只重"), singleInput, false, _weightFields), 2);
    auto* weightBox = new QWidget(_weightFields);
    auto* weightRow = new QHBoxLayout(weightBox);
    weightRow->setContentsMargins(0, 0, 0, 0);
    InputUnitNumberConfig weight;
    weight.amount = _record->secNumber;
    weight.unitId = _record->secUnitId;
    weight.unitType = QStringLiteral("W");
    weight.onChanged = [this](const std::optional<Decimal>& amount, const std::optional<QString>& unitId) {
        _record->secNumber = amount;
        _record->secUnitId = unitId;
    };
    auto* weightInput = new InputUnitNumber2(std::move(weight));
    weightInput->setObjectName(QStringLiteral("inwareshStockSecNumber"));
    weightRow->addWidget(weightInput, 1);
    auto* calculate = new QToolButton(weightBox);
    calculate->setObjectName(QStringLiteral("inwareshStockCalculate"));
    calculate->setText(QStringLiteral("⚖"));
    calculate->setToolTip(QStringLiteral("根据只重自动计算"));
    connect(calculate, &QToolButton::clicked, this, [this] { calculateNumberByWeight(); });
    weightRow->addWidget(calculate);
    weights->addWidget(inwareshStockField(QStringLiteral("重量"), weightBox, false, _weightFields), 3);
    third->addWidget(_weightFields, 5);
    _weightSpacer = new QWidget(content);
    third->addWidget(_weightSpacer, 5);

    SelectMasterDataConfig shelf;
    shelf.value = _record->shelfId;
    // The node's managed area is the store its shelves belong to.
    shelf.warehsId = _in.node->managedAreaId;
    shelf.onChanged = [this](const BasicLocalVoPtr& choice) {
        _record->shelfId = choice ? choice->id : std::nullopt;
        applyTaskContext();
        refresh();
    };
    auto* shelfPicker = new SelectShelf(std::move(shelf));
    shelfPicker->setObjectName(QStringLiteral("inwareshStockShelf"));
    third->addWidget(inwareshStockField(QStringLiteral("库位"), shelfPicker, false, content), 2);
    auto* memo = new QLineEdit(content);
    memo->setObjectName(QStringLiteral("inwareshStockMemo"));
    connect(memo, &QLineEdit::textChanged, this, [this](const QString& text) {
        _record->memo = text.isEmpty() ? std::nullopt : std::optional<QString>(text);
    });
    third->addWidget(inwareshStockField(QStringLiteral("备注"), memo, false, content), 2);
    _body->addLayout(third);

    // Row 4: the process section.
    _processTable = new QTableWidget(0, 10, content);
    _processTable->setObjectName(QStringLiteral("inwareshStockProcessTable"));
    _processTable->setHorizontalHeaderLabels(
        {QStringLiteral("工序名称"), QStringLiteral("员工类型"), QStringLiteral("员工"),
         QStringLiteral("合格数"), QStringLiteral("不良数"), QStringLiteral("不良类型"),
         QStringLiteral("备注"), QStringLiteral("时长"), QStringLiteral("工价"), QStringLiteral("不良工价")});
    _processTable->verticalHeader()->hide();
    _processTable->setSelectionMode(QAbstractItemView::NoSelection);
    _processTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    _processTable->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    _processTable->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    const int widths[] = {0, 120, 120, 100, 100, 120, 130, 80, 100, 100};
    for (int c = 1; c < 10; ++c)
        _processTable->setColumnWidth(c, widths[c]);
    _groupBox = new QWidget(content);
    new QVBoxLayout(_groupBox);
    _groupBox->layout()->setContentsMargins(0, 0, 0, 0);
    _processSection = inwareshStockSideBox(QStringLiteral("加工人员"), _groupBox, _processTable, content);
    _body->addWidget(_processSection);

    // Row 5: the material section.
    _materialTable = new QTableWidget(0, 5, content);
    _materialTable->setObjectName(QStringLiteral("inwareshStockMaterialTable"));
    _materialTable->verticalHeader()->hide();
    _materialTable->setSelectionMode(QAbstractItemView::NoSelection);
    _materialTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    _materialTable->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    _materialSection = inwareshStockSideBox(QStringLiteral("物料消耗"), nullptr, _materialTable, content);
    _body->addWidget(_materialSection);

    // Row 6: the tag binder.
    _binderServices = std::make_unique<BizTagBinderServices>(BizTagBinderServices::fromApp(this));
    _binder = new BizTagBinder(*_binderServices, binderOptions(), _tagController.get(), content);
    _binder->setObjectName(QStringLiteral("inwareshStockTagBinder"));
    _body->addWidget(_binder);
    _body->addStretch(1);
    scroll->setWidget(content);
    layout->addWidget(scroll, 1);

    // The foot: the material actions with the history switch and "提交".
    AsyncCommonDialogButton::Config buttons;
    buttons.submitText = QStringLiteral("提交");
    buttons.onSubmit = [this]() -> QCoro::Task<> {
        auto task = save();
        co_await std::move(task);
    };
    _button = new AsyncCommonDialogButton(std::move(buttons), this);
    _button->setObjectName(QStringLiteral("inwareshStockSubmit"));
    _historyButton = new QPushButton(QStringLiteral("查看历史记录"), this);
    _historyButton->setObjectName(QStringLiteral("inwareshStockHistoryToggle"));
    connect(_historyButton, &QPushButton::clicked, this, [this] {
        _showHistory = !_showHistory;
        refreshHistory();
    });
    QPointer<InwareshStockDialog> self(this);
    ReportingMaterialActions::Config actions;
    actions.stockVo = _in.node;
    actions.allocationVo = _record;
    actions.children = _children;
    actions.revision = &_materialRevision;
    actions.onChildrenRefreshed = [self](std::vector<std::shared_ptr<StockVo>> reloaded) {
        if (!self)
            return;
        for (std::shared_ptr<StockVo>& child : self->_children) {
            for (const std::shared_ptr<StockVo>& fresh : reloaded) {
                if (child && fresh && child->id && child->id == fresh->id)
                    child = fresh;
            }
        }
        self->_sourceTags->setMaterials(self->_children);
        // The issued batch each row now draws from.
        const auto selected = selectedIssuedMaterialBatches(*self->_record, self->_children);
        self->_materialBatchList.assign(selected.size(), nullptr);
        for (std::size_t i = 0; i < selected.size(); ++i) {
            if (selected[i])
                self->_materialBatchList[i] = std::make_shared<StockDistributedVo>(*selected[i]);
        }
        self->recomputeLinkableBatches();
        self->bumpMaterialRevision();
        self->refresh();
    };
    actions.submitButton = _button;
    actions.historyToggle = _historyButton;
    actions.isReturn = false;
    _actions = new ReportingMaterialActions(std::move(actions), {}, _units, this);
    _actions->setObjectName(QStringLiteral("inwareshStockMaterialActions"));
    layout->addWidget(_actions);
}

BizTagBinderOptions InwareshStockDialog::binderOptions() {
    BizTagBinderOptions options;
    options.displayMode = BizTagBinderDisplayMode::full;
    BizTagList tags;
    for (const BizTagVo& tag : _record->tagList.value_or(std::vector<BizTagVo>()))
        tags.push_back(std::make_shared<BizTagVo>(tag));
    options.value = std::move(tags);
    QPointer<InwareshStockDialog> self(this);
    options.onChanged = [self](const BizTagList& changed) {
        if (self)
            self->tagsChanged(changed);
    };
    options.onTagAppended = [self](const BizTagRef&, const BizTagList& all) {
        if (self)
            self->tagAppended(all);
    };
    options.defaultNumber = _record->number;
    options.totalNumber = _record->number;
    options.unitId = _record->unitId;
    options.taskId = _record->taskId;
    options.nodeId = _in.node->id;
    options.shelfId = _record->shelfId;
    options.belongItemId = _record->belongItemId;
    options.batchId = _record->batchId;
    options.batchCode = _record->batchCode;
    options.partName = _in.node->partName;
    options.tagStatusType = QStringLiteral("STOCK");
    const LocalUnitBloc* units = &_units;
    options.toRealAmount = [units](const Decimal& quantity, const std::optional<QString>& unitId) {
        return BizTagSplitLogic::toAmount(quantity, unitId, *units);
    };
    options.fromRealAmount = [units](const Decimal& amount, const std::optional<QString>& unitId) {
        return BizTagSplitLogic::byAmount(amount, unitId, *units);
    };
    options.forceContextUnit = true;
    options.checkUnitType = false;
    options.compareUnitType = [units](const std::optional<QString>& a, const std::optional<QString>& b) {
        return BizTagSplitLogic::sameBaseUnit(a, b, *units);
    };
    // Labels carry the report's batch.
    const std::shared_ptr<StockAllocationVo> record = _record;
    auto print = _binderServices ? _binderServices->printTags : nullptr;
    options.printTags = [self, record, print](BizTagList printed) -> QCoro::Task<bool> {
        if (!self || !print)
            co_return false;
        BizTagList copies;
        for (BizTagVo& copy : ProductionReportSourceTags::labelCopies(*record, printed))
            copies.push_back(std::make_shared<BizTagVo>(std::move(copy)));
        QCoro::Task<bool> job = print(std::move(copies), self.data());
        co_return co_await std::move(job);
    };
    options.intent = _in.presetTags.empty() ? BizTagBinderIntent::bind : BizTagBinderIntent::readAppend;
    if (!_in.presetTags.empty() && _in.presetTags.front())
        options.primaryTag =
            std::make_shared<BizTagVo>(ProductionReportSourceTags::primaryTagOf(*_in.presetTags.front()));
    options.syncReadTagsToTotal = true;
    options.quantitySyncStrategy = BizTagQuantitySyncStrategy::evenly;
    options.printEnabled = true;
    options.qrCreateEnabled = true;
    options.initiallyExpanded = !_in.presetTags.empty();
    options.collapsible = true;
    options.validateNodeTasks = true;
    options.listenGlobalCardScan = true;
    options.quantityLocked = false;
    options.splitEnabled = _in.presetTags.size() == 1;
    options.startInSplit = _in.splitEnabled;
    options.splitMaterials = _record->convertList.value_or(std::vector<StockConvertVo>());
    options.splitSourceType = _record->materialSourceType;
    return options;
}

void InwareshStockDialog::refresh() {
    const bool weightUnit = _units.getUnitType(_record->unitId) == QStringLiteral("W");
    _weightFields->setVisible(!weightUnit);
    _weightSpacer->setVisible(weightUnit);
    if (auto* calculate = findChild<QToolButton*>(QStringLiteral("inwareshStockCalculate")))
        calculate->setEnabled(_singleWeight && *_singleWeight > Decimal(0));

    InputUnitNumberConfig number;
    number.amount = _record->number;
    number.unitId = _record->unitId;
    number.compareUnitId = _in.node->unitId;
    number.chainUnitId = _in.node->unitId;
    number.isRequired = true;
    if (_in.node->watingAmount > Decimal(0)) {
        const Decimal waiting = _units.byAmount(_in.node->watingAmount, _record->unitId, 4);
        number.placeholder = QStringLiteral("待加工：") + waiting.toString();
    }
    number.onChanged = [this](const std::optional<Decimal>& amount, const std::optional<QString>& unitId) {
        quantityChanged(amount, unitId);
    };
    _numberInput->setConfig(std::move(number));

    // The binder follows the record; its own edits are already in the record's tags.
    if (_binder) {
        BizTagBinderOptions options = binderOptions();
        const BizTagBinderOptions& shown = _binder->options();
        if (!(BizTagBinderTarget::of(options) == BizTagBinderTarget::of(shown)) ||
            options.totalNumber != shown.totalNumber || options.batchCode != shown.batchCode ||
            options.splitSourceType != shown.splitSourceType ||
            options.value.value_or(BizTagList()).size() != shown.value.value_or(BizTagList()).size())
            _binder->setOptions(std::move(options), _tagController.get());
    }
    refreshProcessSection();
    refreshMaterialTable();
    refreshBatchArea();
    if (_actions)
        _actions->setChildren(_children);
    refreshHistory();
    Q_EMIT refreshed();
}

void InwareshStockDialog::refreshHistory() {
    _historyButton->setText(_showHistory ? QStringLiteral("关闭历史记录") : QStringLiteral("查看历史记录"));
    const bool wanted = _showHistory && !_nodeId.isEmpty() && !_allocType.isEmpty();
    if (wanted && !_history) {
        _history = new FeedbackHistoryList(_nodeId, _allocType, _clock, this);
        _history->setObjectName(QStringLiteral("inwareshStockHistory"));
        _history->setMaximumHeight(320);
        _history->setMaximumWidth(1480);
        layout()->addWidget(_history);
    } else if (!wanted && _history) {
        delete _history;
        _history = nullptr;
    }
}

void InwareshStockDialog::refreshBatchArea() {
    if (!_batchAreaReady) {
        _batchLoading->setVisible(true);
        if (_childrenLoaded && !_batchReadyScheduled) {
            _batchReadyScheduled = true;
            QPointer<InwareshStockDialog> self(this);
            QTimer::singleShot(0, this, [self] {
                if (!self || !self->alive())
                    return;
                self->_batchAreaReady = true;
                self->bumpMaterialRevision();
            });
        }
        return;
    }
    _batchLoading->setVisible(false);
    const bool linker = !_linkableBatches.empty();
    if (_batchControl && linker == _batchShowsLinker) {
        if (auto* batchLinker = qobject_cast<BatchLinker*>(_batchControl)) {
            BatchLinkerConfig config;
            config.nodeId = _nodeId;
            config.unitId = _in.node->unitId.value_or(QString());
            config.batchList = _linkableBatches;
            config.onChanged = [this](const BatchLinkDecision& decision) {
                _record->batchId = decision.batch ? decision.batch->id : std::nullopt;
                _record->batchCode =
                    decision.batch ? std::optional<QString>(decision.batch->code) : std::nullopt;
                _linkedBatch = decision.batch;
                _record->expandByBatchId = decision.expandByBatchId;
                _record->expandBatchMemo = decision.memo;
                _record->expandBatchCode = decision.suffix;
            };
            batchLinker->setConfig(std::move(config));
        }
        return;
    }
    delete _batchControl;
    _batchControl = nullptr;
    _batchShowsLinker = linker;
    if (linker) {
        BatchLinkerConfig config;
        config.nodeId = _nodeId;
        config.unitId = _in.node->unitId.value_or(QString());
        config.batchList = _linkableBatches;
        config.onChanged = [this](const BatchLinkDecision& decision) {
            _record->batchId = decision.batch ? decision.batch->id : std::nullopt;
            _record->batchCode = decision.batch ? std::optional<QString>(decision.batch->code) : std::nullopt;
            _linkedBatch = decision.batch;
            _record->expandByBatchId = decision.expandByBatchId;
            _record->expandBatchMemo = decision.memo;
            _record->expandBatchCode = decision.suffix;
        };
        _batchControl = new BatchLinker(std::move(config), _batchArea);
        _batchControl->setObjectName(QStringLiteral("inwareshStockBatchLinker"));
    } else {
        SelectPhysicalBatchRouteConfig config;
        config.nodeId = _nodeId;
        config.itemId = _record->belongItemId;
        config.routeNodeIds = _in.physicalBatchRouteNodeIds;
        config.batchId = _record->batchId;
        config.placeholder = QStringLiteral("请选择批次");
        config.onInit = [this] { _record->expandByBatchId.reset(); };
        config.onChanged = [this](const std::shared_ptr<MatBatchVo>& batch) {
            _record->batchId = batch ? batch->id : std::nullopt;
            _record->batchCode = batch ? std::optional<QString>(batch->code) : std::nullopt;
            _record->expandByBatchId.reset();
        };
        _batchControl = new SelectPhysicalBatchRoute(std::move(config), _clock, _batchArea);
        _batchControl->setObjectName(QStringLiteral("inwareshStockBatchRoute"));
        // Made now: the route picker clears a derived batch at once.
        _record->expandByBatchId.reset();
    }
    _batchLayout->addWidget(_batchControl);
}

void InwareshStockDialog::refreshProcessSection() {
    const bool rows = _record->feedbackList.has_value() && !_record->feedbackList->empty();
    _processSection->setVisible(rows);
    // The group choice: only without a task, on an "RS" report of a node with two groups or more.
    QLayout* groupLayout = _groupBox->layout();
    while (QLayoutItem* item = groupLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const auto choices = ProductionReportLogic::groupChoices(*_in.node, *_record);
    if (!choices.empty()) {
        auto* group = new QComboBox(_groupBox);
        group->setObjectName(QStringLiteral("inwareshStockGroup"));
        for (const auto& [value, label] : choices)
            group->addItem(label, QVariant::fromValue(value));
        const qint64 current = _record->groupNo.value_or(1);
        group->setCurrentIndex(std::max(0, group->findData(QVariant::fromValue(current))));
        connect(group, &QComboBox::activated, this, [this, group](int index) {
            const qint64 value = group->itemData(index).toLongLong();
            QTimer::singleShot(0, this, [this, value] { groupChosen(value); });
        });
        groupLayout->addWidget(group);
    }
    const int count = rows ? static_cast<int>(_record->feedbackList->size()) : 0;
    QString keys;
    for (int r = 0; r < count; ++r) {
        const ProcessFeedbackVo& row = (*_record->feedbackList)[static_cast<std::size_t>(r)];
        keys += row.baseProcessId.value_or(QString()) + u'|' + row.processName.value_or(QString()) + u';';
    }
    if (count != _shownProcessRows || keys != _shownProcessKeys) {
        _shownProcessRows = count;
        _shownProcessKeys = keys;
        _processTable->clearContents();
        _processTable->setRowCount(count);
        for (int r = 0; r < count; ++r) {
            _processTable->setRowHeight(r, 44);
            for (int c = 0; c < 10; ++c)
                _processTable->setCellWidget(r, c, processRow(r, c));
        }
        _processTable->setMinimumHeight(std::min(8, count) * 44 + 32);
        return;
    }
    // Same rows: bring the counts up to date without taking the focus from the typed cell.
    for (int r = 0; r < count; ++r) {
        const ProcessFeedbackVo& row = (*_record->feedbackList)[static_cast<std::size_t>(r)];
        if (auto* good = qobject_cast<DecimalBox*>(_processTable->cellWidget(r, 3))) {
            DecimalBoxConfig config = good->config();
            config.value = row.number;
            good->setConfig(std::move(config));
        }
        if (auto* bad = qobject_cast<DecimalBox*>(_processTable->cellWidget(r, 4))) {
            DecimalBoxConfig config = bad->config();
            config.value = row.badNumber;
            bad->setConfig(std::move(config));
        }
        if (auto* type = qobject_cast<StockTypeCommboBox*>(_processTable->cellWidget(r, 5))) {
            if (row.type.value_or(0) != type->property("inwareshStockType").toLongLong())
                _processTable->setCellWidget(r, 5, processRow(r, 5));
        }
    }
}

QWidget* InwareshStockDialog::processRow(int r, int column) {
    const ProcessFeedbackVo& row = (*_record->feedbackList)[static_cast<std::size_t>(r)];
    auto at = [this, r]() -> ProcessFeedbackVo* {
        if (!_record->feedbackList || r >= static_cast<int>(_record->feedbackList->size()))
            return nullptr;
        return &(*_record->feedbackList)[static_cast<std::size_t>(r)];
    };
    auto decimal = [&](const std::optional<Decimal>& value, const QString& placeholder,
                       std::function<void(const std::optional<Decimal>&)> onChanged, const QString& name) {
        DecimalBoxConfig config;
        config.value = value;
        config.placeholder = placeholder;
        config.onChanged = std::move(onChanged);
        auto* box = new DecimalBox(std::move(config));
        box->setObjectName(name.arg(r));
        return box;
    };
    auto noRight = [r](const QString& name) {
        auto* label = new QLabel(QStringLiteral("无权限"));
        label->setObjectName(name.arg(r));
        label->setStyleSheet(QStringLiteral("color:#909399"));
        label->setContentsMargins(6, 0, 6, 0);
        return label;
    };
    auto price = [](const std::optional<Decimal>& value) {
        ProcessFeedbackVo reference;
        reference.referenceUnitPrice = value;
        return ProductionReportUpdateRows::wagePlaceholder(reference);
    };
    switch (column) {
        case 0:
            return new ProcessNameWidget(row.processParentId.has_value(),
                                         row.processRequiredFlag == QStringLiteral("Y"), row.vname());
        case 1: {
            auto* type = new ShowEmployeType(row.employeTypeId);
            type->setContentsMargins(6, 0, 6, 0);
            return type;
        }
        case 2: {
            SelectMasterDataConfig config;
            config.value = row.employeId;
            config.employeTypeGetter = [at]() -> std::optional<QString> {
                const ProcessFeedbackVo* current = at();
                return current ? current->employeTypeId : std::nullopt;
            };
            config.onChanged = [at](const BasicLocalVoPtr& choice) {
                ProcessFeedbackVo* current = at();
                if (!current)
                    return;
                const auto* employe = dynamic_cast<const EmployeVo*>(choice.get());
                current->employeId = choice ? choice->id : std::nullopt;
                current->teamId = employe ? employe->teamId : std::nullopt;
            };
            auto* picker = new SelectEmploye(std::move(config));
            picker->setObjectName(QStringLiteral("inwareshStockEmploye_%1").arg(r));
            return picker;
        }
        case 3:
            return decimal(
                row.number, QString(),
                [this, r](const std::optional<Decimal>& value) { rowQualifiedChanged(r, value); },
                QStringLiteral("inwareshStockGood_%1"));
        case 4:
            return decimal(
                row.badNumber, QString(),
                [this, r](const std::optional<Decimal>& value) { rowBadChanged(r, value); },
                QStringLiteral("inwareshStockBad_%1"));
        case 5: {
            auto* type = new StockTypeCommboBox(row.type.value_or(0), [at](qint64 value) {
                if (ProcessFeedbackVo* current = at())
                    current->type = value;
            });
            type->setProperty("inwareshStockType", QVariant::fromValue(row.type.value_or(0)));
            type->setObjectName(QStringLiteral("inwareshStockDefect_%1").arg(r));
            return type;
        }
        case 6: {
            auto* edit = new QLineEdit(row.memo.value_or(QString()));
            edit->setObjectName(QStringLiteral("inwareshStockRowMemo_%1").arg(r));
            connect(edit, &QLineEdit::textChanged, this, [at](const QString& text) {
                if (ProcessFeedbackVo* current = at())
                    current->memo = text.isEmpty() ? std::nullopt : std::optional<QString>(text);
            });
            return edit;
        }
        case 7:
            return decimal(
                row.duration, QString(),
                [at](const std::optional<Decimal>& value) {
                    if (ProcessFeedbackVo* current = at())
                        current->duration = value;
                },
                QStringLiteral("inwareshStockDuration_%1"));
        case 8:
            if (!_hasProductPriceW)
                return noRight(QStringLiteral("inwareshStockPrice_%1"));
            return decimal(
                row.singlePrice, price(row.referenceUnitPrice),
                [at](const std::optional<Decimal>& value) {
                    if (ProcessFeedbackVo* current = at())
                        current->singlePrice = value;
                },
                QStringLiteral("inwareshStockPrice_%1"));
        default:
            if (!_hasProductPriceW)
                return noRight(QStringLiteral("inwareshStockBadPrice_%1"));
            return decimal(
                row.badSinglePrice, price(row.referenceUnacceptedUnitPrice),
                [at](const std::optional<Decimal>& value) {
                    if (ProcessFeedbackVo* current = at())
                        current->badSinglePrice = value;
                },
                QStringLiteral("inwareshStockBadPrice_%1"));
    }
}

void InwareshStockDialog::refreshMaterialTable() {
    _materialSection->setVisible(_record->convertList.has_value());
    const QString sourceType = _record->materialSourceType.value_or(QString());
    const int count = _record->convertList ? static_cast<int>(_record->convertList->size()) : 0;
    if (count != _shownMaterialRows || sourceType != _shownSourceType) {
        _shownMaterialRows = count;
        _shownSourceType = sourceType;
        _materialTable->setHorizontalHeaderLabels(
            {QStringLiteral("节点"), QStringLiteral("结存数"), QStringLiteral("已领数"),
             QStringLiteral("消耗数"),
             sourceType == u"D" ? QStringLiteral("已领批次") : QStringLiteral("可领批次")});
        _materialTable->clearContents();
        _materialTable->setRowCount(count);
        for (int r = 0; r < count; ++r) {
            _materialTable->setRowHeight(r, 44);
            for (int c = 0; c < 5; ++c)
                _materialTable->setCellWidget(r, c, materialCell(r, c));
        }
        _materialTable->setMinimumHeight(std::min(6, count) * 44 + 32);
        return;
    }
    for (int r = 0; r < count; ++r) {
        if (auto* input = qobject_cast<InputUnitNumber2*>(_materialTable->cellWidget(r, 3)))
            input->setConfig(consumeConfig(r));
    }
}

InputUnitNumberConfig InwareshStockDialog::consumeConfig(int r) {
    const StockConvertVo& row = (*_record->convertList)[static_cast<std::size_t>(r)];
    const std::shared_ptr<StockVo> child =
        r < static_cast<int>(_children.size()) ? _children[static_cast<std::size_t>(r)] : nullptr;
    InputUnitNumberConfig config;
    // Consumption is stored negative and shown positive.
    config.amount = row.number ? std::optional<Decimal>(-*row.number) : std::nullopt;
    config.unitId = row.unitId;
    config.compareUnitId = child ? child->unitId : std::nullopt;
    config.chainUnitId = config.compareUnitId;
    config.onChanged = [this, r](const std::optional<Decimal>& amount, const std::optional<QString>& unitId) {
        if (!_record->convertList || r >= static_cast<int>(_record->convertList->size()))
            return;
        StockConvertVo& current = (*_record->convertList)[static_cast<std::size_t>(r)];
        const std::optional<QString> old = current.unitId;
        const std::optional<Decimal> negated = amount ? std::optional<Decimal>(-*amount) : std::nullopt;
        if (old != unitId) {
            current.number = BizTagSplitLogic::changeUnit(negated, old, unitId, _units);
            current.badNumber = BizTagSplitLogic::changeUnit(current.badNumber, old, unitId, _units);
        } else {
            current.number = negated;
        }
        current.unitId = unitId;
        refresh();
    };
    return config;
}

QWidget* InwareshStockDialog::materialCell(int r, int column) {
    const std::shared_ptr<StockVo> child =
        r < static_cast<int>(_children.size()) ? _children[static_cast<std::size_t>(r)] : nullptr;
    const StockConvertVo& row = (*_record->convertList)[static_cast<std::size_t>(r)];
    switch (column) {
        case 0: {
            auto* name = new QLabel(child ? child->name.value_or(QString()) +
                                                (inwareshStockHasText(child->partName)
                                                     ? QStringLiteral(" · ") + *child->partName
                                                     : QString())
                                          : QString());
            name->setObjectName(QStringLiteral("inwareshStockMaterialName_%1").arg(r));
            name->setContentsMargins(6, 0, 6, 0);
            return name;
        }
        case 1: {
            auto* stock = new QLabel(child ? _units.amountToStringByUnit(child->stockAmount, child->unitId, 6)
                                           : QString());
            stock->setObjectName(QStringLiteral("inwareshStockMaterialStock_%1").arg(r));
            stock->setContentsMargins(6, 0, 6, 0);
            return stock;
        }
        case 2: {
            if (!child)
                return new QWidget();
            IssuedMaterialAmount::Config config;
            config.issuedText = _units.amountToStringByUnit(
                child->getDistributedAmount(_in.node->id, _record->partnerId), child->unitId, 6);
            config.report = _record;
            config.line = std::shared_ptr<const StockConvertVo>(_record, &row);
            config.material = child;
            config.revision = &_materialRevision;
            config.checkShortage =
                !(ProductionReportLogic::isOutsource(*_in.node) && !inwareshStockHasText(_record->partnerId));
            auto* issued = new IssuedMaterialAmount(std::move(config), _units);
            issued->setObjectName(QStringLiteral("inwareshStockIssued_%1").arg(r));
            return issued;
        }
        case 3: {
            auto* input = new InputUnitNumber2(consumeConfig(r));
            input->setObjectName(QStringLiteral("inwareshStockConsume_%1").arg(r));
            return input;
        }
        default: {
            if (!child)
                return new QWidget();
            const bool direct = _record->materialSourceType == QStringLiteral("D");
            SelectReadyBatchConfig config;
            config.batchId = row.batchId;
            config.focusBatchId = _in.focusBatchId;
            config.unitId = child->unitId;
            config.stockType = 0;
            config.batches = _batchDao;
            config.batchList =
                direct ? inwareshStockEntries(child->getDistributedList(_record->partnerId, row.targetNodeId))
                       : inwareshStockEntries(child->allStockBatchList);
            config.onChanged = [this, r](const std::optional<QString>& batchId) {
                if (!_record->convertList || r >= static_cast<int>(_record->convertList->size()))
                    return;
                (*_record->convertList)[static_cast<std::size_t>(r)].batchId = batchId;
                QPointer<InwareshStockDialog> self(this);
                QTimer::singleShot(0, this, [self] {
                    if (self)
                        self->bumpMaterialRevision();
                });
            };
            config.onBatchChanged = [this, r](const StockEntryPtr& batch) {
                if (r < static_cast<int>(_materialBatchList.size()))
                    _materialBatchList[static_cast<std::size_t>(r)] = batch;
                recomputeLinkableBatches();
            };
            auto* picker = new SelectReadyBatch(std::move(config));
            picker->setObjectName(child->id.value_or(QString()) +
                                  (direct ? QStringLiteral("_convert") : QStringLiteral("_alloc")));
            return picker;
        }
    }
}

// ---- saving ---------------------------------------------------------------------------------

bool InwareshStockDialog::prepareTagSplit() {
    if (!_tagController->splitSourceTag()) {
        _record->tagSplit.reset();
        return true;
    }
    const std::optional<BizTagSplitVo> split = _tagController->buildTagSplit();
    if (!split) {
        InfoUtils::warning(QStringLiteral("标签拆分数据不完整，请检查数量和单位"));
        return false;
    }
    _record->tagSplit = std::make_shared<BizTagSplitVo>(*split);
    return true;
}

void InwareshStockDialog::handReceipt() {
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
    if (inwareshStockHasText(_record->taskId))
        fields.task = NodeTaskOperation::reported(*_record->taskId, amount);
    _in.onOperationReceipt(
        NodeOperationReceipt(_nodeId, NodeOperationType::productionFeedback, std::move(fields)));
}

QCoro::Task<bool> InwareshStockDialog::save() {
    QPointer<InwareshStockDialog> self(this);
    // 1. The fields.
    if (DecimalFormBox* box = _numberInput->formBox(); box && !box->validate())
        co_return false;
    // 2. The process rows.
    if (const QString refusal = ProductionReportLogic::validateRows(*_record, _taskContent.loading());
        !refusal.isNull()) {
        InfoUtils::error(refusal);
        co_return false;
    }
    // 3. Going on without a task.
    if (FlowFormSteps::shouldAskWithoutTask(false, _in.task != nullptr, *_record, _taskCount)) {
        auto question = confirmDesktopSubmitWithoutTask(this, _taskCount);
        const bool goOn = co_await std::move(question);
        if (!self || !goOn)
            co_return false;
    }
    // 4. The tag split.
    if (!prepareTagSplit())
        co_return false;
    // 5.
    _record->allocType = _allocType;
    applyTaskContext();
    refresh();
    // 6.
    const QString nodeId = _nodeId;
    const std::shared_ptr<StockAllocationVo> record = _record;
    auto pending = CommonDao::doSave(QStringLiteral("biz/allocation/w/insert_rs.do"), *record);
    const CommonMessage reply = co_await std::move(pending);
    // 7. Only for the same node, on a live form.
    if (!self || !alive() || _nodeId != nodeId || _record != record)
        co_return false;
    // 8.
    if (!reply.success) {
        refresh();
        co_return false;
    }
    // 9.
    InfoUtils::success(reply.message);
    // 10.
    if (!self || !alive())
        co_return false;
    handReceipt();
    completeWorkspaceControl(this, QVariant(true));
    co_return true;
}
