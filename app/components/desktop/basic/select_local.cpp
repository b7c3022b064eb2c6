#include "components/desktop/basic/select_local.h"

#include "components/desktop/common/select_box.h"
#include "components/desktop/common/vm_date_picker.h"
#include "components/desktop/navigation/workspace_controls.h"
#include "model/basic/null_basic_local_vo.h"
#include "state/bloc_provider.h"
#include "state/live_data_session.h"
#include "state/local_bloc.h"
#include "utils/app_clock.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>
#include <utility>

namespace {

const QString& selectLocalBlue() {
    static const QString blue = QStringLiteral("color: #3780F4;");
    return blue;
}

QWidget* selectLocalActionLine(QWidget* parent, const QString& text) {
    auto* label = new QLabel(parent);
    label->setObjectName(QStringLiteral("selectLocalAction"));
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(selectLocalBlue());
    label->setText(label->fontMetrics().elidedText(text, Qt::ElideRight, 260));
    label->setToolTip(text);
    return label;
}

BasicLocalVoPtr selectLocalRecordOf(const QVariant& value) {
    return value.canConvert<BasicLocalVoPtr>() ? value.value<BasicLocalVoPtr>() : BasicLocalVoPtr();
}

bool selectLocalSameId(const BasicLocalVoPtr& a, const BasicLocalVoPtr& b) {
    return a && b && a->id == b->id;
}

}  // namespace

// ---- select_local ----------------------------------------------------------------------

QList<BasicLocalVoPtr> select_local::filterByWords(const QString& text,
                                                   const QList<BasicLocalVoPtr>& records) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return records;
    QStringList words;
    for (const QString& word : trimmed.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QString w = word.trimmed().toLower();
        if (!w.isEmpty())
            words.append(w);
    }
    QList<BasicLocalVoPtr> out;
    for (const BasicLocalVoPtr& record : records) {
        const QString name = record->vname().toLower();
        if (std::all_of(words.begin(), words.end(), [&](const QString& w) { return name.contains(w); }))
            out.append(record);
    }
    return out;
}

select_local::ActionRows select_local::actionRows(bool canCreate, bool canEdit, const QString& text,
                                                  const BasicLocalVoPtr& chosen, bool multiple) {
    ActionRows rows;
    if (text.isEmpty())
        return rows;
    const BasicLocalVoPtr record = multiple ? BasicLocalVoPtr() : chosen;
    const bool showsChosen = record && record->vname() == text;
    rows.create = canCreate && !showsChosen;
    rows.edit = canEdit && showsChosen;
    return rows;
}

// ---- SelectLocal -----------------------------------------------------------------------

SelectLocal::SelectLocal(SelectLocalConfig config, QWidget* parent)
    : SelectLocal(std::move(config), AppClock::system(), parent) {}

SelectLocal::SelectLocal(SelectLocalConfig config, AppClock& clock, QWidget* parent)
    : QWidget(parent), _config(std::move(config)), _clock(clock) {
    setObjectName(QStringLiteral("selectLocal"));
    // The mode is settled once: later rebuilds cannot switch it.
    _multiple = _config.onMultiChanged && !_config.onChanged;
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    _prefixHost = new QWidget(this);
    new QHBoxLayout(_prefixHost);
    _prefixHost->layout()->setContentsMargins(0, 0, 6, 0);
    row->addWidget(_prefixHost, 0, Qt::AlignTop);
    init();
    _box = new SelectBox(boxConfig(), _clock, this);
    row->addWidget(_box, 1);
    connect(_box->lineEdit(), &QLineEdit::textChanged, this,
            [this](const QString& text) { onTextChanged(text); });
    if (_config.showSubmitButton) {
        _submit = new QPushButton(QString(QChar(0xE821)), this);  // code point 59425 of the icon font
        _submit->setObjectName(QStringLiteral("selectLocalSubmit"));
        _submit->setToolTip(QStringLiteral("查询"));
        _submit->setFixedSize(34, 34);
        _submit->setStyleSheet(
            QStringLiteral("QPushButton { border: 1px solid #D1D5DB; border-top-right-radius: 4px;"
                           " border-bottom-right-radius: 4px; background: white; font-family: Qum; }"));
        connect(_submit, &QPushButton::clicked, this, [this] {
            if (!_multiple)
                _selected.reset();
            tryTextSubmit(text());
        });
        row->addWidget(_submit, 0, Qt::AlignTop);
    }
    setFieldText(_multiple ? QString() : (_selected ? _selected->vname() : _config.text.value_or(QString())));
    _lastText = text();
    if (_config.prefix)
        _prefixHost->layout()->addWidget(_config.prefix(_prefixHost));
    _prefixHost->setVisible(static_cast<bool>(_config.prefix));
    if (_config.notifyInitial) {
        if (_multiple && _config.onMultiChanged)
            _config.onMultiChanged(_selectedList);
        else if (!_multiple && _config.onChanged)
            _config.onChanged(_selected);
    }
}

