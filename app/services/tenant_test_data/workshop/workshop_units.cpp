#include "services/tenant_test_data/workshop/workshop_units.h"

#include "dao/rebuild_http.h"
#include "model/basic/local/unit_vo.h"
#include "utils/errors.h"
#include "utils/rebuild_template_reader.h"

namespace {

using UnitReader = RebuildTemplateReader;

QCoro::Task<JsonValue> workshopUnitsList(RebuildHttp& http, int pageSize) {
    RebuildHttp::Options options;
    options.post = true;
    options.body = JsonObject{};
    options.query = JsonObject{{QStringLiteral("pageSize"), pageSize}};
    auto reading = http.request(QStringLiteral("basic/unit/r/list.ajax"), std::move(options));
    co_return co_await std::move(reading);
}

std::optional<Decimal> workshopUnitsQuantity(const JsonValue& value) {
    if (const JsonNumber* number = value.asNumber())
        return Decimal::parse(number->text());
    if (const QString* text = value.asString())
        return Decimal::parse(*text);
    return std::nullopt;
}

// The tenant's units of the type whose factor is the base factor.
QList<UnitVo> workshopUnitsMatching(const QList<UnitVo>& units, const RebuildUnits& dictionary,
                                    const InitializedUnitData& data) {
    QList<UnitVo> out;
    for (const UnitVo& unit : units) {
        if (unit.unitType == data.type && unit.id && dictionary.factor(*unit.id) == data.baseFactor)
            out.append(unit);
    }
    return out;
}

}  // namespace

const QSet<QString>& workshopUnitKinds() {
    static const QSet<QString> kinds{QStringLiteral("initialized-unit-v1"), QStringLiteral("quantity-unit-v1")};
    return kinds;
}

void workshopReferenceKinds(const RebuildEntries& entries, const QList<std::pair<QString, QSet<QString>>>& pairs) {
    for (const auto& [key, kinds] : pairs) {
        const auto entry = entries.constFind(key);
        if (entry == entries.constEnd() || !kinds.contains(entry->kind))
            throw FormatException(QStringLiteral("workshop_reference_kind:") + key);
    }
}

QSet<QString> RebuildUnitData::references() const {
    return referKey ? QSet<QString>{*referKey} : QSet<QString>{};
}

QString RebuildUnitExecutor::kind() const {
    return QStringLiteral("quantity-unit-v1");
}

QSet<QString> RebuildUnitExecutor::requiredResources() const {
    return {QStringLiteral("basic_unit_r"), QStringLiteral("basic_unit_w")};
}

RebuildDataPtr RebuildUnitExecutor::decode(const JsonObject& data) const {
    UnitReader::fields(data, {QStringLiteral("name"), QStringLiteral("referKey"), QStringLiteral("factor")});
    auto unit = std::make_shared<RebuildUnitData>();
    unit->name = UnitReader::text(data, QStringLiteral("name"));
    if (!data.value(u"referKey").isNull())
        unit->referKey = UnitReader::text(data, QStringLiteral("referKey"));
    unit->factor = UnitReader::exactDecimal(data.value(u"factor"), true);
    const bool base = unit->factor == Decimal(1);
    if (unit->name.size() > 60 || base == unit->referKey.has_value() || unit->factor.scale() > 6 ||
        unit->factor >= Decimal(1000000))
        throw FormatException(QStringLiteral("unsupported_unit_chain"));
    return unit;
}

QCoro::Task<> RebuildUnitExecutor::preflight(RebuildDataPtr, RebuildHttp& http) const {
    auto reading = workshopUnitsList(http, 1);
    const JsonObject page = UnitReader::object(co_await std::move(reading));
    if (!page.value(u"dataList").isArray())
        throw FormatException(QStringLiteral("unsupported_unit_list"));
}

QCoro::Task<RebuildReceipt> RebuildUnitExecutor::create(RebuildDataPtr data, const RebuildContext& context) const {
    const auto& unit = static_cast<const RebuildUnitData&>(*data);
    JsonObject body{{QStringLiteral("name"), unit.name},
                    {QStringLiteral("unitType"), QStringLiteral("B")},
                    {QStringLiteral("quantity"), unit.factor.toString()},
                    {QStringLiteral("allowPoint"), true},
                    {QStringLiteral("defaultUnit"), false}};
    if (unit.referKey)
        body.insert(QStringLiteral("referUnitId"), context.id(*unit.referKey));
    RebuildHttp::Options options;
    options.body = std::move(body);
    options.write = true;
    auto writing = context.http().request(QStringLiteral("basic/unit/w/insert.do"), std::move(options));
    const JsonObject saved = UnitReader::object(co_await std::move(writing));
    JsonObject facts{{QStringLiteral("name"), unit.name}, {QStringLiteral("factor"), unit.factor.toString()}};
    if (unit.referKey)
        facts.insert(QStringLiteral("referKey"), *unit.referKey);
    co_return RebuildReceipt(UnitReader::text(saved, QStringLiteral("id")), std::move(facts));
}

