#include "components/desktop/common/vm_date_picker.h"

#include "components/desktop/common/control_popup.h"
#include "components/desktop/common/date_picker_logic.h"
#include "components/desktop/common/form_field.h"
#include "components/desktop/navigation/workspace_controls.h"
#include "utils/app_clock.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTextCharFormat>
#include <QVBoxLayout>
#include <algorithm>

// ---- CloseIcon -----------------------------------------------------------------------

CloseIcon::CloseIcon(std::function<void()> onPressed, bool focusable, QWidget* parent) : QToolButton(parent) {
    setObjectName(QStringLiteral("closeIcon"));
    setText(QStringLiteral("×"));
    setAutoRaise(true);
    setFixedSize(24, 24);  // the 8 glyph with a press area of 8 on every side
    setFocusPolicy(focusable ? Qt::StrongFocus : Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    connect(this, &QToolButton::clicked, this, [cb = std::move(onPressed)] {
        if (cb)
            cb();
    });
}

// ---- VMDatePicker --------------------------------------------------------------------

namespace {

QLineEdit* datePickerField(const QString& name, QWidget* parent) {
    auto* f = new QLineEdit(parent);
    f->setObjectName(name);
    f->setFixedHeight(34);
    return f;
}

QLabel* datePickerIcon(QWidget* parent) {
    auto* icon = new QLabel(QStringLiteral("▦"), parent);
    icon->setObjectName(QStringLiteral("datePickerIcon"));
    icon->setContentsMargins(8, 0, 0, 0);
    return icon;
}

}  // namespace

VMDatePicker::VMDatePicker(VMDatePickerConfig config, AppClock& clock, QWidget* parent)
    : QWidget(parent), _config(std::move(config)), _clock(clock) {
    setObjectName(QStringLiteral("vmDatePicker"));
    _ws = new WorkspaceControlState(this, [this] { concealWorkspaceControl(); });
    if (_config.isSingle)
        buildSingle();
    else
        buildRange();
    syncFromConfig();
}

VMDatePicker::~VMDatePicker() {
    _openTimer.reset();
    _popup.reset();
    if (_appFilter)
        qApp->removeEventFilter(this);
}

void VMDatePicker::buildSingle() {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* row = new QHBoxLayout();
    row->setSpacing(0);
    auto* box = new QFrame(this);
    box->setObjectName(QStringLiteral("datePickerBox"));
    box->setStyleSheet(
        QStringLiteral("#datePickerBox { border: 1px solid #D1D5DB; border-radius: 4px; background: white; }"
                       "#datePickerBox QLineEdit { border: none; }"));
    auto* boxRow = new QHBoxLayout(box);
    boxRow->setContentsMargins(0, 0, 0, 0);
    boxRow->addWidget(datePickerIcon(box));
    _start = datePickerField(QStringLiteral("datePickerStart"), box);
    boxRow->addWidget(_start, 1);
    _clear = new CloseIcon([this] { clean(); }, true, box);
    boxRow->addWidget(_clear);
    row->addWidget(box, 1);
    if (_config.showTime) {
        auto timeBox = [this](const QString& name, int max) {
            auto* b = new QLineEdit(this);
            b->setObjectName(name);
            b->setFixedSize(44, 35);
            b->setPlaceholderText(QStringLiteral("00"));
            b->setAlignment(Qt::AlignCenter);
            b->setValidator(new QIntValidator(0, max, b));
            return b;
        };
        _hour = timeBox(QStringLiteral("datePickerHour"), 23);
        _minute = timeBox(QStringLiteral("datePickerMinute"), 59);
        row->addWidget(_hour);
        row->addWidget(new QLabel(QStringLiteral(":"), this));
        row->addWidget(_minute);
        connect(_hour, &QLineEdit::textEdited, this, [this] { timeEdited(true); });
        connect(_minute, &QLineEdit::textEdited, this, [this] { timeEdited(false); });
    }
    if (_config.showNow) {
        _now = new QToolButton(this);
        _now->setObjectName(QStringLiteral("datePickerNow"));
        _now->setText(QStringLiteral("◷"));
        _now->setToolTip(QStringLiteral("取当前时间"));
        _now->setAutoRaise(true);
        connect(_now, &QToolButton::clicked, this, [this] { takeCurrentTime(); });
        row->addWidget(_now);
    }
    column->addLayout(row);
    _errorLine = new QLabel(this);
    _errorLine->setObjectName(QStringLiteral("datePickerError"));
    _errorLine->setFixedHeight(20);
    _errorLine->setStyleSheet(QStringLiteral("color: #C42B1C;"));
    _errorLine->setVisible(_config.isRequired);
    column->addWidget(_errorLine);
    _start->installEventFilter(this);
    connect(_start, &QLineEdit::textEdited, this, [this] { _typedChange = true; });
    connect(_start, &QLineEdit::textChanged, this, [this] { refreshSingleEnd(); });
}

void VMDatePicker::buildRange() {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    auto* box = new QFrame(this);
    box->setObjectName(QStringLiteral("datePickerBox"));
    box->setStyleSheet(
        QStringLiteral("#datePickerBox { border: 1px solid #D1D5DB; border-radius: 4px; background: white; }"
                       "#datePickerBox QLineEdit { border: none; }"));
    auto* boxRow = new QHBoxLayout(box);
    boxRow->setContentsMargins(0, 0, 0, 0);
    boxRow->setSpacing(0);
    boxRow->addWidget(datePickerIcon(box));
    _start = datePickerField(QStringLiteral("datePickerStart"), box);
    _end = datePickerField(QStringLiteral("datePickerEnd"), box);
    if (!_config.label.isEmpty()) {
        _start->setPlaceholderText(_config.label + QStringLiteral("起"));
        _end->setPlaceholderText(_config.label + QStringLiteral("止"));
    }
    auto* to = new QLabel(QStringLiteral("至"), box);
    to->setFixedWidth(20);
    to->setAlignment(Qt::AlignCenter);
    boxRow->addWidget(_start, 1);
    boxRow->addWidget(to);
    boxRow->addWidget(_end, 1);
    _clear = new CloseIcon([this] { clean(); }, true, box);
    boxRow->addWidget(_clear);
    row->addWidget(box);
    _start->installEventFilter(this);
    _end->installEventFilter(this);
}

void VMDatePicker::setConfig(VMDatePickerConfig config) {
    const bool valuesChanged = config.value != _config.value || config.endValue != _config.endValue;
    _config = std::move(config);
    if (_now)
        _now->setEnabled(static_cast<bool>(_config.onChanged));
    if (!valuesChanged)
        return;
    QPointer<VMDatePicker> self(this);
    QMetaObject::invokeMethod(
        this,
        [self] {
            if (self)
                self->syncFromConfig();
        },
        Qt::QueuedConnection);
}

void VMDatePicker::syncFromConfig() {
    _selected.clear();
    if (_config.value)
        _selected.append(*_config.value);
    if (_config.endValue)
        _selected.append(*_config.endValue);
    _start->setText(_config.value ? date_picker::formatDate(*_config.value) : QString());
    if (_end)
        _end->setText(_config.endValue ? date_picker::formatDate(*_config.endValue) : QString());
    if (_hour) {
        const int h = _config.value ? _config.value->time().hour() : 0;
        const int m = _config.value ? _config.value->time().minute() : 0;
        _hour->setText(h == 0 ? QString() : QString::number(h));
        _minute->setText(m == 0 ? QString() : QString::number(m));
    }
    if (_now)
        _now->setEnabled(static_cast<bool>(_config.onChanged));
    refreshSingleEnd();
}

void VMDatePicker::refreshSingleEnd() {
    if (!_config.isSingle)
        return;
    _clear->setVisible(!_start->text().isEmpty());
    if (_hour) {
        _hour->setEnabled(!_selected.isEmpty());
        _minute->setEnabled(!_selected.isEmpty());
    }
}

bool VMDatePicker::anyFocus() const {
    return _start->hasFocus() || (_end && _end->hasFocus());
}

QWidget* VMDatePicker::calendarPanel() const {
    return _popup ? _popup->panel() : nullptr;
}
QCalendarWidget* VMDatePicker::calendar() const {
    return _calendar.data();
}

void VMDatePicker::onFocusChange() {
    if (anyFocus()) {
        if (_popup)
            return;
        QPointer<VMDatePicker> self(this);
        _openTimer = _clock.singleShot(std::chrono::milliseconds(10), [self] {
            if (self && self->_ws->controlInteractive() && !self->_popup && self->anyFocus())
                self->showCalendar();
        });
        return;
    }
    _openTimer.reset();
    if (_typedChange && _ws->controlInteractive())
        readTypedText();
    hideCalendar();
    if (_config.isRequired)
        validate();
}

void VMDatePicker::showCalendar() {
    auto* panel = new QFrame();
    panel->setObjectName(QStringLiteral("datePickerCalendar"));
    panel->setStyleSheet(
        QStringLiteral("#datePickerCalendar { background: white; border: 1px solid #D1D5DB;"
                       " border-radius: 4px; }"));
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(1, 1, 1, 1);
    _calendar = new QCalendarWidget(panel);
    _calendar->setObjectName(QStringLiteral("datePickerMonth"));
    _calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    _calendar->setMinimumDate(QDate(1970, 1, 1));
    _calendar->setMaximumDate(QDate(_clock.now().date().year() + 50, 1, 1));
    QTextCharFormat picked;
    picked.setBackground(QColor(0x37, 0x80, 0xF4));
    picked.setForeground(Qt::white);
    for (const QDateTime& d : _selected)
        _calendar->setDateTextFormat(d.date(), picked);
    if (!_selected.isEmpty())
        _calendar->setSelectedDate(_selected.first().date());
    layout->addWidget(_calendar);
    connect(_calendar, &QCalendarWidget::clicked, this, [this](QDate date) {
        QList<QDateTime> dates;
        const QDateTime picked(date, QTime(0, 0));
        if (_config.isSingle || _selected.size() != 1) {
            dates = {picked};
        } else {
            dates = {_selected.first(), picked};
            std::sort(dates.begin(), dates.end());
        }
        onDateSelect(dates);
    });
    // Placed once, when it opens.
    QWidget* host = ControlPopup::hostOf(this);
    const int top = mapTo(host, QPoint(0, 0)).y();
    const int offsetY = date_picker::calendarOffsetY(host->height(), top, height());
    _popup = std::make_unique<ControlPopup>(this, panel, [offsetY](QWidget*, QPoint& offset, QSize& size) {
        offset = QPoint(0, offsetY);
        size = QSize(date_picker::kCalendarWidth, date_picker::kCalendarHeight);
    });
    if (!_appFilter) {
        qApp->installEventFilter(this);
        _appFilter = true;
    }
}

void VMDatePicker::hideCalendar() {
    _popup.reset();
    if (_appFilter) {
        qApp->removeEventFilter(this);
        _appFilter = false;
    }
}

void VMDatePicker::onDateSelect(const QList<QDateTime>& dates) {
    _selected = dates;
    _typedChange = false;
    _start->setText(_selected.isEmpty() ? QString() : date_picker::formatDate(_selected.first()));
    if (_config.isSingle) {
        if (_config.onChanged)
            _config.onChanged(_selected.isEmpty() ? std::nullopt
                                                  : std::optional<QDateTime>(_selected.first()));
        _start->clearFocus();
        if (!anyFocus())
            hideCalendar();
        refreshSingleEnd();
        return;
    }
    if (_selected.size() < 2)
        return;
    _end->setText(date_picker::formatDate(_selected[1]));
    if (_config.onRangeChanged)
        _config.onRangeChanged(_selected);
    _start->clearFocus();
    _end->clearFocus();
    hideCalendar();
}

void VMDatePicker::readTypedText() {
    const std::optional<QDateTime> read = date_picker::parseTypedDate(_start->text());
    if (read) {
        if (_selected.isEmpty())
            _selected.append(*read);
        else
            _selected[0] = *read;
        if (_config.onChanged)
            _config.onChanged(read);
    } else {
        _selected.clear();
        _start->clear();
        if (_config.onChanged)
            _config.onChanged(std::nullopt);
    }
    _typedChange = false;
    refreshSingleEnd();
}

void VMDatePicker::clean() {
    _start->clearFocus();
    _start->clear();
    _selected.clear();
    if (_config.isSingle) {
        if (_config.onChanged)
            _config.onChanged(std::nullopt);
    } else {
        _end->clearFocus();
        _end->clear();
        if (_config.onRangeChanged)
            _config.onRangeChanged(std::nullopt);
    }
    refreshSingleEnd();
}

void VMDatePicker::takeCurrentTime() {
    if (!_config.onChanged)
        return;
    const QDateTime now = _clock.now().toLocalTime();
    _typedChange = false;
    _start->clearFocus();
    _selected = {now};
    _start->setText(date_picker::formatDate(now));
    _config.onChanged(now);
    refreshSingleEnd();
}

void VMDatePicker::timeEdited(bool hour) {
    if (_selected.isEmpty())
        return;
    QLineEdit* box = hour ? _hour : _minute;
    const int v = box->text().toInt();  // an emptied box counts as 0
    QTime t = _selected.first().time();
    t = hour ? QTime(v, t.minute(), t.second()) : QTime(t.hour(), v, t.second());
    QList<QDateTime> dates = _selected;
    dates[0].setTime(t);
    onDateSelect(dates);
}

void VMDatePicker::validate() {
    _error = requiredFieldError(_start->text());
    _errorLine->setText(_error);
}

void VMDatePicker::concealWorkspaceControl() {
    _openTimer.reset();
    hideCalendar();
    if (_start->hasFocus())
        _start->clearFocus();
    if (_end && _end->hasFocus())
        _end->clearFocus();
}

bool VMDatePicker::eventFilter(QObject* watched, QEvent* event) {
    if (watched == _start || watched == _end) {
        if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
                // Let the focus settle (from start to end field) before deciding.
                QPointer<VMDatePicker> self(this);
                QMetaObject::invokeMethod(
                    this,
                    [self] {
                        if (self)
                            self->onFocusChange();
                    },
                    Qt::QueuedConnection);
            }
        }
        return QWidget::eventFilter(watched, event);
    }
    if (_popup && event->type() == QEvent::MouseButtonPress && watched->isWindowType()) {
        const QPoint global = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
        QWidget* panel = _popup->panel();
        if (panel->rect().contains(panel->mapFromGlobal(global))) {
            if (!anyFocus())
                _start->setFocus(Qt::MouseFocusReason);
        } else if (!rect().contains(mapFromGlobal(global))) {
            _start->clearFocus();
            if (_end)
                _end->clearFocus();
        }
    }
    return QWidget::eventFilter(watched, event);
}

