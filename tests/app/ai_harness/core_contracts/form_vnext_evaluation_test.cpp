#include "ai_harness/core/form_vnext_evaluation.h"

#include "ai_harness/core/argument_value_error.h"
#include "ai_harness/core/capability_failure.h"
#include "ai_harness/core/form_child_mutation.h"
#include "ai_harness/core/form_vnext_save.h"
#include "ai_harness/core/form_vnext_save_adapter.h"
#include "contract_test_support.h"

#include <stdexcept>

namespace {

QStringList formVNextTestFields(const QList<FormDerivedChange>& changes) {
    QStringList fields;
    for (const FormDerivedChange& change : changes)
        fields.append(change.field + u'=' + change.because.join(u','));
    return fields;
}

FormVNextEvaluation formVNextTestEvaluation() {
    FormVNextEvaluationParts parts;
    parts.applied = {QStringLiteral("direction"), QStringLiteral("quantity")};
    parts.derived = {{QStringLiteral("unit"), {QStringLiteral("product")}},
                     {QStringLiteral("output_batch"), {QStringLiteral("direction")}}};
    parts.missingRequired = {QStringLiteral("output_batch"), QStringLiteral("memo")};
    parts.issues = {contractObject(R"({"field":"quantity","code":"too_large","message":"数量过大"})")};
    parts.fieldExtensions = {{QStringLiteral("output_batch"), contractObject(R"({"choices":3})")},
                             {QStringLiteral("quantity"), contractObject(R"({"max":"10"})")}};
    parts.businessScopes = {{QStringLiteral("output_batch"), BusinessCandidateScope{}}};
    parts.boundOperations = {
        FormBoundOperationDeclaration{{QStringLiteral("material_batch.view.children"), std::any(1)},
                                      {QStringLiteral("parent_batch"), QStringLiteral("output_batch")}},
        FormBoundOperationDeclaration{{QStringLiteral("batch.view.outputs"), std::any(2)},
                                      {QStringLiteral("output_batch")}},
        FormBoundOperationDeclaration{{QStringLiteral("unit.view.choices"), std::any(3)},
                                      {QStringLiteral("quantity")}}};
    parts.directOperations = {DirectOperationDeclaration{QStringLiteral("order.form.create")}};
    parts.businessIdentity = QStringLiteral("order-7");
    return FormVNextEvaluation(
        std::any(QStringLiteral("draft")),
        contractObject(
            R"({"direction":"return","quantity":"2","parent_batch":null,"output_batch":null,"memo":"x"})"),
        parts);
}

FormTypeDefinition formVNextTestDefinition() {
    FormTypeDefinition form{.type = QStringLiteral("outsource.form.create"),
                            .description = QStringLiteral("委外单")};
    for (const char* name : {"direction", "quantity", "parent_batch", "output_batch", "memo"})
        form.fields.append(FormFieldDefinition{.field = QString::fromUtf8(name)});
    form.creationChoices = {
        FormCreationChoice{.field = QStringLiteral("direction"),
                           .options = {{QStringLiteral("inbound"), QStringLiteral("委外入库")},
                                       {QStringLiteral("return"), QStringLiteral("委外退货")}},
                           .excludedFields = {{QStringLiteral("return"), {QStringLiteral("output_batch")}}}}};
    return form;
}

class FormVNextTestAdapter : public FormVNextSaveAdapter {
public:
    void ensureScope() override {}
    QCoro::Task<FormVNextEvaluation> evaluate(std::optional<FormVNextEvaluation>,
                                              std::optional<ResolvedOperationTarget>, QList<JsonObject>,
                                              const TurnCancellationToken&,
                                              CapabilityExecutionContext&) override {
        co_return formVNextTestEvaluation();
    }
    QCoro::Task<FormVNextSaveReceipt> save(FormVNextSaveEntry, const TurnCancellationToken&,
                                           CapabilityExecutionContext&) override {
        co_return FormVNextSaveReceipt{};
    }
};

class FormVNextTestBudgetedAdapter : public FormVNextTestAdapter, public FormVNextSaveFailureMessageBudget {
public:
    int failureMessageCodePoints() const override { return 0; }
};

}  // namespace

