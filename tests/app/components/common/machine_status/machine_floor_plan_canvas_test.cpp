#include "components/common/machine_status/machine_floor_plan_canvas.h"
#include "components/common/machine_status/machine_floor_plan_painter.h"
#include "components/common/machine_status/machine_status_global_query_matcher.h"
#include "fake_clock.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDir>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <QTest>

namespace {

// A plain card: name and a health stripe, enough to see the machines on the plan.
class FloorPlanTestMachineDelegate final : public MachineFloorPlanMachineDelegate {
public:
    void paint(QPainter& painter, const MachineVo& machine, const QRectF& rect, int) const override {
        painter.setPen(QPen(QColor(0x33, 0x41, 0x55), 1));
        painter.setBrush(QColor(0xFF, 0xFF, 0xFF));
        painter.drawRoundedRect(rect, 6, 6);
        const bool down = machine.healthStatus == u"DOWN";
        painter.setBrush(down ? QColor(0xDC, 0x26, 0x26) : QColor(0x16, 0xA3, 0x4A));
        painter.setPen(Qt::NoPen);
        painter.drawRect(QRectF(rect.left(), rect.top(), 6, rect.height()));
        painter.setPen(QColor(0x0F, 0x17, 0x2A));
        QFont font;
        font.setPixelSize(14);
        painter.setFont(font);
        painter.drawText(rect.adjusted(12, 8, -8, -8), Qt::AlignLeft | Qt::AlignTop,
                         machine.name.value_or(QString()));
    }
    void tap(const MachineVo& machine, const QRectF&, QPointF) override { tapped.append(*machine.id); }
    QStringList tapped;
};

JsonObject canvasTagJson(const QString& id, const QString& shelfId, int lot, int number) {
    BizTagVo tag;
    tag.id = id;
    tag.shelfId = shelfId;
    tag.belongItemId = u"item%1"_qs.arg(lot % 5);
    tag.nodeId = u"node%1"_qs.arg(lot % 7);
    tag.nodeName = QStringList{u"下料"_qs, u"粗车"_qs, u"热处理"_qs, u"精磨"_qs, u"装配"_qs}[lot % 5];
    tag.batchId = u"B%1"_qs.arg(lot);
    tag.partName = lot % 3 == 0 ? u"盖板"_qs : QString();
    tag.unitId = u"u1"_qs;
    tag.number = Decimal(number);
    return tag.toJson().toObject();
}

// A large area: regions, 40 machines, two shelf groups and standalone shelves, some over-full.
MachineFloorPlanInputs canvasDemoArea() {
    MachineFloorPlanInputs in;
    in.areaLayout.canvasWidth = 2400;
    in.areaLayout.canvasHeight = 1500;
    in.areaLayout.gateDirection = u"south"_qs;
    std::vector<MachineAreaRegionVo> regions;
    const QStringList colors{u"#347DE4"_qs, u"#16A34A"_qs, u"#D97706"_qs};
    const QStringList names{u"机加区"_qs, u"热处理区"_qs, u"库存区"_qs};
    const QList<QRectF> rects{{40, 40, 1360, 700}, {40, 780, 1360, 660}, {1440, 40, 920, 1400}};
    for (int i = 0; i < 3; ++i) {
        MachineAreaRegionVo region;
        region.id = u"r%1"_qs.arg(i);
        region.name = names[i];
        region.colorHex = colors[i];
        region.layoutX = rects[i].x();
        region.layoutY = rects[i].y();
        region.layoutWidth = rects[i].width();
        region.layoutHeight = rects[i].height();
        regions.push_back(region);
    }
    in.areaRegions = regions;
    std::vector<MachineVo> machines;
    for (int i = 0; i < 40; ++i) {
        MachineVo m;
        m.id = u"m%1"_qs.arg(i);
        m.name = u"设备%1"_qs.arg(i + 1, 2, 10, QLatin1Char('0'));
        m.layoutX = 80 + (i % 6) * 215;
        m.layoutY = (i < 24 ? 80 : 820) + ((i % 24) / 6) * 110 - (i >= 24 && i % 24 >= 12 ? 0 : 0);
        if (i >= 24)
            m.layoutY = 820 + ((i - 24) / 6) * 150;
        m.healthStatus = i % 7 == 3 ? u"DOWN"_qs : u"OK"_qs;
        machines.push_back(m);
    }
    in.machines = machines;
    std::vector<ShelfLayoutGroupVo> groups;
    for (int g = 0; g < 2; ++g) {
        ShelfLayoutGroupVo group;
        group.id = u"g%1"_qs.arg(g);
        group.name = g == 0 ? u"A"_qs : u"B"_qs;
        group.prefix = group.name;
        group.columnCount = 3;
        group.rowCount = 2;
        group.layoutX = 1480;
        group.layoutY = 80 + g * 420;
        group.layoutWidth = 840;
        group.layoutHeight = 380;
        groups.push_back(group);
    }
    in.shelfLayoutGroups = groups;
    std::vector<ShelfVo> shelves;
    std::vector<ShelfVo> standalone;
    int tagNo = 0;
    int lotNo = 0;
    for (int g = 0; g < 2; ++g) {
        for (int c = 1; c <= 3; ++c) {
            for (int r = 1; r <= 2; ++r) {
                ShelfVo shelf;
                shelf.id = u"g%1-%2-%3"_qs.arg(g).arg(c).arg(r);
                shelf.name = u"%1%2-%3"_qs.arg(g == 0 ? u"A"_qs : u"B"_qs).arg(c).arg(r);
                shelf.layoutGroupId = u"g%1"_qs.arg(g);
                shelf.layoutColumn = c;
                shelf.layoutRow = r;
                std::vector<JsonObject> tags;
                const int lots = (c + r + g) % 4 == 0 ? 12 : (c + r) % 3 + 1;  // some over-full
                for (int l = 0; l < lots; ++l, ++lotNo) {
                    for (int t = 0; t < 1 + l % 3; ++t)
                        tags.push_back(canvasTagJson(u"t%1"_qs.arg(tagNo++), *shelf.id, lotNo, 10 + l));
                }
                shelf.tagList = tags;
                shelves.push_back(shelf);
            }
        }
    }
    for (int s = 0; s < 4; ++s) {
        ShelfVo shelf;
        shelf.id = u"s%1"_qs.arg(s);
        shelf.name = u"暂存%1"_qs.arg(s + 1);
        shelf.layoutX = 1480 + s * 210;
        shelf.layoutY = 940;
        shelf.layoutWidth = 200;
        shelf.layoutHeight = s == 3 ? 60 : 200;
        std::vector<JsonObject> tags;
        for (int l = 0; l < (s == 2 ? 20 : 2 + s); ++l, ++lotNo)
            tags.push_back(canvasTagJson(u"t%1"_qs.arg(tagNo++), *shelf.id, lotNo, 5 + l));
        shelf.tagList = tags;
        shelves.push_back(shelf);
        standalone.push_back(shelf);
    }
    in.shelves = shelves;
    in.standaloneShelves = standalone;
    return in;
}

class MachineFloorPlanCanvasTest : public ::testing::Test {
protected:
    void SetUp() override {
        canvas = std::make_unique<MachineFloorPlanCanvas>(view, clock);
        canvas->resize(1600, 1000);
        delegate = std::make_shared<FloorPlanTestMachineDelegate>();
        canvas->setMachineDelegate(delegate);
        canvas->setTextLookup({[](const QString& id) -> QString { return u"产品"_qs + id.right(1); },
                               [](const QString&) { return u"件"_qs; }});
        canvas->setInputs(canvasDemoArea());
        canvas->show();
        canvas->fitToView();
    }

