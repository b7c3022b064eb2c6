#pragma once

#include <QString>
#include <QWidget>
#include <functional>

class QPushButton;

// The two-button foot of every search sheet: reset (light, blue text) and confirm (blue),
// 50 high, sharing the width by their flex factors.
class SheetCommonBottom : public QWidget {
    Q_OBJECT
public:
    SheetCommonBottom(int resetFlex, int confirmFlex, const QString& resetText, const QString& confirmText,
                      std::function<void()> onReset, std::function<void()> onConfirm,
                      QWidget* parent = nullptr);

    QPushButton* resetButton() const { return _reset; }
    QPushButton* confirmButton() const { return _confirm; }

private:
    QPushButton* _reset;
    QPushButton* _confirm;
};
