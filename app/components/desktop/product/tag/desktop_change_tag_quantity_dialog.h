#pragma once

#include "utils/decimal.h"

#include <QCoroTask>
#include <QDialog>
#include <QString>
#include <optional>

class BizTagVo;
class QLineEdit;
class QPushButton;

struct DesktopChangeTagQuantityResult {
    Decimal number;
    QString unitId;  // always the tag's own unit
};

// Changes the quantity of one tag in the tag's own unit; the opener posts the change.
class DesktopChangeTagQuantityDialog : public QDialog {
    Q_OBJECT
public:
    DesktopChangeTagQuantityDialog(const BizTagVo& tag, QWidget* parent = nullptr);

    // A quantity of 0 or more in a known unit.
    static bool canConfirm(const std::optional<Decimal>& number, const QString& unitId);

    const std::optional<DesktopChangeTagQuantityResult>& quantityResult() const { return _result; }
    QLineEdit* numberInput() const { return _input; }
    QPushButton* confirmButton() const { return _confirm; }
    const QString& unitName() const { return _unitName; }

private:
    void refresh();

    std::optional<Decimal> _number;
    QString _unitId;
    QString _unitName;
    std::optional<DesktopChangeTagQuantityResult> _result;
    QLineEdit* _input = nullptr;
    QPushButton* _confirm = nullptr;
};

QCoro::Task<std::optional<DesktopChangeTagQuantityResult>> showDesktopChangeTagQuantityDialog(
    QWidget* context, BizTagVo tag);
