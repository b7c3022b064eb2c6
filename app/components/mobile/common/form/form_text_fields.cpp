#include "components/mobile/common/form/form_text_fields.h"

#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>

namespace {

TextInputMobileConfig formTextInputConfig(QString hintText, bool required,
                                          std::optional<QString> initialValue,
                                          std::function<void(const QString&)> onChanged) {
    TextInputMobileConfig config;
    config.hintText = std::move(hintText);
    config.text = std::move(initialValue);
    config.onChanged = std::move(onChanged);
    config.asFormField = true;
    config.validator = [required](const QString& text) {
        return required && text.isEmpty() ? QStringLiteral("此项必填") : QString();
    };
    return config;
}

}  // namespace

FormTextInput::FormTextInput(QString hintText, bool required, std::optional<QString> initialValue,
                             std::function<void(const QString&)> onChanged, QWidget* parent)
    : TextInputMobile(
          formTextInputConfig(std::move(hintText), required, std::move(initialValue), std::move(onChanged)),
          parent)
    , _required(required) {}

FormTextReadonly::FormTextReadonly(std::optional<QString> text, QWidget* child, QWidget* parent)
    : QWidget(parent) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* box = new QFrame(this);
    box->setObjectName(QStringLiteral("formTextReadonly"));
    box->setStyleSheet(
        QStringLiteral("QFrame#formTextReadonly { background: #F8FAFC; border: none; "
                       "border-bottom: 1px solid #B8C0CC; border-radius: 3px; }"));
    box->setMinimumHeight(40);
    auto* inner = new QVBoxLayout(box);
    inner->setContentsMargins(10, 10, 10, 10);
    if (child) {
        inner->addWidget(child);
    } else {
        _text = new QLabel(text.value_or(QString()), box);
        _text->setObjectName(QStringLiteral("formTextReadonlyText"));
        _text->setStyleSheet(
            QStringLiteral("font-size: 14px; color: #334155; background: transparent; border: none;"));
        inner->addWidget(_text);
    }
    outer->addWidget(box);
}
