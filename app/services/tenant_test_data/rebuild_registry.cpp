#include "services/tenant_test_data/rebuild_registry.h"

#include "utils/errors.h"
#include "utils/rebuild_template_reader.h"

#include <QSet>

namespace {

using Reader = RebuildTemplateReader;

QStringList rebuildRegistryUnique(const QStringList& values) {
    QStringList out;
    for (const QString& value : values) {
        if (!out.contains(value))
            out.append(value);
    }
    return out;
}

bool rebuildRegistryIsInteger(const JsonValue& value, qint64 expected) {
    const JsonNumber* number = value.asNumber();
    return number && number->isPlainInteger() && number->toInt() == expected;
}

// Runs one entry step; a format error comes out prefixed with the entry's location.
template <class F>
void rebuildRegistryAt(const QString& location, F step) {
    try {
        step();
    } catch (const FormatException& error) {
        throw FormatException(location + QStringLiteral("：") + error.message());
    }
}

QString rebuildRegistryEntryLocation(const QString& label, const QString& key, const QString& kind) {
    return label + QStringLiteral(" → ") + key + QStringLiteral(" (") + kind + QStringLiteral(")");
}

RebuildManifest rebuildRegistryManifest(const JsonValue& value) {
    static const QSet<QString> manifestFields{
        QStringLiteral("id"),          QStringLiteral("version"),           QStringLiteral("formatVersion"),
        QStringLiteral("name"),        QStringLiteral("description"),       QStringLiteral("requiredResources"),
        QStringLiteral("requiredCapabilities"), QStringLiteral("timezone")};
    const JsonObject manifest = Reader::object(value);
    Reader::fields(manifest, manifestFields, QStringLiteral("manifest.json"));
    const QString* timezone = manifest.value(u"timezone").asString();
    if (!rebuildRegistryIsInteger(manifest.value(u"formatVersion"), 1) || !timezone ||
        *timezone != QLatin1String("Asia/Shanghai"))
        throw FormatException(QStringLiteral("unsupported_format_or_timezone"));
    RebuildManifest out;
    out.id = Reader::text(manifest, QStringLiteral("id"));
    out.version = Reader::text(manifest, QStringLiteral("version"));
    out.name = Reader::text(manifest, QStringLiteral("name"));
    out.description = Reader::text(manifest, QStringLiteral("description"));
    out.requiredResources = rebuildRegistryUnique(Reader::strings(manifest.value(u"requiredResources")));
    out.requiredCapabilities = rebuildRegistryUnique(Reader::strings(manifest.value(u"requiredCapabilities")));
    return out;
}

bool rebuildRegistryCovers(const QStringList& granted, const QSet<QString>& needed) {
    for (const QString& code : needed) {
        if (!granted.contains(code))
            return false;
    }
    return true;
}

}  // namespace

RebuildRegistry::RebuildRegistry(const Executors& handlers, const CheckExecutors& checks) {
    for (const auto& handler : handlers)
        _handlers[handler->kind()] = handler;
    for (const auto& check : checks)
        _checks[check->kind()] = check;
}

const QStringList& RebuildRegistry::runnerCapabilities() {
    static const QStringList capabilities{QStringLiteral("target-admission-v1"), QStringLiteral("scoped-clear-v1"),
                                          QStringLiteral("local-cache-reset-v1"),
                                          QStringLiteral("template-resource-preflight-v1"),
                                          QStringLiteral("template-runner-v1")};
    return capabilities;
}