    QPoint toWidget(QPointF canvasPoint) const {
        return (canvasPoint * view.scale() + view.offset()).toPoint();
    }
    void send(QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
        QMouseEvent event(type, QPointF(at), QPointF(canvas->mapToGlobal(at)),
                          type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(canvas.get(), &event);
    }
    void click(QPointF canvasPoint) {
        const QPoint at = toWidget(canvasPoint);
        send(QEvent::MouseButtonPress, at, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, at, Qt::NoButton);
    }
    void drag(QPointF from, QPointF to) {
        const QPoint a = toWidget(from);
        const QPoint b = toWidget(to);
        send(QEvent::MouseButtonPress, a, Qt::LeftButton);
        send(QEvent::MouseMove, a + (b - a) / 2, Qt::LeftButton);
        send(QEvent::MouseMove, b, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, b, Qt::NoButton);
    }
    void saveScreenshot(const QString& name) {
        const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/../screenshots");
        QDir().mkpath(folder);
        EXPECT_TRUE(canvas->grab().save(folder + QLatin1Char('/') + name));
    }
    const FloorPlanItem& item(FloorPlanItemKind kind, const QString& id) const {
        for (const auto& i : canvas->scene().items()) {
            if (i.kind == kind && i.id == id)
                return i;
        }
        throw std::logic_error("no item");
    }

    FakeClock clock;
    MachineFloorPlanViewController view;
    std::unique_ptr<MachineFloorPlanCanvas> canvas;
    std::shared_ptr<FloorPlanTestMachineDelegate> delegate;
};

}  // namespace

TEST_F(MachineFloorPlanCanvasTest, FitsTheCanvasAndPaintsTheLargeArea) {
    EXPECT_GE(view.scale(), canvas->minimumScale());
    EXPECT_LE(view.scale(), MachineFloorPlanCanvas::maxScale);
    const QImage image = canvas->grab().toImage();
    const QRectF gate = MachineFloorPlanPainter(2400, 1500, u"south"_qs).gateRect(QSizeF(2400, 1500));
    EXPECT_EQ(image.pixelColor(toWidget(gate.center())), QColor(0x1D, 0x4E, 0xD8));
    // The down machine's stripe is red, a running one's green.
    EXPECT_EQ(image.pixelColor(
                  toWidget(item(FloorPlanItemKind::machine, u"m3"_qs).rect.topLeft() + QPointF(3, 40))),
              QColor(0xDC, 0x26, 0x26));
    EXPECT_EQ(image.pixelColor(
                  toWidget(item(FloorPlanItemKind::machine, u"m0"_qs).rect.topLeft() + QPointF(3, 40))),
              QColor(0x16, 0xA3, 0x4A));
    saveScreenshot(u"machine_board_view.png"_qs);
}

TEST_F(MachineFloorPlanCanvasTest, SearchAndReconciliationLooks) {
    auto in = canvasDemoArea();
    const auto match = MachineStatusGlobalQueryMatcher::match({}, {}, u"热处理"_qs, in.shelves.items());
    in.hasKeywords = match.hasKeywords;
    for (const QString& id : match.matchedShelfIds.items())
        in.matchedShelfIds.insert(id);
    for (const QString& key : match.matchedTagKeys.items())
        in.matchedTagKeys.insert(key);
    ASSERT_FALSE(in.matchedShelfIds.isEmpty());
    canvas->setInputs(in);
    // A shelf without a match is dimmed, a matching one is not.
    for (const auto& i : canvas->scene().items()) {
        if (i.kind == FloorPlanItemKind::groupCell || i.kind == FloorPlanItemKind::standaloneShelf) {
            EXPECT_EQ(i.opacity, in.matchedShelfIds.contains(i.id) ? 1 : 0.42) << i.id.toStdString();
        }
    }
    saveScreenshot(u"machine_board_search.png"_qs);

    auto marks = canvasDemoArea();
    const auto lots = ShelfTagLotAggregator::aggregate(shelfTagsOf(marks.shelves.items()[0]));
    ASSERT_GE(lots.size(), 2u);
    marks.conflictKeys = {lots[0].reconciliationKey()};
    marks.uncoveredKeys = {lots[1].reconciliationKey()};
    marks.focusedReconciliationKey = lots[0].reconciliationKey();
    marks.reconciliationFocusActive = true;
    marks.focusedShelfIds = {*marks.shelves.items()[0].id};
    canvas->setInputs(marks);
    EXPECT_EQ(canvas->scene().focusColor(), QColor(0xE8, 0xA5, 0xA0));
    EXPECT_EQ(item(FloorPlanItemKind::groupCell, *marks.shelves.items()[0].id).border,
              QColor(0xE8, 0xA5, 0xA0));
    saveScreenshot(u"machine_board_reconciliation.png"_qs);
}

TEST_F(MachineFloorPlanCanvasTest, TapsReachTheirCallbacks) {
    QStringList calls;
    MachineFloorPlanCallbacks cb;
    cb.onBackgroundTap = [&] { calls.append(u"background"_qs); };
    cb.onShelfLayoutGroupTap = [&](const QString& id) { calls.append(u"group:"_qs + id); };
    cb.onOpenShelfDetail = [&](const QString& id) { calls.append(u"detail:"_qs + id); };
    canvas->setCallbacks(cb);
    click(QPointF(20, 1480));  // empty floor outside every region
    const auto& group = item(FloorPlanItemKind::shelfGroup, u"g0"_qs);
    click(group.rect.topLeft() + QPointF(3, 3));  // the cell's header: no cell action, falls to the group
    const auto& shelf = item(FloorPlanItemKind::standaloneShelf, u"s0"_qs);
    ASSERT_FALSE(shelf.content->flow.cards.empty());
    click(shelf.content->flow.cards[0].rect.translated(shelf.content->lotArea.topLeft()).center());
    const auto& machine = item(FloorPlanItemKind::machine, u"m5"_qs);
    click(machine.rect.center());
    EXPECT_EQ(calls, (QStringList{u"background"_qs, u"group:g0"_qs, u"detail:s0"_qs}));
    EXPECT_EQ(delegate->tapped, QStringList{u"m5"_qs});
}

TEST_F(MachineFloorPlanCanvasTest, DraggingALotOntoAnotherShelfDropsItsTags) {
    std::vector<std::optional<MachineStatusShelfTagDragPayload>> dragStates;
    std::vector<std::pair<QStringList, QString>> drops;
    MachineFloorPlanCallbacks cb;
    cb.onTagDragChanged = [&](const std::optional<MachineStatusShelfTagDragPayload>& p) {
        dragStates.push_back(p);
    };
    cb.onShelfTagDropped = [&](const MachineStatusShelfTagDragPayload& p, const QString& shelfId) {
        drops.emplace_back(p.tagIds(), shelfId);
    };
    canvas->setCallbacks(cb);
    const auto& from = item(FloorPlanItemKind::standaloneShelf, u"s0"_qs);
    const QPointF lotPoint =
        from.content->flow.cards[0].rect.translated(from.content->lotArea.topLeft()).center();
    const ShelfTagLotSummary lot = from.content->lots[from.content->flow.cards[0].lotIndex];
    const QRectF fromRect = from.rect;
    // Copies: a new input rebuilds the scene.
    const QRectF toRect = item(FloorPlanItemKind::standaloneShelf, u"s1"_qs).rect;
    drag(lotPoint, toRect.center());
    ASSERT_EQ(dragStates.size(), 2u);
    EXPECT_TRUE(dragStates[0].has_value());
    EXPECT_FALSE(dragStates[1].has_value());
    ASSERT_EQ(drops.size(), 1u);
    EXPECT_EQ(drops[0].second, u"s1");
    EXPECT_EQ(drops[0].first, MachineStatusShelfTagDragPayload{lot.tags}.tagIds());

    // Back onto its own shelf: nothing to move, no drop.
    drops.clear();
    drag(lotPoint, fromRect.topLeft() + QPointF(10, 5));
    EXPECT_TRUE(drops.empty());

    // Edit mode: lots are inert.
    auto editing = canvasDemoArea();
    editing.isEditing = true;
    editing.shelfTagDragMode = MachineStatusShelfTagDragMode::disabled;
    canvas->setInputs(editing);
    dragStates.clear();
    drag(lotPoint, toRect.center());
    EXPECT_TRUE(dragStates.empty());
    EXPECT_TRUE(drops.empty());
}

TEST_F(MachineFloorPlanCanvasTest, LongPressDragWaitsHalfASecond) {
    auto in = canvasDemoArea();
    in.shelfTagDragMode = MachineStatusShelfTagDragMode::longPress;
    canvas->setInputs(in);
    int started = 0;
    MachineFloorPlanCallbacks cb;
    cb.onTagDragChanged = [&](const std::optional<MachineStatusShelfTagDragPayload>& p) {
        started += p ? 1 : 0;
    };
    cb.onShelfTagDropped = [](const MachineStatusShelfTagDragPayload&, const QString&) {};
    canvas->setCallbacks(cb);
    const auto& from = item(FloorPlanItemKind::standaloneShelf, u"s0"_qs);
    const QPoint at =
        toWidget(from.content->flow.cards[0].rect.translated(from.content->lotArea.topLeft()).center());
    send(QEvent::MouseButtonPress, at, Qt::LeftButton);
    clock.advance(std::chrono::milliseconds(499));
    send(QEvent::MouseMove, at + QPoint(30, 0), Qt::LeftButton);
    EXPECT_EQ(started, 0);
    send(QEvent::MouseButtonRelease, at + QPoint(30, 0), Qt::NoButton);
    send(QEvent::MouseButtonPress, at, Qt::LeftButton);
    clock.advance(std::chrono::milliseconds(500));
    send(QEvent::MouseMove, at + QPoint(30, 0), Qt::LeftButton);
    EXPECT_EQ(started, 1);
    send(QEvent::MouseButtonRelease, at + QPoint(30, 0), Qt::NoButton);
}

TEST_F(MachineFloorPlanCanvasTest, HandlesReportDragsInCanvasUnits) {
    auto in = canvasDemoArea();
    in.isEditing = true;
    in.selectedAreaRegionId = u"r0"_qs;
    canvas->setInputs(in);
    QPointF moved;
    QString movedId;
    MachineFloorPlanCallbacks cb;
    cb.onAreaRegionMove = [&](const QString& id, QPointF delta) {
        movedId = id;
        moved += delta;
    };
    canvas->setCallbacks(cb);
    ASSERT_EQ(canvas->scene().handles().size(), 2u);
    const QRectF handle = canvas->scene().handles()[0].rect;
    const QPoint a = toWidget(handle.center());
    send(QEvent::MouseButtonPress, a, Qt::LeftButton);
    send(QEvent::MouseMove, a + QPoint(40, 0), Qt::LeftButton);
    send(QEvent::MouseButtonRelease, a + QPoint(40, 0), Qt::NoButton);
    EXPECT_EQ(movedId, u"r0");
    EXPECT_NEAR(moved.x(), 40 / view.scale(), 1e-6);
    saveScreenshot(u"machine_board_edit.png"_qs);
}

// A machine card follows the pointer only while the layout is edited; otherwise the drag pans.
TEST_F(MachineFloorPlanCanvasTest, MachineDragsMoveTheCardOnlyWhileEditing) {
    for (const bool editing : {true, false}) {
        SCOPED_TRACE(editing ? "editing" : "viewing");
        auto in = canvasDemoArea();
        in.isEditing = editing;
        canvas->setInputs(in);
        canvas->fitToView();
        QPointF moved;
        QStringList ids;
        MachineFloorPlanCallbacks cb;
        cb.onMachineMove = [&](const QString& id, QPointF delta) {
            ids.append(id);
            moved += delta;
        };
        canvas->setCallbacks(cb);
        const QPointF offsetBefore = view.offset();
        const auto& machine = item(FloorPlanItemKind::machine, u"m5"_qs);
        const QPoint a = toWidget(machine.rect.center());
        send(QEvent::MouseButtonPress, a, Qt::LeftButton);
        send(QEvent::MouseMove, a + QPoint(30, 0), Qt::LeftButton);
        send(QEvent::MouseMove, a + QPoint(30, 20), Qt::LeftButton);
        send(QEvent::MouseButtonRelease, a + QPoint(30, 20), Qt::NoButton);
        if (editing) {
            EXPECT_EQ(ids, (QStringList{u"m5"_qs, u"m5"_qs}));
            EXPECT_NEAR(moved.x(), 30 / view.scale(), 1e-6);
            EXPECT_NEAR(moved.y(), 20 / view.scale(), 1e-6);
            EXPECT_EQ(view.offset(), offsetBefore);
        } else {
            EXPECT_TRUE(ids.isEmpty());
            EXPECT_NE(view.offset(), offsetBefore);
        }
    }
}

TEST_F(MachineFloorPlanCanvasTest, TabWalksTheTappableLotCardsAndEnterTapsThem) {
    QStringList calls;
    MachineFloorPlanCallbacks cb;
    cb.onOpenShelfDetail = [&](const QString& id) { calls.append(u"detail:"_qs + id); };
    cb.onReconciliationLotTap = [&](const ShelfTagLotSummary& lot) { calls.append(u"lot:"_qs + lot.key); };
    canvas->setCallbacks(cb);
    MachineFloorPlanInputs in = canvasDemoArea();
    const auto& s1 = item(FloorPlanItemKind::standaloneShelf, u"s1"_qs);
    const ShelfTagLotSummary marked = s1.content->lots[s1.content->flow.cards[0].lotIndex];
    in.conflictKeys = {marked.reconciliationKey()};
    canvas->setInputs(in);
    QTest::keyClick(canvas.get(), Qt::Key_Tab);

    // The first card of the painting order takes the focus and speaks as a plain lot.
    ASSERT_TRUE(canvas->keyboardFocusedLotKey());
    EXPECT_EQ(canvas->accessibleName(), u"库存批次"_qs);
    EXPECT_EQ(canvas->accessibleDescription(), u"按回车或空格选择，再次激活取消选择"_qs);
    QTest::keyClick(canvas.get(), Qt::Key_Return);
    ASSERT_EQ(calls.size(), 1);
    EXPECT_TRUE(calls[0].startsWith(u"detail:g0-"_qs));

    // Walk to the marked lot: it names its mark and Space reaches the reconciliation tap.
    for (int steps = 0; canvas->keyboardFocusedLotKey() != marked.key && steps < 200; ++steps)
        QTest::keyClick(canvas.get(), Qt::Key_Tab);
    ASSERT_EQ(canvas->keyboardFocusedLotKey(), marked.key);
    EXPECT_EQ(canvas->accessibleName(), u"标签冲突批次"_qs);
    QTest::keyClick(canvas.get(), Qt::Key_Space);
    EXPECT_EQ(calls.back(), u"lot:"_qs + marked.key);
    saveScreenshot(u"machine_board_keyboard_focus.png"_qs);

    // A rebuilt state keeps the focus on the same lot; Backtab walks back.
    canvas->setInputs(in);
    EXPECT_EQ(canvas->keyboardFocusedLotKey(), marked.key);
    QTest::keyClick(canvas.get(), Qt::Key_Backtab);
    EXPECT_NE(canvas->keyboardFocusedLotKey(), marked.key);

    // In edit mode no card is a button.
    in.isEditing = true;
    canvas->setInputs(in);
    EXPECT_FALSE(canvas->keyboardFocusedLotKey());
    const qsizetype before = calls.size();
    QTest::keyClick(canvas.get(), Qt::Key_Return);
    EXPECT_EQ(calls.size(), before);
}

TEST_F(MachineFloorPlanCanvasTest, CardsWithoutATapTakeNoKeyboardFocus) {
    canvas->setCallbacks({});  // no detail opener, no reconciliation tap
    QTest::keyClick(canvas.get(), Qt::Key_Tab);
    EXPECT_FALSE(canvas->keyboardFocusedLotKey());
}

namespace {

// A frame of the canvas as the view shows it; uncached, every shelf is painted anew.
QImage canvasTestFrame(MachineFloorPlanCanvas& canvas, const MachineFloorPlanViewController& view,
                       bool uncached) {
    QImage image(canvas.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(0xF1, 0xF5, 0xF9));
    canvas.setKeepsPictures(!uncached);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(view.offset());
    p.scale(view.scale(), view.scale());
    canvas.paintCanvas(p, QRectF(canvas.toCanvas(QPointF(0, 0)),
                                 canvas.toCanvas(QPointF(canvas.width(), canvas.height()))));
    canvas.setKeepsPictures(true);
    return image;
}

int canvasTestDifference(const QImage& a, const QImage& b, const QRect& area) {
    int worst = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            worst = std::max({worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                              std::abs(qBlue(p) - qBlue(q))});
        }
    }
    return worst;
}

}  // namespace

