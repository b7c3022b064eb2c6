// JSON of the user, tenant, right and dictionary records.
#include "app/model/sys/record_test_util.h"
#include "model/sys/auth_key_domain_vo.h"
#include "model/sys/dictionary_key.h"
#include "model/sys/dictionary_vo.h"
#include "model/sys/prop_define_vo.h"
#include "model/sys/resource_vo.h"
#include "model/sys/tenant_vo.h"
#include "model/sys/user_detail_vo.h"
#include "model/sys/user_join_vo.h"
#include "utils/errors.h"

#include <gtest/gtest.h>

namespace {

const char kTenant[] =
    R"({"id":7,"code":"T7","city":"苏州","name":"甲厂","channel":"web","channelFlag":"Y","balance":12.5,"lastLogin":"2024-03-05","peopNum":20,"version":3,"androidVersionId":1,"iosVersionId":2,"createDate":"d","createDateTime":"dt","createUserId":"u0","createUser":{"id":"u0","username":"138","name":"王五","useDays":1,"sts":"Y","roleIds":null,"lastLogin":null,"tenantId":7,"groupId":null,"lastJoinDate":null,"joinUserId":null,"lastLeaveDate":null,"leaveUserId":null},"configuration":{"biz_send_anywhere_allow":false,"qum_process_visible_fields":["name","memo"]},"orderby":1,"supporterId":"s1","agentSupporterId":"s2","clearAllow":"Y"})";

const char kPropDefine[] =
    R"({"id":5,"location":"item_content","vname":"颜色","prop":"color","valueProp":null,"propType":"dictionary","parameter":"item_color","secProp":null,"secValueProp":null,"required":true,"search":false,"form":true,"list":false,"width":1.5,"listWidth":120})";

TEST(SysRecordJson, TenantRoundTrip) {
    EXPECT_EQ(writeJson(TenantVo::fromJson(parseJson(QString::fromUtf8(kTenant))).toJson()),
              QString::fromUtf8(kTenant));
    EXPECT_EQ(
        writeJson(TenantVo().toJson()),
        QStringLiteral(
            R"({"id":null,"code":null,"city":null,"name":null,"channel":null,"channelFlag":null,"balance":null,"lastLogin":null,"peopNum":null,"version":null,"androidVersionId":null,"iosVersionId":null,"createDate":null,"createDateTime":null,"createUserId":null,"createUser":null,"configuration":null,"orderby":null,"supporterId":null,"agentSupporterId":null,"clearAllow":null})"));
}

TEST(SysRecordJson, UserDetailRoundTrip) {
    const QString input =
        QStringLiteral(
            R"({"id":"u1","name":"李四","channel":"c","username":"138","authword":"x","useDays":9,"tenantModel":)") +
        QString::fromUtf8(kTenant) +
        QStringLiteral(
            R"(,"employeId":"e1","isPartnerAccount":false,"groupId":"g","configuration":{"a":1},"resources":["biz_task_r","biz_task_w"],"tenantList":[{"id":8,"code":null,"city":null,"name":"乙厂","channel":null,"channelFlag":null,"balance":null,"lastLogin":null,"peopNum":null,"version":null,"androidVersionId":null,"iosVersionId":null,"createDate":null,"createDateTime":null,"createUserId":null,"createUser":null,"configuration":null,"orderby":null,"supporterId":null,"agentSupporterId":null,"clearAllow":null},null],"sts":"Y","tenantId":7,"printTemplateMap":{"tag_label":[{"id":"p1","content":"x"}],"empty":[]},"customizePropMap":{"item_content":[)") +
        QString::fromUtf8(kPropDefine) +
        QStringLiteral(
            R"(]},"authDomainList":[{"authId":"ma1","authKeys":["order","purchase"]},{"authId":"ma2","authKeys":null}]})");
    const UserDetailVo detail = UserDetailVo::fromJson(parseJson(input));
    EXPECT_EQ(writeJson(detail.toJson()), input);
    ASSERT_TRUE(detail.tenantList);
    ASSERT_EQ(detail.tenantList->size(), 2u);
    EXPECT_FALSE((*detail.tenantList)[1].has_value());
}

TEST(SysRecordJson, EmptyUserDetailWritesEveryKeyAsNull) {
    EXPECT_EQ(
        writeJson(UserDetailVo::fromJson(parseJson(QStringLiteral("{}"))).toJson()),
        QStringLiteral(
            R"({"id":null,"name":null,"channel":null,"username":null,"authword":null,"useDays":null,"tenantModel":null,"employeId":null,"isPartnerAccount":null,"groupId":null,"configuration":null,"resources":null,"tenantList":null,"sts":null,"tenantId":null,"printTemplateMap":null,"customizePropMap":null,"authDomainList":null})"));
}

TEST(SysRecordJson, ResourcesHoldEachCodeOnce) {
    const UserDetailVo detail =
        UserDetailVo::fromJson(parseJson(QStringLiteral(R"({"resources":["a","b","a","c","b"]})")));
    EXPECT_EQ(detail.resources, QStringList({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
}

TEST(SysRecordJson, UserJoinDefaultsAndRoundTrip) {
    const UserJoinVo join =
        UserJoinVo::fromJson(parseJson(QStringLiteral(R"({"username":"138","isAdd":null})")));
    EXPECT_FALSE(join.isAdd);
    EXPECT_FALSE(join.isPartnerAccount);
    EXPECT_EQ(
        writeJson(join.toJson()),
        QStringLiteral(
            R"({"username":"138","viewname":null,"isAdd":false,"isPartnerAccount":false,"groupId":null,"roles":null,"authDomainList":null})"));
    const QString full = QStringLiteral(
        R"({"username":"138","viewname":"李四","isAdd":true,"isPartnerAccount":true,"groupId":"g","roles":["r1","r2"],"authDomainList":[{"authId":"ma1","authKeys":["inwarehs"]}]})");
    EXPECT_EQ(writeJson(UserJoinVo::fromJson(parseJson(full)).toJson()), full);
}

TEST(SysRecordJson, PropDefineRoundTripAndDefaults) {
    EXPECT_EQ(writeJson(PropDefineVo::fromJson(parseJson(QString::fromUtf8(kPropDefine))).toJson()),
              QString::fromUtf8(kPropDefine));
    const PropDefineVo minimal = PropDefineVo::fromJson(
        parseJson(QStringLiteral(R"({"location":"l","vname":"v","prop":"p","propType":"text"})")));
    EXPECT_FALSE(minimal.required || minimal.search || minimal.form || minimal.list);
    EXPECT_FALSE(minimal.id.has_value());
}

TEST(SysRecordJson, DictionaryEntryRoundTrip) {
    const QString full = QStringLiteral(R"({"value":"3","text":"完工","webClass":"font-gray","orderby":2})");
    EXPECT_EQ(writeJson(DictionaryVo::fromJson(parseJson(full)).toJson()), full);
    EXPECT_EQ(
        writeJson(
            DictionaryVo::fromJson(parseJson(QStringLiteral(R"({"value":"3","orderby":2.7})"))).toJson()),
        QStringLiteral(R"({"value":"3","text":null,"webClass":null,"orderby":2})"));
}

TEST(SysRecordJson, RequiredFieldsAndWrongTypesFail) {
    const std::pair<JsonValue (*)(const JsonValue&), const char*> cases[] = {
        {[](const JsonValue& j) { return ResourceVo::fromJson(j).toJson(); }, R"({"name":"n","nameCn":"c"})"},
        {[](const JsonValue& j) { return ResourceVo::fromJson(j).toJson(); },
         R"({"id":"i","name":"n","nameCn":"c","lvl":"1"})"},
        {[](const JsonValue& j) { return AuthKeyDomainVo::fromJson(j).toJson(); },
         R"({"authKeys":["order"]})"},
        {[](const JsonValue& j) { return AuthKeyDomainVo::fromJson(j).toJson(); },
         R"({"authId":"a","authKeys":"order"})"},
        {[](const JsonValue& j) { return PropDefineVo::fromJson(j).toJson(); },
         R"({"location":"l","vname":"v","prop":"p"})"},
        {[](const JsonValue& j) { return PropDefineVo::fromJson(j).toJson(); },
         R"({"location":"l","vname":"v","prop":"p","propType":"text","width":"1"})"},
        {[](const JsonValue& j) { return DictionaryVo::fromJson(j).toJson(); }, R"({"text":"t"})"},
        {[](const JsonValue& j) { return DictionaryVo::fromJson(j).toJson(); }, R"({"value":3})"},
        {[](const JsonValue& j) { return UserJoinVo::fromJson(j).toJson(); }, R"({"isAdd":"false"})"},
        {[](const JsonValue& j) { return TenantVo::fromJson(j).toJson(); }, R"({"id":"7"})"},
        {[](const JsonValue& j) { return TenantVo::fromJson(j).toJson(); }, R"({"configuration":[]})"},
        {[](const JsonValue& j) { return TenantVo::fromJson(j).toJson(); }, R"({"createUser":"u"})"},
        {[](const JsonValue& j) { return UserDetailVo::fromJson(j).toJson(); }, R"({"resources":"biz"})"},
        {[](const JsonValue& j) { return UserDetailVo::fromJson(j).toJson(); }, R"({"tenantList":[1]})"},
        {[](const JsonValue& j) { return UserDetailVo::fromJson(j).toJson(); },
         R"({"printTemplateMap":{"a":{}}})"},
        {[](const JsonValue& j) { return UserDetailVo::fromJson(j).toJson(); },
         R"({"printTemplateMap":{"a":[1]}})"},
        {[](const JsonValue& j) { return UserDetailVo::fromJson(j).toJson(); },
         R"({"customizePropMap":{"a":[{}]}})"},
        {[](const JsonValue& j) { return UserDetailVo::fromJson(j).toJson(); },
         R"({"authDomainList":[{"authId":1}]})"},
        {[](const JsonValue& j) { return UserDetailVo::fromJson(j).toJson(); },
         R"({"tenantModel":{"clearAllow":true}})"},
    };
    for (const auto& [read, input] : cases) {
        SCOPED_TRACE(input);
        EXPECT_THROW(read(parseJson(QString::fromUtf8(input))), FormatException);
    }
}

TEST(SysRecordJson, DictionaryKeyNamesAreTheTypeNames) {
    EXPECT_EQ(dictionaryKeys().name(DictionaryKey::biz_alloc_type), QStringLiteral("biz_alloc_type"));
    EXPECT_EQ(toString(DictionaryKey::machine_health_status),
              QStringLiteral("DictionaryKey.machine_health_status"));
    EXPECT_EQ(dictionaryKeys().fromName(u"role_type"), DictionaryKey::role_type);
    EXPECT_EQ(dictionaryKeys().entries().size(), 14u);
}

}  // namespace
