// Kills the harness with SIGKILL at every durable step of a batch of two business writes and
// runs the same calls again on the same files: no write reaches the server twice, each call ends
// with exactly one stored output, and a success is reported only for a write that was committed.

#include "utils/json_reader.h"
#include "utils/sqlite/sqlite_connection.h"

#include "application_test_support.h"
#include "fake_mes_server.h"
#include "test_wait.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDir>
#include <QHash>
#include <QProcess>
#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

namespace {

const QString kKillWritesPath = QStringLiteral("test/writes.ajax");
const QString kKillFormSavesPath = QStringLiteral("test/form_saves.ajax");

// What the fixture server saw, shared with its handler thread by copy.
struct KillServerState {
    std::atomic<int> writes{0};
    // The request number (1-based) at which the handler signals and holds its reply; 0: never.
    std::atomic<int> holdAt{0};
    std::atomic<bool> held{false};
    std::atomic<bool> release{false};
};

struct KillRow {
    const char* step;
    const char* point;  // "server" for the fixture's handler
    int occurrence;
};

struct KillCallResult {
    int serverWrites = 0;
    int outputItems = 0;
    QString status;
    QString finalCode;
    QString outputJson;
};

QString killHelperPath() {
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("harness_kill_helper"));
}

QProcessEnvironment killHelperEnvironment(const QString& data) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LOCALAPPDATA"), data);
    environment.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    return environment;
}

// One stored fact of a call: how many output items it has and its call status.
std::pair<int, QString> killStoredFacts(const QString& data, const QString& callId) {
    SqliteConnection connection;
    connection.open(QDir(data).filePath(QStringLiteral("TarnoMES/ai_harness/ai-harness.sqlite")));
    connection.setBusyTimeout(5000);
    SqliteStatement items =
        connection.prepare(QStringLiteral("SELECT count(*) FROM work_turn_item WHERE item_id = ?"));
    items.bind(1, QString(QStringLiteral("function-call-output:") + callId));
    const int count = items.step() ? int(items.integer(0)) : -1;
    SqliteStatement status =
        connection.prepare(QStringLiteral("SELECT status FROM work_capability_call WHERE call_id = ?"));
    status.bind(1, callId);
    return {count, status.step() ? status.valueText(0) : QStringLiteral("none")};
}

class HarnessKillTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto handler = [state = _state](const RecordedRequest&) {
            const int number = ++state->writes;
            if (number == state->holdAt.load()) {
                state->held = true;
                // Held until the test has killed the helper; the reply then goes nowhere.
                for (int i = 0; i < 1000 && !state->release; ++i)
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            return FakeReply::json(JsonObject{{"id", number}});
        };
        _server.route(kKillWritesPath, handler);
        _server.route(kKillFormSavesPath, handler);
    }

    void resetServer() {
        _server.clearRequests();
        _state->writes = 0;
        _state->holdAt = 0;
        _state->held = false;
        _state->release = false;
    }
    void TearDown() override { _state->release = true; }

    // Runs the helper until it reaches the row's point, then kills it; false when it never got there.
    bool runUntilKilled(const QString& data, const KillRow& row) {
        QProcess helper;
        helper.setProcessEnvironment(killHelperEnvironment(data));
        QStringList arguments = QStringList{QStringLiteral("--server"), _server.baseUrl()} + _scenario;
        const bool atServer = QString::fromLatin1(row.point) == u"server";
        if (atServer)
            _state->holdAt = _state->writes + row.occurrence;
        else
            arguments << QStringLiteral("--point") << QString::fromLatin1(row.point)
                      << QStringLiteral("--occurrence") << QString::number(row.occurrence);
        helper.start(killHelperPath(), arguments);
        if (!helper.waitForStarted(10000))
            return false;
        QByteArray output;
        const bool reached = waitUntil(
            [&] {
                output += helper.readAllStandardOutput();
                return (atServer ? _state->held.load() : output.contains("REACHED ")) ||
                       helper.state() == QProcess::NotRunning;
            },
            std::chrono::seconds(60));
        const bool killed = reached && helper.state() == QProcess::Running;
        helper.kill();
        helper.waitForFinished(10000);
        _state->release = true;
        if (!killed)
            ADD_FAILURE() << row.step
                          << " never reached; stderr: " << helper.readAllStandardError().toStdString();
        return killed;
    }

    // Runs the same calls to the end; the outcome line of each call.
    QHash<QString, std::pair<QString, QString>> rerun(const QString& data) {
        QProcess helper;
        helper.setProcessEnvironment(killHelperEnvironment(data));
        helper.start(killHelperPath(),
                     QStringList{QStringLiteral("--server"), _server.baseUrl()} + _scenario);
        QHash<QString, std::pair<QString, QString>> outcomes;
        if (!helper.waitForStarted(10000) ||
            !waitUntil([&] { return helper.state() == QProcess::NotRunning; }, std::chrono::seconds(60))) {
            helper.kill();
            helper.waitForFinished(10000);
            return outcomes;
        }
        for (const QByteArray& line : helper.readAllStandardOutput().split('\n')) {
            const QList<QByteArray> parts = line.split(' ');
            if (parts.size() >= 4 && parts.at(0) == "OUTCOME")
                outcomes.insert(
                    QString::fromUtf8(parts.at(1)),
                    {QString::fromUtf8(parts.at(2)), QString::fromUtf8(line.mid(line.indexOf('{')))});
        }
        EXPECT_EQ(helper.exitCode(), 0) << helper.readAllStandardError().toStdString();
        return outcomes;
    }

    int serverWritesOf(const QString& callId) const {
        int count = 0;
        for (const RecordedRequest& request : _server.requests(kKillWritesPath))
            count += request.json().toObject().value(u"call") == JsonValue(callId) ? 1 : 0;
        return count;
    }

    int formSavesOf(const QString& quantity) const {
        int count = 0;
        for (const RecordedRequest& request : _server.requests(kKillFormSavesPath))
            count += request.json().toObject().value(u"form") == JsonValue(quantity) ? 1 : 0;
        return count;
    }

    QStringList _scenario;
    FakeMesServer _server;
    std::shared_ptr<KillServerState> _state = std::make_shared<KillServerState>();
};

TEST_F(HarnessKillTest, KillAtEveryDurableStepNeverWritesTwice) {
    const KillRow rows[] = {
        {"claim registered", "capability.claim_registered", 1},
        {"write tracked", "capability.write_tracked", 1},
        {"dispatch started", "capability.dispatch_started", 1},
        {"request received by the server", "server", 1},
        {"reply received", "test.reply_received", 1},
        {"inside the completion transaction", "storage.completion_transaction", 1},
        {"completion committed", "capability.completion_committed", 1},
        {"settled", "capability.call_settled", 1},
        {"between the two completions", "test.between_completions", 1},
        {"second request received by the server", "server", 2},
        {"second completion committed", "capability.completion_committed", 2},
    };
    int duplicates = 0;
    std::printf("%-40s | %-9s | %-28s | %-28s\n", "killed at", "writes", "c1", "c2");
    for (const KillRow& row : rows) {
        resetServer();
        QTemporaryDir data;
        ASSERT_TRUE(data.isValid());
        if (!runUntilKilled(data.path(), row))
            continue;
        const QHash<QString, std::pair<QString, QString>> outcomes = rerun(data.path());
        QStringList cells;
        for (const QString callId : {"c1", "c2"}) {
            KillCallResult result;
            result.serverWrites = serverWritesOf(callId);
            std::tie(result.outputItems, result.status) = killStoredFacts(data.path(), callId);
            result.finalCode = outcomes.value(callId).first;
            result.outputJson = outcomes.value(callId).second;
            duplicates += std::max(0, result.serverWrites - 1);
            EXPECT_LE(result.serverWrites, 1) << row.step << " " << callId.toStdString();
            EXPECT_EQ(result.outputItems, 1) << row.step << " " << callId.toStdString();
            EXPECT_NE(result.status, "calling") << row.step << " " << callId.toStdString();
            EXPECT_FALSE(result.finalCode.isEmpty()) << row.step << " " << callId.toStdString();
            if (result.finalCode == u"success") {
                // A success names the one write the server answered for this call.
                EXPECT_EQ(result.serverWrites, 1) << row.step << " " << callId.toStdString();
                EXPECT_EQ(result.status, "succeeded") << row.step;
                const JsonObject output = JsonReader::parse(result.outputJson).toObject();
                EXPECT_TRUE(output.value(u"write_id").isNumber())
                    << row.step << " " << result.outputJson.toStdString();
            } else {
                EXPECT_TRUE(result.finalCode == u"call_interrupted" || result.finalCode == u"outcome_unknown")
                    << row.step << " " << callId.toStdString() << " " << result.finalCode.toStdString();
            }
            cells << QStringLiteral("%1 (%2 write)").arg(result.finalCode).arg(result.serverWrites);
        }
        std::printf("%-40s | c1 %d c2 %d | %-28s | %-28s\n", row.step, serverWritesOf("c1"),
                    serverWritesOf("c2"), qPrintable(cells.at(0)), qPrintable(cells.at(1)));
    }
    std::printf("duplicate server writes: %d\n", duplicates);
    std::fflush(stdout);
    EXPECT_EQ(duplicates, 0);
}

