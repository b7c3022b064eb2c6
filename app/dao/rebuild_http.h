#pragma once

#include "utils/enum_table.h"
#include "utils/json_value.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <exception>
#include <optional>

class HttpClient;
class HttpException;

// What is known about the writes of a generator operation.
enum class RebuildWriteState { confirmed, unknown, failed };
const EnumTable<RebuildWriteState>& rebuildWriteStates();

// A failed generator request; the write state says whether a write may have taken effect.
class RebuildHttpFailure : public std::exception {
public:
    RebuildHttpFailure(RebuildWriteState writeState, QString route, std::optional<QString> message);

    RebuildWriteState writeState() const { return _writeState; }
    const QString& route() const { return _route; }
    const std::optional<QString>& message() const { return _message; }
    // "rebuild_http_" + state + ":" + route.
    QString toString() const;
    const char* what() const noexcept override { return _what.constData(); }

    // The body's "message" when it is a text that is not blank (returned untrimmed).
    static std::optional<QString> responseMessage(const JsonValue& body);
    // The short name of a transport failure's kind.
    static QString transportKindName(const HttpException& error);

private:
    RebuildWriteState _writeState;
    QString _route;
    std::optional<QString> _message;
    QByteArray _what;
};

// The scope of a clear; the code is the wire value.
enum class TenantTestDataClearMode { business, all };
const EnumTable<TenantTestDataClearMode, QString>& tenantTestDataClearModes();

// The server's clear receipt, read strictly, and its judgement.
class TenantTestDataClearResult {
public:
    QString outcome;  // "COMPLETED", "PARTIAL" or "UNKNOWN"
    bool complete = false;
    JsonObject stages;  // stage name to stage state, in reply order
    JsonObject reply;   // the whole receipt

    // Throws FormatException "invalid_clear_receipt" or "invalid_clear_stage".
    static TenantTestDataClearResult fromReply(const JsonObject& reply, const QString& targetTenantId,
                                               TenantTestDataClearMode mode);
    bool successful() const;
};

// The named options of RebuildHttp::request.
struct RebuildHttpOptions {
    JsonValue body;
    bool post = false;
    std::optional<JsonObject> query;  // a list value repeats its key
    bool unselected = false;          // "data-tenant" sent empty
    bool write = false;               // the request may change server data
};

// The generator's one way to the server: bound to one tenant, every request carries an
// explicit "data-tenant", the envelope is unwrapped and every failure becomes a
// RebuildHttpFailure with its write state.
class RebuildHttp {
public:
    using Options = RebuildHttpOptions;

    // Throws ArgumentError for a tenant id of 0 or less.
    RebuildHttp(HttpClient& client, qint64 tenantId);

    qint64 tenantId() const { return _tenantId; }
    // "route", "tenantId", "body", "query" of the last write; none before the first.
    const std::optional<JsonObject>& lastWriteRequest() const { return _lastWriteRequest; }

    QCoro::Task<JsonValue> request(QString route, Options options = {});
    // The target identity; FormatException "target_unavailable" for anything but a non-empty text.
    QCoro::Task<QString> target();
    QCoro::Task<JsonObject> options(QString targetTenantId);
    // Switches the session to the bound tenant; "selected_target_mismatch" when the server chose another.
    QCoro::Task<JsonObject> chooseTarget();
    QCoro::Task<JsonObject> preflight(QString targetTenantId, QStringList requiredResources,
                                      TenantTestDataClearMode mode);
    // A malformed receipt becomes a failure of state unknown: the clear was sent.
    QCoro::Task<TenantTestDataClearResult> clear(QString targetTenantId, QStringList requiredResources,
                                                 TenantTestDataClearMode mode);

    static const QString& clearRoute();
    static const QString& preflightRoute();
    static const QString& updateTenantListRoute();
    static const QString& inventoryVersion();

private:
    JsonObject clearQuery(const QString& targetTenantId, const QStringList& requiredResources,
                          TenantTestDataClearMode mode, bool withInventory) const;

    HttpClient& _client;
    qint64 _tenantId;
    std::optional<JsonObject> _lastWriteRequest;
};
