#include "utils/print/pdf_fonts.h"

#include "utils/errors.h"

#include <QFontDatabase>
#include <QtGlobal>

PdfFontSettings PdfFontSettings::defaults() {
#ifdef Q_OS_WIN
    return {QStringLiteral("Microsoft YaHei"), QString()};
#else
    return {QStringLiteral("WenQuanYi Micro Hei"), QString()};
#endif
}

PdfFontSettings PdfFontSettings::fromEnvironment() {
    PdfFontSettings settings = defaults();
    const QString family = qEnvironmentVariable("TARNO_PDF_FONT_FAMILY");
    if (!family.isEmpty())
        settings.family = family;
    settings.file = qEnvironmentVariable("TARNO_PDF_FONT_FILE");
    return settings;
}

PdfFonts PdfFonts::load(const PdfFontSettings& settings) {
    PdfFonts fonts;
    fonts._family = settings.family;
    if (!settings.file.isEmpty()) {
        const int id = QFontDatabase::addApplicationFont(settings.file);
        if (id < 0)
            throw StateError(QStringLiteral("PDF font file cannot be loaded: ") + settings.file);
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        if (fonts._family.isEmpty() && !families.isEmpty())
            fonts._family = families.first();
    }
    if (!QFontDatabase::families().contains(fonts._family))
        throw StateError(QStringLiteral("PDF font is not installed: ") + fonts._family);
    return fonts;
}

QFont PdfFonts::regular(double pointSize) const {
    QFont font(_family);
    font.setPointSizeF(pointSize);
    font.setKerning(false);
    // Unhinted advances: the text layer's glyph positions then match the embedded font's
    // widths, so that viewers copy and search whole words.
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

QFont PdfFonts::bold(double pointSize) const {
    QFont font = regular(pointSize);
    font.setBold(true);
    return font;
}
