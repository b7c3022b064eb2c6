// The demo's large area through the board controller and the canvas: what `./dev run` shows,
// and a demo write that comes back to the board as its event.
#include "app/model/machine_status/machine_status_dao_fixture.h"
#include "components/common/machine_status/machine_floor_plan_canvas.h"
#include "components/common/machine_status/machine_status_controller.h"
#include "components/common/machine_status/tag_reconciliation_presentation.h"
#include "dao/app_dio.h"
#include "demo_board_routes.h"
#include "demo_workbench_routes.h"
#include "machine_board_fakes.h"
#include "test_wait.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDir>
#include <QPainter>
#include <QUrl>

namespace {

struct DemoBoardEvent {
    QString topic;
    QString type;
    JsonObject scope;
};

// Machine cards of the page reduced to a name and a health stripe.
class DemoAreaTestDelegate final : public MachineFloorPlanMachineDelegate {
public:
    void paint(QPainter& painter, const MachineVo& machine, const QRectF& rect, int) const override {
        painter.setPen(QPen(QColor(0x33, 0x41, 0x55), 1));
        painter.setBrush(Qt::white);
        painter.drawRoundedRect(rect, 6, 6);
        const QString health = machine.healthStatus.value_or(QString());
        painter.setBrush(health == u"fault"    ? QColor(0xDC, 0x26, 0x26)
                         : health == u"normal" ? QColor(0x16, 0xA3, 0x4A)
                                               : QColor(0xD9, 0x77, 0x06));
        painter.setPen(Qt::NoPen);
        painter.drawRect(QRectF(rect.left(), rect.top(), 6, rect.height()));
        painter.setPen(QColor(0x0F, 0x17, 0x2A));
        painter.drawText(rect.adjusted(12, 8, -8, -8), Qt::AlignLeft | Qt::AlignTop,
                         machine.name.value_or(QString()));
    }
};

class MachineBoardDemoAreaTest : public MachineStatusDaoFixture {
protected:
    void SetUp() override {
        MachineStatusDaoFixture::SetUp();
        installDemoBoardRoutes(
            server, QStringLiteral(TARNO_DEMO_STOCK_DATA),
            [this](const QString& topic, const QString& type, const JsonObject& scope) {
                published.push_back({topic, type, scope});
            },
            &owner);
        FactoryAreaVo area;
        area.id = u"T1xFa01"_qs;
        area.name = u"冲压区"_qs;
        controller = std::make_unique<MachineStatusController>(true, true, std::vector<FactoryAreaVo>{area},
                                                               &events, std::vector<MachineTypeVo>{}, dao,
                                                               MachineStatusController::Options{});
        awaitTask(controller->loadInitial());
    }
    void TearDown() override {
        controller.reset();
        MachineStatusDaoFixture::TearDown();
    }
    // The canvas of a board state with the presentation the page would give it.
    void saveCanvas(const MachineStatusBoardState& state, const QString& name) {
        MachineFloorPlanViewController view;
        MachineFloorPlanCanvas canvas(view, clock);
        canvas.resize(1600, 1000);
        canvas.setMachineDelegate(std::make_shared<DemoAreaTestDelegate>());
        canvas.setTextLookup({[](const QString& id) -> QString { return u"产品"_qs + id.right(1); },
                              [](const QString&) -> QString { return u"件"_qs; }});
        MachineFloorPlanInputs inputs = MachineFloorPlanInputs::fromState(state);
        const auto presentation = TagReconciliationCanvasPresentation::fromState(state);
        inputs.conflictKeys = presentation.conflictKeys;
        inputs.uncoveredKeys = presentation.uncoveredKeys;
        inputs.focusedShelfIds = presentation.focusedShelfIds;
        inputs.focusedReconciliationKey = presentation.focusedReconciliationKey;
        inputs.reconciliationFocusActive = presentation.focusActive();
        canvas.setInputs(inputs);
        canvas.show();
        canvas.fitToView();
        const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/../screenshots");
        QDir().mkpath(folder);
        EXPECT_TRUE(canvas.grab().save(folder + u'/' + name));
    }
    const ShelfVo* shelf(const QString& id) const {
        for (const ShelfVo& s : controller->state().shelves()) {
            if (s.id == id)
                return &s;
        }
        return nullptr;
    }

