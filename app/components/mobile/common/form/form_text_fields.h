#pragma once

#include "components/desktop/common/form_label.h"
#include "components/mobile/common/form/text_input_mobile.h"

#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;

// A plain one-line text field of a mobile form; when required, an empty text gives "此项必填".
class FormTextInput : public TextInputMobile, public HasValidatorAware {
    Q_OBJECT
public:
    FormTextInput(QString hintText, bool required, std::optional<QString> initialValue,
                  std::function<void(const QString&)> onChanged, QWidget* parent = nullptr);
    bool hasValidator() const override { return _required; }

private:
    bool _required;
};

// A value shown in the look of a field that cannot be edited.
class FormTextReadonly : public QWidget {
    Q_OBJECT
public:
    // `child` is shown instead of the text when given.
    explicit FormTextReadonly(std::optional<QString> text, QWidget* child = nullptr,
                              QWidget* parent = nullptr);
    QLabel* textView() const { return _text; }

private:
    QLabel* _text = nullptr;
};
