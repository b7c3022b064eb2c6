#include "components/mobile/common/list/searches/unified_local_search.h"

#include "components/common/search_data/search_data_holder.h"
#include "components/mobile/common/list/app_list_scaffold.h"
#include "components/mobile/common/my_modal_bottom_sheet.h"
#include "model/basic/null_basic_local_vo.h"
#include "state/bloc_provider.h"
#include "state/local_bloc.h"
#include "utils/app_text_styles.h"
#include "utils/detached_task.h"
#include "utils/errors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {
QString unifiedLocalSearchName(const BasicLocalVoPtr& r) {
    return r && r->name ? *r->name : QString();
}
QString unifiedLocalSearchId(const BasicLocalVoPtr& r) {
    return r && r->id ? *r->id : QString();
}

// A record carrying only the id, of the namespace's kind when it has a reader.
BasicLocalVoPtr unifiedLocalSearchPlaceholder(const QString& ns, const QString& id) {
    try {
        return BasicLocalVo::fromJsonByNamespace(ns, JsonValue(JsonObject{{QStringLiteral("id"), id}}));
    } catch (const std::exception&) {
        auto placeholder = std::make_shared<NullBasicLocalVo>(id);
        placeholder->name.reset();
        placeholder->sts.reset();
        return placeholder;
    }
}
}  // namespace

UnifiedLocalSearch::UnifiedLocalSearch(UnifiedLocalSearchConfig config, QWidget* parent)
    : QWidget(parent), _config(std::move(config)) {
    setObjectName(QStringLiteral("unifiedLocalSearch"));
    build();
    if (_config.currentState)
        bind();
    refresh();
}

void UnifiedLocalSearch::build() {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(2);
    auto* box = new MobileTapArea(this);
    box->setObjectName(QStringLiteral("localSearchBox"));
    _box = box;
    connect(box, &MobileTapArea::tapped, this, [this] { startDetached(tap()); });
    auto* row = new QHBoxLayout(box);
    _text = new QLabel(box);
    _text->setObjectName(QStringLiteral("localSearchText"));
    _text->setTextFormat(Qt::PlainText);
    switch (_config.style) {
        case SearchDisplayStyle::dropdown: {
            row->setContentsMargins(4, 8, 4, 8);
            row->setSpacing(0);
            row->addStretch(1);
            row->addWidget(_text);
            _arrow = new SearchArrowIcon(box);
            row->addWidget(_arrow);
            row->addStretch(1);
            outer->addWidget(box);
            break;
        }
        case SearchDisplayStyle::rowCell: {
            row->setContentsMargins(0, 12, 0, 12);
            auto* name = new QLabel(_config.name, box);
            name->setObjectName(QStringLiteral("localSearchName"));
            row->addWidget(name);
            row->addSpacing(12);
            _text->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            _text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            row->addWidget(_text, 1);
            auto* chevron = new QLabel(QStringLiteral("›"), box);
            chevron->setStyleSheet(QStringLiteral("color: #999999; font-size: 18px;"));
            row->addWidget(chevron);
            outer->addWidget(box);
            outer->addWidget(mobileDivider(this));
            break;
        }
        case SearchDisplayStyle::formCell: {
            row->setContentsMargins(12, 10, 8, 10);
            box->setObjectName(QStringLiteral("localSearchField"));
            _text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            row->addWidget(_text, 1);
            _arrow = new SearchArrowIcon(box);
            _arrow->setColor(QColor(0x99, 0x99, 0x99));
            row->addWidget(_arrow);
            outer->addWidget(box);
            _error = new QLabel(this);
            _error->setObjectName(QStringLiteral("localSearchError"));
            _error->setStyleSheet(QStringLiteral("color: #D32F2F; font-size: 12px;"));
            _error->hide();
            outer->addWidget(_error);
            break;
        }
    }
}

void UnifiedLocalSearch::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (isSearchMode() && !_bound) {
        bind();
        refresh();
    }
}

