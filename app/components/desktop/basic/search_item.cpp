#include "components/desktop/basic/search_item.h"

#include "components/common/search_data/search_data_holder.h"
#include "components/desktop/basic/master_data_dialogs.h"
#include "components/desktop/basic/select_local.h"
#include "state/bloc_provider.h"
#include "state/local_bloc.h"
#include "utils/app_clock.h"

#include <QDateTime>
#include <QHBoxLayout>

namespace {
constexpr qint64 kSearchItemTextPauseMs = 100;
}  // namespace

SearchItem::SearchItem(SearchItemConfig config, QWidget* parent)
    : SearchItem(std::move(config), AppClock::system(), parent) {}

SearchItem::SearchItem(SearchItemConfig config, AppClock& clock, QWidget* parent)
    : QWidget(parent), _config(std::move(config)), _holder(_config.searchDataHolder), _clock(clock) {
    setObjectName(QStringLiteral("searchItem"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);

    SelectLocalConfig c;
    c.localBLoC = BlocProvider::of(parent).local(QStringLiteral("item"));
    if (master_data_rights::isPartnerAccount(parent))
        c.items = QList<BasicLocalVoPtr>();
    if (_holder) {
        if (const SearchVoPtr held = (*_holder)[_config.idKey])
            if (const QString* id = held->value().asString())
                c.value = *id;
        const SearchVoPtr text = (*_holder)[_config.textKey];
        const QString* typed = text ? text->value().asString() : nullptr;
        c.text = typed ? *typed : QString();
    }
    c.isRequired = false;
    c.placeholder = _config.placeholder;
    c.showSubmitButton = _config.showSubmitButton;
    c.onChanged = [this](const BasicLocalVoPtr& product) {
        if (!_holder)
            return;
        auto record = std::make_shared<LocalSearchVo>(_config.idKey, product, QStringLiteral("产品"));
        const auto onSearch = _config.onSearch;
        if (_holder->set(record, _config.textKey) && onSearch)
            onSearch();
    };
    if (_config.textSearch)
        c.onTextSubmit = [this](const QString& text) { submitText(text); };
    _picker = new SelectLocal(std::move(c), clock, this);
    row->addWidget(_picker);
}

void SearchItem::submitText(const QString& text) {
    if (!_holder)
        return;
    const qint64 now = _clock.now().toMSecsSinceEpoch();
    // The submit button and Enter may hand the same text over at once.
    if (now - _lastTextSearchMs <= kSearchItemTextPauseMs)
        return;
    auto record = std::make_shared<ValueSearchVo>(_config.textKey, QStringLiteral("产品"), text);
    const auto onSearch = _config.onSearch;
    if (_holder->set(record, _config.idKey) && onSearch)
        onSearch();
    _lastTextSearchMs = now;
}
