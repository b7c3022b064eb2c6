#include "components/mobile/common/search_display_style.h"

#include "utils/app_text_styles.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

SearchArrowIcon::SearchArrowIcon(QWidget* parent) : QWidget(parent), _color(0x55, 0x55, 0x55) {
    setObjectName(QStringLiteral("searchArrowIcon"));
    setFixedSize(sizeHint());
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

QSize SearchArrowIcon::sizeHint() const {
    const int width = qRound(AppTextStyles::scale(14));
    return {width, width};
}

void SearchArrowIcon::setColor(const QColor& color) {
    _color = color;
    update();
}

void SearchArrowIcon::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF r = rect();
    const double w = r.width() * 0.5;
    const double h = w / 2;
    const QPointF c = r.center();
    QPainterPath triangle;
    triangle.moveTo(c.x() - w / 2, c.y() - h / 2);
    triangle.lineTo(c.x() + w / 2, c.y() - h / 2);
    triangle.lineTo(c.x(), c.y() + h / 2);
    triangle.closeSubpath();
    painter.fillPath(triangle, _color);
}

MobileTapArea::MobileTapArea(QWidget* parent) : QFrame(parent) {
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_StyledBackground);
}

void MobileTapArea::mousePressEvent(QMouseEvent* event) {
    _pressed = event->button() == Qt::LeftButton;
    event->accept();
}

void MobileTapArea::mouseReleaseEvent(QMouseEvent* event) {
    const bool tap =
        _pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    _pressed = false;
    event->accept();
    if (tap)
        Q_EMIT tapped();
}

QFrame* mobileDivider(QWidget* parent, const QColor& color) {
    auto* line = new QFrame(parent);
    line->setObjectName(QStringLiteral("mobileDivider"));
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(color.name()));
    return line;
}

void clearMobileLayout(QLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->setObjectName(QString());
            for (QObject* child : w->findChildren<QObject*>())
                child->setObjectName(QString());
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
}

QPushButton* mobileOptionButton(const QString& text, bool picked, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QStringLiteral("mobileOptionButton"));
    button->setProperty("picked", picked);
    button->setMinimumWidth(qRound(AppTextStyles::scale(66)));
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(
        picked ? QStringLiteral("QPushButton { border: 1px solid #2B85E4; color: #2B85E4;"
                                " background: white; border-radius: 14px; padding: 4px 10px; }")
               : QStringLiteral("QPushButton { border: 1px solid #D0D0D0; color: #333333;"
                                " background: white; border-radius: 14px; padding: 4px 10px; }"));
    return button;
}
