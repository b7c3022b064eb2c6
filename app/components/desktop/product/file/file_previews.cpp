#include "components/desktop/product/file/file_previews.h"

#include "components/desktop/common/dialog_chrome.h"
#include "components/desktop/navigation/workspace_controls.h"
#include "utils/debug_print.h"
#include "utils/detached_task.h"
#include "utils/errors.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfView>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSizePolicy>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>

// ---- ZoomPictureView

ZoomPictureView::ZoomPictureView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("zoom-picture"));
    setMinimumSize(120, 120);
}

void ZoomPictureView::setImage(QImage image) {
    _image = std::move(image);
    resetTransform();
}

void ZoomPictureView::resetTransform() {
    _zoom = 1;
    _pan = QPointF();
    update();
}

void ZoomPictureView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor(0xF5, 0xF7, 0xFA));
    if (_image.isNull())
        return;
    const QRectF area = QRectF(rect()).adjusted(20, 20, -20, -20);
    QSizeF size = _image.size().scaled(area.size().toSize(), Qt::KeepAspectRatio);
    size *= _zoom;
    const QRectF target(area.center() - QPointF(size.width() / 2, size.height() / 2) + _pan, size);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(target, _image);
}

void ZoomPictureView::wheelEvent(QWheelEvent* event) {
    const double factor = event->angleDelta().y() > 0 ? 1.15 : 1 / 1.15;
    _zoom = std::clamp(_zoom * factor, 0.1, 4.0);
    update();
}

void ZoomPictureView::mousePressEvent(QMouseEvent* event) {
    _last = event->position();
}

void ZoomPictureView::mouseMoveEvent(QMouseEvent* event) {
    _pan += event->position() - _last;
    _last = event->position();
    update();
}

QCoro::Task<QImage> loadCachedPicture(FilePorts ports, QString url) {
    const QString key = product_file::imageCacheKey(url);
    if (ports.pictures && ports.pictures->contains(key))
        co_return ports.pictures->value(key);
    auto fetch = ports.fetchBytes(url);
    const QByteArray bytes = co_await std::move(fetch);
    QImage image = QImage::fromData(bytes);
    if (!image.isNull() && ports.pictures)
        ports.pictures->insert(key, image);
    co_return image;
}

// ---- FilePreviewBody

