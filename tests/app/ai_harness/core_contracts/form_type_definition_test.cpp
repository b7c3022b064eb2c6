#include "ai_harness/core/form_type_definition.h"

#include "ai_harness/core/capability_operation_catalog.h"
#include "ai_harness/core/object_input_type.h"
#include "contract_test_support.h"

namespace {

using Kind = CapabilityOperationKind;
using Mode = CapabilityOperationInvocationMode;

FormFieldDefinition formTypeTestField(const QString& name, bool required = false, bool editable = true,
                                      std::optional<QString> label = std::nullopt) {
    FormFieldDefinition field{.field = name, .label = std::move(label)};
    field.required = required;
    field.editable = editable;
    return field;
}

const CapabilityOperationCatalog& formTypeTestCatalog() {
    const auto op = [](const QString& id, Kind kind, std::optional<QList<Mode>> modes = std::nullopt) {
        CapabilityOperationOptions options;
        options.invocationModes = modes;
        return CapabilityOperation(id, kind, id.section(u'.', 0, 0), QStringLiteral("说明"),
                                   UnavailableCapabilityExecutor::executorVersion(),
                                   UnavailableCapabilityExecutor::instance(), options);
    };
    static const CapabilityOperationCatalog catalog(
        {op(QStringLiteral("order.form.create"), Kind::form, QList<Mode>{Mode::direct}),
         op(QStringLiteral("outsource.form.create"), Kind::form, QList<Mode>{Mode::bound}),
         op(QStringLiteral("tag.form.add_binding"), Kind::form),
         op(QStringLiteral("tag.form.remove_binding"), Kind::form, QList<Mode>{Mode::bound}),
         op(QStringLiteral("order.form.direct_only"), Kind::form, QList<Mode>{Mode::direct}),
         op(QStringLiteral("tag.view.detail"), Kind::view)},
        CapabilityOperationCatalog::systemVersion());
    return catalog;
}

FormChildListDefinition formTypeTestList(const QString& name,
                                         std::vector<FormChildListDefinition> nested = {}) {
    return {.name = name,
            .outputKey = name,
            .rowFields = {formTypeTestField(QStringLiteral("item"))},
            .maxRows = 200,
            .nestedLists = std::move(nested)};
}

FormTypeDefinition formTypeTestOutsource() {
    FormTypeDefinition form{.type = QStringLiteral("outsource.form.create"),
                            .description = QStringLiteral("委外单")};
    form.sourceRequirement = FormSourceRequirement::operationBinding;
    form.defaultSaveMode = QStringLiteral("save");
    form.saveModes = {QStringLiteral("save")};
    form.saveModeDescriptions = {{QStringLiteral("save"), QStringLiteral("保存委外单。")}};
    form.fields = {formTypeTestField(QStringLiteral("direction"), true, true, QStringLiteral("方向")),
                   formTypeTestField(QStringLiteral("quantity"), true, true, QStringLiteral("数量")),
                   formTypeTestField(QStringLiteral("memo"))};
    for (int i = 1; i <= 6; ++i)
        form.fields.append(formTypeTestField(QStringLiteral("output_batch_%1").arg(i)));
    QStringList outputFields;
    for (int i = 1; i <= 6; ++i)
        outputFields.append(QStringLiteral("output_batch_%1").arg(i));
    form.creationChoices = {
        FormCreationChoice{.field = QStringLiteral("direction"),
                           .options = {{QStringLiteral("inbound"), QStringLiteral("委外入库")},
                                       {QStringLiteral("return"), QStringLiteral("委外退货")}},
                           .defaultValue = QStringLiteral("inbound"),
                           .excludedFields = {{QStringLiteral("return"), outputFields}}}};
    return form;
}

QString formTypeTestValidate(const FormTypeDefinition& form) {
    return contractThrown<ArgumentError>([&] { form.validate(formTypeTestCatalog()); });
}

}  // namespace