void UnifiedLocalSearch::bind() {
    if (!isSearchMode() || _bound)
        return;
    AppListScaffold* state = _config.currentState;
    if (!state) {
        try {
            state = &AppListScaffold::of(this);
        } catch (const StateError&) {
            return;  // not placed yet; bound when shown
        }
    }
    _bound = state;
    connect(state, &AppListScaffold::rebuilt, this, &UnifiedLocalSearch::refresh);
    connect(state, &AppListScaffold::conditionKey, this, [this](const QString& key) {
        if (key == _config.searchKey || key == _config.multiSearchKey)
            refresh();
    });
}

AppListScaffold& UnifiedLocalSearch::scaffold() {
    if (_config.currentState)
        return *_config.currentState;
    if (_bound)
        return *_bound;
    return AppListScaffold::of(this);
}

BasicLocalVoPtr UnifiedLocalSearch::lookup(const QString& id) const {
    if (const LocalBLoC* dictionary = BlocProvider::of(this).local(_config.ns))
        if (BasicLocalVoPtr record = dictionary->get(id))
            return record;
    return unifiedLocalSearchPlaceholder(_config.ns, id);
}

BasicLocalVoPtr UnifiedLocalSearch::getValue(const SearchVoPtr& condition) const {
    if (!condition)
        return nullptr;
    if (const auto* record = std::any_cast<std::shared_ptr<BasicLocalVo>>(&condition->rawValue());
        record && *record)
        return *record;
    if (condition->value().isNull())
        return nullptr;
    const JsonValue& value = condition->value();
    return lookup(value.isString() ? value.toString()
                                   : QString::number(value.isNumber() ? value.toNumber().toInt() : 0));
}

std::optional<QList<BasicLocalVoPtr>> UnifiedLocalSearch::getValues(const SearchVoPtr& condition) const {
    if (!condition)
        return std::nullopt;
    if (const auto* records = std::any_cast<QList<std::shared_ptr<BasicLocalVo>>>(&condition->rawValue()))
        return QList<BasicLocalVoPtr>(*records);
    if (!condition->value().isArray())
        return std::nullopt;
    QList<BasicLocalVoPtr> out;
    for (const JsonValue& id : condition->value().toArray())
        if (id.isString())
            out << lookup(id.toString());
    return out;
}

BasicLocalVoPtr UnifiedLocalSearch::currentRecord() const {
    if (isSearchMode()) {
        if (!_bound || !_config.searchKey)
            return nullptr;
        return getValue((*_bound->searchDataHolder())[*_config.searchKey]);
    }
    if (!_config.value || _config.value->isEmpty())
        return nullptr;
    return lookup(*_config.value);
}

std::optional<QList<BasicLocalVoPtr>> UnifiedLocalSearch::currentRecords() const {
    if (isSearchMode()) {
        if (!_bound || !_config.multiSearchKey)
            return std::nullopt;
        return getValues((*_bound->searchDataHolder())[*_config.multiSearchKey]);
    }
    if (!_config.values)
        return std::nullopt;
    const LocalBLoC* dictionary = BlocProvider::of(this).local(_config.ns);
    QList<BasicLocalVoPtr> out;
    for (const BasicLocalVoPtr& record : *_config.values) {
        BasicLocalVoPtr held = dictionary && record && record->id ? dictionary->get(*record->id) : nullptr;
        out << (held ? held : record);
    }
    return out;
}

UnifiedLocalSearch::Display UnifiedLocalSearch::display() const {
    Display d;
    if (_config.multiple) {
        const std::optional<QList<BasicLocalVoPtr>> records = currentRecords();
        d.hasValue = records && !records->isEmpty();
        if (!d.hasValue)
            return d;
        QStringList names;
        QStringList ids;
        for (const BasicLocalVoPtr& r : *records) {
            const QString name = unifiedLocalSearchName(r);
            // The form pickers leave nameless records out; the list searches keep them.
            if (isSearchMode() || !name.isEmpty())
                names << name;
            ids << unifiedLocalSearchId(r);
        }
        d.shownText = names.join(u',');
        d.fieldValue = ids.join(u',');
        return d;
    }
    const BasicLocalVoPtr record = currentRecord();
    d.hasValue = static_cast<bool>(record);
    if (!record)
        return d;
    d.shownText = unifiedLocalSearchName(record);
    d.fieldValue = isSearchMode() ? unifiedLocalSearchId(record) : _config.value.value_or(QString());
    return d;
}

