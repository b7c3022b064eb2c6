#include "pages/desktop/workbenches/form/edit_task_schedule_form.h"

#include "components/desktop/common/dialog_chrome.h"
#include "components/common/workbenches/task_tooling_selection.h"
#include "components/desktop/common/workspace_business_window.h"
#include "components/desktop/navigation/desktop_workspace_dialog.h"
#include "components/desktop/navigation/route_page_registry.h"
#include "components/desktop/workbenches/grouped_task_schedule.h"
#include "components/desktop/workbenches/task_screen_input.h"
#include "dao/common_dao.h"
#include "dao/dispatch/task_process_groups.h"
#include "model/biz/stock_vo.h"
#include "model/biz/task_vo.h"
#include "utils/app_clock.h"
#include "utils/detached_task.h"
#include "utils/errors.h"
#include "utils/info_utils.h"
#include "utils/json_reader.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

const QString kEditScheduleLoadTaskPath = QStringLiteral("biz/benches/r/load_task.ajax");
const QString kEditScheduleLoadSchedulesPath = QStringLiteral("biz/benches/r/load_schedules.ajax");
const QString kEditScheduleSavePath = QStringLiteral("biz/benches/schedule_w/re_schedule_task.do");

// The task id goes out as an encoded query value.
QString editScheduleTaskUrl(const QString& path, const QString& taskId) {
    return CommonDao::encodedUrl(path, JsonObject{{QStringLiteral("taskId"), JsonValue(taskId)}});
}

JsonValue editScheduleOptional(const std::optional<QString>& value) {
    return value ? JsonValue(*value) : JsonValue();
}

QString editScheduleFailure(const QString& reason) {
    return QStringLiteral("读取派工单失败：") + reason;
}

}  // namespace

JsonObject editTaskScheduleBody(const std::optional<QString>& taskId, const QStringList& changedDateKeys,
                                const TaskVo& workingCopy, const std::vector<TaskProcessVo>& processes) {
    JsonObject body;
    body.insert(QStringLiteral("id"), editScheduleOptional(taskId));
    const JsonValue written = workingCopy.toJson();
    const JsonObject* copy = written.asObject();
    for (const QString& key : changedDateKeys)
        body.insert(key, copy ? copy->value(key) : JsonValue());
    JsonArray list;
    for (const TaskProcessVo& p : processes)
        list.append(p.toJson());
    body.insert(QStringLiteral("processList"), JsonValue(std::move(list)));
    body.insert(QStringLiteral("assignedEmployeId"), editScheduleOptional(workingCopy.assignedEmployeId));
    body.insert(QStringLiteral("assignedMachineId"), editScheduleOptional(workingCopy.assignedMachineId));
    if (workingCopy.assignedToolingSet) {
        JsonValue tooling;
        if (workingCopy.assignedToolingIds) {
            JsonArray ids;
            for (const QString& id : *workingCopy.assignedToolingIds)
                ids.append(JsonValue(id));
            tooling = JsonValue(std::move(ids));
        }
        body.insert(QStringLiteral("assignedToolingIds"), std::move(tooling));
    }
    return body;
}

EditTaskScheduleForm::EditTaskScheduleForm(const TaskVo& task, QWidget* parent)
    : QWidget(parent),
      _task(std::make_unique<TaskVo>(task)),
      // Through its JSON: the copy starts without change marks.
      _draft(std::make_unique<TaskVo>(TaskVo::fromJson(task.toJson()))) {
    setObjectName(QStringLiteral("edit-task-schedule-form"));
    setMaximumWidth(1080);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 12, 20, 16);
    CommonDialogTitle::Config title;
    title.title = QStringLiteral("派工单指派");
    title.onClose = [this] { completeWorkspaceControl(this); };
    column->addWidget(new CommonDialogTitle(std::move(title), this));
    _body = new QVBoxLayout();
    _body->setContentsMargins(0, 0, 0, 0);
    column->addLayout(_body, 1);
    AsyncCommonDialogButton::Config buttons;
    buttons.submitText = QStringLiteral("保存");
    buttons.onSubmit = [this]() { return save(); };
    _save = new AsyncCommonDialogButton(std::move(buttons), this);
    _save->setObjectName(QStringLiteral("edit-schedule-save"));
    _save->footer()->cancelButton()->hide();
    column->addWidget(_save);
    rebuild();
    startDetached(load());
}

EditTaskScheduleForm::~EditTaskScheduleForm() = default;

QString EditTaskScheduleForm::failureText() const {
    return _phase == Phase::failed ? _failure : QString();
}

bool EditTaskScheduleForm::dialogAlive() const {
    WorkspaceDialogHandle* handle = WorkspaceDialogScope::maybeOf(this);
    return !handle || handle->isAlive();
}

