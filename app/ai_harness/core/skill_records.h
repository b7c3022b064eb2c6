#pragma once

#include "utils/json_value.h"

#include <QList>
#include <QString>
#include <QStringList>

// One entry of the tenant's skill catalogue. The readers raise FormatException with fixed texts.
struct SkillMetadata {
    QString name;
    QString description;
    QStringList triggerOperations;

    // Exactly "name" and "description", plus "trigger_operations" when present.
    static SkillMetadata fromJson(const JsonValue& value);
    // {"name", "description", "trigger_operations"}.
    JsonObject toJson() const;

    bool operator==(const SkillMetadata& other) const = default;
};

// A skill with its instruction text.
struct SkillContent {
    SkillMetadata metadata;
    QString content;

    // Exactly "name", "description" and "content"; no trigger operations.
    static SkillContent fromJson(const JsonValue& value);
    // {"name", "description", "content"}.
    JsonObject toJson() const;
};

// The catalogue sorted by name; "Invalid skill catalog", "Duplicate skill name".
QList<SkillMetadata> skillCatalog(const JsonValue& value);
// "Invalid skill object" unless an object with exactly the allowed keys.
JsonObject skillObject(const JsonValue& value, const QStringList& allowedKeys);
// "Invalid skill name" unless at most 128 characters of hyphen-joined lower-case words.
QString skillName(const JsonValue& value);
// "Invalid skill text" unless the text holds a character that is not blank.
QString skillText(const JsonValue& value);
// "Invalid skill triggers" unless distinct operation ids whose JSON is at most 4096 characters.
QStringList skillTriggerOperations(const JsonValue& value);
// Whether a character outside the skill blank set occurs.
bool skillTextIsNonBlank(const QString& text);
