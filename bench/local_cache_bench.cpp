// Applying a local-cache snapshot of 100,000 records of about 300 bytes through the real
// path (pages fetched from the fixture server over HTTP, read, written into a new
// generation, activated, dictionaries loaded), against inserting the same rows with one
// bare prepared statement in one transaction. Prints both rates and their ratio.
// TARNO_BENCH_RECORDS sets the record count (a smoke run uses a few hundred).
#include "bench_size.h"
#include "dao/app_dio.h"
#include "fake_mes_server.h"
#include "repository/local_cache/local_cache_database.h"
#include "services/local_cache/dio_local_cache_api.h"
#include "services/local_cache/local_cache_api.h"
#include "repository/local_cache/local_cache_namespace_catalog.h"
#include "services/local_cache/local_cache_sync_coordinator.h"
#include "services/local_cache/local_cache_sync_observer.h"
#include "state/local_bloc.h"
#include "utils/app_clock.h"
#include "utils/json_value.h"
#include "utils/sqlite/sqlite_connection.h"

#include <benchmark/benchmark.h>
#include <QCoreApplication>
#include <QEventLoop>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <map>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

namespace {

constexpr int localCacheBenchPageSize = 5'000;
constexpr qint64 localCacheBenchTenant = 7;

double localCacheBenchPathRate = 0;
double localCacheBenchBareRate = 0;

QString localCacheBenchId(int i) {
    return QStringLiteral("M%1x9Qe2rT").arg(i, 8, 10, QLatin1Char('0'));
}

// One material of about 300 bytes as the server sends it.
QByteArray localCacheBenchPayload(int i) {
    return QStringLiteral(
               R"({"id":"%1","tenantId":7,"name":"物料名称%2号规格","sts":"Y","unitId":"U0000012x9Qe2rT",)"
               R"("seriesId":"S0000003x9Qe2rT","typeId":"T0000005x9Qe2rT","spec":"Φ12×300mm 标准件",)"
               R"("memo":"批次备注 %2","createUserId":"E0000042x9Qe2rT","createDate":"2026-12-16 08:00:00"})")
        .arg(localCacheBenchId(i))
        .arg(i)
        .toUtf8();
}

// The snapshot pages of the material namespace as reply bodies.
std::vector<QByteArray> localCacheBenchPages(int records) {
    std::vector<QByteArray> pages;
    for (int start = 0; start < records; start += localCacheBenchPageSize) {
        const int end = std::min(records, start + localCacheBenchPageSize);
        QByteArray text =
            R"({"source":"tenant","namespace":"material","baselineRevision":1,"nextPageToken":)";
        text += end < records ? "\"" + QByteArray::number(end) + "\"" : QByteArray("null");
        text += R"(,"payloads":[)";
        for (int i = start; i < end; ++i) {
            if (i > start)
                text += ',';
            text += localCacheBenchPayload(i);
        }
        text += "]}";
        pages.push_back(std::move(text));
    }
    return pages;
}

// The server side on the fixture server: heads at revision 1, every namespace but the
// materials empty, the materials' pages served as prepared bodies.
void localCacheBenchRoute(FakeMesServer& server, const std::vector<QByteArray>& pages) {
    server.route(QStringLiteral("local-cache/r/capability.ajax"), [](const RecordedRequest&) {
        JsonArray namespaces;
        for (const auto& d : LocalCacheNamespaceCatalog::definitions())
            namespaces.append(
                JsonObject{{QStringLiteral("namespace"), d.namespace_},
                           {QStringLiteral("source"), localCacheRevisionDomains().name(d.revisionDomain)},
                           {QStringLiteral("objectIdType"), QStringLiteral("encryptedLongString")},
                           {QStringLiteral("schemaVersion"), 1},
                           {QStringLiteral("allowsPhysicalDelete"), false}});
        return FakeReply::json(JsonObject{{QStringLiteral("protocolVersion"), 1},
                                          {QStringLiteral("schemaVersion"), 1},
                                          {QStringLiteral("namespaces"), namespaces}});
    });
    for (LocalCacheSource source : {LocalCacheSource::master, LocalCacheSource::tenant}) {
        const QString name = localCacheSources().name(source);
        const QString base = QStringLiteral("local-cache/r/") + name + u'/';
        server.route(base + QStringLiteral("head.ajax"), [name](const RecordedRequest&) {
            return FakeReply::json(JsonObject{{QStringLiteral("source"), name},
                                              {QStringLiteral("currentRevision"), 1},
                                              {QStringLiteral("minAvailableRevision"), 0},
                                              {QStringLiteral("protocolVersion"), 1},
                                              {QStringLiteral("schemaVersion"), 1}});
        });
        server.route(base + QStringLiteral("changes.ajax"), [name](const RecordedRequest&) {
            return FakeReply::json(JsonObject{{QStringLiteral("source"), name},
                                              {QStringLiteral("targetRevision"), 1},
                                              {QStringLiteral("safeCursor"), 1},
                                              {QStringLiteral("nextPageToken"), nullptr},
                                              {QStringLiteral("changes"), JsonArray{}}});
        });
        server.route(base + QStringLiteral("snapshot.ajax"), [name, &pages](const RecordedRequest& r) {
            const QString ns = r.queryValue(QStringLiteral("namespace"));
            if (ns == u"material") {
                const QString token = r.queryValue(QStringLiteral("pageToken"));
                const size_t index =
                    token.isNull() ? 0 : static_cast<size_t>(token.toInt() / localCacheBenchPageSize);
                FakeReply reply;
                reply.body = pages.at(index);
                return reply;
            }
            return FakeReply::json(JsonObject{{QStringLiteral("source"), name},
                                              {QStringLiteral("namespace"), ns},
                                              {QStringLiteral("baselineRevision"), 1},
                                              {QStringLiteral("nextPageToken"), nullptr},
                                              {QStringLiteral("payloads"), JsonArray{}}});
        });
    }
}

template <class T>
T localCacheBenchAwait(QCoro::Task<T> task) {
    std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> value;
    std::exception_ptr failure;
    bool done = false;
    auto runner = [&]() -> QCoro::Task<> {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await std::move(task);
                value.emplace(true);
            } else {
                value.emplace(co_await std::move(task));
            }
        } catch (...) {
            failure = std::current_exception();
        }
        done = true;
    };
    auto running = runner();
    // Blocks between events: the variant with a time limit never waits and spins the
    // processor that the network and database threads of the measured path need.
    while (!done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    if (failure)
        std::rethrow_exception(failure);
    if constexpr (!std::is_void_v<T>)
        return std::move(*value);
}

