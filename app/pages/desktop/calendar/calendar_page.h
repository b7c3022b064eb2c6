#pragma once

#include "model/calendar/calendar_vo.h"
#include "pages/desktop/table/workspace_list_state.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class AppDio;
class BasicDataSourceAsync;
class BasicDataTable;
class BlocProvider;
class CalendarDao;
class CalendarSession;
class QLabel;
class QPushButton;
class QSpinBox;
class QVBoxLayout;
class RoutePageRegistry;
class SearchDataHolder;
class TableSearchArea;

// The server-paged list of templates or exceptions; with a select callback, a template
// list whose rows read "选择版本".
class CalendarList : public QWidget {
    Q_OBJECT
public:
    using Select = std::function<void(const CalendarVo&)>;
    CalendarList(std::shared_ptr<CalendarDao> dao, CalendarSession* session, bool exceptions, Select select = {},
                 QWidget* parent = nullptr);
    ~CalendarList() override;

    BasicDataSourceAsync* source() const { return _source; }
    BasicDataTable* table() const { return _table; }
    TableSearchArea* searchArea() const { return _search; }
    const std::shared_ptr<SearchDataHolder>& holder() const { return _holder; }
    // Opens an editor; the table reloads after it stored something.
    QCoro::Task<> edit(WorkspaceContentBuilder editor);

private:
    std::shared_ptr<CalendarDao> _dao;
    QPointer<CalendarSession> _session;
    bool _exceptions;
    Select _select;
    WorkspaceListState _listState;
    std::shared_ptr<SearchDataHolder> _holder;
    BasicDataSourceAsync* _source = nullptr;
    BasicDataTable* _table = nullptr;
    TableSearchArea* _search = nullptr;
};

// "精确版本": reads one exact rule version of a template and answers it when it may be
// bound (enabled).
class CalendarVersionPicker : public QWidget {
    Q_OBJECT
public:
    CalendarVersionPicker(CalendarVo calendar, std::shared_ptr<CalendarDao> dao, CalendarSession* session,
                          QWidget* parent = nullptr);

    QCoro::Task<> read();
    void setRevision(std::optional<qint64> revision);
    const std::optional<CalendarVo>& loaded() const { return _loaded; }
    QPushButton* readButton() const { return _read; }
    QPushButton* useButton() const { return _use; }

private:
    void refresh();

    CalendarVo _calendar;
    std::shared_ptr<CalendarDao> _dao;
    QPointer<CalendarSession> _session;
    std::optional<qint64> _revision;
    std::optional<CalendarVo> _loaded;
    bool _loading = false;
    QSpinBox* _number = nullptr;
    QLabel* _disabled = nullptr;
    QLabel* _info = nullptr;
    QPushButton* _read = nullptr;
    QPushButton* _use = nullptr;
};

// The two-step choice of a template version: the template list, then its exact version.
QCoro::Task<std::optional<CalendarVo>> showCalendarTemplatePicker(QWidget* context, CalendarSession* session,
                                                                   std::shared_ptr<CalendarDao> dao);

// "/basic_local/calendar" "资源日历": templates, exceptions and the availability query, and
// the timeline editor. Owns the session and the data-access object every calendar screen
// of the page shares.
class CalendarPage : public QWidget {
    Q_OBJECT
public:
    CalendarPage(BlocProvider& provider, AppDio& dio, QWidget* parent = nullptr);
    ~CalendarPage() override;

    CalendarSession* session() const { return _session; }
    const std::shared_ptr<CalendarDao>& dao() const { return _dao; }
    int tab() const { return _tab; }
    void setTab(int tab);
    QWidget* tabContent() const { return _tabContent; }
    QCoro::Task<> openBindings();
    QCoro::Task<std::optional<CalendarVo>> selectTemplate(QWidget* context);

    static void registerRoute(RoutePageRegistry& screens);

private:
    void rebuild();

    CalendarSession* _session;
    std::shared_ptr<CalendarDao> _dao;
    WorkspaceListState _listState;
    int _tab = 0;
    QWidget* _body = nullptr;
    QWidget* _tabContent = nullptr;
    QVBoxLayout* _column = nullptr;
};
