#include "components/desktop/product/file/drawing_viewer_screen.h"

#include "components/desktop/basic/show_basic.h"
#include "components/desktop/common/workspace_business_window.h"
#include "components/desktop/navigation/workspace_controls.h"
#include "components/desktop/product/file/file_logic.h"
#include "components/desktop/product/file/file_previews.h"
#include "utils/date_format_utils.h"
#include "utils/detached_task.h"

#include <QBoxLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr QRgb kDrawingAccent = 0xFF3949AB;

// One drawing card; a click selects it.
class DrawingItem : public QFrame {
public:
    DrawingItem(bool selected, const FileVo& file, bool mayWrite, std::function<void()> onSelect,
                std::function<void()> onDownload, std::function<void()> onDelete, QWidget* parent)
        : QFrame(parent), _onSelect(std::move(onSelect)) {
        setObjectName(QStringLiteral("drawing-item"));
        setProperty("selected", selected);
        setCursor(Qt::PointingHandCursor);
        setStyleSheet(
            selected ? QStringLiteral(
                           "#drawing-item{border:2px solid #3949AB;background:#E8EAF6;border-radius:8px;}")
                     : QStringLiteral("#drawing-item{border:none;background:white;border-radius:8px;}"));
        auto* row = new QHBoxLayout(this);
        auto* column = new QVBoxLayout();
        auto* first = new QHBoxLayout();
        QString ext = file.ext.value_or(QString());
        if (ext.startsWith(QLatin1Char('.')))
            ext = ext.mid(1);
        auto* badge = new QLabel(ext.toLower(), this);
        badge->setFixedSize(24, 24);
        badge->setAlignment(Qt::AlignCenter);
        badge->setStyleSheet(QStringLiteral(
            "background:#3949AB;color:white;border-radius:12px;font-size:9px;font-weight:bold;"));
        first->addWidget(badge);
        auto* name = new QLabel(file.originalName.value_or(QString()), this);
        name->setObjectName(QStringLiteral("drawing-name"));
        name->setStyleSheet(QStringLiteral("font-weight:bold;color:%1;")
                                .arg(selected ? QStringLiteral("#1A237E") : QStringLiteral("#333333")));
        first->addWidget(name, 1);
        column->addLayout(first);
        auto* second = new QHBoxLayout();
        if (file.createUserId)
            second->addWidget(new ShowLocalByNamespace(QStringLiteral("user"), file.createUserId, {}, this),
                              1);
        else
            second->addStretch(1);
        column->addLayout(second);
        if (file.createDate) {
            auto* when = new QLabel(DateFormatUtils::formatToDateTime(*file.createDate), this);
            when->setStyleSheet(QStringLiteral("color:#667085;"));
            column->addWidget(when);
        }
        row->addLayout(column, 1);
        if (mayWrite) {
            auto* buttons = new QVBoxLayout();
            auto* download = new QToolButton(this);
            download->setObjectName(QStringLiteral("drawing-download"));
            download->setText(QStringLiteral("⤓"));
            download->setAutoRaise(true);
            QObject::connect(download, &QToolButton::clicked, this, std::move(onDownload));
            auto* remove = new QToolButton(this);
            remove->setObjectName(QStringLiteral("drawing-delete"));
            remove->setIcon(style()->standardIcon(QStyle::SP_TrashIcon));
            remove->setAutoRaise(true);
            QObject::connect(remove, &QToolButton::clicked, this, std::move(onDelete));
            buttons->addWidget(download);
            buttons->addWidget(remove);
            row->addLayout(buttons);
        }
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override {
        QFrame::mouseReleaseEvent(event);
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && _onSelect)
            _onSelect();
    }

private:
    std::function<void()> _onSelect;
};

QWidget* drawingViewerState(const QString& title, const QString& text, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->addStretch(1);
    auto* icon = new QLabel(box);
    icon->setPixmap(box->style()->standardIcon(QStyle::SP_FileIcon).pixmap(56, 56, QIcon::Disabled));
    icon->setAlignment(Qt::AlignCenter);
    column->addWidget(icon);
    auto* head = new QLabel(title, box);
    head->setAlignment(Qt::AlignCenter);
    head->setStyleSheet(QStringLiteral("font-size:20px;font-weight:bold;color:#667085;"));
    column->addWidget(head);
    auto* hint = new QLabel(text, box);
    hint->setAlignment(Qt::AlignCenter);
    hint->setStyleSheet(QStringLiteral("color:#98A2B3;"));
    column->addWidget(hint);
    column->addStretch(1);
    return box;
}

}  // namespace

