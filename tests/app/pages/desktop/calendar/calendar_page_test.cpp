#include "pages/desktop/calendar/calendar_page.h"

#include "app/components/desktop/customer_receivable/customer_receivable_screenshots.h"
#include "app/pages/desktop/calendar/calendar_test_support.h"
#include "components/desktop/data_table/basic_data_table.h"
#include "demo_calendar_routes.h"
#include "demo_data_path.h"
#include "demo_sys_routes.h"
#include "pages/desktop/calendar/calendar_editor_forms.h"
#include "pages/desktop/calendar/calendar_editor_frame.h"
#include "pages/desktop/calendar/calendar_exception_editor.h"
#include "pages/desktop/calendar/calendar_fields.h"
#include "pages/desktop/calendar/calendar_query_panel.h"
#include "pages/desktop/calendar/calendar_template_editor.h"
#include "state/local_bloc.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

class CalendarPageTest : public CalendarTest {
protected:
    void SetUp() override {
        CalendarTest::SetUp();
        installDemoSysRoutes(server, demoDataPath(QStringLiteral(TARNO_DEMO_DATA_DIR)));
        server.route(QStringLiteral("basic/calendar/r/availability.ajax"), [](const RecordedRequest& r) {
            return FakeReply::json(JsonValue(demoCalendarAvailability(r.json())));
        });
        provider->local(QStringLiteral("employe"))->add(CoreStateTestRecord::make("T1xEm01", "王师傅"));
        provider->local(QStringLiteral("machine"))->add(CoreStateTestRecord::make("T1xMh02", "2号冲床"));
        putTemplate(R"({"id":"t-day","name":"常白班","sts":"Y","revision":5,"versionRevision":4,"periodDays":7,
                       "rules":[{"kind":"WORK","day":0,"startMinute":480,"endMinute":1020},
                                {"kind":"BREAK","day":0,"startMinute":690,"endMinute":750},
                                {"kind":"WORK","day":1,"startMinute":1320,"endMinute":1800}]})");
        putTemplate(R"({"id":"t-old","name":"旧三班","sts":"N","revision":2,"versionRevision":1,"periodDays":3})");
        window = std::make_unique<QWidget>();
        window->resize(1200, 720);
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
    }
    void TearDown() override {
        window.reset();
        CalendarTest::TearDown();
    }
    template <class W>
    W* place(W* w) {
        window->layout()->addWidget(w);
        window->show();
        processEventsFor(std::chrono::milliseconds(20));
        return w;
    }
    static QStringList labels(QWidget* w) {
        QStringList out;
        for (QLabel* l : w->findChildren<QLabel*>()) {
            if (l->isVisibleTo(w))
                out << l->text();
        }
        return out;
    }
    int tableRows(QWidget* list) const {
        auto* table = list->findChild<BasicDataTable*>();
        return table ? static_cast<DataTableModel*>(table->view()->model())->realRows() : -1;
    }
    void shoot(const QString& name) {
        processEventsFor(std::chrono::milliseconds(150));
        if (QWidget* focused = QApplication::focusWidget())
            focused->clearFocus();
        processEventsFor(std::chrono::milliseconds(30));
        saveCustomerReceivableScreenshot(window.get(), name);
    }
    std::unique_ptr<QWidget> window;
};

TEST_F(CalendarPageTest, PageShowsItsTabsAndStartsEachListAfresh) {
    auto* page = place(new CalendarPage(*provider, *dio, window.get()));
    ASSERT_TRUE(waitUntil([&] { return tableRows(page->tabContent()) == 2; }));
    processEventsFor(std::chrono::milliseconds(50));
    shoot(QStringLiteral("calendar_page.png"));
    EXPECT_TRUE(page->tabContent()->findChild<QPushButton*>(QStringLiteral("calendarCreate")));

    page->setTab(1);
    processEventsFor(std::chrono::milliseconds(20));
    EXPECT_EQ(page->tabContent()->objectName(), QStringLiteral("calendarExceptionList"));
    EXPECT_EQ(page->tabContent()->findChild<QPushButton*>(QStringLiteral("calendarCreate"))->text(),
              QStringLiteral("创建日期例外"));
    page->setTab(2);
    processEventsFor(std::chrono::milliseconds(20));
    EXPECT_TRUE(qobject_cast<CalendarQueryPanel*>(page->tabContent()));

    switchTenant(102);
    processEventsFor(std::chrono::milliseconds(20));
    EXPECT_TRUE(labels(page).contains(QStringLiteral("账号或企业已切换，请重新打开资源日历。")));
}

TEST_F(CalendarPageTest, WithoutTheReadRightNothingIsLoaded) {
    routeUser(signedInUser({QStringLiteral("basic_node_r")}));
    provider->updateUserDetail(UserDetailVo::fromJson(JsonValue(signedInUser({QStringLiteral("basic_node_r")}))),
                               std::nullopt);
    auto* page = place(new CalendarPage(*provider, *dio, window.get()));
    EXPECT_TRUE(labels(page).contains(QStringLiteral("没有资源日历读取权限")));
    processEventsFor(std::chrono::milliseconds(30));
    EXPECT_EQ(server.requestCount(QStringLiteral("basic/calendar/r/list.ajax")), 0);
}

