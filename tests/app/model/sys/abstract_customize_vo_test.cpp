#include "model/sys/abstract_customize_vo.h"
#include "app/model/sys/record_test_util.h"
#include "utils/errors.h"

#include <gtest/gtest.h>

namespace {

TEST(AbstractCustomizeVo, SettingNothingCreatesAnEmptyMap) {
    AbstractCustomizeVoImpl vo;
    vo.setValue(QStringLiteral("color"), JsonValue());
    ASSERT_TRUE(vo.customizeProps.has_value());
    EXPECT_TRUE(vo.customizeProps->isEmpty());
    EXPECT_TRUE(vo.getValue(QStringLiteral("color")).isNull());
    EXPECT_TRUE(AbstractCustomizeVoImpl().getValue(QStringLiteral("color")).isNull());
}

TEST(AbstractCustomizeVo, SetValueStoresAndNullRemoves) {
    AbstractCustomizeVoImpl vo;
    vo.setValue(QStringLiteral("a"), JsonValue(QStringLiteral("x")));
    vo.setValue(QStringLiteral("b"), JsonValue(true));
    EXPECT_EQ(writeJson(JsonValue(*vo.customizeProps)), QStringLiteral(R"({"a":"x","b":true})"));
    vo.setValue(QStringLiteral("a"), JsonValue());
    EXPECT_EQ(writeJson(JsonValue(*vo.customizeProps)), QStringLiteral(R"({"b":true})"));
}

TEST(AbstractCustomizeVo, DecimalsTravelAsText) {
    AbstractCustomizeVoImpl vo;
    vo.setDecimalValue(QStringLiteral("weight"), Decimal::parse(u"12.50"));
    EXPECT_EQ(vo.getValue(QStringLiteral("weight")).toString(), QStringLiteral("12.5"));
    EXPECT_EQ(vo.getDecimalValue(QStringLiteral("weight")), Decimal::parse(u"12.5"));
    vo.setDecimalValue(QStringLiteral("negative"), Decimal::parse(u"-0.250"));
    EXPECT_EQ(vo.getValue(QStringLiteral("negative")).toString(), QStringLiteral("-0.25"));
    vo.setDecimalValue(QStringLiteral("weight"), std::nullopt);
    EXPECT_FALSE(vo.customizeProps->contains(u"weight"));
    EXPECT_EQ(vo.getDecimalValue(QStringLiteral("weight")), std::nullopt);
}

TEST(AbstractCustomizeVo, DecimalOfOtherStoredValues) {
    AbstractCustomizeVoImpl vo;
    vo.setValue(QStringLiteral("text"), JsonValue(QStringLiteral("abc")));
    EXPECT_EQ(vo.getDecimalValue(QStringLiteral("text")), std::nullopt);
    vo.setValue(QStringLiteral("number"), JsonValue(3));
    EXPECT_THROW(vo.getDecimalValue(QStringLiteral("number")), FormatException);
}

}  // namespace
