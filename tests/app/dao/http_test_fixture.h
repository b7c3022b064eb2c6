#pragma once

#include "dao/app_dio.h"
#include "dao/http_client.h"
#include "fake_clock.h"
#include "fake_mes_server.h"
#include "test_wait.h"
#include "utils/log_util.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QStringList>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <ostream>

inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

// A client of the app's kind pointed at a fresh fixture server, with the notices, the
// session-over calls and the console lines recorded. The client is also installed as
// AppDio::instance() for the data-access helpers.
class HttpFixture : public ::testing::Test {
protected:
    void SetUp() override {
        LogUtil::setConsoleSink([this](const QString& line) { consoleLines.append(line); });
        dio = makeDio();
        AppDio::setInstanceForTesting(dio.get());
    }

    void TearDown() override {
        AppDio::setInstanceForTesting(nullptr);
        LogUtil::setConsoleSink({});
        LogUtil::setDebuggable(false);
    }

    std::unique_ptr<AppDio> makeDio(const QString& baseUrl = QString()) {
        AppDio::Config config;
        config.baseUrl = baseUrl.isEmpty() ? server.baseUrl() : baseUrl;
        config.clientInstanceId = QStringLiteral("2f1c7a3e-9b4d-4e8a-a1b2-c3d4e5f60718");
        config.clock = &clock;
        config.errorNotice = [this](const QString& message) { notices.append(message); };
        config.sessionOver = [this] { ++sessionOverCount; };
        return std::make_unique<AppDio>(std::move(config));
    }

    static QString cookieFolder() { return QDir::homePath() + QStringLiteral("/Documents/Tarno"); }

    QStringList logLinesContaining(const QString& part) const {
        QStringList out;
        for (const QString& line : consoleLines) {
            if (line.contains(part))
                out.append(line);
        }
        return out;
    }

    FakeMesServer server;
    FakeClock clock;
    std::unique_ptr<AppDio> dio;
    QStringList notices;
    int sessionOverCount = 0;
    QStringList consoleLines;
};

// Keeps a server handler waiting until released. Copies share one gate; release it
// with a scope guard so that the server thread never waits past the test.
class HandlerGate {
public:
    HandlerGate() : _state(std::make_shared<State>()) {}
    // Holds the state itself: a handler that captured the gate by reference may still be
    // waking here after the test, and with it the gate, has ended.
    void wait() const {
        const std::shared_ptr<State> state = _state;
        std::unique_lock lock(state->mutex);
        state->cv.wait_for(lock, std::chrono::seconds(10), [&state] { return state->released; });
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
    };
    std::shared_ptr<State> _state;
};
