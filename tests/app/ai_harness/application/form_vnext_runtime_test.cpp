#include "ai_harness/application/form_vnext_runtime.h"

#include "ai_harness/application/capability_reference_store.h"
#include "ai_harness/application/form_business_choices.h"
#include "ai_harness/application/input_reference_authority.h"
#include "ai_harness/core/capability_execution_context.h"
#include "ai_harness/core/capability_executor.h"
#include "ai_harness/core/capability_operation.h"
#include "ai_harness/core/capability_operation_catalog.h"
#include "ai_harness/core/capability_result_boundary.h"
#include "ai_harness/core/form_vnext_save_adapter.h"
#include "ai_harness/core/harness_failure_taxonomy.h"
#include "ai_harness/core/input_acceptance.h"
#include "ai_harness/core/turn_cancellation_token.h"
#include "utils/errors.h"
#include "utils/json_reader.h"
#include "utils/json_writer.h"

#include "application_test_support.h"
#include "test_wait.h"

#include <gtest/gtest.h>
#include <QHash>
#include <functional>

namespace {

using Mode = CapabilityOperationInvocationMode;

JsonObject formRuntimeJson(const char* text) {
    return JsonReader::parse(QString::fromUtf8(text)).toObject();
}

FormFieldDefinition formRuntimeField(const char* name, FormFieldKind kind = FormFieldKind::text,
                                     bool editable = true) {
    FormFieldDefinition field;
    field.field = QString::fromUtf8(name);
    field.kind = kind;
    field.editable = editable;
    field.clearable = editable;
    if (kind == FormFieldKind::business)
        field.resolver = BusinessResolverKey{QStringLiteral("customer")};
    if (kind == FormFieldKind::reference)
        field.referencePolicy = FormReferencePolicy{QStringLiteral("node")};
    return field;
}

std::shared_ptr<const CapabilityOperationCatalog> formRuntimeCatalog(QList<Mode> createModes = {
                                                                         Mode::direct}) {
    const auto op = [](const char* id, CapabilityOperationKind kind, QList<Mode> modes) {
        CapabilityOperationOptions options;
        options.invocationModes = std::move(modes);
        return CapabilityOperation(QString::fromUtf8(id), kind, QString::fromUtf8(id).section(u'.', 0, 0),
                                   QStringLiteral("说明"), UnavailableCapabilityExecutor::executorVersion(),
                                   UnavailableCapabilityExecutor::instance(), options);
    };
    return std::make_shared<const CapabilityOperationCatalog>(
        QList<CapabilityOperation>{op("order.form.create", CapabilityOperationKind::form, createModes),
                                   op("order.form.add_line", CapabilityOperationKind::form, {Mode::bound}),
                                   op("order.form.remove_line", CapabilityOperationKind::form, {Mode::bound}),
                                   op("order.form.update_line", CapabilityOperationKind::form, {Mode::bound}),
                                   op("order.view.history", CapabilityOperationKind::view, {Mode::bound}),
                                   op("order.view.stock", CapabilityOperationKind::view, {Mode::bound}),
                                   op("form.view.choices", CapabilityOperationKind::view, {Mode::bound})},
        CapabilityOperationCatalog::systemVersion());
}

JsonObject formRuntimeOrderValues();
FormVNextEvaluationParts formRuntimeOrderParts();

// Applies each change's value to the values it continues from; a test may rework the result.
class FakeOrderFormAdapter : public FormVNextSaveAdapter, public FormVNextChildMutationAdapter {
public:
    void ensureScope() override {
        if (scopeLost)
            throw CapabilityFailure(QStringLiteral("reference_expired"));
    }
    QCoro::Task<FormVNextEvaluation> evaluate(std::optional<FormVNextEvaluation> current,
                                              std::optional<ResolvedOperationTarget> target,
                                              QList<JsonObject> changes, const TurnCancellationToken&,
                                              CapabilityExecutionContext&) override {
        if (target) {
            const QString* bound = std::any_cast<QString>(&target->target);
            targets.append(target->sourceReference + u'/' + target->operationId + u'/' +
                           (bound ? *bound : QString()));
        }
        JsonObject values = current ? current->values() : initial;
        if (!current && values.isEmpty())
            values = formRuntimeOrderValues();
        QStringList applied;
        QStringList fields;
        for (const JsonObject& change : changes) {
            const QString field = change.value(u"field").toString();
            fields.append(field);
            for (const char* slot : {"value", "values", "reference"}) {
                if (change.contains(QString::fromLatin1(slot)))
                    values.insert(field, change.value(QString::fromLatin1(slot)));
            }
            applied.append(field);
        }
        evaluatedFields.append(fields.join(u','));
        FormVNextEvaluationParts parts = current ? current->parts() : formRuntimeOrderParts();
        parts.applied = applied;
        parts.derived = {};
        parts.issues = {};
        FormVNextEvaluation next(std::any(), values, parts);
        co_return rework ? rework(next) : next;
    }
    QCoro::Task<FormVNextSaveReceipt> save(FormVNextSaveEntry entry, const TurnCancellationToken&,
                                           CapabilityExecutionContext&) override {
        saved.append(entry.evaluation.values().value(u"quantity").toString());
        entry.prepareSubmission(entry.evaluation);
        if (saves.isEmpty())
            co_return FormVNextSaveReceipt{};
        co_return saves.takeFirst()(entry);
    }
    QCoro::Task<FormChildMutationEvaluationResult> evaluateChildMutations(
        FormVNextEvaluation evaluation, QList<JsonObject>, QList<FormChildMutation>,
        const TurnCancellationToken&, CapabilityExecutionContext&) override {
        co_return mutationResult(evaluation);
    }

    JsonObject initial;
    bool scopeLost = false;
    QStringList saved;  // the quantity of each form sent to be saved
    QList<std::function<FormVNextSaveReceipt(const FormVNextSaveEntry&)>> saves;
    QStringList evaluatedFields;
    QStringList targets;  // "<source>/<operation>/<bound target>" of each evaluation given one
    std::function<FormVNextEvaluation(const FormVNextEvaluation&)> rework;
    std::function<FormChildMutationEvaluationResult(const FormVNextEvaluation&)> mutationResult =
        [](const FormVNextEvaluation& evaluation) {
            return FormChildMutationEvaluationResult::accepted(evaluation);
        };
};

FormChildListDefinition formRuntimeLines() {
    FormChildListDefinition lines{
        .name = QStringLiteral("lines"), .outputKey = QStringLiteral("lines"), .segment = 7};
    FormFieldDefinition quantity = formRuntimeField("quantity", FormFieldKind::decimal);
    lines.rowFields = {formRuntimeField("item"), quantity};
    lines.maxRows = 3;
    lines.readOnlyByVariant = {{QStringLiteral("locked"), {QStringLiteral("item")}}};
    lines.mutationOperations = {{FormChildMutationKind::add, QStringLiteral("order.form.add_line")},
                                {FormChildMutationKind::remove, QStringLiteral("order.form.remove_line")}};
    return lines;
}

// An order with a creation choice, a business customer, a decimal quantity, a read-only
// selector and order lines.
FormTypeDefinition formRuntimeOrder() {
    FormTypeDefinition form{.type = QStringLiteral("order.form.create"),
                            .description = QStringLiteral("订单")};
    form.defaultSaveMode = QStringLiteral("save");
    form.saveModes = {QStringLiteral("save"), QStringLiteral("save_and_release")};
    form.saveModeDescriptions = {{QStringLiteral("save_and_release"), QStringLiteral("保存并下达。")}};
    FormFieldDefinition mode = formRuntimeField("mode");
    mode.label = QStringLiteral("业务模式");
    FormFieldDefinition customer = formRuntimeField("customer", FormFieldKind::business);
    customer.label = QStringLiteral("客户");
    customer.required = true;
    FormFieldDefinition quantity = formRuntimeField("quantity", FormFieldKind::decimal);
    quantity.description = QStringLiteral("订货数量。");
    FormFieldDefinition urgent = formRuntimeField("urgent", FormFieldKind::boolean);
    FormFieldDefinition code = formRuntimeField("code", FormFieldKind::text, false);
    form.fields = {mode, customer, quantity, urgent, code};
    form.creationChoices = {
        FormCreationChoice{.field = QStringLiteral("mode"),
                           .options = {{QStringLiteral("stock"), QStringLiteral("备货")},
                                       {QStringLiteral("direct"), QStringLiteral("直发")}},
                           .defaultValue = QStringLiteral("stock")}};
    form.creationLockedFields = {QStringLiteral("code")};
    form.definitionVariants = {QStringLiteral("open"), QStringLiteral("locked")};
    form.childLists = {formRuntimeLines()};
    return form;
}

JsonObject formRuntimeOrderValues() {
    return formRuntimeJson(
        R"({"mode":"stock","customer":null,"quantity":"12.50","urgent":"false","code":"SO-1"})");
}

CapabilityReferenceTreeNode formRuntimeRow(const char* source, const char* item, const char* quantity = "1") {
    return CapabilityReferenceTreeNode(CapabilityReferenceTreeNodeData{
        .sourceId = JsonValue(QString::fromUtf8(source)),
        .object = JsonObject{{"item", QString::fromUtf8(item)}, {"quantity", QString::fromUtf8(quantity)}}});
}

FormVNextEvaluationParts formRuntimeOrderParts() {
    FormVNextEvaluationParts parts;
    parts.definitionVariant = QStringLiteral("open");
    parts.childLists = {{QStringLiteral("lines"), {formRuntimeRow("a", "螺栓")}}};
    return parts;
}

// Every name resolves to itself.
class FormRuntimeSession final : public BusinessResolutionSession {
public:
    BusinessSelectionResult selectCurrent(const BusinessResolverKey&, const BusinessSelectionInput& value,
                                          const BusinessCandidateScope&, bool) override {
        const QString* name = std::get_if<QString>(&value);
        if (!name)
            throw BusinessResolutionFailure(QStringLiteral("not loaded"));
        return BusinessSelectionResult::resolved(*name, JsonObject{{"name", *name}}, JsonValue(*name), {});
    }
    std::optional<BusinessSelectionResult> currentByIdentity(const BusinessResolverKey&,
                                                             const QString&) override {
        return std::nullopt;
    }
};

// `count` candidates per field ("<field>-1", ...), or a cache that is not ready.
class FormRuntimeCandidates final : public FormBusinessResolutionService {
public:
    Page searchCandidates(const BusinessResolverKey& key, const std::optional<JsonArray>&, qint64 limit,
                          qint64 offset, const BusinessCandidateScope&, const QString&,
                          const QString&) override {
        if (!ready)
            throw BusinessResolutionFailure(QStringLiteral("not loaded"));
        ++reads;
        resolvers.append(key.name);
        Page page;
        const int available = counts.value(key.name, count);
        for (qint64 i = offset; i < available && i < offset + limit; ++i)
            page.choices.append(JsonObject{{"value", QString(key.name + u'-' + QString::number(i + 1))}});
        page.more = offset + limit < available;
        return page;
    }

    int count = 3;
    QHash<QString, int> counts;  // resolver name -> its own count
    bool ready = true;
    int reads = 0;
    QStringList resolvers;  // the resolver of each page read, in order
};

struct FormRuntimeFixture {
    FormRuntimeFixture() { build({FormTypeRegistration{formRuntimeOrder(), adapter}}); }

    void build(QList<FormTypeRegistration> registrations) {
        runtime = std::make_unique<FormVNextRuntime>(
            candidates, pages, QSet<QString>{QStringLiteral("order.view.stock")},
            CapabilitySchema::jsonObject(), catalog, store, std::move(registrations),
            CapabilitySchema::jsonObject(), CapabilitySchema::jsonObject(), offered, sessions);
    }

