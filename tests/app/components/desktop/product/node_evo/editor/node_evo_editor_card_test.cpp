#include "components/desktop/product/node_evo/editor/node_evo_editor_card_painter.h"
#include "model/biz/node_vo.h"
#include "utils/decimal.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QMap>
#include <QPainter>
#include <memory>

namespace {

class NodeEvoEditorCardTest : public ::testing::Test {
protected:
    QMap<QString, QString> names{{"managedArea/a1", "一车间焊装区"},
                                 {"unit/u1", "件"},
                                 {"unit/kg", "kg"},
                                 {"employeType/et1", "焊工"},
                                 {"team/t1", "焊接一组"},
                                 {"partner/p1", "宏达"},
                                 {"materialType/mt1", "钢板"},
                                 {"materialSeries/s1", "Q235"}};
    NodeEvoTextWidthCache widths;

    NodeEvoEditorCardInput input(NodeEvoEditorCardKind kind, bool vertical) {
        NodeEvoEditorCardInput in;
        in.kind = kind;
        in.vertical = vertical;
        in.lookup = [this](const QString& dictionary, const QString& id) -> std::optional<QString> {
            const auto found = names.constFind(dictionary + u'/' + id);
            if (found == names.cend())
                return std::nullopt;
            return *found;
        };
        in.widths = &widths;
        return in;
    }

    static NodeVo production(const QString& memo) {
        NodeVo node(QStringLiteral("Production"));
        node.name = QStringLiteral("左侧围焊接总成");
        node.partName = QStringLiteral("侧围");
        node.serialNumber = 7;
        node.managedAreaId = QStringLiteral("a1");
        node.unitId = QStringLiteral("u1");
        node.singleWeight = Decimal::parse(u"2.5");
        node.singleWeightUnitId = QStringLiteral("kg");
        node.employeTypeId = QStringLiteral("et1");
        node.teamId = QStringLiteral("t1");
        node.timeWeight = 0.5;
        node.memo = memo;
        return node;
    }

    static NodeVo purchase() {
        NodeVo node(QStringLiteral("Purchase"));
        node.name = QStringLiteral("冷轧钢板");
        node.serialNumber = 12345;
        node.managedAreaId = QStringLiteral("  ");
        node.materialTypeId = QStringLiteral("mt1");
        node.seriesId = QStringLiteral("s1");
        node.spec = QStringLiteral("1250x2500x1.5 镀锌");
        node.timeWeight = 1;
        return node;
    }

    static QImage paint(const NodeVo& node, const NodeEvoEditorCardInput& in,
                        NodeEvoEditorCardChips* chips = nullptr) {
        const QSizeF size = in.vertical ? QSizeF(260, 192) : QSizeF(420, 100);
        QImage image((size * 2).toSize(), QImage::Format_ARGB32);
        image.setDevicePixelRatio(2);
        image.fill(Qt::white);
        QPainter p(&image);
        const NodeEvoEditorCardChips painted = paintNodeEvoEditorCard(p, QRectF(QPointF(), size), node, in);
        p.end();
        if (chips)
            *chips = painted;
        return image;
    }

    static void save(const QImage& image, const QString& name) {
        const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/../screenshots");
        QDir().mkpath(folder);
        EXPECT_TRUE(image.save(folder + u'/' + name));
    }

    static int warningPixels(const QImage& image) {
        int count = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                count += c.red() > 200 && c.green() < 110 && c.blue() < 90;
            }
        }
        return count;
    }
};

TEST_F(NodeEvoEditorCardTest, EverySizePaintsAndWarnsOfAMissingArea) {
    const std::pair<NodeEvoEditorCardKind, const char*> kinds[] = {
        {NodeEvoEditorCardKind::full, "full"}, {NodeEvoEditorCardKind::compact, "compact"}};
    for (const bool vertical : {false, true}) {
        for (const auto& [kind, kindName] : kinds) {
            const QString suffix =
                QStringLiteral("%1_%2").arg(vertical ? "vertical" : "horizontal", kindName);
            const QImage made = paint(production(QStringLiteral("焊缝打磨平整")), input(kind, vertical));
            const QImage bought = paint(purchase(), input(kind, vertical));
            save(made, QStringLiteral("node_evo_editor_production_%1.png").arg(suffix));
            save(bought, QStringLiteral("node_evo_editor_purchase_%1.png").arg(suffix));
            EXPECT_EQ(warningPixels(made), 0) << qPrintable(suffix);
            EXPECT_GT(warningPixels(bought), 20) << qPrintable(suffix);  // "未配置辖区" in red
        }
    }
}

TEST_F(NodeEvoEditorCardTest, BlankMemoGivesTheVerticalCardASecondChipRow) {
    NodeEvoEditorCardChips withMemo, withoutMemo;
    names.insert("team/t1", "焊接一组白班第二工段");
    paint(production(QStringLiteral("备注")), input(NodeEvoEditorCardKind::full, true), &withMemo);
    save(paint(production(QStringLiteral("   ")), input(NodeEvoEditorCardKind::full, true), &withoutMemo),
         QStringLiteral("node_evo_editor_production_vertical_full_two_rows.png"));
    EXPECT_DOUBLE_EQ(withMemo.rect.height(), 22);
    EXPECT_DOUBLE_EQ(withoutMemo.rect.height(), 46);
    EXPECT_FALSE(withMemo.partition.hidden.isEmpty());
    EXPECT_GT(withoutMemo.partition.shown.size(), withMemo.partition.shown.size());
    EXPECT_EQ(withoutMemo.partition.shown + withoutMemo.partition.hidden,
              (QStringList{"焊工", "焊接一组白班第二工段", "工时占比 0.5"}));
}

TEST_F(NodeEvoEditorCardTest, CompactCardsHaveNoChipRow) {
    for (const bool vertical : {false, true}) {
        NodeEvoEditorCardChips chips;
        paint(production(QStringLiteral("备注")), input(NodeEvoEditorCardKind::compact, vertical), &chips);
        EXPECT_TRUE(chips.rect.isEmpty());
        EXPECT_TRUE(chips.partition.shown.isEmpty() && chips.partition.hidden.isEmpty());
    }
}

TEST_F(NodeEvoEditorCardTest, RenamedDictionaryEntryShowsOnTheNextPaint) {
    NodeEvoEditorCardChips before, after;
    paint(production(QString()), input(NodeEvoEditorCardKind::full, true), &before);
    names.insert("team/t1", "装配二组");
    paint(production(QString()), input(NodeEvoEditorCardKind::full, true), &after);
    EXPECT_TRUE(before.partition.shown.contains("焊接一组"));
    EXPECT_TRUE(after.partition.shown.contains("装配二组"));
}

}  // namespace
