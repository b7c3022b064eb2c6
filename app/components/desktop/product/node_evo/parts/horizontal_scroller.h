#pragma once

#include <QAbstractButton>
#include <QVector>
#include <QWidget>
#include <chrono>
#include <functional>

class AppClock;
class ClockTween;

// Where an arrow click takes the strip: one step of items forward or back, within the ends.
double horizontalScrollerTarget(double offset, double maxOffset, double itemWidth, double gap, int step,
                                bool forward);

// An arrow button of a scrolling strip: a chevron of 12 × scale; runs its action only when enabled.
class ControlButton : public QAbstractButton {
    Q_OBJECT
public:
    enum class Icon { left, right };
    ControlButton(Icon icon, bool enabled, std::function<void()> action, double scale = 1.0,
                  QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Icon _icon;
    double _scale;
};

// A strip of items that scrolls sideways, with arrows over its ends that move it a number of
// items at a time. Items are built as they come into view.
class HorizontalScroller : public QWidget {
    Q_OBJECT
public:
    using ItemBuilder = std::function<QWidget*(int index, QWidget* parent)>;
    // Given whether the arrow is enabled and its action.
    using ControlBuilder =
        std::function<QWidget*(bool enabled, std::function<void()> action, QWidget* parent)>;

    struct Options {
        int count = 0;
        ItemBuilder builder;
        int step = 1;
        double itemWidth = 0;
        double gap = 0;
        double height = 0;
        ControlBuilder leftControl;
        ControlBuilder rightControl;
    };
    static constexpr std::chrono::milliseconds scrollDuration{300};

    HorizontalScroller(Options options, AppClock& clock, QWidget* parent = nullptr);
    ~HorizontalScroller() override;

    // A change of count or step shows the right arrow again by the first-display rule.
    void setCount(int count);
    void setStep(int step);

    double offset() const { return _offset; }
    double maxOffset() const;
    // Jumps there (the ends clamp), as a drag or the wheel would.
    void jumpTo(double offset);
    void scrollForward();
    void scrollBackward();
    bool leftShown() const { return _left; }
    bool rightShown() const { return _right; }
    // The item once built; none before it came into view.
    QWidget* builtItem(int index) const;
    int builtCount() const;
    QWidget* leftArrow() const { return _leftArrow; }
    QWidget* rightArrow() const { return _rightArrow; }
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void moved(double offset);
    void animateTo(double target);
    void layoutItems();
    void updateArrows();
    double contentWidth() const;

    Options _options;
    AppClock& _clock;
    QWidget* _content;
    QVector<QWidget*> _items;
    QWidget* _leftArrow = nullptr;
    QWidget* _rightArrow = nullptr;
    ClockTween* _tween;
    double _from = 0;
    double _to = 0;
    double _offset = 0;
    bool _left = false;
    bool _right = false;
};
