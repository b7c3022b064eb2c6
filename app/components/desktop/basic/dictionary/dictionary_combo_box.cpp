#include "components/desktop/basic/dictionary/dictionary_combo_box.h"

#include "components/desktop/common/pagination.h"
#include "components/desktop/common/simple_inputs.h"
#include "dao/sys_dao.h"
#include "state/bloc_provider.h"
#include "state/dictionary_bloc.h"
#include "utils/num_utils.h"

#include <QHBoxLayout>
#include <QPointer>

QList<DictionaryVo> dictionary_pickers::entries(const std::optional<DictionaryEntries>& map,
                                                const std::optional<QSet<QString>>& allowedValues,
                                                const std::function<bool(const DictionaryVo&)>& filter) {
    QList<DictionaryVo> out;
    if (!map)
        return out;
    for (const auto& [value, entry] : *map) {
        if (allowedValues ? !allowedValues->contains(value) : (filter && !filter(entry)))
            continue;
        out.append(entry);
    }
    return out;
}

DictionaryBLoC& dictionary_pickers::holder(DictionaryBLoC* given, const QObject* context) {
    return given ? *given : BlocProvider::of(context).dictionaryBLoC();
}

std::optional<DictionaryEntries> dictionary_pickers::check(DictionaryBLoC* given, const QObject* context,
                                                           const QString& type) {
    BlocProvider* app = given ? BlocProvider::instance() : &BlocProvider::of(context);
    if (app && (!given || &app->dictionaryBLoC() == given))
        return SysDao::dictionaryCheck(*app, type);
    const auto found = given->map().find(type);
    if (found == given->map().end())
        return std::nullopt;
    return *found;
}

DictionaryComboBox::DictionaryComboBox(DictionaryComboBoxConfig config, QWidget* parent)
    : QWidget(parent), _config(std::move(config)), _value(_config.value) {
    setObjectName(QStringLiteral("dictionaryComboBox"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    _combo = new VMComboBox({}, this);
    row->addWidget(_combo, 1);
    connect(&dictionary_pickers::holder(_config.dictionaries, parent), &DictionaryBLoC::changed, this,
            [this](const QString& type, const DictionaryEntries& entries) {
                if (type != _config.type)
                    return;
                _map = entries;
                refresh();
            });
    _map = dictionary_pickers::check(_config.dictionaries, parent, _config.type);
    refresh();
}

void DictionaryComboBox::setConfig(DictionaryComboBoxConfig config) {
    if (config.value != _value)
        _value = config.value;
    const bool otherType = config.type != _config.type;
    _config = std::move(config);
    if (otherType)
        _map = dictionary_pickers::check(_config.dictionaries, this, _config.type);
    refresh();
}

void DictionaryComboBox::refresh() {
    VMComboBoxConfig c;
    for (const DictionaryVo& entry : dictionary_pickers::entries(_map, _config.allowedValues, _config.filter))
        c.items.append({QVariant(entry.value), entry.text.value_or(QString())});
    c.placeholder = _config.placeholder;
    if (_value)
        c.value = QVariant(*_value);
    c.clearable = _config.clearable;
    c.isExpanded = _config.isExpanded;
    if (_config.enabled) {
        QPointer<DictionaryComboBox> self(this);
        c.onChanged = [self](const std::optional<QVariant>& value) {
            if (!self)
                return;
            self->_value = value ? std::optional<QString>(value->toString()) : std::nullopt;
            const DictionaryVo* entry =
                self->_map && self->_value ? self->_map->find(*self->_value) : nullptr;
            if (self->_config.onChanged)
                self->_config.onChanged(entry ? std::optional<DictionaryVo>(*entry) : std::nullopt);
        };
    }
    _combo->setConfig(std::move(c));
}

DictionaryRadioButton::DictionaryRadioButton(QString type, std::optional<QString> value,
                                             std::function<void(const std::optional<QString>&)> onChanged,
                                             std::function<bool(const DictionaryVo&)> filter, QWidget* parent)
    : QWidget(parent)
    , _type(std::move(type))
    , _value(std::move(value))
    , _onChanged(std::move(onChanged))
    , _filter(std::move(filter)) {
    setObjectName(QStringLiteral("dictionaryRadioButton"));
    new QHBoxLayout(this);
    layout()->setContentsMargins(0, 0, 0, 0);
    BlocProvider& provider = BlocProvider::of(parent);
    connect(&provider.dictionaryBLoC(), &DictionaryBLoC::changed, this,
            [this](const QString& type, const DictionaryEntries& entries) {
                if (type == _type)
                    build(entries);
            });
    build(SysDao::dictionaryCheck(provider, _type));
}

void DictionaryRadioButton::build(const std::optional<DictionaryEntries>& map) {
    delete _group;
    QList<RadioItem> items;
    for (const DictionaryVo& entry : dictionary_pickers::entries(map, std::nullopt, _filter))
        items.append({entry.text.value_or(QString()), QVariant(entry.value), {}});
    std::optional<QVariant> value;
    if (_value)
        value = QVariant(*_value);
    QPointer<DictionaryRadioButton> self(this);
    _group = new RadioButtonGroup(
        items, value,
        [self](const std::optional<QVariant>& v) {
            if (self && self->_onChanged)
                self->_onChanged(v ? std::optional<QString>(v->toString()) : std::nullopt);
        },
        this);
    layout()->addWidget(_group);
}

StockTypeCommboBox::StockTypeCommboBox(qint64 stockType, std::function<void(qint64)> onChanged,
                                       QWidget* parent)
    : DictionaryComboBox(
          [&] {
              DictionaryComboBoxConfig c;
              c.type = QStringLiteral("biz_stock_type");
              c.value = QString::number(stockType);
              c.filter = [](const DictionaryVo& e) { return NumUtils::parseDictionaryValue(e.value) > 0; };
              c.onChanged = [onChanged](const std::optional<DictionaryVo>& e) {
                  if (onChanged)
                      onChanged(NumUtils::parseDictionaryValue(e ? std::optional<QString>(e->value)
                                                                 : std::nullopt));
              };
              return c;
          }(),
          parent) {}

StockTypeRadioButton::StockTypeRadioButton(qint64 stockType, std::function<void(qint64)> onChanged,
                                           QWidget* parent)
    : DictionaryRadioButton(
          QStringLiteral("biz_stock_type"), QString::number(stockType),
          [onChanged](const std::optional<QString>& v) {
              if (onChanged)
                  onChanged(NumUtils::parseDictionaryValue(v));
          },
          {}, parent) {}
