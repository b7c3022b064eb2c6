#include "model/dispatch/dispatch_supplement_reference.h"

#include "model/basic/local/unit_vo.h"
#include "utils/unit_conversion.h"

#include <QSet>

namespace {

std::optional<Decimal> supplementDecimal(const std::optional<QString>& text) {
    return Decimal::tryParse(text.value_or(QString()));
}

// A row amount as text: a JSON number as its decimal text, a string as it is.
std::optional<Decimal> supplementRowAmount(const JsonValue& value) {
    if (const JsonNumber* number = value.asNumber())
        return Decimal::tryParse(number->text());
    if (const QString* text = value.asString())
        return Decimal::tryParse(*text);
    return std::nullopt;
}

}  // namespace

bool DispatchSupplementReference::unitMatches(const Units& units, const QString& tenantId,
                                              const std::optional<QString>& unitId) const {
    QSet<QString> visited;
    std::optional<QString> current = unitId;
    while (true) {
        if (!current || visited.contains(*current))
            return false;
        visited.insert(*current);
        const UnitVo* unit = units.find ? units.find(*current) : nullptr;
        if (!unit || !unit->tenantId || QString::number(*unit->tenantId) != tenantId || !unit->name)
            return false;
        if (!unit->referUnitId) {
            const auto baseOf = [](const std::optional<DispatchSourceQuantityVo>& q) {
                return q ? q->baseUnitId : std::nullopt;
            };
            return unit->id && unit->id == baseOf(clue.existingCoverage) &&
                   unit->id == baseOf(clue.uncovered);
        }
        if (!unit->quantity || !(*unit->quantity > Decimal(0)))
            return false;
        current = unit->referUnitId;
    }
}

std::optional<Decimal> DispatchSupplementReference::initialNumber(
    const Units& units, const QString& tenantId, const std::optional<QString>& unitId) const {
    const std::optional<DispatchSourceQuantityVo>& uncovered = clue.uncovered;
    if (!uncovered || uncovered->rounded != false)
        return std::nullopt;
    if (!unitId || uncovered->displayUnitId != unitId)
        return std::nullopt;
    if (!unitMatches(units, tenantId, unitId))
        return std::nullopt;
    const std::optional<Decimal> display = supplementDecimal(uncovered->displayAmount);
    const std::optional<Decimal> base = supplementDecimal(uncovered->baseAmount);
    if (!display || !base)
        return std::nullopt;
    if (!(*display > Decimal(0)) || display->scale() > maxDecimals)
        return std::nullopt;
    if (units.conversion.toAmount(*display, unitId) != *base)
        return std::nullopt;
    return display;
}

QCoro::Task<bool> DispatchSupplementReference::coverageMatches(Loader load) const {
    const DispatchMaterialClueVo clueCopy = clue;  // the reference may go before the pages arrive
    const std::optional<DispatchSourceQuantityVo>& existing = clueCopy.existingCoverage;
    const std::optional<Decimal> expected = existing ? supplementDecimal(existing->baseAmount) : std::nullopt;
    if (!expected || !existing->baseUnitId)
        co_return false;

    Decimal sum(0);
    QSet<QString> seen;
    qint64 offset = 0;
    while (true) {
        JsonObject parameters;
        parameters.appendUnique(QStringLiteral("simple#nodeId"),
                                clueCopy.nodeId ? JsonValue(*clueCopy.nodeId) : JsonValue());
        parameters.appendUnique(
            QStringLiteral("eqin#sts"),
            JsonValue(JsonArray{JsonValue(QStringLiteral("Y")), JsonValue(QStringLiteral("P"))}));
        parameters.appendUnique(QStringLiteral("begin"), JsonValue(offset));
        parameters.appendUnique(QStringLiteral("pageSize"), JsonValue(pageSize));
        auto loading = load(std::move(parameters));
        const JsonObject reply = co_await std::move(loading);

        const JsonArray* rows = reply.value(u"dataList").asArray();
        const JsonNumber* totalNumber = reply.value(u"total").asNumber();
        if (!rows || !totalNumber || !totalNumber->isInteger() || totalNumber->toInt() < 0)
            co_return false;
        const qint64 total = totalNumber->toInt();
        if (rows->isEmpty() && offset < total)
            co_return false;
        for (const JsonValue& row : *rows) {
            const JsonObject* task = row.asObject();
            if (!task || !clueCopy.nodeId || task->value(u"nodeId") != JsonValue(*clueCopy.nodeId))
                co_return false;
            const QString* id = task->value(u"id").asString();
            if (!id || seen.contains(*id))
                co_return false;
            seen.insert(*id);
            const JsonValue& sts = task->value(u"sts");
            if (sts != JsonValue(QStringLiteral("Y")) && sts != JsonValue(QStringLiteral("P")))
                co_return false;
            const std::optional<Decimal> real = supplementRowAmount(task->value(u"realAmount"));
            const std::optional<Decimal> finished = supplementRowAmount(task->value(u"finishAmount"));
            const std::optional<Decimal> bad = supplementRowAmount(task->value(u"badAmount"));
            if (!real || !finished || !bad)
                co_return false;
            const Decimal remaining = *real - *finished - *bad;
            if (remaining > Decimal(0))
                sum += remaining;
        }
        offset += rows->size();
        if (offset > total)
            co_return false;
        if (offset == total)
            co_return sum == *expected;
    }
}
