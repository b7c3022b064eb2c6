#pragma once

#include "ai_harness/core/capability_descriptor.h"
#include "ai_harness/core/capability_executor.h"
#include "ai_harness/core/capability_result_boundary.h"
#include "ai_harness/core/capability_schema.h"

#include <QHash>
#include <QList>
#include <functional>
#include <memory>
#include <optional>

class CapabilityProjection;

// Turns an executor's raw result object into the projection the model reads.
class CallbackCapabilityProjector {
public:
    using Callback = std::function<CapabilityProjection(const JsonObject&)>;
    explicit CallbackCapabilityProjector(Callback callback) : _callback(std::move(callback)) {}
    CapabilityProjection project(const JsonObject& result) const;

private:
    Callback _callback;
};

struct CapabilityRegistration {
    CapabilityDescriptor descriptor;
    CapabilitySchema inputSchema;
    std::shared_ptr<CapabilityExecutor> executor;
    CallbackCapabilityProjector projector;
    // The limits of a call's result given its arguments; nullopt: the default limits.
    std::function<std::optional<CapabilityResultLimits>(const JsonObject&)> resultLimits = {};
};

// Every capability the model may call, in registration order (the order of the tools in
// the contract and in every toolset). Filled once at start-up.
class CapabilityRegistry {
public:
    // Adds a registration after its checks. ArgumentValueError ("capabilityId",
    // "invalid registration"), ("capabilityId", "must be unique") or ("providerName", "must be unique").
    CapabilityRegistry& registerCapability(CapabilityRegistration registration);

    const QList<std::shared_ptr<const CapabilityRegistration>>& registrations() const {
        return _registrations;
    }
    std::shared_ptr<const CapabilityRegistration> byId(const QString& id) const { return _byId.value(id); }
    std::shared_ptr<const CapabilityRegistration> byProviderName(const QString& name) const {
        return _byProviderName.value(name);
    }

private:
    QHash<QString, std::shared_ptr<const CapabilityRegistration>> _byId;
    QHash<QString, std::shared_ptr<const CapabilityRegistration>> _byProviderName;
    QList<std::shared_ptr<const CapabilityRegistration>> _registrations;
};
