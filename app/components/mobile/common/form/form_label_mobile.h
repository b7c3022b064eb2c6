#pragma once

#include <QString>
#include <QWidget>
#include <optional>

class QLabel;

// The small grey title of a mobile form row, with a red mark when the field is required.
class FormLabelTitlMobile : public QWidget {
    Q_OBJECT
public:
    FormLabelTitlMobile(const QString& label, bool required, QWidget* parent = nullptr);
    QLabel* textView() const { return _text; }
    static QString html(const QString& label, bool required);

private:
    QLabel* _text;
};

// A mobile form row: the title above its input. Without an explicit `required` the mark
// follows the input's own validator flag (HasValidatorAware).
class FormLabelMobile : public QWidget {
    Q_OBJECT
public:
    FormLabelMobile(const QString& label, QWidget* child, bool alignBottom = false,
                    std::optional<bool> required = std::nullopt, QWidget* parent = nullptr);
    FormLabelTitlMobile* title() const { return _title; }
    QWidget* child() const { return _child; }
    bool requiredMark() const { return _required; }

private:
    FormLabelTitlMobile* _title;
    QWidget* _child;
    bool _required;
};
