#pragma once

#include "model/calendar/calendar_vo.h"
#include "pages/desktop/calendar/calendar_editor_state.h"

// The draft and edits of the exception editor "日期例外". An end may stay unknown only for a
// machine's maintenance or downtime; the end entered last is set aside meanwhile.
class CalendarExceptionEditor : public CalendarEditorState {
public:
    CalendarExceptionEditor(CalendarSession* session, std::shared_ptr<CalendarDao> dao,
                            std::optional<CalendarExceptionVo> exception);

    const CalendarExceptionVo& draft() const { return _draft; }
    bool unknown() const { return _unknown; }
    bool stored() const { return _draft.id.has_value(); }
    bool unknownAllowed() const;

    void setScope(std::optional<QString> scope, std::optional<QString> targetId);
    void setKind(std::optional<QString> kind);
    void setStart(std::optional<QString> start) { _draft.start = std::move(start); }
    void setEnd(std::optional<QString> end);
    void setUnknown(bool unknown);
    void setMemo(const QString& memo) { _draft.memo = memo; }
    void setEnabled(bool enabled) { _draft.enabled = enabled; }

    // The request a save sends: without the memo when the user may not write memos.
    CalendarExceptionVo request() const;

protected:
    QCoro::Task<bool> readBack() override;
    QCoro::Task<> saveDraft() override;
    void check() override;

private:
    CalendarExceptionVo _draft;
    bool _unknown = false;
    std::optional<QString> _setAside;
};
