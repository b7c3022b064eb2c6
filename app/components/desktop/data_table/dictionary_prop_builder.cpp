#include "components/desktop/data_table/dictionary_prop_builder.h"

#include "components/desktop/common/simple_inputs.h"
#include "model/sys/abstract_customize_vo.h"
#include "model/sys/prop_define_vo.h"
#include "state/dictionary_bloc.h"
#include "utils/errors.h"

#include <QLabel>

namespace {

QString dictionaryPropParameter(const PropDefineVo& definition) {
    if (!definition.parameter || definition.parameter->isEmpty())
        throw StateError(QStringLiteral("Dictionary property without dictionary type: ") + definition.prop);
    return *definition.parameter;
}

}  // namespace

QString DictionaryPropBuilder::codeOf(const PropDefineVo& definition, const AbstractCustomizeVo& record) {
    const JsonValue value = record.getValue(definition.prop);
    if (value.isString())
        return value.toString();
    if (value.isNumber())
        return value.toNumber().text();
    if (value.isBool())
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    return {};
}

QWidget* DictionaryPropBuilder::toView(const PropDefineVo& definition, const AbstractCustomizeVo& record,
                                       QWidget* parent) const {
    const QString type = dictionaryPropParameter(definition);
    const QString code = codeOf(definition, record);
    auto* label = new QLabel(_dictionaries.getDicText(type, code), parent);
    label->setObjectName(QStringLiteral("dictionaryPropView"));
    DictionaryBLoC* dictionaries = &_dictionaries;
    QObject::connect(&_dictionaries, &DictionaryBLoC::changed, label,
                     [label, dictionaries, type, code](const QString& changed) {
                         if (changed == type)
                             label->setText(dictionaries->getDicText(type, code));
                     });
    return label;
}

QWidget* DictionaryPropBuilder::toFormWidget(const PropDefineVo& definition, AbstractCustomizeVo& record,
                                             QWidget* parent) const {
    const QString type = dictionaryPropParameter(definition);
    VMComboBoxConfig config;
    const auto it = _dictionaries.map().find(type);
    if (it != _dictionaries.map().end())
        for (const auto& [code, entry] : *it)
            config.items.append(VMComboBoxItem{code, entry.text.value_or(code)});
    const QString code = codeOf(definition, record);
    if (!code.isEmpty())
        config.value = QVariant(code);
    config.clearable = true;
    const QString key = definition.prop;
    AbstractCustomizeVo* target = &record;
    config.onChanged = [target, key](const std::optional<QVariant>& v) {
        target->setValue(key, v ? JsonValue(v->toString()) : JsonValue());
    };
    auto* box = new VMComboBox(std::move(config), parent);
    box->setObjectName(QStringLiteral("dictionaryPropForm"));
    return box;
}
