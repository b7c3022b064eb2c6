#include "components/desktop/common/pdf_preview_page.h"

#include "components/desktop/navigation/desktop_workspace_dialog.h"
#include "fake_clock.h"
#include "state/value_notifier.h"
#include "test_wait.h"
#include "utils/app_preferences.h"
#include "utils/detached_task.h"
#include "utils/errors.h"
#include "utils/print/print_paper_preferences.h"

#include <gtest/gtest.h>
#include <QBuffer>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QPainter>
#include <QPdfWriter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <stdexcept>

namespace {

// A small real PDF, so the preview has pages to show.
QByteArray pdfPreviewTestPdf(const QString& text, bool landscape) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageOrientation(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    writer.setResolution(72);
    QPainter painter(&writer);
    QFont font = painter.font();
    font.setPixelSize(28);
    painter.setFont(font);
    painter.drawRect(QRect(20, 20, 300, 80));
    painter.drawText(QRect(30, 30, 500, 60), text);
    painter.end();
    return bytes;
}

PrintTemplateVo pdfPreviewTestTemplate(qint64 id, const QString& name) {
    PrintTemplateVo t;
    t.id = id;
    t.tenantId = 101;
    t.code = QStringLiteral("stock_out");
    t.name = name;
    t.jsonTemplate = QStringLiteral("{\"v\":") + QString::number(id) + QLatin1Char('}');
    return t;
}

}  // namespace

class PdfPreviewPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        preferences = AppPreferences::open(dir.filePath(QStringLiteral("preferences.ini")));
    }

    PdfPreviewServices services() {
        PdfPreviewServices s;
        s.loadDictionary = [this](QString type) -> QCoro::Task<> {
            loadedDictionaries << type;
            co_return;
        };
        s.loadData = [this](QString path) -> QCoro::Task<std::optional<JsonObject>> {
            dataPaths << path;
            co_return std::nullopt;
        };
        s.render = [this](PrintTemplateVo t, JsonObject, bool landscape,
                          PdfPageFormat) -> QCoro::Task<QByteArray> {
            renders << t.id;
            co_await clock.sleep(renderDelay);
            co_return pdfPreviewTestPdf(t.name, landscape);
        };
        s.preferences = preferences.get();
        s.canEditTemplates = [this] { return canEdit; };
        s.editTemplate = [this](QWidget*, QString json) -> QCoro::Task<std::optional<PdfTemplateEdit>> {
            editedJson = json;
            std::optional<PdfTemplateEdit> edit = nextEdit;  // co_return moves from what it is given
            co_return edit;
        };
        s.postJson = [this](QString path, JsonObject map) -> QCoro::Task<CommonMessage> {
            posts.append({path, map});
            CommonMessage reply = nextReply;
            co_return reply;
        };
        s.successToast = [this](const QString& text) { toasts << text; };
        s.print = [this](QWidget*, QByteArray pdf, QString job) -> QCoro::Task<bool> {
            printed << job;
            EXPECT_FALSE(pdf.isEmpty());
            co_return platformCompletes;
        };
        s.share = [this](QWidget*, QByteArray, QString name) -> QCoro::Task<bool> {
            shared << name;
            if (platformFails)
                throw std::runtime_error("share sheet crashed");
            co_return platformCompletes;
        };
        s.close = [this](QWidget*) { ++closes; };
        return s;
    }
    PdfPreviewConfig templateConfig() {
        PdfPreviewConfig c;
        c.templates = {pdfPreviewTestTemplate(7, QStringLiteral("出库单")),
                       pdfPreviewTestTemplate(8, QStringLiteral("出库单（简）"))};
        c.businessData = JsonObject{{QStringLiteral("code"), JsonValue(QStringLiteral("CK-001"))}};
        c.title = QStringLiteral("出库单 CK-001");
        c.dictionaryTypes = {QStringLiteral("common_yon")};
        return c;
    }
    std::unique_ptr<PdfPreviewPage> openPage(PdfPreviewConfig config) {
        auto page = std::make_unique<PdfPreviewPage>(std::move(config), services());
        page->resize(900, 700);
        page->show();
        return page;
    }
    void shoot(QWidget* widget, const QString& name) {
        const QString folder = QStringLiteral(QT_TESTCASE_BUILDDIR) + QStringLiteral("/controls_gallery");
        QDir().mkpath(folder);
        processEventsFor(std::chrono::milliseconds(0));
        EXPECT_TRUE(widget->grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png")));
    }

    QTemporaryDir dir;
    std::unique_ptr<AppPreferences> preferences;
    FakeClock clock;
    std::chrono::milliseconds renderDelay{100};
    bool canEdit = true;
    bool platformCompletes = true;
    bool platformFails = false;
    std::optional<PdfTemplateEdit> nextEdit;
    CommonMessage nextReply{true, QStringLiteral("保存成功")};
    QStringList loadedDictionaries;
    QStringList dataPaths;
    QList<qint64> renders;
    QString editedJson;
    QList<std::pair<QString, JsonObject>> posts;
    QStringList toasts;
    QStringList printed;
    QStringList shared;
    int closes = 0;
};

