#include "components/common/external/external_task_cycle_controller.h"
#include "components/common/external/external_task_cycle_fields.h"

#include "dao/dispatch/external_cycle_dao.h"
#include "model/biz/task_vo.h"
#include "model/external/external_cycle_value.h"
#include "model/external/external_cycle_vo.h"
#include "test_wait.h"

#include <gtest/gtest.h>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QCoroFuture>
#include <QDir>
#include <QFuture>
#include <QLabel>
#include <QLineEdit>
#include <QPromise>
#include <QVBoxLayout>
#include <memory>

namespace {

using Contexts = std::vector<ExternalCycleContextVo>;

// A context reader whose replies the test gives, one pending read at a time per call.
struct FakeCycleReader {
    struct Read {
        std::vector<ExternalCycleNodeRequest> nodes;
        std::shared_ptr<QPromise<Contexts>> promise;
    };
    std::shared_ptr<std::vector<Read>> reads = std::make_shared<std::vector<Read>>();

    ExternalCycleContextReader reader() const {
        auto list = reads;
        return [list](std::vector<ExternalCycleNodeRequest> nodes) -> QCoro::Task<Contexts> {
            auto promise = std::make_shared<QPromise<Contexts>>();
            promise->start();
            list->push_back({nodes, promise});
            QFuture<Contexts> future = promise->future();
            co_return co_await future;
        };
    }
    void answer(size_t index, const Contexts& contexts) {
        (*reads)[index].promise->addResult(contexts);
        (*reads)[index].promise->finish();
        processEventsFor(std::chrono::milliseconds(0));
    }
    void fail(size_t index) {
        (*reads)[index].promise->setException(std::make_exception_ptr(std::runtime_error("down")));
        (*reads)[index].promise->finish();
        processEventsFor(std::chrono::milliseconds(0));
    }
};

ExternalCycleVo registration(const QString& trader, std::optional<QString> seconds) {
    ExternalCycleVo cycle;
    cycle.id = QStringLiteral("c-") + trader;
    cycle.traderId = trader;
    cycle.durationSeconds = std::move(seconds);
    return cycle;
}

ExternalCycleContextVo contextOf(bool complete, qint64 available, std::optional<ExternalCycleVo> unique,
                                 std::optional<ExternalCycleVo> selected) {
    ExternalCycleContextVo context;
    context.nodeId = QStringLiteral("N1");
    context.scopeComplete = complete;
    context.availableCount = available;
    context.unique = std::move(unique);
    context.selected = std::move(selected);
    return context;
}

TaskVo purchaseTask() {
    TaskVo task;
    task.nodeId = QStringLiteral("N1");
    task.nodeType = QStringLiteral("Purchase");
    task.plannedStartTime = IsoDateTime::parse(u"2026-01-01T08:30:15.250");
    return task;
}

void settleCycle() {
    processEventsFor(std::chrono::milliseconds(0));
}

}  // namespace

TEST(ExternalCycleDisplayRule, ExactQuotientsArePlainAndOthersCutToTenPlaces) {
    struct Case {
        std::optional<QString> seconds;
        QString unit;
        QString text;
        bool rounded;
    } cases[] = {
        {QStringLiteral("129600"), QStringLiteral("天"), QStringLiteral("1.5"), false},
        {QStringLiteral("90000"), QStringLiteral("天"), QStringLiteral("1.0416666666"), true},
        {QStringLiteral("90000"), QStringLiteral("时"), QStringLiteral("25"), false},
        {QStringLiteral("10800"), QStringLiteral("天"), QStringLiteral("0.125"), false},
        {QStringLiteral("1"), QStringLiteral("天"), QStringLiteral("0.000011574"), true},
        {QStringLiteral("0"), QStringLiteral("天"), QStringLiteral("0"), false},
        {QStringLiteral("9223372036854775807"), QStringLiteral("时"), QStringLiteral("2562047788015215.5019444444"), true},
        {std::nullopt, QStringLiteral("天"), QString(), false},
    };
    for (const Case& c : cases) {
        const ExternalCycleDisplay shown = externalCycleDisplay(c.seconds, c.unit);
        EXPECT_EQ(shown.text, c.text) << c.seconds.value_or("-").toStdString();
        EXPECT_EQ(shown.rounded, c.rounded) << c.seconds.value_or("-").toStdString();
    }
}

