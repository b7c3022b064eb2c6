#include "pages/desktop/workbenches/form/update_task_form.h"

#include "components/common/external/external_task_cycle_fields.h"
#include "components/common/workbenches/task_tooling_selection.h"
#include "components/desktop/basic/input_unit_number.h"
#include "components/desktop/basic/input_unit_price.h"
#include "components/desktop/basic/item/show_item.h"
#include "components/desktop/basic/select_master_data.h"
#include "components/desktop/basic/show_basic.h"
#include "components/desktop/common/dialog_chrome.h"
#include "components/desktop/common/vm_date_picker.h"
#include "components/desktop/common/workspace_business_window.h"
#include "components/desktop/navigation/desktop_workspace_dialog.h"
#include "components/desktop/navigation/route_page_registry.h"
#include "components/desktop/workbenches/grouped_task_schedule.h"
#include "dao/common_dao.h"
#include "dao/dispatch/external_cycle_dao.h"
#include "dao/dispatch/task_process_groups.h"
#include "model/biz/stock_vo.h"
#include "model/biz/task_vo.h"
#include "model/external/external_cycle_value.h"
#include "state/bloc_provider.h"
#include "state/user_detail_bloc.h"
#include "utils/app_clock.h"
#include "utils/debug_print.h"
#include "utils/detached_task.h"
#include "utils/errors.h"
#include "utils/info_utils.h"
#include "utils/json_reader.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QUrl>
#include <QVBoxLayout>

namespace {

const QString kUpdateTaskRequired = QStringLiteral("此字段为必填项");

bool updateTaskHasRight(const QString& code) {
    BlocProvider* provider = BlocProvider::instance();
    return provider && provider->userDetailBLoC().hasResource(code);
}

bool updateTaskExternal(const QString& type) {
    return type == QLatin1String("Purchase") || type == QLatin1String("Outsource");
}

QHBoxLayout* updateTaskRow(QVBoxLayout* rows) {
    auto* row = new QHBoxLayout();
    row->setSpacing(16);
    rows->addLayout(row);
    return row;
}

QString updateTaskLoadFailure(const QString& reason) {
    return QStringLiteral("加载派工单失败：") + reason;
}

}  // namespace

// A labelled cell of a form row; `error` under the field when set.
QWidget* taskFormCell(const QString& label, QWidget* field, QWidget* parent, bool required, const QString& error,
                      int captionWidth) {
    auto* cell = new QWidget(parent);
    auto* row = new QHBoxLayout(cell);
    row->setContentsMargins(0, 0, 0, 0);
    auto* caption = new QLabel(required ? QStringLiteral("<span style='color:#d9363e'>*</span>") + label : label, cell);
    caption->setFixedWidth(captionWidth);
    // Level with the field's first line even when an error shows below it.
    caption->setMinimumHeight(field->sizeHint().height());
    row->addWidget(caption, 0, Qt::AlignTop);
    auto* column = new QVBoxLayout();
    column->setContentsMargins(0, 0, 0, 0);
    field->setParent(cell);
    column->addWidget(field);
    if (!error.isEmpty()) {
        auto* message = new QLabel(error, cell);
        message->setObjectName(QStringLiteral("update-task-field-error"));
        message->setStyleSheet(QStringLiteral("color:#d9363e;"));
        column->addWidget(message);
    }
    row->addLayout(column, 1);
    return cell;
}

QWidget* taskFormDateTimePicker(const QString& name, std::optional<IsoDateTime>* field, QWidget* parent) {
    VMDatePickerConfig config;
    if (*field)
        config.value = (*field)->toDateTime();
    config.showTime = true;
    config.onChanged = [field](const std::optional<QDateTime>& picked) {
        *field = picked ? std::optional<IsoDateTime>(IsoDateTime::fromDateTime(*picked)) : std::nullopt;
    };
    auto* picker = new VMDatePicker(std::move(config), AppClock::system(), parent);
    picker->setObjectName(name);
    return picker;
}