// ---- DrawUploadButton

DrawUploadButton::DrawUploadButton(QString nodeId, std::function<void(QString)> uploaded, FilePorts ports,
                                   QWidget* parent)
    : QPushButton(parent)
    , _nodeId(std::move(nodeId))
    , _uploaded(std::move(uploaded))
    , _ports(std::move(ports))
    , _mayWrite(_ports.hasResource && _ports.hasResource(product_file::kDrawWriteRight)) {
    setObjectName(QStringLiteral("draw-upload"));
    setStyleSheet(
        QStringLiteral("QPushButton{background:#3949AB;color:white;border-radius:4px;padding:6px;}"
                       "QPushButton:disabled{background:#A0A6C8;}"));
    connect(this, &QPushButton::clicked, this, [this] { startDetached(upload()); });
    sync();
}

bool DrawUploadButton::alive() const {
    const WorkspaceControlSourcePtr source = DesktopWorkspaceControls::maybeOf(this);
    return !source || source->alive();
}

void DrawUploadButton::sync() {
    setText(QStringLiteral("⇪ ") + product_file::drawUploadLabel(_uploading, _fraction, _mayWrite));
    setEnabled(!_uploading && _mayWrite);
}

QCoro::Task<> DrawUploadButton::upload() {
    if (_uploading || !_mayWrite || !_ports.pickFile || !_ports.uploadFile)
        co_return;
    const WorkspaceControlSourcePtr source = DesktopWorkspaceControls::maybeOf(this);
    if (source && !source->interactive())
        co_return;
    QPointer<DrawUploadButton> self(this);
    auto pick = _ports.pickFile(this);
    const std::optional<QString> path = co_await std::move(pick);
    if (!self || !path)
        co_return;
    const WorkspaceControlSourcePtr now = DesktopWorkspaceControls::maybeOf(this);
    if (now != source || (now && !now->interactive()))
        co_return;
    _uploading = true;
    _fraction = 0;
    sync();
    std::optional<FileVo> stored;
    try {
        auto upload = _ports.uploadFile(
            *path, _nodeId, QStringLiteral("node"),
            [self](qint64 count, qint64 total) {
                if (self && total > 0 && self->alive()) {
                    self->_fraction = double(count) / double(total);
                    self->sync();
                }
            },
            QStringLiteral("biz/stock"));
        stored = co_await std::move(upload);
    } catch (const std::exception&) {
        // The client has reported it.
    }
    if (!self || !alive())
        co_return;
    _uploading = false;
    _fraction = 0;
    sync();
    if (stored) {
        if (_uploaded)
            _uploaded(stored->id.value_or(QString()));
        if (_ports.successToast)
            _ports.successToast(QStringLiteral("上传成功"));
    }
}

// ---- DrawingViewerScreen

