#include "pages/desktop/calendar/calendar_query_panel.h"

#include "components/desktop/basic/dictionary/dictionary_combo_box.h"
#include "components/desktop/basic/select_local.h"
#include "dao/calendar/calendar_dao.h"
#include "model/calendar/calendar_validation.h"
#include "pages/desktop/calendar/calendar_fields.h"
#include "pages/desktop/calendar/calendar_session.h"
#include "state/bloc_provider.h"
#include "state/dictionary_bloc.h"
#include "utils/detached_task.h"
#include "utils/errors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

CalendarAvailabilityView::CalendarAvailabilityView(const CalendarAvailabilityVo& answer, bool showMemos,
                                                   const CalendarDictionaryText& dic, QWidget* parent)
    : QWidget(parent), _text(calendar_availability::text(answer, showMemos, dic)) {
    setObjectName(QStringLiteral("calendarAvailabilityView"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    for (int i = 0; i < _text.header.size(); ++i) {
        auto* line = new QLabel(_text.header[i], this);
        line->setWordWrap(true);
        if (i == 0)
            line->setStyleSheet(QStringLiteral("font-weight: 600; font-size: 15px;"));
        else if (_text.header[i].startsWith(QStringLiteral("使用条件尚未明确")))
            line->setStyleSheet(QStringLiteral("color: #FFB45309;"));
        column->addWidget(line);
    }
    for (const CalendarAvailabilitySection& section : _text.resources) {
        auto* toggle = new QToolButton(this);
        toggle->setText(section.title);
        toggle->setCheckable(true);
        toggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        toggle->setArrowType(Qt::RightArrow);
        toggle->setStyleSheet(QStringLiteral("QToolButton { border: none; font-weight: 600; }"));
        column->addWidget(toggle);
        // The body is read-only plain text sized by its line count: thousands of intervals
        // are laid out only where they are painted.
        auto* body = new QPlainTextEdit(this);
        body->setObjectName(QStringLiteral("calendarAvailabilitySection"));
        body->setReadOnly(true);
        body->setFrameShape(QFrame::NoFrame);
        body->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        body->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        body->setLineWrapMode(QPlainTextEdit::NoWrap);
        body->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; margin-left: 18px; }"));
        body->setPlainText(section.lines.join(QLatin1Char('\n')));
        body->setFixedHeight(int(section.lines.size()) * body->fontMetrics().lineSpacing() + 12);
        body->hide();
        column->addWidget(body);
        connect(toggle, &QToolButton::toggled, body, [toggle, body](bool open) {
            toggle->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
            body->setVisible(open);
        });
        _toggles << toggle;
    }
}

void CalendarAvailabilityView::expandAll() {
    for (QToolButton* toggle : _toggles)
        toggle->setChecked(true);
}

std::vector<CalendarResourceVo> CalendarQueryPanel::resources(const QStringList& employees, const QStringList& machines) {
    std::vector<CalendarResourceVo> out;
    for (const auto& [kind, ids] : {std::pair{QStringLiteral("EMPLOYEE"), employees}, std::pair{QStringLiteral("MACHINE"), machines}}) {
        for (const QString& id : ids) {
            CalendarResourceVo r;
            r.kind = kind;
            r.id = id;
            out.push_back(r);
        }
    }
    return out;
}

CalendarQueryPanel::CalendarQueryPanel(std::shared_ptr<CalendarDao> dao, CalendarSession* session, QWidget* parent)
    : QWidget(parent), _dao(std::move(dao)), _session(session), _listState(this) {
    setObjectName(QStringLiteral("calendarQueryPanel"));
    _listState.didChangeDependencies();
    BlocProvider& provider = BlocProvider::of(parent);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* zone = new QLabel(QStringLiteral("全部日期时间为北京时间（UTC+08:00）；结束边界不包含在区间内。"), this);
    zone->setStyleSheet(QStringLiteral("color: #FF6B7280;"));
    outer->addWidget(zone);
    auto* row = new QHBoxLayout();
    const auto picker = [&](const char* ns, const char* key, QStringList CalendarQueryPanel::*ids) {
        SelectLocalConfig c;
        c.localBLoC = provider.local(QString::fromLatin1(ns));
        c.values = QStringList();
        c.maxTags = 3;
        QPointer<CalendarQueryPanel> self(this);
        c.onMultiChanged = [self, ids](const QList<BasicLocalVoPtr>& records) {
            if (!self)
                return;
            QStringList picked;
            for (const BasicLocalVoPtr& r : records) {
                if (r && r->id)
                    picked << *r->id;
            }
            self->*ids = picked;
            self->changed();
        };
        auto* select = new SelectLocal(c, this);
        select->setObjectName(QString::fromLatin1(key));
        return select;
    };
    row->addWidget(calendarField(QStringLiteral("员工（可多选）"), picker("employe", "calendar-query-employees", &CalendarQueryPanel::_employees), this));
    row->addWidget(calendarField(QStringLiteral("设备（可多选）"), picker("machine", "calendar-query-machines", &CalendarQueryPanel::_machines), this));
    QPointer<CalendarQueryPanel> self(this);
    _start = new CalendarDateField(std::nullopt, true, false, [self](const std::optional<QString>& t) {
        if (self) {
            self->_query.start = t;
            self->changed();
        }
    }, this);
    _start->setObjectName(QStringLiteral("calendar-query-start"));
    _end = new CalendarDateField(std::nullopt, true, false, [self](const std::optional<QString>& t) {
        if (self) {
            self->_query.end = t;
            self->changed();
        }
    }, this);
    _end->setObjectName(QStringLiteral("calendar-query-end"));
    row->addWidget(calendarField(QStringLiteral("查询开始"), _start, this));
    row->addWidget(calendarField(QStringLiteral("查询结束"), _end, this));
    row->addStretch();
    outer->addLayout(row);
    auto* runRow = new QHBoxLayout();
    _run = new QPushButton(QStringLiteral("查询共同窗口"), this);
    _run->setObjectName(QStringLiteral("calendar-query-run"));
    _run->setProperty("buttonStyle", QStringLiteral("filled"));
    connect(_run, &QPushButton::clicked, this, [this] { startDetached(run()); });
    runRow->addWidget(_run);
    runRow->addStretch();
    outer->addLayout(runRow);
    _messageLine = new QLabel(this);
    _messageLine->setObjectName(QStringLiteral("calendarQueryMessage"));
    _messageLine->setStyleSheet(QStringLiteral("color: #FFD03050;"));
    outer->addWidget(_messageLine);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* resultHost = new QWidget(scroll);
    _resultBox = new QVBoxLayout(resultHost);
    _resultBox->setContentsMargins(0, 0, 0, 0);
    _resultBox->addStretch();
    scroll->setWidget(resultHost);
    outer->addWidget(scroll, 1);
    // The answer's dictionary texts arrive after it may have been shown.
    connect(&provider.dictionaryBLoC(), &DictionaryBLoC::changed, this, [this] {
        if (_result)
            refresh();
    });
    refresh();
}

void CalendarQueryPanel::setEmployees(QStringList ids) {
    _employees = std::move(ids);
    changed();
}

void CalendarQueryPanel::setMachines(QStringList ids) {
    _machines = std::move(ids);
    changed();
}

void CalendarQueryPanel::setRange(std::optional<QString> start, std::optional<QString> end) {
    _query.start = start;
    _query.end = end;
    _start->setValue(start);
    _end->setValue(end);
    changed();
}

void CalendarQueryPanel::changed() {
    ++_revision;
    _result.reset();
    _message.reset();
    refresh();
}

void CalendarQueryPanel::refresh() {
    _run->setText(_busy ? QStringLiteral("查询中…") : QStringLiteral("查询共同窗口"));
    _run->setEnabled(!_busy);
    _messageLine->setText(_message.value_or(QString()));
    _messageLine->setVisible(_message.has_value());
    // A rebuild of the same answer (its dictionary texts arrived) keeps the open sections.
    QList<bool> open;
    if (_view) {
        for (QToolButton* toggle : _view->sections())
            open << toggle->isChecked();
        _view->deleteLater();
        _view = nullptr;
    }
    if (_result) {
        BlocProvider& provider = BlocProvider::of(this);
        DictionaryBLoC* dictionaries = &provider.dictionaryBLoC();
        QPointer<QWidget> context(this);
        CalendarDictionaryText dic = [dictionaries, context](const QString& type, const QString& value) {
            dictionary_pickers::check(dictionaries, context, type);
            const QString text = dictionaries->getDicText(type, value);
            return text.isEmpty() ? value : text;
        };
        const bool memos = _session && _session->can(QStringLiteral("basic_calendar_note_r"));
        _view = new CalendarAvailabilityView(*_result, memos, dic, _resultBox->parentWidget());
        _resultBox->insertWidget(0, _view);
        const QList<QToolButton*> sections = _view->sections();
        if (open.size() == sections.size()) {
            for (int i = 0; i < sections.size(); ++i)
                sections[i]->setChecked(open[i]);
        }
    }
}

QCoro::Task<> CalendarQueryPanel::run() {
    if (_busy || !_session || !_session->can(QStringLiteral("basic_calendar_r")))
        co_return;
    const bool startOk = _start->validate();
    const bool endOk = _end->validate();
    if (!startOk || !endOk)
        co_return;
    _query.resources = resources(_employees, _machines);
    try {
        CalendarValidation::query(_query);
    } catch (const FormatException& e) {
        _message = e.message();
        refresh();
        co_return;
    }
    const int asked = _revision;
    _busy = true;
    _message.reset();
    refresh();
    QPointer<CalendarQueryPanel> self(this);
    std::exception_ptr failure;
    try {
        CalendarQueryVo copy = CalendarQueryVo::fromJson(_query.toJson());
        auto read = _dao->availability(std::move(copy));
        CalendarAvailabilityVo answer = co_await std::move(read);
        if (self && self->_listState.workspaceReadAlive() && self->_session && self->_session->valid() &&
            self->_revision == asked)
            self->_result = std::move(answer);
    } catch (...) {
        failure = std::current_exception();
    }
    if (self) {
        _busy = false;
        refresh();
    }
    if (failure)
        std::rethrow_exception(failure);
}
