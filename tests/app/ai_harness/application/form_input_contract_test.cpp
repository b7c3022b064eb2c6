#include "ai_harness/application/form_input_contract.h"
#include "ai_harness/core/form_type_definition.h"
#include "ai_harness/core/object_input_type.h"
#include "ai_harness/core/text_input_type.h"
#include "utils/errors.h"

#include "../core/input_test_support.h"
#include "application_test_support.h"

#include <gtest/gtest.h>

using input_test::json;
using input_test::text;

namespace {

FormFieldDefinition formField(const char* name, FormFieldKind kind,
                              FormFieldCardinality cardinality = FormFieldCardinality::one) {
    FormFieldDefinition field;
    field.field = QString::fromUtf8(name);
    field.kind = kind;
    field.cardinality = cardinality;
    field.editable = true;
    field.clearable = true;
    if (kind == FormFieldKind::business)
        field.resolver = BusinessResolverKey{QStringLiteral("product")};
    if (kind == FormFieldKind::reference)
        field.referencePolicy = FormReferencePolicy{QStringLiteral("node"), [](const JsonValue& operand) {
                                                        return operand["form"] == JsonValue("F2");
                                                    }};
    return field;
}

QList<FormFieldDefinition> formFields() {
    FormFieldDefinition fixed = formField("code", FormFieldKind::text);
    fixed.clearable = false;
    return {formField("remark", FormFieldKind::text),
            formField("due", FormFieldKind::date),
            formField("count", FormFieldKind::number),
            formField("amount", FormFieldKind::decimal),
            formField("urgent", FormFieldKind::boolean),
            formField("weight", FormFieldKind::weight),
            formField("color", FormFieldKind::dictionary),
            formField("product", FormFieldKind::business),
            formField("node", FormFieldKind::reference),
            formField("tags", FormFieldKind::text, FormFieldCardinality::many),
            formField("sizes", FormFieldKind::number, FormFieldCardinality::many),
            fixed};
}

FormInputOptions formOptions() {
    FormInputOptions options;
    options.extensions.insert(
        QStringLiteral("weight"),
        json(R"({"available_units": ["kg", {"value": "t", "text": "吨"}]})").toObject());
    options.extensions.insert(QStringLiteral("color"),
                              json(R"({"available_choices": ["red", {"name": "blue"}]})").toObject());
    options.owner = QStringLiteral("F2");
    return options;
}

struct FormInputFixture {
    FormInputFixture() {
        authority->operands.insert(QStringLiteral("N1"), json(R"({"form": "F2", "node": 7})"));
        authority->operands.insert(QStringLiteral("N9"), json(R"({"form": "F9", "node": 8})"));
        authority->operands.insert(QStringLiteral("P1"), json(R"({"id": "p-1"})"));
        session->entries.append({QStringLiteral("p-2"), {QStringLiteral("螺栓")}});
        environment.inputAuthority = authority;
        environment.businessSession = session;
    }

    // "changes <json> issues <json>", or "throws <code> <path> <reason>".
    QString parse(const char* raw, const FormInputOptions& options = formOptions()) const {
        try {
            const FormParsedInput parsed = parseFormInput(json(raw), formFields(), environment, options);
            JsonArray changes;
            for (const FormFieldChange& change : parsed.changes)
                changes.append(change.toJson());
            JsonArray issues;
            for (const JsonObject& issue : parsed.issues)
                issues.append(issue);
            return QStringLiteral("changes ") + text(changes) + QStringLiteral(" issues ") + text(issues);
        } catch (const InputRejection& rejection) {
            return QStringLiteral("throws ") + rejection.code() + u' ' + rejection.path() + u' ' +
                   rejection.reason();
        }
    }

    std::shared_ptr<input_test::FakeInputAuthority> authority =
        std::make_shared<input_test::FakeInputAuthority>();
    std::shared_ptr<input_test::FakeBusinessSession> session =
        std::make_shared<input_test::FakeBusinessSession>();
    InputEnvironment environment;
};

}  // namespace