SelectLocal::~SelectLocal() = default;

void SelectLocal::init() {
    if (_multiple) {
        _selectedList = resolveMultiple();
        return;
    }
    if (_config.onChanged && (_config.valueVo || _config.value))
        _selected = resolveSingle();
}

BasicLocalVoPtr SelectLocal::resolveSingle() const {
    if (_config.valueVo)
        return _config.valueVo;
    if (!_config.value || !_config.localBLoC)
        return {};
    return _config.localBLoC->get(*_config.value);
}

QList<BasicLocalVoPtr> SelectLocal::resolveMultiple() const {
    QList<BasicLocalVoPtr> out;
    if (!_config.values)
        return out;
    for (const QString& id : *_config.values) {
        BasicLocalVoPtr record = _config.localBLoC ? _config.localBLoC->get(id) : BasicLocalVoPtr();
        out.append(record ? record : BasicLocalVoPtr(std::make_shared<NullBasicLocalVo>(id)));
    }
    return out;
}

QString SelectLocal::text() const {
    return _box ? _box->text() : QString();
}

void SelectLocal::setFieldText(const QString& text) {
    if (_box)
        _box->setText(text);
}

SelectBoxConfig SelectLocal::boxConfig() {
    SelectBoxConfig c;
    c.itemsBuilder = [this] { return initItems(); };
    c.sorter = [this](const QString& text, const QList<SelectBoxItem>& items) {
        return sortItems(text, items);
    };
    if (_config.onCreate || _config.onEdit || _config.onMore)
        c.controlItems = [this] { return controlItems(); };
    c.multiple = _multiple;
    if (_multiple) {
        for (const BasicLocalVoPtr& record : _selectedList)
            c.values.append(QVariant::fromValue(record));
        c.tagLabel = [](const QVariant& value) {
            const BasicLocalVoPtr record = selectLocalRecordOf(value);
            return record ? record->vname() : QString();
        };
        c.onValueDeleted = [this](const QVariant& value) { onTagRemoved(value); };
        c.maxTags = _config.maxTags;
    }
    c.editable = true;
    c.placeholder = _config.placeholder;
    if (_config.clearable && !text().isEmpty()) {
        c.suffix = [this](QWidget* parent) {
            auto* icon = new CloseIcon([this] { onClear(); }, false, parent);
            icon->setObjectName(QStringLiteral("selectLocalClear"));
            return icon;
        };
    }
    c.clearButtonEnabled = false;
    c.showWhenEmpty = !_config.onTextSubmit;
    c.maxItems = 40;
    c.itemHeight = 42;
    if (_config.isRequired) {
        c.validator = requiredFieldError;
        c.autovalidateMode = AutovalidateMode::onUserInteraction;
    }
    c.enabled = _config.enabled;
    c.onSelected = [this](const SelectBoxItem& item) { onPicked(item); };
    c.onOverlayVisibilityChanged = [this](bool open) { onListVisibility(open); };
    return c;
}

