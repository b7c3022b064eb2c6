#pragma once

// The machine-status board's data access over an app client pointed at the fixture server,
// with notices and debug lines captured.
#include "dao/app_dio.h"
#include "dao/machine_status_http_dao.h"
#include "fake_clock.h"
#include "fake_mes_server.h"
#include "utils/json_writer.h"
#include "utils/log_util.h"

#include <gtest/gtest.h>
#include <QStringList>

#include <memory>

class MachineStatusDaoFixture : public ::testing::Test {
protected:
    void SetUp() override {
        LogUtil::setDebugOutput([this](const QString& text) { debugLines.append(text); });
        LogUtil::setConsoleSink([](const QString&) {});
        AppDio::Config config;
        config.baseUrl = server.baseUrl();
        config.clientInstanceId = QStringLiteral("0f6b2c1e-5a7d-4c3b-9e8f-1a2b3c4d5e6f");
        config.clock = &clock;
        config.errorNotice = [this](const QString& message) { notices.append(message); };
        config.sessionOver = [] {};
        dio = std::make_unique<AppDio>(std::move(config));
        AppDio::setInstanceForTesting(dio.get());
    }
    void TearDown() override {
        AppDio::setInstanceForTesting(nullptr);
        LogUtil::setDebugOutput({});
        LogUtil::setConsoleSink({});
    }

    // The body last sent to a path, as compact JSON.
    QString sent(const QString& path) const { return JsonWriter::write(server.lastRequest(path)->json()); }

    FakeMesServer server;
    FakeClock clock;
    std::unique_ptr<AppDio> dio;
    QStringList notices;
    QStringList debugLines;
    const MachineStatusHttpDao dao;
};
