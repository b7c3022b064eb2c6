#pragma once

#include "utils/decimal.h"

#include <QIcon>
#include <QList>
#include <QMargins>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class MobileInputUnitInlineLayout;
class QLabel;

// A titled white section of a mobile flow form: icon and bold title, an optional control
// at the right of the title row, a divider, then the content top to bottom.
class InwarehsMobileCard : public QWidget {
    Q_OBJECT
public:
    // Without `margin` the card keeps 12 below itself only.
    InwarehsMobileCard(const QString& title, const QIcon& icon, const QList<QWidget*>& children,
                       QWidget* trailing = nullptr, std::optional<QMargins> margin = std::nullopt,
                       QWidget* parent = nullptr);
    QLabel* titleLabel() const { return _title; }
    QWidget* body() const { return _body; }

private:
    QLabel* _title;
    QWidget* _body;
};

using InwarehsWeightChanged =
    std::function<void(const std::optional<Decimal>&, const std::optional<QString>&)>;

struct InwarehsWeightFieldsConfig {
    std::optional<Decimal> unitWeight;
    std::optional<QString> unitWeightUnitId;
    std::optional<Decimal> weight;
    std::optional<QString> weightUnitId;
    InwarehsWeightChanged onUnitWeightChanged;
    InwarehsWeightChanged onWeightChanged;
    // The calculator's action; without one the button is disabled.
    std::function<void()> onCalculate;
};

// "只重" and "重量" side by side (3 : 4), each a quantity in one of the active weight units.
class InwarehsWeightFields : public QWidget {
    Q_OBJECT
public:
    explicit InwarehsWeightFields(InwarehsWeightFieldsConfig config, QWidget* parent = nullptr);
    MobileInputUnitInlineLayout* unitWeightInput() const { return _unitWeight; }
    MobileInputUnitInlineLayout* weightInput() const { return _weight; }

private:
    MobileInputUnitInlineLayout* _unitWeight = nullptr;
    MobileInputUnitInlineLayout* _weight = nullptr;
};

// "label：value" on one line, the value cut with an ellipsis when it does not fit.
class InwarehsMiniStat : public QWidget {
    Q_OBJECT
public:
    InwarehsMiniStat(const QString& label, const QString& value, QWidget* parent = nullptr);
    QString value() const { return _value; }
    // The value as drawn now (elided to the width).
    QString shownValue() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void elide();

    QString _value;
    QLabel* _label;
    QLabel* _valueLabel;
};

// The balance and the issued figure of a material line in two halves; `issuedReplacement`
// takes the place of the issued figure when given.
class InwarehsStockReceiveStats : public QWidget {
    Q_OBJECT
public:
    InwarehsStockReceiveStats(const QString& balanceText, const QString& issuedText,
                              QWidget* issuedReplacement = nullptr,
                              const QString& balanceLabel = QStringLiteral("结存"),
                              const QString& issuedLabel = QStringLiteral("已领"), QWidget* parent = nullptr);
};
