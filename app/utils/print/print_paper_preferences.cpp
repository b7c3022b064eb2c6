#include "utils/print/print_paper_preferences.h"

#include "utils/app_preferences.h"
#include "utils/errors.h"
#include "utils/json_reader.h"
#include "utils/json_writer.h"

#include <cmath>

const QList<PrintPaper>& PrintPaperSettings::papers() {
    static const QList<PrintPaper> table = [] {
        const double mm = PdfPageFormat::mm;
        return QList<PrintPaper>{
            {QStringLiteral("a3"), QStringLiteral("A3"), PdfPageFormat::a3()},
            {QStringLiteral("a4"), QStringLiteral("A4"), PdfPageFormat::a4()},
            {QStringLiteral("a5"), QStringLiteral("A5"), PdfPageFormat::a5()},
            {QStringLiteral("a4_half"), QStringLiteral("A4 (1/2)"),
             PdfPageFormat{210 * mm, 148.5 * mm, 0, 0, 0, 0}},
            {QStringLiteral("a4_third"), QStringLiteral("A4 (1/3)"),
             PdfPageFormat{210 * mm, 99 * mm, 0, 0, 0, 0}},
            {QStringLiteral("letter"), QStringLiteral("Letter"), PdfPageFormat::letter()},
        };
    }();
    return table;
}

QList<std::pair<QString, PdfPageFormat>> PrintPaperSettings::previewFormats() {
    QList<std::pair<QString, PdfPageFormat>> out;
    for (const PrintPaper& paper : papers())
        out.append({paper.label, paper.format});
    return out;
}

PdfPageFormat PrintPaperSettings::format() const {
    for (const PrintPaper& paper : papers()) {
        if (paper.name == paperSize)
            return landscape() ? paper.format.landscape() : paper.format.portrait();
    }
    throw ArgumentError(QStringLiteral("Unknown paper size: ") + paperSize);
}

JsonObject PrintPaperSettings::selection() const {
    return JsonObject{{QStringLiteral("paper_size"), paperSize},
                      {QStringLiteral("orientation"), orientation}};
}

JsonObject PrintPaperSettings::projection() const {
    JsonObject out = selection();
    const PdfPageFormat f = format();
    out.insert(QStringLiteral("width_mm"), f.width / PdfPageFormat::mm);
    out.insert(QStringLiteral("height_mm"), f.height / PdfPageFormat::mm);
    return out;
}

std::optional<PrintPaperSettings> PrintPaperSettings::fromFormat(const PdfPageFormat& format,
                                                                 std::optional<bool> landscape) {
    const PdfPageFormat given = format.portrait();
    for (const PrintPaper& paper : papers()) {
        const PdfPageFormat candidate = paper.format.portrait();
        if (std::fabs(candidate.width - given.width) < 0.01 &&
            std::fabs(candidate.height - given.height) < 0.01) {
            const bool wide = landscape ? *landscape : format.width > format.height;
            return PrintPaperSettings{paper.name,
                                      wide ? QStringLiteral("landscape") : QStringLiteral("portrait")};
        }
    }
    return std::nullopt;
}

PrintPaperPreferences PrintPaperPreferences::load() {
    return PrintPaperPreferences(AppSp::presf());
}

PrintPaperSettings PrintPaperPreferences::read(const QString& scope) const {
    try {
        const std::optional<QString> text = _store.getString(key(scope));
        if (!text)
            return {};
        const JsonValue value = JsonReader::parse(QStringView(*text));
        const QString* paper = value[u"paper_size"].asString();
        const QString* orientation = value[u"orientation"].asString();
        if (!value.isObject() || !paper || !orientation)
            return {};
        if (*orientation != u"portrait" && *orientation != u"landscape")
            return {};
        for (const PrintPaper& p : PrintPaperSettings::papers()) {
            if (p.name == *paper)
                return PrintPaperSettings{*paper, *orientation};
        }
    } catch (...) {
        // An unreadable choice falls back to the default.
    }
    return {};
}

PrintPaperSettings PrintPaperPreferences::select(const QString& scope,
                                                 const std::optional<QString>& orientation,
                                                 const std::optional<QString>& paperSize) const {
    PrintPaperSettings settings = read(scope);
    if (paperSize)
        settings.paperSize = *paperSize;
    if (orientation)
        settings.orientation = *orientation;
    return settings;
}

bool PrintPaperPreferences::save(const QString& scope, const PrintPaperSettings& settings) {
    const QString k = key(scope);
    const std::optional<QString> before = _store.getString(k);
    bool written = false;
    try {
        written = _store.setString(k, JsonWriter::write(settings.selection()));
    } catch (...) {
        written = false;
    }
    if (written)
        return true;
    // Put back what the store held, so that reads do not see the unsaved choice.
    try {
        if (before)
            _store.setString(k, *before);
        else
            _store.remove(k);
    } catch (...) {
    }
    return false;
}
