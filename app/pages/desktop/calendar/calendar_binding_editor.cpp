#include "pages/desktop/calendar/calendar_binding_editor.h"

#include "dao/calendar/calendar_dao.h"
#include "model/calendar/calendar_validation.h"
#include "utils/errors.h"

CalendarBindingEditor::CalendarBindingEditor(CalendarSession* session, std::shared_ptr<CalendarDao> dao)
    : CalendarEditorState(session, std::move(dao)) {
    _timeline.scope = QStringLiteral("EMPLOYEE_DEFAULT");
    _timeline.segments.emplace();
}

QString CalendarBindingEditor::cacheKey(const QString& calendarId, qint64 version) {
    return calendarId + QLatin1Char('/') + QString::number(version);
}

CalendarSegmentVo& CalendarBindingEditor::segment(int index) {
    return (*_timeline.segments)[size_t(index)];
}

const CalendarVo* CalendarBindingEditor::version(const CalendarSegmentVo& segment) const {
    if (!segment.calendarId || !segment.versionRevision)
        return nullptr;
    const auto found = _versions.constFind(cacheKey(*segment.calendarId, *segment.versionRevision));
    return found == _versions.constEnd() ? nullptr : &*found;
}

void CalendarBindingEditor::setScope(std::optional<QString> scope, std::optional<QString> targetId) {
    _timeline = CalendarBindingVo();
    _timeline.scope = std::move(scope);
    _timeline.targetId = std::move(targetId);
    _timeline.segments.emplace();
    _segmentKeys.clear();
    _read = false;
}

void CalendarBindingEditor::addSegment() {
    if (!canAddSegment())
        return;
    _timeline.segments->push_back(CalendarSegmentVo());
    _segmentKeys.append(_nextKey++);
}

void CalendarBindingEditor::removeSegment(int index) {
    if (index < 0 || index >= segmentCount())
        return;
    _timeline.segments->erase(_timeline.segments->begin() + index);
    _segmentKeys.removeAt(index);
}

QCoro::Task<> CalendarBindingEditor::load() {
    try {
        CalendarValidation::scope(_timeline.scope, _timeline.targetId, CalendarValidation::bindingScopes());
    } catch (const FormatException& e) {
        setNotice(e.message());
        co_return;
    }
    auto run = reconcile();
    co_await std::move(run);
}

QCoro::Task<> CalendarBindingEditor::select(int index, TemplateChooser chooser) {
    if (index < 0 || index >= segmentCount() || !chooser)
        co_return;
    auto self = shared_from_this();
    const int key = _segmentKeys.value(index, -1);
    auto choose = chooser();
    const std::optional<CalendarVo> chosen = co_await std::move(choose);
    const int at = _segmentKeys.indexOf(key);
    if (!chosen || !alive() || at < 0 || !chosen->id || !chosen->versionRevision)
        co_return;
    CalendarSegmentVo& s = segment(at);
    s.calendarId = chosen->id;
    s.versionRevision = chosen->versionRevision;
    _versions.insert(cacheKey(*chosen->id, *chosen->versionRevision), *chosen);
    notify();
}

QCoro::Task<bool> CalendarBindingEditor::readBack() {
    auto self = shared_from_this();
    CalendarValidation::scope(_timeline.scope, _timeline.targetId, CalendarValidation::bindingScopes());
    auto read = dao().binding(_timeline.scope.value_or(QString()), _timeline.targetId);
    CalendarBindingVo answer = co_await std::move(read);
    if (!alive())
        co_return false;
    if (!answer.segments)
        answer.segments.emplace();
    QHash<QString, CalendarVo> fetched;
    for (const CalendarSegmentVo& s : *answer.segments) {
        if (!s.calendarId || !s.versionRevision)
            continue;
        const QString key = cacheKey(*s.calendarId, *s.versionRevision);
        if (fetched.contains(key))
            continue;
        auto load = dao().load(*s.calendarId, *s.versionRevision);
        CalendarVo v = co_await std::move(load);
        if (!alive())
            co_return false;
        fetched.insert(key, std::move(v));
    }
    _timeline = std::move(answer);
    _segmentKeys.clear();
    for (size_t i = 0; i < _timeline.segments->size(); ++i)
        _segmentKeys.append(_nextKey++);
    for (auto it = fetched.constBegin(); it != fetched.constEnd(); ++it)
        _versions.insert(it.key(), it.value());
    _read = true;
    co_return true;
}

QCoro::Task<> CalendarBindingEditor::saveDraft() {
    auto self = shared_from_this();
    _timeline.expectedRevision = _timeline.revision.value_or(0);
    CalendarBindingVo copy = CalendarBindingVo::fromJson(_timeline.toJson());
    auto bind = dao().bind(std::move(copy));
    CalendarBindingVo stored = co_await std::move(bind);
    if (alive()) {
        _timeline = std::move(stored);
        if (!_timeline.segments)
            _timeline.segments.emplace();
        _segmentKeys.clear();
        for (size_t i = 0; i < _timeline.segments->size(); ++i)
            _segmentKeys.append(_nextKey++);
    }
}

void CalendarBindingEditor::check() {
    CalendarValidation::require(_read, QStringLiteral("请先读取所选对象的时间线"));
    CalendarValidation::binding(_timeline);
}