TEST(FormTypeDefinitionTest, FieldsForLeavesOutTheFieldsOfTheChosenBranch) {
    const FormTypeDefinition form = formTypeTestOutsource();
    EXPECT_EQ(form.fieldsFor(contractObject(R"({"direction":"return"})")).size(), 3);
    EXPECT_EQ(form.fieldsFor(contractObject(R"({"direction":"inbound"})")).size(), 9);
    EXPECT_EQ(form.fieldsFor(JsonObject()).size(), 9);
    EXPECT_EQ(form.fieldsFor(contractObject(R"({"direction":null})")).size(), 9);
    EXPECT_EQ(form.fieldsFor(contractObject(R"({"direction":"return"})")).last().field,
              QStringLiteral("memo"));
}

TEST(FormTypeDefinitionTest, DescriptionsJoinTheirPartsInTheFixedForm) {
    FormTypeDefinition form = formTypeTestOutsource();
    EXPECT_EQ(form.creationChoices.at(0).description(),
              QStringLiteral(
                  "direction：省略默认 inbound（委外入库）；可选 inbound（委外入库）、return（委外退货）"));
    EXPECT_EQ(
        form.summary(),
        QStringLiteral(
            "委外单；在 form.create 的 input 选择业务模式：direction：省略默认 inbound（委外入库）；可选 "
            "inbound（委外入库）、return（委外退货）；创建后模式只读，切换须新建 Form；保存需要方向和数量；"
            "另有 7 个可选字段，创建后显示"));

    FormCreationChoice noDefault = form.creationChoices.at(0);
    noDefault.defaultValue.reset();
    EXPECT_EQ(noDefault.description(),
              QStringLiteral("direction：创建时必填，无默认；可选 inbound（委外入库）、return（委外退货）"));

    FormTypeDefinition three{.type = QStringLiteral("order.form.create"),
                             .description = QStringLiteral("新建订单")};
    three.fields = {formTypeTestField(QStringLiteral("a"), true, true, QStringLiteral("A")),
                    formTypeTestField(QStringLiteral("b"), true, true, QStringLiteral("B")),
                    formTypeTestField(QStringLiteral("c"), true, true),
                    formTypeTestField(QStringLiteral("d"), true, false, QStringLiteral("D"))};
    three.notes = QStringLiteral("通常只需提供前三项，数量单位由产品带出");
    EXPECT_EQ(three.summary(),
              QStringLiteral("新建订单；保存需要A、B和c；通常只需提供前三项，数量单位由产品带出"));
    three.fields = {formTypeTestField(QStringLiteral("a"), true, true, QStringLiteral("A"))};
    three.notes.reset();
    EXPECT_EQ(three.summary(), QStringLiteral("新建订单；保存需要A"));

    FormTypeDefinition progressive{.type = QStringLiteral("node.form.create"),
                                   .description = QStringLiteral("新建节点")};
    progressive.progressive = true;
    progressive.initialFields = {formTypeTestField(QStringLiteral("placement"), true),
                                 formTypeTestField(QStringLiteral("node_type"), true),
                                 formTypeTestField(QStringLiteral("note"))};
    progressive.fields = {formTypeTestField(QStringLiteral("x"))};  // not counted for a progressive form
    EXPECT_EQ(progressive.entrypointDescription(),
              QStringLiteral("新建节点；创建时必填 placement、node_type"));
    EXPECT_EQ(progressive.summary(),
              QStringLiteral("新建节点；创建时必填 placement、node_type；具体字段在创建后完整显示"));
}