TEST(ExternalTaskCycle, InputConvertsToExactSecondsAndTheExpectedTimeOnTheWallClock) {
    TaskVo task = purchaseTask();
    ExternalTaskCycleController c(task, false, FakeCycleReader().reader());
    EXPECT_EQ(task.updateCommonCycle, true);
    struct Case {
        QString text;
        QString unit;
        std::optional<QString> seconds;
        QString expected;
    } cases[] = {
        {QStringLiteral("1.5"), QStringLiteral("天"), QStringLiteral("129600"), QStringLiteral("2026-01-02 20:30")},
        {QStringLiteral("0.5"), QStringLiteral("时"), QStringLiteral("1800"), QStringLiteral("2026-01-01 09:00")},
        {QStringLiteral("0"), QStringLiteral("天"), QStringLiteral("0"), QStringLiteral("2026-01-01 08:30")},
        {QStringLiteral("1.0000001"), QStringLiteral("天"), std::nullopt, QStringLiteral("未知")},
        {QStringLiteral("-1"), QStringLiteral("天"), std::nullopt, QStringLiteral("未知")},
        {QString(), QStringLiteral("天"), std::nullopt, QStringLiteral("未知")},
    };
    for (const Case& k : cases) {
        c.changeUnit(k.unit);
        c.input(k.text);
        EXPECT_EQ(task.externalCycleSeconds, k.seconds) << k.text.toStdString();
        EXPECT_EQ(ExternalCycleValue::dateMinute(task.planTime), k.expected) << k.text.toStdString();
    }
    // Zero keeps the start without its fraction of a second.
    c.changeUnit(QStringLiteral("天"));
    c.input(QStringLiteral("0"));
    EXPECT_EQ(ExternalCycleValue::date(task.planTime), QStringLiteral("2026-01-01 08:30:15"));
}

TEST(ExternalTaskCycle, ValidationNamesEachFaultAndWritesTheTask) {
    TaskVo task = purchaseTask();
    ExternalTaskCycleController c(task, true);
    struct Case {
        QString text;
        QString unit;
        std::optional<QString> error;
    } cases[] = {
        {QString(), QStringLiteral("天"), QStringLiteral("请填写预计周期；未知不能按0保存")},
        {QStringLiteral("1.0000001"), QStringLiteral("天"), QStringLiteral("周期须精确到整秒，请调整输入")},
        {QStringLiteral("1e3"), QStringLiteral("天"), QStringLiteral("请输入非负十进制周期")},
        {QStringLiteral(" 1"), QStringLiteral("天"), QStringLiteral("请输入非负十进制周期")},
        {QStringLiteral("1."), QStringLiteral("天"), QStringLiteral("请输入非负十进制周期")},
        {QStringLiteral("99999999999999999999"), QStringLiteral("时"), QStringLiteral("周期超出允许范围，请调整输入")},
        {QStringLiteral("3000000"), QStringLiteral("天"), QStringLiteral("预计返回超出允许日期范围，请调整周期或起点")},
        {QStringLiteral("2"), QStringLiteral("时"), std::nullopt},
    };
    for (const Case& k : cases) {
        c.changeUnit(k.unit);
        c.input(k.text);
        EXPECT_EQ(c.validate(), k.error) << k.text.toStdString();
    }
    EXPECT_EQ(task.externalCycleSeconds, QStringLiteral("7200"));
    EXPECT_EQ(ExternalCycleValue::dateMinute(task.planTime), QStringLiteral("2026-01-01 10:30"));
    // A cycle but no start: the seconds are written, the start is asked for.
    task.plannedStartTime.reset();
    c.changeUnit(QStringLiteral("天"));
    c.input(QStringLiteral("1"));
    EXPECT_EQ(c.validate(), QStringLiteral("请填写采购下达／委外交出起点"));
    EXPECT_EQ(task.externalCycleSeconds, QStringLiteral("86400"));
    task.plannedStartTime = IsoDateTime::parse(u"0999-12-31T08:00:00");
    EXPECT_EQ(c.validate(), QStringLiteral("预计返回超出允许日期范围，请调整周期或起点"));
}

