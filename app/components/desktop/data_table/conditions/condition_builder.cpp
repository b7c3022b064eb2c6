#include "components/desktop/data_table/conditions/condition_builder.h"

#include "components/desktop/basic/dictionary/dictionary_combo_box.h"
#include "components/desktop/basic/dictionary/dictionary_multi_combo_box.h"
#include "components/desktop/basic/multi_field_selector.h"
#include "components/desktop/basic/select_local.h"
#include "components/desktop/common/decimal_box.h"
#include "components/desktop/common/simple_inputs.h"
#include "components/desktop/common/vm_date_picker.h"
#include "model/sys/basic_local_vo.h"
#include "state/dictionary_bloc.h"
#include "state/local_bloc.h"
#include "utils/app_clock.h"
#include "utils/errors.h"

namespace {

using ConditionLocalList = QList<std::shared_ptr<BasicLocalVo>>;

// A value that is a list gives its first element (none for an empty list).
template <class T>
std::optional<T> conditionFirst(const std::any& value) {
    if (const auto* one = std::any_cast<T>(&value))
        return *one;
    if (const auto* list = std::any_cast<QList<T>>(&value))
        return list->isEmpty() ? std::nullopt : std::optional<T>(list->first());
    return std::nullopt;
}

QString conditionValueText(const SearchVoPtr& current) {
    if (!current)
        return {};
    const JsonValue& v = current->value();
    if (v.isString())
        return v.toString();
    if (v.isNumber())
        return v.toNumber().text();
    if (v.isBool())
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    return {};
}

QStringList conditionValueTexts(const SearchVoPtr& current) {
    QStringList out;
    if (current && current->value().isArray())
        for (const JsonValue& v : current->value().toArray())
            out << (v.isString() ? v.toString() : v.isNumber() ? v.toNumber().text() : QString());
    return out;
}

QList<DictionaryVo> conditionDictionaryEntries(const ConditionInputContext& context, const QString& type,
                                               const std::optional<QSet<QString>>& allowed) {
    QList<DictionaryVo> out;
    if (!context.dictionaries)
        return out;
    const auto it = context.dictionaries->map().find(type);
    if (it == context.dictionaries->map().end())
        return out;
    for (const auto& [code, entry] : *it)
        if (!allowed || allowed->contains(code))
            out.append(entry);
    return out;
}

// The current codes or ids of a condition whose value is a list.
std::optional<QStringList> conditionListValue(const SearchVoPtr& current) {
    if (!current || !current->value().isArray())
        return std::nullopt;
    return conditionValueTexts(current);
}

QWidget* conditionDictionaryCombo(const QList<DictionaryVo>& entries, const QString& selected,
                                  std::function<void(const std::optional<DictionaryVo>&)> onPicked,
                                  QWidget* parent) {
    VMComboBoxConfig config;
    for (const DictionaryVo& e : entries)
        config.items.append(VMComboBoxItem{e.value, e.text.value_or(e.value)});
    if (!selected.isEmpty())
        config.value = QVariant(selected);
    config.clearable = true;
    config.onChanged = [entries, onPicked](const std::optional<QVariant>& v) {
        if (!v) {
            onPicked(std::nullopt);
            return;
        }
        for (const DictionaryVo& e : entries)
            if (e.value == v->toString()) {
                onPicked(e);
                return;
            }
    };
    return new VMComboBox(std::move(config), parent);
}

}  // namespace

// ---- text -------------------------------------------------------------------------------

SearchVoPtr TextLikeConditionBuilder::toSearchVo(const ConditionProp& prop, const std::any& value) const {
    const auto* text = std::any_cast<QString>(&value);
    if (!text || text->isEmpty())
        return {};
    return std::make_shared<ValueSearchVo>(toSearchKey(prop.field()), prop.name(), *text);
}

QWidget* TextLikeConditionBuilder::build(SearchVoChanged onChanged, const ConditionProp& prop,
                                         const SearchVoPtr& current, const ConditionInputContext&,
                                         QWidget* parent) const {
    TextInputConfig config;
    config.value = conditionValueText(current);
    const ConditionProp* p = &prop;
    config.onChanged = [this, p, onChanged](const QString& text) {
        onChanged(toSearchVo(*p, std::any(text)));
    };
    return new TextInput(std::move(config), parent);
}

