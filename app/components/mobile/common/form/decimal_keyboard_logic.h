#pragma once

#include "utils/decimal.h"

#include <QString>
#include <optional>

// Evaluates a calculator expression over + - × ÷ in exact decimal arithmetic: × and ÷ bind
// tighter and group to the left; a quotient without a finite expansion is cut toward zero
// after 12 decimals. A "-" at the start or after an operator is a sign. Throws StateError
// ("Missing number", "Invalid expression", "Division by zero") or FormatException.
Decimal evaluateDecimalExpression(const QString& text);

// The display of the calculator sheet: its text and selection, and what each key does to
// them. Offsets count UTF-16 code units.
class DecimalKeyboardEditor {
public:
    DecimalKeyboardEditor(const std::optional<Decimal>& initialValue, bool selectAll, bool allowDecimal);

    const QString& text() const { return _text; }
    int selectionStart() const { return _start; }
    int selectionEnd() const { return _end; }
    bool hasSelection() const { return _start != _end; }
    bool allowDecimal() const { return _allowDecimal; }

    // A tap placed the cursor or a drag selected text (ends clamped to the text).
    void setSelection(int start, int end);
    void selectAll();
    void collapseSelection();

    // Digits and ".".
    void input(const QString& key);
    // "+", "-", "×", "÷": always at the end of the text.
    void inputOperator(const QString& op);
    void deleteBackward();
    void clear();

    static bool isOperator(QChar c);

private:
    QString currentNumberText(int offset) const;
    bool isAtNumberStart(int offset) const;
    void replaceRange(int a, int b, const QString& with);
    void setText(const QString& text);
    int clamp(int offset) const;

    QString _text;
    int _start = 0;
    int _end = 0;
    bool _allowDecimal;
};
