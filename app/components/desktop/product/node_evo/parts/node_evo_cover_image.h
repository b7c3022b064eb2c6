#pragma once

#include "components/desktop/basic/item/picture_cache.h"

#include <QPointer>
#include <QUrl>
#include <QWidget>
#include <chrono>
#include <memory>
#include <optional>

class AppClock;
class AppTimer;

// What the cover square shows.
enum class NodeEvoCoverShown { placeholder, loading, thumbnail, fallback };
// Without a picture the default one; with one the thumbnail once loaded, a ring while it
// loads, the default picture when it cannot be had.
NodeEvoCoverShown nodeEvoCoverShown(bool hasPicture, PictureCache::State thumbnail);

// The full-size picture beside the cover: 380 wide, a ring in a 380 × 195 box while it loads,
// the box with an error mark when it cannot be had.
class NodeEvoCoverPreview : public QWidget {
    Q_OBJECT
public:
    static constexpr int previewWidth = 380;
    static constexpr int previewBoxHeight = 195;

    explicit NodeEvoCoverPreview(QUrl original, QWidget* parent = nullptr);
    PictureCache::State state() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();
    QString _url;
};

// The cover picture of a node's identity section: the thumbnail ("_mini") from the picture
// host, scaled to fit its square. Resting the pointer on it for 600 ms shows the full
// picture for 3 s.
class NodeEvoCoverImage : public QWidget {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds hoverDelay{600};
    static constexpr std::chrono::milliseconds previewDuration{3000};

    NodeEvoCoverImage(const std::optional<QString>& picPath, double coverSize, AppClock& clock,
                      const QString& pictureHost, QWidget* parent = nullptr);
    // With the app's picture host.
    NodeEvoCoverImage(const std::optional<QString>& picPath, double coverSize, AppClock& clock,
                      QWidget* parent = nullptr);
    ~NodeEvoCoverImage() override;

    NodeEvoCoverShown shown() const;
    const std::optional<QUrl>& thumbnailUrl() const { return _thumbnail; }
    NodeEvoCoverPreview* preview() const { return _preview; }

    // The pointer hooks (enter and leave events call them; tests may too).
    void pointerEntered();
    void pointerLeft();

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void showPreview();
    void hidePreview();

    AppClock& _clock;
    std::optional<QUrl> _thumbnail;
    std::optional<QUrl> _original;
    std::unique_ptr<AppTimer> _timer;
    std::unique_ptr<AppTimer> _previewTimer;
    QPointer<NodeEvoCoverPreview> _preview;
};
