#pragma once

#include "components/desktop/product/tag/tag_label_print_service.h"

#include <QString>

class QPrinter;

// The machine's printers through Qt Print Support: the printers Qt knows, direct printing
// to one of them and the system print dialog. The label PDF is drawn page by page as
// images at the printer's resolution, on pages of the label's own size.
class QtTagLabelPrinting : public TagLabelPrinting {
public:
    Capabilities capabilities() const override;
    // Every printer Qt knows; one in an error state is listed as not available.
    std::vector<TagLabelPrinter> printers() override;
    // False when the printer is not known (never falls back to another one) or cannot start.
    QCoro::Task<bool> printDirect(TagLabelPrinter printer, QString jobName, PdfPageFormat format,
                                  QByteArray pdf) override;
    // The system print dialog over `context`; false when closed without printing.
    QCoro::Task<bool> printWithDialog(QString jobName, PdfPageFormat format, QByteArray pdf,
                                      QWidget* context) override;

    // Sets the printer's page to `format` without margins and draws every page of `pdf`
    // on it, scaled to fit. A format of infinite height (roll paper) takes the height of
    // each PDF page. Throws StateError when the PDF cannot be read; false when the printer
    // cannot start.
    static bool printPages(QPrinter& printer, const QByteArray& pdf, const QString& jobName,
                           const PdfPageFormat& format);
};
