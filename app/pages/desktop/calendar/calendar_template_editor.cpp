#include "pages/desktop/calendar/calendar_template_editor.h"

#include "dao/calendar/calendar_dao.h"
#include "model/calendar/calendar_validation.h"

#include <QRegularExpression>

CalendarRuleVo CalendarTemplateEditor::defaultRule() {
    CalendarRuleVo rule;
    rule.kind = QStringLiteral("WORK");
    rule.day = 0;
    rule.startMinute = 480;
    rule.endMinute = 1020;
    return rule;
}

CalendarTemplateEditor::CalendarTemplateEditor(CalendarSession* session, std::shared_ptr<CalendarDao> dao,
                                               std::optional<CalendarVo> calendar)
    : CalendarEditorState(session, std::move(dao)) {
    if (calendar) {
        _draft = CalendarVo::fromJson(calendar->toJson());
    } else {
        _draft.name = QString();
        _draft.periodDays = 7;
        _draft.rules = std::vector<CalendarRuleVo>{defaultRule()};
        _draft.requestKey = calendarRequestKey();
    }
}

std::vector<CalendarRuleVo>& CalendarTemplateEditor::rules() {
    if (!_draft.rules)
        _draft.rules.emplace();
    return *_draft.rules;
}

void CalendarTemplateEditor::setDay(int rule, std::optional<qint64> shownDay) {
    rules()[rule].day = shownDay ? std::optional<qint64>(*shownDay - 1) : std::nullopt;
}

void CalendarTemplateEditor::setKind(int rule, std::optional<QString> kind) {
    rules()[rule].kind = std::move(kind);
}

void CalendarTemplateEditor::setStart(int rule, std::optional<qint64> minutes) {
    if (minutes)
        rules()[rule].startMinute = minutes;
}

void CalendarTemplateEditor::setEnd(int rule, std::optional<qint64> minutes) {
    if (!minutes)
        return;
    CalendarRuleVo& r = rules()[rule];
    r.endMinute = r.endMinute.value_or(0) >= 1440 ? *minutes + 1440 : *minutes;
}

void CalendarTemplateEditor::setNextDay(int rule, bool nextDay) {
    CalendarRuleVo& r = rules()[rule];
    const qint64 time = r.endMinute.value_or(0) % 1440;
    r.endMinute = nextDay ? time + 1440 : time;
}

void CalendarTemplateEditor::addRule() {
    if (canAddRule())
        rules().push_back(defaultRule());
}

void CalendarTemplateEditor::removeRule(int rule) {
    auto& list = rules();
    if (rule >= 0 && rule < int(list.size()))
        list.erase(list.begin() + rule);
}

std::optional<qint64> CalendarTemplateEditor::parseMinute(const QString& text) {
    static const QRegularExpression shape(QRegularExpression::anchoredPattern(QStringLiteral("([0-9]{2}):([0-9]{2})")));
    const QRegularExpressionMatch m = shape.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const int hours = m.captured(1).toInt();
    const int minutes = m.captured(2).toInt();
    if (hours >= 24 || minutes >= 60)
        return std::nullopt;
    return hours * 60 + minutes;
}

QCoro::Task<bool> CalendarTemplateEditor::readBack() {
    auto self = shared_from_this();
    std::optional<CalendarVo> found;
    if (_draft.id) {
        auto load = dao().load(*_draft.id);
        found = co_await std::move(load);
    } else {
        auto byKey = dao().templateByRequest(_draft.requestKey.value_or(QString()));
        found = co_await std::move(byKey);
    }
    if (found && alive())
        _draft = *found;
    co_return found.has_value();
}

QCoro::Task<> CalendarTemplateEditor::saveDraft() {
    auto self = shared_from_this();
    _draft.expectedRevision = _draft.revision;
    CalendarVo copy = CalendarVo::fromJson(_draft.toJson());
    auto save = dao().save(std::move(copy));
    CalendarVo stored = co_await std::move(save);
    if (alive())
        _draft = std::move(stored);
}

void CalendarTemplateEditor::check() {
    CalendarValidation::templateVo(_draft);
}

QCoro::Task<> CalendarTemplateEditor::toggleEnabled() {
    auto self = std::static_pointer_cast<CalendarTemplateEditor>(shared_from_this());
    std::function<QCoro::Task<>()> action = [self]() -> QCoro::Task<> {
        const bool enable = self->_draft.sts != QStringLiteral("Y");
        auto set = self->dao().setEnabled(self->_draft, enable);
        CalendarVo stored = co_await std::move(set);
        if (self->alive())
            self->_draft = std::move(stored);
    };
    auto run = submit(std::move(action));
    co_await std::move(run);
}
