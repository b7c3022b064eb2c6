#include "config_test_fixture.h"

#include "components/common/search_data/search_data_holder.h"
#include "components/desktop/data_table/table_row_button.h"
#include "pages/desktop/config/role_list_page.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QTreeWidget>

namespace {

const QString rolePagesResourcePath = QStringLiteral("core/security/role/resource/r/list.ajax");
const QString rolePagesListPath = QStringLiteral("core/security/role/r/list.ajax");

JsonValue rolePagesRight(const char* id, const char* nameCn, const char* module, int lvl) {
    return JsonValue(JsonObject{{"id", id}, {"nameCn", nameCn}, {"nameModule", module}, {"lvl", lvl}});
}

// Two groups; the second module's first right has the lower level.
JsonArray rolePagesGroups() {
    return JsonArray{JsonValue(JsonArray{rolePagesRight("stock_r", "库存查看", "库存", 5),
                                         rolePagesRight("stock_w", "库存编辑", "库存", 1)}),
                     JsonValue(JsonArray{rolePagesRight("sys_r", "系统查看", "系统", 2),
                                         rolePagesRight("stock_x", "库存导出", "库存", 9),
                                         rolePagesRight("plan_r", "计划查看", "计划", 5)})};
}

TEST(PermissionTreeTest, ModulesFollowTheLevelOfTheirFirstRightStably) {
    const QList<PermissionModule> tree = buildPermissionTree(rolePagesGroups());
    QStringList modules;
    for (const PermissionModule& m : tree)
        modules << m.name;
    EXPECT_EQ(modules, (QStringList{"系统", "库存", "计划"}));
    ASSERT_EQ(tree[1].leaves.size(), 3);
    EXPECT_EQ(tree[1].leaves[2].id, QStringLiteral("stock_x"));
    EXPECT_TRUE(buildPermissionTree(JsonArray{}).isEmpty());
}

class RolePagesTest : public ConfigPagesTest {
protected:
    void routeResources(bool fail = false) {
        server.route(rolePagesResourcePath, [fail](const RecordedRequest&) {
            return fail ? FakeReply::failure(QStringLiteral("无权限"))
                        : FakeReply::json(JsonValue(rolePagesGroups()));
        });
    }
    void routeRoles() {
        server.route(rolePagesListPath, [](const RecordedRequest&) {
            JsonArray rows{
                JsonValue(JsonObject{{"id", "ro1"}, {"nameCn", "管理员"}, {"type", "D"}, {"memo", "内置"}}),
                JsonValue(JsonObject{{"id", "ro2"}, {"nameCn", "仓管"}, {"type", "C"}})};
            return FakeReply::json(JsonValue(JsonObject{{"dataList", JsonValue(rows)}, {"total", 2}}));
        });
    }
    void routeRole(std::optional<JsonObject> role) {
        server.route(QStringLiteral("core/security/role/r/load.ajax"), [role](const RecordedRequest&) {
            return role ? FakeReply::json(JsonValue(*role)) : FakeReply::text(500, "down");
        });
    }
    void routeSaves() {
        for (const char* path : {"core/security/role/w/insert.do", "core/security/role/w/update.do"})
            server.route(QString::fromUtf8(path), [](const RecordedRequest&) {
                return FakeReply::success({}, QStringLiteral("保存成功"));
            });
    }
    UpdateRoleDialog& open(std::optional<QString> id) {
        auto& dialog = show(std::make_unique<UpdateRoleDialog>(std::move(id)), QSize(860, 560));
        spy = std::make_unique<QSignalSpy>(&dialog, &UpdateRoleDialog::completed);
        EXPECT_TRUE(waitUntil([&] { return dialog.ready(); }));
        return dialog;
    }
    void save(UpdateRoleDialog& dialog) {
        LoginPending<bool> done([](UpdateRoleDialog* d) -> QCoro::Task<bool> {
            co_await d->save();
            co_return true;
        }(&dialog));
        ASSERT_TRUE(done.wait());
    }
    std::unique_ptr<QSignalSpy> spy;
};

TEST_F(RolePagesTest, TheListFiltersByAChosenRightAndOffersWritesOnlyWithTheRight) {
    for (bool canWrite : {true, false}) {
        SCOPED_TRACE(canWrite);
        widgets.clear();
        newCase();
        startWith(canWrite ? QStringList{"busi_role_r", "busi_role_w"} : QStringList{"busi_role_r"});
        routeResources();
        routeRoles();
        auto& page = show(std::make_unique<RoleListPage>(*provider, clock), QSize(1300, 650));
        ASSERT_TRUE(waitUntil([&] { return page.treeLoaded() && page.dataSource()->rows().size() == 2; }));
        processEventsFor(std::chrono::milliseconds(30));
        EXPECT_EQ(page.tree()->topLevelItemCount(), 3);
        EXPECT_EQ(buttonNamed(&page, QStringLiteral("创建角色")) != nullptr, canWrite);
        auto* builtIn = qobject_cast<TableRowButton*>(cellWidget(page.table(), 0, 3));
        ASSERT_NE(builtIn, nullptr);
        if (canWrite) {
            // A built-in role ("D") can be edited; its delete sits in the menu, disabled.
            ASSERT_EQ(builtIn->buttons().size(), 1);
            EXPECT_EQ(builtIn->buttons()[0]->text(), QStringLiteral("编辑"));
            EXPECT_NE(builtIn->moreButton(), nullptr);
            shoot(&page, QStringLiteral("config_role_list"));
        } else {
            EXPECT_TRUE(builtIn->buttons().isEmpty());
        }

        page.chooseResource(QStringLiteral("stock_r"), QStringLiteral("库存查看"));
        ASSERT_TRUE(waitUntil([&] { return server.requestCount(rolePagesListPath) == 2; }));
        page.chooseResource(QStringLiteral("plan_r"), QStringLiteral("计划查看"));
        ASSERT_TRUE(waitUntil([&] { return server.requestCount(rolePagesListPath) == 3; }));
        const JsonValue body = server.lastRequest(rolePagesListPath)->json();
        EXPECT_EQ(body[u"resourceId"], JsonValue("plan_r"));
        int conditions = 0;
        for (const auto& [key, vo] : page.holder()->searchData())
            conditions += key == u"resourceId" ? 1 : 0;
        EXPECT_EQ(conditions, 1);
    }
}

TEST_F(RolePagesTest, EditingKeepsLockedRightsTickedAndNeverSendsThem) {
    startWith({"busi_role_r", "busi_role_w"});
    routeResources();
    routeSaves();
    routeRole(
        JsonObject{{"id", "ro2"},
                   {"nameCn", "仓管"},
                   {"memo", "仓库"},
                   {"type", "C"},
                   {"tenantId", 101},
                   {"resourceList",
                    JsonValue(JsonArray{
                        JsonValue(JsonObject{{"id", "stock_r"}, {"name", "0"}, {"nameCn", "库存查看"}}),
                        JsonValue(JsonObject{{"id", "sys_r"}, {"name", "x"}, {"nameCn", "系统查看"}})})}});
    UpdateRoleDialog& dialog = open(QStringLiteral("ro2"));
    EXPECT_EQ(dialog.nameInput()->text(), QStringLiteral("仓管"));
    EXPECT_EQ(dialog.leaf(QStringLiteral("stock_r"))->checkState(0), Qt::Checked);
    EXPECT_TRUE(dialog.leaf(QStringLiteral("stock_r"))->isDisabled());
    EXPECT_EQ(dialog.leaf(QStringLiteral("sys_r"))->checkState(0), Qt::Checked);
    // Unticking the module leaves its locked right ticked; ticking "计划" ticks its right.
    dialog.module(QStringLiteral("库存"))->setCheckState(0, Qt::Checked);
    dialog.module(QStringLiteral("库存"))->setCheckState(0, Qt::Unchecked);
    EXPECT_EQ(dialog.leaf(QStringLiteral("stock_r"))->checkState(0), Qt::Checked);
    dialog.module(QStringLiteral("计划"))->setCheckState(0, Qt::Checked);
    shoot(&dialog, QStringLiteral("config_role_dialog"));
    save(dialog);
    const JsonValue body = server.lastRequest(QStringLiteral("core/security/role/w/update.do"))->json();
    EXPECT_EQ(body[u"resourceIds"], JsonValue(JsonArray{JsonValue("plan_r"), JsonValue("sys_r")}));
    EXPECT_TRUE(body[u"resourceList"].isNull());
    EXPECT_EQ(body[u"memo"], JsonValue("仓库"));
    ASSERT_EQ(spy->size(), 1);
}

TEST_F(RolePagesTest, ANewRoleSendsNullsAndAFailedLoadRefusesToSave) {
    startWith({"busi_role_w"});
    routeResources();
    routeSaves();
    UpdateRoleDialog& created = open(std::nullopt);
    save(created);
    EXPECT_EQ(created.findChild<QLabel*>(QStringLiteral("roleDialogNameMessage"))->text(),
              QStringLiteral("此字段为必填项"));
    created.nameInput()->setText(QStringLiteral("质检"));
    Q_EMIT created.nameInput()->textEdited(created.nameInput()->text());
    created.leaf(QStringLiteral("sys_r"))->setCheckState(0, Qt::Checked);
    save(created);
    EXPECT_EQ(
        JsonWriter::write(server.lastRequest(QStringLiteral("core/security/role/w/insert.do"))->json()),
        QStringLiteral(R"({"id":null,"name":null,"nameCn":"质检","memo":null,"type":null,"sts":null,)"
                       R"("required":null,"tenantId":null,"resourceIds":["sys_r"],"resourceList":null})"));

    routeRole(std::nullopt);
    UpdateRoleDialog& broken = open(QStringLiteral("ro9"));
    broken.nameInput()->setText(QStringLiteral("新名"));
    Q_EMIT broken.nameInput()->textEdited(broken.nameInput()->text());
    save(broken);
    EXPECT_TRUE(broken.refusalLabel()->isVisible());
    EXPECT_EQ(server.requestCount(QStringLiteral("core/security/role/w/update.do")), 0);
}

}  // namespace