TEST(FormInputContractTest, ChangesAndIssues) {
    const FormInputFixture fixture;
    struct Case {
        const char* raw;
        const char* expected;
    };
    const Case cases[] = {
        // A value-level mistake is an issue; the rest of the input still applies.
        {R"({"remark": "加急", "due": "2025-13-40"})",
         R"(changes [{"field":"remark","value":"加急"}] issues [{"field":"due","code":"invalid_date","message":"date"}])"},
        // Numbers keep every digit the model wrote: never through a double.
        {R"({"count": 12345678901234567890.123456789, "amount": 0.1000000000000000000001})",
         R"(changes [{"field":"count","value":"12345678901234567890.123456789"},{"field":"amount","value":"0.1000000000000000000001"}] issues [])"},
        {R"({"count": 1.5e1, "urgent": false, "sizes": [1, {"value": 2.50}]})",
         R"(changes [{"field":"count","value":"15"},{"field":"urgent","value":"false"},{"field":"sizes","values":["1","2.50"]}] issues [])"},
        {R"({"amount": "1.2.3"})",
         R"(changes [] issues [{"field":"amount","code":"invalid_decimal","message":"decimal_string"}])"},
        {R"({"weight": {"quantity": "12.5", "unit": "kg"}, "color": "blue"})",
         R"(changes [{"field":"weight","value":"12.5 kg"},{"field":"color","value":"blue"}] issues [])"},
        {R"({"weight": {"quantity": "3", "unit": "吨"}})",
         R"(changes [{"field":"weight","value":"3 t"}] issues [])"},
        // The nested path is kept when it says more than the field.
        {R"({"weight": {"quantity": "3", "unit": "lb"}})",
         R"(changes [] issues [{"field":"weight","path":"input.weight.unit","code":"invalid_choice","message":"current_unique_choice"}])"},
        {R"({"color": "green"})",
         R"(changes [] issues [{"field":"color","code":"invalid_choice","message":"current_unique_choice"}])"},
        {R"({"tags": null})", R"(changes [{"field":"tags","values":[],"explicitNull":true}] issues [])"},
        {R"({"tags": []})", R"(changes [{"field":"tags","values":[]}] issues [])"},
        {R"({"code": null, "remark": null})",
         R"(changes [{"field":"remark","value":null}] issues [{"field":"code","code":"clear_not_supported","message":"non_clearable"}])"},
        // Business names stay as given; a published reference becomes a selection.
        {R"({"product": "螺栓"})", R"(changes [{"field":"product","value":"螺栓"}] issues [])"},
        {R"({"product": {"ref": "P1"}})",
         R"(changes [{"field":"product","value":{"ref":"P1","target":{"id":"p-1"}}}] issues [])"},
        {R"({"product": "不存在"})",
         R"(changes [] issues [{"field":"product","code":"not_found","message":"未找到","candidates":[],"more":false}])"},
        {R"({"node": {"ref": "N1"}})",
         R"(changes [{"field":"node","reference":{"form":"F2","node":7}}] issues [])"},
        // Structural faults fail the call.
        {R"({"node": {"ref": "N9"}})", "throws form_reference_scope_mismatch input.node published_ref"},
        {R"({"node": {"ref": "N0"}})", "throws invalid_arguments input.node published_ref"},
        {R"({"colour": "red"})", "throws invalid_arguments input.colour unknown_field"},
        {R"({"remark": ["a"]})", "throws invalid_arguments input.remark text"},
        {R"({"product": 12})", "throws invalid_arguments input.product business_name_or_ref"},
        {R"(["remark"])", "throws invalid_arguments input registered_object"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fixture.parse(c.raw), QString::fromUtf8(c.expected)) << c.raw;
}

TEST(FormInputContractTest, ExtensionsOverrideTheDefinition) {
    const FormInputFixture fixture;
    FormInputOptions options = formOptions();
    options.extensions.insert(QStringLiteral("remark"), json(R"({"editable": false})").toObject());
    options.extensions.insert(QStringLiteral("code"), json(R"({"clearable": true})").toObject());
    EXPECT_EQ(fixture.parse(R"({"remark": "x"})", options),
              "throws invalid_arguments input.remark field_read_only");
    EXPECT_EQ(fixture.parse(R"({"code": null})", options),
              R"(changes [{"field":"code","value":null}] issues [])");

    FormFieldDefinition readOnly = formField("remark", FormFieldKind::text);
    readOnly.editable = false;
    EXPECT_EQ(
        failureCodeOf([&] { parseFormInput(json(R"({"remark": "x"})"), {readOnly}, fixture.environment); }),
        "invalid_arguments");
}

TEST(FormInputContractTest, ContractShape) {
    QList<FormFieldDefinition> fields = formFields();
    fields[0].required = true;
    fields[0].description = QStringLiteral("备注");
    const InputContract optional = formInputContract(fields, formOptions());
    const InputContract required = formInputContract(fields, formOptions(), true);
    EXPECT_FALSE(optional.field(u"remark")->isRequired());
    EXPECT_TRUE(required.field(u"remark")->isRequired());
    EXPECT_FALSE(required.field(u"due")->isRequired());
    EXPECT_EQ(required.field(u"remark")->description(), QStringLiteral("备注"));
    EXPECT_FALSE(optional.field(u"remark")->blanksClear());
    EXPECT_FALSE(optional.field(u"urgent")->blanksClear());
    EXPECT_TRUE(optional.field(u"due")->blanksClear());
    EXPECT_EQ(text(optional.field(u"tags")->type()->identity()),
              R"({"kind":"array","item":{"kind":"text","max_length":16384},"minimum":0,"maximum":200})")
        << "a list field holds at most 200 elements";
    EXPECT_EQ(text(optional.field(u"color")->type()->describe()[u"options"]),
              R"([{"value":"red","text":"red"},{"value":"blue","text":"blue"}])");
    EXPECT_EQ(optional.field(u"weight")->type()->category(), "weight");
}

TEST(FormInputContractTest, ExtensionChoices) {
    const JsonObject extension = json(R"({
        "available_choices": ["A", {"name": "B"}, {"value": 3}, {"value": "c", "text": "丙", "name": "x"}, 7],
        "available_units": [{"value": "kg", "name": "千克"}]})")
                                     .toObject();
    QStringList seen;
    for (const InputChoice& choice : formExtensionChoices(extension, false))
        seen.append(text(choice.value) + u'=' + choice.text);
    EXPECT_EQ(seen, (QStringList{R"("A"=A)", R"("B"=B)", R"("c"=丙)"}));
    ASSERT_EQ(formExtensionChoices(extension, true).size(), 1);
    EXPECT_EQ(formExtensionChoices(extension, true).front().text, "千克");
    EXPECT_TRUE(formExtensionChoices(json(R"({"available_choices": "A"})").toObject(), false).isEmpty());
}

