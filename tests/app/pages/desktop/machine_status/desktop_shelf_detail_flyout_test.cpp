#include "pages/desktop/machine_status/views/desktop_shelf_detail_flyout.h"
#include "model/basic/local/shelf_vo.h"
#include "model/biz/biz_tag_vo.h"

#include <gtest/gtest.h>
#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QPalette>
#include <QToolButton>

namespace {

JsonObject shelfDetailFlyoutTag(const QString& id, const QString& shelfId, const QString& node,
                                const QString& batch, std::optional<QString> number, QString tagNo = {}) {
    BizTagVo tag;
    tag.id = id;
    tag.tagNo = tagNo.isEmpty() ? u"Q-"_qs + id : tagNo;
    tag.shelfId = shelfId;
    tag.nodeId = node;
    tag.nodeName = node == u"N1" ? u"冲压"_qs : u"折弯"_qs;
    tag.nodeType = u"Process"_qs;
    tag.belongItemId = u"I1"_qs;
    tag.partName = u"左侧板"_qs;
    tag.batchId = batch;
    tag.batchCode = batch;
    tag.unitId = u"U1"_qs;
    if (number)
        tag.number = Decimal::parse(*number);
    tag.tagStatusType = u"STOCK"_qs;
    tag.createUserId = u"u1"_qs;
    tag.createDate = u"2026-06-10 09:30:00"_qs;
    return tag.toJson().toObject();
}

ShelfDetailLookups shelfDetailFlyoutLookups() {
    ShelfDetailLookups lookups;
    lookups.itemName = [](const QString& id) { return id == u"I1" ? u"机柜侧板"_qs : QString(); };
    lookups.unitName = [](const QString& id) { return id == u"U1" ? u"件"_qs : QString(); };
    lookups.userName = [](const QString& id) { return id == u"u1" ? u"张三"_qs : QString(); };
    return lookups;
}

QStringList shelfDetailFlyoutTexts(const QWidget& widget, const QString& objectName) {
    QStringList texts;
    for (const QLabel* label : widget.findChildren<QLabel*>(objectName))
        texts << (label->toolTip().isEmpty() ? label->text() : label->toolTip());
    return texts;
}

void shelfDetailFlyoutSave(QWidget& widget, const QString& name) {
    widget.adjustSize();
    widget.show();
    QCoreApplication::processEvents();
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/../screenshots");
    QDir().mkpath(folder);
    EXPECT_TRUE(widget.grab().save(folder + u'/' + name));
}

}  // namespace

TEST(DesktopShelfDetailFlyoutTest, EmptyShelvesAndTitles) {
    struct Case {
        std::optional<QString> id, name;
        QString title;
    };
    const Case cases[] = {{u"S1"_qs, u"A-01"_qs, u"A-01"_qs},
                          {u"S1"_qs, std::nullopt, u"S1"_qs},
                          {std::nullopt, std::nullopt, u"库位"_qs}};
    for (const Case& c : cases) {
        ShelfVo shelf;
        shelf.id = c.id;
        shelf.name = c.name;
        // Tags naming another shelf do not belong to a shelf with an id.
        shelf.tagList = std::vector<JsonObject>{};
        if (c.id)
            shelf.tagList->push_back(shelfDetailFlyoutTag(u"T1"_qs, u"S9"_qs, u"N1"_qs, u"B1"_qs, u"1"_qs));
        DesktopShelfDetailFlyout flyout(shelf, {}, {}, shelfDetailFlyoutLookups());
        EXPECT_EQ(flyout.findChild<QLabel*>(u"shelfTitle"_qs)->toolTip(), c.title);
        EXPECT_EQ(flyout.findChild<QLabel*>(u"shelfCounter"_qs)->text(), u"0批 / 0签"_qs);
        ASSERT_NE(flyout.findChild<QWidget*>(u"emptyTagState"_qs), nullptr);
        EXPECT_TRUE(flyout.cards().isEmpty());
    }
}

