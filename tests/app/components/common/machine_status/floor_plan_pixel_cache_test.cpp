#include "components/common/machine_status/floor_plan_pixel_cache.h"

#include <gtest/gtest.h>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <algorithm>

namespace {

// A card like the board's: shadow, rounded card, text and dots, so edges and glyphs are covered.
void pixelCacheTestCard(QPainter& p, const QRectF& rect, const QString& title) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 20));
    p.drawRoundedRect(rect.translated(0, 3), 7, 7);
    p.setPen(QPen(QColor(0xD6, 0xDD, 0xE8), 1));
    p.setBrush(Qt::white);
    p.drawRoundedRect(rect, 6, 6);
    QFont font;
    font.setPixelSize(13);
    p.setFont(font);
    p.setPen(QColor(0x1F, 0x29, 0x37));
    p.drawText(rect.adjusted(8, 6, -8, -6), Qt::AlignLeft | Qt::AlignTop, title);
    for (int i = 0; i < 4; ++i) {
        p.setPen(QPen(QColor(0, 0, 0, 0x33), 1));
        p.setBrush(QColor(0xDF, 0x3F, 0x31));
        p.drawEllipse(QRectF(rect.left() + 8 + i * 16, rect.bottom() - 18, 11, 11));
    }
    p.restore();
}

struct PixelCacheView {
    double scale = 0.37;
    QPointF offset{13.3, 7.6};
    double opacity = 1;
    QPointF at{40, 30};
    QString title = u"冲床 M-01"_qs;
};

QImage pixelCacheTestCanvas() {
    QImage image(320, 200, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(0xF1, 0xF5, 0xF9));
    return image;
}

void pixelCacheTestSetUp(QPainter& p, const PixelCacheView& v) {
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(v.offset);
    p.scale(v.scale, v.scale);
    p.setOpacity(v.opacity);
}

// One frame through the cache.
QImage pixelCacheTestCached(FloorPlanPixelCache& cache, const PixelCacheView& v, int* paints = nullptr) {
    QImage image = pixelCacheTestCanvas();
    QPainter p(&image);
    pixelCacheTestSetUp(p, v);
    const QRectF rect(v.at, QSizeF(150, 100));
    cache.draw(p, u"m1"_qs, v.title.toUtf8(), rect.adjusted(-6, -6, 6, 10), [&](QPainter& painter) {
        if (paints)
            ++*paints;
        pixelCacheTestCard(painter, rect, v.title);
    });
    return image;
}

// The same frame painted directly.
QImage pixelCacheTestDirect(const PixelCacheView& v) {
    QImage image = pixelCacheTestCanvas();
    QPainter p(&image);
    pixelCacheTestSetUp(p, v);
    pixelCacheTestCard(p, QRectF(v.at, QSizeF(150, 100)), v.title);
    return image;
}

// The largest difference of one colour channel between two pictures of the same size.
int pixelCacheTestDifference(const QImage& a, const QImage& b) {
    int worst = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            worst = std::max({worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                              std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
        }
    }
    return worst;
}

}  // namespace

TEST(FloorPlanPixelCacheTest, ReusesAnUnchangedPictureAndRendersAChangedOne) {
    struct Case {
        const char* name;
        std::function<void(PixelCacheView&)> change;
        int renders;
    };
    const Case cases[] = {
        {"unchanged", [](PixelCacheView&) {}, 1},
        {"moved by whole device pixels", [](PixelCacheView& v) { v.offset += QPointF(25, -3); }, 1},
        {"other face", [](PixelCacheView& v) { v.title = u"车床 M-02"_qs; }, 2},
        {"other zoom", [](PixelCacheView& v) { v.scale = 0.5; }, 2},
        {"other sub-pixel phase", [](PixelCacheView& v) { v.offset += QPointF(0.5, 0); }, 2},
        {"other opacity", [](PixelCacheView& v) { v.opacity = 0.42; }, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FloorPlanPixelCache cache;
        PixelCacheView v;
        pixelCacheTestCached(cache, v);
        c.change(v);
        int paints = 0;
        const QImage cached = pixelCacheTestCached(cache, v, &paints);
        EXPECT_EQ(cache.renders(), c.renders);
        EXPECT_EQ(paints, c.renders - 1);
        // Reused or not, the frame shows what direct painting shows (rounding aside).
        EXPECT_LE(pixelCacheTestDifference(cached, pixelCacheTestDirect(v)), 3);
        EXPECT_GT(pixelCacheTestDifference(cached, pixelCacheTestCanvas()), 40);
    }
}

TEST(FloorPlanPixelCacheTest, MatchesDirectPaintingAtTheZoomsOfTheBoard) {
    for (const double scale : {0.2, 0.37, 1.0, 2.5}) {
        SCOPED_TRACE(scale);
        PixelCacheView v;
        v.scale = scale;
        v.at = QPointF(10, 10) / std::min(1.0, scale);
        FloorPlanPixelCache cache;
        EXPECT_LE(pixelCacheTestDifference(pixelCacheTestCached(cache, v), pixelCacheTestDirect(v)), 3);
        // Half-transparent (a dimmed card): the card's parts still blend as drawn one by one.
        v.opacity = 0.42;
        EXPECT_LE(pixelCacheTestDifference(pixelCacheTestCached(cache, v), pixelCacheTestDirect(v)), 3);
    }
}

TEST(FloorPlanPixelCacheTest, PaintsDirectlyWhereAnImageCannotStandIn) {
    FloorPlanPixelCache cache;
    int paints = 0;
    const auto frame = [&](const std::function<void(QPainter&)>& setUp) {
        QImage image = pixelCacheTestCanvas();
        QPainter p(&image);
        setUp(p);
        cache.draw(p, u"m1"_qs, "face", QRectF(0, 0, 80, 60), [&](QPainter& painter) {
            ++paints;
            painter.fillRect(QRectF(0, 0, 80, 60), Qt::red);
        });
    };
    frame([](QPainter& p) { p.rotate(30); });
    frame([](QPainter& p) { p.rotate(30); });
    frame([](QPainter& p) { p.setCompositionMode(QPainter::CompositionMode_Multiply); });
    EXPECT_EQ(paints, 3);
    EXPECT_EQ(cache.renders(), 0);
    // Too large for the cache's memory: shown, then dropped.
    FloorPlanPixelCache tiny(1024);
    for (int i = 0; i < 2; ++i) {
        QImage image = pixelCacheTestCanvas();
        QPainter p(&image);
        tiny.draw(p, u"m1"_qs, "face", QRectF(0, 0, 200, 150),
                  [](QPainter& painter) { painter.fillRect(QRectF(0, 0, 200, 150), Qt::red); });
        p.end();
        EXPECT_EQ(image.pixelColor(100, 75), QColor(Qt::red));
    }
    EXPECT_EQ(tiny.renders(), 2);
}
