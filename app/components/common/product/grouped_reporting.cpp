#include "components/common/product/grouped_reporting.h"

#include "model/biz/process/base_process_vo.h"
#include "model/biz/process/node_process_vo.h"
#include "model/biz/process/process_feedback_vo.h"
#include "model/biz/report_context_vo.h"
#include "model/biz/stock_allocation_vo.h"
#include "model/biz/stock_vo.h"
#include "model/biz/task_process_vo.h"
#include "utils/decimal.h"

#include <QSet>
#include <algorithm>

namespace {

// The node's steps by id, in first-seen order; a later step with the same id takes the place.
ProcessStepList groupedReportingIndex(const StockVo& node) {
    ProcessStepList out;
    if (!node.nodeProcessList)
        return out;
    for (const auto& step : *node.nodeProcessList) {
        if (!step)
            continue;
        auto same = std::find_if(out.begin(), out.end(), [&](const auto& s) { return s->id == step->id; });
        if (same != out.end())
            *same = step;
        else
            out.push_back(step);
    }
    return out;
}

template <class T>
std::optional<T> groupedReportingOverrideFirst(const BaseProcessVo& step,
                                               std::optional<T> BaseProcessVo::*field) {
    if (step.nodeProcess && (*step.nodeProcess).*field)
        return (*step.nodeProcess).*field;
    return step.*field;
}

std::shared_ptr<BaseProcessVo> groupedReportingStepById(const StockVo& node,
                                                        const std::optional<QString>& id) {
    if (!node.nodeProcessList || !id)
        return nullptr;
    for (const auto& step : *node.nodeProcessList) {
        if (step && step->id == id)
            return step;
    }
    return nullptr;
}

}  // namespace

