// JSON reading and writing of the local master-data records, through the reader by namespace.
#include "app/model/sys/record_test_util.h"
#include "model/basic/local/attri_vo.h"
#include "model/basic/local/customer_vo.h"
#include "model/basic/local/machine_type_vo.h"
#include "model/basic/local/machine_vo.h"
#include "model/basic/local/partner_vo.h"
#include "model/basic/local/process_template_vo.h"
#include "model/basic/local/shelf_vo.h"
#include "model/basic/local/supplier_vo.h"
#include "model/basic/local/team_vo.h"
#include "model/basic/local/tooling_vo.h"
#include "model/basic/local/unit_vo.h"
#include "model/biz/item_vo.h"
#include "model/biz/process/bom_local_vo.h"
#include "model/sys/basic_local_vo.h"
#include "model/sys/role_vo.h"
#include "model/sys/user_node_vo.h"
#include "utils/errors.h"

#include <gtest/gtest.h>

namespace {

struct RoundTrip {
    const char* ns;
    const char* input;
    // Expected output; nullptr when it equals the input byte for byte.
    const char* expected;
};

// Every key in writer order with a value of its type; then the empty object, which
// must come back with every key and null (or the record's default).
const RoundTrip
    kRoundTrips[] =
        {
            {"factoryArea",
             R"({"createByAi":true,"id":"fa1","tenantId":7,"name":"一车间","orderby":2,"sts":"Y","createUserId":"u1","createDate":"2024-03-05 08:07:00"})",
             nullptr},
            {"factoryArea", "{}",
             R"({"createByAi":null,"id":null,"tenantId":null,"name":null,"orderby":null,"sts":null,"createUserId":null,"createDate":null})"},
            {"managedArea",
             R"({"createByAi":false,"id":"ma1","tenantId":7,"name":"仓库","managerId":"u1","coManagerIds":["u2","u3"],"sts":"Y","type":"H","createUserId":"u1","createDate":"d"})",
             nullptr},
            {"managedArea", "{}",
             R"({"createByAi":null,"id":null,"tenantId":null,"name":null,"managerId":null,"coManagerIds":null,"sts":null,"type":null,"createUserId":null,"createDate":null})"},
            {"shelf",
             R"({"createByAi":null,"id":"s1","tenantId":7,"name":"A-01","sts":"Y","warehsId":"ma1","factoryAreaId":"fa1","layoutGroupId":"g1","layoutRow":1,"layoutColumn":2,"layoutX":12.5,"layoutY":-3,"layoutWidth":40,"layoutHeight":0.25,"layoutOrderby":3,"tagList":[{"tagNo":"04A1B2C3D4E5F6","realAmount":"12.5"}],"createUserId":"u1","createDate":"d"})",
             nullptr},
            {"shelf", "{}",
             R"({"createByAi":null,"id":null,"tenantId":null,"name":null,"sts":null,"warehsId":null,"factoryAreaId":null,"layoutGroupId":null,"layoutRow":null,"layoutColumn":null,"layoutX":null,"layoutY":null,"layoutWidth":null,"layoutHeight":null,"layoutOrderby":null,"tagList":null,"createUserId":null,"createDate":null})"},
            {"machineType",
             R"({"createByAi":true,"id":"mt1","tenantId":7,"name":"冲床","layoutWidth":120,"layoutHeight":80.5,"sts":"Y","createUserId":"u1","createDate":"d"})",
             nullptr},
            {"machineType", R"({"extra":1,"name":"冲床","id":"mt1"})",
             R"({"createByAi":null,"id":"mt1","tenantId":null,"name":"冲床","layoutWidth":null,"layoutHeight":null,"sts":null,"createUserId":null,"createDate":null})"},
            {"machine",
             R"({"createByAi":false,"id":"m1","tenantId":7,"factoryAreaId":"fa1","managedAreaId":"ma1","machineTypeId":"mt1","name":"M-01","modelNumber":"X200","location":"北墙","layoutX":12,"layoutY":30.5,"productionStatus":"running","healthStatus":"fault","maintenanceCycleDays":30,"lastMaintenanceDate":"2024-03-01","memo":"备注","productSts":"P","sts":"Y","relationUsers":["u1"],"createUserId":"u1","createDate":"d"})",
             nullptr},
            {"machine", R"({"maintenanceCycleDays":30.9,"tenantId":7.99,"layoutX":12.0})",
             R"({"createByAi":null,"id":null,"tenantId":7,"factoryAreaId":null,"managedAreaId":null,"machineTypeId":null,"name":null,"modelNumber":null,"location":null,"layoutX":12,"layoutY":null,"productionStatus":null,"healthStatus":null,"maintenanceCycleDays":30,"lastMaintenanceDate":null,"memo":null,"productSts":null,"sts":null,"relationUsers":null,"createUserId":null,"createDate":null})"},
            {"tooling",
             R"({"id":"t1","tenantId":7,"name":"模具","sts":"Y","disassemblyRequired":true,"memo":null,"createUserId":"u1","createDate":"d","compatibleMachineTypes":[{"createByAi":null,"id":"mt1","tenantId":7,"name":"冲床","layoutWidth":null,"layoutHeight":null,"sts":"Y","createUserId":null,"createDate":null},{"createByAi":null,"id":"mt2","tenantId":7,"name":"折弯机","layoutWidth":1.5,"layoutHeight":2,"sts":"N","createUserId":null,"createDate":null}]})", nullptr},
            {"tooling", R"({"compatibleMachineTypes":[{"id":"mt1"}]})",
             R"({"id":null,"tenantId":null,"name":null,"sts":null,"disassemblyRequired":null,"memo":null,"createUserId":null,"createDate":null,"compatibleMachineTypes":[{"createByAi":null,"id":"mt1","tenantId":null,"name":null,"layoutWidth":null,"layoutHeight":null,"sts":null,"createUserId":null,"createDate":null}]})"},
            {"employeType",
             R"({"createByAi":null,"id":"et1","tenantId":7,"name":"操作工","sts":"Y","createUserId":"u1","createDate":"d"})",
             nullptr},
            {"team", "{}",
             R"({"createByAi":null,"id":null,"tenantId":null,"name":null,"sts":null,"createUserId":null,"createDate":null})"},
            {"series",
             R"({"createByAi":true,"id":"is1","tenantId":7,"name":"系列","sts":"N","createUserId":"u1","createDate":"d"})",
             nullptr},
            {"materialSeries",
             R"({"createByAi":true,"id":"ms1","tenantId":7,"name":"钢材","sts":"Y","createUserId":"u1","createDate":"d"})",
             nullptr},
            {"materialType",
             R"({"createByAi":true,"id":"mty1","tenantId":7,"name":"板材","sts":"Y","createUserId":"u1","createDate":"d"})",
             nullptr},
            {"employe",
             R"({"createByAi":null,"id":"e1","tenantId":7,"name":"张三","employeTypes":["et1","et2"],"relationUserId":"u9","teamId":"tm1","sts":"Y","createUserId":"u1","createDate":"d"})",
             nullptr},
            {"material",
             R"({"id":"mat1","tenantId":7,"name":"冷轧板","sts":"Y","unitId":"un1","seriesId":"ms1","typeId":"mty1","spec":"1.0mm","memo":"m","createUserId":"u1","createDate":"d"})",
             nullptr},
            {"material", R"({"createByAi":true})",
             R"({"id":null,"tenantId":null,"name":null,"sts":null,"unitId":null,"seriesId":null,"typeId":null,"spec":null,"memo":null,"createUserId":null,"createDate":null})"},
            {"attribute",
             R"({"createByAi":null,"id":"a1","tenantId":7,"name":"颜色","sts":"Y","createUserId":"u1","createDate":"d","attriValIds":["v1"],"attriValList":[{"createByAi":null,"id":"v1","attriId":"a1","tenantId":7,"name":"红","sts":"Y","createUserId":null,"createDate":null}]})",
             nullptr},
            {"attriVal", "{}",
             R"({"createByAi":null,"id":null,"attriId":null,"tenantId":null,"name":null,"sts":null,"createUserId":null,"createDate":null})"},
            {"customer",
             R"({"createByAi":null,"deliveryMode":"batch","id":"c1","tenantId":7,"name":"客户甲","sts":"Y","createUserId":"u1","createDate":"d"})",
             nullptr},
            {"customer", R"({"effectiveDeliveryMode":"whole","deliveryMode":null,"id":"c1"})",
             R"({"createByAi":null,"id":"c1","tenantId":null,"name":null,"sts":null,"createUserId":null,"createDate":null})"},
            {"supplier",
             R"({"createByAi":true,"id":"sp1","tenantId":7,"name":"供应商","relationUserId":"u5","sts":"Y","createUserId":"u1","createDate":"d"})",
             nullptr},
            {"partner", "{}",
             R"({"createByAi":null,"id":null,"tenantId":null,"name":null,"relationUserId":null,"sts":null,"createUserId":null,"createDate":null})"},
            {"processTemplate",
             R"({"createByAi":null,"id":"pt1","tenantId":7,"name":"冲压","versionCode":"3","configurationRevision":"r9","sts":"Y","systemTmp":false,"processList":[{"id":"p1","name":"下料"},{"id":"p2","name":"冲孔","unitPrice":"0.5"}],"createUserId":"u1","createDate":"d"})",
             nullptr},
            {"processTemplate", "{}",
             R"({"createByAi":null,"id":null,"tenantId":null,"name":null,"versionCode":null,"configurationRevision":null,"sts":null,"systemTmp":null,"processList":null,"createUserId":null,"createDate":null})"},
            {"unit",
             R"({"createByAi":false,"id":"box","tenantId":7,"unitType":"B","name":"箱","defaultUnit":true,"allowPoint":false,"quantity":"12","referUnitId":"pc","sts":"Y","createDate":"d1","createUserId":"u1","modifyDate":"d2","modifyUserId":"u2"})",
             nullptr},
            {"unit",
             R"({"quantity":"12.50","unitType":null})", R"({"createByAi":null,"id":null,"tenantId":null,"unitType":"B","name":null,"defaultUnit":false,"allowPoint":false,"quantity":"12.5","referUnitId":null,"sts":null,"createDate":null,"createUserId":null,"modifyDate":null,"modifyUserId":null})"},
            {"unit", R"({"quantity":"1.2e3"})",
             R"({"createByAi":null,"id":null,"tenantId":null,"unitType":"B","name":null,"defaultUnit":false,"allowPoint":false,"quantity":"1200","referUnitId":null,"sts":null,"createDate":null,"createUserId":null,"modifyDate":null,"modifyUserId":null})"},
            {"unit", R"({"quantity":"0.000100"})",
             R"({"createByAi":null,"id":null,"tenantId":null,"unitType":"B","name":null,"defaultUnit":false,"allowPoint":false,"quantity":"0.0001","referUnitId":null,"sts":null,"createDate":null,"createUserId":null,"modifyDate":null,"modifyUserId":null})"},
            {"user",
             R"({"id":"u1","username":"13800000000","name":"李四","useDays":12,"sts":"Y","roleIds":["r1"],"lastLogin":"2024-03-05","tenantId":7,"groupId":"g","lastJoinDate":"d1","joinUserId":"u0","lastLeaveDate":null,"leaveUserId":null})",
             nullptr},
            {"role",
             R"({"id":"r1","name":"admin","nameCn":"管理员","memo":null,"type":"S","sts":"Y","required":"N","tenantId":7,"resourceIds":["biz_task_r"],"resourceList":[{"id":"biz_task_r","name":"task","nameCn":"任务","lvl":2,"nameModule":"biz","versionCode":1}]})",
             nullptr},
            {"role", R"({"resourceList":[{"id":"x","name":"n","nameCn":"c"}]})",
             R"({"id":null,"name":null,"nameCn":null,"memo":null,"type":null,"sts":null,"required":null,"tenantId":null,"resourceIds":null,"resourceList":[{"id":"x","name":"n","nameCn":"c","lvl":null,"nameModule":null,"versionCode":null}]})"},
};

TEST(LocalRecordJson, GoldenRoundTripsThroughTheReaderByNamespace) {
    for (const RoundTrip& c : kRoundTrips) {
        SCOPED_TRACE(std::string(c.ns) + " " + c.input);
        const BasicLocalVoPtr record =
            BasicLocalVo::fromJsonByNamespace(QString::fromUtf8(c.ns), parseJson(QString::fromUtf8(c.input)));
        ASSERT_TRUE(record);
        EXPECT_EQ(writeJson(record->toJson()), QString::fromUtf8(c.expected ? c.expected : c.input));
    }
}

TEST(LocalRecordJson, ReaderByNamespaceBuildsTheNamedRecord) {
    const JsonValue empty = parseJson(QStringLiteral("{}"));
    EXPECT_TRUE(
        std::dynamic_pointer_cast<UnitVo>(BasicLocalVo::fromJsonByNamespace(QStringLiteral("unit"), empty)));
    EXPECT_TRUE(std::dynamic_pointer_cast<SupplierVo>(
        BasicLocalVo::fromJsonByNamespace(QStringLiteral("supplier"), empty)));
    EXPECT_TRUE(std::dynamic_pointer_cast<PartnerVo>(
        BasicLocalVo::fromJsonByNamespace(QStringLiteral("partner"), empty)));
    EXPECT_FALSE(std::dynamic_pointer_cast<PartnerVo>(
        BasicLocalVo::fromJsonByNamespace(QStringLiteral("supplier"), empty)));
    EXPECT_TRUE(std::dynamic_pointer_cast<UserNodeVo>(
        BasicLocalVo::fromJsonByNamespace(QStringLiteral("user"), empty)));
    EXPECT_TRUE(
        std::dynamic_pointer_cast<RoleVo>(BasicLocalVo::fromJsonByNamespace(QStringLiteral("role"), empty)));

    const QStringList names = BasicLocalVo::readerNamespaces();
    for (const char* ns :
         {"user",        "role",        "attribute",   "attriVal",       "series",       "unit",
          "material",    "partner",     "team",        "materialSeries", "materialType", "customer",
          "supplier",    "managedArea", "factoryArea", "shelf",          "employe",      "employeType",
          "machineType", "machine",     "tooling",     "processTemplate"})
        EXPECT_TRUE(names.contains(QString::fromUtf8(ns))) << ns;
}

TEST(LocalRecordJson, UnknownNamespaceIsUnsupported) {
    for (const QString& ns : {QStringLiteral("Machine"), QStringLiteral(""), QStringLiteral("machines")}) {
        try {
            BasicLocalVo::fromJsonByNamespace(ns, parseJson(QStringLiteral("{}")));
            ADD_FAILURE() << ns.toStdString();
        } catch (const UnsupportedError& e) {
            EXPECT_EQ(e.message(), QStringLiteral("Unsupported namespace: ") + ns);
        }
    }
}

TEST(LocalRecordJson, ReadersRegisteredElsewhereJoinTheTable) {
    // Items and bill-of-materials entries keep their code beside the other business
    // records; the table names them explicitly, so they cannot drop out of a build.
    const QStringList before = BasicLocalVo::readerNamespaces();
    EXPECT_TRUE(before.contains(QStringLiteral("item")));
    EXPECT_TRUE(before.contains(QStringLiteral("bom")));
    EXPECT_EQ(before.size(), 24);
    const auto item = BasicLocalVo::fromJsonByNamespace(QStringLiteral("item"),
                                                        parseJson(QStringLiteral(R"({"id":"i-1"})")));
    ASSERT_TRUE(std::dynamic_pointer_cast<ItemVo>(item));
    EXPECT_EQ(item->id, QStringLiteral("i-1"));
    const auto bom = BasicLocalVo::fromJsonByNamespace(QStringLiteral("bom"),
                                                       parseJson(QStringLiteral(R"({"id":"b-1"})")));
    ASSERT_TRUE(std::dynamic_pointer_cast<BomLocalVo>(bom));
    EXPECT_EQ(bom->id, QStringLiteral("b-1"));
    // Reading changes nothing: the table is the same on every run, in any order.
    EXPECT_EQ(BasicLocalVo::readerNamespaces(), before);
}

struct BadRead {
    const char* ns;
    const char* input;
};

// A value of the wrong JSON type fails the whole read.
const BadRead kBadReads[] = {
    {"team", R"({"tenantId":"7"})"},
    {"team", R"({"createByAi":"true"})"},
    {"team", R"({"name":12})"},
    {"team", "[]"},
    {"team", "null"},
    {"unit", R"({"quantity":12})"},
    {"unit", R"({"quantity":"abc"})"},
    {"unit", R"({"quantity":""})"},
    {"unit", R"({"unitType":1})"},
    {"unit", R"({"defaultUnit":"true"})"},
    {"machine", R"({"layoutX":"12"})"},
    {"machine", R"({"maintenanceCycleDays":true})"},
    {"machine", R"({"relationUsers":"u1"})"},
    {"employe", R"({"employeTypes":[1]})"},
    {"employe", R"({"employeTypes":[null]})"},
    {"managedArea", R"({"coManagerIds":{"a":"b"}})"},
    {"tooling", R"({"compatibleMachineTypes":[1]})"},
    {"tooling", R"({"compatibleMachineTypes":[{"tenantId":"x"}]})"},
    {"attribute", R"({"attriValList":[null]})"},
    {"shelf", R"({"tagList":[1]})"},
    {"shelf", R"({"tagList":{}})"},
    {"processTemplate", R"({"processList":["x"]})"},
    {"processTemplate", R"({"systemTmp":"Y"})"},
    {"customer", R"({"effectiveDeliveryMode":3})"},
    {"customer", R"({"deliveryMode":false})"},
    {"user", R"({"roleIds":[true]})"},
    {"user", R"({"useDays":"12"})"},
    {"role", R"({"resourceList":[{"id":"a","name":"b"}]})"},
    {"role", R"({"resourceList":[{"id":"a","name":"b","nameCn":null}]})"},
    {"role", R"({"resourceIds":[1]})"},
};

TEST(LocalRecordJson, WrongTypesFailTheRead) {
    for (const BadRead& c : kBadReads) {
        SCOPED_TRACE(std::string(c.ns) + " " + c.input);
        EXPECT_THROW(
            BasicLocalVo::fromJsonByNamespace(QString::fromUtf8(c.ns), parseJson(QString::fromUtf8(c.input))),
            FormatException);
    }
}

TEST(LocalRecordJson, RealAndIntegerFieldsAsRead) {
    const MachineVo machine =
        MachineVo::fromJson(parseJson(QStringLiteral(R"({"layoutX":12,"maintenanceCycleDays":30.9})")));
    EXPECT_EQ(machine.layoutX, 12.0);
    EXPECT_EQ(machine.maintenanceCycleDays, 30);

    const ShelfVo shelf = ShelfVo::fromJson(parseJson(QStringLiteral(R"({"tagList":null})")));
    EXPECT_FALSE(shelf.tagList.has_value());
    EXPECT_TRUE(writeJson(shelf.toJson()).contains(QStringLiteral(R"("tagList":null)")));
}

TEST(LocalRecordJson, CustomerWritesDeliveryModeOnlyWhenSet) {
    CustomerVo customer;
    customer.id = QStringLiteral("c1");
    EXPECT_FALSE(writeJson(customer.toJson()).contains(QStringLiteral("deliveryMode")));
    customer.deliveryMode = QString();
    EXPECT_TRUE(writeJson(customer.toJson()).contains(QStringLiteral(R"("deliveryMode":"")")));
}

TEST(LocalRecordJson, SupplierAndPartnerWriteTheSameJson) {
    const QString input = QStringLiteral(
        R"({"createByAi":true,"id":"x","tenantId":3,"name":"n","relationUserId":"u","sts":"Y"})");
    EXPECT_EQ(writeJson(SupplierVo::fromJson(parseJson(input)).toJson()),
              writeJson(PartnerVo::fromJson(parseJson(input)).toJson()));
}

TEST(LocalRecordJson, ProcessTemplateDisplayName) {
    ProcessTemplateVo t;
    EXPECT_EQ(t.vname(), QString());
    t.name = QStringLiteral("冲压");
    EXPECT_EQ(t.vname(), QStringLiteral("冲压"));
    t.versionCode = QStringLiteral("3");
    EXPECT_EQ(t.vname(), QStringLiteral("冲压v3"));
    t.name.reset();
    EXPECT_EQ(t.vname(), QStringLiteral("v3"));
}

TEST(LocalRecordJson, DefaultDisplayNameIsTheName) {
    TeamVo team;
    EXPECT_EQ(team.vname(), QString());
    team.name = QStringLiteral("甲班");
    EXPECT_EQ(team.vname(), QStringLiteral("甲班"));
}

TEST(LocalRecordJson, AttributeCopyIsABlankRow) {
    const AttriVo source = AttriVo::fromJson(parseJson(QStringLiteral(
        R"({"id":"a1","name":"颜色","tenantId":7,"sts":"Y","attriValIds":["v1"],"attriValList":[{"id":"v1"}]})")));
    const AttriVo copy = source.copy();
    EXPECT_EQ(writeJson(copy.toJson()), writeJson(AttriVo().toJson()));
    EXPECT_FALSE(copy.id || copy.name || copy.attriValIds || copy.attriValList);
}

TEST(LocalRecordJson, CopyThroughJsonGivesASeparateRecord) {
    UnitVo unit = UnitVo::fromJson(parseJson(QStringLiteral(R"({"id":"box","quantity":"12","name":"箱"})")));
    UnitVo copy = UnitVo::fromJson(unit.toJson());
    copy.name = QStringLiteral("盒");
    EXPECT_EQ(unit.name, QStringLiteral("箱"));
    EXPECT_EQ(copy.quantity, Decimal(12));
}

}  // namespace
