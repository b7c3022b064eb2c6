#include "components/mobile/common/form/mobile_sheet_overlay.h"

#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

MobileSheetOverlay* MobileSheetOverlay::open(QWidget* anchor, QWidget* content, double heightShare) {
    QWidget* window = anchor->window();
    auto* overlay = new MobileSheetOverlay(window, content, heightShare);
    overlay->show();
    overlay->raise();
    overlay->setFocus(Qt::PopupFocusReason);
    return overlay;
}

MobileSheetOverlay::MobileSheetOverlay(QWidget* window, QWidget* content, double heightShare)
    : QWidget(window), _content(content), _heightShare(heightShare) {
    setObjectName(QStringLiteral("mobileSheetOverlay"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFocusPolicy(Qt::StrongFocus);
    content->setParent(this);
    content->setAutoFillBackground(true);
    window->installEventFilter(this);
    place();
}

void MobileSheetOverlay::place() {
    QWidget* window = parentWidget();
    setGeometry(window->rect());
    const int height = _heightShare > 0 ? static_cast<int>(window->height() * _heightShare)
                                        : std::min(_content->sizeHint().height(), window->height());
    _content->setGeometry(0, window->height() - height, window->width(), height);
}

void MobileSheetOverlay::finish() {
    if (_closing)
        return;
    _closing = true;
    hide();
    deleteLater();
}

void MobileSheetOverlay::dismiss() {
    if (_closing)
        return;
    Q_EMIT dismissed();
    finish();
}

void MobileSheetOverlay::mousePressEvent(QMouseEvent* event) {
    if (!_content->geometry().contains(event->position().toPoint()))
        dismiss();
}

void MobileSheetOverlay::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Back) {
        dismiss();
        return;
    }
    QWidget::keyPressEvent(event);
}

void MobileSheetOverlay::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0, 0, 0, 0x61));
}

bool MobileSheetOverlay::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        place();
    return QWidget::eventFilter(watched, event);
}
