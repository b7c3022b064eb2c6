#include "components/desktop/basic/item/item_images.h"

#include "components/desktop/basic/item/image_preview.h"
#include "components/desktop/basic/item/picture_cache.h"
#include "dao/file_dao.h"
#include "utils/app_const.h"
#include "utils/detached_task.h"
#include "utils/info_utils.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImageReader>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

QString item_images::thumbnailPath(const QString& picPath) {
    const qsizetype dot = picPath.indexOf(QLatin1Char('.'));
    if (dot < 0)
        return picPath;
    return picPath.left(dot) + QStringLiteral("_mini") + picPath.mid(dot);
}

QString item_images::pictureUrl(const QString& picPath) {
    return AppConst::instance().ossDomain() + picPath;
}

QString item_images::refusal(const QString& filePath) {
    const QFileInfo info(filePath);
    if (!info.isFile() || !info.isReadable())
        return QStringLiteral("无法读取所选文件");
    if (info.size() > kMaxPictureBytes)
        return QStringLiteral("图片不能超过10MB");
    QImageReader reader(filePath);
    if (reader.read().isNull())
        return QStringLiteral("所选文件不是图片");
    return {};
}

item_images::PictureChooser item_images::systemChooser() {
    return [](QWidget* parent) -> QCoro::Task<std::optional<QString>> {
        const QString file = QFileDialog::getOpenFileName(
            parent, QString(), QString(), QStringLiteral("图片 (*.png *.jpg *.jpeg *.bmp *.gif *.webp)"));
        co_return file.isEmpty() ? std::nullopt : std::optional<QString>(file);
    };
}

// ---- PictureUploader ---------------------------------------------------------------------

PictureUploader::PictureUploader(QWidget* owner, item_images::PictureChooser chooser)
    : QObject(owner), _owner(owner), _chooser(std::move(chooser)) {}

void PictureUploader::forget() {
    _picked.clear();
    _failure.clear();
    Q_EMIT changed();
}

QCoro::Task<std::optional<QString>> PictureUploader::pickAndUpload() {
    if (_uploading)
        co_return std::nullopt;
    QPointer<PictureUploader> self(this);
    std::optional<QString> file = co_await _chooser(_owner);
    if (!self || !file)
        co_return std::nullopt;
    // Only a readable picture of a sensible size leaves the machine.
    const QString refused = item_images::refusal(*file);
    if (!refused.isNull()) {
        _failure = refused;
        InfoUtils::warning(refused);
        Q_EMIT changed();
        co_return std::nullopt;
    }
    _picked = *file;
    _failure.clear();
    _uploading = true;
    Q_EMIT changed();
    std::optional<QString> stored = co_await FileDao::uploadPic(*file);
    if (!self)
        co_return std::nullopt;
    _uploading = false;
    if (!stored)
        _failure = QStringLiteral("上传失败");
    Q_EMIT changed();
    co_return stored;
}

