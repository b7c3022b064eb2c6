#include "components/desktop/product/file/file_panel.h"
#include "app/components/desktop/product/drawer/panel_test_support.h"
#include "components/desktop/product/file/drawing_viewer_screen.h"
#include "components/desktop/product/file/file_logic.h"
#include "components/desktop/product/file/file_previews.h"
#include "dao/common_dao.h"
#include "fake_clock.h"
#include "test_wait.h"
#include "utils/errors.h"
#include "utils/json_reader.h"

#include <gtest/gtest.h>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPainter>
#include <QPdfDocument>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using panel_test::Gate;

namespace {

FileVo fileOf(const char* json) {
    return FileVo::fromJson(JsonReader::parse(QString::fromUtf8(json)));
}

TEST(ProductFileLogic, KindsByExactExtension) {
    struct Case {
        const char* ext;
        product_file::FileKind kind;
    };
    using K = product_file::FileKind;
    for (const Case& c : {Case{".png", K::picture}, Case{".PNG", K::picture}, Case{".jpeg", K::picture},
                          Case{".pdf", K::pdf}, Case{".PDF", K::pdf}, Case{".Pdf", K::other},
                          Case{".Png", K::other}, Case{".dwg", K::other}, Case{"png", K::other}}) {
        FileVo file;
        file.ext = QString::fromUtf8(c.ext);
        EXPECT_EQ(product_file::fileKind(file), c.kind) << c.ext;
    }
    EXPECT_EQ(product_file::fileKind(FileVo()), K::other);
}

TEST(ProductFileLogic, LocalNamesStayInsideTheFolder) {
    struct Case {
        const char* name;
        const char* local;  // nullptr: refused
    };
    for (const Case& c : {Case{"图纸.dwg", "图纸.dwg"}, Case{"a/b/c.txt", "c.txt"},
                          Case{"..\\..\\evil.exe", "evil.exe"}, Case{"", nullptr}, Case{".", nullptr},
                          Case{"..", nullptr}, Case{"a/..", nullptr}, Case{"dir/", nullptr},
                          Case{"report.txt:stream", nullptr}, Case{"C:", nullptr}, Case{"what?.txt", nullptr},
                          Case{"a<b>.txt", nullptr}, Case{"pipe|x", nullptr}, Case{"tab\there", nullptr}}) {
        const auto local = product_file::localFileName(QString::fromUtf8(c.name));
        if (c.local)
            EXPECT_EQ(local, QString::fromUtf8(c.local)) << c.name;
        else
            EXPECT_FALSE(local) << c.name;
    }
    EXPECT_FALSE(product_file::localFileName(std::nullopt));
    EXPECT_EQ(product_file::localFilePath(QStringLiteral("/home/u/Documents"), QStringLiteral("../x.pdf")),
              QStringLiteral("/home/u/Documents/Tarno/File/x.pdf"));
    EXPECT_FALSE(product_file::localFilePath(QStringLiteral("/home/u/Documents"), QStringLiteral("..")));
    EXPECT_EQ(product_file::imageCacheKey(QStringLiteral("https://a.example/files/p.png?sig=1")),
              product_file::imageCacheKey(QStringLiteral("http://b.example:81/files/p.png?sig=2")));
}

TEST(ProductFileLogic, LabelsAndDownloadStates) {
    EXPECT_EQ(product_file::uploadLabel(false, 0), QStringLiteral(" 上传"));
    EXPECT_EQ(product_file::uploadLabel(true, 0), QStringLiteral(" 上传中..."));
    EXPECT_EQ(product_file::uploadLabel(true, 0.42), QStringLiteral(" 上传中...42%"));
    EXPECT_EQ(product_file::drawUploadLabel(false, 0, false), QStringLiteral("上传图纸 (无权限)"));
    EXPECT_EQ(product_file::drawUploadLabel(false, 0, true), QStringLiteral("上传图纸 "));
    EXPECT_EQ(product_file::drawUploadLabel(true, 0.5, true), QStringLiteral("上传中...50 %"));

    product_file::DownloadState state;
    EXPECT_EQ(state.statusText(), QString());
    EXPECT_EQ(state.stateText(), QStringLiteral("是否下载至本地？"));
    state.start();
    state.apply(37.5);
    EXPECT_EQ(state.statusText(), QStringLiteral("下载进度: 37.5%"));
    state.apply(-1);
    EXPECT_TRUE(state.failed);
    EXPECT_FALSE(state.downloading);
    EXPECT_EQ(state.statusText(), QStringLiteral("下载失败，请重试"));
    EXPECT_EQ(state.mainButtonText(), QStringLiteral("重试"));
    state.start();
    EXPECT_FALSE(state.failed);
    EXPECT_EQ(state.progress, 0);
    state.apply(100);
    EXPECT_TRUE(state.downloaded);
    EXPECT_EQ(state.statusText(), QStringLiteral("下载成功"));
    EXPECT_EQ(state.stateText(), QStringLiteral("已下载至本地"));
}

TEST(ProductFileLogic, SelectionAfterALoad) {
    std::vector<FileVo> files{fileOf(R"({"id":"a"})"), fileOf(R"({"id":"b"})"), fileOf(R"({"id":"b"})")};
    EXPECT_EQ(product_file::drawingSelection(files, QStringLiteral("b"), 0), 2);
    EXPECT_EQ(product_file::drawingSelection(files, QStringLiteral("zz"), 1), 1);
    EXPECT_EQ(product_file::drawingSelection(files, std::nullopt, 5), 2);
    EXPECT_EQ(product_file::drawingSelection({}, std::nullopt, 3), 0);
    EXPECT_FALSE(product_file::drawingSideBySide(800));
    EXPECT_TRUE(product_file::drawingSideBySide(800.5));
}

QByteArray pngBytes() {
    QImage image(120, 80, QImage::Format_ARGB32);
    image.fill(QColor(0x3780F4));
    QPainter p(&image);
    p.fillRect(20, 20, 40, 40, Qt::white);
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

class ProductFileTest : public ::testing::Test {
protected:
    FilePorts ports() {
        FilePorts p;
        p.hasResource = [this](const QString& r) { return rights.contains(r); };
        p.selectFiles = [this](QString id, QString type,
                               QString prefix) -> QCoro::Task<std::optional<std::vector<FileVo>>> {
            lists << prefix + u'/' + type + u'/' + id;
            // A copy: `co_return member;` would move the fixture's list out.
            co_return std::optional<std::vector<FileVo>>(files);
        };
        p.uploadFile = [this](QString path, QString id, QString type, HttpProgressCallback progress,
                              QString prefix) -> QCoro::Task<std::optional<FileVo>> {
            uploads << prefix + u'/' + type + u'/' + id + u' ' + path;
            progress(21, 50);
            co_return co_await panel_test::awaitGate(uploadGate.future());
        };
        p.confirmPost = [this](QString path, QString,
                               JsonObject parame) -> QCoro::Task<std::optional<CommonMessage>> {
            posts << CommonDao::encodedUrl(path, parame);
            co_return CommonMessage(true, QString());
        };
        p.pickFile = [](QWidget*) -> QCoro::Task<std::optional<QString>> {
            co_return QStringLiteral("/tmp/a.pdf");
        };
        p.fetchBytes = [this](QString url) -> QCoro::Task<QByteArray> {
            fetched << url;
            co_return pngBytes();
        };
        p.download = [this](HttpCancelToken token, QString url, std::function<void(double)> progress,
                            QString path) -> QCoro::Task<DownloadResult> {
            downloads << path;
            tokens.push_back(token);
            progress(0);
            progress(37.5);
            const double end = co_await panel_test::awaitGate(downloadGate.future());
            if (token.isCancelled())
                co_return DownloadResult::cancelled;
            progress(end);
            if (end < 0)
                throw StateError(QStringLiteral("下载失败"));
            QFile out(path);
            out.open(QIODevice::WriteOnly);
            out.write("x");
            co_return DownloadResult::completed;
        };
        p.openLocal = [this](const QString& path) {
            openedLocal << path;
            return true;
        };
        p.documents = [this] { return documents.path(); };
        p.successToast = [this](const QString& t) { toasts << t; };
        p.clock = &clock;
        return p;
    }

    FakeClock clock;
    QTemporaryDir documents;
    QSet<QString> rights;
    std::optional<std::vector<FileVo>> files;
    Gate<std::optional<FileVo>> uploadGate;
    Gate<double> downloadGate;
    std::vector<HttpCancelToken> tokens;
    QStringList lists, uploads, posts, fetched, downloads, openedLocal, toasts;
};

TEST_F(ProductFileTest, AttachmentsFollowTheRights) {
    rights = {QStringLiteral("file_upload_fw")};
    FilePanel panel(QStringLiteral("P1"), ports());
    EXPECT_TRUE(lists.isEmpty());
    EXPECT_FALSE(panel.content()->refreshButton());
    EXPECT_FALSE(panel.content()->uploadButton()->isHidden());

    rights = {QStringLiteral("file_upload_fr")};
    files = std::vector<FileVo>{
        fileOf(R"({"id":"f1","ext":".png","originalName":"外观.png","url":"http://h/f/1.png"})"),
        fileOf(R"({"id":"f2","ext":".pdf","originalName":"说明.pdf","url":"http://h/f/2.pdf"})"),
        fileOf(R"({"id":"f3","url":"http://h/f/3"})")};
    FilePanel reader(QStringLiteral("P1"), ports());
    reader.resize(320, 260);
    reader.show();
    ASSERT_TRUE(waitUntil([&] { return reader.content()->files().has_value(); }));
    EXPECT_EQ(lists.last(), QStringLiteral("core/config/item/P1"));
    EXPECT_TRUE(reader.content()->uploadButton()->isHidden());
    processEventsFor(std::chrono::milliseconds(5));
    // Without the write right no row offers deletion, and removing is refused.
    EXPECT_TRUE(reader.findChildren<QWidget*>(QStringLiteral("file-delete")).isEmpty());
    awaitTask(reader.content()->removeFile(files->front()));
    EXPECT_TRUE(posts.isEmpty());
    bool unnamed = false;
    for (QLabel* l : reader.findChildren<QLabel*>(QStringLiteral("file-name")))
        unnamed = unnamed || l->text() == u"未知文件名";
    EXPECT_TRUE(unnamed);

    rights.insert(QStringLiteral("file_upload_fw"));
    FilePanel writer(QStringLiteral("P1"), ports());
    writer.resize(320, 260);
    writer.show();
    ASSERT_TRUE(waitUntil([&] { return writer.content()->files().has_value(); }));
    processEventsFor(std::chrono::milliseconds(5));
    EXPECT_EQ(writer.findChildren<QWidget*>(QStringLiteral("file-delete")).size(), 3);
    panel_test::saveShot(writer, QStringLiteral("file_panel.png"));
    awaitTask(writer.content()->removeFile(files->front()));
    EXPECT_EQ(posts, QStringList{QStringLiteral(
                         "core/config/upload_fw/removeFile.do?objectType=item&objectId=P1&ids=f1")});

    // Another product reloads for its id; an empty list shows the placeholder.
    files = std::vector<FileVo>{};
    writer.setItemId(QStringLiteral("P2"));
    ASSERT_TRUE(waitUntil([&] { return lists.last() == u"core/config/item/P2"; }));
    EXPECT_FALSE(writer.content()->files());
}

TEST_F(ProductFileTest, UploadShowsProgressThenReloads) {
    rights = {QStringLiteral("file_upload_fr"), QStringLiteral("file_upload_fw")};
    FilePanel panel(QStringLiteral("P1"), ports());
    FileUploadButton* button = panel.content()->uploadButton();
    auto upload = button->upload();
    EXPECT_EQ(uploads, QStringList{QStringLiteral("core/config/item/P1 /tmp/a.pdf")});
    EXPECT_TRUE(button->uploading());
    EXPECT_FALSE(button->isEnabled());
    EXPECT_TRUE(button->text().endsWith(QStringLiteral(" 上传中...42%")));
    const qsizetype before = lists.size();
    uploadGate.open(fileOf(R"({"id":"new"})"));
    awaitTask(std::move(upload));
    EXPECT_EQ(toasts, QStringList{QStringLiteral("上传成功")});
    EXPECT_EQ(lists.size(), before + 1);
    EXPECT_FALSE(button->uploading());
    EXPECT_TRUE(button->text().endsWith(QStringLiteral(" 上传")));
}

TEST_F(ProductFileTest, DownloadDialogStatesCancelAndRetry) {
    auto dialog = std::make_unique<PreviewUnknowDialog>(
        QStringLiteral("../图纸.dwg"), QStringLiteral("http://h/f/3"), std::nullopt, ports());
    dialog->resize(368, 200);
    dialog->show();
    processEventsFor(std::chrono::milliseconds(5));
    EXPECT_TRUE(QDir(documents.path() + QStringLiteral("/Tarno/File")).exists());
    EXPECT_FALSE(dialog->state().downloaded);
    EXPECT_EQ(dialog->mainButton()->text(), QStringLiteral("下载"));
    auto first = dialog->startDownload();
    EXPECT_EQ(downloads, QStringList{documents.path() + QStringLiteral("/Tarno/File/图纸.dwg")});
    EXPECT_EQ(dialog->statusLabel()->text(), QStringLiteral("下载进度: 37.5%"));
    EXPECT_FALSE(dialog->mainButton()->isEnabled());
    // The layout takes the new texts on the next turn of the event loop.
    processEventsFor(std::chrono::milliseconds(5));
    panel_test::saveShot(*dialog, QStringLiteral("download_dialog_progress.png"));
    downloadGate.open(-1);
    awaitTask(std::move(first));
    EXPECT_EQ(dialog->statusLabel()->text(), QStringLiteral("下载失败，请重试"));
    EXPECT_EQ(dialog->mainButton()->text(), QStringLiteral("重试"));

    downloadGate = Gate<double>();
    auto second = dialog->startDownload();
    EXPECT_FALSE(dialog->state().failed);
    downloadGate.open(100);
    awaitTask(std::move(second));
    EXPECT_TRUE(dialog->state().downloaded);
    EXPECT_FALSE(dialog->openFileButton()->isHidden());
    dialog->openFile();
    EXPECT_EQ(openedLocal, QStringList{documents.path() + QStringLiteral("/Tarno/File/图纸.dwg")});
    panel_test::saveShot(*dialog, QStringLiteral("download_dialog_done.png"));

    // The same name opens downloaded; closing another download cancels it silently.
    PreviewUnknowDialog again(QStringLiteral("图纸.dwg"), QStringLiteral("http://h/other"), std::nullopt,
                              ports());
    processEventsFor(std::chrono::milliseconds(5));
    EXPECT_TRUE(again.state().downloaded);
    auto third = std::make_unique<PreviewUnknowDialog>(QStringLiteral("大.zip"),
                                                       QStringLiteral("http://h/f/4"), std::nullopt, ports());
    downloadGate = Gate<double>();
    auto running = third->startDownload();
    ASSERT_EQ(tokens.size(), 3u);
    third.reset();
    EXPECT_TRUE(tokens.back().isCancelled());
    downloadGate.open(100);
    awaitTask(std::move(running));
    EXPECT_FALSE(QFile::exists(documents.path() + QStringLiteral("/Tarno/File/大.zip")));

    // A name that cannot live in the folder fails without writing anything.
    PreviewUnknowDialog bad(QStringLiteral("a:b"), QStringLiteral("http://h/f/5"), std::nullopt, ports());
    awaitTask(bad.startDownload());
    EXPECT_TRUE(bad.state().failed);
    EXPECT_EQ(downloads.size(), 3);
}

TEST_F(ProductFileTest, PreviewsLoadPicturesOncePerPath) {
    FilePorts shared = ports();
    PreviewFileDialog first(product_file::FileKind::picture, QStringLiteral("外观.png"),
                            QStringLiteral("http://h/f/1.png?t=1"), shared);
    ASSERT_TRUE(waitUntil([&] { return !first.body()->picture()->image().isNull(); }));
    PreviewFileDialog second(product_file::FileKind::picture, QStringLiteral("外观.png"),
                             QStringLiteral("http://h/f/1.png?t=2"), shared);
    ASSERT_TRUE(waitUntil([&] { return !second.body()->picture()->image().isNull(); }));
    EXPECT_EQ(fetched.size(), 1);
    first.resize(600, 420);
    first.show();
    processEventsFor(std::chrono::milliseconds(5));
    panel_test::saveShot(first, QStringLiteral("preview_picture.png"));
    // Bytes that are no PDF give no pages.
    PreviewFileDialog pdf(product_file::FileKind::pdf, QStringLiteral("说明.pdf"),
                          QStringLiteral("http://h/f/2.pdf"), shared);
    processEventsFor(std::chrono::milliseconds(10));
    ASSERT_TRUE(pdf.body()->pdf());
    EXPECT_EQ(pdf.body()->pdf()->pageCount(), 0);
}

TEST_F(ProductFileTest, DrawingViewerRightsSelectionAndCount) {
    std::vector<int> counts;
    files = std::vector<FileVo>{};
    rights = {};
    DrawingViewerScreen empty(
        QStringLiteral("N1"), [&](int n) { counts.push_back(n); }, ports());
    ASSERT_TRUE(waitUntil([&] { return !counts.empty(); }));
    EXPECT_EQ(counts.back(), 0);
    EXPECT_EQ(lists.last(), QStringLiteral("biz/stock/node/N1"));
    EXPECT_TRUE(empty.previewTexts().contains(QStringLiteral("暂无图纸")));
    EXPECT_FALSE(empty.uploadButton());

    files = std::vector<FileVo>{
        fileOf(
            R"({"id":"d1","ext":".png","originalName":"总图.png","url":"http://h/d/1.png","createDate":"2026-12-01T08:00:00"})"),
        fileOf(R"({"id":"d2","ext":".pdf","originalName":"零件.pdf","url":"http://h/d/2.pdf"})"),
        fileOf(R"({"id":"d3","ext":".dwg","originalName":"装配.dwg","url":"http://h/d/3.dwg"})")};
    rights = {QStringLiteral("file_upload_fw")};
    DrawingViewerScreen noRead(
        QStringLiteral("N1"), [&](int n) { counts.push_back(n); }, ports());
    ASSERT_TRUE(waitUntil([&] { return noRead.drawings().size() == 3; }));
    EXPECT_TRUE(noRead.previewTexts().contains(QStringLiteral("无权限查看")));
    ASSERT_TRUE(noRead.uploadButton());
    EXPECT_FALSE(noRead.uploadButton()->isEnabled());
    EXPECT_EQ(noRead.uploadButton()->text(), QStringLiteral("⇪ 上传图纸 (无权限)"));
    EXPECT_TRUE(noRead.findChildren<QWidget*>(QStringLiteral("drawing-delete")).isEmpty());

    rights = {QStringLiteral("file_upload_fw"), QStringLiteral("biz_stock_draw_r"),
              QStringLiteral("biz_stock_draw_w")};
    DrawingViewerScreen viewer(
        QStringLiteral("N1"), [&](int n) { counts.push_back(n); }, ports());
    viewer.resize(1100, 620);
    viewer.show();
    ASSERT_TRUE(waitUntil([&] { return viewer.drawings().size() == 3; }));
    EXPECT_EQ(counts.back(), 3);
    EXPECT_TRUE(viewer.hintLabel()->isHidden());
    viewer.selectDrawing(1);
    EXPECT_FALSE(viewer.hintLabel()->isHidden());
    viewer.selectDrawing(2);
    processEventsFor(std::chrono::milliseconds(5));
    EXPECT_TRUE(viewer.previewTexts().contains(QStringLiteral("装配.dwg")));
    viewer.selectDrawing(0);
    ASSERT_TRUE(waitUntil([&] { return !fetched.isEmpty(); }));
    processEventsFor(std::chrono::milliseconds(10));
    panel_test::saveShot(viewer, QStringLiteral("drawing_viewer.png"));

    // Deleting the selected last drawing selects the new last one.
    viewer.selectDrawing(2);
    files->pop_back();
    awaitTask(viewer.removeDrawing(fileOf(R"({"id":"d3"})")));
    EXPECT_EQ(posts.last(),
              QStringLiteral("biz/stock/upload_fw/removeFile.do?objectType=node&objectId=N1&ids=d3"));
    EXPECT_EQ(viewer.selectedIndex(), 1);
    EXPECT_EQ(counts.back(), 2);
    // An upload selects the new drawing.
    files->push_back(fileOf(R"({"id":"d9","ext":".png","originalName":"新.png","url":"http://h/d/9.png"})"));
    auto upload = viewer.uploadButton()->upload();
    EXPECT_EQ(uploads.last(), QStringLiteral("biz/stock/node/N1 /tmp/a.pdf"));
    uploadGate.open(fileOf(R"({"id":"d9"})"));
    awaitTask(std::move(upload));
    ASSERT_TRUE(waitUntil([&] { return viewer.selectedIndex() == 2; }));
}

}  // namespace
