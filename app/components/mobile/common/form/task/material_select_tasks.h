#pragma once

#include "utils/decimal.h"
#include "utils/json_value.h"

#include <QColor>
#include <QCoroTask>
#include <QDateTime>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class AppClock;
class MobileFieldFrame;
class NodeTasksDao;

class TaskVo;

// The quantity of a task in its unit, rounded to one place, with or without the unit's name.
using TaskAmountText = std::function<QString(const std::optional<Decimal>& baseQuantity,
                                             const std::optional<QString>& unitId, bool showUnit)>;

// How far a task's planned time is from now: "超期1天", "剩2天2小时", "即将到期" and the like.
QString materialTaskDueText(const QDateTime& planTime, const QDateTime& now);
// finish ÷ real, 0 without a real amount above 0.
Decimal materialTaskProgress(const std::optional<Decimal>& finishAmount,
                             const std::optional<Decimal>& realAmount);
// Green when done, blue above 0.7, orange otherwise.
QColor materialTaskProgressColor(const Decimal& progress);

// One dispatch order on at most two lines: code, planned date and how far it is, and the
// quantity done of the quantity ordered.
class MaterialShowTask : public QLabel {
    Q_OBJECT
public:
    MaterialShowTask(const TaskVo& task, const QDateTime& now, TaskAmountText amountText = {},
                     QWidget* parent = nullptr);
};

struct MaterialSelectTasksConfig {
    QString nodeId;
    bool repairTask = false;
    std::optional<QString> taskId;
    std::function<void(const std::shared_ptr<TaskVo>&)> onChanged;
    std::function<void(int)> onCountChanged;
    // Loads of one node and repair flag share a call when the form hands in one dao for
    // all its fields; without one the field asks the server through its own.
    std::shared_ptr<NodeTasksDao> dao;
    // The node's task maps, or nothing; replaces the dao (tests).
    std::function<QCoro::Task<std::optional<JsonArray>>(QString nodeId, bool repairTask)> loadTasks;
    TaskAmountText amountText;
};

// The drop-down of a node's dispatch orders. It reports the order matching `taskId` by itself
// once per distinct order after a load or a new `taskId`, a frame later, and only while that
// order is still the chosen one.
class MaterialSelectTasks : public QWidget {
    Q_OBJECT
public:
    using Task = std::shared_ptr<TaskVo>;

    MaterialSelectTasks(MaterialSelectTasksConfig config, AppClock& clock, QWidget* parent = nullptr);
    explicit MaterialSelectTasks(MaterialSelectTasksConfig config, QWidget* parent = nullptr);
    ~MaterialSelectTasks() override;

    // The form rebuilt the field.
    void setConfig(MaterialSelectTasksConfig config);
    // The enclosing screen's data changed.
    void dependenciesChanged();

    const std::vector<Task>& tasks() const { return _tasks; }
    const Task& current() const { return _current; }
    bool loading() const { return _loading; }
    bool pickable() const { return !_loading && !_tasks.empty(); }
    // The field's identity: the current order's id, else the task id, else the node id + "-empty".
    QString identityKey() const;
    QString placeholderText() const;
    QLabel* placeholder() const { return _placeholder; }
    QLabel* trailing() const { return _trailing; }
    // The list of orders, or null when the drop-down is closed or cannot open.
    QListWidget* openDropDown();
    QListWidget* dropDown() const { return _dropDown && _dropDown->isVisible() ? _dropDown.data() : nullptr; }
    void pick(const Task& task);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QCoro::Task<> init();
    void matchingCurTask(bool notify = false);
    void notifyAutoChanged(const Task& task);
    void reportCount(int count) const;
    void refresh();

    MaterialSelectTasksConfig _config;
    AppClock& _clock;
    std::shared_ptr<NodeTasksDao> _ownDao;
    std::vector<Task> _tasks;
    Task _current;
    std::optional<QString> _lastReportedId;
    bool _loading = true;
    // Moves on with every new node, so that an earlier node's late orders are dropped.
    quint64 _generation = 0;
    MobileFieldFrame* _frame;
    QWidget* _content;
    QLabel* _placeholder;
    QPointer<MaterialShowTask> _shown;
    QLabel* _trailing;
    QPointer<QListWidget> _dropDown;
};
