#include "components/desktop/workbenches/task_release_stages.h"

#include "components/common/workbenches/task_card_views.h"
#include "components/desktop/basic/select_master_data.h"
#include "components/desktop/common/dialog_chrome.h"
#include "components/desktop/common/vm_date_picker.h"
#include "components/desktop/common/workspace_business_window.h"
#include "components/desktop/navigation/desktop_workspace_dialog.h"
#include "components/desktop/navigation/route_page_registry.h"
#include "components/desktop/workbenches/task_setup_execution_form.h"
#include "dao/dispatch/schedule_release_dao.h"
#include "model/biz/task_vo.h"
#include "model/dispatch/dispatch_labels.h"
#include "model/release/schedule_release_vo.h"
#include "state/bloc_provider.h"
#include "state/local_bloc.h"
#include "utils/app_clock.h"
#include "utils/detached_task.h"
#include "utils/errors.h"
#include "utils/iso_date_time.h"

#include <QCheckBox>
#include <QCoroFuture>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace {

QLabel* releaseStagesLabel(const QString& text, const QString& name, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setWordWrap(true);
    return label;
}

QCoro::Task<> releaseStagesShow(QPointer<QWidget> context, WorkspaceContentBuilder builder) {
    if (!context)
        co_return;
    QFuture<QVariant> shown = showWorkspaceBusinessDialog(context, std::move(builder), true);
    try {
        co_await std::move(shown);
    } catch (const WorkspaceDialogUnavailable&) {
    }
}

}  // namespace

TaskReleaseStages::TaskReleaseStages(std::optional<QString> taskId, std::optional<QString> machineId,
                                     bool mayMaintain, QWidget* parent)
    : QWidget(parent)
    , _taskId(std::move(taskId))
    , _machineId(std::move(machineId))
    , _mayMaintain(mayMaintain)
    , _dao(std::make_shared<ScheduleReleaseDao>()) {
    setObjectName(QStringLiteral("task-release-stages"));
    setMaximumSize(760, 780);
    setMinimumSize(600, 480);
    auto* column = new QVBoxLayout(this);
    CommonDialogTitle::Config title;
    title.title = QStringLiteral("阶段待办与执行");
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
    auto* footer = new QHBoxLayout;
    footer->addStretch(1);
    auto* close = new QPushButton(QStringLiteral("关闭"), this);
    close->setObjectName(QStringLiteral("stages-close"));
    connect(close, &QPushButton::clicked, this, [this] { completeWorkspaceControl(this, true); });
    footer->addWidget(close);
    column->addLayout(footer);
    if (_taskId)
        _conditions.insert(QStringLiteral("simple#taskId"), JsonValue(*_taskId));
    else if (_machineId)
        _conditions.insert(QStringLiteral("simple#machineId"), JsonValue(*_machineId));
    rebuild();
    startDetached(readPage(0));
}

TaskReleaseStages::~TaskReleaseStages() = default;

QCoro::Task<> TaskReleaseStages::readPage(qint64 begin) {
    if (_loading)
        co_return;
    QPointer<TaskReleaseStages> self(this);
    _loading = true;
    _dispatch = release_stage::Dispatch::unknown;
    rebuild();
    const std::optional<QString> taskId = _taskId;
    // Kept alive by this read, should the dialog close meanwhile.
    const std::shared_ptr<ScheduleReleaseDao> dao = _dao;
    try {
        auto paging = dao->stages(release_stage::pageBody(_conditions, begin));
        const CommonPage page = co_await std::move(paging);
        if (!self)
            co_return;
        release_stage::Dispatch dispatch = release_stage::Dispatch::unknown;
        if (taskId && !taskId->isEmpty()) {
            auto checking = dao->stages(release_stage::dispatchCheckBody(*taskId));
            const CommonPage check = co_await std::move(checking);
            if (!self)
                co_return;
            dispatch = check.total > 0 ? release_stage::Dispatch::yes : release_stage::Dispatch::no;
        }
        if (!page.dataList)
            throw StateError(QStringLiteral("阶段页缺少记录"));
        std::vector<ScheduleReleaseStageVo> stages;
        for (const JsonObject& row : *page.dataList)
            stages.push_back(ScheduleReleaseStageVo::fromJson(JsonValue(row)));
        _stages = std::move(stages);
        _dispatch = dispatch;
        _begin = begin;
        _total = page.total;
        _message.reset();
    } catch (...) {
        if (!self)
            co_return;
        _dispatch = release_stage::Dispatch::unknown;
        _message = QStringLiteral("阶段读取未完成；不能视为未派，可重读。");
    }
    _loading = false;
    rebuild();
}

