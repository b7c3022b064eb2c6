#include "demo_allocation_data.h"

#include "utils/decimal.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace {

struct DemoAllocationFamily {
    QStringList types;
    const char* nodeId;
    const char* nodeName;
    const char* nodeType;
    const char* relatedId;  // empty: none
    const char* relatedName;
    const char* relatedType;
    const char* counterpartKey;  // empty: none
    QStringList counterparts;
    bool priced;
    bool tasks;
};

QString demoAllocationText(const JsonObject& o, QStringView key) {
    const JsonValue* v = o.find(key);
    if (!v)
        return {};
    if (v->isString())
        return v->toString();
    if (v->isNumber())
        return v->toNumber().text();
    return {};
}

JsonObject demoAllocationNode(const char* id, const char* name, const char* type) {
    return {{QStringLiteral("id"), QString::fromUtf8(id)},
            {QStringLiteral("name"), QString::fromUtf8(name)},
            {QStringLiteral("type"), QString::fromUtf8(type)},
            {QStringLiteral("unitId"), QStringLiteral("u-pcs")},
            {QStringLiteral("managedAreaId"), QStringLiteral("T1xMg01")}};
}

// Decimals travel as texts.
JsonValue demoAllocationNumber(const QString& text) {
    return JsonValue(text);
}

Decimal demoAllocationDecimal(const JsonObject& o, QStringView key) {
    const JsonValue* v = o.find(key);
    if (v && v->isNumber())
        return Decimal::parse(v->toNumber().text());
    if (v && v->isString())
        return Decimal::tryParse(v->toString()).value_or(Decimal());
    return Decimal();
}

}  // namespace

