#include "components/mobile/common/form/decimal_box_mobile.h"

#include "components/desktop/common/decimal_box_logic.h"
#include "components/mobile/common/form/decimal_keyboard_sheet.h"
#include "components/mobile/common/form/mobile_form_field_style.h"
#include "components/mobile/common/form/mobile_sheet_overlay.h"
#include "utils/app_clock.h"
#include "utils/info_utils.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <cmath>

namespace {

QToolButton* decimalBoxMobileIcon(const QString& name, const QString& glyph, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setText(glyph);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setStyleSheet(QStringLiteral("QToolButton { border: none; font-size: 14px; color: #909399; }"));
    return button;
}

}  // namespace

DecimalBoxMobile::DecimalBoxMobile(DecimalBoxMobileConfig config, QWidget* parent)
    : DecimalBoxMobile(std::move(config), AppClock::system(), parent) {}

DecimalBoxMobile::DecimalBoxMobile(DecimalBoxMobileConfig config, AppClock& clock, QWidget* parent)
    : QWidget(parent), _config(std::move(config)), _clock(clock), _previousValid(_config.value) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    _frame = new MobileFieldFrame(this);
    layout->addWidget(_frame);
    _edit = new QLineEdit;
    _edit->setObjectName(QStringLiteral("decimalBoxMobileEdit"));
    _edit->setFrame(false);
    // No system keyboard: the calculator sheet is the only way to type.
    _edit->setReadOnly(true);
    _edit->setInputMethodHints(Qt::ImhNone);
    _edit->installEventFilter(this);
    _frame->setContent(_edit);

    _items = new QWidget;
    auto* row = new QHBoxLayout(_items);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    _clear = decimalBoxMobileIcon(QStringLiteral("decimalBoxMobileClear"), QStringLiteral("✕"), _items);
    _up = decimalBoxMobileIcon(QStringLiteral("decimalBoxMobileUp"), QStringLiteral("▲"), _items);
    _down = decimalBoxMobileIcon(QStringLiteral("decimalBoxMobileDown"), QStringLiteral("▼"), _items);
    _compactSpace = new QWidget(_items);
    _compactSpace->setFixedWidth(48);
    row->addWidget(_clear);
    row->addWidget(_up);
    row->addWidget(_down);
    row->addWidget(_compactSpace);
    connect(_clear, &QToolButton::clicked, this, &DecimalBoxMobile::clearValue);
    connect(_up, &QToolButton::clicked, this, [this] { applyDelta(1); });
    connect(_down, &QToolButton::clicked, this, [this] { applyDelta(-1); });
    connect(_edit, &QLineEdit::returnPressed, this, &DecimalBoxMobile::formatAndClampCurrentValue);

    if (_config.value)
        updateControllerText(_config.value);
    applyHint();
    refreshSuffix();
}

DecimalBoxMobile::~DecimalBoxMobile() {
    // A sheet still open answers nobody.
    if (_sheet)
        _sheet->finish();
}

void DecimalBoxMobile::setConfig(DecimalBoxMobileConfig config) {
    const std::optional<Decimal> old = _config.value;
    _config = std::move(config);
    if (_config.value != old) {
        const std::optional<Decimal> shown = readDisplay();
        if (_config.value != shown &&
            !(_focused && _edit->text().isEmpty() && _config.value && _config.value->isZero()))
            updateControllerText(_config.value);
        _previousValid = _config.value;
    }
    applyHint();
    refreshSuffix();
}

void DecimalBoxMobile::setDecorationSuffix(QWidget* suffix) {
    if (_decorationSuffix == suffix)
        return;
    if (_frame->suffix() == _decorationSuffix)
        _frame->setSuffix(nullptr);
    delete _decorationSuffix;
    _decorationSuffix = suffix;
    refreshSuffix();
}

QString DecimalBoxMobile::text() const {
    return _edit->text();
}

QString DecimalBoxMobile::display(const std::optional<Decimal>& value) const {
    if (_config.format)
        return _config.format(value);
    // Exact rounding at the last shown digit, and no bare point for whole-number units.
    return decimal_box::formatDecimal(value, std::max(0, _config.precision));
}

std::optional<Decimal> DecimalBoxMobile::readDisplay() const {
    return decimal_box::parseDecimal(_edit->text());
}

void DecimalBoxMobile::updateControllerText(const std::optional<Decimal>& value) {
    const QString text = value ? display(value) : QString();
    if (text == _edit->text())
        return;
    _edit->setText(text);
    _edit->setCursorPosition(static_cast<int>(text.size()));
}

