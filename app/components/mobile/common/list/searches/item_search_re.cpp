#include "components/mobile/common/list/searches/item_search_re.h"

#include "components/common/search_data/search_data_holder.h"
#include "components/desktop/basic/show_basic.h"
#include "components/mobile/common/list/app_list_scaffold.h"
#include "components/mobile/common/search_display_style.h"
#include "model/biz/item_vo.h"
#include "state/bloc_provider.h"
#include "state/local_bloc.h"
#include "state/user_detail_bloc.h"
#include "utils/app_clock.h"
#include "utils/app_const.h"
#include "utils/app_preferences.h"
#include "utils/app_text_styles.h"
#include "utils/errors.h"
#include "utils/json_reader.h"
#include "utils/json_writer.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {
QString itemSearchName(const BasicLocalVoPtr& r) {
    return r && r->name ? *r->name : QString();
}

QWidget* itemSearchDefaultThumbnail(const QString&, const QString& title, int size) {
    auto* label = new QLabel(title.left(1));
    label->setObjectName(QStringLiteral("itemThumbnail"));
    label->setFixedSize(size, size);
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(QStringLiteral("background: #EEF0F3; color: #8A94A6; border-radius: 4px;"));
    return label;
}

// The name with the highlighted stretches in bold blue.
QString itemSearchHighlighted(const QString& name, const QList<Section>& sections) {
    QString out;
    int at = 0;
    for (const Section& s : sections) {
        out += name.mid(at, s.start - at).toHtmlEscaped();
        out += QStringLiteral("<b style=\"color:#2B85E4\">") +
               name.mid(s.start, s.end - s.start).toHtmlEscaped() + QStringLiteral("</b>");
        at = s.end;
    }
    out += name.mid(at).toHtmlEscaped();
    return out;
}
}  // namespace

QString Section::toString() const {
    return QStringLiteral("Section{start: %1, end: %2}").arg(start).arg(end);
}

QString ItemSearchHistory::key() {
    return QStringLiteral("select_item_historyts");
}

QList<HistoryObj> ItemSearchHistory::load(const AppPreferences* preferences) {
    QList<HistoryObj> out;
    if (!preferences)
        return out;
    const std::optional<QStringList> stored = preferences->getStringList(key());
    if (!stored)
        return out;
    for (const QString& text : *stored) {
        try {
            const JsonValue json = JsonReader::parse(QStringView(text));
            if (!json.isObject() || !json.toObject().value(u"text").isString())
                continue;
            const JsonValue& id = json.toObject().value(u"itemId");
            out << HistoryObj{json.toObject().value(u"text").toString(),
                              id.isString() ? std::optional<QString>(id.toString()) : std::nullopt};
        } catch (const FormatException&) {
            // The page writes only such objects; anything else is left out.
        }
    }
    return out;
}

QString ItemSearchHistory::encode(const HistoryObj& entry) {
    JsonObject o;
    o.insert(QStringLiteral("text"), entry.text);
    o.insert(QStringLiteral("itemId"), entry.itemId ? JsonValue(*entry.itemId) : JsonValue());
    return JsonWriter::write(JsonValue(std::move(o)));
}

void ItemSearchHistory::record(QList<HistoryObj>& historys, const QString& text,
                               const std::optional<QString>& itemId, AppPreferences* preferences) {
    if (text.isEmpty())
        return;
    const HistoryObj entry{text, itemId};
    historys.removeAll(entry);
    if (historys.size() >= 3)
        historys.removeFirst();
    historys.append(entry);
    if (!preferences)
        return;
    QStringList stored;
    for (const HistoryObj& h : std::as_const(historys))
        stored << encode(h);
    preferences->setStringList(key(), stored);
}