namespace {

void itemImagesShow(QLabel* label, const QString& localFile, const QString& picPath, int edge) {
    QPixmap pixmap;
    if (!localFile.isEmpty())
        pixmap.load(localFile);
    if (pixmap.isNull() && !picPath.isEmpty()) {
        PictureCache& cache = PictureCache::instance();
        const QString url = item_images::pictureUrl(picPath);
        cache.request(url);
        pixmap = QPixmap::fromImage(cache.image(url));
        label->setToolTip(cache.state(url) == PictureCache::State::failed ? QStringLiteral("图片加载失败")
                                                                          : QString());
    }
    if (pixmap.isNull() && picPath.isEmpty())
        pixmap = item_images::defaultPicture(edge);
    label->setText(QString());
    label->setPixmap(pixmap.isNull()
                         ? QPixmap()
                         : pixmap.scaled(edge, edge, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

}  // namespace

// ---- ItemImageUpload ---------------------------------------------------------------------

ItemImageUpload::ItemImageUpload(QString picPath, std::function<void(const QString&)> onUploaded,
                                 item_images::PictureChooser chooser, QWidget* parent)
    : QWidget(parent), _picPath(std::move(picPath)), _onUploaded(std::move(onUploaded)) {
    setObjectName(QStringLiteral("itemImageUpload"));
    setFixedWidth(200);
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#itemImageUpload { background: white; border-radius: 4px; }"));
    _uploader = new PictureUploader(this, std::move(chooser));
    auto* column = new QVBoxLayout(this);
    _picture = new QLabel(this);
    _picture->setAlignment(Qt::AlignCenter);
    _picture->setFixedSize(180, 180);
    column->addWidget(_picture);
    column->addSpacing(38);
    _status = new QLabel(this);
    _status->setObjectName(QStringLiteral("itemImageStatus"));
    _status->setStyleSheet(QStringLiteral("color: #E84D37;"));
    column->addWidget(_status);
    _button = new QPushButton(this);
    _button->setObjectName(QStringLiteral("itemImageUploadButton"));
    connect(_button, &QPushButton::clicked, this, [this] { startDetached(upload()); });
    column->addWidget(_button);
    connect(_uploader, &PictureUploader::changed, this, [this] { refresh(); });
    connect(&PictureCache::instance(), &PictureCache::finished, this, [this] { refresh(); });
    refresh();
}

QCoro::Task<> ItemImageUpload::upload() {
    QPointer<ItemImageUpload> self(this);
    std::optional<QString> stored = co_await _uploader->pickAndUpload();
    if (self && stored && _onUploaded)
        _onUploaded(*stored);
}

void ItemImageUpload::refresh() {
    _button->setText(_uploader->uploading() ? QStringLiteral("上传中") : QStringLiteral("上传图片"));
    _button->setEnabled(!_uploader->uploading());
    _status->setText(_uploader->failure());
    _status->setVisible(!_uploader->failure().isEmpty());
    itemImagesShow(_picture, _uploader->pickedFile(), _picPath, 180);
}

// ---- SelectImage -------------------------------------------------------------------------

SelectImage::SelectImage(QString picPath, std::function<void(const QString&)> onChanged,
                         item_images::PictureChooser chooser, QWidget* parent)
    : QWidget(parent), _current(std::move(picPath)), _onChanged(std::move(onChanged)) {
    setObjectName(QStringLiteral("selectImage"));
    _uploader = new PictureUploader(this, std::move(chooser));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    _button = new QPushButton(QStringLiteral("点击上传"), this);
    _button->setObjectName(QStringLiteral("selectImageButton"));
    connect(_button, &QPushButton::clicked, this, [this] { startDetached(upload()); });
    row->addWidget(_button);
    _picture = new QLabel(this);
    row->addWidget(_picture);
    _remove = new QToolButton(this);
    _remove->setObjectName(QStringLiteral("selectImageRemove"));
    _remove->setText(QStringLiteral("×"));
    connect(_remove, &QToolButton::clicked, this, [this] { remove(); });
    row->addWidget(_remove);
    _status = new QLabel(this);
    _status->setStyleSheet(QStringLiteral("color: #E84D37;"));
    row->addWidget(_status);
    row->addStretch(1);
    connect(_uploader, &PictureUploader::changed, this, [this] { refresh(); });
    connect(&PictureCache::instance(), &PictureCache::finished, this, [this] { refresh(); });
    refresh();
}

void SelectImage::setPicPath(QString picPath) {
    _current = std::move(picPath);
    refresh();
}

QCoro::Task<> SelectImage::upload() {
    QPointer<SelectImage> self(this);
    std::optional<QString> stored = co_await _uploader->pickAndUpload();
    if (!self || !stored)
        co_return;
    _current = *stored;
    refresh();
    if (_onChanged)
        _onChanged(_current);
}

void SelectImage::remove() {
    _uploader->forget();
    _current.clear();
    refresh();
    if (_onChanged)
        _onChanged(QString());
}

void SelectImage::refresh() {
    _button->setEnabled(!_uploader->uploading());
    const bool shown = !_uploader->pickedFile().isEmpty() || !_current.isEmpty();
    _picture->setVisible(shown);
    _remove->setVisible(shown);
    if (shown)
        itemImagesShow(_picture, _uploader->pickedFile(), _current, 48);
    _status->setText(_uploader->failure());
    _status->setVisible(!_uploader->failure().isEmpty());
}
