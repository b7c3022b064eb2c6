#include "ai_harness/core/query_grouping_profile.h"

#include "ai_harness/core/capability_failure.h"
#include "ai_harness/core/turn_cancellation_token.h"
#include "utils/errors.h"

#include <QRegularExpression>
#include <QSet>
#include <algorithm>

namespace {

const QStringList& queryGroupingReservedNames() {
    static const QStringList names{
        QStringLiteral("reference"),
        QStringLiteral("operations"),
        QStringLiteral("available_operations"),
        QStringLiteral("operation_definitions"),
        QStringLiteral("calls"),
        QStringLiteral("input_values"),
        QStringLiteral("source_graph"),
        QStringLiteral("node_operation_groups"),
        QStringLiteral("record_query_groups"),
        QStringLiteral("target"),
        QStringLiteral("binding"),
        QStringLiteral("bindings"),
        QStringLiteral("binding_token"),
        QStringLiteral("target_kind"),
        QStringLiteral("target_shape"),
        QStringLiteral("mes_id"),
        QStringLiteral("raw_vo"),
        QStringLiteral("private_parent"),
    };
    return names;
}

bool queryGroupingIsFieldName(const QString& name) {
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("[a-z][a-z0-9_]*")));
    return pattern.match(name).hasMatch() && !QueryGroupingProfile::isReservedFieldName(name);
}

[[noreturn]] void queryGroupingInvalid() {
    throw ArgumentError(QStringLiteral("Invalid Query grouping profile"));
}

[[noreturn]] void queryGroupingProtocolError() {
    throw CapabilityFailure(QStringLiteral("java_protocol_error"));
}

bool queryGroupingHoldsReservedKey(const JsonValue& value) {
    if (const JsonObject* o = value.asObject()) {
        for (const auto& [key, member] : *o) {
            if (QueryGroupingProfile::isReservedFieldName(key) || queryGroupingHoldsReservedKey(member))
                return true;
        }
    } else if (const JsonArray* array = value.asArray()) {
        for (const JsonValue& element : *array) {
            if (queryGroupingHoldsReservedKey(element))
                return true;
        }
    }
    return false;
}

JsonArray queryGroupingObservations(const QList<QueryGroupingField>& fields) {
    JsonArray out;
    for (const auto& field : fields)
        out.append(field.observation());
    return out;
}

QueryGroupingField queryGroupingField(const char* field, const char* label, const char* description) {
    return {QString::fromUtf8(field), QString::fromUtf8(label), QString::fromUtf8(description)};
}

}  // namespace

JsonObject QueryGroupingField::observation() const {
    return {{QStringLiteral("field"), field},
            {QStringLiteral("label"), label},
            {QStringLiteral("description"), description}};
}

JsonObject QueryGroupingConditionalObservation::observation() const {
    JsonObject o = field.observation();
    JsonArray required;
    for (const QString& dimension : requiresDimensions)
        required.append(dimension);
    o.appendUnique(QStringLiteral("requires_dimensions"), std::move(required));
    return o;
}

QueryGroupedPage::QueryGroupedPage(QStringList columns, QList<JsonArray> rows, qint64 total)
    : _columns(std::move(columns)), _rows(std::move(rows)), _total(total) {}

const QStringList& QueryGroupedPage::notes() const {
    static const QStringList notes{
        QStringLiteral("数量与工资金额沿用 Q 的完整条件，后端强制当前租户并始终排除已撤销记录。"),
        QStringLiteral("未选择月份维度时会汇总 Q 的完整时间范围，不会注入当前月份。"),
        QStringLiteral("单位列保留原始单位分组；数量以该单位链的基准单位展示归一总量。"),
        QStringLiteral(
            "当前配置工价仅在节点、工艺、库存类型和返修维度齐全时出现，且不是历史或记录实际单价；计时、计件"
            "计时、计重、override 与配置变更都可能使工资金额不等于数量乘当前配置工价。"),
    };
    return notes;
}

bool QueryGroupingProfile::isReservedFieldName(QStringView name) {
    return queryGroupingReservedNames().contains(name);
}

