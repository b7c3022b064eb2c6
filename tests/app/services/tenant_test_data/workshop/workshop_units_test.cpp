#include "app/dao/http_test_fixture.h"
#include "dao/rebuild_http.h"
#include "services/tenant_test_data/workshop/workshop_units.h"
#include "utils/errors.h"
#include "utils/json_reader.h"

#include <gtest/gtest.h>

namespace {

QString unitsTestFailure(const std::function<void()>& step) {
    try {
        step();
    } catch (const FormatException& error) {
        return error.message();
    }
    return QStringLiteral("<passed>");
}

JsonObject unitsTestJson(const char* text) {
    return JsonReader::parse(QString::fromUtf8(text)).toObject();
}

RebuildEntry unitsTestEntry(const QString& key, const QString& kind, RebuildDataPtr data) {
    return RebuildEntry{key, kind, std::move(data)};
}

JsonObject unitsTestRow(const QString& id, const QString& type, const QString& quantity,
                        const std::optional<QString>& refer, const QString& name) {
    return JsonObject{{QStringLiteral("id"), id},
                      {QStringLiteral("tenantId"), 42},
                      {QStringLiteral("unitType"), type},
                      {QStringLiteral("name"), name},
                      {QStringLiteral("quantity"), quantity},
                      {QStringLiteral("referUnitId"), refer ? JsonValue(*refer) : JsonValue()}};
}

class WorkshopUnitsTest : public HttpFixture {
protected:
    void SetUp() override {
        HttpFixture::SetUp();
        http = std::make_unique<RebuildHttp>(dio->dio(), 42);
        context = std::make_unique<RebuildContext>(*http, RebuildAnchor(0), receipts);
    }
    void routeUnits(const JsonArray& rows) {
        server.routeSuccess(QStringLiteral("basic/unit/r/list.ajax"), JsonObject{{QStringLiteral("dataList"), rows}});
    }
    std::unique_ptr<RebuildHttp> http;
    RebuildReceipts receipts;
    std::unique_ptr<RebuildContext> context;
    WorkshopQuantityUnitExecutor quantity;
    InitializedUnitExecutor initialized;
};

}  // namespace

