#include "master_data_dialog_fixture.h"

#include "components/desktop/basic/local/add_process_template_dialog.h"
#include "components/desktop/common/simple_inputs.h"
#include "model/basic/local/process_template_vo.h"

#include <QCheckBox>
#include <QPushButton>

namespace {

BaseProcessVo processTemplateStep(const char* name, std::optional<qint64> group,
                                  const char* employeType = nullptr) {
    BaseProcessVo step;
    step.name = QString::fromUtf8(name);
    step.groupNo = group;
    step.parentId = QStringLiteral("old-parent");
    if (employeType)
        step.employeTypeId = QString::fromUtf8(employeType);
    return step;
}

QStringList processTemplateNames(const QList<BaseProcessVo>& rows) {
    QStringList names;
    for (const BaseProcessVo& r : rows)
        names << r.name.value_or(QString());
    return names;
}

TEST(ProcessTemplateRulesTest, SavePlanOrdersByGroupStablyOrStopsWithTheMainGroupWarning) {
    struct Case {
        const char* label;
        QList<BaseProcessVo> rows;
        QStringList sent;  // empty: refused
    };
    const Case cases[] = {
        {"stable by group",
         {processTemplateStep("A", 2), processTemplateStep("B", 1), processTemplateStep("C", 2),
          processTemplateStep("D", 1)},
         {"B", "D", "A", "C"}},
        {"no main group", {processTemplateStep("A", 2)}, {}},
        {"ungrouped row", {processTemplateStep("A", 1), processTemplateStep("B", std::nullopt)}, {}},
        {"group below 1", {processTemplateStep("A", 1), processTemplateStep("B", 0)}, {}},
        {"empty", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const process_template_rules::SavePlan plan = process_template_rules::planSave(c.rows);
        if (c.sent.isEmpty()) {
            EXPECT_EQ(plan.warning, QStringLiteral("请刷新工艺配置并至少保留主工序组1"));
            continue;
        }
        EXPECT_FALSE(plan.warning);
        EXPECT_EQ(processTemplateNames(plan.rows), c.sent);
        for (const BaseProcessVo& row : plan.rows) {
            EXPECT_FALSE(row.parentId);
            EXPECT_EQ(row.wagesWay, QStringLiteral("J"));
        }
    }
}

TEST(ProcessTemplateRulesTest, GroupsShareTheirTypesAndKeepOneMainStep) {
    QList<BaseProcessVo> rows{processTemplateStep("A", 1, "e1"), processTemplateStep("B", 2, "e2"),
                              processTemplateStep("C", 2, "e2"), processTemplateStep("D", 3, "e3")};
    process_template_rules::changeGroupEmployeeType(rows, 1, QStringLiteral("eX"));
    EXPECT_EQ(rows[1].employeTypeId, QStringLiteral("eX"));
    EXPECT_EQ(rows[2].employeTypeId, QStringLiteral("eX"));
    EXPECT_EQ(rows[0].employeTypeId, QStringLiteral("e1"));
    EXPECT_EQ(rows[3].employeTypeId, QStringLiteral("e3"));
    // Joining group 2 takes its types; a new group keeps the row's own.
    process_template_rules::changeGroup(rows, 3, 2);
    EXPECT_EQ(rows[3].groupNo, 2);
    EXPECT_EQ(rows[3].employeTypeId, QStringLiteral("eX"));
    process_template_rules::changeGroup(rows, 0, 7);
    EXPECT_EQ(rows[0].employeTypeId, QStringLiteral("e1"));

    const QList<BaseProcessVo> groups{processTemplateStep("A", 1), processTemplateStep("B", 2),
                                      processTemplateStep("C", 1), processTemplateStep("D", 3)};
    EXPECT_TRUE(process_template_rules::isFirstInGroup(groups, 0));
    EXPECT_TRUE(process_template_rules::isFirstInGroup(groups, 1));
    EXPECT_FALSE(process_template_rules::isFirstInGroup(groups, 2));
    EXPECT_FALSE(process_template_rules::deleteRefusal(groups, 0));
    EXPECT_FALSE(process_template_rules::deleteRefusal(groups, 3));
    const QList<BaseProcessVo> oneMain{processTemplateStep("A", 1), processTemplateStep("B", 2)};
    EXPECT_EQ(process_template_rules::deleteRefusal(oneMain, 0),
              QStringLiteral("请至少保留主工序组1的一道工序"));
    EXPECT_FALSE(process_template_rules::deleteRefusal(oneMain, 1));

    struct Version {
        const char* text;
        std::optional<QString> stored;
        bool editing;
        std::optional<QString> error;
    };
    const Version versions[] = {
        {"", QStringLiteral("3"), true, QStringLiteral("此字段为必填项")},
        {"3", QStringLiteral("3"), true, QStringLiteral("不能与原版本号相同")},
        {"4", QStringLiteral("3"), true, std::nullopt},
        {"1", QStringLiteral("1"), false, std::nullopt},
        {"", std::nullopt, false, QStringLiteral("此字段为必填项")},
    };
    for (const Version& v : versions)
        EXPECT_EQ(process_template_rules::versionError(QString::fromUtf8(v.text), v.stored, v.editing),
                  v.error)
            << v.text;
}

using ProcessTemplateDialogTest = MasterDataDialogTest;

TEST_F(ProcessTemplateDialogTest, AddingStartsWithVersionOneAndOneMainStepAndSendsItOrdered) {
    routeStore(QStringLiteral("process_template"));
    auto& dialog = open(std::make_unique<AddProcessTemplateDialog>(), QSize(1150, 560));
    EXPECT_TRUE(dialog.structureChange());
    EXPECT_EQ(shownText(&dialog, QStringLiteral("processTemplateVersion")), QStringLiteral("1"));
    ASSERT_EQ(dialog.rows().size(), 1);
    EXPECT_EQ(dialog.rows()[0].groupNo, 1);
    EXPECT_EQ(dialog.rows()[0].requiredFlag, QStringLiteral("Y"));
    save(dialog);
    EXPECT_TRUE(errors(&dialog).contains(QStringLiteral("此字段为必填项")));
    EXPECT_EQ(server.requestCount(QStringLiteral("basic/process_template/w/insert.do")), 0);

    typeInto(dialog, QStringLiteral("processTemplateName"), QStringLiteral("冲压工艺"));
    dialog.addRowBelow(0);
    processEventsFor(std::chrono::milliseconds(0));
    dialog.setRowGroup(1, 2);
    processEventsFor(std::chrono::milliseconds(0));
    // The only step of group 1 stays.
    dialog.removeRow(0);
    EXPECT_EQ(dialog.warning(), QStringLiteral("请至少保留主工序组1的一道工序"));
    EXPECT_EQ(dialog.rows().size(), 2);
    save(dialog);
    ASSERT_EQ(server.requestCount(QStringLiteral("basic/process_template/w/insert.do")), 1);
    const JsonValue body = server.lastRequest(QStringLiteral("basic/process_template/w/insert.do"))->json();
    EXPECT_EQ(body[u"versionCode"], JsonValue("1"));
    ASSERT_EQ(body[u"processList"].toArray().size(), 2);
    EXPECT_EQ(body[u"processList"].toArray().at(0)[u"groupNo"], JsonValue(1));
    EXPECT_EQ(body[u"processList"].toArray().at(1)[u"groupNo"], JsonValue(2));
    EXPECT_EQ(body[u"processList"].toArray().at(1)[u"wagesWay"], JsonValue("J"));
    ASSERT_TRUE(result());
}

TEST_F(ProcessTemplateDialogTest, EditingChangesTheVersionOnlyWithTheSwitchAndPutsItBackWhenTurnedOff) {
    routeStore(QStringLiteral("process_template"));
    const JsonObject stored{
        {"id", "pt1"},
        {"name", "喷涂"},
        {"versionCode", "3"},
        {"processList", JsonValue(JsonArray{JsonValue(JsonObject{{"name", "底漆"}, {"groupNo", 1}}),
                                            JsonValue(JsonObject{{"name", "面漆"}, {"groupNo", 1}}),
                                            JsonValue(JsonObject{{"name", "手喷"}, {"groupNo", 2}})})}};
    server.route(QStringLiteral("basic/process_template/r/load.ajax"),
                 [stored](const RecordedRequest&) { return FakeReply::json(JsonValue(stored)); });
    const auto given = BasicLocalVo::fromJsonByNamespace(
        QStringLiteral("processTemplate"), JsonValue(JsonObject{{"id", "pt1"}, {"name", "喷涂"}}));
    auto& dialog = open(std::make_unique<AddProcessTemplateDialog>(given.get()), QSize(1150, 560));
    ASSERT_TRUE(waitUntil([&] { return !dialog.loading(); }));
    EXPECT_FALSE(dialog.structureChange());
    EXPECT_EQ(dialog.rows().size(), 3);
    auto* versionText = dialog.findChild<QLabel*>(QStringLiteral("processTemplateVersionText"));
    ASSERT_NE(versionText, nullptr);
    EXPECT_EQ(versionText->text(), QStringLiteral("3"));
    // Group labels on each group's first row only.
    EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("processTemplateGroupLabel-0"))->text(),
              QStringLiteral("主工序"));
    EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("processTemplateGroupLabel-1"))->text(), QString());
    EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("processTemplateGroupLabel-2"))->text(),
              QStringLiteral("替代工序2"));
    EXPECT_EQ(dialog.findChild<QPushButton*>(QStringLiteral("processTemplateAdd-0")), nullptr);

    dialog.setStructureChange(true);
    processEventsFor(std::chrono::milliseconds(0));
    EXPECT_EQ(shownText(&dialog, QStringLiteral("processTemplateVersion")), QStringLiteral("3"));
    save(dialog);
    EXPECT_TRUE(errors(&dialog).contains(QStringLiteral("不能与原版本号相同")));
    typeInto(dialog, QStringLiteral("processTemplateVersion"), QStringLiteral("4"));
    shoot(&dialog, QStringLiteral("master_data_process_template_edit"));
    // Turned off again: the typed version is dropped, not only hidden.
    dialog.setStructureChange(false);
    processEventsFor(std::chrono::milliseconds(0));
    save(dialog);
    ASSERT_EQ(server.requestCount(QStringLiteral("basic/process_template/w/update.do")), 1);
    const JsonValue body = server.lastRequest(QStringLiteral("basic/process_template/w/update.do"))->json();
    EXPECT_EQ(body[u"versionCode"], JsonValue("3"));
    EXPECT_EQ(body[u"processList"].toArray().size(), 3);
}

}  // namespace