QString UnifiedLocalSearch::shownLabel() const {
    return _text->text();
}
QString UnifiedLocalSearch::errorText() const {
    return _errorText;
}

void UnifiedLocalSearch::refresh() {
    const Display d = display();
    const QString blue = mobile_list_colors::blue().name();
    switch (_config.style) {
        case SearchDisplayStyle::dropdown: {
            QString label = _config.name;
            if (!_config.multiple && d.hasValue && !d.shownText.isEmpty())
                label = d.shownText.size() > 4 ? d.shownText.left(4) : d.shownText;
            _text->setText(label);
            _text->setStyleSheet(d.hasValue ? QStringLiteral("color: %1;").arg(blue) : QString());
            if (_arrow)
                _arrow->setColor(d.hasValue ? mobile_list_colors::blue() : QColor(0x55, 0x55, 0x55));
            break;
        }
        case SearchDisplayStyle::rowCell:
            _text->setText(d.hasValue ? d.shownText : QStringLiteral("请选择"));
            _text->setStyleSheet(d.hasValue ? QStringLiteral("color: #333333;")
                                            : QStringLiteral("color: #B4B4B4;"));
            break;
        case SearchDisplayStyle::formCell:
            _text->setText(d.hasValue ? d.shownText : QStringLiteral("请选择") + _config.name);
            _text->setStyleSheet(d.hasValue ? QStringLiteral("color: #333333;")
                                            : QStringLiteral("color: #B4B4B4;"));
            _box->setStyleSheet(
                QStringLiteral("#localSearchField { border: 1px solid %1; border-radius: 4px; }")
                    .arg(_errorText.isEmpty() ? QStringLiteral("#D0D0D0") : QStringLiteral("#D32F2F")));
            break;
    }
}

void UnifiedLocalSearch::setValue(std::optional<QString> value) {
    _config.value = std::move(value);
    refresh();
}

void UnifiedLocalSearch::setValues(std::optional<QList<BasicLocalVoPtr>> values) {
    _config.values = std::move(values);
    refresh();
}

bool UnifiedLocalSearch::validate() {
    _errorText.clear();
    if (_config.style == SearchDisplayStyle::formCell && _config.isRequired.value_or(false) &&
        _config.validator)
        _errorText = _config.validator(display().fieldValue);
    if (_error) {
        _error->setText(_errorText);
        _error->setVisible(!_errorText.isEmpty());
    }
    refresh();
    return _errorText.isEmpty();
}

QCoro::Task<> UnifiedLocalSearch::tap() {
    if (!_config.openSheet)
        co_return;
    bind();
    SheetLocalVoConfig sheet;
    sheet.title = _config.name;
    sheet.ns = _config.ns;
    sheet.multiple = _config.multiple;
    if (_config.multiple)
        sheet.values = currentRecords();
    else
        sheet.value = currentRecord();
    sheet.voTest = _config.voTest;
    sheet.itemSubtitleBuilder = _config.itemSubtitleBuilder;
    sheet.itemSubtitleHighlightedBuilder = _config.itemSubtitleHighlightedBuilder;
    QPointer<UnifiedLocalSearch> self(this);
    auto open = _config.openSheet(this, std::move(sheet));
    const std::optional<std::any> result = co_await std::move(open);
    if (!self || !result)
        co_return;
    if (_config.style == SearchDisplayStyle::formCell) {
        // The field hears the new text first, then the owner.
        if (const auto* list = std::any_cast<QList<BasicLocalVoPtr>>(&*result)) {
            _config.values = *list;
        } else if (const auto* wrap = std::any_cast<VoWrap<BasicLocalVoPtr>>(&*result)) {
            _config.value = wrap->vo && *wrap->vo && (*wrap->vo)->id
                                ? std::optional<QString>(*(*wrap->vo)->id)
                                : std::nullopt;
        }
        validate();
    }
    onBottomSheetResult(*result);
    if (self)
        refresh();
}