TEST(ExternalTaskCycle, EditingShowsTheTasksOwnCycleKeepsItAcrossUnitsAndReadsNothing) {
    TaskVo task = purchaseTask();
    task.externalCycleSeconds = QStringLiteral("90000");
    FakeCycleReader fake;
    ExternalTaskCycleController c(task, true, fake.reader());
    EXPECT_FALSE(task.updateCommonCycle);
    EXPECT_EQ(c.cycleText(), QStringLiteral("1.0416666666"));
    EXPECT_TRUE(c.rounded());
    c.updatePreview();
    EXPECT_EQ(task.externalCycleSeconds, QStringLiteral("90000"));
    EXPECT_EQ(c.validate(), std::nullopt);
    EXPECT_EQ(task.externalCycleSeconds, QStringLiteral("90000"));
    c.changeUnit(QStringLiteral("时"));
    EXPECT_EQ(c.cycleText(), QStringLiteral("25"));
    EXPECT_FALSE(c.rounded());
    awaitTask(c.synchronizeTrader());
    EXPECT_TRUE(fake.reads->empty());
}

TEST(ExternalTaskCycle, ANewTaskWithoutPartyTakesTheNodesOnlyRegisteredParty) {
    TaskVo task = purchaseTask();
    FakeCycleReader fake;
    ExternalTaskCycleController c(task, false, fake.reader());
    int notices = 0;
    QObject::connect(&c, &ExternalTaskCycleController::changed, [&] { ++notices; });
    QCoro::Task<> sync = c.synchronizeTrader();
    settleCycle();
    ASSERT_EQ(fake.reads->size(), 1u);
    EXPECT_EQ((*fake.reads)[0].nodes.front().nodeId, QStringLiteral("N1"));
    EXPECT_FALSE((*fake.reads)[0].nodes.front().traderId);
    EXPECT_TRUE(c.loading());
    EXPECT_EQ(c.message(), QStringLiteral("正在读取常用周期…"));
    EXPECT_EQ(c.validate(), QStringLiteral("正在读取所选对方的常用周期"));
    fake.answer(0, {contextOf(true, 1, registration(QStringLiteral("S7"), QStringLiteral("259200")), std::nullopt)});
    awaitTask(std::move(sync));
    EXPECT_EQ(task.supplierId, QStringLiteral("S7"));
    EXPECT_EQ(c.syncedTrader(), QStringLiteral("S7"));
    EXPECT_EQ(c.cycleText(), QStringLiteral("3"));
    EXPECT_EQ(task.externalCycleSeconds, QStringLiteral("259200"));
    EXPECT_EQ(ExternalCycleValue::dateMinute(task.planTime), QStringLiteral("2026-01-04 08:30"));
    EXPECT_EQ(c.message(), QStringLiteral("已预选本节点唯一登记对象，可更换"));
    EXPECT_FALSE(c.loading());
    EXPECT_EQ(notices, 2);
    EXPECT_EQ(c.validate(), std::nullopt);
}

TEST(ExternalTaskCycle, AnIncompleteScopeAsksForAPartyAndAFailedReadKeepsTheInput) {
    TaskVo task = purchaseTask();
    FakeCycleReader fake;
    ExternalTaskCycleController c(task, false, fake.reader());
    QCoro::Task<> sync = c.synchronizeTrader();
    settleCycle();
    fake.answer(0, {contextOf(false, 2, std::nullopt, std::nullopt)});
    awaitTask(std::move(sync));
    EXPECT_EQ(c.message(), QStringLiteral("读取范围不完整，请明确选择对方"));
    EXPECT_EQ(c.cycleText(), QString());
    EXPECT_FALSE(task.supplierId);

    // The form picks a party; the user types while its read runs; the read fails.
    task.supplierId = QStringLiteral("S2");
    QCoro::Task<> second = c.synchronizeTrader();
    settleCycle();
    ASSERT_EQ(fake.reads->size(), 2u);
    EXPECT_EQ((*fake.reads)[1].nodes.front().traderType, QStringLiteral("PURCHASE"));
    EXPECT_EQ((*fake.reads)[1].nodes.front().traderId, QStringLiteral("S2"));
    c.input(QStringLiteral("4"));
    fake.fail(1);
    awaitTask(std::move(second));
    EXPECT_EQ(c.message(), QStringLiteral("常用周期读取失败，请重新选择对方或填写本单周期"));
    EXPECT_EQ(c.cycleText(), QStringLiteral("4"));
    EXPECT_EQ(task.externalCycleSeconds, QStringLiteral("345600"));
}

