#include "components/desktop/basic/item/item_images.h"

#include "app/components/desktop/basic/picker_test_support.h"
#include "demo_routes.h"

#include <QDir>
#include <QImage>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>

class ItemImagesTest : public PickerWindowTest {
protected:
    void SetUp() override {
        PickerWindowTest::SetUp();
        installDemoRoutes(server, QStringLiteral(TARNO_DEMO_DATA_DIR));
        ASSERT_TRUE(dir.isValid());
        picture = dir.filePath(QStringLiteral("part.png"));
        QImage image(16, 16, QImage::Format_RGB32);
        image.fill(Qt::blue);
        ASSERT_TRUE(image.save(picture));
        notPicture = dir.filePath(QStringLiteral("notes.png"));
        QFile text(notPicture);
        ASSERT_TRUE(text.open(QIODevice::WriteOnly));
        text.write("not a picture");
    }
    item_images::PictureChooser choose(std::optional<QString> file) {
        return [file](QWidget*) -> QCoro::Task<std::optional<QString>> { co_return file; };
    }
    QTemporaryDir dir;
    QString picture;
    QString notPicture;
};

TEST_F(ItemImagesTest, ThumbnailPathInsertsMiniBeforeTheFirstDot) {
    EXPECT_EQ(item_images::thumbnailPath(QStringLiteral("a1b2.png")), QStringLiteral("a1b2_mini.png"));
    EXPECT_EQ(item_images::thumbnailPath(QStringLiteral("x.y.jpg")), QStringLiteral("x_mini.y.jpg"));
    EXPECT_EQ(item_images::thumbnailPath(QStringLiteral("plain")), QStringLiteral("plain"));
}

TEST_F(ItemImagesTest, OnlyReadablePicturesOfSensibleSizeAreUploaded) {
    EXPECT_TRUE(item_images::refusal(picture).isNull());
    EXPECT_EQ(item_images::refusal(notPicture), QStringLiteral("所选文件不是图片"));
    EXPECT_EQ(item_images::refusal(dir.filePath(QStringLiteral("missing.png"))),
              QStringLiteral("无法读取所选文件"));
    const QString big = dir.filePath(QStringLiteral("big.png"));
    QFile file(big);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_TRUE(file.resize(item_images::kMaxPictureBytes + 1));
    file.close();
    EXPECT_EQ(item_images::refusal(big), QStringLiteral("图片不能超过10MB"));

    QStringList reported;
    ItemImageUpload upload(
        QString(), [&](const QString& p) { reported.append(p); }, choose(notPicture), window.get());
    awaitTask(upload.upload());
    EXPECT_TRUE(reported.isEmpty());
    EXPECT_EQ(server.requestCount(QStringLiteral("core/config/upload/doUpload.do")), 0);
    EXPECT_EQ(upload.status()->text(), QStringLiteral("所选文件不是图片"));
}

TEST_F(ItemImagesTest, UploadReportsTheStoredPathAndTheSamePictureIsStoredOnce) {
    QStringList reported;
    ItemImageUpload upload(
        QString(), [&](const QString& p) { reported.append(p); }, choose(picture), window.get());
    EXPECT_EQ(upload.button()->text(), QStringLiteral("上传图片"));
    awaitTask(upload.upload());
    awaitTask(upload.upload());
    ASSERT_EQ(reported.size(), 2);
    EXPECT_TRUE(reported[0].endsWith(QStringLiteral(".png")));
    EXPECT_EQ(reported[0], reported[1]);
    EXPECT_EQ(server.requestCount(QStringLiteral("core/config/upload/doUpload.do")), 1);
    EXPECT_EQ(upload.button()->text(), QStringLiteral("上传图片"));
}

TEST_F(ItemImagesTest, AFailedUploadLeavesUploadingAndSaysSo) {
    server.route(QStringLiteral("core/config/upload/doUpload.do"),
                 [](const RecordedRequest&) { return FakeReply::text(500, "down"); });
    QStringList reported;
    SelectImage select(
        QStringLiteral("old.png"), [&](const QString& p) { reported.append(p); }, choose(picture),
        window.get());
    awaitTask(select.upload());
    EXPECT_TRUE(reported.isEmpty());
    EXPECT_EQ(select.currentPath(), QStringLiteral("old.png")) << "the previous path stays";
    EXPECT_TRUE(select.button()->isEnabled());
    EXPECT_EQ(select.status()->text(), QStringLiteral("上传失败"));
    select.remove();
    EXPECT_EQ(reported, QStringList{QString()});
    EXPECT_TRUE(select.removeButton()->isHidden());
    EXPECT_TRUE(select.status()->text().isEmpty());
}