TEST_F(PdfPreviewPageTest, StartsOnTheKindsLastTemplateAndPaperAndIgnoresAMissingTemplate) {
    struct Case {
        qint64 storedTemplate;
        qint64 expected;
    } cases[] = {{8, 8}, {99, 7}};
    for (const Case& c : cases) {
        preferences->setInt(QStringLiteral("lastTemplateKey_stock_out"), c.storedTemplate);
        PrintPaperPreferences(*preferences)
            .save(QStringLiteral("stock_out"),
                  PrintPaperSettings{QStringLiteral("a5"), QStringLiteral("landscape")});
        auto page = openPage(templateConfig());
        EXPECT_EQ(page->currentTemplateId(), c.expected);
        EXPECT_TRUE(page->landscape());
        EXPECT_EQ(page->formatChoice()->currentText(), QStringLiteral("A5"));
        EXPECT_EQ(page->actionButton(QStringLiteral("纵向"))->text(), QStringLiteral("纵向"))
            << "offers portrait";
        clock.advance(std::chrono::milliseconds(100));
        EXPECT_EQ(page->shownPageCount(), 1);
        EXPECT_EQ(loadedDictionaries.last(), QStringLiteral("common_yon"));
    }
}

TEST_F(PdfPreviewPageTest, OnlyACompleteRenderingThatNothingOvertookStoresThePaper) {
    auto page = openPage(templateConfig());
    page->chooseFormat(0);  // A3, while the first rendering runs
    page->flipOrientation();
    clock.advance(std::chrono::milliseconds(100));
    EXPECT_EQ(PrintPaperPreferences(*preferences).read(QStringLiteral("stock_out")),
              (PrintPaperSettings{QStringLiteral("a3"), QStringLiteral("landscape")}))
        << "the last rendering stored its paper, the overtaken ones did not";
    EXPECT_EQ(page->shownPageCount(), 1);

    // Flipping while a rendering runs: that rendering stores nothing when it ends.
    renderDelay = std::chrono::milliseconds(300);
    auto running = page->generatePdf(PdfPageFormat::a4().landscape());
    renderDelay = std::chrono::milliseconds(100);
    page->flipOrientation();
    clock.advance(std::chrono::milliseconds(100));
    EXPECT_EQ(PrintPaperPreferences(*preferences).read(QStringLiteral("stock_out")),
              (PrintPaperSettings{QStringLiteral("a3"), QStringLiteral("portrait")}));
    preferences->remove(PrintPaperPreferences::key(QStringLiteral("stock_out")));
    clock.advance(std::chrono::milliseconds(200));
    EXPECT_FALSE(awaitTask(std::move(running)).isEmpty()) << "its bytes are still delivered";
    EXPECT_FALSE(preferences->containsKey(PrintPaperPreferences::key(QStringLiteral("stock_out"))));

    page->chooseTemplate(8);
    EXPECT_EQ(preferences->getInt(QStringLiteral("lastTemplateKey_stock_out")), 8);
}

TEST_F(PdfPreviewPageTest, RenderingFailuresShowInPlaceOfThePages) {
    PdfPreviewConfig noData = templateConfig();
    noData.businessData.reset();
    auto page = openPage(noData);
    clock.advance(std::chrono::milliseconds(0));
    ASSERT_TRUE(waitUntil([&] { return !page->shownError().isEmpty(); }));
    EXPECT_EQ(page->shownError(), QStringLiteral("businessData 和 dataUrl 都为空"));

    PdfPreviewConfig badPath = templateConfig();
    badPath.businessData.reset();
    badPath.dataUrl = QStringLiteral("biz/stock/r/print_data.ajax?id=1");
    auto second = openPage(badPath);
    ASSERT_TRUE(waitUntil([&] { return !second->shownError().isEmpty(); }));
    EXPECT_EQ(second->shownError(), QStringLiteral("无法从 dataUrl 加载数据"));
    EXPECT_EQ(dataPaths, QStringList{QStringLiteral("biz/stock/r/print_data.ajax?id=1")});
    EXPECT_TRUE(second->actionButton(QStringLiteral("打印"))->isEnabled()) << "the dialog stays usable";
}