void DecimalBoxMobile::report(const std::optional<Decimal>& value) {
    updateControllerText(value);
    _previousValid = value;
    notify(value);
}

void DecimalBoxMobile::notify(std::optional<Decimal> value) {
    // The owner may rebuild the box from inside the callback, replacing it.
    const auto callback = _config.onChanged;
    if (callback)
        callback(value);
}

void DecimalBoxMobile::openKeyboardSheet() {
    if (_config.readOnly || _sheet)
        return;
    const bool hasText = !_edit->text().isEmpty();
    if (hasText)
        _edit->selectAll();
    DecimalKeyboardSheet::Config sheetConfig;
    const std::optional<Decimal> shown = readDisplay();
    sheetConfig.initialValue = shown ? shown : _config.value;
    // The display shows a rounded value: the sheet starts from the exact one it stands for.
    if (shown && _previousValid && display(_previousValid) == _edit->text())
        sheetConfig.initialValue = _previousValid;
    sheetConfig.selectAll = hasText;
    sheetConfig.placeholder = _config.placeholder.isEmpty() ? QStringLiteral("请输入") : _config.placeholder;
    sheetConfig.allowDecimal = _config.precision > 0;
    auto* content = new DecimalKeyboardSheet(sheetConfig, _clock);
    _sheet = MobileSheetOverlay::open(this, content);
    _frame->setFocusedLook(true);
    connect(content, &DecimalKeyboardSheet::confirmed, this,
            [this](const std::optional<Decimal>& value) { sheetClosed(true, value); });
    connect(content, &DecimalKeyboardSheet::closeRequested, this,
            [this] { sheetClosed(false, std::nullopt); });
    connect(_sheet, &MobileSheetOverlay::dismissed, this, [this] { sheetClosed(false, std::nullopt); });
}

void DecimalBoxMobile::sheetClosed(bool confirmed, std::optional<Decimal> value) {
    if (!_sheet)
        return;
    _sheet->finish();
    _sheet = nullptr;
    _frame->setFocusedLook(_focused);
    if (confirmed) {
        if (value && _config.precision < 1) {
            const Decimal rounded = value->round(0);
            if (rounded != *value) {
                InfoUtils::info(QString::fromUtf8(kRoundedToast) + value->toString() + u']',
                                InfoAlignment::center);
                value = rounded;
            }
        }
        report(value);
    }
    // The value is handed over first; a focus-loss pass may follow.
    _edit->clearFocus();
    _edit->deselect();
}

void DecimalBoxMobile::applyDelta(int delta) {
    const std::optional<Decimal> shown = readDisplay();
    // A rounded display stands for the exact value it was written from.
    Decimal base = shown ? *shown : _config.value ? *_config.value : Decimal(0);
    if (shown && _previousValid && display(_previousValid) == _edit->text())
        base = *_previousValid;
    report(base + Decimal(delta));
}

void DecimalBoxMobile::clearValue() {
    _edit->clear();
    _previousValid = std::nullopt;
    notify(std::nullopt);
}

void DecimalBoxMobile::focusChanged() {
    const bool focused = _edit->hasFocus();
    if (focused == _focused)
        return;
    _focused = focused;
    _frame->setFocusedLook(_focused || _sheet);
    refreshSuffix();
    if (!focused)
        formatAndClampCurrentValue();
}

void DecimalBoxMobile::formatAndClampCurrentValue() {
    const std::optional<Decimal> number = readDisplay();
    if (number) {
        // The display is the rounded text of the last value: that exact value stays.
        if (_previousValid && display(_previousValid) == _edit->text())
            return;
        updateControllerText(number);
        const bool differs = number != _previousValid;
        _previousValid = number;
        if (differs)
            notify(number);
        return;
    }
    if (_edit->text().isEmpty())
        return;
    if (!_previousValid) {
        _edit->clear();
        notify(std::nullopt);
        return;
    }
    updateControllerText(_previousValid);
    notify(_previousValid);
}

void DecimalBoxMobile::refreshSuffix() {
    const bool clear = _config.clearButton && _focused;
    const bool steps = _config.mode == SpinButtonPlacementMode::inline_;
    const bool compact = _config.mode == SpinButtonPlacementMode::compact;
    _clear->setVisible(clear);
    _up->setVisible(steps);
    _down->setVisible(steps);
    _compactSpace->setVisible(compact);
    QWidget* wanted = clear || steps || compact ? _items : _decorationSuffix.data();
    _frame->setSuffix(wanted);
}

