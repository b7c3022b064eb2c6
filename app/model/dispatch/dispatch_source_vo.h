#pragma once

#include "model/calendar/calendar_vo.h"
#include "model/changeover/changeover_vo.h"
#include "utils/json_value.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

// One link of a unit chain, as the unit dictionary holds it.
struct DispatchSourceUnitLinkVo {
    std::optional<QString> id;
    std::optional<QString> name;
    std::optional<QString> referUnitId;
    std::optional<QString> quantity;

    static DispatchSourceUnitLinkVo fromJson(const JsonValue& json);
    JsonValue toJson() const;
    bool operator==(const DispatchSourceUnitLinkVo&) const = default;
};

// An exact quantity in its base unit with its display form. `displayAmount` is exact only
// when `rounded` is false; amounts and factors are decimal texts kept as sent.
struct DispatchSourceQuantityVo {
    std::optional<QString> baseAmount;
    std::optional<QString> baseUnitId;
    std::optional<QString> baseUnitName;
    std::optional<QString> displayUnitId;
    std::optional<QString> displayUnitName;
    std::optional<QString> displayFactor;
    std::optional<QString> displayAmount;
    std::optional<bool> rounded;
    std::optional<QString> meaning;
    std::optional<std::vector<DispatchSourceUnitLinkVo>> unitChain;

    static DispatchSourceQuantityVo fromJson(const JsonValue& json);
    JsonValue toJson() const;
    bool operator==(const DispatchSourceQuantityVo&) const = default;
};

// A machine, employee or tooling piece that takes part in dispatch.
struct DispatchSourceResourceVo {
    std::optional<QString> kind;
    std::optional<QString> id;
    std::optional<QString> name;
    std::optional<QString> managedAreaId;
    std::optional<QString> sts;
    std::optional<QString> healthStatus;
    std::optional<QString> teamId;
    std::optional<bool> background;
    std::optional<bool> historical;

    static DispatchSourceResourceVo fromJson(const JsonValue& json);
    JsonValue toJson() const;
    bool operator==(const DispatchSourceResourceVo&) const = default;
};

// How completely one source family was read.
struct DispatchSourceCoverageVo {
    std::optional<QString> family;
    std::optional<QString> resourceKey;
    std::optional<QString> status;
    std::optional<QString> reason;
    std::optional<qint64> rows;
    std::optional<QString> digest;
    std::optional<QString> readAt;

    static DispatchSourceCoverageVo fromJson(const JsonValue& json);
    JsonValue toJson() const;
    bool operator==(const DispatchSourceCoverageVo&) const = default;
};

// One evidence record. `reportContext` is carried as the object the server sent.
struct DispatchSourceEvidenceVo {
    std::optional<QString> key;
    std::optional<QString> family;
    std::optional<QString> sourceKind;
    std::optional<QString> sourceId;
    std::optional<QString> nodeId;
    std::optional<QString> taskId;
    std::optional<QString> managedAreaId;
    std::optional<QString> recordedAt;
    std::optional<QString> digest;
    std::optional<QString> status;
    std::optional<QString> operation;
    std::optional<qint64> groupNo;
    std::optional<QString> configurationRevision;
    std::optional<QString> startAt;
    std::optional<QString> planEnd;
    std::optional<std::vector<DispatchSourceResourceVo>> resources;
    std::optional<bool> toolingKnown;
    std::optional<QStringList> toolingIds;
    std::optional<DispatchSourceQuantityVo> quantity;
    std::optional<DispatchSourceQuantityVo> badQuantity;
    std::optional<DispatchSourceQuantityVo> inputRatio;
    std::optional<DispatchSourceQuantityVo> targetRatio;
    std::optional<QString> targetNodeId;
    std::optional<QString> note;
    std::optional<MachinePreparationStateVo> preparation;
    std::optional<JsonObject> reportContext;
    std::optional<CalendarAvailabilityVo> calendar;
    std::optional<bool> oldToolingKnown;
    std::optional<QStringList> oldResourceIds;
    std::optional<QStringList> newResourceIds;
    std::optional<QString> configurationNodeId;
    std::optional<QString> unitId;
    std::optional<QString> sourceName;

