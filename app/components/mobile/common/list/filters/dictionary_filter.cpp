#include "components/mobile/common/list/filters/dictionary_filter.h"

#include "components/common/search_data/search_data_holder.h"
#include "components/mobile/common/list/app_list_scaffold.h"
#include "components/mobile/common/mobile_flow_layout.h"
#include "components/mobile/common/search_display_style.h"
#include "dao/sys_dao.h"
#include "state/bloc_provider.h"
#include "state/dictionary_bloc.h"
#include "utils/errors.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

DictionaryFilter::DictionaryFilter(QString dictionaryKey, QString key, QString label, Picks onSelect,
                                   Picks onChanged, SearchVoPtr initialRecord, QWidget* parent)
    : QWidget(parent)
    , _dictionaryKey(std::move(dictionaryKey))
    , _key(std::move(key))
    , _label(std::move(label))
    , _onSelect(std::move(onSelect))
    , _onChanged(std::move(onChanged))
    , _initialRecord(std::move(initialRecord)) {
    setObjectName(QStringLiteral("dictionaryFilter"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 4, 0, 4);
    column->setSpacing(6);
    auto* wrap = new QWidget(this);
    _buttons = new MobileFlowLayout(wrap, 8, 8);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    wrap->setSizePolicy(policy);
    column->addWidget(wrap);
    column->addWidget(mobileDivider(this, QColor(0xB8, 0xC0, 0xCC)));
    BlocProvider& bloc = BlocProvider::of(parent);
    if (!bloc.dictionaryBLoC().map().contains(_dictionaryKey))
        SysDao::dictionaryCheck(bloc, _dictionaryKey);
    connect(&bloc.dictionaryBLoC(), &DictionaryBLoC::changed, this, [this](const QString& type) {
        if (type == _dictionaryKey)
            rebuild();
    });
    rebuild();
}

std::optional<DictionaryVo> DictionaryFilter::currentPick(
    const SearchVoPtr& record, const std::optional<DictionaryEntries>& dictionary) {
    if (!record)
        return std::nullopt;
    if (const auto* entry = std::any_cast<DictionaryVo>(&record->rawValue()))
        return *entry;
    if (record->value().isString() && dictionary && !dictionary->isEmpty())
        if (const DictionaryVo* entry = dictionary->find(record->value().toString()))
            return *entry;
    return std::nullopt;
}

std::optional<DictionaryEntries> DictionaryFilter::dictionary() const {
    const auto& map = BlocProvider::of(this).dictionaryBLoC().map();
    const auto it = map.constFind(_dictionaryKey);
    return it == map.constEnd() ? std::nullopt : std::optional<DictionaryEntries>(*it);
}

void DictionaryFilter::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    rebuild();
}

SearchVoPtr DictionaryFilter::currentRecord() {
    if (_onChanged)
        return _initialRecord;
    if (!_bound) {
        try {
            _bound = &AppListScaffold::of(this);
        } catch (const StateError&) {
            return nullptr;  // not placed yet
        }
    }
    return (*_bound->searchDataHolder())[_key];
}

void DictionaryFilter::setInitialRecord(SearchVoPtr record) {
    _initialRecord = std::move(record);
    rebuild();
}

void DictionaryFilter::rebuild() {
    _buttons->clear();
    const std::optional<DictionaryEntries> entries = dictionary();
    const std::optional<DictionaryVo> pick = currentPick(currentRecord(), entries);
    _picked = pick ? std::optional<QString>(pick->value) : std::nullopt;
    if (!entries)
        return;  // nothing until the dictionary is there
    for (const auto& [value, entry] : *entries) {
        QPushButton* button =
            mobileOptionButton(entry.text.value_or(QString()), _picked == entry.value, this);
        button->setProperty("entryValue", entry.value);
        const QString code = entry.value;
        connect(button, &QPushButton::clicked, this, [this, code] {
            QMetaObject::invokeMethod(
                this, [this, code] { tap(code); }, Qt::QueuedConnection);
        });
        _buttons->addWidget(button);
    }
    updateGeometry();
}

QStringList DictionaryFilter::buttonTexts() const {
    QStringList out;
    for (int i = 0; i < _buttons->count(); ++i)
        if (auto* b = qobject_cast<QPushButton*>(_buttons->itemAt(i)->widget()))
            out << b->text();
    return out;
}

std::optional<QString> DictionaryFilter::pickedValue() const {
    return _picked;
}

bool DictionaryFilter::tap(const QString& value) {
    const std::optional<DictionaryEntries> entries = dictionary();
    const DictionaryVo* entry = entries ? entries->find(value) : nullptr;
    if (!entry)
        return false;
    const QList<DictionaryVo> picks = _picked == value ? QList<DictionaryVo>{} : QList<DictionaryVo>{*entry};
    if (_onSelect)
        _onSelect(picks);
    if (_onChanged) {
        _onChanged(picks);
        return true;
    }
    AppListScaffold& state = _bound ? *_bound : AppListScaffold::of(this);
    if (picks.isEmpty())
        state.searchDataHolder()->remove(_key);
    else
        state.searchDataHolder()->add(
            std::make_shared<DictionarySearchVo>(picks.first(), _key, _label, true));
    rebuild();
    state.startSearch();
    return true;
}

BooleanFilter::BooleanFilter(QString key, QString label, AppListScaffold& state, QWidget* parent)
    : QWidget(parent), _key(std::move(key)), _label(std::move(label)), _state(state) {
    setObjectName(QStringLiteral("booleanFilter"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(new QLabel(_label, this));
    _filter = new DictionaryFilter(
        QStringLiteral("common_yon"), _key, _label, {},
        [this](const QList<DictionaryVo>& picks) {
            const std::optional<DictionaryVo> entry =
                picks.isEmpty() ? std::nullopt : std::optional(picks.first());
            _value = entry ? std::optional<bool>(entry->value == u"Y") : std::nullopt;
            _state.searchDataHolder()->set(
                std::make_shared<BooleanSearchVo>(_key, _label, _value, entry ? entry->text : std::nullopt));
            reread();
            _state.startSearch();
        },
        nullptr, this);
    column->addWidget(_filter);
    connect(state.searchDataHolder().get(), &SearchDataHolder::notified, this, &BooleanFilter::reread);
    reread();
}

void BooleanFilter::reread() {
    const SearchVoPtr record = (*_state.searchDataHolder())[_key];
    _value =
        record && record->value().isBool() ? std::optional<bool>(record->value().toBool()) : std::nullopt;
    _filter->setInitialRecord(std::make_shared<SearchVo>(
        _key, _label, std::nullopt,
        _value ? JsonValue(*_value ? QStringLiteral("Y") : QStringLiteral("N")) : JsonValue()));
}