QueryGroupingProfile::QueryGroupingProfile(QString version, QList<QueryGroupingField> dimensions,
                                           QList<QueryGroupingField> mandatoryDimensions,
                                           QList<QueryGroupingField> fixedMeasures,
                                           QList<QueryGroupingConditionalObservation> conditionalObservations,
                                           QStringList executionNotes,
                                           std::shared_ptr<QueryGroupedListExecutor> executor)
    : _version(std::move(version))
    , _dimensions(std::move(dimensions))
    , _mandatoryDimensions(std::move(mandatoryDimensions))
    , _fixedMeasures(std::move(fixedMeasures))
    , _conditionalObservations(std::move(conditionalObservations))
    , _executionNotes(std::move(executionNotes))
    , _executor(std::move(executor)) {
    static const QRegularExpression versionPattern(
        QRegularExpression::anchoredPattern(QStringLiteral("[a-z0-9][a-z0-9._-]*")));
    if (!versionPattern.match(_version).hasMatch() || _dimensions.isEmpty() || _fixedMeasures.isEmpty() ||
        _executionNotes.isEmpty())
        queryGroupingInvalid();
    QList<QueryGroupingField> all = _dimensions + _mandatoryDimensions + _fixedMeasures;
    for (const auto& conditional : _conditionalObservations)
        all << conditional.field;
    QSet<QString> names;
    for (const auto& field : all) {
        if (!queryGroupingIsFieldName(field.field) || field.label.trimmed().isEmpty() ||
            field.description.trimmed().isEmpty() || names.contains(field.field))
            queryGroupingInvalid();
        names.insert(field.field);
    }
    for (const QString& note : _executionNotes) {
        if (note.trimmed().isEmpty())
            queryGroupingInvalid();
    }
    QStringList dimensionNames;
    for (const auto& dimension : _dimensions)
        dimensionNames << dimension.field;
    for (const auto& conditional : _conditionalObservations) {
        const QStringList& required = conditional.requiresDimensions;
        if (required.isEmpty() || QSet<QString>(required.begin(), required.end()).size() != required.size())
            queryGroupingInvalid();
        for (const QString& name : required) {
            if (!dimensionNames.contains(name))
                queryGroupingInvalid();
        }
    }
}

QueryGroupingProfile QueryGroupingProfile::processingRecord(
    std::shared_ptr<QueryGroupedListExecutor> executor) {
    return QueryGroupingProfile(
        QStringLiteral("processing-record-grouping-v1"),
        {
            queryGroupingField(
                "month", "月份",
                "按记录自身月份分组；不选择时不会隐式加入当前月份，并会汇总 Q 的完整时间范围。"),
            queryGroupingField("product", "产品", "按产品身份分组并展示安全的产品编码与名称。"),
            queryGroupingField("node", "节点", "按加工来源节点身份分组并展示节点类型、部位与名称。"),
            queryGroupingField("process", "工艺", "按基础工艺身份分组并展示工艺名称。"),
            queryGroupingField("managed_area", "管理区域", "按管理区域身份分组并展示名称。"),
            queryGroupingField("employee", "员工", "按员工身份分组并展示名称。"),
            queryGroupingField("stock_type", "库存类型", "按当前租户库存类型字典值分组。"),
            queryGroupingField("repair", "返修", "按返修标记独立分组。"),
            queryGroupingField("batch", "批次", "按批次身份分组并展示批次编码。"),
            queryGroupingField("status", "状态", "按加工记录状态字典值分组；汇总始终排除已撤销记录。"),
        },
        {queryGroupingField("unit", "单位", "固定按原始单位身份拆组，防止不同单位的记录被合并。")},
        {
            queryGroupingField("quantity", "数量", "汇总后的归一数量及其单位。"),
            queryGroupingField("wage_amount", "工资金额",
                               "汇总工资金额；没有产品价格读权限时只返回拒绝状态。"),
        },
        {QueryGroupingConditionalObservation{
            queryGroupingField("configured_wage", "当前配置工价",
                               "完整区分节点、工艺、库存类型与返修后展示当前配置，不代表历史快照。"),
            {QStringLiteral("node"), QStringLiteral("process"), QStringLiteral("stock_type"),
             QStringLiteral("repair")}}},
        {
            QStringLiteral("分组只作用于本次执行，并沿用 Q 捕获的完整筛选条件。"),
            QStringLiteral("月份是可选维度；未选择月份时汇总 Q 的完整时间范围，不会注入当前月份。"),
            QStringLiteral("数量固定按原始单位拆组，并以该单位链的基准单位展示归一总量。"),
            QStringLiteral("工资金额与当前配置工价都遵守产品价格读权限；当前配置工价不是历史单价。"),
            QStringLiteral("已撤销加工记录始终不进入分组汇总。"),
        },
        std::move(executor));
}

