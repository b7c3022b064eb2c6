// The task strips of the machine status page: which tasks they show, how their cards drag,
// and a task dragged from "待派工单" and dropped on a machine block of the demo board.
#include "app/pages/desktop/machine_status/machine_status_page_fixture.h"

#include "model/biz/stock_vo.h"
#include "pages/desktop/machine_status/views/desktop_machine_block.h"
#include "pages/desktop/machine_status/views/desktop_machine_task_actions.h"
#include "pages/desktop/machine_status/views/desktop_machine_task_strip.h"

namespace {

using namespace std::chrono_literals;

TaskProcessVo taskStripProcess(const QString& name, const std::optional<QString>& machineTypeId) {
    TaskProcessVo process;
    process.processName = name;
    process.machineTypeId = machineTypeId;
    return process;
}

TaskVo taskStripTask(const QString& id, std::vector<TaskProcessVo> processes,
                     const std::optional<QString>& machineId = std::nullopt) {
    TaskVo task;
    if (!id.isEmpty())
        task.id = id;
    task.code = u"SN-"_qs + id;
    task.sts = u"Y"_qs;
    task.processList = std::move(processes);
    task.assignedMachineId = machineId;
    task.stockNode = std::make_shared<StockVo>();
    task.stockNode->id = u"n-"_qs + id;
    task.stockNode->type = u"Production"_qs;
    task.stockNode->partName = u"外壳"_qs;
    return task;
}

using R = DesktopMachineTaskStripRules;
using Mode = DesktopMachineTaskStripMode;

}  // namespace

TEST(DesktopMachineTaskStripRulesTest, StripsShowOnlyTasksWhoseProcessResolvesInTheirOrder) {
    const std::vector<TaskVo> tasks{
        taskStripTask(u"T1"_qs,
                      {taskStripProcess(u"下料"_qs, {}), taskStripProcess(u"车削"_qs, u"mt-lathe"_qs),
                       taskStripProcess(u"精车"_qs, u"mt-lathe"_qs)}),
        taskStripTask(u"T2"_qs, {taskStripProcess(u"车削"_qs, u"mt-lathe"_qs)}, u"M1"_qs),  // has a machine
        taskStripTask(u"T3"_qs, {}),                                                        // no processes
        taskStripTask(u"T4"_qs, {taskStripProcess(u"车削"_qs, u"mt-lathe"_qs),
                                 taskStripProcess(u"铣"_qs, u"mt-mc"_qs)}),
        taskStripTask(u"T5"_qs, {taskStripProcess(u"铣"_qs, u"  "_qs)}),   // no machine type
        taskStripTask(u""_qs, {taskStripProcess(u"铣"_qs, u"mt-mc"_qs)}),  // shown, cannot drag
    };
    const auto resolved = R::resolve(Mode::unassigned, tasks, std::nullopt);
    ASSERT_EQ(resolved.size(), 2u);
    EXPECT_EQ(resolved[0].entry.task.id, u"T1"_qs);
    EXPECT_EQ(resolved[0].process.processIndex, 1) << "the first process of the one machine type";
    EXPECT_EQ(R::processLine(resolved[0].process), u"车削 · 已指派 0/1"_qs);
    EXPECT_FALSE(resolved[1].entry.task.id);

    const auto payload = R::payloadOf(Mode::unassigned, resolved[0]);
    ASSERT_TRUE(payload);
    EXPECT_FALSE(payload->isAssignedTask());
    EXPECT_EQ(payload->machineTypeId, u"mt-lathe"_qs);
    EXPECT_FALSE(R::payloadOf(Mode::unassigned, resolved[1])) << "a task without id cannot drag";

    // A queued reassignment keeps its own process even where the task would not resolve.
    DesktopMachineTaskStripEntry queued{
        tasks[2], u"M7"_qs, u"车床七"_qs, true,
        MachineStatusAssignableProcess{tasks[2], taskStripProcess(u"镗"_qs, u"mt-x"_qs), 3, 1, 1}};
    DesktopMachineTaskStripEntry sourceless{tasks[1], std::nullopt, std::nullopt, true, std::nullopt};
    DesktopMachineTaskStripEntry onSource{tasks[1], u"M1"_qs, u"车床一"_qs, true, std::nullopt};
    const auto pending = R::resolve(Mode::reassigning, {}, std::vector{queued, sourceless, onSource});
    ASSERT_EQ(pending.size(), 2u) << "a task without source resolves as unassigned, which it is not";
    EXPECT_EQ(pending[0].process.processIndex, 3);
    EXPECT_EQ(R::sourceMachineLine(pending[0].process, u"车床七"_qs), u"镗 · 原设备 车床七"_qs);
    EXPECT_EQ(R::sourceMachineLine(pending[0].process, std::nullopt), u"镗 · 原设备 -"_qs);
    const auto moved = R::payloadOf(Mode::reassigning, pending[1]);
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->sourceMachineId, u"M1"_qs);

    // The payload travels as the strip's MIME data and back.
    QMimeData mime;
    mime.setData(R::mimeType(), R::encode(*moved));
    const auto decoded = R::decode(&mime);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->taskId, u"T2"_qs);
    EXPECT_EQ(decoded->sourceMachineId, u"M1"_qs);
    EXPECT_EQ(decoded->processIndex, moved->processIndex);
    EXPECT_EQ(decoded->processName, u"车削"_qs);
    QMimeData garbage;
    garbage.setData(R::mimeType(), "{not json");
    EXPECT_FALSE(R::decode(&garbage));
    EXPECT_EQ(R::mimeType(), u"application/x-tarno-machine-task"_qs);
}

