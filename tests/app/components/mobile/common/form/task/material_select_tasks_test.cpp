#include "components/mobile/common/form/task/material_select_tasks.h"
#include "../mobile_form_test_support.h"
#include "components/desktop/navigation/navigator.h"
#include "components/mobile/common/form/task/save_confirmations.h"
#include "fake_clock.h"
#include "model/biz/task_vo.h"
#include "test_wait.h"
#include "utils/errors.h"
#include "utils/iso_date_time.h"
#include "utils/json_reader.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

namespace {

// Tasks T1..Tn of node "N"; node "SLOW" answers after 100 ms, "FAIL" fails, "NONE" has no list,
// "BAD" sends an order that cannot be read.
JsonArray materialTasksReply(int count, const QDateTime& now) {
    QString text = QStringLiteral("[");
    for (int i = 1; i <= count; ++i) {
        if (i > 1)
            text += u',';
        text +=
            QStringLiteral(
                R"({"id":"T%1","code":"PG-%1","unitId":"U","realAmount":"10","finishAmount":"%2","planTime":"%3"})")
                .arg(i)
                .arg(i + 6)
                .arg(IsoDateTime::fromDateTime(now.addSecs(3600 * (i * 13 - 30))).toString());
    }
    return JsonReader::parse(QString(text + u']')).toArray();
}

QString materialTasksAmount(const std::optional<Decimal>& quantity, const std::optional<QString>&,
                            bool showUnit) {
    return quantity.value_or(Decimal()).round(1).toString() + (showUnit ? QStringLiteral("个") : QString());
}

}  // namespace

class MaterialSelectTasksTest : public MobileFormTest {
protected:
    MaterialSelectTasksConfig config(const QString& nodeId, std::optional<QString> taskId = std::nullopt) {
        MaterialSelectTasksConfig c;
        c.nodeId = nodeId;
        c.taskId = std::move(taskId);
        c.onChanged = [this](const std::shared_ptr<TaskVo>& task) {
            reports.append(task ? task->id.value_or(QStringLiteral("?")) : QStringLiteral("none"));
        };
        c.onCountChanged = [this](int count) { counts.append(count); };
        c.amountText = materialTasksAmount;
        c.loadTasks = [this](QString node, bool repair) -> QCoro::Task<std::optional<JsonArray>> {
            loads.append(node + (repair ? QStringLiteral("/repair") : QString()));
            const std::chrono::milliseconds delay(node == u"SLOW" ? 100 : 10);
            co_await clock.sleep(delay);
            if (node == u"FAIL")
                throw StateError(QStringLiteral("超时"));
            if (node == u"NONE")
                co_return std::nullopt;
            if (node == u"BAD")
                co_return JsonReader::parse(QStringLiteral(R"([{"id":"T1","realAmount":10}])")).toArray();
            co_return materialTasksReply(node == u"SLOW" ? 5 : 3, clock.now());
        };
        return c;
    }
    MaterialSelectTasks* make(MaterialSelectTasksConfig c) {
        auto* layout = new QVBoxLayout(window.get());
        auto* field = new MaterialSelectTasks(std::move(c), clock, window.get());
        layout->addWidget(field);
        layout->addStretch(1);
        showWindow();
        return field;
    }
    void settle(int ms = 20) {
        clock.advance(std::chrono::milliseconds(ms));
        processEventsFor(std::chrono::milliseconds(0));
    }

    FakeClock clock;
    QStringList reports;
    QList<int> counts;
    QStringList loads;
};

