#pragma once

#include <QString>
#include <memory>
#include <optional>
#include <vector>

class BaseProcessVo;
class ProcessFeedbackVo;
class StockAllocationVo;
class StockVo;
class TaskProcessVo;

using ProcessStepList = std::vector<std::shared_ptr<BaseProcessVo>>;

// The process-group rules of production reports: the groups a node reports by, the rows of
// one report, the steps an earlier report was made with, and the checks of a group's rows.
class GroupedReporting {
public:
    // The distinct group numbers of the node's steps, ascending (ungrouped steps left out).
    static std::vector<qint64> groups(const StockVo& node);
    // The feedback rows of a report. Against the node's own steps (no task steps) the report's
    // missing group becomes 1 and its configuration revision is set from the group's first step.
    static std::vector<ProcessFeedbackVo> rows(const StockVo& node, StockAllocationVo& report,
                                               const std::optional<QString>& assignedEmployeId,
                                               bool keepParentLinks,
                                               const std::optional<std::vector<TaskProcessVo>>& taskSteps);
    // The steps to show for a stored report: those of its context, priced from the node.
    static ProcessStepList storedProcesses(const StockVo& node, const StockAllocationVo& report);
    // The first rule the report's rows break, or a null text.
    static QString validate(const StockAllocationVo& report);
};

// The group rules of a step list: a group keeps one machine type and one employee type.
namespace ProcessGroupRules {

// Whether no step before `index` has the group number of the step at `index`.
bool isFirstProcessInGroup(const ProcessStepList& steps, int index);
// Moves the step into the group, taking over the group's machine and employee types.
void changeProcessGroup(const ProcessStepList& steps, BaseProcessVo& step, std::optional<qint64> groupNo);
// Sets the machine type on every step of the step's group; with nodeOverrides into each
// step's override, cleared where it equals the step's own type.
void changeGroupMachineType(const ProcessStepList& steps, const BaseProcessVo& step,
                            const std::optional<QString>& machineTypeId, bool nodeOverrides = false);
void changeGroupEmployeeType(const ProcessStepList& steps, const BaseProcessVo& step,
                             const std::optional<QString>& employeTypeId, bool nodeOverrides = false);

}  // namespace ProcessGroupRules
