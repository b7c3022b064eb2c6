#include "components/desktop/basic/dictionary/dictionary_multi_combo_box.h"

#include "components/desktop/basic/dictionary/dictionary_combo_box.h"
#include "components/desktop/common/select_box.h"
#include "state/dictionary_bloc.h"
#include "utils/app_clock.h"
#include "utils/app_text_styles.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <limits>

namespace {
QString dictionaryMultiLabel(const DictionaryVo& entry) {
    return entry.text.value_or(entry.value);
}
}  // namespace

DictionaryMultiComboBox::DictionaryMultiComboBox(DictionaryMultiComboBoxConfig config, QWidget* parent)
    : DictionaryMultiComboBox(std::move(config), AppClock::system(), parent) {}

DictionaryMultiComboBox::DictionaryMultiComboBox(DictionaryMultiComboBoxConfig config, AppClock& clock,
                                                 QWidget* parent)
    : QWidget(parent), _config(std::move(config)), _selected(_config.values.value_or(QStringList())) {
    setObjectName(QStringLiteral("dictionaryMultiComboBox"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    _map = dictionary_pickers::check(_config.dictionaries, parent, _config.type);
    _box = new SelectBox(boxConfig(), clock, this);
    row->addWidget(_box, 1);
    connect(&dictionary_pickers::holder(_config.dictionaries, parent), &DictionaryBLoC::changed, this,
            [this](const QString& type, const DictionaryEntries& entries) {
                if (type != _config.type)
                    return;
                _map = entries;
                rebuild();
            });
}

void DictionaryMultiComboBox::setConfig(DictionaryMultiComboBoxConfig config) {
    if (config.values != _config.values)
        _selected = config.values.value_or(QStringList());
    const bool otherType = config.type != _config.type;
    _config = std::move(config);
    if (otherType)
        _map = dictionary_pickers::check(_config.dictionaries, this, _config.type);
    rebuild();
}

void DictionaryMultiComboBox::rebuild() {
    _box->setConfig(boxConfig());
}

SelectBoxConfig DictionaryMultiComboBox::boxConfig() {
    QPointer<DictionaryMultiComboBox> self(this);
    SelectBoxConfig c;
    c.multiple = true;
    c.editable = false;
    c.showWhenEmpty = true;
    c.maxItems = std::numeric_limits<int>::max();
    c.itemHeight = 42;
    c.maxTags = 2;
    c.clearButtonEnabled = false;
    c.enabled = true;
    c.placeholder = _config.placeholder;
    c.itemsBuilder = [self]() {
        QList<SelectBoxItem> items;
        if (!self)
            return items;
        for (const DictionaryVo& entry :
             dictionary_pickers::entries(self->_map, self->_config.allowedValues, {})) {
            SelectBoxItem item(QVariant(entry.value), dictionaryMultiLabel(entry));
            item.selected = self->_selected.contains(entry.value);
            const QString label = item.label;
            item.child = [label](QWidget* parent) -> QWidget* {
                auto* view = new QLabel(label, parent);
                view->setFont(AppTextStyles::body().font);
                return view;
            };
            items.append(item);
        }
        return items;
    };
    // Tags: the chosen values the dictionary holds.
    for (const QString& value : _selected)
        if (_map && _map->find(value))
            c.values.append(QVariant(value));
    c.tagLabel = [self](const QVariant& value) {
        const DictionaryVo* entry = self && self->_map ? self->_map->find(value.toString()) : nullptr;
        return entry ? dictionaryMultiLabel(*entry) : value.toString();
    };
    c.onSelected = [self](const SelectBoxItem& item) {
        if (self && item.value)
            self->pick(item.value->toString());
    };
    c.onValueDeleted = [self](const QVariant& value) {
        if (self)
            self->removeTag(value.toString());
    };
    return c;
}

void DictionaryMultiComboBox::pick(const QString& value) {
    if (!_selected.removeOne(value))
        _selected.append(value);
    rebuild();
    report();
}

void DictionaryMultiComboBox::removeTag(const QString& value) {
    _selected.removeAll(value);
    rebuild();
    report();
}

void DictionaryMultiComboBox::report() {
    const auto onChanged = _config.onChanged;
    if (!_map || !onChanged)
        return;
    QList<DictionaryVo> entries;
    for (const QString& value : _selected)
        if (const DictionaryVo* entry = _map->find(value))
            entries.append(*entry);
    onChanged(entries);
}
