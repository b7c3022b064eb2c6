#include "utils/print/ordinary_excel_profiles.h"

#include "model/biz/item_vo.h"
#include "state/local_unit_bloc.h"
#include "utils/errors.h"
#include "utils/template/template_functions.h"

namespace {

struct OrdinaryExcelRights {
    bool order = false;
    bool purchase = false;
    bool outsource = false;
    bool product = false;
};

Decimal ordinaryExcelDecimal(const TemplateValue& value, const QString& key) {
    if (const Decimal* d = value.decimal())
        return *d;
    if (const QString* s = value.text())
        return Decimal::parse(*s);
    if (const qint64* i = value.integer())
        return Decimal(*i);
    if (const double* r = value.real())
        return Decimal::fromDouble(*r);
    throw FormatException(key + QStringLiteral(" must be a decimal"));
}

// A stock figure: 0 when the row lacks it.
Decimal ordinaryExcelAmount(const TemplateMap& row, const QString& key) {
    const TemplateValue* v = row.find(key);
    if (!v || v->isNull())
        return Decimal(0);
    return ordinaryExcelDecimal(*v, key);
}

bool ordinaryExcelPresent(const TemplateMap& row, const QString& key) {
    const TemplateValue* v = row.find(key);
    return v && !v->isNull();
}

QCoro::Task<> ordinaryExcelItemType(TemplateHostPtr host, TemplateMapPtr row, QString key) {
    const TemplateValue value = row->value(key);
    const QString* id = value.text();
    if (!id)
        throw FormatException(key + QStringLiteral(" must be a text"));
    const std::optional<QString> itemId = *id;
    const QString ns = QStringLiteral("item");
    const BasicLocalVoPtr record = co_await host->localCheckAwait(ns, itemId);
    const auto item = std::dynamic_pointer_cast<ItemVo>(record);
    if (!item)
        throw StateError(QStringLiteral("Unknown export item: ") + *id);
    row->insert(QStringLiteral("itemTypeId"), item->typeId ? TemplateValue(*item->typeId) : TemplateValue());
}

QCoro::Task<> ordinaryExcelItemTypeWhenPresent(TemplateHostPtr host, TemplateMapPtr row, QString key) {
    if (row->contains(key))
        co_await ordinaryExcelItemType(host, row, key);
}

QCoro::Task<> ordinaryExcelPrices(TemplateHostPtr host, TemplateMapPtr row, bool mayRead,
                                  QSet<QString> negative) {
    if (mayRead) {
        const TemplateValue unit = row->value(QStringLiteral("pricingUnitId"));
        if (const QString* unitId = unit.text()) {
            const std::optional<QString> id = *unitId;
            co_await ensureOrdinaryExcelUnit(host, id);
        }
    }
    const OrdinaryExcelProfiles::UnitName unitName = [host](const std::optional<QString>& unitId) {
        return ordinaryExcelUnitName(*host, unitId);
    };
    OrdinaryExcelProfiles::applyAllocationPriceExportFields(*row, unitName, mayRead, negative);
}

QCoro::Task<TemplateMapPtr> ordinaryExcelApply(int profile, TemplateHostPtr host, OrdinaryExcelRights rights,
                                               TemplateMapPtr row) {
    const QString belong = QStringLiteral("belongItemId");
    const QString itemKey = QStringLiteral("itemId");
    switch (profile) {
        case 101: {
            co_await ordinaryExcelItemType(host, row, itemKey);
            if (ordinaryExcelPresent(*row, QStringLiteral("realAmount")) &&
                ordinaryExcelPresent(*row, QStringLiteral("actualAmount"))) {
                const TemplateValue real = row->value(QStringLiteral("realAmount"));
                const TemplateValue actual = row->value(QStringLiteral("actualAmount"));
                if (!real.isText() || !actual.isText())
                    throw FormatException(QStringLiteral("realAmount and actualAmount must be texts"));
                row->insert(QStringLiteral("watingAmount"),
                            Decimal::parse(*real.text()) - Decimal::parse(*actual.text()));
            }
            if (!rights.order)
                row->insert(QStringLiteral("singlePrice"), TemplateValue());
            break;
        }
        case 102: {
            co_await ordinaryExcelItemTypeWhenPresent(host, row, belong);
            if (ordinaryExcelPresent(*row, QStringLiteral("realAmount"))) {
                const TemplateValue unit = row->value(QStringLiteral("unitId"));
                if (!unit.isText() || unit.text()->isEmpty())
                    throw StateError(QStringLiteral("Missing ordinary process quantity unit"));
                const Decimal real = ordinaryExcelDecimal(row->value(QStringLiteral("realAmount")),
                                                          QStringLiteral("realAmount"));
                const std::optional<QString> unitId = *unit.text();
                co_await ensureOrdinaryExcelUnit(host, unitId);
                row->insert(QStringLiteral("number"), host->units().byAmount(real, unitId));
            }
            if (!rights.product) {
                row->insert(QStringLiteral("singlePrice"), TemplateValue());
                row->insert(QStringLiteral("priceAmount"), TemplateValue());
            }
            break;
        }
        case 103:
        case 107:
        case 108:
        case 109:
        case 110:
        case 111:
            co_await ordinaryExcelItemTypeWhenPresent(host, row, belong);
            break;
        case 104: {
            co_await ordinaryExcelItemTypeWhenPresent(host, row, belong);
            const QSet<QString> negative{QStringLiteral("ROT")};
            co_await ordinaryExcelPrices(host, row, rights.order, negative);
            break;
        }
        case 105: {
            const QSet<QString> negative{QStringLiteral("CGT")};
            co_await ordinaryExcelPrices(host, row, rights.purchase, negative);
            break;
        }
        case 106: {
            co_await ordinaryExcelItemTypeWhenPresent(host, row, belong);
            const QSet<QString> negative{QStringLiteral("CWT"), QStringLiteral("RWT")};
            co_await ordinaryExcelPrices(host, row, rights.outsource, negative);
            break;
        }
        case 112: {
            if (row->contains(QStringLiteral("itemIds"))) {
                const TemplateListPtr ids = row->value(QStringLiteral("itemIds")).listPtr();
                if (!ids || ids->isEmpty())
                    throw StateError(QStringLiteral("Stock export row has no item"));
                row->insert(itemKey, ids->first());
                co_await ordinaryExcelItemType(host, row, itemKey);
            }
            const Decimal need = ordinaryExcelAmount(*row, QStringLiteral("needAmount"));
            const Decimal safe = ordinaryExcelAmount(*row, QStringLiteral("safeAmount"));
            const Decimal available = ordinaryExcelAmount(*row, QStringLiteral("availableStockAmount"));
            const Decimal stock = ordinaryExcelAmount(*row, QStringLiteral("stockAmount"));
            const Decimal lacked = need + safe - available;
            row->insert(QStringLiteral("lackedAmount"), lacked.signum() > 0 ? lacked : Decimal(0));
            row->insert(QStringLiteral("distributedAmount"), available - stock);
            break;
        }
        default:
            throw ArgumentError(QStringLiteral("Unknown ordinary exporter"));
    }
    co_return row;
}

}  // namespace