void SelectLocal::rebuildBox() {
    if (_box)
        _box->setConfig(boxConfig());
}

QList<BasicLocalVoPtr> SelectLocal::listedRecords() const {
    QList<BasicLocalVoPtr> source;
    if (_config.items)
        source = *_config.items;
    else if (_config.localBLoC)
        source = _config.localBLoC->valuesEnabled();
    if (!_config.voTest)
        return source;
    QList<BasicLocalVoPtr> out;
    for (const BasicLocalVoPtr& record : source)
        if (record && _config.voTest(*record))
            out.append(record);
    return out;
}

bool SelectLocal::isLimited(const BasicLocalVo& record) const {
    if (_multiple)
        return std::any_of(_selectedList.begin(), _selectedList.end(),
                           [&](const BasicLocalVoPtr& s) { return s && s->id == record.id; });
    return _selected && _selected->id == record.id;
}

QList<SelectBoxItem> SelectLocal::initItems() const {
    QList<SelectBoxItem> items;
    for (const BasicLocalVoPtr& record : listedRecords()) {
        SelectBoxItem item(QVariant::fromValue(record), record->vname());
        if (_config.itemBuilder) {
            auto builder = _config.itemBuilder;
            item.child = [builder, record](QWidget* parent) -> QWidget* {
                if (QWidget* view = builder(parent, record))
                    return view;
                return new QLabel(record->vname(), parent);
            };
        }
        item.selected = isLimited(*record);
        items.append(item);
    }
    return items;
}

QList<SelectBoxItem> SelectLocal::sortItems(const QString& text, const QList<SelectBoxItem>& items) {
    // The first sort of an opened list shows everything when the field shows the choice.
    const bool justOpened = std::exchange(_justOpened, false);
    if (justOpened && _selected && !_multiple && _selected->vname() == text)
        return items;
    QList<BasicLocalVoPtr> records;
    for (const SelectBoxItem& item : items)
        if (item.value)
            records.append(selectLocalRecordOf(*item.value));
    const QList<BasicLocalVoPtr> kept = select_local::filterByWords(text, records);
    QList<SelectBoxItem> out;
    int next = 0;
    for (const SelectBoxItem& item : items) {
        if (next < kept.size() && item.value && selectLocalRecordOf(*item.value) == kept[next]) {
            out.append(item);
            ++next;
        }
    }
    return out;
}

std::function<bool()> SelectLocal::captureSelectionRequest() {
    std::function<bool()> control = _box->controlState()->captureControlRequest();
    QPointer<SelectLocal> self(this);
    const std::optional<QString> value = _config.value;
    const std::optional<QStringList> values = _config.values;
    LocalBLoC* dictionary = _config.localBLoC;
    return [self, control, value, values, dictionary] {
        return self && control() && self->_config.enabled && self->_config.value == value &&
               self->_config.localBLoC == dictionary && self->_config.values == values;
    };
}

