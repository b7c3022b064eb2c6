#include "components/desktop/common/lazy_tooltip_logic.h"

#include "utils/theme_provider.h"

#include <algorithm>
#include <cmath>

namespace {

template <class T>
std::optional<T> lazyTooltipPick(const std::optional<T>& own, const std::optional<T>& base) {
    return own ? own : base;
}

constexpr double kLazyTooltipEdge = 10;

}  // namespace

TooltipStyle TooltipStyle::mergedOver(const TooltipStyle& base) const {
    TooltipStyle s;
    s.verticalOffset = lazyTooltipPick(verticalOffset, base.verticalOffset);
    s.padding = lazyTooltipPick(padding, base.padding);
    s.margin = lazyTooltipPick(margin, base.margin);
    s.preferBelow = lazyTooltipPick(preferBelow, base.preferBelow);
    s.decoration = lazyTooltipPick(decoration, base.decoration);
    s.waitDuration = lazyTooltipPick(waitDuration, base.waitDuration);
    s.showDuration = lazyTooltipPick(showDuration, base.showDuration);
    s.textStyle = lazyTooltipPick(textStyle, base.textStyle);
    s.maxWidth = lazyTooltipPick(maxWidth, base.maxWidth);
    return s;
}

namespace lazy_tooltip {

TooltipStyle ambientStyle() {
    TooltipStyle s;
    s.verticalOffset = 24;
    s.padding = QMargins(8, 5, 8, 7);
    s.margin = QMargins();
    s.preferBelow = false;
    s.decoration = TooltipDecoration{QColor(Qt::white), QColor(), 4, true};
    s.waitDuration = std::chrono::milliseconds(100);
    s.showDuration = std::chrono::milliseconds(1500);
    TextStyle caption = ThemeProvider::caption();
    caption.color = ThemeProvider::theme().textPrimary;
    s.textStyle = caption;
    return s;
}

ResolvedTooltipStyle resolveStyle(const TooltipStyle& ambient, const std::optional<TooltipStyle>& own,
                                  std::optional<std::chrono::milliseconds> hoverShowDuration) {
    const TooltipStyle s = own ? own->mergedOver(ambient) : ambient;
    ResolvedTooltipStyle r;
    r.padding = s.padding.value_or(QMargins());
    r.margin = s.margin.value_or(QMargins());
    r.decoration =
        s.decoration.value_or(TooltipDecoration{QColor(Qt::white), QColor(0xE5, 0xE5, 0xE5), 8, false});
    r.textStyle = s.textStyle.value_or(ThemeProvider::body());
    r.verticalOffset = s.verticalOffset.value_or(24);
    r.preferBelow = s.preferBelow.value_or(true);
    r.waitDuration = s.waitDuration.value_or(std::chrono::milliseconds(0));
    r.showDuration = s.showDuration.value_or(std::chrono::milliseconds(1500));
    r.hoverShowDuration = hoverShowDuration.value_or(std::chrono::milliseconds(200));
    r.maxWidth = s.maxWidth;
    return r;
}

TooltipStyle adaptiveDesktopStyle() {
    TooltipStyle s;
    s.padding = QMargins(6, 6, 6, 6);
    s.waitDuration = std::chrono::milliseconds(300);
    return s;
}

TooltipStyle mobileStyle() {
    TooltipStyle s;
    s.padding = QMargins(8, 4, 8, 4);
    s.margin = QMargins();
    s.preferBelow = true;
    s.decoration = TooltipDecoration{QColor(0x61, 0x61, 0x61, 0xE6), QColor(), 4, false};
    TextStyle text = ThemeProvider::caption();
    text.color = QColor(Qt::white);
    s.textStyle = text;
    s.waitDuration = std::chrono::milliseconds(0);
    s.showDuration = std::chrono::milliseconds(1500);
    return s;
}

QPoint placeTooltip(QSize overlay, QSize box, QPointF anchor, double verticalOffset, bool preferBelow) {
    const double W = overlay.width(), H = overlay.height(), w = box.width(), h = box.height();
    const double x = anchor.x(), y = anchor.y(), v = verticalOffset;
    const bool fitsBelow = y + v + h <= H - kLazyTooltipEdge;
    const bool fitsAbove = y - v - h >= kLazyTooltipEdge;
    const bool below = fitsBelow == fitsAbove ? preferBelow : fitsBelow;
    const double top = below ? std::min(y + v, H - kLazyTooltipEdge) : std::max(y - v - h, kLazyTooltipEdge);
    double left;
    if (W - w <= 2 * kLazyTooltipEdge)
        left = (W - w) / 2;
    else
        left = std::clamp(x - w / 2, kLazyTooltipEdge, W - w - kLazyTooltipEdge);
    return QPoint(static_cast<int>(std::lround(left)), static_cast<int>(std::lround(top)));
}

}  // namespace lazy_tooltip
