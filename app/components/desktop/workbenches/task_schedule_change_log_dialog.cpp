#include "components/desktop/workbenches/task_schedule_change_log_dialog.h"

#include "components/common/workbenches/task_schedule_change_log_presenter.h"
#include "components/common/workbenches/task_tooling_selection.h"
#include "components/desktop/basic/show_basic.h"
#include "components/desktop/common/dialog_chrome.h"
#include "components/mobile/common/mobile_flow_layout.h"
#include "dao/dispatch/task_schedule_change_log_dao.h"
#include "model/biz/task_vo.h"
#include "state/bloc_provider.h"
#include "state/local_bloc.h"
#include "utils/detached_task.h"
#include "utils/errors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

namespace {

constexpr int kChangeLogBatch = 40;

QLabel* changeLogHeaderCell(const QString& text, int width, bool right, QWidget* parent) {
    auto* cell = new QLabel(text, parent);
    cell->setObjectName(QStringLiteral("change-log-header-cell"));
    cell->setStyleSheet(QStringLiteral("color:#606670;font-weight:bold;"));
    if (width > 0)
        cell->setFixedWidth(width);
    cell->setAlignment((right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    return cell;
}

QWidget* changeLogChip(const QString& id, TaskScheduleChangeLogResourceKind kind, LocalBLoC* tooling,
                       QWidget* parent) {
    auto* chip = new QFrame(parent);
    chip->setObjectName(QStringLiteral("change-log-chip"));
    chip->setStyleSheet(QStringLiteral("#change-log-chip{background:white;border:1px solid #DDE2EA;"
                                       "border-radius:4px;}"));
    chip->setMaximumWidth(120);
    auto* row = new QHBoxLayout(chip);
    row->setContentsMargins(5, 1, 5, 1);
    ShowBasicOptions options;
    options.emptyText = id;
    QLabel* label = nullptr;
    switch (kind) {
        case TaskScheduleChangeLogResourceKind::employe:
            label = new ShowEmploye(id, options, chip);
            break;
        case TaskScheduleChangeLogResourceKind::machine:
            options.tooltip = true;
            label = new ShowMachine(id, options, chip);
            break;
        case TaskScheduleChangeLogResourceKind::tooling: {
            // Read directly; an id no longer in the dictionary is a tooling of the past.
            label = new QLabel(taskToolingName(id, tooling), chip);
            break;
        }
        case TaskScheduleChangeLogResourceKind::unknown:
            label = new QLabel(id, chip);
            break;
    }
    label->setObjectName(QStringLiteral("change-log-chip-text"));
    label->setMaximumWidth(108);
    row->addWidget(label);
    return chip;
}

QWidget* changeLogValueCell(TaskScheduleChangeLogResourceKind kind, const std::optional<QStringList>& values,
                            const std::optional<bool>& known, LocalBLoC* tooling, QWidget* parent) {
    const TaskScheduleChangeLogValue value = taskScheduleChangeLogValue(kind, values, known);
    if (value.text) {
        auto* text = new QLabel(*value.text, parent);
        text->setObjectName(QStringLiteral("change-log-value-text"));
        return text;
    }
    auto* box = new QWidget(parent);
    box->setObjectName(QStringLiteral("change-log-value-chips"));
    auto* flow = new MobileFlowLayout(box, 5, 5);
    flow->setContentsMargins(0, 0, 0, 0);
    for (const QString& id : value.ids)
        flow->addWidget(changeLogChip(id, kind, tooling, box));
    return box;
}

}  // namespace

TaskScheduleChangeLogDialog::TaskScheduleChangeLogDialog(const TaskVo& task, TaskScheduleChangeLogLoader loader,
                                                         std::function<LocalBLoC*()> tooling, QWidget* parent)
    : QWidget(parent), _task(std::make_unique<TaskVo>(task)), _tooling(std::move(tooling)) {
    setObjectName(QStringLiteral("task-schedule-change-log-dialog"));
    setMaximumSize(820, 620);
    if (!loader)
        loader = [](std::optional<QString> id) { return TaskScheduleChangeLogDao::selectTaskScheduleChangeLogs(id); };
    if (!_tooling)
        _tooling = [] {
            BlocProvider* provider = BlocProvider::instance();
            return provider ? provider->local(QStringLiteral("tooling")) : nullptr;
        };
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 12, 20, 16);
    CommonDialogTitle::Config title;
    title.title = QStringLiteral("指派日志");
    column->addWidget(new CommonDialogTitle(std::move(title), this));
    auto* content = new QWidget(this);
    content->setObjectName(QStringLiteral("change-log-content"));
    content->setFixedSize(760, 500);
    _body = new QVBoxLayout(content);
    _body->setContentsMargins(0, 0, 0, 0);
    column->addWidget(content);
    auto* footer = new QHBoxLayout();
    footer->addStretch(1);
    auto* close = new QPushButton(QStringLiteral("关闭"), this);
    close->setObjectName(QStringLiteral("change-log-close"));
    connect(close, &QPushButton::clicked, this, [this] { closeNearestDialog(this); });
    footer->addWidget(close);
    column->addLayout(footer);

    auto* ring = new QProgressBar(content);
    ring->setObjectName(QStringLiteral("change-log-progress"));
    ring->setRange(0, 0);
    ring->setFixedWidth(120);
    _state = ring;
    _body->addWidget(ring, 0, Qt::AlignCenter);
    // The log is read once, for the task as it was passed.
    startDetached(load(std::move(loader), _task->id));
}

TaskScheduleChangeLogDialog::~TaskScheduleChangeLogDialog() = default;

QString TaskScheduleChangeLogDialog::message() const {
    return _message ? _message->text() : QString();
}

QCoro::Task<> TaskScheduleChangeLogDialog::load(TaskScheduleChangeLogLoader loader, std::optional<QString> taskId) {
    QPointer<TaskScheduleChangeLogDialog> self(this);
    QString failure;
    std::vector<TaskScheduleChangeLogVo> entries;
    bool failed = false;
    try {
        entries = co_await loader(taskId);
    } catch (...) {
        failed = true;
        failure = describeError(std::current_exception());
    }
    if (!self)
        co_return;
    delete _state;
    _state = nullptr;
    if (failed || entries.empty()) {
        _phase = failed ? Phase::failed : Phase::empty;
        _message = new QLabel(failed ? QStringLiteral("加载指派日志失败：") + failure : QStringLiteral("暂无指派日志"),
                              this);
        _message->setObjectName(QStringLiteral("change-log-message"));
        _message->setWordWrap(true);
        _message->setAlignment(Qt::AlignCenter);
        _body->addWidget(_message, 1, Qt::AlignCenter);
        co_return;
    }
    _entries = std::move(entries);
    _phase = Phase::loaded;
    showEntries();
}

void TaskScheduleChangeLogDialog::showEntries() {
    _table = new QWidget(this);
    _table->setObjectName(QStringLiteral("change-log-table"));
    auto* column = new QVBoxLayout(_table);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* header = new QWidget(_table);
    header->setObjectName(QStringLiteral("change-log-header"));
    header->setAttribute(Qt::WA_StyledBackground);
    header->setStyleSheet(QStringLiteral("#change-log-header{background:#F5F7FA;border-bottom:1px solid #E4E7EC;}"));
    auto* hrow = new QHBoxLayout(header);
    hrow->setContentsMargins(8, 6, 8, 6);
    hrow->addWidget(changeLogHeaderCell(QStringLiteral("工序"), 112, false, header));
    hrow->addWidget(changeLogHeaderCell(QStringLiteral("类型"), 64, false, header));
    hrow->addWidget(changeLogHeaderCell(QStringLiteral("原值"), 0, false, header), 1);
    hrow->addWidget(changeLogHeaderCell(QStringLiteral("新值"), 0, false, header), 1);
    hrow->addWidget(changeLogHeaderCell(QStringLiteral("操作人"), 92, false, header));
    hrow->addWidget(changeLogHeaderCell(QStringLiteral("操作时间"), 126, true, header));
    column->addWidget(header);
    _scroll = new QScrollArea(_table);
    _scroll->setObjectName(QStringLiteral("change-log-scroll"));
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setWidgetResizable(true);
    auto* rows = new QWidget(_scroll);
    _rows = new QVBoxLayout(rows);
    _rows->setContentsMargins(0, 0, 0, 0);
    _rows->setSpacing(0);
    _rows->addStretch(1);
    _scroll->setWidget(rows);
    column->addWidget(_scroll, 1);
    _body->addWidget(_table, 1);
    // Rows are built as the list scrolls towards them.
    connect(_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        if (value + 200 >= _scroll->verticalScrollBar()->maximum())
            buildMore();
    });
    buildMore();
}

