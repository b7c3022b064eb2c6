#include "config_test_fixture.h"

#include "components/desktop/data_table/table_row_button.h"
#include "model/sys/user_node_vo.h"
#include "pages/desktop/config/update_user_dialog.h"
#include "pages/desktop/config/user_list_page.h"
#include "pages/desktop/config/user_responsibility_dialog.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>

namespace {

const QString memberTestListPath = QStringLiteral("core/sys/user/r/list_with_roles.ajax");
const QString memberTestLeavePath = QStringLiteral("core/sys/user/r/list_leave.ajax");
const QString memberTestJoinPath = QStringLiteral("core/sys/user/w/join.do");
const QString memberTestLoadAuthPath = QStringLiteral("core/sys/user/r/load_auth.ajax");

JsonObject memberTestRow(const QString& id, const QString& name, JsonValue roleIds, JsonValue useDays,
                         const QString& sts = QStringLiteral("Y")) {
    JsonObject r{{QStringLiteral("id"), id},
                 {QStringLiteral("username"), QStringLiteral("1380000%1").arg(id.right(4))},
                 {QStringLiteral("name"), name},
                 {QStringLiteral("sts"), sts},
                 {QStringLiteral("lastLogin"), QStringLiteral("2026-12-01 08:00:00")},
                 {QStringLiteral("lastJoinDate"), QStringLiteral("2025-03-01")}};
    if (!roleIds.isNull())
        r.insert(QStringLiteral("roleIds"), roleIds);
    if (!useDays.isNull())
        r.insert(QStringLiteral("useDays"), useDays);
    return r;
}

class MemberPagesTest : public ConfigPagesTest {
protected:
    void routeMembers(const QString& path, JsonArray rows) {
        server.route(path, [rows](const RecordedRequest&) {
            return FakeReply::json(JsonValue(JsonObject{{QStringLiteral("dataList"), JsonValue(rows)},
                                                        {QStringLiteral("total"), rows.size()}}));
        });
    }
    void routeStatusDictionary() {
        server.route(QStringLiteral("application/g/load_dictionary.ajax"), [](const RecordedRequest&) {
            return FakeReply::json(
                JsonValue(JsonObject{{"Y", JsonValue(JsonObject{{"value", "Y"}, {"text", "正常"}})},
                                     {"N", JsonValue(JsonObject{{"value", "N"}, {"text", "停用"}})}}));
        });
    }
    QStringList rowActions(BasicDataTable* table, int row, int column) {
        QStringList labels;
        if (auto* buttons = qobject_cast<TableRowButton*>(cellWidget(table, row, column))) {
            for (TableHyperlinkButton* b : buttons->buttons())
                labels << b->text();
        }
        return labels;
    }
};

TEST_F(MemberPagesTest, TheMemberListShowsRolesResponsibilityDaysAndStatus) {
    startWith({"sys_user_r", "sys_user_w"});
    routeStatusDictionary();
    addRole(QStringLiteral("r1"), QStringLiteral("车间主任"));
    addRole(QStringLiteral("r2"), std::nullopt);
    JsonObject first = memberTestRow(
        QStringLiteral("u-0001"), QStringLiteral("张三"),
        JsonValue(JsonArray{JsonValue("r1"), JsonValue("r2"), JsonValue("gone")}), JsonValue(12));
    first.insert(QStringLiteral("responsibilityText"), QStringLiteral("负责一车间排产"));
    routeMembers(
        memberTestListPath,
        JsonArray{JsonValue(first), JsonValue(memberTestRow(QStringLiteral("u-0002"), QStringLiteral("李四"),
                                                            JsonValue(JsonArray{}), JsonValue(), "N"))});
    auto& page = show(std::make_unique<UserListPage>(*provider, clock), QSize(1500, 700));
    ASSERT_TRUE(waitUntil([&] { return page.dataSource()->rows().size() == 2; }));
    processEventsFor(std::chrono::milliseconds(30));
    BasicDataTable* table = page.table();
    EXPECT_EQ(cellText(table, 0, 0), QStringLiteral("13800000001"));
    EXPECT_EQ(cellText(table, 0, 1), QStringLiteral("张三"));
    EXPECT_EQ(cellText(table, 0, 2), QStringLiteral("负责一车间排产"));
    EXPECT_EQ(cellText(table, 0, 3), QStringLiteral("12天"));
    EXPECT_EQ(cellText(table, 1, 3), QStringLiteral("0天"));
    // Unknown role ids are not passed off as super-administrators.
    auto* tags = qobject_cast<QScrollArea*>(cellWidget(table, 0, 6));
    ASSERT_NE(tags, nullptr);
    QStringList names;
    for (QLabel* tag : tags->findChildren<QLabel*>(QStringLiteral("userRoleTag")))
        names << tag->text();
    EXPECT_EQ(names, (QStringList{"车间主任", "超级管理员", "未知角色"}));
    EXPECT_EQ(tags->toolTip(), QStringLiteral("车间主任 | 超级管理员 | 未知角色 | "));
    auto* none = qobject_cast<QLabel*>(cellWidget(table, 1, 6));
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->text(), QStringLiteral("无"));
    EXPECT_EQ(rowActions(table, 0, 8), (QStringList{"权限编辑", "职责", "解聘"}));
    EXPECT_NE(buttonNamed(&page, QStringLiteral("创建用户")), nullptr);
    ASSERT_TRUE(waitUntil([&] {
        auto* status = qobject_cast<QLabel*>(cellWidget(table, 1, 7));
        return status && status->text() == QStringLiteral("停用");
    }));
    shoot(&page, QStringLiteral("config_user_list"));
}

