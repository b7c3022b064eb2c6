#include "components/mobile/common/form/task/material_select_tasks.h"

#include "components/mobile/common/form/mobile_form_field_style.h"
#include "dao/app_dio.h"
#include "dao/node_tasks_dao.h"
#include "model/biz/task_vo.h"
#include "state/bloc_provider.h"
#include "state/local_unit_bloc.h"
#include "utils/app_clock.h"
#include "utils/date_format_utils.h"
#include "utils/detached_task.h"
#include "utils/errors.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QMouseEvent>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

namespace {

const QString kMaterialSelectTasksGrey = QStringLiteral("#9E9E9E");

QString materialSelectTasksSpan(const QString& text, const QString& style) {
    return QStringLiteral("<span style=\"%1\">%2</span>").arg(style, text.toHtmlEscaped());
}

// Without the app's state holder the plain quantity stands, at one place.
QString materialSelectTasksPlainAmount(const std::optional<Decimal>& quantity) {
    return quantity ? quantity->round(1).toString() : QStringLiteral("0");
}

}  // namespace

QString materialTaskDueText(const QDateTime& planTime, const QDateTime& now) {
    const bool overdue = planTime < now;
    const qint64 seconds = std::abs(now.secsTo(planTime));
    const qint64 days = seconds / 86400;
    const qint64 hours = seconds % 86400 / 3600;
    if (overdue) {
        if (days > 0)
            return QStringLiteral("超期%1天").arg(days);
        if (hours > 0)
            return QStringLiteral("超期%1小时").arg(hours);
        return QStringLiteral("已超期");
    }
    if (days > 0)
        return QStringLiteral("剩%1天%2小时").arg(days).arg(hours);
    if (hours > 0)
        return QStringLiteral("剩%1小时").arg(hours);
    return QStringLiteral("即将到期");
}

Decimal materialTaskProgress(const std::optional<Decimal>& finishAmount,
                             const std::optional<Decimal>& realAmount) {
    const Decimal real = realAmount.value_or(Decimal());
    if (real <= Decimal())
        return Decimal();
    return finishAmount.value_or(Decimal()) / real;
}

QColor materialTaskProgressColor(const Decimal& progress) {
    if (progress >= Decimal(1))
        return QColor(0x4C, 0xAF, 0x50);
    if (progress > Decimal::parse(u"0.7"))
        return QColor(0x21, 0x96, 0xF3);
    return QColor(0xFF, 0x98, 0x00);
}

