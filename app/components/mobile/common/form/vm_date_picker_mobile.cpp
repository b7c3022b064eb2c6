#include "components/mobile/common/form/vm_date_picker_mobile.h"

#include "components/mobile/common/form/mobile_form_field_style.h"
#include "components/mobile/common/form/mobile_sheet_overlay.h"
#include "utils/app_clock.h"
#include "utils/detached_task.h"
#include "utils/iso_date_time.h"

#include <QCalendarWidget>
#include <QCoroFuture>
#include <QFuture>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPromise>
#include <QPushButton>
#include <QTimeEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The content of a picker sheet: the control and its "取消" and "确定" buttons.
QWidget* vmPickerSheet(QWidget* control, QPushButton** ok, QPushButton** cancel) {
    auto* sheet = new QWidget;
    sheet->setObjectName(QStringLiteral("vmPickerSheet"));
    sheet->setStyleSheet(QStringLiteral("QWidget#vmPickerSheet { background: white; }"));
    auto* column = new QVBoxLayout(sheet);
    auto* buttons = new QHBoxLayout;
    *cancel = new QPushButton(QStringLiteral("取消"));
    (*cancel)->setObjectName(QStringLiteral("vmPickerCancel"));
    *ok = new QPushButton(QStringLiteral("确定"));
    (*ok)->setObjectName(QStringLiteral("vmPickerOk"));
    buttons->addWidget(*cancel);
    buttons->addStretch(1);
    buttons->addWidget(*ok);
    column->addLayout(buttons);
    column->addWidget(control);
    return sheet;
}

// Waits for the sheet's answer: true for "确定", false for "取消" or a dismissal.
QCoro::Task<bool> vmPickerAnswer(QWidget* context, QWidget* content, QPushButton* ok, QPushButton* cancel) {
    MobileSheetOverlay* overlay = MobileSheetOverlay::open(context, content);
    auto promise = std::make_shared<QPromise<bool>>();
    promise->start();
    QFuture<bool> answer = promise->future();
    const auto settle = [promise](bool accepted) {
        if (promise->future().isFinished())
            return;
        promise->addResult(accepted);
        promise->finish();
    };
    QObject::connect(ok, &QPushButton::clicked, overlay, [settle, overlay] {
        settle(true);
        overlay->finish();
    });
    QObject::connect(cancel, &QPushButton::clicked, overlay, [settle, overlay] {
        settle(false);
        overlay->finish();
    });
    QObject::connect(overlay, &MobileSheetOverlay::dismissed, overlay, [settle] { settle(false); });
    QObject::connect(overlay, &QObject::destroyed, [settle] { settle(false); });
    co_return co_await answer;
}

}  // namespace

MobileDatePickers MobileDatePickers::sheets() {
    MobileDatePickers pickers;
    pickers.pickDate = [](QWidget* context, QDate start) -> QCoro::Task<std::optional<QDate>> {
        auto* calendar = new QCalendarWidget;
        calendar->setObjectName(QStringLiteral("vmPickerCalendar"));
        calendar->setDateRange(QDate(2015, 1, 1), QDate(2101, 1, 1));
        calendar->setSelectedDate(start);
        calendar->setLocale(QLocale(QLocale::Chinese, QLocale::China));
        QPushButton* ok = nullptr;
        QPushButton* cancel = nullptr;
        QWidget* sheet = vmPickerSheet(calendar, &ok, &cancel);
        QPointer<QCalendarWidget> guard(calendar);
        const bool accepted = co_await vmPickerAnswer(context, sheet, ok, cancel);
        if (!accepted || !guard)
            co_return std::nullopt;
        co_return guard->selectedDate();
    };
    pickers.pickTime = [](QWidget* context, QTime start) -> QCoro::Task<std::optional<QTime>> {
        auto* edit = new QTimeEdit(start);
        edit->setObjectName(QStringLiteral("vmPickerTime"));
        edit->setDisplayFormat(QStringLiteral("HH:mm"));
        QPushButton* ok = nullptr;
        QPushButton* cancel = nullptr;
        QWidget* sheet = vmPickerSheet(edit, &ok, &cancel);
        QPointer<QTimeEdit> guard(edit);
        const bool accepted = co_await vmPickerAnswer(context, sheet, ok, cancel);
        if (!accepted || !guard)
            co_return std::nullopt;
        co_return guard->time();
    };
    return pickers;
}