TEST_F(MemberPagesTest, RightsDecideWhatIsLoadedAndOffered) {
    struct Case {
        QStringList rights;
        bool loads;
        bool create;
        QStringList actions;
    };
    for (const Case& c : {Case{{"sys_user_r"}, true, false, {"职责"}}, Case{{"sys_user_w"}, false, true, {}},
                          Case{{"sys_user_r", "sys_user_w"}, true, true, {"权限编辑", "职责", "解聘"}}}) {
        SCOPED_TRACE(c.rights.join(u',').toStdString());
        widgets.clear();
        newCase();
        startWith(c.rights);
        routeMembers(memberTestListPath,
                     JsonArray{JsonValue(memberTestRow(QStringLiteral("u-0001"), QStringLiteral("张三"),
                                                       JsonValue(), JsonValue(3)))});
        auto& page = show(std::make_unique<UserListPage>(*provider, clock), QSize(1500, 700));
        processEventsFor(std::chrono::milliseconds(80));
        EXPECT_EQ(server.requestCount(memberTestListPath) > 0, c.loads);
        EXPECT_EQ(buttonNamed(&page, QStringLiteral("创建用户")) != nullptr, c.create);
        if (c.loads) {
            ASSERT_TRUE(waitUntil([&] { return page.dataSource()->rows().size() == 1; }));
            processEventsFor(std::chrono::milliseconds(20));
            EXPECT_EQ(rowActions(page.table(), 0, 8), c.actions);
        }
    }
}

TEST_F(MemberPagesTest, DismissAndTakeBackConfirmPostTheIdAndReload) {
    struct Case {
        bool current;
        const char* path;
        const char* question;
        bool confirm;
    };
    for (const Case& c : {Case{true, "core/sys/user/w/quit.do", "是否确认解聘该用户？", true},
                          Case{false, "core/sys/user/w/join_back.do", "是否确认返聘该用户？", true},
                          Case{true, "core/sys/user/w/quit.do", "是否确认解聘该用户？", false}}) {
        SCOPED_TRACE(c.path);
        widgets.clear();
        newCase();
        startWith({"sys_user_r", "sys_user_w"});
        confirmAnswer = c.confirm;
        confirmations.clear();
        const QString listPath = c.current ? memberTestListPath : memberTestLeavePath;
        routeMembers(listPath,
                     JsonArray{JsonValue(memberTestRow(QStringLiteral("u-0007"), QStringLiteral("王五"),
                                                       JsonValue(), JsonValue(1)))});
        server.route(QString::fromUtf8(c.path), [](const RecordedRequest&) {
            return FakeReply::success({}, QStringLiteral("操作成功"));
        });
        std::unique_ptr<MemberListPage> made;
        if (c.current)
            made = std::make_unique<UserListPage>(*provider, clock);
        else
            made = std::make_unique<UserLeaveListPage>(*provider, clock);
        MemberListPage& page = show(std::move(made), QSize(1500, 700));
        ASSERT_TRUE(waitUntil([&] { return server.requestCount(listPath) == 1; }));
        LoginPending<bool> done([](MemberListPage* p, bool current) -> QCoro::Task<bool> {
            if (current)
                co_await p->quit(QStringLiteral("u-0007"));
            else
                co_await p->joinBack(QStringLiteral("u-0007"));
            co_return true;
        }(&page, c.current));
        ASSERT_TRUE(done.wait());
        EXPECT_EQ(confirmations, QStringList{QString::fromUtf8(c.question)});
        if (!c.confirm) {
            processEventsFor(std::chrono::milliseconds(30));
            EXPECT_EQ(server.requestCount(QString::fromUtf8(c.path)), 0);
            EXPECT_EQ(server.requestCount(listPath), 1);
            continue;
        }
        const auto post = server.lastRequest(QString::fromUtf8(c.path));
        ASSERT_TRUE(post.has_value());
        EXPECT_EQ(post->method, QStringLiteral("POST"));
        EXPECT_EQ(post->queryValue(QStringLiteral("listid")), QStringLiteral("u-0007"));
        ASSERT_TRUE(waitUntil([&] { return server.requestCount(listPath) == 2; }));
    }
}

