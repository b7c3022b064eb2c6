#pragma once

#include "model/dispatch/dispatch_adoption_vo.h"
#include "utils/decimal.h"

#include <QCoroTask>
#include <functional>
#include <optional>

class UnitConversion;
class UnitVo;

// A material clue of a solver preparation and the version of that preparation: the checks
// that a supplementary dispatch for the clue's uncovered part goes through. Each check
// answers false (or no value) where the data does not allow an exact answer; it never
// proposes a rounded or stale quantity.
class DispatchSupplementReference {
public:
    // The unit dictionary: its records by id and its conversion to the base unit.
    struct Units {
        std::function<const UnitVo*(const QString& id)> find;
        const UnitConversion& conversion;
    };
    // Posts the parameters to the work-task list and returns the reply's object; its
    // failures reach the caller of coverageMatches unchanged.
    using Loader = std::function<QCoro::Task<JsonObject>(JsonObject parameters)>;

    DispatchSupplementReference(DispatchMaterialClueVo clue, std::optional<QString> preparationVersion)
        : clue(std::move(clue)), preparationVersion(std::move(preparationVersion)) {}

    // Whether `unitId` leads, inside the tenant and without loops, to the clue's base unit.
    bool unitMatches(const Units& units, const QString& tenantId, const std::optional<QString>& unitId) const;
    // The uncovered display amount, when it is exact in `unitId` with at most 4 decimals.
    std::optional<Decimal> initialNumber(const Units& units, const QString& tenantId,
                                         const std::optional<QString>& unitId) const;
    // Whether the node's open tasks ("Y", "P") still cover exactly the clue's existing coverage.
    QCoro::Task<bool> coverageMatches(Loader load) const;

    static constexpr qint64 pageSize = 100;
    static constexpr int maxDecimals = 4;

    DispatchMaterialClueVo clue;
    std::optional<QString> preparationVersion;
};
