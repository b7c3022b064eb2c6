#include "components/desktop/workbenches/task_setup_execution_form.h"

#include "components/common/workbenches/task_card_views.h"
#include "components/common/workbenches/task_setup_execution_rules.h"
#include "components/desktop/basic/select_master_data.h"
#include "components/desktop/common/dialog_chrome.h"
#include "components/desktop/common/workspace_business_window.h"
#include "components/desktop/navigation/route_page_registry.h"
#include "components/desktop/workbenches/task_screen_input.h"
#include "dao/common_dao.h"
#include "dao/dispatch/schedule_release_dao.h"
#include "dao/dispatch/task_setup_execution_dao.h"
#include "model/biz/task_vo.h"
#include "model/dispatch/dispatch_labels.h"
#include "model/release/schedule_release_vo.h"
#include "state/bloc_provider.h"
#include "state/local_bloc.h"
#include "utils/app_clock.h"
#include "utils/detached_task.h"
#include "utils/errors.h"
#include "utils/json_reader.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QUrl>
#include <QVBoxLayout>

namespace {

QLabel* taskSetupLabel(const QString& text, const QString& name, QWidget* parent, bool bold = false) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setWordWrap(true);
    if (bold)
        label->setStyleSheet(QStringLiteral("font-weight:bold;"));
    return label;
}

QString taskSetupTime(const std::optional<IsoDateTime>& time, const QString& none) {
    return time ? time->toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : none;
}

// The message of a failed read, after a save or not.
QString taskSetupReadFailure(bool saved) {
    return saved ? QStringLiteral("保存成功；刷新失败，可独立重读") : QStringLiteral("读取失败，可重读");
}

QPushButton* taskSetupButton(const QString& text, const QString& name, bool enabled, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setEnabled(enabled);
    return button;
}

}  // namespace

TaskSetupExecutionPorts TaskSetupExecutionPorts::app() {
    TaskSetupExecutionPorts ports;
    ports.localName = [](const QString& ns, const QString& id) { return localRecordName(ns, id); };
    ports.clock = &AppClock::system();
    return ports;
}

TaskSetupExecutionForm::TaskSetupExecutionForm(const TaskVo& task, std::optional<ScheduleReleaseStageVo> stage,
                                               bool mobile, bool writable, TaskSetupExecutionPorts ports,
                                               QWidget* parent)
    : QWidget(parent)
    , _taskId(task.id.value_or(QString()))
    , _stage(stage ? std::make_unique<ScheduleReleaseStageVo>(*stage) : nullptr)
    , _mobile(mobile)
    , _writable(writable)
    , _ports(std::move(ports)) {
    setObjectName(QStringLiteral("task-setup-execution-form"));
    if (!_ports.clock)
        _ports.clock = &AppClock::system();
    auto* column = new QVBoxLayout(this);
    if (!_mobile) {
        setMaximumSize(760, 780);
        setMinimumWidth(560);
    }
    CommonDialogTitle::Config title;
    title.title = QStringLiteral("准备与保留");
    title.showClose = false;
    column->addWidget(new CommonDialogTitle(std::move(title), this));
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* holder = new QWidget(scroll);
    _body = new QVBoxLayout(holder);
    _body->setContentsMargins(0, 0, 0, 0);
    scroll->setWidget(holder);
    column->addWidget(scroll, 1);
    if (!_mobile) {
        auto* footer = new QHBoxLayout;
        footer->addStretch(1);
        auto* close = taskSetupButton(QStringLiteral("关闭"), QStringLiteral("setup-close"), true, this);
        connect(close, &QPushButton::clicked, this, [this] {
            if (_saving)
                return;
            completeWorkspaceControl(this, true);
        });
        footer->addWidget(close);
        column->addLayout(footer);
    }
    rebuild();
    startDetached(read());
}

TaskSetupExecutionForm::~TaskSetupExecutionForm() = default;

QString TaskSetupExecutionForm::name(const char* ns, const std::optional<QString>& id, const QString& unknown) const {
    if (!id || id->isEmpty())
        return unknown;
    const std::optional<QString> found = _ports.localName ? _ports.localName(QString::fromLatin1(ns), *id) : std::nullopt;
    return found ? *found : unknown;
}

