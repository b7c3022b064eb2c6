#pragma once

#include "app/dao/http_test_fixture.h"
#include "utils/json_reader.h"
#include "utils/json_writer.h"

#include <QScopeGuard>
#include <exception>
#include <memory>

// The failure a task ends with, or null when it succeeds.
template <class T>
std::exception_ptr dispatchFailureOf(QCoro::Task<T> task) {
    try {
        awaitTask(std::move(task));
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

// Runs a task whose request the server holds until the client's 60-second silence limit has
// passed on the fake clock; returns the task's failure.
template <class T>
std::exception_ptr dispatchTimedOutFailure(QCoro::Task<T> task, FakeMesServer& server, FakeClock& clock,
                                           const QString& path) {
    struct State {
        bool done = false;
        std::exception_ptr error;
    };
    auto state = std::make_shared<State>();
    auto run = [](QCoro::Task<T> t, std::shared_ptr<State> s) -> QCoro::Task<> {
        try {
            co_await std::move(t);
        } catch (...) {
            s->error = std::current_exception();
        }
        s->done = true;
    };
    auto running = run(std::move(task), state);
    if (!waitUntil([&] { return server.requestCount(path) == 1; }))
        throw TestTimeout("request never reached the server");
    processEventsFor(std::chrono::milliseconds(20));
    clock.advance(std::chrono::seconds(61));
    if (!waitUntil([&] { return state->done; }))
        throw TestTimeout("request did not time out");
    return state->error;
}

// The failure as E, or none when it is no E.
template <class E>
std::optional<E> dispatchFailureAs(const std::exception_ptr& error) {
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const E& e) {
        return e;
    } catch (...) {
    }
    return std::nullopt;
}

inline JsonValue dispatchJson(const char* text) {
    return JsonReader::parse(QString::fromUtf8(text));
}

inline std::string dispatchText(const JsonValue& value) {
    return JsonWriter::write(value).toStdString();
}

// A complete resource-warning answer for the ids: one machine with an issue, one employee.
inline JsonObject dispatchWarningAnswer(const QStringList& ids) {
    JsonArray tasks;
    for (const QString& id : ids) {
        JsonObject task = dispatchJson(R"({"lifecycle":"ACTIVE","active":true,"resources":[
            {"kind":"MACHINE","resourceId":"m1","calendarCoverage":"partial","issues":[
              {"code":"CALENDAR_PARTIAL","certainty":"possible","sourceFamily":"calendar","timeBasis":"ORIGINAL_TASK"}]},
            {"kind":"EMPLOYEE","resourceId":"e1","calendarCoverage":"complete","issues":[]}],"issues":[]})")
                              .toObject();
        task.insert(QStringLiteral("taskId"), id);
        tasks.append(JsonValue(std::move(task)));
    }
    JsonObject answer = dispatchJson(R"({"success":true,"readStartedAt":"2026-01-01 08:00:00",
        "readFinishedAt":"2026-01-01 08:00:01","businessZone":"UTC+08:00","calendarChunkCount":3,
        "sourceDetailCount":0})")
                            .toObject();
    answer.insert(QStringLiteral("tasks"), JsonValue(std::move(tasks)));
    return answer;
}
