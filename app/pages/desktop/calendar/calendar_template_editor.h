#pragma once

#include "model/calendar/calendar_vo.h"
#include "pages/desktop/calendar/calendar_editor_state.h"

// The draft and edits of the template editor "日历模板". Every save appends a rule version.
class CalendarTemplateEditor : public CalendarEditorState {
public:
    static constexpr int maxRules = 224;

    CalendarTemplateEditor(CalendarSession* session, std::shared_ptr<CalendarDao> dao,
                           std::optional<CalendarVo> calendar);

    const CalendarVo& draft() const { return _draft; }
    std::vector<CalendarRuleVo>& rules();
    int ruleCount() const { return _draft.rules ? int(_draft.rules->size()) : 0; }

    void setName(const QString& name) { _draft.name = name; }
    void setPeriodDays(std::optional<qint64> days) { _draft.periodDays = days; }
    void setDay(int rule, std::optional<qint64> shownDay);
    void setKind(int rule, std::optional<QString> kind);
    void setStart(int rule, std::optional<qint64> minutes);
    // Editing the end time keeps the next-day choice.
    void setEnd(int rule, std::optional<qint64> minutes);
    void setNextDay(int rule, bool nextDay);
    bool canAddRule() const { return ruleCount() < maxRules; }
    void addRule();
    void removeRule(int rule);

    // "停用模板" / "启用模板": unchecked, then read back.
    QCoro::Task<> toggleEnabled();

    // "HH:mm" with hours below 24 and minutes below 60.
    static std::optional<qint64> parseMinute(const QString& text);
    static CalendarRuleVo defaultRule();

protected:
    QCoro::Task<bool> readBack() override;
    QCoro::Task<> saveDraft() override;
    void check() override;

private:
    CalendarVo _draft;
};