QList<SelectBoxItem> SelectLocal::controlItems() {
    QList<SelectBoxItem> rows;
    const QString typed = text();
    const select_local::ActionRows plan = select_local::actionRows(
        static_cast<bool>(_config.onCreate), static_cast<bool>(_config.onEdit) && !_multiple, typed,
        _selected, _multiple);
    QPointer<SelectLocal> self(this);
    if (plan.create) {
        SelectBoxItem item(std::nullopt, QStringLiteral("创建"));
        const QString line = QStringLiteral("创建 \"%1\"").arg(typed);
        item.child = [line](QWidget* parent) { return selectLocalActionLine(parent, line); };
        item.action = [self](QString typed) -> QCoro::Task<std::optional<SelectBoxActionResult>> {
            if (!self || typed.isEmpty())
                co_return std::nullopt;
            std::function<bool()> current = self->captureSelectionRequest();
            auto create = self->_config.onCreate;
            auto voTest = self->_config.voTest;
            BasicLocalVoPtr record = co_await create(typed);
            if (!record || !current() || (voTest && !voTest(*record)))
                co_return std::nullopt;
            co_return SelectBoxActionResult{QVariant::fromValue(record), record->vname()};
        };
        rows.append(item);
    }
    if (plan.edit) {
        SelectBoxItem item(std::nullopt, QStringLiteral("修改"));
        const QString line = QStringLiteral("修改\"%1\"").arg(typed);
        item.child = [line](QWidget* parent) { return selectLocalActionLine(parent, line); };
        item.action = [self](QString) -> QCoro::Task<std::optional<SelectBoxActionResult>> {
            if (!self || !self->_selected)
                co_return std::nullopt;
            std::function<bool()> current = self->captureSelectionRequest();
            const BasicLocalVoPtr chosen = self->_selected;
            auto edit = self->_config.onEdit;
            auto voTest = self->_config.voTest;
            BasicLocalVoPtr record = co_await edit(chosen);
            if (!record || !current() || !self || self->_selected != chosen || (voTest && !voTest(*record)))
                co_return std::nullopt;
            co_return SelectBoxActionResult{QVariant::fromValue(record), record->vname()};
        };
        rows.append(item);
    }
    if (_config.onMore) {
        SelectBoxItem item(std::nullopt, QStringLiteral("查看更多"));
        item.child = [](QWidget* parent) {
            return selectLocalActionLine(parent, QStringLiteral("查看更多"));
        };
        item.action = [self](QString) -> QCoro::Task<std::optional<SelectBoxActionResult>> {
            if (self && self->_config.onMore)
                self->_config.onMore();
            co_return std::nullopt;
        };
        rows.append(item);
    }
    return rows;
}

void SelectLocal::onPicked(const SelectBoxItem& item) {
    if (!item.value)
        return;
    const BasicLocalVoPtr record = selectLocalRecordOf(*item.value);
    if (!record)
        return;
    if (_multiple) {
        auto it = std::find_if(_selectedList.begin(), _selectedList.end(),
                               [&](const BasicLocalVoPtr& s) { return selectLocalSameId(s, record); });
        if (it != _selectedList.end())
            _selectedList.erase(it);
        else
            _selectedList.append(record);
        rebuildBox();
        if (_config.onMultiChanged)
            _config.onMultiChanged(_selectedList);
        return;
    }
    _selected = record;
    rebuildBox();
    if (_config.onChanged)
        _config.onChanged(record);
}

void SelectLocal::onTagRemoved(const QVariant& value) {
    const BasicLocalVoPtr record = selectLocalRecordOf(value);
    auto it = std::find(_selectedList.begin(), _selectedList.end(), record);
    if (it == _selectedList.end())
        return;
    _selectedList.erase(it);
    rebuildBox();
    if (_config.onMultiChanged)
        _config.onMultiChanged(_selectedList);
}

void SelectLocal::onClear() {
    _box->lineEdit()->clearFocus();
    setFieldText(QString());
    _selected.reset();
    _selectedList.clear();
    rebuildBox();
    if (_multiple) {
        if (_config.onMultiChanged)
            _config.onMultiChanged(_selectedList);
    } else if (_config.onChanged) {
        _config.onChanged(BasicLocalVoPtr());
    }
}

void SelectLocal::tryTextSubmit(const QString& text) {
    if (_hasSubmitted && text == _lastSubmitted)
        return;
    _hasSubmitted = true;
    _lastSubmitted = text;
    if (_config.onTextSubmit)
        _config.onTextSubmit(text);
}

void SelectLocal::onTextChanged(const QString& text) {
    const bool emptinessChanged = text.isEmpty() != _lastText.isEmpty();
    _lastText = text;
    if (_config.onTextSubmit && _selected && _selected->vname() != text)
        _selected.reset();
    // The clear icon follows whether the field holds text.
    if (emptinessChanged && _config.clearable)
        rebuildBox();
}

