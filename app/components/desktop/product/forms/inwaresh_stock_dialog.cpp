#include "components/desktop/product/forms/inwaresh_stock_dialog.h"

#include "components/common/product/grouped_reporting.h"
#include "components/common/product/issued_material.h"
#include "components/common/product/node_operation_amounts.h"
#include "components/common/product/node_operation_receipt.h"
#include "components/desktop/product/forms/check_batch_link.h"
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
#include "components/desktop/product/forms/flow_form_layout.h"
#include "components/desktop/product/forms/flow_form_save.h"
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
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>

namespace {

bool inwareshStockHasText(const std::optional<QString>& value) {
    return value && !value->isEmpty();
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
    : QWidget(parent)
    , _s(std::make_unique<ProductionReportSession>(std::move(inputs), clock, this,
                                                   [this] { return alive(); }))
    , _in(_s->inputs())
    , _clock(clock)
    , _units(_s->units()) {
    setObjectName(QStringLiteral("inwareshStockDialog"));
    setMaximumWidth(1480);
    buildStatic();
    connect(&_s->materialRevision(), &ValueNotifierBase::changed, this, [this] { refreshBatchArea(); });
    connect(_s.get(), &ProductionReportSession::changed, this, [this] { refresh(); });
    connect(_s.get(), &ProductionReportSession::childrenArrived, this, &InwareshStockDialog::childrenArrived);
    connect(_s.get(), &ProductionReportSession::taskContentArrived, this,
            &InwareshStockDialog::taskContentArrived);
    _s->start();
    refresh();
}

InwareshStockDialog::~InwareshStockDialog() {
    // The binder goes before the controller it works on.
    delete _binder;
    _binder = nullptr;
}

QSize InwareshStockDialog::sizeHint() const {
    // The body scrolls: the dialog takes the screen height less 360.
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    const int tall = screen ? screen->availableGeometry().height() - 360 : 0;
    return {1480, tall > 0 ? tall : QWidget::sizeHint().height()};
}

bool InwareshStockDialog::alive() const {
    return flowFormDialogAlive(this);
}

// ---- the worker's edits ---------------------------------------------------------------------

void InwareshStockDialog::quantityChanged(const std::optional<Decimal>& quantity,
                                          const std::optional<QString>& unitId) {
    _s->quantityChanged(quantity, unitId);
}

void InwareshStockDialog::rowQualifiedChanged(int row, const std::optional<Decimal>& value) {
    _s->rowQualifiedChanged(row, value);
}

void InwareshStockDialog::rowBadChanged(int row, const std::optional<Decimal>& value) {
    _s->rowBadChanged(row, value);
}

void InwareshStockDialog::groupChosen(qint64 groupNo) {
    _s->groupChosen(groupNo);
}

void InwareshStockDialog::taskChosen(std::shared_ptr<TaskVo> task) {
    _s->taskChosen(std::move(task));
}

void InwareshStockDialog::calculateNumberByWeight() {
    _s->calculateNumberByWeight();
}

void InwareshStockDialog::tagsChanged(const BizTagList& tags) {
    _s->tagsChanged(tags);
}

void InwareshStockDialog::tagAppended(const BizTagList& tags) {
    _s->tagAppended(tags);
}

// ---- the screen -----------------------------------------------------------------------------

void InwareshStockDialog::buildStatic() {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    CommonDialogTitle::Config title;
    title.title = _s->title();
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
        config.nodeId = _s->nodeId();
        config.curTaskId = _s->record()->taskId;
        QPointer<InwareshStockDialog> self(this);
        config.onChanged = [self](const std::shared_ptr<TaskVo>& chosen) {
            if (self)
                self->taskChosen(chosen);
        };
        config.onLoaded = [self](int count) {
            if (self)
                self->_s->setTaskCount(count);
        };
        task = new SelectTasks(std::move(config), _clock);
        task->setObjectName(QStringLiteral("inwareshStockTaskPicker"));
    }
    first->addWidget(flowFormField(QStringLiteral("派工单"), task, false, content), 6);
    const QDateTime filled =
        QDateTime(QDate::fromString(_s->record()->filledDate.value_or(QString()), Qt::ISODate), QTime(0, 0));
    auto* date = new FormDatePicker(filled, [this](const QDateTime& value) {
        _s->record()->filledDate = DateFormatUtils::formatToDate(value);
    });
    date->setObjectName(QStringLiteral("inwareshStockFilledDate"));
    first->addWidget(flowFormField(QStringLiteral("填报日期"), date, false, content), 4);
    DictionaryComboBoxConfig source;
    source.type = QStringLiteral("biz_materials_source_type");
    source.value = _s->record()->materialSourceType;
    source.enabled = _s->allowPredecessorStock();
    source.onChanged = [this](const std::optional<DictionaryVo>& entry) {
        if (entry)
            _s->materialSourceChosen(entry->value);
    };
    _materialSource = new DictionaryComboBox(std::move(source));
    _materialSource->setObjectName(QStringLiteral("inwareshStockMaterialSource"));
    first->addWidget(flowFormField(QStringLiteral("物料来源"), _materialSource, true, content), 4);
    _body->addLayout(first);

    // Row 2: the batch area.
    _batchArea = new QWidget(content);
    _batchLayout = new QVBoxLayout(_batchArea);
    _batchLayout->setContentsMargins(0, 0, 0, 0);
    _batchLoading = new QLabel(QStringLiteral("正在加载批次..."), _batchArea);
    _batchLoading->setObjectName(QStringLiteral("inwareshStockBatchLoading"));
    _batchLoading->setStyleSheet(QStringLiteral("color:#909399"));
    _batchLayout->addWidget(_batchLoading);
    _body->addWidget(flowFormField(QStringLiteral("批次"), _batchArea, false, content));

    // Row 3: count, weight, shelf, memo.
    auto* third = new QHBoxLayout();
    third->setSpacing(12);
    InputUnitNumberConfig number;
    number.amount = _s->record()->number;
    number.unitId = _s->record()->unitId;
    number.compareUnitId = _in.node->unitId;
    number.chainUnitId = _in.node->unitId;
    number.isRequired = true;
    number.onChanged = [this](const std::optional<Decimal>& amount, const std::optional<QString>& unitId) {
        quantityChanged(amount, unitId);
    };
    _numberInput = new InputUnitNumber2(std::move(number));
    _numberInput->setObjectName(QStringLiteral("inwareshStockNumber"));
    auto* numberField = flowFormField(QStringLiteral("合格数"), _numberInput, true, content);
    third->addWidget(numberField, 3);

    _weightFields = new QWidget(content);
    _weightFields->setObjectName(QStringLiteral("inwareshStockWeight"));
    auto* weights = new QHBoxLayout(_weightFields);
    weights->setContentsMargins(0, 0, 0, 0);
    weights->setSpacing(12);
    InputUnitNumberConfig single;
    single.amount = _s->singleWeight();
    single.unitId = _s->singleWeightUnit();
    single.unitType = QStringLiteral("W");
    single.onChanged = [this](const std::optional<Decimal>& amount, const std::optional<QString>& unitId) {
        _s->setSingleWeight(amount, unitId);
        refresh();
    };
    auto* singleInput = new InputUnitNumber2(std::move(single));
    singleInput->setObjectName(QStringLiteral("inwareshStockSingleWeight"));
    weights->addWidget(flowFormField(QStringLiteral("只重"), singleInput, false, _weightFields), 2);
    auto* weightBox = new QWidget(_weightFields);
    auto* weightRow = new QHBoxLayout(weightBox);
    weightRow->setContentsMargins(0, 0, 0, 0);
    InputUnitNumberConfig weight;
    weight.amount = _s->record()->secNumber;
    weight.unitId = _s->record()->secUnitId;
    weight.unitType = QStringLiteral("W");
    weight.onChanged = [this](const std::optional<Decimal>& amount, const std::optional<QString>& unitId) {
        _s->record()->secNumber = amount;
        _s->record()->secUnitId = unitId;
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
    weights->addWidget(flowFormField(QStringLiteral("重量"), weightBox, false, _weightFields), 3);
    third->addWidget(_weightFields, 5);
    _weightSpacer = new QWidget(content);
    third->addWidget(_weightSpacer, 5);

    SelectMasterDataConfig shelf;
    shelf.value = _s->record()->shelfId;
    // The node's managed area is the store its shelves belong to.
    shelf.warehsId = _in.node->managedAreaId;
    shelf.onChanged = [this](const BasicLocalVoPtr& choice) {
        _s->record()->shelfId = choice ? choice->id : std::nullopt;
        _s->applyTaskContext();
        refresh();
    };
    auto* shelfPicker = new SelectShelf(std::move(shelf));
    shelfPicker->setObjectName(QStringLiteral("inwareshStockShelf"));
    third->addWidget(flowFormField(QStringLiteral("库位"), shelfPicker, false, content), 2);
    auto* memo = new QLineEdit(content);
    memo->setObjectName(QStringLiteral("inwareshStockMemo"));
    connect(memo, &QLineEdit::textChanged, this, [this](const QString& text) {
        _s->record()->memo = text.isEmpty() ? std::nullopt : std::optional<QString>(text);
    });
    third->addWidget(flowFormField(QStringLiteral("备注"), memo, false, content), 2);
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
    _binder = new BizTagBinder(*_binderServices, binderOptions(), _s->tagController(), content);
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
    actions.allocationVo = _s->record();
    actions.children = _s->children();
    actions.revision = &_s->materialRevision();
    actions.onChildrenRefreshed = [self](std::vector<std::shared_ptr<StockVo>> reloaded) {
        if (self)
            self->_s->materialsReloaded(reloaded);
    };
    actions.submitButton = _button;
    actions.historyToggle = _historyButton;
    actions.isReturn = false;
    _actions = new ReportingMaterialActions(std::move(actions), {}, _units, this);
    _actions->setObjectName(QStringLiteral("inwareshStockMaterialActions"));
    layout->addWidget(_actions);
}

BizTagBinderOptions InwareshStockDialog::binderOptions() {
    BizTagBinderOptions options = _s->binderOptions();
    // Labels carry the report's batch.
    flowFormPrintLabelsWithRecord(options, this, _s->record(), _binderServices.get());
    options.printEnabled = true;
    options.qrCreateEnabled = true;
    return options;
}

void InwareshStockDialog::refresh() {
    const bool weightUnit = _units.getUnitType(_s->record()->unitId) == QStringLiteral("W");
    _weightFields->setVisible(!weightUnit);
    _weightSpacer->setVisible(weightUnit);
    if (auto* calculate = findChild<QToolButton*>(QStringLiteral("inwareshStockCalculate")))
        calculate->setEnabled(_s->singleWeight() && *_s->singleWeight() > Decimal(0));

    InputUnitNumberConfig number;
    number.amount = _s->record()->number;
    number.unitId = _s->record()->unitId;
    number.compareUnitId = _in.node->unitId;
    number.chainUnitId = _in.node->unitId;
    number.isRequired = true;
    if (_in.node->watingAmount > Decimal(0)) {
        const Decimal waiting = _units.byAmount(_in.node->watingAmount, _s->record()->unitId, 4);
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
        if (flowFormBinderOptionsChanged(options, shown) || options.splitSourceType != shown.splitSourceType)
            _binder->setOptions(std::move(options), _s->tagController());
    }
    refreshProcessSection();
    refreshMaterialTable();
    refreshBatchArea();
    if (_actions)
        _actions->setChildren(_s->children());
    refreshHistory();
    Q_EMIT refreshed();
}

void InwareshStockDialog::refreshHistory() {
    _historyButton->setText(_showHistory ? QStringLiteral("关闭历史记录") : QStringLiteral("查看历史记录"));
    const bool wanted = _showHistory && !_s->nodeId().isEmpty() && !_s->allocType().isEmpty();
    if (wanted && !_history) {
        _history = new FeedbackHistoryList(_s->nodeId(), _s->allocType(), _clock, this);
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
        if (_s->childrenLoaded() && !_batchReadyScheduled) {
            _batchReadyScheduled = true;
            QPointer<InwareshStockDialog> self(this);
            QTimer::singleShot(0, this, [self] {
                if (!self || !self->alive())
                    return;
                self->_batchAreaReady = true;
                self->_s->bumpMaterialRevision();
            });
        }
        return;
    }
    _batchLoading->setVisible(false);
    const bool linker = !_s->linkableBatches().empty();
    if (_batchControl && linker == _batchShowsLinker) {
        if (auto* batchLinker = qobject_cast<BatchLinker*>(_batchControl)) {
            BatchLinkerConfig config;
            config.nodeId = _s->nodeId();
            config.unitId = _in.node->unitId.value_or(QString());
            config.batchList = _s->linkableBatches();
            config.onChanged = [this](const BatchLinkDecision& decision) {
                _s->linkBatch(decision.batch, decision.expandByBatchId, decision.memo, decision.suffix);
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
        config.nodeId = _s->nodeId();
        config.unitId = _in.node->unitId.value_or(QString());
        config.batchList = _s->linkableBatches();
        config.onChanged = [this](const BatchLinkDecision& decision) {
            _s->linkBatch(decision.batch, decision.expandByBatchId, decision.memo, decision.suffix);
        };
        _batchControl = new BatchLinker(std::move(config), _batchArea);
        _batchControl->setObjectName(QStringLiteral("inwareshStockBatchLinker"));
    } else {
        SelectPhysicalBatchRouteConfig config;
        config.nodeId = _s->nodeId();
        config.itemId = _s->record()->belongItemId;
        config.routeNodeIds = _in.physicalBatchRouteNodeIds;
        config.batchId = _s->record()->batchId;
        config.placeholder = QStringLiteral("请选择批次");
        config.onInit = [this] { _s->record()->expandByBatchId.reset(); };
        config.onChanged = [this](const std::shared_ptr<MatBatchVo>& batch) {
            _s->record()->batchId = batch ? batch->id : std::nullopt;
            _s->record()->batchCode = batch ? std::optional<QString>(batch->code) : std::nullopt;
            _s->record()->expandByBatchId.reset();
        };
        _batchControl = new SelectPhysicalBatchRoute(std::move(config), _clock, _batchArea);
        _batchControl->setObjectName(QStringLiteral("inwareshStockBatchRoute"));
        // Made now: the route picker clears a derived batch at once.
        _s->record()->expandByBatchId.reset();
    }
    _batchLayout->addWidget(_batchControl);
}

void InwareshStockDialog::refreshProcessSection() {
    const bool rows = _s->record()->feedbackList.has_value() && !_s->record()->feedbackList->empty();
    _processSection->setVisible(rows);
    // The group choice: only without a task, on an "RS" report of a node with two groups or more.
    QLayout* groupLayout = _groupBox->layout();
    while (QLayoutItem* item = groupLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const auto choices = ProductionReportLogic::groupChoices(*_in.node, *_s->record());
    if (!choices.empty()) {
        auto* group = new QComboBox(_groupBox);
        group->setObjectName(QStringLiteral("inwareshStockGroup"));
        for (const auto& [value, label] : choices)
            group->addItem(label, QVariant::fromValue(value));
        const qint64 current = _s->record()->groupNo.value_or(1);
        group->setCurrentIndex(std::max(0, group->findData(QVariant::fromValue(current))));
        connect(group, &QComboBox::activated, this, [this, group](int index) {
            const qint64 value = group->itemData(index).toLongLong();
            QTimer::singleShot(0, this, [this, value] { groupChosen(value); });
        });
        groupLayout->addWidget(group);
    }
    const int count = rows ? static_cast<int>(_s->record()->feedbackList->size()) : 0;
    QString keys;
    for (int r = 0; r < count; ++r) {
        const ProcessFeedbackVo& row = (*_s->record()->feedbackList)[static_cast<std::size_t>(r)];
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
        const ProcessFeedbackVo& row = (*_s->record()->feedbackList)[static_cast<std::size_t>(r)];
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
    const ProcessFeedbackVo& row = (*_s->record()->feedbackList)[static_cast<std::size_t>(r)];
    auto at = [this, r]() -> ProcessFeedbackVo* {
        if (!_s->record()->feedbackList || r >= static_cast<int>(_s->record()->feedbackList->size()))
            return nullptr;
        return &(*_s->record()->feedbackList)[static_cast<std::size_t>(r)];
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
            if (!_s->hasProductPriceW())
                return noRight(QStringLiteral("inwareshStockPrice_%1"));
            return decimal(
                row.singlePrice, price(row.referenceUnitPrice),
                [at](const std::optional<Decimal>& value) {
                    if (ProcessFeedbackVo* current = at())
                        current->singlePrice = value;
                },
                QStringLiteral("inwareshStockPrice_%1"));
        default:
            if (!_s->hasProductPriceW())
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
    _materialSection->setVisible(_s->record()->convertList.has_value());
    const QString sourceType = _s->record()->materialSourceType.value_or(QString());
    const int count = _s->record()->convertList ? static_cast<int>(_s->record()->convertList->size()) : 0;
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
    const StockConvertVo& row = (*_s->record()->convertList)[static_cast<std::size_t>(r)];
    const std::shared_ptr<StockVo> child =
        r < static_cast<int>(_s->children().size()) ? _s->children()[static_cast<std::size_t>(r)] : nullptr;
    InputUnitNumberConfig config;
    // Consumption is stored negative and shown positive.
    config.amount = row.number ? std::optional<Decimal>(-*row.number) : std::nullopt;
    config.unitId = row.unitId;
    config.compareUnitId = child ? child->unitId : std::nullopt;
    config.chainUnitId = config.compareUnitId;
    config.onChanged = [this, r](const std::optional<Decimal>& amount, const std::optional<QString>& unitId) {
        if (!_s->record()->convertList || r >= static_cast<int>(_s->record()->convertList->size()))
            return;
        StockConvertVo& current = (*_s->record()->convertList)[static_cast<std::size_t>(r)];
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
        r < static_cast<int>(_s->children().size()) ? _s->children()[static_cast<std::size_t>(r)] : nullptr;
    const StockConvertVo& row = (*_s->record()->convertList)[static_cast<std::size_t>(r)];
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
                child->getDistributedAmount(_in.node->id, _s->record()->partnerId), child->unitId, 6);
            config.report = _s->record();
            config.line = std::shared_ptr<const StockConvertVo>(_s->record(), &row);
            config.material = child;
            config.revision = &_s->materialRevision();
            config.checkShortage = !(ProductionReportLogic::isOutsource(*_in.node) &&
                                     !inwareshStockHasText(_s->record()->partnerId));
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
            const bool direct = _s->record()->materialSourceType == QStringLiteral("D");
            SelectReadyBatchConfig config;
            config.batchId = row.batchId;
            config.focusBatchId = _in.focusBatchId;
            config.unitId = child->unitId;
            config.stockType = 0;
            config.batches = _s->batchDao();
            config.batchList = direct ? inwareshStockEntries(child->getDistributedList(
                                            _s->record()->partnerId, row.targetNodeId))
                                      : inwareshStockEntries(child->allStockBatchList);
            config.onChanged = [this, r](const std::optional<QString>& batchId) {
                if (!_s->record()->convertList || r >= static_cast<int>(_s->record()->convertList->size()))
                    return;
                (*_s->record()->convertList)[static_cast<std::size_t>(r)].batchId = batchId;
                QPointer<InwareshStockDialog> self(this);
                QTimer::singleShot(0, this, [self] {
                    if (self)
                        self->_s->bumpMaterialRevision();
                });
            };
            config.onBatchChanged = [this, r](const StockEntryPtr& batch) {
                _s->materialBatchPicked(r, batch);
            };
            auto* picker = new SelectReadyBatch(std::move(config));
            picker->setObjectName(child->id.value_or(QString()) +
                                  (direct ? QStringLiteral("_convert") : QStringLiteral("_alloc")));
            return picker;
        }
    }
}

// ---- saving ---------------------------------------------------------------------------------

QCoro::Task<bool> InwareshStockDialog::save() {
    QPointer<InwareshStockDialog> self(this);
    // 1. The fields.
    if (DecimalFormBox* box = _numberInput->formBox(); box && !box->validate())
        co_return false;
    // 2. The process rows.
    if (const QString refusal = _s->refusal(); !refusal.isNull()) {
        InfoUtils::error(refusal);
        co_return false;
    }
    // 3. Going on without a task.
    if (_s->mustAskWithoutTask()) {
        auto question = confirmDesktopSubmitWithoutTask(this, _s->taskCount());
        const bool goOn = co_await std::move(question);
        if (!self || !goOn)
            co_return false;
    }
    // 4. The tag split.
    if (!_s->prepareTagSplit())
        co_return false;
    // 5.
    _s->prepareForSave();
    refresh();
    // 6.-10.
    const QString nodeId = _s->nodeId();
    const std::shared_ptr<StockAllocationVo> record = _s->record();
    FlowFormSaveStep step;
    step.path = QStringLiteral("biz/allocation/w/insert_rs.do");
    step.body = record->toJson();
    // 7. Only for the same node, on a live form.
    step.current = [this, nodeId, record] { return alive() && _s->nodeId() == nodeId && _s->record() == record; };
    step.refused = [this] { refresh(); };
    step.followUp = [this](const CommonMessage& reply) {
        return offerQuickTaskAfterSave(this, _s->nodeId(), reply, *_s->record(), _s->linkedBatch());
    };
    step.shown = [this] { return alive(); };
    auto saving = runFlowFormDialogSave(this, std::move(step));
    co_return co_await std::move(saving);
}
