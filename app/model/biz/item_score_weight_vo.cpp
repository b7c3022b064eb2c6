#include "model/biz/item_score_weight_vo.h"

JsonValue ItemScoreWeightVo::toJson() const {
    return JsonValue(JsonObject{{QStringLiteral("orderWeight"), JsonValue(orderWeight)},
                                {QStringLiteral("processWeight"), JsonValue(processWeight)},
                                {QStringLiteral("heatWeight"), JsonValue(heatWeight)},
                                {QStringLiteral("lagWeight"), JsonValue(lagWeight)},
                                {QStringLiteral("customerWeight"), JsonValue(customerWeight)}});
}
