// The machine status board under load, offscreen: each path measured beside a baseline in
// the same run, with their ratio printed at the end.
//   Frame: a floor of 500 machines (3,000 tasks), 60 shelves holding 5,000 tags and 8
//   regions fitted into 1920 x 1080; a state with 100 changed machines is installed, laid
//   out and the viewport repainted into a QImage. Baseline: QPainter drawing the same
//   rectangles, texts and dots from a precomputed vector.
//   Burst: 200 "factory-machine" events naming the same 100 machines in one turn, then the
//   100-machine snapshot parsed, merged and installed. Baseline: parsing the reply and
//   replacing 100 records by id in a copied vector.
#include "bench_size.h"
#include "components/common/machine_status/machine_floor_plan_canvas.h"
#include "components/common/machine_status/machine_status_controller.h"
#include "dao/machine_status_http_dao.h"
#include "model/machine_status/machine_status_load_calculator.h"
#include "pages/desktop/machine_status/views/desktop_machine_block.h"
#include "services/sse/factory_status_sse_source.h"
#include "utils/app_clock.h"
#include "utils/json_reader.h"
#include "utils/json_writer.h"

#include <benchmark/benchmark.h>
#include <QApplication>
#include <QCoroTask>
#include <QDateTime>
#include <QElapsedTimer>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cstdio>

