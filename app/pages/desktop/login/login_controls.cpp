#include "pages/desktop/login/login_controls.h"

#include "utils/app_clock.h"
#include "utils/app_text_styles.h"
#include "utils/debug_print.h"
#include "utils/detached_task.h"
#include "utils/errors.h"

#include <QEvent>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The blue of links and primary buttons.
const QColor loginControlsLinkColour = QColor::fromRgb(0x37, 0x80, 0xF4);

QString loginControlsColour(const QColor& c) {
    return c.name(QColor::HexArgb);
}

}  // namespace

// ---- LoginTextField -----------------------------------------------------------------

LoginTextField::LoginTextField(const QString& objectName, const QString& placeholder, QWidget* parent)
    : QWidget(parent) {
    setObjectName(objectName);
    _input = new QLineEdit(this);
    _input->setObjectName(objectName + QStringLiteral("Input"));
    _input->setPlaceholderText(placeholder);
    _input->setFont(AppTextStyles::body().font);
    _input->setMinimumHeight(40);
    _input->setStyleSheet(QStringLiteral("QLineEdit { background: #FFF3F4F6; border: 1px solid transparent; "
                                         "border-radius: 4px; padding: 0 10px; }"
                                         "QLineEdit:focus { border-color: %1; background: white; }")
                              .arg(loginControlsColour(loginControlsLinkColour)));
    _input->installEventFilter(this);
    _message = new QLabel(this);
    _message->setObjectName(objectName + QStringLiteral("Message"));
    _message->setFont(AppTextStyles::caption().font);
    _message->setStyleSheet(QStringLiteral("color: #FFD13438;"));
    _message->hide();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(_input);
    layout->addWidget(_message);
    connect(_input, &QLineEdit::textEdited, this, &LoginTextField::edited);
    connect(_input, &QLineEdit::returnPressed, this, &LoginTextField::submitted);
}

void LoginTextField::setHiddenText(bool hidden) {
    _input->setEchoMode(hidden ? QLineEdit::Password : QLineEdit::Normal);
}

void LoginTextField::setInitialText(const std::optional<QString>& text) {
    _input->setText(text.value_or(QString()));
}

bool LoginTextField::validate() {
    const QString text = _validator ? _validator(_input->text()) : QString();
    _message->setText(text);
    _message->setVisible(!text.isEmpty());
    return text.isEmpty();
}

QString LoginTextField::message() const {
    return _message->isVisible() ? _message->text() : QString();
}

bool LoginTextField::eventFilter(QObject* watched, QEvent* event) {
    if (_autoValidate && watched == _input && event->type() == QEvent::FocusOut)
        validate();
    return QWidget::eventFilter(watched, event);
}

// ---- LoginSpinner -------------------------------------------------------------------

LoginSpinner::LoginSpinner(int size, QWidget* parent) : QWidget(parent), _timer(new QTimer(this)) {
    setObjectName(QStringLiteral("loginSpinner"));
    setFixedSize(size, size);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    _timer->setInterval(50);
    connect(_timer, &QTimer::timeout, this, [this] {
        _angle = (_angle + 30) % 360;
        update();
    });
}

void LoginSpinner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal pen = std::max(2.0, width() / 8.0);
    painter.setPen(QPen(palette().color(QPalette::ButtonText), pen, Qt::SolidLine, Qt::RoundCap));
    const QRectF box = QRectF(rect()).adjusted(pen, pen, -pen, -pen);
    painter.drawArc(box, -_angle * 16, 270 * 16);
}

void LoginSpinner::showEvent(QShowEvent*) {
    _timer->start();
}

void LoginSpinner::hideEvent(QHideEvent*) {
    _timer->stop();
}

// ---- LoginBusyButton ----------------------------------------------------------------