TEST(FormTypeDefinitionTest, ChildListsDeriveTheirReferenceTreeAndRowFields) {
    FormTypeDefinition form = formTypeTestOutsource();
    FormChildListDefinition tags = formTypeTestList(QStringLiteral("tags"));
    tags.segment = 7;
    tags.rowFields.append(formTypeTestField(QStringLiteral("card")));
    tags.rowFields.last().clearable = true;
    tags.readOnlyByVariant = {{QStringLiteral("task"), {QStringLiteral("card")}}};
    FormChildListDefinition lines = formTypeTestList(QStringLiteral("lines"), {tags});
    form.childLists = {lines};
    EXPECT_FALSE(form.supportsChildMutations());
    form.childLists[0].nestedLists[0].mutationOperations = {
        {FormChildMutationKind::remove, QStringLiteral("tag.form.remove_binding")}};
    EXPECT_TRUE(form.supportsChildMutations());

    const CapabilityReferenceTreeDefinition tree = form.effectiveReferenceTree();
    ASSERT_EQ(tree.childLists().size(), 1u);
    EXPECT_EQ(tree.childLists().at(0).sourceKey, QStringLiteral("lines"));
    EXPECT_TRUE(tree.childLists().at(0).referenceableRows);
    ASSERT_EQ(tree.childLists().at(0).nested.childLists().size(), 1u);
    EXPECT_EQ(tree.childLists().at(0).nested.childLists().at(0).segment, 7);
    EXPECT_TRUE(FormTypeDefinition().effectiveReferenceTree().isEmpty());

    const QList<FormFieldDefinition> forTask = tags.rowFieldsFor(QStringLiteral("task"));
    EXPECT_FALSE(forTask.at(1).editable);
    EXPECT_FALSE(forTask.at(1).clearable);
    EXPECT_TRUE(forTask.at(0).editable);
    EXPECT_TRUE(tags.rowFieldsFor(QStringLiteral("allocation")).at(1).editable);
    EXPECT_TRUE(tags.rowFieldsFor(std::nullopt).at(1).clearable);

    const auto flat = FormTypeDefinition::flattenChildLists(form.childLists);
    ASSERT_EQ(flat.size(), 2u);
    EXPECT_EQ(flat.at(1)->name, QStringLiteral("tags"));
    EXPECT_EQ(formTypeTestValidate(form), QStringLiteral("<no exception>"));
}

