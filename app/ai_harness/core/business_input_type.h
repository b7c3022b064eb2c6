#pragma once

#include "ai_harness/core/input_type.h"

#include <functional>

// A business object named by the model: a name or code text, {"name"|"code": text}, or a
// published reference {"ref": text}. Resolved to one current object by the work's session.
class BusinessInputType : public InputType {
public:
    using Scope = std::function<BusinessCandidateScope(const InputEnvironment&)>;

    BusinessInputType(BusinessResolverKey resolver, QString business, Scope scope = nullptr);
    const BusinessResolverKey& resolver() const { return _resolver; }
    const QString& business() const { return _business; }

    QString category() const override;
    JsonObject identity() const override;
    JsonObject describe() const override;
    JsonValue normalize(const JsonValue& value, const InputEnvironment& environment,
                        const QString& path) const override;
    // Capability failures of the session (expired or mistyped references, out-of-scope objects)
    // are not rejections: they reach the caller.
    InputValue parse(const JsonValue& value, const InputEnvironment& environment,
                     const QString& path) const override;
    JsonValue candidateValue(const InputValue& value) const override;
    bool acceptsCanonicalShape(const JsonValue& value) const override;
    bool acceptsEquivalentShape(const JsonValue& value) const override;

private:
    BusinessResolverKey _resolver;
    QString _business;
    Scope _scope;
};