TEST(DesktopShelfDetailFlyoutTest, LotsAccentMatchAndTagLines) {
    ShelfVo shelf;
    shelf.id = u"S1"_qs;
    shelf.name = u"A-01"_qs;
    shelf.tagList = std::vector<JsonObject>{
        shelfDetailFlyoutTag(u"T1"_qs, u"S1"_qs, u"N1"_qs, u"B1"_qs, u"5"_qs),
        shelfDetailFlyoutTag(u"T2"_qs, u"S1"_qs, u"N1"_qs, u"B2"_qs, u"5"_qs),
        shelfDetailFlyoutTag(u"T3"_qs, u"S1"_qs, u"N2"_qs, u"B3"_qs, u"8"_qs),
        shelfDetailFlyoutTag(u"T4"_qs, u"S1"_qs, u"N2"_qs, u"B3"_qs, std::nullopt, u" "_qs),
        shelfDetailFlyoutTag(u"T5"_qs, u"S1"_qs, u"N2"_qs, u"B9"_qs, u"0"_qs),
        shelfDetailFlyoutTag(u"T6"_qs, u"S2"_qs, u"N2"_qs, u"B9"_qs, u"9"_qs)};
    DesktopShelfDetailFlyout flyout(shelf, {u"T2"_qs}, {}, shelfDetailFlyoutLookups());
    EXPECT_EQ(flyout.findChild<QLabel*>(u"shelfCounter"_qs)->text(), u"4批 / 5签"_qs);
    ASSERT_EQ(flyout.lots().size(), 4u);
    // Largest quantity first; of the two lots of 5 with one tag, the larger batch text.
    EXPECT_EQ(flyout.lots()[0].batchText(), u"B3"_qs);
    EXPECT_EQ(flyout.lots()[1].batchText(), u"B2"_qs);
    EXPECT_EQ(flyout.lots()[2].batchText(), u"B1"_qs);

    const auto cards = flyout.cards();
    ASSERT_EQ(cards.size(), 4);
    int firsts = 0;
    for (const DesktopShelfTagLotDetailCard* card : cards) {
        firsts += card->first() ? 1 : 0;
        const bool isB2 = shelfDetailFlyoutTexts(*card, u"lotMeta"_qs).value(0).endsWith(u"#B2");
        EXPECT_EQ(card->matched(), isB2);
        EXPECT_EQ(card->borderColor(), isB2 ? QColor(0x4D, 0x8D, 0xFF) : QColor(0xD5, 0xD9, 0xE0));
        // Tag lines only for lots of several tags.
        const bool several = card->first();
        EXPECT_EQ(card->findChildren<QWidget*>(u"tagLine"_qs).size(), several ? 2 : 0);
        EXPECT_EQ(shelfDetailFlyoutTexts(*card, u"lotProductTitle"_qs), QStringList{u"机柜侧板 - 左侧板"_qs});
    }
    EXPECT_EQ(firsts, 1);
    const DesktopShelfTagLotDetailCard* first = cards.front()->first() ? cards.front() : nullptr;
    for (auto* card : cards)
        if (card->first())
            first = card;
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(shelfDetailFlyoutTexts(*first, u"tagCode"_qs), (QStringList{u"Q-T3"_qs, u"-"_qs}));
    EXPECT_EQ(shelfDetailFlyoutTexts(*first, u"tagQuantity"_qs), (QStringList{u"8 件"_qs, u"数量未知"_qs}));
    EXPECT_EQ(shelfDetailFlyoutTexts(*first, u"tagOperationUser"_qs), (QStringList{u"张三"_qs, u"张三"_qs}));
    EXPECT_EQ(first->findChild<QLabel*>(u"lotQuantity"_qs)->text(), u"8 件"_qs);

    QPalette palette = flyout.palette();
    palette.setColor(QPalette::Window, QColor(0xF5, 0xF6, 0xF8));
    flyout.setPalette(palette);
    flyout.setAutoFillBackground(true);
    shelfDetailFlyoutSave(flyout, u"shelf_detail_flyout.png"_qs);
    EXPECT_LE(flyout.height(), 640);
    EXPECT_EQ(flyout.width(), 960);
}

TEST(DesktopShelfDetailFlyoutTest, MenuHandsTheLotTagsToEachAction) {
    ShelfVo shelf;
    shelf.id = u"S1"_qs;
    shelf.tagList =
        std::vector<JsonObject>{shelfDetailFlyoutTag(u"T1"_qs, u"S1"_qs, u"N1"_qs, u"B1"_qs, u"2"_qs),
                                shelfDetailFlyoutTag(u"T2"_qs, u"S1"_qs, u"N1"_qs, u"B1"_qs, u"3"_qs)};
    QStringList calls;
    const auto record = [&calls](const char* name) {
        return [&calls, name](const std::vector<BizTagVo>& tags) {
            QStringList ids;
            for (const BizTagVo& tag : tags)
                ids << tag.id.value_or(QString());
            calls << QString::fromLatin1(name) + u':' + ids.join(u',');
        };
    };
    ShelfTagLotMenuActions actions;
    actions.openNodeGraph = [&calls](const QString& item, const std::optional<QString>& node) {
        calls << u"graph:"_qs + item + u'@' + node.value_or(QString());
    };
    actions.onStockOut = record("out");
    actions.onDispatch = record("dispatch");
    actions.onChangeShelf = record("shelf");
    actions.onChangeQuantity = record("quantity");
    actions.onResetTags = record("reset");
    DesktopShelfDetailFlyout flyout(shelf, {}, actions, shelfDetailFlyoutLookups());
    flyout.show();
    ASSERT_EQ(flyout.cards().size(), 1);
    DesktopShelfTagLotDetailCard* card = flyout.cards().front();
    QStringList entries;
    for (int i = 0; i < 6; ++i) {
        QMenu* menu = card->openMenu();
        ASSERT_NE(menu, nullptr);
        const auto menuActions = menu->actions();
        ASSERT_EQ(menuActions.size(), 6);
        if (entries.isEmpty())
            for (const QAction* action : menuActions)
                entries << action->text();
        menuActions[i]->trigger();
        menu->close();
    }
    EXPECT_EQ(entries, (QStringList{u"查看节点图"_qs, u"出料"_qs, u"领料派工"_qs, u"更改库位"_qs,
                                    u"更改标签数量"_qs, u"重置（清空）"_qs}));
    EXPECT_EQ(calls, (QStringList{u"graph:I1@N1"_qs, u"out:T1,T2"_qs, u"dispatch:T1,T2"_qs, u"shelf:T1,T2"_qs,
                                  u"quantity:T1,T2"_qs, u"reset:T1,T2"_qs}));
}
