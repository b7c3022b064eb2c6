#include "ai_harness/core/memory_document_reference.h"

#include "ai_harness/core/shared_definitions.h"
#include "utils/errors.h"
#include "utils/json_reader.h"
#include "utils/json_writer.h"

#include <QRegularExpression>

namespace {

bool memoryDocumentIsUuid(const QString& text) {
    static const QRegularExpression uuid(
        QRegularExpression::anchoredPattern(QStringLiteral("[0-9a-f]{8}(?:-[0-9a-f]{4}){3}-[0-9a-f]{12}")));
    return uuid.match(text).hasMatch();
}

void memoryDocumentVisit(const JsonValue& value, QSet<MemoryDocumentPublishedItem>& found) {
    if (const JsonObject* o = value.asObject()) {
        const QString* reference = o->value(u"reference").asString();
        const QString* path = o->value(u"path").asString();
        const JsonNumber* version = o->value(u"version").asNumber();
        if (reference && MemoryDocumentReference::isReferenceText(*reference) && path && version &&
            version->isInteger())
            found.insert(MemoryDocumentPublishedItem{*reference, *path, version->toInt()});
        for (const auto& member : *o)
            memoryDocumentVisit(member.second, found);
    } else if (const JsonArray* array = value.asArray()) {
        for (const JsonValue& element : *array)
            memoryDocumentVisit(element, found);
    }
}

}  // namespace

std::optional<MemoryDocumentIdentity> MemoryDocumentIdentity::tryParse(const JsonValue& value) {
    const JsonObject* o = value.asObject();
    if (!o)
        return std::nullopt;
    const QString* documentId = o->value(u"documentId").asString();
    const QString* path = o->value(u"path").asString();
    const JsonNumber* version = o->value(u"version").asNumber();
    if (!documentId || !memoryDocumentIsUuid(*documentId) || !path || !path->startsWith(u'/') ||
        path->endsWith(u'/') || !version || !version->isInteger() || version->toInt() < 1)
        return std::nullopt;
    return MemoryDocumentIdentity{*documentId, *path, version->toInt()};
}

JsonObject MemoryDocumentIdentity::publicFields() const {
    return {{QStringLiteral("path"), path}, {QStringLiteral("version"), version}};
}

QString MemoryDocumentReference::derive(const QString& workId, const QString& tenantId,
                                        const QString& documentId) {
    const QString text = JsonWriter::write(JsonValue(JsonArray{workId, tenantId, documentId}));
    return QStringLiteral("M_") + SharedDefinitions::sha256Hex(text).left(48);
}

bool MemoryDocumentReference::isReferenceText(const QString& text) {
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("M_[0-9a-f]{48}")));
    return pattern.match(text).hasMatch();
}

MemoryDocumentReference MemoryDocumentReference::forWork(const MemoryDocumentIdentity& identity,
                                                         const QString& tenantId, const QString& workId) {
    return {tenantId, identity, derive(workId, tenantId, identity.documentId)};
}

JsonObject MemoryDocumentReference::publicFields() const {
    JsonObject o = identity.publicFields();
    o.appendUnique(QStringLiteral("reference"), reference);
    return o;
}

JsonObject MemoryDocumentReference::privateJson() const {
    JsonObject o = publicFields();
    o.appendUnique(QStringLiteral("tenantId"), tenantId);
    o.appendUnique(QStringLiteral("documentId"), identity.documentId);
    return o;
}

QString MemoryDocumentReference::writePrivateJson(const QList<MemoryDocumentReference>& references) {
    JsonArray array;
    for (const auto& reference : references)
        array.append(reference.privateJson());
    return JsonWriter::write(JsonValue(array));
}

QList<MemoryDocumentReference> MemoryDocumentReference::readPrivateJson(const std::optional<QString>& text) {
    if (!text)
        return {};
    JsonValue json;
    try {
        json = JsonReader::parse(*text);
    } catch (const FormatException&) {
        return {};
    }
    const JsonArray* array = json.asArray();
    if (!array)
        return {};
    QList<MemoryDocumentReference> out;
    for (const JsonValue& element : *array) {
        const JsonObject* o = element.asObject();
        if (!o)
            continue;
        const auto identity = MemoryDocumentIdentity::tryParse(element);
        const QString* tenantId = o->value(u"tenantId").asString();
        const QString* reference = o->value(u"reference").asString();
        if (!identity || !tenantId || tenantId->isEmpty() || !reference || !isReferenceText(*reference))
            continue;
        out << MemoryDocumentReference{*tenantId, *identity, *reference};
    }
    return out;
}

QSet<MemoryDocumentPublishedItem> MemoryDocumentReference::publishedItems(const JsonObject& output) {
    QSet<MemoryDocumentPublishedItem> found;
    memoryDocumentVisit(JsonValue(output), found);
    return found;
}