    std::shared_ptr<FormVNext> draft(FormVNextEvaluation evaluation,
                                     FormVNextState state = FormVNextState::draft) {
        auto form = std::make_shared<FormVNext>();
        form->form = QStringLiteral("F2");
        form->registration = runtime->registration(QStringLiteral("order.form.create"));
        form->evaluation = FormTrackedEvaluation{std::move(evaluation)};
        form->saveMode = QStringLiteral("save");
        form->state = state;
        return form;
    }

    QString validation(const FormVNextEvaluation& evaluation) {
        return failureCodeOf([&] { runtime->validateEvaluation(formRuntimeOrder(), evaluation); });
    }

    std::shared_ptr<const CapabilityOperationCatalog> catalog = formRuntimeCatalog();
    std::shared_ptr<const InputAcceptance> offered =
        std::make_shared<InputAcceptance>(std::vector<std::pair<QString, QString>>{
            {QStringLiteral("form.update"), QStringLiteral("form_update")},
            {QStringLiteral("form.submit"), QStringLiteral("form_submit")}});
    QHash<QString, qint64> counters;
    CapabilityReferenceStore store{[this](QString kind, QString workId) -> QCoro::Task<qint64> {
                                       co_return ++counters[workId + u'/' + kind];
                                   },
                                   QStringLiteral("t"), QStringLiteral("u")};
    std::shared_ptr<FakeOrderFormAdapter> adapter = std::make_shared<FakeOrderFormAdapter>();
    std::shared_ptr<FormRuntimeCandidates> candidates = std::make_shared<FormRuntimeCandidates>();
    FormVNextRuntime::CandidateViewPages pages;
    FormVNextRuntime::BusinessSessionProvider sessions = [](const CapabilityExecutionContext&) {
        return std::make_shared<FormRuntimeSession>();
    };
    std::unique_ptr<FormVNextRuntime> runtime;
    TestCallContext call;
    TurnCancellationToken token;
};

QString formRuntimeConstructionError(QList<FormTypeRegistration> registrations) {
    FormRuntimeFixture fixture;
    try {
        fixture.build(std::move(registrations));
    } catch (const TarnoError& error) {
        return QString::fromUtf8(error.what());
    }
    return {};
}

}  // namespace

