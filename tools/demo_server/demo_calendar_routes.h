#pragma once

#include "utils/json_value.h"

#include <QString>

class FakeMesServer;

// A computed availability answer for the demo: each day of the range, 08:00–17:00 working
// with a lunch break for every asked resource; the demo machine "T1xMh02" is down with an
// unknown end from 2025-05-07 14:00 and reports an unknown health, which makes the answer
// uncertain. Also read by the availability benchmark.
JsonObject demoCalendarAvailability(const JsonValue& query);
// "basic/calendar/r/availability.ajax" answered by demoCalendarAvailability.
void installDemoCalendarRoutes(FakeMesServer& server);
