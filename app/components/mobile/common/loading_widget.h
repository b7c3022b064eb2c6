#pragma once

#include <QWidget>

class QVariantAnimation;

// Dims a busy screen and takes every tap: black at 10 % with a progress ring in a
// 90 × 90 box in the middle.
class LoadingMask : public QWidget {
    Q_OBJECT
public:
    explicit LoadingMask(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    QVariantAnimation* _spin;
    double _angle = 0;
};

// Its child with, while loading, the mask laid over all of it.
class LoadingWidget : public QWidget {
    Q_OBJECT
public:
    explicit LoadingWidget(QWidget* child, QWidget* parent = nullptr);

    void setLoading(bool loading);
    bool loading() const { return _loading; }
    QWidget* child() const { return _child; }
    // Null while not loading.
    LoadingMask* mask() const { return _mask; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* _child;
    LoadingMask* _mask = nullptr;
    bool _loading = false;
};
