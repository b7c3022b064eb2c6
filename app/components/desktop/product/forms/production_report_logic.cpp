#include "components/desktop/product/forms/production_report_logic.h"

#include "components/common/product/grouped_reporting.h"
#include "components/desktop/product/forms/flow_form_steps.h"
#include "model/biz/process/base_process_vo.h"
#include "model/biz/process/node_process_vo.h"
#include "model/biz/process/process_feedback_vo.h"
#include "model/biz/stock_allocation_vo.h"
#include "model/biz/stock_vo.h"
#include "model/biz/task_process_vo.h"
#include "model/biz/task_vo.h"
#include "state/local_unit_bloc.h"
#include "utils/errors.h"

#include <algorithm>
#include <map>

namespace {

bool productionReportHasText(const std::optional<QString>& value) {
    return value && !value->isEmpty();
}

}  // namespace

qint64 ProductionReportTaskContent::takeOver(std::shared_ptr<TaskVo> task, StockAllocationVo& record) {
    record.groupNo = task ? task->groupNo : std::optional<qint64>(1);
    _loading = task != nullptr;
    _loadedTask = std::move(task);
    _steps.reset();
    return ++_serial;
}

void ProductionReportTaskContent::taskLoaded(std::shared_ptr<TaskVo> task, StockAllocationVo& record) {
    record.groupNo = task ? task->groupNo : std::nullopt;
    _loadedTask = std::move(task);
}

void ProductionReportTaskContent::stepsLoaded(std::vector<TaskProcessVo> steps) {
    _steps = std::move(steps);
    _loading = false;
}

bool ProductionReportLogic::isOutsource(const StockVo& node) {
    return node.type == QStringLiteral("Outsource");
}

QString ProductionReportLogic::reportType(const StockVo& node) {
    return isOutsource(node) ? QStringLiteral("RW") : QStringLiteral("RS");
}

QString ProductionReportLogic::materialSourceType(bool allowPredecessorStock,
                                                  const std::optional<QString>& openerChoice,
                                                  const StockVo& node,
                                                  const std::optional<QString>& remembered) {
    const QString direct = QStringLiteral("D");
    if (!allowPredecessorStock)
        return direct;
    if (productionReportHasText(openerChoice))
        return *openerChoice;
    if (isOutsource(node) || node.type == QStringLiteral("Purchase"))
        return direct;
    return productionReportHasText(remembered) ? *remembered : direct;
}

bool ProductionReportLogic::employeeFits(const std::optional<QString>& employeId,
                                         const std::optional<QString>& employeTypeId,
                                         const ReportEmployeTypes& employeTypes) {
    if (!productionReportHasText(employeId))
        return false;
    if (!productionReportHasText(employeTypeId))
        return true;
    const std::optional<std::vector<QString>> types = employeTypes ? employeTypes(*employeId) : std::nullopt;
    return types && std::ranges::find(*types, *employeTypeId) != types->end();
}

void ProductionReportLogic::buildRows(const StockVo& node, StockAllocationVo& record,
                                      const ProductionReportTaskContent& task,
                                      const ReportEmployeTypes& employeTypes) {
    if (reportType(node) != QStringLiteral("RS")) {
        record.feedbackList.reset();
        return;
    }
    if (!GroupedReporting::groups(node).empty() || task.taskProcessList()) {
        const std::shared_ptr<TaskVo>& loaded = task.loadedTask();
        const bool taskWithoutGroup = loaded && !loaded->groupNo;
        record.feedbackList =
            GroupedReporting::rows(node, record, loaded ? loaded->assignedEmployeId : std::nullopt,
                                   taskWithoutGroup, task.taskProcessList());
        return;
    }
    std::vector<ProcessFeedbackVo> rows;
    if (node.nodeProcessList && !node.nodeProcessList->empty()) {
        for (const std::shared_ptr<BaseProcessVo>& step : *node.nodeProcessList) {
            if (!step)
                continue;
            ProcessFeedbackVo row;
            row.templateId = step->templateId;
            row.baseProcessId = step->id;
            if (step->nodeProcess)
                row.nodeProcessId = step->nodeProcess->id;
            row.nodeId = node.id;
            row.sourceNodeId = node.sourceNodeId;
            row.teamId = step->teamId;
            if (employeeFits(record.employeId, step->employeTypeId, employeTypes))
                row.employeId = record.employeId;
            row.employeTypeId = step->employeTypeId;
            row.processName = step->name ? step->name : node.name;
            row.processMemo = step->memo;
            row.processRequiredFlag = step->requiredFlag;
            row.processParentId = step->parentId;
            row.referenceUnitPrice = step->unitPrice;
            row.referenceUnacceptedUnitPrice = step->unacceptedUnitPrice;
            rows.push_back(std::move(row));
        }
    } else {
        ProcessFeedbackVo row;
        row.nodeId = node.id;
        row.sourceNodeId = node.sourceNodeId;
        row.teamId = node.teamId;
        if (employeeFits(record.employeId, node.employeTypeId, employeTypes))
            row.employeId = record.employeId;
        row.employeTypeId = node.employeTypeId;
        row.processName = node.name;
        rows.push_back(std::move(row));
    }
    record.feedbackList = std::move(rows);
}

void ProductionReportLogic::numberRows(StockAllocationVo& record) {
    if (!record.feedbackList)
        return;
    const bool balanced = !record.groupNo;
    for (ProcessFeedbackVo& row : *record.feedbackList) {
        row.unitId = record.unitId;
        if (!record.number || (balanced && productionReportHasText(row.processParentId)))
            row.number = Decimal(0);
        else
            row.number = record.number;
    }
}

