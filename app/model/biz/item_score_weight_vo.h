#pragma once

#include "utils/json_value.h"

// The weights of an item's score in the product lists, sent as the search parameter
// "scoreWeightDTO". Users change the first two ("交期" and "待工", 0 to 1).
class ItemScoreWeightVo {
public:
    double orderWeight = 1;
    double processWeight = 1;
    double heatWeight = 1;
    double lagWeight = 1;
    double customerWeight = 1;

    // The five weights, in this order, as numbers.
    JsonValue toJson() const;
};