std::vector<qint64> GroupedReporting::groups(const StockVo& node) {
    std::vector<qint64> out;
    if (!node.nodeProcessList)
        return out;
    for (const auto& step : *node.nodeProcessList) {
        if (step && step->groupNo && std::find(out.begin(), out.end(), *step->groupNo) == out.end())
            out.push_back(*step->groupNo);
    }
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<ProcessFeedbackVo> GroupedReporting::rows(
    const StockVo& node, StockAllocationVo& report, const std::optional<QString>& assignedEmployeId,
    bool keepParentLinks, const std::optional<std::vector<TaskProcessVo>>& taskSteps) {
    const ProcessStepList indexed = groupedReportingIndex(node);
    std::vector<ProcessFeedbackVo> out;
    if (!taskSteps) {
        if (!report.groupNo)
            report.groupNo = 1;
        ProcessStepList selected;
        for (const auto& step : indexed) {
            if (step->groupNo == report.groupNo)
                selected.push_back(step);
        }
        report.configurationRevision =
            selected.empty() ? std::nullopt : selected.front()->configurationRevision;
        for (const auto& step : selected) {
            ProcessFeedbackVo row;
            row.templateId = step->templateId;
            row.baseProcessId = step->id;
            row.nodeProcessId = step->nodeProcess ? step->nodeProcess->id : std::nullopt;
            row.nodeId = node.id;
            row.sourceNodeId = node.sourceNodeId;
            row.employeTypeId = groupedReportingOverrideFirst(*step, &BaseProcessVo::employeTypeId);
            row.teamId = groupedReportingOverrideFirst(*step, &BaseProcessVo::teamId);
            row.processName = groupedReportingOverrideFirst(*step, &BaseProcessVo::name);
            if (!row.processName)
                row.processName = node.name;
            row.processMemo = groupedReportingOverrideFirst(*step, &BaseProcessVo::memo);
            row.processRequiredFlag = groupedReportingOverrideFirst(*step, &BaseProcessVo::requiredFlag);
            row.referenceUnitPrice = groupedReportingOverrideFirst(*step, &BaseProcessVo::unitPrice);
            row.referenceUnacceptedUnitPrice =
                groupedReportingOverrideFirst(*step, &BaseProcessVo::unacceptedUnitPrice);
            row.number = report.number;
            row.unitId = report.unitId;
            out.push_back(std::move(row));
        }
        return out;
    }
    for (const TaskProcessVo& taskStep : *taskSteps) {
        ProcessFeedbackVo row;
        row.templateId = taskStep.processTemplateId;
        row.baseProcessId = taskStep.baseProcessId;
        row.nodeId = node.id;
        row.sourceNodeId = node.sourceNodeId;
        row.employeId = assignedEmployeId;
        row.employeTypeId = taskStep.employeTypeId;
        row.processName = taskStep.processName ? taskStep.processName : node.name;
        row.processMemo = taskStep.memo;
        row.processRequiredFlag = taskStep.requiredFlag;
        row.processParentId = keepParentLinks ? taskStep.parentProcessId : std::nullopt;
        // A child step starts empty: its parent reports the quantity.
        row.number =
            keepParentLinks && taskStep.parentProcessId ? std::optional<Decimal>(Decimal(0)) : report.number;
        row.unitId = report.unitId;
        if (auto nodeStep = std::find_if(indexed.begin(), indexed.end(),
                                         [&](const auto& s) { return s->id == taskStep.baseProcessId; });
            nodeStep != indexed.end()) {
            row.referenceUnitPrice = (*nodeStep)->unitPrice;
            row.referenceUnacceptedUnitPrice = (*nodeStep)->unacceptedUnitPrice;
        }
        out.push_back(std::move(row));
    }
    return out;
}

ProcessStepList GroupedReporting::storedProcesses(const StockVo& node, const StockAllocationVo& report) {
    ProcessStepList current = node.nodeProcessList ? *node.nodeProcessList : ProcessStepList();
    if (!report.reportContext || !report.reportContext->processes)
        return current;
    ProcessStepList out;
    for (const ReportProcessContextVo& stored : *report.reportContext->processes) {
        auto step = std::make_shared<BaseProcessVo>();
        step->id = stored.baseProcessId;
        step->groupNo = report.groupNo;
        step->templateId = stored.templateId;
        step->name = stored.name;
        step->memo = stored.memo;
        step->requiredFlag = stored.requiredFlag;
        step->machineTypeId = stored.machineTypeId;
        step->employeTypeId = stored.employeTypeId;
        if (auto match = groupedReportingStepById(node, stored.baseProcessId)) {
            step->unitPrice = match->unitPrice;
            step->unacceptedUnitPrice = match->unacceptedUnitPrice;
            step->wagesWay = match->wagesWay;
        }
        out.push_back(std::move(step));
    }
    return out;
}

QString GroupedReporting::validate(const StockAllocationVo& report) {
    const Decimal zero(0);
    const Decimal reportNumber = report.number.value_or(zero);
    QSet<QString> employees;
    if (report.feedbackList) {
        for (const ProcessFeedbackVo& row : *report.feedbackList) {
            const Decimal number = row.number.value_or(zero);
            const Decimal bad = row.badNumber.value_or(zero);
            if (number < zero || bad < zero)
                return QStringLiteral("报工数量不能为负数");
            const bool required = row.processRequiredFlag == QStringLiteral("Y");
            const bool hasEmployee = row.employeId && !row.employeId->isEmpty();
            if ((bad > zero || (number > zero && required)) && !hasEmployee)
                return row.vname() + QStringLiteral("须指定加工或责任员工");
            if (number > zero && hasEmployee)
                employees.insert(*row.employeId);
            if (reportNumber > zero && (required || hasEmployee) && !(number == reportNumber))
                return row.vname() + QStringLiteral("登记数量须等于本次合格产出");
        }
    }
    if (employees.size() >= 2)
        return QStringLiteral("同组正常加工须由同一员工完成");
    return QString();
}

namespace ProcessGroupRules {

bool isFirstProcessInGroup(const ProcessStepList& steps, int index) {
    if (index < 0 || index >= static_cast<int>(steps.size()))
        return false;
    const std::optional<qint64> group = steps[static_cast<size_t>(index)]->groupNo;
    for (int i = 0; i < index; ++i) {
        if (steps[static_cast<size_t>(i)]->groupNo == group)
            return false;
    }
    return true;
}

void changeProcessGroup(const ProcessStepList& steps, BaseProcessVo& step, std::optional<qint64> groupNo) {
    for (const auto& other : steps) {
        if (other.get() != &step && other->groupNo == groupNo) {
            step.employeTypeId = other->employeTypeId;
            step.machineTypeId = other->machineTypeId;
            break;
        }
    }
    step.groupNo = groupNo;
}

}  // namespace ProcessGroupRules

namespace {

void processGroupRulesSetGroupField(const ProcessStepList& steps, const BaseProcessVo& step,
                                    const std::optional<QString>& value,
                                    std::optional<QString> BaseProcessVo::*field, bool nodeOverrides) {
    // Copies: the value or the group may be read from a step this loop writes.
    const std::optional<QString> newValue = value;
    const std::optional<qint64> group = step.groupNo;
    for (const auto& each : steps) {
        if (each->groupNo != group)
            continue;
        if (!nodeOverrides) {
            (*each).*field = newValue;
            continue;
        }
        if (!each->nodeProcess)
            each->nodeProcess = std::make_shared<NodeProcessVo>();
        (*each->nodeProcess).*field = newValue == (*each).*field ? std::nullopt : newValue;
    }
}

}  // namespace

void ProcessGroupRules::changeGroupMachineType(const ProcessStepList& steps, const BaseProcessVo& step,
                                               const std::optional<QString>& machineTypeId,
                                               bool nodeOverrides) {
    processGroupRulesSetGroupField(steps, step, machineTypeId, &BaseProcessVo::machineTypeId, nodeOverrides);
}

void ProcessGroupRules::changeGroupEmployeeType(const ProcessStepList& steps, const BaseProcessVo& step,
                                                const std::optional<QString>& employeTypeId,
                                                bool nodeOverrides) {
    processGroupRulesSetGroupField(steps, step, employeTypeId, &BaseProcessVo::employeTypeId, nodeOverrides);
}