// ---- decimal ----------------------------------------------------------------------------

SearchVoPtr DecimalConditionBuilder::toSearchVo(const ConditionProp& prop, const std::any& value) const {
    const auto* d = std::any_cast<Decimal>(&value);
    if (!d)
        return {};
    return std::make_shared<DecimalSearchVo>(toSearchKey(prop.field()), prop.name(), *d);
}

QWidget* DecimalConditionBuilder::build(SearchVoChanged onChanged, const ConditionProp& prop,
                                        const SearchVoPtr& current, const ConditionInputContext&,
                                        QWidget* parent) const {
    DecimalBoxConfig config;
    if (current) {
        if (const auto* d = std::any_cast<Decimal>(&current->rawValue()))
            config.value = *d;
        else
            config.value = Decimal::tryParse(conditionValueText(current));
    }
    config.precision = 4;
    config.spinButtonPlacement = SpinButtonPlacement::none;
    const ConditionProp* p = &prop;
    config.onChanged = [this, p, onChanged](const std::optional<Decimal>& d) {
        onChanged(d ? toSearchVo(*p, std::any(*d)) : SearchVoPtr());
    };
    return new DecimalBox(std::move(config), parent);
}

// ---- dates ------------------------------------------------------------------------------

SearchVoPtr DateConditionBuilder::toSearchVo(const ConditionProp& prop, const std::any& value) const {
    const std::optional<QString> date = conditionFirst<QString>(value);
    if (!date)
        return {};
    return std::make_shared<DateStrSearchVo>(toSearchKey(prop.field()), prop.name(), *date, true);
}

QWidget* DateConditionBuilder::build(SearchVoChanged onChanged, const ConditionProp& prop,
                                     const SearchVoPtr& current, const ConditionInputContext& context,
                                     QWidget* parent) const {
    VMDatePicker2Config config;
    config.value = conditionValueText(current);
    const ConditionProp* p = &prop;
    config.onChanged = [this, p, onChanged](const std::optional<QString>& date) {
        onChanged(date ? toSearchVo(*p, std::any(*date)) : SearchVoPtr());
    };
    return new VMDatePicker(toDatePickerConfig(std::move(config)),
                            context.clock ? *context.clock : AppClock::system(), parent);
}

SearchVoPtr DateBetweenConditionBuilder::toSearchVo(const ConditionProp& prop, const std::any& value) const {
    const auto* list = std::any_cast<QStringList>(&value);
    if (!list || list->isEmpty())
        return {};
    return std::make_shared<DateStrBetweenSearchVo>(list->value(0), list->value(1), toSearchKey(prop.field()),
                                                    prop.name());
}

QWidget* DateBetweenConditionBuilder::build(SearchVoChanged onChanged, const ConditionProp& prop,
                                            const SearchVoPtr& current, const ConditionInputContext& context,
                                            QWidget* parent) const {
    VMDatePicker2Config config;
    config.isSingle = false;
    const QStringList range = conditionValueTexts(current);
    config.value = range.value(0);
    config.endValue = range.value(1);
    const ConditionProp* p = &prop;
    config.onRangeChanged = [this, p, onChanged](const std::optional<QStringList>& dates) {
        onChanged(dates ? toSearchVo(*p, std::any(*dates)) : SearchVoPtr());
    };
    return new VMDatePicker(toDatePickerConfig(std::move(config)),
                            context.clock ? *context.clock : AppClock::system(), parent);
}

// ---- dictionaries -----------------------------------------------------------------------

SearchVoPtr DictionaryConditionBuilder::toSearchVo(const ConditionProp& prop, const std::any& value) const {
    const std::optional<DictionaryVo> entry = conditionFirst<DictionaryVo>(value);
    if (!entry)
        return {};
    return std::make_shared<DictionarySearchVo>(entry, toSearchKey(prop.field()), prop.name());
}

