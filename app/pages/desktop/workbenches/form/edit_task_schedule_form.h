#pragma once

#include "model/biz/task_process_vo.h"
#include "utils/json_value.h"

#include <QCoroTask>
#include <QList>
#include <QStringList>
#include <QWidget>
#include <memory>
#include <optional>
#include <vector>

class AsyncCommonDialogButton;
class QLabel;
class QVBoxLayout;
class RoutePageRegistry;
class TaskVo;

// The re-schedule request: the task id, the changed dates in the order of their first change
// as the working copy writes them, the processes unchanged, the employee and the machine
// always, the tooling only when this form changed it.
JsonObject editTaskScheduleBody(const std::optional<QString>& taskId, const QStringList& changedDateKeys,
                                const TaskVo& workingCopy, const std::vector<TaskProcessVo>& processes);

// The dialog "派工单指派": re-reads a task and its scheduled processes and assigns its dates,
// employee and machine. Save stays off until both reads succeeded, so a failed read never
// sends an empty process list or a stale assignment; the dialog completes with true after
// a successful save.
class EditTaskScheduleForm : public QWidget {
    Q_OBJECT
public:
    explicit EditTaskScheduleForm(const TaskVo& task, QWidget* parent = nullptr);
    ~EditTaskScheduleForm() override;

    enum class Phase { loading, failed, editing };
    Phase phase() const { return _phase; }
    QString failureText() const;
    TaskVo& workingCopy() const { return *_draft; }
    const QStringList& changedDateKeys() const { return _changedDateKeys; }
    const std::vector<TaskProcessVo>& processes() const { return _processes; }
    AsyncCommonDialogButton* saveButton() const { return _save; }
    // Rebuilds the fields from the working copy (the controls call it after a change).
    void rebuild();
    QCoro::Task<> save();

    // The screen "EditTaskScheduleForm": the extra value is a map whose "task" is the task's
    // JSON text.
    static void registerRoute(RoutePageRegistry& screens);

private:
    QCoro::Task<> load();
    bool dialogAlive() const;

    std::unique_ptr<TaskVo> _task;
    std::unique_ptr<TaskVo> _draft;
    QStringList _changedDateKeys;
    std::vector<TaskProcessVo> _processes;
    QList<qint64> _groups;
    Phase _phase = Phase::loading;
    QString _failure;
    QVBoxLayout* _body = nullptr;
    QWidget* _content = nullptr;
    AsyncCommonDialogButton* _save = nullptr;
};
