#include "components/mobile/common/list/searches/month_search.h"

#include "components/common/search_data/search_data_holder.h"
#include "components/mobile/common/list/app_list_scaffold.h"
#include "components/mobile/common/list/searches/sheet_common_bottom.h"
#include "components/mobile/common/my_modal_bottom_sheet.h"
#include "components/mobile/common/search_display_style.h"
#include "utils/app_clock.h"
#include "utils/app_text_styles.h"
#include "utils/detached_task.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>

namespace {
constexpr int kSheetMonthNumFirstYear = 2000;
constexpr int kSheetMonthNumLastYear = 2100;

int sheetMonthNumRowHeight() {
    return qRound(AppTextStyles::scale(50));
}

QScrollArea* sheetMonthNumList(QWidget* parent, QVBoxLayout** rows) {
    auto* area = new QScrollArea(parent);
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* list = new QWidget;
    *rows = new QVBoxLayout(list);
    (*rows)->setContentsMargins(0, 0, 0, 0);
    (*rows)->setSpacing(0);
    area->setWidget(list);
    return area;
}

// A year or month row: its text, blue with a bar on the right edge when selected.
MobileTapArea* sheetMonthNumRow(const QString& name, const QString& text, bool selected,
                                Qt::Alignment alignment, QWidget* parent) {
    auto* row = new MobileTapArea(parent);
    row->setObjectName(name);
    row->setFixedHeight(sheetMonthNumRowHeight());
    row->setProperty("selectedRow", selected);
    row->setStyleSheet(selected ? QStringLiteral("#%1 { border-right: 3px solid #2B85E4; }").arg(name)
                                : QString());
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(12, 0, 12, 0);
    auto* label = new QLabel(text, row);
    label->setObjectName(name + QStringLiteral("Text"));
    label->setStyleSheet(selected ? QStringLiteral("color: #2B85E4;") : QString());
    if (alignment & (Qt::AlignRight | Qt::AlignHCenter))
        line->addStretch(1);
    line->addWidget(label);
    if (alignment & Qt::AlignHCenter)
        line->addStretch(1);
    return row;
}
}  // namespace

int ScrollUtils::jumpOffset(int index, int itemExtent, int maxExtent) {
    return std::min(std::max(index - 3, 0) * itemExtent, maxExtent);
}

std::unique_ptr<AppTimer> ScrollUtils::jumpTo(QScrollBar* bar, int index, int itemExtent, AppClock& clock) {
    QPointer<QScrollBar> guarded(bar);
    return clock.singleShot(std::chrono::milliseconds(100), [guarded, index, itemExtent] {
        if (!guarded)
            return;
        guarded->setValue(jumpOffset(index, itemExtent, guarded->maximum()));
    });
}

