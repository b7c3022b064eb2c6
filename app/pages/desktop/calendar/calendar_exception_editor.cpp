#include "pages/desktop/calendar/calendar_exception_editor.h"

#include "dao/calendar/calendar_dao.h"
#include "model/calendar/calendar_validation.h"
#include "pages/desktop/calendar/calendar_session.h"

CalendarExceptionEditor::CalendarExceptionEditor(CalendarSession* session, std::shared_ptr<CalendarDao> dao,
                                                 std::optional<CalendarExceptionVo> exception)
    : CalendarEditorState(session, std::move(dao)) {
    if (exception) {
        _draft = CalendarExceptionVo::fromJson(exception->toJson());
    } else {
        _draft.scope = QStringLiteral("EMPLOYEE");
        _draft.kind = QStringLiteral("LEAVE");
        _draft.requestKey = calendarRequestKey();
    }
    _unknown = _draft.id && !_draft.end;
}

bool CalendarExceptionEditor::unknownAllowed() const {
    return CalendarValidation::unknownEnd(_draft.scope, _draft.kind);
}

void CalendarExceptionEditor::setScope(std::optional<QString> scope, std::optional<QString> targetId) {
    _draft.scope = std::move(scope);
    _draft.targetId = std::move(targetId);
    if (_draft.kind && !CalendarValidation::kinds(_draft.scope).contains(*_draft.kind))
        _draft.kind.reset();
    if (!unknownAllowed()) {
        _unknown = false;
        _draft.end = _setAside;
    }
}

void CalendarExceptionEditor::setKind(std::optional<QString> kind) {
    _draft.kind = std::move(kind);
    if (!unknownAllowed()) {
        _unknown = false;
        if (_setAside)
            _draft.end = _setAside;
    }
}

void CalendarExceptionEditor::setEnd(std::optional<QString> end) {
    _draft.end = end;
    _setAside = std::move(end);
}

void CalendarExceptionEditor::setUnknown(bool unknown) {
    if (unknown) {
        _unknown = true;
        _setAside = _draft.end;
        _draft.end.reset();
    } else {
        _unknown = false;
        _draft.end = _setAside;
    }
}

CalendarExceptionVo CalendarExceptionEditor::request() const {
    CalendarExceptionVo copy = CalendarExceptionVo::fromJson(_draft.toJson());
    copy.expectedRevision = _draft.revision;
    if (!session() || !session()->can(QStringLiteral("basic_calendar_note_w")))
        copy.memo.reset();
    return copy;
}

QCoro::Task<bool> CalendarExceptionEditor::readBack() {
    auto self = shared_from_this();
    std::optional<CalendarExceptionVo> found;
    if (_draft.id) {
        auto byId = dao().exceptionById(*_draft.id);
        found = co_await std::move(byId);
    } else {
        auto byKey = dao().exceptionByRequest(_draft.requestKey.value_or(QString()));
        found = co_await std::move(byKey);
    }
    if (found && alive()) {
        _draft = *found;
        _unknown = !_draft.end;
    }
    co_return found.has_value();
}

QCoro::Task<> CalendarExceptionEditor::saveDraft() {
    auto self = shared_from_this();
    _draft.expectedRevision = _draft.revision;
    CalendarExceptionVo copy = request();
    auto save = dao().saveException(std::move(copy));
    CalendarExceptionVo stored = co_await std::move(save);
    if (alive()) {
        _draft = std::move(stored);
        _unknown = !_draft.end;
    }
}

void CalendarExceptionEditor::check() {
    CalendarValidation::exception(_draft);
}
