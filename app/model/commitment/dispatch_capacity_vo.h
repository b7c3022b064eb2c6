#pragma once

#include "model/changeover/changeover_vo.h"
#include "utils/json_value.h"

#include <QString>
#include <optional>
#include <vector>

// A resource a capacity basis counts on.
struct CapacityResourceVo {
    std::optional<QString> resourceName;
    std::optional<QString> resourceKind;
    std::optional<QString> resourceId;
    std::optional<qint64> resourceCount;

    static CapacityResourceVo fromJson(const JsonValue& json);
    JsonValue toJson() const;
    bool operator==(const CapacityResourceVo&) const = default;
};

// A capacity basis: the time a process group needs for a reference quantity.
// Decimal members are texts kept as sent.
struct DispatchCapacityVo {
    std::optional<qint64> groupNo;
    std::optional<QString> templateId;
    std::optional<QString> configurationRevision;
    std::optional<QString> id;
    std::optional<QString> nodeId;
    std::optional<QString> productId;
    std::optional<QString> productSeriesId;
    std::optional<QString> calculationMode;
    std::optional<QString> referenceNumber;
    std::optional<QString> referenceUnitId;
    std::optional<QString> referenceAmount;
    std::optional<QString> baseUnitId;
    std::optional<QString> recommendedTime;
    std::optional<QString> timeUnit;
    std::optional<QString> timeLower;
    std::optional<QString> timeUpper;
    std::optional<QString> minNumber;
    std::optional<QString> maxNumber;
    std::optional<QString> resourceScope;
    std::optional<QString> sourceType;
    std::optional<QString> sourceNote;
    std::optional<QString> sourceObjectType;
    std::optional<QString> sourceObjectId;
    std::optional<qint64> confidenceScore;
    std::optional<QString> confidenceOrigin;
    std::optional<QString> memo;
    std::optional<QString> sts;
    std::optional<qint64> revision;
    std::optional<QString> requestKey;
    std::optional<QString> createUserId;
    std::optional<QString> createDate;
    std::optional<QString> modifyUserId;
    std::optional<QString> modifyDate;
    std::optional<bool> createByAi;
    std::optional<std::vector<CapacityResourceVo>> resources;
    std::optional<qint64> expectedRevision;
    std::optional<QString> stockId;
    std::optional<bool> enabled;
    std::optional<bool> sourceVisible;
    std::optional<bool> estimated;

    static DispatchCapacityVo fromJson(const JsonValue& json);
    JsonValue toJson() const;
    bool operator==(const DispatchCapacityVo&) const = default;
};

// A saved capacity basis at the revision the caller saw.
struct DispatchCapacityEstimateSelectionVo {
    std::optional<QString> capacityId;
    std::optional<qint64> expectedRevision;

    static DispatchCapacityEstimateSelectionVo fromJson(const JsonValue& json);
    JsonValue toJson() const;
    bool operator==(const DispatchCapacityEstimateSelectionVo&) const = default;
};

// The planner's timing choice for one saved task.
struct DispatchTimingSelectionVo {
    std::optional<QString> taskId;
    std::optional<QString> sourceDigest;
    std::optional<QString> productId;
    std::optional<DispatchCapacityEstimateSelectionVo> processingSelection;
    std::optional<DispatchCapacityVo> processingProposal;
    std::optional<ChangeoverStageInputVo> dismantling;
    std::optional<ChangeoverStageInputVo> preparation;
    std::optional<bool> retainSetting;

    static DispatchTimingSelectionVo fromJson(const JsonValue& json);
    JsonValue toJson() const;
    bool operator==(const DispatchTimingSelectionVo&) const = default;
};

// Asks the server to prepare a dispatch commitment for a window.
struct DispatchCommitmentPrepareRequestVo {
    std::optional<QString> windowStart;
    std::optional<QString> windowEnd;
    std::optional<std::vector<DispatchTimingSelectionVo>> timingSelections;

    static DispatchCommitmentPrepareRequestVo fromJson(const JsonValue& json);
    JsonValue toJson() const;
    bool operator==(const DispatchCommitmentPrepareRequestVo&) const = default;
};

// Asks whether a prepared observation is still current; both members are always written.
struct DispatchCommitmentValidationVo {
    std::optional<DispatchCommitmentPrepareRequestVo> request;
    std::optional<QString> expectedFingerprint;

    static DispatchCommitmentValidationVo fromJson(const JsonValue& json);
    JsonValue toJson() const;
    bool operator==(const DispatchCommitmentValidationVo&) const = default;
};
