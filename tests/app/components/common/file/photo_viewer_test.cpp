#include "components/common/file/photo_viewer.h"
#include "test_wait.h"

#include <gtest/gtest.h>
#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QPainter>
#include <QTest>

namespace {

QByteArray photoPng() {
    QImage image(60, 40, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QPainter painter(&image);
    painter.fillRect(0, 0, 20, 40, Qt::yellow);
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

}  // namespace

TEST(PhotoViewerLogicTest, ThumbnailPathsClampsTurnsAndFlings) {
    EXPECT_EQ(photo_viewer::miniPath(QStringLiteral("https://img.example/a.b/p123.jpg")),
              QStringLiteral("https://img.example/a.b/p123_mini.jpg"));
    EXPECT_EQ(photo_viewer::miniPath(QStringLiteral("https://img/p123")), QStringLiteral("https://img/p123"))
        << "no dot at all: used unchanged";

    const QSizeF view(300, 200);
    EXPECT_EQ(photo_viewer::clampOffset(QPointF(-50, 40), view, 1.0), QPointF(0, 0))
        << "at scale 1 only 0, 0";
    EXPECT_EQ(photo_viewer::clampOffset(QPointF(-500, -50), view, 2.0), QPointF(-300, -50));
    EXPECT_EQ(photo_viewer::clampOffset(QPointF(10, -250), view, 2.0), QPointF(0, -200));

    double value = 0;
    QList<double> targets;
    QList<bool> resets;
    for (int press = 0; press < 5; ++press) {
        const photo_viewer::QuarterTurn turn = photo_viewer::nextQuarterTurn(value);
        targets.append(turn.target);
        resets.append(turn.resetFirst);
        value = turn.target;
    }
    EXPECT_EQ(targets, (QList<double>{0.25, 0.5, 0.75, 1.0, 0.25}));
    EXPECT_EQ(resets, (QList<bool>{false, false, false, false, true}));

    EXPECT_FALSE(photo_viewer::flingTarget(QPointF(-10, -10), QPointF(300, 250), view, 2.0).has_value())
        << "390 pixels per second is below the fling speed";
    const std::optional<QPointF> far =
        photo_viewer::flingTarget(QPointF(-100, -100), QPointF(-4000, 0), view, 2.0);
    ASSERT_TRUE(far.has_value());
    EXPECT_EQ(*far, QPointF(-300, -100)) << "one shorter side further, held inside the clamp";
    const std::optional<QPointF> glide =
        photo_viewer::flingTarget(QPointF(-200, -150), QPointF(0, 500), view, 3.0);
    ASSERT_TRUE(glide.has_value());
    EXPECT_EQ(*glide, QPointF(-200, 0));
}

TEST(PhotoViewerTest, GesturesZoomBetweenOneAndFourAboutTheFocalPoint) {
    int loads = 0;
    GridPhotoViewer viewer(Photo{QStringLiteral("https://img.example/p.png"), QStringLiteral("p"), 40},
                           [&loads](QString) -> QCoro::Task<QByteArray> {
                               ++loads;
                               co_return photoPng();
                           });
    viewer.resize(300, 200);
    processEventsFor(std::chrono::milliseconds(0));
    EXPECT_EQ(loads, 1);
    EXPECT_FALSE(viewer.image().isNull());

    viewer.scaleStart(QPointF(150, 100));
    viewer.scaleUpdate(QPointF(150, 100), 10);
    EXPECT_EQ(viewer.scale(), 4.0);
    EXPECT_EQ(viewer.offset(), QPointF(-450, -300)) << "zoomed about the focal point";
    viewer.scaleEnd(QPointF(100, 0));
    EXPECT_FALSE(viewer.flinging()) << "a slow release leaves the picture";
    viewer.scaleStart(QPointF(150, 100));
    viewer.scaleUpdate(QPointF(150, 100), 0.01);
    EXPECT_EQ(viewer.scale(), 1.0);
    EXPECT_EQ(viewer.offset(), QPointF(0, 0));

    viewer.scaleStart(QPointF(0, 0));
    viewer.scaleUpdate(QPointF(0, 0), 2);
    viewer.scaleEnd(QPointF(-2000, -2000));
    EXPECT_TRUE(viewer.flinging());
    EXPECT_TRUE(waitUntil([&] { return !viewer.flinging(); }));
    const QPointF end = viewer.offset();
    EXPECT_EQ(end, photo_viewer::clampOffset(end, QSizeF(300, 200), 2.0));
    EXPECT_LT(end.x(), 0);
}

TEST(PhotoViewerTest, ThumbnailOpensThePageAndRotationTurnsByQuarters) {
    QStringList loaded;
    PhotoLoader loader = [&loaded](QString url) -> QCoro::Task<QByteArray> {
        loaded.append(url);
        co_return photoPng();
    };
    std::unique_ptr<QWidget> pushed;
    GridDemoPhotoItem empty(Photo{QString(), QStringLiteral("无"), 48}, loader,
                            [&pushed](QWidget* page) { pushed.reset(page); });
    EXPECT_EQ(empty.size(), QSize(48, 48));
    empty.click();
    EXPECT_EQ(pushed, nullptr) << "a photo without a picture never opens";
    EXPECT_TRUE(loaded.isEmpty());

    GridDemoPhotoItem item(Photo{QStringLiteral("https://img.example/p123.jpg"), QStringLiteral("齿轮"), 48},
                           loader, [&pushed](QWidget* page) { pushed.reset(page); });
    processEventsFor(std::chrono::milliseconds(0));
    EXPECT_EQ(loaded, QStringList{QStringLiteral("https://img.example/p123_mini.jpg")});
    item.click();
    auto* page = qobject_cast<ImageScaffoldViewer*>(pushed.get());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->title()->text(), QStringLiteral("齿轮"));
    EXPECT_EQ(page->rotateButton()->text(), QStringLiteral("↻ 旋转90°"));
    page->resize(390, 600);
    page->show();
    QList<double> values;
    for (int press = 0; press < 5; ++press) {
        QTest::mouseClick(page->rotateButton(), Qt::LeftButton);
        values.append(page->value());
        EXPECT_TRUE(waitUntil([&] { return page->viewer()->rotation() == page->value(); }));
        if (press == 0) {
            const QDir folder(QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots"));
            QDir().mkpath(folder.path());
            EXPECT_TRUE(page->grab().save(folder.filePath(QStringLiteral("photo_viewer_turned.png"))));
        }
    }
    EXPECT_EQ(values, (QList<double>{0.25, 0.5, 0.75, 1.0, 0.25}));
    EXPECT_EQ(loaded.last(), QStringLiteral("https://img.example/p123.jpg"))
        << "the page loads the full picture";
}
