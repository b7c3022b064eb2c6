#include "components/desktop/common/decimal_box.h"

#include "components/desktop/common/control_popup.h"
#include "components/desktop/common/decimal_box_logic.h"
#include "components/desktop/navigation/workspace_controls.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace {

QToolButton* decimalBoxButton(const QString& name, const QString& glyph, QWidget* parent) {
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(glyph);
    b->setAutoRaise(true);
    b->setFocusPolicy(Qt::NoFocus);
    b->setFixedSize(16, 14);
    return b;
}

}  // namespace

DecimalBox::DecimalBox(DecimalBoxConfig config, QWidget* parent)
    : QWidget(parent), _config(std::move(config)), _precision(_config.precision), _format(_config.format) {
    setObjectName(QStringLiteral("decimalBox"));
    _ws = new WorkspaceControlState(this, [this] { conceal(); });
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    _edit = new QLineEdit(this);
    _edit->setObjectName(QStringLiteral("decimalBoxEdit"));
    _edit->setTextMargins(10, 5, 6, 6);
    _edit->setFixedHeight(34);
    _edit->installEventFilter(this);
    _edit->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    row->addWidget(_edit, 1);
    _clear = decimalBoxButton(QStringLiteral("decimalBoxClear"), QStringLiteral("×"), this);
    row->addWidget(_clear);
    row->addSpacing(4);
    _up = decimalBoxButton(QStringLiteral("decimalBoxUp"), QStringLiteral("▲"), this);
    _down = decimalBoxButton(QStringLiteral("decimalBoxDown"), QStringLiteral("▼"), this);
    auto* spin = new QVBoxLayout();
    spin->setSpacing(0);
    spin->addWidget(_up);
    spin->addWidget(_down);
    row->addLayout(spin);
    _compactSlot = new QWidget(this);
    _compactSlot->setFixedWidth(60);
    row->addWidget(_compactSlot);
    connect(_clear, &QToolButton::clicked, this, [this] { clearValue(); });
    connect(_up, &QToolButton::clicked, this, [this] { applyDelta(1); });
    connect(_down, &QToolButton::clicked, this, [this] { applyDelta(-1); });
    connect(_edit, &QLineEdit::textEdited, this, [this] { onTextEdited(); });
    connect(_edit, &QLineEdit::returnPressed, this, [this] {
        commit();
        _edit->clearFocus();
    });
    _previousValid = _config.value;
    applyLook();
    showValue(_config.value);
}

DecimalBox::~DecimalBox() {
    closePanel();
}

QString DecimalBox::text() const {
    return _edit->text();
}

QString DecimalBox::display(const std::optional<Decimal>& value) const {
    if (_format) {
        QString text = _format(value);
        return text.isNull() ? QString() : text;
    }
    return decimal_box::formatDecimal(value, _precision);
}

void DecimalBox::showValue(const std::optional<Decimal>& value) {
    const QString text = display(value);
    if (text == _edit->text())
        return;
    _edit->setText(text);
    _edit->setCursorPosition(int(text.size()));
}

void DecimalBox::report(const std::optional<Decimal>& value) {
    if (_config.onChanged)
        _config.onChanged(value);
}

void DecimalBox::setConfig(DecimalBoxConfig config) {
    const DecimalBoxConfig old = std::exchange(_config, std::move(config));
    applyLook();
    const std::optional<Decimal> read = decimal_box::parseDecimal(_edit->text());
    bool show = _config.value != read;
    // The same value again: the user's own number stays; only an emptied field or a text
    // the owner no longer backs gives way.
    if (_config.value == old.value && read.has_value() == _config.value.has_value())
        show = false;
    if (show)
        showValue(_config.value);
    if (_config.min && _config.min != old.min)
        commit();
}