TEST_F(PdfPreviewPageTest, TemplateEditorSavesAndSavesAsWithoutTheOldId) {
    canEdit = false;
    EXPECT_EQ(openPage(templateConfig())->actionButton(QStringLiteral("编辑模板")), nullptr);
    canEdit = true;
    auto page = openPage(templateConfig());
    ASSERT_NE(page->actionButton(QStringLiteral("编辑模板")), nullptr);

    nextEdit = PdfTemplateEdit{QStringLiteral("{\"v\":70}"), std::nullopt};
    awaitTask(page->editTemplate());
    EXPECT_EQ(editedJson, QStringLiteral("{\"v\":7}"));
    ASSERT_EQ(posts.size(), 1);
    EXPECT_EQ(posts[0].first, QStringLiteral("application/s/update_template_json.ajax"));
    EXPECT_EQ(posts[0].second.value(u"id"), JsonValue(qint64(7)));
    EXPECT_EQ(posts[0].second.value(u"jsonTemplate"), JsonValue(QStringLiteral("{\"v\":70}")));
    EXPECT_EQ(page->templates()[0].jsonTemplate, QStringLiteral("{\"v\":70}"));
    EXPECT_EQ(toasts, QStringList{QStringLiteral("保存成功")});

    // An unsuccessful save-as changes nothing.
    nextEdit = PdfTemplateEdit{QStringLiteral("{\"v\":71}"), QStringLiteral("出库单（新）")};
    nextReply = CommonMessage(false, QStringLiteral("名称重复"));
    awaitTask(page->editTemplate());
    ASSERT_EQ(posts.size(), 2);
    EXPECT_EQ(posts[1].first, QStringLiteral("application/s/add_new_template.ajax"));
    EXPECT_FALSE(posts[1].second.contains(QStringLiteral("id")))
        << "a copy must not name the template it copies";
    EXPECT_EQ(posts[1].second.value(u"name"), JsonValue(QStringLiteral("出库单（新）")));
    EXPECT_EQ(page->templates().size(), 2);
    EXPECT_EQ(page->currentTemplateId(), 7);

    nextReply = CommonMessage(true, QStringLiteral("添加成功"));
    nextReply.result = JsonValue(qint64(12));
    awaitTask(page->editTemplate());
    ASSERT_EQ(page->templates().size(), 3);
    ASSERT_EQ(posts.size(), 3);
    EXPECT_EQ(page->templates()[2].id, 12);
    EXPECT_EQ(page->templates()[2].name, QStringLiteral("出库单（新）"));
    EXPECT_EQ(page->currentTemplateId(), 12);
    EXPECT_EQ(page->templateChoice()->count(), 3);
    EXPECT_EQ(page->templates()[0].jsonTemplate, QStringLiteral("{\"v\":70}")) << "the original is untouched";

    // A refusal of the workspace is ignored.
    PdfPreviewServices refusing = services();
    refusing.editTemplate = [](QWidget*, QString) -> QCoro::Task<std::optional<PdfTemplateEdit>> {
        throw WorkspaceDialogUnavailable(WorkspaceDialogRejection::inactive);
        co_return std::nullopt;
    };
    PdfPreviewPage quiet(templateConfig(), refusing);
    EXPECT_NO_THROW(awaitTask(quiet.editTemplate()));
}

TEST_F(PdfPreviewPageTest, FileModePrintsSharesReportsAndClosesOnceWhenWithdrawn) {
    ValueNotifier<bool> withdrawn(false);
    int reads = 0;
    PdfPreviewConfig c;
    c.title = QStringLiteral("质检报告.pdf");
    c.withdrawn = &withdrawn;
    c.fileReader = [&]() -> QCoro::Task<QByteArray> {
        ++reads;
        co_await clock.sleep(std::chrono::milliseconds(20));
        co_return pdfPreviewTestPdf(QStringLiteral("质检报告"), false);
    };
    auto window = std::make_unique<QWidget>();
    window->resize(1000, 800);
    auto* page = new PdfPreviewPage(c, services(), window.get());
    window->show();
    clock.advance(std::chrono::milliseconds(20));
    EXPECT_EQ(page->shownPageCount(), 1);
    EXPECT_EQ(page->formatChoice(), nullptr) << "no page-format choice for a file";

    platformCompletes = false;
    startDetached(page->useFile(true));
    EXPECT_FALSE(page->actionButton(QStringLiteral("分享"))->isEnabled());
    EXPECT_FALSE(page->actionButton(QStringLiteral("打印"))->isEnabled());
    startDetached(page->useFile(false));
    clock.advance(std::chrono::milliseconds(20));
    EXPECT_EQ(shared, QStringList{QStringLiteral("质检报告.pdf")});
    EXPECT_TRUE(printed.isEmpty()) << "one file action at a time";
    EXPECT_EQ(page->fileMessage(), QStringLiteral("分享未完成；原文件仍保留。"));
    platformFails = true;
    startDetached(page->useFile(true));
    clock.advance(std::chrono::milliseconds(20));
    EXPECT_EQ(page->fileMessage(), QStringLiteral("分享未完成或结果未知；原文件仍保留。"));
    EXPECT_TRUE(page->actionButton(QStringLiteral("分享"))->isEnabled());
    shoot(page, QStringLiteral("pdf_preview_file"));

    // Withdrawn while a print reads the file: the print fails, the page closes.
    platformFails = false;
    platformCompletes = true;
    startDetached(page->useFile(false));
    QPointer<PdfPreviewPage> shown(page);
    withdrawn.setValue(true);
    const int readsBefore = reads;
    startDetached(shown->useFile(false));
    EXPECT_EQ(reads, readsBefore) << "pressing 打印 after withdrawal does nothing";
    clock.advance(std::chrono::milliseconds(20));
    EXPECT_TRUE(printed.isEmpty());
    ASSERT_TRUE(waitUntil([&] { return closes > 0; })) << "the page closes itself";
    withdrawn.setValue(false);
    withdrawn.setValue(true);
    processEventsFor(std::chrono::milliseconds(20));
    EXPECT_EQ(closes, 1) << "once";
}

