#pragma once

#include "utils/json_value.h"
#include "utils/print/pdf_page_format.h"

#include <QList>
#include <QString>
#include <memory>
#include <optional>
#include <utility>

class AppPreferences;

// One paper of the print dialogs: its name, label and page format as defined.
struct PrintPaper {
    QString name;
    QString label;
    PdfPageFormat format;
};

// The paper and orientation chosen for one kind of document.
class PrintPaperSettings {
public:
    QString paperSize = QStringLiteral("a4");
    QString orientation = QStringLiteral("portrait");

    // "a3", "a4", "a5", "a4_half", "a4_third", "letter", in this order.
    static const QList<PrintPaper>& papers();
    // Label → format as defined (not turned), in table order: the print preview's choices.
    static QList<std::pair<QString, PdfPageFormat>> previewFormats();

    // The paper's format turned to the orientation. Throws ArgumentError for a paper
    // outside the table.
    PdfPageFormat format() const;
    bool landscape() const { return orientation == u"landscape"; }
    // {"paper_size", "orientation"}
    JsonObject selection() const;
    // The selection with "width_mm" and "height_mm" of the format.
    JsonObject projection() const;
    // The paper whose portrait size matches the format's within 0.01 pt, or none. Without
    // `landscape`, the orientation follows the format's shape.
    static std::optional<PrintPaperSettings> fromFormat(const PdfPageFormat& format,
                                                        std::optional<bool> landscape = std::nullopt);

    bool operator==(const PrintPaperSettings&) const = default;
};

// The last paper chosen per scope (a template code or a document profile), kept in the
// preferences store under "print_paper_v1_" + scope as JSON text.
class PrintPaperPreferences {
public:
    explicit PrintPaperPreferences(AppPreferences& store) : _store(store) {}

    // The app's preferences store; throws StateError before start-up opened it.
    static PrintPaperPreferences load();

    static QString key(const QString& scope) { return QStringLiteral("print_paper_v1_") + scope; }
    // The stored choice; A4 portrait for anything missing or unusable.
    PrintPaperSettings read(const QString& scope) const;
    PrintPaperSettings select(const QString& scope, const std::optional<QString>& orientation,
                              const std::optional<QString>& paperSize) const;
    // Whether the choice reached the store's file; a failed write leaves the store as it was.
    bool save(const QString& scope, const PrintPaperSettings& settings);

private:
    AppPreferences& _store;
};
