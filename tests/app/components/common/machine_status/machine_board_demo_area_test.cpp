// The demo's large area through the board controller and the canvas: what `./dev run` shows,
// and a demo write that comes back to the board as its event.
#include "app/model/machine_status/machine_status_dao_fixture.h"
#include "components/common/machine_status/machine_floor_plan_canvas.h"
#include "components/common/machine_status/machine_status_controller.h"
#include "demo_board_routes.h"
#include "machine_board_fakes.h"
#include "test_wait.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDir>
#include <QPainter>

namespace {

struct DemoBoardEvent {
    QString topic;
    QString type;
    JsonObject scope;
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