void DecimalBox::applyLook() {
    _edit->setPlaceholderText(_config.placeholder);
    _edit->setAlignment(_config.textAlign);
    _edit->setReadOnly(_config.readOnly);
    _edit->setEnabled(static_cast<bool>(_config.onChanged));
    // The style sheets of this Qt know no placeholder colour: it goes through the palette.
    if (_config.placeholderColor.isValid()) {
        QPalette palette = _edit->palette();
        palette.setColor(QPalette::PlaceholderText, _config.placeholderColor);
        _edit->setPalette(palette);
    }
    QString sheet;
    if (_config.highlightColor.isValid())
        sheet += QStringLiteral("QLineEdit:focus { border-bottom: 2px solid %1; }")
                     .arg(_config.highlightColor.name());
    _edit->setStyleSheet(sheet);
    refreshEnd();
}

void DecimalBox::onTextEdited() {
    const QString text = _edit->text();
    const std::optional<Decimal> read = decimal_box::parseDecimal(text);
    if (read) {
        _previousValid = read;
        report(read);
    } else if (text.isEmpty()) {
        _previousValid.reset();
        report(std::nullopt);
    }
}

void DecimalBox::commit() {
    const QString text = _edit->text();
    std::optional<Decimal> read = decimal_box::parseDecimal(text);
    if (read) {
        const Decimal value = decimal_box::atLeast(*read, _config.min);
        showValue(value);
        if (_previousValid != value)
            report(value);
        _previousValid = value;
    } else if (!text.isEmpty()) {
        if (!_previousValid) {
            _edit->clear();
            report(std::nullopt);
        } else {
            showValue(_previousValid);
            report(_previousValid);
        }
    }
}

void DecimalBox::applyDelta(int delta) {
    const Decimal value =
        decimal_box::stepped(decimal_box::parseDecimal(_edit->text()), _config.value, delta, _config.min);
    showValue(value);
    _previousValid = value;
    report(value);
}

void DecimalBox::clearValue() {
    _edit->clear();
    _previousValid.reset();
    report(std::nullopt);
}

void DecimalBox::refreshEnd() {
    const bool active = static_cast<bool>(_config.onChanged);
    _clear->setVisible(_hadFocus);
    const bool inlineSpin = _config.spinButtonPlacement == SpinButtonPlacement::inline_;
    _up->setVisible(inlineSpin);
    _down->setVisible(inlineSpin);
    _up->setEnabled(active);
    _down->setEnabled(active);
    _compactSlot->setVisible(_config.spinButtonPlacement == SpinButtonPlacement::compact);
}

void DecimalBox::focusChanged(bool focused) {
    if (focused == _hadFocus)
        return;
    _hadFocus = focused;
    refreshEnd();
    if (_config.spinButtonPlacement == SpinButtonPlacement::compact) {
        if (focused)
            openPanel();
        else
            closePanel();
    }
    if (focused && !_appFilter) {
        qApp->installEventFilter(this);
        _appFilter = true;
    } else if (!focused && _appFilter) {
        qApp->removeEventFilter(this);
        _appFilter = false;
    }
    if (!focused)
        commit();
}

QWidget* DecimalBox::compactPanel() const {
    return _panel ? _panel->panel() : nullptr;
}

void DecimalBox::openPanel() {
    if (_panel || !_ws->controlInteractive())
        return;
    auto* panel = new QFrame();
    panel->setObjectName(QStringLiteral("decimalBoxCompactPanel"));
    panel->setStyleSheet(
        QStringLiteral("#decimalBoxCompactPanel { background: white; border: 0.25px solid #C8C8C8;"
                       " border-radius: 4px; }"));
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 8, 0, 8);
    auto* up = decimalBoxButton(QStringLiteral("decimalBoxPanelUp"), QStringLiteral("▲"), panel);
    auto* down = decimalBoxButton(QStringLiteral("decimalBoxPanelDown"), QStringLiteral("▼"), panel);
    up->setFixedSize(40, 30);
    down->setFixedSize(40, 30);
    column->addWidget(up, 0, Qt::AlignHCenter);
    column->addWidget(down, 0, Qt::AlignHCenter);
    connect(up, &QToolButton::clicked, this, [this] { applyDelta(1); });
    connect(down, &QToolButton::clicked, this, [this] { applyDelta(-1); });
    // Over the 60 kept free at the field's end, 10 in, level with the field's middle.
    _panel = std::make_unique<ControlPopup>(this, panel, [](QWidget* field, QPoint& offset, QSize& size) {
        offset = QPoint(field->width() - 60 + 10, field->height() / 2 - 50);
        size = QSize(50, 100);
    });
}

