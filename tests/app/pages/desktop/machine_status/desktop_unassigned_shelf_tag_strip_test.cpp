#include "pages/desktop/machine_status/views/desktop_unassigned_shelf_tag_strip.h"

#include <gtest/gtest.h>
#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QDrag>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QTest>

namespace {

BizTagVo unassignedStripTag(const QString& id, const QString& node, const QString& batch, int number) {
    BizTagVo tag;
    tag.id = id;
    tag.nodeId = node;
    tag.nodeName = node == u"N1" ? u"冲压"_qs : u"折弯"_qs;
    tag.batchId = batch;
    tag.batchCode = batch;
    tag.belongItemId = u"I1"_qs;
    tag.unitId = u"U1"_qs;
    tag.number = Decimal(number);
    tag.tagStatusType = u"STOCK"_qs;
    return tag;
}

QString unassignedStripText(const QWidget& strip, const QString& name) {
    const auto* label = strip.findChild<QLabel*>(name);
    return label ? label->text() : QString();
}

}  // namespace

TEST(DesktopUnassignedShelfTagStrip, LotsKeepTheirArrivalOrderAndTheCounterCountsEveryTag) {
    // The smaller lot arrives first and stays first; two tags share the second lot.
    const std::vector<BizTagVo> tags{unassignedStripTag(u"t1"_qs, u"N2"_qs, u"B1"_qs, 2),
                                     unassignedStripTag(u"t2"_qs, u"N1"_qs, u"B2"_qs, 30),
                                     unassignedStripTag(u"t3"_qs, u"N1"_qs, u"B2"_qs, 5)};
    DesktopUnassignedShelfTagStrip strip(tags, {}, {});
    ASSERT_EQ(strip.lots().size(), 2u);
    EXPECT_EQ(strip.lots()[0].nodeId, std::optional<QString>(u"N2"_qs));
    EXPECT_EQ(strip.lots()[1].tagCount(), 2);
    EXPECT_EQ(strip.cards().size(), 2);
    EXPECT_EQ(unassignedStripText(strip, u"unassignedShelfTagTitle"_qs), u"未知位置\n标签"_qs);
    EXPECT_EQ(unassignedStripText(strip, u"unassignedShelfTagCounter"_qs), u"2批/3签"_qs);
    EXPECT_FALSE(strip.findChild<QLabel*>(u"unassignedShelfTagEmpty"_qs));
    EXPECT_EQ(strip.height(), DesktopUnassignedShelfTagStrip::stripHeight);

    DesktopUnassignedShelfTagStrip empty({}, {}, {});
    EXPECT_EQ(unassignedStripText(empty, u"unassignedShelfTagEmpty"_qs), u"暂无未知位置标签"_qs);
    EXPECT_EQ(unassignedStripText(empty, u"unassignedShelfTagCounter"_qs), u"0批/0签"_qs);
    EXPECT_TRUE(empty.cards().isEmpty());
}