TEST(ExternalTaskCycle, SwitchingPartyClearsTheCycleAndIgnoresTheSlowReplyOfThePrevious) {
    TaskVo task = purchaseTask();
    task.nodeType = QStringLiteral("Outsource");
    task.partnerId = QStringLiteral("P1");
    FakeCycleReader fake;
    ExternalTaskCycleController c(task, false, fake.reader());
    QCoro::Task<> first = c.synchronizeTrader();
    settleCycle();
    EXPECT_EQ((*fake.reads)[0].nodes.front().traderType, QStringLiteral("OUTSOURCE"));
    fake.answer(0, {contextOf(true, 2, std::nullopt, registration(QStringLiteral("P1"), QStringLiteral("7200")))});
    awaitTask(std::move(first));
    EXPECT_EQ(c.cycleText(), QStringLiteral("0.0833333333"));
    EXPECT_TRUE(c.rounded());
    EXPECT_EQ(c.message(), QString());
    EXPECT_EQ(task.externalCycleSeconds, QStringLiteral("7200"));

    // A changed party before its read started is refused at validation.
    task.partnerId = QStringLiteral("P2");
    EXPECT_EQ(c.validate(), QStringLiteral("正在读取所选对方的常用周期"));
    QCoro::Task<> second = c.synchronizeTrader();
    settleCycle();
    EXPECT_EQ(c.cycleText(), QString());
    EXPECT_FALSE(task.externalCycleSeconds);
    EXPECT_FALSE(task.planTime);
    task.partnerId = QStringLiteral("P3");
    QCoro::Task<> third = c.synchronizeTrader();
    settleCycle();
    ASSERT_EQ(fake.reads->size(), 3u);
    // P2's reply comes after P3's read started: dropped.
    fake.answer(1, {contextOf(true, 2, std::nullopt, registration(QStringLiteral("P2"), QStringLiteral("86400")))});
    awaitTask(std::move(second));
    EXPECT_EQ(c.cycleText(), QString());
    EXPECT_TRUE(c.loading());
    fake.answer(2, {contextOf(true, 2, std::nullopt, registration(QStringLiteral("P3"), std::nullopt))});
    awaitTask(std::move(third));
    EXPECT_FALSE(c.loading());
    EXPECT_EQ(c.cycleText(), QString());
    EXPECT_EQ(c.validate(), QStringLiteral("请填写预计周期；未知不能按0保存"));

    // After disposal a reply changes nothing.
    task.partnerId = QStringLiteral("P4");
    QCoro::Task<> fourth = c.synchronizeTrader();
    settleCycle();
    c.dispose();
    fake.answer(3, {contextOf(true, 1, std::nullopt, registration(QStringLiteral("P4"), QStringLiteral("3600")))});
    awaitTask(std::move(fourth));
    EXPECT_TRUE(c.loading());
    EXPECT_EQ(c.cycleText(), QString());
}

