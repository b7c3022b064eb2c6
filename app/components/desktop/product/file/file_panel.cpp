#include "components/desktop/product/file/file_panel.h"

#include "components/desktop/common/clickable_frame.h"
#include "components/desktop/common/dialog_chrome.h"
#include "components/desktop/common/simple_inputs.h"
#include "components/desktop/product/file/file_logic.h"
#include "components/desktop/product/file/file_previews.h"
#include "utils/app_clock.h"
#include "utils/detached_task.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QPointer>
#include <QScrollArea>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Drawn from the style: emoji glyphs are missing from many desktop fonts.
QPixmap filePanelIcon(const QWidget* widget, product_file::FileKind kind) {
    const QStyle::StandardPixmap icon =
        kind == product_file::FileKind::other ? QStyle::SP_FileIcon : QStyle::SP_FileDialogContentsView;
    return widget->style()->standardIcon(icon).pixmap(16, 16);
}

}  // namespace

// ---- FileUploadButton

FileUploadButton::FileUploadButton(QString objectType, QString objectId,
                                   std::function<QCoro::Task<>()> uploaded, FilePorts ports, QWidget* parent)
    : QPushButton(parent)
    , _objectType(std::move(objectType))
    , _objectId(std::move(objectId))
    , _uploaded(std::move(uploaded))
    , _ports(std::move(ports)) {
    setObjectName(QStringLiteral("file-upload"));
    connect(this, &QPushButton::clicked, this, [this] { startDetached(upload()); });
    sync();
}

void FileUploadButton::sync() {
    setText(QStringLiteral("⇪") + product_file::uploadLabel(_uploading, _fraction));
    setEnabled(!_uploading);
}

void FileUploadButton::setProgress(qint64 count, qint64 total) {
    if (total <= 0)
        return;
    _fraction = double(count) / double(total);
    sync();
}

QCoro::Task<> FileUploadButton::upload() {
    if (_uploading || !_ports.pickFile || !_ports.uploadFile)
        co_return;
    QPointer<FileUploadButton> self(this);
    auto pick = _ports.pickFile(this);
    const std::optional<QString> path = co_await std::move(pick);
    if (!self || !path)
        co_return;
    _uploading = true;
    _fraction = 0;
    sync();
    std::optional<FileVo> stored;
    try {
        auto upload = _ports.uploadFile(
            *path, _objectId, _objectType,
            [self](qint64 count, qint64 total) {
                if (self)
                    self->setProgress(count, total);
            },
            QStringLiteral("core/config"));
        stored = co_await std::move(upload);
    } catch (const std::exception&) {
        // The client has shown its message.
    }
    if (!self)
        co_return;
    if (stored) {
        if (_ports.successToast)
            _ports.successToast(QStringLiteral("上传成功"));
        if (_uploaded)
            co_await _uploaded();
    }
    if (!self)
        co_return;
    _uploading = false;
    _fraction = 0;
    sync();
}

// ---- AppFileContent