QString TaskSetupExecutionForm::toolingNames(const std::optional<QStringList>& ids) const {
    QStringList names;
    for (const QString& id : ids.value_or(QStringList()))
        names << name("tooling", id, QStringLiteral("历史工装"));
    return names.join(QStringLiteral("、"));
}

QCoro::Task<> TaskSetupExecutionForm::read() {
    QPointer<TaskSetupExecutionForm> self(this);
    _loading = true;
    rebuild();
    const QString taskId = _taskId;
    const std::optional<QString> stageId = _stage ? _stage->id : std::nullopt;
    try {
        auto loadingTask =
            CommonDao::load(QStringLiteral("biz/benches/r/load_task.ajax?taskId=") + QString::fromLatin1(QUrl::toPercentEncoding(taskId)));
        const std::optional<JsonObject> task = co_await std::move(loadingTask);
        if (!task)
            throw StateError(QStringLiteral("派工单读取未完成"));
        auto listing = TaskSetupExecutionDao::list(taskId, false);
        std::vector<TaskSetupExecutionVo> current = co_await std::move(listing);
        auto historyListing = TaskSetupExecutionDao::list(taskId, true);
        std::vector<TaskSetupExecutionVo> history = co_await std::move(historyListing);
        std::optional<ScheduleReleaseStageVo> stage;
        if (stageId && !stageId->isEmpty()) {
            ScheduleReleaseDao releases;
            auto stageRead = releases.stage(*stageId);
            stage = co_await std::move(stageRead);
        }
        if (!self)
            co_return;
        _task = std::make_unique<TaskVo>(TaskVo::fromJson(JsonValue(*task)));
        _current = std::move(current);
        _historyRows = std::move(history);
        _stage = stage ? std::make_unique<ScheduleReleaseStageVo>(*stage) : nullptr;
        if (_saved)
            _message = QStringLiteral("保存成功");
    } catch (...) {
        if (!self)
            co_return;
        _message = taskSetupReadFailure(_saved);
    }
    _loading = false;
    rebuild();
}

void TaskSetupExecutionForm::startEdit(TaskSetupExecutionVo pending) {
    _pending = std::make_unique<TaskSetupExecutionVo>(std::move(pending));
    _saved = false;
    _message.reset();
    _completedText = _pending->completedAt ? _pending->completedAt->toString() : QString();
    _memoText = _pending->memo.value_or(QString());
    rebuild();
}

QCoro::Task<> TaskSetupExecutionForm::save() {
    if (!_pending || _saving)
        co_return;
    const task_setup::CompletedAt completed = task_setup::checkCompletedAt(_completedText, _ports.clock->now());
    if (!completed.accepted) {
        _message = QStringLiteral("完成时刻须为已发生的ISO时间，未知请留空");
        rebuild();
        co_return;
    }
    const QString memo = _memoText.trimmed();
    if (_pending->id && memo.isEmpty()) {
        _message = QStringLiteral("纠正请填写说明");
        rebuild();
        co_return;
    }
    _pending->completedAt = completed.value;
    _pending->memo = memo;
    _saving = true;
    _message.reset();
    rebuild();
    QPointer<TaskSetupExecutionForm> self(this);
    bool success = false;
    try {
        auto saving = TaskSetupExecutionDao::save(*_pending);
        const CommonMessage reply = co_await std::move(saving);
        if (!self)
            co_return;
        success = reply.success;
    } catch (...) {
        if (!self)
            co_return;
        _message = QStringLiteral("未取得保存成功回执；输入已保留，可先重读核实");
    }
    _saving = false;
    if (success) {
        _message = QStringLiteral("保存成功");
        _saved = true;
        _pending.reset();
        auto reading = read();
        co_await std::move(reading);
        co_return;
    }
    rebuild();
}