JsonArray demoAllocationMovements() {
    const QList<DemoAllocationFamily> families{
        {{"RG", "CGT"}, "n-steel", "圆钢", "Purchase", "", "", "", "supplierId", {"T1xSu01", "T1xSu02"}, true, true},
        {{"CW", "RW", "CWT", "RWT"}, "n-heat", "热处理", "Outsource", "n-turn", "车削", "Production", "partnerId",
         {"T1xPa01"}, true, true},
        {{"CS", "RS", "CST", "RST"}, "n-asm", "装配", "Assemble", "n-cut", "下料", "Cutting", "employeId",
         {"T1xEm01", "T1xEm02"}, false, true},
        {{"CO", "ROT"}, "n-check", "检验", "Check", "", "", "", "customerId", {"T1xCu01", "T1xCu02", "T1xCu03"}, true,
         false},
        {{"CX", "RX"}, "n-cut", "下料", "Cutting", "n-check", "检验", "Check", "employeId", {"T1xEm02"}, false, true},
        {{"CD", "RD"}, "n-cut", "下料", "Cutting", "n-asm", "装配", "Assemble", "", {}, false, false},
        {{"RP", "CP"}, "n-asm", "装配", "Assemble", "", "", "", "employeId", {"T1xEm01"}, false, false},
        {{"CB", "RB"}, "n-check", "检验", "Check", "n-asm", "装配", "Assemble", "employeId", {"T1xEm02"}, false, false},
        {{"ROM"}, "n-bearing", "轴承", "Purchase", "", "", "", "customerId", {"T1xCu04"}, false, false},
    };
    const QStringList tasks{"t-turn-01", "t-asm-01"};
    JsonArray out;
    int serial = 0;
    for (const DemoAllocationFamily& family : families) {
        // About sixty movements: seven of each family, the types taking turns.
        const int count = family.types.size() == 1 ? 3 : 7;
        for (int i = 0; i < count; ++i) {
            ++serial;
            const QString type = family.types[i % family.types.size()];
            const int amount = 5 + (serial * 7) % 40;
            const bool in = type.startsWith(QLatin1Char('R'));
            const QString number = QString::number(in ? amount : -amount);
            JsonObject m;
            m.insert(QStringLiteral("id"), QStringLiteral("al-demo-%1").arg(serial, 3, 10, QLatin1Char('0')));
            m.insert(QStringLiteral("serialNumber"), QString(type + QStringLiteral("2612%1").arg(serial, 3, 10, QLatin1Char('0'))));
            m.insert(QStringLiteral("filledDate"), QStringLiteral("2026-12-%1").arg(1 + serial % 16, 2, 10, QLatin1Char('0')));
            m.insert(QStringLiteral("allocType"), type);
            m.insert(QStringLiteral("sts"), serial % 6 == 0 ? QStringLiteral("R") : QStringLiteral("Y"));
            m.insert(QStringLiteral("stockType"), qint64(type == u"RB" || type == u"CB" ? 1 : 0));
            m.insert(QStringLiteral("belongItemId"), serial % 5 == 0 ? QStringLiteral("i-flange") : QStringLiteral("i-gearbox"));
            m.insert(QStringLiteral("nodeId"), QString::fromUtf8(family.nodeId));
            m.insert(QStringLiteral("nodeStock"),
                     JsonValue(demoAllocationNode(family.nodeId, family.nodeName, family.nodeType)));
            if (*family.relatedId) {
                m.insert(QStringLiteral("relatedNodeId"), QString::fromUtf8(family.relatedId));
                m.insert(QStringLiteral("relatedNodeStock"),
                         JsonValue(demoAllocationNode(family.relatedId, family.relatedName, family.relatedType)));
            }
            m.insert(QStringLiteral("number"), demoAllocationNumber((number)));
            m.insert(QStringLiteral("realAmount"), demoAllocationNumber((number)));
            m.insert(QStringLiteral("unitId"), QStringLiteral("u-pcs"));
            if (serial % 3 == 0) {
                const QString sec = QStringLiteral("%1.25").arg(amount / 2);
                m.insert(QStringLiteral("secNumber"), demoAllocationNumber((sec)));
                m.insert(QStringLiteral("secRealAmount"), demoAllocationNumber((in ? sec : QString(QLatin1Char('-') + sec))));
                m.insert(QStringLiteral("secUnitId"), QStringLiteral("u-kg"));
            }
            if (family.priced) {
                const Decimal price = Decimal::parse(QStringLiteral("%1.5").arg(10 + serial % 9));
                m.insert(QStringLiteral("singlePrice"), demoAllocationNumber((price.toString())));
                m.insert(QStringLiteral("pricingUnitId"), QStringLiteral("u-pcs"));
                m.insert(QStringLiteral("totalPrice"),
                         demoAllocationNumber(((price * Decimal::parse(QString::number(amount))).toString())));
            }
            if (*family.counterpartKey)
                m.insert(QString::fromUtf8(family.counterpartKey), family.counterparts[i % family.counterparts.size()]);
            if (type == u"CO" || type == u"ROT") {
                m.insert(QStringLiteral("orderId"), QStringLiteral("o-001"));
                m.insert(QStringLiteral("orderVo"),
                         JsonValue(JsonObject{{QStringLiteral("id"), QStringLiteral("o-001")},
                                              {QStringLiteral("code"), QStringLiteral("SO250501")}}));
                m.insert(QStringLiteral("processMemo"), QStringLiteral("表面喷涂"));
            }
            if (type == u"RS" || type == u"CST" || type == u"RX" || type == u"RB")
                m.insert(QStringLiteral("hasFeedback"), serial % 2 ? QStringLiteral("Y") : QStringLiteral("N"));
            if (family.tasks && i % 2 == 0)
                m.insert(QStringLiteral("taskId"), tasks[serial % tasks.size()]);
            m.insert(QStringLiteral("batchId"), QStringLiteral("b-demo-%1").arg(1 + serial % 4));
            m.insert(QStringLiteral("batchCode"), QStringLiteral("B2612%1").arg(1 + serial % 4, 2, 10, QLatin1Char('0')));
            m.insert(QStringLiteral("shelfId"), serial % 2 ? QStringLiteral("T1xSh01") : QStringLiteral("T1xSh02"));
            if (serial % 4 == 0)
                m.insert(QStringLiteral("memo"), QStringLiteral("月底盘点前补录"));
            m.insert(QStringLiteral("createUserId"), QStringLiteral("u-demo-0001"));
            m.insert(QStringLiteral("createByAi"), serial % 9 == 0);
            m.insert(QStringLiteral("createDate"),
                     QStringLiteral("2026-12-%1 09:%2:00").arg(1 + serial % 16, 2, 10, QLatin1Char('0')).arg(serial % 60, 2, 10, QLatin1Char('0')));
            out.append(JsonValue(std::move(m)));
        }
    }
    return out;
}