void TaskReleaseStages::setOpenOnly(bool on) {
    if (_loading)
        return;
    _openOnly = on;
    if (on) {
        _conditions.insert(QStringLiteral("simple#ended"), JsonValue(false));
        _conditions.insert(QStringLiteral("simple#hasExecution"), JsonValue(false));
    } else {
        _conditions.remove(u"simple#ended");
        _conditions.remove(u"simple#hasExecution");
    }
    startDetached(readPage(0));
}

void TaskReleaseStages::setEmployee(const std::optional<QString>& employeeId) {
    // A choice made while a read runs is not applied; the picker is rebuilt on the filter in force.
    if (_loading) {
        rebuild();
        return;
    }
    _employee = employeeId;
    if (employeeId)
        _conditions.insert(QStringLiteral("simple#employeeId"), JsonValue(*employeeId));
    else
        _conditions.remove(u"simple#employeeId");
    startDetached(readPage(0));
}

QCoro::Task<> TaskReleaseStages::openSetup(ScheduleReleaseStageVo stage) {
    QPointer<TaskReleaseStages> self(this);
    TaskVo task;
    task.id = stage.taskId;
    const bool writable = _mayMaintain;
    auto shown = releaseStagesShow(this, [task, stage, writable](QWidget* parent) -> QWidget* {
        return new TaskSetupExecutionForm(task, stage, false, writable, TaskSetupExecutionPorts::app(), parent);
    });
    co_await std::move(shown);
    if (self) {
        auto reading = self->readPage(self->_begin);
        co_await std::move(reading);
    }
}

QCoro::Task<> TaskReleaseStages::openMaintenance(ScheduleReleaseStageVo stage) {
    QPointer<TaskReleaseStages> self(this);
    const std::shared_ptr<ScheduleReleaseDao> dao = _dao;
    try {
        auto reading = dao->stage(stage.id.value_or(QString()));
        const ScheduleReleaseStageVo fresh = co_await std::move(reading);
        if (!self)
            co_return;
        auto shown = releaseStagesShow(this, [fresh, dao](QWidget* parent) -> QWidget* {
            return new ReleaseStageMaintainDialog(fresh, dao, parent);
        });
        co_await std::move(shown);
        if (!self)
            co_return;
        auto rereading = readPage(_begin);
        co_await std::move(rereading);
    } catch (...) {
        if (!self)
            co_return;
        _message = QStringLiteral("阶段详情读取未完成；保留当前记录，可重读。");
        rebuild();
    }
}