const RebuildTemplate& RebuildRegistry::registerTemplate(const JsonObject& document,
                                                         const QStringList& sourceLabels) {
    static const QSet<QString> documentFields{QStringLiteral("manifest"), QStringLiteral("data"),
                                              QStringLiteral("expectations"), QStringLiteral("checks")};
    static const QSet<QString> entryFields{QStringLiteral("key"), QStringLiteral("kind"), QStringLiteral("dependsOn"),
                                           QStringLiteral("data")};
    static const QSet<QString> checkFields{QStringLiteral("key"), QStringLiteral("kind"), QStringLiteral("data")};

    Reader::fields(document, documentFields);
    RebuildTemplate result;
    result.manifest = rebuildRegistryManifest(document.value(u"manifest"));
    const RebuildManifest& manifest = result.manifest;
    if (_templates.count(manifest.identity()))
        throw FormatException(QStringLiteral("duplicate_template"));
    for (const QString& capability : runnerCapabilities()) {
        if (!manifest.requiredCapabilities.contains(capability))
            throw FormatException(QStringLiteral("missing_runner_capability"));
    }

    // Data entries, in folder order.
    const JsonArray data = Reader::array(document.value(u"data"));
    RebuildEntries registered;
    QHash<QString, qint64> counts;
    for (qsizetype i = 0; i < data.size(); ++i) {
        const QString label = i < sourceLabels.size() ? sourceLabels.at(i)
                                                       : QStringLiteral("data[%1]").arg(i + 1);
        JsonObject element;
        QString key;
        QString kind;
        rebuildRegistryAt(label, [&] {
            element = Reader::object(data.at(i));
            Reader::fields(element, entryFields);
            key = Reader::text(element, QStringLiteral("key"));
            kind = Reader::text(element, QStringLiteral("kind"));
        });
        rebuildRegistryAt(rebuildRegistryEntryLocation(label, key, kind), [&] {
            const auto handler = _handlers.find(kind);
            if (handler == _handlers.end() || registered.contains(key))
                throw FormatException(QStringLiteral("unsupported_kind_or_duplicate_key"));
            const QStringList dependsOn = Reader::strings(element.value(u"dependsOn"));
            const JsonObject entryData = Reader::object(element.value(u"data"));
            RebuildDataPtr record = handler->second->decode(entryData);
            const QSet<QString> declared(dependsOn.begin(), dependsOn.end());
            bool sound = declared.size() == dependsOn.size();
            for (const QString& dependency : dependsOn)
                sound = sound && registered.contains(dependency);
            for (const QString& reference : record->references())
                sound = sound && declared.contains(reference);
            if (!sound)
                throw FormatException(QStringLiteral("dangling_reference_or_dependency_order"));
            if (!rebuildRegistryCovers(manifest.requiredResources, handler->second->requiredResources()))
                throw FormatException(QStringLiteral("incomplete_required_contract"));
            handler->second->validate(*record, registered);
            RebuildEntry entry{key, kind, std::move(record)};
            registered.insert(key, entry);
            result.entries.append(std::move(entry));
            counts[kind] += 1;
        });
    }
    if (result.entries.isEmpty())
        throw FormatException(QStringLiteral("empty_template"));

    // Expected counts per kind.
    const JsonObject expectations = Reader::object(document.value(u"expectations"));
    for (const JsonObject::Member& member : expectations) {
        const JsonNumber* number = member.second.asNumber();
        if (!_handlers.count(member.first) || !number || !number->isPlainInteger() || number->toInt() < 0)
            throw FormatException(QStringLiteral("invalid_expected_count"));
    }
    bool matches = expectations.size() == counts.size();
    for (auto it = counts.constBegin(); matches && it != counts.constEnd(); ++it) {
        const JsonNumber* expected = expectations.value(it.key()).asNumber();
        matches = expected && expected->toInt() == it.value();
    }
    if (!matches)
        throw FormatException(QStringLiteral("expectation_count_mismatch"));

    // Checks, in file order.
    const JsonValue& checksValue = document.value(u"checks");
    const JsonArray checks = checksValue.isNull() ? JsonArray() : Reader::array(checksValue);
    QSet<QString> checkKeys;
    for (qsizetype i = 0; i < checks.size(); ++i) {
        const QString label = QStringLiteral("checks.json[%1]").arg(i + 1);
        JsonObject element;
        QString key;
        QString kind;
        rebuildRegistryAt(label, [&] {
            element = Reader::object(checks.at(i));
            Reader::fields(element, checkFields);
            key = Reader::text(element, QStringLiteral("key"));
            kind = Reader::text(element, QStringLiteral("kind"));
        });
        rebuildRegistryAt(rebuildRegistryEntryLocation(label, key, kind), [&] {
            const auto handler = _checks.find(kind);
            if (handler == _checks.end() || checkKeys.contains(key))
                throw FormatException(QStringLiteral("unsupported_or_duplicate_check"));
            const JsonObject checkData = Reader::object(element.value(u"data"));
            RebuildDataPtr record = handler->second->decode(checkData);
            bool sound = rebuildRegistryCovers(manifest.requiredResources, handler->second->requiredResources());
            for (const QString& reference : record->references())
                sound = sound && registered.contains(reference);
            if (!sound)
                throw FormatException(QStringLiteral("invalid_check_contract"));
            handler->second->validate(*record, registered);
            checkKeys.insert(key);
            result.checks.append(RebuildEntry{key, kind, std::move(record)});
        });
    }

    const QString identity = manifest.identity();
    _order.append(identity);
    return _templates.emplace(identity, std::move(result)).first->second;
}

QList<RebuildManifest> RebuildRegistry::manifests() const {
    QList<RebuildManifest> out;
    for (const QString& identity : _order)
        out.append(_templates.at(identity).manifest);
    return out;
}

const RebuildTemplate& RebuildRegistry::require(const QString& id, const QString& version) const {
    const auto found = _templates.find(id + QStringLiteral("@") + version);
    if (found == _templates.end())
        throw FormatException(QStringLiteral("unregistered_template_version"));
    return found->second;
}