// One "form.create" call with "save_now" on two forms, killed at every durable step and at
// each form's save: run again, it never saves a form twice, and a success receipts exactly the
// forms the server saved.
TEST_F(HarnessKillTest, FormCreateKillNeverSavesAFormTwice) {
    _scenario = {QStringLiteral("--scenario"), QStringLiteral("form")};
    const KillRow rows[] = {
        {"claim registered", "capability.claim_registered", 1},
        {"write tracked", "capability.write_tracked", 1},
        {"first save dispatched", "capability.dispatch_started", 1},
        {"first save received by the server", "server", 1},
        {"first save answered", "test.form_saved", 1},
        {"second save received by the server", "server", 2},
        {"second save answered", "test.form_saved", 2},
        {"inside the completion transaction", "storage.completion_transaction", 1},
        {"completion committed", "capability.completion_committed", 1},
        {"settled", "capability.call_settled", 1},
    };
    int duplicates = 0;
    std::printf("%-40s | %-12s | %s\n", "killed at", "saves 1 / 2", "form.create");
    for (const KillRow& row : rows) {
        resetServer();
        QTemporaryDir data;
        ASSERT_TRUE(data.isValid());
        if (!runUntilKilled(data.path(), row))
            continue;
        const QHash<QString, std::pair<QString, QString>> outcomes = rerun(data.path());
        const int first = formSavesOf(QStringLiteral("1"));
        const int second = formSavesOf(QStringLiteral("2"));
        duplicates += std::max(0, first - 1) + std::max(0, second - 1);
        EXPECT_LE(first, 1) << row.step;
        EXPECT_LE(second, 1) << row.step;
        const auto [outputItems, status] = killStoredFacts(data.path(), QStringLiteral("c1"));
        EXPECT_EQ(outputItems, 1) << row.step;
        EXPECT_NE(status, "calling") << row.step;
        const QString code = outcomes.value(QStringLiteral("c1")).first;
        if (code == u"success") {
            const JsonObject output =
                JsonReader::parse(outcomes.value(QStringLiteral("c1")).second).toObject();
            EXPECT_EQ(output.value(u"receipts").toArray().size(), first + second)
                << row.step << " " << outcomes.value(QStringLiteral("c1")).second.toStdString();
        } else {
            EXPECT_TRUE(code == u"call_interrupted" || code == u"outcome_unknown")
                << row.step << " " << code.toStdString();
        }
        std::printf("%-40s | %d / %d        | %s\n", row.step, first, second, qPrintable(code));
    }
    std::printf("duplicate form saves: %d\n", duplicates);
    std::fflush(stdout);
    EXPECT_EQ(duplicates, 0);
}

}  // namespace