SelectItemRe::SelectItemRe(QString text, std::function<void(const VoWrap<BasicLocalVoPtr>&)> onSelect,
                           std::function<void(const QString&)> onSearchText, AppClock& clock, QWidget* parent)
    : QWidget(parent)
    , _onSelect(std::move(onSelect))
    , _onSearchText(std::move(onSearchText))
    , _clock(clock)
    , _thumbnail(itemSearchDefaultThumbnail) {
    setObjectName(QStringLiteral("selectItemRe"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(
        QStringLiteral("#selectItemRe, #selectItemRe QScrollArea,"
                       " #selectItemRe QScrollArea > QWidget > QWidget { background: white; }"));
    _historys = ItemSearchHistory::load(AppSp::hasPresf() ? &AppSp::presf() : nullptr);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(12, 8, 12, 8);
    _field = new QLineEdit(text, this);
    _field->setObjectName(QStringLiteral("selectItemField"));
    _field->setPlaceholderText(QStringLiteral("请输入产品名称"));
    _field->setFixedHeight(qRound(AppTextStyles::scale(38)));
    _field->setStyleSheet(
        QStringLiteral("QLineEdit { border: none; border-radius: 19px; background: #F2F3F5;"
                       " padding: 0 12px 0 12px; }"));
    _field->addAction(style()->standardIcon(QStyle::SP_FileDialogContentsView), QLineEdit::LeadingPosition);
    _field->installEventFilter(this);
    bar->addWidget(_field, 1);
    _clear = new QToolButton(this);
    _clear->setObjectName(QStringLiteral("selectItemClear"));
    _clear->setText(QStringLiteral("✕"));
    _clear->setAutoRaise(true);
    bar->addWidget(_clear);
    _cancel = new QPushButton(QStringLiteral("取消"), this);
    _cancel->setObjectName(QStringLiteral("selectItemCancel"));
    _cancel->setFlat(true);
    bar->addWidget(_cancel);
    column->addLayout(bar);
    column->addWidget(mobileDivider(this));
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    _body = new QWidget;
    _bodyLayout = new QVBoxLayout(_body);
    _bodyLayout->setContentsMargins(16, 8, 16, 8);
    _bodyLayout->setSpacing(0);
    scroll->setWidget(_body);
    column->addWidget(scroll, 1);

    connect(_field, &QLineEdit::textChanged, this, [this] {
        _clear->setVisible(!_field->text().isEmpty());
        _debounce = _clock.singleShot(std::chrono::milliseconds(300), [this] { doFilter(); });
    });
    connect(_clear, &QToolButton::clicked, this, [this] {
        _field->clear();
        _debounce.reset();
        doFilter();
    });
    connect(_cancel, &QPushButton::clicked, this, &SelectItemRe::close);
    _clear->setVisible(!text.isEmpty());

    BlocProvider& bloc = BlocProvider::of(parent);
    QList<BasicLocalVoPtr> all;
    if (const LocalBLoC* items = bloc.local(QStringLiteral("item")))
        all = items->getEnabledValues(bloc.userDetailBLoC().value().isPartnerAccount);
    _allItems = all;
    doFilter();
    if (parentWidget()) {
        parentWidget()->installEventFilter(this);
        setGeometry(parentWidget()->rect());
    }
    show();
    raise();
    _field->setFocus();
}

SelectItemRe::~SelectItemRe() = default;

std::optional<QStringList> SelectItemRe::keywordsOf(const QString& text) {
    if (text.isEmpty())
        return std::nullopt;
    return text.split(u' ', Qt::SkipEmptyParts);
}

bool SelectItemRe::matches(const QString& name, const QStringList& keywords) {
    const QString lower = name.toLower();
    for (const QString& keyword : keywords) {
        const QString k = keyword.trimmed().toLower();
        if (!k.isEmpty() && !lower.contains(k))
            return false;
    }
    return true;
}

QList<Section> SelectItemRe::highlightSections(const QString& name, const QStringList& keywords) {
    const QString n = name.toLower();
    QList<Section> found;
    for (const QString& keyword : keywords) {
        const QString k = keyword.toLower();
        if (k.isEmpty())
            continue;
        for (qsizetype at = n.indexOf(k); at >= 0; at = n.indexOf(k, at + k.size()))
            found << Section{static_cast<int>(at), static_cast<int>(at + k.size())};
    }
    std::stable_sort(found.begin(), found.end(),
                     [](const Section& a, const Section& b) { return a.start < b.start; });
    QList<Section> merged;
    int reached = -1;
    for (const Section& s : std::as_const(found)) {
        if (s.start > reached) {
            merged << s;
        } else {
            merged.last().end = std::max(merged.last().end, s.end);
        }
        reached = std::max(reached, s.end);
    }
    return merged;
}

void SelectItemRe::setThumbnailFactory(ThumbnailFactory factory) {
    _thumbnail = std::move(factory);
    rebuild();
}

void SelectItemRe::doFilter() {
    const QString text = _field->text();
    const bool narrow = _lastFilterText && !_lastFilterText->isEmpty() && text.contains(*_lastFilterText);
    const QList<BasicLocalVoPtr> source =
        narrow ? _matchedItems : _allItems.value_or(QList<BasicLocalVoPtr>{});
    _lastFilterText = text;
    _keywords = keywordsOf(text);
    _matchedItems.clear();
    for (const BasicLocalVoPtr& item : source)
        if (!_keywords || matches(itemSearchName(item), *_keywords))
            _matchedItems << item;
    rebuild();
}

void SelectItemRe::setMaxLen(int maxLen) {
    _maxLen = maxLen;
    rebuild();
}

void SelectItemRe::expandMore() {
    _field->clearFocus();
    setMaxLen(_maxLen + 50);
}

void SelectItemRe::rebuild() {
    clearMobileLayout(_bodyLayout);
    auto* header = new QLabel(QStringLiteral("匹配物件"), _body);
    header->setStyleSheet(QStringLiteral("font-weight: 600; padding: 8px 0;"));
    _bodyLayout->addWidget(header);
    _bodyLayout->addWidget(mobileDivider(_body));
    if (_matchedItems.isEmpty()) {
        auto* none = new QLabel(QStringLiteral("暂无匹配"), _body);
        none->setObjectName(QStringLiteral("selectItemNoMatch"));
        none->setAlignment(Qt::AlignCenter);
        none->setStyleSheet(QStringLiteral("color: #999999; padding: 16px;"));
        _bodyLayout->addWidget(none);
    }
    const int shown = static_cast<int>(std::min<qsizetype>(_maxLen, _matchedItems.size()));
    const QString host = AppConst::instance().ossDomain();
    for (int i = 0; i < shown; ++i) {
        const BasicLocalVoPtr item = _matchedItems.at(i);
        const auto itemVo = std::dynamic_pointer_cast<ItemVo>(item);
        auto* row = new MobileTapArea(_body);
        row->setObjectName(QStringLiteral("selectItemRow"));
        row->setProperty("itemId", item->id.value_or(QString()));
        if (i + 1 < shown)
            row->setStyleSheet(QStringLiteral("#selectItemRow { border-bottom: 1px solid #EEEEEE; }"));
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 8, 0, 8);
        const QString picPath = itemVo && itemVo->picPath ? *itemVo->picPath : QString();
        QWidget* thumb = _thumbnail(picPath.isEmpty() ? QString() : host + picPath, itemSearchName(item),
                                    qRound(AppTextStyles::scale(44)));
        thumb->setParent(row);
        line->addWidget(thumb);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto* name = new QLabel(row);
        name->setObjectName(QStringLiteral("selectItemName"));
        name->setTextFormat(Qt::RichText);
        name->setText(_keywords ? itemSearchHighlighted(itemSearchName(item),
                                                        highlightSections(itemSearchName(item), *_keywords))
                                : itemSearchName(item).toHtmlEscaped());
        texts->addWidget(name);
        ShowBasicOptions seriesOptions;
        seriesOptions.emptyText = QString();
        TextStyle small = AppTextStyles::style(AppTextStyles::scale(12), 400);
        small.color = QColor(0x99, 0x99, 0x99);
        seriesOptions.style = small;
        texts->addWidget(new ShowItemSeries(itemVo ? itemVo->typeId : std::nullopt, seriesOptions, row));
        line->addLayout(texts, 1);
        connect(row, &MobileTapArea::tapped, this, [this, item] {
            _field->clearFocus();
            QPointer<SelectItemRe> self(this);
            if (_onSelect)
                _onSelect(VoWrap<BasicLocalVoPtr>{item});
            if (self)
                record(itemSearchName(item), item->id);
        });
        _bodyLayout->addWidget(row);
    }
    if (_maxLen < _matchedItems.size()) {
        _bodyLayout->addWidget(mobileDivider(_body));
        auto* more = new MobileTapArea(_body);
        more->setObjectName(QStringLiteral("selectItemExpand"));
        auto* moreLine = new QHBoxLayout(more);
        moreLine->setContentsMargins(0, 10, 0, 10);
        moreLine->addStretch(1);
        auto* moreText =
            new QLabel(QStringLiteral("展开更多(%1) ▾").arg(_matchedItems.size() - _maxLen), more);
        moreText->setObjectName(QStringLiteral("selectItemExpandText"));
        moreLine->addWidget(moreText);
        moreLine->addStretch(1);
        connect(more, &MobileTapArea::tapped, this, &SelectItemRe::expandMore);
        _bodyLayout->addWidget(more);
    }
    // Search by the text itself.
    auto* free = new MobileTapArea(_body);
    free->setObjectName(QStringLiteral("selectItemFreeText"));
    auto* freeLine = new QHBoxLayout(free);
    freeLine->setContentsMargins(0, 14, 0, 14);
    auto* freeIcon = new QLabel(free);
    freeIcon->setPixmap(style()->standardIcon(QStyle::SP_FileDialogContentsView).pixmap(16, 16));
    freeLine->addWidget(freeIcon);
    auto* freeText = new QLabel(QStringLiteral(" 直接搜索：<span style=\"color:#2B85E4\">%1</span>")
                                    .arg(_field->text().toHtmlEscaped()),
                                free);
    freeText->setTextFormat(Qt::RichText);
    freeLine->addWidget(freeText, 1);
    connect(free, &MobileTapArea::tapped, this, &SelectItemRe::tapFreeText);
    _bodyLayout->addWidget(free);
    // History, newest first.
    if (!_historys.isEmpty()) {
        auto* head = new QHBoxLayout;
        auto* title = new QLabel(QStringLiteral("历史搜索"), _body);
        title->setStyleSheet(QStringLiteral("font-weight: 600; padding: 8px 0;"));
        auto* headRow = new QWidget(_body);
        head->setContentsMargins(0, 0, 0, 0);
        headRow->setLayout(head);
        head->addWidget(title);
        head->addStretch(1);
        auto* remove = new QToolButton(headRow);
        remove->setObjectName(QStringLiteral("selectItemHistoryDelete"));
        remove->setIcon(style()->standardIcon(QStyle::SP_TrashIcon));
        remove->setAutoRaise(true);
        connect(remove, &QToolButton::clicked, this, &SelectItemRe::clearHistory);
        head->addWidget(remove);
        _bodyLayout->addWidget(headRow);
        _bodyLayout->addWidget(mobileDivider(_body));
        auto* chips = new QWidget(_body);
        auto* chipsLine = new QHBoxLayout(chips);
        chipsLine->setContentsMargins(0, 8, 0, 8);
        chipsLine->setSpacing(8);
        for (int i = 0; i < _historys.size(); ++i) {
            const HistoryObj& entry = _historys.at(_historys.size() - 1 - i);
            auto* chip =
                new QPushButton((entry.itemId ? QString() : QStringLiteral("* ")) + entry.text, chips);
            chip->setObjectName(QStringLiteral("selectItemHistoryChip"));
            chip->setStyleSheet(
                QStringLiteral("QPushButton { background: #F2F3F5; border: none; border-radius: 12px;"
                               " padding: 4px 12px; }"));
            connect(chip, &QPushButton::clicked, this, [this, i] { tapHistory(i); });
            chipsLine->addWidget(chip);
        }
        chipsLine->addStretch(1);
        _bodyLayout->addWidget(chips);
    }
    _bodyLayout->addStretch(1);
}

QStringList SelectItemRe::rowTexts() const {
    QStringList out;
    for (const QLabel* label : _body->findChildren<QLabel*>(QStringLiteral("selectItemName")))
        out << label->text();
    return out;
}

QString SelectItemRe::expandText() const {
    const auto* label = _body->findChild<QLabel*>(QStringLiteral("selectItemExpandText"));
    return label ? label->text() : QString();
}

bool SelectItemRe::tapItem(const QString& id) {
    for (MobileTapArea* row : _body->findChildren<MobileTapArea*>(QStringLiteral("selectItemRow")))
        if (row->property("itemId").toString() == id) {
            Q_EMIT row->tapped();
            return true;
        }
    return false;
}

void SelectItemRe::tapFreeText() {
    const QString text = _field->text();
    QPointer<SelectItemRe> self(this);
    if (_onSearchText)
        _onSearchText(text);
    if (!self)
        return;
    close();
    record(text, std::nullopt);
}

bool SelectItemRe::tapHistory(int indexNewestFirst) {
    if (indexNewestFirst < 0 || indexNewestFirst >= _historys.size())
        return false;
    const HistoryObj entry = _historys.at(_historys.size() - 1 - indexNewestFirst);
    if (!entry.itemId) {
        QPointer<SelectItemRe> self(this);
        if (_onSearchText)
            _onSearchText(entry.text);
        if (self)
            close();
        return true;
    }
    auto item = std::make_shared<ItemVo>();
    item->name = entry.text;
    item->id = entry.itemId;
    if (_onSelect)
        _onSelect(VoWrap<BasicLocalVoPtr>{BasicLocalVoPtr(item)});
    return true;
}

void SelectItemRe::clearHistory() {
    _historys.clear();
    QMetaObject::invokeMethod(this, &SelectItemRe::rebuild, Qt::QueuedConnection);
}

void SelectItemRe::record(const QString& text, const std::optional<QString>& itemId) {
    ItemSearchHistory::record(_historys, text, itemId, AppSp::hasPresf() ? &AppSp::presf() : nullptr);
}

void SelectItemRe::close() {
    _debounce.reset();
    hide();
    deleteLater();
}

bool SelectItemRe::eventFilter(QObject* watched, QEvent* event) {
    if (watched == _field && event->type() == QEvent::MouseButtonPress && _maxLen > 3)
        setMaxLen(3);
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

ItemSearchRe::ItemSearchRe(QString itemSearchKey, QString textSearchKey, QString name,
                           AppListScaffold& appListScaffoldState, AppClock& clock, QWidget* parent)
    : QWidget(parent)
    , _itemSearchKey(std::move(itemSearchKey))
    , _textSearchKey(std::move(textSearchKey))
    , _name(std::move(name))
    , _appListScaffoldState(appListScaffoldState)
    , _clock(clock) {
    setObjectName(QStringLiteral("itemSearchRe"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    _controller = new QLineEdit(this);
    _controller->setObjectName(QStringLiteral("itemSearchField"));
    _controller->setReadOnly(true);
    _controller->setPlaceholderText(QStringLiteral("请输入产品名称"));
    _controller->setFixedHeight(qRound(AppTextStyles::scale(38)));
    _controller->setStyleSheet(
        QStringLiteral("QLineEdit { border: none; border-radius: 19px; background: #F2F3F5;"
                       " padding: 0 12px; }"));
    _controller->addAction(style()->standardIcon(QStyle::SP_FileDialogContentsView),
                           QLineEdit::LeadingPosition);
    _controller->installEventFilter(this);
    row->addWidget(_controller, 1);
    _clear = new QToolButton(this);
    _clear->setObjectName(QStringLiteral("itemSearchClear"));
    _clear->setText(QStringLiteral("✕"));
    _clear->setAutoRaise(true);
    row->addWidget(_clear);
    _refresh = new QPushButton(QStringLiteral("⟳ 刷新"), this);
    _refresh->setObjectName(QStringLiteral("itemSearchRefresh"));
    _refresh->setFlat(true);
    row->addWidget(_refresh);
    connect(_refresh, &QPushButton::clicked, this, [this] { _appListScaffoldState.startSearch(); });
    connect(_clear, &QToolButton::clicked, this, [this] {
        _controller->clear();
        _picked.reset();
        updateClear();
        doSearch();
    });
    _picked = getValue((*_appListScaffoldState.searchDataHolder())[_itemSearchKey]);
    if (_picked)
        _controller->setText(itemSearchName(_picked));
    updateClear();
}

BasicLocalVoPtr ItemSearchRe::getValue(const SearchVoPtr& condition) const {
    if (!condition)
        return nullptr;
    if (const auto* item = std::any_cast<std::shared_ptr<BasicLocalVo>>(&condition->rawValue());
        item && *item)
        return *item;
    if (!condition->value().isString())
        return nullptr;
    const QString stored = condition->value().toString();
    const QString id = stored.startsWith(QStringLiteral("$$")) ? stored.mid(2) : stored;
    if (const LocalBLoC* items = _appListScaffoldState.blocProvider().local(QStringLiteral("item")))
        if (BasicLocalVoPtr item = items->get(id))
            return item;
    auto placeholder = std::make_shared<ItemVo>();
    placeholder->id = stored;
    return placeholder;
}

void ItemSearchRe::updateClear() {
    _clear->setVisible(!_controller->text().isEmpty());
}

SelectItemRe* ItemSearchRe::openPage() {
    if (_page)
        return _page;
    auto onSelect = [this](const VoWrap<BasicLocalVoPtr>& wrap) {
        if (_page)
            _page->close();
        _picked = wrap.vo ? *wrap.vo : nullptr;
        _controller->setText(_picked ? _picked->vname() : QString());
        updateClear();
        doSearch();
    };
    auto onSearchText = [this](const QString& text) {
        _picked.reset();
        _controller->setText(text);
        updateClear();
        doSearch();
    };
    _page = new SelectItemRe(_controller->text(), onSelect, onSearchText, _clock, window());
    return _page;
}

void ItemSearchRe::doSearch() {
    SearchDataHolder& holder = *_appListScaffoldState.searchDataHolder();
    if (_picked) {
        holder.add(std::make_shared<LocalItemSearchVo>(_itemSearchKey, _picked), _textSearchKey);
        _appListScaffoldState.startSearch();
        return;
    }
    const QString text = _controller->text();
    if (!text.isEmpty()) {
        holder.add(std::make_shared<ValueSearchVo>(_textSearchKey, _name, text, false), _itemSearchKey);
        _appListScaffoldState.startSearch(false);
        return;
    }
    holder.remove(_textSearchKey);
    holder.remove(_itemSearchKey);
    _appListScaffoldState.startSearch();
}

bool ItemSearchRe::eventFilter(QObject* watched, QEvent* event) {
    if (watched == _controller && event->type() == QEvent::MouseButtonRelease)
        openPage();
    return QWidget::eventFilter(watched, event);
}
