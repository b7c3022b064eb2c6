#pragma once

#include "components/desktop/basic/item/picture_cache.h"

#include <QLabel>
#include <QSize>
#include <QString>
#include <QWidget>
#include <optional>

class AppClock;
class LazyTooltip;

namespace item_images {
// Stands wherever a picture is expected but none is given.
QPixmap defaultPicture(int edge);
}  // namespace item_images

// A picture of the picture host scaled to fit a box. With state boxes (the large preview)
// a faint box stands in while it loads and another with an error mark when it cannot be
// had; without them nothing shows until it is there.
class NetworkPicture : public QLabel {
    Q_OBJECT
public:
    NetworkPicture(QString url, QSize box, bool stateBoxes, QWidget* parent = nullptr);
    PictureCache::State state() const;
    const QString& url() const { return _url; }

private:
    void refresh();

    QString _url;
    QSize _box;
    bool _stateBoxes;
};

struct ImagePreviewConfig {
    QString picPath;
    int size = 32;
    std::optional<QString> name;
    std::optional<QString> seriesId;
};

// A square thumbnail for rows, cells and cards; resting the pointer on it shows the full
// picture with the item's name and series.
class ImagePreview : public QWidget {
    Q_OBJECT
public:
    explicit ImagePreview(ImagePreviewConfig config, QWidget* parent = nullptr);
    ImagePreview(ImagePreviewConfig config, AppClock& clock, QWidget* parent = nullptr);

    // The thumbnail (a NetworkPicture with a path, the default picture without).
    QLabel* thumbnail() const { return _thumbnail; }
    // None when there is nothing to show above the thumbnail.
    LazyTooltip* tooltip() const { return _tooltip; }
    // The large preview as the tooltip shows it.
    QWidget* buildPreview(QWidget* parent) const;

private:
    ImagePreviewConfig _config;
    QLabel* _thumbnail;
    LazyTooltip* _tooltip = nullptr;
};
