#pragma once

#include <QPointer>
#include <QWidget>

// A modal bottom sheet inside the anchor's window: the content stands at the bottom over a
// dimmed backdrop; a tap on the backdrop or Escape dismisses it. The overlay owns the content
// and deletes itself when it closes, so a result that comes after its opener died goes nowhere.
class MobileSheetOverlay : public QWidget {
    Q_OBJECT
public:
    // `heightShare` of the window's height for the content (0: the content's own height).
    static MobileSheetOverlay* open(QWidget* anchor, QWidget* content, double heightShare = 0);

    QWidget* content() const { return _content; }
    // Closes without a dismissal (the content has answered).
    void finish();
    // Closes as a tap outside would.
    void dismiss();

Q_SIGNALS:
    void dismissed();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    MobileSheetOverlay(QWidget* window, QWidget* content, double heightShare);
    void place();

    QWidget* _content;
    double _heightShare;
    bool _closing = false;
};
