#pragma once

#include "components/desktop/common/form_field.h"

#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class MobileFieldFrame;
class QLineEdit;
class QToolButton;

struct TextInputMobileConfig {
    // Masks the text with "•".
    bool password = false;
    QString hintText;
    // The owner's text; the field's initial text.
    std::optional<QString> text;
    std::function<void(const QString&)> onChanged;
    // A validated form field: checks itself after each edit by the user.
    bool asFormField = false;
    // Form-field mode only; none means "此字段为必填项" for an empty text.
    TextValidator validator;
};

// The mobile one-line text input: a clear button while focused, and the owner's text never
// overwrites what the user is typing.
class TextInputMobile : public QWidget {
    Q_OBJECT
public:
    explicit TextInputMobile(TextInputMobileConfig config, QWidget* parent = nullptr);

    // A rebuild by the owner: a differing text replaces the field's text after the current
    // event, and only when the field does not have focus then.
    void setConfig(TextInputMobileConfig config);
    // Form-field mode: checks the text now; true when it passes (always true otherwise).
    bool validate();
    QString errorText() const;
    QLineEdit* lineEdit() const { return _edit; }
    QToolButton* clearButton() const { return _clear; }
    MobileFieldFrame* frame() const { return _frame; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void focusChanged();
    void clearValue();
    void edited(const QString& text);

    TextInputMobileConfig _config;
    MobileFieldFrame* _frame;
    QLineEdit* _edit;
    QToolButton* _clear;
    quint64 _syncGeneration = 0;
};
