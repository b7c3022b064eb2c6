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
class AppTimer;
class CloseIcon;
class QLabel;
class QLineEdit;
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

// A value running from one end to the other over a duration, read off the app clock so that
// tests step it in virtual time.
struct RefreshButtonTween {
    double from = 0;
    double to = 0;
    qint64 startMs = 0;
    int durationMs = 0;

    double at(qint64 nowMs) const;
    bool running(qint64 nowMs) const { return nowMs - startMs < durationMs; }
};

// The refresh icon's colour as the colour animation runs from 0 to 1 (ease-in-out from
// 0xFF000F28 to the success green).
QColor refreshButtonIconColor(double t);
// The success mark's scale as the colour animation runs from 0 to 1 (0.8 to 1.0, elastic out).
double refreshButtonSuccessScale(double t);

// Runs a refresh, turning its icon meanwhile, then shows a brief success mark. A press while
// busy does nothing; a failing refresh ends busy too and passes the failure on.
class RefreshButton : public QPushButton {
    Q_OBJECT
public:
    RefreshButton(std::function<QCoro::Task<>()> onRefresh, AppClock& clock, const QString& label = {},
                  QWidget* parent = nullptr);
    ~RefreshButton() override;

    bool busy() const { return _busy; }
    bool showingSuccess() const { return _success; }
    // The press handler: a task the button starts detached.
    QCoro::Task<> handleRefresh();

    // What is drawn now: the icon's turn (0 to 1), its colour animation (0 to 1), and how far
    // the cross-fade to the success mark has gone (0: refresh icon, 1: success mark).
    double iconTurn() const;
    double colorProgress() const;
    double successOpacity() const;

private:
    void refreshLook();
    void paintIcon();
    void scheduleFrame();
    bool animating() const;
    void fadeTo(double opacity);
    void runColor(double to);
    QCoro::Task<> playCompletion();

    std::function<QCoro::Task<>()> _onRefresh;
    AppClock& _clock;
    QString _label;
    bool _busy = false;
    bool _success = false;
    // One turn in 800 ms while turning; held where it stopped otherwise.
    bool _turning = false;
    qint64 _turnStartMs = 0;
    double _heldTurn = 0;
    RefreshButtonTween _color;  // 200 ms
    RefreshButtonTween _fade;   // 300 ms
    std::unique_ptr<AppTimer> _frame;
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
