#pragma once

#include "utils/errors.h"
#include "utils/json_reader.h"
#include "utils/json_writer.h"

#include <gtest/gtest.h>

#include <QString>
#include <functional>
#include <ostream>

inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

// Test helpers of the agent core contract tests.
inline JsonValue contractJson(const char* utf8) {
    return JsonReader::parse(QString::fromUtf8(utf8));
}

inline JsonObject contractObject(const char* utf8) {
    return contractJson(utf8).toObject();
}

inline std::string contractText(const JsonValue& value) {
    return JsonWriter::write(value).toStdString();
}

// The exact message of the exception `run` throws, or "<no exception>".
template <class E>
QString contractThrown(const std::function<void()>& run) {
    try {
        run();
    } catch (const E& error) {
        return error.message();
    }
    return QStringLiteral("<no exception>");
}
