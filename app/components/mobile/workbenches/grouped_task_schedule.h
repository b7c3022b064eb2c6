#pragma once

#include "components/desktop/workbenches/grouped_task_schedule.h"

#include <QStringList>
#include <QWidget>
#include <functional>

// The mobile chain of process labels: a wrap with a chevron before every label but the
// first; "未设置" without labels.
class ProcessChainMobile : public QWidget {
    Q_OBJECT
public:
    explicit ProcessChainMobile(const QStringList& labels, QWidget* parent = nullptr);
};

// The mobile twin of `GroupedTaskSchedule`: one card "工序指派" with the group, the process
// chain, the employee and machine pickers with their type chips, and the form's tooling
// control. It writes the assignment into the form's task and calls the change callback.
class GroupedTaskScheduleMobile : public QWidget {
    Q_OBJECT
public:
    struct Config {
        GroupedTaskSchedule::Config schedule;
        // The tooling selection of the form, shown under the machine row.
        std::function<QWidget*(QWidget* parent)> toolingControl;
    };
    explicit GroupedTaskScheduleMobile(Config config, QWidget* parent = nullptr);

    const GroupedTaskScheduleRules& rules() const { return _rules; }

private:
    QWidget* typeChips(const QStringList& types, bool employe, QWidget* parent);

    Config _config;
    GroupedTaskScheduleRules _rules;
};
