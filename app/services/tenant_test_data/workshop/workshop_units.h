#pragma once

#include "services/tenant_test_data/rebuild_handler.h"
#include "utils/decimal.h"

#include <QList>
#include <QSet>
#include <QString>
#include <optional>
#include <utility>

class UnitVo;

// The kinds an entry may name wherever it refers to a unit.
const QSet<QString>& workshopUnitKinds();

// Fails with "workshop_reference_kind:" + key on the first key that names no earlier
// entry or an entry of a kind not allowed for it.
void workshopReferenceKinds(const RebuildEntries& entries,
                            const QList<std::pair<QString, QSet<QString>>>& pairs);

// A counting unit to create: a base unit (factor 1) or a multiple of another unit entry.
struct RebuildUnitData : RebuildData {
    QString name;
    std::optional<QString> referKey;
    Decimal factor;
    QSet<QString> references() const override;
};

// One of the units the tenant was set up with, found by type and base factor.
struct InitializedUnitData : RebuildData {
    QString type;  // "B" or "W"
    Decimal baseFactor;
};

class RebuildUnitExecutor : public RebuildExecutor {
public:
    QString kind() const override;
    QSet<QString> requiredResources() const override;
    RebuildDataPtr decode(const JsonObject& data) const override;
    QCoro::Task<> preflight(RebuildDataPtr data, RebuildHttp& http) const override;
    QCoro::Task<RebuildReceipt> create(RebuildDataPtr data, const RebuildContext& context) const override;
    QCoro::Task<JsonObject> verify(RebuildDataPtr data, RebuildReceipt receipt,
                                   const RebuildContext& context) const override;
};

// Counting units may be built on initialized counting units or other created units.
class WorkshopQuantityUnitExecutor : public RebuildUnitExecutor {
public:
    void validate(const RebuildData& data, const RebuildEntries& entries) const override;
};

class InitializedUnitExecutor : public RebuildExecutor {
public:
    QString kind() const override;
    QSet<QString> requiredResources() const override;
    RebuildDataPtr decode(const JsonObject& data) const override;
    // The first page (at most 100) of the tenant's units.
    static QCoro::Task<QList<UnitVo>> read(RebuildHttp& http);
    QCoro::Task<> preflight(RebuildDataPtr data, RebuildHttp& http) const override;
    QCoro::Task<RebuildReceipt> create(RebuildDataPtr data, const RebuildContext& context) const override;
    QCoro::Task<JsonObject> verify(RebuildDataPtr data, RebuildReceipt receipt,
                                   const RebuildContext& context) const override;
};
