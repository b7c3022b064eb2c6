#pragma once

#include "components/mobile/common/list/searches/vo_wrap.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class AppClock;
class AppListScaffold;
class AppTimer;
class QLabel;
class QScrollArea;
class QScrollBar;
class QVBoxLayout;
class SearchArrowIcon;

class ScrollUtils {
public:
    // The offset that puts row `index` fourth from the top, within the list's extent.
    static int jumpOffset(int index, int itemExtent, int maxExtent);
    // After 100 ms, jumps the list there when it is still there. The timer is returned
    // so that its owner can drop it.
    static std::unique_ptr<AppTimer> jumpTo(QScrollBar* bar, int index, int itemExtent, AppClock& clock);
};

// The month sheet: a year list and a month list, a month being year × 100 + month. A tap
// on a month (with a year) or "确  定" answers the selected month, "重  置" no month.
class SheetMonthNum : public QWidget {
    Q_OBJECT
public:
    SheetMonthNum(std::optional<int> initialMonth, std::function<void(std::optional<int>)> onSelected,
                  AppClock& clock, QWidget* parent = nullptr);
    ~SheetMonthNum() override;

    // "2025-03" for 202503.
    static QString monthText(int month);
    // The years offered: every year from 2000 (or earlier when the selection or today
    // lies earlier) to 2100 (or later likewise).
    static QList<int> yearsAround(std::optional<int> selectedYear, int currentYear);

    std::optional<int> selectedMonth() const { return _selected; }
    std::optional<int> year() const { return _year; }
    std::optional<int> month() const { return _month; }
    const QList<int>& years() const { return _years; }
    QString headerText() const;
    QScrollArea* yearList() const { return _yearArea; }
    QScrollArea* monthList() const { return _monthArea; }
    // The row of the year / month that is highlighted, or none.
    std::optional<int> highlightedYear() const;
    // Rows of the month list carrying the marker of the current month.
    std::optional<int> markedMonth() const;

    void tapYear(int year);
    void tapMonth(int month);
    void reset();
    void confirm();

private:
    void rebuild();

    std::function<void(std::optional<int>)> _onSelected;
    AppClock& _clock;
    int _current;
    std::optional<int> _selected;
    std::optional<int> _year;
    std::optional<int> _month;
    QList<int> _years;
    QLabel* _header;
    QLabel* _now;
    QScrollArea* _yearArea;
    QScrollArea* _monthArea;
    QVBoxLayout* _yearRows;
    QVBoxLayout* _monthRows;
    std::unique_ptr<AppTimer> _yearJump;
    std::unique_ptr<AppTimer> _monthJump;
};

// The month sheet over a held month text: it answers VoWrap<QString> through its route.
class SheetMonthNumWrap : public QWidget {
    Q_OBJECT
public:
    SheetMonthNumWrap(std::optional<QString> value, AppClock& clock, QWidget* parent = nullptr);

    // "2025-03" → 202503; "202503" → 202503; anything else none.
    static std::optional<int> initialMonthOf(const std::optional<QString>& value);

    SheetMonthNum* sheet() const { return _sheet; }
    const std::optional<VoWrap<QString>>& answer() const { return _answer; }

private:
    SheetMonthNum* _sheet;
    std::optional<VoWrap<QString>> _answer;
};

// The compact month search of a list: the held month in blue, or its label; the pick is
// sent as the text condition under its key.
class WeekNumSearch : public QWidget {
    Q_OBJECT
public:
    WeekNumSearch(QString label, QString key, AppListScaffold& state, AppClock& clock,
                  QWidget* parent = nullptr);

    // The held month's text: what the search stored, else the value as an integer.
    std::optional<QString> currentMonth() const;
    QString labelText() const;
    QCoro::Task<> tap();
    void refresh();

private:
    QString _label;
    QString _key;
    AppListScaffold& _state;
    AppClock& _clock;
    QLabel* _text;
    SearchArrowIcon* _arrow;
};

// The processing-record list's month search: "月 份" on "simple#months".
class MonthNumSearchWrap : public WeekNumSearch {
    Q_OBJECT
public:
    MonthNumSearchWrap(AppListScaffold& state, AppClock& clock, QWidget* parent = nullptr);
};