void TaskScheduleChangeLogDialog::buildMore() {
    if (!_rows || _built >= int(_entries.size()))
        return;
    LocalBLoC* tooling = _tooling ? _tooling() : nullptr;
    const int end = std::min<int>(int(_entries.size()), _built + kChangeLogBatch);
    QWidget* host = _scroll->widget();
    for (; _built < end; ++_built) {
        const TaskScheduleChangeLogVo& entry = _entries[size_t(_built)];
        const TaskScheduleChangeLogResourceKind kind = taskScheduleChangeLogResourceKind(entry.scheduleType);
        auto* row = new QWidget(host);
        row->setObjectName(QStringLiteral("change-log-row"));
        row->setAttribute(Qt::WA_StyledBackground);
        if (_built + 1 < int(_entries.size()))
            row->setStyleSheet(QStringLiteral("#change-log-row{border-bottom:0.5px solid #E4E7EC;}"));
        auto* r = new QHBoxLayout(row);
        r->setContentsMargins(8, 6, 8, 6);
        auto* process = new QLabel(taskScheduleChangeLogProcessName(entry, _task->processList), row);
        process->setObjectName(QStringLiteral("change-log-process"));
        process->setFixedWidth(112);
        process->setToolTip(process->text());
        r->addWidget(process, 0, Qt::AlignTop);
        auto* type = new QLabel(taskScheduleChangeLogTypeLabel(entry.scheduleType), row);
        type->setObjectName(QStringLiteral("change-log-type"));
        type->setFixedWidth(64);
        type->setStyleSheet(QStringLiteral("color:#3780F4;font-weight:bold;"));
        r->addWidget(type, 0, Qt::AlignTop);
        r->addWidget(changeLogValueCell(kind, entry.oldValue, entry.oldKnown, tooling, row), 1, Qt::AlignTop);
        r->addWidget(changeLogValueCell(kind, entry.newValue, entry.newKnown, tooling, row), 1, Qt::AlignTop);
        ShowBasicOptions userOptions;
        userOptions.emptyText = QStringLiteral("-");
        auto* user = new ShowUser(entry.createUserId, entry.createByAi, userOptions, row);
        user->setObjectName(QStringLiteral("change-log-operator"));
        user->setFixedWidth(92);
        r->addWidget(user, 0, Qt::AlignTop);
        auto* date = new QLabel(taskScheduleChangeLogDateText(entry.createDate), row);
        date->setObjectName(QStringLiteral("change-log-date"));
        date->setFixedWidth(126);
        date->setAlignment(Qt::AlignRight | Qt::AlignTop);
        r->addWidget(date, 0, Qt::AlignTop);
        _rows->insertWidget(_rows->count() - 1, row);
    }
}
