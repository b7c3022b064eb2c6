#include "components/mobile/common/form/decimal_keyboard_logic.h"

#include "utils/errors.h"

#include <QRegularExpression>
#include <algorithm>
#include <vector>

namespace {

const QChar kDecimalKeyboardTimes(0x00D7);
const QChar kDecimalKeyboardDivide(0x00F7);

Decimal decimalKeyboardReadNumber(const QString& token) {
    static const auto kPattern = QRegularExpression::anchoredPattern(
        QStringLiteral("[+-]?(?:\\d+(?:\\.\\d*)?|\\.\\d+)(?:[eE][+-]?\\d+)?"));
    const QRegularExpression number(kPattern);
    if (!number.match(token).hasMatch())
        throw FormatException(QStringLiteral("Invalid number: %1").arg(token));
    // Decimal reads "5." and ".5" only with a digit on both sides of the point.
    QString normal = token;
    const qsizetype exponent = normal.indexOf(QRegularExpression(QStringLiteral("[eE]")));
    QString mantissa = exponent < 0 ? normal : normal.left(exponent);
    const QString tail = exponent < 0 ? QString() : normal.mid(exponent);
    if (mantissa.endsWith(u'.'))
        mantissa.chop(1);
    const qsizetype point = mantissa.indexOf(u'.');
    if (point >= 0 && (point == 0 || !mantissa.at(point - 1).isDigit()))
        mantissa.insert(point, u'0');
    const QString normalText = mantissa + tail;
    return Decimal::parse(normalText);
}

}  // namespace

Decimal evaluateDecimalExpression(const QString& text) {
    std::vector<QString> numberTokens;
    std::vector<QChar> operators;
    QString current;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (DecimalKeyboardEditor::isOperator(c)) {
            if (c == u'-' && (i == 0 || DecimalKeyboardEditor::isOperator(text.at(i - 1)))) {
                current.append(c);
                continue;
            }
            if (current.isEmpty())
                throw StateError(QStringLiteral("Missing number"));
            numberTokens.push_back(current);
            operators.push_back(c);
            current.clear();
            continue;
        }
        current.append(c);
    }
    if (current.isEmpty())
        throw StateError(QStringLiteral("Missing number"));
    numberTokens.push_back(current);

    std::vector<Decimal> numbers;
    numbers.reserve(numberTokens.size());
    for (const QString& token : numberTokens)
        numbers.push_back(decimalKeyboardReadNumber(token));
    if (numbers.size() != operators.size() + 1)
        throw StateError(QStringLiteral("Invalid expression"));

    for (std::size_t j = 0; j < operators.size();) {
        const QChar op = operators[j];
        if (op != kDecimalKeyboardTimes && op != kDecimalKeyboardDivide) {
            ++j;
            continue;
        }
        const Decimal& a = numbers[j];
        const Decimal& b = numbers[j + 1];
        Decimal result;
        if (op == kDecimalKeyboardTimes) {
            result = a * b;
        } else {
            if (b.isZero())
                throw StateError(QStringLiteral("Division by zero"));
            result = a / b;
            if (!result.hasFiniteExpansion())
                result = result.truncate(12);
        }
        numbers[j] = result;
        numbers.erase(numbers.begin() + static_cast<std::ptrdiff_t>(j) + 1);
        operators.erase(operators.begin() + static_cast<std::ptrdiff_t>(j));
    }
    Decimal sum = numbers.front();
    for (std::size_t k = 0; k < operators.size(); ++k)
        sum = operators[k] == u'+' ? sum + numbers[k + 1] : sum - numbers[k + 1];
    return sum;
}

DecimalKeyboardEditor::DecimalKeyboardEditor(const std::optional<Decimal>& initialValue, bool selectAll,
                                             bool allowDecimal)
    : _text(initialValue ? initialValue->toString() : QString()), _allowDecimal(allowDecimal) {
    _end = static_cast<int>(_text.size());
    _start = selectAll && !_text.isEmpty() ? 0 : _end;
}

bool DecimalKeyboardEditor::isOperator(QChar c) {
    return c == u'+' || c == u'-' || c == kDecimalKeyboardTimes || c == kDecimalKeyboardDivide;
}

int DecimalKeyboardEditor::clamp(int offset) const {
    return std::clamp(offset, 0, static_cast<int>(_text.size()));
}

void DecimalKeyboardEditor::setSelection(int start, int end) {
    if (start < 0 || end < 0) {
        _start = _end = static_cast<int>(_text.size());
        return;
    }
    _start = clamp(start);
    _end = clamp(end);
}

void DecimalKeyboardEditor::selectAll() {
    if (_text.isEmpty())
        return;
    _start = 0;
    _end = static_cast<int>(_text.size());
}

void DecimalKeyboardEditor::collapseSelection() {
    _start = _end;
}

QString DecimalKeyboardEditor::currentNumberText(int offset) const {
    int from = 0;
    for (int i = offset - 1; i >= 0; --i) {
        if (isOperator(_text.at(i)) && !(i == 0 && _text.at(i) == u'-')) {
            from = i + 1;
            break;
        }
    }
    return _text.mid(from, offset - from);
}

bool DecimalKeyboardEditor::isAtNumberStart(int offset) const {
    return offset == 0 || isOperator(_text.at(offset - 1));
}

void DecimalKeyboardEditor::replaceRange(int a, int b, const QString& with) {
    const int from = std::min(clamp(a), clamp(b));
    const int to = std::max(clamp(a), clamp(b));
    _text.replace(from, to - from, with);
    _start = _end = from + static_cast<int>(with.size());
}

void DecimalKeyboardEditor::setText(const QString& text) {
    _text = text;
    _start = _end = static_cast<int>(_text.size());
}

void DecimalKeyboardEditor::input(const QString& key) {
    const bool point = key == u".";
    if (hasSelection()) {
        if (point && !_allowDecimal)
            return;
        replaceRange(_start, _end, point ? QStringLiteral("0.") : key);
        return;
    }
    const int cursor = _end;
    if (point) {
        if (!_allowDecimal || currentNumberText(cursor).contains(u'.'))
            return;
        replaceRange(cursor, cursor, isAtNumberStart(cursor) ? QStringLiteral("0.") : QStringLiteral("."));
        return;
    }
    if (cursor == _text.size()) {
        if (_text == u"0" || (_text == u"-0" && key != u"0")) {
            setText(_text.startsWith(u'-') ? u'-' + key : key);
            return;
        }
        if (currentNumberText(cursor) == u"0") {
            replaceRange(cursor - 1, cursor, key);
            return;
        }
    }
    replaceRange(cursor, cursor, key);
}

void DecimalKeyboardEditor::inputOperator(const QString& op) {
    collapseSelection();
    if (_text.isEmpty() || _text == u"-") {
        if (op == u"-")
            setText(QStringLiteral("-"));
        else
            _start = _end = static_cast<int>(_text.size());
        return;
    }
    if (isOperator(_text.back()))
        setText(_text.left(_text.size() - 1) + op);
    else
        setText(_text + op);
}

void DecimalKeyboardEditor::deleteBackward() {
    if (_text.isEmpty())
        return;
    if (hasSelection()) {
        replaceRange(_start, _end, QString());
        return;
    }
    if (_end == 0)
        return;
    replaceRange(_end - 1, _end, QString());
}

void DecimalKeyboardEditor::clear() {
    if (!_text.isEmpty())
        setText(QString());
}
