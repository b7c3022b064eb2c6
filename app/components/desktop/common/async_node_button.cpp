#include "components/desktop/common/async_node_button.h"

#include "components/desktop/navigation/route_page_registry.h"
#include "components/desktop/navigation/router.h"
#include "state/single_val_bloc.h"

#include <QLabel>
#include <QPainter>
#include <QPixmap>

namespace {

// Two arrows turning around a node: the product-node sync glyph.
QIcon asyncNodeButtonGlyph() {
    const qreal ratio = 2.0;
    QPixmap pixmap(QSize(20, 20) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(QColor::fromRgba(0xFF3780F4), 1.6);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    const QRectF ring(3, 3, 14, 14);
    p.drawArc(ring, 30 * 16, 150 * 16);
    p.drawArc(ring, 210 * 16, 150 * 16);
    p.drawLine(QPointF(16.1, 6.5), QPointF(16.6, 3.2));
    p.drawLine(QPointF(16.1, 6.5), QPointF(12.9, 6.0));
    p.drawLine(QPointF(3.9, 13.5), QPointF(3.4, 16.8));
    p.drawLine(QPointF(3.9, 13.5), QPointF(7.1, 14.0));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(0xFF3780F4));
    p.drawEllipse(QPointF(10, 10), 2.4, 2.4);
    return QIcon(pixmap);
}

}  // namespace

AsyncNodeButton::AsyncNodeButton(SingleValBLoC<qint64>& pendingCount, DialogFactory buildDialog,
                                 QWidget* parent)
    : QPushButton(parent), _count(pendingCount), _buildDialog(std::move(buildDialog)) {
    setObjectName(QStringLiteral("asyncNodeButton"));
    setProperty("footerEntry", true);
    setToolTip(QStringLiteral("同步产品节点"));
    setAccessibleName(QStringLiteral("同步产品节点"));
    setIcon(asyncNodeButtonGlyph());
    setIconSize(QSize(20, 20));
    setFixedSize(36, 36);
    _badge = new QLabel(this);
    _badge->setObjectName(QStringLiteral("asyncNodeBadge"));
    _badge->setAlignment(Qt::AlignCenter);
    _badge->setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(&pendingCount, &SingleValBLoCBase::changed, this, &AsyncNodeButton::refresh);
    connect(this, &QPushButton::clicked, this, [this] {
        if (_buildDialog)
            showDialogOrPage(this, _buildDialog);
    });
    refresh();
}

void AsyncNodeButton::refresh() {
    const qint64 count = _count.value();
    _badge->setVisible(count > 0);
    _badge->setText(QString::number(count));
    // 18 x 12 at least, wider for long counts.
    const int width = std::max(18, _badge->fontMetrics().horizontalAdvance(_badge->text()) + 6);
    _badge->setFixedSize(width, 12);
    _badge->move(this->width() - width, 0);
}

void AsyncNodeButton::resizeEvent(QResizeEvent* event) {
    QPushButton::resizeEvent(event);
    refresh();
}
