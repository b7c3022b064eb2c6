#pragma once

#include "local_cache_test_server.h"

#include "fake_clock.h"
#include "repository/local_cache/local_cache_database.h"
#include "services/local_cache/local_cache_sync_coordinator.h"
#include "services/local_cache/local_cache_sync_observer.h"
#include "state/local_bloc.h"
#include "test_wait.h"

#include <gtest/gtest.h>
#include <QTemporaryDir>
#include <map>
#include <memory>

// A coordinator over a real database file, the in-process test server and one plain
// dictionary per namespace; the observer's lines and the published phases are kept.
class LocalCacheSyncFixture : public ::testing::Test {
protected:
    static constexpr qint64 tenant = 7;

    void SetUp() override {
        ASSERT_TRUE(_dir.isValid());
        _path = _dir.filePath(QStringLiteral("local-cache.sqlite"));
        openDatabase();
        for (const QString& ns : LocalCacheNamespaceCatalog::namespaceNames()) {
            _blocs[ns] = std::make_unique<LocalBLoC>();
            _dictionaries.insert(ns, _blocs[ns].get());
        }
        makeCoordinator();
    }

    void TearDown() override {
        if (_coordinator)
            _coordinator->stop();
        settle();
        _coordinator.reset();
        _database.reset();
    }

    void openDatabase() {
        LocalCacheDatabase::Options options;
        options.clock = &_clock;
        _database = awaitTask(LocalCacheDatabase::openRecovering(_path, options));
    }

    void makeCoordinator(LocalCacheSyncCoordinator::Tuning tuning = {}) {
        _coordinator = std::make_unique<LocalCacheSyncCoordinator>(
            _server, *_database, _observer, [this](std::exception_ptr e) { _backgroundErrors.append(e); },
            _dictionaries, _clock, tuning);
        QObject::connect(
            _coordinator.get(), &LocalCacheSyncCoordinator::statusChanged,
            [this](const LocalCacheSyncStatus& s) { _phases.append(localCacheSyncPhases().name(s.phase)); });
    }

    // Lets started drains and queued calls finish.
    void settle() { processEventsFor(std::chrono::milliseconds(30)); }

    void prepare(qint64 tenantId = tenant) { awaitTask(_coordinator->prepareTenant(tenantId)); }

    QStringList ids(const QString& ns) const {
        QStringList out;
        for (const auto& [id, record] : _blocs.at(ns)->map())
            out.append(id);
        return out;
    }

    QStringList linesWith(const QString& text) const {
        QStringList out;
        for (const QString& line : _lines) {
            if (line.contains(text))
                out.append(line);
        }
        return out;
    }

    LocalCacheCursorPair storedCursors() { return awaitTask(_database->readCursorPair(tenant)); }

    QTemporaryDir _dir;
    QString _path;
    FakeClock _clock;
    LocalCacheTestServer _server{tenant};
    QStringList _lines;
    LoggingLocalCacheSyncObserver _observer{[this](const QString& line) { _lines.append(line); }};
    std::unique_ptr<LocalCacheDatabase> _database;
    std::map<QString, std::unique_ptr<LocalBLoC>> _blocs;
    LocalCacheSyncCoordinator::Dictionaries _dictionaries;
    std::unique_ptr<LocalCacheSyncCoordinator> _coordinator;
    QStringList _phases;
    QList<std::exception_ptr> _backgroundErrors;
};
