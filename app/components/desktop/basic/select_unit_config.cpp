#include "components/desktop/basic/select_unit_config.h"

#include "components/desktop/basic/dictionary/dictionary_combo_box.h"
#include "components/desktop/basic/input_unit_number.h"
#include "model/basic/local/unit_vo.h"
#include "state/bloc_provider.h"
#include "state/live_data_session.h"
#include "state/local_unit_bloc.h"

#include <QHBoxLayout>
#include <QPointer>

SelectUnitConfig::SelectUnitConfig(SelectUnitConfigOptions options, QWidget* parent)
    : QWidget(parent), _options(std::move(options)), _chosenId(_options.value) {
    setObjectName(QStringLiteral("selectUnitConfig"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    BlocProvider& provider = BlocProvider::of(parent);
    // The chosen unit may arrive (from history) or change after the row is built.
    connect(&provider.unitBloc(), &LocalBLoC::changed, this, [this](const BasicLocalVoPtr& record) {
        if (record && _chosenId && record->id == _chosenId)
            rebuild();
    });
    if (_chosenId && !provider.unitBloc().get(*_chosenId))
        provider.session().requestHistorical(QStringLiteral("unit"), *_chosenId);

    DictionaryComboBoxConfig type;
    type.type = QStringLiteral("basic_unit_type");
    _typeBox = new DictionaryComboBox(type, this);
    row->addWidget(_typeBox, 1);

    _unitPicker = new SelectUnit(SelectUnitOptions{}, this);
    row->addWidget(_unitPicker, 1);
    rebuild();
}

void SelectUnitConfig::setOptions(SelectUnitConfigOptions options) {
    if (options.value != _chosenId)
        _chosenId = options.value;
    _options = std::move(options);
    rebuild();
}

std::shared_ptr<UnitVo> SelectUnitConfig::chosenUnit() const {
    if (!_chosenId)
        return {};
    return std::dynamic_pointer_cast<UnitVo>(BlocProvider::of(this).unitBloc().get(*_chosenId));
}

QString SelectUnitConfig::offeredType() const {
    if (!_chosenType.isEmpty())
        return _chosenType;
    const std::shared_ptr<UnitVo> unit = chosenUnit();
    return unit ? unit->unitType : QString();
}

void SelectUnitConfig::rebuild() {
    const std::shared_ptr<UnitVo> unit = chosenUnit();
    DictionaryComboBoxConfig type;
    type.type = QStringLiteral("basic_unit_type");
    type.value = unit ? std::optional<QString>(unit->unitType)
                      : (_chosenType.isEmpty() ? std::nullopt : std::optional<QString>(_chosenType));
    type.clearable = true;
    type.isExpanded = true;
    QPointer<SelectUnitConfig> self(this);
    type.onChanged = [self](const std::optional<DictionaryVo>& entry) {
        if (!self)
            return;
        self->_chosenType = entry ? entry->value : QStringLiteral("B");
        self->rebuild();
    };
    _typeBox->setConfig(type);

    SelectUnitOptions picker;
    picker.value = _chosenId;
    picker.unitType = offeredType();
    picker.allowAdd = true;
    picker.isRequired = _options.isRequired;
    picker.dialogs = _options.dialogs;
    picker.onChanged = [self](const std::shared_ptr<UnitVo>& chosen) {
        if (!self)
            return;
        // Kept without a rebuild: the picker shows the choice already.
        self->_chosenId = chosen ? chosen->id : std::nullopt;
        const auto onChanged = self->_options.onChanged;
        if (onChanged)
            onChanged(chosen);
    };
    _unitPicker->setConfig(picker);
}
