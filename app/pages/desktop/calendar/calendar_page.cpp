#include "pages/desktop/calendar/calendar_page.h"

#include "components/common/search_data/search_data_holder.h"
#include "components/desktop/basic/show_basic.h"
#include "components/desktop/data_table/basic_data_source_async.h"
#include "components/desktop/data_table/basic_data_table.h"
#include "components/desktop/data_table/conditions/condition_builder.h"
#include "components/desktop/data_table/table_search_area.h"
#include "components/desktop/navigation/route_page_registry.h"
#include "components/desktop/navigation/workspace_controls.h"
#include "dao/app_dio.h"
#include "dao/calendar/calendar_dao.h"
#include "pages/desktop/calendar/calendar_editor_forms.h"
#include "pages/desktop/calendar/calendar_editor_frame.h"
#include "pages/desktop/calendar/calendar_query_panel.h"
#include "pages/desktop/calendar/calendar_session.h"
#include "state/bloc_provider.h"
#include "utils/app_clock.h"
#include "utils/detached_task.h"
#include "utils/info_utils.h"
#include "utils/json_reader.h"
#include "utils/json_writer.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const QString calendarPageLevels = QStringLiteral(
    "同一工作组通常同班同休。员工优先使用当前工作组的覆盖段，缺段才使用公共员工日历；明确休息不回退。设备日历独立。");

QString calendarPageText(const JsonObject& row, QStringView key) {
    const JsonValue& value = row.value(key);
    if (value.isString())
        return value.toString();
    if (value.isNumber())
        return value.toNumber().text();
    return {};
}