SheetMonthNum::SheetMonthNum(std::optional<int> initialMonth,
                             std::function<void(std::optional<int>)> onSelected, AppClock& clock,
                             QWidget* parent)
    : QWidget(parent), _onSelected(std::move(onSelected)), _clock(clock) {
    setObjectName(QStringLiteral("sheetMonthNum"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(
        QStringLiteral("#sheetMonthNum { background: white; border-top-left-radius: 10px;"
                       " border-top-right-radius: 10px; }"
                       " #sheetMonthNum QScrollArea, #sheetMonthNum QScrollArea > QWidget > QWidget"
                       " { background: white; }"));
    const QDate today = _clock.now().date();
    _current = today.year() * 100 + today.month();
    const int a = initialMonth.value_or(_current);
    _selected = a;
    _year = a / 100;
    _month = ((a % 100) + 100) % 100;
    _years = yearsAround(_year, today.year());

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* headerRow = new QHBoxLayout;
    headerRow->setContentsMargins(16, 14, 16, 14);
    _header = new QLabel(this);
    _header->setObjectName(QStringLiteral("sheetMonthHeader"));
    _header->setTextFormat(Qt::RichText);
    headerRow->addWidget(_header);
    headerRow->addStretch(1);
    _now = new QLabel(QStringLiteral("当前：") + monthText(_current), this);
    _now->setObjectName(QStringLiteral("sheetMonthNow"));
    _now->setStyleSheet(QStringLiteral("color: #999999; font-size: 12px;"));
    headerRow->addWidget(_now);
    column->addLayout(headerRow);
    column->addWidget(mobileDivider(this));
    auto* lists = new QHBoxLayout;
    lists->setContentsMargins(0, 0, 0, 0);
    lists->setSpacing(0);
    _yearArea = sheetMonthNumList(this, &_yearRows);
    _yearArea->setObjectName(QStringLiteral("sheetMonthYears"));
    _monthArea = sheetMonthNumList(this, &_monthRows);
    _monthArea->setObjectName(QStringLiteral("sheetMonthMonths"));
    lists->addWidget(_yearArea, 1);
    lists->addWidget(_monthArea, 2);
    column->addLayout(lists, 1);
    column->addWidget(mobileDivider(this));
    column->addWidget(new SheetCommonBottom(
        1, 2, QStringLiteral("重  置"), QStringLiteral("确  定"), [this] { reset(); }, [this] { confirm(); },
        this));
    rebuild();
    // Once laid out, the selected year and month stand fourth from the top.
    if (const auto index = _years.indexOf(*_year); index >= 0)
        _yearJump = ScrollUtils::jumpTo(_yearArea->verticalScrollBar(), static_cast<int>(index),
                                        sheetMonthNumRowHeight(), _clock);
    _monthJump = ScrollUtils::jumpTo(_monthArea->verticalScrollBar(), std::max(0, *_month - 1),
                                     sheetMonthNumRowHeight(), _clock);
}

SheetMonthNum::~SheetMonthNum() = default;

QString SheetMonthNum::monthText(int month) {
    return QStringLiteral("%1-%2")
        .arg(month / 100, 4, 10, QLatin1Char('0'))
        .arg(month % 100, 2, 10, QLatin1Char('0'));
}

QList<int> SheetMonthNum::yearsAround(std::optional<int> selectedYear, int currentYear) {
    int first = std::min(kSheetMonthNumFirstYear, currentYear);
    int last = std::max(kSheetMonthNumLastYear, currentYear);
    if (selectedYear) {
        first = std::min(first, *selectedYear);
        last = std::max(last, *selectedYear);
    }
    QList<int> years;
    for (int y = first; y <= last; ++y)
        years << y;
    return years;
}

QString SheetMonthNum::headerText() const {
    return _header->text();
}

std::optional<int> SheetMonthNum::highlightedYear() const {
    for (const MobileTapArea* row :
         _yearArea->widget()->findChildren<MobileTapArea*>(QStringLiteral("sheetYearRow")))
        if (row->property("selectedRow").toBool())
            return row->property("year").toInt();
    return std::nullopt;
}

std::optional<int> SheetMonthNum::markedMonth() const {
    for (const MobileTapArea* row :
         _monthArea->widget()->findChildren<MobileTapArea*>(QStringLiteral("sheetMonthRow")))
        if (row->property("currentMonth").toBool())
            return row->property("month").toInt();
    return std::nullopt;
}

void SheetMonthNum::rebuild() {
    _header->setText(QStringLiteral("选中月份：<b>%1</b>")
                         .arg(_selected ? monthText(*_selected) : QStringLiteral("未选择")));
    clearMobileLayout(_yearRows);
    for (const int y : std::as_const(_years)) {
        MobileTapArea* row = sheetMonthNumRow(QStringLiteral("sheetYearRow"), QStringLiteral("%1年").arg(y),
                                              _year == y, Qt::AlignHCenter, _yearArea->widget());
        row->setProperty("year", y);
        connect(row, &MobileTapArea::tapped, this, [this, y] { tapYear(y); });
        _yearRows->addWidget(row);
    }
    _yearRows->addStretch(1);
    clearMobileLayout(_monthRows);
    const int currentYear = _current / 100;
    for (int m = 1; m <= 12; ++m) {
        const bool selected = _month == m;
        MobileTapArea* row = sheetMonthNumRow(QStringLiteral("sheetMonthRow"),
                                              QStringLiteral("%1月").arg(m, 2, 10, QLatin1Char('0')),
                                              selected, Qt::AlignRight, _monthArea->widget());
        row->setProperty("month", m);
        auto* line = static_cast<QHBoxLayout*>(row->layout());
        if (_year == currentYear && m == _current % 100) {
            row->setProperty("currentMonth", true);
            auto* marker = new QLabel(QStringLiteral("●"), row);
            marker->setObjectName(QStringLiteral("sheetMonthMarker"));
            marker->setStyleSheet(selected ? QStringLiteral("color: #2B85E4; font-size: 10px;")
                                           : QStringLiteral("color: #B4B4B4; font-size: 10px;"));
            line->insertWidget(line->count() - 1, marker);
        }
        if (selected) {
            auto* check = new QLabel(QStringLiteral("✓"), row);
            check->setObjectName(QStringLiteral("sheetMonthCheck"));
            check->setStyleSheet(QStringLiteral("color: #2B85E4; font-weight: bold;"));
            line->addWidget(check);
        }
        connect(row, &MobileTapArea::tapped, this, [this, m] { tapMonth(m); });
        _monthRows->addWidget(row);
    }
    _monthRows->addStretch(1);
}

void SheetMonthNum::tapYear(int year) {
    _year = year;
    _selected = _month ? std::optional<int>(year * 100 + *_month) : std::nullopt;
    rebuild();
}

void SheetMonthNum::tapMonth(int month) {
    _month = month;
    if (_year) {
        _selected = *_year * 100 + month;
        rebuild();
        if (_onSelected)
            _onSelected(_selected);
        return;
    }
    rebuild();
}

void SheetMonthNum::reset() {
    _year.reset();
    _month.reset();
    _selected.reset();
    if (_onSelected)
        _onSelected(std::nullopt);
}

void SheetMonthNum::confirm() {
    if (_onSelected)
        _onSelected(_selected);
}

SheetMonthNumWrap::SheetMonthNumWrap(std::optional<QString> value, AppClock& clock, QWidget* parent)
    : QWidget(parent) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    _sheet = new SheetMonthNum(
        initialMonthOf(value),
        [this](std::optional<int> month) {
            _answer = month ? VoWrap<QString>{SheetMonthNum::monthText(*month)} : VoWrap<QString>{};
            if (ModalBottomSheetRoute* route = ModalBottomSheetRoute::of(this))
                route->pop(std::any(*_answer));
        },
        clock, this);
    layout->addWidget(_sheet);
}

std::optional<int> SheetMonthNumWrap::initialMonthOf(const std::optional<QString>& value) {
    if (!value || value->isEmpty())
        return std::nullopt;
    bool ok = false;
    if (value->contains(u'-')) {
        const QStringList parts = value->split(u'-');
        if (parts.size() < 2)
            return std::nullopt;
        bool yearOk = false;
        const int year = parts[0].toInt(&yearOk);
        const int month = parts[1].toInt(&ok);
        if (!yearOk || !ok)
            return std::nullopt;
        return year * 100 + month;
    }
    const int number = value->toInt(&ok);
    return ok ? std::optional<int>(number) : std::nullopt;
}

WeekNumSearch::WeekNumSearch(QString label, QString key, AppListScaffold& state, AppClock& clock,
                             QWidget* parent)
    : QWidget(parent), _label(std::move(label)), _key(std::move(key)), _state(state), _clock(clock) {
    setObjectName(QStringLiteral("weekNumSearch"));
    auto* box = new MobileTapArea(this);
    box->setObjectName(QStringLiteral("monthSearchBox"));
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(box);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(4, 8, 4, 8);
    row->setSpacing(0);
    row->addStretch(1);
    _text = new QLabel(box);
    _text->setObjectName(QStringLiteral("monthSearchText"));
    row->addWidget(_text);
    _arrow = new SearchArrowIcon(box);
    row->addWidget(_arrow);
    row->addStretch(1);
    connect(box, &MobileTapArea::tapped, this, [this] { startDetached(tap()); });
    connect(&state, &AppListScaffold::rebuilt, this, &WeekNumSearch::refresh);
    connect(&state, &AppListScaffold::conditionKey, this, [this](const QString& key) {
        if (key == _key)
            refresh();
    });
    refresh();
}

std::optional<QString> WeekNumSearch::currentMonth() const {
    const SearchVoPtr record = (*_state.searchDataHolder())[_key];
    if (!record)
        return std::nullopt;
    if (const auto* text = std::any_cast<QString>(&record->rawValue()))
        return *text;
    const JsonValue& value = record->value();
    if (value.isNull())
        return std::nullopt;
    if (value.isNumber())
        return QString::number(value.toNumber().toInt());
    bool ok = false;
    const int number = value.isString() ? value.toString().toInt(&ok) : 0;
    return ok ? std::optional<QString>(QString::number(number)) : std::nullopt;
}

QString WeekNumSearch::labelText() const {
    return _text->text();
}

void WeekNumSearch::refresh() {
    const std::optional<QString> month = currentMonth();
    _text->setText(month ? *month : _label);
    _text->setStyleSheet(month ? QStringLiteral("color: #2B85E4;") : QString());
    _arrow->setColor(month ? mobile_list_colors::blue() : QColor(0x55, 0x55, 0x55));
}

QCoro::Task<> WeekNumSearch::tap() {
    const std::optional<QString> month = currentMonth();
    AppClock& clock = _clock;
    auto builder = [month, &clock](ModalBottomSheetRoute&) { return new SheetMonthNumWrap(month, clock); };
    QPointer<AppListScaffold> state(&_state);
    const QString key = _key;
    auto sheet = myModalBottomSheet<VoWrap<QString>>(builder, this, {QColor(Qt::transparent), std::nullopt});
    const std::optional<VoWrap<QString>> result = co_await std::move(sheet);
    if (!result || !state)
        co_return;
    if (result->vo)
        state->searchDataHolder()->add(
            std::make_shared<ValueSearchVo>(key, QStringLiteral("月 份"), *result->vo, false));
    else
        state->searchDataHolder()->remove(key);
    state->startSearch();
}

MonthNumSearchWrap::MonthNumSearchWrap(AppListScaffold& state, AppClock& clock, QWidget* parent)
    : WeekNumSearch(QStringLiteral("月 份"), QStringLiteral("simple#months"), state, clock, parent) {
    setObjectName(QStringLiteral("monthNumSearchWrap"));
}
