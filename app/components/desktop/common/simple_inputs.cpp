#include "components/desktop/common/simple_inputs.h"

#include "components/desktop/common/vm_date_picker.h"
#include "components/desktop/navigation/workspace_controls.h"
#include "utils/app_clock.h"
#include "utils/detached_task.h"

#include <QApplication>
#include <QEasingCurve>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPointer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <numbers>

// ---- TextInput ------------------------------------------------------------------------

TextInput::TextInput(TextInputConfig config, QWidget* parent) : QWidget(parent), _config(std::move(config)) {
    setObjectName(QStringLiteral("textInput"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* box = new QFrame(this);
    box->setObjectName(QStringLiteral("textInputBox"));
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    _edit = new QLineEdit(box);
    _edit->setObjectName(QStringLiteral("textInputEdit"));
    _edit->setFrame(false);
    _edit->setTextMargins(10, 5, 6, 6);
    _edit->setFixedHeight(32);
    _edit->setStyleSheet(
        QStringLiteral("QLineEdit { background: transparent; lineedit-password-character: 8226; }"));
    _edit->setText(_config.value);
    _edit->installEventFilter(this);
    row->addWidget(_edit, 1);
    _clear = new CloseIcon(
        [this] {
            _edit->clear();
            if (_config.onChanged)
                _config.onChanged(QString());
        },
        false, box);
    _clear->hide();
    row->addWidget(_clear);
    _suffixHost = new QWidget(box);
    new QHBoxLayout(_suffixHost);
    _suffixHost->layout()->setContentsMargins(0, 0, 0, 0);
    row->addWidget(_suffixHost);
    column->addWidget(box);
    _errorLine = new QLabel(this);
    _errorLine->setObjectName(QStringLiteral("textInputError"));
    _errorLine->setFixedHeight(20);
    _errorLine->setStyleSheet(QStringLiteral("color: #C42B1C;"));
    column->addWidget(_errorLine);
    column->addStretch(1);
    connect(_edit, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (_config.onChanged)
            _config.onChanged(text);
        if (_config.isRequired && _config.autovalidateMode == AutovalidateMode::onUserInteraction)
            validate();
    });
    connect(_edit, &QLineEdit::editingFinished, this, [this] {
        if (_config.onEditingComplete)
            _config.onEditingComplete();
    });
    connect(_edit, &QLineEdit::returnPressed, this, [this] {
        if (_config.onSubmitted)
            _config.onSubmitted(_edit->text());
    });
    applyLook();
}

void TextInput::applyLook() {
    _edit->setPlaceholderText(_config.placeholder);
    _edit->setReadOnly(_config.readOnly);
    _edit->setEchoMode(_config.password ? QLineEdit::Password : QLineEdit::Normal);
    auto* box = _edit->parentWidget();
    box->setStyleSheet(
        _config.filled
            ? QStringLiteral("#textInputBox { background: #F2F2F6; border: none; border-radius: 4px; }")
            : QStringLiteral(
                  "#textInputBox { background: white; border: 1px solid #D1D5DB; border-radius: 4px; }"
                  "#textInputBox[focused=\"true\"] { border-color: #B8C0CC; }"
                  "QLineEdit { background: transparent; lineedit-password-character: 8226; }"));
    _errorLine->setVisible(_config.isRequired);
    QLayout* suffix = _suffixHost->layout();
    while (QLayoutItem* it = suffix->takeAt(0)) {
        delete it->widget();
        delete it;
    }
    if (_config.suffix && !_config.readOnly)
        suffix->addWidget(_config.suffix(_suffixHost));
    _suffixHost->setVisible(!_config.readOnly);
}

void TextInput::setConfig(TextInputConfig config) {
    _config = std::move(config);
    applyLook();
    if (_config.value == _edit->text())
        return;
    QPointer<TextInput> self(this);
    QMetaObject::invokeMethod(
        this,
        [self] {
            if (self && self->_config.value != self->_edit->text())
                self->_edit->setText(self->_config.value);
        },
        Qt::QueuedConnection);
}

bool TextInput::validate() {
    if (!_config.isRequired)
        return true;
    _error = _config.validator ? _config.validator(_edit->text()) : requiredFieldError(_edit->text());
    _errorLine->setText(_error);
    return _error.isEmpty();
}

bool TextInput::eventFilter(QObject* watched, QEvent* event) {
    if (watched == _edit && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        const bool focused = event->type() == QEvent::FocusIn;
        _clear->setVisible(focused && !_config.readOnly);
        _edit->parentWidget()->setProperty("focused", focused);
        _edit->parentWidget()->style()->polish(_edit->parentWidget());
        if (focused && !_appFilter) {
            qApp->installEventFilter(this);
            _appFilter = true;
        } else if (!focused) {
            if (_appFilter)
                qApp->removeEventFilter(this);
            _appFilter = false;
            if (_config.isRequired && _config.autovalidateMode == AutovalidateMode::onUnfocus)
                validate();
        }
    } else if (event->type() == QEvent::MouseButtonPress && watched->isWindowType() && _edit->hasFocus()) {
        // A press anywhere outside the field takes the focus from it.
        const QPoint global = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
        QWidget* box = _edit->parentWidget();
        if (!box->rect().contains(box->mapFromGlobal(global)))
            _edit->clearFocus();
    }
    return QWidget::eventFilter(watched, event);
}

// ---- VMComboBox -----------------------------------------------------------------------

VMComboBox::VMComboBox(VMComboBoxConfig config, QWidget* parent)
    : QWidget(parent), _config(std::move(config)), _kept(_config.value) {
    setObjectName(QStringLiteral("vmComboBox"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    _combo = new WorkspaceComboBox(this);
    _combo->setObjectName(QStringLiteral("vmComboBoxList"));
    row->addWidget(_combo);
    _clear = new CloseIcon(
        [this] {
            if (!_config.onChanged)
                return;
            _kept.reset();
            refresh();
            _config.onChanged(std::nullopt);
        },
        false, this);
    row->addWidget(_clear);
    // Takes the free width when not expanded; see refresh.
    row->addStretch();
    connect(_combo, &QComboBox::activated, this, [this](int index) {
        if (_refreshing || !_config.onChanged || index < 0 || index >= _config.items.size())
            return;
        _kept = _config.items[index].value;
        refresh();
        _config.onChanged(_kept);
    });
    refresh();
}

void VMComboBox::setConfig(VMComboBoxConfig config) {
    if (config.value != _config.value)
        _kept = config.value;
    _config = std::move(config);
    refresh();
}

bool VMComboBox::chevronShown() const {
    return !(_config.clearable && _kept.has_value());
}

void VMComboBox::refresh() {
    _refreshing = true;
    _combo->clear();
    for (const VMComboBoxItem& item : _config.items)
        _combo->addItem(item.label, item.value);
    _combo->setPlaceholderText(_config.placeholder);
    int index = -1;
    for (int i = 0; _kept && i < _config.items.size(); ++i)
        if (_config.items[i].value == *_kept)
            index = i;
    _combo->setCurrentIndex(index);
    _combo->setEnabled(static_cast<bool>(_config.onChanged));
    _combo->setStyleSheet(
        chevronShown() ? QString() : QStringLiteral("QComboBox::drop-down { width: 0px; border: none; }"));
    _clear->setVisible(!chevronShown());
    // A later config may expand the box (owners that fill it in build it empty first).
    auto* row = static_cast<QHBoxLayout*>(layout());
    row->setStretch(0, _config.isExpanded ? 1 : 0);
    row->setStretch(2, _config.isExpanded ? 0 : 1);
    _refreshing = false;
}

// ---- VMCheckBox, VMSwitch ---------------------------------------------------------------

VMCheckBox::VMCheckBox(bool value, std::function<void(bool)> onChanged, const QString& content,
                       QWidget* parent)
    : QCheckBox(content, parent), _value(value), _onChanged(std::move(onChanged)) {
    setObjectName(QStringLiteral("vmCheckBox"));
    setChecked(_value);
    connect(this, &QCheckBox::clicked, this, [this](bool checked) {
        _value = checked;
        if (_onChanged)
            _onChanged(checked);
    });
}

void VMCheckBox::setValue(bool value) {
    _value = value;
    setChecked(value);
}

QString switchLabel(bool on, const QString& label, const QString& offLabel) {
    if (on)
        return label.isEmpty() ? QStringLiteral("是") : label;
    if (!offLabel.isEmpty())
        return offLabel;
    return label.isEmpty() ? QStringLiteral("否") : label;
}

VMSwitch::VMSwitch(Config config, QWidget* parent)
    : QWidget(parent), _config(std::move(config)), _value(_config.value) {
    setObjectName(QStringLiteral("vmSwitch"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    _toggle = new QCheckBox(this);
    _toggle->setObjectName(QStringLiteral("vmSwitchToggle"));
    _text = new QLabel(this);
    _text->setObjectName(QStringLiteral("vmSwitchText"));
    row->addWidget(_toggle);
    row->addWidget(_text);
    row->addStretch(1);
    connect(_toggle, &QCheckBox::clicked, this, [this](bool checked) {
        _value = checked;
        refresh();
        if (_config.onChanged)
            _config.onChanged(checked);
    });
    refresh();
}

void VMSwitch::setConfig(Config config) {
    _config = std::move(config);
    _value = _config.value;
    refresh();
}

void VMSwitch::refresh() {
    _toggle->setChecked(_value);
    _text->setText(switchLabel(_value, _config.label, _config.offLabel));
    if (_value)
        _text->setStyleSheet(_config.onStyle.isEmpty() ? QStringLiteral("color: #3780F4;") : _config.onStyle);
    else
        _text->setStyleSheet(_config.offStyle);
}

// ---- RefreshButton ----------------------------------------------------------------------

namespace {

constexpr int refreshButtonTurnMs = 800;
constexpr int refreshButtonColorMs = 200;
constexpr int refreshButtonFadeMs = 300;
constexpr int refreshButtonHoldMs = 500;
constexpr auto refreshButtonFrame = std::chrono::milliseconds(16);
constexpr QRgb refreshButtonIdleRgb = 0xFF000F28;
constexpr QRgb refreshButtonGreenRgb = 0xFF107C10;

// The standard ease-in-out: the cubic Bézier (0.42, 0) (0.58, 1).
double refreshButtonEaseInOut(double t) {
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.42, 0.0), QPointF(0.58, 1.0), QPointF(1.0, 1.0));
    return curve.valueForProgress(t);
}

// The elastic-out curve with period 0.4.
double refreshButtonElasticOut(double t) {
    if (t <= 0)
        return 0;
    if (t >= 1)
        return 1;
    constexpr double period = 0.4;
    const double s = period / 4.0;
    return std::pow(2.0, -10.0 * t) * std::sin((t - s) * (2.0 * std::numbers::pi) / period) + 1.0;
}

// The refresh glyph: an open circle with an arrow head at its upper end.
void refreshButtonPaintGlyph(QPainter& p, const QRectF& box, const QColor& color) {
    QPen pen(color, box.width() * 0.12, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    const QRectF ring =
        box.adjusted(box.width() * 0.18, box.height() * 0.18, -box.width() * 0.18, -box.height() * 0.18);
    p.drawArc(ring, 60 * 16, 300 * 16);
    const double r = ring.width() / 2.0;
    const QPointF c = ring.center();
    const QPointF tip(c.x() + r * std::cos(std::numbers::pi / 3.0),
                      c.y() - r * std::sin(std::numbers::pi / 3.0));
    p.setBrush(color);
    p.setPen(Qt::NoPen);
    const double a = box.width() * 0.22;
    QPolygonF head;
    head << tip + QPointF(-a * 0.2, -a * 0.9) << tip + QPointF(a * 0.9, a * 0.1)
         << tip + QPointF(-a * 0.6, a * 0.5);
    p.drawPolygon(head);
}

// The success mark: a check.
void refreshButtonPaintCheck(QPainter& p, const QRectF& box, const QColor& color) {
    QPen pen(color, box.width() * 0.13, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    QPainterPath path;
    path.moveTo(box.left() + box.width() * 0.18, box.top() + box.height() * 0.55);
    path.lineTo(box.left() + box.width() * 0.42, box.top() + box.height() * 0.78);
    path.lineTo(box.left() + box.width() * 0.84, box.top() + box.height() * 0.26);
    p.drawPath(path);
}

}  // namespace

double RefreshButtonTween::at(qint64 nowMs) const {
    if (durationMs <= 0)
        return to;
    const double progress = std::clamp(double(nowMs - startMs) / durationMs, 0.0, 1.0);
    return from + (to - from) * progress;
}

QColor refreshButtonIconColor(double t) {
    const double e = refreshButtonEaseInOut(std::clamp(t, 0.0, 1.0));
    const QColor a = QColor::fromRgba(refreshButtonIdleRgb);
    const QColor b = QColor::fromRgba(refreshButtonGreenRgb);
    auto mix = [e](int x, int y) { return int(std::lround(x + (y - x) * e)); };
    return QColor(mix(a.red(), b.red()), mix(a.green(), b.green()), mix(a.blue(), b.blue()));
}

double refreshButtonSuccessScale(double t) {
    return 0.8 + 0.2 * refreshButtonElasticOut(std::clamp(t, 0.0, 1.0));
}

RefreshButton::RefreshButton(std::function<QCoro::Task<>()> onRefresh, AppClock& clock, const QString& label,
                             QWidget* parent)
    : QPushButton(parent), _onRefresh(std::move(onRefresh)), _clock(clock), _label(label) {
    setObjectName(QStringLiteral("refreshButton"));
    setIconSize(QSize(16, 16));
    if (_label.isEmpty())
        setStyleSheet(QStringLiteral("#refreshButton { padding: 8px; }"));
    connect(this, &QPushButton::clicked, this, [this] {
        if (!_busy)
            startDetached(handleRefresh());
    });
    refreshLook();
}

RefreshButton::~RefreshButton() = default;

double RefreshButton::iconTurn() const {
    if (!_turning)
        return _heldTurn;
    const qint64 run = _clock.elapsedMs() - _turnStartMs;
    return double(run % refreshButtonTurnMs) / refreshButtonTurnMs;
}

double RefreshButton::colorProgress() const {
    return _color.at(_clock.elapsedMs());
}

double RefreshButton::successOpacity() const {
    return _fade.at(_clock.elapsedMs());
}

bool RefreshButton::animating() const {
    const qint64 now = _clock.elapsedMs();
    return _turning || _color.running(now) || _fade.running(now);
}

void RefreshButton::refreshLook() {
    setEnabled(!_busy);
    setText(_label.isEmpty() ? QString() : QStringLiteral("  刷新"));
    paintIcon();
}

void RefreshButton::paintIcon() {
    const qreal dpr = devicePixelRatioF();
    const QSize size = iconSize();
    QPixmap pixmap(size * dpr);
    pixmap.setDevicePixelRatio(dpr);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box(QPointF(0, 0), QSizeF(size));
    const double fade = successOpacity();
    const double color = colorProgress();
    if (fade < 1.0) {
        p.save();
        p.setOpacity(1.0 - fade);
        p.translate(box.center());
        p.rotate(iconTurn() * 360.0);
        p.translate(-box.center());
        refreshButtonPaintGlyph(p, box, refreshButtonIconColor(color));
        p.restore();
    }
    if (fade > 0.0) {
        p.save();
        p.setOpacity(fade);
        const double scale = refreshButtonSuccessScale(color);
        p.translate(box.center());
        p.scale(scale, scale);
        p.translate(-box.center());
        refreshButtonPaintCheck(p, box, QColor::fromRgba(refreshButtonGreenRgb));
        p.restore();
    }
    p.end();
    // The button is disabled while busy; its icon keeps its own colours then.
    QIcon icon;
    icon.addPixmap(pixmap, QIcon::Normal);
    icon.addPixmap(pixmap, QIcon::Disabled);
    setIcon(icon);
}

void RefreshButton::scheduleFrame() {
    if (_frame && _frame->isActive())
        return;
    QPointer<RefreshButton> self(this);
    _frame = _clock.singleShot(refreshButtonFrame, [self] {
        if (!self)
            return;
        self->paintIcon();
        if (self->animating())
            self->scheduleFrame();
    });
}

void RefreshButton::fadeTo(double opacity) {
    _fade = {successOpacity(), opacity, _clock.elapsedMs(), refreshButtonFadeMs};
    scheduleFrame();
}

void RefreshButton::runColor(double to) {
    _color = {colorProgress(), to, _clock.elapsedMs(), refreshButtonColorMs};
    scheduleFrame();
}

QCoro::Task<> RefreshButton::handleRefresh() {
    if (_busy)
        co_return;
    QPointer<RefreshButton> self(this);
    _busy = true;
    _turning = true;
    _turnStartMs = _clock.elapsedMs();
    refreshLook();
    scheduleFrame();
    try {
        auto onRefresh = _onRefresh;  // kept alive for the coroutine even if the button goes
        auto refresh = onRefresh();
        co_await std::move(refresh);
    } catch (...) {
        if (self) {
            self->_turning = false;
            self->_heldTurn = 0;
            self->_busy = false;
            self->refreshLook();
        }
        throw;
    }
    if (!self)
        co_return;
    auto completion = playCompletion();
    co_await std::move(completion);
    if (!self)
        co_return;
    _busy = false;
    refreshLook();
}

QCoro::Task<> RefreshButton::playCompletion() {
    QPointer<RefreshButton> self(this);
    _heldTurn = iconTurn();
    _turning = false;
    _success = true;
    fadeTo(1.0);
    runColor(1.0);
    refreshLook();
    co_await _clock.sleep(std::chrono::milliseconds(refreshButtonColorMs));
    if (!self)
        co_return;
    _heldTurn = 0;
    co_await _clock.sleep(std::chrono::milliseconds(refreshButtonHoldMs));
    if (!self)
        co_return;
    runColor(0.0);
    co_await _clock.sleep(std::chrono::milliseconds(refreshButtonColorMs));
    if (!self)
        co_return;
    _success = false;
    fadeTo(0.0);
    refreshLook();
}

// ---- fluentHoverBackground ---------------------------------------------------------------

QColor fluentHoverBackground(const QColor& base, const ControlInteraction& state,
                             std::optional<bool> highlighted, std::optional<QColor> pressedColor,
                             std::optional<QColor> selectedColor) {
    QColor transparent = base;
    transparent.setAlpha(0);
    if (selectedColor)
        return *selectedColor;
    if (state.disabled)
        return Qt::transparent;
    if (highlighted)
        return *highlighted ? base : transparent;
    if (state.pressed)
        return pressedColor.value_or(base);
    if (state.hovered || state.focused)
        return base;
    return transparent;
}
