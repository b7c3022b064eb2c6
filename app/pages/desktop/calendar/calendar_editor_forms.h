#pragma once

#include "model/calendar/calendar_vo.h"
#include "pages/desktop/calendar/calendar_binding_editor.h"

#include <memory>
#include <optional>

class CalendarDao;
class CalendarEditorFrame;
class CalendarSession;
class QWidget;

// "日历模板": name, cycle length and the work and break rules of a template (new when none).
CalendarEditorFrame* calendarTemplateForm(CalendarSession* session, std::shared_ptr<CalendarDao> dao,
                                          std::optional<CalendarVo> calendar, QWidget* parent);
// "日期例外": one exception of a scope (new when none).
CalendarEditorFrame* calendarExceptionForm(CalendarSession* session, std::shared_ptr<CalendarDao> dao,
                                           std::optional<CalendarExceptionVo> exception, QWidget* parent);
// "生效时间线": the timeline of one scope and target, read before it is edited.
CalendarEditorFrame* calendarBindingForm(CalendarSession* session, std::shared_ptr<CalendarDao> dao,
                                         CalendarBindingEditor::TemplateChooser selectTemplate, QWidget* parent);
