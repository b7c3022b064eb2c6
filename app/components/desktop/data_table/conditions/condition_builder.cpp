#include "components/desktop/data_table/conditions/condition_builder.h"

#include "components/desktop/basic/select_local.h"
#include "components/desktop/common/decimal_box.h"
#include "components/desktop/common/simple_inputs.h"
#include "components/desktop/common/vm_date_picker.h"
#include "model/sys/basic_local_vo.h"
#include "state/dictionary_bloc.h"
#include "state/local_bloc.h"
#include "utils/app_clock.h"
#include "utils/errors.h"

#include <QMenu>
#include <QToolButton>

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

struct ConditionChoice {
    QString value;
    QString label;
};

// A button listing choices as checkable entries; the button reads the chosen labels.
QWidget* conditionMultiChoice(const QList<ConditionChoice>& choices, const QStringList& selected,
                              const QString& placeholder, std::function<void(const QStringList&)> onChanged,
                              QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(QStringLiteral("conditionMultiChoice"));
    button->setPopupMode(QToolButton::InstantPopup);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    button->setMinimumWidth(200);
    auto* menu = new QMenu(button);
    auto refresh = [button, menu, placeholder] {
        QStringList labels;
        for (QAction* a : menu->actions())
            if (a->isChecked())
                labels << a->text();
        button->setText(labels.isEmpty() ? placeholder : labels.join(u';'));
    };
    for (const ConditionChoice& c : choices) {
        QAction* action = menu->addAction(c.label);
        action->setCheckable(true);
        action->setChecked(selected.contains(c.value));
        action->setData(c.value);
        QObject::connect(action, &QAction::toggled, button, [menu, refresh, onChanged] {
            QStringList values;
            for (QAction* a : menu->actions())
                if (a->isChecked())
                    values << a->data().toString();
            refresh();
            onChanged(values);
        });
    }
    button->setMenu(menu);
    refresh();
    return button;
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

ConditionLocalList conditionLocalRecords(const ConditionInputContext& context,
                                         const std::optional<QString>& key) {
    ConditionLocalList out;
    LocalBLoC* bloc = key && context.locals ? context.locals(*key) : nullptr;
    if (!bloc)
        return out;
    for (const BasicLocalVoPtr& r : bloc->valuesEnabled())
        out.append(r);
    return out;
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
    const ConditionProp* p = &prop;
    return conditionDictionaryCombo(
        conditionDictionaryEntries(context, prop.parame().value_or(QString()), _allowed),
        conditionValueText(current),
        [this, p, onChanged](const std::optional<DictionaryVo>& e) {
            onChanged(e ? toSearchVo(*p, std::any(*e)) : SearchVoPtr());
        },
        parent);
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
    const QList<DictionaryVo> entries =
        conditionDictionaryEntries(context, prop.parame().value_or(QString()), _allowed);
    QList<ConditionChoice> choices;
    for (const DictionaryVo& e : entries)
        choices.append({e.value, e.text.value_or(e.value)});
    const ConditionProp* p = &prop;
    return conditionMultiChoice(
        choices, conditionValueTexts(current), QStringLiteral("请选择"),
        [this, p, entries, onChanged](const QStringList& codes) {
            QList<DictionaryVo> picked;
            for (const DictionaryVo& e : entries)
                if (codes.contains(e.value))
                    picked.append(e);
            onChanged(toSearchVo(*p, std::any(picked)));
        },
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
    const ConditionLocalList records = conditionLocalRecords(context, prop.parame());
    QList<ConditionChoice> choices;
    for (const auto& r : records)
        choices.append({r->id.value_or(QString()), r->vname()});
    const ConditionProp* p = &prop;
    return conditionMultiChoice(
        choices, conditionValueTexts(current), QStringLiteral("请选择"),
        [this, p, records, onChanged](const QStringList& ids) {
            ConditionLocalList picked;
            for (const auto& r : records)
                if (ids.contains(r->id.value_or(QString())))
                    picked.append(r);
            onChanged(toSearchVo(*p, std::any(picked)));
        },
        parent);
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
                                            const SearchVoPtr& current, const ConditionInputContext&,
                                            QWidget* parent) const {
    QList<ConditionChoice> choices;
    for (const FieldOption& o : _options)
        choices.append({o.field, o.label});
    const ConditionProp* p = &prop;
    const QList<FieldOption> options = _options;
    return conditionMultiChoice(
        choices, conditionValueTexts(current), QStringLiteral("请选择汇总字段..."),
        [this, p, options, onChanged](const QStringList& fields) {
            QList<FieldOption> picked;
            for (const FieldOption& o : options)
                if (fields.contains(o.field))
                    picked.append(o);
            onChanged(toSearchVo(*p, std::any(picked)));
        },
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