void UnifiedLocalSearch::onBottomSheetResult(const std::any& result) {
    if (_config.multiple) {
        if (const auto* list = std::any_cast<QList<BasicLocalVoPtr>>(&result); list && _config.onMultiChanged)
            _config.onMultiChanged(*list);
        return;
    }
    if (const auto* wrap = std::any_cast<VoWrap<BasicLocalVoPtr>>(&result); wrap && _config.onChanged)
        _config.onChanged(wrap->vo ? *wrap->vo : nullptr);
}

BaseLocalSearch::BaseLocalSearch(AppListScaffold* currentState, bool multiple, QString multiSearchKey,
                                 QString name, QString ns, QString searchKey, SearchDisplayStyle style,
                                 QWidget* parent)
    : UnifiedLocalSearch(
          [&] {
              UnifiedLocalSearchConfig c;
              c.currentState = currentState;
              c.multiple = multiple;
              c.multiSearchKey = std::move(multiSearchKey);
              c.name = std::move(name);
              c.ns = std::move(ns);
              c.searchKey = std::move(searchKey);
              c.style = style;
              c.openSheet = sheetOpener();
              return c;
          }(),
          parent) {
    setObjectName(QStringLiteral("baseLocalSearch"));
}

OpenLocalSheet BaseLocalSearch::sheetOpener() {
    return [](QWidget* context, SheetLocalVoConfig config) -> QCoro::Task<std::optional<std::any>> {
        const bool multiple = config.multiple;
        auto builder = [config](ModalBottomSheetRoute&) { return new SheetLocalVo(config); };
        MyModalBottomSheetOptions options{QColor(Qt::transparent), 0.72};
        if (multiple) {
            auto sheet = myModalBottomSheet<QList<BasicLocalVoPtr>>(builder, context, options);
            std::optional<QList<BasicLocalVoPtr>> picks = co_await std::move(sheet);
            co_return picks ? std::optional<std::any>(std::any(*picks)) : std::nullopt;
        }
        auto sheet = myModalBottomSheet<VoWrap<BasicLocalVoPtr>>(builder, context, options);
        std::optional<VoWrap<BasicLocalVoPtr>> pick = co_await std::move(sheet);
        co_return pick ? std::optional<std::any>(std::any(*pick)) : std::nullopt;
    };
}

void BaseLocalSearch::onBottomSheetResult(const std::any& result) {
    if (!isSearchMode()) {
        UnifiedLocalSearch::onBottomSheetResult(result);
        return;
    }
    AppListScaffold& state = scaffold();
    SearchDataHolder& holder = *state.searchDataHolder();
    const UnifiedLocalSearchConfig& c = config();
    if (c.multiple) {
        const auto* list = std::any_cast<QList<BasicLocalVoPtr>>(&result);
        if (list && !list->isEmpty())
            holder.add(std::make_shared<LocalMultiSearchVo>(c.multiSearchKey.value_or(QString()), *list,
                                                            c.name, false));
        else
            holder.remove(c.multiSearchKey.value_or(QString()));
    } else {
        const auto* wrap = std::any_cast<VoWrap<BasicLocalVoPtr>>(&result);
        if (wrap && wrap->vo && *wrap->vo)
            holder.add(
                std::make_shared<LocalSearchVo>(c.searchKey.value_or(QString()), *wrap->vo, c.name, false));
        else
            holder.remove(c.searchKey.value_or(QString()));
    }
    state.startSearch();
}
