#pragma once

#include "dao/dao_requests.h"
#include "model/biz/historical_price_vo.h"

#include <QCoroTask>
#include <optional>
#include <vector>

class AppDio;

// The prices used before for a target and trading partner.
class HistoricalPriceDao {
public:
    explicit HistoricalPriceDao(AppDio& dio) : _requests(dio) {}

    // bizType "customer", "supplier" or "partner"; traderId only when known. A record that
    // does not read (a price sent as a number) fails the whole load.
    QCoro::Task<std::vector<HistoricalPriceVo>> load(QString bizType, QString targetId,
                                                     std::optional<QString> traderId = std::nullopt) const;

private:
    DaoRequests _requests;
};
