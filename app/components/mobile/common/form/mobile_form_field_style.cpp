#include "components/mobile/common/form/mobile_form_field_style.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

MobileFieldFrame::MobileFieldFrame(QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    _box = new QFrame(this);
    _box->setObjectName(QStringLiteral("mobileFieldBox"));
    _box->setMinimumHeight(40);
    _row = new QHBoxLayout(_box);
    const QMargins pad = MobileFormFieldStyle::contentPadding();
    _row->setContentsMargins(pad.left(), 0, 0, 0);
    _row->setSpacing(0);
    column->addWidget(_box);
    _errorLine = new QLabel(this);
    _errorLine->setObjectName(QStringLiteral("mobileFieldError"));
    _errorLine->setWordWrap(true);
    _errorLine->setStyleSheet(
        QStringLiteral("color: %1; font-size: 12px;").arg(MobileFormFieldStyle::errorColor().name()));
    _errorLine->hide();
    column->addWidget(_errorLine);
    applyLook();
}

void MobileFieldFrame::setContent(QWidget* content) {
    if (_content == content)
        return;
    delete _content;
    _content = content;
    if (content)
        _row->insertWidget(0, content, 1);
}

void MobileFieldFrame::setSuffix(QWidget* suffix) {
    if (_suffix == suffix)
        return;
    if (_suffix) {
        _row->removeWidget(_suffix);
        _suffix->hide();
    }
    _suffix = suffix;
    const QMargins pad = MobileFormFieldStyle::contentPadding();
    _row->setContentsMargins(pad.left(), 0, suffix ? 8 : pad.right(), 0);
    if (suffix) {
        suffix->setMinimumSize(suffix->minimumSize().expandedTo(MobileFormFieldStyle::iconConstraints()));
        _row->addWidget(suffix, 0, Qt::AlignRight | Qt::AlignVCenter);
        suffix->show();
    }
}

void MobileFieldFrame::setErrorText(const QString& error) {
    if (error == _errorText)
        return;
    _errorText = error;
    _errorLine->setText(error);
    _errorLine->setVisible(!error.isEmpty());
    applyLook();
}

void MobileFieldFrame::setFocusedLook(bool focused) {
    if (focused == _focused)
        return;
    _focused = focused;
    applyLook();
}

void MobileFieldFrame::applyLook() {
    const QColor color = !_errorText.isEmpty() ? MobileFormFieldStyle::errorColor()
                         : _focused            ? MobileFormFieldStyle::focusedBorderColor()
                                               : MobileFormFieldStyle::borderColor();
    const int width = _focused ? 2 : 1;
    // The box keeps its size when the border thickens: the padding takes the difference.
    _box->setStyleSheet(QStringLiteral("QFrame#mobileFieldBox { background: white; border: %1px solid %2; "
                                       "border-radius: 4px; padding: %3px; }")
                            .arg(width)
                            .arg(color.name())
                            .arg(2 - width));
}
