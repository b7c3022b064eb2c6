#include "components/mobile/common/form/text_input_mobile.h"

#include "components/mobile/common/form/mobile_form_field_style.h"

#include <QEvent>
#include <QLineEdit>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

TextInputMobile::TextInputMobile(TextInputMobileConfig config, QWidget* parent)
    : QWidget(parent), _config(std::move(config)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    _frame = new MobileFieldFrame(this);
    layout->addWidget(_frame, 0, Qt::AlignTop);
    _edit = new QLineEdit(_config.text.value_or(QString()));
    _edit->setObjectName(QStringLiteral("textInputMobileEdit"));
    _edit->setFrame(false);
    _edit->setPlaceholderText(_config.hintText);
    _edit->setEchoMode(_config.password ? QLineEdit::Password : QLineEdit::Normal);
    _edit->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; font-size: 14px; }"));
    _edit->installEventFilter(this);
    _frame->setContent(_edit);
    _clear = new QToolButton;
    _clear->setObjectName(QStringLiteral("textInputMobileClear"));
    _clear->setText(QStringLiteral("✕"));
    _clear->setAutoRaise(true);
    _clear->setFocusPolicy(Qt::NoFocus);
    _clear->setStyleSheet(QStringLiteral("QToolButton { border: none; font-size: 14px; color: #909399; }"));
    _frame->setSuffix(_clear);
    _clear->hide();
    connect(_clear, &QToolButton::clicked, this, &TextInputMobile::clearValue);
    connect(_edit, &QLineEdit::textEdited, this, &TextInputMobile::edited);
}

void TextInputMobile::setConfig(TextInputMobileConfig config) {
    _config = std::move(config);
    _edit->setPlaceholderText(_config.hintText);
    _edit->setEchoMode(_config.password ? QLineEdit::Password : QLineEdit::Normal);
    const QString wanted = _config.text.value_or(QString());
    if (wanted == _edit->text())
        return;
    // Only the latest rebuild's text is applied, and never into a field the user is in.
    const quint64 generation = ++_syncGeneration;
    QPointer<TextInputMobile> self(this);
    QMetaObject::invokeMethod(
        this,
        [self, generation, wanted] {
            if (!self || generation != self->_syncGeneration || self->_edit->hasFocus())
                return;
            self->_edit->setText(wanted);
        },
        Qt::QueuedConnection);
}

bool TextInputMobile::validate() {
    if (!_config.asFormField)
        return true;
    const QString text = _edit->text();
    const QString error = _config.validator ? _config.validator(text) : requiredFieldError(text);
    _frame->setErrorText(error);
    return error.isEmpty();
}

QString TextInputMobile::errorText() const {
    return _frame->errorText();
}

bool TextInputMobile::eventFilter(QObject* watched, QEvent* event) {
    if (watched == _edit && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        focusChanged();
    return QWidget::eventFilter(watched, event);
}

void TextInputMobile::focusChanged() {
    const bool focused = _edit->hasFocus();
    _clear->setVisible(focused);
    _frame->setFocusedLook(focused);
}

void TextInputMobile::clearValue() {
    _edit->clear();
    if (_config.asFormField)
        validate();
    if (_config.onChanged)
        _config.onChanged(QString());
}

void TextInputMobile::edited(const QString& text) {
    if (_config.asFormField)
        validate();
    if (_config.onChanged)
        _config.onChanged(text);
}
