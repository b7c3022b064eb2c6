#include "utils/print/ordinary_excel_profiles.h"
#include "app/utils/template/fake_template_host.h"
#include "utils/errors.h"
#include "utils/json_reader.h"

#include "test_wait.h"

#include <gtest/gtest.h>

namespace {

class OrdinaryExcelProfilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        host = std::make_shared<FakeTemplateHost>();
        host->addUnit(QStringLiteral("pcs"), QStringLiteral("个"));
        host->addUnit(QStringLiteral("box"), QStringLiteral("箱"), QStringLiteral("pcs"), Decimal(12));
        host->addItem(QStringLiteral("I1"), QStringLiteral("齿轮"), QStringLiteral("T9"));
    }

    TemplateMapPtr apply(int profile, const char* json) {
        const ExcelRowTransformer transformer = OrdinaryExcelProfiles::interceptor(profile, host);
        const TemplateMapPtr row = TemplateValue::fromJson(JsonReader::parse(QByteArray(json))).mapPtr();
        return awaitTask(transformer(row));
    }

    static QString text(const TemplateMapPtr& row, const char* key) {
        return row->value(QString::fromUtf8(key)).toText();
    }

    std::shared_ptr<FakeTemplateHost> host;
};

TEST_F(OrdinaryExcelProfilesTest, PricesWithoutTheRightAreBlankedAndUnitsNotChecked) {
    const TemplateMapPtr row = apply(
        104,
        R"({"allocType":"ROT","belongItemId":"I1","singlePrice":"3","totalPrice":"120.5","pricingUnitId":"ghost",
                 "singlePriceUnit":"x","singlePriceUnitName":"x"})");
    for (const char* key : {"singlePrice", "totalPrice", "singlePriceUnit", "singlePriceUnitName"})
        EXPECT_TRUE(row->value(QString::fromUtf8(key)).isNull()) << key;
    EXPECT_EQ(text(row, "itemTypeId"), QStringLiteral("T9"));
}

TEST_F(OrdinaryExcelProfilesTest, PricesWithTheRightAreSignedByMovement) {
    host->rights = {QStringLiteral("biz_order_price_r"), QStringLiteral("biz_purchase_price_r"),
                    QStringLiteral("biz_outsource_price_r")};
    struct ProfilesPriceCase {
        int profile;
        const char* row;
        const char* total;
        const char* unit;
    };
    const ProfilesPriceCase cases[] = {
        {104, R"({"allocType":"ROT","totalPrice":"120.5","pricingUnitId":"box"})", "-120.5", "元/箱(12个)"},
        {104, R"({"allocType":"CO","totalPrice":-8})", "8", "元"},
        {104, R"({"allocType":"CO","totalPrice":""})", "", "元"},
        {105, R"({"allocType":"CGT","totalPrice":5.5})", "-5.5", "元"},
        {105, R"({"allocType":"RG","totalPrice":"-5"})", "5", "元"},
        {106, R"({"allocType":"CWT","totalPrice":"2"})", "-2", "元"},
        {106, R"({"allocType":"RWT","totalPrice":"2"})", "-2", "元"},
        {106, R"({"allocType":"RW","totalPrice":"-2","pricingUnitId":"pcs"})", "2", "元/个"},
    };
    for (const ProfilesPriceCase& c : cases) {
        SCOPED_TRACE(c.row);
        const TemplateMapPtr row = apply(c.profile, c.row);
        EXPECT_EQ(text(row, "totalPrice"), QString::fromUtf8(c.total));
        EXPECT_EQ(text(row, "singlePriceUnit"), QString::fromUtf8(c.unit));
        EXPECT_EQ(text(row, "singlePriceUnitName"), QString::fromUtf8(c.unit));
    }
    // With the right, the price unit's chain must hold.
    host->addUnit(QStringLiteral("loop"), QStringLiteral("圈"), QStringLiteral("loop"), Decimal(2));
    try {
        apply(104, R"({"allocType":"CO","totalPrice":"1","pricingUnitId":"loop"})");
        FAIL();
    } catch (const StateError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Invalid ordinary export unit chain"));
    }
}