QWidget* DictionaryConditionBuilder::build(SearchVoChanged onChanged, const ConditionProp& prop,
                                           const SearchVoPtr& current, const ConditionInputContext& context,
                                           QWidget* parent) const {
    DictionaryComboBoxConfig config;
    config.type = prop.parame().value_or(QString());
    const QString selected = conditionValueText(current);
    if (!selected.isEmpty())
        config.value = selected;
    config.allowedValues = _allowed;
    config.clearable = true;
    config.isExpanded = true;
    config.dictionaries = context.dictionaries;
    const ConditionProp* p = &prop;
    config.onChanged = [this, p, onChanged](const std::optional<DictionaryVo>& e) {
        onChanged(e ? toSearchVo(*p, std::any(*e)) : SearchVoPtr());
    };
    return new DictionaryComboBox(std::move(config), parent);
}

SearchVoPtr DictionaryMutilConditionBuilder::toSearchVo(const ConditionProp& prop,
                                                        const std::any& value) const {
    const auto* list = std::any_cast<QList<DictionaryVo>>(&value);
    if (!list)
        return {};
    return std::make_shared<DictionaryMultiSearchVo>(toSearchKey(prop.field()), prop.name(), *list);
}

QWidget* DictionaryMutilConditionBuilder::build(SearchVoChanged onChanged, const ConditionProp& prop,
                                                const SearchVoPtr& current,
                                                const ConditionInputContext& context, QWidget* parent) const {
    DictionaryMultiComboBoxConfig config;
    config.type = prop.parame().value_or(QString());
    if (const auto* multi = dynamic_cast<const DictionaryMultiSearchVo*>(current.get()))
        config.values = multi->codes();
    else
        config.values = conditionListValue(current);
    config.allowedValues = _allowed;
    config.dictionaries = context.dictionaries;
    config.placeholder = QStringLiteral("请选择");
    const ConditionProp* p = &prop;
    config.onChanged = [this, p, onChanged](const QList<DictionaryVo>& picked) {
        onChanged(toSearchVo(*p, std::any(picked)));
    };
    return new DictionaryMultiComboBox(std::move(config), context.clock ? *context.clock : AppClock::system(),
                                       parent);
}

// ---- local master data ------------------------------------------------------------------

SearchVoPtr LocalVoConditionBuilder::toSearchVo(const ConditionProp& prop, const std::any& value) const {
    const std::optional<std::shared_ptr<BasicLocalVo>> record =
        conditionFirst<std::shared_ptr<BasicLocalVo>>(value);
    if (!record || !*record)
        return {};
    return std::make_shared<LocalSearchVo>(toSearchKey(prop.field()), *record, prop.name());
}

QWidget* LocalVoConditionBuilder::build(SearchVoChanged onChanged, const ConditionProp& prop,
                                        const SearchVoPtr& current, const ConditionInputContext& context,
                                        QWidget* parent) const {
    SelectLocalConfig config;
    config.localBLoC = prop.parame() && context.locals ? context.locals(*prop.parame()) : nullptr;
    const QString selected = conditionValueText(current);
    if (!selected.isEmpty())
        config.value = selected;
    const ConditionProp* p = &prop;
    config.onChanged = [this, p, onChanged](const BasicLocalVoPtr& picked) {
        onChanged(picked ? toSearchVo(*p, std::any(picked)) : SearchVoPtr());
    };
    return new SelectLocal(std::move(config), parent);
}

SearchVoPtr LocalVoMultiConditionBuilder::toSearchVo(const ConditionProp& prop, const std::any& value) const {
    ConditionLocalList list;
    if (const auto* many = std::any_cast<ConditionLocalList>(&value))
        list = *many;
    else if (const auto* one = std::any_cast<std::shared_ptr<BasicLocalVo>>(&value); one && *one)
        list = {*one};
    else
        return {};
    return std::make_shared<LocalMultiSearchVo>(toSearchKey(prop.field()), list, prop.name());
}

QWidget* LocalVoMultiConditionBuilder::build(SearchVoChanged onChanged, const ConditionProp& prop,
                                             const SearchVoPtr& current, const ConditionInputContext& context,
                                             QWidget* parent) const {
    SelectLocalConfig config;
    config.localBLoC = prop.parame() && context.locals ? context.locals(*prop.parame()) : nullptr;
    QStringList ids;
    if (const auto* multi = dynamic_cast<const LocalMultiSearchVo*>(current.get())) {
        for (const auto& record : multi->records())
            if (record && record->id)
                ids.append(*record->id);
    } else {
        ids = conditionListValue(current).value_or(QStringList());
    }
    config.values = ids;
    config.placeholder = QStringLiteral("请选择");
    const ConditionProp* p = &prop;
    config.onMultiChanged = [this, p, onChanged](const QList<BasicLocalVoPtr>& picked) {
        onChanged(toSearchVo(*p, std::any(ConditionLocalList(picked.begin(), picked.end()))));
    };
    return new SelectLocal(std::move(config), context.clock ? *context.clock : AppClock::system(), parent);
}

