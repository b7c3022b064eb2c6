#include "components/desktop/common/control_popup.h"

#include <QEvent>
#include <QWidget>

ControlPopup::ControlPopup(QWidget* field, QWidget* panel, Placement place)
    : QObject(field), _field(field), _panel(panel), _place(std::move(place)) {
    QWidget* host = hostOf(field);
    panel->setParent(host);
    keepFocusOut(panel);
    watchAncestors();
    reposition();
    panel->show();
    panel->raise();
}

ControlPopup::~ControlPopup() {
    for (const QPointer<QObject>& w : _watched)
        if (w)
            w->removeEventFilter(this);
    delete _panel.data();
}

QWidget* ControlPopup::hostOf(const QWidget* field) {
    return field ? field->window() : nullptr;
}

void ControlPopup::keepFocusOut(QWidget* widget) {
    widget->setFocusPolicy(Qt::NoFocus);
    for (QWidget* child : widget->findChildren<QWidget*>())
        child->setFocusPolicy(Qt::NoFocus);
}

void ControlPopup::watchAncestors() {
    for (QWidget* w = _field.data(); w; w = w->parentWidget()) {
        w->installEventFilter(this);
        _watched.append(w);
        if (w->isWindow())
            break;
    }
}

void ControlPopup::reposition() {
    if (!_field || !_panel)
        return;
    QPoint offset;
    QSize size = _panel->size();
    if (_place)
        _place(_field, offset, size);
    QWidget* host = hostOf(_field);
    _panel->setGeometry(QRect(_field->mapTo(host, offset), size));
    _panel->setVisible(_field->isVisible() && !_suppressed);
    _panel->raise();
}

void ControlPopup::setSuppressed(bool suppressed) {
    _suppressed = suppressed;
    reposition();
}

bool ControlPopup::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
            reposition();
            break;
        default:
            break;
    }
    return QObject::eventFilter(watched, event);
}
