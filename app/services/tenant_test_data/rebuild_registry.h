#pragma once

#include "services/tenant_test_data/rebuild_handler.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <map>
#include <memory>
#include <vector>

// A template's manifest; the identity (id "@" version) keys the template everywhere.
struct RebuildManifest {
    QString id;
    QString version;
    QString name;
    QString description;
    QStringList requiredResources;     // a set in first-seen order
    QStringList requiredCapabilities;  // a set in first-seen order

    QString identity() const { return id + QStringLiteral("@") + version; }
};

// A registered template: manifest, data entries in folder order and checks in file order.
struct RebuildTemplate {
    RebuildManifest manifest;
    QList<RebuildEntry> entries;
    QList<RebuildEntry> checks;
};

// The handlers by kind and the templates by identity. Handlers are fixed at
// construction; templates are added by registerTemplate, each validated completely.
class RebuildRegistry {
public:
    using Executors = std::vector<std::shared_ptr<const RebuildExecutor>>;
    using CheckExecutors = std::vector<std::shared_ptr<const RebuildCheckExecutor>>;

    // A later handler of the same kind replaces an earlier one.
    RebuildRegistry(const Executors& handlers, const CheckExecutors& checks);

    const std::map<QString, std::shared_ptr<const RebuildExecutor>>& handlers() const { return _handlers; }
    const std::map<QString, std::shared_ptr<const RebuildCheckExecutor>>& checks() const { return _checks; }

    // Validates the document {"manifest", "data", "expectations", "checks"} with one source
    // label per data entry and registers it; throws FormatException and registers nothing.
    const RebuildTemplate& registerTemplate(const JsonObject& document, const QStringList& sourceLabels);
    QList<RebuildManifest> manifests() const;
    // "unregistered_template_version" when no template has that identity.
    const RebuildTemplate& require(const QString& id, const QString& version) const;

    // The capabilities every runnable template must ask for.
    static const QStringList& runnerCapabilities();

private:
    std::map<QString, std::shared_ptr<const RebuildExecutor>> _handlers;
    std::map<QString, std::shared_ptr<const RebuildCheckExecutor>> _checks;
    QStringList _order;
    std::map<QString, RebuildTemplate> _templates;
};
