#pragma once

#include "services/sse/sse_event_manager.h"

#include <QColor>
#include <QString>
#include <QWidget>
#include <memory>

class AppClock;
class AppTimer;

// How a health shows: its name (in the key "sse-health-<name>"), colour and label.
struct SseHealthPresentation {
    QString name;
    QRgb colour;
    QString label;
};
const SseHealthPresentation& sseHealthPresentation(SseConnectionHealth health);

// The stream's health as a coloured dot with the label as accessible name and tooltip.
// The tooltip opens after 100 ms of hovering, or, with tapToShowTooltip, only when the
// dot is clicked or long-pressed.
class SseConnectionHealthIndicator : public QWidget {
    Q_OBJECT
public:
    static constexpr int boxSize = 28;
    static constexpr int dotSize = 9;

    explicit SseConnectionHealthIndicator(bool tapToShowTooltip, QWidget* parent = nullptr);
    SseConnectionHealthIndicator(bool tapToShowTooltip, AppClock& clock, QWidget* parent = nullptr);
    ~SseConnectionHealthIndicator() override;

    void setStatus(const SseConnectionStatus& status);
    SseConnectionHealth health() const { return _health; }
    const SseHealthPresentation& presentation() const { return sseHealthPresentation(_health); }

    QSize sizeHint() const override { return {boxSize, boxSize}; }

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void showLabel();
    void hideLabel();

    AppClock& _clock;
    bool _tapToShowTooltip;
    SseConnectionHealth _health = SseConnectionHealth::yellow;
    std::unique_ptr<AppTimer> _hoverTimer;
    std::unique_ptr<AppTimer> _longPressTimer;
};

// The indicator while `visible` holds, else an empty, zero-sized element.
class SseConnectionHealthVisibility : public QWidget {
    Q_OBJECT
public:
    explicit SseConnectionHealthVisibility(bool tapToShowTooltip, QWidget* parent = nullptr);
    SseConnectionHealthVisibility(bool tapToShowTooltip, AppClock& clock, QWidget* parent = nullptr);

    void setShown(bool visible);
    void setStatus(const SseConnectionStatus& status) { _indicator->setStatus(status); }
    bool isShown() const { return _shown; }
    SseConnectionHealthIndicator* indicator() const { return _indicator; }

private:
    SseConnectionHealthIndicator* _indicator;
    bool _shown = true;
};
