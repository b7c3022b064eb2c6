#pragma once

#include "utils/json_value.h"
#include "utils/linked_hash_map.h"

#include <QCoroTask>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <memory>
#include <optional>

class Decimal;
class LocalUnitBloc;
class RebuildHttp;
class UnitVo;

// Base of every decoded test-data record.
class RebuildData {
public:
    virtual ~RebuildData() = default;
    // The entry keys whose receipts create or verify resolve.
    virtual QSet<QString> references() const { return {}; }
};
using RebuildDataPtr = std::shared_ptr<const RebuildData>;

// What a data handler's create made: the server id of its main record and the facts
// later handlers, its own verify or the report need.
class RebuildReceipt {
public:
    // Throws FormatException "missing_created_id" for an empty id.
    RebuildReceipt(QString id, JsonObject facts = {});
    const QString& id() const { return _id; }
    const JsonObject& facts() const { return _facts; }

private:
    QString _id;
    JsonObject _facts;
};
using RebuildReceipts = LinkedHashMap<std::shared_ptr<const RebuildReceipt>>;

// The run's instant in UTC, taken once when a run starts; every date a handler derives
// comes from it.
class RebuildAnchor {
public:
    explicit RebuildAnchor(qint64 utcMicroseconds) : _utcMicroseconds(utcMicroseconds) {}
    static RebuildAnchor fromDateTime(const class QDateTime& time);
    qint64 utcMicroseconds() const { return _utcMicroseconds; }
    // Beijing time with milliseconds (and microseconds when not zero) and "+08:00".
    QString anchorAt() const;

private:
    qint64 _utcMicroseconds;
};

// What create and verify receive: the run's client, its anchor and the receipts so far
// (owned by the runner; later additions are seen).
class RebuildContext {
public:
    RebuildContext(RebuildHttp& http, RebuildAnchor anchor, const RebuildReceipts& receipts)
        : _http(http), _anchor(anchor), _receipts(receipts) {}
    RebuildHttp& http() const { return _http; }
    const RebuildAnchor& anchor() const { return _anchor; }
    // Throws StateError "unresolved_key:" + key when the run holds no receipt for it.
    QString id(const QString& key) const;
    RebuildReceipts receipts() const { return _receipts; }

private:
    RebuildHttp& _http;
    RebuildAnchor _anchor;
    const RebuildReceipts& _receipts;
};

// One registered data entry or check: its key, its handler's kind and the decoded record.
struct RebuildEntry {
    QString key;
    QString kind;
    RebuildDataPtr data;
};
using RebuildEntries = QMap<QString, RebuildEntry>;

// Base of all handlers: one object serves every entry of its kind and holds no run state.
class RebuildHandler {
public:
    virtual ~RebuildHandler() = default;
    virtual QString kind() const = 0;
    virtual QSet<QString> requiredResources() const = 0;
    virtual RebuildDataPtr decode(const JsonObject& data) const = 0;
    // A rule across entries; `entries` are the data entries registered before (for a check: all).
    virtual void validate(const RebuildData& data, const RebuildEntries& entries) const;
};

// A data handler.
class RebuildExecutor : public RebuildHandler {
public:
    // Read-only requests proving the server offers what create needs.
    virtual QCoro::Task<> preflight(RebuildDataPtr data, RebuildHttp& http) const;
    virtual QCoro::Task<RebuildReceipt> create(RebuildDataPtr data, const RebuildContext& context) const = 0;
    virtual QCoro::Task<JsonObject> verify(RebuildDataPtr data, RebuildReceipt receipt,
                                           const RebuildContext& context) const = 0;
};

// A check run after all entries.
class RebuildCheckExecutor : public RebuildHandler {
public:
    virtual QCoro::Task<> preflight(RebuildDataPtr data) const;
    virtual QCoro::Task<JsonObject> verify(RebuildDataPtr data, const RebuildContext& context) const = 0;
};

// A private unit dictionary built from the server's unit list, checked for sound chains.
// Lives within one handler operation.
class RebuildUnits {
public:
    // Throws FormatException "invalid_unit_identity", "cyclic_unit_chain",
    // "unsupported_unit_chain" or "missing_base_unit_factor".
    explicit RebuildUnits(const QList<UnitVo>& units);
    ~RebuildUnits();
    RebuildUnits(const RebuildUnits&) = delete;
    RebuildUnits& operator=(const RebuildUnits&) = delete;

    // The factor to the base unit; "missing_unit" for an unknown id.
    Decimal factor(const QString& unitId) const;
    // The quantity in the base unit.
    Decimal amount(const Decimal& quantity, const QString& unitId) const;
    void dispose();

private:
    void requireUnit(const QString& unitId) const;
    std::unique_ptr<LocalUnitBloc> _units;
};
