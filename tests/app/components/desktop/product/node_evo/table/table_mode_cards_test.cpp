#include "components/desktop/product/node_evo/table/table_mode_cards.h"
#include "components/desktop/product/node/node_card_style.h"
#include "components/desktop/product/node_evo/button/card_button_define.h"
#include "components/desktop/product/state/product_view_state.h"
#include "model/biz/stock_vo.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QPainter>

namespace {

void saveTableShot(const QImage& image, const QString& name) {
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/../screenshots");
    QDir().mkpath(folder);
    EXPECT_TRUE(image.save(folder + u'/' + name));
}

StockBatchVo tableBatch(const char* batch, int stockType, int amount) {
    StockBatchVo b(QStringLiteral("N"), QString::fromLatin1(batch));
    b.batchId = QString::fromLatin1(batch);
    b.stockType = stockType;
    b.amount = Decimal(amount);
    return b;
}

TEST(TableModeCardsTest, AmountsColoursAndUnits) {
    struct Case {
        const char* stock;
        const char* unitQuantity;
        const char* text;
        QRgb color;
    };
    const Case cases[] = {
        {"-3", "1", "-3", 0xFFE84D37},
        {"0", "1", "0", 0xFF969CA6},
        {"12.3456", "1", "12.35", 0xFF3780F4},
        {"2500", "1000", "2.5", 0xFF3780F4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stock);
        StockVo stock;
        stock.stockAmount = Decimal::parse(QString::fromLatin1(c.stock));
        TableViewRowNames names;
        names.unitQuantity = Decimal::parse(QString::fromLatin1(c.unitQuantity));
        const TableViewRow row = tableViewRow(stock, NodeEvoInventorySnapshot::resolve({}, stock), names);
        ASSERT_EQ(row.cells.size(), 10u);
        EXPECT_EQ(row.cells[0].text, QString::fromLatin1(c.text));
        EXPECT_EQ(row.cells[0].color.rgba(), c.color);
        EXPECT_EQ(row.cells[0].arrowKey, QStringLiteral("stock"));
        EXPECT_EQ(row.cells[8].text, QStringLiteral("0"));  // no tasks
    }
}

TEST(TableModeCardsTest, FocusedBatchAndSelectedSuccessor) {
    auto selected = std::make_shared<StockVo>();
    selected->id = QStringLiteral("S");
    selected->type = QStringLiteral("Assemble");
    auto stock = std::make_shared<StockVo>();
    stock->id = QStringLiteral("N");
    stock->type = QStringLiteral("Production");
    stock->name = QStringLiteral("支架焊接");
    stock->nextNodeId = QStringLiteral("S");
    stock->stockAmount = Decimal(8);
    stock->badAmount = Decimal(2);
    stock->nodeFileCount = 2;
    stock->allStockBatchList =
        std::vector<StockBatchVo>{tableBatch("B1", 0, 3), tableBatch("B1", 1, 1), tableBatch("B2", 0, 5)};
    StockDistributedVo toS;
    toS.nodeId = QStringLiteral("N");
    toS.nextNodeId = QStringLiteral("S");
    toS.amount = Decimal(6);
    toS.batchId = QStringLiteral("B1");
    StockDistributedVo toX = toS;
    toX.nextNodeId = QStringLiteral("X");
    toX.amount = Decimal(4);
    toX.batchId = QStringLiteral("B9");
    stock->distributedList = std::vector<StockDistributedVo>{toS, toX};
    selected->children = std::vector<std::shared_ptr<NodeVo>>{stock};

    NodeEvoInventorySelection selection{selected, QStringLiteral("B1"), std::nullopt};
    TableViewRowNames names;
    names.unitName = QStringLiteral("件");
    names.areaName = QStringLiteral("一车间");
    names.focusBatchCode = QStringLiteral("20260101-01");
    TableViewRow row = tableViewRow(*stock, NodeEvoInventorySnapshot::resolve(selection, *stock), names);
    EXPECT_TRUE(row.focused);
    EXPECT_EQ(row.focusBatchLine, QStringLiteral("#20260101-01"));
    EXPECT_EQ(row.cells[0].focusText, QStringLiteral("3"));
    EXPECT_EQ(row.cells[1].focusText, QStringLiteral("1"));
    EXPECT_EQ(row.cells[1].focusColor.rgba(), 0xFFE84D37u);
    // What went to the selected node, in its type's colour.
    EXPECT_EQ(row.cells[2].text, QStringLiteral("6"));
    EXPECT_EQ(row.cells[2].color, NodeEvoStyles::fromName(QStringLiteral("Assemble")).accent);
    EXPECT_EQ(row.cells[2].focusText, QStringLiteral("6"));
    EXPECT_TRUE(row.cells[0].arrowKey.isEmpty());  // focused rows hide the arrows
    row.buttonLabels = QStringList{QStringLiteral("领料"), QStringLiteral("报工"), QStringLiteral("派单")};
    row.hasOverflow = true;

    QImage image(1700, 120, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    paintTableViewRow(p, QRectF(10, 5, 1670, 50), row, std::nullopt);
    // An unfocused row of another batch, with the hovered button's arrows.
    TableViewRow plain = tableViewRow(
        *stock, NodeEvoInventorySnapshot::resolve({nullptr, QStringLiteral("B7"), {}}, *stock), names);
    EXPECT_FALSE(plain.focused);
    EXPECT_FALSE(plain.cells[0].focusText);
    EXPECT_EQ(plain.cells[2].text, QStringLiteral("10"));  // the whole amount handed on
    plain.buttonLabels = row.buttonLabels;
    paintTableViewRow(p, QRectF(10, 60, 1670, 50), plain,
                      buttonActions({ButtonActionKind::addStock, ButtonActionKind::subBad}));
    p.end();
    saveTableShot(image, QStringLiteral("table_view_rows.png"));
    // The arrows are drawn: green up beside the stock figure.
    bool green = false;
    for (int x = 10 + 210 + 95; x < 10 + 210 + 95 + 100 && !green; ++x)
        for (int y = 62; y < 108; ++y)
            green = green || (qGreen(image.pixel(x, y)) > 150 && qRed(image.pixel(x, y)) < 100);
    EXPECT_TRUE(green);
}

TEST(TableModeCardsTest, StructureRow) {
    NodeVo node;
    node.type = QStringLiteral("Check");
    node.name = QStringLiteral("外观检验");
    node.partName = QStringLiteral("面板");
    TableEditRowNames names;
    names.unitName = QStringLiteral("件");
    TableEditRow row = tableEditRow(node, names);
    EXPECT_EQ(row.title, QStringLiteral("外观检验-面板"));
    EXPECT_EQ(row.typeLabel, QStringLiteral("检验"));
    ASSERT_EQ(row.cells.size(), 4u);
    EXPECT_EQ(row.cells[1].text, QStringLiteral("0"));
    EXPECT_EQ(row.cells[3].text, QStringLiteral("无工艺~~"));
    node.singleWeight = Decimal::parse(u"1.25");
    node.type.reset();
    names.weightUnitName = QStringLiteral("kg");
    names.processNames = QStringList{QStringLiteral("目检"), QStringLiteral("测量")};
    row = tableEditRow(node, names);
    EXPECT_TRUE(row.typeLabel.isEmpty());
    EXPECT_EQ(row.cells[1].text, QStringLiteral("1.25kg"));
    EXPECT_EQ(row.cells[3].text, QStringLiteral("目检 〉 测量"));
    QImage image(920, 80, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    paintTableEditRow(p, QRectF(10, 7, 900, 65), row);
    p.end();
    saveTableShot(image, QStringLiteral("table_edit_row.png"));
}

}  // namespace
