#pragma once

#include "model/changeover/changeover_vo.h"
#include "model/commitment/dispatch_capacity_vo.h"
#include "model/dispatch/dispatch_resource_warning_vo.h"
#include "model/dispatch/dispatch_source_vo.h"
#include "utils/json_value.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

// One constraint between pieces of work.
struct DispatchConstraintVo {
    std::optional<QString> kind;
    std::optional<QString> operand;
    std::optional<QString> predecessor;
    std::optional<DispatchSourceResourceVo> resource;
    std::optional<QString> lowerBound;
    std::optional<QStringList> conditions;
    std::optional<QStringList> sourceKeys;

    static DispatchConstraintVo fromJson(const JsonValue& json);
    JsonValue toJson() const;
    bool operator==(const DispatchConstraintVo&) const = default;
};

// What a capacity estimate was made for.
struct DispatchCapacityEstimateContextVo {
    std::optional<qint64> groupNo;
    std::optional<QString> nodeId;
    std::optional<QString> productId;
    std::optional<QString> stockId;

    static DispatchCapacityEstimateContextVo fromJson(const JsonValue& json);
    JsonValue toJson() const;
    bool operator==(const DispatchCapacityEstimateContextVo&) const = default;
};

// A resource actually assigned to an estimated phase.
struct DispatchCapacityActualResourceVo {
    std::optional<QString> resourceKind;
    std::optional<QString> resourceId;

    static DispatchCapacityActualResourceVo fromJson(const JsonValue& json);
    JsonValue toJson() const;
    bool operator==(const DispatchCapacityActualResourceVo&) const = default;
};

// A quantity of an estimate, in one unit.
struct DispatchCapacityQuantityVo {
    std::optional<QString> value;
    std::optional<QString> unitId;
    std::optional<QString> unitName;
    std::optional<QString> unitType;
    std::optional<QString> basis;
    std::optional<QString> issue;

    static DispatchCapacityQuantityVo fromJson(const JsonValue& json);
    JsonValue toJson() const;
    bool operator==(const DispatchCapacityQuantityVo&) const = default;
};

// One link of a unit chain, as the unit dictionary holds it.
struct CapacityUnitLinkVo {
    std::optional<QString> id;
    std::optional<QString> name;
    std::optional<QString> unitType;
    std::optional<QString> referUnitId;
    std::optional<QString> quantity;
    std::optional<QString> sts;

    static CapacityUnitLinkVo fromJson(const JsonValue& json);
    JsonValue toJson() const;
    bool operator==(const CapacityUnitLinkVo&) const = default;
};

// How one unit converts to the base unit.
struct DispatchCapacityUnitFactVo {
    std::optional<QString> unitId;
    std::optional<QString> baseUnitId;
    std::optional<QString> unitType;
    std::optional<QString> factor;
    std::optional<std::vector<CapacityUnitLinkVo>> chain;
    std::optional<QString> issue;

    static DispatchCapacityUnitFactVo fromJson(const JsonValue& json);
    JsonValue toJson() const;
    bool operator==(const DispatchCapacityUnitFactVo&) const = default;
};

// The processing time worked out for one phase; seconds stay exact decimal texts.
struct DispatchCapacityEstimateResultVo {
    std::optional<QString> key;
    std::optional<QString> status;
    std::optional<std::vector<DispatchCapacityActualResourceVo>> actualResources;
    std::optional<QStringList> issues;
    std::optional<DispatchCapacityEstimateContextVo> context;
    std::optional<DispatchCapacityEstimateSelectionVo> selection;
    std::optional<DispatchCapacityVo> basis;
    std::optional<DispatchCapacityQuantityVo> requestedQuantity;
    std::optional<DispatchCapacityQuantityVo> baseQuantity;
    std::optional<DispatchCapacityUnitFactVo> requestUnit;
    std::optional<DispatchCapacityUnitFactVo> referenceUnit;
    std::optional<QString> referenceSeconds;
    std::optional<QString> lowerReferenceSeconds;
    std::optional<QString> upperReferenceSeconds;
    std::optional<QString> batchCount;
    std::optional<QString> formula;
    std::optional<QString> recommendedSeconds;
    std::optional<QString> lowerSeconds;
    std::optional<QString> upperSeconds;
    std::optional<QString> timeUnit;
    std::optional<bool> rounded;
    std::optional<bool> lowerRounded;
    std::optional<bool> upperRounded;
    std::optional<qint64> scale;
    std::optional<QString> roundingMode;
    std::optional<QString> resourceCheck;
    std::optional<bool> resourcePlanValidated;
    std::optional<QStringList> unverified;

    static DispatchCapacityEstimateResultVo fromJson(const JsonValue& json);
    JsonValue toJson() const;
    bool operator==(const DispatchCapacityEstimateResultVo&) const = default;
};

// The projected timing of one phase of one task.
struct DispatchProjectionVo {
    std::optional<QString> operand;
    std::optional<QString> taskId;
    std::optional<QString> phase;
    std::optional<QString> status;
    std::optional<QString> originalStart;
    std::optional<QString> originalPlanEnd;
    std::optional<QString> exactStartSecond;
    std::optional<QString> exactStartFraction;
    std::optional<QString> exactEndSecond;
    std::optional<QString> exactEndFraction;
    std::optional<QString> displayStart;
    std::optional<QString> displayEnd;
    std::optional<bool> rounded;
    std::optional<QString> effectiveSeconds;
    std::optional<std::vector<DispatchSourceResourceVo>> resources;
    std::optional<QStringList> conditions;
    std::optional<QStringList> issues;
    std::optional<std::vector<DispatchResourceIssueVo>> resourceIssues;
    std::optional<DispatchCapacityEstimateResultVo> processingBasis;
    std::optional<ChangeoverEstimateResultVo> transitionBasis;
    std::optional<std::vector<DispatchResourceWarningVo>> resourceWarnings;

    static DispatchProjectionVo fromJson(const JsonValue& json);
    JsonValue toJson() const;
    bool operator==(const DispatchProjectionVo&) const = default;
};

// A free interval between two neighbouring pieces of work.
struct DispatchGapCandidateVo {
    std::optional<QString> predecessor;
    std::optional<QString> successor;
    std::optional<std::vector<DispatchSourceResourceVo>> resources;
    std::optional<QString> start;
    std::optional<QString> end;
    std::optional<QStringList> conditions;

    static DispatchGapCandidateVo fromJson(const JsonValue& json);
    JsonValue toJson() const;
    bool operator==(const DispatchGapCandidateVo&) const = default;
};