MaterialShowTask::MaterialShowTask(const TaskVo& task, const QDateTime& now, TaskAmountText amountText,
                                   QWidget* parent)
    : QLabel(parent) {
    if (!amountText) {
        amountText = [this](const std::optional<Decimal>& quantity, const std::optional<QString>& unitId,
                            bool showUnit) {
            try {
                return BlocProvider::of(this).unitBloc().amountToStringByUnit(quantity.value_or(Decimal()),
                                                                              unitId, 1, showUnit);
            } catch (const StateError&) {
                return materialSelectTasksPlainAmount(quantity);
            }
        };
    }
    const QString grey = QStringLiteral("color: %1;").arg(kMaterialSelectTasksGrey);
    QString html = materialSelectTasksSpan(QStringLiteral("#") + task.code.value_or(QString()) + u' ',
                                           QStringLiteral("font-weight: bold; color: #1F2D3D;"));
    if (!task.planTime) {
        html += materialSelectTasksSpan(QStringLiteral("📅 未填写  "), grey);
    } else {
        const QDateTime planTime = task.planTime->toDateTime();
        const QString due = planTime < now ? QStringLiteral("#E53935") : QStringLiteral("#1E88E5");
        html += materialSelectTasksSpan(
            QStringLiteral("📅 ") + DateFormatUtils::formatToDate(planTime) + QStringLiteral(" ("), grey);
        html += materialSelectTasksSpan(materialTaskDueText(planTime, now),
                                        QStringLiteral("font-weight: 600; color: %1;").arg(due));
        html += materialSelectTasksSpan(QStringLiteral(")  "), grey);
    }
    const Decimal progress = materialTaskProgress(task.finishAmount, task.realAmount);
    const QString progressStyle =
        QStringLiteral("font-weight: 600; color: %1;").arg(materialTaskProgressColor(progress).name());
    html += materialSelectTasksSpan(amountText(task.finishAmount.value_or(Decimal()), task.unitId, false),
                                    progressStyle);
    html += materialSelectTasksSpan(
        QStringLiteral(" / ") + amountText(task.realAmount.value_or(Decimal()), task.unitId, true), grey);
    const double percent = (progress * Decimal(100)).round(1).toDouble();
    html += materialSelectTasksSpan(QStringLiteral(" (%1%)").arg(QString::number(percent, 'f', 1)),
                                    progressStyle.section(u';', 1));
    setTextFormat(Qt::RichText);
    setText(html);
    setWordWrap(true);
    // At most two lines; the rest is cut.
    setMaximumHeight(2 * fontMetrics().lineSpacing() + 2);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

MaterialSelectTasks::MaterialSelectTasks(MaterialSelectTasksConfig config, QWidget* parent)
    : MaterialSelectTasks(std::move(config), AppClock::system(), parent) {}

MaterialSelectTasks::MaterialSelectTasks(MaterialSelectTasksConfig config, AppClock& clock, QWidget* parent)
    : QWidget(parent), _config(std::move(config)), _clock(clock) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    _frame = new MobileFieldFrame(this);
    column->addWidget(_frame);
    _content = new QWidget(_frame);
    auto* contentRow = new QVBoxLayout(_content);
    contentRow->setContentsMargins(0, 0, 0, 0);
    _placeholder = new QLabel(_content);
    _placeholder->setObjectName(QStringLiteral("materialSelectTasksPlaceholder"));
    _placeholder->setStyleSheet(QStringLiteral("font-size: 14px; color: %1;").arg(kMaterialSelectTasksGrey));
    contentRow->addWidget(_placeholder);
    _frame->setContent(_content);
    _trailing = new QLabel(_frame);
    _trailing->setObjectName(QStringLiteral("materialSelectTasksTrailing"));
    _trailing->setStyleSheet(QStringLiteral("color: %1;").arg(kMaterialSelectTasksGrey));
    _frame->setSuffix(_trailing);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    refresh();
    startDetached(init());
}

MaterialSelectTasks::~MaterialSelectTasks() {
    if (_dropDown)
        delete _dropDown.data();
}

void MaterialSelectTasks::reportCount(int count) const {
    if (_config.onCountChanged)
        _config.onCountChanged(count);
}

QCoro::Task<> MaterialSelectTasks::init() {
    QPointer<MaterialSelectTasks> self(this);
    const quint64 generation = _generation;
    const QString nodeId = _config.nodeId;
    const bool repairTask = _config.repairTask;
    auto onCount = _config.onCountChanged;
    std::optional<JsonArray> reply;
    std::vector<Task> loaded;
    try {
        if (_config.loadTasks) {
            auto loading = _config.loadTasks(nodeId, repairTask);
            reply = co_await std::move(loading);
        } else {
            std::shared_ptr<NodeTasksDao> dao = _config.dao;
            if (!dao) {
                if (!_ownDao)
                    _ownDao = std::make_shared<NodeTasksDao>(AppDio::instance());
                dao = _ownDao;
            }
            reply = co_await dao->loadNodeTasks(nodeId, repairTask);
        }
        if (reply) {
            for (const JsonValue& map : *reply)
                loaded.push_back(std::make_shared<TaskVo>(TaskVo::fromJson(map)));
        }
    } catch (...) {
        // A failed load, or orders that cannot be read, count as none.
        reply.reset();
    }
    if (self && generation != _generation)
        co_return;
    if (!self || !reply) {
        if (onCount)
            onCount(0);
        if (self) {
            _loading = false;
            refresh();
        }
        co_return;
    }
    _tasks = std::move(loaded);
    matchingCurTask(true);
    reportCount(static_cast<int>(_tasks.size()));
    _loading = false;
    refresh();
}

void MaterialSelectTasks::matchingCurTask(bool notify) {
    _current.reset();
    const QString taskId = _config.taskId.value_or(QString());
    if (!taskId.isEmpty()) {
        const auto found =
            std::find_if(_tasks.begin(), _tasks.end(), [&](const Task& task) { return task->id == taskId; });
        if (found != _tasks.end())
            _current = *found;
    }
    if (!notify)
        return;
    if (_current) {
        if (_current->id != _lastReportedId) {
            _lastReportedId = _current->id;
            notifyAutoChanged(_current);
        }
    } else if (!taskId.isEmpty() && _lastReportedId != QString()) {
        // An order no longer among the loaded ones is forgotten once, without a report.
        _lastReportedId = QString();
    }
}

