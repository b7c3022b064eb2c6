#pragma once

#include "utils/app_text_styles.h"

#include <QColor>
#include <QMargins>
#include <QPoint>
#include <QPointF>
#include <QSize>
#include <chrono>
#include <optional>

// The box of a tooltip: its ground, border, corners and shadow.
struct TooltipDecoration {
    QColor color;
    QColor borderColor;  // invalid: no border
    double radius = 4;
    bool shadow = false;
    bool operator==(const TooltipDecoration&) const = default;
};

// A tooltip style; every field may be empty and is then taken from the style below it.
struct TooltipStyle {
    std::optional<double> verticalOffset;
    std::optional<QMargins> padding;  // inner spacing
    std::optional<QMargins> margin;   // outer margin
    std::optional<bool> preferBelow;
    std::optional<TooltipDecoration> decoration;
    std::optional<std::chrono::milliseconds> waitDuration;
    std::optional<std::chrono::milliseconds> showDuration;
    std::optional<TextStyle> textStyle;
    std::optional<double> maxWidth;

    // This style with every empty field taken from `base`.
    TooltipStyle mergedOver(const TooltipStyle& base) const;
};

// What a lazy tooltip uses, every field settled.
struct ResolvedTooltipStyle {
    QMargins padding;
    QMargins margin;
    TooltipDecoration decoration;
    TextStyle textStyle;
    double verticalOffset = 24;
    bool preferBelow = true;
    std::chrono::milliseconds waitDuration{0};
    std::chrono::milliseconds showDuration{1500};
    std::chrono::milliseconds hoverShowDuration{200};
    std::optional<double> maxWidth;
};

namespace lazy_tooltip {

// The style every tooltip of the app stands on: the toolkit's standard tooltip with the app
// theme's wait of 100 ms over it.
TooltipStyle ambientStyle();
// The style over the ambient one (field by field), then the fallbacks of empty fields.
ResolvedTooltipStyle resolveStyle(const TooltipStyle& ambient, const std::optional<TooltipStyle>& own,
                                  std::optional<std::chrono::milliseconds> hoverShowDuration);
// The desktop form of the adaptive lazy tooltip without a style of its own: 6 inside, 300 ms wait.
TooltipStyle adaptiveDesktopStyle();
// The fixed style of the mobile twin: 8/4 inside, dark box, wait zero, prefer below.
TooltipStyle mobileStyle();

// Top-left corner of a `box` in an overlay of `overlay` size, anchored at `anchor`: below
// when it fits there and not above (or as preferred when both or neither fit), 10 from the
// edges, centred when the overlay is at most 20 wider than the box.
QPoint placeTooltip(QSize overlay, QSize box, QPointF anchor, double verticalOffset, bool preferBelow);

}  // namespace lazy_tooltip
