#include "components/desktop/common/simple_inputs.h"

#include "components/desktop/common/vm_date_picker.h"
#include "components/desktop/navigation/workspace_controls.h"
#include "utils/app_clock.h"
#include "utils/detached_task.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QVBoxLayout>
#include <QVariantAnimation>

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
    row->addWidget(_combo, _config.isExpanded ? 1 : 0);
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
    if (!_config.isExpanded)
        row->addStretch(1);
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

RefreshButton::RefreshButton(std::function<QCoro::Task<>()> onRefresh, AppClock& clock, const QString& label,
                             QWidget* parent)
    : QPushButton(parent), _onRefresh(std::move(onRefresh)), _clock(clock), _label(label) {
    setObjectName(QStringLiteral("refreshButton"));
    _rotate = new QVariantAnimation(this);
    _rotate->setStartValue(0.0);
    _rotate->setEndValue(360.0);
    _rotate->setDuration(800);
    _rotate->setLoopCount(-1);
    connect(this, &QPushButton::clicked, this, [this] {
        if (!_busy)
            startDetached(handleRefresh());
    });
    refreshLook();
}

void RefreshButton::refreshLook() {
    setEnabled(!_busy);
    const QString icon = _success ? QStringLiteral("✓") : QStringLiteral("⟳");
    setText(_label.isEmpty() ? icon : icon + QStringLiteral("  刷新"));
    setStyleSheet(_success ? QStringLiteral("color: #0F7B0F;") : QStringLiteral("color: #000F28;"));
}

QCoro::Task<> RefreshButton::handleRefresh() {
    if (_busy)
        co_return;
    QPointer<RefreshButton> self(this);
    _busy = true;
    refreshLook();
    _rotate->start();
    try {
        auto onRefresh = _onRefresh;  // kept alive for the coroutine even if the button goes
        auto refresh = onRefresh();
        co_await std::move(refresh);
    } catch (...) {
        if (self) {
            self->_rotate->stop();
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
    _rotate->stop();
    _success = true;
    refreshLook();
    co_await _clock.sleep(std::chrono::milliseconds(200 + 500 + 200));
    if (!self)
        co_return;
    _success = false;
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
