#pragma once

#include "utils/enum_table.h"
#include "utils/json_value.h"

#include <set>
#include <vector>

// The six scheduling rules of a process step that a tenant may show in node forms
// (the tenant setting "qum_process_visible_fields", a JSON list of names).
enum class QumProcessField {
    machineRequired,
    processingEmployeeConstrained,
    batchQuantity,
    allowPartialBatch,
    toolingCandidates,
    toolingCount,
};

const EnumTable<QumProcessField>& qumProcessFields();

class QumProcessFields {
public:
    // The values the stored list names, in declared order; empty when it is no list.
    static std::vector<QumProcessField> visible(const JsonValue& stored);
    // The selected values' names in declared order, then the stored entries this client
    // does not know, in their order (so other clients' fields survive an edit here).
    static JsonArray withSelection(const JsonValue& stored, const std::set<QumProcessField>& selected);
};