TEST_F(CalendarPageTest, TemplateEditorShowsRulesAndSavesThroughTheProtocol) {
    const CalendarVo stored = CalendarVo::fromJson(JsonValue(store->templates.value("t-day")));
    CalendarEditorFrame* frame = place(calendarTemplateForm(session.get(), dao, stored, window.get()));
    EXPECT_EQ(frame->content()->findChild<QLineEdit*>(QStringLiteral("calendar-name"))->text(), QStringLiteral("常白班"));
    EXPECT_TRUE(labels(frame).contains(
        QStringLiteral("当前修订 5 · 规则版本 4。保存内容会追加版本，已有绑定不会自动升级。")));
    EXPECT_TRUE(frame->action(QStringLiteral("停用模板")));
    const QList<QCheckBox*> nextDay = frame->content()->findChildren<QCheckBox*>();
    ASSERT_EQ(nextDay.size(), 3);
    EXPECT_TRUE(nextDay[2]->isChecked());
    shoot(QStringLiteral("calendar_template_editor.png"));

    // An invalid time blocks the save with the field's message.
    auto* start = frame->content()->findChildren<CalendarMinuteField*>().first();
    start->lineEdit()->setText(QStringLiteral("7:05"));
    frame->action(QStringLiteral("保存"))->click();
    processEventsFor(std::chrono::milliseconds(20));
    EXPECT_EQ(server.requestCount(QStringLiteral("basic/calendar/w/save.do")), 0);
    EXPECT_TRUE(labels(frame).contains(QStringLiteral("请输入00:00–23:59")));
    start->lineEdit()->setText(QStringLiteral("07:05"));
    frame->action(QStringLiteral("保存"))->click();
    ASSERT_TRUE(waitUntil([&] { return frame->noticeText() == QStringLiteral("已保存并回读。绑定始终保留指定版本。"); }));
    EXPECT_EQ(server.lastRequest(QStringLiteral("basic/calendar/w/save.do"))->json()[u"expectedRevision"].toNumber().toInt(), 5);

    // Closing after a stored write answers true.
    EXPECT_TRUE(frame->state().changed());
}

TEST_F(CalendarPageTest, ExceptionEditorFollowsScopeAndKind) {
    CalendarEditorFrame* frame = place(calendarExceptionForm(session.get(), dao, std::nullopt, window.get()));
    auto& editor = static_cast<CalendarExceptionEditor&>(frame->state());
    editor.setScope(QStringLiteral("MACHINE"), QStringLiteral("T1xMh02"));
    editor.setKind(QStringLiteral("DOWNTIME"));
    editor.setStart(QStringLiteral("2025-05-07 14:00:00"));
    frame->rebuild();
    processEventsFor(std::chrono::milliseconds(20));
    auto* unknown = frame->content()->findChild<QCheckBox*>(QStringLiteral("calendar-unknown-end"));
    ASSERT_TRUE(unknown);
    ASSERT_TRUE(frame->content()->findChild<CalendarDateField*>(QStringLiteral("calendar-exception-end")));
    unknown->setChecked(true);
    processEventsFor(std::chrono::milliseconds(20));
    EXPECT_FALSE(frame->content()->findChild<CalendarDateField*>(QStringLiteral("calendar-exception-end")));
    EXPECT_TRUE(frame->content()->findChild<QLineEdit*>(QStringLiteral("calendar-memo")));
    shoot(QStringLiteral("calendar_exception_editor.png"));
    frame->action(QStringLiteral("保存"))->click();
    ASSERT_TRUE(waitUntil([&] { return frame->noticeText() == QStringLiteral("已保存并回读。绑定始终保留指定版本。"); }));
    EXPECT_FALSE(server.lastRequest(QStringLiteral("basic/calendar/w/exception.do"))->json().toObject().contains(u"end"));

    // A stored exception keeps its scope and target read-only.
    EXPECT_FALSE(frame->content()->findChild<QWidget*>(QStringLiteral("calendarScope")));
}

