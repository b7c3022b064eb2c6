#pragma once

#include "utils/iso_date_time.h"
#include "utils/json_value.h"

#include <QString>
#include <optional>

// A purchase line of a node. Its quantities and price are reals.
class PurchaseVo {
public:
    std::optional<QString> id;
    std::optional<qint64> tenantId;
    std::optional<QString> sts;
    std::optional<QString> materialId;
    std::optional<QString> stockId;
    std::optional<QString> publishDate;
    std::optional<QString> planDate;
    std::optional<QString> supplierId;
    std::optional<QString> warehsId;
    std::optional<QString> code;
    std::optional<double> number;  // in unitId
    std::optional<QString> unitId;
    std::optional<double> realAmount;  // in base units
    std::optional<double> singlePrice;
    std::optional<QString> memo;
    std::optional<IsoDateTime> createDate;

    // The row a form table inserts after this one: a blank purchase record.
    PurchaseVo copy() const { return PurchaseVo(); }

    static PurchaseVo fromJson(const JsonValue& json);
    JsonValue toJson() const;
};
