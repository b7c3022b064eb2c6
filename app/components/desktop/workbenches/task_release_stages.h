#pragma once

#include "components/common/workbenches/task_release_stage_rules.h"
#include "utils/json_value.h"

#include <QCoroTask>
#include <QWidget>
#include <memory>
#include <optional>
#include <vector>

class QVBoxLayout;
class RoutePageRegistry;
class ScheduleReleaseDao;
struct ScheduleReleaseStageVo;
struct ScheduleReleaseStageUpdateVo;

// "阶段待办与执行": the release stages of one task or one machine, ten a page, with the setup
// facts and the maintenance of each open stage. A failed read never means "not dispatched".
class TaskReleaseStages : public QWidget {
    Q_OBJECT
public:
    // One of `taskId` and `machineId`; `mayMaintain` is the schedule-write right.
    TaskReleaseStages(std::optional<QString> taskId, std::optional<QString> machineId, bool mayMaintain,
                      QWidget* parent = nullptr);
    ~TaskReleaseStages() override;

    QCoro::Task<> readPage(qint64 begin);
    QCoro::Task<> openMaintenance(ScheduleReleaseStageVo stage);
    QCoro::Task<> openSetup(ScheduleReleaseStageVo stage);
    void setOpenOnly(bool on);
    // The stage-employee filter (only without a task); ignored while a read runs.
    void setEmployee(const std::optional<QString>& employeeId);

    bool loading() const { return _loading; }
    const std::optional<QString>& message() const { return _message; }
    const std::optional<std::vector<ScheduleReleaseStageVo>>& stages() const { return _stages; }
    qint64 firstRow() const { return _begin; }
    qint64 total() const { return _total; }
    release_stage::Dispatch dispatch() const { return _dispatch; }
    const JsonObject& conditions() const { return _conditions; }

    // "TaskReleaseStages" by name: "taskId" or "machineId", "mayMaintain".
    static void registerRoute(RoutePageRegistry& screens);

private:
    void rebuild();

    std::optional<QString> _taskId;
    std::optional<QString> _machineId;
    bool _mayMaintain;
    std::shared_ptr<ScheduleReleaseDao> _dao;
    JsonObject _conditions;
    std::optional<std::vector<ScheduleReleaseStageVo>> _stages;
    qint64 _begin = 0;
    qint64 _total = 0;
    release_stage::Dispatch _dispatch = release_stage::Dispatch::unknown;
    bool _loading = false;
    bool _openOnly = false;
    std::optional<QString> _message;
    std::optional<QString> _employee;
    QVBoxLayout* _body = nullptr;
    QWidget* _content = nullptr;
};

// "维护阶段": changes a stage's people and plan or ends it; unset fields keep their value.
class ReleaseStageMaintainDialog : public QWidget {
    Q_OBJECT
public:
    ReleaseStageMaintainDialog(const ScheduleReleaseStageVo& stage, std::shared_ptr<ScheduleReleaseDao> dao,
                               QWidget* parent = nullptr);
    ~ReleaseStageMaintainDialog() override;

    QCoro::Task<> save();
    const ScheduleReleaseStageUpdateVo& update() const { return *_update; }
    const QString& message() const { return _message; }
    bool saving() const { return _saving; }
    void setReason(const QString& reason) { _reason = reason; }

private:
    void refresh();

    std::unique_ptr<ScheduleReleaseStageVo> _stage;
    std::shared_ptr<ScheduleReleaseDao> _dao;
    std::unique_ptr<ScheduleReleaseStageUpdateVo> _update;
    QString _reason;
    QString _message;
    bool _saving = false;
    QList<QWidget*> _inputs;
    class QLabel* _messageLabel = nullptr;
    class QPushButton* _save = nullptr;
    class QPushButton* _close = nullptr;
};