LoginBusyButton::LoginBusyButton(const QString& objectName, const QString& label, bool filled,
                                 QWidget* parent)
    : QPushButton(label, parent) {
    setObjectName(objectName);
    setFont(AppTextStyles::body().font);
    setMinimumHeight(filled ? 40 : 32);
    setCursor(Qt::PointingHandCursor);
    if (filled) {
        setStyleSheet(
            QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 4px; "
                           "padding: 0 16px; }"
                           "QPushButton:hover { background: #FF5C9AFF; }"
                           "QPushButton:disabled { background: #37000000; }")
                .arg(loginControlsColour(loginControlsLinkColour)));
    } else {
        setStyleSheet(QStringLiteral(
            "QPushButton { background: white; border: 1px solid #FFD1D5DB; border-radius: 4px; "
            "padding: 0 12px; }"
            "QPushButton:hover { background: #FFF5F5F5; }"));
    }
    _spinner = new LoginSpinner(14, this);
    QPalette spinnerPalette = _spinner->palette();
    spinnerPalette.setColor(QPalette::ButtonText, filled ? QColor(Qt::white) : loginControlsLinkColour);
    _spinner->setPalette(spinnerPalette);
    _spinner->hide();
}

void LoginBusyButton::setBusy(bool busy) {
    if (_busy == busy)
        return;
    _busy = busy;
    setEnabled(!busy);
    // Room for the spinner before the label.
    setText(busy ? QStringLiteral("     ") + text().trimmed() : text().trimmed());
    _spinner->setVisible(busy);
    resizeEvent(nullptr);
}

void LoginBusyButton::resizeEvent(QResizeEvent* event) {
    if (event)
        QPushButton::resizeEvent(event);
    const int labelWidth = fontMetrics().horizontalAdvance(text().trimmed());
    const int x = std::max(4, (width() - labelWidth) / 2 - _spinner->width() - 2);
    _spinner->move(x, (height() - _spinner->height()) / 2);
}

// ---- LoginLinkButton ----------------------------------------------------------------

LoginLinkButton::LoginLinkButton(const QString& objectName, const QString& label, int pixelSize,
                                 QWidget* parent)
    : QPushButton(label, parent) {
    setObjectName(objectName);
    setFlat(true);
    setCursor(Qt::PointingHandCursor);
    setFont(AppTextStyles::style(pixelSize, 400).font);
    setStyleSheet(
        QStringLiteral("QPushButton { color: %1; border: none; background: transparent; padding: 0; }"
                       "QPushButton:hover { text-decoration: underline; }")
            .arg(loginControlsColour(loginControlsLinkColour)));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// ---- LoginElidedLabel ---------------------------------------------------------------

LoginElidedLabel::LoginElidedLabel(const QString& objectName, const QString& text, const QFont& font,
                                   QWidget* parent)
    : QWidget(parent), _text(text) {
    setObjectName(objectName);
    setFont(font);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    setToolTip(text);
}

QString LoginElidedLabel::shownText() const {
    return fontMetrics().elidedText(_text, Qt::ElideRight, width());
}

QSize LoginElidedLabel::sizeHint() const {
    return QSize(fontMetrics().horizontalAdvance(_text), fontMetrics().height());
}

QSize LoginElidedLabel::minimumSizeHint() const {
    return QSize(0, fontMetrics().height());
}

void LoginElidedLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, shownText());
}

// ---- LoginAvatar --------------------------------------------------------------------

LoginAvatar::LoginAvatar(int size, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("loginAvatar"));
    setFixedSize(size, size);
}

void LoginAvatar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath circle;
    circle.addEllipse(QRectF(rect()));
    painter.setClipPath(circle);
    QLinearGradient background(0, 0, width(), height());
    background.setColorAt(0, QColor::fromRgb(0xDB, 0xEA, 0xFE));
    background.setColorAt(1, QColor::fromRgb(0xBF, 0xD7, 0xFD));
    painter.fillRect(rect(), background);
    const qreal w = width();
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgb(0x6E, 0xA8, 0xFF));
    painter.drawEllipse(QPointF(w / 2, w * 0.40), w * 0.18, w * 0.18);
    painter.drawEllipse(QPointF(w / 2, w * 1.02), w * 0.36, w * 0.32);
}