TaskVo updateTaskWorkingCopy(const TaskVo& loaded) {
    TaskVo copy;
    copy.groupNo = loaded.groupNo;
    copy.toolingRequirement = loaded.toolingRequirement;
    copy.assignedToolingKnown = loaded.assignedToolingKnown;
    copy.assignedToolingIds = loaded.assignedToolingIds;
    copy.toolingIssues = loaded.toolingIssues;
    copy.id = loaded.id;
    copy.code = loaded.code;
    copy.nodeType = loaded.nodeType;
    copy.nodeId = loaded.nodeId;
    copy.belongItemId = loaded.belongItemId;
    copy.supplierId = loaded.supplierId;
    copy.partnerId = loaded.partnerId;
    copy.employeId = loaded.employeId;
    copy.assignedEmployeId = loaded.assignedEmployeId;
    copy.assignedMachineId = loaded.assignedMachineId;
    copy.assignedTeamId = loaded.assignedTeamId;
    copy.ownerId = loaded.ownerId;
    copy.plannedStartTime = loaded.plannedStartTime;
    copy.actualStartTime = loaded.actualStartTime;
    copy.planTime = loaded.planTime;
    copy.externalCycleSeconds = loaded.externalCycleSeconds;
    copy.number = loaded.number;
    copy.unitId = loaded.unitId;
    copy.realAmount = loaded.realAmount;
    copy.singlePrice = loaded.singlePrice;
    copy.pricingUnitId = loaded.pricingUnitId;
    copy.memo = loaded.memo;
    copy.processList = loaded.processList;
    return copy;
}