ExcelRowTransformer OrdinaryExcelProfiles::interceptor(int profile, TemplateHostPtr host) {
    OrdinaryExcelRights rights;
    rights.order = host->hasResource(QStringLiteral("biz_order_price_r"));
    rights.purchase = host->hasResource(QStringLiteral("biz_purchase_price_r"));
    rights.outsource = host->hasResource(QStringLiteral("biz_outsource_price_r"));
    rights.product = host->hasResource(QStringLiteral("biz_product_price_r"));
    return [profile, host, rights](TemplateMapPtr row) {
        return ordinaryExcelApply(profile, host, rights, std::move(row));
    };
}

void OrdinaryExcelProfiles::applyAllocationPriceExportFields(TemplateMap& row, const UnitName& unitName,
                                                             bool mayReadPrices,
                                                             const QSet<QString>& negativeTypes) {
    if (!mayReadPrices) {
        for (const QString& key : {QStringLiteral("singlePrice"), QStringLiteral("totalPrice"),
                                   QStringLiteral("singlePriceUnit"), QStringLiteral("singlePriceUnitName")})
            row.insert(key, TemplateValue());
        return;
    }
    const TemplateValue type = row.value(QStringLiteral("allocType"));
    const bool negative = type.isText() && negativeTypes.contains(*type.text());
    const std::optional<Decimal> total =
        allocationExportTotalPrice(row.value(QStringLiteral("totalPrice")), negative);
    row.insert(QStringLiteral("totalPrice"), total ? TemplateValue(*total) : TemplateValue());
    const TemplateValue unit = row.value(QStringLiteral("pricingUnitId"));
    const std::optional<QString> unitId =
        unit.isNull() ? std::nullopt : std::optional<QString>(unit.toText());
    const QString unitText = allocationExportPriceUnit(unitId, unitName);
    row.insert(QStringLiteral("singlePriceUnit"), unitText);
    row.insert(QStringLiteral("singlePriceUnitName"), unitText);
}

std::optional<Decimal> OrdinaryExcelProfiles::allocationExportTotalPrice(const TemplateValue& value,
                                                                         bool negative) {
    std::optional<Decimal> amount;
    if (const Decimal* d = value.decimal())
        amount = *d;
    else if (value.integer() || value.real())
        amount = Decimal::parse(value.toText());
    else if (const QString* s = value.text(); s && !s->isEmpty())
        amount = Decimal::parse(*s);
    if (!amount)
        return std::nullopt;
    const Decimal magnitude = amount->abs();
    return negative ? -magnitude : magnitude;
}

QString OrdinaryExcelProfiles::allocationExportPriceUnit(const std::optional<QString>& unitId,
                                                         const UnitName& unitName) {
    const QString name = unitId ? unitName(unitId) : QString();
    return name.isEmpty() ? QStringLiteral("元") : QStringLiteral("元/") + name;
}