// ---- VmPickerFieldBase -------------------------------------------------------------------

VmPickerFieldBase::VmPickerFieldBase(bool required, QString requiredMessage, bool offersNow, QWidget* parent)
    : QWidget(parent), _required(required), _requiredMessage(std::move(requiredMessage)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    _frame = new MobileFieldFrame(this);
    layout->addWidget(_frame);
    _text = new QLabel;
    _text->setObjectName(QStringLiteral("vmPickerText"));
    _frame->setContent(_text);
    auto* suffix = new QWidget;
    auto* row = new QHBoxLayout(suffix);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    _clear = new QToolButton;
    _clear->setObjectName(QStringLiteral("vmPickerClear"));
    _clear->setText(QStringLiteral("✕"));
    _clear->setAutoRaise(true);
    _clear->setFixedSize(22, 22);
    _clear->setStyleSheet(QStringLiteral("QToolButton { border: none; color: #9E9E9E; font-size: 13px; }"));
    _now = new QToolButton;
    _now->setObjectName(QStringLiteral("vmPickerNow"));
    _now->setText(QStringLiteral("◷"));
    _now->setToolTip(QStringLiteral("取当前时间"));
    _now->setAutoRaise(true);
    _now->setVisible(offersNow);
    _calendar = new QLabel(QStringLiteral("▦"));
    _calendar->setObjectName(QStringLiteral("vmPickerCalendarIcon"));
    row->addWidget(_clear);
    row->addWidget(_now);
    row->addWidget(_calendar);
    _frame->setSuffix(suffix);
    suffix->setMinimumWidth(24);
    connect(_clear, &QToolButton::clicked, this, [this] {
        clearValue();
        userChanged();
    });
    connect(_now, &QToolButton::clicked, this, [this] {
        takeNow();
        userChanged();
    });
}

QString VmPickerFieldBase::errorText() const {
    return _frame->errorText();
}

bool VmPickerFieldBase::validate() {
    const QString error = _required && !fieldHasValue() ? _requiredMessage : QString();
    _frame->setErrorText(error);
    refresh();
    return error.isEmpty();
}

void VmPickerFieldBase::refresh() {
    const bool hasValue = fieldHasValue();
    const bool failed = !_frame->errorText().isEmpty();
    _clear->setVisible(!_required && hasValue);
    _calendar->setVisible(!_now->isVisible() && !(!_required && hasValue));
    _calendar->setStyleSheet(QStringLiteral("color: %1; font-size: 16px;")
                                 .arg(failed ? QStringLiteral("#E74C3C") : QStringLiteral("#757575")));
    _text->setText(fieldText());
    _text->setStyleSheet(QStringLiteral("font-size: 14px; color: %1;")
                             .arg(hasValue ? QStringLiteral("#212121") : QStringLiteral("#BDBDBD")));
}

void VmPickerFieldBase::userChanged() {
    // Validated on user interaction.
    validate();
    scheduleOwnerValue();
}

void VmPickerFieldBase::scheduleOwnerValue() {
    const quint64 generation = ++_ownerGeneration;
    QPointer<VmPickerFieldBase> self(this);
    QMetaObject::invokeMethod(
        this,
        [self, generation] {
            if (!self || generation != self->_ownerGeneration || !self->differsFromOwner())
                return;
            self->resetToOwner();
            self->refresh();
        },
        Qt::QueuedConnection);
}

void VmPickerFieldBase::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && !_picking)
        startDetached(openPicker());
}

QCoro::Task<> VmPickerFieldBase::openPicker() {
    QPointer<VmPickerFieldBase> self(this);
    if (QWidget* focused = window()->focusWidget())
        focused->clearFocus();
    _picking = true;
    auto pick = pickAndApply();
    const bool changed = co_await std::move(pick);
    if (!self)
        co_return;
    _picking = false;
    if (changed)
        userChanged();
}

// ---- VmDatePickerMobile ------------------------------------------------------------------

namespace {

std::optional<IsoDateTime> vmDatePickerRead(const std::optional<QString>& value) {
    if (!value || value->isEmpty())
        return std::nullopt;
    return IsoDateTime::tryParse(*value);
}

}  // namespace