TEST(FormInputContractTest, CreateContract) {
    FormTypeDefinition form;
    form.progressive = true;
    FormFieldDefinition first = formField("remark", FormFieldKind::text);
    FormFieldDefinition replacement = formField("remark", FormFieldKind::decimal);
    replacement.required = true;
    form.initialFields = {first, formField("direction", FormFieldKind::text),
                          formField("due", FormFieldKind::date), replacement};
    form.creationChoices = {
        FormCreationChoice{QStringLiteral("direction"),
                           {{QStringLiteral("inbound"), QStringLiteral("入库")},
                            {QStringLiteral("return"), QStringLiteral("退货")}},
                           QStringLiteral("inbound")},
        FormCreationChoice{QStringLiteral("mode"), {{QStringLiteral("fast"), QStringLiteral("快速")}}},
    };
    const InputContract contract = formCreateInputContract(form);
    QStringList names;
    for (const InputField& field : contract.fields())
        names.append(field.name());
    EXPECT_EQ(names, (QStringList{"remark", "due", "direction", "mode"}));
    EXPECT_EQ(contract.field(u"remark")->type()->category(), "decimal")
        << "a later definition replaces an earlier one";
    EXPECT_TRUE(contract.field(u"remark")->isRequired()) << "a progressive form requires its required fields";

    const InputField& direction = *contract.field(u"direction");
    EXPECT_FALSE(direction.isRequired());
    EXPECT_TRUE(direction.hasDefault());
    EXPECT_EQ(direction.defaultValue(), JsonValue("inbound"));
    EXPECT_FALSE(direction.isClearable());
    EXPECT_FALSE(direction.blanksClear());
    EXPECT_EQ(
        text(direction.type()->describe()),
        R"({"kind":"scoped_choice","source":"direction","options":[{"value":"inbound","text":"入库"},{"value":"return","text":"退货"}]})");
    EXPECT_TRUE(contract.field(u"mode")->isRequired());

    const InputEnvironment environment;
    const ValidatedInput defaulted =
        contract.parse(json(R"({"remark": "1", "mode": "fast"})"), environment, true);
    EXPECT_EQ(defaulted.get(u"direction").json()->toString(), "inbound");
    EXPECT_EQ(
        failureCodeOf([&] { contract.parse(json(R"({"remark": "1", "mode": "快速"})"), environment, true); }),
        "invalid_arguments")
        << "labels are not accepted for a creation choice";

    form.creationChoices.append(FormCreationChoice{QString(), {{QStringLiteral("a"), QStringLiteral("甲")}}});
    EXPECT_THROW(formCreateInputContract(form), ArgumentError);
}
