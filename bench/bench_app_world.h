#pragma once

// A signed-in client for benchmarks of whole screens: the fixture server, the client's
// HTTP stack and the state holder, with the state holder's documents and preferences in a
// home of its own below the current folder.
#include "dao/app_dio.h"
#include "fake_mes_server.h"
#include "state/bloc_provider.h"
#include "state/local_tenant_bloc.h"
#include "utils/json_writer.h"

#include <QCoroFuture>
#include <QCoroTask>
#include <QDir>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <memory>

// Runs the event loop until `done`.
inline void benchSpin(const std::function<bool()>& done) {
    while (!done()) {
        QEventLoop loop;
        QTimer::singleShot(1, &loop, &QEventLoop::quit);
        loop.exec();
    }
}

struct BenchAppWorld {
    QTemporaryDir home{QDir::currentPath() + QStringLiteral("/bench-home-XXXXXX")};
    FakeMesServer server;
    std::unique_ptr<AppDio> dio;
    std::unique_ptr<BlocProvider> provider;

    // `user` answers the sign-in reads; routes the benchmark needs go on `server` first.
    explicit BenchAppWorld(const JsonObject& user, const std::function<void(FakeMesServer&)>& routes = {}) {
        for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
            qputenv(name, home.path().toUtf8());
        const QByteArray body = JsonWriter::writeUtf8(JsonValue(user));
        for (const char* path : {"application/g/update_tenant_list.ajax", "application/g/load_user_force.ajax"})
            server.route(QString::fromLatin1(path), [body](const RecordedRequest&) {
                return FakeReply::text(200, body, "application/json;charset=UTF-8");
            });
        if (routes)
            routes(server);
        AppDio::Config config = AppDio::defaultConfig();
        config.baseUrl = server.baseUrl();
        config.errorNotice = [](const QString&) {};
        config.sessionOver = [] {};
        dio = std::make_unique<AppDio>(std::move(config));
        AppDio::setInstanceForTesting(dio.get());
        provider = std::make_unique<BlocProvider>();
        bool started = false;
        auto wait = [](QFuture<void> future, bool* done) -> QCoro::Task<> {
            co_await future;
            *done = true;
        };
        auto running = wait(provider->initializationFuture(), &started);
        benchSpin([&] { return started; });
        if (const JsonValue* tenant = user.find(u"tenantId"); tenant && tenant->isNumber())
            provider->localTenantBLoC().update(tenant->toNumber().toInt());
    }
    ~BenchAppWorld() {
        provider.reset();
        AppDio::setInstanceForTesting(nullptr);
    }
};
