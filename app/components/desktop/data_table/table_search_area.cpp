#include "components/desktop/data_table/table_search_area.h"

#include "components/desktop/common/dialog_chrome.h"
#include "components/desktop/common/simple_inputs.h"
#include "components/desktop/common/workspace_business_window.h"
#include "components/desktop/data_table/basic_data_source_async.h"
#include "components/desktop/navigation/desktop_workspace_dialog.h"
#include "model/sys/basic_local_vo.h"
#include "state/dictionary_bloc.h"
#include "state/local_bloc.h"
#include "utils/detached_task.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// A condition property copy that starts from what the holder holds under its builder's key.
ConditionPropPtr tableSearchCopy(const ConditionProp& prop, const SearchDataHolder& holder) {
    return std::make_shared<ConditionProp>(prop.builders(), prop.name(), prop.field(), prop.currentBuilder(),
                                           prop.parame(),
                                           holder[prop.currentBuilder()->toSearchKey(prop.field())]);
}

QList<const SearchConditionSource*> tableSearchSources(const QList<ConditionPropPtr>& props) {
    QList<const SearchConditionSource*> out;
    for (const ConditionPropPtr& p : props)
        out.append(p.get());
    return out;
}

}  // namespace

// ---- MultiCondtionEditor ------------------------------------------------------------------

MultiCondtionEditor::MultiCondtionEditor(QList<ConditionPropPtr> conditionPropList,
                                         ConditionInputContext context, QWidget* parent)
    : QWidget(parent), _props(std::move(conditionPropList)), _context(std::move(context)) {
    setObjectName(QStringLiteral("multiConditionEditor"));
    setMaximumWidth(680);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 12);
    col->addWidget(new CommonDialogTitle(
        CommonDialogTitle::Config{QStringLiteral("更多查询"), {}, {}, true, true, {}}, this));
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* table = new QWidget(scroll);
    _grid = new QGridLayout(table);
    _grid->setColumnStretch(0, 130);
    _grid->setColumnStretch(1, 100);
    _grid->setColumnStretch(2, 390);
    _grid->setAlignment(Qt::AlignTop);
    for (int row = 0; row < _props.size(); ++row) {
        const ConditionPropPtr& p = _props[row];
        _grid->addWidget(new QLabel(p->name() + u':', table), row, 0);
        auto* choice = new QComboBox(table);
        choice->setObjectName(QStringLiteral("multiConditionBuilder%1").arg(row));
        for (const ConditionBuilderPtr& b : p->builders())
            choice->addItem(b->label());
        choice->setCurrentIndex(static_cast<int>(p->builders().indexOf(p->currentBuilder())));
        connect(choice, &QComboBox::activated, this, [this, row](int index) { chooseBuilder(row, index); });
        _grid->addWidget(choice, row, 1);
        _choices.append(choice);
        _inputs.append(nullptr);
        rebuildRow(row);
    }
    scroll->setWidget(table);
    col->addWidget(scroll, 1);
    auto* bottom = new QHBoxLayout;
    bottom->setContentsMargins(16, 0, 16, 0);
    _clear = new QPushButton(QStringLiteral("清空"), this);
    _clear->setObjectName(QStringLiteral("multiConditionClear"));
    connect(_clear, &QPushButton::clicked, this, [this] {
        for (const ConditionPropPtr& p : _props)
            p->setSearchVo(nullptr);
        completeWorkspaceControl(this, QVariant::fromValue(QList<SearchVoPtr>{}));
    });
    _query = new QPushButton(QStringLiteral(" 查询"), this);
    _query->setObjectName(QStringLiteral("multiConditionQuery"));
    _query->setStyleSheet(
        QStringLiteral("QPushButton { background: #3780F4; color: white; border-radius: 4px; "
                       "padding: 6px 18px; }"));
    connect(_query, &QPushButton::clicked, this,
            [this] { completeWorkspaceControl(this, QVariant::fromValue(conditions())); });
    bottom->addWidget(_clear);
    bottom->addStretch(1);
    bottom->addWidget(_query);
    col->addLayout(bottom);
}