UpdateTaskForm::UpdateTaskForm(std::optional<TaskVo> task, std::optional<QString> taskId, QWidget* parent)
    : QWidget(parent), _draft(std::make_unique<TaskVo>()) {
    setObjectName(QStringLiteral("update-task-form"));
    if (task)
        _given = std::make_unique<TaskVo>(std::move(*task));
    _taskId = taskId ? *taskId : (_given && _given->id ? *_given->id : QString());
    _purchasePriceW = updateTaskHasRight(QStringLiteral("biz_purchase_price_w"));
    _outsourcePriceW = updateTaskHasRight(QStringLiteral("biz_outsource_price_w"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 12, 20, 16);
    CommonDialogTitle::Config title;
    title.title = QStringLiteral("修改工单");
    title.onClose = [this] { completeWorkspaceControl(this); };
    column->addWidget(new CommonDialogTitle(std::move(title), this));
    _body = new QVBoxLayout();
    _body->setContentsMargins(0, 0, 0, 0);
    column->addLayout(_body, 1);
    AsyncCommonDialogButton::Config buttons;
    buttons.submitText = QStringLiteral(" 保存");
    buttons.onSubmit = [this]() { return save(); };
    _save = new AsyncCommonDialogButton(std::move(buttons), this);
    _save->setObjectName(QStringLiteral("update-task-save"));
    _save->footer()->cancelButton()->hide();
    column->addWidget(_save);
    rebuild();
    startDetached(load());
}

UpdateTaskForm::~UpdateTaskForm() = default;

ExternalTaskCycleFields* UpdateTaskForm::cycleFields() const {
    return _cycleFields.data();
}

bool UpdateTaskForm::dialogAlive() const {
    WorkspaceDialogHandle* handle = WorkspaceDialogScope::maybeOf(this);
    return !handle || handle->isAlive();
}

QString UpdateTaskForm::nodeType() const {
    return _node && _node->type ? *_node->type : QString();
}

QCoro::Task<> UpdateTaskForm::load() {
    QPointer<UpdateTaskForm> self(this);
    if (_taskId.isEmpty()) {
        _loadError = QStringLiteral("缺少派工单ID");
        _phase = Phase::failed;
        rebuild();
        co_return;
    }
    QString error;
    std::optional<TaskVo> loaded;
    std::shared_ptr<StockVo> node;
    std::vector<TaskProcessVo> schedules;
    QList<qint64> groups;
    try {
        const QString id = QString::fromLatin1(QUrl::toPercentEncoding(_taskId));
        auto reading = CommonDao::load(QStringLiteral("biz/benches/r/load_task.ajax?taskId=") + id);
        const std::optional<JsonObject> body = co_await std::move(reading);
        if (!self || !dialogAlive())
            co_return;
        if (!body) {
            error = QStringLiteral("未找到派工单");
        } else {
            loaded = TaskVo::fromJson(JsonValue(*body));
            node = loaded->stockNode ? loaded->stockNode : (_given ? _given->stockNode : nullptr);
            if (!node) {
                error = QStringLiteral("派工单缺少节点信息");
            } else {
                auto listing = CommonDao::loadList(QStringLiteral("biz/benches/r/load_schedules.ajax?taskId=") + id);
                const std::optional<JsonArray> list = co_await std::move(listing);
                if (!self || !dialogAlive())
                    co_return;
                if (list) {
                    for (const JsonValue& item : *list)
                        schedules.push_back(TaskProcessVo::fromJson(item));
                }
                auto grouping = loadTaskProcessGroups(*loaded, node.get());
                groups = co_await std::move(grouping);
                if (!self || !dialogAlive())
                    co_return;
            }
        }
    } catch (...) {
        error = updateTaskLoadFailure(describeError(std::current_exception()));
    }
    if (!self)
        co_return;
    if (!error.isEmpty()) {
        _loadError = error;
        _phase = Phase::failed;
        rebuild();
        co_return;
    }
    *_draft = updateTaskWorkingCopy(*loaded);
    _planTimeAtLoad = loaded->planTime;
    _node = node;
    _groups = groups;
    _schedules = std::move(schedules);
    _loadError.clear();
    _phase = Phase::editing;
    rebuild();
}

bool UpdateTaskForm::validate() {
    _fieldErrors.clear();
    if (!_draft->number)
        _fieldErrors << QStringLiteral("number");
    if (!updateTaskExternal(nodeType()) && !_draft->plannedStartTime)
        _fieldErrors << QStringLiteral("plannedStartTime");
    if (updateTaskExternal(nodeType()) && _cycleFields && _cycleFields->validate())
        _fieldErrors << QStringLiteral("externalCycleSeconds");
    return _fieldErrors.isEmpty();
}

QCoro::Task<> UpdateTaskForm::save() {
    if (_phase != Phase::editing || _saving)
        co_return;
    if (!validate()) {
        rebuild();
        co_return;
    }
    QPointer<UpdateTaskForm> self(this);
    _notice.clear();
    const std::optional<IsoDateTime> earlier = _planTimeAtLoad;
    _saving = true;
    rebuild();
    const QString id = _taskId;
    try {
        auto saving = CommonDao::doSave(QStringLiteral("biz/benches/fw/update_task.do"), *_draft);
        const CommonMessage reply = co_await std::move(saving);
        if (!self)
            co_return;
        if (_taskId == id && dialogAlive() && reply.success) {
            const std::optional<TaskVo> saved = ExternalTaskDao::savedTask(reply);
            InfoUtils::success(reply.message + ExternalTaskDao::timingFeedback(saved ? &*saved : nullptr, earlier));
            _saving = false;
            completeWorkspaceControl(this, true);
            co_return;
        }
    } catch (...) {
        if (!self)
            co_return;
        debugPrint(QStringLiteral("修改工单未完成：") + describeError(std::current_exception()));
        _notice = QStringLiteral("保存未完成，输入已保留。请刷新原单核对后再保存。");
    }
    _saving = false;
    rebuild();
}

QCoro::Task<> UpdateTaskForm::refreshSavedTiming() {
    QPointer<UpdateTaskForm> self(this);
    try {
        auto reading = ExternalTaskDao::load(_taskId);
        std::optional<TaskVo> stored = co_await std::move(reading);
        if (!self)
            co_return;
        if (stored) {
            _reread = std::make_unique<TaskVo>(std::move(*stored));
            _notice = QStringLiteral("已刷新原单；本次编辑输入仍保留，请核对后保存");
        } else {
            _reread.reset();
            _notice = QStringLiteral("原单已不可读取；本次输入仍保留");
        }
    } catch (...) {
        if (!self)
            co_return;
        _notice = QStringLiteral("原单刷新失败；本次编辑输入仍保留");
    }
    rebuild();
}

void UpdateTaskForm::buildTiming(QVBoxLayout* rows, QWidget* parent) {
    auto* block = new QFrame(parent);
    block->setObjectName(QStringLiteral("update-task-timing"));
    block->setStyleSheet(QStringLiteral("#update-task-timing{background:#FFF7E6;border:1px solid #FFD591;border-radius:4px;}"));
    auto* column = new QVBoxLayout(block);
    auto* notice = new QLabel(_notice, block);
    notice->setObjectName(QStringLiteral("update-task-timing-notice"));
    notice->setWordWrap(true);
    column->addWidget(notice);
    auto* input = new QLabel(QStringLiteral("本次输入：") + ExternalCycleValue::date(_draft->plannedStartTime) +
                                 QStringLiteral(" · ") + ExternalCycleValue::display(_draft->externalCycleSeconds),
                             block);
    input->setObjectName(QStringLiteral("update-task-timing-input"));
    column->addWidget(input);
    if (_reread) {
        auto* stored = new QLabel(QStringLiteral("原单：") + ExternalCycleValue::date(_reread->plannedStartTime) +
                                      QStringLiteral(" · ") + ExternalCycleValue::display(_reread->externalCycleSeconds) +
                                      QStringLiteral(" · 预计 ") + ExternalCycleValue::date(_reread->planTime),
                                  block);
        stored->setObjectName(QStringLiteral("update-task-timing-stored"));
        column->addWidget(stored);
    }
    auto* refresh = new QPushButton(QStringLiteral("刷新原单并保留输入"), block);
    refresh->setObjectName(QStringLiteral("update-task-refresh"));
    refresh->setEnabled(!_saving);
    connect(refresh, &QPushButton::clicked, this, [this] { startDetached(refreshSavedTiming()); });
    column->addWidget(refresh, 0, Qt::AlignLeft);
    rows->addWidget(block);
}

void UpdateTaskForm::rebuild() {
    // The cycle block keeps its controller and typed text across rebuilds.
    if (_cycleFields) {
        _cycleFields->hide();
        _cycleFields->setParent(this);
    }
    delete _content;
    _content = new QWidget(this);
    _body->addWidget(_content);
    auto* column = new QVBoxLayout(_content);
    column->setContentsMargins(0, 0, 0, 0);
    _save->setEnabled(_phase == Phase::editing && !_saving);
    if (_phase != Phase::editing) {
        _content->setMinimumSize(420, 160);
        setMaximumWidth(460);
        if (_phase == Phase::loading) {
            auto* ring = new QProgressBar(_content);
            ring->setObjectName(QStringLiteral("update-task-progress"));
            ring->setRange(0, 0);
            ring->setFixedWidth(120);
            column->addWidget(ring, 0, Qt::AlignCenter);
        } else {
            auto* message = new QLabel(_loadError, _content);
            message->setObjectName(QStringLiteral("update-task-load-error"));
            message->setWordWrap(true);
            column->addWidget(message, 0, Qt::AlignCenter);
        }
        return;
    }
    setMaximumWidth(940);
    const QString type = nodeType();
    const bool external = updateTaskExternal(type);
    auto* scroll = new QScrollArea(_content);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setMinimumSize(900, 360);
    auto* form = new QWidget(scroll);
    auto* rows = new QVBoxLayout(form);
    rows->setSpacing(12);
    TaskVo* draft = _draft.get();

    QHBoxLayout* row = updateTaskRow(rows);
    auto* code = new QLineEdit(draft->code.value_or(QString()), form);
    code->setObjectName(QStringLiteral("update-task-code"));
    code->setPlaceholderText(QStringLiteral("默认自动生成"));
    connect(code, &QLineEdit::textEdited, this, [draft](const QString& text) { draft->code = text; });
    row->addWidget(taskFormCell(QStringLiteral("单号"), code, form), 1);
    row->addWidget(taskFormCell(QStringLiteral("所属产品"), new ShowItem(draft->belongItemId, {}, form), form), 1);

    row = updateTaskRow(rows);
    InputUnitNumberConfig number;
    number.amount = draft->number;
    number.unitId = draft->unitId;
    number.chainUnitId = _node->unitId;
    number.isRequired = true;
    number.onChanged = [draft](const std::optional<Decimal>& amount, const std::optional<QString>& unit) {
        draft->number = amount;
        draft->unitId = unit;
    };
    auto* numberInput = new InputUnitNumber2(std::move(number), form);
    numberInput->setObjectName(QStringLiteral("update-task-number"));
    row->addWidget(taskFormCell(QStringLiteral("目标数"), numberInput, form, true,
                                  _fieldErrors.contains(QStringLiteral("number")) ? kUpdateTaskRequired : QString()),
                   1);
    if (!external)
        row->addWidget(taskFormCell(QStringLiteral("计划开始时间"),
                                      taskFormDateTimePicker(QStringLiteral("update-task-planned-start"),
                                                           &draft->plannedStartTime, form),
                                      form, true,
                                      _fieldErrors.contains(QStringLiteral("plannedStartTime")) ? kUpdateTaskRequired
                                                                                                : QString()),
                       1);

    row = updateTaskRow(rows);
    SelectMasterDataConfig owner;
    owner.value = draft->ownerId;
    owner.onChanged = [draft](const BasicLocalVoPtr& user) { draft->ownerId = user ? user->id : std::nullopt; };
    auto* ownerPicker = new SelectUser(std::move(owner), form);
    ownerPicker->setObjectName(QStringLiteral("update-task-owner"));
    row->addWidget(taskFormCell(QStringLiteral("负责人"), ownerPicker, form), 1);
    if (!external)
        row->addWidget(taskFormCell(QStringLiteral("计划完工"),
                                      taskFormDateTimePicker(QStringLiteral("update-task-plan-time"), &draft->planTime, form),
                                      form),
                       1);

    if (!_notice.isEmpty())
        buildTiming(rows, form);

    QPointer<UpdateTaskForm> self(this);
    if (external) {
        ExternalTaskCycleFields::Config cycle;
        cycle.task = draft;
        cycle.editing = true;
        cycle.onTraderChanged = [self] {
            if (self)
                QMetaObject::invokeMethod(self.data(), [self] { if (self) self->rebuild(); }, Qt::QueuedConnection);
        };
        if (_cycleFields)
            _cycleFields->setConfig(std::move(cycle));
        else
            _cycleFields = new ExternalTaskCycleFields(std::move(cycle), form);
        _cycleFields->setParent(form);
        _cycleFields->show();
        rows->addWidget(_cycleFields);
    }

    if (external) {
        const bool purchase = type == QLatin1String("Purchase");
        row = updateTaskRow(rows);
        ShowBasicOptions partyOptions;
        QLabel* party = purchase ? static_cast<QLabel*>(new ShowSupplier(draft->supplierId, partyOptions, form))
                                 : static_cast<QLabel*>(new ShowPartner(draft->partnerId, partyOptions, form));
        party->setObjectName(QStringLiteral("update-task-party"));
        row->addWidget(taskFormCell(purchase ? QStringLiteral("供应商") : QStringLiteral("加工商"), party, form), 1);
        if (purchase ? _purchasePriceW : _outsourcePriceW) {
            InputUnitPriceConfig price;
            price.price = draft->singlePrice;
            price.unitId = draft->pricingUnitId;
            price.chainUnitId = _node->unitId;
            price.amountUnitId = draft->unitId;
            price.bizType = purchase ? QStringLiteral("supplier") : QStringLiteral("partner");
            price.traderId = purchase ? draft->supplierId : draft->partnerId;
            price.targetId = _node->id;
            // Only the price and its unit: the trading party is not edited here.
            price.onChanged = [draft](const std::optional<Decimal>& value, const std::optional<QString>& unit,
                                      const std::optional<QString>&, const std::optional<QString>&) {
                draft->singlePrice = value;
                draft->pricingUnitId = unit;
            };
            auto* priceInput = new InputUnitPrice(std::move(price), form);
            priceInput->setObjectName(QStringLiteral("update-task-price"));
            row->addWidget(taskFormCell(QStringLiteral("单价"), priceInput, form), 1);
        } else {
            auto* none = new QLabel(QStringLiteral("无权限"), form);
            none->setObjectName(QStringLiteral("update-task-price-denied"));
            row->addWidget(taskFormCell(QStringLiteral("单价"), none, form), 1);
        }
    }

    auto* memo = new QLineEdit(draft->memo.value_or(QString()), form);
    memo->setObjectName(QStringLiteral("update-task-memo"));
    connect(memo, &QLineEdit::textEdited, this, [draft](const QString& text) { draft->memo = text; });
    rows->addWidget(taskFormCell(QStringLiteral("备注"), memo, form));
    TaskDateFields::Config dates;
    dates.task = draft;
    auto* dateFields = new TaskDateFields(std::move(dates), form);
    dateFields->setObjectName(QStringLiteral("update-task-dates"));
    rows->addWidget(dateFields);
    if (!_schedules.empty()) {
        rows->addSpacing(12);
        GroupedTaskSchedule::Config schedule;
        schedule.task = draft;
        schedule.nodeType = _node->type;
        schedule.groups = _groups;
        schedule.groupRowAllowed = true;
        schedule.groupNo = draft->groupNo;
        schedule.processes = _schedules;
        rows->addWidget(new GroupedTaskSchedule(std::move(schedule), form));
        TaskToolingSelection::Config tooling;
        tooling.task = draft;
        // After the picker's report: the form rebuilds the picker itself.
        tooling.onChanged = [self] {
            if (self)
                QMetaObject::invokeMethod(self.data(), [self] { if (self) self->rebuild(); }, Qt::QueuedConnection);
        };
        rows->addWidget(new TaskToolingSelection(std::move(tooling), form));
    }
    rows->addStretch(1);
    scroll->setWidget(form);
    column->addWidget(scroll);
}

void UpdateTaskForm::registerRoute(RoutePageRegistry& screens) {
    screens.registerScreen(QStringLiteral("UpdateTaskForm"), [](const RoutePageContext& context, QWidget* parent) {
        const QVariantMap extra = context.extra.toMap();
        std::optional<TaskVo> task;
        const QString text = extra.value(QStringLiteral("task")).toString();
        if (!text.isEmpty())
            task = TaskVo::fromJson(JsonReader::parse(text));
        std::optional<QString> id;
        if (extra.contains(QStringLiteral("taskId")))
            id = extra.value(QStringLiteral("taskId")).toString();
        // The tag action dialog names the task among the screen's arguments.
        else if (context.arguments.contains(QStringLiteral("taskId")))
            id = context.arguments.value(QStringLiteral("taskId")).toString();
        return static_cast<QWidget*>(new UpdateTaskForm(std::move(task), std::move(id), parent));
    });
}
