#include "components/mobile/common/file/mobile_drawing_viewer_screen.h"

#include "model/biz/stock_vo.h"
#include "utils/debug_print.h"
#include "utils/detached_task.h"
#include "utils/errors.h"

#include <QApplication>
#include <QBuffer>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfView>
#include <QPointer>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>

namespace {

constexpr char kDrawingViewerPrimary[] = "#0078D4";

// The kind badge of a tile (the fonts of factory PCs carry no emoji).
QString drawingViewerIcon(DrawingKind kind) {
    switch (kind) {
        case DrawingKind::picture:
            return QStringLiteral("IMG");
        case DrawingKind::pdf:
            return QStringLiteral("PDF");
        case DrawingKind::other:
            break;
    }
    return QStringLiteral("DOC");
}

QPixmap drawingViewerNoticeIcon(QStyle::StandardPixmap kind) {
    return QApplication::style()->standardIcon(kind).pixmap(80, 80, QIcon::Disabled);
}

}  // namespace

// ---- MobilePreviewUnknownWidget ----------------------------------------------------------

MobilePreviewUnknownWidget::MobilePreviewUnknownWidget(const QString& fileName, bool scale, QWidget* parent)
    : QWidget(parent), _fileName(fileName) {
    // Qt's logical pixels already follow the screen's density: design units stand as they are.
    Q_UNUSED(scale);
    auto* outer = new QVBoxLayout(this);
    auto* card = new QFrame(this);
    card->setObjectName(QStringLiteral("previewUnknownCard"));
    card->setStyleSheet(
        QStringLiteral("QFrame#previewUnknownCard { background: white; border-radius: 12px; }"));
    auto* shadow = new QGraphicsDropShadowEffect(card);
    shadow->setBlurRadius(12);
    shadow->setOffset(0, 2);
    shadow->setColor(QColor(0, 0, 0, 0x20));
    card->setGraphicsEffect(shadow);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(24, 20, 24, 20);
    column->setSpacing(8);
    auto* title = new QLabel(QStringLiteral("提示"), card);
    title->setStyleSheet(QStringLiteral("font-size: 16px; font-weight: bold;"));
    auto* name = new QLabel(fileName, card);
    name->setObjectName(QStringLiteral("previewUnknownName"));
    name->setWordWrap(true);
    auto* text = new QLabel(QStringLiteral("当前文件格式暂不支持预览"), card);
    text->setStyleSheet(QStringLiteral("color: #909399;"));
    for (QLabel* label : {title, name, text}) {
        label->setAlignment(Qt::AlignCenter);
        column->addWidget(label);
    }
    outer->addStretch(1);
    outer->addWidget(card, 0, Qt::AlignHCenter);
    outer->addStretch(1);
}

// ---- DrawingPictureView ------------------------------------------------------------------

DrawingPictureView::DrawingPictureView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("drawingPicture"));
}

void DrawingPictureView::setImage(const QImage& image) {
    _image = image;
    _failed = false;
    _zoom = 1;
    _pan = {};
    update();
}

void DrawingPictureView::setFailed() {
    _image = {};
    _failed = true;
    update();
}

void DrawingPictureView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (_failed) {
        painter.setPen(QColor(0x9E, 0x9E, 0x9E));
        QFont font = painter.font();
        font.setPixelSize(50);
        painter.setFont(font);
        painter.drawText(rect(), Qt::AlignCenter, QStringLiteral("⊘"));
        return;
    }
    if (_image.isNull()) {
        painter.setPen(QColor(0x90, 0x93, 0x99));
        painter.drawText(rect(), Qt::AlignCenter, QStringLiteral("加载中..."));
        return;
    }
    const QSizeF fitted = QSizeF(_image.size()).scaled(QSizeF(size()), Qt::KeepAspectRatio) * _zoom;
    const QPointF topLeft((width() - fitted.width()) / 2 + _pan.x(),
                          (height() - fitted.height()) / 2 + _pan.y());
    painter.drawImage(QRectF(topLeft, fitted), _image);
}

void DrawingPictureView::wheelEvent(QWheelEvent* event) {
    if (_image.isNull())
        return;
    const double factor = event->angleDelta().y() > 0 ? 1.25 : 0.8;
    _zoom = std::clamp(_zoom * factor, 0.5, 5.0);
    update();
    event->accept();
}

