#pragma once

#include "components/desktop/common/form_field.h"

#include <QCheckBox>
#include <QColor>
#include <QCoroTask>
#include <QPushButton>
#include <QVariant>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class AppClock;
class CloseIcon;
class QLabel;
class QLineEdit;
class QVariantAnimation;
class WorkspaceComboBox;

// ---- TextInput ------------------------------------------------------------------------

struct TextInputConfig {
    bool password = false;
    QString placeholder;
    // The text to show; a rebuild with another text replaces what is typed.
    QString value;
    std::function<void(const QString&)> onChanged;
    std::function<void()> onEditingComplete;
    std::function<void(const QString&)> onSubmitted;
    bool isRequired = false;
    AutovalidateMode autovalidateMode = AutovalidateMode::onUnfocus;
    bool filled = false;
    std::function<QWidget*(QWidget* parent)> suffix;
    TextValidator validator;
    bool readOnly = false;
};

// A one-line text field with a clear button while focused, an optional trailing control,
// password hiding and, when required, a validation line.
class TextInput : public QWidget {
    Q_OBJECT
public:
    explicit TextInput(TextInputConfig config, QWidget* parent = nullptr);

    void setConfig(TextInputConfig config);
    QLineEdit* lineEdit() const { return _edit; }
    CloseIcon* clearButton() const { return _clear; }
    QString errorText() const { return _error; }
    bool validate();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyLook();

    TextInputConfig _config;
    QLineEdit* _edit;
    CloseIcon* _clear;
    QWidget* _suffixHost;
    QLabel* _errorLine;
    QString _error;
    bool _appFilter = false;
};

// ---- VMComboBox -----------------------------------------------------------------------

struct VMComboBoxItem {
    QVariant value;
    QString label;
};

struct VMComboBoxConfig {
    QList<VMComboBoxItem> items;
    QString placeholder;
    std::optional<QVariant> value;
    // None disables the box.
    std::function<void(const std::optional<QVariant>&)> onChanged;
    bool clearable = false;
    bool isExpanded = false;
};

// A drop-down list bound to the workspace; keeps the chosen value between rebuilds unless
// the owner brings another one.
class VMComboBox : public QWidget {
    Q_OBJECT
public:
    explicit VMComboBox(VMComboBoxConfig config, QWidget* parent = nullptr);

    void setConfig(VMComboBoxConfig config);
    std::optional<QVariant> keptValue() const { return _kept; }
    WorkspaceComboBox* comboBox() const { return _combo; }
    CloseIcon* clearButton() const { return _clear; }
    // Whether the down chevron shows (else the clear button does).
    bool chevronShown() const;

private:
    void refresh();

    VMComboBoxConfig _config;
    std::optional<QVariant> _kept;
    WorkspaceComboBox* _combo;
    CloseIcon* _clear;
    bool _refreshing = false;
};

// ---- VMCheckBox, VMSwitch ---------------------------------------------------------------

class VMCheckBox : public QCheckBox {
    Q_OBJECT
public:
    VMCheckBox(bool value, std::function<void(bool)> onChanged, const QString& content,
               QWidget* parent = nullptr);
    // The owner's value wins at every rebuild.
    void setValue(bool value);
    bool keptValue() const { return _value; }

private:
    bool _value;
    std::function<void(bool)> _onChanged;
};

// The text a switch shows beside itself.
QString switchLabel(bool on, const QString& label, const QString& offLabel);

class VMSwitch : public QWidget {
    Q_OBJECT
public:
    struct Config {
        bool value = false;
        std::function<void(bool)> onChanged;
        QString label;
        QString offLabel;
        QString onStyle;   // style sheet of the text when on; none: the colour 0xFF3780F4
        QString offStyle;  // style sheet of the text when off
    };
    explicit VMSwitch(Config config, QWidget* parent = nullptr);
    void setConfig(Config config);
    bool keptValue() const { return _value; }
    QCheckBox* toggle() const { return _toggle; }
    QLabel* text() const { return _text; }

private:
    void refresh();

    Config _config;
    bool _value;
    QCheckBox* _toggle;
    QLabel* _text;
};

// ---- RefreshButton ----------------------------------------------------------------------

// Runs a refresh, turning its icon meanwhile, then shows a brief success mark. A press while
// busy does nothing; a failing refresh ends busy too and passes the failure on.
class RefreshButton : public QPushButton {
    Q_OBJECT
public:
    RefreshButton(std::function<QCoro::Task<>()> onRefresh, AppClock& clock, const QString& label = {},
                  QWidget* parent = nullptr);

    bool busy() const { return _busy; }
    bool showingSuccess() const { return _success; }
    // The press handler: a task the button starts detached.
    QCoro::Task<> handleRefresh();

private:
    void refreshLook();
    QCoro::Task<> playCompletion();

    std::function<QCoro::Task<>()> _onRefresh;
    AppClock& _clock;
    QString _label;
    bool _busy = false;
    bool _success = false;
    QVariantAnimation* _rotate;
};

// ---- fluentHoverBackground ---------------------------------------------------------------

struct ControlInteraction {
    bool disabled = false;
    bool hovered = false;
    bool pressed = false;
    bool focused = false;
};

// The background of list rows and custom buttons by their state.
QColor fluentHoverBackground(const QColor& base, const ControlInteraction& state,
                             std::optional<bool> highlighted = std::nullopt,
                             std::optional<QColor> pressedColor = std::nullopt,
                             std::optional<QColor> selectedColor = std::nullopt);