Decimal ProductionReportLogic::badAmount(const StockAllocationVo& record,
                                         const std::optional<QString>& nodeUnitId,
                                         const LocalUnitBloc& units) {
    if (!record.feedbackList)
        return Decimal(0);
    return BizTagSplitLogic::feedbackBadRealAmount(
        [&units](const Decimal& quantity, const std::optional<QString>& unitId) {
            return units.toAmount(quantity, unitId);
        },
        record.unitId ? record.unitId : nodeUnitId, *record.feedbackList);
}

void ProductionReportLogic::changeNumber(StockAllocationVo& record,
                                         const std::vector<std::shared_ptr<StockVo>>& materials,
                                         const std::optional<QString>& nodeUnitId,
                                         const LocalUnitBloc& units) {
    numberRows(record);
    recalculateMaterialConsumption(record, materials, nodeUnitId, units);
}

void ProductionReportLogic::recalculateMaterialConsumption(
    StockAllocationVo& record, const std::vector<std::shared_ptr<StockVo>>& materials,
    const std::optional<QString>& nodeUnitId, const LocalUnitBloc& units) {
    if (!record.convertList)
        return;
    const Decimal zero(0);
    const Decimal bad = badAmount(record, nodeUnitId, units);
    const Decimal good =
        units.toAmount(record.number.value_or(zero), record.unitId ? record.unitId : nodeUnitId);
    const Decimal total = good + bad;
    auto& rows = *record.convertList;
    for (size_t i = 0; i < rows.size(); ++i) {
        StockConvertVo& row = rows[i];
        if (i >= materials.size() || !materials[i]) {
            row.number.reset();
            row.badNumber.reset();
            continue;
        }
        const Decimal factor = units.getUnitQuantity(row.unitId);
        const std::optional<Decimal> q = FlowFormSteps::materialQuantity(total, *materials[i], factor);
        row.number = q && !q->isZero() ? std::optional<Decimal>(-*q) : std::nullopt;
        const std::optional<Decimal> b =
            bad > zero ? FlowFormSteps::materialQuantity(bad, *materials[i], factor) : std::nullopt;
        row.badNumber = b ? std::optional<Decimal>(-*b) : std::nullopt;
    }
}

QString ProductionReportLogic::validateRows(const StockAllocationVo& record, bool taskLoading) {
    if (taskLoading)
        return QStringLiteral("派工内容尚未加载，请稍候");
    if (record.groupNo)
        return GroupedReporting::validate(record);
    if (!record.feedbackList || record.feedbackList->empty())
        return {};
    const Decimal zero(0);
    const Decimal target = record.number.value_or(zero);
    std::vector<QString> order;
    std::map<QString, Decimal> sums;
    std::map<QString, QString> names;
    const auto& rows = *record.feedbackList;
    for (size_t i = 0; i < rows.size(); ++i) {
        const ProcessFeedbackVo& row = rows[i];
        const Decimal good = row.number.value_or(zero);
        const Decimal bad = row.badNumber.value_or(zero);
        const QString name = row.vname();
        const bool hasEmployee = productionReportHasText(row.employeId);
        if (bad > zero && !hasEmployee)
            return QStringLiteral("工序【%1】填写了不良数，必须选择责任员工").arg(name);
        if (good > zero && row.processRequiredFlag == QStringLiteral("Y") && !hasEmployee)
            return QStringLiteral("工序【%1】为必填项且分配了合格数，必须选择加工员工").arg(name);
        const QString key = FlowFormSteps::processKey(row, static_cast<int>(i));
        if (!sums.contains(key)) {
            order.push_back(key);
            sums.emplace(key, zero);
        }
        sums[key] += good;
        if (!productionReportHasText(row.processParentId) || !names.contains(key))
            names[key] = name;
    }
    if (target <= zero)
        return {};
    for (const QString& key : order) {
        if (sums[key] == target)
            continue;
        const QString name = names.contains(key) ? names[key] : QStringLiteral("未知工序组");
        return QStringLiteral("【%1】及其替代工序的合格数之和 (%2) 必须等于目标合格数 (%3)")
            .arg(name, sums[key].toString(), target.toString());
    }
    return {};
}

std::vector<std::pair<qint64, QString>> ProductionReportLogic::groupChoices(const StockVo& node,
                                                                            const StockAllocationVo& record) {
    std::vector<std::pair<qint64, QString>> choices;
    if (reportType(node) != QStringLiteral("RS") || productionReportHasText(record.taskId))
        return choices;
    const std::vector<qint64> groups = GroupedReporting::groups(node);
    if (groups.size() < 2)
        return choices;
    for (qint64 group : groups)
        choices.emplace_back(group, group == 1 ? QStringLiteral("主工序")
                                               : QStringLiteral("替代工序") + QString::number(group));
    return choices;
}

void ProductionReportLogic::quantityTyped(StockAllocationVo& record, const std::optional<Decimal>& number,
                                          const std::optional<QString>& unitId, const LocalUnitBloc& units) {
    record.number = number;
    record.unitId = unitId;
    if (!record.realAmount)
        return;
    record.realAmount.reset();
    if (!number || !unitId)
        return;
    try {
        record.realAmount = units.toAmount(*number, unitId);
    } catch (const StateError&) {
        // An unconvertible unit leaves no base amount rather than a stale one.
    }
}