QCoro::Task<JsonObject> RebuildUnitExecutor::verify(RebuildDataPtr data, RebuildReceipt receipt,
                                                    const RebuildContext& context) const {
    const auto& unit = static_cast<const RebuildUnitData&>(*data);
    RebuildHttp::Options options;
    options.query = JsonObject{{QStringLiteral("id"), receipt.id()}};
    auto reading = context.http().request(QStringLiteral("basic/unit/r/load.ajax"), std::move(options));
    const JsonObject saved = UnitReader::object(co_await std::move(reading));
    const JsonValue& refer = saved.value(u"referUnitId");
    const bool referMatches =
        unit.referKey ? refer == JsonValue(context.id(*unit.referKey)) : refer.isNull();
    const JsonNumber* tenant = saved.value(u"tenantId").asNumber();
    const bool matches = saved.value(u"id") == JsonValue(receipt.id()) && tenant && tenant->isInteger() &&
                         tenant->toInt() == context.http().tenantId() &&
                         saved.value(u"name") == JsonValue(unit.name) &&
                         saved.value(u"unitType") == JsonValue(QStringLiteral("B")) && referMatches;
    if (!matches)
        throw FormatException(QStringLiteral("unit_verification_mismatch"));
    const std::optional<Decimal> quantity = workshopUnitsQuantity(saved.value(u"quantity"));
    if (!quantity || *quantity != unit.factor)
        throw FormatException(QStringLiteral("unit_verification_mismatch"));
    co_return JsonObject{{QStringLiteral("id"), receipt.id()},
                         {QStringLiteral("verified"), true},
                         {QStringLiteral("factor"), unit.factor.toString()}};
}

void WorkshopQuantityUnitExecutor::validate(const RebuildData& data, const RebuildEntries& entries) const {
    const auto& unit = static_cast<const RebuildUnitData&>(data);
    if (!unit.referKey)
        return;
    const auto entry = entries.constFind(*unit.referKey);
    if (entry != entries.constEnd() && entry->kind == QLatin1String("initialized-unit-v1")) {
        if (static_cast<const InitializedUnitData&>(*entry->data).type != QLatin1String("B"))
            throw FormatException(QStringLiteral("quantity_weight_reference"));
        return;
    }
    if (entry == entries.constEnd() || entry->kind != QLatin1String("quantity-unit-v1"))
        throw FormatException(QStringLiteral("unit_reference_kind"));
}

QString InitializedUnitExecutor::kind() const {
    return QStringLiteral("initialized-unit-v1");
}

QSet<QString> InitializedUnitExecutor::requiredResources() const {
    return {QStringLiteral("basic_unit_r")};
}

RebuildDataPtr InitializedUnitExecutor::decode(const JsonObject& data) const {
    UnitReader::fields(data, {QStringLiteral("type"), QStringLiteral("baseFactor")});
    auto unit = std::make_shared<InitializedUnitData>();
    unit->type = UnitReader::text(data, QStringLiteral("type"));
    if (unit->type != QLatin1String("B") && unit->type != QLatin1String("W"))
        throw FormatException(QStringLiteral("unit_type"));
    unit->baseFactor = UnitReader::exactDecimal(data.value(u"baseFactor"), true);
    return unit;
}

QCoro::Task<QList<UnitVo>> InitializedUnitExecutor::read(RebuildHttp& http) {
    auto reading = workshopUnitsList(http, 100);
    const JsonObject page = UnitReader::object(co_await std::move(reading));
    QList<UnitVo> units;
    for (const JsonValue& row : UnitReader::array(page.value(u"dataList")))
        units.append(UnitVo::fromJson(UnitReader::object(row)));
    co_return units;
}

QCoro::Task<> InitializedUnitExecutor::preflight(RebuildDataPtr, RebuildHttp& http) const {
    auto reading = read(http);
    co_await std::move(reading);
}

QCoro::Task<RebuildReceipt> InitializedUnitExecutor::create(RebuildDataPtr data,
                                                            const RebuildContext& context) const {
    const auto& wanted = static_cast<const InitializedUnitData&>(*data);
    auto reading = read(context.http());
    const QList<UnitVo> units = co_await std::move(reading);
    RebuildUnits dictionary(units);
    QList<UnitVo> found;
    try {
        found = workshopUnitsMatching(units, dictionary, wanted);
    } catch (...) {
        dictionary.dispose();
        throw;
    }
    dictionary.dispose();
    if (found.size() != 1)
        throw FormatException(QStringLiteral("initialized_unit_not_unique"));
    co_return RebuildReceipt(found.first().id.value_or(QString()),
                             JsonObject{{QStringLiteral("type"), wanted.type},
                                        {QStringLiteral("baseFactor"), wanted.baseFactor.toString()},
                                        {QStringLiteral("unitName"), found.first().name.value_or(QString())}});
}

QCoro::Task<JsonObject> InitializedUnitExecutor::verify(RebuildDataPtr data, RebuildReceipt receipt,
                                                        const RebuildContext& context) const {
    const auto& wanted = static_cast<const InitializedUnitData&>(*data);
    auto reading = read(context.http());
    const QList<UnitVo> units = co_await std::move(reading);
    RebuildUnits dictionary(units);
    bool confirmed = false;
    try {
        for (const UnitVo& unit : units) {
            if (unit.id == receipt.id() && unit.unitType == wanted.type)
                confirmed = dictionary.factor(receipt.id()) == wanted.baseFactor;
        }
    } catch (...) {
        dictionary.dispose();
        throw;
    }
    dictionary.dispose();
    if (!confirmed)
        throw FormatException(QStringLiteral("initialized_unit_changed"));
    co_return JsonObject{{QStringLiteral("id"), receipt.id()},
                         {QStringLiteral("baseFactor"), wanted.baseFactor.toString()},
                         {QStringLiteral("verified"), true}};
}
