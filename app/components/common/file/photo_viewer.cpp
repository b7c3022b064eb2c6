#include "components/common/file/photo_viewer.h"

#include "dao/sys_dao.h"
#include "utils/detached_task.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

PhotoLoader appPhotoLoader() {
    return [](QString url) { return SysDao::getFileByUrl(std::move(url)); };
}

namespace photo_viewer {

QString miniPath(const QString& url) {
    const qsizetype dot = url.lastIndexOf(u'.');
    if (dot < 0)
        return url;
    return url.left(dot) + QStringLiteral("_mini") + url.mid(dot);
}

QPointF clampOffset(QPointF offset, QSizeF view, double scale) {
    const double minX = view.width() * (1 - scale);
    const double minY = view.height() * (1 - scale);
    return {std::clamp(offset.x(), std::min(minX, 0.0), 0.0),
            std::clamp(offset.y(), std::min(minY, 0.0), 0.0)};
}

QuarterTurn nextQuarterTurn(double value) {
    if (value != 1.0)
        return {value + 0.25, false};
    return {0.25, true};
}

std::optional<QPointF> flingTarget(QPointF offset, QPointF velocity, QSizeF view, double scale) {
    const double speed = std::hypot(velocity.x(), velocity.y());
    if (speed < 400)
        return std::nullopt;
    const QPointF direction = velocity / speed;
    const double shortest = std::min(view.width(), view.height());
    return clampOffset(offset + direction * shortest, view, scale);
}

}  // namespace photo_viewer

// ---- GridPhotoViewer ---------------------------------------------------------------------

GridPhotoViewer::GridPhotoViewer(Photo photo, PhotoLoader loader, QWidget* parent)
    : QWidget(parent), _photo(std::move(photo)), _fling(new QVariantAnimation(this)) {
    setObjectName(QStringLiteral("gridPhotoViewer"));
    connect(_fling, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        _offset = value.toPointF();
        update();
    });
    if (!_photo.url.isEmpty() && loader)
        startDetached(load(std::move(loader)));
}

GridPhotoViewer::~GridPhotoViewer() {
    _fling->stop();
}

QCoro::Task<> GridPhotoViewer::load(PhotoLoader loader) {
    QPointer<GridPhotoViewer> self(this);
    QByteArray bytes;
    try {
        auto download = loader(_photo.url);
        bytes = co_await std::move(download);
    } catch (...) {
        // A picture that cannot be loaded shows nothing.
        co_return;
    }
    if (!self)
        co_return;
    _image = QImage::fromData(bytes);
    update();
}

void GridPhotoViewer::setRotation(double turns) {
    _rotation = turns;
    update();
}

bool GridPhotoViewer::flinging() const {
    return _fling->state() == QAbstractAnimation::Running;
}

void GridPhotoViewer::scaleStart(QPointF focal) {
    _previousScale = _scale;
    _normalizedOffset = (focal - _offset) / _scale;
    _fling->stop();
}

void GridPhotoViewer::scaleUpdate(QPointF focal, double gestureScale) {
    _scale = std::clamp(_previousScale * gestureScale, 1.0, 4.0);
    _offset = photo_viewer::clampOffset(focal - _normalizedOffset * _scale, QSizeF(size()), _scale);
    update();
}

void GridPhotoViewer::scaleEnd(QPointF velocity) {
    const std::optional<QPointF> target =
        photo_viewer::flingTarget(_offset, velocity, QSizeF(size()), _scale);
    if (!target)
        return;
    const double speed = std::hypot(velocity.x(), velocity.y());
    _fling->stop();
    _fling->setStartValue(_offset);
    _fling->setEndValue(*target);
    // A faster release glides for a shorter time over the same way.
    _fling->setDuration(std::clamp(static_cast<int>(1000.0 * 1000.0 / speed), 100, 1000));
    _fling->setEasingCurve(QEasingCurve::OutCubic);
    _fling->start();
}

void GridPhotoViewer::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setClipRect(rect());
    if (_image.isNull())
        return;
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.translate(_offset);
    painter.scale(_scale, _scale);
    const QPointF centre(width() / 2.0, height() / 2.0);
    painter.translate(centre);
    painter.rotate(_rotation * 360.0);
    const QSizeF fitted = QSizeF(_image.size()).scaled(QSizeF(size()), Qt::KeepAspectRatio);
    painter.drawImage(QRectF(QPointF(-fitted.width() / 2, -fitted.height() / 2), fitted), _image);
}

void GridPhotoViewer::mousePressEvent(QMouseEvent* event) {
    _pressAt = event->position();
    _lastMove = _pressAt;
    _velocity = {};
    _lastMoveMs = event->timestamp();
    scaleStart(event->position());
}

void GridPhotoViewer::mouseMoveEvent(QMouseEvent* event) {
    const qint64 dt = static_cast<qint64>(event->timestamp()) - _lastMoveMs;
    if (dt > 0)
        _velocity = (event->position() - _lastMove) * (1000.0 / static_cast<double>(dt));
    _lastMove = event->position();
    _lastMoveMs = event->timestamp();
    scaleUpdate(event->position(), 1.0);
}

