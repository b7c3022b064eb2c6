#pragma once

#include "ai_harness/core/capability_execution_context.h"
#include "ai_harness/core/capability_failure.h"
#include "ai_harness/core/capability_schema.h"
#include "ai_harness/core/capability_tool_call.h"

#include <gtest/gtest.h>
#include <QCoroTask>
#include <QString>
#include <functional>
#include <memory>
#include <ostream>

inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

// The code of the CapabilityFailure `body` throws, or "" when it throws none.
template <class F>
QString failureCodeOf(F&& body) {
    try {
        body();
    } catch (const CapabilityFailure& failure) {
        return failure.code();
    }
    return {};
}

// An execution context of one call whose current-state answer a test switches.
struct TestCallContext {
    explicit TestCallContext(const QString& workId = QStringLiteral("w1"),
                             const QString& callId = QStringLiteral("c1"))
        : context(
              makeCall(workId, callId), nullptr,
              [current = this->current]() -> QCoro::Task<bool> { co_return *current; }, [] {}, [] {}) {}

    static CapabilityToolCall makeCall(const QString& workId, const QString& callId) {
        CapabilityToolCall call{.inputSchema = CapabilitySchema::jsonObject()};
        call.workId = workId;
        call.turnId = QStringLiteral("t1");
        call.callId = callId;
        call.capabilityId = QStringLiteral("query.create");
        return call;
    }

    // Declared first: the context's check captures it.
    std::shared_ptr<bool> current = std::make_shared<bool>(true);
    CapabilityExecutionContext context;
};
