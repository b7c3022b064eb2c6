#pragma once

#include <QCoroTask>
#include <QWidget>
#include <functional>
#include <memory>

class AppClock;
class QMenu;
class RoutePageRegistry;
class TaskVo;

// The rights a task card is given when it is made; it checks none itself.
struct TaskCardRights {
    bool forceFinish = false;        // biz_task_f
    bool updateTask = false;         // biz_task_fw
    bool schedule = false;           // biz_task_schedule_w
    bool purchasePrice = false;      // biz_purchase_price_r
    bool outsourcePrice = false;     // biz_outsource_price_r
};

// The row of actions of a phone task card: buttons by the task's status and a "more" menu
// whose entries (but force close) run on the next frame while the card is still shown.
class MobileTaskActionButtons : public QWidget {
    Q_OBJECT
public:
    MobileTaskActionButtons(const TaskVo& task, std::function<void()> onRefresh, TaskCardRights rights,
                            QWidget* parent = nullptr);
    ~MobileTaskActionButtons() override;

    // The menu entries the task offers, in order.
    QStringList menuEntries() const;
    QMenu* openMenu();
    // Runs an entry as the menu does (deferred, but force close).
    void choose(const QString& entry);
    QCoro::Task<> run(QString entry);

private:
    QCoro::Task<> report();
    QCoro::Task<> finishTask();
    QCoro::Task<> cancelFinishTask();
    QCoro::Task<> pushForm(QString screen, QVariant extra);

    std::unique_ptr<TaskVo> _task;
    std::function<void()> _onRefresh;
    TaskCardRights _rights;
    bool _loading = false;
    class QPushButton* _report = nullptr;
};

// The phone card of one work task; nothing when the task has no stock node.
class TaskCard : public QWidget {
    Q_OBJECT
public:
    // `warningScope`: the card reads its resource warning in a scope of its own, whose
    // reload asks the owner to reload.
    TaskCard(const TaskVo& task, TaskCardRights rights, AppClock& clock, bool warningScope = false,
             QWidget* parent = nullptr);
    ~TaskCard() override;

    MobileTaskActionButtons* actions() const { return _actions; }

    // "TaskCard" by name: "task" (JSON text), "rights" (five flags in the order above),
    // "dispatchWarningScope".
    static void registerRoute(RoutePageRegistry& screens);

Q_SIGNALS:
    void refreshRequested();

private:
    MobileTaskActionButtons* _actions = nullptr;
};
