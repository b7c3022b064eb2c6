#include "dao/historical_price_dao.h"

QCoro::Task<std::vector<HistoricalPriceVo>> HistoricalPriceDao::load(QString bizType, QString targetId,
                                                                     std::optional<QString> traderId) const {
    JsonObject parame{{QStringLiteral("bizType"), JsonValue(bizType)},
                      {QStringLiteral("targetId"), JsonValue(targetId)}};
    if (traderId)
        parame.insert(QStringLiteral("traderId"), JsonValue(*traderId));
    const std::optional<JsonArray> list =
        co_await _requests.loadListByUrl(HistoricalPriceVo::path(bizType), std::move(parame));
    std::vector<HistoricalPriceVo> prices;
    if (list) {
        for (const JsonValue& element : *list)
            prices.push_back(HistoricalPriceVo::fromJson(element));
    }
    co_return prices;
}