TEST(WorkshopUnitsDecodeTest, QuantityUnitsKeepSoundFactorsOnly) {
    WorkshopQuantityUnitExecutor executor;
    const QString sixty(60, QLatin1Char('x'));
    const QString sixtyOne(61, QLatin1Char('x'));
    struct Case {
        QString json;
        QString expected;
    };
    const Case cases[] = {
        {R"({"name":"个","factor":"1"})", "<passed>"},
        {R"({"name":"个","factor":"1.000"})", "<passed>"},
        {R"({"name":"个","factor":"1","referKey":null})", "<passed>"},
        {R"({"name":"个","factor":"2"})", "unsupported_unit_chain"},
        {R"({"name":"箱","factor":"1","referKey":"pc"})", "unsupported_unit_chain"},
        {R"({"name":"箱","factor":"12","referKey":"pc"})", "<passed>"},
        {R"({"name":"箱","factor":"0.1234567","referKey":"pc"})", "unsupported_unit_chain"},
        {R"({"name":"箱","factor":"0.1234560","referKey":"pc"})", "<passed>"},
        {R"({"name":"箱","factor":"999999.5","referKey":"pc"})", "<passed>"},
        {R"({"name":"箱","factor":"1000000","referKey":"pc"})", "unsupported_unit_chain"},
        {R"({"name":"箱","factor":12,"referKey":"pc"})", "exact_decimal_string_required"},
        {R"({"name":"箱","referKey":"pc"})", "exact_decimal_string_required"},
        {R"({"name":"箱","factor":"0","referKey":"pc"})", "positive_decimal_required"},
        {R"({"name":"箱","factor":"-3","referKey":"pc"})", "positive_decimal_required"},
        {R"({"name":" ","factor":"1"})", "required_name"},
        {R"({"name":"箱","factor":"12","referKey":" "})", "required_referKey"},
        {R"({"name":"箱","factor":"1","size":2})", "不支持的字段：size。请检查字段拼写或客户端版本。"},
        {QStringLiteral(R"({"name":"%1","factor":"1"})").arg(sixty), "<passed>"},
        {QStringLiteral(R"({"name":"%1","factor":"1"})").arg(sixtyOne), "unsupported_unit_chain"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(unitsTestFailure([&] { executor.decode(JsonReader::parse(c.json).toObject()); }), c.expected)
            << c.json.toStdString();
    const auto unit = std::static_pointer_cast<const RebuildUnitData>(
        executor.decode(unitsTestJson(R"({"name":"箱","factor":"12.50","referKey":"pc"})")));
    EXPECT_EQ(unit->factor.toString(), QStringLiteral("12.5"));
    EXPECT_EQ(unit->references(), QSet<QString>{QStringLiteral("pc")});

    InitializedUnitExecutor initialized;
    EXPECT_EQ(unitsTestFailure([&] { initialized.decode(unitsTestJson(R"({"type":"X","baseFactor":"1"})")); }),
              QStringLiteral("unit_type"));
    EXPECT_EQ(unitsTestFailure([&] { initialized.decode(unitsTestJson(R"({"type":"W","baseFactor":"0"})")); }),
              QStringLiteral("positive_decimal_required"));
    EXPECT_TRUE(initialized.decode(unitsTestJson(R"({"type":"W","baseFactor":"1000"})"))->references().isEmpty());
}

TEST(WorkshopUnitsDecodeTest, ReferencesMustNameEarlierEntriesOfAllowedKinds) {
    WorkshopQuantityUnitExecutor quantity;
    InitializedUnitExecutor initialized;
    RebuildEntries entries;
    entries.insert(QStringLiteral("kg"), unitsTestEntry(QStringLiteral("kg"), QStringLiteral("initialized-unit-v1"),
                                                        initialized.decode(unitsTestJson(R"({"type":"W","baseFactor":"1000"})"))));
    entries.insert(QStringLiteral("pc"), unitsTestEntry(QStringLiteral("pc"), QStringLiteral("initialized-unit-v1"),
                                                        initialized.decode(unitsTestJson(R"({"type":"B","baseFactor":"1"})"))));
    entries.insert(QStringLiteral("box"), unitsTestEntry(QStringLiteral("box"), QStringLiteral("quantity-unit-v1"),
                                                         quantity.decode(unitsTestJson(R"({"name":"箱","factor":"12","referKey":"pc"})"))));
    entries.insert(QStringLiteral("worker"), unitsTestEntry(QStringLiteral("worker"), QStringLiteral("workshop-employee-v1"),
                                                            std::make_shared<RebuildData>()));
    struct Case {
        const char* refer;
        const char* expected;
    };
    const Case cases[] = {{"kg", "quantity_weight_reference"},
                          {"pc", "<passed>"},
                          {"box", "<passed>"},
                          {"worker", "unit_reference_kind"},
                          {"later", "unit_reference_kind"}};
    for (const Case& c : cases) {
        const auto data = quantity.decode(
            JsonObject{{QStringLiteral("name"), QStringLiteral("件")}, {QStringLiteral("factor"), QStringLiteral("10")},
                       {QStringLiteral("referKey"), QString::fromUtf8(c.refer)}});
        EXPECT_EQ(unitsTestFailure([&] { quantity.validate(*data, entries); }), QString::fromUtf8(c.expected)) << c.refer;
    }

    EXPECT_EQ(unitsTestFailure([&] { workshopReferenceKinds(entries, {}); }), QStringLiteral("<passed>"));
    EXPECT_EQ(unitsTestFailure([&] {
                  workshopReferenceKinds(entries, {{QStringLiteral("pc"), workshopUnitKinds()},
                                                   {QStringLiteral("box"), workshopUnitKinds()}});
              }),
              QStringLiteral("<passed>"));
    EXPECT_EQ(unitsTestFailure([&] {
                  workshopReferenceKinds(entries, {{QStringLiteral("pc"), workshopUnitKinds()},
                                                   {QStringLiteral("worker"), workshopUnitKinds()},
                                                   {QStringLiteral("nope"), workshopUnitKinds()}});
              }),
              QStringLiteral("workshop_reference_kind:worker"));
    EXPECT_EQ(unitsTestFailure([&] {
                  workshopReferenceKinds(entries, {{QStringLiteral("nope"), {QStringLiteral("workshop-employee-v1")}}});
              }),
              QStringLiteral("workshop_reference_kind:nope"));
}

TEST_F(WorkshopUnitsTest, QuantityUnitIsWrittenAndReadBackExactly) {
    receipts.insert(QStringLiteral("pc"), std::make_shared<const RebuildReceipt>(QStringLiteral("u-pc")));
    const auto data = quantity.decode(unitsTestJson(R"({"name":"箱","factor":"12.0","referKey":"pc"})"));
    server.routeSuccess(QStringLiteral("basic/unit/w/insert.do"), JsonObject{{QStringLiteral("id"), QStringLiteral("u-box")}});
    const RebuildReceipt receipt = awaitTask(quantity.create(data, *context));
    EXPECT_EQ(receipt.id(), QStringLiteral("u-box"));
    EXPECT_EQ(JsonValue(receipt.facts()), JsonValue(unitsTestJson(R"({"name":"箱","factor":"12","referKey":"pc"})")));
    const auto sent = server.lastRequest(QStringLiteral("basic/unit/w/insert.do"));
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->method, QStringLiteral("POST"));
    EXPECT_EQ(sent->json(), JsonValue(unitsTestJson(
                                R"({"name":"箱","unitType":"B","quantity":"12","allowPoint":true,"defaultUnit":false,"referUnitId":"u-pc"})")));

    struct Case {
        const char* name;
        JsonObject reply;
        QString expected;
    };
    JsonObject otherTenant = unitsTestRow("u-box", "B", "12", QStringLiteral("u-pc"), QStringLiteral("箱"));
    otherTenant.insert(QStringLiteral("tenantId"), 7);
    JsonObject numberQuantity = unitsTestRow("u-box", "B", "12", QStringLiteral("u-pc"), QStringLiteral("箱"));
    numberQuantity.insert(QStringLiteral("quantity"), 12);
    const Case cases[] = {
        {"12.000", unitsTestRow("u-box", "B", "12.000", QStringLiteral("u-pc"), QStringLiteral("箱")), "<passed>"},
        {"number", numberQuantity, "<passed>"},
        {"other quantity", unitsTestRow("u-box", "B", "10", QStringLiteral("u-pc"), QStringLiteral("箱")),
         "unit_verification_mismatch"},
        {"other refer", unitsTestRow("u-box", "B", "12", std::nullopt, QStringLiteral("箱")),
         "unit_verification_mismatch"},
        {"weight", unitsTestRow("u-box", "W", "12", QStringLiteral("u-pc"), QStringLiteral("箱")),
         "unit_verification_mismatch"},
        {"other tenant", otherTenant, "unit_verification_mismatch"},
    };
    for (const Case& c : cases) {
        server.routeSuccess(QStringLiteral("basic/unit/r/load.ajax"), c.reply);
        QString result = QStringLiteral("<passed>");
        try {
            const JsonObject facts = awaitTask(quantity.verify(data, receipt, *context));
            EXPECT_EQ(JsonValue(facts), JsonValue(unitsTestJson(R"({"id":"u-box","verified":true,"factor":"12"})")));
        } catch (const FormatException& error) {
            result = error.message();
        }
        EXPECT_EQ(result, c.expected) << c.name;
    }
    EXPECT_EQ(server.lastRequest(QStringLiteral("basic/unit/r/load.ajax"))->queryValue(QStringLiteral("id")),
              QStringLiteral("u-box"));

    server.routeSuccess(QStringLiteral("basic/unit/r/list.ajax"), JsonObject{{QStringLiteral("dataList"), 3}});
    try {
        awaitTask(quantity.preflight(data, *http));
        FAIL() << "a list without rows passed";
    } catch (const FormatException& error) {
        EXPECT_EQ(error.message(), QStringLiteral("unsupported_unit_list"));
    }
    EXPECT_EQ(server.lastRequest(QStringLiteral("basic/unit/r/list.ajax"))->queryValue(QStringLiteral("pageSize")),
              QStringLiteral("1"));
}

TEST_F(WorkshopUnitsTest, InitializedUnitIsTheOneUnitOfItsTypeAndFactor) {
    const auto gram = initialized.decode(unitsTestJson(R"({"type":"W","baseFactor":"1000"})"));
    const auto piece = initialized.decode(unitsTestJson(R"({"type":"B","baseFactor":"1"})"));
    routeUnits(JsonArray{unitsTestRow("g", "W", "1", std::nullopt, QStringLiteral("克")),
                         unitsTestRow("kg", "W", "1000", QStringLiteral("g"), QStringLiteral("千克")),
                         unitsTestRow("pc", "B", "1", std::nullopt, QStringLiteral("个")),
                         unitsTestRow("set", "B", "1", std::nullopt, QStringLiteral("套"))});
    const RebuildReceipt kg = awaitTask(initialized.create(gram, *context));
    EXPECT_EQ(kg.id(), QStringLiteral("kg"));
    EXPECT_EQ(JsonValue(kg.facts()), JsonValue(unitsTestJson(R"({"type":"W","baseFactor":"1000","unitName":"千克"})")));
    EXPECT_EQ(server.lastRequest(QStringLiteral("basic/unit/r/list.ajax"))->queryValue(QStringLiteral("pageSize")),
              QStringLiteral("100"));
    EXPECT_EQ(server.requestCount(QStringLiteral("basic/unit/w/insert.do")), 0);
    try {
        awaitTask(initialized.create(piece, *context));
        FAIL() << "two counting base units were one";
    } catch (const FormatException& error) {
        EXPECT_EQ(error.message(), QStringLiteral("initialized_unit_not_unique"));
    }
    EXPECT_EQ(awaitTask(initialized.verify(gram, kg, *context)),
              unitsTestJson(R"({"id":"kg","baseFactor":"1000","verified":true})"));

    routeUnits(JsonArray{unitsTestRow("g", "W", "1", std::nullopt, QStringLiteral("克")),
                         unitsTestRow("kg", "W", "100", QStringLiteral("g"), QStringLiteral("千克"))});
    try {
        awaitTask(initialized.verify(gram, kg, *context));
        FAIL() << "a changed unit was confirmed";
    } catch (const FormatException& error) {
        EXPECT_EQ(error.message(), QStringLiteral("initialized_unit_changed"));
    }
    try {
        awaitTask(initialized.create(piece, *context));
        FAIL() << "a missing unit was found";
    } catch (const FormatException& error) {
        EXPECT_EQ(error.message(), QStringLiteral("initialized_unit_not_unique"));
    }
    routeUnits(JsonArray{unitsTestRow("a", "B", "2", QStringLiteral("b"), QStringLiteral("甲")),
                         unitsTestRow("b", "B", "3", QStringLiteral("a"), QStringLiteral("乙"))});
    try {
        awaitTask(initialized.create(piece, *context));
        FAIL() << "a cyclic unit list was used";
    } catch (const FormatException& error) {
        EXPECT_EQ(error.message(), QStringLiteral("cyclic_unit_chain"));
    }
}
