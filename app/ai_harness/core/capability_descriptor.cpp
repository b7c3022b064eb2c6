#include "ai_harness/core/capability_descriptor.h"

#include "ai_harness/core/agent_text.h"

const EnumTable<CapabilityExecutionEffect>& capabilityExecutionEffects() {
    static const EnumTable<CapabilityExecutionEffect> table{
        {CapabilityExecutionEffect::read, QStringLiteral("read"), 0, {}},
        {CapabilityExecutionEffect::write, QStringLiteral("write"), 1, {}},
    };
    return table;
}

const EnumTable<CapabilityConfirmationPolicy>& capabilityConfirmationPolicies() {
    static const EnumTable<CapabilityConfirmationPolicy> table{
        {CapabilityConfirmationPolicy::none, QStringLiteral("none"), 0, {}},
    };
    return table;
}

const EnumTable<CapabilityContractResolutionPolicy>& capabilityContractResolutionPolicies() {
    static const EnumTable<CapabilityContractResolutionPolicy> table{
        {CapabilityContractResolutionPolicy::preReleaseLatest, QStringLiteral("preReleaseLatest"), 0, {}},
    };
    return table;
}

CapabilityDescriptor::CapabilityDescriptor(QString id, QString title, QString description, int version,
                                           const CapabilityDescriptorOptions& options)
    : _id(std::move(id))
    , _namespace(namespaceForCapabilityId(_id))
    , _providerName(options.providerName ? AgentText::trimmed(*options.providerName)
                                         : AgentText::trimmed(providerNameForCapabilityId(_id)))
    , _version(version)
    , _title(std::move(title))
    , _description(std::move(description))
    , _inputSchemaRevision(options.inputSchemaRevision)
    , _outputSchemaRevision(options.outputSchemaRevision)
    , _executionEffect(options.executionEffect) {}

QString CapabilityDescriptor::namespaceForCapabilityId(const QString& id) {
    const qsizetype dot = id.lastIndexOf(u'.');
    if (dot <= 0)
        return id;
    return AgentText::trimmed(QStringView(id).left(dot));
}

QString CapabilityDescriptor::providerNameForCapabilityId(const QString& id) {
    QString name = id;
    for (QChar& c : name) {
        const char16_t u = c.unicode();
        const bool kept = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') ||
                          u == u'_' || u == u'-';
        if (!kept)
            c = u'_';
    }
    return name;
}