TEST_F(PdfPreviewPageTest, TemplateModePicture) {
    auto window = std::make_unique<QWidget>();
    window->resize(1400, 1000);
    auto* page = new PdfPreviewPage(templateConfig(), services(), window.get());
    window->show();
    clock.advance(std::chrono::milliseconds(100));
    ASSERT_EQ(page->shownPageCount(), 1);
    EXPECT_EQ(page->size(), QSize(840, 800)) << "60 % of the window's width, 80 % of its height";
    shoot(page, QStringLiteral("pdf_preview_template"));
}

TEST_F(PdfPreviewPageTest, TemplateActionsNameTheJobAndFlipTheOrientationLabel) {
    PdfPreviewConfig untitled = templateConfig();
    untitled.title.reset();
    auto page = openPage(untitled);
    EXPECT_EQ(page->actionButton(QStringLiteral("横向"))->text(), QStringLiteral("横向"))
        << "portrait offers landscape";
    QTest::mouseClick(page->actionButton(QStringLiteral("横向")), Qt::LeftButton);
    EXPECT_TRUE(page->landscape());
    ASSERT_TRUE(page->actionButton(QStringLiteral("纵向")));
    clock.advance(std::chrono::milliseconds(100));
    QTest::mouseClick(page->actionButton(QStringLiteral("打印")), Qt::LeftButton);
    clock.advance(std::chrono::milliseconds(100));
    EXPECT_EQ(printed, QStringList{QStringLiteral("Document")}) << "no title: the job is named Document";

    // Choosing a template from the list renders it and remembers it for the kind.
    page->templateChoice()->setCurrentIndex(1);
    Q_EMIT page->templateChoice()->activated(1);
    EXPECT_EQ(page->currentTemplateId(), 8);
    clock.advance(std::chrono::milliseconds(100));
    EXPECT_EQ(renders.last(), 8);
    EXPECT_EQ(preferences->getInt(QStringLiteral("lastTemplateKey_stock_out")), 8);
}

TEST(PdfPreviewPlatform, ShareWritesTheChosenFileAndACancelReportsNotDone) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QWidget context;
    context.show();
    const PdfPreviewServices app = PdfPreviewServices::app();
    const QByteArray pdf = pdfPreviewTestPdf(QStringLiteral("质检报告"), false);
    auto share = [&](bool accept) {
        auto task = app.share(&context, pdf, QStringLiteral("质检报告"));
        QFileDialog* dialog = nullptr;
        EXPECT_TRUE(waitUntil([&] {
            dialog = nullptr;
            for (QFileDialog* d : context.findChildren<QFileDialog*>()) {
                if (d->isVisible())
                    dialog = d;
            }
            return dialog != nullptr;
        }));
        if (dialog && accept) {
            dialog->selectFile(dir.filePath(QStringLiteral("质检报告.pdf")));
            static_cast<QDialog*>(dialog)->accept();  // the file dialog checks the choice first
        } else if (dialog) {
            dialog->reject();
        }
        return awaitTask(std::move(task));
    };
    EXPECT_FALSE(share(false)) << "a cancelled share did not complete";
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("质检报告.pdf"))));
    EXPECT_TRUE(share(true));
    QFile written(dir.filePath(QStringLiteral("质检报告.pdf")));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), pdf);
}