TEST(DesktopMachineTaskStripRulesTest, CardTextsAndColours) {
    MachineStatusTaskSummary summary;
    summary.task = taskStripTask(u"T1"_qs, {});
    struct Case {
        QString node;
        std::optional<QString> part;
        QString title;
    };
    for (const Case& k :
         {Case{u"壳体"_qs, u"外壳"_qs, u"壳体 外壳"_qs}, Case{u"-"_qs, u"外壳"_qs, u"外壳"_qs},
          Case{u""_qs, std::nullopt, u""_qs}, Case{u"壳体"_qs, u""_qs, u"壳体"_qs}}) {
        summary.nodeNameText = k.node;
        summary.task.stockNode->partName = k.part;
        EXPECT_EQ(R::cardTitle(summary), k.title) << k.node.toStdString();
    }
    summary.risk = MachineStatusTaskRisk::overdue;
    summary.remainingText = u"超时 2 小时"_qs;
    EXPECT_EQ(R::remainingColor(summary), QColor(0xDF, 0x3F, 0x31));
    summary.remainingText = u"未指定"_qs;
    EXPECT_EQ(R::remainingColor(summary), QColor(0x9A, 0xA4, 0xB2));
    EXPECT_EQ(R::riskColor(MachineStatusTaskRisk::soonDue), QColor(0xEC, 0x98, 0x32));
    EXPECT_EQ(R::riskColor(MachineStatusTaskRisk::normal), QColor(0x2E, 0xB4, 0x9B));
    EXPECT_EQ(R::riskColor(MachineStatusTaskRisk::finished), QColor(0xA7, 0xB0, 0xBD));
}

namespace {

class DesktopMachineTaskStripPageTest : public MachineStatusPageFixture {
protected:
    void SetUp() override {
        MachineStatusPageFixture::SetUp();
        server.route(u"biz/machine-status/r_task/unassigned_tasks.ajax"_qs,
                     [tasks = unassigned](const RecordedRequest&) {
                         JsonArray list;
                         for (const TaskVo& task : *tasks)
                             list.append(task.toJson());
                         return FakeReply::success(JsonValue(std::move(list)));
                     });
    }
    // A machine of the board that takes tasks of its type, and where its block lies.
    const MachineVo* machineTaking() {
        for (const MachineVo& machine : page->controller()->state().machines()) {
            const QString health = machine.healthStatus.value_or(QString());
            if (machine.machineTypeId && !machine.machineTypeId->isEmpty() && health != u"fault" &&
                health != u"maintaining")
                return &machine;
        }
        return nullptr;
    }
    QPoint machinePoint(const QString& id) {
        for (const FloorPlanItem& item : page->canvas()->scene().items()) {
            if (item.kind == FloorPlanItemKind::machine && item.id == id) {
                const QPointF origin = page->canvas()->toCanvas(QPointF(0, 0));
                return ((item.rect.center() - origin) * page->canvasScale()).toPoint();
            }
        }
        return {};
    }

    std::shared_ptr<std::vector<TaskVo>> unassigned = std::make_shared<std::vector<TaskVo>>();
};

}  // namespace

