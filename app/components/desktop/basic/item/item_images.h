#pragma once

#include <QCoroTask>
#include <QLabel>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class QPushButton;
class QToolButton;

namespace item_images {

// "a1b2.png" -> "a1b2_mini.png"; "x.y.jpg" -> "x_mini.y.jpg"; a path without "." is its own.
QString thumbnailPath(const QString& picPath);
// The picture host's address of a stored path.
QString pictureUrl(const QString& picPath);
// Pictures above this size are not uploaded.
inline constexpr qint64 kMaxPictureBytes = 10 * 1024 * 1024;
// Why a picked file is not uploaded: too large, unreadable or not a picture; null when fine.
QString refusal(const QString& filePath);

// Picks one picture file; none when cancelled. The platform's file dialog by default.
using PictureChooser = std::function<QCoro::Task<std::optional<QString>>(QWidget* parent)>;
PictureChooser systemChooser();

}  // namespace item_images

// The upload state both picture pickers share: the picked file, uploading, and the last
// failure, which shows until the next attempt.
class PictureUploader : public QObject {
    Q_OBJECT
public:
    explicit PictureUploader(QWidget* owner, item_images::PictureChooser chooser);
    bool uploading() const { return _uploading; }
    const QString& pickedFile() const { return _picked; }
    const QString& failure() const { return _failure; }
    // Picks a file and uploads it; the stored path on success.
    QCoro::Task<std::optional<QString>> pickAndUpload();
    void forget();

Q_SIGNALS:
    void changed();

private:
    QWidget* _owner;
    item_images::PictureChooser _chooser;
    bool _uploading = false;
    QString _picked;
    QString _failure;
};

// The picture card of the item editor with "上传图片".
class ItemImageUpload : public QWidget {
    Q_OBJECT
public:
    ItemImageUpload(QString picPath, std::function<void(const QString&)> onUploaded,
                    item_images::PictureChooser chooser = item_images::systemChooser(),
                    QWidget* parent = nullptr);
    QPushButton* button() const { return _button; }
    QLabel* status() const { return _status; }
    PictureUploader* uploader() const { return _uploader; }
    QCoro::Task<> upload();

private:
    void refresh();

    QString _picPath;
    std::function<void(const QString&)> _onUploaded;
    PictureUploader* _uploader;
    QLabel* _picture;
    QLabel* _status;
    QPushButton* _button;
};

// The compact picture field of node forms: "点击上传", the picture and a remove button.
class SelectImage : public QWidget {
    Q_OBJECT
public:
    SelectImage(QString picPath, std::function<void(const QString&)> onChanged,
                item_images::PictureChooser chooser = item_images::systemChooser(),
                QWidget* parent = nullptr);
    void setPicPath(QString picPath);
    const QString& currentPath() const { return _current; }
    QPushButton* button() const { return _button; }
    QToolButton* removeButton() const { return _remove; }
    QLabel* status() const { return _status; }
    QCoro::Task<> upload();
    void remove();

private:
    void refresh();

    QString _current;
    std::function<void(const QString&)> _onChanged;
    PictureUploader* _uploader;
    QPushButton* _button;
    QLabel* _picture;
    QToolButton* _remove;
    QLabel* _status;
};
