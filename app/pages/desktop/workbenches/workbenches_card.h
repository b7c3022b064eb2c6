#pragma once

#include "components/desktop/data_table/conditions/condition_builder.h"
#include "model/biz/task_vo.h"
#include "model/sys/common_page.h"
#include "pages/desktop/workbenches/work_order_card.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class AppClock;
class AppTimer;
class BlocProvider;
class DispatchWarningScope;
class MyExpander;
class QLabel;
class QScrollArea;
class RoutePageRegistry;
class SearchDataHolder;
class SearchDataSnapshot;
class WorkbenchesExpanderState;
struct DispatchWarningScopePorts;

struct WorkbenchesCardOptions {
    // Reloads the pending-process table when a card reports a change; none without a table.
    std::function<QCoro::Task<>()> reloadTable;
    double width = 1904;
    std::optional<QString> nodeId;
    bool deferFirstLoad = false;
    bool constrained = false;
    QWidget* headerActions = nullptr;
    bool compact = false;
    std::shared_ptr<const SearchDataSnapshot> initialSearch;
    std::optional<QString> url;
    WorkbenchesExpanderState* expanderState = nullptr;
};

// What the grid reaches outside itself; app() wires the app's.
struct WorkbenchesCardPorts {
    BlocProvider* provider = nullptr;
    AppClock* clock = nullptr;
    std::function<QCoro::Task<CommonPage>(QString path, std::shared_ptr<SearchDataHolder> holder, CommonPage page)>
        searchPage;
    ConditionInputContext conditions;
    WorkOrderCardPorts card;
    std::function<DispatchWarningScopePorts()> warnings;

    static WorkbenchesCardPorts app(BlocProvider& provider);
};

// The grid of work-task cards ("派工单"): one page of tasks with the user's filters, as many
// cards a row as the width allows and, in a panel, as many rows as the height allows. One load
// runs at a time; calls meanwhile collapse into one rerun, and a reply that a newer call, a
// change of user or tenant, or a dead workspace has overtaken is dropped. Cards are kept by
// task id across reloads.
class WorkbenchesCard : public QWidget {
    Q_OBJECT
public:
    WorkbenchesCard(WorkbenchesCardOptions options, WorkbenchesCardPorts ports, QWidget* parent = nullptr);
    ~WorkbenchesCard() override;

    // The screen "WorkbenchesCard": one node's tasks (the route's extra "nodeId"), in a frame
    // that starts full screen.
    static void registerRoute(RoutePageRegistry& screens);

    // (Re)loads the current page; failures of the request pass on after the state is settled.
    QCoro::Task<> search();
    QString url() const;
    int calculateItemPerRow(double width) const;
    QList<TaskVo> visibleTasks() const;
    // The layout's page-size request, debounced.
    void resizePage(int size);
    // The owner's new settings: turning compact off reloads at the next layout size.
    void setCompact(bool compact);

    const CommonPage& page() const { return _page; }
    bool loading() const { return _loading; }
    bool rerunQueued() const { return _rerunQueued; }
    int searchSeq() const { return _searchSeq; }
    std::optional<int> pendingPageSize() const { return _pendingPageSize; }
    bool forceResize() const { return _forceResize; }
    bool hasResource() const { return _hasResource; }
    bool tasksLoaded() const { return _tasks != nullptr; }
    const std::optional<QStringList>& authIds() const { return _authIds; }
    const std::shared_ptr<SearchDataHolder>& searchHolder() const { return _searchHolder; }
    const QList<ConditionPropPtr>& conditions() const { return _conditions; }
    MyExpander* expander() const { return _expander; }
    DispatchWarningScope* warningScope() const { return _scope; }
    QWidget* loadingOverlay() const { return _overlay; }
    QWidget* grid() const { return _grid; }
    // The card of a task id shown now, or null.
    WorkOrderCard* card(const QString& taskId) const;
    QList<WorkOrderCard*> shownCards() const;
    // What the body shows: "cards", "empty" or "noRight".
    QString bodyState() const { return _bodyState; }

Q_SIGNALS:
    void loaded();

private:
    QList<QWidget*> buildActions();
    void layoutBody(bool fullScreen, QSize size);
    void rebuildGrid();
    int gridWidth() const;
    void refreshOverlay();
    bool alive() const;
    QCoro::Task<> cardChanged();

    WorkbenchesCardOptions _options;
    WorkbenchesCardPorts _ports;
    CommonPage _page;
    std::shared_ptr<const QList<TaskVo>> _tasks;
    bool _loading = false;
    int _searchSeq = 0;
    bool _rerunQueued = false;
    std::unique_ptr<AppTimer> _resizeTimer;
    std::optional<int> _pendingPageSize;
    bool _forceResize = false;
    std::optional<QStringList> _authIds;
    std::shared_ptr<SearchDataHolder> _searchHolder;
    QList<ConditionPropPtr> _conditions;
    bool _hasResource = false;
    bool _fullScreen = false;
    bool _laidOut = false;
    QSize _bodySize;
    QString _bodyState;

    MyExpander* _expander = nullptr;
    DispatchWarningScope* _scope = nullptr;
    QScrollArea* _scroll = nullptr;
    QWidget* _grid = nullptr;
    QWidget* _placeholder = nullptr;
    QWidget* _overlay = nullptr;
    QHash<QString, QPointer<WorkOrderCard>> _cards;
    QList<QPointer<WorkOrderCard>> _keyless;
};
