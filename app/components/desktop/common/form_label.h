#pragma once

#include "utils/app_text_styles.h"

#include <QCoroTask>
#include <QVariant>
#include <QWidget>
#include <functional>
#include <optional>

class AsyncFilledButton;
class JsonValue;
class QLabel;

// An input that tells the form controls around it whether it shows a validation line under
// its box (and so takes 54 instead of 34).
class HasValidatorAware {
public:
    virtual ~HasValidatorAware() = default;
    virtual bool hasValidator() const = 0;
};

namespace form_label {

constexpr int kInputHeight = 34;
constexpr int kValidatedHeight = 54;

// The validator flag of an input: its own answer when it tells one, else `fallback`.
bool validatorFlag(const QWidget* child, bool fallback);
// The label's rich text: an optional red "*", then the label and "：" (a rich label as given).
QString labelHtml(const QString& label, bool labelIsRich, bool isRequired);

}  // namespace form_label

// A form row: the label beside (or above) one input; rows with and without a validation line
// are equally high.
class FormLabel : public QWidget {
    Q_OBJECT
public:
    struct Config {
        QString label;
        // The label is rich text and is shown as it stands (no colon).
        bool labelIsRich = false;
        bool isRequired = false;
        bool isHeader = false;
        bool hasValidator = false;
        std::optional<double> inputHeight;
        std::optional<TextStyle> labelStyle;
        double width = 100;
    };
    FormLabel(Config config, QWidget* child, QWidget* parent = nullptr);

    // Reads the input's validator flag again and lays the row out anew.
    void refresh();
    QLabel* labelView() const { return _label; }
    QWidget* inputBox() const { return _inputBox; }
    // The invisible line under a row without validation (null in header layout or with one).
    QWidget* spacer() const { return _spacer; }
    bool validatorShown() const { return _flag; }

private:
    Config _config;
    QWidget* _child;
    QLabel* _label;
    QWidget* _inputBox;
    QWidget* _spacer = nullptr;
    bool _flag = false;
};

// A read-only row on the grid of FormLabel: the label and the value in bold.
class FormLabelRow : public QWidget {
    Q_OBJECT
public:
    // `textWidget` wins over `text`.
    FormLabelRow(const QString& label, const QVariant& text, QWidget* textWidget = nullptr,
                 double width = 100, QWidget* parent = nullptr);
    QLabel* labelView() const { return _label; }
    QLabel* valueView() const { return _value; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void elide();

    QLabel* _label;
    QLabel* _value = nullptr;
    QString _text;
};

// Validates a form, posts its body and closes the page with true on success.
class SaveButton : public QWidget {
    Q_OBJECT
public:
    struct Config {
        std::function<bool()> validate;
        std::function<JsonValue()> getData;
        QString url;
        QString text = QStringLiteral("提交");
        // How the page closes (the router's back step with true unless given).
        std::function<void(const QVariant&)> close;
    };
    explicit SaveButton(Config config, QWidget* parent = nullptr);
    AsyncFilledButton* button() const { return _button; }
    QCoro::Task<> save();

private:
    Config _config;
    AsyncFilledButton* _button;
};
