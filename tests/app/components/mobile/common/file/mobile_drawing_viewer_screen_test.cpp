#include "components/mobile/common/file/mobile_drawing_viewer_screen.h"
#include "fake_clock.h"
#include "model/biz/stock_vo.h"
#include "test_wait.h"
#include "utils/errors.h"

#include <gtest/gtest.h>
#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QPdfView>
#include <QTest>
#include <QToolButton>

namespace {

FileVo drawingFile(const char* name, const char* ext, const char* url) {
    FileVo file;
    if (name)
        file.originalName = QString::fromUtf8(name);
    file.ext = QString::fromUtf8(ext);
    file.url = QString::fromUtf8(url);
    return file;
}

QByteArray drawingPng(QColor color) {
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

void drawingScreenshot(QWidget* widget, const QString& name) {
    processEventsFor(std::chrono::milliseconds(0));
    const QDir folder(QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots"));
    QDir().mkpath(folder.path());
    EXPECT_TRUE(widget->grab().save(folder.filePath(name + QStringLiteral(".png"))));
}

}  // namespace

class MobileDrawingViewerTest : public ::testing::Test {
protected:
    DrawingViewerServices services() {
        DrawingViewerServices s;
        s.hasResource = [this](const QString& right) {
            rightsAsked.append(right);
            return mayRead;
        };
        s.selectFiles = [this](QString nodeId) -> QCoro::Task<std::optional<std::vector<FileVo>>> {
            listAsked.append(nodeId);
            co_await clock.sleep(std::chrono::milliseconds(10));
            if (listFails)
                throw StateError(QStringLiteral("网络错误"));
            co_return files;
        };
        s.fetchFile = [this](QString url) -> QCoro::Task<QByteArray> {
            fetched.append(url);
            co_await clock.sleep(std::chrono::milliseconds(url.contains(u"slow") ? 100 : 10));
            if (url.contains(u"broken"))
                throw StateError(QStringLiteral("文件获取失败"));
            co_return url.contains(u"red") ? drawingPng(Qt::red) : drawingPng(Qt::blue);
        };
        return s;
    }
    std::unique_ptr<MobileDrawingViewerScreen> makeScreen() {
        auto screen = std::make_unique<MobileDrawingViewerScreen>(
            QStringLiteral("N1"), [this](int count) { counts.append(count); }, false, services());
        screen->resize(390, 720);
        screen->show();
        return screen;
    }

    FakeClock clock;
    bool mayRead = true;
    bool listFails = false;
    std::optional<std::vector<FileVo>> files;
    QStringList rightsAsked;
    QStringList listAsked;
    QStringList fetched;
    QList<int> counts;
};

TEST_F(MobileDrawingViewerTest, WithoutTheRightTheListIsNeverAsked) {
    mayRead = false;
    files = std::vector<FileVo>{drawingFile("a", ".png", "https://oss.example/a-red.png")};
    auto screen = makeScreen();
    clock.advance(std::chrono::milliseconds(50));
    EXPECT_EQ(rightsAsked, QStringList{QStringLiteral("biz_stock_draw_r")});
    EXPECT_TRUE(listAsked.isEmpty()) << "the right is checked before the drawings are fetched";
    EXPECT_TRUE(counts.isEmpty());
    EXPECT_EQ(screen->shown(), MobileDrawingViewerScreen::Shown::noPermission);
    EXPECT_EQ(screen->noticeTitle()->text(), QStringLiteral("无权限查看"));
    EXPECT_EQ(screen->noticeText()->text(), QStringLiteral("请联系管理员添加“图纸查看”权限"));
    drawingScreenshot(screen.get(), QStringLiteral("drawing_viewer_no_right"));
}

TEST_F(MobileDrawingViewerTest, EmptyOrFailedListsShowTheNoDrawingNotice) {
    for (const bool fail : {false, true}) {
        listFails = fail;
        counts.clear();
        auto screen = makeScreen();
        EXPECT_EQ(screen->shown(), MobileDrawingViewerScreen::Shown::loading);
        clock.advance(std::chrono::milliseconds(10));
        EXPECT_EQ(listAsked.back(), QStringLiteral("N1"));
        EXPECT_EQ(screen->shown(), MobileDrawingViewerScreen::Shown::empty);
        EXPECT_EQ(screen->noticeTitle()->text(), QStringLiteral("暂无图纸"));
        if (fail)
            EXPECT_TRUE(counts.isEmpty()) << "a failed load tells no count";
        else
            EXPECT_EQ(counts, QList<int>{0});
        if (!fail)
            drawingScreenshot(screen.get(), QStringLiteral("drawing_viewer_empty"));
    }
}

TEST_F(MobileDrawingViewerTest, KindsFollowTheExtensionAndTilesSwitchThePreview) {
    files = std::vector<FileVo>{
        drawingFile("总装图.PDF", ".PDF", "https://oss.example/asm.pdf"),
        drawingFile(nullptr, ".Pdf", "https://oss.example/x.pdf"),
        drawingFile("零件图", ".jpg", "https://oss.example/part-red.jpg"),
    };
    auto screen = makeScreen();
    clock.advance(std::chrono::milliseconds(10));
    EXPECT_EQ(counts, QList<int>{3});
    ASSERT_EQ(screen->shown(), MobileDrawingViewerScreen::Shown::preview);
    ASSERT_EQ(screen->tiles().size(), 3);
    EXPECT_TRUE(screen->tiles()[1]->text().endsWith(QStringLiteral("未命名")));
    EXPECT_NE(qobject_cast<QPdfView*>(screen->preview()), nullptr) << ".PDF is a PDF";
    EXPECT_TRUE(screen->subtitle()->isVisible());
    EXPECT_EQ(screen->subtitle()->text(), QStringLiteral("双击或双指捏合缩放PDF"));

    QTest::mouseClick(screen->tiles()[1], Qt::LeftButton);
    auto* unknown = qobject_cast<MobilePreviewUnknownWidget*>(screen->preview());
    ASSERT_NE(unknown, nullptr) << ".Pdf is another kind";
    EXPECT_EQ(unknown->fileName(), QStringLiteral("未知文件"));
    EXPECT_FALSE(screen->subtitle()->isVisible());
    drawingScreenshot(screen.get(), QStringLiteral("drawing_viewer_unknown"));

    QTest::mouseClick(screen->tiles()[2], Qt::LeftButton);
    auto* picture = qobject_cast<DrawingPictureView*>(screen->preview());
    ASSERT_NE(picture, nullptr);
    clock.advance(std::chrono::milliseconds(10));
    EXPECT_EQ(picture->image().pixelColor(0, 0), QColor(Qt::red));
    EXPECT_EQ(fetched.last(), QStringLiteral("https://oss.example/part-red.jpg"));
    drawingScreenshot(screen.get(), QStringLiteral("drawing_viewer_picture"));

    int changes = 0;
    QObject::connect(screen->viewModel(), &DrawingViewerViewModel::changed, [&changes] { ++changes; });
    QTest::mouseClick(screen->tiles()[2], Qt::LeftButton);
    screen->viewModel()->selectDrawing(7);
    EXPECT_EQ(changes, 0) << "the selected tile and an index outside the list change nothing";
}

TEST_F(MobileDrawingViewerTest, ALateDownloadOfAnEarlierPictureIsDropped) {
    files = std::vector<FileVo>{
        drawingFile("慢", ".png", "https://oss.example/slow-red.png"),
        drawingFile("快", ".png", "https://oss.example/fast-blue.png"),
        drawingFile("坏", ".png", "https://oss.example/broken.png"),
    };
    auto screen = makeScreen();
    clock.advance(std::chrono::milliseconds(10));
    QTest::mouseClick(screen->tiles()[1], Qt::LeftButton);
    auto* picture = qobject_cast<DrawingPictureView*>(screen->preview());
    ASSERT_NE(picture, nullptr);
    clock.advance(std::chrono::milliseconds(200));
    EXPECT_EQ(picture->image().pixelColor(0, 0), QColor(Qt::blue)) << "the slow red picture came too late";

    QTest::mouseClick(screen->tiles()[2], Qt::LeftButton);
    clock.advance(std::chrono::milliseconds(10));
    picture = qobject_cast<DrawingPictureView*>(screen->preview());
    ASSERT_NE(picture, nullptr);
    EXPECT_TRUE(picture->failed());
}

TEST(MaterialDrawButtonTest, CountEnablesAndTheViewerWritesTheLoadedCountBack) {
    FakeClock clock;
    DrawingViewerServices services;
    services.hasResource = [](const QString&) { return true; };
    services.selectFiles = [&clock](QString) -> QCoro::Task<std::optional<std::vector<FileVo>>> {
        co_await clock.sleep(std::chrono::milliseconds(1));
        co_return std::vector<FileVo>(3, drawingFile("a", ".dwg", "https://oss.example/a.dwg"));
    };
    services.fetchFile = [](QString) -> QCoro::Task<QByteArray> { co_return QByteArray(); };

    auto none = std::make_shared<StockVo>();
    none->nodeFileCount = 0;
    MaterialDrawButton disabled(none, {}, services);
    EXPECT_FALSE(disabled.isEnabled());

    auto record = std::make_shared<StockVo>();
    record->id = QStringLiteral("N9");
    record->nodeFileCount = 2;
    std::unique_ptr<QWidget> pushed;
    MaterialDrawButton button(
        record, [&pushed](QWidget* page) { pushed.reset(page); }, services);
    EXPECT_EQ(button.text(), QStringLiteral("2 图纸"));
    EXPECT_EQ(button.height(), 30);
    button.click();
    ASSERT_NE(pushed, nullptr);
    clock.advance(std::chrono::milliseconds(1));
    EXPECT_EQ(record->nodeFileCount, 3);
    button.refresh();
    EXPECT_EQ(button.text(), QStringLiteral("3 图纸"));
}
