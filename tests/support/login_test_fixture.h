#pragma once

#include "components/mobile/mobile_enter_service.h"
#include "dao/app_dio.h"
#include "model/sys/basic_local_vo.h"
#include "state/bloc_provider.h"
#include "state/live_data_ports.h"
#include "state/live_data_session.h"
#include "state/local_tenant_bloc.h"
#include "state/user_detail_bloc.h"
#include "utils/app_preferences.h"
#include "utils/debug_print.h"
#include "utils/errors.h"
#include "utils/info_utils.h"

#include "fake_mes_server.h"
#include "live_data_fakes.h"
#include "test_wait.h"

#include <gtest/gtest.h>
#include <QCoroFuture>
#include <QFile>
#include <QFuture>
#include <QHash>
#include <QMutex>
#include <QPromise>
#include <QStringList>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

// Holds server requests on the server's thread until the test lets them through.
class LoginServerGate {
public:
    // Blocks the calling (server) thread until open() or release().
    void pass() {
        std::unique_lock lock(_mutex);
        ++_arrived;
        _changed.notify_all();
        _changed.wait(lock, [this] { return _open || _tickets > 0; });
        if (!_open)
            --_tickets;
    }
    // Lets one held or later request through.
    void release() {
        std::lock_guard lock(_mutex);
        ++_tickets;
        _changed.notify_all();
    }
    void open() {
        std::lock_guard lock(_mutex);
        _open = true;
        _changed.notify_all();
    }
    int arrived() {
        std::lock_guard lock(_mutex);
        return _arrived;
    }

private:
    std::mutex _mutex;
    std::condition_variable _changed;
    int _arrived = 0;
    int _tickets = 0;
    bool _open = false;
};

// The fixture server behind the app's client, the real state holder over fake live-data
// machinery.
class LoginTest : public ::testing::Test {
protected:
    void SetUp() override {
        AppDio::Config config = AppDio::defaultConfig();
        config.baseUrl = server.baseUrl();
        config.errorNotice = [this](const QString& text) { notices << text; };
        config.sessionOver = [] {};
        dio = std::make_unique<AppDio>(std::move(config));
        AppDio::setInstanceForTesting(dio.get());
        setDebugPrintHandler([this](const QString& text) {
            QMutexLocker lock(&debugMutex);
            debugLines << text;
        });
        AppSp::setPresf(nullptr);
    }
    void TearDown() override {
        for (auto& gate : gates)
            gate->open();
        if (liveData.cache && liveData.cache->prepareGate)
            liveData.cache->prepareGate->open();
        processEventsFor(std::chrono::milliseconds(0));
        provider.reset();
        AppDio::setInstanceForTesting(nullptr);
        dio.reset();
        setDebugPrintHandler({});
        AppSp::setPresf(nullptr);
    }

    // Starts a case of a table afresh: no state holder, no stored preferences, no requests.
    void newCase() {
        TearDown();
        QFile::remove(AppPreferences::defaultFilePath());
        server.clearRequests();
        notices.clear();
        SetUp();
    }

    QStringList debug() {
        QMutexLocker lock(&debugMutex);
        return debugLines;
    }

    static JsonObject tenant(qint64 id, const QString& name) {
        return JsonObject{{QStringLiteral("id"), id}, {QStringLiteral("name"), name}};
    }
    // A signed-in user with the enterprises 101 "甲厂" and 102 "乙厂".
    static JsonObject user(JsonArray tenants = JsonArray{JsonValue(tenant(101, QStringLiteral("甲厂"))),
                                                         JsonValue(tenant(102, QStringLiteral("乙厂")))}) {
        JsonObject u;
        u.insert(QStringLiteral("id"), QStringLiteral("u-1"));
        u.insert(QStringLiteral("name"), QStringLiteral("张三"));
        u.insert(QStringLiteral("username"), QStringLiteral("13800000000"));
        u.insert(QStringLiteral("useDays"), 42);
        u.insert(QStringLiteral("resources"), JsonValue(JsonArray{JsonValue("basic_node_r")}));
        u.insert(QStringLiteral("tenantList"), JsonValue(std::move(tenants)));
        return u;
    }
    // The user's details for the enterprise named by the request's header.
    static JsonObject userFor(const RecordedRequest& request) {
        JsonObject u = user();
        const qint64 id = QString::fromUtf8(request.header("data-tenant")).toLongLong();
        u.insert(QStringLiteral("tenantId"), id);
        u.insert(QStringLiteral("tenantModel"), JsonValue(tenant(id, QStringLiteral("企业%1").arg(id))));
        return u;
    }