TEST(ExternalTaskCycleFieldsView, TheBlockPrefillsFromTheUsualCycleAndTellsTheFormOfANewParty) {
    TaskVo task = purchaseTask();
    FakeCycleReader fake;
    int traderChanges = 0;
    QWidget window;
    window.resize(900, 220);
    auto* layout = new QVBoxLayout(&window);
    ExternalTaskCycleFields::Config config;
    config.task = &task;
    config.contextReader = fake.reader();
    config.onTraderChanged = [&] { ++traderChanges; };
    auto* fields = new ExternalTaskCycleFields(config, &window);
    layout->addWidget(fields);
    layout->addStretch(1);
    window.show();
    settleCycle();
    ASSERT_EQ(fake.reads->size(), 1u);
    EXPECT_EQ(fields->note()->text(), QStringLiteral("正在读取常用周期…"));
    fake.answer(0, {contextOf(true, 1, registration(QStringLiteral("S7"), QStringLiteral("90000")), std::nullopt)});
    settleCycle();
    EXPECT_EQ(traderChanges, 1);
    EXPECT_EQ(fields->cycleInput()->text(), QStringLiteral("1.0416666666"));
    EXPECT_EQ(fields->unitBox()->toolTip(), QStringLiteral("换算显示已舍入，未编辑时保留原周期"));
    EXPECT_EQ(fields->arrival()->text(), QStringLiteral("2026-01-02 09:30"));
    EXPECT_TRUE(fields->saveCommon()->isChecked());
    EXPECT_EQ(fields->note()->text(), QStringLiteral("已预选本节点唯一登记对象，可更换"));
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/../screenshots");
    QDir().mkpath(folder);
    EXPECT_TRUE(window.grab().save(folder + QStringLiteral("/external_task_cycle_fields.png")));

    fields->saveCommon()->setChecked(false);
    EXPECT_EQ(task.updateCommonCycle, false);
    // The form picks another supplier and rebuilds: the cycle is dropped and read for it.
    task.supplierId = QStringLiteral("S8");
    fields->setConfig(config);
    settleCycle();
    ASSERT_EQ(fake.reads->size(), 2u);
    EXPECT_EQ(fields->cycleInput()->text(), QString());
    EXPECT_EQ(fields->arrival()->text(), QStringLiteral("未知"));
    EXPECT_EQ(fields->validate(), QStringLiteral("正在读取所选对方的常用周期"));
    EXPECT_EQ(fields->errorLine()->text(), QStringLiteral("正在读取所选对方的常用周期"));
    fake.answer(1, {contextOf(true, 2, std::nullopt, std::nullopt)});
    settleCycle();
    EXPECT_EQ(traderChanges, 1);
    EXPECT_EQ(fields->validate(), QStringLiteral("请填写预计周期；未知不能按0保存"));
}

TEST(ExternalTaskCycleFieldsView, EditingHasNoSwitchAndKeepsTheUsualCycle) {
    TaskVo task = purchaseTask();
    task.nodeType = QStringLiteral("Outsource");
    task.externalCycleSeconds = QStringLiteral("172800");
    FakeCycleReader fake;
    QWidget window;
    window.resize(600, 320);
    auto* layout = new QVBoxLayout(&window);
    ExternalTaskCycleFields::Config config;
    config.task = &task;
    config.editing = true;
    config.contextReader = fake.reader();
    auto* fields = new ExternalTaskCycleFields(config, &window);
    layout->addWidget(fields);
    layout->addStretch(1);
    window.show();
    settleCycle();
    EXPECT_TRUE(fake.reads->empty());
    EXPECT_EQ(fields->saveCommon(), nullptr);
    EXPECT_EQ(fields->note()->text(), QStringLiteral("仅修改本单，常用周期保持原值"));
    EXPECT_EQ(fields->cycleInput()->text(), QStringLiteral("2"));
    fields->unitBox()->setCurrentText(QStringLiteral("时"));
    Q_EMIT fields->unitBox()->textActivated(QStringLiteral("时"));
    EXPECT_EQ(fields->cycleInput()->text(), QStringLiteral("48"));
    fields->cycleInput()->setText(QStringLiteral("36"));
    Q_EMIT fields->cycleInput()->textEdited(QStringLiteral("36"));
    EXPECT_EQ(task.externalCycleSeconds, QStringLiteral("129600"));
    EXPECT_EQ(fields->cycleInput()->text(), QStringLiteral("36"));
    EXPECT_EQ(fields->validate(), std::nullopt);
    EXPECT_EQ(fields->arrival()->text(), QStringLiteral("2026-01-02 20:30"));
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/../screenshots");
    QDir().mkpath(folder);
    EXPECT_TRUE(window.grab().save(folder + QStringLiteral("/external_task_cycle_fields_editing_narrow.png")));
}