void TaskReleaseStages::rebuild() {
    if (_content) {
        _content->hide();
        _content->deleteLater();
    }
    _content = new QWidget(_body->parentWidget());
    _body->insertWidget(0, _content);
    auto* column = new QVBoxLayout(_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(releaseStagesLabel(QStringLiteral("准备待办与加工派发分别显示，完成准备不登记加工开工、产量或工资。"),
                                         QStringLiteral("stages-intro"), _content));
    if (!_taskId) {
        column->addWidget(releaseStagesLabel(QStringLiteral("阶段师傅（留空查看当前权限内全部阶段）"),
                                             QStringLiteral("stages-employee-caption"), _content));
        SelectMasterDataConfig employee;
        employee.value = _employee;
        employee.onChanged = [this](const BasicLocalVoPtr& record) {
            const std::optional<QString> id = record ? record->id : std::nullopt;
            QMetaObject::invokeMethod(this, [this, id] { setEmployee(id); }, Qt::QueuedConnection);
        };
        auto* picker = new SelectEmploye(std::move(employee), _content);
        picker->setObjectName(QStringLiteral("stages-employee"));
        picker->setFixedHeight(36);
        column->addWidget(picker);
    }
    auto* buttons = new QHBoxLayout;
    auto* openOnly = new QPushButton(_openOnly ? QStringLiteral("查看全部历史") : QStringLiteral("只看未结束待办"), _content);
    openOnly->setObjectName(QStringLiteral("stages-open-only"));
    openOnly->setMinimumWidth(openOnly->fontMetrics().horizontalAdvance(openOnly->text()) + 28);
    openOnly->setEnabled(!_loading);
    connect(openOnly, &QPushButton::clicked, this, [this] { setOpenOnly(!_openOnly); });
    buttons->addWidget(openOnly);
    auto* reread = new QPushButton(QStringLiteral("重读"), _content);
    reread->setObjectName(QStringLiteral("stages-reread"));
    reread->setEnabled(!_loading);
    connect(reread, &QPushButton::clicked, this, [this] { startDetached(readPage(_begin)); });
    buttons->addWidget(reread);
    buttons->addStretch(1);
    column->addLayout(buttons);
    if (_loading)
        column->addWidget(releaseStagesLabel(QStringLiteral("读取中…"), QStringLiteral("stages-loading"), _content));
    if (_message) {
        auto* message = releaseStagesLabel(*_message, QStringLiteral("stages-message"), _content);
        message->setStyleSheet(QStringLiteral("color:#E74C3C;"));
        column->addWidget(message);
    }
    if (_stages) {
        if (_stages->empty())
            column->addWidget(releaseStagesLabel(QStringLiteral("本次查询没有可见阶段；普通旧工单仍从原入口执行。"),
                                                 QStringLiteral("stages-empty"), _content));
        const std::optional<release_stage::Dispatch> dispatch =
            _taskId ? std::optional<release_stage::Dispatch>(_dispatch) : std::nullopt;
        for (const ScheduleReleaseStageVo& stage : *_stages) {
            auto* card = new QFrame(_content);
            card->setObjectName(QStringLiteral("stage-card"));
            card->setStyleSheet(QStringLiteral("#stage-card{border:1px solid #E4E7EC;border-radius:6px;background:white;}"));
            auto* lines = new QVBoxLayout(card);
            const QStringList texts = release_stage::cardLines(stage, localRecordName, dispatch);
            for (int i = 0; i < texts.size(); ++i) {
                auto* line = releaseStagesLabel(texts[i], QStringLiteral("stage-line"), card);
                if (i == 0)
                    line->setStyleSheet(QStringLiteral("font-weight:bold;"));
                lines->addWidget(line);
            }
            auto* actions = new QHBoxLayout;
            const QString setup = release_stage::setupAction(stage);
            if (!setup.isEmpty()) {
                auto* button = new QPushButton(setup, card);
                button->setObjectName(QStringLiteral("stage-setup"));
                connect(button, &QPushButton::clicked, this, [this, stage] { startDetached(openSetup(stage)); });
                actions->addWidget(button);
            }
            if (release_stage::offersMaintain(stage, _mayMaintain)) {
                auto* button = new QPushButton(QStringLiteral("修改 / 结束阶段"), card);
                button->setObjectName(QStringLiteral("stage-maintain"));
                connect(button, &QPushButton::clicked, this, [this, stage] { startDetached(openMaintenance(stage)); });
                actions->addWidget(button);
            }
            actions->addStretch(1);
            lines->addLayout(actions);
            column->addWidget(card);
        }
        auto* pager = new QHBoxLayout;
        pager->addWidget(releaseStagesLabel(release_stage::pagerText(_begin, qint64(_stages->size()), _total),
                                            QStringLiteral("stages-pager"), _content));
        pager->addStretch(1);
        auto* previous = new QPushButton(QStringLiteral("上一页"), _content);
        previous->setObjectName(QStringLiteral("stages-previous"));
        previous->setEnabled(!_loading && release_stage::hasPrevious(_begin));
        connect(previous, &QPushButton::clicked, this,
                [this] { startDetached(readPage(release_stage::previousBegin(_begin, _total))); });
        pager->addWidget(previous);
        auto* next = new QPushButton(QStringLiteral("下一页"), _content);
        next->setObjectName(QStringLiteral("stages-next"));
        next->setEnabled(!_loading && release_stage::hasNext(_begin, _total));
        connect(next, &QPushButton::clicked, this,
                [this] { startDetached(readPage(_begin + release_stage::kPageSize)); });
        pager->addWidget(next);
        column->addLayout(pager);
    }
    column->addStretch(1);
}

void TaskReleaseStages::registerRoute(RoutePageRegistry& screens) {
    screens.registerScreen(QStringLiteral("TaskReleaseStages"), [](const RoutePageContext& context, QWidget* parent) {
        const QVariantMap extra = context.extra.toMap().isEmpty() ? context.arguments : context.extra.toMap();
        std::optional<QString> taskId;
        std::optional<QString> machineId;
        if (extra.contains(QStringLiteral("taskId")))
            taskId = extra.value(QStringLiteral("taskId")).toString();
        if (extra.contains(QStringLiteral("machineId")))
            machineId = extra.value(QStringLiteral("machineId")).toString();
        return static_cast<QWidget*>(new TaskReleaseStages(
            taskId, machineId, extra.value(QStringLiteral("mayMaintain")).toBool(), parent));
    });
}

ReleaseStageMaintainDialog::ReleaseStageMaintainDialog(const ScheduleReleaseStageVo& stage,
                                                       std::shared_ptr<ScheduleReleaseDao> dao, QWidget* parent)
    : QWidget(parent)
    , _stage(std::make_unique<ScheduleReleaseStageVo>(stage))
    , _dao(std::move(dao))
    , _update(std::make_unique<ScheduleReleaseStageUpdateVo>()) {
    setObjectName(QStringLiteral("release-stage-maintain"));
    setMaximumSize(368, 756);
    _update->id = stage.id;
    _update->revision = stage.revision;
    auto* column = new QVBoxLayout(this);
    CommonDialogTitle::Config title;
    title.title = QStringLiteral("维护阶段");
    title.showClose = false;
    column->addWidget(new CommonDialogTitle(std::move(title), this));
    column->addWidget(releaseStagesLabel(DispatchLabels::releasePhase(stage.phase) + QStringLiteral(" · ") +
                                             stage.plannedStartTime.value_or(QStringLiteral("未知")) +
                                             QStringLiteral(" → ") + stage.planTime.value_or(QStringLiteral("未知")),
                                         QStringLiteral("maintain-phase"), this));
    _messageLabel = releaseStagesLabel(QString(), QStringLiteral("maintain-message"), this);
    _messageLabel->setStyleSheet(QStringLiteral("color:#E67E22;"));
    column->addWidget(_messageLabel);
    const QString employeeLabel = release_stage::maintainEmployeeLabel(stage.phase);
    if (!employeeLabel.isEmpty()) {
        column->addWidget(releaseStagesLabel(employeeLabel, QStringLiteral("maintain-employee-label"), this));
        SelectMasterDataConfig employee;
        employee.onChanged = [this](const BasicLocalVoPtr& record) {
            if (!_saving && _message != u"保存成功")
                _update->employeeId = record ? record->id : std::nullopt;
        };
        auto* picker = new SelectEmploye(std::move(employee), this);
        picker->setObjectName(QStringLiteral("maintain-employee"));
        picker->setFixedHeight(36);
        column->addWidget(picker);
        _inputs << picker;
    }
    const auto datePicker = [&](const QString& label, const QString& name, bool start) {
        column->addWidget(releaseStagesLabel(label, name + QStringLiteral("-label"), this));
        VMDatePickerConfig config;
        config.showTime = true;
        config.onChanged = [this, start](const std::optional<QDateTime>& value) {
            if (_saving || _message == u"保存成功")
                return;
            std::optional<QString> text;
            if (value)
                text = IsoDateTime::fromDateTime(*value).toString();
            (start ? _update->plannedStartTime : _update->planTime) = text;
        };
        auto* picker = new VMDatePicker(std::move(config), AppClock::system(), this);
        picker->setObjectName(name);
        column->addWidget(picker);
        _inputs << picker;
    };
    datePicker(QStringLiteral("本次计划开始（省略沿原值）"), QStringLiteral("maintain-start"), true);
    datePicker(QStringLiteral("本次计划结束（省略沿原值）"), QStringLiteral("maintain-end"), false);
    auto* reason = new QLineEdit(this);
    reason->setObjectName(QStringLiteral("maintain-reason"));
    reason->setPlaceholderText(QStringLiteral("修改 / 结束原因"));
    connect(reason, &QLineEdit::textChanged, this, [this](const QString& text) { _reason = text; });
    column->addWidget(reason);
    _inputs << reason;
    // The employee picker opens its list on focus: the dialog starts in the reason box.
    QTimer::singleShot(0, reason, [reason] { reason->setFocus(); });
    auto* end = new QCheckBox(QStringLiteral("明确结束此待办（不登记完成）"), this);
    end->setObjectName(QStringLiteral("maintain-end-flag"));
    connect(end, &QCheckBox::toggled, this, [this](bool on) {
        if (!_saving && _message != u"保存成功")
            _update->end = on;
    });
    column->addWidget(end);
    _inputs << end;
    column->addStretch(1);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    _close = new QPushButton(QStringLiteral("关闭"), this);
    _close->setObjectName(QStringLiteral("maintain-close"));
    connect(_close, &QPushButton::clicked, this, [this] {
        if (!_saving)
            completeWorkspaceControl(this);
    });
    row->addWidget(_close);
    _save = new QPushButton(QStringLiteral("保存"), this);
    _save->setObjectName(QStringLiteral("maintain-save"));
    connect(_save, &QPushButton::clicked, this, [this] { startDetached(save()); });
    row->addWidget(_save);
    column->addLayout(row);
    refresh();
}

ReleaseStageMaintainDialog::~ReleaseStageMaintainDialog() = default;

void ReleaseStageMaintainDialog::refresh() {
    const bool done = _message == u"保存成功";
    _messageLabel->setText(_message);
    _messageLabel->setVisible(!_message.isEmpty());
    _save->setEnabled(!_saving && !done);
    _close->setEnabled(!_saving);
    for (QWidget* input : std::as_const(_inputs))
        input->setEnabled(!_saving && !done);
}

QCoro::Task<> ReleaseStageMaintainDialog::save() {
    if (_saving || _message == u"保存成功")
        co_return;
    const QString reason = _reason.trimmed();
    if (reason.isEmpty()) {
        _message = QStringLiteral("请填写修改 / 结束原因");
        refresh();
        co_return;
    }
    QPointer<ReleaseStageMaintainDialog> self(this);
    _saving = true;
    _update->memo = reason;
    refresh();
    QString message;
    const std::shared_ptr<ScheduleReleaseDao> dao = _dao;
    try {
        auto maintaining = dao->maintain(*_update);
        co_await std::move(maintaining);
        message = QStringLiteral("保存成功");
    } catch (...) {
        message = QStringLiteral("未取得保存成功回执；输入与原阶段版本已保留，可独立重读");
    }
    if (!self)
        co_return;
    _message = message;
    _saving = false;
    refresh();
}