    void routeSignedIn() {
        server.route(QStringLiteral("application/g/update_tenant_list.ajax"),
                     [](const RecordedRequest&) { return FakeReply::json(JsonValue(user())); });
    }
    void routeSignedOut() {
        server.route(QStringLiteral("application/g/update_tenant_list.ajax"), [](const RecordedRequest&) {
            return FakeReply::failure(QStringLiteral("未登录"), 103);
        });
    }
    // "application/g/load_user_force.ajax" confirms every enterprise; requests wait at
    // the gate when one is given.
    void routeAccess(std::shared_ptr<LoginServerGate> gate = nullptr) {
        server.route(QStringLiteral("application/g/load_user_force.ajax"),
                     [gate](const RecordedRequest& request) {
                         if (gate)
                             gate->pass();
                         return FakeReply::json(JsonValue(userFor(request)));
                     });
    }
    std::shared_ptr<LoginServerGate> newGate() {
        auto gate = std::make_shared<LoginServerGate>();
        gates.push_back(gate);
        return gate;
    }

    // Builds the state holder and waits for its start-up.
    BlocProvider& start() {
        BlocProvider::Options options;
        options.liveData = &liveData;
        provider = std::make_unique<BlocProvider>(std::move(options));
        awaitTask(awaitFuture(provider->initializationFuture()));
        settle();
        return *provider;
    }
    static QCoro::Task<> awaitFuture(QFuture<void> future) { co_await future; }
    void settle() {
        awaitTask(awaitFuture(provider->session().sseTransition()));
        processEventsFor(std::chrono::milliseconds(0));
    }

    QString tenantHeader() const { return dio->defaultHeader(QStringLiteral("data-tenant")); }
    std::optional<qint64> storedTenant() const {
        return AppSp::hasPresf() ? AppSp::presf().getInt(QStringLiteral("localTenantId")) : std::nullopt;
    }

    FakeMesServer server;
    std::unique_ptr<AppDio> dio;
    FakeLiveDataFactory liveData;
    std::unique_ptr<BlocProvider> provider;
    std::vector<std::shared_ptr<LoginServerGate>> gates;
    QStringList notices;
    QMutex debugMutex;
    QStringList debugLines;
};

// Runs a task to its end on the event loop and keeps its outcome for the test to read.
template <class T>
class LoginPending {
public:
    explicit LoginPending(QCoro::Task<T> task) : _state(std::make_shared<State>()) {
        _runner = run(std::move(task), _state);
    }
    bool done() const { return _state->done; }
    bool failed() const { return _state->error != nullptr; }
    QString errorText() const {
        try {
            std::rethrow_exception(_state->error);
        } catch (const TarnoError& e) {
            return e.message();
        } catch (const std::exception& e) {
            return QString::fromUtf8(e.what());
        }
    }
    std::exception_ptr error() const { return _state->error; }
    const T& value() const { return *_state->value; }
    bool wait() {
        return waitUntil([this] { return done(); });
    }

private:
    struct State {
        bool done = false;
        std::exception_ptr error;
        std::optional<T> value;
    };
    static QCoro::Task<> run(QCoro::Task<T> task, std::shared_ptr<State> state) {
        try {
            state->value.emplace(co_await std::move(task));
        } catch (...) {
            state->error = std::current_exception();
        }
        state->done = true;
    }
    std::shared_ptr<State> _state;
    QCoro::Task<> _runner;
};
