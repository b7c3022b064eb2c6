#pragma once

#include "utils/decimal.h"
#include "utils/json_value.h"

#include <QString>
#include <memory>
#include <optional>
#include <vector>

class JsonRecordWriter;
class NodeProcessVo;
class StrictJsonReader;
class ToolingVo;

// One process step: a step of a process template or of a node's step list, with its
// scheduling rules, types and wage prices. Its only subclass is NodeProcessVo, whose
// writer puts the node-step keys last. All fields are assignable.
class BaseProcessVo {
public:
    BaseProcessVo();
    virtual ~BaseProcessVo();
    BaseProcessVo(const BaseProcessVo&);
    BaseProcessVo(BaseProcessVo&&) noexcept;
    BaseProcessVo& operator=(const BaseProcessVo&);
    BaseProcessVo& operator=(BaseProcessVo&&) noexcept;

    // A node step keeps its own id here; every reader of a step's id gets it.
    std::optional<QString> id;
    std::optional<qint64> index;
    std::optional<QString> parentId;
    std::optional<qint64> groupNo;  // 1 main step; screens that create a step set 1
    std::optional<QString> configurationRevision;
    std::optional<QString> physicalConfigurationRevision;
    std::optional<qint64> qumRulesVersion;
    std::optional<bool> machineRequired;
    std::optional<bool> processingEmployeeConstrained;
    std::optional<Decimal> batchQuantity;
    std::optional<QString> batchUnitId;
    std::optional<bool> allowPartialBatch;
    std::optional<std::vector<ToolingVo>> toolingCandidates;
    std::optional<qint64> toolingCount;
    std::optional<QString> templateId;
    std::shared_ptr<NodeProcessVo> nodeProcess;  // the node's overrides of this template step
    std::optional<QString> name;
    std::optional<QString> memo;
    std::optional<QString> requiredFlag;  // "process_required_flag"; screens that create a step set "Y"
    std::optional<Decimal> baseDuration;
    std::optional<QString> machineTypeId;
    std::optional<QString> employeTypeId;
    std::optional<QString> teamId;
    std::optional<Decimal> unitPrice;
    std::optional<QString> wagesWay;  // "basic_item_wagesWay"
    std::optional<Decimal> lostedUnitPrice;
    std::optional<Decimal> unacceptedUnitPrice;
    std::optional<Decimal> repairUnitPrice;
    std::optional<QString> createUserId;
    std::optional<QString> createDate;

    // Not in JSON: the row key that screens give a step they create (microseconds since
    // the epoch as decimal digits).
    QString localKey;

    // The step a form table inserts after this one: a new row key, the group, the
    // scheduling rules, the type and the resource types; tooling candidates and the node
    // override deep-copied. Names, prices, ids and audit stay empty.
    BaseProcessVo copy() const;
    // A full copy through the writer of this object's own class, keeping the row key.
    std::shared_ptr<BaseProcessVo> copyStrict() const;
    // The name, then "[memo]" when there is a memo.
    QString vname() const;
    // "主工序" for group 1, "未分组" for none, else "替代工序" followed by the number.
    QString groupLabel() const;

    static BaseProcessVo fromJson(const JsonValue& json);
    // The writer of the object's own class.
    virtual JsonValue toJson() const;

protected:
    void readStepFields(const StrictJsonReader& r);
    // The step keys from "index" to "createDate" (everything but "id").
    void writeStepFields(JsonRecordWriter& w) const;
};
