#include "pages/desktop/share/share_page.h"

#include "components/desktop/navigation/route_page_registry.h"
#include "utils/app_const.h"
#include "utils/app_text_styles.h"
#include "utils/info_utils.h"

#include <qrencode.h>
#include <QClipboard>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>
#include <vector>

namespace {

// The QR code of the address, drawn from its modules so that it always matches the text shown.
class SharePageQrCode : public QWidget {
public:
    SharePageQrCode(const QString& data, QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("shareQrCode"));
        setFixedSize(220, 220);
        const QByteArray bytes = data.toUtf8();
        if (QRcode* code = QRcode_encodeString8bit(bytes.constData(), 0, QR_ECLEVEL_M)) {
            _modules = code->width;
            _dark.resize(static_cast<size_t>(_modules) * static_cast<size_t>(_modules));
            for (size_t i = 0; i < _dark.size(); ++i)
                _dark[i] = (code->data[i] & 1) != 0;
            QRcode_free(code);
        }
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        if (_modules == 0)
            return;
        const int quiet = 2;
        const double module = double(width()) / (_modules + 2 * quiet);
        for (int y = 0; y < _modules; ++y) {
            for (int x = 0; x < _modules; ++x) {
                if (_dark[static_cast<size_t>(y * _modules + x)])
                    painter.fillRect(
                        QRectF((x + quiet) * module, (y + quiet) * module, module + 0.5, module + 0.5),
                        Qt::black);
            }
        }
    }

private:
    int _modules = 0;
    std::vector<bool> _dark;
};

QWidget* sharePageStep(int number, const QString& title, const QString& text, QWidget* parent) {
    auto* step = new QWidget(parent);
    step->setObjectName(QStringLiteral("shareStep-%1").arg(number));
    auto* layout = new QHBoxLayout(step);
    layout->setContentsMargins(0, 6, 0, 6);
    layout->setSpacing(12);
    auto* circle = new QLabel(QString::number(number), step);
    circle->setFixedSize(24, 24);
    circle->setAlignment(Qt::AlignCenter);
    circle->setStyleSheet(QStringLiteral(
        "QLabel { background: #FF3780F4; color: white; border-radius: 12px; font-weight: 600; }"));
    layout->addWidget(circle, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    auto* heading = new QLabel(title, step);
    heading->setFont(AppTextStyles::bodyStrong().font);
    texts->addWidget(heading);
    auto* body = new QLabel(text, step);
    body->setWordWrap(true);
    body->setStyleSheet(QStringLiteral("color: #FF6B7280;"));
    texts->addWidget(body);
    layout->addLayout(texts, 1);
    return step;
}

QFrame* sharePageCard(const QString& name, QWidget* parent) {
    auto* card = new QFrame(parent);
    card->setObjectName(name);
    card->setAttribute(Qt::WA_StyledBackground);
    card->setStyleSheet(QStringLiteral("QFrame#%1 { background: white; border: 1px solid #FFE5E7EB; "
                                       "border-radius: 8px; }")
                            .arg(name));
    return card;
}

}  // namespace

QString SharePage::downloadUrl() {
    const QByteArray value = qgetenv(AppConst::environmentName(u"shareDownloadUrl").toLatin1().constData());
    if (!value.isEmpty())
        return QString::fromUtf8(value);
    return QStringLiteral("https://") + AppConst::instance().homeShortUrl() +
           QStringLiteral("/downloads.html");
}

SharePage::SharePage(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("sharePage"));
    setMaximumWidth(600);
    const QString url = downloadUrl();

    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto* content = new QWidget(scroll);
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(16);

    QFrame* app = sharePageCard(QStringLiteral("shareAppCard"), content);
    auto* appLayout = new QVBoxLayout(app);
    appLayout->setContentsMargins(20, 20, 20, 20);
    appLayout->setSpacing(12);
    auto* caption = new QLabel(QStringLiteral("扫描二维码下载应用"), app);
    caption->setObjectName(QStringLiteral("shareCaption"));
    caption->setFont(AppTextStyles::style(16, 600).font);
    caption->setAlignment(Qt::AlignCenter);
    appLayout->addWidget(caption);
    _qr = new SharePageQrCode(url, app);
    appLayout->addWidget(_qr, 0, Qt::AlignHCenter);
    _address = new QLabel(url, app);
    _address->setObjectName(QStringLiteral("shareAddress"));
    _address->setAlignment(Qt::AlignCenter);
    _address->setWordWrap(true);
    _address->setTextInteractionFlags(Qt::TextSelectableByMouse);
    appLayout->addWidget(_address);
    _share = new QPushButton(QStringLiteral("分享链接"), app);
    _share->setObjectName(QStringLiteral("shareLinkButton"));
    _share->setIcon(style()->standardIcon(QStyle::SP_FileLinkIcon));
    _share->setCursor(Qt::PointingHandCursor);
    connect(_share, &QPushButton::clicked, this, [url] {
        QGuiApplication::clipboard()->setText(url);
        InfoUtils::info(QStringLiteral("分享链接已复制到剪贴板"));
    });
    appLayout->addWidget(_share, 0, Qt::AlignHCenter);
    layout->addWidget(app);

    auto* title = new QLabel(QStringLiteral("使用说明"), content);
    title->setObjectName(QStringLiteral("shareInstructionsTitle"));
    title->setFont(AppTextStyles::style(16, 600).font);
    layout->addWidget(title);
    QFrame* steps = sharePageCard(QStringLiteral("shareStepsCard"), content);
    auto* stepsLayout = new QVBoxLayout(steps);
    stepsLayout->setContentsMargins(16, 12, 16, 12);
    stepsLayout->addWidget(sharePageStep(1, QStringLiteral("扫描二维码"),
                                         QStringLiteral("使用手机或平板扫描上方二维码，将跳转到应用下载页面"),
                                         steps));
    stepsLayout->addWidget(sharePageStep(2, QStringLiteral("下载应用"),
                                         QStringLiteral("在下载页面点击下载按钮，安装应用"), steps));
    stepsLayout->addWidget(sharePageStep(3, QStringLiteral("安装应用"),
                                         QStringLiteral("允许安装来自未知来源的应用，完成安装"), steps));
    layout->addWidget(steps);
    layout->addStretch();
    scroll->setWidget(content);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);
}

void SharePage::registerRoute(RoutePageRegistry& screens) {
    screens.registerScreen(QStringLiteral("SharePage"), [](const RoutePageContext&, QWidget* parent) {
        return static_cast<QWidget*>(new SharePage(parent));
    });
}
