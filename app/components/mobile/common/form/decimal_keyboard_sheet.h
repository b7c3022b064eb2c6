#pragma once

#include "components/mobile/common/form/decimal_keyboard_logic.h"

#include <QString>
#include <QWidget>
#include <optional>

class AppClock;
class QLineEdit;
class QPushButton;

// The calculator keypad that the mobile decimal input opens instead of a system keyboard.
// "确定" evaluates the display and answers through `confirmed` (none for an empty display);
// the close key asks to be closed without a result.
class DecimalKeyboardSheet : public QWidget {
    Q_OBJECT
public:
    struct Config {
        std::optional<Decimal> initialValue;
        bool selectAll = false;
        QString placeholder;
        bool allowDecimal = true;
    };
    static constexpr qint64 kDoubleTapMs = 300;

    DecimalKeyboardSheet(Config config, AppClock& clock, QWidget* parent = nullptr);

    QLineEdit* display() const { return _display; }
    // The key with this label ("清空", "1", "÷", "确定", ...; "delete" and "close" for the icons).
    QPushButton* key(const QString& label) const;
    const DecimalKeyboardEditor& editor() const { return _editor; }

Q_SIGNALS:
    void confirmed(const std::optional<Decimal>& value);
    void closeRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPushButton* addKey(const QString& name, const QString& label);
    void pressed(const QString& name);
    void submit();
    void showEditor();
    void readSelection();
    void displayTapped();

    DecimalKeyboardEditor _editor;
    AppClock& _clock;
    QLineEdit* _display;
    std::optional<qint64> _lastTapMs;
    bool _showing = false;
};
