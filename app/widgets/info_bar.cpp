#include "widgets/info_bar.h"

#include "utils/app_clock.h"
#include "utils/app_global_keys.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {

constexpr int infoBarMargin = 24;
constexpr int infoBarSpacing = 8;
constexpr int infoBarMaxWidth = 520;

// Keeps the bars of one window stacked at their places when bars come, go or the window resizes.
class InfoBarLayouter : public QObject {
public:
    explicit InfoBarLayouter(QWidget* window) : QObject(window), _window(window) {
        setObjectName(QStringLiteral("infoBarLayouter"));
        window->installEventFilter(this);
    }

    static InfoBarLayouter* of(QWidget* window) {
        // Only this class makes children of that name.
        if (auto* existing =
                window->findChild<QObject*>(QStringLiteral("infoBarLayouter"), Qt::FindDirectChildrenOnly))
            return static_cast<InfoBarLayouter*>(existing);
        return new InfoBarLayouter(window);
    }

    void relayout() {
        const int width = _window->width();
        const int height = _window->height();
        int top = infoBarMargin;
        int bottom = height - infoBarMargin;
        QList<InfoBar*> centred;
        for (InfoBar* bar : _window->findChildren<InfoBar*>(QString(), Qt::FindDirectChildrenOnly)) {
            if (bar->isHidden())
                continue;
            const int w = std::min(infoBarMaxWidth, std::max(200, width - 2 * infoBarMargin));
            bar->setFixedWidth(w);
            bar->adjustSize();
            const int x = (width - w) / 2;
            switch (bar->alignment()) {
                case InfoAlignment::top:
                    bar->move(x, top);
                    top += bar->height() + infoBarSpacing;
                    break;
                case InfoAlignment::bottom:
                    bottom -= bar->height();
                    bar->move(x, bottom);
                    bottom -= infoBarSpacing;
                    break;
                case InfoAlignment::center:
                    centred.append(bar);
                    break;
            }
            bar->raise();
        }
        int total = 0;
        for (InfoBar* bar : centred)
            total += bar->height() + infoBarSpacing;
        int y = (height - total + infoBarSpacing) / 2;
        for (InfoBar* bar : centred) {
            bar->move((width - bar->width()) / 2, y);
            y += bar->height() + infoBarSpacing;
        }
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == _window && event->type() == QEvent::Resize)
            relayout();
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget* _window;
};

QString infoBarStyle(AdaptiveSeverity severity) {
    const char* accent = "#3780F4";
    const char* fill = "#F0F6FF";
    switch (severity) {
        case AdaptiveSeverity::info:
            break;
        case AdaptiveSeverity::success:
            accent = "#2EB49B";
            fill = "#E2FBE7";
            break;
        case AdaptiveSeverity::warning:
            accent = "#FF8507";
            fill = "#FDF4EB";
            break;
        case AdaptiveSeverity::error:
            accent = "#E84D37";
            fill = "#FFF0F0";
            break;
    }
    return QStringLiteral(
               "InfoBar { background: %1; border: 1px solid %2; border-radius: 6px; }"
               "InfoBar QLabel#infoBarTitle { color: %2; font-weight: bold; }")
        .arg(QLatin1String(fill), QLatin1String(accent));
}

}  // namespace

// ---- InfoBar ----------------------------------------------------------------

InfoBar::InfoBar(QWidget* parent, const QString& title, const QString& text, AdaptiveSeverity severity,
                 InfoAlignment alignment, std::chrono::milliseconds duration, AppClock& clock)
    : QFrame(parent), _severity(severity), _alignment(alignment) {
    setObjectName(QStringLiteral("infoBar"));
    setProperty("severity", adaptiveSeverities().name(severity));
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(infoBarStyle(severity));

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 8, 8, 8);
    auto* texts = new QVBoxLayout;
    _title = new QLabel(title, this);
    _title->setObjectName(QStringLiteral("infoBarTitle"));
    _text = new QLabel(text, this);
    _text->setObjectName(QStringLiteral("infoBarContent"));
    _text->setWordWrap(true);
    _text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    texts->addWidget(_title);
    texts->addWidget(_text);
    layout->addLayout(texts, 1);
    auto* close = new QToolButton(this);
    close->setObjectName(QStringLiteral("infoBarClose"));
    close->setText(QStringLiteral("✕"));
    close->setAutoRaise(true);
    layout->addWidget(close, 0, Qt::AlignTop);
    connect(close, &QToolButton::clicked, this, &InfoBar::dismiss);

    QPointer<InfoBar> self(this);
    _timer = clock.singleShot(duration, [self] {
        if (self)
            self->dismiss();
    });
    show();
    InfoBarLayouter::of(parent)->relayout();
}

InfoBar::~InfoBar() = default;

QString InfoBar::title() const {
    return _title->text();
}
QString InfoBar::text() const {
    return _text->text();
}

void InfoBar::dismiss() {
    if (isHidden())
        return;
    if (_timer)
        _timer->cancel();
    hide();
    if (QWidget* window = parentWidget())
        InfoBarLayouter::of(window)->relayout();
    deleteLater();
}

bool InfoBar::showOverCurrentScreen(const QString& text, AdaptiveSeverity severity, InfoAlignment alignment) {
    auto* host = qobject_cast<QWidget*>(homeKey().current());
    if (!host)
        host = qobject_cast<QWidget*>(loginNavigatorKey().current());
    if (!host)
        return false;
    const InfoUtils::Presentation p = InfoUtils::presentation(severity);
    new InfoBar(host->window(), p.title, text, severity, alignment, p.duration, InfoUtils::clock());
    return true;
}

void InfoBar::presentNotices() {
    InfoUtils::setNoticePresenter(&InfoBar::showOverCurrentScreen);
}
