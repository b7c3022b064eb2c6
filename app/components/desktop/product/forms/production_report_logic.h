#pragma once

#include "utils/decimal.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class LocalUnitBloc;
class StockAllocationVo;
class StockVo;
class TaskProcessVo;
class TaskVo;

// The employee types the local dictionary lists for an employee; none when it does not hold him.
using ReportEmployeTypes = std::function<std::optional<std::vector<QString>>(const QString& employeId)>;

// What the production report's process rows follow: the task taken over and its steps. Each
// takeover starts a new request; answers of older ones are dropped.
class ProductionReportTaskContent {
public:
    // Sets the record's group from the task (1 without one) and answers the request's serial.
    qint64 takeOver(std::shared_ptr<TaskVo> task, StockAllocationVo& record);
    bool isCurrent(qint64 serial) const { return serial == _serial; }
    // The task as the server loaded it; the record takes its group.
    void taskLoaded(std::shared_ptr<TaskVo> task, StockAllocationVo& record);
    void stepsLoaded(std::vector<TaskProcessVo> steps);

    const std::shared_ptr<TaskVo>& loadedTask() const { return _loadedTask; }
    const std::optional<std::vector<TaskProcessVo>>& taskProcessList() const { return _steps; }
    bool loading() const { return _loading; }
    qint64 serial() const { return _serial; }

private:
    std::shared_ptr<TaskVo> _loadedTask;
    std::optional<std::vector<TaskProcessVo>> _steps;
    bool _loading = false;
    qint64 _serial = 0;
};

// The production report's pure rules over its working record.
class ProductionReportLogic {
public:
    static bool isOutsource(const StockVo& node);
    // "RW" for an outsourcing node, else "RS".
    static QString reportType(const StockVo& node);
    // "D" unless the tenant lets the worker choose; then the opener's, "D" for outsourcing and
    // purchase nodes, the remembered choice, else "D".
    static QString materialSourceType(bool allowPredecessorStock, const std::optional<QString>& openerChoice,
                                      const StockVo& node, const std::optional<QString>& remembered);

    // Replaces the record's rows from the task steps, the node's groups, its steps or the node
    // itself; an "RW" report keeps none.
    static void buildRows(const StockVo& node, StockAllocationVo& record,
                          const ProductionReportTaskContent& task, const ReportEmployeTypes& employeTypes);
    // Whether the employee may be preset on a row of that employee type.
    static bool employeeFits(const std::optional<QString>& employeId,
                             const std::optional<QString>& employeTypeId,
                             const ReportEmployeTypes& employeTypes);
    // The worker typed the qualified count or changed its unit. A base amount once taken from
    // tags is worked out again from what now stands, so it never outlives the count it came
    // from; none while count or unit is missing or the unit chain cannot convert.
    static void quantityTyped(StockAllocationVo& record, const std::optional<Decimal>& number,
                              const std::optional<QString>& unitId, const LocalUnitBloc& units);
    // Every row back to the report's count and unit (alternatives to 0 in balanced mode).
    static void numberRows(StockAllocationVo& record);
    // The material consumption for good plus bad output; the bad share repeated in badNumber.
    static void changeNumber(StockAllocationVo& record,
                             const std::vector<std::shared_ptr<StockVo>>& materials,
                             const std::optional<QString>& nodeUnitId, const LocalUnitBloc& units);
    // The consumption alone, the process rows left as the worker set them.
    static void recalculateMaterialConsumption(StockAllocationVo& record,
                                               const std::vector<std::shared_ptr<StockVo>>& materials,
                                               const std::optional<QString>& nodeUnitId,
                                               const LocalUnitBloc& units);
    // The base amount of the rows' bad counts.
    static Decimal badAmount(const StockAllocationVo& record, const std::optional<QString>& nodeUnitId,
                             const LocalUnitBloc& units);
    // The first reason the rows cannot be saved, or a null text.
    static QString validateRows(const StockAllocationVo& record, bool taskLoading);
    // The process groups the worker may choose between (number, label), empty when none is offered.
    static std::vector<std::pair<qint64, QString>> groupChoices(const StockVo& node,
                                                                const StockAllocationVo& record);
};
