#include "pages/desktop/login/login_consent_dialog.h"

#include "pages/desktop/login/login_controls.h"
#include "pages/desktop/login/login_settings.h"
#include "utils/app_text_styles.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

QWidget* loginAgreementLinks(const QString& objectPrefix, const QString& lead,
                             const std::function<void(const QString& url)>& openUrl, QWidget* parent) {
    auto* row = new QWidget(parent);
    row->setObjectName(objectPrefix + QStringLiteral("Agreements"));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    const QFont font = AppTextStyles::caption().font;
    const auto grey = [&](const QString& text) {
        auto* label = new QLabel(text, row);
        label->setFont(font);
        label->setStyleSheet(QStringLiteral("color: #FF6B7280;"));
        return label;
    };
    auto* terms =
        new LoginLinkButton(objectPrefix + QStringLiteral("TermsLink"), QStringLiteral("使用协议"), 12, row);
    auto* privacy = new LoginLinkButton(objectPrefix + QStringLiteral("PrivacyLink"),
                                        QStringLiteral("隐私协议"), 12, row);
    QObject::connect(terms, &QPushButton::clicked, row,
                     [openUrl] { openUrl(LoginSettings::termsOfUseDocumentUrl()); });
    QObject::connect(privacy, &QPushButton::clicked, row,
                     [openUrl] { openUrl(LoginSettings::privacyPolicyDocumentUrl()); });
    layout->addWidget(grey(lead));
    layout->addWidget(terms);
    layout->addWidget(grey(QStringLiteral(" 及 ")));
    layout->addWidget(privacy);
    layout->addStretch();
    return row;
}

LoginConsentDialog::LoginConsentDialog(QWidget* page, std::function<void()> onConfirm,
                                       std::function<void(const QString& url)> openUrl)
    : QWidget(page) {
    setObjectName(QStringLiteral("loginConsentDialog"));
    setAttribute(Qt::WA_StyledBackground, false);
    setFocusPolicy(Qt::StrongFocus);

    _box = loginCard(QStringLiteral("loginConsentBox"), this);
    _box->setMaximumWidth(368);
    auto* content = new QVBoxLayout(_box);
    content->setContentsMargins(20, 18, 20, 18);
    content->setSpacing(18);
    content->addWidget(loginAgreementLinks(QStringLiteral("loginConsent"),
                                           QStringLiteral("点击确定，表示您已阅读并同意 "), openUrl, _box));
    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(10);
    buttons->addStretch();
    auto* cancel =
        new LoginBusyButton(QStringLiteral("loginConsentCancel"), QStringLiteral("取消"), false, _box);
    auto* confirm =
        new LoginBusyButton(QStringLiteral("loginConsentConfirm"), QStringLiteral("确定"), true, _box);
    confirm->setMinimumHeight(32);
    buttons->addWidget(cancel);
    buttons->addWidget(confirm);
    content->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, this, &LoginConsentDialog::dismiss);
    connect(confirm, &QPushButton::clicked, this, [this, onConfirm] {
        if (onConfirm)
            onConfirm();
        dismiss();
    });

    page->installEventFilter(this);
    setGeometry(page->rect());
    const QSize boxSize = _box->sizeHint().boundedTo(QSize(368, page->height()));
    _box->resize(std::max(boxSize.width(), 368), boxSize.height());
    _box->move((width() - _box->width()) / 2, (height() - _box->height()) / 2);
    show();
    raise();
    setFocus();
}

void LoginConsentDialog::dismiss() {
    if (_dismissed)
        return;
    _dismissed = true;
    hide();
    Q_EMIT dismissed();
    deleteLater();
}

bool LoginConsentDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
        _box->move((width() - _box->width()) / 2, (height() - _box->height()) / 2);
    }
    return QWidget::eventFilter(watched, event);
}

void LoginConsentDialog::mousePressEvent(QMouseEvent* event) {
    if (!_box->geometry().contains(event->position().toPoint()))
        dismiss();
}

void LoginConsentDialog::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        dismiss();
        return;
    }
    QWidget::keyPressEvent(event);
}

void LoginConsentDialog::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0, 0, 0, 138));
}
