#include "components/mobile/workbenches/forms/add_task_form_mobile.h"

#include "components/common/external/external_task_cycle_fields.h"
#include "components/common/workbenches/add_task_form_parts.h"
#include "components/common/workbenches/task_tooling_selection.h"
#include "components/desktop/basic/input_unit_number.h"
#include "components/desktop/basic/select_master_data.h"
#include "components/desktop/common/simple_inputs.h"
#include "components/desktop/navigation/navigator.h"
#include "components/desktop/navigation/route_page_registry.h"
#include "components/desktop/product/forms/flow_form_layout.h"
#include "components/desktop/product/tag/biz_tag_binder_logic.h"
#include "components/mobile/common/form/base_local_select.h"
#include "components/mobile/common/form/batch/select_stock_batch_mobile.h"
#include "components/mobile/common/form/form_label_mobile.h"
#include "components/mobile/common/form/task/save_confirmations.h"
#include "components/mobile/common/form/text_input_mobile.h"
#include "components/mobile/common/form/vm_date_picker_mobile.h"
#include "components/mobile/common/inputunit/input_unit_price_mobile.h"
#include "components/mobile/product/forms/inwarehs_mobile_sections.h"
#include "components/mobile/product/tag/biz_tag_binder_mobile.h"
#include "components/mobile/product/tag/biz_tag_stock_bind_page_mobile.h"
#include "components/mobile/workbenches/grouped_task_schedule.h"
#include "model/biz/process/base_process_vo.h"
#include "model/biz/stock_allocation_vo.h"
#include "model/biz/stock_vo.h"
#include "model/biz/task_vo.h"
#include "state/local_unit_bloc.h"
#include "utils/app_clock.h"
#include "utils/detached_task.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

namespace {

QWidget* addTaskMobileDateTime(const QString& name, std::optional<IsoDateTime>* field, bool required, AppClock& clock) {
    VmDateTimePickerMobile::Config config;
    if (*field)
        config.value = (*field)->toDateTime();
    config.required = required;
    config.onChanged = [field](const std::optional<QDateTime>& picked) {
        *field = picked ? std::optional<IsoDateTime>(IsoDateTime::fromDateTime(*picked)) : std::nullopt;
    };
    auto* picker = new VmDateTimePickerMobile(std::move(config), clock);
    picker->setObjectName(name);
    return picker;
}

// A required field: its title marked, its message under it. The mark is explicit because not
// every input knows it is required (the quantity and date inputs do not).
QWidget* addTaskMobileField(const QString& label, QWidget* field, bool failed, const QString& message) {
    if (!failed)
        return new FormLabelMobile(label, field, false, true);
    auto* box = new QWidget();
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(new FormLabelMobile(label, field, false, true));
    auto* error = new QLabel(message, box);
    error->setObjectName(QStringLiteral("add-task-mobile-error"));
    error->setStyleSheet(QStringLiteral("color:#d9363e;"));
    column->addWidget(error);
    return box;
}

}  // namespace

