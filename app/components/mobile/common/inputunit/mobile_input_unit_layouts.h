#pragma once

#include "utils/decimal.h"

#include <QIcon>
#include <QList>
#include <QPair>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class DecimalFormBoxMobile;
class QComboBox;
class QToolButton;

// A unit that may be chosen: its id and its label.
using MobileUnitOption = QPair<QString, QString>;
using MobileUnitChanged =
    std::function<void(const std::optional<Decimal>& quantity, const std::optional<QString>& unitId)>;

struct MobileInputUnitFormLayoutConfig {
    std::optional<QString> label;
    std::optional<Decimal> number;
    std::optional<QString> unitId;
    QList<MobileUnitOption> unitOptions;
    MobileUnitChanged onChanged;
    bool required = false;
    bool nonZero = false;
    bool readOnly = false;
    bool unitMismatch = false;
    QString hintText;
    std::optional<QString> unitType;
    bool wideUnit = false;
    bool fullPrecision = false;
};

// The quantity and its unit as two form rows side by side. It shows what it is given and
// hands every edit back as (quantity, unit id).
class MobileInputUnitFormLayout : public QWidget {
    Q_OBJECT
public:
    explicit MobileInputUnitFormLayout(MobileInputUnitFormLayoutConfig config, QWidget* parent = nullptr);
    void setConfig(MobileInputUnitFormLayoutConfig config);

    DecimalFormBoxMobile* quantityField() const { return _quantity; }
    QComboBox* unitBox() const { return _unit; }
    QWidget* unitColumn() const { return _unitColumn; }

private:
    void apply();

    MobileInputUnitFormLayoutConfig _config;
    DecimalFormBoxMobile* _quantity;
    QComboBox* _unit;
    QWidget* _unitColumn;
};

struct MobileInputUnitInlineLayoutConfig {
    std::optional<Decimal> number;
    std::optional<QString> unitId;
    QList<MobileUnitOption> unitOptions;
    MobileUnitChanged onChanged;
    // The action button beside the unit, when given; grey and inert without `onAction`.
    std::optional<QIcon> actionIcon;
    std::function<void()> onAction;
    bool required = false;
    bool nonZero = false;
    bool readOnly = false;
    bool unitMismatch = false;
    QString hintText;
};

// One quantity field with its unit (and an optional action) inside the field's suffix.
class MobileInputUnitInlineLayout : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWideFrom = 260;

    explicit MobileInputUnitInlineLayout(MobileInputUnitInlineLayoutConfig config, QWidget* parent = nullptr);
    void setConfig(MobileInputUnitInlineLayoutConfig config);

    DecimalFormBoxMobile* quantityField() const { return _quantity; }
    QComboBox* unitBox() const { return _unit; }
    QToolButton* actionButton() const { return _action; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void apply();

    MobileInputUnitInlineLayoutConfig _config;
    DecimalFormBoxMobile* _quantity;
    QComboBox* _unit;
    QToolButton* _action;
};