// ---- boolean and field options ----------------------------------------------------------

SearchVoPtr BooleanConditionBuilder::toSearchVo(const ConditionProp& prop, const std::any& value) const {
    if (!value.has_value())
        return {};
    const auto* flag = std::any_cast<bool>(&value);
    if (!flag)
        throw ArgumentError(QStringLiteral("Expected bool or null"));
    return std::make_shared<BooleanSearchVo>(toSearchKey(prop.field()), prop.name(), *flag);
}

QWidget* BooleanConditionBuilder::build(SearchVoChanged onChanged, const ConditionProp& prop,
                                        const SearchVoPtr& current, const ConditionInputContext& context,
                                        QWidget* parent) const {
    QString selected;
    if (current && !current->value().isNull()) {
        if (!current->value().isBool())
            throw ArgumentError(QStringLiteral("Expected bool or null"));
        selected = current->value().toBool() ? QStringLiteral("Y") : QStringLiteral("N");
    }
    QList<DictionaryVo> entries =
        conditionDictionaryEntries(context, QStringLiteral("common_yon"), std::nullopt);
    if (entries.isEmpty()) {
        DictionaryVo yes;
        yes.value = QStringLiteral("Y");
        yes.text = QStringLiteral("是");
        DictionaryVo no;
        no.value = QStringLiteral("N");
        no.text = QStringLiteral("否");
        entries = {yes, no};
    }
    const QString key = toSearchKey(prop.field());
    const QString name = prop.name();
    return conditionDictionaryCombo(
        entries, selected,
        [key, name, onChanged](const std::optional<DictionaryVo>& e) {
            onChanged(e ? std::make_shared<BooleanSearchVo>(key, name, e->value == u"Y", e->text)
                        : SearchVoPtr());
        },
        parent);
}

SearchVoPtr FieldOptionConditionBuilder::toSearchVo(const ConditionProp& prop, const std::any& value) const {
    const auto* list = std::any_cast<QList<FieldOption>>(&value);
    if (!list)
        return {};
    return std::make_shared<FieldOptionSearchVo>(toSearchKey(prop.field()), prop.name(), *list);
}

QWidget* FieldOptionConditionBuilder::build(SearchVoChanged onChanged, const ConditionProp& prop,
                                            const SearchVoPtr& current, const ConditionInputContext& context,
                                            QWidget* parent) const {
    MultiFieldSelectorConfig config;
    config.options = _options;
    if (const auto* chosen = dynamic_cast<const FieldOptionSearchVo*>(current.get())) {
        config.values = chosen->options();
    } else if (const std::optional<QStringList> fields = conditionListValue(current)) {
        for (const FieldOption& o : _options)
            if (fields->contains(o.field))
                config.values.append(o);
    }
    config.placeholder = QStringLiteral("请选择汇总字段...");
    config.clearable = true;
    const ConditionProp* p = &prop;
    config.onChanged = [this, p, onChanged](const QList<FieldOption>& picked) {
        onChanged(toSearchVo(*p, std::any(picked)));
    };
    return new MultiFieldSelector(std::move(config), context.clock ? *context.clock : AppClock::system(),
                                  parent);
}

// ---- ConditionProp ----------------------------------------------------------------------

ConditionProp::ConditionProp(QList<ConditionBuilderPtr> builders, QString name, QString field,
                             ConditionBuilderPtr currentBuilder, std::optional<QString> parame,
                             SearchVoPtr searchVo)
    : _builders(std::move(builders))
    , _name(std::move(name))
    , _field(std::move(field))
    , _parame(std::move(parame))
    , _currentBuilder(currentBuilder ? std::move(currentBuilder) : _builders.value(0))
    , _searchVo(std::move(searchVo)) {
    for (const ConditionBuilderPtr& b : _builders)
        _searchKeys << b->toSearchKey(_field);
}

