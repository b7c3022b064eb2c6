#pragma once

#include "ai_harness/core/input_contract.h"
#include "ai_harness/core/input_type.h"

// A nested object with its own input contract; always parsed with the create rule (required
// fields enforced, defaults applied). Parses to a ValidatedInput.
class ObjectInputType : public InputType {
public:
    explicit ObjectInputType(InputContractPtr contract);
    const InputContractPtr& contract() const { return _contract; }

    QString category() const override;
    JsonObject identity() const override;
    JsonObject describe() const override;
    JsonValue normalize(const JsonValue& value, const InputEnvironment& environment,
                        const QString& path) const override;
    InputValue parse(const JsonValue& value, const InputEnvironment& environment,
                     const QString& path) const override;
    JsonValue candidateValue(const InputValue& value) const override;
    bool acceptsStructure(const JsonValue& value) const override;

private:
    InputContractPtr _contract;
};
