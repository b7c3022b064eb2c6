#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QSize>
#include <functional>

class QWidget;

// A pop-up panel of a field (a select list, a calendar, a step panel, a tooltip) that lies in
// its window above everything else, workspace dialogs included, without being a window of
// its own: a Qt::Popup window would take the focus from the field. The panel follows the
// field when the field or any of its ancestors moves (scrolling), and never takes the focus.
class ControlPopup : public QObject {
    Q_OBJECT
public:
    // `place` gives the panel's top-left corner relative to the field's top-left corner,
    // and its size; it is asked again whenever the field moves or resizes.
    using Placement = std::function<void(QWidget* field, QPoint& offset, QSize& size)>;

    ControlPopup(QWidget* field, QWidget* panel, Placement place);
    ~ControlPopup() override;

    QWidget* panel() const { return _panel.data(); }
    QWidget* field() const { return _field.data(); }
    void reposition();
    // Keeps the panel in place but unpainted and not hit (a select list while its text is empty).
    void setSuppressed(bool suppressed);
    bool suppressed() const { return _suppressed; }

    // The widget in which pop-ups of `field` lie: its top-level window.
    static QWidget* hostOf(const QWidget* field);
    // Makes `widget` and its children never take the focus.
    static void keepFocusOut(QWidget* widget);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watchAncestors();

    QPointer<QWidget> _field;
    QPointer<QWidget> _panel;
    Placement _place;
    QList<QPointer<QObject>> _watched;
    bool _suppressed = false;
};