FilePreviewBody::FilePreviewBody(product_file::FileKind kind, QString url, FilePorts ports, QWidget* parent)
    : QWidget(parent), _kind(kind), _ports(std::move(ports)) {
    setObjectName(QStringLiteral("file-preview-body"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    if (_kind == product_file::FileKind::picture) {
        _picture = new ZoomPictureView(this);
        column->addWidget(_picture, 1);
    } else {
        _pdfView = new QPdfView(this);
        _pdfView->setObjectName(QStringLiteral("pdf-view"));
        _pdfView->setPageMode(QPdfView::PageMode::MultiPage);
        _pdfView->setZoomMode(QPdfView::ZoomMode::FitToWidth);
        column->addWidget(_pdfView, 1);
    }
    _message = new QLabel(this);
    _message->setObjectName(QStringLiteral("preview-message"));
    _message->setAlignment(Qt::AlignCenter);
    _message->setStyleSheet(QStringLiteral("color:#98A2B3;"));
    _message->hide();
    column->addWidget(_message);
    startDetached(load(std::move(url)));
}

FilePreviewBody::~FilePreviewBody() {
    if (_pdfView)
        _pdfView->setDocument(nullptr);
}

QCoro::Task<> FilePreviewBody::load(QString url) {
    QPointer<FilePreviewBody> self(this);
    try {
        if (_kind == product_file::FileKind::picture) {
            auto loading = loadCachedPicture(_ports, url);
            QImage image = co_await std::move(loading);
            if (self)
                _picture->setImage(std::move(image));
            co_return;
        }
        auto fetch = _ports.fetchBytes(url);
        const QByteArray bytes = co_await std::move(fetch);
        if (!self)
            co_return;
        _bytes = std::make_unique<QBuffer>();
        _bytes->setData(bytes);
        _bytes->open(QIODevice::ReadOnly);
        _pdf = std::make_unique<QPdfDocument>();
        _pdf->load(_bytes.get());
        _pdfView->setDocument(_pdf.get());
    } catch (const std::exception&) {
        if (!self)
            co_return;
        _failed = true;
        _message->setText(describeError(std::current_exception()));
        _message->show();
    }
}

// ---- PreviewFileDialog

PreviewFileDialog::PreviewFileDialog(product_file::FileKind kind, QString fileName, QString url,
                                     FilePorts ports, QWidget* parent)
    : QFrame(parent) {
    setObjectName(kind == product_file::FileKind::picture ? QStringLiteral("preview-picture-dialog")
                                                          : QStringLiteral("preview-pdf-dialog"));
    setStyleSheet(QStringLiteral("#%1{background:white;}").arg(objectName()));
    resize(900, 680);
    auto* column = new QVBoxLayout(this);
    CommonDialogTitle::Config title;
    title.title = fileName;
    column->addWidget(new CommonDialogTitle(title, this));
    _body = new FilePreviewBody(kind, std::move(url), std::move(ports), this);
    column->addWidget(_body, 1);
}

// ---- PreviewUnknowDialog

PreviewUnknowDialog::PreviewUnknowDialog(QString fileName, QString url, std::optional<QString> message,
                                         FilePorts ports, QWidget* parent)
    : QFrame(parent)
    , _fileName(std::move(fileName))
    , _url(std::move(url))
    , _message(message.value_or(QStringLiteral("当前文件格式暂不支持预览, ")))
    , _ports(std::move(ports)) {
    setObjectName(QStringLiteral("preview-unknow-dialog"));
    setStyleSheet(QStringLiteral("#preview-unknow-dialog{background:white;border-radius:8px;}"));
    setMaximumSize(368, 756);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 16, 20, 16);
    column->setSpacing(10);
    auto* title = new QLabel(QStringLiteral("提示"), this);
    title->setAlignment(Qt::AlignCenter);
    title->setStyleSheet(QStringLiteral("font-size:16px;font-weight:600;"));
    column->addWidget(title);
    auto* name = new QLabel(_fileName, this);
    name->setObjectName(QStringLiteral("download-name"));
    name->setWordWrap(true);
    column->addWidget(name);
    _stateLabel = new QLabel(this);
    _stateLabel->setObjectName(QStringLiteral("download-state"));
    _stateLabel->setWordWrap(true);
    column->addWidget(_stateLabel);
    auto* statusRow = new QHBoxLayout();
    _status = new QLabel(this);
    _status->setObjectName(QStringLiteral("download-status"));
    // Bold through the font, so that its width is measured bold; the bar gives way to it.
    QFont bold = _status->font();
    bold.setBold(true);
    _status->setFont(bold);
    _status->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
    statusRow->addWidget(_status);
    _bar = new QProgressBar(this);
    _bar->setObjectName(QStringLiteral("download-progress"));
    _bar->setRange(0, 1000);
    _bar->setTextVisible(false);
    _bar->setFixedHeight(5);
    statusRow->addWidget(_bar, 1);
    column->addLayout(statusRow);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    _close = new QPushButton(QStringLiteral("关闭"), this);
    _close->setObjectName(QStringLiteral("download-close"));
    _openFolder = new QPushButton(QStringLiteral("打开文件夹"), this);
    _openFolder->setObjectName(QStringLiteral("download-open-folder"));
    _openFile = new QPushButton(QStringLiteral("打开文件"), this);
    _openFile->setObjectName(QStringLiteral("download-open-file"));
    _main = new QPushButton(this);
    _main->setObjectName(QStringLiteral("download-main"));
    for (QPushButton* filled : {_openFile, _main})
        filled->setStyleSheet(
            QStringLiteral("QPushButton{background:#3780F4;color:white;border-radius:4px;padding:5px "
                           "14px;}QPushButton:disabled{background:#A0C0F8;}"));
    for (QPushButton* b : {_close, _openFolder, _openFile, _main})
        buttons->addWidget(b);
    column->addLayout(buttons);
    connect(_close, &QPushButton::clicked, this, &PreviewUnknowDialog::handleCancel);
    connect(_main, &QPushButton::clicked, this, [this] { startDetached(startDownload()); });
    connect(_openFile, &QPushButton::clicked, this, &PreviewUnknowDialog::openFile);
    connect(_openFolder, &QPushButton::clicked, this, &PreviewUnknowDialog::openFolder);
    sync();
    startDetached(checkLocal());
}

PreviewUnknowDialog::~PreviewUnknowDialog() {
    // Leaving while downloading ends the transfer.
    if (_state.downloading)
        _token.cancel();
}

bool PreviewUnknowDialog::alive() const {
    const WorkspaceControlSourcePtr source = DesktopWorkspaceControls::maybeOf(this);
    return !source || source->alive();
}

bool PreviewUnknowDialog::interactive() const {
    const WorkspaceControlSourcePtr source = DesktopWorkspaceControls::maybeOf(this);
    return !source || source->interactive();
}

QCoro::Task<> PreviewUnknowDialog::checkLocal() {
    const QString documents = _ports.documents ? _ports.documents() : QString();
    QDir().mkpath(product_file::localFolder(documents));
    const std::optional<QString> path = product_file::localFilePath(documents, _fileName);
    if (path && QFileInfo::exists(*path) && alive()) {
        _state.downloaded = true;
        sync();
    }
    co_return;
}

QCoro::Task<> PreviewUnknowDialog::startDownload() {
    if (_state.downloading || !_ports.download)
        co_return;
    const QString documents = _ports.documents ? _ports.documents() : QString();
    const std::optional<QString> path = product_file::localFilePath(documents, _fileName);
    _state.start();
    sync();
    if (!path) {
        // A name that would leave the folder (or that Windows cannot hold) is not written.
        _state.apply(-1);
        sync();
        co_return;
    }
    QPointer<PreviewUnknowDialog> self(this);
    try {
        auto download = _ports.download(
            _token, _url,
            [self](double value) {
                if (self)
                    self->updateProgress(value);
            },
            *path);
        co_await std::move(download);
    } catch (const std::exception&) {
        debugPrint(QStringLiteral("下载失败：") + describeError(std::current_exception()));
    }
}

void PreviewUnknowDialog::updateProgress(double value) {
    if (!alive())
        return;
    _state.apply(value);
    sync();
}

void PreviewUnknowDialog::openFile() {
    if (!interactive() || !_ports.openLocal)
        return;
    const std::optional<QString> path =
        product_file::localFilePath(_ports.documents ? _ports.documents() : QString(), _fileName);
    if (!path || !_ports.openLocal(*path))
        debugPrint(QStringLiteral("打开失败：") + path.value_or(_fileName));
}

void PreviewUnknowDialog::openFolder() {
    if (!interactive() || !_ports.openLocal)
        return;
    const QString folder = product_file::localFolder(_ports.documents ? _ports.documents() : QString());
    if (!_ports.openLocal(folder))
        debugPrint(QStringLiteral("打开失败：") + folder);
}

void PreviewUnknowDialog::handleCancel() {
    if (!interactive())
        return;
    _token.cancel();
    completeWorkspaceControl(this);
}

void PreviewUnknowDialog::sync() {
    _stateLabel->setText(QStringLiteral("%1<span style='color:%2'>%3</span>")
                             .arg(_message.toHtmlEscaped(),
                                  _state.downloaded ? QStringLiteral("#12B76A") : QStringLiteral("#344054"),
                                  _state.stateText()));
    _status->setText(_state.statusText());
    const std::optional<QColor> color = _state.statusColor();
    _status->setStyleSheet(
        QStringLiteral("color:%1;").arg(color ? color->name() : QStringLiteral("#344054")));
    _bar->setVisible(_state.downloading);
    _bar->setValue(int(std::clamp(_state.progress, 0.0, 100.0) * 10));
    _openFile->setVisible(_state.downloaded);
    _openFolder->setVisible(_state.downloaded);
    _main->setVisible(!_state.downloaded);
    _main->setText(_state.mainButtonText());
    _main->setEnabled(!_state.downloading);
}

void openFilePreview(QWidget* context, const FileVo& file, const FilePorts& ports) {
    const product_file::FileKind kind = product_file::fileKind(file);
    const QString name = file.originalName.value_or(QString());
    const QString url = file.url.value_or(QString());
    WorkspaceContentBuilder builder;
    if (kind == product_file::FileKind::other) {
        builder = [name, url, ports](QWidget* parent) -> QWidget* {
            return new PreviewUnknowDialog(name, url, std::nullopt, ports, parent);
        };
    } else {
        builder = [kind, name, url, ports](QWidget* parent) -> QWidget* {
            return new PreviewFileDialog(kind, name, url, ports, parent);
        };
    }
    if (!ports.openDialog)
        return;
    startDetached([](QPointer<QWidget> at, FilePorts p, WorkspaceContentBuilder b) -> QCoro::Task<> {
        if (!at)
            co_return;
        auto open = p.openDialog(at, std::move(b));
        co_await std::move(open);
    }(context, ports, std::move(builder)));
}
