#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class DictionaryComboBox;
class MasterDataDialogs;
class SelectUnit;
class UnitVo;

struct SelectUnitConfigOptions {
    std::optional<QString> value;
    std::function<void(const std::shared_ptr<UnitVo>&)> onChanged;
    bool isRequired = false;
    MasterDataDialogs* dialogs = nullptr;
};

// Where an item or node gets its unit: a unit type beside the units of that type.
class SelectUnitConfig : public QWidget {
    Q_OBJECT
public:
    explicit SelectUnitConfig(SelectUnitConfigOptions options, QWidget* parent = nullptr);
    void setOptions(SelectUnitConfigOptions options);

    DictionaryComboBox* typeBox() const { return _typeBox; }
    SelectUnit* unitPicker() const { return _unitPicker; }
    const std::optional<QString>& chosenId() const { return _chosenId; }
    const QString& chosenType() const { return _chosenType; }
    // The type the unit picker offers: the picked type, else the chosen unit's.
    QString offeredType() const;

private:
    std::shared_ptr<UnitVo> chosenUnit() const;
    void rebuild();

    SelectUnitConfigOptions _options;
    std::optional<QString> _chosenId;
    QString _chosenType;
    DictionaryComboBox* _typeBox = nullptr;
    SelectUnit* _unitPicker = nullptr;
};
