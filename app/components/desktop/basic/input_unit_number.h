#pragma once

#include "components/desktop/basic/select_local.h"
#include "components/desktop/basic/show_basic.h"
#include "utils/decimal.h"

#include <QList>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class DecimalBox;
class DecimalFormBox;
class LocalUnitBloc;
class MasterDataDialogs;
class QLabel;
class WorkspaceComboBox;

namespace unit_options {

struct Option {
    QString id;
    QString label;
};

// The units along a conversion chain from `startId`, each once. The walk stops at a unit
// the dictionary lacks (`missing`, to be resolved from history) and at a unit met again:
// a circular chain is `broken` and offers what it listed before the repeat.
struct Chain {
    QList<Option> options;
    std::optional<QString> missing;
    bool broken = false;
};
Chain chain(const LocalUnitBloc& units, const std::optional<QString>& startId,
            const std::function<QString(const UnitVo&)>& label);

// The enabled weight units by name that `taken` does not list yet.
QList<Option> weightUnits(const LocalUnitBloc& units, const QList<Option>& taken,
                          const std::function<QString(const UnitVo&)>& label);

}  // namespace unit_options

struct InputUnitNumberConfig {
    std::optional<Decimal> amount;
    std::optional<QString> unitId;
    std::optional<QString> chainUnitId;
    std::optional<QString> unitType;
    std::optional<QString> compareUnitId;
    bool isRequired = false;
    bool notZero = false;
    // Refuses a figure below zero ("请输入大于0的数量").
    bool notNegative = false;
    QString placeholder;
    bool readOnly = false;
    bool unitExpanded = false;
    // (amount in the unit, unit id); the amount is absent for an empty box and while the
    // unit types do not match.
    std::function<void(const std::optional<Decimal>&, const std::optional<QString>&)> onChanged;
};

// A quantity typed in a unit chosen among the units it may be given in. The number is
// kept as typed: changing the unit never converts it (converting is the form's job).
class InputUnitNumber2 : public QWidget {
    Q_OBJECT
public:
    explicit InputUnitNumber2(InputUnitNumberConfig config, QWidget* parent = nullptr);

    void setConfig(InputUnitNumberConfig config);
    // Forms keep a line for its validation message.
    bool hasValidator() const { return _config.isRequired || _config.notZero || _config.notNegative; }
    bool typeMatch() const { return _typeMatch; }
    std::optional<Decimal> currentAmount() const { return _amount; }
    std::optional<QString> currentUnit() const { return _unit; }
    QList<unit_options::Option> options() const { return _options; }
    bool chainBroken() const { return _chainBroken; }
    WorkspaceComboBox* unitBox() const { return _unitBox; }
    DecimalBox* numberBox() const;
    DecimalFormBox* formBox() const { return _formBox; }
    // The check of the form box: the message, or a null text.
    static QString validateAmount(const std::optional<Decimal>& amount, bool notZero);
    // The same with an optional figure and the refusal of negative ones.
    static QString validateAmount(const std::optional<Decimal>& amount, bool required, bool notZero,
                                  bool notNegative);

private:
    void rebuildOptions();
    void report();
    void buildNumberBox();

    InputUnitNumberConfig _config;
    std::optional<Decimal> _amount;
    std::optional<QString> _unit;
    bool _typeMatch = true;
    bool _chainBroken = false;
    QList<unit_options::Option> _options;
    DecimalBox* _box = nullptr;
    DecimalFormBox* _formBox = nullptr;
    WorkspaceComboBox* _unitBox = nullptr;
    bool _filling = false;
};

// A unit's name with its whole chain: 箱  (1箱=12盒,1盒=10个).
class ShowUnitChain : public ShowBasic {
public:
    explicit ShowUnitChain(std::optional<QString> id, std::optional<TextStyle> style = std::nullopt,
                           QWidget* parent = nullptr);
    // The chain text in brackets; empty for a unit without one.
    static QString chainText(const LocalUnitBloc& units, const UnitVo& unit);

protected:
    void buildWidget(const BasicLocalVoPtr& record) override;
};

struct SelectUnitOptions {
    std::optional<QString> value;
    std::function<void(const std::shared_ptr<UnitVo>&)> onChanged;
    bool isRequired = false;
    QString unitType;
    bool allowAdd = false;
    // Where the unit dialog and list page come from; none: no create, edit or more rows.
    MasterDataDialogs* dialogs = nullptr;
};

// The units of one type, with quick add, edit and the unit list for users who may.
class SelectUnit : public QWidget {
    Q_OBJECT
public:
    explicit SelectUnit(SelectUnitOptions config, QWidget* parent = nullptr);
    void setConfig(SelectUnitOptions config);
    SelectLocal* picker() const { return _picker; }

private:
    SelectLocalConfig localConfig();

    SelectUnitOptions _config;
    SelectLocal* _picker = nullptr;
};
