#include "components/desktop/product/forms/form_part/select_tasks.h"

#include "app/components/desktop/basic/picker_test_support.h"
#include "dao/app_dio.h"
#include "dao/node_tasks_dao.h"
#include "model/biz/task_vo.h"
#include "utils/json_reader.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

namespace {

class SelectTasksTest : public PickerWindowTest {
protected:
    void SetUp() override {
        PickerWindowTest::SetUp();
        addUnits();
        server.route(QStringLiteral("biz/benches/r/node_tasks.ajax"), [](const RecordedRequest& r) {
            if (r.queryValue(QStringLiteral("nodeId")) == QStringLiteral("N-empty"))
                return FakeReply::json(JsonValue(JsonArray()));
            if (r.queryValue(QStringLiteral("nodeId")) == QStringLiteral("N-down"))
                return FakeReply::text(500, "down");
            return FakeReply::json(JsonReader::parse(QStringLiteral(
                R"([{"id":"T1","code":"PG-001","unitId":"ge","realAmount":"40","finishAmount":"36"},
                    {"id":"T2","code":"PG-002","unitId":"ge","realAmount":"40","finishAmount":"20"}])")));
        });
    }
    SelectTasksConfig config(const QString& nodeId, std::optional<QString> held) {
        SelectTasksConfig c;
        c.nodeId = nodeId;
        c.curTaskId = std::move(held);
        c.onChanged = [this](const std::shared_ptr<TaskVo>& task) {
            changes << (task ? task->id.value_or(QString()) : QStringLiteral("none"));
        };
        c.onLoaded = [this](int count) { counts << count; };
        return c;
    }
    int taskLoads() const {
        int n = 0;
        for (const RecordedRequest& r : server.requests())
            n += r.path == QStringLiteral("biz/benches/r/node_tasks.ajax") ? 1 : 0;
        return n;
    }

    QStringList changes;
    QList<int> counts;
};

}  // namespace

TEST_F(SelectTasksTest, AHeldTaskIsAnnouncedOnceAfterTheFrame) {
    auto* picker = new SelectTasks(config(QStringLiteral("N1"), QStringLiteral("T2")), clock);
    place(picker);
    ASSERT_TRUE(waitUntil([&] { return counts == QList<int>{2}; }));
    processEventsFor(std::chrono::milliseconds(20));
    EXPECT_EQ(changes, QStringList{"T2"});
    EXPECT_EQ(picker->shownText(), "#PG-002");
    EXPECT_EQ(picker->list()->count(), 2);
    const QString folder =
        QCoreApplication::applicationDirPath() + QStringLiteral("/../screenshots/flow_forms");
    QDir().mkpath(folder);
    processEventsFor(std::chrono::milliseconds(100));
    ASSERT_TRUE(picker->grab().save(folder + QStringLiteral("/select_tasks.png")));
    ASSERT_TRUE(picker->list()->grab().save(folder + QStringLiteral("/select_tasks_list.png")));
    // The same held id again: no second announcement.
    picker->setConfig(config(QStringLiteral("N1"), QStringLiteral("T2")));
    processEventsFor(std::chrono::milliseconds(20));
    EXPECT_EQ(changes, QStringList{"T2"});
    EXPECT_EQ(taskLoads(), 1);
}

TEST_F(SelectTasksTest, ALapsedTaskIsAnnouncedAsNoneOnce) {
    auto* picker = new SelectTasks(config(QStringLiteral("N1"), QStringLiteral("T9")), clock);
    place(picker);
    ASSERT_TRUE(waitUntil([&] { return !counts.isEmpty(); }));
    processEventsFor(std::chrono::milliseconds(20));
    EXPECT_EQ(changes, QStringList{"none"});
    EXPECT_EQ(picker->shownText(), "请选择工单（共2项）");
    picker->setConfig(config(QStringLiteral("N1"), QStringLiteral("T8")));
    processEventsFor(std::chrono::milliseconds(20));
    EXPECT_EQ(changes, QStringList{"none"});
}

TEST_F(SelectTasksTest, APickWinsOverTheDeferredAnnouncement) {
    SelectTasks* picker = nullptr;
    SelectTasksConfig c = config(QStringLiteral("N1"), QStringLiteral("T2"));
    // The user picks between the load and the end of the frame.
    c.onLoaded = [&](int count) {
        counts << count;
        picker->pick(0);
    };
    picker = new SelectTasks(std::move(c), clock);
    place(picker);
    ASSERT_TRUE(waitUntil([&] { return !counts.isEmpty(); }));
    EXPECT_EQ(changes.first(), "T1");  // at once
    processEventsFor(std::chrono::milliseconds(20));
    EXPECT_EQ(changes, QStringList{"T1"});
    EXPECT_EQ(picker->shownText(), "#PG-001");
}

TEST_F(SelectTasksTest, EmptyFailedAndChangedNodes) {
    auto* picker = new SelectTasks(config(QStringLiteral("N-empty"), std::nullopt), clock);
    place(picker);
    ASSERT_TRUE(waitUntil([&] { return counts == QList<int>{0}; }));
    EXPECT_EQ(picker->shownText(), "当前暂无工单");
    EXPECT_EQ(picker->button()->text(), "当前暂无工单");
    // Another node reports 0 at once, then its count.
    picker->setConfig(config(QStringLiteral("N1"), std::nullopt));
    EXPECT_EQ(counts, (QList<int>{0, 0}));
    ASSERT_TRUE(waitUntil([&] { return counts.size() == 3; }));
    EXPECT_EQ(counts.last(), 2);
    // A failed load keeps the list and reports 0.
    picker->setConfig(config(QStringLiteral("N-down"), std::nullopt));
    ASSERT_TRUE(waitUntil([&] { return counts.size() == 5; }));
    EXPECT_EQ(counts.last(), 0);
    EXPECT_TRUE(changes.isEmpty());
}

TEST(TaskSubmitConfirmTest, TextAndChoices) {
    TaskSubmitConfirmContent content(3);
    EXPECT_EQ(content.textLabel()->text(), "当前有 3 个可选派工单。\n继续保存将不会更新派工单进度。");
    QList<bool> choices;
    QObject::connect(&content, &TaskSubmitConfirmContent::chosen, [&](bool v) { choices << v; });
    content.backButton()->click();
    content.continueButton()->click();
    EXPECT_EQ(choices, (QList<bool>{false, true}));
}