    QObject owner;
    std::vector<DemoBoardEvent> published;
    FakeFactoryEventSource events;
    std::unique_ptr<MachineStatusController> controller;
};

}  // namespace

TEST_F(MachineBoardDemoAreaTest, TheLargeAreaLoadsWithItsMachinesShelvesAndLots) {
    const MachineStatusBoardState& state = controller->state();
    EXPECT_EQ(state.machines().size(), 40);
    EXPECT_EQ(state.areaRegions().size(), 3);
    EXPECT_EQ(state.shelfLayoutGroups().size(), 2);
    EXPECT_EQ(state.shelves().size(), 16);
    qsizetype tasks = 0;
    QSet<QString> health;
    for (const MachineVo& m : state.machines())
        health.insert(m.healthStatus.value_or(QString()));
    for (const auto& [id, load] : state.loadByMachineId().map())
        tasks += static_cast<qsizetype>(load.tasks.size());
    EXPECT_GE(tasks, 80);
    EXPECT_EQ(health, (QSet<QString>{u"normal"_qs, u"warning"_qs, u"fault"_qs, u"maintenance"_qs}));

    MachineFloorPlanViewController view;
    MachineFloorPlanCanvas canvas(view, clock);
    canvas.resize(1600, 1000);
    canvas.setMachineDelegate(std::make_shared<DemoAreaTestDelegate>());
    canvas.setTextLookup({[](const QString& id) -> QString { return u"产品"_qs + id.right(1); },
                          [](const QString&) -> QString { return u"件"_qs; }});
    canvas.setInputs(MachineFloorPlanInputs::fromState(state));
    canvas.show();
    canvas.fitToView();
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/../screenshots");
    QDir().mkpath(folder);
    EXPECT_TRUE(canvas.grab().save(folder + QStringLiteral("/machine_board_demo_area.png")));
}

TEST_F(MachineBoardDemoAreaTest, ADemoTagMoveComesBackAsAShelfEventThatRefreshesBothShelves) {
    controller->activateFactoryStatusSse();
    waitUntil([&] { return server.requestCount(u"biz/machine-status/r/board.ajax"_qs) >= 2; });
    processEventsFor(std::chrono::milliseconds(50));
    const ShelfVo* from = shelf(u"T1xSh90"_qs);
    ASSERT_TRUE(from && from->tagList && !from->tagList->empty());
    BizTagVo tag = BizTagVo::fromJson(JsonValue(from->tagList->front()));
    const qsizetype before = static_cast<qsizetype>(from->tagList->size());

    const auto reply = awaitTask(controller->updateShelfTags(u"T1xSh91"_qs, {tag}));
    ASSERT_TRUE(reply && reply->success);
    EXPECT_EQ(shelf(u"T1xSh90"_qs)->tagList->size(), static_cast<std::size_t>(before - 1));
    processEventsFor(std::chrono::milliseconds(20));
    ASSERT_EQ(published.size(), 1u);
    EXPECT_EQ(published[0].topic, u"factory-shelf"_qs);
    EXPECT_EQ(published[0].type, u"snapshot.changed"_qs);
    EXPECT_EQ(published[0].scope.value(u"factoryAreaId").toString(), u"T1xFa01"_qs);
    EXPECT_EQ(published[0].scope.value(u"shelfIds").toArray().size(), 2);

    // Another board of the area hears the event and asks for exactly those shelves.
    server.clearRequests();
    events.pushEvent(published[0].topic, published[0].type, published[0].scope);
    waitUntil([&] { return server.requestCount(u"biz/machine-status/r/shelf_snapshots.ajax"_qs) == 1; });
    EXPECT_EQ(sent(u"biz/machine-status/r/shelf_snapshots.ajax"_qs),
              u"{\"factoryAreaId\":\"T1xFa01\",\"shelfIds\":[\"T1xSh90\",\"T1xSh91\"]}"_qs);
}

