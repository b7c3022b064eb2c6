#include "components/desktop/common/dialog_chrome.h"

#include "components/desktop/navigation/navigator.h"
#include "utils/detached_task.h"

#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

void closeNearestDialog(QWidget* context) {
    if (Navigator* navigator = Navigator::of(context))
        navigator->pop();
}

namespace {

// The small busy ring of buttons: 14 × 14, white.
QWidget* dialogChromeRing(QWidget* parent) {
    auto* ring = new QProgressBar(parent);
    ring->setObjectName(QStringLiteral("busyRing"));
    ring->setRange(0, 0);
    ring->setTextVisible(false);
    ring->setFixedSize(14, 14);
    ring->setStyleSheet(QStringLiteral(
        "QProgressBar { border: 2px solid white; border-radius: 7px; background: transparent; }"
        "QProgressBar::chunk { background: transparent; }"));
    return ring;
}

const QString kDialogChromeFilled = QStringLiteral(
    "QPushButton { background: #3780F4; color: white; border: none; border-radius: 4px; padding: 5px 14px; }"
    "QPushButton:hover { background: #2F6FD6; } QPushButton:disabled { background: #A9C6F5; }");
const QString kDialogChromeStandard = QStringLiteral(
    "QPushButton { background: #F3F4F6; color: #1F2937; border: 1px solid #E5E7EB; border-radius: 4px;"
    " padding: 5px 14px; } QPushButton:hover { background: #E5E7EB; }");

}  // namespace

// ---- CommonDialogTitle -----------------------------------------------------------------

