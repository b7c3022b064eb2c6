#pragma once

#include "model/calendar/calendar_vo.h"
#include "pages/desktop/calendar/calendar_availability_text.h"
#include "pages/desktop/table/workspace_list_state.h"

#include <QCoroTask>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <memory>
#include <optional>

class CalendarDao;
class CalendarDateField;
class CalendarSession;
class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;

// The answer with its evidence: the common window, then one collapsible section per
// resource (closed at first).
class CalendarAvailabilityView : public QWidget {
    Q_OBJECT
public:
    CalendarAvailabilityView(const CalendarAvailabilityVo& answer, bool showMemos, const CalendarDictionaryText& dic,
                             QWidget* parent = nullptr);

    const CalendarAvailabilityText& text() const { return _text; }
    QList<QToolButton*> sections() const { return _toggles; }
    void expandAll();

private:
    CalendarAvailabilityText _text;
    QList<QToolButton*> _toggles;
};

// "可用时间查询": employees, machines and a range; only the answer to the inputs on screen
// is shown.
class CalendarQueryPanel : public QWidget {
    Q_OBJECT
public:
    CalendarQueryPanel(std::shared_ptr<CalendarDao> dao, CalendarSession* session, QWidget* parent = nullptr);

    QCoro::Task<> run();
    void setEmployees(QStringList ids);
    void setMachines(QStringList ids);
    void setRange(std::optional<QString> start, std::optional<QString> end);
    const std::optional<CalendarAvailabilityVo>& result() const { return _result; }
    const std::optional<QString>& message() const { return _message; }
    bool busy() const { return _busy; }
    QPushButton* runButton() const { return _run; }
    CalendarAvailabilityView* view() const { return _view; }
    // The resources of the query in picking order: employees, then machines.
    static std::vector<CalendarResourceVo> resources(const QStringList& employees, const QStringList& machines);

private:
    void changed();
    void refresh();

    std::shared_ptr<CalendarDao> _dao;
    QPointer<CalendarSession> _session;
    WorkspaceListState _listState;
    CalendarQueryVo _query;
    QStringList _employees;
    QStringList _machines;
    std::optional<CalendarAvailabilityVo> _result;
    bool _busy = false;
    std::optional<QString> _message;
    int _revision = 0;
    CalendarDateField* _start = nullptr;
    CalendarDateField* _end = nullptr;
    QPushButton* _run = nullptr;
    QLabel* _messageLine = nullptr;
    QVBoxLayout* _resultBox = nullptr;
    CalendarAvailabilityView* _view = nullptr;
};
