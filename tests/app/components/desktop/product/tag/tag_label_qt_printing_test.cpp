#include "components/desktop/product/tag/tag_label_qt_printing.h"

#include "app/components/desktop/product/tag/tag_screen_test_support.h"
#include "test_wait.h"
#include "utils/errors.h"
#include "utils/print/pdf_page_format.h"

#include <gtest/gtest.h>
#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QTemporaryDir>
#include <QWidget>
#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

namespace {

QPageLayout qtPrintingTestLayout(const QSizeF& mm) {
    const QSizeF portrait(std::min(mm.width(), mm.height()), std::max(mm.width(), mm.height()));
    return QPageLayout(QPageSize(portrait, QPageSize::Millimeter, QString(), QPageSize::ExactMatch),
                       mm.width() > mm.height() ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(0, 0, 0, 0));
}

// A label PDF: one page per size, each a black bar across its upper half.
QByteArray qtPrintingTestPdf(const std::vector<QSizeF>& pagesInMm) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setResolution(300);
    writer.setPageLayout(qtPrintingTestLayout(pagesInMm.front()));
    QPainter painter(&writer);
    for (std::size_t i = 0; i < pagesInMm.size(); ++i) {
        if (i > 0) {
            writer.setPageLayout(qtPrintingTestLayout(pagesInMm[i]));
            writer.newPage();
        }
        const QRect page = painter.viewport();
        painter.fillRect(QRect(0, 0, page.width(), page.height() / 2), Qt::black);
    }
    painter.end();
    return bytes;
}

PdfPageFormat qtPrintingTestLabel() {
    PdfPageFormat format;
    format.width = 70 * PdfPageFormat::mm;
    format.height = 40 * PdfPageFormat::mm;
    return format;
}

// The share of dark pixels in the upper and the lower half of a page drawn from the file.
std::pair<double, double> qtPrintingTestInk(QPdfDocument& document, int page) {
    const QSizeF points = document.pagePointSize(page);
    // The page renders on a transparent background: lay it on white paper before measuring.
    const QImage rendered = document.render(page, (points * 2).toSize());
    QImage image(rendered.size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter paper(&image);
        paper.drawImage(0, 0, rendered);
    }
    int upper = 0;
    int lower = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 80)
                ++(y < image.height() / 2 ? upper : lower);
    const double half = double(image.width()) * image.height() / 2;
    return {upper / half, lower / half};
}