TEST_F(MachineBoardDemoAreaTest, EditModeAndAFocusedReconciliationGroupOnTheCanvas) {
    controller->enterEditMode();
    controller->moveMachine(u"T1xMa05"_qs, QPointF(0, 40));
    controller->selectAreaRegion(u"T1xRg02"_qs);
    ASSERT_TRUE(controller->state().isLayoutDirty());
    saveCanvas(controller->state(), u"machine_board_edit_mode.png"_qs);
    controller->exitEditMode();
    processEventsFor(std::chrono::milliseconds(50));

    // Two conflict groups on the demo shelves, the first selected.
    std::vector<TagReconciliationGroup> groups;
    QSet<QString> keys;
    for (const ShelfVo& s : controller->state().shelves()) {
        for (const ShelfTagLotSummary& lot : ShelfTagLotAggregator::aggregate(shelfTagsOf(s), s.id)) {
            if (groups.size() == 2 || keys.contains(lot.reconciliationKey()))
                continue;
            keys.insert(lot.reconciliationKey());
            TagReconciliationGroup group;
            group.nodeId = lot.nodeId.value_or(QString());
            group.batchId = lot.batchId.value_or(QString());
            group.anomalyType = u"TAG_CONFLICT"_qs;
            for (const ShelfVo& holder : controller->state().shelves()) {
                for (const ShelfTagLotSummary& other :
                     ShelfTagLotAggregator::aggregate(shelfTagsOf(holder), holder.id)) {
                    if (other.reconciliationKey() == lot.reconciliationKey()) {
                        TagReconciliationLocation location;
                        location.shelfId = *holder.id;
                        group.locations.push_back(location);
                    }
                }
            }
            groups.push_back(group);
        }
    }
    ASSERT_EQ(groups.size(), 2u);
    MachineStatusBoardState::Changes c;
    c.isReconciliationMode = true;
    c.activeReconciliationFilter = TagReconciliationFilter::tagConflict;
    c.reconciliationGroups = groups;
    c.selectedReconciliationGroupKey = groups[0].key();
    const MachineStatusBoardState reconciling = controller->state().copyWith(std::move(c));
    const auto presentation = TagReconciliationCanvasPresentation::fromState(reconciling);
    EXPECT_TRUE(presentation.focusActive());
    EXPECT_EQ(presentation.conflictKeys.size(), 2);
    saveCanvas(reconciling, u"machine_board_reconciliation_focus.png"_qs);
}

TEST_F(MachineBoardDemoAreaTest, SavedMachineEventsChangeTheMachineAndFillTheEventList) {
    const auto record = [](const QString& machineId, const QString& type, std::optional<QString> result) {
        MachineMaintenanceRecordVo event;
        event.machineId = machineId;
        event.eventType = type;
        event.resultStatus = std::move(result);
        event.content = u"demo"_qs;
        event.attachmentJson = u"[]"_qs;
        event.happenTime = u"2026-06-10 09:30:00"_qs;
        event.updateMaintenanceDate = false;
        return event;
    };
    ASSERT_TRUE(awaitTask(controller->saveMachineStatusEvent(record(u"T1xMa00"_qs, u"fault"_qs, u"fault"_qs)))
                    ->success);
    ASSERT_TRUE(awaitTask(controller->saveMachineStatusEvent(record(u"T1xMa01"_qs, u"note"_qs, std::nullopt)))
                    ->success);
    const auto unknown =
        awaitTask(controller->saveMachineStatusEvent(record(u"nope"_qs, u"note"_qs, std::nullopt)));
    ASSERT_TRUE(unknown);
    EXPECT_FALSE(unknown->success);
    const auto health = [&](const QString& id) {
        for (const MachineVo& m : controller->state().machines()) {
            if (m.id == id)
                return m.healthStatus.value_or(QString());
        }
        return QString();
    };
    EXPECT_EQ(health(u"T1xMa00"_qs), u"fault"_qs);

    const auto list = [&](JsonObject query) {
        auto request = AppDio::instance().post(u"biz/machine-status/r_event/event_list.ajax"_qs,
                                               JsonValue(std::move(query)));
        return awaitTask(std::move(request)).data;
    };
    const JsonValue all = list({{u"begin"_qs, JsonValue(0)}, {u"pageSize"_qs, JsonValue(20)}});
    EXPECT_EQ(all[u"total"_qs].toNumber().toInt(), 2);
    EXPECT_EQ(all[u"dataList"_qs].toArray()[0][u"machineId"_qs].toString(), u"T1xMa01"_qs);  // newest first
    EXPECT_FALSE(all[u"dataList"_qs].toArray()[0][u"id"_qs].toString().isEmpty());
    const JsonValue one = list({{u"begin"_qs, JsonValue(0)},
                                {u"pageSize"_qs, JsonValue(20)},
                                {u"simple#machineId"_qs, JsonValue(u"T1xMa00"_qs)}});
    ASSERT_EQ(one[u"total"_qs].toNumber().toInt(), 1);
    EXPECT_EQ(one[u"dataList"_qs].toArray()[0][u"resultStatus"_qs].toString(), u"fault"_qs);
}