bool demoAllocationMatches(const JsonObject& movement, const JsonObject& search) {
    if (const JsonValue* types = search.find(u"in#allocType"); types && types->isArray()) {
        bool found = false;
        for (const JsonValue& t : types->toArray())
            found = found || (t.isString() && t.toString() == demoAllocationText(movement, u"allocType"));
        if (!found)
            return false;
    }
    for (const auto& [param, key] :
         {std::pair{u"simple#taskId", u"taskId"}, std::pair{u"simple#batchId", u"batchId"},
          std::pair{u"simple#id", u"id"}, std::pair{u"simple#stockType", u"stockType"},
          std::pair{u"simple#itemId", u"belongItemId"}, std::pair{u"simple#customerId", u"customerId"},
          std::pair{u"simple#supplierId", u"supplierId"}, std::pair{u"simple#partnerId", u"partnerId"},
          std::pair{u"simple#orderId", u"orderId"}}) {
        const QString wanted = demoAllocationText(search, param);
        if (!wanted.isEmpty() && demoAllocationText(movement, key) != wanted)
            return false;
    }
    for (const auto& [param, key] :
         {std::pair{u"like#serialNumber#3", u"serialNumber"}, std::pair{u"like#batchCode#3", u"batchCode"}}) {
        const QString wanted = demoAllocationText(search, param);
        if (!wanted.isEmpty() && !demoAllocationText(movement, key).contains(wanted))
            return false;
    }
    const QString node = demoAllocationText(search, u"like#nodeStock.name#3");
    if (!node.isEmpty() && !demoAllocationText(movement.value(u"nodeStock").isObject() ? movement.value(u"nodeStock").toObject()
                                                                                         : JsonObject(),
                                               u"name")
                                .contains(node))
        return false;
    return true;
}

JsonObject demoAllocationSums(const JsonArray& movements) {
    Decimal real;
    Decimal secondary;
    Decimal total;
    bool anySecondary = false;
    bool anyTotal = false;
    for (const JsonValue& m : movements) {
        const JsonObject& o = m.toObject();
        real += demoAllocationDecimal(o, u"realAmount");
        if (o.contains(u"secRealAmount")) {
            anySecondary = true;
            secondary += demoAllocationDecimal(o, u"secRealAmount");
        }
        if (o.contains(u"totalPrice")) {
            anyTotal = true;
            total += demoAllocationDecimal(o, u"totalPrice");
        }
    }
    const auto one = [](const char* unitId, const char* unitName, const Decimal& sum) {
        return JsonValue(JsonArray{JsonValue(JsonObject{{QStringLiteral("unitId"), QString::fromUtf8(unitId)},
                                                        {QStringLiteral("unitName"), QString::fromUtf8(unitName)},
                                                        {QStringLiteral("amountSum"), sum.toString()}})});
    };
    JsonObject out;
    out.insert(QStringLiteral("realAmountSum"), one("u-pcs", "个", real));
    out.insert(QStringLiteral("secRealAmountSum"), anySecondary ? one("u-kg", "千克", secondary) : JsonValue(JsonArray{}));
    out.insert(QStringLiteral("totalPriceSum"), anyTotal ? one("", "元", total) : JsonValue(JsonArray{}));
    return out;
}