TEST(FormVNextRuntimeTest, ConstructionRefusesDuplicateAndBrokenRegistrations) {
    const auto adapter = std::make_shared<FakeOrderFormAdapter>();
    FormTypeDefinition progressiveWithField = formRuntimeOrder();
    progressiveWithField.progressive = true;
    FormTypeDefinition deep = formRuntimeOrder();
    FormChildListDefinition level = formRuntimeLines();
    level.mutationOperations.clear();
    for (int depth = 0; depth < 4; ++depth) {
        FormChildListDefinition outer = formRuntimeLines();
        outer.name = QStringLiteral("level%1").arg(depth);
        outer.outputKey = outer.name;
        outer.mutationOperations.clear();
        outer.nestedLists = {level};
        level = outer;
    }
    deep.childLists = {level};
    FormTypeDefinition reservedKey = formRuntimeOrder();
    reservedKey.childLists[0].outputKey = QStringLiteral("issues");
    FormTypeDefinition tooManyRows = formRuntimeOrder();
    tooManyRows.childLists[0].maxRows = 201;

    const struct {
        const char* name;
        QList<FormTypeRegistration> registrations;
        const char* error;
    } cases[] = {
        {"accepted", {{formRuntimeOrder(), adapter}}, ""},
        {"duplicate",
         {{formRuntimeOrder(), adapter}, {formRuntimeOrder(), adapter}},
         "Duplicate Form vNext registration: order.form.create"},
        {"progressive with static fields",
         {{progressiveWithField, adapter}},
         "Invalid progressive Form definition"},
        {"five lists deep", {{deep, adapter}}, "Form child-list depth exceeds four"},
        {"reserved list key", {{reservedKey, adapter}}, "Invalid Form vNext reference tree output"},
        {"201 rows", {{tooManyRows, adapter}}, "Invalid Form child-list definition"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formRuntimeConstructionError(c.registrations), QString::fromUtf8(c.error)) << c.name;
}

TEST(FormVNextRuntimeTest, FieldCatalogEntryFallsBackToTheFieldName) {
    const JsonObject plain = FormVNextRuntime::fieldCatalogEntry(formRuntimeField("memo"));
    EXPECT_EQ(
        JsonWriter::write(plain),
        QStringLiteral(R"({"label":"memo","description":"memo字段。","kind":"text","cardinality":"one",)"
                       R"("conditional_rules":[],"required":false,"recommended":false,"editable":true,)"
                       R"("clearable":true})"));
    FormFieldDefinition dictionary = formRuntimeField("unit", FormFieldKind::dictionary);
    EXPECT_EQ(FormVNextRuntime::fieldCatalogEntry(dictionary).value(u"dictionary").toString(), u"unit");
    EXPECT_FALSE(FormVNextRuntime::fieldCatalogEntry(dictionary, true).contains(u"dictionary"));
    const JsonObject business =
        FormVNextRuntime::fieldCatalogEntry(formRuntimeField("customer", FormFieldKind::business));
    EXPECT_EQ(business.value(u"resolver").toString(), u"customer");
    const JsonObject reference =
        FormVNextRuntime::fieldCatalogEntry(formRuntimeField("node", FormFieldKind::reference));
    EXPECT_EQ(reference.value(u"reference_purpose").toString(), u"node");
    const JsonObject decimal =
        FormVNextRuntime::fieldCatalogEntry(formRuntimeField("quantity", FormFieldKind::decimal));
    EXPECT_EQ(decimal.keys().mid(0, 3), (QStringList{"label", "description", "kind"}));
    EXPECT_GT(decimal.size(), plain.size()) << "the decimal type's description is merged in";
}

TEST(FormVNextRuntimeTest, DraftSnapshotProjectsFieldsCallsListsAndCatalogues) {
    FormRuntimeFixture fixture;
    FormVNextEvaluationParts parts = formRuntimeOrderParts();
    parts.applied = {QStringLiteral("quantity")};
    parts.derived = {FormDerivedChange{QStringLiteral("mode"), {QStringLiteral("creation_default")}}};
    parts.missingRequired = {QStringLiteral("customer")};
    parts.resources = formRuntimeJson(R"({"warehouse":"主仓"})");
    const FormVNextEvaluation evaluation(std::any(), formRuntimeOrderValues(), parts);
    const auto form = fixture.draft(evaluation);
    FormPublication publication;
    publication.listsProjection = formRuntimeJson(R"({"lines":{"reference":"F2.7","rows":[]}})");
    publication.fieldOperations = {{QStringLiteral("customer"), JsonArray{"form.view.choices"}}};

    const FormDefinitionSnapshot snapshot =
        fixture.runtime->snapshot(*form, evaluation, QStringLiteral("save"), publication);
    const JsonObject& projection = snapshot.projection;
    EXPECT_EQ(projection.keys(),
              (QStringList{"reference", "type", "resources", "state", "save_mode", "calls", "save_modes",
                           "fields", "lines", "evaluation", "issues", "save_readiness"}));
    EXPECT_EQ(JsonWriter::write(projection.value(u"calls")),
              QStringLiteral(R"([{"tool":"form_update","arguments":{"forms":[{"form":"F2"}]}},)"
                             R"({"tool":"form_submit","arguments":{"forms":["F2"]}}])"));
    EXPECT_EQ(
        JsonWriter::write(projection.value(u"save_modes")),
        QStringLiteral(R"([{"value":"save","description":"使用 save 保存当前表单。","default":true},)"
                       R"({"value":"save_and_release","description":"保存并下达。","default":false}])"));
    const JsonObject& fields = projection.value(u"fields").toObject();
    EXPECT_EQ(fields.keys(), (QStringList{"mode", "customer", "quantity", "urgent", "code"}));
    const JsonObject& mode = fields.value(u"mode").toObject();
    EXPECT_EQ(mode.value(u"description").toString(),
              u"业务模式：备货（stock）。创建时已固定；更换业务模式须新建 Form。");
    EXPECT_FALSE(mode.value(u"editable").toBool());
    EXPECT_EQ(JsonWriter::write(mode.value(u"available_choices")),
              QStringLiteral(R"([{"value":"stock","text":"备货"}])"));
    const JsonObject& customer = fields.value(u"customer").toObject();
    EXPECT_EQ(JsonWriter::write(customer.value(u"operations")), QStringLiteral(R"(["form.view.choices"])"));
    EXPECT_EQ(JsonWriter::write(customer.value(u"calls")), QStringLiteral("[]"))
        << "the choices view is never a call";
    EXPECT_EQ(fields.value(u"quantity").toObject().value(u"value").toString(), u"12.50");
    EXPECT_FALSE(fields.value(u"urgent").toObject().value(u"value").toBool())
        << "the text \"false\" shows false";
    EXPECT_TRUE(fields.value(u"urgent").toObject().value(u"value").isBool());
    EXPECT_EQ(JsonWriter::write(projection.value(u"evaluation")),
              QStringLiteral(
                  R"({"applied":["quantity"],"derived":[{"field":"mode","because":["creation_default"]}]})"));
    EXPECT_EQ(JsonWriter::write(projection.value(u"save_readiness")),
              QStringLiteral(R"({"status":"not_ready","missing_required":["customer"]})"));

    EXPECT_EQ(snapshot.catalog.fields.keys(),
              (QStringList{"mode", "customer", "quantity", "urgent", "code"}));
    EXPECT_FALSE(snapshot.catalog.fields.value(u"mode").toObject().value(u"editable").toBool());
    EXPECT_FALSE(snapshot.catalog.fields.value(u"mode").toObject().contains(u"value"));
    EXPECT_EQ(JsonWriter::write(snapshot.catalog.creation),
              QStringLiteral(R"({"code":"SO-1","mode":"stock"})"));
    EXPECT_EQ(snapshot.catalog.variant, QStringLiteral("open"));
    EXPECT_EQ(snapshot.catalog.lists.value(u"lines").toObject().value(u"row_catalog").toObject().keys(),
              (QStringList{"item", "quantity"}));

    const FormDefinitionSnapshot quiet =
        fixture.runtime->snapshot(*form, evaluation, QStringLiteral("save"), publication, false);
    EXPECT_EQ(JsonWriter::write(quiet.projection.value(u"evaluation")),
              QStringLiteral(R"({"applied":[],"derived":[]})"));
}

TEST(FormVNextRuntimeTest, SavedSnapshotIsFrozen) {
    FormRuntimeFixture fixture;
    FormVNextEvaluationParts parts = formRuntimeOrderParts();
    parts.definitionVariant = QStringLiteral("locked");
    const FormVNextEvaluation evaluation(std::any(), formRuntimeOrderValues(), parts);
    const auto form = fixture.draft(evaluation, FormVNextState::finalized);
    FormPublication publication;
    publication.listsProjection = formRuntimeJson(
        R"({"lines":{"reference":"F2.7","operations":["order.form.add_line"],"calls":[],)"
        R"("row_catalog":{"item":{"label":"item","editable":true,"clearable":true,"business_choices":[]}},)"
        R"("rows":[{"reference":"F2.7.1","item":"螺栓","operations":["order.form.remove_line"],"calls":[],)"
        R"("business_fields":{},"input_values":{}}]}})");
    const FormDefinitionSnapshot snapshot =
        fixture.runtime->snapshot(*form, evaluation, QStringLiteral("save"), publication);
    EXPECT_EQ(snapshot.projection.value(u"state").toString(), u"saved");
    EXPECT_FALSE(snapshot.projection.contains(u"calls"));
    for (const auto& [name, field] : snapshot.projection.value(u"fields").toObject()) {
        EXPECT_FALSE(field.toObject().value(u"editable").toBool()) << name.toStdString();
        EXPECT_FALSE(field.toObject().value(u"clearable").toBool());
        EXPECT_FALSE(field.toObject().contains(u"input_value"));
    }
    EXPECT_EQ(JsonWriter::write(snapshot.projection.value(u"lines")),
              QStringLiteral(R"({"reference":"F2.7","row_catalog":{"item":{"label":"item","editable":false,)"
                             R"("clearable":false}},"rows":[{"reference":"F2.7.1","item":"螺栓"}]})"));
    EXPECT_FALSE(snapshot.catalog.lists.value(u"lines")
                     .toObject()
                     .value(u"row_catalog")
                     .toObject()
                     .value(u"item")
                     .toObject()
                     .value(u"editable")
                     .toBool())
        << "the locked variant makes the item read-only";

    form->state = FormVNextState::outcomeUnknown;
    form->partial = true;
    EXPECT_EQ(fixture.runtime->snapshot(*form, evaluation, QStringLiteral("save"), publication)
                  .projection.value(u"state")
                  .toString(),
              u"partial_failure");
}

TEST(FormVNextRuntimeTest, SnapshotRefusesAStructuredSelectorValue) {
    FormRuntimeFixture fixture;
    JsonObject values = formRuntimeOrderValues();
    values.insert(QStringLiteral("code"), JsonArray{"SO-1"});
    const FormVNextEvaluation evaluation(std::any(), values, formRuntimeOrderParts());
    const auto form = fixture.draft(evaluation);
    EXPECT_EQ(
        failureCodeOf([&] { fixture.runtime->snapshot(*form, evaluation, QStringLiteral("save"), {}); }),
        u"projection_error");
}

TEST(FormVNextRuntimeTest, EvaluationChecksTable) {
    FormRuntimeFixture fixture;
    const auto make = [](const std::function<void(JsonObject&, FormVNextEvaluationParts&)>& change) {
        JsonObject values = formRuntimeOrderValues();
        FormVNextEvaluationParts parts = formRuntimeOrderParts();
        change(values, parts);
        return FormVNextEvaluation(std::any(), values, parts);
    };
    QList<CapabilityReferenceTreeNode> maxRows;
    for (int i = 0; i < 4; ++i)
        maxRows.append(formRuntimeRow(QByteArray::number(i).constData(), "螺栓"));
    const struct {
        const char* name;
        std::function<void(JsonObject&, FormVNextEvaluationParts&)> change;
        const char* code;
    } cases[] = {
        {"valid", [](JsonObject&, FormVNextEvaluationParts&) {}, ""},
        {"unknown variant",
         [](JsonObject&, FormVNextEvaluationParts& p) { p.definitionVariant = QStringLiteral("x"); },
         "projection_error"},
        {"missing field value", [](JsonObject& v, FormVNextEvaluationParts&) { v.remove(u"urgent"); },
         "projection_error"},
        {"extra value", [](JsonObject& v, FormVNextEvaluationParts&) { v.insert(QStringLiteral("x"), 1); },
         "projection_error"},
        {"list for a single field",
         [](JsonObject& v, FormVNextEvaluationParts&) { v.insert(QStringLiteral("quantity"), JsonArray{}); },
         "projection_error"},
        {"choice outside its options",
         [](JsonObject& v, FormVNextEvaluationParts&) { v.insert(QStringLiteral("mode"), "x"); },
         "projection_error"},
        {"extension editable false",
         [](JsonObject&, FormVNextEvaluationParts& p) {
             p.fieldExtensions = {{QStringLiteral("quantity"), formRuntimeJson(R"({"editable":false})")}};
         },
         ""},
        {"extension editable true",
         [](JsonObject&, FormVNextEvaluationParts& p) {
             p.fieldExtensions = {{QStringLiteral("quantity"), formRuntimeJson(R"({"editable":true})")}};
         },
         "projection_error"},
        {"extension value",
         [](JsonObject&, FormVNextEvaluationParts& p) {
             p.fieldExtensions = {{QStringLiteral("quantity"), formRuntimeJson(R"({"value":1})")}};
         },
         "projection_error"},
        {"missing field that is not required",
         [](JsonObject&, FormVNextEvaluationParts& p) { p.missingRequired = {QStringLiteral("quantity")}; },
         "projection_error"},
        {"applied unknown field",
         [](JsonObject&, FormVNextEvaluationParts& p) { p.applied = {QStringLiteral("x")}; },
         "projection_error"},
        {"binding without fields",
         [](JsonObject&, FormVNextEvaluationParts& p) {
             p.boundOperations = {
                 FormBoundOperationDeclaration{{QStringLiteral("order.view.stock"), {}}, {}}};
         },
         "projection_error"},
        {"list rows without a list key",
         [](JsonObject&, FormVNextEvaluationParts& p) { p.childLists.clear(); }, "projection_error"},
        {"more rows than the list allows",
         [&](JsonObject&, FormVNextEvaluationParts& p) {
             p.childLists = {{QStringLiteral("lines"), maxRows}};
         },
         "form_child_list_too_large"},
        {"removable row without identity",
         [](JsonObject&, FormVNextEvaluationParts& p) {
             p.childLists = {{QStringLiteral("lines"),
                              {CapabilityReferenceTreeNode(CapabilityReferenceTreeNodeData{
                                  .object = formRuntimeJson(R"({"item":"a","quantity":"1"})")})}}};
         },
         "projection_error"},
        {"row with an unknown field",
         [](JsonObject&, FormVNextEvaluationParts& p) {
             p.childLists = {{QStringLiteral("lines"),
                              {CapabilityReferenceTreeNode(CapabilityReferenceTreeNodeData{
                                  .sourceId = JsonValue("a"),
                                  .object = formRuntimeJson(R"({"item":"a","reference":"1"})")})}}};
         },
         "projection_error"},
        {"row offering add",
         [](JsonObject&, FormVNextEvaluationParts& p) {
             p.childLists = {{QStringLiteral("lines"),
                              {CapabilityReferenceTreeNode(CapabilityReferenceTreeNodeData{
                                  .sourceId = JsonValue("a"),
                                  .object = formRuntimeJson(R"({"item":"a","quantity":"1"})"),
                                  .operations = {BoundOperationDeclaration{
                                      QStringLiteral("order.form.add_line"),
                                      FormChildMutationBindingTarget{.kind = FormChildMutationKind::add,
                                                                     .list = QStringLiteral("lines")}}}})}}};
         },
         "projection_error"},
        {"row offering remove",
         [](JsonObject&, FormVNextEvaluationParts& p) {
             p.childLists = {{QStringLiteral("lines"),
                              {CapabilityReferenceTreeNode(CapabilityReferenceTreeNodeData{
                                  .sourceId = JsonValue("a"),
                                  .object = formRuntimeJson(R"({"item":"a","quantity":"1"})"),
                                  .operations = {BoundOperationDeclaration{
                                      QStringLiteral("order.form.remove_line"),
                                      FormChildMutationBindingTarget{.kind = FormChildMutationKind::remove,
                                                                     .list = QStringLiteral("lines")}}}})}}};
         },
         ""},
        {"list add bound to another list",
         [](JsonObject&, FormVNextEvaluationParts& p) {
             p.childListBindings = {{QStringLiteral("lines"),
                                     {BoundOperationDeclaration{
                                         QStringLiteral("order.form.add_line"),
                                         FormChildMutationBindingTarget{.kind = FormChildMutationKind::add,
                                                                        .list = QStringLiteral("other")}}}}};
         },
         "projection_error"},
        {"candidate view naming a row field",
         [](JsonObject&, FormVNextEvaluationParts& p) {
             FormBoundOperationDeclaration view{{QStringLiteral("order.view.stock"), {}},
                                                {QStringLiteral("item")}};
             p.childListBindings = {{QStringLiteral("lines"),
                                     {BoundOperationDeclaration{QStringLiteral("order.view.stock"), view}}}};
         },
         ""},
        {"candidate view naming no row field",
         [](JsonObject&, FormVNextEvaluationParts& p) {
             FormBoundOperationDeclaration view{{QStringLiteral("order.view.stock"), {}},
                                                {QStringLiteral("customer")}};
             p.childListBindings = {{QStringLiteral("lines"),
                                     {BoundOperationDeclaration{QStringLiteral("order.view.stock"), view}}}};
         },
         "projection_error"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fixture.validation(make(c.change)), QString::fromUtf8(c.code)) << c.name;
}

TEST(FormVNextRuntimeTest, ChildTreeCountsRowsOfAllListsTogether) {
    FormRuntimeFixture fixture;
    FormTypeDefinition form = formRuntimeOrder();
    form.childLists.clear();
    for (int i = 0; i < 3; ++i) {
        FormChildListDefinition list = formRuntimeLines();
        list.name = list.outputKey = QStringLiteral("list%1").arg(i);
        list.segment = i + 1;
        list.maxRows = 100;
        list.mutationOperations.clear();
        form.childLists.push_back(list);
    }
    const auto evaluation = [](int total) {
        FormVNextEvaluationParts parts = formRuntimeOrderParts();
        parts.childLists.clear();
        for (int i = 0; i < 3; ++i) {
            QList<CapabilityReferenceTreeNode> rows;
            for (int r = 0; r < std::min(100, total - 100 * i); ++r)
                rows.append(formRuntimeRow("s", "螺栓"));
            parts.childLists.insert(QStringLiteral("list%1").arg(i), rows);
        }
        return FormVNextEvaluation(std::any(), formRuntimeOrderValues(), parts);
    };
    EXPECT_EQ(failureCodeOf([&] { fixture.runtime->validateEvaluation(form, evaluation(200)); }), u"");
    EXPECT_EQ(failureCodeOf([&] { fixture.runtime->validateEvaluation(form, evaluation(201)); }),
              u"form_child_tree_too_large");
}

TEST(FormVNextRuntimeTest, UpdateEvaluatesFirstStageFieldsFirstAndCarriesUntouchedIssues) {
    FormRuntimeFixture fixture;
    const FormVNextEvaluation start(std::any(), formRuntimeOrderValues(), formRuntimeOrderParts());
    const auto form = fixture.draft(start);
    const JsonObject quantityIssue{{"field", "quantity"}, {"code", "decimal_string"}};
    const JsonObject urgentIssue{{"field", "urgent"}, {"code", "boolean"}};
    form->evaluation->inputIssues = {quantityIssue, urgentIssue};

    const JsonObject raw = formRuntimeJson(R"({"quantity":"3","customer":"华东客户"})");
    FormUpdateChanges changes{.changes = {}, .rawInput = raw};
    const QList<FormTrackedEvaluation> out = awaitTask(fixture.runtime->reevaluateDrafts(
        {form}, {changes}, {FormUpdateMutations{}}, fixture.token, fixture.call.context));
    ASSERT_EQ(out.size(), 1);
    EXPECT_EQ(fixture.adapter->evaluatedFields, (QStringList{"customer", "quantity"}));
    EXPECT_EQ(out[0].evaluation.values().value(u"quantity").toString(), u"3");
    EXPECT_EQ(out[0].inputIssues, QList<JsonObject>{urgentIssue})
        << "issues of the touched field are replaced";
    EXPECT_EQ(out[0].evaluation.issues(), QList<JsonObject>{urgentIssue});
    EXPECT_EQ(out[0].evaluation.applied(), (QStringList{"quantity", "customer"}));

    fixture.adapter->evaluatedFields.clear();
    const QList<FormTrackedEvaluation> single = awaitTask(fixture.runtime->reevaluateDrafts(
        {form}, {FormUpdateChanges{.changes = {}, .rawInput = formRuntimeJson(R"({"customer":"华南客户"})")}},
        {FormUpdateMutations{}}, fixture.token, fixture.call.context));
    EXPECT_EQ(fixture.adapter->evaluatedFields, QStringList{"customer"})
        << "one adapter call for first-stage input only";
}

TEST(FormVNextRuntimeTest, UpdateRefusesChangedChoicesVariantsAndStaleCalls) {
    FormRuntimeFixture fixture;
    const FormVNextEvaluation start(std::any(), formRuntimeOrderValues(), formRuntimeOrderParts());
    const auto run = [&](std::function<FormVNextEvaluation(const FormVNextEvaluation&)> rework) {
        fixture.adapter->rework = std::move(rework);
        const FormUpdateChanges changes{.changes = {formRuntimeJson(R"({"field":"quantity","value":"2"})")}};
        return failureCodeOf([&] {
            awaitTask(fixture.runtime->reevaluateDrafts({fixture.draft(start)}, {changes},
                                                        {FormUpdateMutations{}}, fixture.token,
                                                        fixture.call.context));
        });
    };
    EXPECT_EQ(run({}), u"");
    EXPECT_EQ(run([](const FormVNextEvaluation& e) {
                  JsonObject values = e.values();
                  values.insert(QStringLiteral("mode"), "direct");
                  return FormVNextEvaluation(e.draft(), values, e.parts());
              }),
              u"projection_error");
    EXPECT_EQ(run([](const FormVNextEvaluation& e) {
                  FormVNextEvaluationParts parts = e.parts();
                  parts.definitionVariant = QStringLiteral("locked");
                  return FormVNextEvaluation(e.draft(), e.values(), parts);
              }),
              u"projection_error");
    fixture.adapter->scopeLost = true;
    EXPECT_EQ(run({}), u"reference_expired");
    fixture.adapter->scopeLost = false;
    *fixture.call.current = false;
    EXPECT_EQ(run({}), u"context_changed");
    *fixture.call.current = true;
    fixture.token.cancel();
    EXPECT_EQ(run({}), u"cancelled");
}

TEST(FormVNextRuntimeTest, RejectedChildMutationMustLeaveMutableListsUntouched) {
    FormRuntimeFixture fixture;
    const FormVNextEvaluation start(std::any(), formRuntimeOrderValues(), formRuntimeOrderParts());
    const JsonObject issue{{"code", "row_locked"}};
    const auto run = [&](QList<CapabilityReferenceTreeNode> before) {
        fixture.adapter->mutationResult = [&, before](const FormVNextEvaluation& e) {
            FormVNextEvaluationParts parts = e.parts();
            parts.childLists = {{QStringLiteral("lines"), before}};
            return FormChildMutationEvaluationResult::rejected(
                {issue}, FormVNextEvaluation(e.draft(), e.values(), parts));
        };
        FormUpdateMutations mutations{
            .mutations = {FormChildMutation{.path = QStringLiteral("changes[0]"),
                                            .kind = FormChildMutationKind::remove,
                                            .operation = QStringLiteral("order.form.remove_line"),
                                            .list = QStringLiteral("F2.7")}},
            .issues = {},
            .requestedCount = 1};
        std::optional<FormTrackedEvaluation> out;
        const QString code = failureCodeOf([&] {
            out = awaitTask(fixture.runtime->reevaluateDrafts({fixture.draft(start)}, {FormUpdateChanges{}},
                                                              {mutations}, fixture.token,
                                                              fixture.call.context))[0];
        });
        return std::make_pair(code, out);
    };
    const auto [same, kept] = run({formRuntimeRow("a", "螺栓")});
    EXPECT_EQ(same, u"");
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->evaluation.issues(), QList<JsonObject>{issue});
    EXPECT_EQ(run({formRuntimeRow("a", "垫片")}).first, u"projection_error");
    EXPECT_EQ(run({formRuntimeRow("b", "螺栓")}).first, u"projection_error");
}

TEST(FormVNextRuntimeTest, SamenessIgnoresListsWithoutOperationsAndRowValuesOfTargets) {
    FormChildListDefinition fixed = formRuntimeLines();
    fixed.name = fixed.outputKey = QStringLiteral("history");
    fixed.mutationOperations.clear();
    const std::vector<FormChildListDefinition> lists{formRuntimeLines(), fixed};
    FormVNextEvaluationParts a = formRuntimeOrderParts();
    a.childLists.insert(QStringLiteral("history"), {formRuntimeRow("h", "旧")});
    FormVNextEvaluationParts b = a;
    b.childLists.insert(QStringLiteral("history"), {formRuntimeRow("h", "新")});
    EXPECT_TRUE(FormVNextRuntime::sameChildState(FormVNextEvaluation({}, {}, a),
                                                 FormVNextEvaluation({}, {}, b), lists));

    const FormChildMutationBindingTarget left{.kind = FormChildMutationKind::remove,
                                              .list = QStringLiteral("lines"),
                                              .row = QStringLiteral("a"),
                                              .fieldFacts = {{QStringLiteral("item"), JsonObject{{"x", 1}}}}};
    FormChildMutationBindingTarget right = left;
    right.fieldFacts.clear();
    EXPECT_TRUE(FormVNextRuntime::sameBindingTarget(left, right));
    right.row = QStringLiteral("b");
    EXPECT_FALSE(FormVNextRuntime::sameBindingTarget(left, right));

    FormFieldDefinition x = formRuntimeField("x");
    FormFieldDefinition y = x;
    y.clearable = false;
    EXPECT_TRUE(FormVNextRuntime::sameFieldDefinitions({x}, {x}));
    EXPECT_FALSE(FormVNextRuntime::sameFieldDefinitions({x}, {y}));
}

namespace {

JsonObject formRuntimeCreateArguments(int count, bool saveNow,
                                      const std::function<void(int, JsonObject&)>& each = {}) {
    JsonArray forms;
    for (int i = 0; i < count; ++i) {
        JsonObject form{{"input", JsonObject{{"quantity", QString::number(i + 1)}}}};
        if (each)
            each(i, form);
        forms.append(form);
    }
    return JsonObject{{"operation", "order.form.create"}, {"forms", forms}, {"save_now", saveNow}};
}

std::pair<std::optional<JsonObject>, std::optional<CapabilityFailure>> formRuntimeCreate(
    FormRuntimeFixture& fixture, JsonObject arguments) {
    try {
        return {awaitTask(fixture.runtime->create(std::move(arguments), fixture.token, fixture.call.context)),
                std::nullopt};
    } catch (const CapabilityFailure& failure) {
        return {std::nullopt, failure};
    }
}

FormVNextSaveReceipt formRuntimeSavedWithResult(const FormVNextSaveEntry& entry) {
    FormVNextSaveResult result{
        .type = QStringLiteral("business_save_result"),
        .node = CapabilityReferenceTreeNode(CapabilityReferenceTreeNodeData{
            .object = JsonObject{{"code", entry.evaluation.values().value(u"code")}}})};
    return FormVNextSaveReceipt{.result = result, .savedResult = JsonObject{{"id", 41}}};
}

QString formRuntimeOutcomes(const JsonObject& result) {
    QStringList out;
    for (const JsonValue& outcome : result.value(u"save_outcomes").toArray())
        out.append(JsonWriter::write(outcome));
    return out.join(u' ');
}

}  // namespace

TEST(FormVNextRuntimeTest, CreateRefusesOversizedBatchesAndLocatesInputFailures) {
    FormRuntimeFixture fixture;
    const auto eleven = formRuntimeCreate(fixture, formRuntimeCreateArguments(11, false));
    ASSERT_TRUE(eleven.second);
    EXPECT_EQ(eleven.second->code(), u"form_batch_too_large");
    EXPECT_TRUE(fixture.adapter->evaluatedFields.isEmpty()) << "refused before any evaluation";

    const auto ten = formRuntimeCreate(fixture, formRuntimeCreateArguments(10, false));
    ASSERT_TRUE(ten.first);
    EXPECT_EQ(ten.first->value(u"forms").toArray().size(), 10);

    const auto badMode =
        formRuntimeCreate(fixture, formRuntimeCreateArguments(3, false, [](int i, JsonObject& form) {
                              if (i == 2)
                                  form.insert(QStringLiteral("save_mode"), "print");
                          }));
    ASSERT_TRUE(badMode.second);
    EXPECT_EQ(badMode.second->argumentIssue()->path, u"arguments.forms[2].save_mode");
    EXPECT_EQ(badMode.second->argumentIssue()->reason, u"current_unique_choice");

    const auto badInput =
        formRuntimeCreate(fixture, formRuntimeCreateArguments(2, false, [](int i, JsonObject& form) {
                              if (i == 1)
                                  form.insert(QStringLiteral("input"), JsonObject{{"unknown_field", 1}});
                          }));
    ASSERT_TRUE(badInput.second);
    EXPECT_TRUE(badInput.second->argumentIssue()->path.startsWith(u"arguments.forms[1].input"))
        << badInput.second->argumentIssue()->path.toStdString();

    const auto badChoice =
        formRuntimeCreate(fixture, formRuntimeCreateArguments(1, false, [](int, JsonObject& form) {
                              form.insert(QStringLiteral("input"), JsonObject{{"mode", "export"}});
                          }));
    ASSERT_TRUE(badChoice.second);
    EXPECT_EQ(badChoice.second->argumentIssue()->path, u"arguments.forms[0].input.mode");
}

TEST(FormVNextRuntimeTest, CreateDraftsShowTheirDefaultedChoiceAndBecomeAddressableOnSuccess) {
    FormRuntimeFixture fixture;
    const auto created = formRuntimeCreate(fixture, formRuntimeCreateArguments(2, false));
    ASSERT_TRUE(created.first) << created.second->code().toStdString();
    const JsonArray& forms = created.first->value(u"forms").toArray();
    EXPECT_EQ(forms.at(0).toObject().value(u"reference").toString(), u"F1");
    EXPECT_EQ(forms.at(1).toObject().value(u"state").toString(), u"draft");
    EXPECT_EQ(JsonWriter::write(forms.at(0).toObject().value(u"evaluation").toObject().value(u"derived")),
              QStringLiteral(R"([{"field":"mode","because":["creation_default"]}])"));
    EXPECT_FALSE(created.first->contains(u"save_outcomes"));
    EXPECT_EQ(fixture.store.liveEntry(QStringLiteral("F1"), QStringLiteral("w1")), nullptr)
        << "nothing is live before the call settles";
    awaitTask(fixture.call.context.settle(true));
    EXPECT_NE(fixture.store.liveEntry(QStringLiteral("F1"), QStringLiteral("w1")), nullptr);
    EXPECT_NE(fixture.store.liveEntry(QStringLiteral("F2"), QStringLiteral("w1")), nullptr);
}

TEST(FormVNextRuntimeTest, CreateAndSaveStopsAfterAnUncertainSave) {
    FormRuntimeFixture fixture;
    fixture.adapter->saves = {
        formRuntimeSavedWithResult,
        [](const FormVNextSaveEntry&) -> FormVNextSaveReceipt {
            throw FormVNextSaveFailure(QStringLiteral("server_timeout"), QStringLiteral("超时"), false);
        },
    };
    const auto created = formRuntimeCreate(fixture, formRuntimeCreateArguments(3, true));
    ASSERT_TRUE(created.first) << created.second->code().toStdString();
    EXPECT_EQ(fixture.adapter->saved, (QStringList{"1", "2"}));
    const QString outcomes = formRuntimeOutcomes(*created.first);
    EXPECT_TRUE(outcomes.contains(
        QStringLiteral(R"({"form":"F2","status":"outcome_unknown","code":"server_timeout")")))
        << outcomes.toStdString();
    EXPECT_TRUE(outcomes.contains(QStringLiteral(
        R"({"form":"F3","status":"not_attempted","code":"previous_outcome_unknown","stopped_after":"F2"})")))
        << outcomes.toStdString();
    const JsonArray& receipts = created.first->value(u"receipts").toArray();
    ASSERT_EQ(receipts.size(), 1);
    EXPECT_EQ(JsonWriter::write(receipts.at(0)),
              QStringLiteral(
                  R"({"form":"F1","type":"order.form.create","save_mode":"save","result_reference":"V1",)"
                  R"("saved_result":{"id":41}})"));
    EXPECT_EQ(JsonWriter::write(created.first->value(u"results")),
              QStringLiteral(R"([{"reference":"V1","type":"business_save_result","code":"SO-1"}])"));
    const JsonArray& forms = created.first->value(u"forms").toArray();
    EXPECT_EQ(forms.at(0).toObject().value(u"state").toString(), u"saved");
    EXPECT_EQ(forms.at(1).toObject().value(u"state").toString(), u"outcome_unknown");
    EXPECT_EQ(forms.at(2).toObject().value(u"state").toString(), u"draft");

    // The call's outcome could not be stored: the saved and the uncertain form stay addressable.
    awaitTask(fixture.call.context.settle(false));
    EXPECT_NE(fixture.store.liveEntry(QStringLiteral("F1"), QStringLiteral("w1")), nullptr);
    EXPECT_NE(fixture.store.liveEntry(QStringLiteral("F2"), QStringLiteral("w1")), nullptr);
    EXPECT_EQ(fixture.store.liveEntry(QStringLiteral("F3"), QStringLiteral("w1")), nullptr);
    EXPECT_EQ(fixture.store.liveEntry(QStringLiteral("V1"), QStringLiteral("w1")), nullptr);
    const auto first = fixture.store.resolve<FormVNext>(QStringLiteral("F1"), QStringLiteral("w1"));
    EXPECT_EQ(first->state, FormVNextState::outcomeUnknown)
        << "a save the call could not record is uncertain";
}

namespace {

// Finds, after an uncertain save, what the server made of the form with quantity "2".
class FormRuntimeRecoveringAdapter final : public FakeOrderFormAdapter, public FormVNextSaveRecovery {
public:
    std::optional<FormVNextSaveResult> recoveryResult(const FormVNextEvaluation& evaluation) override {
        asked.append(evaluation.values().value(u"quantity").toString());
        if (evaluation.values().value(u"quantity") != JsonValue("2"))
            return std::nullopt;
        return FormVNextSaveResult{.type = QStringLiteral("business_save_result"),
                                   .node = CapabilityReferenceTreeNode(CapabilityReferenceTreeNodeData{
                                       .object = JsonObject{{"code", "SO-2"}}})};
    }

    QStringList asked;  // the quantity of each form whose result was looked for
};

}  // namespace

TEST(FormVNextRuntimeTest, CreateAndSaveRecoversTheResultOfAnUncertainSave) {
    FormRuntimeFixture fixture;
    const auto recovering = std::make_shared<FormRuntimeRecoveringAdapter>();
    fixture.adapter = recovering;
    fixture.build({FormTypeRegistration{formRuntimeOrder(), fixture.adapter}});
    const auto uncertain = [](const FormVNextSaveEntry&) -> FormVNextSaveReceipt {
        throw FormVNextSaveFailure(QStringLiteral("server_timeout"), QStringLiteral("超时"), false);
    };
    // The first save succeeds, the second is uncertain and the third is never attempted.
    fixture.adapter->saves = {formRuntimeSavedWithResult, uncertain};
    const auto created = formRuntimeCreate(fixture, formRuntimeCreateArguments(3, true));
    ASSERT_TRUE(created.first) << created.second->code().toStdString();
    EXPECT_EQ(recovering->asked, QStringList{"2"}) << "only the uncertain form is looked for";
    EXPECT_EQ(JsonWriter::write(created.first->value(u"results")),
              QStringLiteral(R"([{"reference":"V1","type":"business_save_result","code":"SO-1"},)"
                             R"({"reference":"V2","type":"business_save_result","code":"SO-2"}])"));
    for (const JsonValue& outcome : created.first->value(u"save_outcomes").toArray()) {
        const JsonObject entry = outcome.toObject();
        EXPECT_EQ(entry.value(u"recovery_reference"),
                  entry.value(u"form") == JsonValue("F2") ? JsonValue("V2") : JsonValue())
            << JsonWriter::write(entry).toStdString();
    }
    EXPECT_EQ(created.first->value(u"forms").toArray().at(1).toObject().value(u"state").toString(),
              u"outcome_unknown")
        << "a recovered result does not make the save certain";

    awaitTask(fixture.call.context.settle(true));
    EXPECT_NE(fixture.store.liveEntry(QStringLiteral("V2"), QStringLiteral("w1")), nullptr)
        << "the recovered result can be named once the call settles";
}

TEST(FormVNextRuntimeTest, CreateAndSaveReportsRefusalsAndUnreadyForms) {
    const struct {
        const char* name;
        bool halts;
        const char* third;
    } cases[] = {
        {"a refusal that leaves the batch going", false, R"({"form":"F3","status":"not_ready"})"},
        {"a refusal that stops the batch", true,
         R"({"form":"F3","status":"not_attempted","code":"credit_blocked","stopped_after":"F1"})"},
    };
    for (const auto& c : cases) {
        FormRuntimeFixture fixture;
        const bool halts = c.halts;
        fixture.adapter->saves = {[halts](const FormVNextSaveEntry&) -> FormVNextSaveReceipt {
            throw FormVNextSaveFailure(QStringLiteral("credit_blocked"), QStringLiteral("信用额度不足"), true,
                                       false, halts);
        }};
        fixture.adapter->rework = [](const FormVNextEvaluation& e) {
            FormVNextEvaluationParts parts = e.parts();
            if (e.values().value(u"quantity") == JsonValue("3"))
                parts.missingRequired = {QStringLiteral("customer")};
            return FormVNextEvaluation(e.draft(), e.values(), parts);
        };
        const auto created = formRuntimeCreate(fixture, formRuntimeCreateArguments(4, true));
        ASSERT_TRUE(created.first) << c.name;
        const QString outcomes = formRuntimeOutcomes(*created.first);
        EXPECT_TRUE(outcomes.startsWith(QStringLiteral(
            R"({"form":"F1","status":"not_written","code":"credit_blocked","message":"信用额度不足"})")))
            << outcomes.toStdString();
        EXPECT_TRUE(outcomes.contains(QString::fromUtf8(c.third))) << c.name << outcomes.toStdString();
        EXPECT_EQ(fixture.adapter->saved.size(), halts ? 1 : 3) << c.name;
        EXPECT_EQ(created.first->value(u"forms").toArray().at(0).toObject().value(u"state").toString(),
                  u"draft");
    }
}

TEST(FormVNextRuntimeTest, CreateSharesOnlyTheResourcesTheFormsAgreeOn) {
    FormRuntimeFixture fixture;
    fixture.adapter->rework = [](const FormVNextEvaluation& e) {
        FormVNextEvaluationParts parts = e.parts();
        parts.resources = JsonObject{{"warehouse", "主仓"},
                                     {"price", e.values().value(u"quantity") == JsonValue("1") ? "9" : "8"}};
        return FormVNextEvaluation(e.draft(), e.values(), parts);
    };
    const auto created = formRuntimeCreate(fixture, formRuntimeCreateArguments(2, false));
    ASSERT_TRUE(created.first);
    EXPECT_EQ(JsonWriter::write(created.first->value(u"resources")),
              QStringLiteral(R"({"warehouse":"主仓"})"));
    for (const JsonValue& form : created.first->value(u"forms").toArray())
        EXPECT_TRUE(form.toObject().contains(u"resources")) << "each form keeps its own differing resources";

    FormRuntimeFixture same;
    same.adapter->rework = [](const FormVNextEvaluation& e) {
        FormVNextEvaluationParts parts = e.parts();
        parts.resources = JsonObject{{"warehouse", "主仓"}};
        return FormVNextEvaluation(e.draft(), e.values(), parts);
    };
    const auto shared = formRuntimeCreate(same, formRuntimeCreateArguments(2, false));
    ASSERT_TRUE(shared.first);
    for (const JsonValue& form : shared.first->value(u"forms").toArray())
        EXPECT_FALSE(form.toObject().contains(u"resources"));
}

TEST(FormVNextRuntimeTest, CreateFailsBeforeSavingWhenTheResultCannotFit) {
    FormRuntimeFixture fixture;
    fixture.adapter->rework = [](const FormVNextEvaluation& e) {
        FormVNextEvaluationParts parts = e.parts();
        parts.resources = JsonObject{{"notes", QString(70000, u'x')}};
        return FormVNextEvaluation(e.draft(), e.values(), parts);
    };
    const auto created = formRuntimeCreate(fixture, formRuntimeCreateArguments(1, true));
    ASSERT_TRUE(created.second);
    EXPECT_EQ(created.second->code(), u"result_budget_exceeded");
    EXPECT_TRUE(fixture.adapter->saved.isEmpty());
}

namespace {

// A form adapter whose refusals carry no message of their own.
class FormRuntimeQuietAdapter final : public FakeOrderFormAdapter, public FormVNextSaveFailureMessageBudget {
public:
    int failureMessageCodePoints() const override { return 0; }
};

// A form adapter that reserves room for a save result of a known size.
class FormRuntimeResultAdapter final : public FakeOrderFormAdapter, public FormVNextSaveResultBudget {
public:
    JsonObject reserveSaveResult(const FormVNextSaveEntry&) override {
        return JsonObject{{"padding", QString(1000, u'r')}};
    }
};

// The largest "notes" resource one saving form may carry before the call refuses to save.
qsizetype formRuntimeLargestFittingNotes(const std::function<void(FormRuntimeFixture&)>& setUp) {
    const auto fitsWith = [&](qsizetype notes) {
        FormRuntimeFixture fixture;
        if (setUp)
            setUp(fixture);
        fixture.adapter->rework = [notes](const FormVNextEvaluation& e) {
            FormVNextEvaluationParts parts = e.parts();
            parts.resources = JsonObject{{"notes", QString(notes, u'n')}};
            return FormVNextEvaluation(e.draft(), e.values(), parts);
        };
        const auto created = formRuntimeCreate(fixture, formRuntimeCreateArguments(1, true));
        if (created.second && created.second->code() != u"result_budget_exceeded")
            ADD_FAILURE() << created.second->code().toStdString();
        return bool(created.first);
    };
    qsizetype low = 0;
    qsizetype high = 65536;
    if (!fitsWith(low) || fitsWith(high))
        return -1;
    while (high - low > 1) {
        const qsizetype middle = (low + high) / 2;
        (fitsWith(middle) ? low : high) = middle;
    }
    return low;
}

}  // namespace

TEST(FormVNextRuntimeTest, CreateReservesExactlyTheRoomItsSavesCanTake) {
    const qsizetype plain = formRuntimeLargestFittingNotes({});
    ASSERT_GT(plain, 0);
    const qsizetype silentRefusals = formRuntimeLargestFittingNotes([](FormRuntimeFixture& fixture) {
        fixture.adapter = std::make_shared<FormRuntimeQuietAdapter>();
        fixture.build({FormTypeRegistration{formRuntimeOrder(), fixture.adapter}});
    });
    const qsizetype reservedResult = formRuntimeLargestFittingNotes([](FormRuntimeFixture& fixture) {
        fixture.adapter = std::make_shared<FormRuntimeResultAdapter>();
        fixture.build({FormTypeRegistration{formRuntimeOrder(), fixture.adapter}});
    });
    const qint64 unknownBytes =
        HarnessFailureTaxonomy::providerMessageFor(QStringLiteral("outcome_unknown")).toUtf8().size();
    // A refusal message is reserved as 512 four-byte characters, or the taxonomy's own text when an
    // adapter's refusals carry no message of their own.
    EXPECT_EQ(silentRefusals - plain, 2048 - unknownBytes);
    // A reserved save result costs its own size plus the receipt's result reference, and nothing else.
    const qint64 resultBytes =
        CapabilityResultBoundary::compactJson(JsonArray{JsonObject{{"padding", QString(1000, u'r')}}})
            .toUtf8()
            .size() +
        qint64(QStringLiteral(R"(,"results":)").size()) +
        qint64(QStringLiteral(R"(,"result_reference":"V99999999999999999999")").size());
    EXPECT_EQ(plain - reservedResult, resultBytes);
}

TEST(FormVNextRuntimeTest, CreateInputIsCheckedBeforeAnyFormIsEvaluated) {
    FormTypeDefinition plain = formRuntimeOrder();
    plain.creationChoices[0].excludedFields = {{QStringLiteral("direct"), {QStringLiteral("urgent")}}};
    FormTypeDefinition sourced = plain;
    sourced.sourceRequirement = FormSourceRequirement::operationBinding;
    const struct {
        const char* name;
        const FormTypeDefinition& definition;
        const char* element;
        const char* path;  // empty: accepted
        const char* reason;
    } cases[] = {
        {"the default creation value applies", plain, R"({"input":{"quantity":"2"}})", "", ""},
        {"an absent input counts as empty", plain, R"({})", "", ""},
        {"a null creation value cannot clear it", plain, R"({"input":{"mode":null}})",
         "arguments.forms[0].input.mode", "non_clearable"},
        {"a creation value of the wrong shape", plain, R"({"input":{"mode":7}})",
         "arguments.forms[0].input.mode", nullptr},
        {"a creation value outside the choices", plain, R"({"input":{"mode":"export"}})",
         "arguments.forms[0].input.mode", nullptr},
        {"a field the chosen mode leaves out", plain, R"({"input":{"mode":"direct","urgent":true}})",
         "arguments.forms[0].input.urgent", nullptr},
        {"the same field under the mode that keeps it", plain, R"({"input":{"mode":"stock","urgent":true}})",
         "", ""},
        {"a key that names no field", plain, R"({"input":{"colour":"red"}})",
         "arguments.forms[0].input.colour", nullptr},
        {"a source given to a type without one, even null", plain, R"({"source":null})",
         "arguments.forms[0].source", "unexpected_field"},
        {"a source-bound type without source", sourced, R"({"input":{}})", "arguments.forms[0].source",
         "published_source"},
        {"a source that is no reference", sourced, R"({"source":"not a reference"})",
         "arguments.forms[0].source", "published_source"},
        {"a well-formed source", sourced, R"({"source":"R4"})", "", ""},
    };
    for (const auto& c : cases) {
        const JsonObject element = formRuntimeJson(c.element);
        std::optional<CapabilityFailure> failure;
        try {
            FormVNextRuntime::validateCreateInput(c.definition, element, 0);
        } catch (const CapabilityFailure& caught) {
            failure = FormVNextRuntime::locateFormInputFailure(caught, 0);
        }
        if (!*c.path) {
            EXPECT_FALSE(failure) << c.name << ": " << failure->code().toStdString();
            continue;
        }
        ASSERT_TRUE(failure) << c.name;
        EXPECT_EQ(failure->code(), u"invalid_arguments") << c.name;
        ASSERT_TRUE(failure->argumentIssue()) << c.name;
        EXPECT_EQ(failure->argumentIssue()->path, QString::fromUtf8(c.path)) << c.name;
        if (c.reason) {
            EXPECT_EQ(failure->argumentIssue()->reason, QString::fromUtf8(c.reason)) << c.name;
        }
    }

    // Nothing is evaluated when a later element of the batch is refused.
    FormRuntimeFixture fixture;
    const auto created =
        formRuntimeCreate(fixture, formRuntimeCreateArguments(3, false, [](int i, JsonObject& form) {
                              if (i == 2)
                                  form.insert(QStringLiteral("input"), JsonObject{{"mode", JsonValue()}});
                          }));
    ASSERT_TRUE(created.second);
    EXPECT_EQ(created.second->argumentIssue()->path, u"arguments.forms[2].input.mode");
    EXPECT_EQ(created.second->argumentIssue()->reason, u"non_clearable");
    EXPECT_TRUE(fixture.adapter->evaluatedFields.isEmpty());
}

TEST(FormVNextRuntimeTest, PublicationKeepsRowReferencesBySourceAndNeverReusesThem) {
    FormRuntimeFixture fixture;
    const auto evaluationWithRows = [](QList<CapabilityReferenceTreeNode> rows) {
        FormVNextEvaluationParts parts = formRuntimeOrderParts();
        parts.childLists = {{QStringLiteral("lines"), rows}};
        return FormVNextEvaluation(std::any(), formRuntimeOrderValues(), parts);
    };
    const auto rowReferences = [](const FormPublication& publication) {
        QStringList out;
        for (const CapabilityReferenceEntryDraft& entry : publication.referenceEntries)
            out.append(entry.reference);
        return out.join(u' ');
    };
    const FormVNextEvaluation first =
        evaluationWithRows({formRuntimeRow("a", "螺栓"), formRuntimeRow("b", "螺母")});
    const auto form = fixture.draft(first);
    const FormPublication published = fixture.runtime->preparePublication(form, first, QStringLiteral("w1"));
    EXPECT_EQ(rowReferences(published), u"F2 F2.7 F2.7.1 F2.7.2");

    // "a" was removed and "c" added: "b" keeps its reference and "c" does not take the freed one.
    form->treeState = published.treeState;
    const FormVNextEvaluation second =
        evaluationWithRows({formRuntimeRow("b", "螺母"), formRuntimeRow("c", "垫片")});
    EXPECT_EQ(rowReferences(fixture.runtime->preparePublication(form, second, QStringLiteral("w1"))),
              u"F2 F2.7 F2.7.2 F2.7.3");

    const FormVNextEvaluation repeated =
        evaluationWithRows({formRuntimeRow("a", "螺栓"), formRuntimeRow("a", "螺母")});
    EXPECT_EQ(
        failureCodeOf([&] { fixture.runtime->preparePublication(form, repeated, QStringLiteral("w1")); }),
        u"projection_error");
}

namespace {

std::shared_ptr<const InputAcceptance> formRuntimeAcceptanceWithViews() {
    return std::make_shared<InputAcceptance>(std::vector<std::pair<QString, QString>>{
        {QStringLiteral("form.update"), QStringLiteral("form_update")},
        {QStringLiteral("form.submit"), QStringLiteral("form_submit")},
        {QStringLiteral("view.load"), QStringLiteral("view_load")}});
}

// Five business fields, each with its own resolver, and a dictionary unit.
FormTypeDefinition formRuntimeChoicesForm() {
    FormTypeDefinition form = formRuntimeOrder();
    form.creationChoices.clear();
    form.creationLockedFields.clear();
    form.fields.clear();
    for (int i = 1; i <= 5; ++i) {
        FormFieldDefinition field =
            formRuntimeField(QStringLiteral("c%1").arg(i).toUtf8().constData(), FormFieldKind::business);
        field.resolver = BusinessResolverKey{field.field};
        form.fields.append(field);
    }
    form.fields.append(formRuntimeField("unit", FormFieldKind::dictionary));
    return form;
}

FormVNextEvaluation formRuntimeChoicesEvaluation() {
    FormVNextEvaluationParts parts = formRuntimeOrderParts();
    JsonArray units;
    for (int i = 1; i <= 10; ++i)
        units.append(QStringLiteral("单位%1").arg(i));
    parts.fieldExtensions = {{QStringLiteral("unit"), JsonObject{{"available_choices", units}}}};
    return FormVNextEvaluation(
        std::any(), formRuntimeJson(R"({"c1":null,"c2":null,"c3":null,"c4":null,"c5":null,"unit":null})"),
        parts);
}

// "<choices>/<more>/<call>" of a disclosure, "-" for an absent member.
QString formRuntimeDisclosed(const JsonObject& disclosure) {
    const JsonValue* choices = disclosure.find(u"choices");
    const JsonValue* more = disclosure.find(u"more");
    return (choices ? QString::number(choices->toArray().size()) : QStringLiteral("-")) + u'/' +
           (more ? JsonWriter::write(*more) : QStringLiteral("-")) + u'/' +
           (disclosure.contains(u"call") ? QStringLiteral("call") : QStringLiteral("-"));
}

QString formRuntimeDisclosures(const FormPublication& publication) {
    QStringList out;
    for (const auto& [field, disclosure] : publication.businessChoices.asKeyValueRange())
        out.append(field + u'=' + formRuntimeDisclosed(disclosure));
    return out.join(u' ');
}

}  // namespace

TEST(FormVNextRuntimeTest, PublicationDisclosesAtMostFortyBusinessChoicesInline) {
    const struct {
        const char* name;
        int count;
        QHash<QString, int> counts;
        const char* disclosed;
        int reads;
    } cases[] = {
        {"ten each: four fit, the fifth keeps only its call",
         10,
         {},
         "c1=10/false/call c2=10/false/call c3=10/false/call c4=10/false/call c5=-/-/call unit=10/false/call",
         4},
        {"eleven each: more, nothing spent",
         11,
         {},
         "c1=-/true/call c2=-/true/call c3=-/true/call c4=-/true/call c5=-/true/call unit=10/false/call",
         5},
        {"35 spent, then ten do not fit",
         10,
         {{"c4", 5}},
         "c1=10/false/call c2=10/false/call c3=10/false/call c4=5/false/call c5=-/true/call "
         "unit=10/false/call",
         5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FormRuntimeFixture fixture;
        fixture.offered = formRuntimeAcceptanceWithViews();
        fixture.candidates->count = c.count;
        fixture.candidates->counts = c.counts;
        fixture.build({FormTypeRegistration{formRuntimeChoicesForm(), fixture.adapter}});
        const FormVNextEvaluation evaluation = formRuntimeChoicesEvaluation();
        const auto form = fixture.draft(evaluation);
        const FormPublication publication = fixture.runtime->preparePublication(form, evaluation, "w1");
        EXPECT_EQ(formRuntimeDisclosures(publication), QString::fromUtf8(c.disclosed));
        EXPECT_EQ(fixture.candidates->reads, c.reads) << "no read for a field the budget cannot show";
        EXPECT_EQ(JsonWriter::write(publication.businessChoices.value("c1").value(u"call")),
                  QStringLiteral(R"({"tool":"view_load","arguments":{"operation":"form.view.choices",)"
                                 R"("source":"F2","input":{"field":"c1"}}})"));
        EXPECT_EQ(publication.businessChoices.value("c1").value(u"source").toString(), u"F2");
        EXPECT_EQ(JsonWriter::write(publication.fieldOperations.value("c5")),
                  QStringLiteral(R"(["form.view.choices"])"));
    }
}

TEST(FormVNextRuntimeTest, PublicationWithoutInlineChoicesOffersOnlyTheChoicesView) {
    FormRuntimeFixture fixture;
    fixture.offered = formRuntimeAcceptanceWithViews();
    fixture.build({FormTypeRegistration{formRuntimeChoicesForm(), fixture.adapter}});
    const FormVNextEvaluation evaluation = formRuntimeChoicesEvaluation();
    const auto form = fixture.draft(evaluation);
    const FormPublication publication = fixture.runtime->preparePublication(form, evaluation, "w1", false);
    EXPECT_EQ(formRuntimeDisclosures(publication),
              u"c1=-/-/- c2=-/-/- c3=-/-/- c4=-/-/- c5=-/-/- unit=-/-/-");
    EXPECT_EQ(JsonWriter::write(publication.businessChoices.value("c1")),
              QStringLiteral(R"({"operation":"form.view.choices","input":{"field":"c1"},"source":"F2"})"));
    EXPECT_EQ(fixture.candidates->reads, 0);
    EXPECT_TRUE(publication.fieldOperations.value("c1").isEmpty());
    EXPECT_TRUE(publication.operationIds.contains(QStringLiteral("form.view.choices")));
    // The form itself then offers the choices view as a call.
    const JsonObject shown =
        fixture.runtime->snapshot(*form, evaluation, QStringLiteral("save"), publication).projection;
    EXPECT_TRUE(JsonWriter::write(shown.value(u"calls")).contains(u"\"operation\":\"form.view.choices\""));
}

TEST(FormVNextRuntimeTest, PublicationChoiceFailuresAreAnswersOrProjectionErrors) {
    FormRuntimeFixture fixture;
    fixture.candidates->ready = false;
    fixture.build({FormTypeRegistration{formRuntimeChoicesForm(), fixture.adapter}});
    const FormVNextEvaluation evaluation = formRuntimeChoicesEvaluation();
    const auto form = fixture.draft(evaluation);
    const FormPublication cold = fixture.runtime->preparePublication(form, evaluation, "w1");
    EXPECT_EQ(cold.businessChoices.value("c1").value(u"status").toString(), u"cache_unavailable");
    EXPECT_FALSE(cold.businessChoices.value("c1").contains(u"choices"));

    fixture.candidates = nullptr;
    fixture.build({FormTypeRegistration{formRuntimeChoicesForm(), fixture.adapter}});
    const auto unserved = fixture.draft(evaluation);
    EXPECT_EQ(failureCodeOf([&] { fixture.runtime->preparePublication(unserved, evaluation, "w1"); }),
              u"projection_error")
        << "a business field cannot be disclosed inline without a resolution service";
    EXPECT_EQ(failureCodeOf([&] { fixture.runtime->preparePublication(unserved, evaluation, "w1", false); }),
              u"");
}

TEST(FormVNextRuntimeTest, PublicationBindsFormOperationsAndFieldViews) {
    FormRuntimeFixture fixture;
    fixture.pages = {{QStringLiteral("order.view.stock"),
                      formRuntimeJson(R"({"search":true,"page":{"default_limit":20}})")}};
    fixture.build({FormTypeRegistration{formRuntimeOrder(), fixture.adapter}});
    const auto evaluationWith = [](QList<FormBoundOperationDeclaration> bound) {
        FormVNextEvaluationParts parts = formRuntimeOrderParts();
        parts.boundOperations = std::move(bound);
        return FormVNextEvaluation(std::any(), formRuntimeOrderValues(), parts);
    };
    const FormBoundOperationDeclaration history{{QStringLiteral("order.view.history"), {}},
                                                {"quantity", "urgent"}};
    const FormBoundOperationDeclaration stock{{QStringLiteral("order.view.stock"), {}}, {"customer"}};
    const FormVNextEvaluation evaluation = evaluationWith({history, stock});
    const auto form = fixture.draft(evaluation);
    const FormPublication publication = fixture.runtime->preparePublication(form, evaluation, "w1");

    EXPECT_EQ(JsonWriter::write(publication.fieldOperations.value("quantity")),
              QStringLiteral(R"(["order.view.history"])"));
    EXPECT_EQ(JsonWriter::write(publication.fieldOperations.value("customer")),
              QStringLiteral(R"(["form.view.choices"])"))
        << "a field view serves the choices, it is not an operation of the form";
    QStringList formOperations;
    for (const BoundOperationDeclaration& operation : publication.referenceEntries.first().operations)
        formOperations.append(operation.operation);
    EXPECT_EQ(formOperations, (QStringList{"order.view.history", "form.view.choices"}));
    EXPECT_EQ(publication.referenceEntries.first().origin, CapabilityReferenceOrigin::form);
    // A field a view serves carries that view's facts, which tell how to page and search it.
    const JsonObject customer = publication.businessChoices.value("customer");
    EXPECT_TRUE(customer.value(u"search").toBool());
    EXPECT_EQ(JsonWriter::write(customer.value(u"page")), QStringLiteral(R"({"default_limit":20})"));

    const auto target = std::any_cast<std::shared_ptr<const FormBusinessChoicesTarget>>(
        publication.referenceEntries.first().operations.last().target);
    ASSERT_TRUE(target);
    EXPECT_EQ(target->formReference, u"F2");
    EXPECT_EQ(target->fieldChoiceViews.value("customer").operation, u"order.view.stock");
    EXPECT_NO_THROW(target->checkCurrent());
    fixture.adapter->scopeLost = true;
    EXPECT_EQ(failureCodeOf([&] { target->checkCurrent(); }), u"state_conflict");
    fixture.adapter->scopeLost = false;
    form->state = FormVNextState::finalized;
    EXPECT_EQ(failureCodeOf([&] { target->checkCurrent(); }), u"state_conflict");

    const FormBoundOperationDeclaration direct{{QStringLiteral("order.form.create"), {}}, {}};
    for (const auto& bound : {QList<FormBoundOperationDeclaration>{history, history},
                              QList<FormBoundOperationDeclaration>{direct}}) {
        const FormVNextEvaluation broken = evaluationWith(bound);
        EXPECT_EQ(
            failureCodeOf([&] { fixture.runtime->preparePublication(fixture.draft(broken), broken, "w1"); }),
            u"projection_error");
    }
}

namespace {

// Order lines whose rows pick an item and a unit; rows are added and updated through bound operations.
FormTypeDefinition formRuntimePickedLinesForm() {
    FormTypeDefinition form = formRuntimeOrder();
    FormChildListDefinition& lines = form.childLists.front();
    FormFieldDefinition item = formRuntimeField("item", FormFieldKind::business);
    item.resolver = BusinessResolverKey{QStringLiteral("item")};
    lines.rowFields = {item, formRuntimeField("quantity", FormFieldKind::decimal),
                       formRuntimeField("unit", FormFieldKind::unit)};
    lines.readOnlyByVariant.clear();
    lines.mutationOperations = {{FormChildMutationKind::add, QStringLiteral("order.form.add_line")},
                                {FormChildMutationKind::update, QStringLiteral("order.form.update_line")}};
    return form;
}

FormVNextEvaluation formRuntimePickedLines() {
    FormChildMutationBindingTarget update{
        .kind = FormChildMutationKind::update,
        .list = QStringLiteral("lines"),
        .fieldFacts = {{QStringLiteral("unit"), formRuntimeJson(R"({"available_units":["千克","克"]})")}}};
    const CapabilityReferenceTreeNode row(CapabilityReferenceTreeNodeData{
        .sourceId = JsonValue("a"),
        .object = formRuntimeJson(R"({"item":"item-2","quantity":"1","unit":"千克"})"),
        .operations = {BoundOperationDeclaration{QStringLiteral("order.form.update_line"), update}}});
    FormVNextEvaluationParts parts = formRuntimeOrderParts();
    parts.childLists = {{QStringLiteral("lines"), {row}}};
    parts.childListBindings = {
        {QStringLiteral("lines"),
         {BoundOperationDeclaration{QStringLiteral("order.form.add_line"),
                                    FormChildMutationBindingTarget{.kind = FormChildMutationKind::add,
                                                                   .list = QStringLiteral("lines")}}}}};
    return FormVNextEvaluation(std::any(), formRuntimeOrderValues(), parts);
}

}  // namespace

TEST(FormVNextRuntimeTest, PublicationDecoratesRowsAndListsWithTheirChoices) {
    FormRuntimeFixture fixture;
    fixture.offered = formRuntimeAcceptanceWithViews();
    fixture.build({FormTypeRegistration{formRuntimePickedLinesForm(), fixture.adapter}});
    const FormVNextEvaluation evaluation = formRuntimePickedLines();
    const auto form = fixture.draft(evaluation);
    const FormPublication publication = fixture.runtime->preparePublication(form, evaluation, "w1");

    const JsonObject lines = publication.listsProjection.value(u"lines").toObject();
    EXPECT_EQ(lines.keys(), (QStringList{"reference", "row_catalog", "operations", "calls", "rows"}));
    EXPECT_EQ(JsonWriter::write(lines.value(u"operations")),
              QStringLiteral(R"(["order.form.add_line","form.view.choices"])"));
    EXPECT_EQ(JsonWriter::write(lines.value(u"calls")),
              QStringLiteral(R"([{"tool":"form_update","arguments":{"forms":[{"form":"F2","child_changes":)"
                             R"([{"operation":"order.form.add_line","source":"F2.7"}]}]}}])"))
        << "the choices view is called per field, never bare";
    const JsonObject catalog = lines.value(u"row_catalog").toObject();
    EXPECT_EQ(formRuntimeDisclosed(catalog.value(u"item").toObject().value(u"business_choices").toObject()),
              u"3/false/call");
    EXPECT_EQ(
        catalog.value(u"item").toObject().value(u"business_choices").toObject().value(u"source").toString(),
        u"F2.7");
    EXPECT_FALSE(catalog.value(u"quantity").toObject().contains(u"business_choices"));

    const JsonObject row = lines.value(u"rows").toArray().at(0).toObject();
    EXPECT_EQ(row.value(u"reference").toString(), u"F2.7.1");
    EXPECT_EQ(JsonWriter::write(row.value(u"operations")),
              QStringLiteral(R"(["order.form.update_line","form.view.choices"])"));
    const JsonObject businessFields = row.value(u"business_fields").toObject();
    EXPECT_EQ(businessFields.keys(), (QStringList{"item", "unit"}));
    EXPECT_EQ(formRuntimeDisclosed(businessFields.value(u"item").toObject()), u"3/false/call");
    EXPECT_EQ(JsonWriter::write(businessFields.value(u"unit").toObject().value(u"choices")),
              QStringLiteral(R"([{"value":"千克","text":"千克"},{"value":"克","text":"克"}])"))
        << "the update binding's facts give the row its units";
    EXPECT_EQ(businessFields.value(u"unit").toObject().value(u"source").toString(), u"F2.7.1");

    bool rowOffersChoices = false;
    for (const CapabilityReferenceEntryDraft& entry : publication.referenceEntries) {
        if (entry.reference != u"F2.7.1")
            continue;
        for (const BoundOperationDeclaration& operation : entry.operations)
            rowOffersChoices = rowOffersChoices || operation.operation == u"form.view.choices";
    }
    EXPECT_TRUE(rowOffersChoices);
    EXPECT_EQ(fixture.candidates->resolvers, (QStringList{"customer", "item", "item"}))
        << "one page for the form's own customer, one for the list's catalogue, one for the row";

    // A form whose save is uncertain shows no choices and nothing editable in its rows.
    form->state = FormVNextState::outcomeUnknown;
    const FormPublication unknown = fixture.runtime->preparePublication(form, evaluation, "w1");
    const JsonObject frozen = unknown.listsProjection.value(u"lines").toObject();
    for (const auto& [field, entry] : frozen.value(u"row_catalog").toObject()) {
        EXPECT_FALSE(entry.toObject().value(u"editable").toBool()) << field.toStdString();
        EXPECT_FALSE(entry.toObject().value(u"clearable").toBool()) << field.toStdString();
        EXPECT_FALSE(entry.toObject().contains(u"business_choices"));
    }
    EXPECT_FALSE(frozen.value(u"rows").toArray().at(0).toObject().contains(u"business_fields"));
    EXPECT_TRUE(unknown.businessChoices.isEmpty());
}

TEST(FormVNextRuntimeTest, CompleteTreeNamesExactlyTheDefinedLists) {
    FormTypeDefinition form = formRuntimeOrder();
    FormChildListDefinition serials{
        .name = QStringLiteral("serials"), .outputKey = QStringLiteral("serials"), .segment = 90};
    serials.rowFields = {formRuntimeField("serial")};
    form.childLists.front().nestedLists = {serials};
    const CapabilityReferenceTreeDefinition tree = form.effectiveReferenceTree();
    const auto row = [](QMap<QString, QList<CapabilityReferenceTreeNode>> nested) {
        return CapabilityReferenceTreeNode(CapabilityReferenceTreeNodeData{.childLists = std::move(nested)});
    };
    using Lists = QMap<QString, QList<CapabilityReferenceTreeNode>>;
    const struct {
        const char* name;
        Lists lists;
        const char* code;
    } cases[] = {
        {"complete", {{"lines", {row({{"serials", {}}})}}}, ""},
        {"no rows at all", {{"lines", {}}}, ""},
        {"list missing", {}, "projection_error"},
        {"extra list", {{"lines", {}}, {"notes", {}}}, "projection_error"},
        {"nested list missing", {{"lines", {row({})}}}, "projection_error"},
        {"nested list extra", {{"lines", {row({{"serials", {}}, {"boxes", {}}})}}}, "projection_error"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(failureCodeOf([&] { FormVNextRuntime::validateCompleteTree(tree, c.lists); }),
                  QString::fromUtf8(c.code))
            << c.name;
}

TEST(FormVNextRuntimeTest, TreeBuilderKeepsOrdinalsBySourceAndNeverReusesThem) {
    const auto rows = [](QList<const char*> sources) {
        QList<CapabilityReferenceTreeNode> out;
        for (const char* source : sources)
            out.append(CapabilityReferenceTreeNode(CapabilityReferenceTreeNodeData{
                .sourceId =
                    source ? std::optional<JsonValue>(JsonValue(QString::fromUtf8(source))) : std::nullopt}));
        return out;
    };
    FormReferenceTreeBuilder first;
    EXPECT_EQ(first.allocate("F1.7", rows({"a", "b", "c"})), (QList<qint64>{1, 2, 3}));
    EXPECT_EQ(first.allocate("F1.8", rows({})), QList<qint64>{});
    EXPECT_EQ(failureCodeOf([&] { first.allocate("F1.7", rows({"a"})); }), u"projection_error")
        << "one list path per publication";

    // "b" is removed and a row added: it takes 4, the others keep theirs; rows without a source
    // id always take new ordinals.
    FormReferenceTreeBuilder second(first.state());
    EXPECT_EQ(second.allocate("F1.7", rows({"c", "a", "d", nullptr})), (QList<qint64>{3, 1, 4, 5}));
    EXPECT_EQ(second.state().value("F1.7").next, 6);
    EXPECT_EQ(second.state().value("F1.7").ordinals.keys().size(), 3);
    EXPECT_FALSE(second.state().contains("F1.8")) << "only the lists of this publication";
    FormReferenceTreeBuilder third(second.state());
    EXPECT_EQ(third.allocate("F1.7", rows({nullptr, "b"})), (QList<qint64>{6, 7}));
    EXPECT_EQ(failureCodeOf([&] {
                  FormReferenceTreeBuilder(second.state()).allocate("F1.7", rows({"a", "a"}));
              }),
              u"projection_error");
}

namespace {

// A result row "R4.1" whose operands were read through the choices view of form F1, next to a
// plain operand.
void formRuntimePublishChoiceRow(CapabilityReferenceStore& store) {
    CapabilityReferenceEntryDraft result{
        .reference = QStringLiteral("R4"), .origin = CapabilityReferenceOrigin::result, .addressable = true};
    CapabilityReferenceEntryDraft row{.reference = QStringLiteral("R4.1"),
                                      .origin = CapabilityReferenceOrigin::resultRow,
                                      .parent = QStringLiteral("R4"),
                                      .addressable = true,
                                      .carriesOperands = true};
    row.operands = JsonObject{
        {"node", formScopedChoiceOperandJson({QStringLiteral("F1"), QStringLiteral("node"), JsonValue(7)})},
        {"other", formScopedChoiceOperandJson({QStringLiteral("F1"), QStringLiteral("node"), JsonValue(8)})},
        {"plain", 5}};
    CapabilityReferenceEntryDraft plainRow = row;
    plainRow.reference = QStringLiteral("R4.2");
    plainRow.operands = JsonObject{{"node", 9}};
    store.stageGeneration({result, row, plainRow}, QStringLiteral("w1"))->activate();
}

}  // namespace

TEST(FormVNextRuntimeTest, FormAuthorityTakesAChoiceOnlyForItsOwnFormAndKey) {
    FormRuntimeFixture fixture;
    formRuntimePublishChoiceRow(fixture.store);
    const auto resolved = [&](std::optional<QString> form, const char* key) -> QString {
        FormInputAuthority authority(fixture.store, QStringLiteral("t"), QStringLiteral("u"),
                                     QStringLiteral("w1"), std::move(form));
        try {
            return JsonWriter::write(
                authority.resolveOperand(QStringLiteral("R4.1"), QString::fromUtf8(key)));
        } catch (const CapabilityFailure& failure) {
            return failure.code();
        }
    };
    const struct {
        const char* name;
        std::optional<QString> form;
        const char* key;
        const char* answer;
    } cases[] = {
        {"its own form and key", QStringLiteral("F1"), "node", "7"},
        {"another form", QStringLiteral("F2"), "node", "form_reference_scope_mismatch"},
        {"a form being created", std::nullopt, "node", "form_reference_scope_mismatch"},
        {"read for another key", QStringLiteral("F1"), "other", "form_reference_scope_mismatch"},
        {"a plain operand", std::nullopt, "plain", "5"},
        {"no such operand", QStringLiteral("F1"), "missing", "invalid_arguments"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(resolved(c.form, c.key), QString::fromUtf8(c.answer)) << c.name;
}

TEST(FormVNextRuntimeTest, CreateResolvesEachSourceForTheOperationBeforeEvaluating) {
    // The first form's source is always good; the second's varies.
    const struct {
        const char* name;
        const char* source;
        const char* code;  // empty: created
        const char* reason;
    } cases[] = {
        {"a source nobody published", "R9", "reference_expired", "published_source"},
        {"a source not bound to the operation", "R4", "operation_not_available", "exact_operation_binding"},
        {"a source bound to it", "R5", "", ""},
    };
    for (const auto& c : cases) {
        FormRuntimeFixture fixture;
        fixture.catalog = formRuntimeCatalog({Mode::bound});
        FormTypeDefinition sourced = formRuntimeOrder();
        sourced.sourceRequirement = FormSourceRequirement::operationBinding;
        fixture.build({FormTypeRegistration{sourced, fixture.adapter}});
        const CapabilityReferenceEntryDraft unbound{.reference = QStringLiteral("R4"),
                                                    .origin = CapabilityReferenceOrigin::result,
                                                    .addressable = true};
        const CapabilityReferenceEntryDraft bound{
            .reference = QStringLiteral("R5"),
            .origin = CapabilityReferenceOrigin::result,
            .operations = {BoundOperationDeclaration{QStringLiteral("order.form.create"),
                                                     QStringLiteral("报价 7")}},
            .addressable = true};
        fixture.store.stageGeneration({unbound, bound}, QStringLiteral("w1"))->activate();
        const auto created =
            formRuntimeCreate(fixture, formRuntimeCreateArguments(2, false, [&](int i, JsonObject& each) {
                                  each.insert(QStringLiteral("source"),
                                              i == 0 ? QStringLiteral("R5") : QString::fromUtf8(c.source));
                              }));
        if (!*c.code) {
            ASSERT_TRUE(created.first) << c.name << ": " << created.second->code().toStdString();
            EXPECT_EQ(fixture.adapter->targets,
                      (QStringList{"R5/order.form.create/报价 7", "R5/order.form.create/报价 7"}))
                << c.name << ": each form is evaluated on the target its source was published with";
            continue;
        }
        ASSERT_TRUE(created.second) << c.name;
        EXPECT_EQ(created.second->code(), QString::fromUtf8(c.code)) << c.name;
        ASSERT_TRUE(created.second->argumentIssue()) << c.name;
        EXPECT_EQ(created.second->argumentIssue()->path, u"source") << c.name;
        EXPECT_EQ(created.second->argumentIssue()->reason, QString::fromUtf8(c.reason)) << c.name;
        EXPECT_TRUE(fixture.adapter->evaluatedFields.isEmpty())
            << c.name << ": refused before the first form is evaluated";
    }
}

TEST(FormVNextRuntimeTest, CreateTakesPublishedOperandsButNoChoiceReadForAnotherForm) {
    const struct {
        const char* name;
        const char* reference;
        const char* code;  // empty: created
    } cases[] = {
        {"a choice read for another form's field", "R4.1", "form_reference_scope_mismatch"},
        {"a plain published operand", "R4.2", ""},
        {"a reference nobody published", "R9.1", "reference_expired"},
    };
    for (const auto& c : cases) {
        FormRuntimeFixture fixture;
        FormTypeDefinition form = formRuntimeOrder();
        form.fields.append(formRuntimeField("node", FormFieldKind::reference));
        fixture.build({FormTypeRegistration{form, fixture.adapter}});
        fixture.adapter->initial = formRuntimeOrderValues();
        fixture.adapter->initial.insert(QStringLiteral("node"), JsonValue());
        formRuntimePublishChoiceRow(fixture.store);
        const QString reference = QString::fromUtf8(c.reference);
        const auto created =
            formRuntimeCreate(fixture, formRuntimeCreateArguments(1, false, [&](int, JsonObject& each) {
                                  JsonObject input = each.value(u"input").toObject();
                                  input.insert(QStringLiteral("node"), JsonObject{{"ref", reference}});
                                  each.insert(QStringLiteral("input"), input);
                              }));
        if (!*c.code) {
            ASSERT_TRUE(created.first) << c.name << ": " << created.second->code().toStdString();
            EXPECT_EQ(fixture.adapter->evaluatedFields, (QStringList{"mode", "node", "quantity"}))
                << c.name << ": the creation choice, then the reference before the other fields";
            continue;
        }
        ASSERT_TRUE(created.second) << c.name;
        EXPECT_EQ(created.second->code(), QString::fromUtf8(c.code)) << c.name;
        ASSERT_TRUE(created.second->argumentIssue()) << c.name;
        EXPECT_EQ(created.second->argumentIssue()->path, u"arguments.forms[0].input.node") << c.name;
        EXPECT_EQ(fixture.adapter->evaluatedFields, QStringList{"mode"})
            << c.name << ": only the creation choice was evaluated";
    }
}

namespace {

// A tenant cache that is never ready.
class FormRuntimeColdSession final : public BusinessResolutionSession {
public:
    BusinessSelectionResult selectCurrent(const BusinessResolverKey&, const BusinessSelectionInput&,
                                          const BusinessCandidateScope&, bool) override {
        throw BusinessResolutionFailure(QStringLiteral("not loaded"));
    }
    std::optional<BusinessSelectionResult> currentByIdentity(const BusinessResolverKey&,
                                                             const QString&) override {
        throw BusinessResolutionFailure(QStringLiteral("not loaded"));
    }
};

}  // namespace

TEST(FormVNextRuntimeTest, CreateLeavesABusinessFieldUnresolvedWhileTheCacheIsCold) {
    FormRuntimeFixture fixture;
    fixture.sessions = [](const CapabilityExecutionContext&) {
        return std::make_shared<FormRuntimeColdSession>();
    };
    fixture.build({FormTypeRegistration{formRuntimeOrder(), fixture.adapter}});
    const auto created =
        formRuntimeCreate(fixture, formRuntimeCreateArguments(1, false, [](int, JsonObject& each) {
                              each.insert(QStringLiteral("input"), JsonObject{{"customer", "甲公司"}});
                          }));
    ASSERT_TRUE(created.first) << created.second->code().toStdString();
    const JsonObject form = created.first->value(u"forms").toArray().at(0).toObject();
    const QString issues = JsonWriter::write(form.value(u"issues"));
    EXPECT_TRUE(issues.contains(u"\"code\":\"cache_unavailable\"")) << issues.toStdString();
    EXPECT_TRUE(issues.contains(u"当前基础资料缓存尚未就绪。")) << issues.toStdString();
}
