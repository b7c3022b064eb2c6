#include "components/desktop/basic/multi_field_selector.h"

#include "components/desktop/common/select_box.h"
#include "utils/app_clock.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QToolButton>
#include <algorithm>
#include <utility>

MultiFieldSelector::MultiFieldSelector(MultiFieldSelectorConfig config, QWidget* parent)
    : MultiFieldSelector(std::move(config), AppClock::system(), parent) {}

MultiFieldSelector::MultiFieldSelector(MultiFieldSelectorConfig config, AppClock& clock, QWidget* parent)
    : QWidget(parent), _config(std::move(config)), _chosen(_config.values) {
    setObjectName(QStringLiteral("multiFieldSelector"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    _box = new SelectBox(boxConfig(), clock, this);
    row->addWidget(_box, 1);
}

void MultiFieldSelector::setConfig(MultiFieldSelectorConfig config) {
    if (config.values != _config.values)
        _chosen = config.values;
    if (config.options != _config.options) {
        _lastText.clear();
        _lastResult.clear();
    }
    _config = std::move(config);
    rebuild();
}

void MultiFieldSelector::rebuild() {
    _box->setConfig(boxConfig());
}

SelectBoxConfig MultiFieldSelector::boxConfig() {
    QPointer<MultiFieldSelector> self(this);
    SelectBoxConfig c;
    c.multiple = true;
    c.maxTags = _config.maxTags;
    c.placeholder = _config.placeholder;
    c.showWhenEmpty = true;
    c.maxItems = 40;
    c.itemHeight = 42;
    c.clearButtonEnabled = false;
    for (const FieldOption& option : _chosen)
        c.values.append(QVariant(option.field));
    c.tagLabel = [self](const QVariant& key) {
        if (self)
            for (const FieldOption& option : self->_chosen)
                if (option.field == key.toString())
                    return option.label;
        return key.toString();
    };
    c.itemsBuilder = [self] {
        QList<SelectBoxItem> items;
        if (!self)
            return items;
        for (const FieldOption& option : self->_config.options) {
            SelectBoxItem item(QVariant(option.field), option.label);
            item.selected = std::any_of(self->_chosen.begin(), self->_chosen.end(),
                                        [&](const FieldOption& o) { return o.field == option.field; });
            items.append(item);
        }
        return items;
    };
    c.sorter = [self](const QString& text, const QList<SelectBoxItem>& items) {
        return self ? self->search(text, items) : items;
    };
    c.onSelected = [self](const SelectBoxItem& item) {
        if (!self || !item.value)
            return;
        self->toggle(item.value->toString());
        self->_box->setText(QString());
    };
    c.onValueDeleted = [self](const QVariant& key) {
        if (self)
            self->removeTag(key.toString());
    };
    c.onOverlayVisibilityChanged = [self](bool open) {
        if (!self)
            return;
        if (open) {
            self->_showAllOnce = true;
            return;
        }
        self->_lastText.clear();
        self->_lastResult.clear();
        self->_box->setText(QString());
    };
    if (_config.clearable) {
        c.suffix = [self](QWidget* parent) -> QWidget* {
            if (!self || self->_box->text().isEmpty())
                return nullptr;
            auto* clear = new QToolButton(parent);
            clear->setObjectName(QStringLiteral("multiFieldSelectorClear"));
            clear->setText(QStringLiteral("✕"));
            clear->setAutoRaise(true);
            QObject::connect(clear, &QToolButton::clicked, parent, [self] {
                if (!self)
                    return;
                self->_box->lineEdit()->clearFocus();
                self->_box->setText(QString());
            });
            return clear;
        };
    }
    return c;
}

QList<SelectBoxItem> MultiFieldSelector::search(const QString& text, const QList<SelectBoxItem>& items) {
    if (std::exchange(_showAllOnce, false))
        return items;
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return items;
    const QStringList words = trimmed.toLower().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // A longer text narrows the previous result.
    const bool narrow = !_lastText.isEmpty() && trimmed.contains(_lastText);
    QList<SelectBoxItem> out;
    QStringList keys;
    for (const SelectBoxItem& item : items) {
        const QString key = item.value ? item.value->toString() : QString();
        if (narrow && !_lastResult.contains(key))
            continue;
        const QString label = item.label.toLower();
        if (std::all_of(words.begin(), words.end(), [&](const QString& w) { return label.contains(w); })) {
            out.append(item);
            keys.append(key);
        }
    }
    _lastText = trimmed;
    _words = words;
    _lastResult = keys;
    return out;
}

void MultiFieldSelector::toggle(const QString& key) {
    const auto found =
        std::find_if(_chosen.begin(), _chosen.end(), [&](const FieldOption& o) { return o.field == key; });
    if (found != _chosen.end()) {
        _chosen.erase(found);
    } else {
        for (const FieldOption& option : _config.options)
            if (option.field == key) {
                _chosen.append(option);
                break;
            }
    }
    rebuild();
    report();
}

void MultiFieldSelector::removeTag(const QString& key) {
    _chosen.removeIf([&](const FieldOption& o) { return o.field == key; });
    rebuild();
    report();
}

void MultiFieldSelector::report() {
    const auto onChanged = _config.onChanged;
    if (onChanged)
        onChanged(_chosen);
}