ConditionPropPtr makeTextConditionProp(QString name, QString field) {
    return std::make_shared<ConditionProp>(
        QList<ConditionBuilderPtr>{std::make_shared<TextLikeConditionBuilder>(),
                                   std::make_shared<TextSimpleConditionBuilder>()},
        std::move(name), std::move(field));
}

ConditionPropPtr makeDecimalConditionProp(QString name, QString field) {
    return std::make_shared<ConditionProp>(
        QList<ConditionBuilderPtr>{
            std::make_shared<DecimalGtConditionBuilder>(), std::make_shared<DecimalGteConditionBuilder>(),
            std::make_shared<DecimalLtConditionBuilder>(), std::make_shared<DecimalLteConditionBuilder>(),
            std::make_shared<DecimalEqConditionBuilder>()},
        std::move(name), std::move(field));
}

ConditionPropPtr makeDateConditionProp(QString name, QString field, bool defaultToBetween) {
    QList<ConditionBuilderPtr> builders{
        std::make_shared<DateConditionBuilder>(), std::make_shared<DateBeginConditionBuilder>(),
        std::make_shared<DateEndConditionBuilder>(), std::make_shared<DateBetweenConditionBuilder>()};
    ConditionBuilderPtr current = defaultToBetween ? builders[3] : builders[0];
    return std::make_shared<ConditionProp>(std::move(builders), std::move(name), std::move(field), current);
}

ConditionPropPtr makeDictionaryConditionProp(QString dictionaryType, QString name, QString field) {
    return std::make_shared<ConditionProp>(
        QList<ConditionBuilderPtr>{std::make_shared<DictionaryConditionBuilder>(),
                                   std::make_shared<DictionaryMutilConditionBuilder>()},
        std::move(name), std::move(field), nullptr, std::move(dictionaryType));
}

ConditionPropPtr makeDictionaryAllowedConditionProp(QString dictionaryType, QString name, QString field,
                                                    QSet<QString> allowedValues) {
    return std::make_shared<ConditionProp>(
        QList<ConditionBuilderPtr>{std::make_shared<DictionaryConditionBuilder>(allowedValues),
                                   std::make_shared<DictionaryMutilConditionBuilder>(allowedValues)},
        std::move(name), std::move(field), nullptr, std::move(dictionaryType));
}

ConditionPropPtr makeDictionaryConditionFixedProp(QString dictionaryType, QString name, QString field) {
    return std::make_shared<ConditionProp>(
        QList<ConditionBuilderPtr>{std::make_shared<DictionaryConditionFixedBuilder>()}, std::move(name),
        std::move(field), nullptr, std::move(dictionaryType));
}

ConditionPropPtr makeLocalVoConditionProp(QString localKey, QString name, QString field) {
    return std::make_shared<ConditionProp>(
        QList<ConditionBuilderPtr>{std::make_shared<LocalVoConditionBuilder>(),
                                   std::make_shared<LocalVoMultiConditionBuilder>()},
        std::move(name), std::move(field), nullptr, std::move(localKey));
}

ConditionPropPtr makeBooleanConditionProp(QString name, QString field) {
    return std::make_shared<ConditionProp>(
        QList<ConditionBuilderPtr>{std::make_shared<BooleanConditionBuilder>()}, std::move(name),
        std::move(field));
}

ConditionPropPtr makeFieldOptionConditionProp() {
    const QList<FieldOption> options{{QStringLiteral("belong_item_id"), QStringLiteral("产品")},
                                     {QStringLiteral("stock_name"), QStringLiteral("节点名称")},
                                     {QStringLiteral("process_name"), QStringLiteral("工序名称")},
                                     {QStringLiteral("managed_area_id"), QStringLiteral("辖区")},
                                     {QStringLiteral("employe_id"), QStringLiteral("员工")},
                                     {QStringLiteral("type"), QStringLiteral("类型(合格/不良)")},
                                     {QStringLiteral("batch_id"), QStringLiteral("批次号")},
                                     {QStringLiteral("sts"), QStringLiteral("状态")}};
    return std::make_shared<ConditionProp>(
        QList<ConditionBuilderPtr>{std::make_shared<FieldOptionConditionBuilder>(options)},
        QStringLiteral("汇总字段"), QStringLiteral("groupFields"));
}