TEST_F(MachineBoardDemoAreaTest, DisabledShelvesAndGroupsLeaveTheBoardWithALayoutEvent) {
    const auto disable = [&](const QString& path, const QString& id) {
        auto request = AppDio::instance().post(path + u"?listid="_qs + id);
        return awaitTask(std::move(request)).data[u"success"_qs].toBool();
    };
    const auto groupShelves = [&](const QString& groupId) {
        return std::count_if(controller->state().shelves().begin(), controller->state().shelves().end(),
                             [&](const ShelfVo& s) { return s.layoutGroupId == groupId; });
    };
    ASSERT_TRUE(shelf(u"T1xSh90"_qs));
    ASSERT_GT(groupShelves(u"T1xSg01"_qs), 0);
    EXPECT_TRUE(disable(u"basic/shelf/w/disabled_list.do"_qs, u"T1xSh90"_qs));
    EXPECT_TRUE(disable(u"basic/shelf/w/disabled_group.do"_qs, u"T1xSg01"_qs));
    EXPECT_FALSE(disable(u"basic/shelf/w/disabled_list.do"_qs, u"T1xSh90"_qs));
    ASSERT_EQ(published.size(), 2u);
    EXPECT_EQ(published[1].topic, u"factory-layout"_qs);
    EXPECT_EQ(published[1].scope.value(u"factoryAreaId").toString(), u"T1xFa01"_qs);
    awaitTask(controller->refresh());
    EXPECT_FALSE(shelf(u"T1xSh90"_qs));
    EXPECT_EQ(groupShelves(u"T1xSg01"_qs), 0);
}