QList<SearchVoPtr> MultiCondtionEditor::conditions() const {
    QList<SearchVoPtr> out;
    for (const ConditionPropPtr& p : _props)
        if (p->searchVo())
            out.append(p->searchVo());
    return out;
}

void MultiCondtionEditor::chooseBuilder(int row, int builderIndex) {
    const ConditionPropPtr& p = _props[row];
    const ConditionBuilderPtr builder = p->builders().value(builderIndex);
    if (!builder)
        return;
    p->setCurrentBuilder(builder);
    _choices[row]->setCurrentIndex(builderIndex);
    if (p->searchVo() && p->searchVo()->rawValue().has_value())
        p->setSearchVo(builder->toSearchVo(*p, p->searchVo()->rawValue()));
    else
        p->setSearchVo(nullptr);
    rebuildRow(row);
}

void MultiCondtionEditor::rebuildRow(int row) {
    const ConditionPropPtr p = _props[row];
    delete _inputs[row];
    // A fresh control per builder: the old one's state never carries over.
    QWidget* input = p->currentBuilder()->build([p](const SearchVoPtr& vo) { p->setSearchVo(vo); }, *p,
                                                p->searchVo(), _context, _grid->parentWidget());
    input->setObjectName(QStringLiteral("multiConditionInput%1").arg(row));
    input->setFixedHeight(34);
    _inputs[row] = input;
    _grid->addWidget(input, row, 2);
}

// ---- MultiConditionButton -----------------------------------------------------------------

MultiConditionButton::MultiConditionButton(std::shared_ptr<SearchDataHolder> holder,
                                           QList<ConditionPropPtr> conditionProps,
                                           std::function<void(const QList<ConditionPropPtr>&)> onConfirm,
                                           ConditionInputContext context, bool showBadge,
                                           std::optional<QString> text, QWidget* parent)
    : QPushButton(parent)
    , _holder(std::move(holder))
    , _props(std::move(conditionProps))
    , _onConfirm(std::move(onConfirm))
    , _context(std::move(context))
    , _showBadge(showBadge)
    , _text(std::move(text)) {
    setObjectName(QStringLiteral("multiConditionButton"));
    for (const ConditionPropPtr& p : _props)
        if (p->searchVo())
            ++_count;
    connect(this, &QPushButton::clicked, this, [this] { startDetached(open()); });
    refreshLook();
}

void MultiConditionButton::refreshLook() {
    if (_text) {
        setText(QStringLiteral(" 更多查询"));
        return;
    }
    const bool lit = _showBadge && _count > 0;
    setText(lit ? QStringLiteral("⚲ %1").arg(_count) : QStringLiteral("⚲"));
    setStyleSheet(QStringLiteral("QPushButton { border: none; font-size: 18px; color: %1; }")
                      .arg(lit ? QStringLiteral("#3780F4") : QStringLiteral("#C2CAD7")));
}

QWidget* MultiConditionButton::buildEditor(QList<ConditionPropPtr> copies, ConditionInputContext context,
                                           QWidget* parent) {
    return new MultiCondtionEditor(std::move(copies), std::move(context), parent);
}

QCoro::Task<> MultiConditionButton::open() {
    const WorkspaceControlSourcePtr source = DesktopWorkspaceControls::maybeOf(this);
    if (source && !source->interactive())
        co_return;
    QList<ConditionPropPtr> copies;
    for (const ConditionPropPtr& p : _props)
        copies.append(tableSearchCopy(*p, *_holder));
    QPointer<MultiConditionButton> self(this);
    const std::shared_ptr<SearchDataHolder> openedWith = _holder;
    QVariant result;
    try {
        ConditionInputContext context = _context;
        WorkspaceContentBuilder builder = [copies, context](QWidget* parent) {
            return buildEditor(copies, context, parent);
        };
        result = co_await showWorkspaceControlDialog(std::move(builder), this);
    } catch (const WorkspaceDialogUnavailable&) {
        co_return;
    }
    if (!self || _holder != openedWith || !result.canConvert<QList<SearchVoPtr>>())
        co_return;
    _count = static_cast<int>(result.value<QList<SearchVoPtr>>().size());
    refreshLook();
    for (int i = 0; i < _props.size() && i < copies.size(); ++i) {
        _props[i]->setCurrentBuilder(copies[i]->currentBuilder());
        _props[i]->setSearchVo(copies[i]->searchVo());
    }
    if (_onConfirm)
        _onConfirm(copies);
}

