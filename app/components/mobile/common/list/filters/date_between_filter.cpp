#include "components/mobile/common/list/filters/date_between_filter.h"

#include "components/common/search_data/search_data_holder.h"
#include "components/mobile/common/list/app_list_scaffold.h"
#include "components/mobile/common/search_display_style.h"
#include "utils/app_clock.h"
#include "utils/detached_task.h"

#include <QCalendarWidget>
#include <QCoroSignal>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace {
const QDate kDateBetweenFirst(2000, 1, 1);
const QDate kDateBetweenLast(2101, 1, 1);

QString dateBetweenText(const std::optional<QDate>& date) {
    return date ? date->toString(QStringLiteral("yyyy-MM-dd")) : QString();
}

std::optional<QDate> dateBetweenParse(const JsonValue& value) {
    if (!value.isString() || value.toString().isEmpty())
        return std::nullopt;
    const QDate date = QDate::fromString(value.toString().left(10), Qt::ISODate);
    return date.isValid() ? std::optional<QDate>(date) : std::nullopt;
}
}  // namespace

DateDropdown::DateDropdown(QString label, QString text, std::function<void()> onTap, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("dateDropdown"));
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* box = new MobileTapArea(this);
    outer->addWidget(box);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 8, 0, 8);
    auto* name = new QLabel(label, box);
    name->setStyleSheet(QStringLiteral("color: #999999;"));
    row->addWidget(name);
    _text = new QLabel(text, box);
    _text->setObjectName(QStringLiteral("dateDropdownText"));
    row->addWidget(_text, 1);
    row->addWidget(new SearchArrowIcon(box));
    connect(box, &MobileTapArea::tapped, this, [onTap = std::move(onTap)] {
        if (onTap)
            onTap();
    });
}

void DateDropdown::setText(const QString& text) {
    _text->setText(text);
}
QString DateDropdown::text() const {
    return _text->text();
}

DateBetweenFilter::DateBetweenFilter(QString label, QString key, AppListScaffold& state, AppClock& clock,
                                     DatePicker picker, QWidget* parent)
    : QWidget(parent)
    , _label(std::move(label))
    , _key(std::move(key))
    , _state(state)
    , _clock(clock)
    , _picker(picker ? std::move(picker) : calendarPicker()) {
    setObjectName(QStringLiteral("dateBetweenFilter"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    _start = new DateDropdown(
        QStringLiteral("开始时间"), QString(), [this] { startDetached(pickStart()); }, this);
    _end = new DateDropdown(
        QStringLiteral("结束时间"), QString(), [this] { startDetached(pickEnd()); }, this);
    row->addWidget(_start, 1);
    row->addWidget(_end, 1);
    connect(&state, &AppListScaffold::rebuilt, this, &DateBetweenFilter::refresh);
    connect(state.searchDataHolder().get(), &SearchDataHolder::notified, this, &DateBetweenFilter::refresh);
    refresh();
}

DateBetweenFilter::PickerBounds DateBetweenFilter::startBounds(std::optional<QDate> start,
                                                               std::optional<QDate> end, QDate today) {
    QDate initial = start.value_or(today);
    if (end && initial > *end)
        initial = *end;
    return {initial, kDateBetweenFirst, end.value_or(kDateBetweenLast)};
}

DateBetweenFilter::PickerBounds DateBetweenFilter::endBounds(std::optional<QDate> start,
                                                             std::optional<QDate> end, QDate today) {
    QDate initial = end.value_or(today);
    if (start && initial < *start)
        initial = *start;
    return {initial, start.value_or(kDateBetweenFirst), kDateBetweenLast};
}

DateBetweenFilter::DatePicker DateBetweenFilter::calendarPicker() {
    return [](QWidget* context, QDate initial, QDate first, QDate last) -> QCoro::Task<std::optional<QDate>> {
        QPointer<QDialog> dialog = new QDialog(context ? context->window() : nullptr);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setObjectName(QStringLiteral("datePickerDialog"));
        auto* layout = new QVBoxLayout(dialog);
        auto* calendar = new QCalendarWidget(dialog);
        calendar->setDateRange(first, last);
        calendar->setSelectedDate(initial);
        layout->addWidget(calendar);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
        QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
        QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
        layout->addWidget(buttons);
        dialog->open();
        const QPointer<QCalendarWidget> picked(calendar);
        const int result = co_await qCoro(dialog.data(), &QDialog::finished);
        if (result != QDialog::Accepted || !picked)
            co_return std::nullopt;
        co_return picked->selectedDate();
    };
}

std::pair<std::optional<QDate>, std::optional<QDate>> DateBetweenFilter::range() const {
    const SearchVoPtr record = (*_state.searchDataHolder())[_key];
    if (!record)
        return {};
    using Range = std::pair<std::optional<QDate>, std::optional<QDate>>;
    if (const auto* held = std::any_cast<Range>(&record->rawValue()))
        return *held;
    if (const auto* dates = std::any_cast<QList<QDate>>(&record->rawValue()))
        return {dates->size() > 0 ? std::optional<QDate>(dates->at(0)) : std::nullopt,
                dates->size() > 1 ? std::optional<QDate>(dates->at(1)) : std::nullopt};
    if (record->value().isArray()) {
        const JsonArray& list = record->value().toArray();
        return {list.size() > 0 ? dateBetweenParse(list.at(0)) : std::nullopt,
                list.size() > 1 ? dateBetweenParse(list.at(1)) : std::nullopt};
    }
    return {};
}

void DateBetweenFilter::refresh() {
    const auto [start, end] = range();
    _start->setText(dateBetweenText(start));
    _end->setText(dateBetweenText(end));
}

QCoro::Task<> DateBetweenFilter::pickStart() {
    const auto [start, end] = range();
    const PickerBounds bounds = startBounds(start, end, _clock.now().date());
    QPointer<DateBetweenFilter> self(this);
    auto picking = _picker(this, bounds.initial, bounds.first, bounds.last);
    const std::optional<QDate> picked = co_await std::move(picking);
    if (!self || !picked || picked == start)
        co_return;
    _state.searchDataHolder()->add(std::make_shared<DateBetweenSearchVo>(picked, end, _key, _label));
    refresh();
    _state.startSearch();
}

QCoro::Task<> DateBetweenFilter::pickEnd() {
    const auto [start, end] = range();
    const PickerBounds bounds = endBounds(start, end, _clock.now().date());
    QPointer<DateBetweenFilter> self(this);
    auto picking = _picker(this, bounds.initial, bounds.first, bounds.last);
    const std::optional<QDate> picked = co_await std::move(picking);
    if (!self)
        co_return;
    if (QWidget* focused = focusWidget())
        focused->clearFocus();
    if (!picked || picked == end)
        co_return;
    _state.searchDataHolder()->add(std::make_shared<DateBetweenSearchVo>(start, picked, _key, _label));
    refresh();
    _state.startSearch();
}
