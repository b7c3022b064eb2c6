#include "model/machine_status/machine_area_layout_vo.h"
#include "model/machine_status/machine_area_region_vo.h"
#include "model/machine_status/shelf_layout_group_vo.h"
#include "utils/errors.h"
#include "utils/json_reader.h"
#include "utils/json_writer.h"

#include <gtest/gtest.h>

namespace {

template <class T>
std::string machineStatusRecordsRoundTrip(const char* json) {
    return JsonWriter::write(T::fromJson(JsonReader::parse(QByteArray(json))).toJson()).toStdString();
}

TEST(MachineStatusRecords, EmptyObjectsWriteEveryKeyWithDefaults) {
    EXPECT_EQ(machineStatusRecordsRoundTrip<MachineAreaLayoutVo>("{}"),
              R"({"factoryAreaId":null,"canvasWidth":2000,"canvasHeight":1200,"gateDirection":"south"})");
    EXPECT_EQ(
        machineStatusRecordsRoundTrip<MachineAreaRegionVo>("{}"),
        R"({"id":null,"factoryAreaId":null,"name":null,"layoutX":null,"layoutY":null,"layoutWidth":null,"layoutHeight":null,"colorHex":null,"orderby":null})");
    EXPECT_EQ(
        machineStatusRecordsRoundTrip<ShelfLayoutGroupVo>("{}"),
        R"({"id":null,"tenantId":null,"factoryAreaId":null,"warehsId":null,"name":null,"prefix":null,"layoutX":null,"layoutY":null,"layoutWidth":null,"layoutHeight":null,"columnCount":1,"rowCount":1,"startColumn":1,"startRow":1,"reverseColumns":false,"reverseRows":false,"rowFirst":false,"cellGap":null,"orderby":null,"sts":null})");
}

TEST(MachineStatusRecords, FullObjectsKeepTheirValuesInOrder) {
    const char* layout =
        R"({"factoryAreaId":"FA1","canvasWidth":1600.5,"canvasHeight":900,"gateDirection":"east"})";
    EXPECT_EQ(machineStatusRecordsRoundTrip<MachineAreaLayoutVo>(layout), layout);
    const char* region =
        R"({"id":"r1","factoryAreaId":"FA1","name":"装配区","layoutX":10.5,"layoutY":20,"layoutWidth":300,"layoutHeight":120.25,"colorHex":"#FF8800","orderby":3})";
    EXPECT_EQ(machineStatusRecordsRoundTrip<MachineAreaRegionVo>(region), region);
    const char* group =
        R"({"id":"g1","tenantId":7,"factoryAreaId":"FA1","warehsId":"W1","name":"货架A","prefix":"A","layoutX":1,"layoutY":2,"layoutWidth":3,"layoutHeight":4,"columnCount":5,"rowCount":3,"startColumn":2,"startRow":0,"reverseColumns":true,"reverseRows":true,"rowFirst":true,"cellGap":4.5,"orderby":2,"sts":"Y"})";
    EXPECT_EQ(machineStatusRecordsRoundTrip<ShelfLayoutGroupVo>(group), group);
}

TEST(MachineStatusRecords, NumbersCrossBetweenIntegerAndFloatingPoint) {
    const MachineAreaRegionVo region =
        MachineAreaRegionVo::fromJson(JsonReader::parse(QByteArray(R"({"orderby":2.7,"layoutX":12})")));
    EXPECT_EQ(region.orderby, 2);
    EXPECT_EQ(region.layoutX, 12.0);
    const ShelfLayoutGroupVo group =
        ShelfLayoutGroupVo::fromJson(JsonReader::parse(QByteArray(R"({"columnCount":4.9,"rowCount":null})")));
    EXPECT_EQ(group.columnCount, 4);
    EXPECT_EQ(group.rowCount, 1);
}

TEST(MachineStatusRecords, WrongTypesFailTheRead) {
    const char* layouts[] = {R"({"canvasWidth":"2000"})", R"({"gateDirection":1})", R"({"factoryAreaId":5})",
                             "[]"};
    for (const char* json : layouts)
        EXPECT_THROW(MachineAreaLayoutVo::fromJson(JsonReader::parse(QByteArray(json))), FormatException)
            << json;
    const char* regions[] = {R"({"orderby":"2"})", R"({"colorHex":255})", R"({"layoutWidth":true})"};
    for (const char* json : regions)
        EXPECT_THROW(MachineAreaRegionVo::fromJson(JsonReader::parse(QByteArray(json))), FormatException)
            << json;
    const char* groups[] = {R"({"rowFirst":"true"})", R"({"columnCount":"3"})", R"({"tenantId":"7"})",
                            R"({"cellGap":"1"})"};
    for (const char* json : groups)
        EXPECT_THROW(ShelfLayoutGroupVo::fromJson(JsonReader::parse(QByteArray(json))), FormatException)
            << json;
}

}  // namespace
