#include "pages/desktop/calendar/calendar_editor_state.h"

#include "dao/calendar/calendar_dao.h"
#include "pages/desktop/calendar/calendar_session.h"
#include "utils/errors.h"

#include <QUuid>
#include <exception>

QString calendarRequestKey() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

CalendarEditorState::CalendarEditorState(CalendarSession* session, std::shared_ptr<CalendarDao> dao)
    : _session(session), _dao(std::move(dao)) {}

CalendarEditorState::~CalendarEditorState() = default;

CalendarSession* CalendarEditorState::session() const {
    return _session.data();
}

void CalendarEditorState::unmount() {
    _mounted = false;
    onChanged = {};
    controlAlive = {};
    validateForm = {};
}

bool CalendarEditorState::alive() const {
    return _mounted && _session && _session->valid() && (!controlAlive || controlAlive());
}

bool CalendarEditorState::writable() const {
    return alive() && _session->can(QStringLiteral("basic_calendar_w"));
}

void CalendarEditorState::setNotice(std::optional<QString> notice) {
    _notice = std::move(notice);
    notify();
}

void CalendarEditorState::notify() {
    if (_mounted && onChanged)
        onChanged();
}

QCoro::Task<> CalendarEditorState::submit(std::function<QCoro::Task<>()> action) {
    if (_busy || _unconfirmed || !writable())
        co_return;
    auto self = shared_from_this();
    if (!action) {
        if (validateForm && !validateForm())
            co_return;
        if (!_mounted)
            co_return;
        try {
            check();
        } catch (const FormatException& e) {
            setNotice(e.message());
            co_return;
        }
    }
    _busy = true;
    _notice.reset();
    notify();
    try {
        if (action) {
            auto run = action();
            co_await std::move(run);
        } else {
            auto save = saveDraft();
            co_await std::move(save);
        }
        if (alive()) {
            _changed = true;
            _unconfirmed = true;
            auto read = readBack();
            const bool found = co_await std::move(read);
            if (!found)
                throw CalendarOutcomeUnknown();
            if (alive()) {
                _unconfirmed = false;
                _notice = QStringLiteral("已保存并回读。绑定始终保留指定版本。");
                ++_generation;
            }
        }
    } catch (const CalendarOutcomeUnknown&) {
        if (alive()) {
            _unconfirmed = true;
            _notice = QStringLiteral("保存结果尚未确认。请先回读核对，避免重复提交。");
        }
    } catch (const CalendarRejected&) {
        if (alive() && _unconfirmed)
            _notice = QStringLiteral("保存后回读未完成，请回读核对。");
    } catch (...) {
        if (alive()) {
            _unconfirmed = true;
            _notice = QStringLiteral("保存结果或回读尚未确认，请先回读核对。");
        }
    }
    if (_mounted) {
        _busy = false;
        notify();
    }
}

QCoro::Task<> CalendarEditorState::reconcile() {
    if (_busy || !alive() || !_session->can(QStringLiteral("basic_calendar_r")))
        co_return;
    auto self = shared_from_this();
    _busy = true;
    notify();
    std::exception_ptr failure;
    try {
        auto read = readBack();
        const bool found = co_await std::move(read);
        if (alive()) {
            _unconfirmed = false;
            if (found)
                _changed = true;
            ++_generation;
            _notice = found ? QStringLiteral("已使用服务器回读值；请核对后再编辑。")
                            : QStringLiteral("未找到已保存对象；草稿保留，可再次保存。");
        }
    } catch (const FormatException& e) {
        if (alive())
            _notice = e.message();
    } catch (...) {
        failure = std::current_exception();
    }
    if (_mounted) {
        _busy = false;
        notify();
    }
    if (failure)
        std::rethrow_exception(failure);
}
