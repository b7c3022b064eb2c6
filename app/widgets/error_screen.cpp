#include "widgets/error_screen.h"

#include "utils/error_handler.h"

#include <QApplication>
#include <QClipboard>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

ErrorScreen::ErrorScreen(const QString& message, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("errorScreen"));
    setModal(true);
    setWindowTitle(QStringLiteral("应用发生错误"));

    auto* card = new QFrame(this);
    card->setObjectName(QStringLiteral("errorScreenCard"));
    card->setMaximumWidth(640);
    card->setStyleSheet(QStringLiteral("#errorScreenCard { background: white; border-radius: 12px; }"));

    auto* icon = new QLabel(card);
    icon->setObjectName(QStringLiteral("errorScreenIcon"));
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(56, 56));
    icon->setAlignment(Qt::AlignCenter);

    auto* title = new QLabel(QStringLiteral("应用发生错误"), card);
    title->setObjectName(QStringLiteral("errorScreenTitle"));
    QFont titleFont = title->font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.3);
    title->setFont(titleFont);
    title->setAlignment(Qt::AlignCenter);

    auto* text = new QLabel(message, card);
    text->setObjectName(QStringLiteral("errorScreenMessage"));
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* openLogs = new QPushButton(style()->standardIcon(QStyle::SP_DirOpenIcon),
                                     QStringLiteral("打开日志文件夹"), card);
    openLogs->setObjectName(QStringLiteral("errorScreenOpenLogs"));
    connect(openLogs, &QPushButton::clicked, this, [] { ErrorHandler::openLogsFolder(); });

    auto* copyLog =
        new QPushButton(QIcon::fromTheme(QStringLiteral("edit-copy"),
                                         style()->standardIcon(QStyle::SP_FileDialogContentsView)),
                        QStringLiteral("复制最近日志"), card);
    copyLog->setObjectName(QStringLiteral("errorScreenCopyLog"));
    connect(copyLog, &QPushButton::clicked, this, &ErrorScreen::copyRecentLog);

    auto* close = new QPushButton(QStringLiteral("关闭"), card);
    close->setObjectName(QStringLiteral("errorScreenClose"));
    close->setFlat(true);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);

    _notice = new QLabel(card);
    _notice->setObjectName(QStringLiteral("errorScreenNotice"));
    _notice->setAlignment(Qt::AlignCenter);
    _notice->hide();

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(openLogs);
    buttons->addWidget(copyLog);
    buttons->addStretch();

    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(24, 24, 24, 16);
    column->setSpacing(12);
    column->addWidget(icon);
    column->addWidget(title);
    column->addWidget(text);
    column->addLayout(buttons);
    column->addWidget(close, 0, Qt::AlignHCenter);
    column->addWidget(_notice);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(card);
}

void ErrorScreen::copyRecentLog() {
    QApplication::clipboard()->setText(ErrorHandler::tailLog());
    _notice->setText(QStringLiteral("最近日志已拷贝到剪贴板"));
    _notice->show();
}

ErrorIconButton* ErrorIconButton::forError(std::exception_ptr error, QWidget* parent) {
    return new ErrorIconButton(ErrorHandler::shortMessageFromException(error), parent);
}

ErrorIconButton::ErrorIconButton(QString message, QWidget* parent)
    : QToolButton(parent), _message(std::move(message)) {
    setObjectName(QStringLiteral("errorIconButton"));
    setIcon(style()->standardIcon(QStyle::SP_MessageBoxWarning));
    setAutoRaise(true);
    setToolTip(_message);
    connect(this, &QToolButton::clicked, this, &ErrorIconButton::openErrorScreen);
}

void ErrorIconButton::openErrorScreen() {
    auto* dialog = new ErrorScreen(_message, window());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}
