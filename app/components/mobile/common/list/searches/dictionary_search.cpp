#include "components/mobile/common/list/searches/dictionary_search.h"

#include "components/common/search_data/search_data_holder.h"
#include "components/mobile/common/list/app_list_scaffold.h"
#include "components/mobile/common/list/searches/sheet_common_bottom.h"
#include "components/mobile/common/my_modal_bottom_sheet.h"
#include "components/mobile/common/search_display_style.h"
#include "dao/sys_dao.h"
#include "state/bloc_provider.h"
#include "state/dictionary_bloc.h"
#include "utils/app_text_styles.h"
#include "utils/detached_task.h"
#include "utils/errors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

SheetDictionary::SheetDictionary(std::optional<DictionaryVo> value, QString dictionaryKey,
                                 std::optional<QSet<QString>> allowedValues, QWidget* parent)
    : QWidget(parent)
    , _value(std::move(value))
    , _dictionaryKey(std::move(dictionaryKey))
    , _allowedValues(std::move(allowedValues)) {
    setObjectName(QStringLiteral("sheetDictionary"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(
        QStringLiteral("#sheetDictionary { background: white; border-top-left-radius: 10px;"
                       " border-top-right-radius: 10px; }"
                       " #sheetDictionary QScrollArea, #sheetDictionary QScrollArea > QWidget > QWidget"
                       " { background: white; }"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 6, 0, 0);
    column->setSpacing(0);
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    _list = new QWidget;
    _listLayout = new QVBoxLayout(_list);
    _listLayout->setContentsMargins(0, 0, 0, 0);
    _listLayout->setSpacing(0);
    scroll->setWidget(_list);
    column->addWidget(scroll, 1);
    column->addWidget(mobileDivider(this));
    column->addWidget(new SheetCommonBottom(
        2, 1, QStringLiteral("重  置"), QStringLiteral("确  定"), [this] { reset(); }, [this] { confirm(); },
        this));
    BlocProvider& bloc = BlocProvider::of(parent);
    _entries = SysDao::dictionaryCheck(bloc, _dictionaryKey);
    connect(&bloc.dictionaryBLoC(), &DictionaryBLoC::changed, this,
            [this](const QString& type, const DictionaryEntries& entries) {
                if (type != _dictionaryKey)
                    return;
                _entries = entries;
                rebuild();
            });
    rebuild();
}

QList<DictionaryVo> SheetDictionary::offered() const {
    QList<DictionaryVo> out;
    if (!_entries)
        return out;
    for (const auto& [value, entry] : *_entries)
        if (!_allowedValues || _allowedValues->contains(entry.value))
            out << entry;
    return out;
}

void SheetDictionary::rebuild() {
    clearMobileLayout(_listLayout);
    const QList<DictionaryVo> entries = offered();
    if (entries.isEmpty()) {
        auto* empty = new QLabel(QStringLiteral("暂无数据"), _list);
        empty->setObjectName(QStringLiteral("sheetEmptyText"));
        empty->setAlignment(Qt::AlignCenter);
        empty->setStyleSheet(QStringLiteral("color: #B4B4B4;"));
        empty->setMinimumHeight(qRound((window() ? window()->height() : 600) * 0.3));
        _listLayout->addWidget(empty);
    }
    for (const DictionaryVo& entry : entries) {
        const bool picked = _value && _value->value == entry.value;
        auto* row = new MobileTapArea(_list);
        row->setObjectName(QStringLiteral("sheetDictionaryRow"));
        row->setProperty("entryValue", entry.value);
        row->setMinimumHeight(46);
        row->setStyleSheet(picked ? QStringLiteral("#sheetDictionaryRow { border-right: 3px solid #2B85E4; }")
                                  : QString());
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(16, 6, 12, 6);
        auto* text = new QLabel(entry.text.value_or(QString()), row);
        text->setObjectName(QStringLiteral("sheetDictionaryText"));
        text->setStyleSheet(picked ? QStringLiteral("color: #2B85E4;") : QString());
        line->addWidget(text, 1);
        if (picked) {
            auto* check = new QLabel(QStringLiteral("✓"), row);
            check->setStyleSheet(QStringLiteral("color: #2B85E4; font-weight: bold;"));
            line->addWidget(check);
        }
        connect(row, &MobileTapArea::tapped, this,
                [this, entry] { close(std::any(VoWrap<DictionaryVo>{entry})); });
        _listLayout->addWidget(row);
        _listLayout->addWidget(mobileDivider(_list));
    }
    _listLayout->addStretch(1);
}

QStringList SheetDictionary::rowTexts() const {
    QStringList out;
    for (const QLabel* label : _list->findChildren<QLabel*>(QStringLiteral("sheetDictionaryText")))
        out << label->text();
    return out;
}

bool SheetDictionary::tapRow(const QString& value) {
    for (MobileTapArea* row : _list->findChildren<MobileTapArea*>(QStringLiteral("sheetDictionaryRow")))
        if (row->property("entryValue").toString() == value) {
            Q_EMIT row->tapped();
            return true;
        }
    return false;
}

void SheetDictionary::reset() {
    close(std::any(VoWrap<DictionaryVo>{}));
}
void SheetDictionary::confirm() {
    close(std::any(VoWrap<DictionaryVo>{_value}));
}

void SheetDictionary::close(std::any result) {
    _answer = result;
    if (ModalBottomSheetRoute* route = ModalBottomSheetRoute::of(this))
        route->pop(std::move(result));
}

DictionarySearch::DictionarySearch(QString name, QString dictionaryKey, QString searchKey,
                                   AppListScaffold* currentState, std::optional<QSet<QString>> allowedValues,
                                   std::optional<double> fontSize, QWidget* parent)
    : QWidget(parent)
    , _name(std::move(name))
    , _dictionaryKey(std::move(dictionaryKey))
    , _searchKey(std::move(searchKey))
    , _currentState(currentState)
    , _allowedValues(std::move(allowedValues)) {
    setObjectName(QStringLiteral("dictionarySearch"));
    auto* box = new MobileTapArea(this);
    box->setObjectName(QStringLiteral("dictionarySearchBox"));
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(box);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(4, 8, 4, 8);
    row->setSpacing(0);
    row->addStretch(1);
    _label = new QLabel(box);
    _label->setObjectName(QStringLiteral("dictionarySearchLabel"));
    QFont font = _label->font();
    font.setPixelSize(qRound(fontSize.value_or(AppTextStyles::scale(14))));
    _label->setFont(font);
    row->addWidget(_label);
    _arrow = new SearchArrowIcon(box);
    row->addWidget(_arrow);
    row->addStretch(1);
    connect(box, &MobileTapArea::tapped, this, [this] { startDetached(tap()); });
    BlocProvider& bloc = BlocProvider::of(parent);
    if (!bloc.dictionaryBLoC().map().contains(_dictionaryKey))
        SysDao::dictionaryCheck(bloc, _dictionaryKey);
    connect(&bloc.dictionaryBLoC(), &DictionaryBLoC::changed, this, [this](const QString& type) {
        if (type == _dictionaryKey)
            refresh();
    });
    if (_currentState)
        bind();
    refresh();
}

std::optional<DictionaryVo> DictionarySearch::getValue(const SearchVoPtr& condition,
                                                       const std::optional<DictionaryEntries>& dictionary) {
    if (!condition)
        return std::nullopt;
    if (const auto* entry = std::any_cast<DictionaryVo>(&condition->rawValue()))
        return *entry;
    if (condition->value().isString() && dictionary)
        if (const DictionaryVo* entry = dictionary->find(condition->value().toString()))
            return *entry;
    return std::nullopt;
}

std::optional<DictionaryEntries> DictionarySearch::dictionary() const {
    const auto& map = BlocProvider::of(this).dictionaryBLoC().map();
    const auto it = map.constFind(_dictionaryKey);
    return it == map.constEnd() ? std::nullopt : std::optional<DictionaryEntries>(*it);
}

void DictionarySearch::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!_bound) {
        bind();
        refresh();
    }
}

void DictionarySearch::bind() {
    if (_bound)
        return;
    AppListScaffold* state = _currentState;
    if (!state) {
        try {
            state = &AppListScaffold::of(this);
        } catch (const StateError&) {
            return;
        }
    }
    _bound = state;
    connect(state, &AppListScaffold::rebuilt, this, &DictionarySearch::refresh);
    connect(state, &AppListScaffold::conditionKey, this, [this](const QString& key) {
        if (key == _searchKey)
            refresh();
    });
}

AppListScaffold& DictionarySearch::scaffold() {
    if (_currentState)
        return *_currentState;
    if (_bound)
        return *_bound;
    return AppListScaffold::of(this);
}

void DictionarySearch::refresh() {
    const std::optional<DictionaryVo> picked =
        _bound ? getValue((*_bound->searchDataHolder())[_searchKey], dictionary()) : std::nullopt;
    _blue = picked.has_value();
    _label->setText(picked ? picked->text.value_or(QString()) : _name);
    _label->setStyleSheet(_blue ? QStringLiteral("color: #2B85E4;") : QString());
    _arrow->setColor(_blue ? mobile_list_colors::blue() : QColor(0x55, 0x55, 0x55));
}

QString DictionarySearch::labelText() const {
    return _label->text();
}
bool DictionarySearch::labelIsBlue() const {
    return _blue;
}

QCoro::Task<> DictionarySearch::tap() {
    AppListScaffold& state = scaffold();
    QPointer<AppListScaffold> stateAlive(&state);
    const std::optional<DictionaryVo> picked =
        getValue((*state.searchDataHolder())[_searchKey], dictionary());
    auto builder = [picked, key = _dictionaryKey, allowed = _allowedValues](ModalBottomSheetRoute&) {
        return new SheetDictionary(picked, key, allowed);
    };
    QPointer<DictionarySearch> self(this);
    const QString key = _searchKey;
    const QString name = _name;
    auto sheet = myModalBottomSheet<VoWrap<DictionaryVo>>(builder, this, {QColor(Qt::transparent), 0.4375});
    const std::optional<VoWrap<DictionaryVo>> result = co_await std::move(sheet);
    if (!result || !stateAlive)
        co_return;
    if (result->vo)
        state.searchDataHolder()->add(std::make_shared<DictionarySearchVo>(*result->vo, key, name, false));
    else
        state.searchDataHolder()->remove(key);
    state.startSearch();
    if (self)
        refresh();
}
