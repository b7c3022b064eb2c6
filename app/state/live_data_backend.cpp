#include "state/live_data_backend.h"

namespace {

// Until the event-stream transport and the local-cache sync coordinator are part of
// the app, the app runs without live data: no local cache and no event stream.
class LiveDataBackendUnavailable final : public LiveDataFactory {
public:
    QCoro::Task<std::unique_ptr<LiveDataLocalCache>> openLocalCache(LocalCacheSetup) override {
        co_return std::unique_ptr<LiveDataLocalCache>();
    }
    std::unique_ptr<LiveDataEventStream> createEventStream(EventStreamSetup) override { return nullptr; }
};

}  // namespace

LiveDataFactory& LiveDataBackend::production() {
    static LiveDataBackendUnavailable factory;
    return factory;
}