// ---- VMDatePicker2 -------------------------------------------------------------------

VMDatePickerConfig toDatePickerConfig(VMDatePicker2Config config) {
    VMDatePickerConfig c;
    // A text that is no date is treated as none rather than failing the screen.
    c.value = date_picker::parseTypedDate(config.value);
    c.endValue = date_picker::parseTypedDate(config.endValue);
    c.isRequired = config.isRequired;
    c.isSingle = config.isSingle;
    c.label = config.label;
    if (config.onChanged)
        c.onChanged = [cb = config.onChanged](const std::optional<QDateTime>& v) {
            cb(v ? std::optional<QString>(date_picker::formatDate(*v)) : std::nullopt);
        };
    if (config.onRangeChanged)
        c.onRangeChanged = [cb = config.onRangeChanged](const std::optional<QList<QDateTime>>& dates) {
            if (!dates || dates->isEmpty()) {
                cb(std::nullopt);
                return;
            }
            QStringList texts;
            for (const QDateTime& d : *dates)
                texts.append(date_picker::formatDate(d));
            cb(texts);
        };
    return c;
}

// ---- FormDatePicker ------------------------------------------------------------------

FormDatePicker::FormDatePicker(const std::optional<QDateTime>& initialValue,
                               std::function<void(const QDateTime&)> onChanged,
                               std::function<QString(const std::optional<QDateTime>&)> validator,
                               QWidget* parent)
    : QWidget(parent)
    , _value(initialValue)
    , _onChanged(std::move(onChanged))
    , _validator(std::move(validator)) {
    setObjectName(QStringLiteral("formDatePicker"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    _edit = new QDateEdit(this);
    _edit->setObjectName(QStringLiteral("formDatePickerEdit"));
    _edit->setCalendarPopup(true);
    _edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    if (_value)
        _edit->setDate(_value->date());
    column->addWidget(_edit);
    _errorLine = new QLabel(this);
    _errorLine->setObjectName(QStringLiteral("formDatePickerError"));
    _errorLine->setFixedHeight(20);
    _errorLine->setStyleSheet(QStringLiteral("color: #C42B1C;"));
    column->addWidget(_errorLine);
    connect(_edit, &QDateEdit::dateChanged, this, [this](QDate date) {
        _value = QDateTime(date, _value ? _value->time() : QTime(0, 0));
        if (_onChanged)
            _onChanged(*_value);
    });
    connect(_edit, &QDateEdit::editingFinished, this, [this] { validate(); });
}

bool FormDatePicker::validate() {
    _error = _validator ? _validator(_value) : QString();
    _errorLine->setText(_error);
    return _error.isEmpty();
}
