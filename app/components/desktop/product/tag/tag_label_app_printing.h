#pragma once

#include "components/desktop/product/tag/tag_label_print_service.h"

#include <QString>
#include <memory>
#include <optional>

class BlocProvider;

// The app's label printing, one per app scope: the machine's printers, or a stand-in that
// writes every job as a PDF when the setting "labelPrinterFolder" (TARNO_LABEL_PRINTER_FOLDER)
// names a folder (a machine without printers: the demo run). The service reads the
// signed-in user's "tag_label" templates, the preferences, the unit dictionary, the stock
// path and the server at the moment of each call.
class AppTagLabelPrinting {
public:
    static inline const QString standInPrinterUrl = QStringLiteral("tarno-label-pdf");
    static inline const QString standInPrinterName = QStringLiteral("标签 PDF 打印机");

    // `standInFolder` empty: the machine's printers.
    explicit AppTagLabelPrinting(const QString& standInFolder);
    AppTagLabelPrinting(const AppTagLabelPrinting&) = delete;
    AppTagLabelPrinting& operator=(const AppTagLabelPrinting&) = delete;

    // The current app scope's instance, made on first use from the environment.
    static AppTagLabelPrinting& instance();
    // The folder the environment names for the stand-in printer; empty when none.
    static QString standInFolderFromEnvironment();

    TagLabelPrintService& service() { return *_service; }
    TagLabelPrinting& printing() { return *_printing; }

    // The first of the user's "tag_label" templates as held for editing: an edited layout
    // stays until the user's details are loaded again. Null when the user has none.
    JsonObject* userTemplate(BlocProvider* provider);

private:
    std::unique_ptr<TagLabelPrinting> _printing;
    std::unique_ptr<TagLabelPrintService> _service;
    std::optional<JsonObject> _heldTemplate;
    int _heldRevision = -1;
};
