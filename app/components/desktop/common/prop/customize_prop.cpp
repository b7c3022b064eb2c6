#include "components/desktop/common/prop/customize_prop.h"

#include "components/desktop/basic/dictionary/dictionary_combo_box.h"
#include "components/desktop/basic/input_unit_number.h"
#include "components/desktop/basic/select_local.h"
#include "components/desktop/basic/show_basic.h"
#include "components/desktop/common/decimal_box.h"
#include "components/desktop/common/form_label.h"
#include "components/desktop/common/simple_inputs.h"
#include "dao/sys_dao.h"
#include "model/sys/abstract_customize_vo.h"
#include "state/bloc_provider.h"
#include "state/local_bloc.h"
#include "state/local_unit_bloc.h"
#include "state/value_notifier.h"
#include "utils/decimal.h"
#include "utils/num_utils.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>
#include <array>

namespace {

struct CustomizePropTypeName {
    PropType type;
    const char* name;
};

constexpr std::array<CustomizePropTypeName, 6> customizePropTypeNames{{
    {PropType::number, "number"},
    {PropType::decimal, "decimal"},
    {PropType::weight, "weight"},
    {PropType::text, "text"},
    {PropType::localVo, "localVo"},
    {PropType::dictionary, "dictionary"},
}};

bool customizePropHas(const std::optional<QString>& key) {
    return key && !key->isEmpty();
}

// A stored decimal; a value of another kind is not converted and reads as none.
std::optional<Decimal> customizePropDecimal(const AbstractCustomizeVo& record, const QString& key) {
    try {
        return record.getDecimalValue(key);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<QString> customizePropText(const AbstractCustomizeVo& record, const QString& key) {
    const JsonValue value = record.getValue(key);
    if (const QString* text = value.asString())
        return *text;
    return std::nullopt;
}

// A dictionary value may be stored as a number.
std::optional<QString> customizePropDictionaryValue(const AbstractCustomizeVo& record, const QString& key) {
    const JsonValue value = record.getValue(key);
    if (const JsonNumber* number = value.asNumber())
        return number->text();
    return customizePropText(record, key);
}

// Shown for a definition that lacks what its type needs.
QWidget* customizePropEmpty(QWidget* parent) {
    auto* empty = new QLabel(parent);
    empty->setObjectName(QStringLiteral("customizePropEmpty"));
    return empty;
}

class NumberPropBuilder final : public BasicPropBuilder {
public:
    QString viewText(const PropDefineVo& d, const AbstractCustomizeVo& r,
                     const CustomizePropContext&) const override {
        const JsonValue value = r.getValue(d.prop);
        const JsonNumber* number = value.asNumber();
        return NumUtils::doubleToString(number ? std::optional<double>(number->toDouble()) : std::nullopt);
    }
    QWidget* toFormWidget(const PropDefineVo& d, const CustomizeRecord& r, const CustomizePropContext&,
                          QWidget* parent) const override {
        const JsonValue value = r->getValue(d.prop);
        std::optional<Decimal> shown;
        if (const JsonNumber* number = value.asNumber())
            shown = Decimal::tryParse(number->text());
        const QString key = d.prop;
        return makeDecimalInput(
            shown,
            [r, key](const std::optional<Decimal>& v) {
                const std::optional<JsonNumber> number =
                    v ? JsonNumber::fromText(v->toString()) : std::nullopt;
                r->setValue(key, number ? JsonValue(*number) : JsonValue());
            },
            2, QString(), parent);
    }
};

class DecimalPropBuilder final : public BasicPropBuilder {
public:
    QString viewText(const PropDefineVo& d, const AbstractCustomizeVo& r,
                     const CustomizePropContext&) const override {
        return NumUtils::DecimalToString(customizePropDecimal(r, d.prop));
    }
    QWidget* toFormWidget(const PropDefineVo& d, const CustomizeRecord& r, const CustomizePropContext&,
                          QWidget* parent) const override {
        const QString key = d.prop;
        return makeDecimalInput(
            customizePropDecimal(*r, key),
            [r, key](const std::optional<Decimal>& v) { r->setDecimalValue(key, v); }, 4, QString(), parent);
    }
};

class WeightPropBuilder final : public BasicPropBuilder {
public:
    QString viewText(const PropDefineVo& d, const AbstractCustomizeVo& r,
                     const CustomizePropContext& c) const override {
        const std::optional<Decimal> amount = customizePropDecimal(r, d.prop);
        if (!amount)
            return {};
        QString text = NumUtils::DecimalToString(amount);
        if (customizePropHas(d.secProp) && c.units) {
            if (const auto unit = c.units->unit(customizePropText(r, *d.secProp)))
                text += c.units->toViewname(*unit);
        }
        return text;
    }
    QWidget* toView(const PropDefineVo& d, const AbstractCustomizeVo& r, const CustomizePropContext& c,
                    QWidget* parent) const override {
        const std::optional<Decimal> amount = customizePropDecimal(r, d.prop);
        if (!amount)
            return BasicPropBuilder::toView(d, r, c, parent);
        ShowItemNumberConfig config;
        config.number = amount;
        config.unitId = customizePropHas(d.secProp) ? customizePropText(r, *d.secProp) : std::nullopt;
        config.emptyText = QString();
        return new ShowItemNumber(std::move(config), parent);
    }
    QWidget* toFormWidget(const PropDefineVo& d, const CustomizeRecord& r, const CustomizePropContext& c,
                          QWidget* parent) const override {
        if (!customizePropHas(d.secProp))
            return customizePropEmpty(parent);
        const QString amountKey = d.prop;
        const QString unitKey = *d.secProp;
        InputUnitNumberConfig config;
        config.amount = customizePropDecimal(*r, amountKey);
        config.unitId = customizePropText(*r, unitKey);
        config.unitType = QStringLiteral("W");
        config.isRequired = d.required;
        // Amount first, then its unit.
        config.onChanged = [r, amountKey, unitKey](const std::optional<Decimal>& amount,
                                                   const std::optional<QString>& unit) {
            r->setDecimalValue(amountKey, amount);
            r->setValue(unitKey, unit ? JsonValue(*unit) : JsonValue());
        };
        return new InputUnitNumber2(std::move(config), parent);
    }
};

class TextPropBuilder final : public BasicPropBuilder {
public:
    QString viewText(const PropDefineVo& d, const AbstractCustomizeVo& r,
                     const CustomizePropContext&) const override {
        return customizePropText(r, d.prop).value_or(QString());
    }
    QWidget* toFormWidget(const PropDefineVo& d, const CustomizeRecord& r, const CustomizePropContext&,
                          QWidget* parent) const override {
        TextInputConfig config;
        config.value = customizePropText(*r, d.prop).value_or(QString());
        config.isRequired = d.required;
        const QString key = d.prop;
        config.onChanged = [r, key](const QString& text) { r->setValue(key, JsonValue(text)); };
        return new TextInput(config, parent);
    }
};

class LocalVoPropBuilder final : public BasicPropBuilder {
public:
    QString viewText(const PropDefineVo& d, const AbstractCustomizeVo& r,
                     const CustomizePropContext& c) const override {
        LocalBLoC* local = customizePropHas(d.parameter) && c.local ? c.local(*d.parameter) : nullptr;
        return local ? local->getVoName(customizePropText(r, d.prop)) : QString();
    }
    QWidget* toView(const PropDefineVo& d, const AbstractCustomizeVo& r, const CustomizePropContext& c,
                    QWidget* parent) const override {
        if (!customizePropHas(d.parameter) || !c.local || !c.local(*d.parameter))
            return BasicPropBuilder::toView(d, r, c, parent);
        return new ShowLocalByNamespace(*d.parameter, customizePropText(r, d.prop), {}, parent);
    }
    QWidget* toFormWidget(const PropDefineVo& d, const CustomizeRecord& r, const CustomizePropContext& c,
                          QWidget* parent) const override {
        LocalBLoC* local = customizePropHas(d.parameter) && c.local ? c.local(*d.parameter) : nullptr;
        if (!local)
            return customizePropEmpty(parent);
        SelectLocalConfig config;
        config.localBLoC = local;
        config.value = customizePropText(*r, d.prop);
        config.isRequired = d.required;
        const QString key = d.prop;
        config.onChanged = [r, key](const BasicLocalVoPtr& chosen) {
            r->setValue(key, chosen && chosen->id ? JsonValue(*chosen->id) : JsonValue());
        };
        return new SelectLocal(std::move(config), parent);
    }
};

class DictionaryPropBuilder final : public BasicPropBuilder {
public:
    QString viewText(const PropDefineVo& d, const AbstractCustomizeVo& r,
                     const CustomizePropContext& c) const override {
        if (!customizePropHas(d.parameter) || !c.dictionary)
            return {};
        const std::optional<DictionaryEntries> entries = c.dictionary(*d.parameter);
        const QString key = customizePropDictionaryValue(r, d.prop).value_or(QString());
        const DictionaryVo* entry = entries ? entries->find(key) : nullptr;
        return entry && entry->text ? *entry->text : QString();
    }
    QWidget* toView(const PropDefineVo& d, const AbstractCustomizeVo& r, const CustomizePropContext& c,
                    QWidget* parent) const override {
        if (!customizePropHas(d.parameter))
            return BasicPropBuilder::toView(d, r, c, parent);
        return new ShowDic(*d.parameter, customizePropDictionaryValue(r, d.prop), false, {}, parent);
    }
    QWidget* toFormWidget(const PropDefineVo& d, const CustomizeRecord& r, const CustomizePropContext& c,
                          QWidget* parent) const override {
        if (!customizePropHas(d.parameter))
            return customizePropEmpty(parent);
        DictionaryComboBoxConfig config;
        config.type = *d.parameter;
        config.value = customizePropText(*r, d.prop);
        config.clearable = true;
        config.isExpanded = true;
        const QString key = d.prop;
        config.onChanged = [r, key](const std::optional<DictionaryVo>& entry) {
            r->setValue(key, entry ? JsonValue(entry->value) : JsonValue());
        };
        return new DictionaryComboBox(std::move(config), parent);
    }
};

const NumberPropBuilder customizePropNumber;
const DecimalPropBuilder customizePropDecimalBuilder;
const WeightPropBuilder customizePropWeight;
const TextPropBuilder customizePropTextBuilder;
const LocalVoPropBuilder customizePropLocalVo;
const DictionaryPropBuilder customizePropDictionary;

// A property with its label "vname：" at a fixed width, the input beside it.
QWidget* customizePropFormLabel(const PropDefineVo& d, QWidget* input, int labelWidth, QWidget* parent) {
    FormLabel::Config config;
    config.label = d.vname;
    config.isRequired = d.required;
    // The inputs that check "required" show their message under the box.
    const std::optional<PropType> type = PropTypes::byName(d.propType);
    config.hasValidator =
        d.required && (type == PropType::text || type == PropType::weight || type == PropType::localVo);
    config.width = labelWidth;
    return new FormLabel(std::move(config), input, parent);
}

}  // namespace

QString PropTypes::name(PropType type) {
    for (const CustomizePropTypeName& t : customizePropTypeNames) {
        if (t.type == type)
            return QLatin1String(t.name);
    }
    return {};
}

std::optional<PropType> PropTypes::byName(const QString& name) {
    for (const CustomizePropTypeName& t : customizePropTypeNames) {
        if (name == QLatin1String(t.name))
            return t.type;
    }
    return std::nullopt;
}

CustomizePropContext CustomizePropContext::app() {
    CustomizePropContext c;
    BlocProvider* provider = BlocProvider::instance();
    if (!provider)
        return c;
    QPointer<BlocProvider> holder(provider);
    c.local = [holder](const QString& ns) { return holder ? holder->local(ns) : nullptr; };
    c.units = &provider->unitBloc();
    c.dictionary = [holder](const QString& type) -> std::optional<DictionaryEntries> {
        if (!holder)
            return std::nullopt;
        return SysDao::dictionaryCheck(*holder, type);
    };
    return c;
}

QWidget* BasicPropBuilder::toView(const PropDefineVo& definition, const AbstractCustomizeVo& record,
                                  const CustomizePropContext& context, QWidget* parent) const {
    auto* label = new QLabel(viewText(definition, record, context), parent);
    label->setObjectName(QStringLiteral("customizePropView"));
    label->setTextFormat(Qt::PlainText);
    return label;
}

QWidget* BasicPropBuilder::toForm(const PropDefineVo& definition, const CustomizeRecord& record,
                                  ValueNotifierBase* itemNotifier, const CustomizePropContext& context,
                                  QWidget* parent) const {
    if (!itemNotifier ||
        (!customizePropHas(definition.valueProp) && !customizePropHas(definition.secValueProp)))
        return toFormWidget(definition, record, context, parent);
    // Rebuilt from the record whenever another item is chosen.
    auto* holder = new QWidget(parent);
    holder->setObjectName(QStringLiteral("customizePropFollower"));
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(toFormWidget(definition, record, context, holder));
    QObject::connect(itemNotifier, &ValueNotifierBase::changed, holder,
                     [this, holder, column, definition, record, context] {
                         while (QLayoutItem* item = column->takeAt(0)) {
                             delete item->widget();
                             delete item;
                         }
                         column->addWidget(toFormWidget(definition, record, context, holder));
                     });
    return holder;
}

std::optional<JsonValue> CustomizePropUtils::itemValue(const JsonObject& item, const QString& key) {
    if (key.isEmpty())
        return std::nullopt;
    if (item.contains(key))
        return item.value(key);
    const JsonObject* props = item.value(u"customizeProps").asObject();
    if (props && props->contains(key))
        return props->value(key);
    return std::nullopt;
}

void BasicPropBuilder::notifyValue(const PropDefineVo& definition, AbstractCustomizeVo& order,
                                   const JsonObject& item) const {
    if (customizePropHas(definition.valueProp)) {
        const std::optional<JsonValue> value = CustomizePropUtils::itemValue(item, *definition.valueProp);
        if (value && !value->isNull())
            order.setValue(definition.prop, *value);
    }
    if (customizePropHas(definition.secProp) && customizePropHas(definition.secValueProp)) {
        const std::optional<JsonValue> value = CustomizePropUtils::itemValue(item, *definition.secValueProp);
        if (value && !value->isNull())
            order.setValue(*definition.secProp, *value);
    }
}

const BasicPropBuilder& CustomizePropFactory::getBuilder(PropType type) {
    switch (type) {
        case PropType::number:
            return customizePropNumber;
        case PropType::decimal:
            return customizePropDecimalBuilder;
        case PropType::weight:
            return customizePropWeight;
        case PropType::text:
            return customizePropTextBuilder;
        case PropType::localVo:
            return customizePropLocalVo;
        case PropType::dictionary:
            return customizePropDictionary;
    }
    return customizePropTextBuilder;
}

const BasicPropBuilder* CustomizePropFactory::builderOf(const PropDefineVo& definition) {
    const std::optional<PropType> type = PropTypes::byName(definition.propType);
    return type ? &getBuilder(*type) : nullptr;
}

QList<PropListColumn> CustomizePropUtils::getDataColumns(const std::vector<PropDefineVo>& definitions) {
    QList<PropListColumn> columns;
    for (const PropDefineVo& d : definitions) {
        if (!d.list)
            continue;
        PropListColumn column;
        column.title = d.vname;
        if (d.listWidth)
            column.fixedWidth = *d.listWidth;
        else if (d.width)
            column.fixedWidth = 0.8 * *d.width;
        columns.append(column);
    }
    return columns;
}

QList<QWidget*> CustomizePropUtils::getDataCells(const std::vector<PropDefineVo>& definitions,
                                                 const AbstractCustomizeVo& record,
                                                 const CustomizePropContext& context, QWidget* parent) {
    QList<QWidget*> cells;
    for (const PropDefineVo& d : definitions) {
        if (!d.list)
            continue;
        const BasicPropBuilder* builder = CustomizePropFactory::builderOf(d);
        cells.append(builder ? builder->toView(d, record, context, parent) : customizePropEmpty(parent));
    }
    return cells;
}

QList<QWidget*> CustomizePropUtils::getFormLabelRows(const std::vector<PropDefineVo>& definitions,
                                                     const CustomizeRecord& record,
                                                     const CustomizePropContext& context, QWidget* parent,
                                                     PropFormRowBuilder builder) {
    QList<QWidget*> rows;
    auto input = [&](const PropDefineVo& d, QWidget* owner) {
        const BasicPropBuilder* b = CustomizePropFactory::builderOf(d);
        return b ? b->toFormWidget(d, record, context, owner) : customizePropEmpty(owner);
    };
    const int labelWidth = context.desktop ? 100 : 120;
    for (size_t i = 0; i < definitions.size(); i += 2) {
        const PropDefineVo& first = definitions[i];
        const PropDefineVo* second = i + 1 < definitions.size() ? &definitions[i + 1] : nullptr;
        if (builder) {
            QWidget* firstInput = input(first, parent);
            QWidget* secondInput = second ? input(*second, parent) : nullptr;
            rows.append(builder(first, firstInput, second, secondInput, parent));
            continue;
        }
        auto* row = new QWidget(parent);
        row->setObjectName(QStringLiteral("customizePropRow"));
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(12);
        line->addWidget(customizePropFormLabel(first, input(first, row), labelWidth, row), 1);
        if (second)
            line->addWidget(customizePropFormLabel(*second, input(*second, row), labelWidth, row), 1);
        rows.append(row);
    }
    return rows;
}

QList<PropFormTableColumn> CustomizePropUtils::getFormTableColumns(
    const std::vector<PropDefineVo>& definitions) {
    QList<PropFormTableColumn> columns;
    for (const PropDefineVo& d : definitions) {
        if (d.form)
            columns.append({d.vname, d.width.value_or(150)});
    }
    return columns;
}

QList<QWidget*> CustomizePropUtils::getFormTableContent(const std::vector<PropDefineVo>& definitions,
                                                        const CustomizeRecord& order,
                                                        ValueNotifierBase* itemNotifier,
                                                        const CustomizePropContext& context,
                                                        QWidget* parent) {
    QList<QWidget*> cells;
    for (const PropDefineVo& d : definitions) {
        if (!d.form)
            continue;
        const BasicPropBuilder* builder = CustomizePropFactory::builderOf(d);
        cells.append(builder ? builder->toForm(d, order, itemNotifier, context, parent)
                             : customizePropEmpty(parent));
    }
    return cells;
}

void CustomizePropUtils::notifyPropsValue(const std::vector<PropDefineVo>& definitions,
                                          AbstractCustomizeVo& order, const JsonObject& item) {
    for (const PropDefineVo& d : definitions) {
        if (!d.form)
            continue;
        if (const BasicPropBuilder* builder = CustomizePropFactory::builderOf(d))
            builder->notifyValue(d, order, item);
    }
}
