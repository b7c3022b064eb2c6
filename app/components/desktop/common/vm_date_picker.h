#pragma once

#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QToolButton>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class AppClock;
class AppTimer;
class ControlPopup;
class QCalendarWidget;
class QDateEdit;
class QLabel;
class QLineEdit;
class WorkspaceControlState;

// The small clear button of date fields, text inputs and pickers.
class CloseIcon : public QToolButton {
    Q_OBJECT
public:
    explicit CloseIcon(std::function<void()> onPressed, bool focusable = true, QWidget* parent = nullptr);
};

struct VMDatePickerConfig {
    std::optional<QDateTime> value;
    std::optional<QDateTime> endValue;
    std::function<void(const std::optional<QDateTime>&)> onChanged;
    std::function<void(const std::optional<QList<QDateTime>>&)> onRangeChanged;
    bool isRequired = false;
    bool isSingle = true;
    QString label;
    bool showTime = false;
    bool showNow = false;
};

// A date field (or a pair for a range) that opens a month calendar under or over itself
// while it has the focus; typed dates are read when the field is left.
class VMDatePicker : public QWidget {
    Q_OBJECT
public:
    VMDatePicker(VMDatePickerConfig config, AppClock& clock, QWidget* parent = nullptr);
    ~VMDatePicker() override;

    // A rebuild by the owner: a new value or end value is taken over after the frame.
    void setConfig(VMDatePickerConfig config);

    QLineEdit* startField() const { return _start; }
    QLineEdit* endField() const { return _end; }
    QLineEdit* hourBox() const { return _hour; }
    QLineEdit* minuteBox() const { return _minute; }
    QToolButton* nowButton() const { return _now; }
    CloseIcon* clearButton() const { return _clear; }
    QList<QDateTime> selectedDates() const { return _selected; }
    bool calendarOpen() const { return _popup != nullptr; }
    QWidget* calendarPanel() const;
    QCalendarWidget* calendar() const;
    QString errorText() const { return _error; }
    WorkspaceControlState* controlState() const { return _ws; }

    // What the calendar reports after a pick: its full list of selected dates.
    void onDateSelect(const QList<QDateTime>& dates);
    void concealWorkspaceControl();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void syncFromConfig();
    void buildSingle();
    void buildRange();
    void onFocusChange();
    void showCalendar();
    void hideCalendar();
    void readTypedText();
    void clean();
    void takeCurrentTime();
    void timeEdited(bool hour);
    void refreshSingleEnd();
    void validate();
    bool anyFocus() const;

    VMDatePickerConfig _config;
    AppClock& _clock;
    WorkspaceControlState* _ws;
    QLineEdit* _start = nullptr;
    QLineEdit* _end = nullptr;
    QLineEdit* _hour = nullptr;
    QLineEdit* _minute = nullptr;
    QToolButton* _now = nullptr;
    CloseIcon* _clear = nullptr;
    QLabel* _errorLine = nullptr;
    QString _error;
    QList<QDateTime> _selected;
    bool _typedChange = false;
    std::unique_ptr<AppTimer> _openTimer;
    std::unique_ptr<ControlPopup> _popup;
    QPointer<QCalendarWidget> _calendar;
    bool _appFilter = false;
};

// The date picker for owners that hold dates as texts (yyyy-MM-dd on the way out).
struct VMDatePicker2Config {
    QString value;
    QString endValue;
    std::function<void(const std::optional<QString>&)> onChanged;
    std::function<void(const std::optional<QStringList>&)> onRangeChanged;
    bool isRequired = false;
    bool isSingle = true;
    QString label;
};
VMDatePickerConfig toDatePickerConfig(VMDatePicker2Config config);

// A date field of a validated form on the toolkit's own date edit.
class FormDatePicker : public QWidget {
    Q_OBJECT
public:
    FormDatePicker(const std::optional<QDateTime>& initialValue,
                   std::function<void(const QDateTime&)> onChanged,
                   std::function<QString(const std::optional<QDateTime>&)> validator = {},
                   QWidget* parent = nullptr);

    std::optional<QDateTime> fieldValue() const { return _value; }
    bool validate();
    QString errorText() const { return _error; }
    QDateEdit* dateEdit() const { return _edit; }

private:
    std::optional<QDateTime> _value;
    std::function<void(const QDateTime&)> _onChanged;
    std::function<QString(const std::optional<QDateTime>&)> _validator;
    QDateEdit* _edit;
    QLabel* _errorLine;
    QString _error;
};
