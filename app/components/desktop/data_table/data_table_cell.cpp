#include "components/desktop/data_table/data_table_cell.h"

#include "components/desktop/basic/item/image_preview.h"
#include "components/desktop/basic/item/item_images.h"
#include "components/desktop/basic/item/picture_cache.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPixmapCache>

namespace {

constexpr int kDataCellPadding = 4;
constexpr int kDataCellChipPadX = 6;
constexpr int kDataCellChipPadY = 2;
constexpr int kDataCellRunGap = 6;
constexpr int kDataCellLineGap = 2;
constexpr int kDataCellLinkGap = 4;
const QColor kDataCellLinkColor(0x37, 0x80, 0xF4);
const QColor kDataCellDisabledColor(0xC0, 0xC4, 0xCC);

QFont dataCellRunFont(const QFont& base, const DataCellRun& run) {
    QFont f = base;
    if (run.pixelSize > 0)
        f.setPixelSize(run.pixelSize);
    if (run.weight > 0)
        f.setWeight(QFont::Weight(run.weight));
    f.setStrikeOut(run.strike);
    return f;
}

QSize dataCellRunSize(const QFont& base, const DataCellRun& run) {
    const QFontMetrics metrics(dataCellRunFont(base, run));
    QSize size = run.text.contains(u'\n') ? metrics.boundingRect(QRect(), Qt::AlignCenter, run.text).size()
                                          : QSize(metrics.horizontalAdvance(run.text), metrics.height());
    if (run.background.isValid())
        size += QSize(2 * kDataCellChipPadX, 2 * kDataCellChipPadY);
    return size;
}

// Thumbnails are scaled once per size and kept in the pixmap cache.
QPixmap dataCellPicture(const QString& picPath, int edge) {
    QPixmap out;
    if (picPath.isEmpty()) {
        const QString key = QStringLiteral("dataCellDefault:%1").arg(edge);
        if (!QPixmapCache::find(key, &out)) {
            out = item_images::defaultPicture(edge);
            QPixmapCache::insert(key, out);
        }
        return out;
    }
    const QString url = item_images::pictureUrl(item_images::thumbnailPath(picPath));
    const QString key = QStringLiteral("dataCell:%1:%2").arg(edge).arg(url);
    if (QPixmapCache::find(key, &out))
        return out;
    PictureCache& cache = PictureCache::instance();
    if (cache.state(url) != PictureCache::State::loaded) {
        cache.request(url);
        return {};
    }
    out = QPixmap::fromImage(cache.image(url).scaled(edge, edge, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    QPixmapCache::insert(key, out);
    return out;
}

}  // namespace

DataCellGeometry dataCellGeometry(const DataCell& cell, const QRect& rect, const QFont& font, bool alignRight) {
    DataCellGeometry g;
    const QRect inner = rect.adjusted(kDataCellPadding, 0, -kDataCellPadding, 0);
    g.textRight = inner.right();
    int x = inner.left();
    if (cell.picture) {
        const int edge = std::min(cell.pictureSize, inner.height());
        g.picture = QRect(x, inner.top() + (inner.height() - edge) / 2, edge, edge);
        x += edge + (cell.lines.isEmpty() ? 0 : 12);
    }

    // Lines: each as wide as its runs, the block centred vertically.
    QList<QSize> lineSizes;
    int blockHeight = 0;
    for (const DataCellLine& line : cell.lines) {
        QSize size(0, 0);
        for (const DataCellRun& run : line) {
            const QSize s = dataCellRunSize(font, run);
            size.setWidth(size.width() + (size.width() > 0 ? kDataCellRunGap : 0) + s.width());
            size.setHeight(std::max(size.height(), s.height()));
        }
        lineSizes << size;
        blockHeight += size.height();
    }
    blockHeight += std::max<int>(0, int(cell.lines.size()) - 1) * kDataCellLineGap;
    int y = inner.top() + (inner.height() - blockHeight) / 2;
    int widest = 0;
    for (int l = 0; l < cell.lines.size(); ++l) {
        const QSize lineSize = lineSizes[l];
        widest = std::max(widest, lineSize.width());
        int rx = alignRight ? std::max(x, inner.right() + 1 - lineSize.width()) : x;
        for (int r = 0; r < cell.lines[l].size(); ++r) {
            const QSize s = dataCellRunSize(font, cell.lines[l][r]);
            g.runs.append({l, r, QRect(rx, y + (lineSize.height() - s.height()) / 2, s.width(), s.height())});
            rx += s.width() + kDataCellRunGap;
        }
        y += lineSize.height() + kDataCellLineGap;
    }
    x += widest;

    if (!cell.actions.isEmpty()) {
        g.split = splitRowButtons(cell.maxActions, cell.actions);
        const QFontMetrics metrics(font);
        const int h = metrics.height();
        const int top = inner.top() + (inner.height() - h) / 2;
        for (const RowButtonItem& item : g.split.links) {
            const int w = metrics.horizontalAdvance(item.label) + 4;
            g.links << QRect(x, top, w, h);
            x += w + kDataCellLinkGap;
        }
        if (!g.split.more.isEmpty()) {
            g.more = QRect(x, top, metrics.horizontalAdvance(kDataCellMoreLabel) + 4, h);
            x = g.more.right() + 1;
        }
    }
    g.contentWidth = x - inner.left() + 2 * kDataCellPadding;
    return g;
}

void paintDataCell(QPainter* painter, const DataCell& cell, const DataCellGeometry& g, const QFont& font,
                   const QColor& textColor) {
    painter->save();
    if (cell.picture && !g.picture.isEmpty()) {
        const QPixmap picture = dataCellPicture(*cell.picture, g.picture.width());
        if (!picture.isNull()) {
            QRect target(QPoint(), picture.size());
            target.moveCenter(g.picture.center());
            painter->drawPixmap(target, picture);
        }
    }
    for (const DataCellGeometry::Run& placed : g.runs) {
        const DataCellRun& run = cell.lines[placed.line][placed.index];
        QRect textRect = placed.rect;
        if (run.background.isValid()) {
            painter->setRenderHint(QPainter::Antialiasing, true);
            painter->setPen(Qt::NoPen);
            painter->setBrush(run.background);
            painter->drawRoundedRect(placed.rect, 4, 4);
            painter->setRenderHint(QPainter::Antialiasing, false);
            textRect.adjust(kDataCellChipPadX, kDataCellChipPadY, -kDataCellChipPadX, -kDataCellChipPadY);
        }
        const QFont runFont = dataCellRunFont(font, run);
        painter->setFont(runFont);
        painter->setPen(run.color.isValid() ? run.color : textColor);
        if (run.text.contains(u'\n') || run.background.isValid()) {
            painter->drawText(textRect, Qt::AlignCenter, run.text);
        } else {
            // A run wider than the room left is cut with an ellipsis.
            const int room = g.textRight + 1 - textRect.left();
            const QString shown = textRect.width() > room && room > 0
                                      ? QFontMetrics(runFont).elidedText(run.text, Qt::ElideRight, room)
                                      : run.text;
            painter->drawText(QRect(textRect.left(), textRect.top(), std::max(room, textRect.width()), textRect.height()),
                              Qt::AlignLeft | Qt::AlignVCenter, shown);
        }
    }
    painter->setFont(font);
    for (int i = 0; i < g.links.size(); ++i) {
        const RowButtonItem& item = g.split.links[i];
        painter->setPen(item.onPressed ? kDataCellLinkColor : kDataCellDisabledColor);
        painter->drawText(g.links[i], Qt::AlignCenter, item.label);
    }
    if (!g.more.isEmpty()) {
        painter->setPen(kDataCellLinkColor);
        painter->drawText(g.more, Qt::AlignCenter, kDataCellMoreLabel);
    }
    painter->restore();
}

QString dataCellRunToolTip(const DataCell& cell, const DataCellGeometry& geometry, const QPoint& pos) {
    for (const DataCellGeometry::Run& placed : geometry.runs)
        if (placed.rect.contains(pos))
            return cell.lines[placed.line][placed.index].toolTip;
    return {};
}
