#include "ai_harness/application/form_business_choices.h"
#include "ai_harness/core/capability_execution_context.h"
#include "ai_harness/core/input_page_policy.h"
#include "ai_harness/core/resolved_operation_target.h"
#include "ai_harness/core/turn_cancellation_token.h"
#include "utils/json_reader.h"
#include "utils/json_writer.h"

#include "application_test_support.h"
#include "test_wait.h"

#include <gtest/gtest.h>

namespace {

JsonValue choicesJson(const char* text) {
    return JsonReader::parse(QString::fromUtf8(text));
}

FormFieldDefinition choicesField(const char* name, FormFieldKind kind) {
    FormFieldDefinition field;
    field.field = QString::fromUtf8(name);
    field.kind = kind;
    field.editable = true;
    if (kind == FormFieldKind::business)
        field.resolver = BusinessResolverKey{QStringLiteral("customer")};
    if (kind == FormFieldKind::reference)
        field.referencePolicy = FormReferencePolicy{QStringLiteral("node")};
    return field;
}

class FakeResolutionService final : public FormBusinessResolutionService {
public:
    Page searchCandidates(const BusinessResolverKey& key, const std::optional<JsonArray>& restriction,
                          qint64 limit, qint64 offset, const BusinessCandidateScope&, const QString& search,
                          const QString& workId) override {
        asked.append(QStringLiteral("%1 %2 %3 %4 %5 %6")
                         .arg(key.name, restriction ? JsonWriter::write(*restriction) : QStringLiteral("-"))
                         .arg(limit)
                         .arg(offset)
                         .arg(search, workId));
        if (notReady)
            throw BusinessResolutionFailure(QStringLiteral("cache loading"));
        return Page{{JsonObject{{QStringLiteral("name"), QStringLiteral("华东客户")}}}, true};
    }
    QStringList asked;
    bool notReady = false;
};

// A choice view of many objects; each object carries one operand.
class FakeChoiceView final : public BusinessViewAdapter {
public:
    void ensureScope() override { ++scopeChecks; }
    QCoro::Task<BusinessViewReadResult> load(ValidatedInput, const TurnCancellationToken&,
                                             CapabilityExecutionContext&,
                                             std::optional<ResolvedOperationTarget> target,
                                             InputOperationOptions) override {
        seenOperation = target ? target->operationId : QString();
        seenTarget = target ? std::any_cast<QString>(target->target) : QString();
        QList<BusinessViewReadObject> objects;
        objects.append(
            BusinessViewReadObject{.object = JsonObject{{QStringLiteral("name"), QStringLiteral("工序A")}},
                                   .operands = JsonObject{{QStringLiteral("node"), 41}}});
        objects.append(
            BusinessViewReadObject{.object = JsonObject{{QStringLiteral("name"), QStringLiteral("说明")}}});
        co_return BusinessViewReadResult::many(JsonObject{{QStringLiteral("view"), QStringLiteral("nodes")}},
                                               std::move(objects), BusinessViewManyOptions{.limit = 20});
    }
    int scopeChecks = 0;
    QString seenOperation;
    QString seenTarget;
};

struct ChoicesFixture {
    ChoicesFixture() {
        auto target = std::make_shared<FormBusinessChoicesTarget>();
        target->formReference = QStringLiteral("F2");
        target->fields = {
            choicesField("unit", FormFieldKind::unit), choicesField("customer", FormFieldKind::business),
            choicesField("source", FormFieldKind::reference), choicesField("node", FormFieldKind::reference),
            choicesField("color", FormFieldKind::dictionary)};
        target->extensions.insert(
            QStringLiteral("unit"),
            choicesJson(R"({"available_units": ["kg", "g", {"value": "t", "text": "吨"}, "lb", "oz"]})")
                .toObject());
        target->extensions.insert(QStringLiteral("color"), choicesJson(R"({"editable": false})").toObject());
        target->extensions.insert(QStringLiteral("customer"),
                                  choicesJson(R"({"available_choices": [{"id": "c1"}, "c2"]})").toObject());
        target->missingSources.insert(QStringLiteral("source"),
                                      {QStringLiteral("customer"), QStringLiteral("order")});
        target->fieldChoiceViews.insert(
            QStringLiteral("node"),
            BoundOperationDeclaration{QStringLiteral("route.view.nodes"), QStringLiteral("bound-7")});
        target->checkCurrent = [draft = draft] {
            if (!*draft)
                throw CapabilityFailure(QStringLiteral("state_conflict"));
        };
        choices = target;

        BusinessViewDefinition view;
        view.operation = QStringLiteral("route.view.nodes");
        view.cardinality = BusinessViewCardinality::many;
        view.pageInput = BusinessViewPageInput{};
        views.insert(view.operation, BusinessViewRegistration{view, choiceView});
    }

