#pragma once

#include "utils/decimal.h"
#include "utils/json_value.h"

#include <QString>
#include <optional>

// A price used before for a target and trading partner, offered by the price inputs.
// Texts are read strictly; the unit price only from a decimal text (a JSON number fails,
// so no price ever passes through a double); integers from any number.
class HistoricalPriceVo {
public:
    std::optional<QString> id;
    std::optional<qint64> tenantId;
    std::optional<QString> bizType;   // customer, supplier or partner prices
    std::optional<QString> traderId;  // the customer, supplier or partner
    std::optional<QString> targetId;  // the priced product or material
    std::optional<QString> customerItemCode;
    std::optional<Decimal> singlePrice;
    std::optional<QString> pricingUnitId;
    std::optional<qint64> usageCount;
    std::optional<QString> lastUsedTime;
    std::optional<QString> createUserId;
    std::optional<QString> createDate;

    // The server's path for a business type: "/biz/historcal_price/<type>_r.ajax" (the
    // module is spelled so on the server); the leading "/" stays below the base URL.
    static QString path(const QString& bizType);

    static HistoricalPriceVo fromJson(const JsonValue& json);
    // All twelve keys, nulls included.
    JsonValue toJson() const;
};