TEST_F(CalendarPageTest, TimelineEditorReadsFirstThenOffersSegments) {
    putTemplate(R"({"id":"t-day","name":"常白班","sts":"Y","revision":5,"versionRevision":4,"periodDays":7,
                   "rules":[{"kind":"WORK","day":0,"startMinute":480,"endMinute":1020}]})");
    {
        std::lock_guard lock(store->mutex);
        store->bindings.insert(QStringLiteral("EMPLOYEE_DEFAULT:"),
                               JsonReader::parse(QStringLiteral(
                                   R"({"scope":"EMPLOYEE_DEFAULT","revision":2,"segments":[{"calendarId":"t-day",
                                   "versionRevision":4,"anchorDate":"2025-04-07","effectiveFrom":"2025-04-07"}]})"))
                                   .toObject());
    }
    CalendarEditorFrame* frame = place(calendarBindingForm(session.get(), dao, {}, window.get()));
    EXPECT_FALSE(frame->content()->findChild<QPushButton*>(QStringLiteral("calendar-add-segment")));
    frame->content()->findChild<QPushButton*>(QStringLiteral("calendar-load-binding"))->click();
    ASSERT_TRUE(waitUntil([&] {
        return frame->content() && frame->content()->findChild<QPushButton*>(QStringLiteral("calendar-add-segment"));
    }));
    EXPECT_EQ(frame->content()->findChild<QPushButton*>(QStringLiteral("calendar-select-template-0"))->text(),
              QStringLiteral("常白班 · 版本 4"));
    EXPECT_TRUE(waitUntil([&] {
        return labels(frame).contains(QStringLiteral("时间线修订 2；每段固定引用规则版本。空时间线撤销本级覆盖。"));
    })) << labels(frame).join(u'|').toStdString();
    shoot(QStringLiteral("calendar_binding_editor.png"));
}

TEST_F(CalendarPageTest, VersionPickerUsesOnlyAnEnabledVersionOfTheNumberShown) {
    const CalendarVo old = CalendarVo::fromJson(JsonValue(store->templates.value("t-old")));
    auto* picker = place(new CalendarVersionPicker(old, dao, session.get(), window.get()));
    awaitTask(picker->read());
    ASSERT_TRUE(picker->loaded());
    EXPECT_FALSE(picker->useButton()->isEnabled());
    EXPECT_TRUE(labels(picker).contains(QStringLiteral("模板已停用，不能建立新绑定。")));
    picker->setRevision(7);
    EXPECT_FALSE(picker->loaded());

    // An answer for a number changed meanwhile is dropped.
    HandlerGate gate;
    override("r/load.ajax", [gate](const RecordedRequest&) {
        gate.wait();
        return FakeReply::json(JsonValue(JsonObject{{"id", "t-old"}, {"sts", "Y"}, {"versionRevision", 7}}));
    });
    auto running = picker->read();
    processEventsFor(std::chrono::milliseconds(20));
    picker->setRevision(8);
    gate.release();
    awaitTask(std::move(running));
    EXPECT_FALSE(picker->loaded());
    EXPECT_TRUE(picker->readButton()->isEnabled());
}

TEST_F(CalendarPageTest, QueryShowsOnlyTheAnswerToTheInputsOnScreen) {
    auto* panel = place(new CalendarQueryPanel(dao, session.get(), window.get()));
    panel->setRange(QStringLiteral("2025-05-07 00:00:00"), QStringLiteral("2025-05-09 00:00:00"));
    awaitTask(panel->run());
    EXPECT_EQ(panel->message(), QStringLiteral("请选择1–50个具体员工/设备"));
    panel->setEmployees({QStringLiteral("T1xEm01")});
    panel->setMachines({QStringLiteral("T1xMh02")});
    panel->setRange(QStringLiteral("2025-05-07 00:00:00"), QStringLiteral("2025-07-08 00:00:01"));
    awaitTask(panel->run());
    EXPECT_EQ(panel->message(), QStringLiteral("查询范围须大于0且不超过62天"));
    panel->setRange(QStringLiteral("2025-05-07 00:00:00"), QStringLiteral("2025-05-09 00:00:00"));
    awaitTask(panel->run());
    ASSERT_TRUE(panel->result());
    const JsonValue sent = server.lastRequest(QStringLiteral("basic/calendar/r/availability.ajax"))->json();
    EXPECT_EQ(JsonWriter::write(sent[u"resources"]),
              R"([{"kind":"EMPLOYEE","id":"T1xEm01"},{"kind":"MACHINE","id":"T1xMh02"}])");
    processEventsFor(std::chrono::milliseconds(20));
    ASSERT_TRUE(panel->view());
    EXPECT_TRUE(panel->view()->text().header.contains(QStringLiteral("使用条件尚未明确：请检查下方健康、停用或归属条件。")));
    panel->view()->expandAll();
    window->resize(1200, 900);
    processEventsFor(std::chrono::milliseconds(30));
    shoot(QStringLiteral("calendar_query_result.png"));

    // A change while the query runs drops its answer.
    HandlerGate gate;
    server.route(QStringLiteral("basic/calendar/r/availability.ajax"), [gate](const RecordedRequest& r) {
        gate.wait();
        return FakeReply::json(JsonValue(demoCalendarAvailability(r.json())));
    });
    auto running = panel->run();
    processEventsFor(std::chrono::milliseconds(20));
    EXPECT_TRUE(panel->busy());
    panel->setMachines({});
    gate.release();
    awaitTask(std::move(running));
    EXPECT_FALSE(panel->result());
    EXPECT_FALSE(panel->busy());
    EXPECT_TRUE(panel->runButton()->isEnabled());
}

}  // namespace
