#pragma once

#include "ai_harness/core/input_type.h"

// A list of `minimum` to `maximum` items of one item type; parses to a list of parsed items.
class ArrayInputType : public InputType {
public:
    ArrayInputType(InputTypePtr item, qsizetype minimum, qsizetype maximum);
    const InputTypePtr& item() const { return _item; }
    qsizetype minimum() const { return _minimum; }
    qsizetype maximum() const { return _maximum; }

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
    bool withinBounds(const JsonArray& list) const;

    InputTypePtr _item;
    qsizetype _minimum;
    qsizetype _maximum;
};
