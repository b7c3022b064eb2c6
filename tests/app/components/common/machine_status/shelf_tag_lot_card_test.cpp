#include "components/common/machine_status/shelf_tag_lot_card.h"

#include <gtest/gtest.h>
#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QTest>

namespace {

ShelfTagLotSummary shelfTagLotCardLot(const QString& itemId) {
    std::vector<BizTagVo> tags;
    for (int i = 0; i < 3; ++i) {
        BizTagVo tag;
        tag.id = u"t%1"_qs.arg(i);
        tag.belongItemId = itemId;
        tag.nodeId = u"n1"_qs;
        tag.nodeName = u"精磨"_qs;
        tag.batchId = u"B7"_qs;
        tag.partName = u"盖板"_qs;
        tag.unitId = u"u1"_qs;
        tag.number = Decimal(12);
        tags.push_back(tag);
    }
    const auto lots = ShelfTagLotAggregator::aggregate(tags);
    EXPECT_EQ(lots.size(), 1u);
    return lots.front();
}

}  // namespace

TEST(ShelfTagLotCardLookTest, BorderAndLabelFollowTheCardsState) {
    using M = ShelfTagReconciliationMark;
    struct Case {
        ShelfTagLotCardLook look;
        QColor color;
        double width;
    };
    const auto look = [](M mark, bool matched, bool focused, bool keyboard, bool hovered) {
        ShelfTagLotCardLook l;
        l.mark = mark;
        l.matched = matched;
        l.focused = focused;
        l.keyboardFocused = keyboard;
        l.hovered = hovered;
        return l;
    };
    QColor hoverTeal(0x2D, 0x7F, 0x83);
    hoverTeal.setAlphaF(0.82f);
    const std::vector<Case> cases{
        {look(M::none, false, false, false, false), QColor(0xB8, 0xC7, 0xD2), 0.8},
        {look(M::none, false, false, false, true), hoverTeal, 0.8},
        {look(M::none, true, false, false, true), QColor(0x4D, 0x8D, 0xFF), 1.5},
        {look(M::none, true, false, true, false), QColor(0x2D, 0x7F, 0x83), 1.5},
        {look(M::conflict, true, false, true, false), QColor(0xE8, 0xA5, 0xA0), 1.5},
        {look(M::none, true, true, false, false), QColor(0x0F, 0x6C, 0xBD), 1.5},
        {look(M::uncovered, false, true, true, false), QColor(0xE5, 0xC4, 0x6A), 1.5},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(ShelfTagLotCardLook::borderColor(cases[i].look), cases[i].color);
        EXPECT_DOUBLE_EQ(ShelfTagLotCardLook::borderWidth(cases[i].look), cases[i].width);
    }
    EXPECT_EQ(ShelfTagLotCardLook::accessibleLabel(M::none), u"库存批次"_qs);
    EXPECT_EQ(ShelfTagLotCardLook::accessibleLabel(M::conflict), u"标签冲突批次"_qs);
    EXPECT_EQ(ShelfTagLotCardLook::accessibleLabel(M::uncovered), u"覆盖不足批次"_qs);
}

TEST(ShelfTagLotCardTest, MenuRunsTheFourGivenActionsAndLeavesChangeQuantityIdle) {
    QStringList calls;
    const auto record = [&calls](const QString& name) {
        return [&calls, name](const std::vector<BizTagVo>& tags) {
            calls.append(name + u':' + QString::number(tags.size()));
        };
    };
    ShelfTagLotCard::Callbacks callbacks;
    callbacks.onStockOut = record(u"stockOut"_qs);
    callbacks.onDispatch = record(u"dispatch"_qs);
    callbacks.onChangeShelf = record(u"changeShelf"_qs);
    callbacks.onResetTags = record(u"reset"_qs);
    callbacks.openNodeGraph = [&calls](const QString& item, const std::optional<QString>& node) {
        calls.append(u"graph:"_qs + item + u'/' + node.value_or(QString()));
    };
    const ShelfTagLotSummary lot = shelfTagLotCardLot(u" item9 "_qs);
    ShelfTagLotCard card(lot, ShelfTagLotCardMetrics::expanded(), callbacks);
    card.setTextLookup([](const QString& id) -> QString { return u"法兰盘 "_qs + id.trimmed(); },
                       [](const QString&) -> QString { return u"件"_qs; });
    EXPECT_EQ(card.objectName(), u"shelf-lot-card-"_qs + lot.key);
    EXPECT_EQ(card.size(), ShelfTagLotCardMetrics::expanded().cardSize.toSize());
    card.show();

    QMenu* menu = card.openMenu();
    QStringList entries;
    for (QAction* action : menu->actions())
        entries.append(action->text());
    EXPECT_EQ(entries, (QStringList{u"查看节点图"_qs, u"出料"_qs, u"领料派工"_qs, u"更改库位"_qs,
                                    u"更改标签数量"_qs, u"重置（清空）"_qs}));
    for (QAction* action : menu->actions())
        action->trigger();
    menu->close();
    EXPECT_EQ(calls, (QStringList{u"graph:item9/n1"_qs, u"stockOut:3"_qs, u"dispatch:3"_qs,
                                  u"changeShelf:3"_qs, u"reset:3"_qs}));

    // The menu button is always painted: the card differs from one painted without it.
    const QImage shown = card.grab().toImage();
    QImage plain(card.size(), QImage::Format_ARGB32_Premultiplied);
    plain.fill(Qt::transparent);
    {
        QPainter painter(&plain);
        painter.setRenderHint(QPainter::Antialiasing);
        paintShelfTagLotCard(
            painter, QRectF(card.rect()).adjusted(0.5, 0.5, -0.5, -0.5), lot,
            ShelfTagLotCardMetrics::expanded(),
            ShelfTagLotCardTexts::of(lot, ShelfTagLotCardMetrics::expanded(), u"法兰盘 item9"_qs, u"件"_qs),
            {});
    }
    EXPECT_NE(
        shown.convertToFormat(QImage::Format_ARGB32_Premultiplied).copy(QRect(card.width() - 18, 0, 18, 18)),
        plain.copy(QRect(card.width() - 18, 0, 18, 18)));
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/../screenshots");
    QDir().mkpath(folder);
    EXPECT_TRUE(card.grab().save(folder + QStringLiteral("/shelf_lot_card.png")));
}

TEST(ShelfTagLotCardTest, NodeGraphNeedsAnItemId) {
    QStringList calls;
    ShelfTagLotCard::Callbacks callbacks;
    callbacks.openNodeGraph = [&calls](const QString& item, const std::optional<QString>&) {
        calls.append(item);
    };
    ShelfTagLotCard card(shelfTagLotCardLot(u"  "_qs), ShelfTagLotCardMetrics::expanded(), callbacks);
    QMenu* menu = card.openMenu();
    menu->actions().front()->trigger();
    menu->close();
    EXPECT_TRUE(calls.isEmpty());
}
