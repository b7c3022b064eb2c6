#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QImage>
#include <QPointF>
#include <QSizeF>
#include <QString>
#include <QToolButton>
#include <QWidget>
#include <functional>
#include <memory>

class QLabel;
class QVariantAnimation;

// One picture of a record: its address, the viewer's title and the thumbnail's edge.
struct Photo {
    QString url;
    QString title;
    double size = 40;
};

// Loads a picture's bytes (the app's client unless given).
using PhotoLoader = std::function<QCoro::Task<QByteArray>(QString url)>;
PhotoLoader appPhotoLoader();

namespace photo_viewer {

// The thumbnail's address: "_mini" before the last "."; the address itself without one.
QString miniPath(const QString& url);
// An offset held so that the picture, scaled about the view's origin, still covers the view.
QPointF clampOffset(QPointF offset, QSizeF view, double scale);
// The rotation (in full turns) the next quarter turn animates to, and whether the
// controller first jumps back to 0 (after a full turn).
struct QuarterTurn {
    double target;
    bool resetFirst;
};
QuarterTurn nextQuarterTurn(double value);
// Where a fling of `velocity` (pixels per second) ends; none below 400 pixels per second.
std::optional<QPointF> flingTarget(QPointF offset, QPointF velocity, QSizeF view, double scale);

}  // namespace photo_viewer

// The zoomable, turnable picture of the viewer page: one or two fingers (here the mouse
// and the wheel) zoom between 1 and 4 times about the focal point and move the picture.
class GridPhotoViewer : public QWidget {
    Q_OBJECT
public:
    GridPhotoViewer(Photo photo, PhotoLoader loader, QWidget* parent = nullptr);
    ~GridPhotoViewer() override;

    // The rotation in full turns (driven by the page's animation).
    void setRotation(double turns);
    double rotation() const { return _rotation; }
    QPointF offset() const { return _offset; }
    double scale() const { return _scale; }
    const QImage& image() const { return _image; }
    bool flinging() const;

    // The scale gesture.
    void scaleStart(QPointF focal);
    void scaleUpdate(QPointF focal, double gestureScale);
    void scaleEnd(QPointF velocity);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    QCoro::Task<> load(PhotoLoader loader);

    Photo _photo;
    QImage _image;
    double _rotation = 0;
    QPointF _offset;
    double _scale = 1.0;
    double _previousScale = 1.0;
    QPointF _normalizedOffset;
    QVariantAnimation* _fling;
    QPointF _pressAt;
    QPointF _lastMove;
    qint64 _lastMoveMs = 0;
    QPointF _velocity;
};

// The full-screen page of one picture, with "旋转90°" turning it a quarter turn clockwise.
class ImageScaffoldViewer : public QWidget {
    Q_OBJECT
public:
    static constexpr int kTurnMs = 500;

    ImageScaffoldViewer(Photo photo, PhotoLoader loader = appPhotoLoader(), QWidget* parent = nullptr);

    void rotate();
    double value() const { return _value; }
    GridPhotoViewer* viewer() const { return _viewer; }
    QToolButton* rotateButton() const { return _rotate; }
    QLabel* title() const { return _title; }

private:
    double _value = 0;
    QVariantAnimation* _turn;
    GridPhotoViewer* _viewer;
    QToolButton* _rotate;
    QLabel* _title;
};

// A record's picture as a small thumbnail; a tap opens the full picture on a page.
class GridDemoPhotoItem : public QToolButton {
    Q_OBJECT
public:
    // `push` shows the page (a window of its own when none).
    GridDemoPhotoItem(Photo photo, PhotoLoader loader = appPhotoLoader(),
                      std::function<void(QWidget* page)> push = {}, QWidget* parent = nullptr);
    const Photo& photo() const { return _photo; }
    // The address the thumbnail is loaded from (empty: the default picture).
    QString thumbnailUrl() const;
    void showPhoto();

private:
    QCoro::Task<> loadThumbnail();

    Photo _photo;
    PhotoLoader _loader;
    std::function<void(QWidget*)> _push;
};
