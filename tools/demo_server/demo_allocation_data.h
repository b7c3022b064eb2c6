#pragma once

#include "utils/json_value.h"

// The demo tenant's stock movements over every family of movement types (some cancelled,
// some linked to demo tasks, some with processing-staff feedback), and the movement lists'
// filters and per-unit sums over them.
JsonArray demoAllocationMovements();
// Whether a movement passes the list's fixed parameters and top fields.
bool demoAllocationMatches(const JsonObject& movement, const JsonObject& search);
// {"realAmountSum":[...], "secRealAmountSum":[...], "totalPriceSum":[...]}, one element per unit.
JsonObject demoAllocationSums(const JsonArray& movements);