void GridPhotoViewer::mouseReleaseEvent(QMouseEvent*) {
    scaleEnd(_velocity);
}

void GridPhotoViewer::wheelEvent(QWheelEvent* event) {
    // The wheel stands for a pinch about the pointer.
    scaleStart(event->position());
    scaleUpdate(event->position(), std::pow(1.0015, event->angleDelta().y()));
    event->accept();
}

// ---- ImageScaffoldViewer -----------------------------------------------------------------

ImageScaffoldViewer::ImageScaffoldViewer(Photo photo, PhotoLoader loader, QWidget* parent)
    : QWidget(parent), _turn(new QVariantAnimation(this)) {
    setObjectName(QStringLiteral("imageScaffoldViewer"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* bar = new QWidget(this);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(16, 8, 8, 8);
    _title = new QLabel(photo.title, bar);
    _title->setStyleSheet(QStringLiteral("color: #3498DB; font-size: 18px;"));
    _rotate = new QToolButton(bar);
    _rotate->setObjectName(QStringLiteral("photoRotate"));
    _rotate->setText(QStringLiteral("↻ 旋转90°"));
    _rotate->setAutoRaise(true);
    _rotate->setStyleSheet(QStringLiteral("QToolButton { color: #3498DB; font-size: 15px; border: none; }"));
    row->addWidget(_title, 1);
    row->addWidget(_rotate);
    column->addWidget(bar);
    _viewer = new GridPhotoViewer(std::move(photo), std::move(loader), this);
    column->addWidget(_viewer, 1);
    _turn->setDuration(kTurnMs);
    _turn->setStartValue(0.0);
    _turn->setEndValue(0.0);
    connect(_turn, &QVariantAnimation::valueChanged, _viewer,
            [this](const QVariant& turns) { _viewer->setRotation(turns.toDouble()); });
    connect(_rotate, &QToolButton::clicked, this, &ImageScaffoldViewer::rotate);
}

void ImageScaffoldViewer::rotate() {
    const photo_viewer::QuarterTurn turn = photo_viewer::nextQuarterTurn(_value);
    double from = _turn->state() == QAbstractAnimation::Running ? _turn->currentValue().toDouble()
                                                                : _viewer->rotation();
    if (turn.resetFirst) {
        // A full turn looks like none: start again from upright without a visible jump.
        _turn->stop();
        from = 0;
        _viewer->setRotation(0);
    }
    _value = turn.target;
    _turn->stop();
    _turn->setStartValue(from);
    _turn->setEndValue(_value);
    _turn->setDuration(static_cast<int>(kTurnMs * std::abs(_value - from)));
    _turn->start();
}

// ---- GridDemoPhotoItem -------------------------------------------------------------------

GridDemoPhotoItem::GridDemoPhotoItem(Photo photo, PhotoLoader loader, std::function<void(QWidget*)> push,
                                     QWidget* parent)
    : QToolButton(parent), _photo(std::move(photo)), _loader(std::move(loader)), _push(std::move(push)) {
    setObjectName(QStringLiteral("gridDemoPhotoItem"));
    const int edge = static_cast<int>(_photo.size);
    setFixedSize(edge, edge);
    setIconSize(QSize(edge, edge));
    setAutoRaise(true);
    setStyleSheet(QStringLiteral("QToolButton { border: none; padding: 0; background: #F2F3F5; }"));
    // The app's default picture of a record without one.
    const QPixmap fallback(QStringLiteral(":/assets/images/default_std_img.png"));
    if (!fallback.isNull())
        setIcon(QIcon(fallback));
    else
        setText(QStringLiteral("无图"));
    connect(this, &QToolButton::clicked, this, [this] {
        if (!_photo.url.isEmpty())
            showPhoto();
    });
    if (!_photo.url.isEmpty() && _loader)
        startDetached(loadThumbnail());
}

QString GridDemoPhotoItem::thumbnailUrl() const {
    return _photo.url.isEmpty() ? QString() : photo_viewer::miniPath(_photo.url);
}

QCoro::Task<> GridDemoPhotoItem::loadThumbnail() {
    QPointer<GridDemoPhotoItem> self(this);
    QByteArray bytes;
    try {
        auto download = _loader(thumbnailUrl());
        bytes = co_await std::move(download);
    } catch (...) {
        co_return;
    }
    if (!self)
        co_return;
    const QImage image = QImage::fromData(bytes);
    if (image.isNull())
        co_return;
    setText(QString());
    setIcon(QIcon(QPixmap::fromImage(image.scaled(size(), Qt::KeepAspectRatio, Qt::SmoothTransformation))));
}

void GridDemoPhotoItem::showPhoto() {
    auto* page = new ImageScaffoldViewer(_photo, _loader);
    if (_push) {
        _push(page);
        return;
    }
    page->setAttribute(Qt::WA_DeleteOnClose);
    page->resize(390, 720);
    page->show();
}