void TaskSetupExecutionForm::rebuild() {
    if (_content) {
        // Typed text lives in members; the inputs give up focus before they go.
        _content->hide();
        _content->deleteLater();
    }
    _content = new QWidget(_body->parentWidget());
    _body->insertWidget(0, _content);
    auto* column = new QVBoxLayout(_content);
    column->setContentsMargins(0, 0, 0, 0);
    if (_stage)
        column->addWidget(taskSetupLabel(QStringLiteral("来源阶段：") + DispatchLabels::releasePhase(_stage->phase) +
                                                     QStringLiteral(" · ") + DispatchLabels::releaseLifecycle(_stage->lifecycle) +
                                                     QStringLiteral("；本次登记绑定原阶段身份。"), QStringLiteral("setup-stage"), _content));
    column->addWidget(taskSetupLabel(
        QStringLiteral("准备完成和解除保留不登记加工开工，不修改产量、加工员工或工资。实际完成时刻未知可留空；记录时间单独保留。"),
        QStringLiteral("setup-fixed"), _content));
    if (_message) {
        auto* message = taskSetupLabel(*_message, QStringLiteral("setup-status"), _content);
        message->setStyleSheet(QStringLiteral("color:#E67E22;"));
        column->addWidget(message);
    }
    if (_loading)
        column->addWidget(taskSetupLabel(QStringLiteral("读取中…"), QStringLiteral("setup-loading"), _content));
    if (!_loading && _task) {
        const TaskVo& task = *_task;
        column->addWidget(taskSetupLabel(task.code.value_or(QString()) + QStringLiteral(" · ") +
                                             name("machine", task.assignedMachineId, QStringLiteral("历史设备")) +
                                             QStringLiteral(" · 组") +
                                             (task.groupNo ? QString::number(*task.groupNo) : QStringLiteral("?")),
                                         QStringLiteral("setup-task"), _content, true));
        column->addWidget(taskSetupLabel(QStringLiteral("计划开始：") + taskSetupTime(task.plannedStartTime, QStringLiteral("未知")) +
                                             QStringLiteral("；加工实际开始：") +
                                             taskSetupTime(task.actualStartTime, QStringLiteral("未登记")),
                                         QStringLiteral("setup-times"), _content));
        auto* buttons = new QHBoxLayout;
        if (task_setup::offersNew(_writable, _stage.get())) {
            auto* add = taskSetupButton(QStringLiteral("登记准备完成"), QStringLiteral("setup-new"), !_saving, _content);
            connect(add, &QPushButton::clicked, this, [this] {
                if (_task)
                    startEdit(task_setup::newPreparation(*_task, _stage.get()));
            });
            buttons->addWidget(add);
        }
        auto* reread = taskSetupButton(QStringLiteral("重读"), QStringLiteral("setup-reread"), !_saving, _content);
        connect(reread, &QPushButton::clicked, this, [this] { startDetached(read()); });
        buttons->addWidget(reread);
        auto* toggle = taskSetupButton(_history ? QStringLiteral("查看当前事实") : QStringLiteral("查看纠正历史"),
                                       QStringLiteral("setup-history"), true, _content);
        connect(toggle, &QPushButton::clicked, this, [this] {
            _history = !_history;
            rebuild();
        });
        buttons->addWidget(toggle);
        buttons->addStretch(1);
        column->addLayout(buttons);
        for (const TaskSetupExecutionVo& fact : _history ? _historyRows : _current)
            column->addWidget(buildFact(fact, !_history, _content));
        if (_pending)
            column->addWidget(buildEdit(_content));
    }
    column->addStretch(1);
}

