#pragma once

#include "utils/decimal.h"
#include "utils/json_value.h"

#include <QString>
#include <optional>

// Keeps the unconsumed rest on a source tag while other tags take a movement's
// output. The "expected" values are what the source tag declared when the split was
// built. Every field but materialIndex is required.
class BizTagSplitVo {
public:
    QString sourceTagId;
    std::optional<qint64> materialIndex;  // position of the consumed material among the movement's lines
    Decimal expectedNumber;
    QString expectedUnitId;
    Decimal expectedRealAmount;
    Decimal consumeNumber;
    QString consumeUnitId;
    Decimal consumeRealAmount;
    Decimal remainingNumber;
    Decimal remainingRealAmount;
    Decimal excessNumber;  // consumption beyond the tag's quantity
    Decimal excessRealAmount;

    // Fails when a required key is absent or null.
    static BizTagSplitVo fromJson(const JsonValue& json);
    JsonValue toJson() const;
};