// ---- user dialog ------------------------------------------------------------------------

class UpdateUserDialogTest : public MemberPagesTest {
protected:
    void SetUpDictionaries() {
        addRole(QStringLiteral("r1"), QStringLiteral("车间主任"));
        addRole(QStringLiteral("r2"), QStringLiteral("仓管"));
        addArea(QStringLiteral("a2"), QStringLiteral("二号仓"), QStringLiteral("warehouse"));
        addArea(QStringLiteral("a1"), QStringLiteral("一车间"), QStringLiteral("shop"));
    }
    UserNodeVo member() {
        return UserNodeVo::fromJson(
            JsonValue(memberTestRow(QStringLiteral("u-0009"), QStringLiteral("赵六"),
                                    JsonValue(JsonArray{JsonValue("r1")}), JsonValue(5))));
    }
    void routeLoadAuth(std::optional<JsonObject> answer) {
        server.route(memberTestLoadAuthPath, [answer](const RecordedRequest&) {
            return answer ? FakeReply::json(JsonValue(*answer)) : FakeReply::text(500, "boom");
        });
    }
    static JsonObject loaded(JsonValue authDomainList) {
        JsonObject o{{"username", "13800000009"},
                     {"viewname", "赵六"},
                     {"isAdd", false},
                     {"isPartnerAccount", true},
                     {"groupId", "g1"},
                     {"roles", JsonValue(JsonArray{JsonValue("r2")})}};
        if (!authDomainList.isNull())
            o.insert(QStringLiteral("authDomainList"), authDomainList);
        return o;
    }
    void routeJoin() {
        server.route(memberTestJoinPath, [](const RecordedRequest&) {
            return FakeReply::success({}, QStringLiteral("保存成功"));
        });
    }
    UpdateUserDialog& open(std::optional<UserNodeVo> user) {
        auto& dialog = show(std::make_unique<UpdateUserDialog>(*provider, std::move(user)), QSize(900, 600));
        spy = std::make_unique<QSignalSpy>(&dialog, &UpdateUserDialog::completed);
        return dialog;
    }
    void save(UpdateUserDialog& dialog) {
        LoginPending<bool> done([](UpdateUserDialog* d) -> QCoro::Task<bool> {
            co_await d->save();
            co_return true;
        }(&dialog));
        ASSERT_TRUE(done.wait());
    }
    std::unique_ptr<QSignalSpy> spy;
};

TEST_F(UpdateUserDialogTest, EditingLoadsTheRightsTicksKnownAreasAndSavesThem) {
    startWith({"sys_user_r", "sys_user_w"});
    SetUpDictionaries();
    routeJoin();
    routeLoadAuth(loaded(JsonValue(JsonArray{
        JsonValue(JsonObject{{"authId", "a1"},
                             {"authKeys", JsonValue(JsonArray{JsonValue("order"), JsonValue("scrap")})}}),
        JsonValue(
            JsonObject{{"authId", "retired"}, {"authKeys", JsonValue(JsonArray{JsonValue("order")})}})})));
    UpdateUserDialog& dialog = open(member());
    ASSERT_TRUE(waitUntil([&] { return dialog.authLoaded(); }));
    // Rows by area type: "shop" before "warehouse".
    ASSERT_EQ(dialog.areaAuths().size(), 2);
    EXPECT_EQ(dialog.areaAuths()[0].areaId, QStringLiteral("a1"));
    EXPECT_TRUE(dialog.areaRestricted());
    EXPECT_EQ(dialog.restrictionSwitch()->text(), QStringLiteral("限制权限"));
    EXPECT_TRUE(dialog.areaBox(0, QStringLiteral("order"))->isChecked());
    EXPECT_FALSE(dialog.areaBox(0, QString())->isChecked());
    EXPECT_TRUE(dialog.roleBox(QStringLiteral("r2"))->isChecked());
    EXPECT_FALSE(dialog.roleBox(QStringLiteral("r1"))->isChecked());

    // "全选" ticks the whole row; switching off and on keeps the ticks.
    dialog.areaBox(1, QString())->click();
    EXPECT_TRUE(dialog.areaAuths()[1].selectAll());
    dialog.restrictionSwitch()->click();
    EXPECT_FALSE(dialog.areaBox(1, QString())->isVisible());
    dialog.restrictionSwitch()->click();
    EXPECT_TRUE(dialog.areaBox(1, QStringLiteral("purchase"))->isChecked());
    dialog.areaBox(1, QStringLiteral("purchase"))->click();
    EXPECT_FALSE(dialog.areaBox(1, QString())->isChecked());
    dialog.roleBox(QStringLiteral("r1"))->click();
    shoot(&dialog, QStringLiteral("config_user_dialog"));

    save(dialog);
    const JsonValue body = server.lastRequest(memberTestJoinPath)->json();
    EXPECT_EQ(
        JsonWriter::write(body),
        QStringLiteral(R"({"username":"13800000009","viewname":"赵六","isAdd":false,"isPartnerAccount":true,)"
                       R"("groupId":"g1","roles":["r2","r1"],"authDomainList":[{"authId":"a1","authKeys":)"
                       R"(["order","scrap"]},{"authId":"a2","authKeys":["outwarehs","addTask","inwarehs",)"
                       R"("order","allocation","repair","outsource","inventory","scrap"]}]})"));
    ASSERT_EQ(spy->size(), 1);
    EXPECT_EQ(spy->at(0).at(0), QVariant(true));
}

