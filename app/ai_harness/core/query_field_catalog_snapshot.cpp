#include "ai_harness/core/query_field_catalog_snapshot.h"

#include "utils/json_reader.h"
#include "utils/json_writer.h"

#include <algorithm>

namespace {

JsonValue queryCatalogSnapshotDeepCopy(const JsonValue& value) {
    return JsonReader::parse(JsonWriter::write(value));
}

JsonObject queryCatalogSnapshotIssue(const QString& field, const char* code, const char* message) {
    return {{QStringLiteral("field"), field},
            {QStringLiteral("code"), QString::fromLatin1(code)},
            {QStringLiteral("message"), QString::fromUtf8(message)}};
}

bool queryCatalogSnapshotHolds(const JsonArray& list, const QString& text) {
    const JsonValue wanted(text);
    return std::any_of(list.begin(), list.end(), [&](const JsonValue& v) { return v == wanted; });
}

}  // namespace

QueryFieldCatalogSnapshot QueryFieldCatalogSnapshot::capture(const JsonObject& observation) {
    return QueryFieldCatalogSnapshot(queryCatalogSnapshotDeepCopy(JsonValue(observation)).toObject());
}

JsonObject QueryFieldCatalogSnapshot::refresh(const JsonObject& newer) const {
    JsonObject out;
    for (const auto& [key, captured] : _observation) {
        const JsonObject* capturedConditions = captured.asObject();
        const JsonObject* newerConditions = newer.value(key).asObject();
        if (key != u"available_conditions" || !capturedConditions || !newerConditions) {
            out.appendUnique(key, captured);
            continue;
        }
        JsonObject conditions;
        for (const auto& [name, condition] : *capturedConditions) {
            const JsonObject* capturedCondition = condition.asObject();
            const JsonObject* newerCondition = newerConditions->value(name).asObject();
            if (capturedCondition && newerCondition && capturedCondition->contains(u"options") &&
                newerCondition->contains(u"options")) {
                JsonObject refreshed = *capturedCondition;
                refreshed.insert(QStringLiteral("options"),
                                 queryCatalogSnapshotDeepCopy(newerCondition->value(u"options")));
                conditions.appendUnique(name, std::move(refreshed));
            } else {
                conditions.appendUnique(name, condition);
            }
        }
        out.appendUnique(key, std::move(conditions));
    }
    return out;
}

QueryFieldCatalogRestriction QueryFieldCatalogSnapshot::restrict(const JsonObject& request) const {
    const JsonObject* capturedConditions = _observation.value(u"available_conditions").asObject();
    const JsonObject* capturedSorts = _observation.value(u"available_sort_fields").asObject();
    QueryFieldCatalogRestriction restriction{request, {}};
    if (!capturedConditions && !capturedSorts)
        return restriction;
    JsonObject& copy = restriction.arguments;
    JsonArray& issues = restriction.issues;

    if (const JsonObject* conditions = request.value(u"conditions").asObject();
        capturedConditions && conditions) {
        JsonObject kept;
        for (const auto& [name, value] : *conditions) {
            const JsonObject* captured = capturedConditions->value(name).asObject();
            if (!captured) {
                issues.append(queryCatalogSnapshotIssue(name, "unsupported_field", "不支持该 Query 条件。"));
                continue;
            }
            const QString* op = value.asObject() ? value.toObject().value(u"operator").asString() : nullptr;
            const JsonArray* operators = captured->value(u"operators").asArray();
            if (op && operators && !queryCatalogSnapshotHolds(*operators, *op)) {
                issues.append(
                    queryCatalogSnapshotIssue(name, "unsupported_operator", "该字段不支持此 operator。"));
                continue;
            }
            kept.appendUnique(name, value);
        }
        copy.insert(QStringLiteral("conditions"), std::move(kept));
    }

    const JsonArray* sort = request.value(u"sort").asArray();
    if (capturedSorts && sort && sort->size() == 1 && sort->at(0).isObject()) {
        const JsonObject& item = sort->at(0).toObject();
        const QString* field = item.value(u"field").asString();
        const QString* direction = item.value(u"direction").asString();
        if (field && direction) {
            const JsonObject* captured = capturedSorts->value(*field).asObject();
            const JsonArray* directions = captured ? captured->value(u"directions").asArray() : nullptr;
            if (!directions || !queryCatalogSnapshotHolds(*directions, *direction)) {
                issues.append(queryCatalogSnapshotIssue(QStringLiteral("sort"), "unsupported_sort",
                                                        "不支持该排序字段或方向。"));
                copy.insert(QStringLiteral("sort"), JsonValue());
            }
        }
    }
    return restriction;
}
