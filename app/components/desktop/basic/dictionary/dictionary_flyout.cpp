#include "components/desktop/basic/dictionary/dictionary_flyout.h"

#include "components/common/search_data/search_data_holder.h"
#include "components/desktop/basic/dictionary/dictionary_combo_box.h"
#include "dao/sys_dao.h"
#include "state/bloc_provider.h"
#include "state/dictionary_bloc.h"

#include <QAction>
#include <QHBoxLayout>
#include <QMenu>
#include <QToolButton>

DictionaryFlyout::DictionaryFlyout(DictionaryFlyoutConfig config, QWidget* parent)
    : QWidget(parent), _config(std::move(config)), _value(_config.value) {
    setObjectName(QStringLiteral("dictionaryFlyout"));
    // A compact button: it never stretches over the row it sits in.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    _button = new QToolButton(this);
    _button->setObjectName(QStringLiteral("dictionaryFlyoutButton"));
    _button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    _button->setStyleSheet(QStringLiteral(
        "QToolButton { background: transparent; border: none; border-radius: 4px; padding: 4px 8px; }"
        "QToolButton:hover, QToolButton:pressed { background: rgba(0, 0, 0, 15); }"));
    row->addWidget(_button);
    _menu = new QMenu(this);
    _menu->setObjectName(QStringLiteral("dictionaryFlyoutMenu"));
    connect(_button, &QToolButton::clicked, this, [this] { openMenu(); });
    BlocProvider& provider = BlocProvider::of(parent);
    connect(&provider.dictionaryBLoC(), &DictionaryBLoC::changed, this,
            [this](const QString& type, const DictionaryEntries& entries) {
                if (type != _config.type)
                    return;
                _map = entries;
                refresh();
            });
    _map = SysDao::dictionaryCheck(provider, _config.type);
    refresh();
}

void DictionaryFlyout::setConfig(DictionaryFlyoutConfig config) {
    if (config.value != _value)
        _value = config.value;
    const bool otherType = config.type != _config.type;
    _config = std::move(config);
    if (otherType)
        _map = SysDao::dictionaryCheck(BlocProvider::of(this), _config.type);
    refresh();
}

QString DictionaryFlyout::title() const {
    const DictionaryVo* entry = _map && _value ? _map->find(*_value) : nullptr;
    return entry ? entry->text.value_or(QString()) : _config.allLabel;
}

void DictionaryFlyout::choose(const std::optional<QString>& value) {
    _value = value;
    refresh();
    const DictionaryVo* entry = _map && value ? _map->find(*value) : nullptr;
    const std::optional<DictionaryVo> picked = entry ? std::optional<DictionaryVo>(*entry) : std::nullopt;
    // The owner may hand over a new configuration while it hears the choice.
    const auto onChanged = _config.onChanged;
    if (onChanged)
        onChanged(picked);
}

void DictionaryFlyout::refresh() {
    const QList<DictionaryVo> entries = dictionary_pickers::entries(_map, std::nullopt, {});
    setVisible(!entries.isEmpty());
    _button->setText(title() + QStringLiteral(" ▾"));
    _menu->clear();
    QAction* all = _menu->addAction(_config.allLabel);
    connect(all, &QAction::triggered, this, [this] { choose(std::nullopt); });
    for (const DictionaryVo& entry : entries) {
        QAction* action = _menu->addAction(entry.text.value_or(QString()));
        const QString value = entry.value;
        connect(action, &QAction::triggered, this, [this, value] { choose(value); });
    }
}

void DictionaryFlyout::openMenu() {
    // Below the button, centred on it.
    const QSize size = _menu->sizeHint();
    const QPoint anchor = _button->mapToGlobal(QPoint(_button->width() / 2, _button->height()));
    _menu->popup(anchor - QPoint(size.width() / 2, 0));
}

// ---- FlyoutDictionary --------------------------------------------------------------------

FlyoutDictionary::FlyoutDictionary(FlyoutDictionaryConfig config, QWidget* parent)
    : QWidget(parent), _config(std::move(config)), _holder(_config.holder) {
    setObjectName(QStringLiteral("flyoutDictionary"));
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    _flyout = new DictionaryFlyout(flyoutConfig(), this);
    row->addWidget(_flyout);
    // The page may change or clear the conditions itself.
    if (_holder)
        connect(_holder, &SearchDataHolder::notified, this, [this] { _flyout->setConfig(flyoutConfig()); });
}

std::optional<QString> FlyoutDictionary::heldValue() const {
    const SearchVoPtr held = _holder ? (*_holder)[_config.searchKey] : SearchVoPtr();
    if (!held)
        return std::nullopt;
    if (const QString* text = held->value().asString())
        return *text;
    return std::nullopt;
}

DictionaryFlyoutConfig FlyoutDictionary::flyoutConfig() {
    DictionaryFlyoutConfig c;
    c.type = _config.dictionaryKey;
    c.value = heldValue();
    c.allLabel = _config.allLabel;
    c.onChanged = [this](const std::optional<DictionaryVo>& entry) {
        if (!_holder)
            return;
        auto record = std::make_shared<DictionarySearchVo>(entry, _config.searchKey, _config.label);
        if (_holder->set(record) && _config.onChanged)
            _config.onChanged();
    };
    return c;
}
