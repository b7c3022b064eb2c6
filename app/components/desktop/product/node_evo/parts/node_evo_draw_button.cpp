#include "components/desktop/product/node_evo/parts/node_evo_draw_button.h"

#include "model/biz/stock_vo.h"

#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <algorithm>

JsonObject stockExtraFlyoutConditions(const QString& nodeId, ExtraMode mode) {
    JsonObject conditions;
    conditions.insert(QStringLiteral("simple#nodeId"), nodeId);
    switch (mode) {
        case ExtraMode::stockList:
            conditions.insert(QStringLiteral("simple#stockType"), 0);
            break;
        case ExtraMode::stockBadList:
            conditions.insert(QStringLiteral("simple#stockType#GT"), 0);
            break;
        case ExtraMode::distributedList: {
            JsonArray types;
            for (const char* type : {"CS", "RST", "CW", "RWT"})
                types.append(type);
            conditions.insert(QStringLiteral("in#allocType"), std::move(types));
            break;
        }
    }
    return conditions;
}

JsonObject nodeAllocationRecordConditions(const QString& nodeId, const std::optional<QString>& batchId) {
    JsonObject conditions;
    conditions.insert(QStringLiteral("simple#nodeId"), nodeId);
    if (batchId)
        conditions.insert(QStringLiteral("simple#batchId"), *batchId);
    return conditions;
}

DrawButton::DrawButton(double ratio, std::shared_ptr<StockVo> stock, Opener opener, QWidget* parent)
    : QAbstractButton(parent), _ratio(ratio), _stock(std::move(stock)), _opener(std::move(opener)) {
    setObjectName(QStringLiteral("node-evo-drawing"));
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (!_opener)
            return;
        QPointer<DrawButton> self(this);
        std::weak_ptr<StockVo> shown = _stock;
        _opener([self, shown](int count) {
            // Dropped once the button is gone or shows another record.
            auto stock = shown.lock();
            if (!self || !stock || self->_stock != stock)
                return;
            stock->nodeFileCount = count;
            self->update();
        });
    });
}

void DrawButton::setStock(std::shared_ptr<StockVo> stock) {
    _stock = std::move(stock);
    update();
}

int DrawButton::count() const {
    return _stock ? int(_stock->nodeFileCount.value_or(0)) : 0;
}

QSize DrawButton::sizeHint() const {
    QFont f = font();
    f.setPixelSize(std::max(1, qRound(12 * _ratio)));
    const int text = QFontMetrics(f).horizontalAdvance(QString::number(count()) + QStringLiteral(" 图纸"));
    return {int(text + 30 * _ratio), int(26 * _ratio)};
}

void DrawButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool has = count() > 0;
    const QColor ink = has ? QColor(0x34, 0x98, 0xDB) : QColor(0x99, 0x99, 0x99);
    const QColor fill = has ? (underMouse() ? QColor(0xD1, 0xE0, 0xED) : QColor(0xE8, 0xF4, 0xFD))
                            : (underMouse() ? QColor(0xEE, 0xEE, 0xEE) : QColor(0xF5, 0xF5, 0xF5));
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(rect()), 4 * _ratio, 4 * _ratio);
    // A paper clip of 12 × ratio before the text.
    const double icon = 12 * _ratio;
    const QRectF clip(8 * _ratio, (height() - icon) / 2, icon * 0.55, icon);
    p.setPen(QPen(ink, 1.3 * _ratio, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(clip, clip.width() / 2, clip.width() / 2);
    p.drawLine(QPointF(clip.center().x(), clip.top() + icon * 0.3),
               QPointF(clip.center().x(), clip.bottom() - 2));
    QFont f = font();
    f.setPixelSize(std::max(1, qRound(12 * _ratio)));
    p.setFont(f);
    p.setPen(ink);
    p.drawText(QRectF(clip.right() + 5 * _ratio, 0, width() - clip.right() - 6 * _ratio, height()),
               Qt::AlignVCenter | Qt::AlignLeft, QString::number(count()) + QStringLiteral(" 图纸"));
}