CommonDialogTitle::CommonDialogTitle(Config config, QWidget* parent)
    : QFrame(parent), _config(std::move(config)) {
    setObjectName(QStringLiteral("commonDialogTitle"));
    setStyleSheet(
        QStringLiteral("#commonDialogTitle { background: #FAFBFD; border-top-left-radius: 6px;"
                       " border-top-right-radius: 6px; border-bottom: 1px solid #E5E7EB; }"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 10, 12, 10);
    if (_config.titleView) {
        row->addWidget(_config.titleView(this));
    } else {
        auto* title = new QLabel(_config.title, this);
        title->setObjectName(QStringLiteral("commonDialogTitleText"));
        title->setStyleSheet(QStringLiteral("font-size: 16px; font-weight: bold;"));
        row->addWidget(title);
    }
    row->addStretch(1);
    if (_config.extraView)
        row->addWidget(_config.extraView(this));
    if (_config.showClose) {
        row->addSpacing(30);
        _close = new QToolButton(this);
        _close->setObjectName(QStringLiteral("commonDialogClose"));
        _close->setText(QStringLiteral("✕"));
        _close->setAutoRaise(true);
        _close->setStyleSheet(QStringLiteral("font-size: 13px;"));
        _close->setEnabled(_config.closeEnabled);
        connect(_close, &QToolButton::clicked, this, [this] {
            if (_config.onClose)
                _config.onClose();
            else
                closeNearestDialog(this);
        });
        row->addWidget(_close);
    }
}

// ---- CommonDialogButton ----------------------------------------------------------------

CommonDialogButton::CommonDialogButton(Config config, QWidget* parent)
    : QWidget(parent), _config(std::move(config)) {
    setObjectName(QStringLiteral("commonDialogButton"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch(1);
    _cancel = new QPushButton(this);
    _cancel->setObjectName(QStringLiteral("commonDialogCancel"));
    _cancel->setStyleSheet(kDialogChromeStandard);
    row->addWidget(_cancel);
    row->addSpacing(20);
    _submit = new QPushButton(this);
    _submit->setObjectName(QStringLiteral("commonDialogSubmit"));
    _submit->setStyleSheet(kDialogChromeFilled);
    auto* inner = new QHBoxLayout(_submit);
    inner->setContentsMargins(10, 0, 0, 0);
    _ring = dialogChromeRing(_submit);
    inner->addWidget(_ring);
    inner->addStretch(1);
    row->addWidget(_submit);
    connect(_cancel, &QPushButton::clicked, this, [this] {
        if (_config.onCancel)
            _config.onCancel();
        else
            closeNearestDialog(this);
    });
    connect(_submit, &QPushButton::clicked, this, [this] {
        if (_config.onSubmit && !_config.loading)
            _config.onSubmit();
    });
    refresh();
}

void CommonDialogButton::setConfig(Config config) {
    _config = std::move(config);
    refresh();
}

void CommonDialogButton::refresh() {
    _cancel->setText(_config.cancelText.isEmpty() ? QStringLiteral("取消") : _config.cancelText);
    _cancel->setEnabled(_config.cancelEnabled);
    const QString text =
        QStringLiteral(" ") + (_config.submitText.isEmpty() ? QStringLiteral("保存") : _config.submitText);
    _submit->setText(_config.loading ? QStringLiteral("    ") + text : text);
    _ring->setVisible(_config.loading);
    _submit->setEnabled(!_config.loading && static_cast<bool>(_config.onSubmit));
}

// ---- AsyncCommonDialogButton -------------------------------------------------------------

AsyncCommonDialogButton::AsyncCommonDialogButton(Config config, QWidget* parent)
    : QWidget(parent), _config(std::move(config)) {
    setObjectName(QStringLiteral("asyncCommonDialogButton"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 10, 0);
    _footer = new CommonDialogButton(footerConfig(), this);
    row->addWidget(_footer);
}

CommonDialogButton::Config AsyncCommonDialogButton::footerConfig() {
    CommonDialogButton::Config c;
    c.cancelText = _config.cancelText;
    c.onCancel = _config.onCancel;
    c.cancelEnabled = true;
    c.submitText = _config.submitText;
    if (_config.onSubmit)
        c.onSubmit = [this] { startDetached(submit()); };
    c.loading = _busy;
    return c;
}

QCoro::Task<> AsyncCommonDialogButton::submit() {
    if (_busy || !_config.onSubmit)
        co_return;
    QPointer<AsyncCommonDialogButton> self(this);
    _busy = true;
    _footer->setConfig(footerConfig());
    try {
        // The action may be a coroutine lambda: keep it alive here even if the button goes.
        auto onSubmit = _config.onSubmit;
        auto action = onSubmit();
        co_await std::move(action);
    } catch (...) {
        if (self) {
            self->_busy = false;
            self->_footer->setConfig(self->footerConfig());
        }
        throw;
    }
    if (!self)
        co_return;
    _busy = false;
    _footer->setConfig(footerConfig());
}

// ---- AsyncBaseButton -------------------------------------------------------------------

AsyncBaseButton::AsyncBaseButton(const QString& label, std::function<QCoro::Task<>()> action, bool filled,
                                 QWidget* parent)
    : QPushButton(parent), _label(label), _action(std::move(action)) {
    setObjectName(filled ? QStringLiteral("asyncFilledButton") : QStringLiteral("asyncButton"));
    setStyleSheet(filled ? kDialogChromeFilled : kDialogChromeStandard);
    auto* inner = new QHBoxLayout(this);
    inner->setContentsMargins(8, 0, 0, 0);
    inner->addWidget(dialogChromeRing(this));
    inner->addStretch(1);
    connect(this, &QPushButton::clicked, this, [this] { startDetached(press()); });
    refresh();
}

void AsyncBaseButton::refresh() {
    setEnabled(!_busy);
    findChild<QWidget*>(QStringLiteral("busyRing"))->setVisible(_busy);
    setText(_busy ? QStringLiteral("     ") + _label : _label);
}

QCoro::Task<> AsyncBaseButton::press() {
    if (_busy)
        co_return;
    QPointer<AsyncBaseButton> self(this);
    _busy = true;
    refresh();
    try {
        auto run = _action;  // kept alive for the coroutine even if the button goes
        auto action = run();
        co_await std::move(action);
    } catch (...) {
        if (self) {
            self->_busy = false;
            self->refresh();
        }
        throw;
    }
    if (!self)
        co_return;
    _busy = false;
    refresh();
}

// ---- NoDataPlaceHolder -----------------------------------------------------------------

NoDataPlaceHolder::NoDataPlaceHolder(const QString& message, int pictureKind, int pictureWidth,
                                     const QColor& color, QWidget* parent)
    : QWidget(parent), _picture(picturePath(pictureKind)) {
    setObjectName(QStringLiteral("noDataPlaceHolder"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto* content = new QWidget(scroll);
    auto* column = new QVBoxLayout(content);
    column->addStretch(1);
    auto* picture = new QLabel(content);
    picture->setObjectName(QStringLiteral("noDataPicture"));
    picture->setAlignment(Qt::AlignCenter);
    QPixmap pixmap(_picture);
    if (pixmap.isNull()) {
        // Without the packaged picture: a plain empty-tray drawing of the same width.
        pixmap = QPixmap(pictureWidth, pictureWidth * 3 / 4);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(0xC9, 0xD1, 0xDC), 2));
        p.setBrush(QColor(0xF1, 0xF4, 0xF8));
        const int w = pixmap.width();
        const int h = pixmap.height();
        p.drawRoundedRect(QRectF(w * 0.2, h * 0.25, w * 0.6, h * 0.55), 6, 6);
        p.drawLine(QPointF(w * 0.3, h * 0.45), QPointF(w * 0.7, h * 0.45));
        if (pictureKind != 0)
            p.drawEllipse(QPointF(w * 0.5, h * 0.62), w * 0.06, w * 0.06);
    } else {
        pixmap = pixmap.scaledToWidth(pictureWidth, Qt::SmoothTransformation);
    }
    picture->setPixmap(pixmap);
    column->addWidget(picture, 0, Qt::AlignHCenter);
    column->addSpacing(16);
    _message = new QLabel(message, content);
    _message->setObjectName(QStringLiteral("noDataMessage"));
    _message->setAlignment(Qt::AlignCenter);
    _message->setStyleSheet(QStringLiteral("color: %1; font-size: 14px;").arg(color.name()));
    column->addWidget(_message, 0, Qt::AlignHCenter);
    column->addStretch(1);
    scroll->setWidget(content);
    outer->addWidget(scroll);
}

QString NoDataPlaceHolder::picturePath(int pictureKind) {
    return pictureKind == 0 ? QStringLiteral("assets/images/desktop/page_pic_nodata.png")
                            : QStringLiteral("assets/images/desktop/page_pic_noattachment.png");
}

QString NoDataPlaceHolder::message() const {
    return _message->text();
}

NoDataPlaceHolder* makeNoResourceData(int pictureKind, QWidget* parent) {
    return new NoDataPlaceHolder(QStringLiteral("无权限访问"), pictureKind, 160, QColor(0x8C, 0x6D, 0x1F),
                                 parent);
}

NoDataPlaceHolder* makeNoDataPlaceHolder(QWidget* parent) {
    return new NoDataPlaceHolder(QStringLiteral("暂无数据 ～"), 0, 160, QColor(0x96, 0x9C, 0xA6), parent);
}