void BM_LocalCacheSnapshotThroughTheSync(benchmark::State& state) {
    const int records = benchRecords(100'000);
    const std::vector<QByteArray> pages = localCacheBenchPages(records);
    FakeMesServer server;
    localCacheBenchRoute(server, pages);
    AppDio::Config config;
    config.baseUrl = server.baseUrl();
    config.clientInstanceId = QStringLiteral("2f1c7a3e-9b4d-4e8a-a1b2-c3d4e5f60718");
    config.errorNotice = [](const QString&) {};
    config.sessionOver = [] {};
    AppDio dio(std::move(config));
    dio.setTenantHeader(localCacheBenchTenant);
    DioLocalCacheApi api(dio);
    qint64 loaded = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        auto database =
            localCacheBenchAwait(LocalCacheDatabase::openRecovering(dir.filePath("local-cache.sqlite")));
        std::map<QString, std::unique_ptr<LocalBLoC>> blocs;
        LocalCacheSyncCoordinator::Dictionaries dictionaries;
        for (const QString& ns : LocalCacheNamespaceCatalog::namespaceNames()) {
            blocs[ns] = std::make_unique<LocalBLoC>();
            dictionaries.insert(ns, blocs[ns].get());
        }
        // TARNO_BENCH_VERBOSE shows the sync's own measurements (time per stage).
        const bool verbose = std::getenv("TARNO_BENCH_VERBOSE") != nullptr;
        LoggingLocalCacheSyncObserver observer([verbose](const QString& line) {
            if (verbose)
                std::fprintf(stderr, "%s\n", line.toUtf8().constData());
        });
        LocalCacheSyncCoordinator coordinator(api, *database, observer, {}, dictionaries, AppClock::system());
        state.ResumeTiming();

        localCacheBenchAwait(coordinator.prepareTenant(localCacheBenchTenant));

        state.PauseTiming();
        loaded = blocs["material"]->map().keys().size();
        coordinator.stop();
        localCacheBenchAwait(database->close());
        state.ResumeTiming();
    }
    if (loaded != records)
        state.SkipWithError("the dictionary did not receive every record");
    state.SetItemsProcessed(state.iterations() * records);
}

void BM_LocalCacheBareInsert(benchmark::State& state) {
    const int records = benchRecords(100'000);
    std::vector<std::pair<QString, QByteArray>> rows;
    rows.reserve(static_cast<size_t>(records));
    for (int i = 0; i < records; ++i)
        rows.emplace_back(localCacheBenchId(i), localCacheBenchPayload(i));
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        SqliteConnection c;
        c.open(dir.filePath("bare.sqlite"));
        c.exec("PRAGMA journal_mode = WAL");
        c.exec("PRAGMA synchronous = NORMAL");
        c.exec(
            "CREATE TABLE local_cache_entry (tenant_id INTEGER NOT NULL, generation INTEGER NOT NULL, "
            "namespace TEXT NOT NULL, object_id TEXT NOT NULL, payload_json TEXT NOT NULL, "
            "PRIMARY KEY (tenant_id, generation, namespace, object_id))");
        state.ResumeTiming();

        c.exec("BEGIN");
        SqliteStatement insert = c.prepare(
            "INSERT INTO local_cache_entry (tenant_id, generation, namespace, object_id, payload_json) "
            "VALUES (?, ?, ?, ?, ?)");
        for (const auto& [id, json] : rows) {
            insert.bind(1, localCacheBenchTenant)
                .bind(2, qint64(1))
                .bind(3, "material")
                .bind(4, id)
                .bindUtf8(5, json);
            insert.execute();
            insert.reset();
        }
        c.exec("COMMIT");
    }
    state.SetItemsProcessed(state.iterations() * records);
}

// Keeps each benchmark's records per second for the closing lines.
class LocalCacheBenchReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            const auto it = run.counters.find("items_per_second");
            if (it == run.counters.end())
                continue;
            if (run.benchmark_name().find("ThroughTheSync") != std::string::npos)
                localCacheBenchPathRate = it->second;
            else if (run.benchmark_name().find("BareInsert") != std::string::npos)
                localCacheBenchBareRate = it->second;
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

BENCHMARK(BM_LocalCacheSnapshotThroughTheSync)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_LocalCacheBareInsert)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    LocalCacheBenchReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    if (localCacheBenchPathRate > 0 && localCacheBenchBareRate > 0) {
        std::printf("records: %d\n", benchRecords(100'000));
        std::printf("snapshot through the sync: %.0f records/s\n", localCacheBenchPathRate);
        std::printf("bare prepared insert:      %.0f records/s\n", localCacheBenchBareRate);
        std::printf("ratio (goal >= 0.5):       %.2f\n", localCacheBenchPathRate / localCacheBenchBareRate);
    }
    return 0;
}
