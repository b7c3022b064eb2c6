#include "utils/print/pdf_page_format.h"

#include "utils/errors.h"

#include <cmath>
#include <utility>

PdfPageFormat PdfPageFormat::a3() {
    const double m = 2.0 * cm;
    return {29.7 * cm, 42 * cm, m, m, m, m};
}

PdfPageFormat PdfPageFormat::a4() {
    const double m = 2.0 * cm;
    return {21.0 * cm, 29.7 * cm, m, m, m, m};
}

PdfPageFormat PdfPageFormat::a5() {
    const double m = 2.0 * cm;
    return {14.8 * cm, 21.0 * cm, m, m, m, m};
}

PdfPageFormat PdfPageFormat::letter() {
    return {8.5 * inch, 11.0 * inch, inch, inch, inch, inch};
}

PdfPageFormat PdfPageFormat::landscape() const {
    if (width >= height)
        return *this;
    PdfPageFormat turned = *this;
    std::swap(turned.width, turned.height);
    return turned;
}

PdfPageFormat PdfPageFormat::portrait() const {
    if (height >= width)
        return *this;
    PdfPageFormat turned = *this;
    std::swap(turned.width, turned.height);
    return turned;
}

double pdfUnitFactor(const QString& unit) {
    const QString u = unit.toLower();
    if (u == u"mm")
        return PdfPageFormat::mm;
    if (u == u"cm")
        return PdfPageFormat::cm;
    if (u == u"in" || u == u"inch")
        return PdfPageFormat::inch;
    if (u == u"pt" || u == u"point")
        return PdfPageFormat::point;
    return 0;
}

namespace {

PdfPageFormat pdfPageFormatNamed(const QString& lowerName) {
    const PdfPageFormat a4 = PdfPageFormat::a4();
    if (lowerName == u"a3")
        return PdfPageFormat::a3();
    if (lowerName == u"a5")
        return PdfPageFormat::a5();
    if (lowerName == u"a4_half")
        return {a4.width, a4.height / 2, 0, 0, 0, 0};
    if (lowerName == u"a4_third")
        return {a4.width, 99 * PdfPageFormat::mm, 0, 0, 0, 0};
    if (lowerName == u"roll_80mm") {
        const double m = 5 * PdfPageFormat::mm;
        return {80 * PdfPageFormat::mm, PdfPageFormat::infinity, m, m, m, m};
    }
    return a4;
}

bool pdfPageFormatKnownSize(const QString& lowerName) {
    static const QStringList names{QStringLiteral("a3"),       QStringLiteral("a4"),
                                   QStringLiteral("a5"),       QStringLiteral("a4_half"),
                                   QStringLiteral("a4_third"), QStringLiteral("roll_80mm")};
    return names.contains(lowerName);
}

std::optional<double> pdfPageFormatNumber(const JsonObject& settings, QStringView key) {
    const JsonValue* v = settings.find(key);
    if (!v || v->isNull())
        return std::nullopt;
    return v->toNumber().toDouble();  // a value that is not a number fails the reading
}

std::optional<QString> pdfPageFormatText(const JsonObject& settings, QStringView key) {
    const JsonValue* v = settings.find(key);
    if (!v || v->isNull())
        return std::nullopt;
    if (const QString* s = v->asString())
        return *s;
    if (const JsonNumber* n = v->asNumber())
        return n->text();
    if (v->isBool())
        return v->toBool() ? QStringLiteral("true") : QStringLiteral("false");
    return v->toString();  // containers: a type failure
}

const JsonObject& pdfPageFormatEmpty() {
    static const JsonObject empty;
    return empty;
}

}  // namespace

PdfPageFormat parsePageFormat(const QString& size, bool landscape) {
    const PdfPageFormat format = pdfPageFormatNamed(size.toLower());
    return landscape ? format.landscape() : format.portrait();
}

PdfPageFormat resolveTemplatePageFormat(const JsonValue& templateObject, bool strict) {
    const JsonValue& settingsValue = templateObject[u"pageSettings"];
    const JsonObject& settings = settingsValue.isNull() ? pdfPageFormatEmpty() : settingsValue.toObject();
    const std::optional<double> width = pdfPageFormatNumber(settings, u"width");
    const std::optional<double> height = pdfPageFormatNumber(settings, u"height");
    const std::optional<QString> orientationText = pdfPageFormatText(settings, u"orientation");
    const QString orientation = orientationText ? orientationText->toLower() : QString();

    if (!width && !height) {
        const std::optional<QString> size = pdfPageFormatText(settings, u"size");
        if (!size || size->isEmpty()) {
            if (strict)
                throw FormatException(QStringLiteral("Template pageSettings must define a size"));
            return PdfPageFormat::a4().portrait();
        }
        if (strict && !pdfPageFormatKnownSize(size->toLower()))
            throw FormatException(QStringLiteral("Unsupported template page size: ") + *size);
        return parsePageFormat(*size, orientation == u"landscape");
    }
    if (width && height && *width > 0 && *height > 0) {
        const QString unit = pdfPageFormatText(settings, u"unit").value_or(QStringLiteral("mm")).toLower();
        const double factor = pdfUnitFactor(unit);
        if (factor == 0)
            throw FormatException(QStringLiteral("Unsupported page size unit: ") + unit);
        const PdfPageFormat format{*width * factor, *height * factor, 0, 0, 0, 0};
        if (orientation == u"landscape")
            return format.landscape();
        if (orientation == u"portrait")
            return format.portrait();
        return format;
    }
    throw FormatException(QStringLiteral("pageSettings.width and pageSettings.height must both be positive"));
}

PdfMargins resolvePageMargins(const JsonValue& pageSettingsValue) {
    const JsonObject& settings =
        pageSettingsValue.isNull() ? pdfPageFormatEmpty() : pageSettingsValue.toObject();
    const QString unit = (pdfPageFormatText(settings, u"marginUnit")
                              .value_or(pdfPageFormatText(settings, u"unit").value_or(QStringLiteral("mm"))))
                             .toLower();
    const double factor = pdfUnitFactor(unit);
    if (factor == 0)
        throw FormatException(QStringLiteral("Unsupported page margin unit: ") + unit);
    if (const JsonValue* all = settings.find(u"margin"); all && !all->isNull()) {
        const double m = all->toNumber().toDouble() * factor;
        return {m, m, m, m};
    }
    return {pdfPageFormatNumber(settings, u"marginLeft").value_or(0) * factor,
            pdfPageFormatNumber(settings, u"marginTop").value_or(0) * factor,
            pdfPageFormatNumber(settings, u"marginRight").value_or(0) * factor,
            pdfPageFormatNumber(settings, u"marginBottom").value_or(0) * factor};
}
