#include "components/desktop/basic/item/image_preview.h"

#include "components/desktop/basic/item/item_images.h"
#include "components/desktop/basic/show_basic.h"
#include "components/desktop/common/lazy_tooltip.h"
#include "utils/app_clock.h"
#include "utils/app_text_styles.h"

#include <QPainter>
#include <QPixmap>
#include <QVBoxLayout>

namespace {
constexpr int kImagePreviewWidth = 380;
constexpr int kImagePreviewBoxHeight = 195;
}  // namespace

QPixmap item_images::defaultPicture(int edge) {
    QPixmap pixmap(edge, edge);
    pixmap.fill(QColor(0xF0, 0xF2, 0xF5));
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const double u = edge / 8.0;
    // A framed landscape: a sun over two hills.
    painter.setPen(QPen(QColor(0xC0, 0xC6, 0xCE), std::max(1.0, u / 3)));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(u, u * 1.5, u * 6, u * 5), u / 2, u / 2);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xC0, 0xC6, 0xCE));
    painter.drawEllipse(QPointF(u * 5, u * 3), u * 0.6, u * 0.6);
    QPolygonF hills;
    hills << QPointF(u * 1.3, u * 6.2) << QPointF(u * 3, u * 4) << QPointF(u * 4.2, u * 5.2)
          << QPointF(u * 5, u * 4.5) << QPointF(u * 6.7, u * 6.2);
    painter.drawPolygon(hills);
    return pixmap;
}

// ---- NetworkPicture ----------------------------------------------------------------------

NetworkPicture::NetworkPicture(QString url, QSize box, bool stateBoxes, QWidget* parent)
    : QLabel(parent), _url(std::move(url)), _box(box), _stateBoxes(stateBoxes) {
    setObjectName(QStringLiteral("networkPicture"));
    setAlignment(Qt::AlignCenter);
    PictureCache& cache = PictureCache::instance();
    connect(&cache, &PictureCache::finished, this, [this](const QString& done) {
        if (done == _url)
            refresh();
    });
    cache.request(_url);
    refresh();
}

PictureCache::State NetworkPicture::state() const {
    return PictureCache::instance().state(_url);
}

void NetworkPicture::refresh() {
    const PictureCache::State now = state();
    if (now == PictureCache::State::loaded) {
        setStyleSheet(QString());
        setText(QString());
        const QImage image = PictureCache::instance().image(_url);
        setPixmap(QPixmap::fromImage(image.scaled(_box, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
        setFixedSize(_stateBoxes ? pixmap().size() : _box);
        return;
    }
    setPixmap(QPixmap());
    if (!_stateBoxes) {
        setFixedSize(_box);
        return;
    }
    setFixedSize(_box.width(), kImagePreviewBoxHeight);
    setStyleSheet(QStringLiteral("background: rgba(0, 0, 0, 10); color: #969CA6; border-radius: 4px;"));
    setText(now == PictureCache::State::failed ? QStringLiteral("⚠ 图片加载失败")
                                               : QStringLiteral("加载中…"));
}

// ---- ImagePreview ------------------------------------------------------------------------

ImagePreview::ImagePreview(ImagePreviewConfig config, QWidget* parent)
    : ImagePreview(std::move(config), AppClock::system(), parent) {}

ImagePreview::ImagePreview(ImagePreviewConfig config, AppClock& clock, QWidget* parent)
    : QWidget(parent), _config(std::move(config)) {
    setObjectName(QStringLiteral("imagePreview"));
    const int edge = static_cast<int>(AppTextStyles::scale(_config.size));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (_config.picPath.isEmpty()) {
        _thumbnail = new QLabel(this);
        _thumbnail->setPixmap(item_images::defaultPicture(edge));
    } else {
        _thumbnail = new NetworkPicture(item_images::pictureUrl(item_images::thumbnailPath(_config.picPath)),
                                        QSize(edge, edge), false, this);
    }
    _thumbnail->setObjectName(QStringLiteral("imagePreviewThumbnail"));
    _thumbnail->setFixedSize(edge, edge);
    _thumbnail->setAlignment(Qt::AlignCenter);
    const bool withText = _config.name || _config.seriesId;
    if (_config.picPath.isEmpty() && !withText) {
        layout->addWidget(_thumbnail);
        setFixedSize(edge, edge);
        return;
    }
    LazyTooltipConfig tip;
    tip.builder = [this](QWidget* target) { return buildPreview(target); };
    TooltipStyle style;
    style.waitDuration = std::chrono::milliseconds(_config.picPath.isEmpty() ? 300 : 600);
    style.showDuration = std::chrono::seconds(3);
    style.preferBelow = true;
    style.maxWidth = AppTextStyles::scale(400);
    style.padding = QMargins(10, 10, 10, 10);
    tip.style = style;
    _tooltip = makeAdaptiveLazyTooltip(std::move(tip), _thumbnail, clock, this);
    layout->addWidget(_tooltip);
    setFixedSize(edge, edge);
}

QWidget* ImagePreview::buildPreview(QWidget* parent) const {
    auto* column = new QWidget(parent);
    column->setObjectName(QStringLiteral("imagePreviewLarge"));
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    const int width = static_cast<int>(AppTextStyles::scale(kImagePreviewWidth));
    if (!_config.picPath.isEmpty()) {
        auto* full = new NetworkPicture(item_images::pictureUrl(_config.picPath), QSize(width, width * 4),
                                        true, column);
        full->setObjectName(QStringLiteral("imagePreviewFull"));
        layout->addWidget(full);
    }
    if (_config.name) {
        if (layout->count() > 0)
            layout->addSpacing(8);
        auto* name = new QLabel(*_config.name, column);
        name->setObjectName(QStringLiteral("imagePreviewName"));
        name->setFont(AppTextStyles::bodyStrong().font);
        name->setWordWrap(true);
        layout->addWidget(name);
    }
    if (_config.seriesId) {
        if (layout->count() > 0)
            layout->addSpacing(8);
        ShowBasicOptions options;
        TextStyle caption = AppTextStyles::caption();
        caption.color = QColor(0x96, 0x9C, 0xA6);
        options.style = caption;
        auto* series = new ShowItemSeries(_config.seriesId, options, column);
        series->setObjectName(QStringLiteral("imagePreviewSeries"));
        layout->addWidget(series);
    }
    return column;
}
