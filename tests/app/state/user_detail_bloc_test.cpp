#include "state/user_detail_bloc.h"
#include "app/model/sys/record_test_util.h"

#include <gtest/gtest.h>

namespace {

UserDetailVo detail(const char* json) {
    return UserDetailVo::fromJson(parseJson(QString::fromUtf8(json)));
}

TEST(UserDetailBLoC, NobodySignedInHoldsNoRightsAndNoAreaLimits) {
    UserDetailBLoC users;
    EXPECT_FALSE(users.value().id.has_value());
    EXPECT_FALSE(users.hasResource(QStringLiteral("biz_task_r")));
    EXPECT_FALSE(users.canEnableCoordinatorWork());
    EXPECT_TRUE(users.hasAuthKey(QStringLiteral("any"), QStringLiteral("order")));
    EXPECT_FALSE(
        users.hasPermission(QStringLiteral("biz_task_r"), QStringLiteral("any"), QStringLiteral("order")));
    EXPECT_EQ(users.fetchAuthIds(), std::nullopt);
    EXPECT_TRUE(users.getProps(QStringLiteral("item_content")).empty());
    EXPECT_TRUE(users.getTenantConfigByKey(QStringLiteral("k")).isNull());
    EXPECT_EQ(users.getTenantConfigByKey(QStringLiteral("k"), JsonValue(true)), JsonValue(true));
}

TEST(UserDetailBLoC, RightCodesAreComparedExactly) {
    UserDetailBLoC users;
    users.update(detail(R"({"id":"u1","resources":["biz_task_r","qum_autonomous_work","biz_task_r"]})"));
    const std::pair<const char*, bool> cases[] = {
        {"biz_task_r", true},         {"qum_autonomous_work", true}, {"BIZ_TASK_R", false},
        {"biz_task", false},          {"biz_task_r ", false},        {"", false},
        {"ai_agent_memory_r", false},
    };
    for (const auto& [code, held] : cases)
        EXPECT_EQ(users.hasResource(QString::fromUtf8(code)), held) << code;
    EXPECT_TRUE(users.canEnableCoordinatorWork());
    EXPECT_FALSE(users.canReadSharedMemory());

    users.update(detail(R"({"id":"u1","resources":null})"));
    EXPECT_FALSE(users.hasResource(QStringLiteral("biz_task_r"))) << "checks read the current value";
}

TEST(UserDetailBLoC, ManagedAreaKeys) {
    UserDetailBLoC users;
    users.update(detail(R"({"resources":["biz_allocation_w"],"authDomainList":[]})"));
    EXPECT_TRUE(users.hasAuthKey(QStringLiteral("ma1"), QStringLiteral("purchase")))
        << "empty list: no restriction";
    EXPECT_EQ(users.fetchAuthIds(), QStringList()) << "an empty list, not none";

    users.update(detail(
        R"({"resources":["biz_allocation_w"],"authDomainList":[{"authId":"ma0","authKeys":null},{"authId":"ma1","authKeys":["order"]}]})"));
    const std::tuple<std::optional<QString>, const char*, bool> cases[] = {
        {QStringLiteral("ma1"), "order", true},  {QStringLiteral("ma1"), "purchase", false},
        {QStringLiteral("ma2"), "order", false}, {QStringLiteral("ma0"), "order", false},
        {std::nullopt, "order", false},
    };
    for (const auto& [area, key, allowed] : cases)
        EXPECT_EQ(users.hasAuthKey(area, QString::fromUtf8(key)), allowed)
            << area.value_or("none").toStdString() << key;
    EXPECT_TRUE(users.hasPermission(QStringLiteral("biz_allocation_w"), QStringLiteral("ma1"),
                                    QStringLiteral("order")));
    EXPECT_FALSE(users.hasPermission(QStringLiteral("biz_allocation_rew"), QStringLiteral("ma1"),
                                     QStringLiteral("order")));
    EXPECT_FALSE(users.hasPermission(QStringLiteral("biz_allocation_w"), QStringLiteral("ma1"),
                                     QStringLiteral("repair")));
}

TEST(UserDetailBLoC, AreasWhereTheUserMayAdd) {
    UserDetailBLoC users;
    users.update(detail(
        R"({"authDomainList":[{"authId":"a","authKeys":["purchase","addTask"]},{"authId":"b","authKeys":["order"]},{"authId":"c","authKeys":null},{"authId":"d","authKeys":["inwarehs"]}]})"));
    EXPECT_EQ(users.fetchAuthIds(), QStringList({QStringLiteral("a"), QStringLiteral("d")}));
    users.update(detail(R"({"authDomainList":[{"authId":"b","authKeys":["order","repair"]}]})"));
    EXPECT_EQ(users.fetchAuthIds(), QStringList());
}

TEST(UserDetailBLoC, CustomPropertiesAndTenantSwitches) {
    UserDetailBLoC users;
    users.update(detail(
        R"({"customizePropMap":{"order_content":[],"item_content":[{"location":"item_content","vname":"色","prop":"c","propType":"text"},{"location":"item_content","vname":"重","prop":"w","propType":"weight"}]},"tenantModel":{"id":7,"configuration":{"biz_report_predecessor_stock_allow":false,"none":null,"fields":["name"]}}})"));
    const auto props = users.getProps(QStringLiteral("item_content"));
    ASSERT_EQ(props.size(), 2u);
    EXPECT_EQ(props[1].prop, QStringLiteral("w"));
    EXPECT_TRUE(users.getProps(QStringLiteral("order_content")).empty());
    EXPECT_TRUE(users.getProps(QStringLiteral("item_extend")).empty());

    EXPECT_EQ(
        users.getTenantConfigByKey(QStringLiteral("biz_report_predecessor_stock_allow"), JsonValue(true)),
        JsonValue(false))
        << "a stored false is not the default";
    EXPECT_EQ(users.getTenantConfigByKey(QStringLiteral("none"), JsonValue(true)), JsonValue(true));
    EXPECT_EQ(users.getTenantConfigByKey(QStringLiteral("missing"), JsonValue(true)), JsonValue(true));
    EXPECT_EQ(writeJson(users.getTenantConfigByKey(QStringLiteral("fields"))), QStringLiteral(R"(["name"])"));

    users.update(detail(R"({"tenantModel":{"id":7}})"));
    EXPECT_EQ(
        users.getTenantConfigByKey(QStringLiteral("biz_report_predecessor_stock_allow"), JsonValue(true)),
        JsonValue(true));
}

TEST(UserDetailBLoC, UpdatesCountRevisionsAndNotify) {
    UserDetailBLoC users;
    std::vector<std::optional<QString>> seen;
    QObject::connect(&users, &UserDetailBLoC::changed, [&] { seen.push_back(users.value().id); });
    users.update(detail(R"({"id":"u1"})"));
    users.update(UserDetailVo());
    EXPECT_EQ(users.revision(), 2);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], QStringLiteral("u1"));
    EXPECT_FALSE(seen[1].has_value());
}

}  // namespace