std::optional<QString> calendarPageOptional(const JsonObject& row, QStringView key) {
    const QString text = calendarPageText(row, key);
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

DataColumn calendarPageDic(const QString& label, const char* key, const char* type, int width = 0) {
    DataColumn c;
    c.label = label;
    c.width = width;
    const QString k = QString::fromLatin1(key);
    const QString t = QString::fromLatin1(type);
    c.cellWidget = [k, t](const DataTableRow& row, int, QWidget* parent) -> QWidget* {
        return new ShowDic(t, calendarPageOptional(row.record, k), false, {}, parent);
    };
    return c;
}

QString calendarPageNamespace(const std::optional<QString>& scope) {
    if (scope == QStringLiteral("EMPLOYEE"))
        return QStringLiteral("employe");
    if (scope == QStringLiteral("TEAM"))
        return QStringLiteral("team");
    return QStringLiteral("machine");
}

QPushButton* calendarPageLink(const QString& text, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setFlat(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(QStringLiteral("color: #FF3780F4; text-align: left;"));
    return b;
}

}  // namespace

// ---- CalendarList ---------------------------------------------------------------------------

CalendarList::CalendarList(std::shared_ptr<CalendarDao> dao, CalendarSession* session, bool exceptions, Select select,
                           QWidget* parent)
    : QWidget(parent)
    , _dao(std::move(dao))
    , _session(session)
    , _exceptions(exceptions)
    , _select(std::move(select))
    , _listState(this)
    , _holder(SearchDataHolder::create()) {
    setObjectName(exceptions ? QStringLiteral("calendarExceptionList") : QStringLiteral("calendarTemplateList"));
    _listState.didChangeDependencies();
    const bool canRead = _session && _session->can(QStringLiteral("basic_calendar_r"));
    QPointer<CalendarList> self(this);
    DataRowsBuilder rows = [](BasicDataSourceAsync&, const std::vector<JsonObject>& records) {
        QList<DataTableRow> out;
        for (const JsonObject& r : records) {
            QStringList cells;
            cells << calendarPageText(r, u"name");
            cells << calendarPageText(r, u"periodDays") + QStringLiteral("天 · 版本") +
                         calendarPageText(r, u"versionRevision") + QStringLiteral(" / 修订") +
                         calendarPageText(r, u"revision");
            out.append(DataTableRow{r, cells});
        }
        return out;
    };
    const std::shared_ptr<CalendarDao> daoRef = _dao;
    const QPointer<CalendarSession> sessionRef = _session;
    const bool ex = _exceptions;
    DataPageLoader loader = [self, daoRef, sessionRef, ex](std::shared_ptr<SearchDataHolder> holder,
                                                           CommonPage page) -> QCoro::Task<std::optional<CommonPage>> {
        if (!sessionRef || !sessionRef->can(QStringLiteral("basic_calendar_r")))
            co_return CommonPage();
        JsonObject request = holder->toJson(page);
        auto read = ex ? daoRef->exceptions(std::move(request)) : daoRef->templates(std::move(request));
        CommonPage answer = co_await std::move(read);
        if (!self || !sessionRef || !sessionRef->valid() || !self->_listState.workspaceReadAlive())
            co_return CommonPage();
        co_return answer;
    };
    const QString path = QStringLiteral("basic/calendar/r/") + (exceptions ? QStringLiteral("exceptions") : QStringLiteral("list")) +
                         QStringLiteral(".ajax");
    _source = new BasicDataSourceAsync(canRead, path, std::move(rows), _holder, std::move(loader), this);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    BlocProvider& provider = BlocProvider::of(parent);
    TableSearchAreaConfig search;
    search.dataSource = _source;
    search.searchDataHolder = _holder;
    QList<ConditionPropPtr> conditions{
        makeDictionaryConditionProp(QStringLiteral("common_sts"), QStringLiteral("状态"), QStringLiteral("sts"))};
    if (exceptions)
        conditions << makeDictionaryConditionProp(QStringLiteral("qum_calendar_scope"), QStringLiteral("作用范围"),
                                                  QStringLiteral("scope"))
                   << makeDictionaryConditionProp(QStringLiteral("qum_calendar_exception_kind"),
                                                  QStringLiteral("例外种类"), QStringLiteral("kind"));
    search.moreConditions = conditions;
    search.context.dictionaries = &provider.dictionaryBLoC();
    search.context.locals = [&provider](const QString& key) { return provider.local(key); };
    search.context.clock = &AppClock::system();
    if (!exceptions) {
        search.itemsBuilder = [self](QWidget* parent) -> QList<QWidget*> {
            auto* name = new SearchText(self->_holder, QStringLiteral("like#name#3"), QStringLiteral("名称"),
                                        QStringLiteral("日历名称"), [self] {
                                            if (self)
                                                self->_source->refreshDatasource();
                                        },
                                        {}, parent);
            name->setFixedWidth(250);
            name->setObjectName(QStringLiteral("calendarNameSearch"));
            return {name};
        };
    }
    if (!_select && _session && _session->can(QStringLiteral("basic_calendar_w"))) {
        search.actions = [self, exceptions](QWidget* parent) -> QList<QWidget*> {
            auto* create = new QPushButton(exceptions ? QStringLiteral("创建日期例外") : QStringLiteral("创建日历模板"), parent);
            create->setObjectName(QStringLiteral("calendarCreate"));
            create->setProperty("buttonStyle", QStringLiteral("filled"));
            QObject::connect(create, &QPushButton::clicked, parent, [self, exceptions] {
                if (!self)
                    return;
                CalendarSession* s = self->_session;
                auto dao = self->_dao;
                WorkspaceContentBuilder editor = exceptions
                    ? WorkspaceContentBuilder([s, dao](QWidget* p) -> QWidget* { return calendarExceptionForm(s, dao, std::nullopt, p); })
                    : WorkspaceContentBuilder([s, dao](QWidget* p) -> QWidget* { return calendarTemplateForm(s, dao, std::nullopt, p); });
                startDetached(self->edit(std::move(editor)));
            });
            return {create};
        };
    }
    _search = new TableSearchArea(search, this);
    column->addWidget(_search);

    QList<DataColumn> columns;
    const auto actionColumn = [self](const QString& label) {
        DataColumn c;
        c.label = label;
        c.width = 130;
        c.cellWidget = [self](const DataTableRow& row, int, QWidget* parent) -> QWidget* {
            if (!self)
                return new QWidget(parent);
            const bool selecting = bool(self->_select);
            auto* link = calendarPageLink(selecting ? QStringLiteral("选择版本") : QStringLiteral("查看 / 编辑"), parent);
            const JsonObject record = row.record;
            QObject::connect(link, &QPushButton::clicked, link, [self, record] {
                if (!self)
                    return;
                CalendarSession* s = self->_session;
                auto dao = self->_dao;
                if (self->_exceptions) {
                    const CalendarExceptionVo vo = CalendarExceptionVo::fromJson(JsonValue(record));
                    startDetached(self->edit([s, dao, vo](QWidget* p) -> QWidget* { return calendarExceptionForm(s, dao, vo, p); }));
                    return;
                }
                const CalendarVo vo = CalendarVo::fromJson(JsonValue(record));
                if (self->_select) {
                    self->_select(vo);
                    return;
                }
                startDetached(self->edit([s, dao, vo](QWidget* p) -> QWidget* { return calendarTemplateForm(s, dao, vo, p); }));
            });
            return link;
        };
        return c;
    };
    if (exceptions) {
        DataColumn target;
        target.label = QStringLiteral("作用对象");
        target.cellWidget = [](const DataTableRow& row, int, QWidget* parent) -> QWidget* {
            auto* box = new QWidget(parent);
            auto* line = new QHBoxLayout(box);
            line->setContentsMargins(0, 0, 0, 0);
            const std::optional<QString> scope = calendarPageOptional(row.record, u"scope");
            line->addWidget(new ShowDic(QStringLiteral("qum_calendar_scope"), scope, false, {}, box));
            if (const auto target = calendarPageOptional(row.record, u"targetId"))
                line->addWidget(new ShowLocalByNamespace(calendarPageNamespace(scope), target, {}, box));
            line->addStretch();
            return box;
        };
        columns << target << calendarPageDic(QStringLiteral("种类"), "kind", "qum_calendar_exception_kind");
        DataColumn range;
        range.label = QStringLiteral("北京时间范围");
        range.width = 0;
        range.cellWidget = [](const DataTableRow& row, int, QWidget* parent) -> QWidget* {
            const QString start = calendarPageText(row.record, u"start");
            const std::optional<QString> end = calendarPageOptional(row.record, u"end");
            QString text;
            if (!start.isEmpty())
                text = start + QStringLiteral("\n至 ") + (end ? *end : QStringLiteral("结束未知"));
            auto* label = new QLabel(text, parent);
            label->setObjectName(QStringLiteral("calendarExceptionRange"));
            return label;
        };
        columns << range << calendarPageDic(QStringLiteral("状态"), "sts", "common_sts", 100)
                << actionColumn(QStringLiteral("操作"));
    } else {
        DataColumn name;
        name.label = QStringLiteral("日历名称");
        DataColumn period;
        period.label = QStringLiteral("周期 / 版本");
        columns << name << period << calendarPageDic(QStringLiteral("状态"), "sts", "common_sts", 100)
                << actionColumn(QStringLiteral("操作"));
    }
    BasicDataTableConfig table;
    table.source = _source;
    table.columns = columns;
    table.hasResource = canRead;
    table.minWidth = 700;
    table.dataRowHeight = exceptions ? 52 : 44;
    table.compact = bool(_select);
    _table = new BasicDataTable(table, AppClock::system(), this);
    column->addWidget(_table, 1);
}

CalendarList::~CalendarList() {
    delete _table;
    _source->dispose();
}

QCoro::Task<> CalendarList::edit(WorkspaceContentBuilder editor) {
    QPointer<CalendarList> self(this);
    auto shown = _listState.showListBusinessDialog(std::move(editor));
    const std::optional<QVariant> result = co_await std::move(shown);
    if (!self || !result || !result->toBool())
        co_return;
    if (!_listState.workspaceReadAlive() || !_session || !_session->valid())
        co_return;
    _source->refreshDatasource();
}

// ---- CalendarVersionPicker ------------------------------------------------------------------

CalendarVersionPicker::CalendarVersionPicker(CalendarVo calendar, std::shared_ptr<CalendarDao> dao,
                                             CalendarSession* session, QWidget* parent)
    : QWidget(parent), _calendar(std::move(calendar)), _dao(std::move(dao)), _session(session) {
    setObjectName(QStringLiteral("calendarVersionPicker"));
    _revision = _calendar.versionRevision;
    auto* column = new QVBoxLayout(this);
    auto* title = new QLabel(QStringLiteral("精确版本"), this);
    title->setStyleSheet(QStringLiteral("font-weight: 600; font-size: 16px;"));
    column->addWidget(title);
    column->addWidget(new QLabel(_calendar.name.value_or(QString()), this));
    auto* hint = new QLabel(QStringLiteral("指定不可变规则版本。模板当前修订不一定等于规则版本。"), this);
    hint->setStyleSheet(QStringLiteral("color: #FF6B7280;"));
    column->addWidget(hint);
    _number = new QSpinBox(this);
    _number->setObjectName(QStringLiteral("calendarVersionNumber"));
    _number->setRange(0, 1000000);
    _number->setSpecialValueText(QStringLiteral(" "));
    _number->setValue(int(_revision.value_or(0)));
    connect(_number, &QSpinBox::valueChanged, this, [this](int v) { setRevision(v >= 1 ? std::optional<qint64>(v) : std::nullopt); });
    column->addWidget(_number);
    _disabled = new QLabel(QStringLiteral("模板已停用，不能建立新绑定。"), this);
    _disabled->setStyleSheet(QStringLiteral("color: #FFD03050;"));
    column->addWidget(_disabled);
    _info = new QLabel(this);
    _info->setObjectName(QStringLiteral("calendarVersionInfo"));
    column->addWidget(_info);
    auto* bar = new QHBoxLayout();
    bar->addStretch();
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    connect(cancel, &QPushButton::clicked, this, [this] { completeWorkspaceControl(this); });
    _read = new QPushButton(QStringLiteral("读取版本"), this);
    connect(_read, &QPushButton::clicked, this, [this] { startDetached(read()); });
    _use = new QPushButton(QStringLiteral("使用此版本"), this);
    _use->setProperty("buttonStyle", QStringLiteral("filled"));
    connect(_use, &QPushButton::clicked, this, [this] {
        if (_loaded)
            completeWorkspaceControl(this, QVariant::fromValue(JsonWriter::write(_loaded->toJson())));
    });
    bar->addWidget(cancel);
    bar->addWidget(_read);
    bar->addWidget(_use);
    column->addLayout(bar);
    refresh();
}

void CalendarVersionPicker::setRevision(std::optional<qint64> revision) {
    _revision = revision;
    _loaded.reset();
    refresh();
}

void CalendarVersionPicker::refresh() {
    const bool valid = _session && _session->valid();
    _read->setEnabled(!_loading && _revision && _session && _session->can(QStringLiteral("basic_calendar_r")));
    _use->setEnabled(_loaded && _loaded->sts == QStringLiteral("Y") && !_loading && valid);
    _disabled->setVisible(_loaded && _loaded->sts == QStringLiteral("N"));
    _info->setVisible(_loaded.has_value());
    if (_loaded)
        _info->setText(QStringLiteral("已读取 ") + _loaded->name.value_or(QString()) + QStringLiteral(" · 版本 ") +
                       QString::number(_loaded->versionRevision.value_or(0)) + QStringLiteral(" · ") +
                       QString::number(_loaded->periodDays.value_or(0)) + QStringLiteral("天"));
}

QCoro::Task<> CalendarVersionPicker::read() {
    if (_loading || !_revision || !_session || !_session->can(QStringLiteral("basic_calendar_r")) || !_calendar.id)
        co_return;
    QPointer<CalendarVersionPicker> self(this);
    const std::optional<qint64> asked = _revision;
    const WorkspaceControlSourcePtr source = DesktopWorkspaceControls::maybeOf(this);
    _loading = true;
    refresh();
    try {
        auto load = _dao->load(*_calendar.id, *asked);
        CalendarVo version = co_await std::move(load);
        const WorkspaceControlSourcePtr now = self ? DesktopWorkspaceControls::maybeOf(self) : nullptr;
        const bool current = self && (!source || (now && now->sameOwnerAndDialog(*source) && now->interactive()));
        if (current && self->_session && self->_session->valid() && self->_revision == asked)
            self->_loaded = std::move(version);
    } catch (...) {
        // A version that cannot be read leaves the picker as it was.
    }
    if (self) {
        _loading = false;
        refresh();
    }
}

QCoro::Task<std::optional<CalendarVo>> showCalendarTemplatePicker(QWidget* context, CalendarSession* session,
                                                                   std::shared_ptr<CalendarDao> dao) {
    QPointer<CalendarSession> sessionRef(session);
    WorkspaceContentBuilder list = [sessionRef, dao](QWidget* parent) -> QWidget* {
        auto* dialog = new QWidget(parent);
        dialog->setObjectName(QStringLiteral("calendarTemplatePicker"));
        dialog->setMinimumWidth(760);
        auto* column = new QVBoxLayout(dialog);
        auto* title = new QLabel(QStringLiteral("选择日历版本"), dialog);
        title->setStyleSheet(QStringLiteral("font-weight: 600; font-size: 16px;"));
        column->addWidget(title);
        QPointer<QWidget> first(dialog);
        auto select = [first, sessionRef, dao](const CalendarVo& calendar) {
            startDetached([](QPointer<QWidget> first, QPointer<CalendarSession> s, std::shared_ptr<CalendarDao> dao,
                             CalendarVo calendar) -> QCoro::Task<> {
                if (!first)
                    co_return;
                WorkspaceContentBuilder picker = [calendar, dao, s](QWidget* p) -> QWidget* {
                    return new CalendarVersionPicker(calendar, dao, s, p);
                };
                QVariant answer;
                try {
                    auto shown = showWorkspaceControlDialog(std::move(picker), first.data());
                    answer = co_await std::move(shown);
                } catch (...) {
                    co_return;
                }
                if (!answer.isValid() || !first || !s || !s->valid())
                    co_return;
                completeWorkspaceControl(first, answer);
            }(first, sessionRef, dao, calendar));
        };
        auto* templates = new CalendarList(dao, sessionRef, false, select, dialog);
        templates->setFixedHeight(520);
        column->addWidget(templates);
        auto* bar = new QHBoxLayout();
        bar->addStretch();
        auto* cancel = new QPushButton(QStringLiteral("取消"), dialog);
        QObject::connect(cancel, &QPushButton::clicked, dialog, [dialog] { completeWorkspaceControl(dialog); });
        bar->addWidget(cancel);
        column->addLayout(bar);
        return dialog;
    };
    QVariant answer;
    try {
        auto shown = showWorkspaceControlDialog(std::move(list), context);
        answer = co_await std::move(shown);
    } catch (const WorkspaceDialogUnavailable&) {
        co_return std::nullopt;
    }
    if (!answer.isValid())
        co_return std::nullopt;
    co_return CalendarVo::fromJson(JsonReader::parse(answer.toString()));
}

// ---- CalendarPage ---------------------------------------------------------------------------

CalendarPage::CalendarPage(BlocProvider& provider, AppDio& dio, QWidget* parent)
    : QWidget(parent)
    , _session(new CalendarSession(provider, dio, this))
    , _dao(std::make_shared<CalendarDao>(dio, [](const QString& message) { InfoUtils::error(message); }))
    , _listState(this) {
    setObjectName(QStringLiteral("calendarPage"));
    _listState.didChangeDependencies();
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    _column = outer;
    connect(_session, &CalendarSession::changed, this, &CalendarPage::rebuild);
    rebuild();
}

CalendarPage::~CalendarPage() {
    _session->dispose();
}

void CalendarPage::setTab(int tab) {
    if (tab == _tab)
        return;
    _tab = tab;
    rebuild();
}

QCoro::Task<std::optional<CalendarVo>> CalendarPage::selectTemplate(QWidget* context) {
    return showCalendarTemplatePicker(context, _session, _dao);
}

QCoro::Task<> CalendarPage::openBindings() {
    QPointer<CalendarPage> self(this);
    CalendarSession* session = _session;
    auto dao = _dao;
    auto builder = [self, session, dao](QWidget* parent) -> QWidget* {
        auto holder = std::make_shared<QPointer<QWidget>>();
        CalendarBindingEditor::TemplateChooser choose = [self, holder]() -> QCoro::Task<std::optional<CalendarVo>> {
            if (!self || !*holder)
                co_return std::nullopt;
            auto pick = self->selectTemplate(holder->data());
            co_return co_await std::move(pick);
        };
        QWidget* form = calendarBindingForm(session, dao, choose, parent);
        *holder = form;
        return form;
    };
    auto shown = _listState.showListBusinessDialog(std::move(builder));
    co_await std::move(shown);
}

void CalendarPage::rebuild() {
    if (_body)
        _body->deleteLater();
    _tabContent = nullptr;
    auto* body = new QWidget(this);
    body->setObjectName(QStringLiteral("calendarPageBody"));
    body->setAttribute(Qt::WA_StyledBackground);
    body->setStyleSheet(QStringLiteral("QWidget#calendarPageBody { background: white; }"));
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(15, 15, 15, 15);
    column->setSpacing(12);
    if (!_session->valid()) {
        auto* gone = new QLabel(QStringLiteral("账号或企业已切换，请重新打开资源日历。"), body);
        gone->setObjectName(QStringLiteral("calendarPageGone"));
        column->addWidget(gone);
        column->addStretch();
    } else if (!_session->can(QStringLiteral("basic_calendar_r"))) {
        auto* none = new QLabel(QStringLiteral("没有资源日历读取权限"), body);
        none->setObjectName(QStringLiteral("calendarPageNoRight"));
        column->addWidget(none);
        column->addStretch();
    } else {
        auto* tabs = new QHBoxLayout();
        const QStringList names{QStringLiteral("模板与版本"), QStringLiteral("日期例外"), QStringLiteral("可用时间查询")};
        QPointer<CalendarPage> self(this);
        for (int i = 0; i < names.size(); ++i) {
            auto* b = new QPushButton(names[i], body);
            b->setObjectName(QStringLiteral("calendarTab-") + QString::number(i));
            b->setCheckable(true);
            b->setChecked(i == _tab);
            b->setProperty("buttonStyle", i == _tab ? QStringLiteral("filled") : QString());
            connect(b, &QPushButton::clicked, body, [self, i] {
                if (self)
                    QTimer::singleShot(0, self, [self, i] { if (self) self->setTab(i); });
            });
            tabs->addWidget(b);
        }
        auto* bindings = new QPushButton(QStringLiteral("生效时间线"), body);
        bindings->setObjectName(QStringLiteral("calendarBindings"));
        connect(bindings, &QPushButton::clicked, body, [self] { if (self) startDetached(self->openBindings()); });
        tabs->addWidget(bindings);
        tabs->addStretch();
        column->addLayout(tabs);
        auto* levels = new QLabel(calendarPageLevels, body);
        levels->setWordWrap(true);
        levels->setStyleSheet(QStringLiteral("color: #FF6B7280;"));
        column->addWidget(levels);
        if (_tab == 2)
            _tabContent = new CalendarQueryPanel(_dao, _session, body);
        else
            _tabContent = new CalendarList(_dao, _session, _tab == 1, {}, body);
        column->addWidget(_tabContent, 1);
    }
    _body = _listState.workspaceListContent(body);
    _column->addWidget(_body, 1);
}

void CalendarPage::registerRoute(RoutePageRegistry& screens) {
    screens.registerScreen(QStringLiteral("CalendarPage"), [](const RoutePageContext&, QWidget* parent) -> QWidget* {
        return new CalendarPage(BlocProvider::of(parent), AppDio::instance(), parent);
    });
}
