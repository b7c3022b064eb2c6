#include "components/mobile/common/loading_widget.h"

#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <QWheelEvent>

LoadingMask::LoadingMask(QWidget* parent) : QWidget(parent), _spin(new QVariantAnimation(this)) {
    setObjectName(QStringLiteral("loadingMask"));
    setFocusPolicy(Qt::StrongFocus);
    _spin->setStartValue(0.0);
    _spin->setEndValue(360.0);
    _spin->setDuration(1000);
    _spin->setLoopCount(-1);
    connect(_spin, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        _angle = v.toDouble();
        update();
    });
    _spin->start();
}

void LoadingMask::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), QColor(0, 0, 0, 26));
    const QRect box(rect().center() - QPoint(45, 45), QSize(90, 90));
    // The ring, then 16 of space and an empty text line below it.
    const int ring = 36;
    const QRectF ringRect(box.center().x() - ring / 2.0, box.top() + (90 - ring - 16 - 14) / 2.0, ring, ring);
    QPen pen(QColor(0x2B, 0x85, 0xE4), 4);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    painter.drawArc(ringRect, static_cast<int>(-_angle * 16), 270 * 16);
}

void LoadingMask::mousePressEvent(QMouseEvent* event) {
    event->accept();
}
void LoadingMask::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
}
void LoadingMask::mouseDoubleClickEvent(QMouseEvent* event) {
    event->accept();
}
void LoadingMask::wheelEvent(QWheelEvent* event) {
    event->accept();
}

LoadingWidget::LoadingWidget(QWidget* child, QWidget* parent) : QWidget(parent), _child(child) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (_child)
        layout->addWidget(_child);
}

void LoadingWidget::setLoading(bool loading) {
    if (loading == _loading)
        return;
    _loading = loading;
    if (loading) {
        _mask = new LoadingMask(this);
        _mask->setGeometry(rect());
        _mask->show();
        _mask->raise();
        _mask->setFocus();
    } else {
        delete _mask;
        _mask = nullptr;
    }
}

void LoadingWidget::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (_mask)
        _mask->setGeometry(rect());
}