namespace {

struct MachineBoardBenchFigures {
    double framePathMs = 0;
    double frameBaseMs = 0;
    double burstPathMs = 0;
    double burstBaseMs = 0;
    double burstLongestStepMs = 0;
    qint64 burstRequests = 0;
    qint64 burstDrains = 0;
};
MachineBoardBenchFigures machineBoardBenchFigures;

constexpr int machineBoardBenchTasksPerMachine = 6;

int machineBoardBenchMachines() {
    return std::max(10, benchRecords(500'000) / 1000);
}

JsonObject machineBoardBenchMachineJson(int i, int version) {
    JsonObject m;
    m.insert(QStringLiteral("id"), JsonValue(QStringLiteral("m%1").arg(i)));
    m.insert(QStringLiteral("name"), JsonValue(QStringLiteral("设备%1").arg(i + 1, 3, 10, QLatin1Char('0'))));
    m.insert(QStringLiteral("layoutX"), JsonValue(40.0 + (i % 25) * 150));
    m.insert(QStringLiteral("layoutY"), JsonValue(40.0 + (i / 25) * 110));
    m.insert(QStringLiteral("healthStatus"),
             JsonValue((i + version) % 9 == 0 ? QStringLiteral("DOWN") : QStringLiteral("OK")));
    m.insert(QStringLiteral("memo"), JsonValue(QStringLiteral("v%1").arg(version)));
    return m;
}

std::vector<MachineVo> machineBoardBenchMachines(int count, int version) {
    std::vector<MachineVo> machines;
    machines.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        machines.push_back(MachineVo::fromJson(JsonValue(machineBoardBenchMachineJson(i, version))));
    return machines;
}

MachineFloorPlanInputs machineBoardBenchFloor() {
    const int machineCount = machineBoardBenchMachines();
    MachineFloorPlanInputs in;
    in.areaLayout.canvasWidth = 5200;
    in.areaLayout.canvasHeight = 2600;
    std::vector<MachineAreaRegionVo> regions;
    for (int r = 0; r < 8; ++r) {
        MachineAreaRegionVo region;
        region.id = QStringLiteral("r%1").arg(r);
        region.name = QStringLiteral("区域%1").arg(r + 1);
        region.colorHex = QStringLiteral("#347DE4");
        region.layoutX = 20 + (r % 4) * 940;
        region.layoutY = 20 + (r / 4) * 1100;
        region.layoutWidth = 920;
        region.layoutHeight = 1080;
        regions.push_back(region);
    }
    in.areaRegions = regions;
    in.machines = machineBoardBenchMachines(machineCount, 0);
    std::vector<ShelfVo> shelves;
    const int tagsTotal = std::max(60, benchRecords(5'000'000) / 1000);
    int tagNo = 0;
    for (int s = 0; s < 60; ++s) {
        ShelfVo shelf;
        shelf.id = QStringLiteral("s%1").arg(s);
        shelf.name = QStringLiteral("货架%1").arg(s + 1);
        shelf.layoutX = 3800 + (s % 6) * 230;
        shelf.layoutY = 20 + (s / 6) * 255;
        shelf.layoutWidth = 220;
        shelf.layoutHeight = 245;
        std::vector<JsonObject> tags;
        const int count = tagsTotal / 60;
        for (int t = 0; t < count; ++t, ++tagNo) {
            BizTagVo tag;
            tag.id = QStringLiteral("t%1").arg(tagNo);
            tag.shelfId = shelf.id;
            tag.belongItemId = QStringLiteral("item%1").arg(t % 7);
            tag.nodeId = QStringLiteral("node%1").arg(t % 5);
            tag.batchId = QStringLiteral("B%1").arg(t % 9);
            tag.number = Decimal(3 + t % 11);
            tags.push_back(tag.toJson().toObject());
        }
        shelf.tagList = tags;
        shelves.push_back(shelf);
    }
    in.shelves = shelves;
    in.standaloneShelves = shelves;
    return in;
}

// The page's machine block with the inputs a board rebuild hands it: every machine's tasks
// spread over the four due risks, no selection, no drag, no search.
std::shared_ptr<DesktopMachineBlock> machineBoardBenchBlock(const MachineFloorPlanInputs& floor) {
    const QDateTime now = QDateTime::currentDateTime();
    LinkedHashMap<MachineTaskLoadVo> loads;
    for (const MachineVo& machine : floor.machines.items()) {
        const QString id = machine.id.value_or(QString());
        std::vector<TaskVo> tasks;
        for (int t = 0; t < machineBoardBenchTasksPerMachine; ++t) {
            TaskVo task;
            task.id = id + QStringLiteral("-t%1").arg(t);
            task.assignedMachineId = id;
            task.planTime = IsoDateTime::fromDateTime(now.addDays(t % 4 - 1));
            task.realAmount = Decimal(60);
            task.finishAmount = Decimal(t % 4 == 3 ? 60 : 10 * t);
            tasks.push_back(std::move(task));
        }
        loads.insert(id, MachineStatusLoadCalculator::calculate(id, tasks));
    }
    DesktopMachineBlockInputs inputs;
    inputs.loadByMachineId = SharedMap<MachineTaskLoadVo>(std::move(loads));
    inputs.now = now;
    inputs.machineTypeName = [](const QString&) { return QStringLiteral("冲床"); };
    inputs.statusEntry = [](const QString&, const QString& value) {
        return std::pair<QString, QString>(
            value == u"DOWN" ? QStringLiteral("故障") : QStringLiteral("正常"),
            value == u"DOWN" ? QStringLiteral("error") : QStringLiteral("success"));
    };
    auto block = std::make_shared<DesktopMachineBlock>();
    block->setInputs(std::move(inputs));
    return block;
}

// What one frame draws, precomputed: rectangles, texts and dots.
struct MachineBoardBenchPrimitive {
    QRectF rect;
    QString text;
    int dots = 0;
};

// A state with 100 changed machines: the canvas is rebuilt from it and the viewport repainted.
void BM_MachineBoardFrame(benchmark::State& state) {
    MachineFloorPlanViewController view;
    MachineFloorPlanCanvas canvas(view, AppClock::system());
    canvas.resize(1920, 1080);
    MachineFloorPlanInputs inputs = machineBoardBenchFloor();
    canvas.setMachineDelegate(machineBoardBenchBlock(inputs));
    canvas.setInputs(inputs);
    canvas.fitToView();
    QImage image(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    const auto paintFrame = [&] {
        QPainter painter(&image);
        painter.fillRect(image.rect(), QColor(0xF1, 0xF5, 0xF9));
        painter.setRenderHint(QPainter::Antialiasing);
        painter.translate(view.offset());
        painter.scale(view.scale(), view.scale());
        canvas.paintCanvas(painter,
                           QRectF(canvas.toCanvas(QPointF(0, 0)), canvas.toCanvas(QPointF(1920, 1080))));
    };
    // The board is on screen when the new state arrives.
    paintFrame();
    const int count = machineBoardBenchMachines();
    int version = 0;
    for (auto _ : state) {
        ++version;
        // The controller's merge: a copied list with 100 records replaced.
        std::vector<MachineVo> machines = inputs.machines.items();
        for (int i = 0; i < std::min(100, count); ++i) {
            const int at = (i * 5 + version) % count;
            machines[static_cast<std::size_t>(at)] =
                MachineVo::fromJson(JsonValue(machineBoardBenchMachineJson(at, version)));
        }
        inputs.machines = machines;
        canvas.setInputs(inputs);
        paintFrame();
        benchmark::DoNotOptimize(image.constBits());
    }
}

// The same rectangles, texts and dots from a precomputed vector.
void BM_MachineBoardFrameBaseline(benchmark::State& state) {
    MachineFloorPlanViewController view;
    MachineFloorPlanCanvas canvas(view, AppClock::system());
    canvas.resize(1920, 1080);
    canvas.setInputs(machineBoardBenchFloor());
    canvas.fitToView();
    std::vector<MachineBoardBenchPrimitive> primitives;
    for (const FloorPlanItem& item : canvas.scene().items()) {
        primitives.push_back(
            {item.rect, item.title,
             item.kind == FloorPlanItemKind::machine ? machineBoardBenchTasksPerMachine : 0});
        if (!item.content)
            continue;
        const QPointF origin = item.content->lotArea.topLeft();
        for (const ShelfTagLotFlowCard& card : item.content->flow.cards) {
            const ShelfTagLotSummary& lot = item.content->lots[card.lotIndex];
            const QRectF rect = card.rect.translated(origin);
            primitives.push_back({rect, lot.quantityText(), 0});
            primitives.push_back({rect.adjusted(0, rect.height() / 2, 0, 0), lot.nodeText(), 0});
        }
    }
    QImage image(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter painter(&image);
        painter.fillRect(image.rect(), QColor(0xF1, 0xF5, 0xF9));
        painter.setRenderHint(QPainter::Antialiasing);
        painter.translate(view.offset());
        painter.scale(view.scale(), view.scale());
        for (const MachineBoardBenchPrimitive& p : primitives) {
            painter.setPen(QPen(QColor(0x33, 0x41, 0x55), 1));
            painter.setBrush(Qt::white);
            painter.drawRect(p.rect);
            painter.drawText(p.rect.adjusted(4, 2, -2, -2), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                             p.text);
            for (int t = 0; t < p.dots; ++t)
                painter.drawEllipse(QRectF(p.rect.left() + 8 + t * 12, p.rect.bottom() - 14, 8, 8));
        }
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}

// Pushes topic signals straight into the controller's subscriptions.
class MachineBoardBenchEvents final : public FactoryStatusSseSource {
public:
    struct Entry {
        SseEventManager::Callback callback;
        QString topic;
    };
    class Handle final : public FactoryStatusSseSubscription {
    public:
        void cancel() override {}
    };
    std::vector<Entry> entries;

    std::shared_ptr<FactoryStatusSseSubscription> subscribe(const QSet<QString>&,
                                                            SseEventManager::Callback callback,
                                                            const QString& topic) override {
        entries.push_back({std::move(callback), topic});
        return std::make_shared<Handle>();
    }
    std::shared_ptr<FactoryStatusSseSubscription> listenForSessionStop(std::function<void()>) override {
        return std::make_shared<Handle>();
    }
    std::shared_ptr<FactoryStatusSseSubscription> listenForStatus(
        std::function<void(const SseConnectionStatus&)>) override {
        return std::make_shared<Handle>();
    }
    SseConnectionStatus currentStatus() const override { return {}; }
    void push(const QString& topic, const SseTopicSignal& signal) {
        for (const Entry& e : entries) {
            if (e.topic == topic)
                e.callback(signal);
        }
    }
};

// The real data port's parsing of a reply the server has already sent: the client's own
// work without the loopback round trip.
class MachineBoardBenchDao final : public MachineStatusHttpDao {
public:
    MachineStatusBoardData board;
    QByteArray snapshotReply;
    mutable qint64 snapshotRequests = 0;

    QCoro::Task<MachineStatusBoardData> loadBoard(QString, bool) const override { co_return board; }
    QCoro::Task<MachineStatusBoardData> loadBoardSilently(QString, bool) const override { co_return board; }
    QCoro::Task<MachineStatusSnapshotData> loadMachineSnapshots(QString, QStringList) const override {
        ++snapshotRequests;
        co_return parseSnapshotResponse(JsonReader::parse(snapshotReply));
    }
    QCoro::Task<MachineStatusSnapshotData> loadMachineSnapshotsSilently(QString, QStringList) const override {
        ++snapshotRequests;
        co_return parseSnapshotResponse(JsonReader::parse(snapshotReply));
    }
};

QByteArray machineBoardBenchSnapshotReply(int count, int version) {
    JsonArray machines;
    for (int i = 0; i < std::min(100, count); ++i)
        machines.append(JsonValue(machineBoardBenchMachineJson(i, version)));
    JsonObject result;
    result.insert(QStringLiteral("machines"), JsonValue(std::move(machines)));
    JsonObject envelope;
    envelope.insert(QStringLiteral("success"), JsonValue(true));
    envelope.insert(QStringLiteral("result"), JsonValue(std::move(result)));
    return JsonWriter::writeUtf8(JsonValue(std::move(envelope)));
}

void BM_MachineBoardBurst(benchmark::State& state) {
    const int count = machineBoardBenchMachines();
    MachineBoardBenchDao dao;
    dao.board.areaLayout.factoryAreaId = QStringLiteral("fa-1");
    dao.board.areaLayout.canvasWidth = 5200;
    dao.board.areaLayout.canvasHeight = 2600;
    dao.board.machines = machineBoardBenchMachines(count, 0);
    dao.snapshotReply = machineBoardBenchSnapshotReply(count, 1);
    MachineBoardBenchEvents events;
    FactoryAreaVo area;
    area.id = QStringLiteral("fa-1");
    MachineStatusController controller(true, true, {area}, &events, {}, dao, {});
    {
        auto loading = controller.loadInitial();
        QCoro::waitFor(std::move(loading));
    }
    controller.activateFactoryStatusSse();
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    JsonArray ids;
    for (int i = 0; i < std::min(100, count); ++i)
        ids.append(JsonValue(QStringLiteral("m%1").arg(i)));
    JsonObject scope;
    scope.insert(QStringLiteral("machineIds"), JsonValue(ids));
    SseBusinessEvent event;
    event.eventType = QStringLiteral("snapshot.changed");
    event.scope = scope;
    const SseTopicSignal signal = SseTopicSignal::makeEvent(event, false);

    qint64 changes = 0;
    QObject::connect(&controller, &MachineStatusController::changed, [&changes] { ++changes; });
    double longest = 0;
    qint64 requestsBefore = dao.snapshotRequests;
    for (auto _ : state) {
        const qint64 changesBefore = changes;
        QElapsedTimer total;
        total.start();
        QElapsedTimer step;
        step.start();
        for (int e = 0; e < 200; ++e)
            events.push(QStringLiteral("factory-machine"), signal);
        longest = std::max(longest, step.nsecsElapsed() / 1e6);
        // Each turn of the loop is one UI-thread step: the drain, then the merge.
        while (changes == changesBefore) {
            step.restart();
            QCoreApplication::processEvents();
            longest = std::max(longest, step.nsecsElapsed() / 1e6);
        }
        state.SetIterationTime(total.nsecsElapsed() / 1e9);
    }
    machineBoardBenchFigures.burstLongestStepMs = longest;
    machineBoardBenchFigures.burstRequests = dao.snapshotRequests - requestsBefore;
    machineBoardBenchFigures.burstDrains = static_cast<qint64>(state.iterations());
}

void BM_MachineBoardBurstBaseline(benchmark::State& state) {
    const int count = machineBoardBenchMachines();
    const std::vector<MachineVo> board = machineBoardBenchMachines(count, 0);
    const QByteArray reply = machineBoardBenchSnapshotReply(count, 1);
    for (auto _ : state) {
        const JsonValue parsed = JsonReader::parse(reply);
        std::vector<MachineVo> machines = board;
        QHash<QString, std::size_t> position;
        for (std::size_t i = 0; i < machines.size(); ++i)
            position.insert(*machines[i].id, i);
        for (const JsonValue& m : parsed[u"result"][u"machines"].toArray()) {
            MachineVo fresh = MachineVo::fromJson(m);
            machines[position.value(*fresh.id)] = std::move(fresh);
        }
        benchmark::DoNotOptimize(machines.data());
    }
}

// Collects each benchmark's mean time per iteration for the ratios.
class MachineBoardBenchReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            const double ms = run.GetAdjustedRealTime() * (run.time_unit == benchmark::kMillisecond   ? 1.0
                                                           : run.time_unit == benchmark::kMicrosecond ? 1e-3
                                                                                                      : 1e-6);
            const std::string name = run.benchmark_name();
            if (name.rfind("BM_MachineBoardFrameBaseline", 0) == 0)
                machineBoardBenchFigures.frameBaseMs = ms;
            else if (name.rfind("BM_MachineBoardFrame", 0) == 0)
                machineBoardBenchFigures.framePathMs = ms;
            else if (name.rfind("BM_MachineBoardBurstBaseline", 0) == 0)
                machineBoardBenchFigures.burstBaseMs = ms;
            else if (name.rfind("BM_MachineBoardBurst", 0) == 0)
                machineBoardBenchFigures.burstPathMs = ms;
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

BENCHMARK(BM_MachineBoardFrame)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MachineBoardFrameBaseline)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MachineBoardBurst)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_MachineBoardBurstBaseline)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    MachineBoardBenchReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const MachineBoardBenchFigures& f = machineBoardBenchFigures;
    std::printf("machines: %d\n", machineBoardBenchMachines());
    if (f.frameBaseMs > 0)
        std::printf("frame: %.2f ms, baseline %.2f ms, ratio %.2f (goal: under 16 ms, ratio <= 3)\n",
                    f.framePathMs, f.frameBaseMs, f.framePathMs / f.frameBaseMs);
    if (f.burstBaseMs > 0)
        std::printf(
            "burst: %.2f ms, baseline %.2f ms, ratio %.2f, longest UI step %.2f ms, "
            "%lld requests in %lld bursts (goal: one request per burst, steps under 16 ms, ratio <= 3)\n",
            f.burstPathMs, f.burstBaseMs, f.burstPathMs / f.burstBaseMs, f.burstLongestStepMs,
            static_cast<long long>(f.burstRequests), static_cast<long long>(f.burstDrains));
    return 0;
}
