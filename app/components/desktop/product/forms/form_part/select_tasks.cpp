#include "components/desktop/product/forms/form_part/select_tasks.h"

#include "components/desktop/common/dialog_chrome.h"
#include "components/desktop/common/workspace_business_window.h"
#include "components/desktop/navigation/workspace_controls.h"
#include "components/desktop/product/forms/form_part/show_task.h"
#include "dao/app_dio.h"
#include "dao/node_tasks_dao.h"
#include "model/biz/task_vo.h"
#include "utils/app_clock.h"
#include "utils/debug_print.h"
#include "utils/detached_task.h"
#include "utils/errors.h"

#include <QCoroFuture>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

SelectTasks::SelectTasks(SelectTasksConfig config, AppClock& clock, QWidget* parent)
    : QWidget(parent), _config(std::move(config)), _clock(clock) {
    setObjectName(QStringLiteral("selectTasks"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    _button = new QPushButton(this);
    _button->setObjectName(QStringLiteral("selectTasksButton"));
    _button->setMinimumHeight(32);
    _button->setStyleSheet(
        QStringLiteral("QPushButton{text-align:left;padding:0 28px 0 8px;border:1px solid #DCDFE6;"
                       "border-radius:4px;background:white;}"));
    auto* buttonLayout = new QHBoxLayout(_button);
    buttonLayout->setContentsMargins(8, 0, 8, 0);
    auto* chevron = new QLabel(QStringLiteral("▾"), _button);
    chevron->setStyleSheet(QStringLiteral("color:#909399"));
    buttonLayout->addStretch(1);
    buttonLayout->addWidget(chevron);
    layout->addWidget(_button);
    connect(_button, &QPushButton::clicked, this, &SelectTasks::openList);

    _popup = new QFrame(this, Qt::Popup);
    _popup->setObjectName(QStringLiteral("selectTasksPopup"));
    _popup->setFrameShape(QFrame::StyledPanel);
    auto* popupLayout = new QVBoxLayout(_popup);
    popupLayout->setContentsMargins(2, 2, 2, 2);
    _list = new QListWidget(_popup);
    _list->setObjectName(QStringLiteral("selectTasksList"));
    popupLayout->addWidget(_list);
    connect(_list, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        _popup->hide();
        pick(_list->row(item));
    });

    refresh();
    startDetached(load());
}

SelectTasks::~SelectTasks() = default;

void SelectTasks::setConfig(SelectTasksConfig config) {
    const bool sameNode = config.nodeId == _config.nodeId && config.repairTask == _config.repairTask;
    const bool sameTask = config.curTaskId == _config.curTaskId;
    _config = std::move(config);
    if (sameNode && sameTask)
        return;
    if (sameNode) {
        if (auto announcement = _matcher.heldTaskChanged(_config.curTaskId))
            announceLater(*announcement);
        refresh();
        return;
    }
    ++_generation;
    _matcher.reset();
    if (_config.onLoaded)
        _config.onLoaded(0);
    refresh();
    startDetached(load());
}

QCoro::Task<> SelectTasks::load() {
    QPointer<SelectTasks> self(this);
    const quint64 generation = ++_generation;
    const QString nodeId = _config.nodeId;
    const bool repairTask = _config.repairTask;
    std::shared_ptr<NodeTasksDao> dao = _config.dao;
    if (!dao) {
        if (!_ownDao)
            _ownDao = std::make_shared<NodeTasksDao>(AppDio::instance());
        dao = _ownDao;
    }
    _loading = true;
    std::optional<JsonArray> reply;
    SelectTasksMatcher::TaskList tasks;
    try {
        auto pending = dao->loadNodeTasks(nodeId, repairTask);
        reply = co_await std::move(pending);
        if (reply) {
            for (const JsonValue& map : *reply)
                tasks.push_back(std::make_shared<TaskVo>(TaskVo::fromJson(map)));
        }
    } catch (...) {
        // The shared client has shown the cause; the picker stays as it was.
        debugPrint(QStringLiteral("Node tasks not loaded: ") + describeError(std::current_exception()));
        reply.reset();
    }
    if (!self || generation != _generation)
        co_return;
    _loading = false;
    if (!reply) {
        if (_config.onLoaded)
            _config.onLoaded(0);
        co_return;
    }
    const auto announcement = _matcher.loaded(std::move(tasks), _config.curTaskId);
    refresh();
    if (announcement)
        announceLater(*announcement);
    if (_config.onLoaded)
        _config.onLoaded(static_cast<int>(_matcher.tasks().size()));
}

void SelectTasks::announceLater(SelectTasksMatcher::Announcement announcement) {
    QPointer<SelectTasks> self(this);
    // After the frame: a pick made meanwhile wins over the announcement.
    QTimer::singleShot(0, this, [self, announcement] {
        if (!self || !self->_matcher.stillMatches(announcement))
            return;
        if (const auto callback = self->_config.onChanged)
            callback(announcement.task);
    });
}

void SelectTasks::pick(int index) {
    const SelectTasksMatcher::TaskList& tasks = _matcher.tasks();
    if (index < 0 || index >= static_cast<int>(tasks.size()))
        return;
    std::shared_ptr<TaskVo> task = tasks[static_cast<std::size_t>(index)];
    _matcher.pick(task);
    refresh();
    if (const auto callback = _config.onChanged)
        callback(task);
}

QString SelectTasks::shownText() const {
    if (const auto& selected = _matcher.selected())
        return QStringLiteral("#") + selected->code.value_or(QString());
    return _matcher.placeholder();
}

void SelectTasks::openList() {
    if (_matcher.tasks().empty())
        return;
    _popup->setFixedWidth(std::max(width(), 420));
    _popup->setFixedHeight(std::min(320, 8 + 36 * static_cast<int>(_matcher.tasks().size())));
    _popup->move(mapToGlobal(QPoint(0, height())));
    _popup->show();
}

void SelectTasks::refresh() {
    if (_shown) {
        _shown->deleteLater();
        _shown = nullptr;
    }
    auto* layout = static_cast<QHBoxLayout*>(_button->layout());
    if (const auto& selected = _matcher.selected()) {
        _button->setText(QString());
        auto* line = new ShowTask(*selected, _clock.now(), {}, _button);
        line->setAttribute(Qt::WA_TransparentForMouseEvents);
        layout->insertWidget(0, line, 1);
        _shown = line;
    } else {
        _button->setText(_matcher.placeholder());
    }
    _list->clear();
    const QDateTime now = _clock.now();
    for (const std::shared_ptr<TaskVo>& task : _matcher.tasks()) {
        auto* item = new QListWidgetItem(_list);
        item->setSizeHint(QSize(0, 34));
        auto* line = new ShowTask(*task, now, {}, _list);
        line->setContentsMargins(8, 0, 8, 0);
        _list->setItemWidget(item, line);
    }
}

TaskSubmitConfirmContent::TaskSubmitConfirmContent(int taskCount, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("taskSubmitConfirm"));
    setMaximumWidth(368);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    CommonDialogTitle::Config title;
    title.title = QStringLiteral("派工单未选择");
    title.onClose = [this] { Q_EMIT chosen(false); };
    layout->addWidget(new CommonDialogTitle(std::move(title), this));
    auto* body = new QHBoxLayout();
    body->setContentsMargins(20, 16, 20, 16);
    auto* icon = new QLabel(QStringLiteral("⚠"), this);
    icon->setStyleSheet(QStringLiteral("color:#E6A23C;font-size:24px"));
    icon->setFixedSize(28, 28);
    _text = new QLabel(submitWithoutTaskText(taskCount), this);
    _text->setObjectName(QStringLiteral("taskSubmitConfirmText"));
    _text->setWordWrap(true);
    body->addWidget(icon, 0, Qt::AlignTop);
    body->addWidget(_text, 1);
    layout->addLayout(body);
    auto* buttons = new QHBoxLayout();
    buttons->setContentsMargins(20, 0, 20, 16);
    buttons->addStretch(1);
    _back = new QPushButton(QStringLiteral("返回选择"), this);
    _back->setObjectName(QStringLiteral("taskSubmitConfirmBack"));
    _continue = new QPushButton(QStringLiteral("继续保存"), this);
    _continue->setObjectName(QStringLiteral("taskSubmitConfirmContinue"));
    _continue->setProperty("buttonStyle", QStringLiteral("filled"));
    _continue->setStyleSheet(
        QStringLiteral("QPushButton{background:#409EFF;color:white;border-radius:4px;padding:6px 16px;}"));
    buttons->addWidget(_back);
    buttons->addWidget(_continue);
    layout->addLayout(buttons);
    connect(_back, &QPushButton::clicked, this, [this] { Q_EMIT chosen(false); });
    connect(_continue, &QPushButton::clicked, this, [this] { Q_EMIT chosen(true); });
    connect(this, &TaskSubmitConfirmContent::chosen, this,
            [this](bool saveAnyway) { completeWorkspaceControl(this, QVariant(saveAnyway)); });
}

QCoro::Task<bool> confirmDesktopSubmitWithoutTask(QWidget* context, int taskCount) {
    WorkspaceContentBuilder builder = [taskCount](QWidget* parent) -> QWidget* {
        return new TaskSubmitConfirmContent(taskCount, parent);
    };
    try {
        auto pending = showWorkspaceControlDialog(std::move(builder), context);
        const QVariant result = co_await std::move(pending);
        co_return result.typeId() == QMetaType::Bool&& result.toBool();
    } catch (const WorkspaceDialogUnavailable&) {
        co_return false;
    }
}
