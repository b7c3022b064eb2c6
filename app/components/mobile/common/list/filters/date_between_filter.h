#pragma once

#include <QCoroTask>
#include <QDate>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class AppClock;
class AppListScaffold;
class QLabel;

// A borderless, tappable date field: grey label, the date, a drop-down arrow.
class DateDropdown : public QWidget {
    Q_OBJECT
public:
    DateDropdown(QString label, QString text, std::function<void()> onTap, QWidget* parent = nullptr);
    void setText(const QString& text);
    QString text() const;

private:
    QLabel* _text;
};

// A drawer filter on a "dateBetween#" key: a start and an end date, each picked with the
// platform's date picker; a pick stores the range and searches.
class DateBetweenFilter : public QWidget {
    Q_OBJECT
public:
    // Shows a date picker; none when cancelled.
    using DatePicker = std::function<QCoro::Task<std::optional<QDate>>(QWidget* context, QDate initial,
                                                                       QDate first, QDate last)>;
    struct PickerBounds {
        QDate initial;
        QDate first;
        QDate last;
        bool operator==(const PickerBounds&) const = default;
    };

    DateBetweenFilter(QString label, QString key, AppListScaffold& state, AppClock& clock,
                      DatePicker picker = {}, QWidget* parent = nullptr);

    static PickerBounds startBounds(std::optional<QDate> start, std::optional<QDate> end, QDate today);
    static PickerBounds endBounds(std::optional<QDate> start, std::optional<QDate> end, QDate today);
    // A calendar in a modal dialog.
    static DatePicker calendarPicker();

    // The range held under the key, read from whatever record holds it.
    std::pair<std::optional<QDate>, std::optional<QDate>> range() const;
    DateDropdown* startField() const { return _start; }
    DateDropdown* endField() const { return _end; }

    QCoro::Task<> pickStart();
    QCoro::Task<> pickEnd();
    void refresh();

private:
    QString _label;
    QString _key;
    AppListScaffold& _state;
    AppClock& _clock;
    DatePicker _picker;
    DateDropdown* _start;
    DateDropdown* _end;
};