JsonObject QueryGroupingProfile::observation() const {
    JsonArray conditionals;
    for (const auto& conditional : _conditionalObservations)
        conditionals.append(conditional.observation());
    JsonArray notes;
    for (const QString& note : _executionNotes)
        notes.append(note);
    return {{QStringLiteral("dimensions"), queryGroupingObservations(_dimensions)},
            {QStringLiteral("mandatory_dimensions"), queryGroupingObservations(_mandatoryDimensions)},
            {QStringLiteral("fixed_measures"), queryGroupingObservations(_fixedMeasures)},
            {QStringLiteral("conditional_observations"), std::move(conditionals)},
            {QStringLiteral("execution_notes"), std::move(notes)}};
}

QStringList QueryGroupingProfile::normalizeGroupBy(const JsonValue& value) const {
    const auto fail = [] { return CapabilityFailure(QStringLiteral("invalid_arguments")); };
    const JsonArray* array = value.asArray();
    if (!array || array->isEmpty() || array->size() > 10)
        throw fail();
    QStringList items;
    for (const JsonValue& item : *array) {
        const QString* name = item.asString();
        if (!name || items.contains(*name))
            throw fail();
        items << *name;
    }
    QStringList out;
    for (const auto& dimension : _dimensions) {
        if (items.contains(dimension.field))
            out << dimension.field;
    }
    if (out.size() != items.size())
        throw fail();
    return out;
}

QStringList QueryGroupingProfile::outputColumnsFor(const QStringList& groupBy) const {
    QStringList columns = groupBy;
    for (const auto& dimension : _mandatoryDimensions)
        columns << dimension.field;
    for (const auto& measure : _fixedMeasures)
        columns << measure.field;
    for (const auto& conditional : _conditionalObservations) {
        const bool applies =
            std::all_of(conditional.requiresDimensions.begin(), conditional.requiresDimensions.end(),
                        [&](const QString& name) { return groupBy.contains(name); });
        if (applies)
            columns << conditional.field.field;
    }
    return columns;
}

void QueryGroupingProfile::checkPage(const QueryGroupedPage& page, const QStringList& normalizedGroupBy,
                                     qint64 offset, qint64 limit) const {
    const QStringList& columns = page.columns();
    if (columns.isEmpty() || columns != outputColumnsFor(normalizedGroupBy) ||
        QSet<QString>(columns.begin(), columns.end()).size() != columns.size())
        queryGroupingProtocolError();
    for (const QString& column : columns) {
        if (!queryGroupingIsFieldName(column))
            queryGroupingProtocolError();
    }
    const qint64 count = page.rows().size();
    if (count > limit)
        queryGroupingProtocolError();
    for (const JsonArray& row : page.rows()) {
        if (row.size() != columns.size() || queryGroupingHoldsReservedKey(JsonValue(row)))
            queryGroupingProtocolError();
    }
    if (page.total() < 0 || (count == 0 && offset < page.total()) ||
        (count > 0 && page.total() < offset + count))
        queryGroupingProtocolError();
}

QueryOperationRegistration::QueryOperationRegistration(std::shared_ptr<QueryAdapter> queryAdapter,
                                                       QueryOperationDefinition definition,
                                                       QString contractVersion,
                                                       QuerySourceScopeExecutor sourceScopeExecutor,
                                                       QStringList rootBoundOperationIds,
                                                       std::optional<QueryGroupingProfile> groupingProfile)
    : _queryAdapter(std::move(queryAdapter))
    , _definition(std::move(definition))
    , _contractVersion(std::move(contractVersion))
    , _sourceScopeExecutor(std::move(sourceScopeExecutor))
    , _rootBoundOperationIds(std::move(rootBoundOperationIds))
    , _groupingProfile(std::move(groupingProfile)) {
    const bool takesSource = _definition.sourceInvocation != QuerySourceInvocationShape::none;
    if (_contractVersion.isEmpty() || takesSource != static_cast<bool>(_sourceScopeExecutor))
        throw ArgumentError(QStringLiteral("Invalid Query operation registration"));
    const QSet<QString> distinct(_rootBoundOperationIds.begin(), _rootBoundOperationIds.end());
    if (distinct.size() != _rootBoundOperationIds.size())
        throw ArgumentError(QStringLiteral("Invalid Query root operation registrations"));
}

QStringList QueryOperationRegistration::resultModes() const {
    QStringList modes{QStringLiteral("list")};
    if (_definition.supportsSummary)
        modes << QStringLiteral("summary");
    if (_groupingProfile)
        modes << QStringLiteral("grouped_list");
    return modes;
}
