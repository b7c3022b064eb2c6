#include "ai_harness/core/skill_records.h"

#include "ai_harness/core/agent_record_fields.h"
#include "utils/errors.h"
#include "utils/json_writer.h"

#include <QRegularExpression>
#include <QSet>
#include <algorithm>

namespace {

bool skillRecordsIsBlank(char16_t c) {
    return (c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x20) || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

}  // namespace

bool skillTextIsNonBlank(const QString& text) {
    return std::any_of(text.begin(), text.end(), [](QChar c) { return !skillRecordsIsBlank(c.unicode()); });
}

JsonObject skillObject(const JsonValue& value, const QStringList& allowedKeys) {
    const JsonObject* o = value.asObject();
    if (!o || o->size() != allowedKeys.size())
        throw FormatException(QStringLiteral("Invalid skill object"));
    for (const auto& member : *o) {
        if (!allowedKeys.contains(member.first))
            throw FormatException(QStringLiteral("Invalid skill object"));
    }
    return *o;
}

QString skillName(const JsonValue& value) {
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("[a-z][a-z0-9]*(?:-[a-z0-9]+)*")));
    const QString* name = value.asString();
    if (!name || name->size() > 128 || !pattern.match(*name).hasMatch())
        throw FormatException(QStringLiteral("Invalid skill name"));
    return *name;
}

QString skillText(const JsonValue& value) {
    const QString* text = value.asString();
    if (!text || !skillTextIsNonBlank(*text))
        throw FormatException(QStringLiteral("Invalid skill text"));
    return *text;
}

QStringList skillTriggerOperations(const JsonValue& value) {
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("[a-z][a-z0-9_]*(\\.[a-z][a-z0-9_]*)+")));
    const auto fail = [] { return FormatException(QStringLiteral("Invalid skill triggers")); };
    const JsonArray* array = value.asArray();
    if (!array || JsonWriter::write(value).size() > 4096)
        throw fail();
    QStringList out;
    for (const JsonValue& element : *array) {
        const QString* id = element.asString();
        if (!id || !pattern.match(*id).hasMatch() || out.contains(*id))
            throw fail();
        out << *id;
    }
    return out;
}

SkillMetadata SkillMetadata::fromJson(const JsonValue& value) {
    const JsonObject* raw = value.asObject();
    QStringList keys{QStringLiteral("name"), QStringLiteral("description")};
    if (raw && raw->contains(u"trigger_operations"))
        keys << QStringLiteral("trigger_operations");
    const JsonObject o = skillObject(value, keys);
    SkillMetadata metadata;
    metadata.name = skillName(o.value(u"name"));
    metadata.description = skillText(o.value(u"description"));
    if (o.contains(u"trigger_operations"))
        metadata.triggerOperations = skillTriggerOperations(o.value(u"trigger_operations"));
    return metadata;
}

JsonObject SkillMetadata::toJson() const {
    return {{QStringLiteral("name"), name},
            {QStringLiteral("description"), description},
            {QStringLiteral("trigger_operations"), AgentRecordFields::stringArray(triggerOperations)}};
}

SkillContent SkillContent::fromJson(const JsonValue& value) {
    const JsonObject o = skillObject(
        value, {QStringLiteral("name"), QStringLiteral("description"), QStringLiteral("content")});
    SkillContent skill;
    skill.metadata.name = skillName(o.value(u"name"));
    skill.metadata.description = skillText(o.value(u"description"));
    skill.content = skillText(o.value(u"content"));
    return skill;
}

JsonObject SkillContent::toJson() const {
    return {{QStringLiteral("name"), metadata.name},
            {QStringLiteral("description"), metadata.description},
            {QStringLiteral("content"), content}};
}

QList<SkillMetadata> skillCatalog(const JsonValue& value) {
    const JsonArray* array = value.asArray();
    if (!array)
        throw FormatException(QStringLiteral("Invalid skill catalog"));
    QList<SkillMetadata> out;
    QSet<QString> names;
    for (const JsonValue& element : *array) {
        SkillMetadata metadata = SkillMetadata::fromJson(element);
        if (names.contains(metadata.name))
            throw FormatException(QStringLiteral("Duplicate skill name"));
        names.insert(metadata.name);
        out << std::move(metadata);
    }
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    return out;
}
