#pragma once

#include "dao/app_dio.h"
#include "dao/http_client.h"
#include "fake_clock.h"
#include "fake_mes_server.h"
#include "services/sse/dio_sse_transport.h"
#include "test_wait.h"

#include <gtest/gtest.h>
#include <QDir>
#include <condition_variable>
#include <memory>
#include <mutex>

// The event-stream client of the app pointed at a fixture server, on a virtual clock,
// with the tenant 7 selected.
class SseLiveFixture : public ::testing::Test {
protected:
    static inline const QString kStreamPath = QStringLiteral("application/g/event_stream.ajax");
    static inline const QString kClosePath = QStringLiteral("application/g/event_stream/close.ajax");
    static inline const QString kClientId = QStringLiteral("5d0e3b1a-7c2f-4a9e-8b6d-0f1e2d3c4b5a");

    void SetUp() override {
        AppDio::Config config;
        config.baseUrl = server.baseUrl();
        config.clientInstanceId = kClientId;
        config.clock = &clock;
        config.errorNotice = [](const QString&) {};
        config.sessionOver = [] {};
        dio = std::make_unique<AppDio>(std::move(config));
        dio->setCookieDir(QDir::homePath() + QStringLiteral("/Documents/Tarno"));
        dio->setTenantHeader(7);
    }

    std::shared_ptr<DioSseTransport> makeTransport() {
        return std::make_shared<DioSseTransport>(dio->createSseDio());
    }

    FakeMesServer server;
    FakeClock clock;
    std::unique_ptr<AppDio> dio;
};

// Keeps a server handler waiting until released; released at the latest when the
// gate's last copy in the test goes (so the server thread never hangs past a test).
class SseLiveGate {
public:
    SseLiveGate() : _state(std::make_shared<State>()) {}
    void wait() const {
        std::unique_lock lock(_state->mutex);
        _state->entered = true;
        _state->cv.notify_all();
        _state->cv.wait_for(lock, std::chrono::seconds(10), [this] { return _state->released; });
    }
    bool entered() const {
        std::lock_guard lock(_state->mutex);
        return _state->entered;
    }
    void release() const {
        std::lock_guard lock(_state->mutex);
        _state->released = true;
        _state->cv.notify_all();
    }

private:
    struct State {
        std::mutex mutex;
        std::condition_variable cv;
        bool released = false;
        bool entered = false;
    };
    std::shared_ptr<State> _state;
};

// Releases a gate when the test scope ends, whatever happened.
struct SseLiveGateRelease {
    SseLiveGate gate;
    ~SseLiveGateRelease() { gate.release(); }
};
