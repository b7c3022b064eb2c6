#pragma once

#include <QFont>
#include <QString>

// Which CJK font every PDF text uses. A setting, because each platform ships its own:
// WenQuanYi Micro Hei on Linux (its text layer copies and searches correctly), Microsoft
// YaHei on Windows. TARNO_PDF_FONT_FAMILY names another family, TARNO_PDF_FONT_FILE a
// font file to load first.
struct PdfFontSettings {
    QString family;
    QString file;

    static PdfFontSettings defaults();
    static PdfFontSettings fromEnvironment();
};

// The regular and the bold font of one document.
class PdfFonts {
public:
    // Loads the font file when one is set. Throws StateError when the family is not installed.
    static PdfFonts load(const PdfFontSettings& settings = PdfFontSettings::fromEnvironment());

    QFont regular(double pointSize) const;
    QFont bold(double pointSize) const;
    const QString& family() const { return _family; }

private:
    QString _family;
};
