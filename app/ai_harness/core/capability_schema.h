#pragma once

#include "ai_harness/core/capability_failure.h"
#include "utils/enum_table.h"
#include "utils/json_value.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

// The kinds of a capability schema node, in their declared order. `jsonObject` is a free JSON
// object; `referenceSource` one published reference text or a list of them; `union_` a choice
// among alternative schemas (written "union").
enum class CapabilitySchemaType {
    object,
    string,
    integer,
    number,
    boolean,
    array,
    union_,
    jsonObject,
    referenceSource
};
const EnumTable<CapabilitySchemaType>& capabilitySchemaTypes();

class CapabilitySchema;
using CapabilitySchemaProperties = std::vector<std::pair<QString, CapabilitySchema>>;
// Operation id -> byte limit of the raw argument text of calls naming that operation.
using CapabilityOperationTransportBytes = std::vector<std::pair<QString, qint64>>;
struct CapabilitySchemaOptions;

// The JSON object a capability's arguments must form: a strict subset of JSON Schema that the
// system checks itself, hashes into the capability contract and offers to the model provider.
// Immutable; copies share one node tree.
class CapabilitySchema {
public:
    static constexpr qint64 kDefaultInputTransportBytes = 16384;

    CapabilitySchema(CapabilitySchemaType type, bool nullable);
    CapabilitySchema(CapabilitySchemaType type, bool nullable, const CapabilitySchemaOptions& options);

    static CapabilitySchema boolean(std::optional<QString> description = std::nullopt);
    static CapabilitySchema integer(std::optional<QString> description = std::nullopt, bool nullable = false);
    static CapabilitySchema string(std::optional<QString> description = std::nullopt,
                                   JsonArray enumValues = {}, bool nullable = false,
                                   bool referenceLocator = false);
    static CapabilitySchema array(const CapabilitySchema& items,
                                  std::optional<QString> description = std::nullopt);
    // Required: all properties in their order unless `requiredProperties` is given.
    static CapabilitySchema object(CapabilitySchemaProperties properties,
                                   CapabilityOperationTransportBytes operationTransportBytes = {},
                                   bool providerStrict = true,
                                   std::optional<QStringList> requiredProperties = std::nullopt);
    static CapabilitySchema jsonObject();
    static CapabilitySchema referenceSource();
    // ArgumentError "Empty schema union" without alternatives.
    static CapabilitySchema anyOf(QList<CapabilitySchema> alternatives);

    CapabilitySchemaType type() const;
    bool nullable() const;
    const QStringList& requiredProperties() const;
    bool providerStrict() const;
    const CapabilityOperationTransportBytes& operationTransportBytes() const;
    const CapabilitySchemaProperties& properties() const;
    const CapabilitySchema* property(QStringView name) const;
    const std::optional<CapabilitySchema>& items() const;
    const JsonArray& enumValues() const;
    // Always empty; kept for the contract form's "oneOf" member.
    const QList<CapabilitySchema>& oneOf() const;
    const QList<CapabilitySchema>& anyOfSchemas() const;
    const std::optional<QString>& description() const;
    bool referenceLocator() const;

    // Byte limits of the raw argument text; 16384 is the floor of each.
    qint64 maximumInputTransportBytes() const;
    qint64 selectedInputTransportBytes(const JsonObject& arguments) const;
    // [{"bytes": limit, "selectors": {"operation": [id]}}, ...] in entry order.
    JsonArray inputTransportLimits() const;

private:
    struct Data;
    std::shared_ptr<const Data> _data;
};

// The optional parts of the general constructor.
struct CapabilitySchemaOptions {
    QList<CapabilitySchema> anyOf;
    std::optional<QString> description;
    JsonArray enumValues;
    std::optional<CapabilitySchema> items;
    CapabilityOperationTransportBytes operationTransportBytes;
    CapabilitySchemaProperties properties;
    bool providerStrict = true;
    bool referenceLocator = false;
    std::optional<QStringList> requiredProperties;  // absent: all property names
};

// Whether a decoded value conforms to the schema. Never throws.
bool capabilitySchemaAccepts(const CapabilitySchema& schema, const JsonValue& value);
// The first issue that explains a rejection, nullopt when the value is accepted.
std::optional<CapabilityArgumentIssue> capabilitySchemaArgumentIssue(
    const CapabilitySchema& schema, const JsonValue& value,
    const QString& path = QStringLiteral("arguments"));
// The strictness rules the registry applies to every registered schema, recursively.
bool isStrictCapabilitySchema(const CapabilitySchema& schema);
// Whether one enum value fits the schema's type (null only when nullable).
bool capabilitySchemaEnumValueMatches(const CapabilitySchema& schema, const JsonValue& value);
