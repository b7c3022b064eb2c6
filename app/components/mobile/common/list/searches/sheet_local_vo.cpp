#include "components/mobile/common/list/searches/sheet_local_vo.h"

#include "components/mobile/common/list/searches/sheet_common_bottom.h"
#include "components/mobile/common/my_modal_bottom_sheet.h"
#include "components/mobile/common/search_display_style.h"
#include "state/bloc_provider.h"
#include "state/local_bloc.h"
#include "utils/app_text_styles.h"
#include "utils/theme_provider.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
QString sheetLocalVoName(const BasicLocalVoPtr& record) {
    return record && record->name ? *record->name : QString();
}
QString sheetLocalVoId(const BasicLocalVoPtr& record) {
    return record && record->id ? *record->id : QString();
}

QLabel* sheetLocalVoGreyText(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, mobile_list_colors::lightGrey());
    label->setPalette(palette);
    return label;
}
}  // namespace

SheetLocalVo::SheetLocalVo(SheetLocalVoConfig config, QWidget* parent)
    : QWidget(parent), _config(std::move(config)) {
    setObjectName(QStringLiteral("sheetLocalVo"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(
        QStringLiteral("#sheetLocalVo { background: white; border-top-left-radius: 10px;"
                       " border-top-right-radius: 10px; }"));
    if (_config.multiple)
        _selectedList = _config.values.value_or(QList<BasicLocalVoPtr>{});
    else if (_config.value && _config.value->id)
        _selectedList = {_config.value};

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 6, 0, 0);
    column->setSpacing(0);
    // Filter row.
    auto* filterRow = new QHBoxLayout;
    filterRow->setContentsMargins(16, 4, 16, 4);
    filterRow->addWidget(new QLabel(QStringLiteral("名称搜索："), this));
    _filterField = new QLineEdit(this);
    _filterField->setObjectName(QStringLiteral("sheetLocalVoFilter"));
    _filterField->setPlaceholderText(QStringLiteral("输入") + _config.title + QStringLiteral("名称"));
    _filterField->setFrame(false);
    _filterField->setStyleSheet(
        QStringLiteral("QLineEdit { color: black; font-weight: 300; background: transparent; }"));
    filterRow->addWidget(_filterField, 1);
    column->addLayout(filterRow);
    column->addWidget(mobileDivider(this));
    // Picked strip.
    auto* strip = new QWidget(this);
    strip->setFixedHeight(qRound(AppTextStyles::scale(46)));
    auto* stripRow = new QHBoxLayout(strip);
    stripRow->setContentsMargins(16, 0, 16, 0);
    stripRow->addWidget(new QLabel(QStringLiteral("已选："), strip));
    auto* picksScroll = new QScrollArea(strip);
    picksScroll->setFrameShape(QFrame::NoFrame);
    picksScroll->setWidgetResizable(true);
    picksScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    picksScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    _picks = new QWidget;
    _picks->setObjectName(QStringLiteral("sheetLocalVoPicks"));
    _picksLayout = new QHBoxLayout(_picks);
    _picksLayout->setContentsMargins(0, 0, 0, 0);
    _picksLayout->setSpacing(6);
    picksScroll->setWidget(_picks);
    stripRow->addWidget(picksScroll, 1);
    column->addWidget(strip);
    column->addWidget(mobileDivider(this));
    // Record list.
    _listArea = new QScrollArea(this);
    _listArea->setObjectName(QStringLiteral("sheetLocalVoList"));
    _listArea->setFrameShape(QFrame::NoFrame);
    _listArea->setWidgetResizable(true);
    _list = new QWidget;
    _listLayout = new QVBoxLayout(_list);
    _listLayout->setContentsMargins(0, 0, 0, 0);
    _listLayout->setSpacing(0);
    _listArea->setWidget(_list);
    column->addWidget(_listArea, 1);
    column->addWidget(mobileDivider(this));
    column->addWidget(new SheetCommonBottom(
        2, 1, QStringLiteral("重  置"), QStringLiteral("确  定"), [this] { reset(); }, [this] { confirm(); },
        this));

    connect(_filterField, &QLineEdit::textChanged, this, [this](const QString& text) {
        _filterText = text;
        doFilter();
    });
    connect(_listArea->verticalScrollBar(), &QScrollBar::valueChanged, this, &SheetLocalVo::onScrolled);

    // The records are read once per opening.
    QList<BasicLocalVoPtr> all;
    if (LocalBLoC* dictionary = BlocProvider::of(parent).local(_config.ns))
        for (const BasicLocalVoPtr& record : dictionary->valuesEnabled())
            if (!_config.voTest || _config.voTest(record))
                all << record;
    _allValues = all;
    rebuildPicks();
    doFilter();
}

QList<BasicLocalVoPtr> SheetLocalVo::filterByName(const QList<BasicLocalVoPtr>& records,
                                                  const std::optional<QString>& text) {
    if (!text || text->isEmpty())
        return records;
    QList<BasicLocalVoPtr> out;
    for (const BasicLocalVoPtr& record : records)
        if (record->name && record->name->contains(*text, Qt::CaseSensitive))
            out << record;
    return out;
}

void SheetLocalVo::doFilter() {
    _filteredValues = filterByName(_allValues.value_or(QList<BasicLocalVoPtr>{}), _filterText);
    rebuildList();
}

bool SheetLocalVo::isSelected(const BasicLocalVoPtr& record) const {
    const QString id = sheetLocalVoId(record);
    return std::any_of(_selectedList.begin(), _selectedList.end(),
                       [&](const BasicLocalVoPtr& r) { return sheetLocalVoId(r) == id; });
}

void SheetLocalVo::rebuildList() {
    clearMobileLayout(_listLayout);
    if (_filteredValues.isEmpty()) {
        QLabel* empty = sheetLocalVoGreyText(QStringLiteral("暂无数据"), _list);
        empty->setObjectName(QStringLiteral("sheetEmptyText"));
        empty->setAlignment(Qt::AlignCenter);
        empty->setMinimumHeight(qRound((window() ? window()->height() : 600) * 0.3));
        _listLayout->addWidget(empty);
        _listLayout->addStretch(1);
        return;
    }
    const qsizetype count = std::min<qsizetype>(_filteredValues.size(), _shownCount);
    for (qsizetype i = 0; i < count; ++i) {
        const BasicLocalVoPtr record = _filteredValues.at(i);
        const bool picked = isSelected(record);
        auto* row = new MobileTapArea(_list);
        row->setObjectName(QStringLiteral("sheetLocalVoRow"));
        row->setProperty("recordId", sheetLocalVoId(record));
        row->setMinimumHeight(48);
        row->setStyleSheet(picked ? QStringLiteral("#sheetLocalVoRow { border-right: 4px solid #2B85E4; }")
                                  : QString());
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(16, 6, 12, 6);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto* name = new QLabel(sheetLocalVoName(record), row);
        name->setObjectName(QStringLiteral("sheetLocalVoRowName"));
        name->setStyleSheet(picked ? QStringLiteral("color: #2B85E4;") : QStringLiteral("color: black;"));
        texts->addWidget(name);
        if (_config.itemSubtitleBuilder) {
            const QString subtitle = _config.itemSubtitleBuilder(record);
            if (!subtitle.isEmpty()) {
                auto* second = new QLabel(subtitle, row);
                second->setObjectName(QStringLiteral("sheetLocalVoRowSubtitle"));
                const bool highlighted =
                    _config.itemSubtitleHighlightedBuilder && _config.itemSubtitleHighlightedBuilder(record);
                second->setStyleSheet(
                    QStringLiteral("font-size: 12px; color: %1;")
                        .arg(highlighted ? QStringLiteral("#2B85E4") : QStringLiteral("#999999")));
                texts->addWidget(second);
            }
        }
        line->addLayout(texts, 1);
        if (picked) {
            auto* check = new QLabel(QStringLiteral("✓"), row);
            check->setObjectName(QStringLiteral("sheetLocalVoCheck"));
            check->setStyleSheet(QStringLiteral("color: #2B85E4; font-weight: bold;"));
            line->addWidget(check);
        }
        connect(row, &MobileTapArea::tapped, this, [this, record] {
            if (_config.multiple) {
                if (isSelected(record))
                    removePick(sheetLocalVoId(record));
                else {
                    _selectedList << record;
                    rebuildPicks();
                    rebuildList();
                }
                return;
            }
            _selectedList = {record};
            close(std::any(VoWrap<BasicLocalVoPtr>{record}));
        });
        _listLayout->addWidget(row);
        _listLayout->addWidget(mobileDivider(_list));
    }
    _listLayout->addStretch(1);
}

void SheetLocalVo::rebuildPicks() {
    clearMobileLayout(_picksLayout);
    if (_selectedList.isEmpty()) {
        QLabel* none = sheetLocalVoGreyText(QStringLiteral("暂无选取"), _picks);
        none->setObjectName(QStringLiteral("sheetLocalVoNoPick"));
        _picksLayout->addWidget(none);
    }
    for (const BasicLocalVoPtr& record : std::as_const(_selectedList)) {
        auto* chip = new QFrame(_picks);
        chip->setObjectName(QStringLiteral("sheetLocalVoChip"));
        chip->setStyleSheet(
            QStringLiteral("#sheetLocalVoChip { background: #EEF4FC; border-radius: 12px; }"));
        auto* chipRow = new QHBoxLayout(chip);
        chipRow->setContentsMargins(8, 2, 2, 2);
        chipRow->addWidget(new QLabel(sheetLocalVoName(record), chip));
        auto* remove = new QToolButton(chip);
        remove->setObjectName(QStringLiteral("sheetLocalVoChipDelete"));
        remove->setText(QStringLiteral("✕"));
        remove->setAutoRaise(true);
        const QString id = sheetLocalVoId(record);
        connect(remove, &QToolButton::clicked, this, [this, id] {
            QMetaObject::invokeMethod(
                this, [this, id] { removePick(id); }, Qt::QueuedConnection);
        });
        chipRow->addWidget(remove);
        _picksLayout->addWidget(chip);
    }
    _picksLayout->addStretch(1);
}

void SheetLocalVo::removePick(const QString& id) {
    _selectedList.removeIf([&](const BasicLocalVoPtr& r) { return sheetLocalVoId(r) == id; });
    rebuildPicks();
    rebuildList();
}

void SheetLocalVo::onScrolled(int value) {
    if (value >= _listArea->verticalScrollBar()->maximum() - 10 && _shownCount < _filteredValues.size()) {
        _shownCount += 10;
        rebuildList();
    }
}

QStringList SheetLocalVo::rowNames() const {
    QStringList names;
    for (const QLabel* label : _list->findChildren<QLabel*>(QStringLiteral("sheetLocalVoRowName")))
        names << label->text();
    return names;
}

bool SheetLocalVo::tapRow(const QString& id) {
    for (MobileTapArea* row : _list->findChildren<MobileTapArea*>(QStringLiteral("sheetLocalVoRow")))
        if (row->property("recordId").toString() == id) {
            Q_EMIT row->tapped();
            return true;
        }
    return false;
}

void SheetLocalVo::reset() {
    if (_config.multiple)
        close(std::any(QList<BasicLocalVoPtr>{}));
    else
        close(std::any(VoWrap<BasicLocalVoPtr>{}));
}

void SheetLocalVo::confirm() {
    if (_config.multiple)
        close(std::any(_selectedList));
    else
        close(std::any(_selectedList.isEmpty() ? VoWrap<BasicLocalVoPtr>{}
                                               : VoWrap<BasicLocalVoPtr>{_selectedList.last()}));
}

void SheetLocalVo::close(std::any result) {
    _answer = result;
    if (ModalBottomSheetRoute* route = ModalBottomSheetRoute::of(this))
        route->pop(std::move(result));
}
