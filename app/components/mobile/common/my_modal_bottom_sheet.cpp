#include "components/mobile/common/my_modal_bottom_sheet.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <algorithm>
#include <cmath>

namespace {
constexpr double kModalBottomSheetDefaultShare = 9.0 / 16.0;
constexpr int kModalBottomSheetEnterMs = 250;
constexpr int kModalBottomSheetExitMs = 200;
// A drag that ends this far down (share of the sheet) or this fast closes the sheet.
constexpr double kModalBottomSheetCloseShare = 0.5;
constexpr double kModalBottomSheetCloseSpeed = 700;  // logical pixels per second
}  // namespace

ModalBottomSheetRoute::ModalBottomSheetRoute(QWidget* context, const Builder& builder,
                                             MyModalBottomSheetOptions options)
    : QWidget(context ? context->window() : nullptr), _options(std::move(options)) {
    setObjectName(QStringLiteral("modalBottomSheetBarrier"));
    setAccessibleName(tr("关闭"));
    _promise->start();
    _sheet = new QWidget(this);
    _sheet->setObjectName(QStringLiteral("modalBottomSheet"));
    _sheet->setAttribute(Qt::WA_StyledBackground);
    const QColor background = _options.backgroundColor.value_or(Qt::white);
    _sheet->setStyleSheet(
        QStringLiteral("#modalBottomSheet { background: %1; }")
            .arg(background.alpha() == 0 ? QStringLiteral("transparent") : background.name(QColor::HexArgb)));
    auto* layout = new QVBoxLayout(_sheet);
    layout->setContentsMargins(0, 0, 0, 0);
    _content = builder(*this);
    if (_content)
        layout->addWidget(_content);
    _sheet->installEventFilter(this);
    if (parentWidget())
        parentWidget()->installEventFilter(this);
    _animation = new QVariantAnimation(this);
    connect(_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        _progress = value.toDouble();
        relayout();
    });
    connect(_animation, &QVariantAnimation::finished, this, [this] {
        if (_popped)
            deleteLater();
    });
    relayout();
    show();
    raise();
    animateTo(1.0, kModalBottomSheetEnterMs);
}

ModalBottomSheetRoute::~ModalBottomSheetRoute() {
    if (!_popped) {
        _popped = true;
        _promise->finish();
    }
}

ModalBottomSheetRoute* ModalBottomSheetRoute::of(const QWidget* widget) {
    for (const QWidget* w = widget; w; w = w->parentWidget())
        if (auto* route = qobject_cast<ModalBottomSheetRoute*>(const_cast<QWidget*>(w)))
            return route;
    return nullptr;
}

QRect ModalBottomSheetRoute::sheetGeometry(QSize available, double progress, std::optional<double> perheight,
                                           int preferredHeight) {
    const double maxHeight = available.height() * perheight.value_or(kModalBottomSheetDefaultShare);
    const int height = static_cast<int>(std::floor(std::min<double>(preferredHeight, maxHeight)));
    const int top =
        static_cast<int>(std::lround(available.height() - height * std::clamp(progress, 0.0, 1.0)));
    return {0, top, available.width(), height};
}

void ModalBottomSheetRoute::setPerheight(std::optional<double> perheight) {
    _options.perheight = perheight;
    relayout();
}

void ModalBottomSheetRoute::pop(std::any result) {
    if (_popped)
        return;
    _popped = true;
    *_result = std::move(result);
    _promise->finish();
    setAttribute(Qt::WA_TransparentForMouseEvents);
    animateTo(0.0, kModalBottomSheetExitMs);
}

void ModalBottomSheetRoute::animateTo(double target, int durationMs) {
    _animation->stop();
    _animation->setStartValue(_progress);
    _animation->setEndValue(target);
    _animation->setDuration(std::max(1, static_cast<int>(durationMs * std::abs(target - _progress))));
    _animation->setEasingCurve(QEasingCurve::OutCubic);
    _animation->start();
}

void ModalBottomSheetRoute::relayout() {
    if (!parentWidget())
        return;
    setGeometry(parentWidget()->rect());
    const double share = _options.perheight.value_or(kModalBottomSheetDefaultShare);
    const QSizePolicy policy = _content ? _content->sizePolicy() : QSizePolicy();
    const int preferred = !_content || (policy.verticalPolicy() & QSizePolicy::ExpandFlag)
                              ? static_cast<int>(std::ceil(height() * share))
                              : _content->sizeHint().height();
    QRect r = sheetGeometry(size(), _progress, share, preferred);
    r.translate(0, static_cast<int>(_dragOffset));
    _sheet->setGeometry(r);
    update();
}

bool ModalBottomSheetRoute::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        relayout();
    } else if (watched == _sheet && !_popped) {
        // Presses no control of the content took: a drag that may close the sheet.
        const auto* mouse = dynamic_cast<const QMouseEvent*>(event);
        switch (mouse ? event->type() : QEvent::None) {
            case QEvent::MouseButtonPress:
                _dragStart = mouse->globalPosition();
                _dragClock.start();
                return true;
            case QEvent::MouseMove:
                if (_dragStart) {
                    _dragOffset = std::max(0.0, mouse->globalPosition().y() - _dragStart->y());
                    relayout();
                }
                return true;
            case QEvent::MouseButtonRelease:
                if (_dragStart) {
                    const double seconds = std::max<qint64>(1, _dragClock.elapsed()) / 1000.0;
                    const double offset = _dragOffset;
                    _dragStart.reset();
                    _dragOffset = 0;
                    if (offset > _sheet->height() * kModalBottomSheetCloseShare ||
                        (offset > 20 && offset / seconds > kModalBottomSheetCloseSpeed)) {
                        _progress = std::max(0.0, _progress - offset / std::max(1, _sheet->height()));
                        pop();
                    } else {
                        relayout();
                    }
                }
                return true;
            default:
                break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void ModalBottomSheetRoute::mousePressEvent(QMouseEvent* event) {
    if (!_sheet->geometry().contains(event->position().toPoint()))
        pop();
    event->accept();
}

void ModalBottomSheetRoute::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Black at 54 %, fading with the sheet.
    painter.fillRect(rect(), QColor(0, 0, 0, static_cast<int>(std::lround(0.54 * 255 * _progress))));
}