QWidget* TaskSetupExecutionForm::buildFact(const TaskSetupExecutionVo& fact, bool current, QWidget* parent) {
    auto* box = new QFrame(parent);
    box->setObjectName(QStringLiteral("setup-fact"));
    box->setStyleSheet(QStringLiteral("#setup-fact{border:1px solid #E4E7EC;border-radius:6px;background:#FAFBFC;}"));
    auto* column = new QVBoxLayout(box);
    const bool preparation = fact.kind == QString::fromLatin1(task_setup::kPreparation);
    column->addWidget(taskSetupLabel(task_setup::kindLabel(fact.kind) + QStringLiteral(" · 第") +
                                         (fact.revision ? QString::number(*fact.revision) : QStringLiteral("?")) +
                                         QStringLiteral("版") +
                                         (fact.voided.value_or(false) ? QStringLiteral(" · 已撤销") : QString()),
                                     QStringLiteral("setup-fact-title"), box, true));
    column->addWidget(taskSetupLabel(
        name("machine", fact.machineId, QStringLiteral("历史设备")) + QStringLiteral(" · 组") +
            (fact.groupNo ? QString::number(*fact.groupNo) : QStringLiteral("?")) + QStringLiteral(" · ") +
            (preparation ? QStringLiteral("准备工装：") + toolingNames(fact.preparedToolingIds)
                         : QStringLiteral("本次解除：") + toolingNames(fact.releasedToolingIds)),
        QStringLiteral("setup-fact-tooling"), box));
    column->addWidget(taskSetupLabel(
        (preparation && current ? QStringLiteral("当前本准备") : QStringLiteral("该次记录")) + QStringLiteral("保留：") +
            toolingNames(fact.retainedToolingIds) + QStringLiteral("；实际完成：") +
            taskSetupTime(fact.completedAt, QStringLiteral("未知")),
        QStringLiteral("setup-fact-retained"), box));
    QString employee = QStringLiteral("未登记");
    if (fact.phaseEmployeeId && !fact.phaseEmployeeId->isEmpty())
        employee = name("employe", fact.phaseEmployeeId, QStringLiteral("历史师傅（名称待核实）"));
    column->addWidget(taskSetupLabel(QStringLiteral("记录：") + taskSetupTime(fact.createDate, QStringLiteral("未知")) +
                                         QStringLiteral("；记录人员：") +
                                         name("user", fact.createUserId, QStringLiteral("名称待核实")) +
                                         QStringLiteral("；阶段师傅：") + employee + QStringLiteral("；说明：") +
                                         fact.memo.value_or(QString()),
                                     QStringLiteral("setup-fact-record"), box));
    if (current && _writable) {
        auto* row = new QHBoxLayout;
        if (task_setup::offersRelease(_writable, fact, _stage.get())) {
            auto* release = taskSetupButton(QStringLiteral("解除保留"), QStringLiteral("setup-release"), !_saving, box);
            connect(release, &QPushButton::clicked, this, [this, fact] {
                startEdit(task_setup::newRelease(_taskId, fact, _stage.get()));
            });
            row->addWidget(release);
        }
        auto* correct = taskSetupButton(QStringLiteral("纠正"), QStringLiteral("setup-correct"), !_saving, box);
        connect(correct, &QPushButton::clicked, this, [this, fact] {
            // A full copy through its JSON form: the save carries its id and revision.
            startEdit(TaskSetupExecutionVo::fromJson(fact.toJson()));
        });
        row->addWidget(correct);
        row->addStretch(1);
        column->addLayout(row);
    }
    return box;
}