class QtTagLabelPrintingTest : public ::testing::Test {
protected:
    std::unique_ptr<QPrinter> pdfPrinter(const QString& name) {
        auto printer = std::make_unique<QPrinter>(QPrinter::ScreenResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(dir.filePath(name));
        return printer;
    }
    void load(QPdfDocument& document, const QString& name) {
        ASSERT_EQ(document.load(dir.filePath(name)), QPdfDocument::Error::None) << name.toStdString();
    }

    QTemporaryDir dir;
};

TEST_F(QtTagLabelPrintingTest, PagesAreDrawnOnLabelSizedPagesWithoutMargins) {
    auto printer = pdfPrinter(QStringLiteral("labels.pdf"));
    const QByteArray pdf = qtPrintingTestPdf({QSizeF(70, 40), QSizeF(70, 40), QSizeF(70, 40)});
    ASSERT_TRUE(
        QtTagLabelPrinting::printPages(*printer, pdf, QStringLiteral("标签打印"), qtPrintingTestLabel()));
    EXPECT_EQ(printer->docName(), QStringLiteral("标签打印"));

    QPdfDocument printed;
    load(printed, QStringLiteral("labels.pdf"));
    ASSERT_EQ(printed.pageCount(), 3);
    for (int page = 0; page < 3; ++page) {
        EXPECT_NEAR(printed.pagePointSize(page).width(), 70 * PdfPageFormat::mm, 1.0) << page;
        EXPECT_NEAR(printed.pagePointSize(page).height(), 40 * PdfPageFormat::mm, 1.0) << page;
        const auto [upper, lower] = qtPrintingTestInk(printed, page);
        // The bar fills the upper half edge to edge: no margin shifted or shrank it.
        EXPECT_GT(upper, 0.95) << page;
        EXPECT_LT(lower, 0.05) << page;
    }
}

TEST_F(QtTagLabelPrintingTest, RollPaperTakesEachPageHeightFromTheDocument) {
    auto printer = pdfPrinter(QStringLiteral("roll.pdf"));
    PdfPageFormat roll;
    roll.width = 80 * PdfPageFormat::mm;
    roll.height = PdfPageFormat::infinity;
    const QByteArray pdf = qtPrintingTestPdf({QSizeF(80, 120), QSizeF(80, 60)});
    ASSERT_TRUE(QtTagLabelPrinting::printPages(*printer, pdf, QStringLiteral("标签打印"), roll));
    QPdfDocument printed;
    load(printed, QStringLiteral("roll.pdf"));
    ASSERT_EQ(printed.pageCount(), 2);
    EXPECT_NEAR(printed.pagePointSize(0).height(), 120 * PdfPageFormat::mm, 1.0);
    EXPECT_NEAR(printed.pagePointSize(1).height(), 60 * PdfPageFormat::mm, 1.0);
}

TEST_F(QtTagLabelPrintingTest, AnUnreadableDocumentIsAnErrorAndAnUnknownPrinterPrintsNothing) {
    auto printer = pdfPrinter(QStringLiteral("never.pdf"));
    EXPECT_THROW(QtTagLabelPrinting::printPages(*printer, QByteArray("%PDF-broken"),
                                                QStringLiteral("标签打印"), qtPrintingTestLabel()),
                 StateError);
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("never.pdf"))));

    QtTagLabelPrinting printing;
    EXPECT_TRUE(printing.capabilities().directPrint);
    EXPECT_TRUE(printing.capabilities().listPrinters);
    for (const TagLabelPrinter& listed : printing.printers())
        EXPECT_FALSE(listed.url.isEmpty());
    // Qt would fall back to the default printer for a name it does not know.
    const TagLabelPrinter gone{QStringLiteral("tarno-no-such-printer"), QStringLiteral("旧打印机"), false,
                               true};
    EXPECT_FALSE(awaitTask(printing.printDirect(gone, QStringLiteral("标签打印"), qtPrintingTestLabel(),
                                                qtPrintingTestPdf({QSizeF(70, 40)}))));
}

TEST_F(QtTagLabelPrintingTest, ThePrintDialogPrintsWhenAcceptedAndNothingWhenClosed) {
    QtTagLabelPrinting printing;
    QWidget window;
    window.resize(400, 300);
    window.show();
    const QString target = dir.filePath(QStringLiteral("dialog.pdf"));
    const QByteArray pdf = qtPrintingTestPdf({QSizeF(70, 40), QSizeF(70, 40)});

    for (const bool accept : {false, true}) {
        QCoro::Task<bool> job =
            printing.printWithDialog(QStringLiteral("标签打印"), qtPrintingTestLabel(), pdf, &window);
        std::optional<bool> answer;
        auto run = [&answer](QCoro::Task<bool> task) -> QCoro::Task<> { answer = co_await std::move(task); };
        QCoro::Task<> running = run(std::move(job));
        QPrintDialog* dialog = nullptr;
        // The dialog of this print (the one closed before may linger until deleted).
        ASSERT_TRUE(waitUntil([&] {
            dialog = nullptr;
            for (QPrintDialog* shown :
                 window.findChildren<QPrintDialog*>(QStringLiteral("tagLabelPrintDialog")))
                if (shown->isVisible())
                    dialog = shown;
            return dialog != nullptr;
        }));
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("标签打印"));
        if (accept) {
            // As if "Print to File (PDF)" had been chosen.
            dialog->printer()->setOutputFormat(QPrinter::PdfFormat);
            dialog->printer()->setOutputFileName(target);
            dialog->done(QDialog::Accepted);
        } else {
            dialog->done(QDialog::Rejected);
        }
        ASSERT_TRUE(waitUntil([&] { return answer.has_value(); }));
        EXPECT_EQ(*answer, accept);
        EXPECT_EQ(QFile::exists(target), accept);
        awaitTask(std::move(running));
    }
    QPdfDocument printed;
    load(printed, QStringLiteral("dialog.pdf"));
    EXPECT_EQ(printed.pageCount(), 2);
    EXPECT_NEAR(printed.pagePointSize(0).width(), 70 * PdfPageFormat::mm, 1.0);
}

}  // namespace