TEST(FormVNextEvaluationTest, InputProgressPutsTheStepFirstAndDropsOverriddenDerivations) {
    const FormVNextEvaluation next =
        formVNextTestEvaluation().withInputProgress({{QStringLiteral("unit"), QStringLiteral("quantity")},
                                                     {{QStringLiteral("price"), {QStringLiteral("unit")}}}});
    EXPECT_EQ(next.applied(),
              (QStringList{QStringLiteral("unit"), QStringLiteral("quantity"), QStringLiteral("direction")}));
    EXPECT_EQ(formVNextTestFields(next.derived()),
              (QStringList{QStringLiteral("price=unit"), QStringLiteral("output_batch=direction")}));
    // Everything else is carried over.
    EXPECT_EQ(next.issues().size(), 1);
    EXPECT_EQ(std::any_cast<QString>(next.draft()), QStringLiteral("draft"));
}

TEST(FormVNextEvaluationTest, CreationDefaultsTurnAppliedFieldsIntoDerivedOnes) {
    const FormVNextEvaluation next =
        formVNextTestEvaluation().withCreationDefaults({QStringLiteral("direction"), QStringLiteral("unit")});
    EXPECT_EQ(next.applied(), QStringList{QStringLiteral("quantity")});
    EXPECT_EQ(formVNextTestFields(next.derived()), (QStringList{QStringLiteral("output_batch=direction"),
                                                                QStringLiteral("direction=creation_default"),
                                                                QStringLiteral("unit=creation_default")}));
    EXPECT_EQ(contractText(next.derived().at(1).toJson()),
              R"({"field":"direction","because":["creation_default"]})");
}

TEST(FormVNextEvaluationTest, CreationBranchNarrowsToTheBranchFields) {
    const FormVNextEvaluation narrowed =
        formVNextTestEvaluation().forCreationBranch(formVNextTestDefinition());
    EXPECT_EQ(contractText(narrowed.values()),
              R"({"direction":"return","quantity":"2","parent_batch":null,"memo":"x"})");
    EXPECT_EQ(narrowed.missingRequired(), QStringList{QStringLiteral("memo")});
    EXPECT_EQ(formVNextTestFields(narrowed.derived()), QStringList());
    EXPECT_EQ(narrowed.fieldExtensions().keys(), QStringList{QStringLiteral("quantity")});
    EXPECT_TRUE(narrowed.businessScopes().isEmpty());
    ASSERT_EQ(narrowed.boundOperations().size(), 2);
    EXPECT_EQ(narrowed.boundOperations().at(0).operation, QStringLiteral("material_batch.view.children"));
    EXPECT_EQ(narrowed.boundOperations().at(0).fields, QStringList{QStringLiteral("parent_batch")});
    EXPECT_EQ(narrowed.boundOperations().at(1).operation, QStringLiteral("unit.view.choices"));
    EXPECT_TRUE(narrowed.directOperations().isEmpty());
    EXPECT_EQ(narrowed.issues().size(), 1);
    EXPECT_EQ(narrowed.businessIdentity(), QStringLiteral("order-7"));

    const FormVNextEvaluation inbound =
        FormVNextEvaluation(std::any(), contractObject(R"({"direction":"inbound","output_batch":"B1"})"))
            .forCreationBranch(formVNextTestDefinition());
    EXPECT_EQ(contractText(inbound.values()), R"({"direction":"inbound","output_batch":"B1"})");
}

TEST(FormVNextEvaluationTest, ChildMutationResultsKeepTheirShape) {
    const FormVNextEvaluation evaluation =
        formVNextTestEvaluation().withAdditionalIssues({contractObject(R"({"code":"row_locked"})")});
    EXPECT_EQ(evaluation.issues().size(), 2);
    const FormChildMutationEvaluationResult accepted =
        FormChildMutationEvaluationResult::accepted(evaluation);
    ASSERT_TRUE(accepted.after());
    EXPECT_EQ(contractText(accepted.after()->values()), contractText(accepted.evaluation().values()));
    EXPECT_TRUE(accepted.issues().isEmpty());

    const FormChildMutationEvaluationResult rejected =
        FormChildMutationEvaluationResult::rejected({contractObject(R"({"code":"x"})")}, evaluation);
    EXPECT_FALSE(rejected.after());
    EXPECT_EQ(rejected.issues().size(), 1);
    try {
        FormChildMutationEvaluationResult::rejected({}, evaluation);
        ADD_FAILURE() << "rejected without issues";
    } catch (const ArgumentValueError& error) {
        EXPECT_EQ(error.name(), QStringLiteral("issues"));
        EXPECT_EQ(error.message(), QStringLiteral("must not be empty"));
    }
}

