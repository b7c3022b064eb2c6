#pragma once

#include "utils/decimal.h"

#include <QColor>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class ControlPopup;
class QLineEdit;
class QToolButton;
class WorkspaceControlState;

enum class SpinButtonPlacement { inline_, compact, none };

struct DecimalBoxConfig {
    std::optional<Decimal> value;
    // Without it the field is disabled and the step buttons inactive.
    std::function<void(const std::optional<Decimal>&)> onChanged;
    SpinButtonPlacement spinButtonPlacement = SpinButtonPlacement::none;
    // Most fraction digits shown; none means 2. Read once, when the box is made.
    std::optional<int> precision;
    // Replaces the default display (a null text shows as empty). Read once.
    std::function<QString(const std::optional<Decimal>&)> format;
    std::optional<Decimal> min;
    QString placeholder;
    QColor placeholderColor;
    QColor highlightColor;
    Qt::Alignment textAlign = Qt::AlignLeft | Qt::AlignVCenter;
    bool readOnly = false;
};

// The input of one exact decimal. Every keystroke that reads as a number is reported at
// once; leaving the field shows the value to `precision` digits (reporting only a real
// change), keeps it at or above `min`; keys, the wheel and step buttons add 1 or 10.
class DecimalBox : public QWidget {
    Q_OBJECT
public:
    explicit DecimalBox(DecimalBoxConfig config, QWidget* parent = nullptr);
    ~DecimalBox() override;

    // A rebuild by the owner: a new value wins over the typed text unless the user is in the
    // middle of typing another number; a new minimum commits.
    void setConfig(DecimalBoxConfig config);
    const DecimalBoxConfig& config() const { return _config; }

    QLineEdit* lineEdit() const { return _edit; }
    QString text() const;
    std::optional<Decimal> previousValidValue() const { return _previousValid; }
    bool compactPanelOpen() const { return _panel != nullptr; }
    QWidget* compactPanel() const;
    WorkspaceControlState* controlState() const { return _ws; }

    void incrementSmall() { applyDelta(1); }
    void decrementSmall() { applyDelta(-1); }
    void incrementLarge() { applyDelta(10); }
    void decrementLarge() { applyDelta(-10); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyLook();
    QString display(const std::optional<Decimal>& value) const;
    void showValue(const std::optional<Decimal>& value);
    void report(const std::optional<Decimal>& value);
    void onTextEdited();
    void commit();
    void applyDelta(int delta);
    void clearValue();
    void focusChanged(bool focused);
    void openPanel();
    void closePanel();
    void conceal();
    void refreshEnd();

    DecimalBoxConfig _config;
    std::optional<int> _precision;
    std::function<QString(const std::optional<Decimal>&)> _format;
    std::optional<Decimal> _previousValid;
    bool _hadFocus = false;
    WorkspaceControlState* _ws;
    QLineEdit* _edit;
    QToolButton* _clear;
    QToolButton* _up;
    QToolButton* _down;
    QWidget* _compactSlot;
    std::unique_ptr<ControlPopup> _panel;
    bool _appFilter = false;
};

// A form field over a DecimalBox: validates when it loses the focus, shows the error under
// the box and a red focus line meanwhile.
class DecimalFormBox : public QWidget {
    Q_OBJECT
public:
    struct Config {
        std::optional<Decimal> value;
        std::function<void(const std::optional<Decimal>&)> onChanged;
        QString placeholder;
        QColor placeholderColor;
        bool readOnly = false;
        std::function<QString(const std::optional<Decimal>&)> validator;
    };
    explicit DecimalFormBox(Config config, QWidget* parent = nullptr);

    void setConfig(Config config);
    std::optional<Decimal> fieldValue() const { return _fieldValue; }
    QString errorText() const { return _error; }
    // Validates now, as the enclosing form does on save.
    bool validate();
    DecimalBox* box() const { return _box; }

private:
    DecimalBoxConfig boxConfig();

    Config _config;
    std::optional<Decimal> _fieldValue;
    QString _error;
    DecimalBox* _box;
    class QLabel* _errorLine;
};

// A DecimalBox with the usual settings of forms.
DecimalBox* makeDecimalInput(const std::optional<Decimal>& value,
                             std::function<void(const std::optional<Decimal>&)> onChanged, int precision,
                             const QString& placeholder, QWidget* parent = nullptr);