TEST_F(UpdateUserDialogTest, WithoutRestrictionTheListIsSentAsNull) {
    startWith({"sys_user_w"});
    SetUpDictionaries();
    routeJoin();
    routeLoadAuth(loaded(JsonValue()));
    UpdateUserDialog& dialog = open(member());
    ASSERT_TRUE(waitUntil([&] { return dialog.authLoaded(); }));
    EXPECT_FALSE(dialog.areaRestricted());
    EXPECT_EQ(dialog.restrictionSwitch()->text(), QStringLiteral("不限制"));
    save(dialog);
    EXPECT_TRUE(server.lastRequest(memberTestJoinPath)->json()[u"authDomainList"].isNull());
}

TEST_F(UpdateUserDialogTest, SavesThatWouldLiftRestrictionsAreRefused) {
    struct Case {
        const char* name;
        std::optional<JsonObject> answer;
        bool switchOn;
    };
    // An empty list means "unrestricted" to the server.
    for (const Case& c : {Case{"nothing ticked", loaded(JsonValue(JsonArray{})), true},
                          Case{"rights not loaded", std::nullopt, false}}) {
        SCOPED_TRACE(c.name);
        widgets.clear();
        newCase();
        startWith({"sys_user_w"});
        SetUpDictionaries();
        routeJoin();
        routeLoadAuth(c.answer);
        UpdateUserDialog& dialog = open(member());
        ASSERT_TRUE(waitUntil([&] { return server.requestCount(memberTestLoadAuthPath) == 1; }));
        processEventsFor(std::chrono::milliseconds(50));
        EXPECT_EQ(dialog.areaRestricted(), c.switchOn);
        if (!c.switchOn)
            dialog.restrictionSwitch()->click();
        save(dialog);
        EXPECT_TRUE(dialog.refusalLabel()->isVisible());
        EXPECT_FALSE(dialog.refusalLabel()->text().isEmpty());
        EXPECT_EQ(server.requestCount(memberTestJoinPath), 0);
        EXPECT_EQ(spy->size(), 0);
    }
}

TEST_F(UpdateUserDialogTest, AddingNeedsAPhoneNumberAndSendsFreshFlags) {
    startWith({"sys_user_w"});
    SetUpDictionaries();
    routeJoin();
    UpdateUserDialog& dialog = open(std::nullopt);
    EXPECT_FALSE(dialog.isEdit());
    save(dialog);
    EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("userDialogUsernameMessage"))->text(),
              QStringLiteral("此字段为必填项"));
    EXPECT_EQ(server.requestCount(memberTestJoinPath), 0);
    QTest::keyClicks(dialog.usernameInput(), QStringLiteral("13900000001"));
    dialog.roleBox(QStringLiteral("r2"))->click();
    save(dialog);
    EXPECT_EQ(
        JsonWriter::write(server.lastRequest(memberTestJoinPath)->json()),
        QStringLiteral(R"({"username":"13900000001","viewname":null,"isAdd":false,"isPartnerAccount":false,)"
                       R"("groupId":null,"roles":["r2"],"authDomainList":null})"));
    EXPECT_EQ(server.requestCount(memberTestLoadAuthPath), 0);
}