TEST_F(MachineFloorPlanCanvasTest, KeptShelfPicturesFollowTheirContentNamesAndHover) {
    const QRect all(QPoint(0, 0), canvas->size());
    const auto widgetRect = [&](const QString& id) {
        const QRectF r = item(FloorPlanItemKind::standaloneShelf, id).rect;
        return QRect(toWidget(r.topLeft()), toWidget(r.bottomRight())).adjusted(1, 1, -1, -1);
    };
    const QImage first = canvasTestFrame(*canvas, view, false);
    EXPECT_LE(canvasTestDifference(first, canvasTestFrame(*canvas, view, true), all), 2);
    EXPECT_EQ(canvasTestFrame(*canvas, view, false), first);  // the kept pictures, unchanged

    // Other tags on one shelf: that shelf is drawn anew, the others keep their pictures.
    MachineFloorPlanInputs in = canvasDemoArea();
    std::vector<ShelfVo> shelves = in.shelves.items();
    std::vector<ShelfVo> standalone = in.standaloneShelves.items();
    for (auto* list : {&shelves, &standalone}) {
        for (ShelfVo& shelf : *list) {
            if (shelf.id == u"s1")
                shelf.tagList = std::vector<JsonObject>{canvasTagJson(u"tx"_qs, u"s1"_qs, 90, 77)};
        }
    }
    in.shelves = shelves;
    in.standaloneShelves = standalone;
    canvas->setInputs(in);
    const QImage changed = canvasTestFrame(*canvas, view, false);
    EXPECT_GT(canvasTestDifference(first, changed, widgetRect(u"s1"_qs)), 40);
    EXPECT_EQ(canvasTestDifference(first, changed, widgetRect(u"s0"_qs)), 0);
    EXPECT_LE(canvasTestDifference(changed, canvasTestFrame(*canvas, view, true), all), 2);

    // Names resolved later by the dictionaries reach the kept cards.
    canvas->setTextLookup({[](const QString& id) -> QString { return u"零件"_qs + id.right(1); },
                           [](const QString&) { return u"套"_qs; }});
    const QImage renamed = canvasTestFrame(*canvas, view, false);
    EXPECT_GT(canvasTestDifference(changed, renamed, widgetRect(u"s0"_qs)), 40);
    EXPECT_LE(canvasTestDifference(renamed, canvasTestFrame(*canvas, view, true), all), 2);

    // A hovered card shows its menu button; leaving restores the kept picture.
    const FloorPlanItem& s0 = item(FloorPlanItemKind::standaloneShelf, u"s0"_qs);
    const QRectF card = s0.content->flow.cards[0].rect.translated(s0.content->lotArea.topLeft());
    send(QEvent::MouseMove, toWidget(card.center()), Qt::NoButton);
    const QImage hovered = canvasTestFrame(*canvas, view, false);
    EXPECT_GT(canvasTestDifference(renamed, hovered, widgetRect(u"s0"_qs)), 0);
    EXPECT_LE(canvasTestDifference(hovered, canvasTestFrame(*canvas, view, true), all), 2);
    send(QEvent::MouseMove, toWidget(QPointF(5, 5)), Qt::NoButton);
    EXPECT_EQ(canvasTestFrame(*canvas, view, false), renamed);
}
