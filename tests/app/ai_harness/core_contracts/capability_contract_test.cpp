#include "ai_harness/core/capability_contract.h"

#include "ai_harness/core/argument_value_error.h"
#include "ai_harness/core/capability_execution_outcome.h"
#include "ai_harness/core/capability_failure.h"
#include "contract_test_support.h"

namespace {

CapabilityRegistration capabilityContractTestRegistration(
    CapabilityDescriptor descriptor, CapabilitySchema schema = CapabilitySchema::object({})) {
    auto executor = std::make_shared<CallbackCapabilityExecutor>(
        [](JsonObject arguments, const TurnCancellationToken&) -> QCoro::Task<JsonObject> {
            co_return arguments;
        });
    return CapabilityRegistration{
        std::move(descriptor), std::move(schema), executor,
        CallbackCapabilityProjector([](const JsonObject& r) { return CapabilityProjection(r); })};
}

CapabilityRegistration capabilityContractTestMath(
    const QString& description = QStringLiteral("计算表达式\n含\"引号\"\x01")) {
    return capabilityContractTestRegistration(
        CapabilityDescriptor(QStringLiteral("math.evaluate"), QStringLiteral("数学计算"), description, 1),
        CapabilitySchema::object(
            {{QStringLiteral("expression"), CapabilitySchema::string(QStringLiteral("表达式"))},
             {QStringLiteral("variables"), CapabilitySchema::jsonObject()}},
            {}, true, QStringList{QStringLiteral("expression")}));
}

CapabilityRegistration capabilityContractTestAction() {
    CapabilityDescriptorOptions options;
    options.executionEffect = CapabilityExecutionEffect::write;
    options.inputSchemaRevision = 2;
    return capabilityContractTestRegistration(
        CapabilityDescriptor(QStringLiteral("action.execute"), QStringLiteral("执行动作"),
                             QStringLiteral("执行业务动作"), 3, options),
        CapabilitySchema::object(
            {{QStringLiteral("operation"),
              CapabilitySchema::string(std::nullopt, JsonArray{"a.action.b", "c.action.d"})},
             {QStringLiteral("source"), CapabilitySchema::referenceSource()},
             {QStringLiteral("ids"), CapabilitySchema::array(CapabilitySchema::integer())},
             {QStringLiteral("mode"),
              CapabilitySchema::anyOf(
                  {CapabilitySchema::string(), CapabilitySchema::array(CapabilitySchema::string())})}},
            {{QStringLiteral("a.action.b"), 65536}}, false, QStringList{QStringLiteral("operation")}));
}

const char* const kCatalogIdentity = "qum-agent-capability-operations-v169:abc";

}  // namespace

