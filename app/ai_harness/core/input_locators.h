#pragma once

#include "ai_harness/core/capability_schema.h"
#include "utils/enum_table.h"
#include "utils/json_value.h"

#include <QSet>
#include <QString>
#include <memory>
#include <optional>

class CapabilityOperationCatalog;
class InputAcceptance;

// Unwraps reference locators given as {"ref": text} into their text, walking the arguments
// along the capability schema; each unwrap is recorded as "ref_locator" in the call's
// acceptance (when there is one). Runs before the harness's schema check.
JsonObject normalizeInputLocators(const CapabilitySchema& schema, const JsonObject& arguments,
                                  InputAcceptance* acceptance = nullptr);

// The generic tools that call facts can propose; code: the tool's capability id.
enum class InputTool {
    formCreate,
    formSubmit,
    formUpdate,
    queryCreate,
    queryUpdate,
    viewLoad,
    actionExecute
};
const EnumTable<InputTool, QString>& inputTools();

// Ready-made tool calls that results carry, so the model can call an operation on a published
// reference without composing the arguments. A fact is made only for a tool the work offers
// (the offered tools of the call's acceptance).
class InputCallFacts {
public:
    // `childListOperations`: the operations of the form's child lists (the form runtime's only).
    explicit InputCallFacts(std::shared_ptr<const CapabilityOperationCatalog> catalog,
                            QSet<QString> childListOperations = {});

    // {"tool": provider name, "arguments": arguments}, or {} when the tool is not offered.
    static JsonObject tool(const InputAcceptance* acceptance, InputTool tool, JsonObject arguments);
    // The facts of the entries (operation ids, or {"operation", "invocation": "direct"}), in order.
    // StateError for an operation the catalogue does not hold.
    JsonArray operations(const InputAcceptance* acceptance, const JsonArray& entries, const QString& source,
                         bool completeSet = false, bool explicitMany = false,
                         const std::optional<QString>& form = std::nullopt) const;

private:
    std::shared_ptr<const CapabilityOperationCatalog> _catalog;
    QSet<QString> _childListOperations;
};