// ---- LoginRefreshButton -------------------------------------------------------------

LoginRefreshButton::LoginRefreshButton(const QString& objectName, Action action, AppClock& clock,
                                       QWidget* parent)
    : QPushButton(QStringLiteral("⟳"), parent), _action(std::move(action)), _clock(clock) {
    setObjectName(objectName);
    setToolTip(QStringLiteral("刷新"));
    setFlat(true);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(32, 32);
    setFont(AppTextStyles::style(18, 400).font);
    setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; color: %1; }")
                      .arg(loginControlsColour(loginControlsLinkColour)));
    connect(this, &QPushButton::clicked, this, [this] {
        if (!_running)
            startDetached(run());
    });
}

LoginRefreshButton::~LoginRefreshButton() = default;

QCoro::Task<> LoginRefreshButton::run() {
    QPointer<LoginRefreshButton> self(this);
    _running = true;
    _success = false;
    _successTimer.reset();
    setText(QStringLiteral("…"));
    bool ok = true;
    try {
        co_await _action();
    } catch (...) {
        ok = false;
        debugPrint(QStringLiteral("刷新失败: ") + describeError(std::current_exception()));
    }
    if (!self)
        co_return;
    _running = false;
    _success = ok;
    setText(ok ? QStringLiteral("✓") : QStringLiteral("⟳"));
    if (ok) {
        _successTimer = _clock.singleShot(std::chrono::milliseconds(1500), [self] {
            if (!self)
                return;
            self->_success = false;
            self->setText(QStringLiteral("⟳"));
        });
    }
}

// ---- LoginPlaceholder ---------------------------------------------------------------

namespace {

// The empty-state picture: an open box.
class LoginEmptyPicture : public QWidget {
public:
    explicit LoginEmptyPicture(QWidget* parent) : QWidget(parent) { setFixedSize(96, 72); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor::fromRgb(0xC8, 0xD1, 0xDC), 2));
        painter.setBrush(QColor::fromRgb(0xF3, 0xF6, 0xFA));
        const QPolygonF box{QPointF(14, 30), QPointF(82, 30), QPointF(82, 66), QPointF(14, 66)};
        painter.drawPolygon(box);
        painter.drawLine(QPointF(14, 30), QPointF(26, 12));
        painter.drawLine(QPointF(82, 30), QPointF(70, 12));
        painter.drawLine(QPointF(26, 12), QPointF(70, 12));
        painter.drawLine(QPointF(36, 44), QPointF(60, 44));
    }
};

}  // namespace

LoginPlaceholder::LoginPlaceholder(const QString& objectName, Kind kind, const QString& text, QWidget* parent)
    : QWidget(parent) {
    setObjectName(objectName);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    layout->addStretch();
    if (kind == Kind::empty) {
        layout->addWidget(new LoginEmptyPicture(this), 0, Qt::AlignHCenter);
    } else {
        auto* spinner = new LoginSpinner(32, this);
        QPalette p = spinner->palette();
        p.setColor(QPalette::ButtonText, loginControlsLinkColour);
        spinner->setPalette(p);
        layout->addWidget(spinner, 0, Qt::AlignHCenter);
    }
    _text = new QLabel(text, this);
    _text->setObjectName(objectName + QStringLiteral("Text"));
    _text->setAlignment(Qt::AlignCenter);
    _text->setWordWrap(true);
    _text->setFont(AppTextStyles::body().font);
    _text->setStyleSheet(QStringLiteral("color: #FF6B7280;"));
    layout->addWidget(_text);
    layout->addStretch();
}

QFrame* loginCard(const QString& objectName, QWidget* parent) {
    auto* card = new QFrame(parent);
    card->setObjectName(objectName);
    card->setAttribute(Qt::WA_StyledBackground);
    card->setStyleSheet(
        QStringLiteral("QFrame#%1 { background: white; border-radius: 12px; }").arg(objectName));
    return card;
}
