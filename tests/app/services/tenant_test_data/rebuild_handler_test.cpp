#include "dao/http_client.h"
#include "dao/rebuild_http.h"
#include "model/basic/local/unit_vo.h"
#include "services/tenant_test_data/rebuild_handler.h"
#include "utils/app_clock.h"
#include "utils/decimal.h"
#include "utils/errors.h"

#include <gtest/gtest.h>
#include <QDateTime>
#include <QTimeZone>

namespace {

UnitVo handlerTestUnit(const QString& id, const QString& type, std::optional<QString> quantity,
                       std::optional<QString> refer) {
    UnitVo unit;
    unit.id = id;
    unit.unitType = type;
    if (quantity)
        unit.quantity = Decimal::parse(*quantity);
    unit.referUnitId = std::move(refer);
    return unit;
}

QString handlerTestUnitsFailure(const QList<UnitVo>& units) {
    try {
        RebuildUnits dictionary(units);
        dictionary.dispose();
    } catch (const FormatException& error) {
        return error.message();
    }
    return QStringLiteral("<built>");
}

}  // namespace

TEST(RebuildHandlerTest, ReceiptNeedsAnIdAndContextResolvesOnlyCreatedKeys) {
    try {
        RebuildReceipt receipt(QString(), {});
        FAIL() << "an empty id was accepted";
    } catch (const FormatException& error) {
        EXPECT_EQ(error.message(), QStringLiteral("missing_created_id"));
    }
    RebuildReceipts receipts;
    const RebuildAnchor anchor(0);
    HttpClient client(HttpBaseOptions{}, AppClock::system());
    RebuildHttp http(client, 7);
    const RebuildContext context(http, anchor, receipts);
    receipts.insert(QStringLiteral("unit-kg"), std::make_shared<const RebuildReceipt>(QStringLiteral("u1")));
    // The context sees receipts added after it was made.
    EXPECT_EQ(context.id(QStringLiteral("unit-kg")), QStringLiteral("u1"));
    try {
        context.id(QStringLiteral("later"));
        FAIL() << "an uncreated key resolved";
    } catch (const StateError& error) {
        EXPECT_EQ(error.message(), QStringLiteral("unresolved_key:later"));
    }
}

TEST(RebuildHandlerTest, AnchorAtIsBeijingTimeWithMillisecondsAndMicroseconds) {
    const QDateTime utc(QDate(2024, 1, 31), QTime(20, 0), Qt::UTC);
    EXPECT_EQ(RebuildAnchor::fromDateTime(utc).anchorAt(), QStringLiteral("2024-02-01T04:00:00.000+08:00"));
    const qint64 micros = utc.toMSecsSinceEpoch() * 1000 + 123456;
    EXPECT_EQ(RebuildAnchor(micros).anchorAt(), QStringLiteral("2024-02-01T04:00:00.123456+08:00"));
    EXPECT_EQ(RebuildAnchor(micros - 456).anchorAt(), QStringLiteral("2024-02-01T04:00:00.123+08:00"));
}

TEST(RebuildHandlerTest, UnitDictionaryRefusesUnsoundChains) {
    struct Case {
        const char* name;
        QList<UnitVo> units;
        const char* expected;
    };
    const Case cases[] = {
        {"cycle",
         {handlerTestUnit("A", "B", "2", "B"), handlerTestUnit("B", "B", "3", "A")},
         "cyclic_unit_chain"},
        {"other type",
         {handlerTestUnit("g", "W", "1", std::nullopt), handlerTestUnit("box", "B", "12", "g")},
         "unsupported_unit_chain"},
        {"zero quantity",
         {handlerTestUnit("pc", "B", "1", std::nullopt), handlerTestUnit("box", "B", "0", "pc")},
         "unsupported_unit_chain"},
        {"negative quantity",
         {handlerTestUnit("pc", "B", "1", std::nullopt), handlerTestUnit("box", "B", "-2", "pc")},
         "unsupported_unit_chain"},
        {"missing referred unit", {handlerTestUnit("box", "B", "12", "pc")}, "unsupported_unit_chain"},
        {"base factor 2",
         {handlerTestUnit("pc", "B", "2", std::nullopt), handlerTestUnit("box", "B", "12", "pc")},
         "missing_base_unit_factor"},
        {"base without quantity", {handlerTestUnit("pc", "B", std::nullopt, std::nullopt)}, "missing_base_unit_factor"},
        {"unknown type", {handlerTestUnit("pc", "X", "1", std::nullopt)}, "invalid_unit_identity"},
        {"repeated id",
         {handlerTestUnit("pc", "B", "1", std::nullopt), handlerTestUnit("pc", "B", "1", std::nullopt)},
         "invalid_unit_identity"},
        {"empty id", {handlerTestUnit("", "B", "1", std::nullopt)}, "invalid_unit_identity"},
        {"sound",
         {handlerTestUnit("pc", "B", "1", std::nullopt), handlerTestUnit("box", "B", "12", "pc")},
         "<built>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(handlerTestUnitsFailure(c.units), QString::fromUtf8(c.expected)) << c.name;
}

TEST(RebuildHandlerTest, UnitFactorsAndAmountsFollowTheChain) {
    RebuildUnits units({handlerTestUnit("g", "W", "1", std::nullopt), handlerTestUnit("kg", "W", "1000", "g"),
                        handlerTestUnit("t", "W", "1000", "kg"), handlerTestUnit("pc", "B", "1", std::nullopt)});
    EXPECT_EQ(units.factor(QStringLiteral("g")), Decimal(1));
    EXPECT_EQ(units.factor(QStringLiteral("kg")), Decimal(1000));
    EXPECT_EQ(units.factor(QStringLiteral("t")), Decimal(1000000));
    EXPECT_EQ(units.amount(Decimal::parse(u"2.5"), QStringLiteral("kg")), Decimal(2500));
    EXPECT_EQ(units.amount(Decimal::parse(u"2.5"), QStringLiteral("pc")), Decimal::parse(u"2.5"));
    for (const QString& id : {QStringLiteral("oz"), QString()}) {
        try {
            units.factor(id);
            ADD_FAILURE() << "unknown unit accepted";
        } catch (const FormatException& error) {
            EXPECT_EQ(error.message(), QStringLiteral("missing_unit"));
        }
    }
    EXPECT_THROW(units.amount(Decimal(1), QStringLiteral("oz")), FormatException);
    units.dispose();
}
