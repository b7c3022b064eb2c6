#include "model/machine_status/tag_reconciliation_models.h"

#include "utils/json_writer.h"

#include <algorithm>
#include <cmath>

const EnumTable<TagReconciliationFilter, QString>& tagReconciliationFilters() {
    static const EnumTable<TagReconciliationFilter, QString> table{
        {TagReconciliationFilter::tagConflict,
         QStringLiteral("tagConflict"),
         QStringLiteral("TAG_CONFLICT"),
         {}},
        {TagReconciliationFilter::uncovered, QStringLiteral("uncovered"), QStringLiteral("UNCOVERED"), {}},
        {TagReconciliationFilter::ignored, QStringLiteral("ignored"), QString(), {}},
    };
    return table;
}

QString TagReconciliationJson::text(const JsonValue& v) {
    switch (v.type()) {
        case JsonValue::Type::Null:
            return QStringLiteral("");
        case JsonValue::Type::String:
            return v.toString();
        case JsonValue::Type::Number:
            return v.toNumber().text();
        case JsonValue::Type::Bool:
            return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
        default:
            return JsonWriter::write(v);
    }
}

std::optional<QString> TagReconciliationJson::optionalText(const JsonValue& v) {
    if (v.isNull())
        return std::nullopt;
    return text(v);
}

bool TagReconciliationJson::flag(const JsonValue& v) {
    return v.isBool() && v.toBool();
}

double TagReconciliationJson::number(const JsonValue& v) {
    if (const JsonNumber* n = v.asNumber())
        return n->toDouble();
    if (v.isNull())
        return 0;
    bool ok = false;
    const double parsed = text(v).trimmed().toDouble(&ok);
    return ok && std::isfinite(parsed) ? parsed : 0;
}

qint64 TagReconciliationJson::wholeNumber(const JsonValue& v) {
    if (const JsonNumber* n = v.asNumber())
        return n->isInteger() ? n->toInt() : static_cast<qint64>(std::trunc(n->toDouble()));
    if (v.isNull())
        return 0;
    bool ok = false;
    const qint64 parsed = text(v).trimmed().toLongLong(&ok);
    return ok ? parsed : 0;
}

std::optional<IsoDateTime> TagReconciliationJson::dateTime(const JsonValue& v) {
    if (v.isNull())
        return std::nullopt;
    return IsoDateTime::tryParse(text(v).trimmed());
}

std::vector<JsonObject> TagReconciliationJson::maps(const JsonValue& v) {
    std::vector<JsonObject> out;
    if (const JsonArray* array = v.asArray()) {
        for (const JsonValue& element : *array) {
            if (const JsonObject* object = element.asObject())
                out.push_back(*object);
        }
    }
    return out;
}

TagReconciliationManagedArea TagReconciliationManagedArea::fromJson(const JsonObject& map) {
    return {TagReconciliationJson::text(map.value(u"id")), TagReconciliationJson::text(map.value(u"name"))};
}

double TagReconciliationTask::progress() const {
    if (totalGroups > 0)
        return std::clamp(static_cast<double>(processedGroups) / static_cast<double>(totalGroups), 0.0, 1.0);
    return isCompleted() ? 1.0 : 0.0;
}

TagReconciliationTask TagReconciliationTask::fromJson(const JsonObject& map) {
    using J = TagReconciliationJson;
    TagReconciliationTask t;
    t.id = J::text(map.value(u"id"));
    t.status = J::text(map.value(u"status"));
    const JsonValue& finish = map.value(u"finishTime");
    t.time = J::dateTime(finish.isNull() ? map.value(u"startTime") : finish);
    t.totalGroups = J::wholeNumber(map.value(u"totalGroups"));
    t.processedGroups = J::wholeNumber(map.value(u"processedGroups"));
    t.anomalyGroups = J::wholeNumber(map.value(u"anomalyGroups"));
    for (const JsonObject& area : J::maps(map.value(u"managedAreas")))
        t.managedAreas.push_back(TagReconciliationManagedArea::fromJson(area));
    t.failureStage = J::optionalText(map.value(u"failureStage"));
    t.errorMessage = J::optionalText(map.value(u"errorMessage"));
    return t;
}

TagReconciliationLocation TagReconciliationLocation::fromJson(const JsonObject& map) {
    using J = TagReconciliationJson;
    TagReconciliationLocation l;
    l.factoryAreaId = J::optionalText(map.value(u"factoryAreaId"));
    l.shelfId = J::text(map.value(u"shelfId"));
    l.shelfName = J::optionalText(map.value(u"shelfName"));
    l.amount = J::number(map.value(u"amount"));
    l.tagCount = J::wholeNumber(map.value(u"tagCount"));
    return l;
}

QString TagReconciliationGroup::key() const {
    return nodeId + QStringLiteral("::") + batchId;
}

QString TagReconciliationGroup::reconciliationKey() const {
    return nodeId + QStringLiteral("::") + (defaultBatch ? QString() : batchId.trimmed());
}

std::optional<QString> TagReconciliationGroup::displayPartName() const {
    if (nodeType == u"Purchase" || !partName)
        return std::nullopt;
    const QString trimmed = partName->trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

bool TagReconciliationGroup::hasFilter(TagReconciliationFilter filter) const {
    if (filter == TagReconciliationFilter::ignored)
        return ignored;
    return !ignored && anomalyType == tagReconciliationFilters().code(filter);
}

TagReconciliationGroup TagReconciliationGroup::copyWith(bool ignored, bool clearIgnoreInfo) const {
    TagReconciliationGroup g = *this;
    g.ignored = ignored;
    if (clearIgnoreInfo) {
        g.ignoredUserId.reset();
        g.ignoredTime.reset();
    }
    return g;
}

TagReconciliationGroup TagReconciliationGroup::fromJson(const JsonObject& map) {
    using J = TagReconciliationJson;
    TagReconciliationGroup g;
    g.id = J::text(map.value(u"id"));
    g.nodeId = J::text(map.value(u"nodeId"));
    g.batchId = J::text(map.value(u"batchId"));
    g.belongItemId = J::optionalText(map.value(u"belongItemId"));
    g.unitId = J::text(map.value(u"unitId"));
    g.nodeName = J::optionalText(map.value(u"nodeName"));
    g.nodeType = J::optionalText(map.value(u"nodeType"));
    g.partName = J::optionalText(map.value(u"partName"));
    g.batchCode = J::optionalText(map.value(u"batchCode"));
    g.defaultBatch = J::flag(map.value(u"defaultBatch"));
    g.nodeAmount = J::number(map.value(u"nodeAmount"));
    g.tagAmount = J::number(map.value(u"tagAmount"));
    g.differenceAmount = J::number(map.value(u"differenceAmount"));
    g.unlocatedAmount = J::number(map.value(u"unlocatedAmount"));
    g.tagCount = J::wholeNumber(map.value(u"tagCount"));
    g.unlocatedTagCount = J::wholeNumber(map.value(u"unlocatedTagCount"));
    g.anomalyType = J::text(map.value(u"anomalyType"));
    g.ignored = J::flag(map.value(u"ignored")) || !map.value(u"ignoredTime").isNull();
    g.ignoredUserId = J::optionalText(map.value(u"ignoredUserId"));
    g.ignoredTime = J::dateTime(map.value(u"ignoredTime"));
    g.calculatedAt = J::dateTime(map.value(u"calculatedAt"));
    for (const JsonObject& location : J::maps(map.value(u"locations")))
        g.locations.push_back(TagReconciliationLocation::fromJson(location));
    return g;
}