TEST(MaterialShowTaskText, DueTextFromThePlannedTime) {
    const QDateTime now(QDate(2026, 3, 1), QTime(12, 0), QTimeZone::utc());
    const struct {
        qint64 seconds;
        const char* text;
    } cases[] = {
        {-26 * 3600, "超期1天"},   {-3 * 3600 - 60, "超期3小时"},
        {-30 * 60, "已超期"},      {5 * 3600 + 60, "剩5小时"},
        {50 * 3600, "剩2天2小时"}, {20 * 60, "即将到期"},
        {0, "即将到期"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(materialTaskDueText(now.addSecs(c.seconds), now), QString::fromUtf8(c.text)) << c.seconds;
}

TEST(MaterialShowTaskText, ProgressAndItsColour) {
    const QColor green(0x4C, 0xAF, 0x50), blue(0x21, 0x96, 0xF3), orange(0xFF, 0x98, 0x00);
    const struct {
        std::optional<int> finish;
        std::optional<int> real;
        const char* percent;
        QColor colour;
    } cases[] = {
        {8, 10, "(80.0%)", blue}, {10, 10, "(100.0%)", green},          {7, 10, "(70.0%)", orange},
        {3, 0, "(0.0%)", orange}, {std::nullopt, 10, "(0.0%)", orange}, {12, 10, "(120.0%)", green},
    };
    const QDateTime now(QDate(2026, 3, 1), QTime(12, 0), QTimeZone::utc());
    for (const auto& c : cases) {
        TaskVo task;
        task.code = QStringLiteral("PG-1");
        if (c.finish)
            task.finishAmount = Decimal(*c.finish);
        if (c.real)
            task.realAmount = Decimal(*c.real);
        const Decimal progress = materialTaskProgress(task.finishAmount, task.realAmount);
        EXPECT_EQ(materialTaskProgressColor(progress), c.colour) << c.percent;
        MaterialShowTask line(task, now, materialTasksAmount);
        EXPECT_TRUE(line.text().contains(QString::fromUtf8(c.percent))) << line.text().toStdString();
        EXPECT_TRUE(line.text().contains(c.colour.name())) << c.percent;
        EXPECT_TRUE(line.text().contains(QStringLiteral("#PG-1 ")));
        EXPECT_TRUE(line.text().contains(QStringLiteral("📅 未填写  ")));
    }
}

TEST_F(MaterialSelectTasksTest, LoadsTheOrdersAndReportsTheGivenOneOnceAFrameLater) {
    MaterialSelectTasks* field = make(config(QStringLiteral("N"), QStringLiteral("T2")));
    EXPECT_TRUE(field->loading());
    EXPECT_EQ(field->placeholder()->text(), QStringLiteral("正在加载工单..."));
    EXPECT_FALSE(field->isEnabled());
    settle();
    EXPECT_FALSE(field->loading());
    EXPECT_EQ(field->placeholderText(), QStringLiteral("请选择工单（共3项）"));
    EXPECT_EQ(counts, QList<int>({3}));
    ASSERT_TRUE(field->current());
    EXPECT_EQ(field->current()->id, QStringLiteral("T2"));
    EXPECT_EQ(field->identityKey(), QStringLiteral("T2"));
    EXPECT_TRUE(field->isEnabled());
    EXPECT_EQ(reports, QStringList{QStringLiteral("T2")});
    screenshot(QStringLiteral("material_select_tasks_chosen"));

    // The same order again reports nothing; another one of the list is reported once.
    field->setConfig(config(QStringLiteral("N"), QStringLiteral("T2")));
    settle();
    field->setConfig(config(QStringLiteral("N"), QStringLiteral("T3")));
    settle();
    field->setConfig(config(QStringLiteral("N"), QStringLiteral("T3")));
    settle();
    EXPECT_EQ(reports, QStringList({QStringLiteral("T2"), QStringLiteral("T3")}));
    EXPECT_EQ(loads, QStringList{QStringLiteral("N")}) << "the same node is not loaded again";

    // An id not among the orders shows no choice and reports nothing.
    field->setConfig(config(QStringLiteral("N"), QStringLiteral("GONE")));
    settle();
    EXPECT_FALSE(field->current());
    EXPECT_EQ(field->identityKey(), QStringLiteral("GONE"));
    EXPECT_EQ(reports.size(), 2);

    // Back to a listed order after "nothing": reported again.
    field->setConfig(config(QStringLiteral("N"), QStringLiteral("T3")));
    settle();
    EXPECT_EQ(reports.last(), QStringLiteral("T3"));
    EXPECT_EQ(reports.size(), 3);
}

TEST_F(MaterialSelectTasksTest, AReportOvertakenByAPickIsDropped) {
    MaterialSelectTasks* field = nullptr;
    auto c = config(QStringLiteral("N"), QStringLiteral("T1"));
    // The user picks within the frame of the load, before the automatic report goes out.
    c.onCountChanged = [&field](int count) {
        if (count == 3)
            field->pick(field->tasks().at(2));
    };
    field = make(std::move(c));
    settle();
    EXPECT_EQ(reports, QStringList{QStringLiteral("T3")}) << "only the pick";
}

TEST_F(MaterialSelectTasksTest, TheDropDownListsTheOrdersAndAPickIsReported) {
    MaterialSelectTasks* field = make(config(QStringLiteral("N")));
    settle();
    EXPECT_FALSE(field->current());
    EXPECT_EQ(field->identityKey(), QStringLiteral("N-empty"));
    EXPECT_TRUE(reports.isEmpty());
    screenshot(QStringLiteral("material_select_tasks_placeholder"));
    QListWidget* list = field->openDropDown();
    ASSERT_TRUE(list);
    ASSERT_EQ(list->count(), 3);
    auto* line = qobject_cast<QLabel*>(list->itemWidget(list->item(0)));
    ASSERT_TRUE(line);
    EXPECT_TRUE(line->text().contains(QStringLiteral("#PG-1 ")));
    EXPECT_TRUE(line->text().contains(QStringLiteral("超期17小时"))) << line->text().toStdString();
    EXPECT_TRUE(line->text().contains(QStringLiteral("(70.0%)")));
    processEventsFor(std::chrono::milliseconds(0));
    screenshot(QStringLiteral("material_select_tasks_dropdown"), list);
    const QRect second = list->visualItemRect(list->item(1));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, second.center());
    processEventsFor(std::chrono::milliseconds(0));
    EXPECT_FALSE(field->dropDown());
    ASSERT_TRUE(field->current());
    EXPECT_EQ(field->current()->id, QStringLiteral("T2"));
    EXPECT_EQ(reports, QStringList{QStringLiteral("T2")});
}

TEST_F(MaterialSelectTasksTest, AFailedOrEmptyLoadOffersNothingAndCountsZero) {
    for (const QString& node : {QStringLiteral("FAIL"), QStringLiteral("NONE"), QStringLiteral("BAD")}) {
        counts.clear();
        window = std::make_unique<QWidget>();
        window->resize(390, 720);
        MaterialSelectTasks* field = make(config(node, QStringLiteral("T1")));
        settle();
        EXPECT_FALSE(field->loading()) << node.toStdString();
        EXPECT_EQ(field->placeholder()->text(), QStringLiteral("当前暂无工单"));
        EXPECT_FALSE(field->isEnabled());
        EXPECT_FALSE(field->openDropDown());
        EXPECT_EQ(counts, QList<int>({0}));
        EXPECT_TRUE(reports.isEmpty());
    }
}

TEST_F(MaterialSelectTasksTest, ANewNodeStartsOverAndDropsTheOldNodesLateOrders) {
    MaterialSelectTasks* field = make(config(QStringLiteral("SLOW"), QStringLiteral("T4")));
    settle(20);
    auto next = config(QStringLiteral("N"), QStringLiteral("T4"));
    next.repairTask = true;
    field->setConfig(next);
    EXPECT_TRUE(field->loading());
    EXPECT_EQ(counts, QList<int>({0}));
    settle(200);
    EXPECT_EQ(loads, QStringList({QStringLiteral("SLOW"), QStringLiteral("N/repair")}));
    EXPECT_EQ(field->tasks().size(), 3u) << "the slow node's five orders came too late";
    EXPECT_EQ(counts, QList<int>({0, 3}));
    EXPECT_FALSE(field->current());
    EXPECT_TRUE(reports.isEmpty());
}

class SaveConfirmationsTest : public MobileFormTest {
protected:
    void SetUp() override {
        MobileFormTest::SetUp();
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        navigator = new Navigator(window.get());
        layout->addWidget(navigator);
        navigator->push(
            new PageRoute(QStringLiteral("form"), [](QWidget* parent) { return new QWidget(parent); }));
        showWindow();
    }
    // Starts the question and answers it with `answer` on the shown dialog.
    std::optional<bool> ask(bool nonFifo, const std::function<void(QWidget*)>& answer,
                            QString* text = nullptr, const QString& shot = {}) {
        std::optional<bool> result;
        QWidget* context = navigator->topRoute()->widget();
        auto run = [](QCoro::Task<bool> task, std::optional<bool>* out) -> QCoro::Task<> {
            *out = co_await std::move(task);
        };
        auto question = nonFifo ? confirmNonFifoBatchSave(context) : confirmSubmitWithoutTask(context, 4);
        QCoro::Task<> running = run(std::move(question), &result);
        processEventsFor(std::chrono::milliseconds(0));
        QWidget* dialog = navigator->topRoute()->widget();
        if (text) {
            if (auto* label = dialog->findChild<QLabel*>(QStringLiteral("saveConfirmationText")))
                *text = label->text();
        }
        if (!shot.isEmpty())
            screenshot(shot);
        answer(dialog);
        waitUntil([&] { return result.has_value(); }, std::chrono::milliseconds(1000));
        return result;
    }
    static void press(QWidget* dialog, const char* name) {
        QTest::mouseClick(dialog->findChild<QPushButton*>(QString::fromUtf8(name)), Qt::LeftButton);
    }

    Navigator* navigator = nullptr;
};

TEST_F(SaveConfirmationsTest, OnlyTheConfirmingButtonAnswersTrue) {
    QString text;
    EXPECT_EQ(ask(
                  false, [](QWidget* d) { press(d, "saveConfirmationConfirm"); }, &text,
                  QStringLiteral("confirm_submit_without_task")),
              std::optional<bool>(true));
    EXPECT_EQ(
        text,
        QStringLiteral(
            "当前有 4 个派工单可以关联。若继续保存，本次入库仍会正常提交，但后台不会更新派工单进度。\n\n"
            "确定不关联派工单并继续保存吗？"));
    EXPECT_EQ(ask(
                  true, [](QWidget* d) { press(d, "saveConfirmationConfirm"); }, &text,
                  QStringLiteral("confirm_non_fifo_batch_save")),
              std::optional<bool>(true));
    EXPECT_EQ(text, QStringLiteral("所选批次不是当前最早批次，不符合先进先出原则。\n\n是否继续保存？"));

    const std::function<void(QWidget*)> dismissals[] = {
        [](QWidget* d) { press(d, "saveConfirmationCancel"); },
        [](QWidget* d) { QTest::mouseClick(d, Qt::LeftButton, {}, QPoint(2, 2)); },
        [](QWidget* d) {
            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QCoreApplication::sendEvent(d, &escape);
        },
    };
    for (const bool nonFifo : {false, true}) {
        int i = 0;
        for (const auto& dismiss : dismissals)
            EXPECT_EQ(ask(nonFifo, dismiss), std::optional<bool>(false)) << nonFifo << " way " << i++;
    }
    EXPECT_EQ(navigator->routes().size(), 1);
}

TEST(SaveConfirmationsWithoutScreen, AnswerFalse) {
    QWidget lonely;
    std::optional<bool> result;
    auto run = [](QWidget* context, std::optional<bool>* out) -> QCoro::Task<> {
        *out = co_await confirmNonFifoBatchSave(context);
    };
    QCoro::Task<> running = run(&lonely, &result);
    waitUntil([&] { return result.has_value(); }, std::chrono::milliseconds(1000));
    EXPECT_EQ(result, std::optional<bool>(false));
}