TEST_F(MachineBoardDemoAreaTest, ShelfGroupSavesPlaceShelvesAndTellTheOtherBoards) {
    const auto post = [&](const QString& path, JsonObject body) {
        auto request = AppDio::instance().post(path, JsonValue(std::move(body)));
        return awaitTask(std::move(request)).data;
    };
    const auto entry = [](std::optional<QString> id, const QString& name, int column) {
        return JsonValue(JsonObject{{u"id"_qs, id ? JsonValue(*id) : JsonValue()},
                                    {u"name"_qs, JsonValue(name)},
                                    {u"factoryAreaId"_qs, JsonValue(u"T1xFa01"_qs)},
                                    {u"layoutColumn"_qs, JsonValue(column)},
                                    {u"layoutRow"_qs, JsonValue(1)},
                                    {u"layoutOrderby"_qs, JsonValue(column)}});
    };
    JsonObject group{
        {u"id"_qs, JsonValue()},
        {u"factoryAreaId"_qs, JsonValue(u"T1xFa01"_qs)},
        {u"name"_qs, JsonValue(u"D区"_qs)},
        {u"prefix"_qs, JsonValue(u"D"_qs)},
        {u"layoutX"_qs, JsonValue(96.0)},
        {u"layoutY"_qs, JsonValue(1200.0)},
        {u"layoutWidth"_qs, JsonValue(420.0)},
        {u"layoutHeight"_qs, JsonValue(120.0)},
        {u"columnCount"_qs, JsonValue(2)},
        {u"rowCount"_qs, JsonValue(1)},
        {u"shelves"_qs, JsonValue(JsonArray{entry(u"T1xSh90"_qs, u"D1"_qs, 1), entry({}, u"D2"_qs, 2)})},
        {u"detachedShelfIds"_qs, JsonValue(JsonArray())}};
    const JsonValue created = post(u"basic/shelf/w/insert_group.do"_qs, group);
    ASSERT_TRUE(created[u"success"_qs].toBool());
    const QString groupId = created[u"result"_qs][u"id"_qs].toString();
    ASSERT_FALSE(groupId.isEmpty());
    awaitTask(controller->refresh());
    ASSERT_TRUE(shelf(u"T1xSh90"_qs));
    EXPECT_EQ(shelf(u"T1xSh90"_qs)->layoutGroupId, std::optional<QString>(groupId));
    EXPECT_EQ(shelf(u"T1xSh90"_qs)->name, std::optional<QString>(u"D1"_qs));
    EXPECT_EQ(shelf(u"T1xSh90"_qs)->tagList->size(), 2u);  // a standalone shelf keeps its tags
    const auto members = [&] {
        QStringList names;
        for (const ShelfVo& s : controller->state().shelves()) {
            if (s.layoutGroupId == groupId)
                names << s.name.value_or(QString());
        }
        names.sort();
        return names;
    };
    EXPECT_EQ(members(), (QStringList{u"D1"_qs, u"D2"_qs}));

    // Shrunk to one cell: the detached shelf stays in the area on its own.
    group.insert(u"id"_qs, JsonValue(groupId));
    group.insert(u"columnCount"_qs, JsonValue(1));
    group.insert(u"shelves"_qs, JsonValue(JsonArray{entry(u"T1xSh90"_qs, u"D1"_qs, 1)}));
    group.insert(u"detachedShelfIds"_qs, JsonValue(JsonArray{JsonValue(u"nope"_qs)}));
    QString secondId;
    for (const ShelfVo& s : controller->state().shelves()) {
        if (s.layoutGroupId == groupId && s.id != u"T1xSh90")
            secondId = *s.id;
    }
    group.insert(u"detachedShelfIds"_qs, JsonValue(JsonArray{JsonValue(secondId)}));
    ASSERT_TRUE(post(u"basic/shelf/w/update_group.do"_qs, group)[u"success"_qs].toBool());
    awaitTask(controller->refresh());
    EXPECT_EQ(members(), (QStringList{u"D1"_qs}));
    ASSERT_TRUE(shelf(secondId));
    EXPECT_FALSE(shelf(secondId)->layoutGroupId.value_or(QString()).size());

    group.insert(u"id"_qs, JsonValue(u"nope"_qs));
    const JsonValue refused = post(u"basic/shelf/w/update_group.do"_qs, group);
    EXPECT_FALSE(refused[u"success"_qs].toBool());
    EXPECT_EQ(refused[u"message"_qs].toString(), u"库位组不存在"_qs);
    ASSERT_EQ(published.size(), 2u);
    for (const DemoBoardEvent& event : published) {
        EXPECT_EQ(event.topic, u"factory-layout"_qs);
        EXPECT_EQ(event.scope.value(u"factoryAreaId").toString(), u"T1xFa01"_qs);
    }
}

TEST_F(MachineBoardDemoAreaTest, ForceClosingATaskAndTakingItBack) {
    const auto call = [&](const QString& path, const QString& taskId) {
        auto request = AppDio::instance().post(path + u"?taskId="_qs +
                                               QString::fromLatin1(QUrl::toPercentEncoding(taskId)));
        return awaitTask(std::move(request)).data;
    };
    const auto status = [&](const QString& taskId) {
        for (const auto& [id, load] : controller->state().loadByMachineId().map()) {
            for (const auto& task : load.tasks) {
                if (task.id == taskId)
                    return task.sts.value_or(QString());
            }
        }
        return QString();
    };
    ASSERT_EQ(status(u"T1xTk0-0"_qs), u"W"_qs);
    ASSERT_TRUE(call(u"biz/benches/f/finish_task.do"_qs, u"T1xTk0-0"_qs)[u"success"_qs].toBool());
    awaitTask(controller->refresh());
    EXPECT_EQ(status(u"T1xTk0-0"_qs), u"F"_qs);
    ASSERT_TRUE(call(u"biz/benches/f/cancel_finish_task.do"_qs, u"T1xTk0-0"_qs)[u"success"_qs].toBool());
    awaitTask(controller->refresh());
    EXPECT_EQ(status(u"T1xTk0-0"_qs), u"W"_qs);
    const JsonValue unknown = call(u"biz/benches/f/finish_task.do"_qs, u"a&b"_qs);
    EXPECT_FALSE(unknown[u"success"_qs].toBool());
    EXPECT_EQ(server.lastRequest(u"biz/benches/f/finish_task.do"_qs)->queryValue(u"taskId"_qs), u"a&b"_qs);
    ASSERT_EQ(published.size(), 2u);
    EXPECT_EQ(published[0].topic, u"factory-machine"_qs);
    EXPECT_EQ(published[0].scope.value(u"machineIds").toArray()[0].toString(), u"T1xMa00"_qs);
}