TEST(FormTypeDefinitionTest, RuntimeChecksRefuseInvalidDefinitions) {
    struct Case {
        const char* name;
        std::function<void(FormTypeDefinition&)> change;
        const char* message;
    };
    const auto nested = [](int depth) {
        FormChildListDefinition list = formTypeTestList(QStringLiteral("l%1").arg(depth));
        for (int d = depth - 1; d >= 1; --d)
            list = formTypeTestList(QStringLiteral("l%1").arg(d), {list});
        return list;
    };
    const Case cases[] = {
        {"valid", [](FormTypeDefinition&) {}, nullptr},
        {"four levels of child lists", [&](FormTypeDefinition& f) { f.childLists = {nested(4)}; }, nullptr},
        {"direct form on a bound operation",
         [](FormTypeDefinition& f) { f.sourceRequirement = FormSourceRequirement::none; },
         "Invalid Form vNext operation registration"},
        {"operation with both modes",
         [](FormTypeDefinition& f) { f.type = QStringLiteral("tag.form.add_binding"); },
         "Invalid Form vNext operation registration"},
        {"no save modes", [](FormTypeDefinition& f) { f.saveModes.clear(); },
         "Invalid progressive Form definition"},
        {"default mode unknown", [](FormTypeDefinition& f) { f.defaultSaveMode = QStringLiteral("x"); },
         "Invalid progressive Form definition"},
        {"duplicate save mode", [](FormTypeDefinition& f) { f.saveModes.append(QStringLiteral("save")); },
         "Invalid progressive Form definition"},
        {"description of an unknown mode",
         [](FormTypeDefinition& f) {
             f.saveModeDescriptions.push_back({QStringLiteral("x"), QStringLiteral("X")});
         },
         "Invalid progressive Form definition"},
        {"empty mode description", [](FormTypeDefinition& f) { f.saveModeDescriptions[0].second.clear(); },
         "Invalid progressive Form definition"},
        {"progressive form with fields", [](FormTypeDefinition& f) { f.progressive = true; },
         "Invalid progressive Form definition"},
        {"initial fields on a plain form",
         [](FormTypeDefinition& f) { f.initialFields = {formTypeTestField(QStringLiteral("placement"))}; },
         "Initial fields require a progressive Form"},
        {"create reference field on a plain form",
         [](FormTypeDefinition& f) {
             FormFieldDefinition field = formTypeTestField(QStringLiteral("source_node"));
             field.kind = FormFieldKind::reference;
             field.referencePolicy = FormReferencePolicy{QStringLiteral("node")};
             f.createReferenceFields = {field};
         },
         "Create reference fields require progressive reference policies"},
        {"excluded field keyed by an unknown option",
         [](FormTypeDefinition& f) {
             f.creationChoices[0].excludedFields.insert(QStringLiteral("x"), {QStringLiteral("memo")});
         },
         "Invalid creation field branch"},
        {"excluded field that is no field",
         [](FormTypeDefinition& f) {
             f.creationChoices[0].excludedFields[QStringLiteral("return")].append(QStringLiteral("x"));
         },
         "Invalid creation field branch"},
        {"excluded choice field",
         [](FormTypeDefinition& f) {
             f.creationChoices[0].excludedFields[QStringLiteral("return")].append(
                 QStringLiteral("direction"));
         },
         "Invalid creation field branch"},
        {"repeated choice field",
         [](FormTypeDefinition& f) { f.creationChoices.append(f.creationChoices.at(0)); },
         "Invalid Form creation choice"},
        {"choice without options",
         [](FormTypeDefinition& f) {
             f.creationChoices[0].options.clear();
             f.creationChoices[0].defaultValue.reset();
             f.creationChoices[0].excludedFields.clear();
         },
         "Invalid Form creation choice"},
        {"empty option label", [](FormTypeDefinition& f) { f.creationChoices[0].options[1].second.clear(); },
         "Invalid Form creation choice"},
        {"default outside the options",
         [](FormTypeDefinition& f) { f.creationChoices[0].defaultValue = QStringLiteral("x"); },
         "Invalid Form creation choice"},
        {"choice field not editable", [](FormTypeDefinition& f) { f.fields[0].editable = false; },
         "Invalid Form creation choice"},
        {"choice field of kind boolean",
         [](FormTypeDefinition& f) { f.fields[0].kind = FormFieldKind::boolean; },
         "Invalid Form creation choice"},
        {"five levels of child lists", [&](FormTypeDefinition& f) { f.childLists = {nested(5)}; },
         "Form child-list depth exceeds four"},
        {"33 row fields",
         [](FormTypeDefinition& f) {
             FormChildListDefinition list = formTypeTestList(QStringLiteral("lines"));
             for (int i = 1; i <= 32; ++i)
                 list.rowFields.append(formTypeTestField(QStringLiteral("f%1").arg(i)));
             f.childLists = {list};
         },
         "Invalid Form child-list definition"},
        {"no row fields",
         [](FormTypeDefinition& f) {
             f.childLists = {formTypeTestList(QStringLiteral("lines"))};
             f.childLists[0].rowFields.clear();
         },
         "Invalid Form child-list definition"},
        {"maxRows 0",
         [](FormTypeDefinition& f) {
             f.childLists = {formTypeTestList(QStringLiteral("lines"))};
             f.childLists[0].maxRows = 0;
         },
         "Invalid Form child-list definition"},
        {"maxRows 201",
         [](FormTypeDefinition& f) {
             f.childLists = {formTypeTestList(QStringLiteral("lines"))};
             f.childLists[0].maxRows = 201;
         },
         "Invalid Form child-list definition"},
        {"list name repeated on another level",
         [](FormTypeDefinition& f) {
             f.childLists = {
                 formTypeTestList(QStringLiteral("lines"), {formTypeTestList(QStringLiteral("lines"))})};
         },
         "Invalid Form child-list definition"},
        {"read-only field that is no row field",
         [](FormTypeDefinition& f) {
             f.childLists = {formTypeTestList(QStringLiteral("lines"))};
             f.childLists[0].readOnlyByVariant = {{QStringLiteral("task"), {QStringLiteral("x")}}};
         },
         "Invalid Form child-list definition"},
        {"operation twice in one list",
         [](FormTypeDefinition& f) {
             f.childLists = {formTypeTestList(QStringLiteral("lines"))};
             f.childLists[0].mutationOperations = {
                 {FormChildMutationKind::add, QStringLiteral("tag.form.add_binding")},
                 {FormChildMutationKind::update, QStringLiteral("tag.form.add_binding")}};
         },
         "Invalid Form child-list definition"},
        {"mutation operation that is a view",
         [](FormTypeDefinition& f) {
             f.childLists = {formTypeTestList(QStringLiteral("lines"))};
             f.childLists[0].mutationOperations = {
                 {FormChildMutationKind::add, QStringLiteral("tag.view.detail")}};
         },
         "Invalid Form child mutation operation"},
        {"mutation operation not bound",
         [](FormTypeDefinition& f) {
             f.childLists = {formTypeTestList(QStringLiteral("lines"))};
             f.childLists[0].mutationOperations = {
                 {FormChildMutationKind::add, QStringLiteral("order.form.direct_only")}};
         },
         "Invalid Form child mutation operation"},
        {"reserved output key",
         [](FormTypeDefinition& f) {
             f.childLists = {formTypeTestList(QStringLiteral("lines"))};
             f.childLists[0].outputKey = QStringLiteral("save_readiness");
         },
         "Invalid Form vNext reference tree output"},
        {"business field without resolver",
         [](FormTypeDefinition& f) { f.fields[2].kind = FormFieldKind::business; },
         "Invalid Form field definition"},
        {"resolver on a text field",
         [](FormTypeDefinition& f) {
             f.fields[2].resolver = BusinessResolverKey{QStringLiteral("customer")};
         },
         "Invalid Form field definition"},
        {"reference field without purpose",
         [](FormTypeDefinition& f) {
             f.fields[2].kind = FormFieldKind::reference;
             f.fields[2].referencePolicy = FormReferencePolicy{};
         },
         "Invalid Form field definition"},
        {"structured field without object type",
         [](FormTypeDefinition& f) { f.fields[2].kind = FormFieldKind::structured; },
         "Invalid Form field definition"},
        {"empty label", [](FormTypeDefinition& f) { f.fields[2].label = QString(); },
         "Invalid Form field definition"},
        {"empty conditional rule", [](FormTypeDefinition& f) { f.fields[2].conditionalRules = {QString()}; },
         "Invalid Form field definition"},
        {"repeated field", [](FormTypeDefinition& f) { f.fields.append(f.fields.at(2)); },
         "Invalid Form field definition"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FormTypeDefinition form = formTypeTestOutsource();
        c.change(form);
        EXPECT_EQ(formTypeTestValidate(form),
                  c.message ? QString::fromUtf8(c.message) : QStringLiteral("<no exception>"));
    }
}

TEST(FormTypeDefinitionTest, ProgressiveFormsTakeInitialAndCreateReferenceFields) {
    FormTypeDefinition form{.type = QStringLiteral("order.form.create"),
                            .description = QStringLiteral("新建")};
    form.progressive = true;
    form.defaultSaveMode = QStringLiteral("update_node");
    form.saveModes = {QStringLiteral("update_node")};
    form.initialFields = {formTypeTestField(QStringLiteral("placement"), true)};
    FormFieldDefinition source = formTypeTestField(QStringLiteral("source_node"));
    source.kind = FormFieldKind::reference;
    source.referencePolicy =
        FormReferencePolicy{QStringLiteral("node"), [](const JsonValue&) { return true; }};
    form.createReferenceFields = {source};
    form.creationChoices = {
        FormCreationChoice{.field = QStringLiteral("node_type"),
                           .options = {{QStringLiteral("Purchase"), QStringLiteral("采购")}}}};
    FormFieldDefinition structured = formTypeTestField(QStringLiteral("dimensions"));
    structured.kind = FormFieldKind::structured;
    structured.objectType =
        std::make_shared<const ObjectInputType>(std::make_shared<const InputContract>(QList<InputField>{}));
    form.initialFields.append(structured);
    EXPECT_EQ(formTypeTestValidate(form), QStringLiteral("<no exception>"));

    for (const QString& field : {QStringLiteral("NodeType"), QStringLiteral("node_type\n")}) {
        SCOPED_TRACE(field.toStdString());
        form.creationChoices[0].field = field;
        EXPECT_EQ(formTypeTestValidate(form), QStringLiteral("Invalid Form creation choice"));
    }
    form.creationChoices.clear();
    form.createReferenceFields[0].editable = false;
    EXPECT_EQ(formTypeTestValidate(form),
              QStringLiteral("Create reference fields require progressive reference policies"));
}