TEST(DesktopUnassignedShelfTagStrip, ADragCarriesTheLotAndReportsItsEndEvenWithoutADrop) {
    const std::vector<BizTagVo> tags{unassignedStripTag(u"t1"_qs, u"N1"_qs, u"B1"_qs, 2),
                                     unassignedStripTag(u"t2"_qs, u"N1"_qs, u"B1"_qs, 3),
                                     unassignedStripTag(u"t3"_qs, u"N2"_qs, u"B2"_qs, 4)};
    std::vector<std::optional<QStringList>> reported;
    DesktopUnassignedShelfTagStrip strip(tags,
                                         [&](const std::optional<MachineStatusShelfTagDragPayload>& payload) {
                                             if (!payload) {
                                                 reported.push_back(std::nullopt);
                                                 return;
                                             }
                                             QStringList ids;
                                             for (const BizTagVo& tag : payload->tags)
                                                 ids << *tag.id;
                                             reported.push_back(ids);
                                         },
                                         {});
    strip.resize(900, DesktopUnassignedShelfTagStrip::stripHeight);
    strip.show();
    QCoreApplication::processEvents();
    QByteArray carried;
    double faintDuringDrag = 1;
    QPoint hotSpot;
    strip.setDragRunner([&](QDrag& drag) {
        carried = drag.mimeData()->data(DesktopUnassignedShelfTagStrip::mimeType());
        hotSpot = drag.hotSpot();
        auto* effect = qobject_cast<QGraphicsOpacityEffect*>(strip.cards()[0]->graphicsEffect());
        faintDuringDrag = effect ? effect->opacity() : 1;
        // Let go outside any shelf.
    });

    // Pressing and moving past the drag distance starts the drag at once.
    ShelfTagLotCard* card = strip.cards()[0];
    QTest::mousePress(card, Qt::LeftButton, Qt::NoModifier, QPoint(20, 30));
    QMouseEvent move(QEvent::MouseMove, QPointF(60, 34), card->mapToGlobal(QPointF(60, 34)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(card, &move);
    ASSERT_EQ(reported.size(), 2u);
    EXPECT_EQ(reported[0], std::optional<QStringList>(QStringList{u"t1"_qs, u"t2"_qs}));
    EXPECT_EQ(reported[1], std::nullopt);
    EXPECT_EQ(carried, QByteArray("t1\nt2"));
    EXPECT_EQ(hotSpot, QPoint(20, 30));
    EXPECT_DOUBLE_EQ(faintDuringDrag, 0.45);
    EXPECT_FALSE(card->graphicsEffect());

    // A move without the button held starts nothing.
    QTest::mouseRelease(card, Qt::LeftButton);
    QMouseEvent hover(QEvent::MouseMove, QPointF(80, 34), card->mapToGlobal(QPointF(80, 34)), Qt::NoButton,
                      Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(card, &hover);
    EXPECT_EQ(reported.size(), 2u);
}

TEST(DesktopUnassignedShelfTagStrip, TheCardMenuReachesTheLotActionsButNotTheQuantityChange) {
    QStringList calls;
    ShelfTagLotCard::Callbacks callbacks;
    const auto record = [&](const char* name) {
        return [&calls, name](const std::vector<BizTagVo>& tags) {
            calls << QLatin1String(name) + u':' + QString::number(tags.size());
        };
    };
    callbacks.onStockOut = record("stockOut");
    callbacks.onDispatch = record("dispatch");
    callbacks.onChangeShelf = record("changeShelf");
    callbacks.onResetTags = record("reset");
    DesktopUnassignedShelfTagStrip strip({unassignedStripTag(u"t1"_qs, u"N1"_qs, u"B1"_qs, 2),
                                          unassignedStripTag(u"t2"_qs, u"N1"_qs, u"B1"_qs, 3)},
                                         {}, callbacks);
    strip.setTextLookup([](const QString&) { return u"机柜侧板"_qs; },
                        [](const QString&) { return u"件"_qs; });
    strip.resize(900, DesktopUnassignedShelfTagStrip::stripHeight);
    strip.show();
    QMenu* menu = strip.cards()[0]->openMenu();
    ASSERT_TRUE(menu);
    for (QAction* action : menu->actions()) {
        if (!action->isSeparator())
            action->trigger();
    }
    menu->close();
    EXPECT_EQ(calls, (QStringList{u"stockOut:2"_qs, u"dispatch:2"_qs, u"changeShelf:2"_qs, u"reset:2"_qs}));

    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/../screenshots");
    QDir().mkpath(folder);
    DesktopUnassignedShelfTagStrip shown({unassignedStripTag(u"t1"_qs, u"N1"_qs, u"B1"_qs, 2),
                                          unassignedStripTag(u"t2"_qs, u"N1"_qs, u"B1"_qs, 3),
                                          unassignedStripTag(u"t3"_qs, u"N2"_qs, u"B2"_qs, 12),
                                          unassignedStripTag(u"t4"_qs, u"N1"_qs, u"B3"_qs, 7)},
                                         {}, callbacks);
    shown.setTextLookup([](const QString&) { return u"机柜侧板"_qs; },
                        [](const QString&) { return u"件"_qs; });
    shown.resize(900, DesktopUnassignedShelfTagStrip::stripHeight);
    shown.show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(shown.grab().save(folder + u"/unassigned_shelf_tag_strip.png"_qs));
}