    BusinessViewReadResult load(const char* field, qint64 offset, qint64 limit,
                                std::optional<QString> search = {}) {
        FormBusinessChoicesAdapter adapter(withService ? service : nullptr, views);
        ValidatedInput input({{QStringLiteral("field"), InputValue(JsonValue(QString::fromUtf8(field)))}});
        ResolvedOperationTarget target{QStringLiteral("F2"), QStringLiteral("form.view.choices"), choices};
        InputOperationOptions options{.page = InputPage{offset, limit}, .search = std::move(search)};
        return awaitTask(
            adapter.load(std::move(input), token, context.context, std::move(target), std::move(options)));
    }
    QString page(const char* field, qint64 offset, qint64 limit, std::optional<QString> search = {}) {
        const BusinessViewReadResult read = load(field, offset, limit, std::move(search));
        if (read.kind() == BusinessViewReadKind::issues) {
            JsonArray issues;
            for (const JsonObject& issue : read.issues())
                issues.append(issue);
            return QStringLiteral("issues ") + JsonWriter::write(issues);
        }
        JsonArray objects;
        for (const BusinessViewReadObject& object : read.objects())
            objects.append(object.object);
        return JsonWriter::write(read.context()) + u' ' + JsonWriter::write(objects) +
               (read.morePossible() ? QStringLiteral(" more") : QString());
    }
    QString failure(const char* field, qint64 offset, qint64 limit, std::optional<QString> search = {}) {
        try {
            load(field, offset, limit, std::move(search));
        } catch (const InputRejection& rejection) {
            return rejection.path() + u' ' + rejection.reason();
        } catch (const CapabilityFailure& failure) {
            return failure.code();
        }
        return {};
    }

    std::shared_ptr<bool> draft = std::make_shared<bool>(true);
    std::shared_ptr<const FormBusinessChoicesTarget> choices;
    std::shared_ptr<FakeResolutionService> service = std::make_shared<FakeResolutionService>();
    bool withService = true;
    std::shared_ptr<FakeChoiceView> choiceView = std::make_shared<FakeChoiceView>();
    QMap<QString, BusinessViewRegistration> views;
    TurnCancellationToken token;
    TestCallContext context;
};

}  // namespace

TEST(FormBusinessChoicesTest, FiniteChoicesPageOnTheirLabel) {
    ChoicesFixture f;
    EXPECT_EQ(
        f.page("unit", 3, 2),
        R"({"source":"F2","field":"unit","search":"","offset":3} [{"value":"lb","text":"lb"},{"value":"oz","text":"oz"}])");
    EXPECT_EQ(
        f.page("unit", 2, 2),
        R"({"source":"F2","field":"unit","search":"","offset":2} [{"value":"t","text":"吨"},{"value":"lb","text":"lb"}] more)");
    EXPECT_EQ(f.page("unit", 0, 20, QStringLiteral("吨")),
              R"({"source":"F2","field":"unit","search":"吨","offset":0} [{"value":"t","text":"吨"}])")
        << "filtered on the label, not the value";
    EXPECT_EQ(f.page("unit", 0, 20, QStringLiteral("KG")),
              R"({"source":"F2","field":"unit","search":"KG","offset":0} [])")
        << "case-sensitive";
    EXPECT_EQ(f.page("unit", 0, 20, QStringLiteral("x")),
              R"({"source":"F2","field":"unit","search":"x","offset":0} [])");
}