QWidget* TaskSetupExecutionForm::buildEdit(QWidget* parent) {
    auto* box = new QFrame(parent);
    box->setObjectName(QStringLiteral("setup-edit"));
    box->setStyleSheet(QStringLiteral("#setup-edit{border:1px solid #3780F4;border-radius:6px;}"));
    auto* column = new QVBoxLayout(box);
    TaskSetupExecutionVo& pending = *_pending;
    column->addWidget(taskSetupLabel(task_setup::editHeading(pending), QStringLiteral("setup-edit-heading"), box, true));
    if (pending.kind == QString::fromLatin1(task_setup::kRelease)) {
        for (const QString& id : task_setup::releaseChoices(pending, _current)) {
            auto* tick = new QCheckBox(name("tooling", id, QStringLiteral("历史工装")), box);
            tick->setObjectName(QStringLiteral("setup-release-") + id);
            tick->setChecked(pending.releasedToolingIds.value_or(QStringList()).contains(id));
            tick->setEnabled(!_saving);
            connect(tick, &QCheckBox::toggled, this, [this, id](bool on) {
                if (!_pending || _saving)
                    return;
                QStringList released = _pending->releasedToolingIds.value_or(QStringList());
                released.removeAll(id);
                if (on)
                    released << id;
                _pending->releasedToolingIds = released;
            });
            column->addWidget(tick);
        }
    } else {
        column->addWidget(taskSetupLabel(QStringLiteral("实际准备工装：") + toolingNames(pending.preparedToolingIds) +
                                             QStringLiteral("（来自本单明确指派；未知时先核实指派）"),
                                         QStringLiteral("setup-edit-tooling"), box));
    }
    column->addWidget(taskSetupLabel(QStringLiteral("阶段师傅（可空，与加工员工独立）"), QStringLiteral("setup-employee-label"), box));
    SelectMasterDataConfig employee;
    employee.value = pending.phaseEmployeeId;
    employee.enabled = !_saving;
    employee.onChanged = [this](const BasicLocalVoPtr& record) {
        if (_pending && !_saving)
            _pending->phaseEmployeeId = record ? record->id : std::nullopt;
    };
    auto* picker = new SelectEmploye(std::move(employee), box);
    picker->setObjectName(QStringLiteral("setup-employee"));
    picker->setFixedHeight(36);
    column->addWidget(picker);
    const auto input = [&](const QString& label, const QString& key, QString* text) {
        if (!_mobile)
            column->addWidget(taskSetupLabel(label, key + QStringLiteral("-label"), box));
        auto* edit = new QLineEdit(*text, box);
        edit->setObjectName(key);
        if (_mobile)
            edit->setPlaceholderText(label);
        edit->setEnabled(!_saving);
        connect(edit, &QLineEdit::textChanged, this, [text](const QString& value) { *text = value; });
        column->addWidget(edit);
    };
    input(QStringLiteral("实际完成时刻（未知留空，如2026-11-04T18:00:00）"), QStringLiteral("setup-completed-at"), &_completedText);
    input(QStringLiteral("说明（纠正必填）"), QStringLiteral("setup-memo"), &_memoText);
    if (pending.id) {
        auto* voided = new QCheckBox(QStringLiteral("撤销误登记事实，保留历史"), box);
        voided->setObjectName(QStringLiteral("setup-voided"));
        voided->setChecked(pending.voided.value_or(false));
        voided->setEnabled(!_saving);
        connect(voided, &QCheckBox::toggled, this, [this](bool on) {
            if (_pending)
                _pending->voided = on;
        });
        column->addWidget(voided);
    }
    auto* row = new QHBoxLayout;
    auto* save = taskSetupButton(_saving ? QStringLiteral("保存中…") : QStringLiteral("保存执行事实"),
                                 QStringLiteral("setup-save"), !_saving, box);
    connect(save, &QPushButton::clicked, this, [this] { startDetached(this->save()); });
    row->addWidget(save);
    auto* cancel = taskSetupButton(QStringLiteral("取消编辑"), QStringLiteral("setup-cancel"), !_saving, box);
    connect(cancel, &QPushButton::clicked, this, [this] {
        _pending.reset();
        rebuild();
    });
    row->addWidget(cancel);
    row->addStretch(1);
    column->addLayout(row);
    return box;
}

void TaskSetupExecutionForm::registerRoute(RoutePageRegistry& screens) {
    screens.registerScreen(QStringLiteral("TaskSetupExecutionForm"), [](const RoutePageContext& context, QWidget* parent) {
        const TaskScreenInput input = taskScreenInputOf(context);
        const QVariantMap& extra = input.values;
        TaskVo task = input.task.value_or(TaskVo());
        if (!task.id)
            task.id = input.taskId;
        std::optional<ScheduleReleaseStageVo> stage;
        const QString stageText = extra.value(QStringLiteral("stage")).toString();
        if (!stageText.isEmpty())
            stage = ScheduleReleaseStageVo::fromJson(JsonReader::parse(stageText));
        return static_cast<QWidget*>(new TaskSetupExecutionForm(task, std::move(stage),
                                                                extra.value(QStringLiteral("mobile")).toBool(),
                                                                extra.value(QStringLiteral("writable")).toBool(),
                                                                TaskSetupExecutionPorts::app(), parent));
    });
}