TEST_F(OrdinaryExcelProfilesTest, OrdersProcessRecordsAndStock) {
    TemplateMapPtr row =
        apply(101, R"({"itemId":"I1","realAmount":"10","actualAmount":"2.5","singlePrice":"9"})");
    EXPECT_EQ(text(row, "watingAmount"), QStringLiteral("7.5"));
    EXPECT_EQ(text(row, "itemTypeId"), QStringLiteral("T9"));
    EXPECT_TRUE(row->value(QStringLiteral("singlePrice")).isNull());
    row = apply(101, R"({"itemId":"I1","realAmount":"10"})");
    EXPECT_FALSE(row->contains(QStringLiteral("watingAmount")));

    host->rights = {QStringLiteral("biz_product_price_r")};
    row = apply(102, R"({"realAmount":"30","unitId":"box","singlePrice":"1","priceAmount":"2"})");
    EXPECT_EQ(text(row, "number"), QStringLiteral("2.5"));
    EXPECT_EQ(text(row, "singlePrice"), QStringLiteral("1"));
    row = apply(102, R"({"unitId":""})");
    EXPECT_FALSE(row->contains(QStringLiteral("number")));

    row = apply(
        112,
        R"({"itemIds":["I1","I2"],"needAmount":"5","safeAmount":"2","availableStockAmount":"4","stockAmount":"6"})");
    EXPECT_EQ(text(row, "itemId"), QStringLiteral("I1"));
    EXPECT_EQ(text(row, "itemTypeId"), QStringLiteral("T9"));
    EXPECT_EQ(text(row, "lackedAmount"), QStringLiteral("3"));
    EXPECT_EQ(text(row, "distributedAmount"), QStringLiteral("-2"));
    row = apply(112, R"({})");
    EXPECT_EQ(text(row, "lackedAmount"), QStringLiteral("0"));
    EXPECT_EQ(text(row, "distributedAmount"), QStringLiteral("0"));
}

TEST_F(OrdinaryExcelProfilesTest, FailuresEndTheExport) {
    struct ProfilesFailureCase {
        int profile;
        const char* row;
        const char* message;  // empty: any failure
    };
    const ProfilesFailureCase cases[] = {
        {102, R"({"realAmount":"1","unitId":""})", "Missing ordinary process quantity unit"},
        {102, R"({"realAmount":"1"})", "Missing ordinary process quantity unit"},
        {113, R"({})", "Unknown ordinary exporter"},
        {103, R"({"belongItemId":3})", ""},
        {103, R"({"belongItemId":"nope"})", ""},
        {101, R"({"itemId":"I1","realAmount":10,"actualAmount":"1"})", ""},
        {101, R"({"itemId":"I1","realAmount":"x","actualAmount":"1"})", ""},
        {112, R"({"itemIds":[]})", ""},
    };
    for (const ProfilesFailureCase& c : cases) {
        SCOPED_TRACE(c.row);
        try {
            apply(c.profile, c.row);
            ADD_FAILURE() << "accepted";
        } catch (const TarnoError& e) {
            if (*c.message) {
                EXPECT_EQ(e.message(), QString::fromUtf8(c.message));
            }
        }
    }
    // Rows without the optional key pass untouched.
    EXPECT_FALSE(apply(107, R"({"v":1})")->contains(QStringLiteral("itemTypeId")));
}

TEST(OrdinaryExcelProfiles, TotalPriceAndPriceUnitRules) {
    const auto unitName = [](const std::optional<QString>& id) {
        return *id == u"u" ? QStringLiteral("kg") : QString();
    };
    EXPECT_EQ(OrdinaryExcelProfiles::allocationExportPriceUnit(QStringLiteral("u"), unitName),
              QStringLiteral("元/kg"));
    EXPECT_EQ(OrdinaryExcelProfiles::allocationExportPriceUnit(QStringLiteral("v"), unitName),
              QStringLiteral("元"));
    EXPECT_EQ(OrdinaryExcelProfiles::allocationExportPriceUnit(std::nullopt, unitName), QStringLiteral("元"));
    EXPECT_FALSE(OrdinaryExcelProfiles::allocationExportTotalPrice(TemplateValue(), true));
    EXPECT_FALSE(OrdinaryExcelProfiles::allocationExportTotalPrice(QString(), true));
    EXPECT_FALSE(OrdinaryExcelProfiles::allocationExportTotalPrice(true, true));
    EXPECT_EQ(*OrdinaryExcelProfiles::allocationExportTotalPrice(Decimal(-3), false), Decimal(3));
    EXPECT_EQ(*OrdinaryExcelProfiles::allocationExportTotalPrice(qint64(4), true), Decimal(-4));
}

}  // namespace