TEST_F(DesktopMachineTaskStripPageTest, ATaskDraggedFromTheStripOntoAMachineIsAssignedAfterAsking) {
    open();
    MachineStatusController* c = page->controller();
    const MachineVo* target = machineTaking();
    ASSERT_TRUE(target) << "the demo board has a machine that takes tasks";
    const QString typeId = *target->machineTypeId;
    const QString targetId = *target->id;
    *unassigned = {taskStripTask(u"T1xTk01"_qs, {taskStripProcess(u"车削"_qs, typeId)}),
                   taskStripTask(u"T1xTk02"_qs, {taskStripProcess(u"车削"_qs, typeId)}, targetId),
                   taskStripTask(u"T1xTk03"_qs, {taskStripProcess(u"车削"_qs, typeId)})};
    (*unassigned)[0].stockNode->name = u"壳体"_qs;

    page->toggleUnassignedTasks();
    ASSERT_TRUE(waitUntil(
        [&] { return page->unassignedTaskStrip() && page->unassignedTaskStrip()->cards().size() == 2; }));
    DesktopMachineTaskStrip* strip = page->unassignedTaskStrip();
    EXPECT_FALSE(page->reassigningTaskStrip());
    EXPECT_EQ(strip->findChild<QLabel*>(u"taskStripTitle"_qs)->text(), u"待派工单"_qs);
    processEventsFor(20ms);
    save(*window, u"machine_status_task_strip.png"_qs);

    struct Case {
        bool confirm;
        int writes;
    };
    for (const Case& k : {Case{false, 0}, Case{true, 1}}) {
        server.clearRequests();
        toasts.clear();
        bool paused = false;
        bool greyedOthers = false;
        strip->setDragRunner([&](QDrag& drag) {
            paused = c->hasForegroundRefreshBlocker();
            const DesktopMachineBlockInputs& blocks = page->machineBlock().inputs();
            for (const MachineVo& machine : c->state().machines()) {
                if (machine.machineTypeId != typeId && blocks.acceptsDraggedTask &&
                    !blocks.acceptsDraggedTask(machine))
                    greyedOthers = true;
            }
            EXPECT_TRUE(blocks.taskDragActive);
            if (k.confirm)
                save(*window, u"machine_status_task_drag.png"_qs);
            const QPoint at = machinePoint(targetId);
            QDragEnterEvent enter(at, Qt::MoveAction, drag.mimeData(), Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(page->canvas(), &enter);
            QDragMoveEvent move(at, Qt::MoveAction, drag.mimeData(), Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(page->canvas(), &move);
            EXPECT_TRUE(move.isAccepted());
            EXPECT_EQ(page->machineBlock().inputs().hoveredDropMachineId, targetId);
            QDropEvent drop(QPointF(at), Qt::MoveAction, drag.mimeData(), Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(page->canvas(), &drop);
        });
        strip->startDrag(strip->cards().front(), QPoint(6, 6));
        EXPECT_TRUE(paused);
        EXPECT_EQ(greyedOthers, c->state().machines().size() > 1);
        EXPECT_FALSE(page->taskDragPayload());
        QWidget* confirm = waitForDialog<QWidget>(u"machineStatusTaskDropConfirm"_qs);
        ASSERT_TRUE(confirm);
        const QString name = target->name.value_or(QString()).trimmed();
        EXPECT_EQ(confirm->findChild<QLabel*>(u"machineStatusTaskDropText"_qs)->text(),
                  u"确定将派工单“SN-T1xTk01”的“车削”工序指派到"_qs +
                      (name.isEmpty() ? u"目标设备"_qs : u"设备“"_qs + name + u"”"_qs) + u"吗？"_qs);
        if (k.confirm)
            save(*window, u"machine_status_task_drop_confirm.png"_qs);
        auto* buttons = confirm->findChild<CommonDialogButton*>();
        ASSERT_TRUE(buttons);
        (k.confirm ? buttons->submitButton() : buttons->cancelButton())->click();
        if (k.writes) {
            ASSERT_TRUE(waitUntil(
                [&] { return server.requestCount(u"biz/benches/schedule_w/re_schedule_task.do"_qs) == 1; }));
        }
        processEventsFor(50ms);
        EXPECT_EQ(server.requestCount(u"biz/benches/schedule_w/re_schedule_task.do"_qs), k.writes);
        ASSERT_TRUE(waitUntil([&] { return !c->hasForegroundRefreshBlocker(); })) << k.confirm;
        if (k.writes) {
            const JsonValue body =
                server.lastRequest(u"biz/benches/schedule_w/re_schedule_task.do"_qs)->json();
            EXPECT_EQ(body[u"id"_qs].toString(), u"T1xTk01"_qs);
            EXPECT_EQ(body[u"assignedMachineId"_qs].toString(), targetId);
            ASSERT_TRUE(waitUntil([&] { return !toasts.isEmpty(); }));
        }
        strip = page->unassignedTaskStrip();
        ASSERT_TRUE(strip);
    }
}

TEST_F(DesktopMachineTaskStripPageTest, QueuedReassignmentsShowTheirStripUntilClearedOrRefreshed) {
    open();
    const MachineVo* source = machineTaking();
    ASSERT_TRUE(source);
    const MachineVo machine = *source;
    TaskVo task =
        taskStripTask(u"T1xTk09"_qs, {taskStripProcess(u"车削"_qs, machine.machineTypeId)}, machine.id);
    const MachineStatusAssignableProcess process{task, (*task.processList)[0], 0, 1, 1};
    page->queueTaskReassignment(machine, process);
    page->queueTaskReassignment(machine, process);  // once only
    ASSERT_TRUE(waitUntil([&] { return page->reassigningTaskStrip() != nullptr; }));
    EXPECT_EQ(page->pendingReassignments().entries().size(), 1u);
    DesktopMachineTaskStrip* pending = page->reassigningTaskStrip();
    ASSERT_EQ(pending->cards().size(), 1);
    EXPECT_TRUE(pending->findChild<QLabel*>(u"taskTemporaryPill"_qs));
    EXPECT_TRUE(pending->cards()
                    .front()
                    ->findChild<QLabel*>(u"taskCardSourceMachine"_qs)
                    ->text()
                    .contains(u"原设备"_qs));
    processEventsFor(20ms);
    save(*window, u"machine_status_task_strip_reassigning.png"_qs);
    // The page may rebuild its strips while events run: take the one shown now.
    pending = page->reassigningTaskStrip();
    ASSERT_TRUE(pending);
    pending->findChild<QPushButton*>(u"taskStripClear"_qs)->click();
    ASSERT_TRUE(waitUntil([&] { return page->reassigningTaskStrip() == nullptr; }));
    EXPECT_TRUE(page->pendingReassignments().isEmpty());
    EXPECT_TRUE(page->unassignedTaskStrip());

    page->queueTaskReassignment(machine, process);
    ASSERT_TRUE(waitUntil([&] { return page->reassigningTaskStrip() != nullptr; }));
    awaitTask(page->refreshBoard());
    EXPECT_TRUE(page->pendingReassignments().isEmpty()) << "a refresh empties the queue";
}

TEST_F(DesktopMachineTaskStripPageTest, AMachineRestedOnShowsItsDetailAfterAMomentButNotWhileEditing) {
    rights += u"biz_machine_status_layout_w"_qs;
    open();
    const MachineVo* machine = machineTaking();
    ASSERT_TRUE(machine);
    const QString id = *machine->id;
    const QString name = machine->name.value_or(id);
    const QRectF block(QPointF(machinePoint(id)) - QPointF(40, 30), QSizeF(80, 60));
    page->handleMachineHover(id, block);
    clock.advance(std::chrono::milliseconds(100));
    EXPECT_FALSE(page->machineDetail());
    clock.advance(std::chrono::milliseconds(60));
    ASSERT_TRUE(page->machineDetail());
    EXPECT_EQ(page->machineDetail()->findChild<QLabel*>(u"machineDetailTitle"_qs)->text(), name);
    processEventsFor(20ms);
    save(*window, u"machine_status_machine_detail_on_board.png"_qs);
    // Leaving the block hides it a moment later.
    page->handleMachineHover(std::nullopt, {});
    clock.advance(std::chrono::milliseconds(300));
    EXPECT_FALSE(page->machineDetail());

    awaitTask(page->enterEditMode());
    page->handleMachineHover(id, block);
    clock.advance(std::chrono::milliseconds(300));
    EXPECT_FALSE(page->machineDetail()) << "no detail while the layout is edited";
}
