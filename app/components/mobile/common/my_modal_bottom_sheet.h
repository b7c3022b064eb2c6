#pragma once

#include <QColor>
#include <QCoroFuture>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QFuture>
#include <QPointer>
#include <QPromise>
#include <QWidget>
#include <any>
#include <functional>
#include <memory>
#include <optional>

class QVariantAnimation;

struct MyModalBottomSheetOptions {
    std::optional<QColor> backgroundColor;
    // The sheet's share of the available height; nine sixteenths when absent.
    std::optional<double> perheight;
};

// A modal bottom sheet over the window of the widget that opens it: a dark barrier over
// the window and the sheet sliding up from the bottom edge. A tap on the barrier or a
// drag down closes it without a value; the content closes it with its result through
// `pop`. The result is handed over at once; the sheet slides out and deletes itself.
class ModalBottomSheetRoute : public QWidget {
    Q_OBJECT
public:
    using Builder = std::function<QWidget*(ModalBottomSheetRoute& route)>;

    // Shown at once over `context`'s window.
    ModalBottomSheetRoute(QWidget* context, const Builder& builder, MyModalBottomSheetOptions options);
    ~ModalBottomSheetRoute() override;

    // The route of the sheet that holds `widget`, or null.
    static ModalBottomSheetRoute* of(const QWidget* widget);
    // Where the sheet stands: full width, at most `perheight` (default 0.5625) of the
    // height, its top at height − sheet height × progress.
    static QRect sheetGeometry(QSize available, double progress, std::optional<double> perheight,
                               int preferredHeight);

    // A new share of the height (none: the default), for content that grows while open.
    void setPerheight(std::optional<double> perheight);
    std::optional<double> perheight() const { return _options.perheight; }

    // Closes the sheet with a result; an empty `result` means no value. Later calls do nothing.
    void pop(std::any result = {});
    bool isPopped() const { return _popped; }
    QWidget* sheet() const { return _sheet; }
    QWidget* content() const { return _content; }
    double progress() const { return _progress; }

    // Completes when the sheet is popped (or destroyed unpopped: no value).
    QFuture<void> poppedFuture() const { return _promise->future(); }
    const std::any& result() const { return *_result; }
    std::shared_ptr<std::any> resultSlot() const { return _result; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void relayout();
    void animateTo(double target, int durationMs);

    MyModalBottomSheetOptions _options;
    QWidget* _sheet = nullptr;
    QWidget* _content = nullptr;
    QVariantAnimation* _animation = nullptr;
    double _progress = 0;
    double _dragOffset = 0;
    bool _popped = false;
    std::shared_ptr<std::any> _result = std::make_shared<std::any>();
    std::shared_ptr<QPromise<void>> _promise = std::make_shared<QPromise<void>>();
    // Drag to close: where the press started and when.
    std::optional<QPointF> _dragStart;
    QElapsedTimer _dragClock;
};

// Opens the sheet and gives its result: none when it was dismissed (barrier tap, drag
// down, or popped without a value).
template <class T>
QCoro::Task<std::optional<T>> myModalBottomSheet(ModalBottomSheetRoute::Builder builder, QWidget* context,
                                                 MyModalBottomSheetOptions options = {}) {
    auto* route = new ModalBottomSheetRoute(context, builder, std::move(options));
    const std::shared_ptr<std::any> slot = route->resultSlot();
    QFuture<void> done = route->poppedFuture();
    co_await done;
    if (!slot->has_value())
        co_return std::nullopt;
    if (const T* value = std::any_cast<T>(slot.get()))
        co_return std::optional<T>(*value);
    co_return std::nullopt;
}
