#pragma once

#include "utils/json_value.h"

#include <QString>
#include <optional>

// Quantities of a node's material held by or ordered from a supplier for a next
// node. Its quantities are reals, not decimals.
class SupplierDistributedVo {
public:
    std::optional<QString> supplierId;
    std::optional<QString> nextNodeId;
    std::optional<QString> materialId;
    std::optional<qint64> tenantId;
    std::optional<double> amount;
    std::optional<double> acceptAmount;
    std::optional<double> unacceptAmount;
    std::optional<QString> snapTime;
    std::optional<double> earlierAmount;
    std::optional<double> earlierAcceptAmount;
    std::optional<double> earlierUnacceptAmount;
    std::optional<QString> earlierSnapTime;

    static SupplierDistributedVo fromJson(const JsonValue& json);
    JsonValue toJson() const;
};