void DecimalBox::closePanel() {
    _panel.reset();
}

void DecimalBox::conceal() {
    closePanel();
    if (_edit->hasFocus())
        _edit->clearFocus();
}

bool DecimalBox::eventFilter(QObject* watched, QEvent* event) {
    if (watched == _edit) {
        switch (event->type()) {
            case QEvent::FocusIn:
                focusChanged(true);
                break;
            case QEvent::FocusOut: {
                auto reason = static_cast<QFocusEvent*>(event)->reason();
                if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
                    focusChanged(false);
                break;
            }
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
            case QEvent::Wheel:
                if (_edit->hasFocus()) {
                    applyDelta(static_cast<QWheelEvent*>(event)->angleDelta().y() > 0 ? 1 : -1);
                    event->accept();
                    return true;
                }
                break;
            default:
                break;
        }
        return QWidget::eventFilter(watched, event);
    }
    // A press outside the field (and outside its step panel) takes the focus away.
    if (event->type() == QEvent::MouseButtonPress && watched->isWindowType() && _edit->hasFocus()) {
        const QPoint global = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
        const bool inside =
            rect().contains(mapFromGlobal(global)) ||
            (_panel && _panel->panel()->rect().contains(_panel->panel()->mapFromGlobal(global)));
        if (!inside)
            _edit->clearFocus();
    }
    return QWidget::eventFilter(watched, event);
}

// ---- DecimalFormBox ---------------------------------------------------------------

DecimalFormBox::DecimalFormBox(Config config, QWidget* parent)
    : QWidget(parent), _config(std::move(config)), _fieldValue(_config.value) {
    setObjectName(QStringLiteral("decimalFormBox"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    _box = new DecimalBox(boxConfig(), this);
    column->addWidget(_box);
    _errorLine = new QLabel(this);
    _errorLine->setObjectName(QStringLiteral("decimalFormBoxError"));
    _errorLine->setFixedHeight(20);
    _errorLine->setStyleSheet(QStringLiteral("color: #C42B1C;"));
    column->addWidget(_errorLine);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget*) {
        if (old == _box->lineEdit())
            validate();
    });
}

DecimalBoxConfig DecimalFormBox::boxConfig() {
    DecimalBoxConfig c;
    c.value = _fieldValue;
    c.onChanged = [this](const std::optional<Decimal>& value) {
        _fieldValue = value;
        if (_config.onChanged)
            _config.onChanged(value);
    };
    c.spinButtonPlacement = SpinButtonPlacement::none;
    c.precision = 6;
    c.placeholder = _config.placeholder;
    c.placeholderColor = _config.placeholderColor;
    c.readOnly = _config.readOnly;
    if (!_error.isEmpty())
        c.highlightColor = QColor(0xC4, 0x2B, 0x1C);
    return c;
}

void DecimalFormBox::setConfig(Config config) {
    const std::optional<Decimal> before = _config.value;
    _config = std::move(config);
    if (_config.value != before && _config.value != _fieldValue)
        _fieldValue = _config.value;
    else if (_config.value == before && _config.value != _fieldValue &&
             _config.value.has_value() != _fieldValue.has_value())
        _fieldValue = _config.value;
    _box->setConfig(boxConfig());
}

bool DecimalFormBox::validate() {
    _error = _config.validator ? _config.validator(_fieldValue) : QString();
    _errorLine->setText(_error);
    _box->setConfig(boxConfig());
    return _error.isEmpty();
}

DecimalBox* makeDecimalInput(const std::optional<Decimal>& value,
                             std::function<void(const std::optional<Decimal>&)> onChanged, int precision,
                             const QString& placeholder, QWidget* parent) {
    DecimalBoxConfig c;
    c.value = value;
    c.onChanged = std::move(onChanged);
    c.precision = precision;
    c.placeholder = placeholder;
    return new DecimalBox(std::move(c), parent);
}