VmDatePickerMobile::VmDatePickerMobile(Config config, AppClock& clock, MobileDatePickers pickers,
                                       QWidget* parent)
    : VmPickerFieldBase(config.required, QStringLiteral("请选择日期"), false, parent)
    , _config(std::move(config))
    , _clock(clock)
    , _pickers(std::move(pickers))
    , _value(_config.value) {
    refresh();
}

void VmDatePickerMobile::setConfig(Config config) {
    _config = std::move(config);
    _required = _config.required;
    refresh();
    scheduleOwnerValue();
}

std::optional<QString> VmDatePickerMobile::displayText(const std::optional<QString>& value) {
    const std::optional<IsoDateTime> read = vmDatePickerRead(value);
    if (!read)
        return std::nullopt;
    return QDate(read->year(), read->month(), read->day()).toString(QStringLiteral("yyyy-MM-dd"));
}

bool VmDatePickerMobile::fieldHasValue() const {
    return _value && !_value->isEmpty();
}

QString VmDatePickerMobile::fieldText() const {
    return displayText(_value).value_or(QString());
}

QCoro::Task<bool> VmDatePickerMobile::pickAndApply() {
    QPointer<VmDatePickerMobile> self(this);
    const std::optional<IsoDateTime> read = vmDatePickerRead(_value);
    const QDate start =
        read ? QDate(read->year(), read->month(), read->day()) : _clock.now().toLocalTime().date();
    auto picking = _pickers.pickDate(this, start);
    const std::optional<QDate> day = co_await std::move(picking);
    if (!self || !day)
        co_return false;
    _value = day->toString(QStringLiteral("yyyy-MM-dd"));
    const auto callback = _config.onChanged;
    if (callback)
        callback(_value);
    co_return true;
}

void VmDatePickerMobile::clearValue() {
    _value.reset();
    const auto callback = _config.onChanged;
    if (callback)
        callback(std::nullopt);
}

// ---- VmDateTimePickerMobile --------------------------------------------------------------

VmDateTimePickerMobile::VmDateTimePickerMobile(Config config, AppClock& clock, MobileDatePickers pickers,
                                               QWidget* parent)
    : VmPickerFieldBase(config.required, QStringLiteral("请选择时间"), config.showNow, parent)
    , _config(std::move(config))
    , _clock(clock)
    , _pickers(std::move(pickers))
    , _value(_config.value) {
    refresh();
}

void VmDateTimePickerMobile::setConfig(Config config) {
    _config = std::move(config);
    _required = _config.required;
    _now->setVisible(_config.showNow);
    refresh();
    scheduleOwnerValue();
}

std::optional<QString> VmDateTimePickerMobile::displayText(const std::optional<QDateTime>& value) {
    if (!value)
        return std::nullopt;
    return value->toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

QDateTime VmDateTimePickerMobile::localNow() const {
    const QDateTime now = _clock.now().toLocalTime();
    return QDateTime(now.date(), QTime(now.time().hour(), now.time().minute(), now.time().second()));
}

QCoro::Task<bool> VmDateTimePickerMobile::pickAndApply() {
    QPointer<VmDateTimePickerMobile> self(this);
    const QDateTime start = _value ? *_value : localNow();
    auto pickingDay = _pickers.pickDate(this, start.date());
    const std::optional<QDate> day = co_await std::move(pickingDay);
    if (!self || !day)
        co_return false;
    auto pickingTime = _pickers.pickTime(this, QTime(start.time().hour(), start.time().minute()));
    const std::optional<QTime> time = co_await std::move(pickingTime);
    if (!self || !time)
        co_return false;
    _value = QDateTime(*day, QTime(time->hour(), time->minute(), start.time().second()));
    const auto callback = _config.onChanged;
    if (callback)
        callback(_value);
    co_return true;
}

void VmDateTimePickerMobile::clearValue() {
    _value.reset();
    const auto callback = _config.onChanged;
    if (callback)
        callback(std::nullopt);
}

void VmDateTimePickerMobile::takeNow() {
    _value = localNow();
    const auto callback = _config.onChanged;
    if (callback)
        callback(_value);
}