AddTaskFormMobile::AddTaskFormMobile(AddTaskFormInputs inputs, AppClock& clock, QWidget* parent)
    : QWidget(parent), _clock(clock) {
    setObjectName(QStringLiteral("add-task-form-mobile"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("QWidget#add-task-form-mobile{background:#F3F4F6;}"));
    _model = std::make_unique<AddTaskFormModel>(std::move(inputs), clock, this, [this] { return shown(); }, true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("add-task-mobile-bar"));
    bar->setAttribute(Qt::WA_StyledBackground);
    bar->setStyleSheet(QStringLiteral("QWidget#add-task-mobile-bar{background:white;}"));
    auto* barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(8, 6, 8, 6);
    auto* back = new QPushButton(QStringLiteral("‹"), bar);
    back->setObjectName(QStringLiteral("add-task-mobile-back"));
    back->setFlat(true);
    back->setFixedSize(36, 36);
    connect(back, &QPushButton::clicked, this, [this] {
        if (Navigator* navigator = Navigator::of(this))
            navigator->maybePop();
    });
    auto* heading = new QLabel(title(), bar);
    heading->setObjectName(QStringLiteral("add-task-mobile-title"));
    heading->setAlignment(Qt::AlignCenter);
    heading->setStyleSheet(QStringLiteral("font-size:17px;font-weight:600"));
    barLayout->addWidget(back);
    barLayout->addWidget(heading, 1);
    barLayout->addSpacing(36);
    layout->addWidget(bar);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* holder = new QWidget(scroll);
    holder->setObjectName(QStringLiteral("add-task-mobile-holder"));
    holder->setStyleSheet(QStringLiteral("QWidget#add-task-mobile-holder{background:#F3F4F6;}"));
    _body = new QVBoxLayout(holder);
    _body->setContentsMargins(0, 0, 0, 0);
    scroll->setWidget(holder);
    layout->addWidget(scroll, 1);

    QPointer<AddTaskFormMobile> self(this);
    auto queue = [self] {
        if (!self || self->_rebuildQueued)
            return;
        self->_rebuildQueued = true;
        QTimer::singleShot(0, self.data(), [self] {
            if (self)
                self->rebuild();
        });
    };
    connect(_model.get(), &AddTaskFormModel::changed, this, queue);
    BizTagStockBindPageMobile::Services services = BizTagStockBindPageMobile::Services::fromApp(this);
    _model->listenForCards(services.scanHub, QStringLiteral("add_task_form_mobile_outwarehs"),
                           [self] { return self && self->isVisible(); });
    rebuild();
    _model->start();
}

AddTaskFormMobile::~AddTaskFormMobile() {
    _closed = true;
    flowFormReleaseFocus(this);
    // The panels go before the controllers they work on.
    delete _content;
    _content = nullptr;
}

bool AddTaskFormMobile::shown() const {
    return !_closed;
}

QString AddTaskFormMobile::title() const {
    if (_model->purchase())
        return QStringLiteral("派发采购工单");
    return _model->outsource() ? QStringLiteral("派发委外工单") : QStringLiteral("派发工单");
}

void AddTaskFormMobile::rebuild() {
    _rebuildQueued = false;
    flowFormReleaseFocus(_body->parentWidget());
    delete _content;
    _content = new QWidget(_body->parentWidget());
    _body->addWidget(_content);
    AddTaskFormModel& m = *_model;
    TaskVo* task = &m.task();
    auto* column = new QVBoxLayout(_content);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(0);
    // 1.
    if (m.inputs().callout) {
        auto* callout = new QLabel(*m.inputs().callout, _content);
        callout->setObjectName(QStringLiteral("add-task-mobile-callout"));
        callout->setWordWrap(true);
        column->addWidget(callout);
    }
    // 2.
    column->addWidget(buildTaskCard());
    // 3. The task date fields: only the actual start.
    TaskDateFields::Config dates;
    dates.task = task;
    dates.mobile = true;
    dates.clock = &_clock;
    auto* dateFields = new TaskDateFields(std::move(dates), _content);
    dateFields->setObjectName(QStringLiteral("add-task-mobile-dates"));
    column->addWidget(dateFields);
    // 4.
    if (task->groupNo || (task->processList && !task->processList->empty())) {
        GroupedTaskScheduleMobile::Config schedule;
        schedule.schedule.task = task;
        schedule.schedule.nodeType = m.node().type;
        schedule.schedule.groups = m.processGroups();
        schedule.schedule.groupRowAllowed = false;
        schedule.schedule.groupControl = addTaskGroupControl(m, QStringLiteral("add-task-mobile-group"));
        schedule.schedule.groupNo = task->groupNo;
        schedule.schedule.processes = task->processList.value_or(std::vector<TaskProcessVo>());
        schedule.schedule.onChanged = [] {};
        if (taskToolingVisibleFor(*task)) {
            AddTaskFormModel* model = _model.get();
            schedule.toolingControl = [model](QWidget* parent) {
                return addTaskToolingSelection(*model, true, QStringLiteral("add-task-mobile-tooling"), parent);
            };
        }
        auto* card = new GroupedTaskScheduleMobile(std::move(schedule), _content);
        column->addWidget(card);
    }
    // 5.
    if (!m.rows().empty())
        column->addWidget(buildMaterialCardList());
    // 6.
    if (m.taskTagBindEnabled()) {
        BizTagStockBindPageMobile::Services services = BizTagStockBindPageMobile::Services::fromApp(this);
        auto* binder = new BizTagBinderMobile(services.binder, m.taskBinderOptions(), m.taskController());
        binder->setObjectName(QStringLiteral("add-task-mobile-task-tags"));
        auto* card = new InwarehsMobileCard(QStringLiteral("派工单标签"), QIcon(), {binder});
        card->setObjectName(QStringLiteral("add-task-mobile-task-tag-card"));
        column->addWidget(card);
    }
    // 7.
    _submit = new QPushButton(m.saving() ? QStringLiteral("保存中...") : QStringLiteral("保存"), _content);
    _submit->setObjectName(QStringLiteral("add-task-mobile-save"));
    _submit->setMinimumHeight(44);
    _submit->setEnabled(!m.saving());
    _submit->setStyleSheet(QStringLiteral(
        "QPushButton{background:#409EFF;color:white;border:none;border-radius:6px;font-size:16px}"
        "QPushButton:disabled{background:#A0CFFF}"));
    connect(_submit, &QPushButton::clicked, this, [this] {
        QPointer<AddTaskFormMobile> self(this);
        startDetached([](QPointer<AddTaskFormMobile> page) -> QCoro::Task<> {
            if (!page)
                co_return;
            auto pending = page->submit();
            co_await std::move(pending);
        }(self));
    });
    column->addSpacing(12);
    column->addWidget(_submit);
    column->addStretch(1);
}

QWidget* AddTaskFormMobile::buildTaskCard() {
    AddTaskFormModel& m = *_model;
    TaskVo* task = &m.task();
    const StockVo& node = m.node();
    const QStringList errors = m.fieldErrors();
    QList<QWidget*> rows;
    TextInputMobileConfig code;
    code.hintText = QStringLiteral("默认自动生成");
    code.text = task->code;
    code.onChanged = [task](const QString& text) { task->code = text; };
    auto* codeInput = new TextInputMobile(std::move(code));
    codeInput->setObjectName(QStringLiteral("add-task-mobile-code"));
    rows << new FormLabelMobile(QStringLiteral("单号"), codeInput);

    BaseLocalSelectOptions item;
    item.value = task->belongItemId;
    item.isRequired = true;
    const QStringList choices = m.itemChoices();
    item.voTest = [choices](const BasicLocalVoPtr& vo) { return vo && vo->id && choices.contains(*vo->id); };
    item.onChanged = [task](const BasicLocalVoPtr& picked) { task->belongItemId = picked ? picked->id : std::nullopt; };
    auto* itemPicker = new BaseLocalSelect(QStringLiteral("所属产品"), QStringLiteral("item"), std::move(item));
    itemPicker->setObjectName(QStringLiteral("add-task-mobile-item"));
    rows << addTaskMobileField(QStringLiteral("所属产品"), itemPicker, errors.contains(QStringLiteral("belongItemId")),
                               QStringLiteral("请选择"));

    InputUnitNumberConfig number = addTaskNumberConfig(m);
    number.isRequired = true;
    AddTaskFormModel* model = _model.get();
    auto* numberInput = new InputUnitNumber2(std::move(number));
    numberInput->setObjectName(QStringLiteral("add-task-mobile-number"));
    rows << addTaskMobileField(QStringLiteral("目标数"), numberInput, errors.contains(QStringLiteral("number")),
                               QStringLiteral("此字段为必填项"));

    if (!m.external()) {
        auto* dates = new QWidget();
        auto* line = new QHBoxLayout(dates);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(10);
        line->addWidget(addTaskMobileField(QStringLiteral("计划开始时间"),
                                           addTaskMobileDateTime(QStringLiteral("add-task-mobile-planned-start"),
                                                                 &task->plannedStartTime, true, _clock),
                                           errors.contains(QStringLiteral("plannedStartTime")),
                                           QStringLiteral("请选择时间")),
                        1);
        line->addWidget(new FormLabelMobile(QStringLiteral("计划完工"),
                                            addTaskMobileDateTime(QStringLiteral("add-task-mobile-plan-time"),
                                                                  &task->planTime, false, _clock)),
                        1);
        rows << dates;
    }
    BaseLocalSelectOptions owner;
    owner.value = task->ownerId;
    owner.onChanged = [task](const BasicLocalVoPtr& picked) { task->ownerId = picked ? picked->id : std::nullopt; };
    auto* ownerPicker = new BaseLocalSelect(QStringLiteral("负责人"), QStringLiteral("user"), std::move(owner));
    ownerPicker->setObjectName(QStringLiteral("add-task-mobile-owner"));
    rows << new FormLabelMobile(QStringLiteral("负责人"), ownerPicker);
    BaseLocalSelectOptions employe;
    employe.value = task->employeId;
    employe.onChanged = [task](const BasicLocalVoPtr& picked) { task->employeId = picked ? picked->id : std::nullopt; };
    auto* employePicker = new BaseLocalSelect(QStringLiteral("领料员工"), QStringLiteral("employe"), std::move(employe));
    employePicker->setObjectName(QStringLiteral("add-task-mobile-employe"));
    rows << new FormLabelMobile(QStringLiteral("领料员工"), employePicker);
    if (!m.notice().isEmpty()) {
        auto* notice = new QLabel(m.notice());
        notice->setObjectName(QStringLiteral("add-task-mobile-notice"));
        notice->setWordWrap(true);
        notice->setStyleSheet(QStringLiteral("color:#d46b08;"));
        rows << notice;
    }
    if (m.external()) {
        const bool purchase = m.purchase();
        BaseLocalSelectOptions party;
        party.value = purchase ? task->supplierId : task->partnerId;
        party.isRequired = true;
        party.onChanged = [task, purchase](const BasicLocalVoPtr& picked) {
            (purchase ? task->supplierId : task->partnerId) = picked ? picked->id : std::nullopt;
        };
        const QString label = purchase ? QStringLiteral("供应商") : QStringLiteral("加工商");
        auto* partyPicker = new BaseLocalSelect(label, purchase ? QStringLiteral("supplier") : QStringLiteral("partner"),
                                                std::move(party));
        partyPicker->setObjectName(QStringLiteral("add-task-mobile-party"));
        rows << addTaskMobileField(label, partyPicker,
                                   errors.contains(purchase ? QStringLiteral("supplierId") : QStringLiteral("partnerId")),
                                   QStringLiteral("请选择"));
        if (purchase ? m.purchasePriceW() : m.outsourcePriceW()) {
            InputUnitPriceMobileConfig price;
            price.price = task->singlePrice;
            price.priceUnitId = task->pricingUnitId;
            price.itemUnitId = node.unitId;
            price.quantityUnitId = task->unitId;
            price.bizType = purchase ? QStringLiteral("supplier") : QStringLiteral("partner");
            price.traderId = purchase ? task->supplierId : task->partnerId;
            price.targetId = node.id;
            price.onChanged = [model](const std::optional<Decimal>& value, const std::optional<QString>& unit,
                                      const std::optional<QString>& trader, const std::optional<QString>&) {
                model->priceChanged(value, unit, trader);
            };
            auto* priceInput = new InputUnitPriceMobile(std::move(price));
            priceInput->setObjectName(QStringLiteral("add-task-mobile-price"));
            rows << new FormLabelMobile(QStringLiteral("单价"), priceInput);
        } else {
            auto* denied = new QLabel(QStringLiteral("无权限"));
            denied->setObjectName(QStringLiteral("add-task-mobile-price-denied"));
            rows << new FormLabelMobile(QStringLiteral("单价"), denied);
        }
        ExternalTaskCycleFields::Config cycle;
        cycle.task = task;
        cycle.mobile = true;
        cycle.clock = &_clock;
        cycle.onTraderChanged = [model] { Q_EMIT model->changed(); };
        auto* cycleFields = new ExternalTaskCycleFields(std::move(cycle));
        cycleFields->setObjectName(QStringLiteral("add-task-mobile-external-cycle"));
        rows << cycleFields;
    }
    TextInputMobileConfig memo;
    memo.text = task->memo;
    memo.onChanged = [task](const QString& text) { task->memo = text; };
    auto* memoInput = new TextInputMobile(std::move(memo));
    memoInput->setObjectName(QStringLiteral("add-task-mobile-memo"));
    rows << new FormLabelMobile(QStringLiteral("备注"), memoInput);
    auto* card = new InwarehsMobileCard(QStringLiteral("工单信息"), style()->standardIcon(QStyle::SP_FileDialogDetailedView),
                                        rows);
    card->setObjectName(QStringLiteral("add-task-mobile-task-card"));
    return card;
}

QWidget* AddTaskFormMobile::buildMaterialCardList() {
    AddTaskFormModel& m = *_model;
    auto* switches = new QWidget();
    auto* column = new QVBoxLayout(switches);
    column->setContentsMargins(0, 0, 0, 0);
    addTaskMaterialSwitches(m,
                            {QStringLiteral("开启"), QStringLiteral("关闭"), QStringLiteral("绑定标签"),
                             QStringLiteral("add-task-mobile-outwarehs"), QStringLiteral("add-task-mobile-tag-bind")},
                            column, switches);
    QList<QWidget*> items;
    for (int r = 0; r < static_cast<int>(m.rows().size()); ++r)
        items << buildMaterialItem(r);
    auto* card = new InwarehsMobileCard(QStringLiteral("自动领料"), style()->standardIcon(QStyle::SP_ArrowUp), items,
                                        switches);
    card->setObjectName(QStringLiteral("add-task-mobile-materials"));
    return card;
}

QWidget* AddTaskFormMobile::buildMaterialItem(int r) {
    AddTaskFormModel& m = *_model;
    AddTaskFormModel* model = _model.get();
    const StockAllocationVo& line = *m.rows()[static_cast<std::size_t>(r)];
    const std::shared_ptr<StockVo>& material = m.children()[static_cast<std::size_t>(r)];
    const LocalUnitBloc& units = m.units();
    auto* item = new QFrame();
    item->setObjectName(QStringLiteral("add-task-mobile-item-%1").arg(r));
    item->setStyleSheet(QStringLiteral("QFrame#add-task-mobile-item-%1{background:white;border:1px solid #E5E7EB;"
                                       "border-radius:8px;}")
                            .arg(r));
    auto* layout = new QVBoxLayout(item);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(8);
    auto* head = new QHBoxLayout();
    auto* name = new QLabel(material ? material->name.value_or(QString()) : QString(), item);
    name->setStyleSheet(QStringLiteral("font-weight:600"));
    head->addWidget(name, 1);
    const std::optional<Decimal> composition = m.composition(r);
    const std::optional<QString> compositionUnit =
        material && material->connectUnitId ? material->connectUnitId : material ? material->unitId : std::nullopt;
    auto* share = new InwarehsMiniStat(
        QStringLiteral("组成"), composition ? units.amountToStringByUnit(*composition, compositionUnit, 4) : QString(),
        item);
    share->setObjectName(QStringLiteral("add-task-mobile-composition-%1").arg(r));
    share->setMinimumWidth(140);
    head->addWidget(share);
    layout->addLayout(head);
    auto* stats = new InwarehsStockReceiveStats(
        material ? units.amountToStringByUnit(material->stockAmount, material->unitId, 4) : QString(),
        material ? units.amountToStringByUnit(m.issued(r), material->unitId, 4) : QString(), nullptr,
        QStringLiteral("结存"), QStringLiteral("已领"), item);
    stats->setObjectName(QStringLiteral("add-task-mobile-stats-%1").arg(r));
    layout->addWidget(stats);

    auto* quantityInput = new InputUnitNumber2(addTaskRowQuantityConfig(m, r), item);
    quantityInput->setObjectName(QStringLiteral("add-task-mobile-row-number-%1").arg(r));
    layout->addWidget(new FormLabelMobile(QStringLiteral("领料数"), quantityInput));

    if (material && units.getUnitType(line.unitId) != QStringLiteral("W")) {
        InwarehsWeightFieldsConfig weights;
        weights.unitWeight = material->singleWeight;
        weights.unitWeightUnitId = material->singleWeightUnitId;
        weights.weight = line.secNumber;
        weights.weightUnitId = line.secUnitId;
        weights.onUnitWeightChanged = [model, r](const std::optional<Decimal>& amount,
                                                 const std::optional<QString>& unitId) {
            model->rowSingleWeightChanged(r, amount, unitId);
        };
        weights.onWeightChanged = [model, r](const std::optional<Decimal>& amount, const std::optional<QString>& unitId) {
            model->rowWeightChanged(r, amount, unitId);
        };
        if (m.outwarehsEnabled() && material->singleWeight && *material->singleWeight > Decimal(0))
            weights.onCalculate = [model, r] { model->calculateNumberByWeight(r, true); };
        auto* fields = new InwarehsWeightFields(std::move(weights), item);
        fields->setObjectName(QStringLiteral("add-task-mobile-weights-%1").arg(r));
        layout->addWidget(fields);
    }

    SelectReadyBatchMobileConfig batch;
    batch.preferredBatchId = m.inputs().batchId;
    batch.batchId = line.batchId;
    batch.batchs = m.batchCandidates(r);
    batch.unitId = material ? material->unitId : std::nullopt;
    batch.stockType = 0;
    batch.onChanged = [model, r](const std::optional<QString>& batchId) { model->rowBatchChosen(r, batchId); };
    auto* picker = new SelectReadyBatchMobile(std::move(batch), item);
    picker->setObjectName(QStringLiteral("add-task-mobile-batch-") + m.batchPickerKey(r));
    layout->addWidget(new FormLabelMobile(
        m.outwarehsEnabled() ? QStringLiteral("可领批次") : QStringLiteral("已领批次"), picker));

    if (!m.taskTagBindEnabled()) {
        BizTagStockBindPageMobile::Services services = BizTagStockBindPageMobile::Services::fromApp(this);
        // Cards reach the row through the form's consumer.
        services.binder.scanHub = nullptr;
        auto* binder = new BizTagBinderMobile(services.binder, m.rowBinderOptions(r), m.controller(r), item);
        binder->setObjectName(QStringLiteral("add-task-mobile-row-tags-%1").arg(r));
        layout->addWidget(binder);
    }
    return item;
}

QCoro::Task<AddTaskSaveOutcome> AddTaskFormMobile::submit() {
    QPointer<AddTaskFormMobile> self(this);
    auto confirm = [self]() -> QCoro::Task<bool> {
        if (!self)
            co_return false;
        auto asking = confirmNonFifoBatchSave(self.data());
        co_return co_await std::move(asking);
    };
    auto saving = _model->save(confirm);
    const AddTaskSaveOutcome outcome = co_await std::move(saving);
    if (self && outcome == AddTaskSaveOutcome::saved) {
        if (Navigator* navigator = Navigator::of(this))
            navigator->maybePop(QVariant(true));
    }
    co_return outcome;
}

void AddTaskFormMobile::registerRoute(RoutePageRegistry& screens) {
    screens.registerScreen(QStringLiteral("AddTaskFormMobile"), [](const RoutePageContext& context,
                                                                   QWidget* parent) -> QWidget* {
        std::optional<AddTaskFormInputs> inputs = addTaskFormInputsOf(context.extra);
        if (!inputs || !inputs->stockVo)
            return RoutePageRegistry::placeholder(context, parent);
        // The mobile page has no preset number and no check before saving.
        inputs->initialNumber.reset();
        inputs->beforeSave = nullptr;
        return new AddTaskFormMobile(std::move(*inputs), AppClock::system(), parent);
    });
}
