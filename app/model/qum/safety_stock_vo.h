#pragma once

#include "utils/decimal.h"
#include "utils/errors.h"
#include "utils/json_value.h"

#include <QString>
#include <memory>
#include <optional>
#include <vector>

// The safety-stock state of product nodes. Decimals travel as JSON texts (a number
// fails the read); revisions as whole numbers; everything else strictly by type. Every
// member is optional; writers leave absent members out.

// A temporary target ("round") of a node.
class SafetyStockRoundVo {
public:
    std::optional<QString> id;
    std::optional<QString> nodeId;
    std::optional<QString> activeStockId;
    std::optional<Decimal> number;  // as entered, in unitId
    std::optional<QString> unitId;
    std::optional<Decimal> amount;  // in the base unit
    std::optional<QString> mode;    // "ACHIEVE" or "UNTIL_DATE"
    std::optional<QString> expectedDate;
    std::optional<QString> deadline;
    std::optional<QString> state;
    std::optional<QString> endReason;
    std::optional<QString> endedAt;
    std::optional<Decimal> endNeedAmount;
    std::optional<Decimal> endAvailableAmount;
    std::optional<qint64> revision;
    std::optional<QString> requestKey;
    std::optional<QString> memo;
    std::optional<QString> createDate;
    std::optional<QString> createUserId;
    std::optional<QString> modifyDate;
    std::optional<QString> modifyUserId;
    std::optional<QString> baseUnitId;
    std::optional<bool> participating;
    std::optional<QString> participation;
    std::optional<QString> baseUnitName;

    static SafetyStockRoundVo fromJson(const JsonValue& json);
    JsonValue toJson() const;
};

// The long-term setting of a node.
class SafetyStockSettingVo {
public:
    std::optional<QString> id;
    std::optional<QString> nodeId;
    std::optional<Decimal> number;
    std::optional<QString> unitId;
    std::optional<Decimal> amount;
    std::optional<QString> activeRoundId;
    std::optional<qint64> revision;
    std::optional<QString> createDate;
    std::optional<QString> createUserId;
    std::optional<QString> modifyDate;
    std::optional<QString> modifyUserId;
    std::optional<QString> baseUnitId;
    std::optional<QString> baseUnitName;

    static SafetyStockSettingVo fromJson(const JsonValue& json);
    JsonValue toJson() const;
};

// A product that consumes the node.
class SafetyStockConsumerVo {
public:
    std::optional<QString> id;
    std::optional<QString> name;
    std::optional<QString> realRootId;

    static SafetyStockConsumerVo fromJson(const JsonValue& json);
    JsonValue toJson() const;
};

// The safety-stock state of one node.
class SafetyStockVo {
public:
    std::optional<QString> unitIssue;
    std::optional<Decimal> lackedAmount;
    std::optional<QString> nodeId;
    std::optional<QString> sourceNodeId;
    std::optional<QString> name;
    std::optional<QString> type;
    std::optional<QString> partName;
    std::optional<QString> unitId;
    std::optional<QString> unitName;
    std::optional<QString> baseUnitId;
    std::optional<QString> baseUnitName;
    std::optional<Decimal> unitFactor;
    std::optional<Decimal> longTermAmount;
    std::optional<Decimal> effectiveAmount;
    std::optional<Decimal> projectedAmount;
    std::optional<Decimal> needAmount;
    std::optional<Decimal> availableStockAmount;
    std::optional<qint64> revision;  // a write names the revision it was based on
    std::optional<bool> participating;
    std::optional<QString> participation;  // "NOT_PARTICIPATING" for a node that does not take part
    std::optional<bool> pendingExpiry;
    std::optional<QString> observedAt;
    std::shared_ptr<SafetyStockSettingVo> setting;
    std::shared_ptr<SafetyStockRoundVo> activeRound;
    std::optional<std::vector<SafetyStockConsumerVo>> consumers;
    std::optional<std::vector<SafetyStockRoundVo>> rounds;

    static SafetyStockVo fromJson(const JsonValue& json);
    JsonValue toJson() const;
};

// What a write did: the key of the request written and the state of every node it touched.
class SafetyStockResultVo {
public:
    std::optional<QString> requestKey;
    std::optional<std::vector<SafetyStockVo>> rows;

    static SafetyStockResultVo fromJson(const JsonValue& json);
    JsonValue toJson() const;
};

// The server refused the write and wrote nothing: the same request may be corrected and
// sent again under a new request key. Every other failure of a write leaves its outcome open.
class SafetyStockRejected : public TarnoError {
public:
    using TarnoError::TarnoError;
};
