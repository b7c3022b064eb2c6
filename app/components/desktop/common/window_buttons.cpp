#include "components/desktop/common/window_buttons.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QToolButton>
#include <QWindow>

namespace {

enum class WindowButtonsGlyph { minimize, maximize, restore, close };

// Caption glyphs drawn in the button's text colour, 10 by 10 as on Windows 11.
QIcon windowButtonsIcon(WindowButtonsGlyph glyph, const QColor& color) {
    const qreal ratio = 2.0;
    QPixmap pixmap(QSize(10, 10) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(color, 1));
    p.setBrush(Qt::NoBrush);
    switch (glyph) {
        case WindowButtonsGlyph::minimize:
            p.drawLine(QPointF(0.5, 5), QPointF(9.5, 5));
            break;
        case WindowButtonsGlyph::maximize:
            p.drawRoundedRect(QRectF(0.5, 0.5, 9, 9), 1, 1);
            break;
        case WindowButtonsGlyph::restore:
            p.drawRoundedRect(QRectF(0.5, 2.5, 7, 7), 1, 1);
            p.drawPolyline(QPolygonF{QPointF(2.5, 0.5), QPointF(9.5, 0.5), QPointF(9.5, 7.5)});
            break;
        case WindowButtonsGlyph::close:
            p.drawLine(QPointF(0.5, 0.5), QPointF(9.5, 9.5));
            p.drawLine(QPointF(9.5, 0.5), QPointF(0.5, 9.5));
            break;
    }
    return QIcon(pixmap);
}

QToolButton* windowButtonsMake(QWidget* parent, const QString& name, const QString& tip) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setToolTip(tip);
    button->setAccessibleName(tip);
    button->setFocusPolicy(Qt::NoFocus);
    button->setFixedSize(46, 40);
    button->setIconSize(QSize(10, 10));
    return button;
}

}  // namespace

// ---- WindowDragArea ----------------------------------------------------------------

WindowDragArea::WindowDragArea(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("windowDragArea"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void WindowDragArea::toggleMaximized(QWidget* window) {
    if (!window)
        return;
    if (window->isMaximized())
        window->showNormal();
    else
        window->showMaximized();
}

void WindowDragArea::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    QWidget* w = window();
    // The platform moves the window itself where it can; else we follow the mouse.
    if (w->windowHandle() && w->windowHandle()->startSystemMove()) {
        event->accept();
        return;
    }
    _dragging = true;
    _pressGlobal = event->globalPosition().toPoint();
    _windowOrigin = w->pos();
    event->accept();
}

void WindowDragArea::mouseMoveEvent(QMouseEvent* event) {
    if (!_dragging)
        return QWidget::mouseMoveEvent(event);
    QWidget* w = window();
    if (w->isMaximized() || w->isFullScreen())
        return;
    w->move(_windowOrigin + event->globalPosition().toPoint() - _pressGlobal);
    event->accept();
}

void WindowDragArea::mouseReleaseEvent(QMouseEvent* event) {
    _dragging = false;
    QWidget::mouseReleaseEvent(event);
}

void WindowDragArea::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return QWidget::mouseDoubleClickEvent(event);
    _dragging = false;
    toggleMaximized(window());
    event->accept();
}

// ---- WindowButtons -----------------------------------------------------------------

WindowButtons::WindowButtons(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("windowButtons"));
    setFixedSize(138, 40);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(new WindowDragArea(this), 1);
    _minimize = windowButtonsMake(this, QStringLiteral("windowMinimizeButton"), QStringLiteral("最小化"));
    _maximize = windowButtonsMake(this, QStringLiteral("windowMaximizeButton"), QStringLiteral("最大化"));
    _close = windowButtonsMake(this, QStringLiteral("windowCloseButton"), QStringLiteral("关闭"));
    const QColor glyph = QColor::fromRgbF(0, 0, 0, 0.8956);
    _minimize->setIcon(windowButtonsIcon(WindowButtonsGlyph::minimize, glyph));
    _close->setIcon(windowButtonsIcon(WindowButtonsGlyph::close, glyph));
    layout->addWidget(_minimize);
    layout->addWidget(_maximize);
    layout->addWidget(_close);

    connect(_minimize, &QToolButton::clicked, this, [this] {
        QWidget* w = window();
        if (w->isMinimized())
            w->showNormal();
        else
            w->showMinimized();
    });
    connect(_maximize, &QToolButton::clicked, this, [this] {
        QWidget* w = window();
        if (w->isMaximized())
            w->showNormal();
        else
            w->showMaximized();
    });
    // The app's window listener turns the close request into the real close.
    connect(_close, &QToolButton::clicked, this, [this] { window()->close(); });
    followWindow();
}

bool WindowButtons::event(QEvent* event) {
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show)
        followWindow();
    return QWidget::event(event);
}

void WindowButtons::followWindow() {
    QWidget* w = window();
    if (w != _window) {
        if (_window)
            _window->removeEventFilter(this);
        _window = w;
        if (w != this)
            w->installEventFilter(this);
    }
    updateMaximizeGlyph();
}

bool WindowButtons::eventFilter(QObject* watched, QEvent* event) {
    if (watched == _window && event->type() == QEvent::WindowStateChange)
        updateMaximizeGlyph();
    return QWidget::eventFilter(watched, event);
}

void WindowButtons::updateMaximizeGlyph() {
    _showsRestore = _window && _window->isMaximized();
    const QColor glyph = QColor::fromRgbF(0, 0, 0, 0.8956);
    _maximize->setIcon(
        windowButtonsIcon(_showsRestore ? WindowButtonsGlyph::restore : WindowButtonsGlyph::maximize, glyph));
    const QString tip = _showsRestore ? QStringLiteral("还原") : QStringLiteral("最大化");
    _maximize->setToolTip(tip);
    _maximize->setAccessibleName(tip);
}