DrawingViewerScreen::DrawingViewerScreen(QString nodeId, std::function<void(int)> onCount, FilePorts ports,
                                         QWidget* parent)
    : QFrame(parent), _nodeId(std::move(nodeId)), _onCount(std::move(onCount)), _ports(std::move(ports)) {
    setObjectName(QStringLiteral("drawing-viewer"));
    setStyleSheet(QStringLiteral("#drawing-viewer{background:#F5F7FA;}"));
    auto* column = new QVBoxLayout(this);
    auto* header = new QHBoxLayout();
    auto* title = new QLabel(QStringLiteral("图纸查看"), this);
    title->setStyleSheet(QStringLiteral("font-weight:bold;font-size:16px;"));
    header->addWidget(title);
    _hint = new QLabel(QStringLiteral("  (双击PDF文件滚动放大缩小)"), this);
    _hint->setObjectName(QStringLiteral("pdf-hint"));
    _hint->setStyleSheet(QStringLiteral("color:#98A2B3;"));
    header->addWidget(_hint);
    header->addStretch(1);
    auto* close = new QToolButton(this);
    close->setObjectName(QStringLiteral("drawing-close"));
    close->setText(QStringLiteral("✕"));
    close->setAutoRaise(true);
    connect(close, &QToolButton::clicked, this, [this] { completeWorkspaceControl(this); });
    header->addWidget(close);
    column->addLayout(header);

    _body = new QBoxLayout(QBoxLayout::LeftToRight);
    column->addLayout(_body, 1);
    _listPanel = new QFrame(this);
    auto* listColumn = new QVBoxLayout(_listPanel);
    listColumn->setContentsMargins(0, 0, 0, 0);
    _listScroll = new QScrollArea(_listPanel);
    _listScroll->setWidgetResizable(true);
    _listScroll->setFrameShape(QFrame::NoFrame);
    listColumn->addWidget(_listScroll, 1);
    listColumn->addSpacing(16);
    if (_ports.hasResource && _ports.hasResource(product_file::kWriteRight)) {
        QPointer<DrawingViewerScreen> self(this);
        _upload = new DrawUploadButton(
            _nodeId,
            [self](QString id) {
                if (self)
                    startDetached(self->loadDrawings(id));
            },
            _ports, _listPanel);
        listColumn->addWidget(_upload);
    }
    _previewArea = new QFrame(this);
    _previewArea->setObjectName(QStringLiteral("drawing-preview-area"));
    _previewArea->setStyleSheet(QStringLiteral("#drawing-preview-area{background:white;border-radius:8px;}"));
    new QVBoxLayout(_previewArea);
    _body->addWidget(_listPanel);
    _body->addWidget(_previewArea, 1);
    applyLayout();
    rebuildList();
    rebuildPreview();
    startDetached(loadDrawings());
}

bool DrawingViewerScreen::alive() const {
    const WorkspaceControlSourcePtr source = DesktopWorkspaceControls::maybeOf(this);
    return !source || source->alive();
}

QCoro::Task<> DrawingViewerScreen::loadDrawings(std::optional<QString> limitFileId) {
    if (!_ports.selectFiles)
        co_return;
    QPointer<DrawingViewerScreen> self(this);
    std::optional<std::vector<FileVo>> files;
    try {
        auto request = _ports.selectFiles(_nodeId, QStringLiteral("node"), QStringLiteral("biz/stock"));
        files = co_await std::move(request);
    } catch (const std::exception&) {
        // A refused or failed list keeps the previous one.
        co_return;
    }
    if (!self || !alive())
        co_return;
    _drawings = files.value_or(std::vector<FileVo>());
    _selected = product_file::drawingSelection(_drawings, limitFileId, _selected);
    if (_onCount)
        _onCount(int(_drawings.size()));
    rebuildList();
    rebuildPreview();
}

void DrawingViewerScreen::selectDrawing(int index) {
    if (index < 0 || index >= int(_drawings.size()))
        return;
    _selected = index;
    rebuildList();
    rebuildPreview();
}

QCoro::Task<> DrawingViewerScreen::removeDrawing(FileVo file) {
    if (!_ports.hasResource || !_ports.hasResource(product_file::kDrawWriteRight) || !_ports.confirmPost)
        co_return;
    JsonObject parame;
    parame.insert(QStringLiteral("objectType"), QStringLiteral("node"));
    parame.insert(QStringLiteral("objectId"), _nodeId);
    parame.insert(QStringLiteral("ids"), file.id.value_or(QString()));
    QPointer<DrawingViewerScreen> self(this);
    auto post = _ports.confirmPost(QStringLiteral("biz/stock/upload_fw/removeFile.do"),
                                   QStringLiteral("是否确认删除该附件？"), std::move(parame));
    const std::optional<CommonMessage> reply = co_await std::move(post);
    if (self && reply && reply->success)
        co_await loadDrawings();
}

