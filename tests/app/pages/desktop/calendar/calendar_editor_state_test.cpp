#include "app/pages/desktop/calendar/calendar_test_support.h"

#include "model/calendar/calendar_validation.h"
#include "pages/desktop/calendar/calendar_binding_editor.h"
#include "pages/desktop/calendar/calendar_exception_editor.h"
#include "pages/desktop/calendar/calendar_template_editor.h"
#include "utils/json_writer.h"

#include <QUuid>

namespace {

class CalendarEditorStateTest : public CalendarTest {
protected:
    std::shared_ptr<CalendarTemplateEditor> newTemplate(const QString& name = QStringLiteral("早班")) {
        auto editor = std::make_shared<CalendarTemplateEditor>(session.get(), dao, std::nullopt);
        editor->setName(name);
        editor->onChanged = [this] { ++rebuilds; };
        return editor;
    }
    int saves() const { return server.requestCount(QStringLiteral("basic/calendar/w/save.do")); }
    int rebuilds = 0;
};

TEST_F(CalendarEditorStateTest, SessionEndsForGoodWhenUserTenantOrHeaderChange) {
    EXPECT_TRUE(session->valid());
    EXPECT_TRUE(session->can(QStringLiteral("basic_calendar_w")));
    EXPECT_FALSE(session->can(QStringLiteral("qum_solver_r")));
    EXPECT_EQ(session->currentIdentity(), QStringLiteral("u-1|101|101"));
    // A fresh read of the same user keeps it.
    provider->updateUserDetail(provider->userDetailBLoC().value(), std::nullopt);
    EXPECT_TRUE(session->valid());

    // Only the header moves: seen at the next question.
    dio->setTenantHeader(102);
    EXPECT_FALSE(session->valid());
    dio->setTenantHeader(101);
    EXPECT_FALSE(session->valid()) << "switching back must not revive the session";

    CalendarSession second(*provider, *dio);
    switchTenant(102);
    switchTenant(101);
    EXPECT_FALSE(second.valid());
    EXPECT_FALSE(second.can(QStringLiteral("basic_calendar_r")));
}

TEST_F(CalendarEditorStateTest, SaveIsReadBackAndANewTemplateKeepsItsRequestKey) {
    auto editor = newTemplate();
    const QString key = *editor->draft().requestKey;
    EXPECT_EQ(QUuid::fromString(key).version(), QUuid::Random);
    EXPECT_EQ(editor->draft().periodDays, 7);
    ASSERT_EQ(editor->ruleCount(), 1);
    EXPECT_EQ(editor->draft().rules->at(0), CalendarTemplateEditor::defaultRule());

    awaitTask(editor->submit());
    const JsonValue sent = server.lastRequest(QStringLiteral("basic/calendar/w/save.do"))->json();
    EXPECT_EQ(sent[u"requestKey"].toString(), key);
    EXPECT_FALSE(sent.toObject().contains(u"expectedRevision")) << "a new template names no revision";
    EXPECT_EQ(editor->notice(), QStringLiteral("已保存并回读。绑定始终保留指定版本。"));
    EXPECT_EQ(editor->generation(), 1);
    EXPECT_TRUE(editor->changed());
    EXPECT_FALSE(editor->unconfirmed());
    EXPECT_FALSE(editor->busy());
    EXPECT_EQ(editor->draft().revision, 1);
    // The read-back went by id once the server gave one.
    EXPECT_EQ(server.lastRequest(QStringLiteral("basic/calendar/r/load.ajax"))->queryValue(QStringLiteral("id")),
              editor->draft().id.value_or("?"));

    // A second save names the stored revision.
    awaitTask(editor->submit());
    EXPECT_EQ(server.lastRequest(QStringLiteral("basic/calendar/w/save.do"))->json()[u"expectedRevision"].toNumber().toInt(), 1);
}

TEST_F(CalendarEditorStateTest, LostReplyLocksUntilReadBackSettlesIt) {
    // The server stores the template, but its answer never arrives.
    override("w/save.do", [this](const RecordedRequest& r) {
        JsonObject o = r.json().toObject();
        calendarTestStore(store->templates, *store, o);
        return FakeReply::text(502, "lost");
    });
    auto editor = newTemplate();
    const QString key = *editor->draft().requestKey;
    awaitTask(editor->submit());
    EXPECT_TRUE(editor->unconfirmed());
    EXPECT_EQ(editor->notice(), QStringLiteral("保存结果尚未确认。请先回读核对，避免重复提交。"));
    EXPECT_FALSE(editor->changed());
    awaitTask(editor->submit());
    EXPECT_EQ(saves(), 1) << "an unknown outcome is never sent again";

    awaitTask(editor->reconcile());
    EXPECT_FALSE(editor->unconfirmed());
    EXPECT_TRUE(editor->changed());
    EXPECT_EQ(editor->notice(), QStringLiteral("已使用服务器回读值；请核对后再编辑。"));
    EXPECT_TRUE(editor->draft().id);
    EXPECT_EQ(server.lastRequest(QStringLiteral("basic/calendar/r/load_by_request.ajax"))
                  ->queryValue(QStringLiteral("requestKey")),
              key);
}

TEST_F(CalendarEditorStateTest, LostWriteThatWasNotStoredKeepsTheDraftAndItsKey) {
    override("w/save.do", [](const RecordedRequest&) { return FakeReply::text(504, "timeout"); });
    auto editor = newTemplate();
    const QString key = *editor->draft().requestKey;
    awaitTask(editor->submit());
    awaitTask(editor->reconcile());
    EXPECT_EQ(editor->notice(), QStringLiteral("未找到已保存对象；草稿保留，可再次保存。"));
    EXPECT_FALSE(editor->unconfirmed());
    EXPECT_EQ(editor->draft().requestKey, key);
    EXPECT_EQ(editor->draft().name, QStringLiteral("早班"));
    store->overrides.clear();
    awaitTask(editor->submit());
    EXPECT_EQ(server.lastRequest(QStringLiteral("basic/calendar/w/save.do"))->json()[u"requestKey"].toString(), key);
    EXPECT_FALSE(editor->unconfirmed());
}

TEST_F(CalendarEditorStateTest, RefusalsChecksAndMissingReadBacksEndAsTheProtocolSays) {
    struct Case {
        const char* label;
        std::function<void()> arrange;
        QString name;
        std::optional<QString> notice;
        bool unconfirmed;
        int saves;
    };
    const std::vector<Case> cases{
        {"refused write: editable, empty notice",
         [this] { override("w/save.do", [](const RecordedRequest&) { return FakeReply::failure("名称重复"); }); },
         "早班", std::nullopt, false, 1},
        {"check failure: nothing sent", [] {}, "  ", QStringLiteral("请填写日历名称"), false, 0},
        {"read-back refused after the write",
         [this] { override("r/load.ajax", [](const RecordedRequest&) { return FakeReply::failure("无权读取"); }); },
         "早班", QStringLiteral("保存后回读未完成，请回读核对。"), true, 1},
        {"read-back unanswered after the write",
         [this] { override("r/load.ajax", [](const RecordedRequest&) { return FakeReply::text(502, ""); }); },
         "早班", QStringLiteral("保存结果或回读尚未确认，请先回读核对。"), true, 1},
        {"a success without a stored record",
         [this] { override("w/save.do", [](const RecordedRequest&) { return FakeReply::success(JsonValue("ok")); }); },
         "早班", QStringLiteral("保存结果尚未确认。请先回读核对，避免重复提交。"), true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        store->overrides.clear();
        c.arrange();
        const int before = saves();
        auto editor = newTemplate(c.name);
        awaitTask(editor->submit());
        EXPECT_EQ(editor->notice(), c.notice);
        EXPECT_EQ(editor->unconfirmed(), c.unconfirmed);
        EXPECT_FALSE(editor->busy());
        EXPECT_EQ(saves() - before, c.saves);
    }
    EXPECT_EQ(errors.first(), QStringLiteral("名称重复"));
}

TEST_F(CalendarEditorStateTest, AnswersAfterTheSessionEndedAreDropped) {
    HandlerGate gate;
    override("w/save.do", [gate](const RecordedRequest& r) {
        gate.wait();
        JsonObject o = r.json().toObject();
        o.insert(QStringLiteral("id"), QStringLiteral("late"));
        return FakeReply::success(JsonValue(o));
    });
    auto editor = newTemplate();
    auto running = editor->submit();
    processEventsFor(std::chrono::milliseconds(20));
    EXPECT_TRUE(editor->busy());
    awaitTask(editor->submit());  // a second press does nothing
    switchTenant(102);
    gate.release();
    awaitTask(std::move(running));
    EXPECT_FALSE(editor->busy());
    EXPECT_FALSE(editor->draft().id) << "the late answer must not replace the draft";
    EXPECT_FALSE(editor->changed());
    EXPECT_EQ(saves(), 1);
    EXPECT_FALSE(editor->writable());
}

TEST_F(CalendarEditorStateTest, TemplateRuleEditsKeepTheNextDayChoice) {
    for (const auto& [text, minutes] : std::vector<std::pair<QString, std::optional<qint64>>>{
             {"07:05", 425}, {"00:00", 0}, {"23:59", 1439}, {"7:05", {}}, {"24:00", {}}, {"12:60", {}}, {"", {}},
             {"07:05\n", {}}, {QStringLiteral("٠٧:٠٥"), {}}})
        EXPECT_EQ(CalendarTemplateEditor::parseMinute(text), minutes) << text.toStdString();

    auto editor = newTemplate();
    editor->setStart(0, 1320);
    editor->setEnd(0, 360);
    editor->setNextDay(0, true);
    EXPECT_EQ(editor->draft().rules->at(0).endMinute, 1800);
    editor->setEnd(0, 420);  // editing the time keeps "次日"
    EXPECT_EQ(editor->draft().rules->at(0).endMinute, 1860);
    editor->setNextDay(0, false);
    EXPECT_EQ(editor->draft().rules->at(0).endMinute, 420);
    EXPECT_THROW(CalendarValidation::templateVo(editor->draft()), FormatException);

    editor->setStart(0, 0);
    editor->setEnd(0, 0);
    editor->setNextDay(0, true);
    EXPECT_NO_THROW(CalendarValidation::templateVo(editor->draft()));

    while (editor->canAddRule())
        editor->addRule();
    EXPECT_EQ(editor->ruleCount(), 224);
    editor->removeRule(3);
    EXPECT_TRUE(editor->canAddRule());
}

TEST_F(CalendarEditorStateTest, EnableToggleSkipsTheChecksAndReadsBack) {
    putTemplate(R"({"id":"t1","name":"","sts":"Y","revision":2,"versionRevision":1,"periodDays":99})");
    auto editor = std::make_shared<CalendarTemplateEditor>(
        session.get(), dao, CalendarVo::fromJson(JsonReader::parse(QStringLiteral(R"({"id":"t1","sts":"Y","revision":2})"))));
    awaitTask(editor->toggleEnabled());
    const JsonValue sent = server.lastRequest(QStringLiteral("basic/calendar/w/set_enabled.do"))->json();
    EXPECT_EQ(JsonWriter::write(sent), R"({"id":"t1","expectedRevision":2,"enabled":false})");
    EXPECT_EQ(editor->draft().sts, QStringLiteral("N"));
    EXPECT_EQ(editor->notice(), QStringLiteral("已保存并回读。绑定始终保留指定版本。"));
}

TEST_F(CalendarEditorStateTest, ExceptionScopeKindAndUnknownEndFollowTheirRules) {
    auto editor = std::make_shared<CalendarExceptionEditor>(session.get(), dao, std::nullopt);
    EXPECT_EQ(editor->draft().scope, QStringLiteral("EMPLOYEE"));
    EXPECT_EQ(editor->draft().kind, QStringLiteral("LEAVE"));
    editor->setScope(QStringLiteral("MACHINE"), std::nullopt);
    EXPECT_FALSE(editor->draft().kind) << "LEAVE does not apply to a machine";
    editor->setScope(QStringLiteral("MACHINE"), QStringLiteral("M1"));
    editor->setKind(QStringLiteral("DOWNTIME"));
    editor->setStart(QStringLiteral("2025-05-05 08:00:00"));
    editor->setEnd(QStringLiteral("2025-05-05 12:00:00"));
    ASSERT_TRUE(editor->unknownAllowed());
    editor->setUnknown(true);
    EXPECT_FALSE(editor->draft().end);
    editor->setUnknown(false);
    EXPECT_EQ(editor->draft().end, QStringLiteral("2025-05-05 12:00:00"));
    editor->setUnknown(true);
    editor->setKind(QStringLiteral("OVERTIME"));
    EXPECT_FALSE(editor->unknown());
    EXPECT_EQ(editor->draft().end, QStringLiteral("2025-05-05 12:00:00")) << "the set-aside end comes back";

    // A stored open-ended downtime opens with the tick set.
    CalendarExceptionVo open;
    open.id = QStringLiteral("ex-1");
    open.scope = QStringLiteral("MACHINE");
    open.kind = QStringLiteral("DOWNTIME");
    EXPECT_TRUE(CalendarExceptionEditor(session.get(), dao, open).unknown());
}

TEST_F(CalendarEditorStateTest, ExceptionMemoIsSentOnlyWithTheMemoWriteRight) {
    auto save = [this](const QStringList& granted) {
        routeUser(signedInUser(granted));
        provider->updateUserDetail(UserDetailVo::fromJson(JsonValue(signedInUser(granted))), std::nullopt);
        CalendarSession s(*provider, *dio);
        auto editor = std::make_shared<CalendarExceptionEditor>(&s, dao, std::nullopt);
        editor->setScope(QStringLiteral("EMPLOYEE"), QStringLiteral("E1"));
        editor->setStart(QStringLiteral("2025-05-05 08:00:00"));
        editor->setEnd(QStringLiteral("2025-05-05 12:00:00"));
        editor->setMemo(QStringLiteral("看病"));
        awaitTask(editor->submit());
        return server.lastRequest(QStringLiteral("basic/calendar/w/exception.do"))->json().toObject();
    };
    EXPECT_EQ(save(rights).value(u"memo").toString(), QStringLiteral("看病"));
    EXPECT_FALSE(save({"basic_calendar_r", "basic_calendar_w", "basic_calendar_note_r"}).contains(u"memo"));
}

TEST_F(CalendarEditorStateTest, ExceptionReadBackThatFindsNothingIsAnUnknownOutcome) {
    override("r/exceptions.ajax", [](const RecordedRequest&) {
        return FakeReply::json(JsonValue(JsonObject{{"total", 0}, {"dataList", JsonValue(JsonArray())}}));
    });
    auto editor = std::make_shared<CalendarExceptionEditor>(session.get(), dao, std::nullopt);
    editor->setScope(QStringLiteral("EMPLOYEE"), QStringLiteral("E1"));
    editor->setStart(QStringLiteral("2025-05-05 08:00:00"));
    editor->setEnd(QStringLiteral("2025-05-05 12:00:00"));
    awaitTask(editor->submit());
    EXPECT_TRUE(editor->unconfirmed());
    EXPECT_TRUE(editor->changed()) << "the write returned";
    EXPECT_EQ(editor->notice(), QStringLiteral("保存结果尚未确认。请先回读核对，避免重复提交。"));
}

TEST_F(CalendarEditorStateTest, TimelineIsReadFirstThenSavedWithItsRevision) {
    putTemplate(R"({"id":"t1","name":"两班倒","sts":"Y","revision":3,"versionRevision":2,"periodDays":7,
                   "rules":[{"kind":"WORK","day":0,"startMinute":480,"endMinute":1020}]})");
    auto editor = std::make_shared<CalendarBindingEditor>(session.get(), dao);
    editor->setScope(QStringLiteral("TEAM"), std::nullopt);
    awaitTask(editor->load());
    EXPECT_EQ(editor->notice(), QStringLiteral("请选择作用对象"));
    EXPECT_FALSE(editor->read());
    awaitTask(editor->submit());
    EXPECT_EQ(editor->notice(), QStringLiteral("请先读取所选对象的时间线"));

    editor->setScope(QStringLiteral("EMPLOYEE_DEFAULT"), std::nullopt);
    awaitTask(editor->load());
    ASSERT_TRUE(editor->read());
    EXPECT_EQ(editor->notice(), QStringLiteral("已使用服务器回读值；请核对后再编辑。"));
    editor->addSegment();
    awaitTask(editor->submit());
    EXPECT_EQ(editor->notice(), QStringLiteral("请选择日历和精确版本"));

    CalendarVo version = CalendarVo::fromJson(JsonValue(store->templates.value("t1")));
    awaitTask(editor->select(0, [version]() -> QCoro::Task<std::optional<CalendarVo>> { co_return version; }));
    ASSERT_TRUE(editor->version(editor->segment(0)));
    EXPECT_EQ(editor->segment(0).versionRevision, 2);
    editor->segment(0).anchorDate = QStringLiteral("2025-04-07");
    editor->segment(0).effectiveFrom = QStringLiteral("2025-04-07");
    editor->addSegment();
    awaitTask(editor->select(1, [version]() -> QCoro::Task<std::optional<CalendarVo>> { co_return version; }));
    editor->segment(1).anchorDate = QStringLiteral("2025-03-01");
    editor->segment(1).effectiveFrom = QStringLiteral("2025-03-01");
    awaitTask(editor->submit());
    EXPECT_EQ(editor->notice(), QStringLiteral("生效日期段不能重叠")) << "the open end starts last only when sorted";
    editor->segment(1).effectiveTo = QStringLiteral("2025-04-07");
    awaitTask(editor->submit());
    EXPECT_EQ(editor->notice(), QStringLiteral("已保存并回读。绑定始终保留指定版本。"));
    EXPECT_EQ(server.lastRequest(QStringLiteral("basic/calendar/w/bind.do"))->json()[u"expectedRevision"].toNumber().toInt(), 0);
    EXPECT_EQ(editor->timeline().revision, 1);
    EXPECT_EQ(editor->segmentCount(), 2);
    EXPECT_TRUE(editor->version(editor->segment(1))) << "versions of the read-back are cached";
}

}  // namespace
