#pragma once

#include "utils/json_value.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

// One material input of a planned share; quantities are exact numerator/denominator texts.
struct SolverMaterialVo {
    std::optional<QString> sourceNodeName;
    std::optional<QString> sourceNodeId;
    std::optional<QString> batchId;
    std::optional<QString> unitId;
    std::optional<QString> unitName;
    std::optional<QString> quantity;
    std::optional<QString> availableQuantity;
    std::optional<QString> sourceKey;
    std::optional<QString> sourceKind;
    std::optional<QString> quantityNumerator;
    std::optional<QString> quantityDenominator;
    std::optional<qint64> availableMillis;
    std::optional<QString> taskId;
    std::optional<QString> availableQuantityNumerator;
    std::optional<QString> availableQuantityDenominator;

    static SolverMaterialVo fromJson(const JsonValue& json);
    JsonValue toJson() const;
    bool operator==(const SolverMaterialVo&) const = default;
};

// One demand covered by a share.
struct SolverCoverageVo {
    std::optional<QString> sourceId;
    std::optional<QString> kind;
    std::optional<QString> originNodeId;
    std::optional<QString> orderId;
    std::optional<QString> unitId;
    std::optional<QString> unitName;
    std::optional<QString> numerator;
    std::optional<QString> denominator;
    std::optional<QString> taskId;

    static SolverCoverageVo fromJson(const JsonValue& json);
    JsonValue toJson() const;
    bool operator==(const SolverCoverageVo&) const = default;
};

// One planned or adopted portion of work on a production node; times are millisecond
// offsets from `windowStart`.
struct SolverShareVo {
    std::optional<QString> stockName;
    std::optional<QString> key;
    std::optional<QString> stockId;
    std::optional<QString> employeeId;
    std::optional<QString> unitId;
    std::optional<QString> unitName;
    std::optional<qint64> quantity;
    std::optional<qint64> groupNo;
    std::optional<QString> configurationRevision;
    std::optional<qint64> startMillis;
    std::optional<qint64> endMillis;
    std::optional<qint64> durationMillis;
    std::optional<QString> exactSecondsNumerator;
    std::optional<QString> exactSecondsDenominator;
    std::optional<QString> roundingDeltaMillisNumerator;
    std::optional<QString> roundingDeltaMillisDenominator;
    std::optional<QString> machineId;
    std::optional<qint64> preparationMillis;
    std::optional<qint64> dismantlingMillis;
    std::optional<QString> windowStart;
    std::optional<std::vector<SolverMaterialVo>> materials;
    std::optional<std::vector<SolverCoverageVo>> coverage;
    std::optional<QString> kind;
    std::optional<QString> candidateKey;
    std::optional<QString> parentSourceKey;
    std::optional<QString> productId;
    std::optional<QString> traderId;
    std::optional<QString> traderType;
    std::optional<QString> scheduleClass;

    static SolverShareVo fromJson(const JsonValue& json);
    JsonValue toJson() const;
    bool operator==(const SolverShareVo&) const = default;
};

// One timed phase of a share or of adopted existing work.
struct SolverPhaseVo {
    std::optional<QString> releaseStageId;
    std::optional<bool> processingEmployeeConstrained;
    std::optional<bool> machineRequired;
    std::optional<QString> key;
    std::optional<QString> shareKey;
    std::optional<QString> sourceKind;
    std::optional<QString> phase;
    std::optional<QString> taskId;
    std::optional<QString> employeeId;
    std::optional<QString> machineId;
    std::optional<qint64> startMillis;
    std::optional<qint64> endMillis;
    std::optional<qint64> effectiveMillis;
    std::optional<qint64> reservationStartMillis;
    std::optional<qint64> reservationEndMillis;
    std::optional<QString> originalAnchor;
    std::optional<QString> exactSecondsNumerator;
    std::optional<QString> exactSecondsDenominator;
    std::optional<QString> roundingDeltaMillisNumerator;
    std::optional<QString> roundingDeltaMillisDenominator;
    std::optional<bool> occupied;
    std::optional<bool> action;
    std::optional<QString> basisId;
    std::optional<qint64> basisRevision;
    std::optional<QString> windowStart;
    std::optional<qint64> originalAnchorMillis;
    std::optional<QString> anchorRoundingDeltaMillisNumerator;
    std::optional<QString> anchorRoundingDeltaMillisDenominator;
    std::optional<QString> dispatchEntryKey;
    std::optional<QString> basisKind;
    std::optional<QString> transitionKey;
    std::optional<QString> beforeSourceKey;
    std::optional<QString> targetSourceKey;
    std::optional<QString> beforeSetupKey;
    std::optional<QString> targetSetupKey;
    std::optional<QString> reason;
    std::optional<QStringList> releasedToolingIds;
    std::optional<QStringList> retainedToolingIds;
    std::optional<QStringList> addedToolingIds;
    std::optional<QString> basisFamily;
    std::optional<qint64> machineReservationStartMillis;
    std::optional<qint64> machineReservationEndMillis;

    static SolverPhaseVo fromJson(const JsonValue& json);
    JsonValue toJson() const;
    bool operator==(const SolverPhaseVo&) const = default;
};
