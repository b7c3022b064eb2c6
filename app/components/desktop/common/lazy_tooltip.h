#pragma once

#include "components/desktop/common/lazy_tooltip_logic.h"

#include <QPointer>
#include <QWidget>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class AppClock;
class AppTimer;
class ClockTween;
class LazyTooltipOverlay;
class QGraphicsOpacityEffect;
class WorkspaceControlState;

// What the owner gives a lazy tooltip.
struct LazyTooltipConfig {
    // The content, made only when the tooltip is about to appear; it is given the target
    // (the tooltip moves the content into its box). Null: no tooltip this time.
    std::function<QWidget*(QWidget* target)> builder;
    std::optional<TooltipStyle> style;
    bool useMousePosition = false;
    // The content can be used: leaving it or pressing elsewhere closes it only after
    // hoverShowDuration.
    bool interactive = false;
    std::optional<std::chrono::milliseconds> hoverShowDuration;
};

// A hover tooltip over `child` whose content is built only when it is about to show. At most
// one lazy tooltip is visible at a time: a newer one conceals the older ones, which come back
// when it is gone. It opens only while its workspace page or dialog is interactive and
// closes at once when that ends. The box lies in the window's pop-up layer and never takes
// the focus.
class LazyTooltip : public QWidget {
    Q_OBJECT
public:
    LazyTooltip(LazyTooltipConfig config, QWidget* child, AppClock& clock, QWidget* parent = nullptr);
    ~LazyTooltip() override;

    void setConfig(LazyTooltipConfig config);
    const LazyTooltipConfig& config() const { return _config; }
    QWidget* child() const { return _child.data(); }
    ResolvedTooltipStyle resolvedStyle() const;

    // Closes every open lazy tooltip of the app at once; false when none was open.
    static bool dismissAllToolTips();
    // Shows the tooltip now; true when one was made or revealed, false when the control may
    // not act or the tooltip was open already (its fade-in then resumes).
    bool ensureTooltipVisible();
    // The control stopped being interactive: close at once.
    void concealWorkspaceControl();

    // Pointer hooks (the event filter calls them; tests may too). Positions are global.
    void handlePointerEnter(std::optional<QPointF> globalPos = std::nullopt);
    void handlePointerMove(QPointF globalPos);
    void handleMouseExit(bool fromTooltip = false, bool immediately = false);
    void handleLongPress();
    void handleTooltipEnter();
    void handleTooltipExit();

    // Without a mouse, tooltips open only by long press and never conceal one another.
    void setMouseConnected(bool connected);
    bool mouseConnected() const { return _mouseIsConnected; }

    // For tests and the gallery.
    bool hasEntry() const;
    bool concealed() const { return _isConcealed; }
    bool closing() const { return _forceRemoval; }
    double opacity() const;
    QWidget* tooltipBox() const;
    WorkspaceControlState* controlState() const { return _ws; }

protected:
    // The mobile twin: fixed style, its own registry, no interactive mode.
    struct MobileTwin {};
    LazyTooltip(MobileTwin, LazyTooltipConfig config, QWidget* child, AppClock& clock, QWidget* parent);

    bool eventFilter(QObject* watched, QEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    friend class LazyTooltipRegistry;
    bool createNewEntry();
    void concealTooltip();
    void revealTooltip();
    void dismissTooltip(bool immediately);
    void removeEntry();
    void startCloseTimer(std::chrono::milliseconds delay);
    void startFadeOut();
    void onFadeFinished();
    void updateAppFilter();
    bool insideTarget(const QWidget* widget) const;
    bool insideBox(QPointF globalPos) const;

    LazyTooltipConfig _config;
    AppClock& _clock;
    QPointer<QWidget> _child;
    WorkspaceControlState* _ws;
    ClockTween* _fade;
    // Lies in the window, which may delete it first.
    QPointer<LazyTooltipOverlay> _entry;
    std::unique_ptr<AppTimer> _closeTimer;
    std::unique_ptr<AppTimer> _showTimer;
    std::unique_ptr<AppTimer> _pressTimer;
    bool _pressActivated = false;
    std::optional<QPointF> _lastHoverPosition;
    bool _pointerInTooltip = false;
    bool _mouseIsConnected = true;
    bool _isConcealed = false;
    bool _forceRemoval = false;
    bool _hovered = false;
    bool _appFilter = false;
    bool _mobile = false;
    QPointF _pressPosition;
};

// The mobile twin of the lazy tooltip: shows on hover and long press with a fixed dark style
// (8 and 4 inside, no wait, below its anchor unless only above fits), keeps its own set of
// open tooltips, and closes 200 ms after the pointer leaves it or its target, or is lifted.
class MaterialLazyTooltip : public LazyTooltip {
    Q_OBJECT
public:
    MaterialLazyTooltip(std::function<QWidget*(QWidget* target)> builder, QWidget* child, AppClock& clock,
                        bool useMousePosition = false, QWidget* parent = nullptr);
};

// The desktop form of the adaptive lazy tooltip: a lazy tooltip whose style, when none is
// given, is 6 inside and a 300 ms wait.
LazyTooltip* makeAdaptiveLazyTooltip(LazyTooltipConfig config, QWidget* child, AppClock& clock,
                                     QWidget* parent = nullptr);

// A plain text tooltip: the toolkit's own tooltip with the message (rich text wins) on `child`.
class AdaptiveTooltip : public QWidget {
    Q_OBJECT
public:
    AdaptiveTooltip(QString message, QString richMessage, QWidget* child, QWidget* parent = nullptr);
    QString shownText() const;
    QWidget* child() const { return _child; }

private:
    QWidget* _child;
};
