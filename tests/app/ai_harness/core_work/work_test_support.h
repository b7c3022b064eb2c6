#pragma once

#include "ai_harness/core/harness_execution_scope.h"
#include "utils/errors.h"
#include "utils/json_reader.h"
#include "utils/json_writer.h"

#include <gtest/gtest.h>
#include <QCryptographicHash>
#include <QDateTime>
#include <QTimeZone>

namespace work_test {

inline JsonValue parse(const char* text) {
    return JsonReader::parse(QString::fromUtf8(text));
}
inline QString compact(const JsonObject& o) {
    return JsonWriter::write(JsonValue(o));
}
inline QByteArray sha256(const QString& text) {
    return QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex();
}
inline QDateTime utc(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), QTimeZone::utc());
}
// The budget whose JSON the golden texts hold.
inline HarnessExecutionBudgetSnapshot budget() {
    HarnessExecutionBudgetSnapshot b;
    b.policy.totalTime = std::chrono::milliseconds(60000);
    b.policy.maxCalls = 40;
    b.elapsed = std::chrono::milliseconds(1234);
    b.responses = 2;
    b.calls = 3;
    return b;
}

// The exact message of a project error thrown by `f`; empty when nothing is thrown.
template <class E, class F>
QString messageOf(F&& f) {
    try {
        f();
    } catch (const E& e) {
        return e.message();
    }
    return {};
}

}  // namespace work_test