AppFileContent::AppFileContent(QString objectId, QString objectType, FilePorts ports, QWidget* parent)
    : QWidget(parent)
    , _objectId(std::move(objectId))
    , _objectType(std::move(objectType))
    , _ports(std::move(ports)) {
    setObjectName(QStringLiteral("app-file-content"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    _listBody = new QWidget(scroll);
    _list = new QVBoxLayout(_listBody);
    _list->setContentsMargins(0, 0, 0, 0);
    _list->setSpacing(2);
    scroll->setWidget(_listBody);
    column->addWidget(scroll, 1);
    auto* bottom = new QHBoxLayout();
    // The list's types go to the server as "item", whatever the panel was given.
    _upload = new FileUploadButton(
        QStringLiteral("item"), _objectId, [this]() -> QCoro::Task<> { return selectFiles(); }, _ports, this);
    bottom->addWidget(_upload, 1);
    _read = _ports.hasResource && _ports.hasResource(product_file::kReadRight);
    if (_read) {
        bottom->addSpacing(20);
        AppClock& clock = _ports.clock ? *_ports.clock : AppClock::system();
        auto* refresh = new RefreshButton([this]() -> QCoro::Task<> { return selectFiles(); }, clock,
                                          QStringLiteral("刷新"), this);
        refresh->setObjectName(QStringLiteral("file-refresh"));
        _refresh = refresh;
        bottom->addWidget(refresh);
    }
    column->addLayout(bottom);
    rebuild();
    if (_read)
        startDetached(selectFiles());
}

void AppFileContent::setObjectId(QString objectId) {
    if (objectId == _objectId)
        return;
    _objectId = std::move(objectId);
    _upload->setObjectId(_objectId);
    _files.reset();
    rebuild();
    if (_read)
        startDetached(selectFiles());
}

QCoro::Task<> AppFileContent::selectFiles() {
    if (!_read || !_ports.selectFiles)
        co_return;
    QPointer<AppFileContent> self(this);
    const QString objectId = _objectId;
    std::optional<std::vector<FileVo>> files;
    try {
        auto request = _ports.selectFiles(objectId, QStringLiteral("item"), QStringLiteral("core/config"));
        files = co_await std::move(request);
    } catch (const std::exception&) {
        // A refused or failed list keeps the one shown; the client has reported it.
        co_return;
    }
    if (!self || objectId != _objectId)
        co_return;
    _files = std::move(files);
    if (_files && _files->empty())
        _files.reset();
    rebuild();
}

QCoro::Task<> AppFileContent::removeFile(FileVo file) {
    // Deleting is writing: only with the upload right.
    if (!_ports.hasResource || !_ports.hasResource(product_file::kWriteRight) || !_ports.confirmPost)
        co_return;
    JsonObject parame;
    parame.insert(QStringLiteral("objectType"), QStringLiteral("item"));
    parame.insert(QStringLiteral("objectId"), _objectId);
    parame.insert(QStringLiteral("ids"), file.id.value_or(QString()));
    QPointer<AppFileContent> self(this);
    auto post = _ports.confirmPost(QStringLiteral("core/config/upload_fw/removeFile.do"),
                                   QStringLiteral("是否确认删除该附件？"), std::move(parame));
    const std::optional<CommonMessage> reply = co_await std::move(post);
    if (self && reply && reply->success)
        co_await selectFiles();
}

QWidget* AppFileContent::rowOf(int index) const {
    return index >= 0 && index < int(_rows.size()) ? _rows[size_t(index)] : nullptr;
}

void AppFileContent::rebuild() {
    for (QWidget* row : _rows)
        row->deleteLater();
    _rows.clear();
    while (QLayoutItem* item = _list->takeAt(0)) {
        if (item->widget())
            item->widget()->deleteLater();
        delete item;
    }
    _upload->setVisible(_ports.hasResource && _ports.hasResource(product_file::kWriteRight));
    if (!_read) {
        _list->addWidget(makeNoResourceData(0, _listBody));
        return;
    }
    if (!_files) {
        _list->addWidget(
            new NoDataPlaceHolder(QStringLiteral("暂无文件 ～"), 1, 90, QColor(0xFF98A2B3), _listBody));
        return;
    }
    const bool mayDelete = _ports.hasResource && _ports.hasResource(product_file::kWriteRight);
    for (const FileVo& file : *_files) {
        auto* row = new ClickableFrame([this, file] { openFilePreview(this, file, _ports); }, _listBody);
        row->setObjectName(QStringLiteral("file-row"));
        row->setStyleSheet(QStringLiteral("#file-row:hover{background:#F5F7FA;border-radius:4px;}"));
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(6, 3, 6, 3);
        auto* icon = new QLabel(row);
        icon->setPixmap(filePanelIcon(row, product_file::fileKind(file)));
        icon->setFixedWidth(18);
        line->addWidget(icon);
        auto* name = new QLabel(file.originalName.value_or(QStringLiteral("未知文件名")), row);
        name->setObjectName(QStringLiteral("file-name"));
        name->setText(name->fontMetrics().elidedText(name->text(), Qt::ElideRight, 220));
        line->addWidget(name, 1);
        if (mayDelete) {
            auto* remove = new QToolButton(row);
            remove->setObjectName(QStringLiteral("file-delete"));
            remove->setIcon(style()->standardIcon(QStyle::SP_TrashIcon));
            remove->setAutoRaise(true);
            remove->setStyleSheet(QStringLiteral("color:#98A2B3;"));
            connect(remove, &QToolButton::clicked, this, [this, file] { startDetached(removeFile(file)); });
            line->addWidget(remove);
        }
        _rows.push_back(row);
        _list->addWidget(row);
    }
    _list->addStretch(1);
}

// ---- FilePanel

FilePanel::FilePanel(QString itemId, FilePorts ports, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("file-panel"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 6, 0, 0);
    auto* header = new QHBoxLayout();
    auto* tab = new QLabel(QStringLiteral("附件"), this);
    tab->setObjectName(QStringLiteral("file-tab"));
    tab->setFixedWidth(80);
    tab->setAlignment(Qt::AlignCenter);
    tab->setStyleSheet(QStringLiteral("font-weight:bold;color:#172033;border-bottom:2px solid #3780F4;"));
    header->addWidget(tab);
    header->addStretch(1);
    auto* hint = new QLabel(QStringLiteral("ⓘ 单个文件不超过50MB"), this);
    hint->setStyleSheet(QStringLiteral("color:#98A2B3;"));
    header->addWidget(hint);
    column->addLayout(header);
    _content = new AppFileContent(std::move(itemId), QStringLiteral("item"), std::move(ports), this);
    column->addWidget(_content, 1);
}

void FilePanel::setItemId(QString itemId) {
    _content->setObjectId(std::move(itemId));
}