void DecimalBoxMobile::applyHint() {
    _edit->setPlaceholderText(_config.placeholder);
    QString style = QStringLiteral("QLineEdit { background: transparent; font-size: 14px; }");
    if (_config.hintColor.isValid()) {
        QPalette palette = _edit->palette();
        palette.setColor(QPalette::PlaceholderText, _config.hintColor);
        _edit->setPalette(palette);
    }
    _edit->setStyleSheet(style);
    _frame->setErrorText(_config.errorText);
}

bool DecimalBoxMobile::eventFilter(QObject* watched, QEvent* event) {
    if (watched != _edit)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
        case QEvent::FocusIn:
        case QEvent::FocusOut:
            focusChanged();
            break;
        case QEvent::MouseButtonRelease:
            if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
                openKeyboardSheet();
            break;
        case QEvent::KeyPress: {
            const int key = static_cast<QKeyEvent*>(event)->key();
            const int delta = key == Qt::Key_PageUp     ? 10
                              : key == Qt::Key_PageDown ? -10
                              : key == Qt::Key_Up       ? 1
                              : key == Qt::Key_Down     ? -1
                                                        : 0;
            if (delta != 0) {
                applyDelta(delta);
                return true;
            }
            break;
        }
        case QEvent::Wheel: {
            if (!_edit->hasFocus())
                break;
            const QPoint angle = static_cast<QWheelEvent*>(event)->angleDelta();
            // Scroll offsets point the other way round from Qt's wheel angles: turning the wheel
            // towards the user gives a non-negative angle and lowers the value.
            const double a = std::atan2(-static_cast<double>(angle.y()), -static_cast<double>(angle.x()));
            applyDelta(a >= 0 || std::isnan(a) ? -1 : 1);
            return true;
        }
        default:
            break;
    }
    return QWidget::eventFilter(watched, event);
}

// ---- DecimalFormBoxMobile ----------------------------------------------------------------

DecimalFormBoxMobile::DecimalFormBoxMobile(DecimalFormBoxMobileConfig config, QWidget* parent)
    : DecimalFormBoxMobile(std::move(config), AppClock::system(), parent) {}

DecimalFormBoxMobile::DecimalFormBoxMobile(DecimalFormBoxMobileConfig config, AppClock& clock,
                                           QWidget* parent)
    : QWidget(parent), _config(std::move(config)), _value(_config.initialValue) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    _box = new DecimalBoxMobile(boxConfig(), clock, this);
    layout->addWidget(_box);
    _box->lineEdit()->installEventFilter(this);
}

bool DecimalFormBoxMobile::eventFilter(QObject* watched, QEvent* event) {
    if (watched == _box->lineEdit() && event->type() == QEvent::FocusOut &&
        _config.autovalidateMode == AutovalidateMode::onUnfocus) {
        // After the box's own focus-loss pass has handed over the value.
        QPointer<DecimalFormBoxMobile> self(this);
        QMetaObject::invokeMethod(
            this,
            [self] {
                if (self)
                    self->validate();
            },
            Qt::QueuedConnection);
    }
    return QWidget::eventFilter(watched, event);
}

DecimalBoxMobileConfig DecimalFormBoxMobile::boxConfig() {
    DecimalBoxMobileConfig config;
    config.value = _value;
    config.onChanged = [this](const std::optional<Decimal>& value) { changed(value); };
    config.mode = SpinButtonPlacementMode::none;
    config.clearButton = _config.clearButton;
    config.precision = _config.precision;
    config.format = _config.format;
    config.placeholder = _config.placeholder;
    config.hintColor = _config.hintColor;
    config.errorText = _error;
    config.readOnly = _config.readOnly;
    return config;
}

void DecimalFormBoxMobile::setConfig(DecimalFormBoxMobileConfig config) {
    const std::optional<Decimal> oldInitial = _config.initialValue;
    _config = std::move(config);
    const std::optional<Decimal>& initial = _config.initialValue;
    if (initial != oldInitial) {
        if (initial != _value)
            _value = initial;
    } else if (initial != _value && (initial.has_value() != _value.has_value())) {
        _value = initial;
    }
    _box->setConfig(boxConfig());
}

bool DecimalFormBoxMobile::validate() {
    _error = _config.validator ? _config.validator(_value) : QString();
    _box->setConfig(boxConfig());
    return _error.isEmpty();
}

void DecimalFormBoxMobile::changed(const std::optional<Decimal>& value) {
    _value = value;
    if (_config.autovalidateMode == AutovalidateMode::onUserInteraction ||
        _config.autovalidateMode == AutovalidateMode::always)
        validate();
    else
        _box->setConfig(boxConfig());
    const auto callback = _config.onChanged;
    if (callback)
        callback(value);
}
