#pragma once

#include "pages/desktop/workbenches/workbenches_card.h"

#include <QPointer>
#include <QWidget>
#include <functional>

class ClockTween;
class RoutePageRegistry;
class VMSwitch;

// What the page reaches outside itself; app() wires the app's.
struct WorkbenchesPagePorts {
    WorkbenchesCardPorts card;
    AppClock* clock = nullptr;
    // The lower panel ("待派工序"), built on the first showing; `close` turns the switch off.
    // None: an empty framed panel.
    std::function<QWidget*(QWidget* parent, std::function<void()> close, WorkbenchesCard* grid)> buildTable;

    static WorkbenchesPagePorts app(BlocProvider& provider);
};

// The desktop home of work tasks ("/workbenches"): the task card grid fills the page; the
// switch "待派工序" shrinks it to one row of cards and slides the pending-process table in
// below it, built on the first showing and kept (hidden) afterwards.
class WorkbenchesPage : public QWidget {
    Q_OBJECT
public:
    explicit WorkbenchesPage(WorkbenchesPagePorts ports, QWidget* parent = nullptr);
    ~WorkbenchesPage() override;

    static void registerRoute(RoutePageRegistry& screens);

    bool pending() const { return _pending; }
    bool tableBuilt() const { return _table != nullptr; }
    WorkbenchesCard* card() const { return _card; }
    QWidget* table() const { return _table; }
    VMSwitch* pendingSwitch() const { return _switch; }
    // The slide of the table, 0 (hidden) to 1 (shown).
    double slide() const;
    void setPending(bool value);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void place();

    WorkbenchesPagePorts _ports;
    bool _pending = false;
    QWidget* _content = nullptr;
    WorkbenchesCard* _card = nullptr;
    QPointer<QWidget> _table;
    VMSwitch* _switch = nullptr;
    ClockTween* _slide = nullptr;
};
