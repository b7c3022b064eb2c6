#include "model/qum/safety_stock_vo.h"
#include "utils/errors.h"
#include "utils/json_reader.h"
#include "utils/json_writer.h"

#include <gtest/gtest.h>

namespace {

JsonValue safetyStockJson(const char* text) {
    return JsonReader::parse(QByteArray(text));
}

TEST(SafetyStockRecords, RoundTripLeavesAbsentMembersOut) {
    const char* text =
        R"({"lackedAmount":"12.5","nodeId":"N1","unitFactor":"12","revision":7,"participating":true,)"
        R"("participation":"PARTICIPATING","setting":{"id":"S1","number":"2","unitId":"box","amount":"24","revision":3},)"
        R"("activeRound":{"id":"R1","mode":"UNTIL_DATE","deadline":"2024-06-01","requestKey":"k1"},)"
        R"("consumers":[{"id":"I1","name":"齿轮箱","realRootId":"N9"}],"rounds":[]})";
    EXPECT_EQ(JsonWriter::write(SafetyStockVo::fromJson(safetyStockJson(text)).toJson()),
              QString::fromUtf8(text));
}

TEST(SafetyStockRecords, DecimalsMustBeTexts) {
    EXPECT_THROW(SafetyStockVo::fromJson(safetyStockJson(R"({"lackedAmount":12.5})")), FormatException);
    EXPECT_THROW(SafetyStockRoundVo::fromJson(safetyStockJson(R"({"memo":5})")), FormatException);
    EXPECT_EQ(SafetyStockVo::fromJson(safetyStockJson(R"({"revision":4.0})")).revision, 4);
    const SafetyStockResultVo result =
        SafetyStockResultVo::fromJson(safetyStockJson(R"({"requestKey":"k","rows":[{"nodeId":"N1"}]})"));
    ASSERT_TRUE(result.rows);
    EXPECT_EQ(result.rows->size(), 1u);
}

}  // namespace
