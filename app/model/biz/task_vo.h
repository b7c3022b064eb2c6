#pragma once

#include "model/biz/biz_tag_vo.h"
#include "model/biz/task_process_vo.h"
#include "utils/iso_date_time.h"

#include <QStringList>
#include <memory>
#include <vector>

class StockVo;
class TaskToolingRequirementVo;

// A work task (dispatch order) for one node of a product. All fields are assignable.
//
// Its writer tells a key left out from a key sent as null: an assignment no setter
// touched and that holds nothing is left out, while one cleared by a setter is sent
// as null so that the server clears it.
class TaskVo {
public:
    std::optional<bool> createByAi;
    std::optional<qint64> groupNo;
    std::shared_ptr<TaskToolingRequirementVo> toolingRequirement;  // read, never written
    std::optional<bool> assignedToolingKnown;                      // read, never written
    std::optional<QStringList> assignedToolingIds;
    std::optional<QStringList> toolingIssues;  // read, never written
    std::optional<QString> id;
    std::optional<QString> code;  // left empty, the server generates it
    std::optional<QString> belongItemId;
    std::optional<QString> nodeType;
    std::optional<QString> materialId;
    std::optional<QString> nodeId;
    std::shared_ptr<StockVo> stockNode;
    std::optional<QString> supplierId;
    std::optional<QString> partnerId;
    std::optional<QString> processTemplateId;
    std::optional<QString> employeId;  // the employee who picks the material
    std::optional<QString> assignedEmployeId;
    std::optional<QString> assignedMachineId;
    std::optional<QString> assignedTeamId;  // read, never written
    std::optional<QString> ownerId;
    std::optional<IsoDateTime> plannedStartTime;
    std::optional<IsoDateTime> actualStartTime;
    std::optional<IsoDateTime> finishTime;
    std::optional<IsoDateTime> planTime;
    std::optional<QString> externalCycleSeconds;             // decimal text
    std::optional<QString> commonCycleInitializationResult;  // read, never written
    std::optional<Decimal> number;
    std::optional<QString> unitId;
    std::optional<Decimal> realAmount;
    std::optional<Decimal> finishAmount;
    std::optional<Decimal> badAmount;
    std::optional<Decimal> singlePrice;
    std::optional<Decimal> totalPrice;
    std::optional<QString> pricingUnitId;
    std::optional<QString> memo;
    std::optional<QString> forceFinishReason;
    std::optional<QString> sts;  // "biz_task_sts"
    std::optional<bool> repairTask;
    std::optional<std::vector<TaskProcessVo>> processList;
    std::optional<std::vector<BizTagVo>> tagList;
    std::optional<QString> createDate;
    std::optional<QString> createUserId;

    // Written, never read: whether the server should recompute the common cycle.
    std::optional<bool> updateCommonCycle;
    // Not in JSON: set by the assignment setters, so that a cleared assignment is sent as null.
    bool assignedEmployeSet = false;
    bool assignedMachineSet = false;
    bool assignedToolingSet = false;

    // The amount still to be done: real minus finished (none counts as 0), never below 0.
    Decimal lackedAmount() const;
    // Each sets the assignment and marks it set, so that a cleared one is sent as null.
    void setAssignedEmploye(const std::optional<QString>& employeId);
    void setAssignedMachine(const std::optional<QString>& machineId);
    // Nothing means "unknown tooling"; a list, however empty, a known one.
    void setAssignedTooling(const std::optional<QStringList>& toolingIds);
    // The row a form table inserts after this one: a blank task.
    TaskVo copy() const { return TaskVo(); }

    static TaskVo fromJson(const JsonValue& json);
    // The plain writer plus the assignments that were set or hold a value.
    JsonValue toJson() const;

private:
    JsonObject plainJson() const;
};
