#include "components/desktop/product/tag/tag_label_qt_printing.h"

#include "utils/errors.h"
#include "utils/print/pdf_page_format.h"

#include <QBuffer>
#include <QCoroSignal>
#include <QImage>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfDocument>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// The printer's page: the label's size, no margins, the whole page drawable.
void qtTagLabelSetUpPage(QPrinter& printer, const PdfPageFormat& format, const QSizeF& firstPagePoints) {
    const double width =
        format.width > 0 && std::isfinite(format.width) ? format.width : firstPagePoints.width();
    const double height =
        format.height > 0 && std::isfinite(format.height) ? format.height : firstPagePoints.height();
    if (width <= 0 || height <= 0)
        return;
    const QPageLayout::Orientation orientation =
        width > height ? QPageLayout::Landscape : QPageLayout::Portrait;
    // A page size is given portrait; the orientation turns it.
    const QSizeF portrait(std::min(width, height), std::max(width, height));
    printer.setFullPage(true);
    printer.setPageLayout(QPageLayout(QPageSize(portrait, QPageSize::Point, QString(), QPageSize::ExactMatch),
                                      orientation, QMarginsF(0, 0, 0, 0), QPageLayout::Point));
}

}  // namespace

TagLabelPrinting::Capabilities QtTagLabelPrinting::capabilities() const {
    return Capabilities{true, true, true};
}

std::vector<TagLabelPrinter> QtTagLabelPrinting::printers() {
    std::vector<TagLabelPrinter> list;
    for (const QPrinterInfo& info : QPrinterInfo::availablePrinters()) {
        if (info.isNull())
            continue;
        TagLabelPrinter printer;
        printer.url = info.printerName();
        printer.name = info.description().isEmpty() ? info.printerName() : info.description();
        printer.isDefault = info.isDefault();
        printer.available = info.state() != QPrinter::Error;
        list.push_back(printer);
    }
    return list;
}

bool QtTagLabelPrinting::printPages(QPrinter& printer, const QByteArray& pdf, const QString& jobName,
                                    const PdfPageFormat& format) {
    QByteArray bytes = pdf;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument document;
    document.load(&buffer);
    if (document.status() != QPdfDocument::Status::Ready || document.pageCount() < 1)
        throw StateError(QStringLiteral("标签 PDF 无法读取"));
    printer.setDocName(jobName);
    qtTagLabelSetUpPage(printer, format, document.pagePointSize(0));
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    for (int page = 0; page < document.pageCount(); ++page) {
        if (page > 0) {
            if (!std::isfinite(format.height))
                qtTagLabelSetUpPage(printer, format, document.pagePointSize(page));
            if (!printer.newPage()) {
                painter.end();
                return false;
            }
        }
        const QRect target = painter.viewport();
        const QSizeF points = document.pagePointSize(page);
        if (points.isEmpty() || target.isEmpty())
            continue;
        const double scale = std::min(target.width() / points.width(), target.height() / points.height());
        const QSize size(std::max(1, int(std::lround(points.width() * scale))),
                         std::max(1, int(std::lround(points.height() * scale))));
        const QImage image = document.render(page, size);
        painter.drawImage(QRect(target.topLeft(), size), image);
    }
    return painter.end();
}

QCoro::Task<bool> QtTagLabelPrinting::printDirect(TagLabelPrinter printer, QString jobName,
                                                  PdfPageFormat format, QByteArray pdf) {
    // Qt would quietly print to the default printer (or nowhere) for a name it does not know.
    const QPrinterInfo info = QPrinterInfo::printerInfo(printer.url);
    if (info.isNull())
        co_return false;
    QPrinter device(info, QPrinter::HighResolution);
    co_return printPages(device, pdf, jobName, format);
}

QCoro::Task<bool> QtTagLabelPrinting::printWithDialog(QString jobName, PdfPageFormat format, QByteArray pdf,
                                                      QWidget* context) {
    auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
    printer->setDocName(jobName);
    QPointer<QPrintDialog> dialog(new QPrintDialog(printer.get(), context));
    dialog->setObjectName(QStringLiteral("tagLabelPrintDialog"));
    dialog->setWindowTitle(jobName);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    const int result = co_await qCoro(dialog.data(), &QDialog::finished);
    if (result != QDialog::Accepted)
        co_return false;
    co_return printPages(*printer, pdf, jobName, format);
}
