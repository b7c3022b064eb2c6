#include "model/machine_status/machine_status_load_calculator.h"
#include "pages/desktop/machine_status/views/desktop_machine_block.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <algorithm>

namespace {

MachineVo blockTestMachine(const QString& id, const QString& health) {
    MachineVo m;
    m.id = id;
    m.name = u"设备-"_qs + id;
    m.healthStatus = health;
    m.productionStatus = u"RUNNING"_qs;
    return m;
}

DesktopMachineBlockInputs blockTestInputs(const std::vector<MachineVo>& machines) {
    const QDateTime now(QDate(2026, 3, 2), QTime(9, 0));
    LinkedHashMap<MachineTaskLoadVo> loads;
    for (const MachineVo& machine : machines) {
        std::vector<TaskVo> tasks;
        for (int t = 0; t < 5; ++t) {
            TaskVo task;
            task.id = *machine.id + u"-t%1"_qs.arg(t);
            task.assignedMachineId = machine.id;
            task.planTime = IsoDateTime::fromDateTime(now.addDays(t % 4 - 1));
            task.realAmount = Decimal(60);
            task.finishAmount = Decimal(t % 4 == 3 ? 60 : 10 * t);
            tasks.push_back(std::move(task));
        }
        loads.insert(*machine.id, MachineStatusLoadCalculator::calculate(*machine.id, tasks));
    }
    DesktopMachineBlockInputs in;
    in.loadByMachineId = SharedMap<MachineTaskLoadVo>(std::move(loads));
    in.now = now;
    in.machineTypeName = [](const QString&) { return u"冲床"_qs; };
    in.statusEntry = [](const QString&, const QString& value) {
        return std::pair<QString, QString>(value == u"DOWN" ? u"故障"_qs : u"运行"_qs,
                                           value == u"DOWN" ? u"error"_qs : u"success"_qs);
    };
    return in;
}

const QRectF blockTestRects[] = {{20.3, 14.6, 210, 112}, {250.3, 14.6, 150, 100}};

QImage blockTestCanvas() {
    QImage image(440, 170, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(0xF1, 0xF5, 0xF9));
    return image;
}

void blockTestPaint(QPainter& p, const DesktopMachineBlock& block, const std::vector<MachineVo>& machines,
                    double scale) {
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(scale, scale);
    for (std::size_t i = 0; i < machines.size(); ++i)
        block.paint(p, machines[i], blockTestRects[i], int(i));
}

QImage blockTestFrame(const DesktopMachineBlock& block, const std::vector<MachineVo>& machines, double scale = 1) {
    QImage image = blockTestCanvas();
    QPainter p(&image);
    blockTestPaint(p, block, machines, scale);
    return image;
}

// The blocks painted one primitive at a time, by a block that keeps no pictures.
QImage blockTestUncached(const DesktopMachineBlockInputs& inputs, const std::vector<MachineVo>& machines,
                         double scale = 1) {
    DesktopMachineBlock block;
    block.setKeepsPictures(false);
    block.setInputs(inputs);
    const QImage image = blockTestFrame(block, machines, scale);
    EXPECT_EQ(block.pictureRenders(), 0);
    return image;
}

int blockTestDifference(const QImage& a, const QImage& b) {
    int worst = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            worst = std::max({worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                              std::abs(qBlue(p) - qBlue(q))});
        }
    }
    return worst;
}

}  // namespace

TEST(DesktopMachineBlockTest, RepaintsOnlyTheBlocksWhoseLookChanged) {
    const std::vector<MachineVo> machines{blockTestMachine(u"m1"_qs, u"OK"_qs), blockTestMachine(u"m2"_qs, u"OK"_qs)};
    DesktopMachineBlock block;
    DesktopMachineBlockInputs inputs = blockTestInputs(machines);
    block.setInputs(inputs);
    blockTestFrame(block, machines);
    ASSERT_EQ(block.pictureRenders(), 2);

    struct Case {
        const char* name;
        std::function<void(std::vector<MachineVo>&, DesktopMachineBlockInputs&)> change;
        int newRenders;
    };
    const Case cases[] = {
        // A new state whose machines show the same: nothing is drawn again.
        {"unshown field", [](auto& ms, auto&) { ms[0].memo = u"v2"_qs; }, 0},
        {"same inputs again", [](auto&, auto&) {}, 0},
        {"health", [](auto& ms, auto&) { ms[1].healthStatus = u"fault"_qs; }, 1},
        // Another value of the same class shows the same dot.
        {"health of the same class", [](auto& ms, auto&) { ms[1].healthStatus = u"RUNNING"_qs; }, 0},
        {"name", [](auto& ms, auto&) { ms[0].name = u"设备-改"_qs; }, 1},
        {"selection", [](auto&, auto& in) { in.selectedMachineId = u"m2"_qs; }, 1},
        {"search dims the other", [](auto&, auto& in) {
             in.hasKeywords = true;
             in.matchedMachineIds = {u"m1"_qs};
         }, 2},
        {"matched task dot", [](auto&, auto& in) { in.matchedTaskKeys = {u"m1-t0"_qs, u"m1-t1"_qs}; }, 1},
        {"task drag greys", [](auto&, auto& in) {
             in.taskDragActive = true;
             in.acceptsDraggedTask = [](const MachineVo& m) { return m.id == u"m1"; };
         }, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<MachineVo> changed = machines;
        DesktopMachineBlockInputs in = inputs;
        c.change(changed, in);
        block.setInputs(in);
        const qint64 before = block.pictureRenders();
        const QImage frame = blockTestFrame(block, changed);
        EXPECT_EQ(block.pictureRenders() - before, c.newRenders);
        EXPECT_LE(blockTestDifference(frame, blockTestUncached(in, changed)), 3);
        // Back to the first look for the next case.
        block.setInputs(inputs);
        blockTestFrame(block, machines);
    }
}

TEST(DesktopMachineBlockTest, KeptPicturesMatchUncachedPaintingAtEveryZoom) {
    std::vector<MachineVo> machines{blockTestMachine(u"m1"_qs, u"OK"_qs), blockTestMachine(u"m2"_qs, u"DOWN"_qs)};
    DesktopMachineBlockInputs inputs = blockTestInputs(machines);
    inputs.selectedMachineId = u"m2"_qs;
    DesktopMachineBlock block;
    block.setInputs(inputs);
    for (const double scale : {0.37, 1.0, 1.6, 1.0}) {
        SCOPED_TRACE(scale);
        const QImage frame = blockTestFrame(block, machines, scale);
        EXPECT_LE(blockTestDifference(frame, blockTestUncached(inputs, machines, scale)), 3);
        EXPECT_EQ(blockTestFrame(block, machines, scale), frame);  // reused: the very same pixels
    }
    // Each zoom rendered once; going back to 1.0 rendered again (its pictures were replaced).
    EXPECT_EQ(block.pictureRenders(), 8);
    const QString folder = QCoreApplication::applicationDirPath() + u"/../screenshots"_qs;
    QDir().mkpath(folder);
    EXPECT_TRUE(blockTestFrame(block, machines).save(folder + u"/machine_block_cached.png"_qs));
}