void SelectLocal::onListVisibility(bool open) {
    if (open)
        return;
    _justOpened = true;
    if (!_multiple && _selected) {
        if (text() != _selected->vname())
            setFieldText(_selected->vname());
        return;
    }
    if (!_config.onTextSubmit)
        setFieldText(QString());
    else
        tryTextSubmit(text());
}

void SelectLocal::setConfig(SelectLocalConfig config) {
    const SelectLocalConfig old = std::move(_config);
    _config = std::move(config);
    QPointer<SelectLocal> self(this);
    if (_multiple) {
        if (_config.values && _config.values != old.values)
            _selectedList = resolveMultiple();
        if (!_selectedList.isEmpty() && _config.voTest) {
            const qsizetype before = _selectedList.size();
            _selectedList.removeIf([this](const BasicLocalVoPtr& r) { return !r || !_config.voTest(*r); });
            if (_selectedList.size() != before) {
                QMetaObject::invokeMethod(
                    this,
                    [self] {
                        if (self && self->_config.onMultiChanged)
                            self->_config.onMultiChanged(self->_selectedList);
                    },
                    Qt::QueuedConnection);
            }
        }
    } else {
        const bool sameVo = _config.valueVo == old.valueVo;
        const bool sameId = _selected ? _config.value == _selected->id : !_config.value.has_value();
        if (!(sameVo && sameId)) {
            _selected = resolveSingle();
            QMetaObject::invokeMethod(
                this,
                [self] {
                    if (!self)
                        return;
                    const QString name = self->_selected ? self->_selected->vname() : QString();
                    if (self->text() != name)
                        self->setFieldText(name);
                },
                Qt::QueuedConnection);
        }
        if (_config.onTextSubmit && _config.text && *_config.text != text() && !_selected)
            setFieldText(*_config.text);
        if (_selected && _config.voTest && !_config.voTest(*_selected)) {
            _selected.reset();
            QMetaObject::invokeMethod(
                this,
                [self] {
                    if (!self)
                        return;
                    if (self->_config.onChanged)
                        self->_config.onChanged(BasicLocalVoPtr());
                    self->setFieldText(QString());
                },
                Qt::QueuedConnection);
        }
    }
    QLayout* prefix = _prefixHost->layout();
    while (QLayoutItem* it = prefix->takeAt(0)) {
        delete it->widget();
        delete it;
    }
    if (_config.prefix)
        prefix->addWidget(_config.prefix(_prefixHost));
    _prefixHost->setVisible(static_cast<bool>(_config.prefix));
    rebuildBox();
}

// ---- LocalVoBuilder --------------------------------------------------------------------

LocalVoBuilder::LocalVoBuilder(std::optional<QString> id, QString ns, Builder builder, QWidget* parent)
    : QWidget(parent), _id(std::move(id)), _ns(std::move(ns)), _builder(std::move(builder)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (LocalBLoC* dictionary = BlocProvider::of(this).local(_ns)) {
        connect(dictionary, &LocalBLoC::changed, this, [this](const BasicLocalVoPtr& record) {
            if (record && _id && record->id == _id)
                rebuild();
        });
    }
    rebuild();
}

void LocalVoBuilder::setId(std::optional<QString> id) {
    if (id == _id)
        return;
    _id = std::move(id);
    rebuild();
}

void LocalVoBuilder::rebuild() {
    BlocProvider& provider = BlocProvider::of(this);
    LocalBLoC* dictionary = provider.local(_ns);
    BasicLocalVoPtr record;
    if (_id && dictionary) {
        record = dictionary->get(*_id);
        if (!record)
            provider.session().requestHistorical(_ns, *_id);
    }
    delete _content.data();
    _content = _builder(this, record);
    if (_content)
        layout()->addWidget(_content);
}