void EditTaskScheduleForm::rebuild() {
    delete _content;
    _content = new QWidget(this);
    _body->addWidget(_content);
    auto* column = new QVBoxLayout(_content);
    column->setContentsMargins(0, 0, 0, 0);
    _save->setEnabled(_phase == Phase::editing);
    if (_phase == Phase::loading) {
        _content->setFixedHeight(200);
        _content->setMinimumWidth(420);
        auto* ring = new QProgressBar(_content);
        ring->setObjectName(QStringLiteral("edit-schedule-progress"));
        ring->setRange(0, 0);
        ring->setFixedWidth(120);
        column->addWidget(ring, 0, Qt::AlignCenter);
        return;
    }
    if (_phase == Phase::failed) {
        _content->setMinimumSize(420, 120);
        auto* message = new QLabel(_failure, _content);
        message->setObjectName(QStringLiteral("edit-schedule-failure"));
        message->setWordWrap(true);
        message->setStyleSheet(QStringLiteral("color:#d9363e;"));
        column->addWidget(message, 0, Qt::AlignCenter);
        auto* retry = new QPushButton(QStringLiteral("重试"), _content);
        retry->setObjectName(QStringLiteral("edit-schedule-retry"));
        connect(retry, &QPushButton::clicked, this, [this] { startDetached(load()); });
        column->addWidget(retry, 0, Qt::AlignCenter);
        return;
    }
    auto* scroll = new QScrollArea(_content);
    scroll->setObjectName(QStringLiteral("edit-schedule-scroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setMinimumSize(900, 220);
    auto* form = new QWidget(scroll);
    auto* rows = new QVBoxLayout(form);
    rows->setSpacing(12);

    TaskDateFields::Config dates;
    dates.task = _draft.get();
    dates.planFields = true;
    dates.changedKeys = &_changedDateKeys;
    auto* dateFields = new TaskDateFields(std::move(dates), form);
    dateFields->setObjectName(QStringLiteral("edit-schedule-dates"));
    rows->addWidget(dateFields);

    GroupedTaskSchedule::Config schedule;
    schedule.task = _draft.get();
    schedule.nodeType = _draft->nodeType ? _draft->nodeType : _task->nodeType;
    if (!schedule.nodeType && _task->stockNode)
        schedule.nodeType = _task->stockNode->type;
    schedule.groups = _groups;
    schedule.groupRowAllowed = true;
    schedule.groupNo = _draft->groupNo;
    schedule.processes = _processes;
    rows->addWidget(new GroupedTaskSchedule(std::move(schedule), form));
    QPointer<EditTaskScheduleForm> self(this);
    TaskToolingSelection::Config tooling;
    tooling.task = _draft.get();
    // After the picker's report: the form rebuilds the picker itself.
    tooling.onChanged = [self] {
        if (self)
            QMetaObject::invokeMethod(self.data(), [self] { if (self) self->rebuild(); }, Qt::QueuedConnection);
    };
    rows->addWidget(new TaskToolingSelection(std::move(tooling), form));
    rows->addStretch(1);
    scroll->setWidget(form);
    column->addWidget(scroll);
}

QCoro::Task<> EditTaskScheduleForm::load() {
    QPointer<EditTaskScheduleForm> self(this);
    _phase = Phase::loading;
    rebuild();
    const std::optional<QString> id = _task->id;
    QString failure;
    std::optional<JsonObject> taskJson;
    std::optional<JsonArray> schedules;
    if (!id || id->isEmpty()) {
        failure = QStringLiteral("缺少派工单ID");
    } else {
        try {
            auto readTask = CommonDao::load(editScheduleTaskUrl(kEditScheduleLoadTaskPath, *id));
            taskJson = co_await std::move(readTask);
            if (!self)
                co_return;
            auto readSchedules = CommonDao::loadList(editScheduleTaskUrl(kEditScheduleLoadSchedulesPath, *id));
            schedules = co_await std::move(readSchedules);
            if (!taskJson)
                failure = QStringLiteral("未找到派工单");
            else if (!schedules)
                failure = QStringLiteral("未取得工序");
        } catch (...) {
            failure = describeError(std::current_exception());
        }
    }
    if (!self || !dialogAlive())
        co_return;
    if (!failure.isEmpty()) {
        // Saving after a failed read would clear the processes or restate a stale assignment.
        _failure = editScheduleFailure(failure);
        _phase = Phase::failed;
        rebuild();
        co_return;
    }
    TaskVo loaded = TaskVo::fromJson(JsonValue(*taskJson));
    if (!loaded.nodeType && loaded.stockNode)
        loaded.nodeType = loaded.stockNode->type;
    *_draft = std::move(loaded);
    _changedDateKeys.clear();
    _processes.clear();
    for (const JsonValue& item : *schedules)
        _processes.push_back(TaskProcessVo::fromJson(item));
    auto groups = loadTaskProcessGroups(*_draft);
    QList<qint64> found = co_await std::move(groups);
    if (!self || !dialogAlive())
        co_return;
    _groups = found;
    _phase = Phase::editing;
    rebuild();
}

QCoro::Task<> EditTaskScheduleForm::save() {
    if (_phase != Phase::editing)
        co_return;
    QPointer<EditTaskScheduleForm> self(this);
    const std::optional<QString> id = _task->id;
    JsonObject body = editTaskScheduleBody(id, _changedDateKeys, *_draft, _processes);
    auto saving = CommonDao::doSave(kEditScheduleSavePath, JsonValue(std::move(body)));
    const CommonMessage reply = co_await std::move(saving);
    if (!self || !dialogAlive() || _task->id != id)
        co_return;
    if (!reply.success)
        co_return;
    InfoUtils::success(reply.message);
    completeWorkspaceControl(this, true);
}

void EditTaskScheduleForm::registerRoute(RoutePageRegistry& screens) {
    screens.registerScreen(QStringLiteral("EditTaskScheduleForm"), [](const RoutePageContext& context, QWidget* parent) {
        const TaskScreenInput input = taskScreenInputOf(context);
        TaskVo task = input.task.value_or(TaskVo());
        if (!task.id)
            task.id = input.taskId;
        return static_cast<QWidget*>(new EditTaskScheduleForm(task, parent));
    });
}