void DrawingPictureView::mousePressEvent(QMouseEvent* event) {
    _dragFrom = event->position();
}

void DrawingPictureView::mouseMoveEvent(QMouseEvent* event) {
    if (_image.isNull())
        return;
    const QSizeF fitted = QSizeF(_image.size()).scaled(QSizeF(size()), Qt::KeepAspectRatio) * _zoom;
    // The picture may leave the view by at most 20 beyond each edge.
    const double limitX = std::max(0.0, (fitted.width() - width()) / 2) + 20;
    const double limitY = std::max(0.0, (fitted.height() - height()) / 2) + 20;
    const QPointF moved = _pan + (event->position() - _dragFrom);
    _pan = QPointF(std::clamp(moved.x(), -limitX, limitX), std::clamp(moved.y(), -limitY, limitY));
    _dragFrom = event->position();
    update();
}

// ---- MobileDrawingViewerScreen -----------------------------------------------------------

MobileDrawingViewerScreen::MobileDrawingViewerScreen(QString nodeId, std::function<void(int)> onCount,
                                                     bool scale, DrawingViewerServices services,
                                                     QWidget* parent)
    : QWidget(parent)
    , _model(new DrawingViewerViewModel(std::move(onCount), std::move(nodeId), std::move(services), this))
    , _scale(scale) {
    setObjectName(QStringLiteral("mobileDrawingViewer"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("QWidget#mobileDrawingViewer { background: white; }"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* bar = new QWidget(this);
    auto* barColumn = new QVBoxLayout(bar);
    barColumn->setContentsMargins(16, 10, 16, 10);
    barColumn->setSpacing(2);
    _title = new QLabel(QStringLiteral("图纸查看"), bar);
    _title->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: bold;"));
    _subtitle = new QLabel(QStringLiteral("双击或双指捏合缩放PDF"), bar);
    _subtitle->setStyleSheet(QStringLiteral("font-size: 12px; color: #A0A4AA;"));
    _subtitle->hide();
    barColumn->addWidget(_title);
    barColumn->addWidget(_subtitle);
    column->addWidget(bar);

    _body = new QStackedWidget(this);
    column->addWidget(_body, 1);
    _loadingPage = new QLabel(QStringLiteral("加载中..."));
    static_cast<QLabel*>(_loadingPage)->setAlignment(Qt::AlignCenter);
    _body->addWidget(_loadingPage);

    _noticePage = new QWidget;
    auto* notice = new QVBoxLayout(_noticePage);
    notice->addStretch(1);
    _noticeIcon = new QLabel;
    _noticeTitle = new QLabel;
    _noticeTitle->setObjectName(QStringLiteral("drawingNoticeTitle"));
    _noticeTitle->setStyleSheet(QStringLiteral("font-size: 20px; font-weight: bold;"));
    _noticeText = new QLabel;
    _noticeText->setObjectName(QStringLiteral("drawingNoticeText"));
    _noticeText->setWordWrap(true);
    _noticeText->setStyleSheet(QStringLiteral("font-size: 14px; color: #909399;"));
    for (QLabel* label : {_noticeIcon, _noticeTitle, _noticeText}) {
        label->setAlignment(Qt::AlignCenter);
        notice->addWidget(label);
    }
    notice->addStretch(1);
    _body->addWidget(_noticePage);

    _previewPage = new QWidget;
    auto* previewColumn = new QVBoxLayout(_previewPage);
    previewColumn->setContentsMargins(0, 0, 0, 0);
    previewColumn->setSpacing(0);
    _previewHost = new QWidget;
    _previewHost->setObjectName(QStringLiteral("drawingPreviewHost"));
    _previewHost->setAttribute(Qt::WA_StyledBackground);
    _previewHost->setStyleSheet(QStringLiteral("QWidget#drawingPreviewHost { background: #F2F3F5; }"));
    auto* hostLayout = new QVBoxLayout(_previewHost);
    hostLayout->setContentsMargins(0, 0, 0, 0);
    previewColumn->addWidget(_previewHost, 1);
    _strip = new QScrollArea;
    _strip->setObjectName(QStringLiteral("drawingStrip"));
    _strip->setFixedHeight(100);
    _strip->setWidgetResizable(true);
    _strip->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    _strip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _strip->setFrameShape(QFrame::NoFrame);
    auto* stripShadow = new QGraphicsDropShadowEffect(_strip);
    stripShadow->setBlurRadius(8);
    stripShadow->setOffset(0, -2);
    stripShadow->setColor(QColor(0, 0, 0, 0x18));
    _strip->setGraphicsEffect(stripShadow);
    auto* stripContent = new QWidget;
    stripContent->setStyleSheet(QStringLiteral("background: white;"));
    _stripRow = new QHBoxLayout(stripContent);
    _stripRow->setContentsMargins(12, 10, 12, 10);
    _stripRow->setSpacing(12);
    _strip->setWidget(stripContent);
    previewColumn->addWidget(_strip);
    _body->addWidget(_previewPage);

    connect(_model, &DrawingViewerViewModel::changed, this, &MobileDrawingViewerScreen::refresh);
    refresh();
    startDetached(_model->loadDrawings());
}

MobileDrawingViewerScreen::~MobileDrawingViewerScreen() {
    disconnect(_model, nullptr, this, nullptr);
}

void MobileDrawingViewerScreen::refresh() {
    const std::optional<FileVo> current = _model->currentFile();
    _subtitle->setVisible(current && drawingKind(*current) == DrawingKind::pdf);
    if (!_model->hasReadPermission()) {
        _shown = Shown::noPermission;
        _noticeIcon->setPixmap(drawingViewerNoticeIcon(QStyle::SP_MessageBoxWarning));
        _noticeTitle->setText(QStringLiteral("无权限查看"));
        _noticeText->setText(QStringLiteral("请联系管理员添加“图纸查看”权限"));
        _body->setCurrentWidget(_noticePage);
        return;
    }
    if (_model->loading() && _model->drawings().empty()) {
        _shown = Shown::loading;
        _body->setCurrentWidget(_loadingPage);
        return;
    }
    if (_model->drawings().empty()) {
        _shown = Shown::empty;
        _noticeIcon->setPixmap(drawingViewerNoticeIcon(QStyle::SP_DirOpenIcon));
        _noticeTitle->setText(QStringLiteral("暂无图纸"));
        _noticeText->setText(QStringLiteral("当前项目下没有任何图纸文件"));
        _body->setCurrentWidget(_noticePage);
        return;
    }
    _shown = Shown::preview;
    _body->setCurrentWidget(_previewPage);
    rebuildStrip();
    showPreview();
}

void MobileDrawingViewerScreen::rebuildStrip() {
    for (QToolButton* tile : std::as_const(_tiles))
        delete tile;
    _tiles.clear();
    while (QLayoutItem* item = _stripRow->takeAt(0))
        delete item;
    const std::vector<FileVo>& drawings = _model->drawings();
    for (int i = 0; i < static_cast<int>(drawings.size()); ++i) {
        const FileVo& file = drawings[static_cast<std::size_t>(i)];
        const bool selected = i == _model->selectedIndex();
        auto* tile = new QToolButton;
        tile->setObjectName(QStringLiteral("drawingTile%1").arg(i));
        tile->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        tile->setFixedSize(80, 80);
        const QString name = file.originalName.value_or(QStringLiteral("未命名"));
        tile->setText(QStringLiteral("%1\n%2").arg(drawingViewerIcon(drawingKind(file)),
                                                   tile->fontMetrics().elidedText(name, Qt::ElideRight, 70)));
        tile->setToolTip(name);
        tile->setStyleSheet(
            selected ? QStringLiteral(
                           "QToolButton { background: #E5F1FB; border: 2px solid %1; border-radius: 8px; "
                           "color: %1; font-weight: bold; }")
                           .arg(QString::fromUtf8(kDrawingViewerPrimary))
                     : QStringLiteral("QToolButton { background: #F2F3F5; border: none; border-radius: 8px; "
                                      "color: black; }"));
        connect(tile, &QToolButton::clicked, this, [this, i] { _model->selectDrawing(i); });
        _stripRow->addWidget(tile);
        _tiles.append(tile);
    }
    _stripRow->addStretch(1);
}

void MobileDrawingViewerScreen::showPreview() {
    const std::optional<FileVo> file = _model->currentFile();
    if (!file)
        return;
    // The preview follows the selection; the same file stays as it is.
    if (_preview && _previewIndex == _model->selectedIndex() && _previewUrl == file->url)
        return;
    _previewIndex = _model->selectedIndex();
    _previewUrl = file->url;
    const quint64 generation = ++_previewGeneration;
    delete _preview;
    _preview = nullptr;
    _pdf.reset();
    _pdfBytes.reset();
    switch (drawingKind(*file)) {
        case DrawingKind::picture: {
            auto* view = new DrawingPictureView;
            _preview = view;
            _previewHost->layout()->addWidget(view);
            if (file->url)
                startDetached(loadPicture(*file->url, generation));
            else
                view->setFailed();
            break;
        }
        case DrawingKind::pdf: {
            auto* view = new QPdfView;
            view->setObjectName(QStringLiteral("drawingPdf"));
            view->setPageMode(QPdfView::PageMode::MultiPage);
            view->setZoomMode(QPdfView::ZoomMode::FitToWidth);
            _preview = view;
            _previewHost->layout()->addWidget(view);
            if (file->url)
                startDetached(loadPdf(*file->url, generation));
            break;
        }
        case DrawingKind::other:
            _preview = new MobilePreviewUnknownWidget(file->originalName.value_or(QStringLiteral("未知文件")),
                                                      _scale);
            _previewHost->layout()->addWidget(_preview);
            break;
    }
}

QCoro::Task<> MobileDrawingViewerScreen::loadPicture(QString url, quint64 generation) {
    QPointer<MobileDrawingViewerScreen> self(this);
    QByteArray bytes;
    bool ok = true;
    try {
        auto download = _model->services().fetchFile(url);
        bytes = co_await std::move(download);
    } catch (...) {
        ok = false;
    }
    if (!self || generation != _previewGeneration)
        co_return;
    auto* view = qobject_cast<DrawingPictureView*>(_preview);
    if (!view)
        co_return;
    const QImage image = ok ? QImage::fromData(bytes) : QImage();
    if (image.isNull())
        view->setFailed();
    else
        view->setImage(image);
}

QCoro::Task<> MobileDrawingViewerScreen::loadPdf(QString url, quint64 generation) {
    QPointer<MobileDrawingViewerScreen> self(this);
    QByteArray bytes;
    try {
        auto download = _model->services().fetchFile(url);
        bytes = co_await std::move(download);
    } catch (...) {
        // The preview stays empty: the view's own error state.
        debugPrint(QStringLiteral("图纸获取失败: ") + describeError(std::current_exception()));
        co_return;
    }
    if (!self || generation != _previewGeneration)
        co_return;
    auto* view = qobject_cast<QPdfView*>(_preview);
    if (!view)
        co_return;
    _pdfBytes = std::make_unique<QBuffer>();
    _pdfBytes->setData(bytes);
    _pdfBytes->open(QIODevice::ReadOnly);
    _pdf = std::make_unique<QPdfDocument>();
    _pdf->load(_pdfBytes.get());
    view->setDocument(_pdf.get());
}

// ---- MaterialDrawButton ------------------------------------------------------------------

MaterialDrawButton::MaterialDrawButton(std::shared_ptr<StockVo> record, std::function<void(QWidget*)> push,
                                       DrawingViewerServices services, QWidget* parent)
    : QPushButton(parent)
    , _record(std::move(record))
    , _push(std::move(push))
    , _services(std::move(services)) {
    setObjectName(QStringLiteral("materialDrawButton"));
    setFixedHeight(30);
    setFlat(true);
    setIcon(style()->standardIcon(QStyle::SP_FileIcon));
    connect(this, &QPushButton::clicked, this, [this] {
        std::weak_ptr<StockVo> weak = _record;
        auto* page = new MobileDrawingViewerScreen(
            _record->id.value_or(QString()),
            [weak](int count) {
                // The record is changed in place; the button shows it when next built.
                if (auto record = weak.lock())
                    record->nodeFileCount = count;
            },
            true, _services);
        if (_push) {
            _push(page);
        } else {
            page->setAttribute(Qt::WA_DeleteOnClose);
            page->resize(390, 720);
            page->show();
        }
    });
    refresh();
}

void MaterialDrawButton::refresh() {
    const qint64 count = _record->nodeFileCount.value_or(0);
    setText(QStringLiteral("%1 图纸").arg(count));
    setEnabled(count != 0);
}