// Expected ids computed independently: python json.dumps(..., ensure_ascii=False,
// separators=(",", ":")) of the hand-written identity object, then sha256.
TEST(CapabilityContractTest, IdHashesTheExactCompactIdentityText) {
    CapabilityRegistry registry;
    registry.registerCapability(capabilityContractTestMath())
        .registerCapability(capabilityContractTestAction());
    const CapabilityContract contract(QString::fromUtf8(kCatalogIdentity), registry);
    const QString text = contract.identityText();
    EXPECT_TRUE(text.startsWith(QStringLiteral(
        R"({"operation_catalog":"qum-agent-capability-operations-v169:abc","reference_protocol":"runtime-references-v4","input_equivalence":true,"definitions":[{"id":"math.evaluate","namespace":"math","provider_name":"math_evaluate","version":1,"title":"数学计算","description":"计算表达式\n含\"引号\"\u0001","input_revision":1,"output_revision":1,"effect":"read","confirmation":"none","schema":{"type":"object","nullable":false,"required":["expression"],"provider_strict":true,"reference_locator":false,"operation_transport_bytes":{},"description":null,"enum":[],"properties":[["expression",{"type":"string","nullable":false,"required":[],"provider_strict":true,"reference_locator":false,"operation_transport_bytes":{},"description":"表达式","enum":[],"properties":[],"items":null,"oneOf":[],"anyOf":[]}],)")))
        << text.toStdString();
    EXPECT_EQ(
        contract.id(),
        QStringLiteral(
            "qum-agent-capabilities-v189:7c04220cb8dd371dc0013374c1a32c7c06d435c3a50f4935710d86d5b7a5941c"));

    // Another order of the same tools gives another id.
    CapabilityRegistry reversed;
    reversed.registerCapability(capabilityContractTestAction())
        .registerCapability(capabilityContractTestMath());
    EXPECT_EQ(
        CapabilityContract(QString::fromUtf8(kCatalogIdentity), reversed).id(),
        QStringLiteral(
            "qum-agent-capabilities-v189:6784e449f24b7546043e0ef411349c42b49119d58172c1141b470e06cd97a051"));

    // Only a Chinese description changed, or only the catalogue identity: another id.
    CapabilityRegistry edited;
    edited.registerCapability(capabilityContractTestMath(QStringLiteral("计算表达式。")))
        .registerCapability(capabilityContractTestAction());
    EXPECT_NE(CapabilityContract(QString::fromUtf8(kCatalogIdentity), edited).id(), contract.id());
    EXPECT_NE(CapabilityContract(QStringLiteral("other"), registry).id(), contract.id());
}

TEST(CapabilityContractTest, SchemaObjectAlwaysWritesEveryKey) {
    EXPECT_EQ(
        contractText(CapabilityContract::schemaObject(CapabilitySchema::string())),
        R"({"type":"string","nullable":false,"required":[],"provider_strict":true,"reference_locator":false,"operation_transport_bytes":{},"description":null,"enum":[],"properties":[],"items":null,"oneOf":[],"anyOf":[]})");
}

TEST(CapabilityContractTest, RegistrationChecksRefuseMalformedTools) {
    const auto descriptor = [](const QString& id, const QString& title = QStringLiteral("标题"),
                               int version = 1, std::optional<QString> providerName = std::nullopt) {
        CapabilityDescriptorOptions options;
        options.providerName = providerName;
        return CapabilityDescriptor(id, title, QStringLiteral("说明"), version, options);
    };
    struct Case {
        const char* name;
        CapabilityRegistration registration;
    };
    const Case cases[] = {
        {"single segment", capabilityContractTestRegistration(descriptor(QStringLiteral("math")))},
        {"upper-case letter",
         capabilityContractTestRegistration(descriptor(QStringLiteral("math.Evaluate")))},
        {"id with a trailing line feed",
         capabilityContractTestRegistration(descriptor(QStringLiteral("math.evaluate\n")))},
        {"provider name of 65 characters",
         capabilityContractTestRegistration(
             descriptor(QStringLiteral("math.evaluate"), QStringLiteral("标题"), 1, QString(65, u'a')))},
        {"blank title", capabilityContractTestRegistration(
                            descriptor(QStringLiteral("math.evaluate"), QStringLiteral(" \u3000")))},
        {"version 0", capabilityContractTestRegistration(
                          descriptor(QStringLiteral("math.evaluate"), QStringLiteral("标题"), 0))},
        {"nullable object",
         capabilityContractTestRegistration(descriptor(QStringLiteral("math.evaluate")),
                                            CapabilitySchema(CapabilitySchemaType::object, true))},
        {"string schema", capabilityContractTestRegistration(descriptor(QStringLiteral("math.evaluate")),
                                                             CapabilitySchema::string())},
        {"schema not strict",
         capabilityContractTestRegistration(
             descriptor(QStringLiteral("math.evaluate")),
             CapabilitySchema::object({{QStringLiteral("a"), CapabilitySchema::string()}},
                                      {{QStringLiteral("x"), 0}}))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CapabilityRegistry registry;
        try {
            registry.registerCapability(c.registration);
            ADD_FAILURE() << "registered";
        } catch (const ArgumentValueError& error) {
            EXPECT_EQ(error.name(), QStringLiteral("capabilityId"));
            EXPECT_EQ(error.invalidValue(), c.registration.descriptor.id());
            EXPECT_EQ(error.message(), QStringLiteral("invalid registration"));
        }
        EXPECT_TRUE(registry.registrations().isEmpty());
    }
    // A 64-character provider name is accepted.
    CapabilityRegistry registry;
    EXPECT_NO_THROW(registry.registerCapability(capabilityContractTestRegistration(
        descriptor(QStringLiteral("math.evaluate"), QStringLiteral("标题"), 1, QString(64, u'a')))));
}

TEST(CapabilityContractTest, IdsAndProviderNamesMustBeUnique) {
    const auto registration = [](const QString& id) {
        return capabilityContractTestRegistration(
            CapabilityDescriptor(id, QStringLiteral("标题"), QStringLiteral("说明"), 1));
    };
    CapabilityRegistry registry;
    registry.registerCapability(registration(QStringLiteral("memory.write")));
    try {
        registry.registerCapability(registration(QStringLiteral("memory.write")));
        ADD_FAILURE() << "registered twice";
    } catch (const ArgumentValueError& error) {
        EXPECT_EQ(error.name(), QStringLiteral("capabilityId"));
        EXPECT_EQ(error.message(), QStringLiteral("must be unique"));
    }
    try {
        registry.registerCapability(registration(QStringLiteral("memory_write.x")));
        registry.registerCapability(registration(QStringLiteral("memory.write_x")));
        ADD_FAILURE() << "same provider name registered twice";
    } catch (const ArgumentValueError& error) {
        EXPECT_EQ(error.name(), QStringLiteral("providerName"));
        EXPECT_EQ(error.invalidValue(), QStringLiteral("memory_write_x"));
        EXPECT_EQ(error.message(), QStringLiteral("must be unique"));
    }
    EXPECT_EQ(registry.registrations().size(), 2);
}

TEST(CapabilityContractTest, NamespacesAndProviderNamesAreDerivedFromTheId) {
    EXPECT_EQ(CapabilityDescriptor::namespaceForCapabilityId(QStringLiteral("memory.write")),
              QStringLiteral("memory"));
    EXPECT_EQ(CapabilityDescriptor::namespaceForCapabilityId(QStringLiteral("a.b.c")), QStringLiteral("a.b"));
    EXPECT_EQ(CapabilityDescriptor::namespaceForCapabilityId(QStringLiteral("memory")),
              QStringLiteral("memory"));
    EXPECT_EQ(CapabilityDescriptor::namespaceForCapabilityId(QStringLiteral(".memory")),
              QStringLiteral(".memory"));
    EXPECT_EQ(CapabilityDescriptor::providerNameForCapabilityId(QStringLiteral("math.evaluate")),
              QStringLiteral("math_evaluate"));
    EXPECT_EQ(CapabilityDescriptor::providerNameForCapabilityId(QStringLiteral("a-b.c:d")),
              QStringLiteral("a-b_c_d"));
    CapabilityDescriptorOptions options;
    options.providerName = QStringLiteral("  own_name ");
    EXPECT_EQ(
        CapabilityDescriptor(QStringLiteral("a.b"), QStringLiteral("t"), QStringLiteral("d"), 1, options)
            .providerName(),
        QStringLiteral("own_name"));
}

TEST(CapabilityContractTest, CatalogueServesOnlyTheCurrentContract) {
    CapabilityRegistry registry;
    registry.registerCapability(capabilityContractTestMath());
    auto contract = std::make_shared<const CapabilityContract>(QString::fromUtf8(kCatalogIdentity), registry);
    // Registering later does not change a contract already built.
    registry.registerCapability(capabilityContractTestAction());
    EXPECT_EQ(contract->registrations().size(), 1);
    EXPECT_TRUE(contract->find(u"math.evaluate"));
    EXPECT_FALSE(contract->find(u"action.execute"));

    const CapabilityContractCatalog catalog(contract);
    EXPECT_EQ(catalog.require(contract->id()), contract);
    try {
        catalog.require(QStringLiteral("qum-agent-capabilities-v188:00"));
        ADD_FAILURE() << "an old contract was served";
    } catch (const CapabilityFailure& failure) {
        EXPECT_EQ(failure.code(), QStringLiteral("capability_contract_unavailable"));
        EXPECT_EQ(failure.certainty(), CapabilityOutcomeCertainty::confirmed);
    }
}