TEST(FormVNextSaveTest, SaveErrorsAreClassifiedForTheReport) {
    const QString unknownMessage = QStringLiteral("业务效果无法确认，请查询当前状态或停止。");
    struct Case {
        const char* name;
        std::exception_ptr error;
        const char* entry;
        bool halts;
        std::optional<QString> laterCode;
    };
    const Case cases[] = {
        {"plain capability failure",
         std::make_exception_ptr(CapabilityFailure(QStringLiteral("invalid_arguments"))),
         R"({"form":"F1","status":"outcome_unknown","code":"outcome_unknown","message":"业务效果无法确认，请查询当前状态或停止。"})",
         true, QStringLiteral("previous_outcome_unknown")},
        {"transport error", std::make_exception_ptr(std::runtime_error("socket closed")),
         R"({"form":"F1","status":"outcome_unknown","code":"outcome_unknown","message":"业务效果无法确认，请查询当前状态或停止。"})",
         true, QStringLiteral("previous_outcome_unknown")},
        {"not written with message",
         std::make_exception_ptr(FormVNextSaveFailure(QStringLiteral("state_conflict"),
                                                      QStringLiteral("已被他人修改\x07"), true)),
         R"({"form":"F1","status":"not_written","code":"state_conflict","message":"已被他人修改�"})", true,
         std::nullopt},
        {"not written, business rule, batch continues",
         std::make_exception_ptr(FormVNextSaveFailure(QStringLiteral("business_rule_rejected"), std::nullopt,
                                                      true, false, false)),
         R"({"form":"F1","status":"not_written","code":"business_rule_rejected"})", false, std::nullopt},
        {"malformed code",
         std::make_exception_ptr(FormVNextSaveFailure(QStringLiteral("Order-Locked"), std::nullopt, true)),
         R"({"form":"F1","status":"not_written","code":"business_rule_rejected"})", true, std::nullopt},
        {"partial with message",
         std::make_exception_ptr(FormVNextSaveFailure(QStringLiteral("tag_write_failed"),
                                                      QStringLiteral("第一步已保存"), false, true)),
         R"({"form":"F1","status":"partial_failure","code":"tag_write_failed","message":"第一步已保存"})",
         true, QStringLiteral("previous_partial_write")},
        {"written state unknown, own message ignored",
         std::make_exception_ptr(
             FormVNextSaveFailure(QStringLiteral("java_service_unavailable"), QStringLiteral("超时"), false)),
         R"({"form":"F1","status":"outcome_unknown","code":"java_service_unavailable","message":"MES 服务暂时不可用。"})",
         true, QStringLiteral("previous_outcome_unknown")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FormVNextSaveFailureReport report = FormVNextSaveFailureReport::classify(c.error);
        EXPECT_EQ(contractText(report.entry(QStringLiteral("F1"))), c.entry);
        EXPECT_EQ(report.haltsLaterForms, c.halts);
        EXPECT_EQ(report.laterFormsCode, c.laterCode);
    }
    EXPECT_EQ(FormVNextSaveFailureReport::unknownOutcome().message, unknownMessage);
}

TEST(FormVNextSaveTest, EntriesPrepareOnlyWithAHookAndBudgetsDefaultTo512Characters) {
    int prepared = 0;
    FormVNextSaveEntry entry{formVNextTestEvaluation(), QStringLiteral("save"),
                             [&](const FormVNextEvaluation&) { ++prepared; }};
    entry.prepareSubmission(entry.evaluation);
    EXPECT_EQ(prepared, 1);
    FormVNextSaveEntry withoutHook{formVNextTestEvaluation(), QStringLiteral("save")};
    EXPECT_NO_THROW(withoutHook.prepareSubmission(withoutHook.evaluation));

    EXPECT_EQ(FormVNextSaveFailureMessageBudget::reservedBytes(FormVNextTestAdapter()), 2048);
    EXPECT_EQ(FormVNextSaveFailureMessageBudget::reservedBytes(FormVNextTestBudgetedAdapter()), 0);
}