TEST(FormBusinessChoicesTest, ReferenceFieldsAndCacheAnswerIssues) {
    ChoicesFixture f;
    EXPECT_EQ(
        f.page("source", 0, 20),
        R"(issues [{"field":"source","code":"candidate_unavailable","missing_required":["customer","order"],"message":"该字段尚无当前来源；请先补齐本 Form 声明的业务选择。"}])");
    auto target = std::make_shared<FormBusinessChoicesTarget>(*f.choices);
    target->missingSources.clear();
    f.choices = target;
    EXPECT_EQ(
        f.page("source", 0, 20),
        R"(issues [{"field":"source","code":"candidate_unavailable","message":"该字段尚无当前来源；请先补齐本 Form 声明的业务选择。"}])");

    EXPECT_EQ(f.page("customer", 20, 20, QStringLiteral("华")),
              R"({"source":"F2","field":"customer","search":"华","offset":20} [{"name":"华东客户"}] more)");
    EXPECT_EQ(f.service->asked, QStringList{R"(customer [{"id":"c1"},{}] 20 20 华 w1)"})
        << "the extension's list restricts the candidates, each element as a map";
    f.service->notReady = true;
    EXPECT_EQ(
        f.page("customer", 0, 20),
        R"(issues [{"code":"cache_unavailable","message":"当前租户基础资料缓存尚未就绪；稍后重试候选读取。"}])");
}

TEST(FormBusinessChoicesTest, Failures) {
    ChoicesFixture f;
    EXPECT_EQ(f.failure("color", 0, 20), "invalid_arguments") << "read-only by its extension";
    EXPECT_EQ(f.failure("weight", 0, 20), "invalid_arguments");
    f.withService = false;
    EXPECT_EQ(f.failure("customer", 0, 20), "projection_error");
    *f.draft = false;
    EXPECT_EQ(f.failure("unit", 0, 20), "state_conflict");
    *f.draft = true;
    *f.context.current = false;
    EXPECT_EQ(f.failure("unit", 0, 20), "context_changed");
    *f.context.current = true;
    f.token.cancel();
    EXPECT_EQ(f.failure("unit", 0, 20), "cancelled");
}

TEST(FormBusinessChoicesTest, ChoiceViewPagesAndScopedOperands) {
    ChoicesFixture f;
    EXPECT_EQ(f.failure("node", 0, 10), "page.limit fixed_page_size");
    EXPECT_EQ(f.failure("node", 20 * qint64(100000000), 20), "");
    EXPECT_EQ(f.failure("node", 20 * qint64(100000001), 20), "page.offset bounded_page");
    EXPECT_EQ(f.failure("node", 0, 20, QStringLiteral("工序")), "search unsupported_field_search");

    const BusinessViewReadResult read = f.load("node", 0, 20);
    EXPECT_EQ(f.choiceView->seenOperation, "route.view.nodes");
    EXPECT_EQ(f.choiceView->seenTarget, "bound-7");
    EXPECT_GE(f.choiceView->scopeChecks, 1);
    ASSERT_EQ(read.kind(), BusinessViewReadKind::many);
    EXPECT_EQ(JsonWriter::write(read.context()), R"({"view":"nodes","source":"F2","field":"node"})");
    ASSERT_EQ(read.objects().size(), 2);
    EXPECT_TRUE(read.objects()[0].selectable);
    EXPECT_FALSE(read.objects()[1].selectable);
    const std::optional<FormScopedChoiceOperand> operand =
        formScopedChoiceOperandFrom(read.objects()[0].operands.value(u"node"));
    ASSERT_TRUE(operand);
    EXPECT_EQ(operand->field, "F2");
    EXPECT_EQ(operand->key, "node");
    EXPECT_EQ(operand->value, JsonValue(41));

    auto unknown = std::make_shared<FormBusinessChoicesTarget>(*f.choices);
    unknown->fieldChoiceViews[QStringLiteral("node")].operation = QStringLiteral("route.view.other");
    f.choices = unknown;
    EXPECT_EQ(f.failure("node", 0, 20), "projection_error");
}

TEST(FormBusinessChoicesTest, TargetMustBeAFormChoicesTarget) {
    ChoicesFixture f;
    FormBusinessChoicesAdapter adapter(f.service, f.views);
    ResolvedOperationTarget target{QStringLiteral("F2"), QStringLiteral("form.view.choices"),
                                   QStringLiteral("x")};
    EXPECT_EQ(failureCodeOf([&] {
                  awaitTask(adapter.load(ValidatedInput(), f.token, f.context.context, target,
                                         InputOperationOptions{}));
              }),
              "invalid_arguments");
}