// ---- responsibility dialog ----------------------------------------------------------------

class ResponsibilityDialogTest : public MemberPagesTest {
protected:
    void routeResponsibility(bool ok, const QString& text) {
        server.route(QStringLiteral("core/sys/user/r/responsibility.ajax"), [ok,
                                                                             text](const RecordedRequest&) {
            if (!ok)
                return FakeReply::failure(QStringLiteral("无权读取"));
            return FakeReply::json(JsonValue(JsonObject{
                {"success", true},
                {"member",
                 JsonValue(JsonObject{{"userId", "u-3"}, {"name", "周七"}, {"responsibilityText", text}})},
                {"counterparties", JsonValue(JsonArray{})}}));
        });
        server.route(QStringLiteral("core/sys/user/w/responsibility.do"),
                     [](const RecordedRequest&) { return FakeReply::success(); });
    }
};

TEST_F(ResponsibilityDialogTest, LoadsEditsAndSavesTheWholeText) {
    startWith({"sys_user_w"});
    routeResponsibility(true, QStringLiteral("一车间"));
    auto& dialog = show(
        std::make_unique<UserResponsibilityDialog>(*provider, QStringLiteral("u-3"), QStringLiteral("周")),
        QSize(500, 320));
    QSignalSpy spy(&dialog, &UserResponsibilityDialog::completed);
    EXPECT_EQ(dialog.title(), QStringLiteral("编辑职责 · 周"));
    ASSERT_TRUE(waitUntil([&] { return !dialog.loading(); }));
    EXPECT_EQ(dialog.title(), QStringLiteral("编辑职责 · 周七"));
    EXPECT_EQ(dialog.editor()->toPlainText(), QStringLiteral("一车间"));
    EXPECT_FALSE(dialog.saveButton()->isEnabled());
    dialog.editor()->setPlainText(QStringLiteral("一车间x"));
    EXPECT_TRUE(dialog.saveButton()->isEnabled());
    dialog.editor()->setPlainText(QStringLiteral("一车间"));
    EXPECT_FALSE(dialog.saveButton()->isEnabled());
    dialog.editor()->setPlainText(QString());
    EXPECT_TRUE(dialog.saveButton()->isEnabled());
    shoot(&dialog, QStringLiteral("config_responsibility_dialog"));
    // A second press while saving sends nothing more.
    LoginPending<bool> first([](UserResponsibilityDialog* d) -> QCoro::Task<bool> {
        co_await d->save();
        co_return true;
    }(&dialog));
    LoginPending<bool> second([](UserResponsibilityDialog* d) -> QCoro::Task<bool> {
        co_await d->save();
        co_return true;
    }(&dialog));
    ASSERT_TRUE(first.wait());
    ASSERT_TRUE(second.wait());
    EXPECT_EQ(server.requestCount(QStringLiteral("core/sys/user/w/responsibility.do")), 1);
    EXPECT_EQ(
        JsonWriter::write(server.lastRequest(QStringLiteral("core/sys/user/w/responsibility.do"))->json()),
        QStringLiteral(R"({"userId":"u-3","responsibilityText":""})"));
    ASSERT_EQ(spy.size(), 1);
    EXPECT_EQ(spy.at(0).at(0), QVariant(true));
}

TEST_F(ResponsibilityDialogTest, WithoutTheRightOrAfterAFailedLoadNothingCanBeSaved) {
    for (bool loadFails : {false, true}) {
        SCOPED_TRACE(loadFails);
        widgets.clear();
        newCase();
        startWith({"sys_user_r"});
        routeResponsibility(!loadFails, QStringLiteral("仓库"));
        auto& dialog =
            show(std::make_unique<UserResponsibilityDialog>(*provider, QStringLiteral("u-3"), std::nullopt),
                 QSize(500, 320));
        ASSERT_TRUE(waitUntil([&] { return !dialog.loading(); }));
        EXPECT_EQ(dialog.reloadButton()->isVisible(), loadFails);
        EXPECT_EQ(dialog.editor()->isVisible(), !loadFails);
        EXPECT_TRUE(dialog.editor()->isReadOnly());
        dialog.editor()->setPlainText(QStringLiteral("改"));
        EXPECT_FALSE(dialog.saveButton()->isEnabled());
        LoginPending<bool> done([](UserResponsibilityDialog* d) -> QCoro::Task<bool> {
            co_await d->save();
            co_return true;
        }(&dialog));
        ASSERT_TRUE(done.wait());
        EXPECT_EQ(server.requestCount(QStringLiteral("core/sys/user/w/responsibility.do")), 0);
    }
}

}  // namespace
