#pragma once

#include "utils/json_reader.h"
#include "utils/json_value.h"
#include "utils/json_writer.h"

#include <QString>
#include <ostream>

// Readable QString values in test failure messages.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

inline JsonValue parseJson(const QString& text) {
    return JsonReader::parse(text);
}
inline QString writeJson(const JsonValue& value) {
    return JsonWriter::write(value);
}
