#pragma once

#include "utils/decimal.h"
#include "utils/json_value.h"

#include <QString>
#include <optional>

// Records that carry customer-defined properties.
class AbstractCustomizeVo {
public:
    virtual ~AbstractCustomizeVo() = default;
    // The value under the key; null when there is no property map or no such key.
    virtual JsonValue getValue(const QString& key) const = 0;
    // Null removes the key; creates the map when the record has none.
    virtual void setValue(const QString& key, const JsonValue& value) = 0;
    // A text value parsed as a decimal; nullopt when absent or not a decimal.
    // Throws FormatException for a stored value that is neither text nor null.
    virtual std::optional<Decimal> getDecimalValue(const QString& key) const = 0;
    // Stores the decimal as text without trailing zeros; nullopt removes the key.
    virtual void setDecimalValue(const QString& key, const std::optional<Decimal>& value) = 0;
};

// The property map under "customizeProps"; decimals travel in it as texts.
class AbstractCustomizeVoImpl : public AbstractCustomizeVo {
public:
    std::optional<JsonObject> customizeProps;

    JsonValue getValue(const QString& key) const override;
    void setValue(const QString& key, const JsonValue& value) override;
    std::optional<Decimal> getDecimalValue(const QString& key) const override;
    void setDecimalValue(const QString& key, const std::optional<Decimal>& value) override;
};
