#pragma once

#include "model/biz/task_process_vo.h"

#include <QList>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

class TaskVo;

// What the grouped task schedule shows for its inputs, derived anew on every build.
struct GroupedTaskScheduleRules {
    QStringList employeTypes;  // distinct, non-empty, in the order first met
    QStringList machineTypes;
    // At most one employee type and one machine type, a missing type counting as one.
    bool singleType = true;
    bool summaryShown = false;
    bool groupRowShown = false;
    bool machineRowShown = false;
    QStringList processLabels;
    // The pickers' filters: one required type in single-type mode, else all of them.
    std::optional<QString> employeType;
    std::optional<QStringList> requiredEmployeTypes;
    std::optional<QString> machineType;
    std::optional<QStringList> requiredMachineTypes;

    static GroupedTaskScheduleRules of(const std::optional<QString>& nodeType, const QList<qint64>& groups,
                                       bool groupRowAllowed, bool hasGroupControl, qint64 groupNo,
                                       const std::vector<TaskProcessVo>& processes);
    // The process's name ("工序" without one), then "[memo]" when it has a memo.
    static QString processLabel(const TaskProcessVo& process);
};

// A task's scheduled processes with their group, and the employee and machine pickers that
// offer only candidates of the types the processes need. Picks write the task's assignment
// through its setters (a cleared picker sends null) and call the change callback.
class GroupedTaskSchedule : public QWidget {
    Q_OBJECT
public:
    struct Config {
        TaskVo* task = nullptr;  // edited in place; outlives the control
        std::optional<QString> nodeType;
        QList<qint64> groups;
        bool groupRowAllowed = true;
        std::function<QWidget*(QWidget* parent)> groupControl;
        std::optional<qint64> groupNo;
        std::vector<TaskProcessVo> processes;
        std::function<void()> onChanged;
    };
    explicit GroupedTaskSchedule(Config config, QWidget* parent = nullptr);

    const GroupedTaskScheduleRules& rules() const { return _rules; }

private:
    QWidget* typeChips(const QStringList& types, bool employe, QWidget* parent);

    Config _config;
    GroupedTaskScheduleRules _rules;
};
