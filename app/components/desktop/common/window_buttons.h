#pragma once

#include <QPoint>
#include <QPointer>
#include <QWidget>

class QToolButton;

// Empty title-bar space: pressing and dragging moves the window; a double click
// maximises it, or restores it when it is maximised.
class WindowDragArea : public QWidget {
    Q_OBJECT
public:
    explicit WindowDragArea(QWidget* parent = nullptr);

    // Maximises a restored window and restores a maximised one.
    static void toggleMaximized(QWidget* window);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    bool _dragging = false;
    QPoint _pressGlobal;
    QPoint _windowOrigin;
};

// The window's own caption buttons (the system title bar is hidden): minimise,
// maximise or restore, close. 138 wide and 40 high; spare width is a drag area.
class WindowButtons : public QWidget {
    Q_OBJECT
public:
    explicit WindowButtons(QWidget* parent = nullptr);

    QToolButton* minimizeButton() const { return _minimize; }
    QToolButton* maximizeButton() const { return _maximize; }
    QToolButton* closeButton() const { return _close; }
    // Whether the maximise button shows "restore".
    bool showsRestore() const { return _showsRestore; }

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void followWindow();
    void updateMaximizeGlyph();

    QToolButton* _minimize;
    QToolButton* _maximize;
    QToolButton* _close;
    QPointer<QWidget> _window;
    bool _showsRestore = false;
};