    static DispatchSourceEvidenceVo fromJson(const JsonValue& json);
    JsonValue toJson() const;
    bool operator==(const DispatchSourceEvidenceVo&) const = default;
};

// One entry of how existing work occupies resources over time.
struct DispatchSourceEntryVo {
    std::optional<QString> key;
    std::optional<QString> kind;
    std::optional<QString> taskId;
    std::optional<QString> nodeId;
    std::optional<qint64> groupNo;
    std::optional<QString> configurationRevision;
    std::optional<QString> phase;
    std::optional<QString> occupancy;
    std::optional<QString> basisKind;
    std::optional<QString> ruleId;
    std::optional<QStringList> evidenceKeys;
    std::optional<QStringList> assumptions;
    std::optional<QStringList> issues;
    std::optional<QStringList> workKeys;
    std::optional<std::vector<DispatchSourceResourceVo>> resources;
    std::optional<bool> toolingKnown;
    std::optional<QStringList> toolingIds;
    std::optional<MachinePreparationStateVo> preparation;
    std::optional<DispatchSourceQuantityVo> targetQuantity;
    std::optional<DispatchSourceQuantityVo> reportedQuantity;
    std::optional<DispatchSourceQuantityVo> badQuantity;
    std::optional<DispatchSourceQuantityVo> materialSupport;
    std::optional<DispatchSourceQuantityVo> remainingQuantity;
    std::optional<QString> anchorAt;
    std::optional<QString> expectedEnd;
    std::optional<QString> planEnd;
    std::optional<QString> observedAt;
    std::optional<QString> sourceType;
    std::optional<QString> sourceNote;
    std::optional<QString> originKey;
    std::optional<bool> future;
    std::optional<bool> endNeedsRevision;
    std::optional<QString> configurationNodeId;
    std::optional<QStringList> clueKeys;

    static DispatchSourceEntryVo fromJson(const JsonValue& json);
    JsonValue toJson() const;
    bool operator==(const DispatchSourceEntryVo&) const = default;
};

// An issue found while the sources were gathered.
struct DispatchSourceIssueVo {
    std::optional<QString> key;
    std::optional<QString> code;
    std::optional<QString> entryKey;
    std::optional<QStringList> evidenceKeys;

    static DispatchSourceIssueVo fromJson(const JsonValue& json);
    JsonValue toJson() const;
    bool operator==(const DispatchSourceIssueVo&) const = default;
};

// One difference between frozen and current sources.
struct DispatchSourceDifferenceVo {
    std::optional<QString> kind;
    std::optional<QString> family;
    std::optional<DispatchSourceEvidenceVo> before;
    std::optional<DispatchSourceEvidenceVo> after;
    std::optional<QStringList> affectedEntryKeys;

    static DispatchSourceDifferenceVo fromJson(const JsonValue& json);
    JsonValue toJson() const;
    bool operator==(const DispatchSourceDifferenceVo&) const = default;
};

// A complete set of dispatch sources.
struct DispatchSourceDocumentVo {
    std::optional<qint64> schemaVersion;
    std::optional<std::vector<DispatchSourceResourceVo>> resources;
    std::optional<std::vector<DispatchSourceCoverageVo>> coverage;
    std::optional<std::vector<DispatchSourceEvidenceVo>> evidence;
    std::optional<std::vector<DispatchSourceEntryVo>> entries;
    std::optional<std::vector<DispatchSourceIssueVo>> issues;

    static DispatchSourceDocumentVo fromJson(const JsonValue& json);
    JsonValue toJson() const;
    bool operator==(const DispatchSourceDocumentVo&) const = default;
};