void MaterialSelectTasks::notifyAutoChanged(const Task& task) {
    QTimer::singleShot(0, this, [this, task] {
        const bool stillChosen = task ? (_current && _current->id == task->id) : !_current;
        if (stillChosen && _config.onChanged)
            _config.onChanged(task);
    });
}

void MaterialSelectTasks::setConfig(MaterialSelectTasksConfig config) {
    const bool newNode = config.nodeId != _config.nodeId || config.repairTask != _config.repairTask;
    const bool newTask = config.taskId != _config.taskId;
    _config = std::move(config);
    if (newNode) {
        ++_generation;
        if (_dropDown)
            _dropDown->close();
        _tasks.clear();
        _current.reset();
        _lastReportedId.reset();
        _loading = true;
        reportCount(0);
        refresh();
        startDetached(init());
    } else if (newTask) {
        matchingCurTask(true);
        refresh();
    }
}

void MaterialSelectTasks::dependenciesChanged() {
    const std::optional<QString> currentId = _current ? _current->id : std::nullopt;
    if (_config.taskId != currentId) {
        matchingCurTask();
        refresh();
    }
}

QString MaterialSelectTasks::identityKey() const {
    if (_current && _current->id)
        return *_current->id;
    if (_config.taskId)
        return *_config.taskId;
    return _config.nodeId + QStringLiteral("-empty");
}

QString MaterialSelectTasks::placeholderText() const {
    if (_loading)
        return QStringLiteral("正在加载工单...");
    if (!_tasks.empty())
        return QStringLiteral("请选择工单（共%1项）").arg(static_cast<qsizetype>(_tasks.size()));
    return QStringLiteral("当前暂无工单");
}

QListWidget* MaterialSelectTasks::openDropDown() {
    if (!pickable() || dropDown())
        return nullptr;
    auto* list = new QListWidget(this);
    list->setWindowFlags(Qt::Popup);
    list->setAttribute(Qt::WA_DeleteOnClose);
    list->setObjectName(QStringLiteral("materialSelectTasksDropDown"));
    const QDateTime now = _clock.now();
    int height = 0;
    for (const Task& task : _tasks) {
        auto* item = new QListWidgetItem(list);
        auto* line = new MaterialShowTask(*task, now, _config.amountText);
        line->setContentsMargins(10, 6, 10, 6);
        line->setFixedWidth(width() - 4);
        line->adjustSize();
        item->setSizeHint(QSize(width() - 4, line->sizeHint().height() + 12));
        list->setItemWidget(item, line);
        height += item->sizeHint().height();
        if (_current && task->id == _current->id)
            list->setCurrentItem(item);
    }
    connect(list, &QListWidget::itemClicked, this, [this, list](QListWidgetItem* item) {
        const int row = list->row(item);
        list->close();
        if (row >= 0 && row < static_cast<int>(_tasks.size()))
            pick(_tasks[static_cast<size_t>(row)]);
    });
    list->setGeometry(
        QRect(mapToGlobal(QPoint(0, this->height())), QSize(width(), std::min(height + 4, 320))));
    list->show();
    _dropDown = list;
    return list;
}

void MaterialSelectTasks::pick(const Task& task) {
    _current = task;
    refresh();
    if (_config.onChanged)
        _config.onChanged(task);
}

void MaterialSelectTasks::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        openDropDown();
}

void MaterialSelectTasks::refresh() {
    if (_shown)
        delete _shown.data();
    if (_current) {
        _shown = new MaterialShowTask(*_current, _clock.now(), _config.amountText, _content);
        _content->layout()->addWidget(_shown);
    }
    _placeholder->setText(placeholderText());
    _placeholder->setVisible(!_current);
    _trailing->setText(_loading ? QStringLiteral("◌") : QStringLiteral("▾"));
    _trailing->setToolTip(_loading ? QStringLiteral("正在加载") : QString());
    setEnabled(pickable());
}