void DrawingViewerScreen::rebuildList() {
    const bool mayWrite = _ports.hasResource && _ports.hasResource(product_file::kDrawWriteRight);
    auto* cards = new QWidget();
    QBoxLayout* layout = _sideBySide ? static_cast<QBoxLayout*>(new QVBoxLayout(cards))
                                     : static_cast<QBoxLayout*>(new QHBoxLayout(cards));
    layout->setContentsMargins(0, 0, 12, 12);
    layout->setSpacing(12);
    if (_drawings.empty()) {
        auto* empty = new QLabel(QStringLiteral("暂无图纸"), cards);
        empty->setObjectName(QStringLiteral("drawings-empty"));
        empty->setAlignment(Qt::AlignCenter);
        empty->setStyleSheet(QStringLiteral("color:#98A2B3;"));
        layout->addWidget(empty, 1);
    }
    QPointer<DrawingViewerScreen> self(this);
    for (size_t i = 0; i < _drawings.size(); ++i) {
        const FileVo file = _drawings[i];
        auto* item = new DrawingItem(
            int(i) == _selected, file, mayWrite,
            [self, i] {
                if (self)
                    self->selectDrawing(int(i));
            },
            [self, file] {
                if (!self)
                    return;
                const QString name = file.originalName.value_or(QString());
                const QString url = file.url.value_or(QString());
                FilePorts ports = self->_ports;
                if (ports.openDialog) {
                    startDetached([](QPointer<DrawingViewerScreen> at, FilePorts p, QString n,
                                     QString u) -> QCoro::Task<> {
                        if (!at)
                            co_return;
                        auto open = p.openDialog(at, [p, n, u](QWidget* parent) -> QWidget* {
                            return new PreviewUnknowDialog(n, u, QString(), p, parent);
                        });
                        co_await std::move(open);
                    }(self, ports, name, url));
                }
            },
            [self, file] {
                if (self)
                    startDetached(self->removeDrawing(file));
            },
            cards);
        if (!_sideBySide)
            item->setFixedWidth(260);
        layout->addWidget(item);
    }
    layout->addStretch(1);
    QWidget* old = _listScroll->takeWidget();
    _listScroll->setWidget(cards);
    _cards = cards;
    if (old)
        old->deleteLater();
    _hint->setVisible(!_drawings.empty() &&
                      product_file::fileKind(_drawings[size_t(_selected)]) == product_file::FileKind::pdf);
}

void DrawingViewerScreen::rebuildPreview() {
    if (_preview) {
        _preview->hide();
        _preview->deleteLater();
    }
    if (_drawings.empty()) {
        _preview = drawingViewerState(QStringLiteral("暂无图纸"),
                                      QStringLiteral("请点击\"上传图纸\"按钮添加图纸文件"), _previewArea);
    } else if (_ports.hasResource && _ports.hasResource(product_file::kDrawReadRight)) {
        const FileVo& file = _drawings[size_t(_selected)];
        const product_file::FileKind kind = product_file::fileKind(file);
        if (kind == product_file::FileKind::other)
            _preview =
                new PreviewUnknowDialog(file.originalName.value_or(QString()), file.url.value_or(QString()),
                                        std::nullopt, _ports, _previewArea);
        else
            _preview = new FilePreviewBody(kind, file.url.value_or(QString()), _ports, _previewArea);
    } else {
        _preview = drawingViewerState(QStringLiteral("无权限查看"),
                                      QStringLiteral("请联系管理员添加“图纸查看”权限"), _previewArea);
    }
    _previewArea->layout()->addWidget(_preview);
}

QStringList DrawingViewerScreen::previewTexts() const {
    QStringList texts;
    if (_preview) {
        for (QLabel* label : _preview->findChildren<QLabel*>())
            texts << label->text();
    }
    return texts;
}

void DrawingViewerScreen::applyLayout() {
    // Design units: the app is laid out for 1904 units across the screen.
    const QScreen* shown = screen();
    const double scale = shown && shown->geometry().width() > 0 ? 1904.0 / shown->geometry().width() : 1.0;
    const bool side = product_file::drawingSideBySide(width() * scale);
    const bool changed = side != _sideBySide;
    _sideBySide = side;
    _body->setDirection(side ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    if (side) {
        _listPanel->setFixedWidth(280);
        _listPanel->setMinimumHeight(0);
        _listPanel->setMaximumHeight(QWIDGETSIZE_MAX);
    } else {
        _listPanel->setMinimumWidth(0);
        _listPanel->setMaximumWidth(QWIDGETSIZE_MAX);
        _listPanel->setFixedHeight(180);
    }
    if (changed && _cards)
        rebuildList();
}

void DrawingViewerScreen::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    applyLayout();
}
