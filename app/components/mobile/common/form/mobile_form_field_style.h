#pragma once

#include <QColor>
#include <QMargins>
#include <QSize>
#include <QString>
#include <QWidget>

class QFrame;
class QHBoxLayout;
class QLabel;

// The shared insets of mobile form fields, so that text, number, date and picker fields
// line up. Sizes are the screen adaptation's design units, which Qt's logical pixels follow.
class MobileFormFieldStyle {
public:
    static QMargins contentPadding() { return {10, 10, 10, 10}; }
    static QSize iconConstraints() { return {32, 32}; }
    static QMargins dropdownPadding() { return {10, 9, 10, 8}; }
    // The border colours of a field: idle, focused (also while its sheet is open) and failed.
    static QColor borderColor() { return QColor(0xC0, 0xC4, 0xCC); }
    static QColor focusedBorderColor() { return QColor(0x34, 0x98, 0xDB); }
    static QColor errorColor() { return QColor(0xE7, 0x4C, 0x3C); }
    static QColor hintColor() { return QColor(0, 0, 0, 72); }
};

// The decoration of a mobile form field: a framed box holding the input and its suffix
// items, and the error line under it.
class MobileFieldFrame : public QWidget {
    Q_OBJECT
public:
    explicit MobileFieldFrame(QWidget* parent = nullptr);

    // The input, placed left in the box with the content padding.
    void setContent(QWidget* content);
    // The suffix items, right-aligned with 8 units of space on the right; null removes them.
    // A replaced suffix is hidden, not deleted: it stays a child of the box.
    void setSuffix(QWidget* suffix);
    QWidget* suffix() const { return _suffix; }
    void setErrorText(const QString& error);
    QString errorText() const { return _errorText; }
    // The box draws its focused border while the field has focus or its sheet is open.
    void setFocusedLook(bool focused);
    bool focusedLook() const { return _focused; }
    QLabel* errorLine() const { return _errorLine; }
    QFrame* box() const { return _box; }

private:
    void applyLook();

    QFrame* _box;
    QHBoxLayout* _row;
    QWidget* _content = nullptr;
    QWidget* _suffix = nullptr;
    QLabel* _errorLine;
    QString _errorText;
    bool _focused = false;
};