TEST_F(MachineBoardDemoAreaTest, ForceClosingAWorkbenchTaskThatTheBoardDoesNotHold) {
    // As in the demo server: the workbench's routes first, the board's over them.
    installDemoWorkbenchRoutes(server);
    installDemoBoardRoutes(server, QStringLiteral(TARNO_DEMO_STOCK_DATA),
                           [](const QString&, const QString&, const JsonObject&) {}, &owner);
    const auto call = [&](const QString& path, const QString& query) {
        return awaitTask(AppDio::instance().post(path + u'?' + query)).data;
    };
    const auto task = [&](const QString& id) {
        const JsonValue page = awaitTask(AppDio::instance().post(
            u"biz/benches/r/task_list.ajax"_qs, JsonValue(JsonObject{{u"pageSize"_qs, JsonValue(qint64(100))}}))).data;
        for (const JsonValue& t : page[u"dataList"_qs].toArray()) {
            if (t[u"id"_qs].toString() == id)
                return t.toObject();
        }
        return JsonObject();
    };
    ASSERT_FALSE(task(u"t-wb-01"_qs).isEmpty());
    const JsonValue closed =
        call(u"biz/benches/f/finish_task.do"_qs, u"taskId=t-wb-01&forceFinishReason=%E7%BC%BA%E6%96%99"_qs);
    ASSERT_TRUE(closed[u"success"_qs].toBool()) << closed[u"message"_qs].toString().toStdString();
    EXPECT_EQ(task(u"t-wb-01"_qs).value(u"sts").toString(), u"E"_qs);
    EXPECT_EQ(task(u"t-wb-01"_qs).value(u"forceFinishReason").toString(), u"缺料"_qs);
    ASSERT_TRUE(call(u"biz/benches/f/cancel_finish_task.do"_qs, u"taskId=t-wb-01"_qs)[u"success"_qs].toBool());
    EXPECT_EQ(task(u"t-wb-01"_qs).value(u"sts").toString(), u"Y"_qs);
    // The board's own tasks still close on the board; unknown ones are refused.
    EXPECT_TRUE(call(u"biz/benches/f/finish_task.do"_qs, u"taskId=T1xTk0-0"_qs)[u"success"_qs].toBool());
    EXPECT_FALSE(call(u"biz/benches/f/finish_task.do"_qs, u"taskId=nope"_qs)[u"success"_qs].toBool());
}

TEST_F(MachineBoardDemoAreaTest, AWorkbenchTaskIsReadByIdAndOtherIdsGoToTheRouteBefore) {
    server.route(u"biz/benches/r/load_task.ajax"_qs, [](const RecordedRequest& r) {
        return r.queryValue(u"taskId"_qs) == u"T1xTk0-0"_qs
                   ? FakeReply::success(JsonValue(JsonObject{{u"id"_qs, JsonValue(u"T1xTk0-0"_qs)}}))
                   : FakeReply::failure(u"任务不存在"_qs);
    });
    installDemoWorkbenchRoutes(server);
    const auto load = [&](const QString& id) {
        return awaitTask(AppDio::instance().get(u"biz/benches/r/load_task.ajax?taskId="_qs + id)).data;
    };
    // The task itself is the body, as the service answers it.
    const JsonValue workbench = load(u"t-wb-01"_qs);
    EXPECT_EQ(workbench[u"id"_qs].toString(), u"t-wb-01"_qs);
    EXPECT_TRUE(workbench[u"stockNode"_qs].isObject());
    EXPECT_EQ(load(u"T1xTk0-0"_qs)[u"result"_qs][u"id"_qs].toString(), u"T1xTk0-0"_qs);
    EXPECT_FALSE(load(u"nope"_qs)[u"success"_qs].toBool());
}
