#pragma once

#include <QCoroTask>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>
#include <QWidget>
#include <functional>
#include <optional>

class AppClock;
class MobileFieldFrame;
class QLabel;
class QToolButton;

// The calendar and the time entry the date fields open; none means cancelled.
struct MobileDatePickers {
    // A day between 2015-01-01 and 2101-01-01, starting on `start`.
    std::function<QCoro::Task<std::optional<QDate>>(QWidget* context, QDate start)> pickDate;
    // An hour and minute on the 24-hour clock, typed, starting at `start`.
    std::function<QCoro::Task<std::optional<QTime>>(QWidget* context, QTime start)> pickTime;

    // Sheets over the context's window.
    static MobileDatePickers sheets();
};

// The picker field under the mobile date and date-time fields: shows a value's text, opens
// the picker on a tap, offers clearing when not required, and always falls back to the
// owner's value one step after a redraw that differs from it.
class VmPickerFieldBase : public QWidget {
    Q_OBJECT
public:
    QLabel* textView() const { return _text; }
    QToolButton* clearButton() const { return _clear; }
    QToolButton* nowButton() const { return _now; }
    MobileFieldFrame* frame() const { return _frame; }
    QString errorText() const;
    bool validate();
    bool picking() const { return _picking; }

protected:
    VmPickerFieldBase(bool required, QString requiredMessage, bool offersNow, QWidget* parent);
    void mouseReleaseEvent(QMouseEvent* event) override;

    virtual bool fieldHasValue() const = 0;
    virtual QString fieldText() const = 0;
    virtual QCoro::Task<bool> pickAndApply() = 0;
    virtual void clearValue() = 0;
    virtual void takeNow() = 0;
    // The form field sets itself back to the owner's value when they differ.
    virtual bool differsFromOwner() const = 0;
    virtual void resetToOwner() = 0;

    void refresh();
    void scheduleOwnerValue();
    void userChanged();

    bool _required;
    QString _requiredMessage;
    bool _picking = false;
    MobileFieldFrame* _frame;
    QLabel* _text;
    QToolButton* _clear;
    QToolButton* _now;
    QLabel* _calendar;
    quint64 _ownerGeneration = 0;

private:
    QCoro::Task<> openPicker();
};

// A date held as text ("yyyy-MM-dd" when picked).
class VmDatePickerMobile : public VmPickerFieldBase {
    Q_OBJECT
public:
    struct Config {
        std::optional<QString> value;
        std::function<void(const std::optional<QString>&)> onChanged;
        bool required = false;
    };
    VmDatePickerMobile(Config config, AppClock& clock,
                       MobileDatePickers pickers = MobileDatePickers::sheets(), QWidget* parent = nullptr);

    // A rebuild by the owner.
    void setConfig(Config config);
    std::optional<QString> fieldValue() const { return _value; }
    // "2024-05-09" for an ISO date or date-time text; none for anything else.
    static std::optional<QString> displayText(const std::optional<QString>& value);

protected:
    bool fieldHasValue() const override;
    QString fieldText() const override;
    QCoro::Task<bool> pickAndApply() override;
    void clearValue() override;
    void takeNow() override {}
    bool differsFromOwner() const override { return _value != _config.value; }
    void resetToOwner() override { _value = _config.value; }

private:
    Config _config;
    AppClock& _clock;
    MobileDatePickers _pickers;
    std::optional<QString> _value;
};

// A local date and time to the minute, with "取当前时间" when asked for.
class VmDateTimePickerMobile : public VmPickerFieldBase {
    Q_OBJECT
public:
    struct Config {
        std::optional<QDateTime> value;
        std::function<void(const std::optional<QDateTime>&)> onChanged;
        bool required = false;
        bool showNow = false;
    };
    VmDateTimePickerMobile(Config config, AppClock& clock,
                           MobileDatePickers pickers = MobileDatePickers::sheets(),
                           QWidget* parent = nullptr);

    void setConfig(Config config);
    std::optional<QDateTime> fieldValue() const { return _value; }
    // "2024-03-05 07:04".
    static std::optional<QString> displayText(const std::optional<QDateTime>& value);

protected:
    bool fieldHasValue() const override { return _value.has_value(); }
    QString fieldText() const override { return displayText(_value).value_or(QString()); }
    QCoro::Task<bool> pickAndApply() override;
    void clearValue() override;
    void takeNow() override;
    bool differsFromOwner() const override { return _value != _config.value; }
    void resetToOwner() override { _value = _config.value; }

private:
    QDateTime localNow() const;

    Config _config;
    AppClock& _clock;
    MobileDatePickers _pickers;
    std::optional<QDateTime> _value;
};
