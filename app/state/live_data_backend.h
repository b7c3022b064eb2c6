#pragma once

#include "state/live_data_ports.h"

#include <memory>

// The live-data machinery of the running app: the event stream over the app's
// event-stream client and the local-cache sync over the app's database.
class LiveDataBackend {
public:
    static std::unique_ptr<LiveDataFactory> createFactory();
};
