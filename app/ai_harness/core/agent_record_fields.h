#pragma once

#include "utils/json_value.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>

// Strict readers of the agent's stored records. A missing required member or a member of the
// wrong type is a FormatException naming the record and the key; the readers repair nothing.
namespace AgentRecordFields {

const JsonObject& object(const JsonValue& value, QStringView record);
QString requiredString(const JsonObject& o, QStringView key, QStringView record);
qint64 requiredInteger(const JsonObject& o, QStringView key, QStringView record);
bool requiredBool(const JsonObject& o, QStringView key, QStringView record);
const JsonObject& requiredObject(const JsonObject& o, QStringView key, QStringView record);
QStringList requiredStringList(const JsonObject& o, QStringView key, QStringView record);
// Absent or null gives nullopt; any other non-matching type fails.
std::optional<QString> optionalString(const JsonObject& o, QStringView key, QStringView record);
std::optional<qint64> optionalInteger(const JsonObject& o, QStringView key, QStringView record);
std::optional<QStringList> optionalStringList(const JsonObject& o, QStringView key, QStringView record);

JsonValue nullable(const std::optional<QString>& value);
JsonValue nullable(const std::optional<qint64>& value);
JsonArray stringArray(const QStringList& values);

// "2025-03-01T00:30:00.000Z": the UTC instant with milliseconds.
QString utcInstantText(const QDateTime& time);
// An ISO-8601 instant; a text without zone is read as local time. FormatException otherwise.
QDateTime parseInstant(const QString& text, QStringView record);

}  // namespace AgentRecordFields
