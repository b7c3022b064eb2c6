#pragma once

#include "utils/json_value.h"

#include <QString>
#include <limits>

// A page in PDF points (1/72 inch); the height is infinite for roll paper.
struct PdfPageFormat {
    double width = 0;
    double height = 0;
    double marginTop = 0;
    double marginBottom = 0;
    double marginLeft = 0;
    double marginRight = 0;

    static constexpr double point = 1.0;
    static constexpr double inch = 72.0;
    static constexpr double cm = 72.0 / 2.54;
    static constexpr double mm = 72.0 / 25.4;
    static constexpr double infinity = std::numeric_limits<double>::infinity();

    static PdfPageFormat a3();
    static PdfPageFormat a4();
    static PdfPageFormat a5();
    static PdfPageFormat letter();

    PdfPageFormat landscape() const;
    PdfPageFormat portrait() const;
    bool operator==(const PdfPageFormat&) const = default;
};

// Left, top, right and bottom margins of a label page, in points.
struct PdfMargins {
    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;
    bool operator==(const PdfMargins&) const = default;
};

// Multi-page documents use these margins whatever the page format says.
struct PdfDocumentMargins {
    static constexpr double horizontal = 6 * PdfPageFormat::mm;
    static constexpr double vertical = 10 * PdfPageFormat::mm;
};

// The named template sizes ("a3", "a4", "a5", "a4_half", "a4_third", "roll_80mm"),
// looked up lower-cased; any other name gives A4. Turned by the orientation rule.
PdfPageFormat parsePageFormat(const QString& size, bool landscape);
// The page format a template's "pageSettings" describe. Throws FormatException with the
// fixed messages when the settings are unusable; strict readings also refuse a missing
// or unknown size.
PdfPageFormat resolveTemplatePageFormat(const JsonValue& templateObject, bool strict = false);
// The margins of a label page from its "pageSettings". Throws FormatException for an
// unknown unit.
PdfMargins resolvePageMargins(const JsonValue& pageSettings);
// Points per unit of a length unit ("mm", "cm", "in", "inch", "pt", "point"; any case),
// or 0 for an unknown unit.
double pdfUnitFactor(const QString& unit);