// ---- SearchText and the other fields ------------------------------------------------------

SearchText::SearchText(std::shared_ptr<SearchDataHolder> holder, QString searchKey, QString name,
                       QString placeholder, std::function<void()> onSearch,
                       std::function<void(const QString&)> onChanged, QWidget* parent)
    : QWidget(parent)
    , _holder(std::move(holder))
    , _key(std::move(searchKey))
    , _name(std::move(name))
    , _onSearch(std::move(onSearch))
    , _onChanged(std::move(onChanged)) {
    setObjectName(QStringLiteral("searchText"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    _edit = new QLineEdit(this);
    _edit->setObjectName(QStringLiteral("searchTextEdit"));
    _edit->setPlaceholderText(placeholder);
    _edit->setClearButtonEnabled(true);
    _edit->setMinimumWidth(160);
    _edit->installEventFilter(this);
    connect(_edit, &QLineEdit::returnPressed, this, [this] { _edit->clearFocus(); });
    row->addWidget(_edit);
    const SearchVoPtr current = (*_holder)[_key];
    _lastValue = current && current->value().isString() ? current->value().toString() : QString();
    _edit->setText(_lastValue);
}

void SearchText::syncFromHolder() {
    const SearchVoPtr current = (*_holder)[_key];
    const QString value = current && current->value().isString() ? current->value().toString() : QString();
    if (value != _lastValue) {
        _lastValue = value;
        if (value != _edit->text())
            _edit->setText(value);
    }
}

bool SearchText::eventFilter(QObject* watched, QEvent* event) {
    if (watched == _edit && event->type() == QEvent::FocusOut)
        search();
    return QWidget::eventFilter(watched, event);
}

void SearchText::search() {
    const QString text = _edit->text();
    if (_onChanged) {
        const SearchVoPtr current = (*_holder)[_key];
        const QString held = current && current->value().isString() ? current->value().toString() : QString();
        if (held != text)
            _onChanged(text);
        return;
    }
    if (_holder->set(std::make_shared<ValueSearchVo>(_key, _name, text)) && _onSearch)
        _onSearch();
}

QWidget* makeSearchDictionary(std::shared_ptr<SearchDataHolder> holder, QString searchKey, QString name,
                              QString dictionaryKey, QString placeholder, std::function<void()> onSearch,
                              const ConditionInputContext& context,
                              std::optional<QSet<QString>> allowedValues, QWidget* parent) {
    VMComboBoxConfig config;
    QList<DictionaryVo> entries;
    if (context.dictionaries) {
        const auto it = context.dictionaries->map().find(dictionaryKey);
        if (it != context.dictionaries->map().end())
            for (const auto& [code, entry] : *it)
                if (!allowedValues || allowedValues->contains(code))
                    entries.append(entry);
    }
    for (const DictionaryVo& e : entries)
        config.items.append(VMComboBoxItem{e.value, e.text.value_or(e.value)});
    config.placeholder = placeholder;
    config.clearable = true;
    const SearchVoPtr current = (*holder)[searchKey];
    if (current && current->value().isString())
        config.value = QVariant(current->value().toString());
    config.onChanged = [holder, searchKey, name, entries, onSearch](const std::optional<QVariant>& v) {
        std::optional<DictionaryVo> picked;
        for (const DictionaryVo& e : entries)
            if (v && e.value == v->toString())
                picked = e;
        if (holder->set(std::make_shared<DictionarySearchVo>(picked, searchKey, name)) && onSearch)
            onSearch();
    };
    auto* box = new VMComboBox(std::move(config), parent);
    box->setObjectName(QStringLiteral("searchDictionary"));
    return box;
}

QWidget* makeSearchLocalVo(std::shared_ptr<SearchDataHolder> holder, QString searchKey, QString name,
                           QString localKey, QString placeholder, std::function<void()> onSearch,
                           const ConditionInputContext& context,
                           std::function<bool(const BasicLocalVo&)> filter, QWidget* parent) {
    QList<BasicLocalVoPtr> records;
    if (LocalBLoC* bloc = context.locals ? context.locals(localKey) : nullptr)
        for (const BasicLocalVoPtr& r : bloc->valuesEnabled())
            if (!filter || filter(*r))
                records.append(r);
    VMComboBoxConfig config;
    for (const BasicLocalVoPtr& r : records)
        config.items.append(VMComboBoxItem{r->id.value_or(QString()), r->vname()});
    config.placeholder = placeholder;
    config.clearable = true;
    const SearchVoPtr current = (*holder)[searchKey];
    if (current && current->value().isString())
        config.value = QVariant(current->value().toString());
    config.onChanged = [holder, searchKey, name, records, onSearch](const std::optional<QVariant>& v) {
        BasicLocalVoPtr picked;
        for (const BasicLocalVoPtr& r : records)
            if (v && r->id == v->toString())
                picked = r;
        if (holder->set(std::make_shared<LocalSearchVo>(searchKey, picked, name)) && onSearch)
            onSearch();
    };
    auto* box = new VMComboBox(std::move(config), parent);
    box->setObjectName(QStringLiteral("searchLocalVo"));
    return box;
}

QWidget* makeSearchCheckbox(std::shared_ptr<SearchDataHolder> holder, QString searchKey, QString name,
                            QString trueParame, std::function<void()> onSearch, QWidget* parent) {
    const SearchVoPtr current = (*holder)[searchKey];
    bool ticked = false;
    if (current) {
        if (const auto* raw = std::any_cast<bool>(&current->rawValue()))
            ticked = *raw;
        else
            ticked = !current->rawValue().has_value() && !current->value().isNull();
    }
    auto* box = new VMCheckBox(
        ticked,
        [holder, searchKey, name, trueParame, onSearch](bool on) {
            if (holder->set(std::make_shared<SwitchSearchVo>(searchKey, name, on, trueParame)) && onSearch)
                onSearch();
        },
        name, parent);
    box->setObjectName(QStringLiteral("searchCheckbox"));
    return box;
}

// ---- TableSearchArea ----------------------------------------------------------------------

TableSearchArea::TableSearchArea(TableSearchAreaConfig config, QWidget* parent)
    : QWidget(parent), _config(std::move(config)) {
    setObjectName(QStringLiteral("tableSearchArea"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    auto* first = new QWidget(this);
    first->setFixedHeight(34);
    auto* row = new QHBoxLayout(first);
    row->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(first);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    auto* items = new QWidget(scroll);
    auto* itemsRow = new QHBoxLayout(items);
    itemsRow->setContentsMargins(0, 0, 0, 0);
    if (_config.itemsBuilder)
        for (QWidget* w : _config.itemsBuilder(items)) {
            itemsRow->addWidget(w);
            if (auto* text = qobject_cast<SearchText*>(w))
                _texts.append(text);
        }
    _search = new QPushButton(QStringLiteral("⌕ 搜索"), items);
    _search->setObjectName(QStringLiteral("tableSearchButton"));
    _search->setText(QStringLiteral(" 搜索"));
    _search->setStyleSheet(
        QStringLiteral("QPushButton { background: #3780F4; color: white; border-radius: 4px; "
                       "padding: 4px 14px; }"));
    connect(_search, &QPushButton::clicked, this, [this] { _config.dataSource->refreshDatasource(); });
    itemsRow->addWidget(_search);
    if (_config.moreConditions) {
        _more = new MultiConditionButton(
            _config.searchDataHolder, *_config.moreConditions,
            [this](const QList<ConditionPropPtr>& copies) {
                _config.searchDataHolder->addByConditionPropList(tableSearchSources(copies));
                _config.dataSource->refreshDatasource();
            },
            _config.context, false, QStringLiteral("更多查询"), items);
        itemsRow->addWidget(_more);
    }
    itemsRow->addStretch(1);
    scroll->setWidget(items);
    row->addWidget(scroll, 1);
    if (_config.actions)
        for (QWidget* w : _config.actions(first))
            row->addWidget(w);
    col->addWidget(first);

    _tagRow = new QWidget(this);
    _tagRow->setObjectName(QStringLiteral("tableSearchTags"));
    auto* tagLine = new QHBoxLayout(_tagRow);
    tagLine->setContentsMargins(0, 4, 0, 0);
    auto* caption = new QLabel(QStringLiteral("☰ 查询项目："), _tagRow);
    caption->setText(QStringLiteral(" 查询项目："));
    caption->setStyleSheet(QStringLiteral("color: grey;"));
    tagLine->addWidget(caption);
    _tags = new QWidget(_tagRow);
    new QHBoxLayout(_tags);
    _tags->layout()->setContentsMargins(0, 0, 0, 0);
    tagLine->addWidget(_tags);
    _clear = new QPushButton(QStringLiteral(" 清除"), _tagRow);
    _clear->setObjectName(QStringLiteral("tableSearchClear"));
    _clear->setStyleSheet(QStringLiteral("QPushButton { border: none; color: #3780F4; }"));
    connect(_clear, &QPushButton::clicked, this, [this] {
        _config.searchDataHolder->removeAll();
        _config.dataSource->refreshDatasource();
    });
    tagLine->addWidget(_clear);
    tagLine->addStretch(1);
    col->addWidget(_tagRow);
    connect(_config.searchDataHolder.get(), &SearchDataHolder::notified, this, [this] {
        rebuildTags();
        for (const QPointer<SearchText>& t : _texts)
            if (t)
                t->syncFromHolder();
    });
    rebuildTags();
}

QStringList TableSearchArea::tagTexts() const {
    QStringList out;
    for (QLabel* l : _tags->findChildren<QLabel*>())
        out << l->text();
    return out;
}

void TableSearchArea::closeTag(const QString& key) {
    _config.searchDataHolder->remove(key);
    _config.dataSource->refreshDatasource();
}

void TableSearchArea::rebuildTags() {
    QLayout* layout = _tags->layout();
    while (QLayoutItem* item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const auto& data = _config.searchDataHolder->searchData();
    _tagRow->setVisible(!data.isEmpty());
    for (const auto& [key, vo] : data) {
        auto* tag = new QWidget(_tags);
        tag->setObjectName(QStringLiteral("tableSearchTag"));
        tag->setAttribute(Qt::WA_StyledBackground);
        tag->setStyleSheet(
            QStringLiteral("#tableSearchTag { background: #ECF5FF; border: 1px solid #D9ECFF; "
                           "border-radius: 4px; } QLabel { color: #3780F4; }"));
        auto* line = new QHBoxLayout(tag);
        line->setContentsMargins(6, 2, 2, 2);
        line->addWidget(
            new QLabel(vo->name().value_or(QString()) + u':' + vo->text().value_or(QString()), tag));
        auto* close = new QToolButton(tag);
        close->setObjectName(QStringLiteral("tableSearchTagClose"));
        close->setText(QStringLiteral("×"));
        close->setAutoRaise(true);
        const QString k = key;
        connect(close, &QToolButton::clicked, this, [this, k] { closeTag(k); });
        line->addWidget(close);
        layout->addWidget(tag);
    }
}
